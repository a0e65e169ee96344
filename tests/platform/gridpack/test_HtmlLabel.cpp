// The HTML label on a real form: anchors under the mouse, clicks on them, colours and
// sizes of <FONT> as painted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/gridpack/HtmlLabel.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using vcltest::Pump;

// Returns the first fragment that contains the text, or null. The pointer leads into the layout's
// own list, so look the fragment up again after changing the label.
const THtmlFragment* FindFragment(const THtmlLayout& l, const AnsiString& text) {
  for (const THtmlFragment& f : l.Fragments())
    if (f.Text.find(text) != AnsiString::npos) return &f;
  return nullptr;
}

// Pixels of the rectangle whose colour is near Target (BGR).
int CountNear(TBitmap* bmp, TRect r, TColor target) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      TColor c = bmp->Pixel(x, y);
      // The distance is the sum of the differences in the three colour channels, so smoothed edges
      // of letters still count. Against pure blue, red 40 and green 40 give 80 and count; 128 and
      // 128 give 256 and do not.
      int d = std::abs((c & 0xFF) - (target & 0xFF)) + std::abs(((c >> 8) & 0xFF) - ((target >> 8) & 0xFF)) +
              std::abs(((c >> 16) & 0xFF) - ((target >> 16) & 0xFF));
      if (d < 120) ++n;
    }
  return n;
}

// Fixture with a label of two lines, holding an anchor on each and one coloured and one enlarged
// word. Mouse messages go to the form's window in form coordinates, which Centre works out from
// the label's layout. Clicked anchors are collected in clicked_.
class HtmlLabelTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(20, 20, 360, 80);
    form_->Font()->SetName("Tahoma");
    form_->Font()->SetHeight(-11);
    label_ = new THTMLabel(form_);
    label_->SetParent(form_);
    label_->SetBounds(10, 10, 340, 60);
    label_->SetColor(clWhite);
    label_->SetHTMLText(
        "Vor <A href=\"A\">Einstellen</A> <FONT color=\"#FF0000\">rot</FONT>"
        "<BR><FONT size=\"14\">gro&szlig;</FONT> <A href=\"zwei\">Zweiter</A>");
    label_->OnAnchorClick = [this](TObject*, const AnsiString& a) { clicked_.push_back(a); };
    form_->Show();
    Pump();
  }
  void TearDown() override {
    delete form_;
    Pump();
  }
  // The centre of a fragment in form client coordinates.
  TPoint Centre(const AnsiString& text) {
    const THtmlFragment* f = FindFragment(label_->Layout(), text);
    EXPECT_NE(f, nullptr) << text;
    // EXPECT_NE reports a missing fragment but goes on, so the null pointer has to be caught here.
    if (!f) return Point(0, 0);
    // Fragments are measured from inside the label's margin of one pixel. With the label at 10, a
    // fragment from 20 to 60 has its centre at 10 + 1 + 40 = 51.
    return Point(label_->Left() + 1 + (f->Rect.left + f->Rect.right) / 2,
                 label_->Top() + 1 + (f->Rect.top + f->Rect.bottom) / 2);
  }
  void MoveMouse(TPoint p) {
    PostMessageW(form_->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    Pump();
  }
  TForm* form_ = nullptr;
  THTMLabel* label_ = nullptr;
  std::vector<AnsiString> clicked_;
};

TEST_F(HtmlLabelTest, TheHandShowsOverAnchorsOnly) {
  struct Case {
    const char* over;
    TCursor cursor;
  };
  // Anchors and plain words alternate, so the cursor has to change back as well as change to the
  // hand.
  const Case cases[] = {
      {"Einstellen", crHandPoint}, {"Vor", crDefault}, {"Zweiter", crHandPoint}, {"rot", crDefault}};
  for (const Case& c : cases) {
    MoveMouse(Centre(c.over));
    EXPECT_EQ(label_->Cursor(), c.cursor) << c.over;
  }
}

TEST_F(HtmlLabelTest, AClickOnAnAnchorTellsItsHref) {
  vcltest::Click(form_->Handle(), Centre("Vor").x, Centre("Vor").y);
  EXPECT_TRUE(clicked_.empty());
  vcltest::Click(form_->Handle(), Centre("Einstellen").x, Centre("Einstellen").y);
  vcltest::Click(form_->Handle(), Centre("Zweiter").x, Centre("Zweiter").y);
  EXPECT_EQ(clicked_, (std::vector<AnsiString>{"A", "zwei"}));
  // A press on one anchor released over another is no click.
  TPoint a = Centre("Einstellen"), b = Centre("Zweiter");
  PostMessageW(form_->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(a.x, a.y));
  PostMessageW(form_->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(b.x, b.y));
  Pump();
  // The count must stay at the two clicks made before.
  EXPECT_EQ(clicked_.size(), 2u);
}

