// The choice edit on real windows: the button and the formatting rectangle for each frame
// style, alignment and button style, the check glyph, the cue, the drop-down key and
// double click, the check on leaving and the registry.
#include <gtest/gtest.h>

#include "editctrls/UChoiceEdit.h"
#include "editctrls/UEditToolsWin.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using namespace vcltest;

class ChoiceEditTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(60, 60, 400, 200);
    form_->Font()->SetName("Tahoma");
    form_->Font()->SetSize(8);
    edit_ = New(10, 10);
    other_ = new TEdit(form_);
    other_->SetParent(form_);
    other_->SetBounds(10, 150, 100, 21);
    form_->Show();
    Pump();
  }
  void TearDown() override {
    graphics::SetScreenPixelsPerInch(0);
    delete form_;
    Pump();
  }
  TDCChoiceEdit* New(int x, int y, int w = 150) {
    auto* e = new TDCChoiceEdit(form_);
    e->SetParent(form_);
    e->SetBounds(x, y, w, 21);
    e->OnButtonClick = [this](TObject*) { ++clicks_; };
    return e;
  }
  // The edit's pixels from the display.
  std::unique_ptr<TBitmap> Shoot(TWinControl* c) {
    c->Repaint();
    Pump();
    auto b = std::make_unique<TBitmap>(c->Width(), c->Height());
    const TPoint p = c->ClientOrigin();
    const int bx = (c->Width() - c->ClientWidth()) / 2, by = (c->Height() - c->ClientHeight()) / 2;
    HDC screen = GetDC(nullptr);
    BitBlt(b->Canvas()->Handle(), 0, 0, c->Width(), c->Height(), screen, p.x - bx, p.y - by, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();
    return b;
  }
  // Pixels of a middle grey (the cue's colour) in the text area.
  int GreyPixels(TWinControl* c) {
    auto b = Shoot(c);
    int n = 0;
    for (int y = 3; y < b->Height() - 3; ++y)
      for (int x = 3; x < b->Width() - 20; ++x) {
        const COLORREF p = GetPixel(b->Canvas()->Handle(), x, y);
        const int r = GetRValue(p), g = GetGValue(p), bl = GetBValue(p);
        if (r == g && g == bl && r >= 100 && r <= 170) ++n;
      }
    return n;
  }
  TForm* form_;
  TDCChoiceEdit* edit_;
  TEdit* other_;
  int clicks_ = 0;
};

