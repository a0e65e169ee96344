// The mini-markup engine on a canvas with simple fixed metrics: every character 6 pixels
// wide (7 in bold, a blank 3), a line as high as the point size plus 5.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "look/HtmlMiniMarkup.h"

namespace {

// One recorded drawing call with the font and brush in force at that moment. The engine changes
// both between pieces, so the canvas state after a run could not show the style of a single piece.
struct Drawn {
  AnsiString text;
  THtmlFont font;
  THtmlRect rect;
  THtmlColor brush;
  THtmlEllipsis ellipsis;
};

// Serves lines and filled rectangles alike. For a fill the four numbers are left, top, right and
// bottom.
struct Stroke {
  int x1, y1, x2, y2;
  THtmlColor color;
};

// Stands in for a device context: it measures by fixed rules and records calls instead of drawing.
// Measuring depends on the font set last, as on a real canvas, so an engine that measured before
// changing the font would get wrong places.
class FakeCanvas : public THtmlCanvas {
 public:
  // Size 8 gives the line height of 13 that the expected positions build on. The odd colour shows
  // whether text kept the caller's colour.
  FakeCanvas() {
    font_.Name = "Tahoma";
    font_.Size = 8;
    font_.Color = 0x123456;
  }
  THtmlFont Font() override { return font_; }
  void SetFont(const THtmlFont& font) override { font_ = font; }
  THtmlColor BrushColor() override { return brush_; }
  void SetBrushColor(THtmlColor color) override { brush_ = color; }
  int TextWidth(const AnsiString& text) override {
    int w = 0;
    // A blank counts 3 in bold too. "bbbb" is 24 wide in normal type and 28 in bold.
    for (char c : text) w += c == ' ' ? 3 : font_.Bold ? 7 : 6;
    return w;
  }
  int TextHeight(const AnsiString&) override { return font_.Size + 5; }
  void DrawTextLine(const AnsiString& text, const THtmlRect& r, THtmlEllipsis ellipsis) override {
    drawn.push_back({text, font_, r, brush_, ellipsis});
  }
  void FillRect(const THtmlRect& r, THtmlColor color) override {
    fills.push_back({r.left, r.top, r.right, r.bottom, color});
  }
  void Line(int x1, int y1, int x2, int y2, THtmlColor color) override {
    lines.push_back({x1, y1, x2, y2, color});
  }
  int PixelsPerInch() override { return 96; }
  // Path and index are joined into one text for comparison, such as "7#7". The two flags are not
  // recorded.
  void DrawSystemIcon(const AnsiString& path, int index, bool, const THtmlRect& r, bool) override {
    icons.push_back({path + "#" + IntToStr(index), font_, r, brush_, THtmlEllipsis::None});
  }
  THtmlColor BackgroundColor() override { return 0xFFFFFF; }

  // The drawn piece with this text (fails the test when there is none).
  const Drawn& Piece(const AnsiString& text) const {
    // The first match wins. Where a text is drawn more than once, a test sees only the earliest
    // piece.
    for (const auto& d : drawn)
      if (d.text == text) return d;
    ADD_FAILURE() << "not drawn: " << text;
    // The function returns a reference, so the fallback must outlive the call. ADD_FAILURE does
    // not stop the test, and the caller goes on with this empty piece.
    static Drawn none;
    return none;
  }
  std::vector<AnsiString> Texts() const {
    std::vector<AnsiString> r;
    for (const auto& d : drawn) r.push_back(d.text);
    return r;
  }

  std::vector<Drawn> drawn, icons;
  std::vector<Stroke> fills, lines;
  THtmlFont font_;
  // A brush colour that the restore checks look for after drawing.
  THtmlColor brush_ = 0x00FF00;
};

// The area starts at (0, 0), so recorded positions can be read directly as offsets. The canvas
// keeps its records between calls, so a test that counts pieces needs a fresh one.
THtmlDrawResult Draw(FakeCanvas& c, const AnsiString& html, int width, THtmlDrawParams p = {},
                     int height = 1000) {
  THtmlDrawResult r;
  DrawHtml(c, html, THtmlRect{0, 0, width, height}, p, r);
  return r;
}

}  // namespace