TEST_F(HtmlLabelTest, PaintsAnchorsAndFontColoursAndSizes) {
  const THtmlLayout& l = label_->Layout();
  ASSERT_EQ(l.LineCount(), 2);
  const THtmlFragment* big = FindFragment(l, "gro\xDF");
  const THtmlFragment* vor = FindFragment(l, "Vor");
  ASSERT_TRUE(big && vor);
  // The word set in size 14 must give a clearly taller fragment than the form's 11-pixel font, by
  // more than four pixels.
  EXPECT_GT(RectHeight(big->Rect), RectHeight(vor->Rect) + 4);
  EXPECT_EQ(big->Text, "gro\xDF");  // the entity decoded

  auto shot = vcltest::PaintToBitmap(form_);
  // When the variable is set, the shot is also saved under the path it holds, for looking at; the
  // checks stay the same.
  if (std::getenv("GLAS_DUMP_SHOT")) shot->SaveToFile(std::getenv("GLAS_DUMP_SHOT"));
  auto area = [&](const AnsiString& text) {
    TRect r = FindFragment(l, text)->Rect;
    OffsetRect(&r, label_->Left() + 1, label_->Top() + 1);
    return r;
  };
  EXPECT_GT(CountNear(shot.get(), area("Einstellen"), clBlue), 10);
  EXPECT_GT(CountNear(shot.get(), area("rot"), clRed), 5);
  EXPECT_EQ(CountNear(shot.get(), area("Vor"), clRed), 0);
  EXPECT_EQ(CountNear(shot.get(), area("Vor"), clBlue), 0);
  EXPECT_GT(CountNear(shot.get(), area("Vor"), clBlack), 5);
  // The anchor is underlined: a blue row at the bottom of its fragment.
  TRect e = area("Einstellen");
  int underline = 0;
  for (int y = e.bottom - 4; y < e.bottom; ++y)
    underline = std::max(underline, CountNear(shot.get(), Rect(e.left, y, e.right, y + 1), clBlue));
  // Of the lowest four rows the bluest one counts. Letters alone leave gaps, so a row filled over
  // three quarters of the width must be the underline.
  EXPECT_GT(underline, RectWidth(e) * 3 / 4);
}

TEST_F(HtmlLabelTest, DisabledAnchorsAreGreyAndNotUnderlined) {
  // The mouse rests on the anchor before the label is disabled, so the hand has to be withdrawn
  // without a further mouse move.
  MoveMouse(Centre("Einstellen"));
  label_->SetEnabled(false);
  EXPECT_EQ(label_->Cursor(), crDefault);
  Pump();
  auto shot = vcltest::PaintToBitmap(form_);
  const TColor grey = static_cast<TColor>(ColorToRGB(clGrayText));
  for (const char* text : {"Einstellen", "Zweiter", "Vor"}) {
    TRect r = FindFragment(label_->Layout(), text)->Rect;
    OffsetRect(&r, label_->Left() + 1, label_->Top() + 1);
    EXPECT_EQ(CountNear(shot.get(), r, clBlue), 0) << text;
    EXPECT_EQ(CountNear(shot.get(), r, clBlack), 0) << text;
    EXPECT_GT(CountNear(shot.get(), r, grey), 5) << text;
    int longest = 0;
    for (int y = r.bottom - 4; y < r.bottom; ++y)
      longest = std::max(longest, CountNear(shot.get(), Rect(r.left, y, r.right, y + 1), grey));
    EXPECT_LT(longest, RectWidth(r) * 3 / 4) << text << " is underlined";
  }
}