TEST_F(ChoiceEditTest, ButtonAndFormattingRectangleFollowStyleAlignmentAndButtonKind) {
  TBitmap wide(20, 10);
  struct Case {
    TChoiceDrawStyle style;
    TAlignment align;
    TChoiceBtnStyle buttonKind;
    int buttonWidth, buttonLeftShift, buttonTop, buttonExtraHeight;
    int margin, leftOffset, topOffset;
  } cases[] = {
      {fcsNormal, taLeftJustify, UEditTools::btsForm, 16, 0, 2, 0, 4, 0, 0},
      {fsFlat, taLeftJustify, UEditTools::btsCombo, 16, 0, 2, 0, 4, 0, 0},
      {fsNone, taLeftJustify, UEditTools::btsEllipsis, 16, 2, 0, 0, 0, 2, 1},
      {fsSingle, taLeftJustify, UEditTools::btsForm, 16, 0, 2, 2, 4, -1, -1},
      {fcsNormal, taRightJustify, UEditTools::btsForm, 16, 0, 2, 0, 4, 0, 0},
      {fsFlat, taCenter, UEditTools::btsForm, 16, 0, 2, 0, 4, 0, 0},
      {fcsNormal, taLeftJustify, UEditTools::btsCustom, 26, 0, 2, 0, 4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " align " << c.align << " kind "
                                    << c.buttonKind);
    TDCChoiceEdit* e = New(10, 40);
    e->SetDrawStyle(c.style);
    e->SetAlignment(c.align);
    e->SetButtonChoiceStyle(c.buttonKind);
    if (c.buttonKind == UEditTools::btsCustom) e->SetGlyph(&wide);
    Pump();
    TI_EditButton* b = e->ChoiceButton();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Width(), c.buttonWidth);
    EXPECT_EQ(e->ChoiceButtonWidth(), c.buttonKind == UEditTools::btsCustom ? 26 : 16);
    EXPECT_EQ(b->Left, e->Width() - c.buttonWidth - 2 + c.buttonLeftShift);
    EXPECT_EQ(b->Top, c.buttonTop);
    EXPECT_EQ(b->Height, e->ClientHeight() + c.buttonExtraHeight);
    const int aligned = c.align == taLeftJustify ? 0 : 4;
    const TRect r = e->EditRect();
    EXPECT_EQ(r.left, c.leftOffset);
    EXPECT_EQ(r.top, c.topOffset);
    EXPECT_EQ(r.right, e->Width() - c.buttonWidth - aligned - c.margin);
    EXPECT_EQ(r.bottom, e->Height() + 1);
    // The window took the rectangle: its margins come on top, and a window with a client
    // edge keeps one pixel more on either side.
    const LONG ex = GetWindowLongW(e->Handle(), GWL_EXSTYLE), st = GetWindowLongW(e->Handle(), GWL_STYLE);
    RECT got{};
    SendMessageW(e->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&got));
    const LRESULT margins = SendMessageW(e->Handle(), EM_GETMARGINS, 0, 0);
    const int inset = (ex & WS_EX_CLIENTEDGE) ? 1 : 0;
    EXPECT_EQ(got.left, r.left + LOWORD(margins) + inset);
    EXPECT_EQ(got.right, r.right - HIWORD(margins) - inset);
    EXPECT_EQ((ex & WS_EX_CLIENTEDGE) != 0, c.style != fsNone);
    EXPECT_EQ((st & WS_BORDER) != 0, c.style == fsSingle);
    EXPECT_NE(st & ES_MULTILINE, 0);
    EXPECT_NE(st & WS_CLIPCHILDREN, 0);
    delete e;
  }
}

TEST_F(ChoiceEditTest, RightAlignedTextEndsFourPixelsFurtherLeft) {
  const int left = edit_->EditRect().right;
  edit_->SetAlignment(taRightJustify);
  EXPECT_EQ(edit_->EditRect().right, left - 4);
}

TEST_F(ChoiceEditTest, AnEditNarrowerThanItsButtonLosesItAndKeepsTheFrameMargin) {
  edit_->SetWidth(12);
  Pump();
  EXPECT_EQ(edit_->ChoiceButton(), nullptr);
  EXPECT_EQ(edit_->EditRect().right, 12 - 4);
  // Wide again: the next layout makes the button anew.
  edit_->SetWidth(150);
  Pump();
  ASSERT_NE(edit_->ChoiceButton(), nullptr);
  EXPECT_EQ(edit_->EditRect().right, 150 - 16 - 4);
}

TEST_F(ChoiceEditTest, CheckGlyphShowsFromTheMinimumWidthAndTakesItsArea) {
  TBitmap glyph(12, 12);
  edit_->SetCheckGlyph(&glyph);
  const int minWidth = edit_->GetMinWidth();
  const int c = GetFontCharWidth(edit_->Handle(), edit_->Font());
  const int expected = 12 < c ? c + 5 : 14;
  struct Case {
    int width;
    bool visible;
  } cases[] = {{minWidth + 12, true}, {minWidth + 11, false}, {minWidth + 40, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.width);
    edit_->SetWidth(k.width);
    Pump();
    EXPECT_EQ(edit_->IsCheckBoxVisible(), k.visible);
    EXPECT_EQ(edit_->CheckWidth(), k.visible ? expected : 0);
    EXPECT_EQ(edit_->EditRect().left, k.visible ? expected : 0);
  }
  edit_->SetShowCheckBox(false);
  EXPECT_FALSE(edit_->IsCheckBoxVisible());
  EXPECT_EQ(edit_->EditRect().left, 0);
}

