// The in-memory table's indexes and its table stream format, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "platform/db/MemTable.h"

namespace {

// Checks an in-memory table by comparing its saved text byte for byte, loading that text into
// another table and comparing records or a second save. Save and Load run a table through a string
// stream under a given format object, and MakeMap, PutRow and MakeCalcFormat set up the two table
// kinds the tests use. A format without definitions needs a target table whose fields already
// exist, while one that reads definitions can fill a bare table. Loading appends, so tests that
// reuse a table either empty it first or count the old records too. The later tests leave the text
// format and cover index order, lookups, bookmarks and memory reuse on the same table class.
AnsiString Save(TkbmMemTable& t, const TkbmCSVStreamFormat& f) {
  TStringStream s;
  t.SaveToStreamViaFormat(s, f);
  return s.DataString();
}

// Parses the bytes into the given table through a temporary stream. Records already in the table
// stay, and an EMemTableError passes through to the caller, which the refusal tests rely on.
void Load(TkbmMemTable& t, const TkbmCSVStreamFormat& f, const AnsiString& bytes) {
  TStringStream s(bytes);
  t.LoadFromStreamViaFormat(s, f);
}

// The key/value table of the shared order map.
void MakeMap(TkbmMemTable& t) {
  // The three columns cover the differing value paths: the two text columns hold at most 200
  // characters and are written with escapes, while the blob column is written as six-bit text.
  t.FieldDefs().Add("Ident", ftString, 200);
  t.FieldDefs().Add("ValueA", ftBlob);
  t.FieldDefs().Add("ValueB", ftString, 200);
  // The fields must be defined before the table is opened, and the table must be open before
  // PutRow appends to it.
  t.Open();
}

// A null pointer leaves its field unassigned, so the record is posted with Null there. A pointer
// to an empty text does assign the field, and that difference is what the callers test.
void PutRow(TkbmMemTable& t, const AnsiString& ident, const AnsiString* a, const AnsiString* b) {
  t.Append();
  t.FieldByName("Ident")->SetAsString(ident);
  if (a) t.FieldByName("ValueA")->SetAsString(*a);
  if (b) t.FieldByName("ValueB")->SetAsString(*b);
  t.Post();
}

// The calculation-file format: definition block, index lines, neutral formats.
void MakeCalcFormat(TkbmCSVStreamFormat& f) {
  // Both directions are switched on together, so a table saved with this format can be loaded by
  // the same object into a table that has no fields yet.
  f.WriteDefinition = f.ReadDefinition = true;
  f.LocalFormats = false;
}

// Compares the saved text with a literal first and then reads it back, so an error made alike in
// writing and reading still shows up in the first half.
TEST(TableStream, MapRowsAreWrittenExactly) {
  TkbmMemTable t(nullptr);
  MakeMap(t);
  // The odd value holds every character that needs treatment: a quote, the field delimiter, a line
  // break and the escape character. The blob is built with an explicit length so that its size
  // does not depend on a terminator.
  const AnsiString value = "4711", odd = "a\"b,c\r\nd%e", blob("\x01\x02\x03", 3), empty;
  PutRow(t, "CPID", nullptr, &value);
  PutRow(t, "DATA", &blob, nullptr);
  PutRow(t, "Odd", nullptr, &odd);
  PutRow(t, "Empty", &empty, &empty);  // an empty text is not Null; an empty blob is
  TkbmCSVStreamFormat f(nullptr);
  // Quotes are doubled, CR and LF become %c and %n, and a percent sign becomes %%, so a record
  // stays on one line. Null is written as nothing between delimiters, an empty text as a pair of
  // quotes, and a delimiter also follows the last field.
  EXPECT_EQ(Save(t, f),
            "\"Ident\",\"ValueA\",\"ValueB\",\r\n"
            "\"CPID\",,\"4711\",\r\n"
            "\"DATA\",\"!(P \",,\r\n"
            "\"Odd\",,\"a\"\"b,c%c%nd%%e\",\r\n"
            "\"Empty\",,\"\",\r\n");

  TkbmMemTable back(nullptr);
  // This format writes no definition block, so the reading table must have its columns before the
  // load.
  MakeMap(back);
  Load(back, f, Save(t, f));
  ASSERT_EQ(back.RecordCount(), 4);
  back.First();
  // This is the CPID row, where nothing stands between the delimiters for ValueA, so the field has
  // to come back as Null.
  EXPECT_TRUE(back.FieldByName("ValueA")->IsNull());
  back.Next();
  EXPECT_EQ(back.FieldByName("ValueA")->AsString(), blob);
  EXPECT_TRUE(back.FieldByName("ValueB")->IsNull());
  back.Next();
  EXPECT_EQ(back.FieldByName("ValueB")->AsString(), odd);
  back.Next();
  // The saved pair of quotes must bring back an empty text and not Null, so both the flag and the
  // value are checked.
  EXPECT_FALSE(back.FieldByName("ValueB")->IsNull());
  EXPECT_EQ(back.FieldByName("ValueB")->AsString(), "");
}

// Each group of six bits, taken from the low end, becomes one character counted from the space.
// For 01 02 03 the groups are 1, 8, 48 and 0, which gives "!", "(", "P" and a space.
TEST(TableStream, SixBitBlobs) {
  struct Case {
    AnsiString bytes, text;
  } cases[] = {
      {AnsiString("\x41", 1), "!!"},  // 0x41: the low six bits 1, then the top two bits 1
      {AnsiString("\xFF\xFF", 2), "__/"},
      {AnsiString("\x01\x02\x03", 3), "!(P "},
      {AnsiString("\x00\x00\x00\x00", 4), "      "},
      {AnsiString("\x02\x53\x00", 3), "\",% "},  // quote, comma and percent in the text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EncodeBlobText(c.bytes), c.text);
    // The length is eight bits per byte divided by six, rounded up: one byte gives 6/3 = 2
    // characters, two give 10/3 = 3, three give 14/3 = 4 and four give 18/3 = 6.
    EXPECT_EQ(EncodeBlobText(c.bytes).size(), (4 * c.bytes.size() + 2) / 3);
    EXPECT_EQ(DecodeBlobText(c.text), c.bytes);

    TkbmMemTable t(nullptr);
    MakeMap(t);
    PutRow(t, "B", &c.bytes, nullptr);
    TkbmCSVStreamFormat f(nullptr);
    AnsiString quoted;
    // In the stream a quote inside blob text is doubled like in any quoted field, but a percent
    // sign stays single. Blob text does not go through the percent escapes, and the last case
    // would fail if it did.
    for (char ch : c.text) quoted += ch == '"' ? AnsiString("\"\"") : AnsiString(1, ch);
    AnsiString bytes = Save(t, f);
    EXPECT_EQ(bytes, "\"Ident\",\"ValueA\",\"ValueB\",\r\n\"B\",\"" + quoted + "\",,\r\n");
    TkbmMemTable back(nullptr);
    MakeMap(back);
    Load(back, f, bytes);
    back.First();
    // Comparing whole strings also checks the length, so the trailing zero bytes of the last two
    // cases must survive and not be taken for padding.
    EXPECT_EQ(back.FieldByName("ValueA")->AsString(), c.bytes);
  }
}

// Tests the escape functions directly and then through a loaded table. Each pair is checked in
// both directions, so the mapping must be reversible for the byte 0, for both line break
// characters and for the escape itself.
TEST(TableStream, EscapesOfTextValues) {
  struct Case {
    AnsiString plain, escaped;
  } cases[] = {
      {AnsiString("a\0b", 3), "a%0b"},
      {"x\ny\rz", "x%ny%cz"},
      {"100%", "100%%"},
      {"ohne", "ohne"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeTableText(c.plain, '%'), c.escaped);
    EXPECT_EQ(UnescapeTableText(c.escaped, '%'), c.plain);
  }
  // Never written: a lone escape at the end is dropped, an unknown pair kept.
  EXPECT_EQ(UnescapeTableText("ab%", '%'), "ab");
  // The unknown pair keeps its percent sign as well as the letter, so reading loses no characters
  // of such a text.
  EXPECT_EQ(UnescapeTableText("a%xb", '%'), "a%xb");

  // A memo and a fixed-size text keep the byte 0 through the stream; the text is read up to
  // it, as such a column holds it.
  TkbmMemTable t(nullptr);
  t.FieldDefs().Add("M", ftMemo);
  t.FieldDefs().Add("S", ftString, 20);
  t.Open();
  TkbmCSVStreamFormat f(nullptr);
  Load(t, f, "\"M\",\"S\",\r\n\"a%0b\",\"c%0d\",\r\n");
  t.First();
  EXPECT_EQ(t.FieldByName("M")->AsString(), AnsiString("a\0b", 3));
  // The column holds "c", a zero byte and "d", but AsString stops at the zero. The memo in the
  // line before returns all three bytes.
  EXPECT_EQ(t.FieldByName("S")->AsString(), "c");
  // Saving writes the stored bytes and not what AsString returns, otherwise the second field would
  // come out as "c" alone.
  EXPECT_EQ(Save(t, f), "\"M\",\"S\",\r\n\"a%0b\",\"c%0d\",\r\n");
}

TEST(TableStream, LoadedRowsGoBackWholeAndAreReadCut) {
  TkbmMemTable t(nullptr);
  MakeMap(t);
  TkbmCSVStreamFormat f(nullptr);
  AnsiString longText;
  // The repeating alphabet makes the text differ by position, so a cut at the wrong end or a
  // shifted piece would not compare equal.
  for (int i = 0; i < 250; ++i) longText += static_cast<char>('a' + i % 26);
  const AnsiString bytes =
      "\"Ident\",\"ValueA\",\"ValueB\",\r\n"
      "\"" +
      longText + "\",,\"" + longText +
      "\",\r\n"
      "\"Z\",,\"vor%0nach\",\r\n"
      "\"E\",,\"\",\r\n";
  Load(t, f, bytes);
  // The 250 characters exceed the column size of 200, yet the save reproduces the input in full. A
  // loaded value keeps its whole length in storage, and the size limit applies when the field is
  // read.
  EXPECT_EQ(Save(t, f), bytes);
  t.First();
  EXPECT_EQ(t.FieldByName("Ident")->AsString(), longText.substr(0, 200));
  EXPECT_EQ(t.FieldByName("ValueB")->AsString(), longText.substr(0, 200));
  // Another field of the row edited: the long texts stay whole.
  t.Edit();
  t.FieldByName("ValueA")->SetAsString("x");
  t.Post();
  t.Next();
  EXPECT_EQ(t.FieldByName("ValueB")->AsString(), "vor");
  // The lookup for Z succeeds after the edit of the neighbouring record and leaves the cursor on
  // the record that is changed next.
  EXPECT_TRUE(t.Locate("Ident", "Z", {}));
  // What the program itself writes is cut as the column holds it.
  t.Edit();
  t.FieldByName("ValueB")->SetAsString(longText);
  t.Post();
  // The first row keeps both 250-character texts because only its blob was assigned. In the second
  // row the assigned text was cut to 200 before it was stored, so no longer form is left to write.
  EXPECT_EQ(Save(t, f),
            "\"Ident\",\"ValueA\",\"ValueB\",\r\n"
            "\"" +
                longText + "\",\"" + EncodeBlobText("x") + "\",\"" + longText +
                "\",\r\n"
                "\"Z\",,\"" +
                longText.substr(0, 200) +
                "\",\r\n"
                "\"E\",,\"\",\r\n");
}

// Input of other writers may differ in the case of the header, in its columns and in its line
// ends. Columns are matched by header name, so the unknown one is skipped together with its values
// and the missing ValueA stays Null.
TEST(TableStream, ReadingToleratesTheHostsVariants) {
  TkbmMemTable t(nullptr);
  MakeMap(t);
  TkbmCSVStreamFormat f(nullptr);
  AnsiString longText(250, 'x');
  for (int i = 0; i < 250; ++i) longText[i] = static_cast<char>('a' + i % 26);
  // Upper-case header, an unknown column, a 250-character value, a last line without
  // a line end, an empty line between, and a quote that is never closed.
  Load(t, f,
       "\"IDENT\",\"Extra\",\"VALUEB\",\r\n"
       "\"K1\",\"skip me\",\"" + longText + "\",\r\n\r\n\n"
       "\"K2\",,\"open end,\r\n"
       "\"K3\",,\"last\",");
  // The blank lines between K1 and K2 give no records, and K3 counts although the text ends right
  // behind its last delimiter.
  ASSERT_EQ(t.RecordCount(), 3);
  t.First();
  EXPECT_EQ(t.FieldByName("ValueB")->AsString(), longText.substr(0, 200));
  EXPECT_TRUE(t.FieldByName("ValueA")->IsNull());
  t.Next();
  // A quote that is not closed ends with its line, so the comma becomes part of the value and the
  // K3 line remains a record of its own.
  EXPECT_EQ(t.FieldByName("ValueB")->AsString(), "open end,");
  t.Next();
  EXPECT_EQ(t.FieldByName("Ident")->AsString(), "K3");
  EXPECT_EQ(t.FieldByName("ValueB")->AsString(), "last");

  // Loading adds to what is there.
  Load(t, f, "\"Ident\",\"ValueA\",\"ValueB\",\r\n\"K4\",,,\r\n");
  EXPECT_EQ(t.RecordCount(), 4);

  TkbmMemTable other(nullptr);
  MakeMap(other);
  try {
    // None of the header names belongs to the table, so no value could be assigned, and the load
    // raises an error instead of adding empty records.
    Load(other, f, "\"Nothing\",\"Known\",\r\n\"a\",\"b\",\r\n");
    FAIL() << "a header without known fields loaded";
  } catch (const EMemTableError& e) {
    EXPECT_EQ(e.Message(), "Couldnt determine field count for load.");
  }
}

TEST(TableStream, ArbitraryLinesLoadOneRecordEachAndSettleAfterOneRoundTrip) {
  // The fixed seed makes the same inputs come up in each run, so a failing round number can be
  // reproduced.
  std::mt19937 rng(7);
  const char alphabet[] = "\",%% abcXYZ019\xE4\xFF";
  for (int round = 0; round < 50; ++round) {
    AnsiString bytes = "\"Ident\",\"ValueA\",\"ValueB\",\r\n";
    int lines = 1 + static_cast<int>(rng() % 40);
    for (int l = 0; l < lines; ++l) {
      // A line has at least one character, because an empty line is skipped and the record count
      // would no longer equal the line count.
      int len = 1 + static_cast<int>(rng() % 300);
      for (int i = 0; i < len; ++i) {
        // Mostly the characters that steer the parser, now and then any byte but a break.
        char c = rng() % 4 ? alphabet[rng() % (sizeof alphabet - 1)] : static_cast<char>(1 + rng() % 255);
        bytes += c == '\r' || c == '\n' ? 'x' : c;
      }
      bytes += rng() % 2 ? "\r\n" : "\n";
    }
    TkbmMemTable first(nullptr);
    MakeMap(first);
    TkbmCSVStreamFormat f(nullptr);
    Load(first, f, bytes);
    ASSERT_EQ(first.RecordCount(), lines) << round;
    AnsiString once = Save(first, f);
    TkbmMemTable second(nullptr);
    MakeMap(second);
    Load(second, f, once);
    ASSERT_EQ(second.RecordCount(), lines) << round;
    // The first save may differ from the random input, because malformed quoting is normalised on
    // reading. Its own output must then be a fixed point: loading and saving it again changes
    // nothing.
    ASSERT_EQ(Save(second, f), once) << round;
  }
}

TEST(TableStream, MapAreaWithZeroBytesBehindTheTable) {
  TkbmMemTable t(nullptr);
  MakeMap(t);
  const AnsiString v = "Netto";
  PutRow(t, "Netto", nullptr, &v);
  PutRow(t, "CANCOMPRESS", nullptr, &v);
  TkbmCSVStreamFormat f(nullptr);
  AnsiString area = Save(t, f);
  // The table text is padded to a fixed area of 1,000,000 bytes. The reader must treat the zeros
  // behind the last line as the end and not as one more record.
  area.resize(1000000, '\0');

  TkbmMemTable back(nullptr);
  MakeMap(back);
  Load(back, f, area);
  EXPECT_EQ(back.RecordCount(), 2);
  EXPECT_EQ(Save(back, f), Save(t, f));

  TkbmMemTable none(nullptr);
  MakeMap(none);
  // An area of nothing but zeros has no header either, and it loads as no records without the
  // error raised for a header whose names are unknown.
  Load(none, f, AnsiString(1000000, '\0'));
  EXPECT_EQ(none.RecordCount(), 0);
}

TEST(TableStream, DefinitionBlockWithIndexRoundTrips) {
  TkbmMemTable t(nullptr);
  t.FieldDefs().Add("KEY", ftString, 100);
  t.FieldDefs().Add("DATA", ftString, 500);
  t.IndexDefs().Add("KEY", "KEY");
  t.Open();
  // The current index decides the order in which records are saved. The keys are appended as X, D,
  // M and written as D, M, X.
  t.SetIndexName("KEY");
  for (const char* k : {"XCalcCount", "D7C44164", "MASSE33"}) {
    t.Append();
    t.FieldByName("KEY")->SetAsString(k);
    t.FieldByName("DATA")->SetAsString("1");
    t.Post();
  }
  TkbmCSVStreamFormat f(nullptr);
  MakeCalcFormat(f);
  // The outer line is quoted as a whole, so the quotes within a field definition are doubled once
  // more. The index lines quote their parts separately, and the block closes before the header and
  // the records begin.
  const AnsiString expected =
      "\"@@FILE VERSION@@\",\"251\"\r\n"
      "\"@@TABLEDEF START@@\"\r\n"
      "\"KEY=String,100,\"\"KEY\"\",\"\"\"\",100,Data,\"\"\"\"\"\r\n"
      "\"DATA=String,500,\"\"DATA\"\",\"\"\"\",500,Data,\"\"\"\"\"\r\n"
      "\"@@INDEXDEF START@@\"\r\n"
      "\"KEY\"=\"KEY\",\"KEY\"\r\n"
      "\"@@INDEXDEF END@@\"\r\n"
      "\"@@TABLEDEF END@@\"\r\n"
      "\"KEY\",\"DATA\",\r\n"
      "\"D7C44164\",\"1\",\r\n"  // in the order of the current index
      "\"MASSE33\",\"1\",\r\n"
      "\"XCalcCount\",\"1\",\r\n";
  EXPECT_EQ(Save(t, f), expected);

  // A fresh table takes its fields and index from the block.
  TkbmMemTable back(nullptr);
  // The old integer field has to disappear, since reading the block replaces the table's
  // definitions and does not add to them.
  back.FieldDefs().Add("OLD", ftInteger);
  back.Open();
  Load(back, f, expected);
  ASSERT_EQ(back.FieldCount(), 2);
  EXPECT_EQ(back.FieldByName("DATA")->Size(), 500);
  ASSERT_EQ(back.IndexDefs().Count(), 1);
  EXPECT_EQ(back.IndexDefs().Items(0).Fields, "KEY");
  // The index is loaded as a definition but has to be selected again before the save, because the
  // current index also decides the order of the records.
  back.SetIndexName("KEY");
  EXPECT_EQ(Save(back, f), expected);

  // Flags and options survive as well.
  TkbmMemTable flags(nullptr);
  TFieldDef& d = flags.FieldDefs().Add("A", ftInteger, 0, true);
  d.ReadOnly = true;
  d.Visible = false;
  // The three options set here come back in the saved line as DESC, CASE and UNIQ, and the field
  // flags set above as REQ, RO and INV.
  flags.IndexDefs().Add("IA", "A", TIndexOptions{false, true, true, true, false});
  flags.Open();
  AnsiString bytes = Save(flags, f);
  EXPECT_NE(bytes.find("\"A=Integer,0,\"\"A\"\",\"\"\"\",10,REQ,RO,INV,Data,\"\"\"\"\"\r\n"), AnsiString::npos);
  EXPECT_NE(bytes.find("\"IA\"=\"A\",\"IA\",DESC,CASE,UNIQ\r\n"), AnsiString::npos);
  TkbmMemTable flagsBack(nullptr);
  // This table has no fields and was not opened. The definition block supplies the structure and
  // the load opens the table.
  Load(flagsBack, f, bytes);
  EXPECT_EQ(Save(flagsBack, f), bytes);
}

TEST(TableStream, UnknownFieldTypeRaises) {
  TkbmMemTable t(nullptr);
  TkbmCSVStreamFormat f(nullptr);
  MakeCalcFormat(f);
  try {
    Load(t, f, "\"@@TABLEDEF START@@\"\r\n\"KEY=Strang,100,\"\"\"\",\"\"\"\",100,Data,\"\"\"\"\"\r\n");
    FAIL() << "an unknown type was accepted";
  } catch (const EMemTableError& e) {
    // The message names both the type and the whole definition with the outer quoting removed, so
    // the doubled quotes of the input appear single.
    EXPECT_EQ(e.Message(), "Unknown field type (Strang) in CSV file. (KEY=Strang,100,\"\",\"\",100,Data,\"\")");
  }
  // Without reading definitions the block is skipped.
  TkbmMemTable map(nullptr);
  MakeMap(map);
  TkbmCSVStreamFormat plain(nullptr);
  // The same unknown type does no harm here, because the lines up to the end marker are passed
  // over unparsed. The header behind the block is then matched with the three fields the table
  // already has.
  Load(map, plain,
       "\"@@FILE VERSION@@\",\"251\"\r\n\"@@TABLEDEF START@@\"\r\n\"X=Strang,1\"\r\n"
       "\"@@TABLEDEF END@@\"\r\n\"Ident\",\r\n\"K\",\r\n");
  EXPECT_EQ(map.RecordCount(), 1);
  EXPECT_EQ(map.FieldCount(), 3);
}

TEST(TableStream, WhatIsSavedAlwaysLoadsAgainIntoTheSameTable) {
  // Numbers unquoted with local formats, whose decimal comma is the field delimiter.
  TkbmMemTable t(nullptr);
  t.FieldDefs().Add("F", ftFloat);
  t.FieldDefs().Add("C", ftCurrency);
  t.FieldDefs().Add("I", ftInteger);
  t.FieldDefs().Add("S", ftString, 10);
  t.Open();
  t.Append();
  // 0.5 and 1234.25 have exact binary forms, so the comparisons after the round trip need no
  // tolerance.
  t.FieldByName("F")->SetAsFloat(0.5L);
  t.FieldByName("C")->SetAsFloat(1234.25L);
  t.FieldByName("I")->SetAsInteger(-3);
  t.FieldByName("S")->SetAsString("x");
  t.Post();
  TkbmCSVStreamFormat onlyStrings(nullptr);
  onlyStrings.QuoteOnlyStrings = true;
  const AnsiString bytes = Save(t, onlyStrings);
  // With this option numbers are written bare, as -3 is. The two decimal commas would split their
  // values into two fields each, so these numbers are quoted all the same.
  EXPECT_EQ(bytes, "\"F\",\"C\",\"I\",\"S\",\r\n\"0,5\",\"1234,25\",-3,\"x\",\r\n");
  TkbmMemTable back(nullptr);
  back.FieldDefs().Add("F", ftFloat);
  back.FieldDefs().Add("C", ftCurrency);
  back.FieldDefs().Add("I", ftInteger);
  back.FieldDefs().Add("S", ftString, 10);
  back.Open();
  Load(back, onlyStrings, bytes);
  back.First();
  EXPECT_EQ(back.FieldByName("F")->AsFloat(), 0.5L);
  EXPECT_EQ(back.FieldByName("I")->AsInteger(), -3);
  EXPECT_EQ(back.FieldByName("S")->AsString(), "x");
  EXPECT_EQ(Save(back, onlyStrings), bytes);

  // A number that starts a line with the comment character is quoted, or the line were a
  // comment and the record lost.
  TkbmMemTable numbers(nullptr);
  numbers.FieldDefs().Add("I", ftInteger);
  numbers.FieldDefs().Add("S", ftString, 10);
  numbers.Open();
  numbers.Append();
  numbers.FieldByName("I")->SetAsInteger(-3);
  numbers.FieldByName("S")->SetAsString("x");
  numbers.Post();
  TkbmCSVStreamFormat commented(nullptr);
  commented.QuoteOnlyStrings = true;
  commented.CommentChar = '-';
  const AnsiString withComments = Save(numbers, commented);
  EXPECT_EQ(withComments, "\"I\",\"S\",\r\n\"-3\",\"x\",\r\n");
  // Emptying the table first means that the single record counted afterwards must come from the
  // stream. The fields stay defined, which this format needs.
  numbers.EmptyTable();
  Load(numbers, commented, withComments);
  ASSERT_EQ(numbers.RecordCount(), 1);
  numbers.First();
  EXPECT_EQ(numbers.FieldByName("I")->AsInteger(), -3);

  // Field labels equal to the block markers stay labels.
  for (const char* marker :
       {"@@INDEXDEF START@@", "@@TABLEDEF START@@", "@@FILE VERSION@@", "@@TABLEDEF END@@"}) {
    TkbmMemTable m(nullptr);
    m.FieldDefs().Add("K", ftString, 20);
    m.Open();
    // The header line then carries the marker text itself. A reader that took it for the start or
    // end of a block would lose the header or the record.
    m.FieldByName("K")->SetDisplayLabel(marker);
    m.Append();
    m.FieldByName("K")->SetAsString("v");
    m.Post();
    TkbmCSVStreamFormat plain(nullptr);
    const AnsiString saved = Save(m, plain);
    m.EmptyTable();
    Load(m, plain, saved);
    EXPECT_EQ(m.RecordCount(), 1) << marker;
    m.First();
    EXPECT_EQ(m.FieldByName("K")->AsString(), "v") << marker;
    EXPECT_EQ(Save(m, plain), saved) << marker;
  }
}

// A faulty definition must be detected before the existing table is given up. Each case therefore
// starts with an open table of one field and one record and finds both unchanged after the error.
TEST(TableStream, ADefinitionThatCannotMakeAWorkingTableIsRefusedWhole) {
  TkbmCSVStreamFormat f(nullptr);
  MakeCalcFormat(f);
  const AnsiString head =
      "\"@@FILE VERSION@@\",\"251\"\r\n\"@@TABLEDEF START@@\"\r\n"
      "\"KEY=String,100,\"\"KEY\"\",\"\"\"\",100,Data,\"\"\"\"\"\r\n";
  const struct {
    AnsiString definition;
    const char* reason;
  } cases[] = {
      {"\"@@INDEXDEF START@@\"\r\n\"IX\"=\"MISSING\",\"IX\"\r\n\"@@INDEXDEF END@@\"\r\n",
       "Index 'IX' names the field 'MISSING'"},
      {"\"@@INDEXDEF START@@\"\r\n\"IX\"=\"KEY;NOPE\",\"IX\"\r\n\"@@INDEXDEF END@@\"\r\n",
       "names the field 'NOPE'"},
      {"\"@@INDEXDEF START@@\"\r\n\"IX\"=\"\",\"IX\"\r\n\"@@INDEXDEF END@@\"\r\n", "names the field ''"},
      {"\"OTHER=Strang,1\"\r\n", "Unknown field type (Strang)"},
  };
  for (const auto& c : cases) {
    TkbmMemTable t(nullptr);
    t.FieldDefs().Add("OLD", ftInteger);
    t.Open();
    t.Append();
    t.FieldByName("OLD")->SetAsInteger(7);
    t.Post();
    // Each with the block's end and a record, and once more without the end.
    const AnsiString rest = "\"KEY\",\r\n\"a\",\r\n";
    for (const AnsiString& text : {head + c.definition + "\"@@TABLEDEF END@@\"\r\n" + rest,
                                   head + "\"@@TABLEDEF eND@@\"\r\n" + rest}) {
      try {
        Load(t, f, text);
        // A missing exception is recorded without leaving the test, so the checks on the table and
        // the remaining cases still run.
        ADD_FAILURE() << text;
      } catch (const EMemTableError& e) {
        // The text tells which fault to expect: the variant with the misspelt marker fails for the
        // missing end, the other for the reason given in the case.
        const char* reason = text.find("eND") != AnsiString::npos ? "has no end" : c.reason;
        EXPECT_NE(AnsiString(e.what()).find(reason), AnsiString::npos) << e.what();
      }
      // The table is as it was.
      ASSERT_TRUE(t.Active());
      ASSERT_EQ(t.FieldCount(), 1);
      EXPECT_EQ(t.RecordCount(), 1);
      t.First();
      EXPECT_EQ(t.FieldByName("OLD")->AsInteger(), 7);
    }
  }

  // A block without any field.
  TkbmMemTable none(nullptr);
  none.FieldDefs().Add("OLD", ftInteger);
  none.Open();
  try {
    // The line between the markers has no equals sign and defines nothing. A block that yields no
    // field is refused, and the table keeps its own.
    Load(none, f, "\"@@TABLEDEF START@@\"\r\n\"no field line\"\r\n\"@@TABLEDEF END@@\"\r\n");
    ADD_FAILURE();
  } catch (const EMemTableError& e) {
    EXPECT_NE(AnsiString(e.what()).find("defines no field"), AnsiString::npos) << e.what();
  }
  EXPECT_EQ(none.FieldCount(), 1);

  // An index on a field the block defines loads as ever.
  TkbmMemTable good(nullptr);
  good.FieldDefs().Add("OLD", ftInteger);
  good.Open();
  // The index names its field in lower case while the definition says KEY, so the check of index
  // fields must ignore case.
  Load(good, f,
       head + "\"@@INDEXDEF START@@\"\r\n\"IX\"=\"key\",\"IX\"\r\n\"@@INDEXDEF END@@\"\r\n" +
           "\"@@TABLEDEF END@@\"\r\n\"KEY\",\r\n\"a\",\r\n");
  EXPECT_EQ(good.RecordCount(), 1);
  EXPECT_EQ(good.IndexDefs().Count(), 1);
}

// A record as "value/value/value", "-" for Null.
AnsiString RecordText(TkbmMemTable& t) {
  AnsiString text;
  for (int f = 0; f < t.FieldCount(); ++f) {
    if (f) text += "/";
    text += t.Fields(f)->IsNull() ? AnsiString("-") : t.Fields(f)->AsString();
  }
  return text;
}

TEST(TableStream, ARecordDelimiterOtherThanTheFieldDelimiterEndsTheRecord) {
  auto make = [](TkbmMemTable& t) {
    t.FieldDefs().Add("S", ftString, 10);
    t.FieldDefs().Add("I", ftInteger);
    t.FieldDefs().Add("T", ftString, 10);
    t.Open();
  };
  TkbmCSVStreamFormat f(nullptr);
  f.FieldDelimiter = ';';
  // This character now ends a record within its line. In the cases below it ends both bare numbers
  // and the header, while inside quotes it is plain data, as in "a|b".
  f.RecordDelimiter = '|';
  f.QuoteOnlyStrings = true;  // numbers unquoted: they end at the record delimiter
  const struct {
    const char* header;
    const char* line;
    const char* record;
  } cases[] = {
      {"\"S\";\"I\";\"T\"|", "\"a\";5;\"t\"|", "a/5/t"},
      {"\"S\";\"I\";\"T\"|", "\"a\";5|", "a/5/-"},
      {"\"S\";\"I\";\"T\"|", "\"a\";|", "a/-/-"},
      {"\"S\";\"I\";\"T\"|", "|", "-/-/-"},
      {"\"S\";\"I\";\"T\"|", "\"a\"|;5;\"t\"|", "a/-/-"},
      {"\"S\";\"I\";\"T\"|", "\"a|b\";7;\"c|\"|", "a|b/7/c|"},
      // The rest of the line behind the record delimiter is no field of the record.
      {"\"S\";\"I\";\"T\"|", "\"a\";5|\"x\";9;\"y\"", "a/5/-"},
      {"\"S\";\"I\";\"T\"|", "\"a\";5|;\"y\"", "a/5/-"},
      // Nor of the header.
      {"\"S\";\"I\"|;\"T\"", "\"a\";5;\"t\"|", "a/5/-"},
      {"S;I|T", "\"a\";5;\"t\"|", "a/5/-"},
  };
  for (const auto& c : cases) {
    TkbmMemTable t(nullptr);
    make(t);
    Load(t, f, AnsiString(c.header) + "\r\n" + c.line + "\r\n");
    ASSERT_EQ(t.RecordCount(), 1) << c.line;
    t.First();
    EXPECT_EQ(RecordText(t), c.record) << c.header << " " << c.line;
  }

  // Saved with Null fields at the end, the table loads again as it was, in both quotings.
  for (bool onlyStrings : {true, false}) {
    f.QuoteOnlyStrings = onlyStrings;
    TkbmMemTable t(nullptr);
    make(t);
    // The rows have two, one, no and three values, and the last one carries both delimiters inside
    // quotes. Trailing Nulls and quoted delimiters must both survive the save.
    Load(t, f, "\"S\";\"I\";\"T\"|\r\n\"a\";5|\r\n\"b\"|\r\n|\r\n\"c|\";-1;\"d;\"|\r\n");
    const AnsiString saved = Save(t, f);
    TkbmMemTable back(nullptr);
    make(back);
    Load(back, f, saved);
    std::vector<AnsiString> records;
    for (back.First(); !back.Eof(); back.Next()) records.push_back(RecordText(back));
    EXPECT_EQ(records, (std::vector<AnsiString>{"a/5/-", "b/-/-", "-/-/-", "c|/-1/d;"})) << saved;
    EXPECT_EQ(Save(back, f), saved);
  }
}

TEST(TableStream, LocalAndNeutralNumberFormats) {
  TkbmMemTable t(nullptr);
  t.FieldDefs().Add("F", ftFloat);
  t.FieldDefs().Add("D", ftDate);
  t.FieldDefs().Add("B", ftBoolean);
  t.FieldDefs().Add("I", ftInteger);
  t.Open();
  t.Append();
  t.FieldByName("F")->SetAsFloat(1234.5L);
  t.FieldByName("D")->SetAsDateTime(EncodeDate(2026, 12, 24));
  t.FieldByName("B")->SetAsBoolean(false);
  t.FieldByName("I")->SetAsInteger(-7);
  t.Post();
  TkbmCSVStreamFormat local(nullptr);
  EXPECT_EQ(Save(t, local), "\"F\",\"D\",\"B\",\"I\",\r\n\"1234,5\",\"24.12.2026\",\"False\",\"-7\",\r\n");
  TkbmCSVStreamFormat neutral(nullptr);
  // Without local formats the decimal point and a date with slashes are used, whatever the global
  // settings say.
  neutral.LocalFormats = false;
  AnsiString bytes = Save(t, neutral);
  EXPECT_EQ(bytes, "\"F\",\"D\",\"B\",\"I\",\r\n\"1234.5\",\"24/12/2026\",\"False\",\"-7\",\r\n");
  // The neutral format works on the global separators during the save. If they were not put back,
  // later number and date conversions in the program would change.
  EXPECT_EQ(DecimalSeparator, ',');  // restored
  EXPECT_EQ(ShortDateFormat, "dd.mm.yyyy");
  Load(t, neutral, bytes);
  // The table still holds the original record, so the cursor goes to the last one, which is the
  // record just loaded.
  t.Last();
  EXPECT_EQ(t.FieldByName("F")->AsFloat(), 1234.5L);
  EXPECT_EQ(t.FieldByName("D")->AsDateTime(), EncodeDate(2026, 12, 24));
  EXPECT_FALSE(t.FieldByName("B")->AsBoolean());
  EXPECT_EQ(DecimalSeparator, ',');
}

// A stream that hands out at most a few bytes per read and keeps its bytes to itself, so
// that lines and fields cross the reader's blocks.
class TricklingStream : public TStream {
 public:
  TricklingStream(const AnsiString& bytes, Integer piece) : bytes_(bytes), piece_(piece) {}
  // Returns the smallest of the requested count, the piece size and what is left, so short reads
  // are normal. Zero comes back only at the end of the bytes for a positive request.
  Integer Read(void* buffer, Integer count) override {
    Integer n = std::min<Integer>({count, piece_, static_cast<Integer>(bytes_.size() - at_)});
    std::memcpy(buffer, bytes_.data() + at_, static_cast<size_t>(n));
    at_ += static_cast<size_t>(n);
    return n;
  }
  Integer Write(const void*, Integer) override { return 0; }
  // Ignores its arguments and reports the position without moving. A loader that needed to jump or
  // to ask for the size would not get through this stream.
  Int64 Seek(Int64, int) override { return static_cast<Int64>(at_); }

