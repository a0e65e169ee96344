#include <gtest/gtest.h>

#include "look/HtmlMiniMarkup.h"
#include "look/zq.h"

TEST(MessageBoxTextTest, LinesFromBreaksInAnyForm) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"eins<br>zwei", "eins<br>zwei"},
      {"eins<BR>zwei", "eins<br>zwei"},
      {"eins\r\nzwei", "eins<br>zwei"},
      {"eins<Br>\r\nzwei\ndrei\rvier", "eins<br><br>zwei<br>drei<br>vier"},
      {"\r\n<br>\r\nText", "Text"},
      {"<B>Kopf</B><BR>", "<B>Kopf</B>"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToHtmlLines(c.in), c.out) << c.in;
}

TEST(MessageBoxTextTest, AtMostTwentyOneLinesThenDotsAndTheLast) {
  AnsiString text;
  for (int i = 1; i <= 30; ++i) text += "Zeile " + IntToStr(i) + "\r\n";
  AnsiString expected = "Zeile 1";
  for (int i = 2; i <= 21; ++i) expected += "<br>Zeile " + IntToStr(i);
  expected += "<br>................<br>Zeile 30";
  EXPECT_EQ(TextToHtmlLines(text), expected);

  // Leading empty lines count as they come.
  AnsiString padded = "\r\n\r\n";
  for (int i = 1; i <= 20; ++i) padded += "Z" + IntToStr(i) + "\r\n";
  EXPECT_EQ(TextToHtmlLines(padded).substr(0, 6), "Z1<br>");
  EXPECT_NE(Pos("Z19<br>................<br>Z20", TextToHtmlLines(padded)), 0);

  AnsiString exactly;
  for (int i = 1; i <= 21; ++i) exactly += "Z" + IntToStr(i) + "<br>";
  EXPECT_EQ(Pos("....", TextToHtmlLines(exactly)), 0);
}

TEST(MessageBoxTextTest, TheErrorHeadlineAndAnEscapedMessage) {
  EXPECT_EQ(PossibleErrorHeader(), "<B>Möglicher Fehler:</B><BR>");
  EXPECT_EQ(TextToHtmlLines(PossibleErrorHeader() + EscapeHtmlText("Datei <a.txt> & b\r\nfehlt")),
            "<B>Möglicher Fehler:</B><br>Datei &lt;a.txt&gt; &amp; b<br>fehlt");
}