TEST_F(ChoiceEditTest, CueIsGreyWhileEmptyAndGivesWayToTextOrTheHandler) {
  edit_->SetEmptyText("Suchbegriff");
  EXPECT_GT(GreyPixels(edit_), 10);
  edit_->SetText("x");
  EXPECT_EQ(GreyPixels(edit_), 0);
  edit_->SetText("");
  int painted = 0;
  edit_->OnEmptyPaint = [&](TObject* sender) {
    EXPECT_EQ(sender, edit_);
    ++painted;
  };
  EXPECT_EQ(GreyPixels(edit_), 0);
  EXPECT_GT(painted, 0);
}

TEST_F(ChoiceEditTest, CueSizeFollowsTheScreenResolution) {
  struct Case {
    int dpi, size;
  } cases[] = {{96, 8}, {120, 7}, {144, 6}};
  for (const Case& c : cases) {
    graphics::SetScreenPixelsPerInch(c.dpi);
    EXPECT_EQ(edit_->EmptyTextFontSize(), c.size) << c.dpi;
  }
}

TEST_F(ChoiceEditTest, DropDownKeyClicksOnlyADropDownButtonWithoutShift) {
  struct Case {
    TEventStyle style;
    BYTE shift;
    int clicks;
  } cases[] = {{UEditTools::esDropDown, 0, 1},
               {UEditTools::esDropDown, VK_SHIFT, 0},
               {UEditTools::esNormal, 0, 0},
               {UEditTools::esNormal, VK_SHIFT, 0}};
  edit_->SetFocus();
  Pump();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " shift " << int(c.shift));
    edit_->SetButtonStyle(c.style);
    clicks_ = 0;
    {
      std::unique_ptr<KeyHeld> held;
      if (c.shift) held = std::make_unique<KeyHeld>(c.shift);
      PressKey(edit_->Handle(), VK_F2);
      Pump();
    }
    EXPECT_EQ(clicks_, c.clicks);
  }
}

TEST_F(ChoiceEditTest, DoubleClickInTheTextPressesADropDownButtonOnce) {
  edit_->SetText("Wert");
  edit_->SetButtonStyle(UEditTools::esDropDown);
  edit_->SetFocus();
  Pump();
  const TPoint p = edit_->ClientToScreen(Point(10, 8));
  MouseMoveTo(p);
  MouseButton(true);
  MouseButton(false);
  MouseButton(true);
  MouseButton(false);
  Pump();
  EXPECT_EQ(clicks_, 1);
  // With a normal button a double click is the edit's (it selects a word).
  clicks_ = 0;
  edit_->SetButtonStyle(UEditTools::esNormal);
  Sleep(GetDoubleClickTime() + 50);
  MouseButton(true);
  MouseButton(false);
  MouseButton(true);
  MouseButton(false);
  Pump();
  EXPECT_EQ(clicks_, 0);
  EXPECT_EQ(edit_->SelText(), "Wert");
}

TEST_F(ChoiceEditTest, MouseMovesFireOnceOverTheTextAndOverTheButton) {
  int moves = 0;
  edit_->OnMouseMove = [&](TObject*, TShiftState, int, int) { ++moves; };
  const int buttonX = edit_->ChoiceButton()->Left;
  for (int x : {10, buttonX}) {
    moves = 0;
    edit_->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(x, 5));
    EXPECT_EQ(moves, 1) << x;
  }
}

TEST_F(ChoiceEditTest, ClickOnTheButtonClicksAndKeepsTheFocusInTheEdit) {
  other_->SetFocus();
  Pump();
  TI_EditButton* b = edit_->ChoiceButton();
  ASSERT_NE(b, nullptr);
  const TPoint window = edit_->ClientOrigin();
  const int bx = (edit_->Width() - edit_->ClientWidth()) / 2;
  MouseClickAt(Point(window.x - bx + b->Left + 5, window.y + 5));
  Pump();
  EXPECT_EQ(clicks_, 1);
  EXPECT_TRUE(edit_->Focused());
}

