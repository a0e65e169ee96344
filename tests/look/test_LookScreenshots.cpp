// The look of the Flat controls and the check box, kept as reference images (checked by eye
// when they were made; compared with a small tolerance).
#include <gtest/gtest.h>

#include "look/PatternPanel.h"
#include "look/TFlatButtonUnit.h"
#include "look/TFlatPanelUnit.h"
#include "look/TFlatProgressBarUnit.h"
#include "look/TFlatSpeedButtonUnit.h"
#include "look/sCtrls.h"
#include "platform/vcl/VclTestSupport.h"

using vcltest::Pump;

namespace {

// Four 16 x 16 images side by side: a square of its own colour on fuchsia.
void FourImageGlyph(TBitmap& glyph) {
  // The strip is four times as wide as high, the shape from which a button takes a glyph count of
  // four.
  glyph.SetSize(64, 16);
  // A different colour for each image lets the reference show which of the four a button's state
  // picked.
  const TColor colours[] = {clGreen, clGray, clBlue, clRed};
  glyph.Canvas()->Brush()->SetColor(clFuchsia);
  glyph.Canvas()->FillRect(Rect(0, 0, 64, 16));
  for (int i = 0; i < 4; ++i) {
    glyph.Canvas()->Brush()->SetColor(colours[i]);
    // Right and bottom edges are exclusive, so image 1 fills columns 19 to 28 and rows 3 to 12: a
    // 10 x 10 square with a 3 pixel fuchsia margin.
    glyph.Canvas()->FillRect(Rect(i * 16 + 3, 3, i * 16 + 13, 13));
  }
}

// Builds the controls on one host panel, paints the host into a bitmap, then adds the check boxes
// to that bitmap one by one before the comparison. Moving or adding any control changes the image
// and needs a new reference.
TEST(LookScreenshots, FlatControlsInTheirStates) {
  TForm* form = NewForm<TForm>(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(20, 20, 560, 260);
  auto* host = new PatternPanel(form);
  host->SetParent(form);
  host->SetBounds(0, 0, 560, 260);
  host->back = clBtnFace;
  host->squareRect = Rect(0, 0, 0, 0);
  TBitmap glyph;
  FourImageGlyph(glyph);
  const char* captions[] = {"Auf", "Fokus", "Gedrückt", "Aus", "Standard"};
  TFlatButton* buttons[5];
  for (int i = 0; i < 5; ++i) {
    auto* b = new TFlatButton(form);
    b->SetParent(host);
    b->SetBounds(10 + i * 90, 10, 80, 50);
    b->SetCaption(captions[i]);
    b->SetFont(host->Font());
    b->Font()->SetName("Tahoma");
    b->Font()->SetSize(8);
    b->SetGlyph(&glyph);
    // The third button alone joins a group, because SetDown has no effect on a button outside one.
    b->SetGroupIndex(i == 2 ? 1 : 0);
    buttons[i] = b;
  }
  buttons[2]->SetDown(true);
  buttons[3]->SetEnabled(false);
  buttons[4]->SetDefault(true);
  auto* twoLines = new TFlatButton(form);
  twoLines->SetParent(host);
  twoLines->SetBounds(10, 70, 100, 40);
  twoLines->SetCaption("Alles<br>übernehmen");
  twoLines->Font()->SetName("Tahoma");
  twoLines->SetVKKey("F9");
  twoLines->SetLayout(blGlyphLeft);
  auto* round = new TFlatButton(form);
  round->SetParent(host);
  round->SetBounds(120, 70, 90, 40);
  round->SetCaption("Rund");
  round->Font()->SetName("Tahoma");
  round->SetRound(12);
  round->SetColor(clSkyBlue);
  auto* speed = new TFlatSpeedButton(form);
  speed->SetParent(host);
  speed->SetBounds(220, 70, 60, 40);
  speed->SetCaption("Tempo");
  speed->Font()->SetName("Tahoma");
  auto* panel = new TFlatPanel(form);
  panel->SetParent(host);
  panel->SetBounds(290, 70, 150, 40);
  panel->SetCaption("Flaches Feld");
  panel->Font()->SetName("Tahoma");
  auto* blocks = new TFlatProgressBar(form);
  blocks->SetParent(host);
  blocks->SetBounds(10, 120, 150, 16);
  blocks->SetPosition(60);
  auto* smooth = new TFlatProgressBar(form);
  smooth->SetParent(host);
  smooth->SetBounds(170, 120, 150, 16);
  smooth->SetSmooth(true);
  smooth->SetPosition(35);
  auto* vertical = new TFlatProgressBar(form);
  vertical->SetParent(host);
  vertical->SetBounds(330, 120, 16, 100);
  vertical->SetOrientation(pbVertical);
  vertical->SetPosition(70);
  // Focus can be set only on a shown window, so the form is shown and its messages handled before
  // buttons[1] gets the focus.
  form->Show();
  Pump();
  buttons[1]->SetFocus();
  Pump();
  // Taken before the check boxes exist; the loop below copies them in afterwards.
  auto shot = vcltest::PaintToBitmap(host);

  // Check boxes paint nothing as a copy: each is painted as its window paints itself.
  const TCheckBoxState states[] = {cbUnchecked, cbChecked, cbGrayed, cbChecked};
  // Boxes 1 and 3 are both checked and differ in the sunken style; box 2 is greyed and disabled at
  // once.
  for (int i = 0; i < 4; ++i) {
    auto* box = new TsCheckBox(form);
    box->SetParent(host);
    // The last box ends at 120 + 3 * 24 + 20 = 212, inside the host's height of 260.
    box->SetBounds(360, 120 + i * 24, 120, 20);
    box->SetCaption(i == 3 ? "Versenkt" : "Kästchen");
    box->Font()->SetName("Tahoma");
    box->SetColor(clBtnFace);
    if (i == 3) box->SetStyle(bwsSunken);
    if (i == 2) box->SetEnabled(false);
    box->SetState(states[i]);
    box->SetTransparentMode(sCtrls::tmTransparent);
    TBitmap part(box->Width(), box->Height());
    // The device context passed in WParam makes the box paint into the bitmap instead of its
    // window.
    box->Perform(WM_PAINT, reinterpret_cast<WPARAM>(part.Canvas()->Handle()), 0);
    // Left and Top count from the host's corner, as the pixels of the shot do, so they serve as
    // the target position unchanged.
    BitBlt(shot->Canvas()->Handle(), box->Left(), box->Top(), box->Width(), box->Height(),
           part.Canvas()->Handle(), 0, 0, SRCCOPY);
  }
  // GDI may hold drawing calls back in a batch; they must be finished before the pixels are
  // compared.
  GdiFlush();
  EXPECT_TRUE(vcltest::MatchesReference(*shot, "look/flat_controls.bmp"));
  delete form;
}

}  // namespace