TEST(HtmlColorTest, NamesAndHexColours) {
  EXPECT_EQ(HtmlColorToColor("clred"), 0x0000FF);
  EXPECT_EQ(HtmlColorToColor("clnavy"), 0x800000);
  // System colours carry 0xFF in the top byte and the system index in the lowest, here 15. The
  // cast brings the unsigned constant to the colour type for the comparison.
  EXPECT_EQ(HtmlColorToColor("clbtnface"), static_cast<THtmlColor>(0xFF00000F));
  EXPECT_EQ(HtmlColorToColor("clinfobk"), static_cast<THtmlColor>(0xFF000018));
  EXPECT_EQ(HtmlColorToColor("clRed"), 0) << "the lookup takes lower-case names";
  // An unknown name gives 0, the same value as black, and so does hex text that is too short or
  // has wrong digits. The caller cannot tell these cases apart.
  EXPECT_EQ(HtmlColorToColor("clunknown"), 0);
  EXPECT_EQ(HtmlHexToColor("#FF0000"), 0x0000FF);
  // The text lists red first, while the colour value holds red in its lowest byte: ff, 80, 40
  // becomes 0x4080FF.
  EXPECT_EQ(HtmlHexToColor("#ff8040"), 0x4080FF);
  EXPECT_EQ(HtmlHexToColor("#12"), 0);
  EXPECT_EQ(HtmlHexToColor("#GG0000"), 0);

  // In a font tag the value's case does not matter.
  for (const char* tag : {"<FONT COLOR=\"clRed\">x", "<FONT COLOR=\"clred\">x", "<font color=\"#ff0000\">x",
                          "<FONT COLOR=\"#FF0000\">x"}) {
    FakeCanvas c;
    Draw(c, tag, 200);
    EXPECT_EQ(c.Piece("x").font.Color, 0x0000FF) << tag;
  }
}

TEST(HtmlTextTest, EscaperAndPlainText) {
  // Only the ampersand and the angle brackets are replaced. Quotes and line breaks pass through.
  EXPECT_EQ(EscapeHtmlText("a<b> & \"c\"\r\nd"), "a&lt;b&gt; &amp; \"c\"\r\nd");
  EXPECT_EQ(MarkupToPlainText("<B>Fehler:</B><br>Datei<HR>weg <i>x"), "Fehler:\r\nDatei\r\nweg x");
  // A bracket that is not closed stays in the plain text here. The drawing engine differs: it
  // drops an unclosed tag up to the end.
  EXPECT_EQ(MarkupToPlainText("a < b"), "a < b");

  // Escaped outside text comes out as it went in, markup and all.
  FakeCanvas c;
  const AnsiString outside = "<A HREF=\"http://x\">&amp; <Z>";
  const auto r =
      Draw(c, "<B>Fehler:</B> " + EscapeHtmlText(outside), 2000, THtmlDrawParams{.WordWrap = false});
  // The entity inside the outside text is escaped once and decoded once, so it arrives as the five
  // characters "&amp;" and not as a bare ampersand.
  EXPECT_EQ(r.PlainText, "Fehler: " + outside);
  THtmlDrawParams hit;
  // The point lies on the drawn text, which spells out a link. It must not count as one, because
  // the escaped brackets open no tag.
  hit.HitX = 100;
  hit.HitY = 5;
  EXPECT_FALSE(Draw(c, EscapeHtmlText(outside), 2000, hit).OnLink);
}

TEST(HtmlEngineTest, EntitiesAndTheHashEscape) {
  FakeCanvas c;
  const auto r =
      Draw(c, "&amp;lt; &amp;&euro;&nbsp;&quot;&copy;<#FF0000>", 2000, THtmlDrawParams{.WordWrap = false});
  EXPECT_EQ(r.PlainText, "&lt; &\x80 \"\xA9#FF0000");
  FakeCanvas c2;
  EXPECT_EQ(Draw(c2, "a &lt;b&gt;", 2000).PlainText, "a <b>");
}

