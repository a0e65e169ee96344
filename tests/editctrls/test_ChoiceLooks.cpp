// Screenshots of the choice edits and combo boxes from the display (their frames, buttons and
// check glyphs are painted into the window's non-client area) against kept reference images.
#include <gtest/gtest.h>

#include "editctrls/UComboBox.h"
#include "editctrls/UEditBase.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using namespace vcltest;

class ChoiceLooks : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetColor(clWhite);
    form_->SetBounds(kLeft, kTop, kWidth, kHeight);
    form_->Font()->SetName("Tahoma");
    form_->Font()->SetSize(8);
    // A check glyph: a green tick on white, the corner pixel white (its transparent colour).
    glyph_.SetSize(12, 12);
    TCanvas* c = glyph_.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 12, 12));
    c->Pen()->SetColor(clGreen);
    c->Pen()->SetWidth(2);
    c->MoveTo(2, 6);
    c->LineTo(5, 9);
    c->LineTo(10, 2);
    MouseMoveTo(Point(kLeft + kWidth - 1, kTop + kHeight - 1));  // out of the way
  }
  void TearDown() override {
    delete form_;
    Pump();
  }
  std::unique_ptr<TBitmap> Shoot() {
    for (int i = 0; i < 3; ++i) {
      Pump();
      Sleep(20);
    }
    auto b = std::make_unique<TBitmap>(kWidth, kHeight);
    HDC screen = GetDC(nullptr);
    BitBlt(b->Canvas()->Handle(), 0, 0, kWidth, kHeight, screen, kLeft, kTop, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();
    return b;
  }
  // An edit of the row at Y: in column 0 empty, in column 1 with a text and the check glyph.
  template <class E>
  E* RowEdit(int col, int y, TChoiceDrawStyle style) {
    auto* e = new E(form_);
    e->SetParent(form_);
    e->SetBounds(10 + col * 200, y, 180, 21);
    e->SetDrawStyle(style);
    if (col == 1) {
      e->SetText("Glas 4 mm");
      e->SetCheckGlyph(&glyph_);
    }
    return e;
  }
  // Shows the form with the focus in a small edit away from the others.
  void ShowFocusAway() {
    auto* focus = new TEdit(form_);
    focus->SetParent(form_);
    focus->SetBounds(10, 270, 10, 10);
    form_->Show();
    focus->SetFocus();
    Pump();
  }
  static constexpr int kLeft = 40, kTop = 40, kWidth = 420, kHeight = 300;
  TForm* form_;
  TBitmap glyph_;
};

TEST_F(ChoiceLooks, FrameStylesWithButtonCheckGlyphAndCue) {
  struct Row {
    TChoiceDrawStyle style;
    bool hot;
  } rows[] = {{fcsNormal, false}, {fsFlat, false}, {fsFlat, true}, {fsNone, false}, {fsSingle, false}};
  std::vector<TDCChoiceEdit*> hot;
  int y = 10;
  for (const Row& r : rows) {
    // Left: empty with the cue; right: a text and the check glyph.
    for (int col = 0; col < 2; ++col) {
      auto* e = RowEdit<TDCChoiceEdit>(col, y, r.style);
      e->SetEmptyText("Suchbegriff");
      if (r.hot) hot.push_back(e);
    }
    y += 32;
  }
  ShowFocusAway();
  for (TDCChoiceEdit* e : hot) e->SetHot(true);
  EXPECT_TRUE(MatchesReference(*Shoot(), "editctrls/choice_edit_styles.bmp"));
}

TEST_F(ChoiceLooks, DropDownListsFocusedUnfocusedAndOpenWithADragImage) {
  auto make = [&](int y, TChoiceDrawStyle style) {
    auto* c = new TDCComboBox(form_);
    c->SetParent(form_);
    c->SetBounds(10, y, 180, 21);
    c->SetDrawStyle(style);
    c->SetStyle(csDropDownList);
    for (const char* i : {"Floatglas", "Verbundglas", "Isolierglas"}) c->Items()->Add(i);
    c->SetItemIndex(1);
    return c;
  };
  make(10, fcsNormal);
  TDCComboBox* focused = make(50, fsFlat);
  TDCComboBox* open = make(90, fcsNormal);
  auto* source = new TDCChoiceEdit(form_);
  source->SetParent(form_);
  source->SetBounds(220, 10, 180, 21);
  source->SetText("Scheibe 1000 x 800");
  form_->Show();
  Pump();
  focused->SetFocus();
  Pump();
  // Opened from code: the list stays while the focus does not move.
  open->Perform(WM_EDIT_POPUP, 1, 0);
  Pump();
  ASSERT_TRUE(open->ListShown());
  source->SelectAll();
  source->BuildDataDragImage();
  std::unique_ptr<TBitmap> shot = Shoot();
  TBitmap image;
  ASSERT_TRUE(source->DataDragImages()->GetBitmap(0, &image));
  shot->Canvas()->Draw(220, 240, &image);
  GdiFlush();
  EXPECT_TRUE(MatchesReference(*shot, "editctrls/combo_lists.bmp"));
}

TEST_F(ChoiceLooks, IFamilyMarksFlatFrameAndGradientButtons) {
  struct Row {
    TChoiceDrawStyle style;
    bool corner, edge;
    TChoiceBtnStyle button;
  } rows[] = {{fcsNormal, true, true, UEditTools::btsForm},
              {fcsNormal, true, false, UEditTools::btsEllipsis},
              {fsNone, false, false, UEditTools::btsCombo},
              {fsNone, false, true, UEditTools::btsForm},
              {fsFlat, false, false, UEditTools::btsEllipsis}};
  std::vector<TI_ChoiceEdit*> marked;
  int y = 10;
  for (const Row& r : rows) {
    // Left: empty; right: a text and the check glyph.
    for (int col = 0; col < 2; ++col) {
      auto* e = RowEdit<TI_ChoiceEdit>(col, y, r.style);
      e->SetButtonChoiceStyle(r.button);
      e->CornerMark = r.corner;
      e->EdgeMark = r.edge;
      if (r.corner || r.edge) marked.push_back(e);
    }
    y += 32;
  }
  auto* list = new TI_CustomComboBox(form_);
  list->SetParent(form_);
  list->SetBounds(10, y, 180, 21);
  list->SetStyle(csDropDownList);
  for (const char* i : {"Floatglas", "Verbundglas"}) list->Items()->Add(i);
  list->SetItemIndex(1);
  ShowFocusAway();
  // A paint ends with the marks (a later redraw of the button alone may cover the edge
  // mark's column on it until the next paint).
  for (TI_ChoiceEdit* e : marked) e->Repaint();
  EXPECT_TRUE(MatchesReference(*Shoot(), "editctrls/i_choice_edits.bmp"));
}

}  // namespace