TEST_F(ChoiceEditTest, ClickOnTheCheckGlyphFocusesAndFiresTheCheckEvent) {
  TBitmap glyph(12, 12);
  edit_->SetCheckGlyph(&glyph);
  edit_->SetText("Wert");
  int checks = 0;
  edit_->OnCheckClick = [&](TObject* sender) {
    EXPECT_EQ(sender, edit_);
    EXPECT_TRUE(edit_->Focused());
    ++checks;
  };
  other_->SetFocus();
  Pump();
  MouseClickAt(edit_->ClientToScreen(Point(4, 8)));
  Pump();
  EXPECT_EQ(checks, 1);
  EXPECT_TRUE(edit_->Focused());
  // A click into the text is no check click.
  MouseClickAt(edit_->ClientToScreen(Point(60, 8)));
  Pump();
  EXPECT_EQ(checks, 1);
}

TEST_F(ChoiceEditTest, ReadOnlyRequiredEditWithAnEnabledButtonKeepsTheFocus) {
  struct Case {
    bool buttonExist;
    bool keeps;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttonExist);
    edit_->SetReadOnly(true);
    edit_->SetCanEmpty(false);
    edit_->SetText("");
    edit_->SetButtonExist(c.buttonExist);
    edit_->SetFocus();
    Pump();
    other_->SetFocus();
    Pump();
    EXPECT_EQ(edit_->Focused(), c.keeps);
    EXPECT_EQ(edit_->ErrorShown(), c.keeps);
    if (c.keeps) {
      EXPECT_EQ(edit_->ErrorCode, ERR_EDIT_EMPTY);
    }
    edit_->SetCanEmpty(true);
    other_->SetFocus();
    Pump();
  }
}

TEST_F(ChoiceEditTest, ButtonExistFreesAndMakesTheButton) {
  edit_->SetButtonExist(false);
  EXPECT_EQ(edit_->ChoiceButton(), nullptr);
  EXPECT_EQ(edit_->EditRect().right, edit_->Width() - 4);
  EXPECT_EQ(edit_->ButtonStyle(), UEditTools::esNormal);
  edit_->SetButtonExist(true);
  ASSERT_NE(edit_->ChoiceButton(), nullptr);
  EXPECT_EQ(edit_->EditRect().right, edit_->Width() - 16 - 4);
}

TEST_F(ChoiceEditTest, DisablingTheEditDisablesItsButton) {
  edit_->SetEnabled(false);
  ASSERT_NE(edit_->ChoiceButton(), nullptr);
  EXPECT_FALSE(edit_->ChoiceButton()->Enabled());
  edit_->SetEnabled(true);
  EXPECT_TRUE(edit_->ChoiceButton()->Enabled());
}

TEST_F(ChoiceEditTest, LinkControlIsForgottenWhenFreed) {
  auto* link = new TEdit(form_);
  edit_->SetLinkControl(link);
  EXPECT_EQ(edit_->LinkControl(), link);
  delete link;
  EXPECT_EQ(edit_->LinkControl(), nullptr);
}

TEST(ChoiceEditRegistry, PublishesItsPropertiesWithTheirDefaults) {
  auto* form = NewForm<TForm>(nullptr);
  TComponent* c = CreateComponent("TDCChoiceEdit", form);
  ASSERT_NE(dynamic_cast<TDCChoiceEdit*>(c), nullptr);
  struct Case {
    const char* name;
    int value;
  } cases[] = {{"DrawStyle", 0},
               {"ButtonChoiceStyle", 0},
               {"ChoiceButtonWidth", 16},
               {"Alignment", 0},
               {"ButtonStyle", 0}};
  for (const Case& k : cases) EXPECT_EQ(GetPropValue(c, k.name).AsInteger(), k.value) << k.name;
  struct Flag {
    const char* name;
    bool value;
  } flags[] = {{"ButtonExist", true},
               {"MultiLine", false},
               {"DataDraggingEnabled", false},
               {"CanEmpty", true},
               {"ReadOnly", false}};
  for (const Flag& f : flags) EXPECT_EQ(GetPropValue(c, f.name).AsBoolean(), f.value) << f.name;
  for (const char* name : {"EmptyText", "EditMask", "CheckGlyph", "Glyph", "LinkControl", "Text"})
    EXPECT_TRUE(IsPublishedProp(c, name)) << name;
  SetEnumProp(c, "DrawStyle", "fsFlat");
  EXPECT_EQ(static_cast<TDCChoiceEdit*>(c)->DrawStyle(), fsFlat);
  delete form;
}

}  // namespace