TEST(HtmlEngineTest, FitRules) {
  struct Case {
    const char* html;
    int width;
    std::vector<std::pair<const char*, int>> placed;  // text and line (0-based)
  };
  // In the third group "aaaa" takes 24 pixels and the bold "bbbb" 28, so "cc " would start at 52.
  // Width 58 leaves 6, just the width of a "W", and the piece is dropped; width 59 leaves 7 and it
  // is drawn. The over-long word is 13 * 6 = 78 wide in a 30 pixel area and still takes a single
  // line.
  const Case cases[] = {
      // Lines break at blanks.
      {"aaaa bbbb cccc", 40, {{"aaaa ", 0}, {"bbbb ", 1}, {"cccc", 2}}},
      // The trailing blank may stick out: "bbb" ends exactly at 45.
      {"aaaa bbb cc", 45, {{"aaaa ", 0}, {"bbb ", 0}, {"cc", 1}}},
      // A word split by tags stays together, also beyond the width; a piece that starts with
      // no more than a "W" left in the line is not drawn.
      {"aaaa<B>bbbb</B>cc dd", 50, {{"aaaa", 0}, {"bbbb", 0}, {"dd", 1}}},
      {"aaaa<B>bbbb</B>cc dd", 58, {{"aaaa", 0}, {"bbbb", 0}, {"dd", 1}}},
      {"aaaa<B>bbbb</B>cc dd", 59, {{"aaaa", 0}, {"bbbb", 0}, {"cc ", 0}, {"dd", 1}}},
      // An over-long word gets a line of its own and overflows.
      {"ab wwwwwwwwwwwww cd", 30, {{"ab ", 0}, {"wwwwwwwwwwwww ", 1}, {"cd", 2}}},
      // A break ends the line; an empty line keeps its height.
      {"a<BR><br>b", 100, {{"a", 0}, {"b", 2}}},
  };
  for (const auto& k : cases) {
    FakeCanvas c;
    const auto r = Draw(c, k.html, k.width);
    // This has to be an ASSERT: the loop below indexes drawn by the expected count.
    ASSERT_EQ(c.drawn.size(), k.placed.size()) << k.html << " " << testing::PrintToString(c.Texts());
    for (size_t i = 0; i < k.placed.size(); ++i) {
      EXPECT_EQ(c.drawn[i].text, k.placed[i].first) << k.html;
      EXPECT_EQ(c.drawn[i].rect.top, 13 * k.placed[i].second) << k.html << " / " << k.placed[i].first;
    }
    EXPECT_EQ(r.YSize, 13 * (k.placed.back().second + 1)) << k.html;
  }
  // XSize leaves the trailing blank out; the lines start at the left edge.
  FakeCanvas c;
  const auto r = Draw(c, "aaaa bbbb cccc", 40);
  // "aaaa" is 24 wide, and its trailing blank of 3 is not counted.
  EXPECT_EQ(r.XSize, 24);
  EXPECT_EQ(c.Piece("bbbb ").rect.left, 0);
}

TEST(HtmlEngineTest, StylesFontsAndTheirRestoring) {
  FakeCanvas c;
  const THtmlFont before = c.font_;
  // One FONT tag sits inside another, and attributes appear in both cases, in any order and with
  // or without quotes.
  Draw(c,
       "a <B>b</B> <I>c</I><U>d</U><S>e</S>"
       "<FONT SIZE=\"3\" COLOR=\"#FF0000\">f<FONT FACE=\"Arial\" color=\"clBlue\" size=20>g</FONT>h</FONT>i"
       "<FONT SIZE=\"x\">j</FONT><FONT SIZE=\"0\">k</FONT><FONT SIZE=\"-4\">l</FONT>",
       2000);
  EXPECT_TRUE(c.Piece("b").font.Bold);
  // The only piece that is a lone blank here is the one between "</B>" and "<I>", so it shows that
  // the closing tag ended the bold type.
  EXPECT_FALSE(c.Piece(" ").font.Bold);
  EXPECT_TRUE(c.Piece("c").font.Italic);
  EXPECT_TRUE(c.Piece("d").font.Underline);
  EXPECT_TRUE(c.Piece("e").font.StrikeOut);
  // A SIZE of 3 is a step of the small HTML scale and becomes 12 points, while the 20 further down
  // is taken as points.
  EXPECT_EQ(c.Piece("f").font.Size, 12);
  EXPECT_EQ(c.Piece("f").font.Color, 0x0000FF);
  EXPECT_EQ(c.Piece("g").font.Name, "Arial");
  EXPECT_EQ(c.Piece("g").font.Size, 20);
  EXPECT_EQ(c.Piece("g").font.Color, 0xFF0000);
  // Closing the inner FONT tag returns to the values of the outer one, not to those of the caller:
  // "h" is Tahoma again but still red and 12 points high.
  EXPECT_EQ(c.Piece("h").font.Name, "Tahoma");
  EXPECT_EQ(c.Piece("h").font.Size, 12);
  EXPECT_EQ(c.Piece("h").font.Color, 0x0000FF);
  EXPECT_EQ(c.Piece("i").font, before);
  for (const char* t : {"j", "k", "l"})
    EXPECT_EQ(c.Piece(t).font.Size, 8) << "a size that does not read is absent";
  // The bold word keeps to the line of the first one.
  EXPECT_EQ(c.Piece("b").rect.top, c.Piece("a ").rect.top);
  // "a " is 6 + 3 = 9 wide, and the bold word follows without a gap.
  EXPECT_EQ(c.Piece("b").rect.left, 9);
  // The caller gets its font and brush back.
  EXPECT_EQ(c.font_, before);
  EXPECT_EQ(c.brush_, 0x00FF00);
}

