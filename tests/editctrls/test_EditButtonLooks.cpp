// Screenshots of edit buttons and of a markup sample against kept reference images.
#include <gtest/gtest.h>

#include "editctrls/UEditButtons.h"
#include "editctrls/UMarkupWin.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using namespace vcltest;

std::unique_ptr<TI_EditButton> LookButton(const AnsiString& caption) {
  auto b = std::make_unique<TI_EditButton>(nullptr);
  b->Font()->SetName("Tahoma");
  b->Font()->SetSize(8);
  b->Font()->SetColor(clBlack);
  b->SetBoundsRect(Rect(0, 0, 64, 22));
  b->Color = clBtnFace;
  b->SetLayout(0);
  b->SetCaption(caption);
  return b;
}

TEST(EditButtonLooks, StylesStatesAndDisabledLooks) {
  const int w = 64, h = 22, gap = 4;
  TBitmap shot(4 * (w + gap) + gap, 8 * (h + gap) + gap);
  TCanvas* c = shot.Canvas();
  c->Brush()->SetColor(clWindow);
  c->FillRect(Rect(0, 0, shot.Width(), shot.Height()));
  auto at = [&](int col, int row) { return Bounds(gap + col * (w + gap), gap + row * (h + gap), w, h); };
  // Rows 0 to 6: styles 0 to 6; columns: normal, down, hot; a frame shown in column 3.
  for (int style = 0; style <= 6; ++style) {
    for (int col = 0; col < 4; ++col) {
      auto b = LookButton(col == 3 ? "&Frame" : "/bOK");
      b->SetButtonStyle(static_cast<Byte>(style));
      if (col == 3) b->SetShowFrame(true);
      b->SetState(static_cast<Byte>(col == 3 ? 0 : col));
      b->DrawContent(c, at(col, style));
    }
  }
  // Row 7: disabled looks 0 to 2, and the gradient face.
  for (int look = 0; look < 3; ++look) {
    auto b = LookButton("Aus");
    b->DisabledStyle = static_cast<Byte>(look);
    b->SetEnabled(false);
    b->DrawContent(c, at(look, 7));
  }
  auto g = LookButton("Verlauf");
  g->GradientFace = true;
  g->DrawContent(c, at(3, 7));
  GdiFlush();
  EXPECT_TRUE(MatchesReference(shot, "editctrls/edit_buttons.bmp"));
}

// Style 3 on a grey face draws its frame of two edges, the dark shadow where the button shadow
// would vanish in the grey; on other faces one edge.
TEST(EditButtonLooks, StyleThreeTakesTwoEdgesOnGrey) {
  const struct {
    TColor color;
    Byte state;
    bool frame;
    bool left;  // the pixel looked at: left edge, else right edge
    int expected;
  } cases[] = {
      {clGray, 2, false, false, COLOR_3DDKSHADOW},  {clGray, 0, true, false, COLOR_3DDKSHADOW},
      {clGray, 1, false, true, COLOR_3DDKSHADOW},   {clSilver, 2, false, false, COLOR_BTNSHADOW},
      {clSilver, 1, false, true, COLOR_BTNSHADOW},  {clBtnFace, 2, false, false, COLOR_BTNSHADOW},
      {clBtnFace, 1, false, true, COLOR_BTNSHADOW},
  };
  for (const auto& c : cases) {
    TBitmap shot(64, 22);
    auto b = LookButton("");
    b->Color = c.color;
    b->SetButtonStyle(3);
    b->SetShowFrame(c.frame);
    b->SetState(c.state);
    b->DrawContent(shot.Canvas(), Rect(0, 0, 64, 22));
    GdiFlush();
    const TColor pixel = shot.Canvas()->Pixel(c.left ? 0 : 63, 11);
    EXPECT_EQ(ColorToRGB(pixel), GetSysColor(c.expected))
        << "colour " << c.color << ", state " << int(c.state) << (c.left ? ", left" : ", right");
  }
}

TEST(EditButtonLooks, MarkupSampleWithEveryCode) {
  TBitmap shot(360, 120);
  TCanvas* c = shot.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 360, 120));
  c->Font()->SetName("Tahoma");
  c->Font()->SetSize(8);
  c->Font()->SetColor(clBlack);
  TPoint extent;
  const AnsiString text =
      "/bfett/b0 /ikursiv/i0 /uunter/u0 /sdurch/s0 /s{+4}groß/s{0} /c{clRed}rot/c{clBlack} /f{Courier "
      "New}fest/f0\r\n"
      "/l{clBlue}Linie/ow{10}/oh{2}versetzt/oH{2} /{/b bleibt/}/#"
      "/im{I_BTNPOPUP} /ip{I_BTNPOPUP} /id{I_BTNPOPUP,60} /ih{I_BTNPOPUP} /in{I_BTNPOPUP} /is{I_BTNPOPUP} "
      "1/2";
  DrawMarkupText(c, text, Rect(4, 4, 356, 116), extent, nullptr, DT_LEFT | DT_NOPREFIX, true);
  GdiFlush();
  EXPECT_TRUE(MatchesReference(shot, "editctrls/markup_sample.bmp"));
}

}  // namespace
