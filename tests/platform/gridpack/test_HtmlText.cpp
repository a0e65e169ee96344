// Reading the small HTML of labels and cells into styled runs.
#include <gtest/gtest.h>

#include "platform/gridpack/HtmlText.h"

namespace {

TEST(HtmlText, TagsSetStylesAnchorsAndBreaks) {
  // Tag names match in either case, opening and closing alike. A change of style, a break or an
  // anchor ends a run: "fett", " normal ", "schräg", the break, "Zeile ", "Einstellen" and "!"
  // make seven.
  auto runs = ParseHtml("<B>fett</b> normal <i><U>schr\xE4g</u></I><br>Zeile <A href=\"A\">Einstellen</A>!");
  ASSERT_EQ(runs.size(), 7u);
  EXPECT_EQ(runs[0].Text, "fett");
  EXPECT_TRUE(runs[0].Style.Bold);
  EXPECT_EQ(runs[1].Text, " normal ");
  EXPECT_FALSE(runs[1].Style.Bold);
  EXPECT_EQ(runs[2].Text, "schr\xE4g");
  EXPECT_TRUE(runs[2].Style.Italic);
  EXPECT_TRUE(runs[2].Style.Underline);
  EXPECT_TRUE(runs[3].Break);
  EXPECT_EQ(runs[4].Text, "Zeile ");
  EXPECT_EQ(runs[4].Anchor, "");
  EXPECT_EQ(runs[5].Text, "Einstellen");
  EXPECT_EQ(runs[5].Anchor, "A");
  EXPECT_EQ(runs[6].Text, "!");
  EXPECT_EQ(runs[6].Anchor, "");
}

TEST(HtmlText, NestedFontTagsRestoreTheOuterFont) {
  auto runs = ParseHtml("<FONT color=\"#0000FF\" face='Arial'>a<FONT size=\"10\">b</FONT>c</FONT>d");
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].Style.Color, 0xFF0000);  // blue as BGR
  EXPECT_EQ(runs[0].Style.Face, "Arial");
  EXPECT_EQ(runs[0].Style.Size, 0);
  EXPECT_EQ(runs[1].Style.Color, 0xFF0000);
  // The inner tag names only a size, so colour and face come from the enclosing tag. Its closing
  // tag brings the size back to 0, the value of a run for which no tag set one.
  EXPECT_EQ(runs[1].Style.Size, 10);
  EXPECT_EQ(runs[1].Style.Face, "Arial");
  EXPECT_EQ(runs[2].Text, "c");
  EXPECT_EQ(runs[2].Style.Size, 0);
  EXPECT_EQ(runs[3].Style.Color, kHtmlNoColor);
  EXPECT_EQ(runs[3].Style.Face, "");
}

TEST(HtmlText, PlainTextDecodesEntitiesAndCollapsesBlanks) {
  struct Case {
    const char* html;
    const char* plain;
  };
  // Some literals are cut in two because a hex escape takes in every hex digit that follows, so
  // \xDF directly before an e would be read as one number. Runs of blanks shrink to one, blanks
  // after a break vanish, and no-break spaces (\xA0) stay as they are. Unknown or out-of-range
  // entities are kept letter by letter.
  const Case cases[] = {
      {"Gr&ouml;&szlig;e &amp; Ma&szlig;", "Gr\xF6\xDF" "e & Ma\xDF"},
      {"&lt;B&gt; ist kein Tag", "<B> ist kein Tag"},
      {"1 < 2 und 3 > 2", "1 < 2 und 3 > 2"},
      {"&#65;&#x42;&euro;&#8364;", "AB\x80\x80"},
      {"&unbekannt; &#99999999; &", "&unbekannt; &#99999999; &"},
      {"  viel   \r\n  Raum  ", " viel Raum "},
      {"a&nbsp;&nbsp;b", "a\xA0\xA0" "b"},
      {"Zeile1<BR>  Zeile2<br/>Zeile3", "Zeile1\r\nZeile2\r\nZeile3"},
      {"<P>Absatz</P><P>zwei</P>", "Absatz\r\nzwei"},
      {"<TABLE><TR>x</TR></TABLE>", "x"},
      {"offen <B", "offen <B"},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlToPlainText(c.html), c.plain) << c.html;
}

TEST(HtmlText, ColoursByNumberAndName) {
  struct Case {
    const char* text;
    bool ok;
    int32_t bgr;
  };
  const Case cases[] = {
      {"#FF0000", true, 0x0000FF}, {"#00ff00", true, 0x00FF00}, {"#123456", true, 0x563412},
      {"#0F0", true, 0x00FF00},    {"navy", true, 0x800000},    {"clRed", true, 0x0000FF},
      {"NAVY", true, 0x800000},    {"#12345", false, 0},        {"#GG0000", false, 0},
      {"rosa", false, 0},
  };
  for (const Case& c : cases) {
    // The start value lies outside the BGR range. For refused texts only the return value is
    // checked.
    int32_t bgr = -2;
    EXPECT_EQ(HtmlColorToBgr(c.text, bgr), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(bgr, c.bgr) << c.text;
    }
  }
  // An unknown colour keeps the outer one.
  auto runs = ParseHtml("<FONT color=\"red\"><FONT color=\"rosa\">x</FONT></FONT>");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Style.Color, 0x0000FF);
}

TEST(HtmlText, TellsHtmlFromPlainText) {
  EXPECT_TRUE(IsHtmlText("<b>x</b>"));
  EXPECT_TRUE(IsHtmlText("a<BR>b"));
  EXPECT_TRUE(IsHtmlText("<A href=\"x\">y</A>"));
  // A less-than sign alone does not make a text HTML, and neither does an unknown name in angle
  // brackets, as in the next case.
  EXPECT_FALSE(IsHtmlText("12 < 13"));
  EXPECT_FALSE(IsHtmlText("<Artikel>"));
  EXPECT_FALSE(IsHtmlText("Maße: Breite"));
}

}  // namespace