TEST(HtmlEngineTest, HiddenTextSubAndSuperscriptRotation) {
  FakeCanvas c;
  const auto r = Draw(c, "a<Z>geheim</Z>b x<SUB>2</SUB> y<SUP>3</SUP><R a=\"90\">r</R>s", 2000);
  // The hidden word is missing from the drawn pieces, yet the plain text below still contains it.
  EXPECT_EQ(c.Texts(), (std::vector<AnsiString>{"a", "b ", "x", "2", " ", "y", "3", "r", "s"}));
  EXPECT_EQ(r.PlainText, "ageheimb x2 y3rs");
  EXPECT_EQ(c.Piece("b ").rect.left, 6) << "hidden text takes no room";
  // Only the direction of the shift is checked, not its amount.
  EXPECT_GT(c.Piece("2").rect.top, c.Piece("x").rect.top);
  EXPECT_LT(c.Piece("3").rect.top, c.Piece("x").rect.top);
  EXPECT_EQ(c.Piece("x").rect.bottom, c.Piece(" ").rect.bottom) << "text before and after keeps one place";
  // The quarter is cut to whole pixels: 13 / 4 = 3.
  EXPECT_EQ(r.YSize, 13 + 3) << "a quarter of the height reserved";
  // The tag gives degrees, the font wants tenths of a degree. The closing tag sets the angle back
  // to 0.
  EXPECT_EQ(c.Piece("r").font.Escapement, 900);
  EXPECT_EQ(c.Piece("s").font.Escapement, 0);
}

TEST(HtmlEngineTest, ListsRulesParagraphsAndErrorMarking) {
  FakeCanvas c;
  Draw(c,
       "<UL><LI>eins<LI>zwei<UL><LI>drei</UL></UL><BR>x<HR>y<P ALIGN=\"RIGHT\">ab</P><P "
       "align=\"center\">cd</P>",
       100);
  // Each list level moves the text in by 12 pixels. The marker stands one level further left, so
  // the inner "o" is at 12 and its text "drei" at 24.
  EXPECT_EQ(c.Piece("eins").rect.left, 12);
  EXPECT_EQ(c.Piece("zwei").rect.left, 12);
  EXPECT_EQ(c.Piece("zwei").rect.top, 13) << "a second item starts a line";
  EXPECT_EQ(c.Piece("drei").rect.left, 24);
  EXPECT_EQ(c.Piece("\xB7").font.Name, "Symbol");
  EXPECT_EQ(c.Piece("\xB7").rect.left, 0);
  EXPECT_EQ(c.Piece("o").rect.left, 12) << "even levels draw an o";
  EXPECT_EQ(c.Piece("x").rect.left, 0);
  ASSERT_FALSE(c.lines.empty());
  EXPECT_EQ(c.lines[0].x1, 0);
  EXPECT_EQ(c.lines[0].x2, 100);
  EXPECT_EQ(c.lines[0].y1, 4 * 13) << "below the line of x";
  EXPECT_EQ(c.Piece("y").rect.top, 4 * 13);
  // "ab" is 12 wide: right-aligned in 100 it starts at 88, and the centred "cd" starts at (100 -
  // 12) / 2 = 44.
  EXPECT_EQ(c.Piece("ab").rect.left, 88);
  EXPECT_EQ(c.Piece("cd").rect.left, 44);

  FakeCanvas e;
  Draw(e, "ok <E>falsch</E> gut", 200);
  // Both start values lie outside the possible result, so the strokes alone decide the outer
  // edges.
  int left = 1000, right = 0;
  for (const auto& l : e.lines) {
    EXPECT_EQ(l.color, 0x0000FF);
    // The error mark is a zigzag in which each stroke goes up or down by two pixels.
    EXPECT_EQ(std::abs(l.y2 - l.y1), 2);
    left = std::min(left, l.x1);
    right = std::max(right, l.x2);
  }
  // "ok " is 15 wide, and 15 is rounded down to 14. "falsch" adds 36 and ends at 51, which the
  // last stroke may pass by up to two pixels.
  EXPECT_EQ(left, 14) << "from the left edge rounded down to even";
  EXPECT_GE(right, 15 + 36);
  EXPECT_LE(right, 15 + 36 + 2);
}

