// Screenshots of the pop-ups from the display (shaped windows and hooked buttons show only
// there) against kept reference images.
#include <gtest/gtest.h>

#include "editctrls/UClipPopup.h"
#include "editctrls/UEditBase.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using namespace vcltest;

// Each test places pop-ups over a white borderless form at a fixed screen position, then Shoot
// copies that screen area and the result is compared with a stored image. Since the pixels come
// from the screen, position, font and pointer place are fixed in SetUp, and whatever covers the
// form would be in the picture.
class PopupLooks : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetColor(clWhite);
    form_->SetBounds(kLeft, kTop, 600, 420);
    form_->Font()->SetName("Tahoma");
    form_->Font()->SetSize(8);
    form_->Show();
    MouseMoveTo(Point(kLeft + 599, kTop + 419));  // out of the way
    Pump();
  }
  void TearDown() override {
    delete form_;
    Pump();
  }
  // The form owns the edit and the edit owns its pop-up, so deleting the form frees both.
  TEdit* Anchor(int x, int y, int w = 100) {
    auto* e = new TEdit(form_);
    e->SetParent(form_);
    e->SetBounds(x, y, w, 21);
    return e;
  }
  std::unique_ptr<TBitmap> Shoot() {
    // Three rounds give late paint messages and the display time to catch up.
    for (int i = 0; i < 3; ++i) {
      PopupProcessPaintMessages();
      Pump();
      Sleep(20);
    }
    auto b = std::make_unique<TBitmap>(600, 420);
    HDC screen = GetDC(nullptr);
    BitBlt(b->Canvas()->Handle(), 0, 0, 600, 420, screen, kLeft, kTop, SRCCOPY);
    ReleaseDC(nullptr, screen);
    // GDI may batch calls; the flush completes the copy before the pixels are read.
    GdiFlush();
    return b;
  }
  // The form's corner on the screen. Pop-ups with placement 0 take screen coordinates, so they add
  // it too.
  static constexpr int kLeft = 40, kTop = 40;
  TForm* form_;
};

TEST_F(PopupLooks, BalloonsOfEveryShapeAndPointer) {
  const AnsiString text = "/bFehler:/b0 Wert /c{clRed}ungültig/c{clBlack}";
  struct Spec {
    int x, y;
    Byte shape, glyph;
    int flags;
  } specs[] = {{10, 10, 0, 0, 0},  {10, 80, 1, 1, 0},  {10, 150, 2, 1, 0},
               {300, 10, 2, 1, 2}, {300, 80, 2, 1, 4}, {300, 150, 2, 1, 1}};
  // The first three specs go through shapes 0 to 2, the others keep shape 2 and vary the placement
  // flags that steer the pointer.
  for (const auto& s : specs) {
    TEdit* e = Anchor(s.x, s.y + 200, 10);
    auto* b = new TDCMessageWindow(e);
    b->SetParent(e);
    b->Font()->Assign(*form_->Font());
    b->SetGlyphKind(s.glyph);
    b->SetFrameShape(s.shape);
    b->SetCaption(text);
    b->SetKeepOnDesktop(false);
    b->SetPlacement(0);
    b->SetLeft(kLeft + s.x);
    b->SetTop(kTop + s.y);
    b->Popup();
    // Set after Popup, so the picture shows the flags from the table; Invalidate then asks for a
    // repaint.
    b->SetPlacementFlags(s.flags);
    b->Invalidate();
  }
  EXPECT_TRUE(MatchesReference(*Shoot(), "editctrls/balloons.bmp"));
}

TEST_F(PopupLooks, DropDownListsInEachBorderKind) {
  for (Byte kind = 0; kind < 3; ++kind) {
    // Lists 150 wide start at 10, 200 and 390, so they stay apart and end at 540, within the 600
    // wide shot.
    TEdit* e = Anchor(10 + 190 * kind, 10, 150);
    auto* l = new TDCPopupListBox(e);
    l->SetParent(e);
    l->Font()->Assign(*form_->Font());
    l->SetBorderKind(kind);
    l->UpdateItemHeight();
    for (int i = 0; i < 5; ++i) l->Items()->Add("Eintrag " + IntToStr(i + 1));
    l->SetBounds(0, 0, 150, 10);
    l->SetPlacement(1);
    l->Popup();
    l->SetItemIndex(kind + 1);
  }
  EXPECT_TRUE(MatchesReference(*Shoot(), "editctrls/dropdown_lists.bmp"));
}

TEST_F(PopupLooks, ClipPopupWithCaptionBarAndGrip) {
  TEdit* e = Anchor(10, 10);
  auto* clip = new TI_ClipPopup(e);
  clip->SetParent(e);
  clip->SetBorderKind(2);
  clip->SetOptions(3);
  clip->SetCaption("Rechner");
  clip->SetKeepOnDesktop(false);
  clip->SetBounds(kLeft + 200, kTop + 100, 180, 120);
  clip->SetPlacement(0);
  TI_EditButton* b = clip->Buttons()->Add();
  b->SetCaption("OK");
  // The last two numbers are width and height, not right and bottom: 60 by 22 at (10, 30).
  b->SetBoundsRect(Rect(10, 30, 60, 22));
  clip->Popup();
  ReleaseCapture();
  EXPECT_TRUE(MatchesReference(*Shoot(), "editctrls/clip_popup.bmp"));
}

TEST_F(PopupLooks, EditWithItsErrorBalloon) {
  auto* edit = new TDCParentEdit(form_);
  edit->SetParent(form_);
  edit->SetBounds(20, 20, 160, 21);
  edit->SetCanEmpty(false);
  auto* next = Anchor(20, 120);
  edit->SetFocus();
  Pump();
  next->SetFocus();  // leaving the empty edit shows why it keeps the focus
  Pump();
  // Checked first, so a balloon that never appeared fails here and not as a mere image difference.
  ASSERT_NE(TDCCustomEdit::ErrorBalloon, nullptr);
  EXPECT_TRUE(MatchesReference(*Shoot(), "editctrls/edit_error_balloon.bmp"));
}

}  // namespace