TEST_F(HtmlLabelTest, WrapsToItsWidthAndAlignsRight) {
  label_->SetHTMLText("eins zwei drei vier f&uuml;nf sechs sieben acht neun zehn");
  label_->SetWidth(80);
  EXPECT_GT(label_->Layout().LineCount(), 2);
  // Of the width of 80, one pixel on each side is margin, so no fragment may reach beyond 78.
  for (const THtmlFragment& f : label_->Layout().Fragments()) EXPECT_LE(f.Rect.right, 78) << f.Text;
  label_->SetWordWrap(false);
  EXPECT_EQ(label_->Layout().LineCount(), 1);
  label_->SetWordWrap(true);
  label_->SetWidth(340);
  label_->SetHTMLText("<A href=\"r\">rechts</A>");
  label_->SetAlignment(haRight);
  int w = label_->Layout().Width();
  // The text ends one pixel before the right edge, so its middle is at 340 - 1 - w / 2. With a
  // width of 40 that is 319, while the matching point on the left, 25, must find no anchor.
  EXPECT_EQ(label_->AnchorAt(340 - 1 - w / 2, 5), "r");
  EXPECT_EQ(label_->AnchorAt(5 + w / 2, 5), "");
  // Sized to its text: two lines high, one line as wide as its text.
  label_->SetWordWrap(false);
  label_->SetAutoSizing(true);
  label_->SetHTMLText("eins<BR>zwei und drei");
  // The 2 is the margin of one pixel on each side.
  EXPECT_EQ(label_->Height(), label_->Layout().Height() + 2);
  EXPECT_EQ(label_->Width(), label_->Layout().Width() + 2);
  EXPECT_EQ(label_->Layout().LineCount(), 2);
}

// A label of several pieces against the same words drawn regular by DrawText: the words stand
// one blank apart as there, a bold word is heavier and wider, a regular one as heavy.
TEST_F(HtmlLabelTest, PiecesStandOneBlankApartAndBoldIsDrawnBold) {
  const struct {
    const char* face;
    int height;
    const char* html;
    const char* text;
    const char* weights;  // b or r per word
  } cases[] = {
      {"Tahoma", -13, "Kalkulation <B>abbrechen?</B> Ja oder nein", "Kalkulation abbrechen? Ja oder nein",
       "rbrrr"},
      {"Tahoma", -11, "<B>Auftrag muss</B> in <B>Netto</B> vorliegen!", "Auftrag muss in Netto vorliegen!",
       "bbrbr"},
      {"Tahoma", -16, "Die <B>Datei</B> mit Preisen <B>fehlt</B>", "Die Datei mit Preisen fehlt", "rbrrb"},
      {"MS Sans Serif", -11, "Vor <B>Einstellen</B> und <B>Rahmen</B>", "Vor Einstellen und Rahmen", "rbrb"},
  };
  // Without wrapping each text stays on one line, which the check for a single line of ink relies
  // on.
  label_->SetWordWrap(false);
  for (const auto& c : cases) {
    label_->Font()->SetName(c.face);
    label_->Font()->SetHeight(c.height);
    label_->SetHTMLText(c.html);
    Pump();
    auto shot = vcltest::PaintToBitmap(form_);
    const TRect area = Rect(label_->Left(), label_->Top(), label_->Left() + label_->Width(),
                            label_->Top() + label_->Height());
    const auto shown = vcltest::InkLines(*shot, area);
    // The reference draws the words all in regular weight, so a bold word must differ from it and
    // a regular one must match.
    const auto drawn = vcltest::DrawnWords(label_->Font(), c.text);
    const AnsiString weights = c.weights;
    // The three size checks stop the test before the loop could index a word that is not there.
    ASSERT_EQ(drawn.size(), weights.size()) << c.text;
    ASSERT_EQ(shown.size(), 1u) << c.html;
    ASSERT_EQ(shown[0].size(), drawn.size()) << c.html;
    for (size_t k = 0; k < drawn.size(); ++k) {
      const vcltest::InkWord &is = shown[0][k], &regular = drawn[k];
      if (weights[k] == 'b') {
        // Bold must have more than 1.3 times the ink, reckoned in whole numbers: against 50 dark
        // pixels it takes more than 65.
        EXPECT_GT(is.dark, regular.dark * 13 / 10) << c.html << ", word " << k;
        EXPECT_GT(is.right - is.left, regular.right - regular.left) << c.html << ", word " << k;
      } else {
        EXPECT_NEAR(is.dark, regular.dark, 2) << c.html << ", word " << k;
      }
      if (k == 0) continue;
      const int gap = is.left - shown[0][k - 1].right;
      // Gaps run from the ink of one word to the ink of the next and may differ by one pixel. A
      // blank lost or doubled where the weight changes would show here.
      EXPECT_NEAR(gap, regular.left - drawn[k - 1].right, 1) << c.html << ", gap " << k;
    }
  }
}

}  // namespace