TEST(HtmlEngineTest, LinksHitFocusAndColours) {
  // With the fixed widths "Link " covers 27 to 54, "eins" 54 to 78 and "zwei" 102 to 126. The
  // second link gives its target in a name attribute and counts like one with HREF.
  const AnsiString html =
      "Hier <A HREF=\"http://eins.de\">Link eins</A> und <a name=\"mailto:zwei@x.de\">zwei</a>";
  // Links are numbered from 1 in the order of the text, and -1 means that none was hit. The first
  // link is drawn in two pieces, and both must report the same number and target.
  struct Hit {
    int x, y;
    bool on;
    int index;
    const char* target;
  } hits[] = {
      {32, 5, true, 1, "http://eins.de"},   // inside "Link "
      {60, 12, true, 1, "http://eins.de"},  // inside "eins"
      {90, 5, false, -1, ""},               // beside, on "und "
      {110, 5, true, 2, "mailto:zwei@x.de"},
      {32, 14, false, -1, ""},  // below the line
      {200, 5, false, -1, ""},
  };
  for (const auto& h : hits) {
    FakeCanvas c;
    THtmlDrawParams p;
    p.HitX = h.x;
    p.HitY = h.y;
    const auto r = Draw(c, html, 400, p);
    EXPECT_EQ(r.OnLink, h.on) << h.x << "," << h.y;
    EXPECT_EQ(r.LinkIndex, h.index) << h.x;
    EXPECT_EQ(r.LinkTarget, h.target) << h.x;
    if (h.on) {
      EXPECT_LE(r.LinkRect.left, h.x);
    }
  }
  FakeCanvas c;
  THtmlDrawParams p;
  // The focused link is chosen by its number, and its target is reported without a hit point.
  p.FocusLink = 2;
  const auto r = Draw(c, html, 400, p);
  EXPECT_EQ(r.FocusTarget, "mailto:zwei@x.de");
  // Link colour and underline apply to the link text only. The text between the links keeps the
  // caller's colour.
  EXPECT_EQ(c.Piece("zwei").font.Color, htmlBlue);
  EXPECT_TRUE(c.Piece("zwei").font.Underline);
  EXPECT_FALSE(c.Piece("und ").font.Underline);
  EXPECT_EQ(c.Piece("und ").font.Color, 0x123456);

  // Hover style: only the hovered link is underlined.
  FakeCanvas h;
  // The parameters are used again with the focus still on link 2. "eins" loses the underline it
  // has without hover style.
  p.HoverStyle = true;
  p.HoverLink = 2;
  p.HoverFontColor = 0x00AA00;
  Draw(h, html, 400, p);
  EXPECT_FALSE(h.Piece("eins").font.Underline);
  EXPECT_TRUE(h.Piece("zwei").font.Underline);
  EXPECT_EQ(h.Piece("zwei").font.Color, 0x00AA00);
}

