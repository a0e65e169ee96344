/*
 * Tables of cases follow address text on its way to salutation lines. ReadAddressText splits the
 * text into records of fields, AddressName builds a name from a record's name columns,
 * FormattedName cuts a name down by mode, and BuildSalutationLines puts these results behind the
 * templates. Each stage has its own test, so a failing line can be traced to the stage that broke
 * it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/UAddressText.h"

namespace {

using Records = std::vector<TAddressRecord>;
using Lines = std::vector<AnsiString>;

// The address grid's default columns: the row-state column, "Name", "Telefon", "Fax" and
// "Email", each showing the field of its number.
TSalutationSetup DefaultSetup() {
  // NameColumnTitles stays empty, so the name column is found by its title; here that is "Name"
  // with field 1.
  TSalutationSetup setup;
  setup.Columns = {{"", 0}, {"Name", 1}, {"Telefon", 2}, {"Fax", 3}, {"Email", 4}};
  return setup;
}

Lines ToVector(const TStrings& list) {
  Lines lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
  return lines;
}

// One text and the records it must give; name only labels a failure.
struct ReadCase {
  const char* name;
  AnsiString text;
  Records records;
};

// The separator "@|@" anywhere makes the whole text at-bar, even when it first appears in the last
// line, as in the empty line case; otherwise it is read as CSV. Quotes have a meaning only in CSV,
// where a doubled quote inside a quoted field stands for one. In both forms "%c%n" becomes a line
// break and "%%" a percent sign.
const ReadCase readCases[] = {
    {"at-bar: the last field of the last record is kept",
     "M\xFCller@|@0221@|@0222",
     {{"M\xFCller", "0221", "0222"}}},
    {"at-bar: a final line end makes no empty record",
     "M\xFCller@|@0221\r\nMeier@|@0222\r\n",
     {{"M\xFCller", "0221"}, {"Meier", "0222"}}},
    {"at-bar: the last record without line end",
     "M\xFCller@|@0221\r\nMeier@|@0222",
     {{"M\xFCller", "0221"}, {"Meier", "0222"}}},
    {"at-bar: an empty last field before the line end", "M\xFCller@|@\r\n", {{"M\xFCller", ""}}},
    {"at-bar: an empty line in between is an empty record",
     "M\xFCller\r\n\r\nMeier@|@1",
     {{"M\xFCller"}, {""}, {"Meier", "1"}}},
    {"at-bar: quotes and commas are text", "Say \"Hi\"@|@Berg, Hans", {{"Say \"Hi\"", "Berg, Hans"}}},
    {"at-bar: percent escapes decoded", "Zeile%c%nzwei@|@100%%", {{"Zeile\r\nzwei", "100%"}}},
    {"csv: a last row without line end", "M\xFCller", {{"M\xFCller"}}},
    {"csv: quoted field with comma and quote",
     "\"Meier, Hans\",\"a \"\"b\"\"\"\r\n",
     {{"Meier, Hans", "a \"b\""}}},
    {"csv: percent escapes decoded, empty fields stay",
     "Zeile%c%nzwei,,100%%\r\n",
     {{"Zeile\r\nzwei", "", "100%"}}},
    {"empty text: no record", "", {}},
};

TEST(AddressText, ReadsRecords) {
  for (const ReadCase& c : readCases) EXPECT_EQ(ReadAddressText(c.text), c.records) << c.name;
}

// Fields count from 1, so of two fields number 2 is "b", while 0 and 3 lie outside and give an
// empty text instead of an error.
TEST(AddressText, AddressFieldOutsideTheRecordIsEmpty) {
  const TAddressRecord record = {"a", "b"};
  EXPECT_EQ(AddressField(record, 2), "b");
  EXPECT_EQ(AddressField(record, 3), "");
  EXPECT_EQ(AddressField(record, 0), "");
}

// Mode 0 leaves the name untouched, double blanks included. Mode 1 expects the surname first and
// keeps the first word, mode 2 expects it last and keeps the last word, both with the prefixes
// that belong to it. "Jan van der Meer" in mode 2 gives "van der Meer"; "Dr. Hans M\xFCller" loses
// "Hans" but keeps the title in front.
struct FormatCase {
  AnsiString name;
  int mode;
  AnsiString formatted;
};

const FormatCase formatCases[] = {
    {"Hans M\xFCller", 0, "Hans M\xFCller"},
    {"Hans  von Berg", 0, "Hans  von Berg"},
    {"M\xFCller Hans", 1, "M\xFCller"},
    {"Hans M\xFCller", 2, "M\xFCller"},
    {"Hans von Berg", 2, "von Berg"},
    {"von Berg Hans", 1, "von Berg"},
    {"Jan van der Meer", 2, "van der Meer"},
    {"van der Meer Jan", 1, "van der Meer"},
    {"Jan van de Berg", 2, "van de Berg"},
    {"Dr. Hans M\xFCller", 2, "Dr. M\xFCller"},
    {"Dr.  M\xFCller  Hans", 1, "Dr. M\xFCller"},
    {"Hans  M\xFCller", 2, "M\xFCller"},
    {"M\xFCller  Hans", 1, "M\xFCller"},
    {"Prof. Eva Schulz", 2, "Prof. Schulz"},
    // Prefixes are whole words in the case written.
    {"Savon Meier", 1, "Savon"},
    {"Savon Meier", 2, "Meier"},
    {"Hans Von Berg", 2, "Berg"},
    {"Dr.Hans M\xFCller", 2, "M\xFCller"},
    // A prefix without its word leaves no blank behind.
    {"Dr.", 1, "Dr."},
    {"M\xFCller", 2, "M\xFCller"},
};

TEST(AddressText, FormattedNames) {
  for (const FormatCase& c : formatCases)
    EXPECT_EQ(FormattedName(c.name, c.mode), c.formatted) << c.name << " mode " << c.mode;
}

// The text goes through ReadAddressText first, so an unquoted comma ends the name field. "hr." and
// "fr." are dropped in any case of letters, but only at the start of a word: "Lehr." stays. Commas
// inside the name go and the ends are trimmed, yet the blanks around a dropped word in the middle
// both remain, as in "Hans  Meier".
struct NameCase {
  AnsiString text;
  AnsiString name;
};

const NameCase nameCases[] = {
    {"M\xFCller,0221", "M\xFCller"},
    {"Hr. M\xFCller", "M\xFCller"},
    {"Hr.M\xFCller", "M\xFCller"},
    {"HR. Fr.M\xFCller", "M\xFCller"},
    {"Hans fr. Meier", "Hans  Meier"},
    {"Lehr. Meier", "Lehr. Meier"},
    {"Schmidt Hr.", "Schmidt"},
    {"hr.", ""},
    {"\"Meier, Hans\"", "Meier Hans"},
    {"  Meier  ", "Meier"},
    {",0221", ""},
};

TEST(AddressText, NamesOfRecords) {
  const TSalutationSetup setup = DefaultSetup();
  // at(0) needs a record to be there; even ",0221" gives one, with an empty first field.
  for (const NameCase& c : nameCases)
    EXPECT_EQ(AddressName(setup, ReadAddressText(c.text).at(0)), c.name) << c.text;
}

TEST(AddressText, NameColumnsByKeywordOrByListedTitles) {
  TSalutationSetup setup;
  // Without listed titles "Vorname" and "NACHNAME" count as name columns and "Firma" does not, so
  // fields 1 and 3 are joined with a blank in column order.
  setup.Columns = {{"", 0}, {"Vorname", 1}, {"Telefon", 2}, {"NACHNAME", 3}, {"Firma", 4}};
  const TAddressRecord record = {"Hans", "0221", "M\xFCller", "Glas AG"};
  EXPECT_EQ(AddressName(setup, record), "Hans M\xFCller");
  // Listed titles: their order, any case; a title without column adds nothing.
  setup.NameColumnTitles = {"nachname", "Ort", "firma"};
  EXPECT_EQ(AddressName(setup, record), "M\xFCller Glas AG");
  // A column showing a field the record lacks gives an empty part.
  setup.NameColumnTitles = {"Vorname"};
  // Columns[1] is "Vorname"; the record has only four fields, so number 9 finds nothing.
  setup.Columns[1].FieldNumber = 9;
  EXPECT_EQ(AddressName(setup, record), "");
}

struct LinesCase {
  const char* name;
  AnsiString text;
  Lines templates;
  int mode;
  bool plain;
  Lines lines;
};

// Lines come record by record, and within a record template by template. Empty names and repeated
// lines are left out. When a template already stands in the name, commas and extra blanks in the
// template aside, the name is used as it is: mode 2 does not shorten it, and "Liebe" adds no line
// of its own. Plain name lines leave the template away but still apply the mode and the closing
// comma.
const LinesCase linesCases[] = {
    {"first field is the name",
     "M\xFCller,0221\r\n",
     {"Sehr geehrter Herr"},
     0,
     false,
     {"Sehr geehrter Herr M\xFCller,"}},
    {"mode 2 keeps the prefix",
     "Hans von Berg",
     {"Sehr geehrter Herr"},
     2,
     false,
     {"Sehr geehrter Herr von Berg,"}},
    {"a name of only hr. is dropped", "hr.\r\nMeier", {"Hallo"}, 0, false, {"Hallo Meier,"}},
    {"every template for every record",
     "M\xFCller\r\nMeier",
     {"Sehr geehrter Herr", "Sehr geehrte Frau"},
     0,
     false,
     {"Sehr geehrter Herr M\xFCller,", "Sehr geehrte Frau M\xFCller,", "Sehr geehrter Herr Meier,",
      "Sehr geehrte Frau Meier,"}},
    {"a line only once", "M\xFCller\r\nM\xFCller\r\n", {"Hallo"}, 0, false, {"Hallo M\xFCller,"}},
    {"commas leave templates", "M\xFCller", {"Hallo, lieber"}, 0, false, {"Hallo lieber M\xFCller,"}},
    {"a template inside the name gives the name",
     "Sehr geehrter Herr Dr.  M\xFCller",
     {"Sehr geehrter,  Herr", "Liebe"},
     2,
     false,
     {"Sehr geehrter Herr Dr.  M\xFCller,"}},
    {"plain name lines", "Hr. M\xFCller@|@0221", {"Sehr geehrter Herr"}, 2, true, {"M\xFCller,"}},
    {"surplus fields are ignored", "M\xFCller,1,2,3,4,5,6", {"Hallo"}, 0, false, {"Hallo M\xFCller,"}},
    {"the last at-bar record counts",
     "M\xFCller@|@1\r\nMeier",
     {"Hallo"},
     0,
     false,
     {"Hallo M\xFCller,", "Hallo Meier,"}},
    {"no templates, no line", "M\xFCller", {}, 0, false, {}},
};

TEST(AddressText, SalutationLines) {
  for (const LinesCase& c : linesCases) {
    TSalutationSetup setup = DefaultSetup();
    setup.SalutationMode = c.mode;
    setup.PlainNameLines = c.plain;
    TStringList templates;
    for (const AnsiString& t : c.templates) templates.Add(t);
    TStringList lines;
    // An entry from before shows that the list is emptied first and not added to.
    lines.Add("old");
    // With a list the lines are the answer.
    EXPECT_FALSE(BuildSalutationLines(c.text, &lines, &templates, setup)) << c.name;
    EXPECT_EQ(ToVector(lines), c.lines) << c.name;
    // Without a list the return value tells whether there would be any line, so the row without
    // templates answers false.
    EXPECT_EQ(BuildSalutationLines(c.text, nullptr, &templates, setup), !c.lines.empty()) << c.name;
  }
}

TEST(AddressText, NoTemplatesClearsTheListAndAnswersFalse) {
  TStringList lines;
  lines.Add("old");
  // Null templates count as none, and the list is still emptied.
  EXPECT_FALSE(BuildSalutationLines("M\xFCller", &lines, nullptr, DefaultSetup()));
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_FALSE(BuildSalutationLines("M\xFCller", nullptr, nullptr, DefaultSetup()));
}

// These titles decide the name columns when none are listed; the case of the letters does not
// matter, and an empty title, like that of the row-state column, never counts.
TEST(AddressText, NameColumnTitles) {
  EXPECT_TRUE(IsNameColumnTitle("Nachname"));
  EXPECT_TRUE(IsNameColumnTitle("ANREDE"));
  EXPECT_TRUE(IsNameColumnTitle("Contact person"));
  EXPECT_FALSE(IsNameColumnTitle("Telefon"));
  EXPECT_FALSE(IsNameColumnTitle(""));
}

}  // namespace
