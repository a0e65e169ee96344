// Hostile names around the calculation files: the ports Windows also knows by superscript
// digits are no file names, and a file name reaches the message box as text, not markup.
#include <gtest/gtest.h>

#include "glasscalc/UCalcFiles.h"
#include "look/HtmlMiniMarkup.h"

namespace {

// Lays markup out as the message box does and answers the text it shows.
class TextOnlyCanvas : public THtmlCanvas {
 public:
  THtmlFont Font() override { return font_; }
  void SetFont(const THtmlFont& F) override { font_ = F; }
  THtmlColor BrushColor() override { return htmlNone; }
  void SetBrushColor(THtmlColor) override {}
  int TextWidth(const AnsiString& Text) override { return 6 * static_cast<int>(Text.size()); }
  int TextHeight(const AnsiString&) override { return 13; }
  void DrawTextLine(const AnsiString&, const THtmlRect&, THtmlEllipsis) override {}
  void FillRect(const THtmlRect&, THtmlColor) override {}
  void Line(int, int, int, int, THtmlColor) override {}
  int PixelsPerInch() override { return 96; }
  void DrawSystemIcon(const AnsiString&, int, bool, const THtmlRect&, bool) override {}
  THtmlColor BackgroundColor() override { return htmlNone; }

 private:
  THtmlFont font_;
};

AnsiString ShownText(const AnsiString& Html) {
  TextOnlyCanvas canvas;
  THtmlDrawParams params;
  params.WordWrap = false;
  params.MeasureOnly = true;
  THtmlDrawResult result;
  DrawHtml(canvas, Html, {0, 0, 100000, 1000}, params, result);
  return result.PlainText;
}

TEST(CalcFileNames, PortsWithSuperscriptDigitsAreDevices) {
  // "¹", "²" and "³" in the program's code page.
  for (const char* name : {"COM\xB9.CALC", "com\xB2.CALC", "COM\xB3.x.CALC", "LPT\xB9.CALC", "lpt\xB2 .CALC",
                           "LPT\xB3.CALC", "C:\\Daten\\COM\xB9.CALC"})
    EXPECT_EQ(PlainCalcFileName(name), "") << name;
  // Other superscripts are no port numbers on any system.
  EXPECT_EQ(PlainCalcFileName("COM\xAA.CALC"), "COM\xAA.CALC");
}

TEST(CalcFileNames, TheHeldMessageShowsFolderAndNameAsTheyAre) {
  for (const AnsiString name :
       {"C:\\Daten <B>neu</B>\\4711.CALC", "C:\\A&amp;B\\4711.CALC", "C:\\x<BR>y\\1.CALC"}) {
    const AnsiString shown = ShownText(CalcFileHeldMessage(name));
    EXPECT_NE(shown.find("Die Datei " + name + " konnte"), AnsiString::npos) << shown;
    EXPECT_NE(shown.find(" als " + name + ".bak "), AnsiString::npos) << shown;
  }
}

}  // namespace