TEST(HtmlEngineTest, EllipsisModeCutsOnlyTheLongLine) {
  FakeCanvas c;
  THtmlDrawParams p;
  p.WordWrap = false;
  const auto r = Draw(c, "eine lange Zeile <B>fett</B> hier<BR>zweite", 40, p);
  // The first piece is 93 wide against a limit of 40. Once it is cut, the rest of its line is
  // skipped, including the bold word, and drawing goes on after the break.
  EXPECT_EQ(c.Texts(), (std::vector<AnsiString>{"eine lange Zeile ", "zweite"}));
  EXPECT_EQ(c.Piece("eine lange Zeile ").ellipsis, THtmlEllipsis::End);
  // The rectangle ends at the edge of the area, which leaves the canvas to shorten the text inside
  // it.
  EXPECT_EQ(c.Piece("eine lange Zeile ").rect.right, 40);
  EXPECT_EQ(c.Piece("zweite").rect.top, 13);
  EXPECT_EQ(r.YSize, 26);
  FakeCanvas path;
  Draw(path, "C:\\Daten\\Kunden\\Brief.doc", 40, p);
  // A file path gets the ellipsis kind for paths instead of the one at the end. Calling at(0)
  // throws if nothing was drawn.
  EXPECT_EQ(path.drawn.at(0).ellipsis, THtmlEllipsis::Path);
}

TEST(HtmlEngineTest, OddInputStaysHarmless) {
  // An unclosed tag swallows the text up to the end, empty tags leave nothing behind, and closing
  // tags without an opening one are ignored.
  const struct {
    const char* html;
    const char* plain;
  } cases[] = {
      {"ab <c d", "ab "},
      {"", ""},
      {"<>", ""},
      {"</>", ""},
      {"<FONT>x</FONT></FONT></A></P>y", "xy"},
      {"<IN x=\"a\">z<R a=\"q\">w", "zw"},
      {"<IMG SRC=\"IDX:3\">i", "i"},
  };
  for (const auto& k : cases) {
    FakeCanvas c;
    const auto r = Draw(c, k.html, 100);
    EXPECT_EQ(r.PlainText, k.plain) << k.html;
    EXPECT_EQ(r.YSize, std::max(13, r.YSize)) << k.html;
    EXPECT_GE(r.YSize, 13) << k.html;
  }
  FakeCanvas c;
  EXPECT_EQ(Draw(c, "", 100).YSize, 13) << "an empty text has the height of one line";
}

TEST(HtmlEngineTest, SystemIconsTakeTheirPlaceAndCountAsLinks) {
  FakeCanvas c;
  THtmlDrawParams p;
  // The point is below a normal line of 13 but inside the large icon, which spans 12 to 44 across
  // and is 32 high. The hit therefore depends on the icon's own area being part of the link.
  p.HitX = 30;
  p.HitY = 20;
  const auto r =
      Draw(c, "ab<A HREF=\"http://x\"><IMG SRC=\"LSYS:C:\\a.txt\"></A><IMG src=\"SSYS:7\">c", 200, p);
  ASSERT_EQ(c.icons.size(), 2u);
  // A file path is passed on with index -1. A plain number, as in the second icon, is used as the
  // index.
  EXPECT_EQ(c.icons[0].text, "C:\\a.txt#-1");
  EXPECT_EQ(c.icons[0].rect.left, 12);
  EXPECT_EQ(c.icons[0].rect.right, 44);
  EXPECT_EQ(c.icons[1].text, "7#7");
  EXPECT_EQ(c.icons[1].rect.left, 44);
  // The large icon is 32 wide and the small one 16: 12 + 32 = 44, and 44 + 16 = 60.
  EXPECT_EQ(c.Piece("c").rect.left, 60);
  // The tallest item sets the line height, here the large icon instead of the text's 13.
  EXPECT_EQ(r.YSize, 32);
  EXPECT_TRUE(r.OnLink);
  EXPECT_EQ(r.LinkTarget, "http://x");
}