 private:
  AnsiString bytes_;
  Integer piece_;
  size_t at_ = 0;
};

TEST(TableStream, StreamsReadInPiecesLoadAsBytesInMemory) {
  AnsiString bytes = "\"Ident\",\"ValueA\",\"ValueB\",\r\n";
  AnsiString blob;
  // The added i / 256 shifts the byte pattern from block to block, so a piece lost or repeated at
  // a block border changes the content.
  for (int i = 0; i < 200000; ++i) blob += static_cast<char>(i * 7 + i / 256);
  for (int i = 0; i < 300; ++i) {
    // This is already stream text, with quotes and percent signs doubled. Record 0 therefore reads
    // back as Wert "0" 100%, followed by a blank.
    AnsiString v = "Wert \"\"" + IntToStr(i) + "\"\" 100%%, ";
    AnsiString blobText;
    for (char c : EncodeBlobText(blob)) blobText += c == '"' ? AnsiString("\"\"") : AnsiString(1, c);
    // Records 0, 50, 100, 150, 200 and 250 carry the blob. Its text is at least 266,667 characters
    // long, more than four of the largest pieces. The added run of 0 to 89 letters varies where
    // the lines fall in the blocks.
    bytes += "\"K" + IntToStr(i) + "\"," + (i % 50 ? AnsiString() : "\"" + blobText + "\"") + ",\"" + v +
             AnsiString(static_cast<size_t>(i % 90), 'x') + "\",\r\n";
  }
  bytes.append(5000, '\0');
  TkbmCSVStreamFormat f(nullptr);
  TkbmMemTable direct(nullptr);
  MakeMap(direct);
  Load(direct, f, bytes);
  ASSERT_EQ(direct.RecordCount(), 300);
  const AnsiString expected = Save(direct, f);
  // Pieces of 1 and 7 bytes split doubled quotes, escapes and line ends in the middle, while the
  // larger ones put the borders inside the blobs.
  for (Integer piece : {1, 7, 8192, 65536}) {
    TkbmMemTable t(nullptr);
    MakeMap(t);
    TricklingStream s(bytes, piece);
    t.LoadFromStreamViaFormat(s, f);
    ASSERT_EQ(t.RecordCount(), 300) << piece;
    EXPECT_EQ(Save(t, f), expected) << piece;
  }
  direct.First();
  // The piecewise loads are compared with the direct one, so the direct load is checked against
  // the original values here.
  EXPECT_EQ(direct.FieldByName("ValueA")->AsString(), blob);
  EXPECT_EQ(direct.FieldByName("ValueB")->AsString(), "Wert \"0\" 100%, ");
}

TEST(MemTable, LoadedIndexOrderIsStableWhetherOrNotTheInputWasSorted) {
  // Equal keys keep the order in which their records came.
  auto make = [](TkbmMemTable& t) {
    t.FieldDefs().Add("KEY", ftString, 20);
    t.FieldDefs().Add("DATA", ftString, 20);
    t.IndexDefs().Add("KEY", "KEY");
    t.Open();
  };
  TkbmCSVStreamFormat f(nullptr);
  MakeCalcFormat(f);
  TkbmMemTable unsorted(nullptr);
  make(unsorted);
  // The second column numbers the rows as they come. Sorted by key with ties in arrival order,
  // they read 2, 5 for a, 1, 3, 6 for b and 4 for c.
  const char* rows[][2] = {{"b", "1"}, {"a", "2"}, {"b", "3"}, {"c", "4"}, {"a", "5"}, {"b", "6"}};
  for (auto& r : rows) {
    unsorted.Append();
    unsorted.FieldByName("KEY")->SetAsString(r[0]);
    unsorted.FieldByName("DATA")->SetAsString(r[1]);
    unsorted.Post();
  }
  const AnsiString stored = Save(unsorted, f);  // stored order: not in key order
  unsorted.SetIndexName("KEY");
  const AnsiString byKey = Save(unsorted, f);

  auto order = [](TkbmMemTable& t) {
    AnsiString s;
    for (t.First(); !t.Eof(); t.Next()) s += t.FieldByName("DATA")->AsString();
    return s;
  };
  // One input arrives out of key order and the other already sorted. Both must end in the same
  // index order, whichever way the index is built.
  for (const AnsiString* input : {&stored, &byKey}) {
    TkbmMemTable t(nullptr);
    Load(t, f, *input);
    // No index is selected yet, so the records come in the order of the stream: 123456 for the
    // first input and 251364 for the second.
    EXPECT_EQ(order(t), input == &stored ? "123456" : "251364");
    t.SetIndexName("KEY");
    EXPECT_EQ(order(t), "251364");
    EXPECT_EQ(Save(t, f), byKey);
    EXPECT_TRUE(t.FindKey({"b"}));
    // Among the three records with key b, the search has to stop at the first one in index order,
    // which holds 1.
    EXPECT_EQ(t.FieldByName("DATA")->AsString(), "1");
  }
}

TEST(MemTable, ValuesSurviveManyEditsAndDeletions) {
  // Edits and deletions leave old value blocks behind until the table packs its memory.
  TkbmMemTable t(nullptr);
  t.FieldDefs().Add("N", ftInteger);
  t.FieldDefs().Add("T", ftMemo);
  t.FieldDefs().Add("B", ftBoolean);
  t.IndexDefs().Add("N", "N");
  t.Open();
  auto text = [](int n, int round) {
    // The text follows from the record number and the round: 500 to 799 copies of one letter. Any
    // value can be recomputed later, and a block mixed up with a neighbour's shows as a wrong
    // letter or length.
    return AnsiString(static_cast<size_t>(500 + n % 300), static_cast<char>('a' + (n + round) % 26));
  };
  for (int n = 0; n < 3000; ++n) {
    t.Append();
    t.FieldByName("N")->SetAsInteger(n);
    t.FieldByName("T")->SetAsString(text(n, 0));
    t.Post();
  }
  TBookmark last = 0;
  for (int round = 1; round <= 3; ++round) {
    for (t.First(); !t.Eof(); t.Next()) {
      t.Edit();
      t.FieldByName("T")->SetAsString(text(t.FieldByName("N")->AsInteger(), round));
      t.FieldByName("B")->SetAsBoolean(round % 2 == 1);
      t.Post();
    }
    // At the end of the loop the cursor rests on the last record, number 2999. Its number is odd,
    // so it outlives the deletions below.
    last = t.GetBookmark();
  }
  t.SetIndexName("N");
  for (int n = 0; n < 3000; n += 2) {
    // Each record is looked up anew, since a deletion moves the cursor to some other record.
    ASSERT_TRUE(t.FindKey({IntToStr(n)}));
    t.Delete();
  }
  ASSERT_EQ(t.RecordCount(), 1500);
  int n = 1;
  for (t.First(); !t.Eof(); t.Next(), n += 2) {
    ASSERT_EQ(t.FieldByName("N")->AsInteger(), n);
    ASSERT_EQ(t.FieldByName("T")->AsString(), text(n, 3));
    // The flag was last set in round 3, an odd round, so it must be true in each remaining record.
    ASSERT_TRUE(t.FieldByName("B")->AsBoolean());
  }
  EXPECT_TRUE(t.BookmarkValid(last));
  // The bookmark was taken before 1,500 deletions and under another order, and it must still lead
  // to the same record.
  t.GotoBookmark(last);
  EXPECT_EQ(t.FieldByName("N")->AsInteger(), 2999);
}

TEST(MemTable, IndexesOrderAndFind) {
  TkbmMemTable t(nullptr);
  t.FieldDefs().Add("K", ftString, 20);
  t.FieldDefs().Add("N", ftInteger);
  t.Open();
  const char* keys[] = {"birne", "Apfel", "apfel", "Zitrone", "äpfel"};
  int n = 0;
  for (const char* k : keys) {
    t.Append();
    t.FieldByName("K")->SetAsString(k);
    t.FieldByName("N")->SetAsInteger(++n);
    t.Post();
  }
  t.AddIndex("BYK", "K");
  t.AddIndex("BYKCI", "K", TIndexOptions{false, false, false, true, false});
  // This index is descending and unique. The first property gives 54321 below, the second makes
  // the later insert fail.
  t.AddIndex("BYN", "N", TIndexOptions{false, true, true, false, false});
  auto order = [&] {
    AnsiString s;
    for (t.First(); !t.Eof(); t.Next()) s += IntToStr(t.FieldByName("N")->AsInteger());
    return s;
  };
  EXPECT_EQ(order(), "12345");
  t.SetIndexName("BYK");
  EXPECT_EQ(order(), "24315");  // bytes: "A" < "Z" < "a" < "b" < "ä"
  t.SetIndexName("BYN");
  EXPECT_EQ(order(), "54321");
  t.SetIndexName("BYK");
  EXPECT_TRUE(t.FindKey({"Zitrone"}));
  EXPECT_EQ(t.FieldByName("N")->AsInteger(), 4);
  EXPECT_FALSE(t.FindKey({"Zitron"}));
  t.FindNearest({"Zitron"});
  // No key equals Zitron, so the nearest search goes on to the next greater one, Zitrone, where
  // the exact search just before found nothing.
  EXPECT_EQ(t.FieldByName("N")->AsInteger(), 4);
  // An edit moves the record to its new place in the index.
  t.Edit();
  t.FieldByName("K")->SetAsString("0");
  t.Post();
  // The byte of "0" lies below that of "A", so the edited record becomes the first, and the cursor
  // goes with it.
  EXPECT_EQ(t.RecNo(), 1);
  // A unique index refuses a second record with the same key.
  t.Append();
  t.FieldByName("N")->SetAsInteger(3);
  EXPECT_THROW(t.Post(), EMemTableError);
  // The refused record is still being inserted after the error. Cancelling drops it before the
  // order is changed.
  t.Cancel();
  // Locate through a case-insensitive index, current order unchanged.
  t.SetIndexName("");
  t.First();
  EXPECT_TRUE(t.Locate("K", "ÄPF", loCaseInsensitivePartial));
  EXPECT_EQ(t.FieldByName("N")->AsInteger(), 5);
  EXPECT_TRUE(t.Locate("K", "APFEL", loCaseInsensitive));
  EXPECT_EQ(t.FieldByName("N")->AsInteger(), 2);  // first in the current order
  EXPECT_THROW(t.SetIndexName("NOPE"), EMemTableError);
  t.EmptyTable();
  EXPECT_EQ(t.RecordCount(), 0);
  // Emptying removes the records but leaves the table open.
  EXPECT_TRUE(t.Active());
}

TEST(MemTable, LargeTableLookupsUseTheIndex) {
  // 160,000 records, as a 100-page calculation file: any per-key scan would take hours.
  constexpr int kCount = 160000;
  TkbmMemTable t(nullptr);
  t.FieldDefs().Add("KEY", ftString, 100);
  t.FieldDefs().Add("DATA", ftString, 500);
  t.IndexDefs().Add("KEY", "KEY");
  t.Open();
  t.SetIndexName("KEY");
  // The first two numbers are the remainder and the quotient by 16, so each i has its own key. For
  // example, 7919 gives ADVC15ADVR494-2.
  auto keyOf = [](int i) { return "ADVC" + IntToStr(i % 16) + "ADVR" + IntToStr(i / 16) + "-" + IntToStr(i % 7); };
  t.DisableControls();
  for (int j = 0; j < kCount; ++j) {
    // 7919 shares no factor with 160,000, so the steps reach each i exactly once. The order begins
    // 0, 7919, 15838.
    int i = static_cast<int>((static_cast<int64_t>(j) * 7919) % kCount);  // out of key order
    t.Append();
    t.FieldByName("KEY")->SetAsString(keyOf(i));
    t.FieldByName("DATA")->SetAsString(IntToStr(i));
    t.Post();
  }
  t.EnableControls();
  ASSERT_EQ(t.RecordCount(), kCount);
  // The clock starts after the table is filled, so the limit covers the lookups and the trip
  // through the stream but not the inserts.
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kCount; ++i) {
    ASSERT_TRUE(t.Locate("KEY", keyOf(i))) << i;
    ASSERT_EQ(t.FieldByName("DATA")->AsInteger(), i);
  }
  // The first number of a key runs from 0 to 15, so this one is absent, and a failed search has to
  // be answered as well.
  EXPECT_FALSE(t.Locate("KEY", "ADVC99"));
  // Through the stream and back, then looked up from the stored order as well.
  TkbmCSVStreamFormat f(nullptr);
  MakeCalcFormat(f);
  AnsiString bytes = Save(t, f);
  TkbmMemTable back(nullptr);
  Load(back, f, bytes);
  ASSERT_EQ(back.RecordCount(), kCount);
  // No index is selected in the loaded table, so Locate has to use the KEY index by itself for
  // these 53,334 lookups to stay quick.
  for (int i = 0; i < kCount; i += 3) ASSERT_TRUE(back.Locate("KEY", keyOf(i))) << i;
  back.SetIndexName("KEY");
  EXPECT_EQ(Save(back, f), bytes);
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The limit is wide, so a slow machine passes, while a scan through the records for each key
  // would exceed it.
  EXPECT_LT(seconds, 60.0);
}

}  // namespace
