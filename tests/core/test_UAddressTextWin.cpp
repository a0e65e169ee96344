/*
 * Checks that the salutation builder follows a setup object: its default columns, its mode, its
 * column titles and its switch for plain names, each with a single template line.
 */
#include <gtest/gtest.h>

#include "core/UAddressText.h"
#include "core/UAdressExtraSetup.h"

namespace {

AnsiString OnlyLine(const AnsiString& text, const AnsiString& templateLine, TAdressExtraSetup& setup) {
  TStringList templates;
  templates.Add(templateLine);
  TStringList lines;
  BuildSalutationLines(text, &lines, &templates, SalutationSetupOf(setup));
  // Anything but exactly one line comes back in angle brackets, so that a wrong line count shows
  // in the failed comparison.
  return lines.Count() == 1 ? lines.Strings(0) : AnsiString("<" + lines.Text() + ">");
}

TEST(AddressTextSetup, TheSetupsDefaultColumnsMakeTheFirstFieldTheName) {
  TAdressExtraSetup setup;
  EXPECT_EQ(OnlyLine("M\xFCller,0221", "Sehr geehrter Herr", setup), "Sehr geehrter Herr M\xFCller,");
}

TEST(AddressTextSetup, ModeSwitchAndTitlesComeFromTheSetup) {
  TAdressExtraSetup setup;
  setup.SalutationMode = 2;
  EXPECT_EQ(OnlyLine("Hans von Berg", "Sehr geehrter Herr", setup), "Sehr geehrter Herr von Berg,");
  setup.NameColumnTitles()->Add("fax");
  EXPECT_EQ(OnlyLine("Hans von Berg,0221,Eva Schulz", "Liebe", setup), "Liebe Schulz,");
  setup.PlainNameLines = true;
  EXPECT_EQ(OnlyLine("Hans von Berg,0221,Eva Schulz", "Liebe", setup), "Eva Schulz,");
}

}  // namespace