TEST(HtmlEngineTest, IconAlignTopOrMiddleRaisesTheLinesText) {
  // In the default case the text rectangle spans the icon's full height. TOP gives it the text
  // height at the upper edge. MIDDLE puts its bottom at half the icon's height: 32 / 2 = 16, less
  // 13 gives a top of 3. For the small icon 16 / 2 - 13 would be negative, and the top stays at 0.
  const struct {
    const char* image;
    int top, bottom;  // of the text before and after the icon
  } cases[] = {
      {"<IMG SRC=\"LSYS:1\">", 0, 32},  // centred in the icon's line
      {"<IMG SRC=\"LSYS:1\" ALIGN=\"TOP\">", 0, 13},
      {"<IMG align=\"top\" SRC=\"LSYS:1\">", 0, 13},
      {"<IMG SRC=\"LSYS:1\" ALIGN=\"MIDDLE\">", 3, 16},
      {"<IMG SRC=\"SSYS:1\" ALIGN=\"MIDDLE\">", 0, 13},  // a small icon cannot lift it off the line
      {"<IMG SRC=\"LSYS:1\" ALIGN=TOP>", 0, 32},         // TOP must follow a double quote
      {"<IMG SRC=\"LSYS:1\" TITLE=\"TOP\">", 0, 32},     // and come with ALIGN
  };
  for (const auto& k : cases) {
    FakeCanvas c;
    Draw(c, AnsiString("ab") + k.image + "cd", 200);
    // The text before the icon is checked as well, so the alignment has to reach back to pieces
    // that come earlier in the line.
    for (const char* piece : {"ab", "cd"}) {
      EXPECT_EQ(c.Piece(piece).rect.top, k.top) << k.image << " " << piece;
      EXPECT_EQ(c.Piece(piece).rect.bottom, k.bottom) << k.image << " " << piece;
    }
  }
}

TEST(HtmlEngineTest, RandomMarkupNeverBreaksTheEngine) {
  // Pieces such as the unfinished FONT tag, single brackets and a lone quote change how the pieces
  // after them are read. Other entries close tags that may never have been opened or carry values
  // that cannot be read.
  const char* const pieces[] = {"<B>",
                                "</B>",
                                "<I>",
                                "</I>",
                                "<U>",
                                "</U>",
                                "<UL>",
                                "</UL>",
                                "<LI>",
                                "<BR>",
                                "<HR>",
                                "<A HREF=\"http://x\">",
                                "</A>",
                                "<FONT SIZE=\"",
                                "<FONT COLOR=\"#zz\">",
                                "</FONT>",
                                "<P ALIGN=\"RIGHT\" INDENT=\"9999\">",
                                "</P>",
                                "<SUB>",
                                "</SUP>",
                                "<Z>",
                                "</Z>",
                                "<E>",
                                "<R a=\"45\">",
                                "</R>",
                                "<IN x=\"-5\">",
                                "<IMG SRC=\"SSYS:\">",
                                "&amp;",
                                "&",
                                "<#",
                                "<",
                                ">",
                                "\"",
                                " ",
                                "wort ",
                                "lang",
                                "\r\n",
                                "\x80\xFF",
                                "<SH>",
                                "</S>",
                                "<BL>",
                                "<BODY BGCOLOR=\"clRed\">",
                                "<HI>",
                                "</H>"};
  // The fixed seed gives the same 3000 texts in each run. Adding or reordering random() calls
  // below changes the cases that follow.
  std::mt19937 random(20240611);
  for (int round = 0; round < 3000; ++round) {
    AnsiString html;
    // n runs from 0 to 29, so empty texts occur too.
    const int n = static_cast<int>(random() % 30);
    for (int i = 0; i < n; ++i) html += pieces[random() % std::size(pieces)];
    FakeCanvas c;
    const THtmlFont before = c.font_;
    THtmlDrawParams p;
    p.WordWrap = random() % 2 == 0;
    p.HitX = static_cast<int>(random() % 120);
    p.HitY = static_cast<int>(random() % 60);
    p.FocusLink = 1;
    p.MeasureOnly = random() % 5 == 0;
    p.HitTestOnly = random() % 5 == 0;
    // A width of 0 is possible, while the height passed below is at least 1.
    const int width = static_cast<int>(random() % 80);
    const auto r = Draw(c, html, width, p, 1 + static_cast<int>(random() % 100));
    // Tags left open at the end of the text must not leak their font or brush to the caller. This
    // has to hold when only measuring or hit testing as well.
    ASSERT_EQ(c.font_, before) << html;
    ASSERT_EQ(c.brush_, 0x00FF00) << html;
    ASSERT_GE(r.YSize, 13) << html;
    if (r.OnLink) {
      // Only one of the pieces opens a link, so a hit can report no other target.
      ASSERT_EQ(r.LinkTarget, "http://x") << html;
    }
  }
}
