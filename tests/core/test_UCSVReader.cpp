/*
 * Tests the CSV reader together with its counterparts for writing, the field quoting and the
 * percent escapes. Each text in the case table is read twice, by the callers' First/Next/Eof loop
 * and by ReadRow, because the two differ on a last row without line end. Further tests cover the
 * reader's state between calls, and round trips check that what was quoted or escaped reads back
 * unchanged.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/UCSVReader.h"
#include "platform/rtl/SysUtils.h"

namespace {

using Rows = std::vector<std::vector<AnsiString>>;

std::vector<AnsiString> CurrentRow(const TCSVReader& reader) {
  std::vector<AnsiString> row;
  for (int i = 0; i < reader.FieldCount(); ++i) row.push_back(reader.Fields(i));
  return row;
}

// The callers' classic loop: First; while not Eof: use the fields, Next.
Rows ReadClassic(const AnsiString& text, char separator) {
  TStringStream stream(text);
  TCSVReader reader(&stream, separator);
  Rows rows;
  reader.First();
  while (!reader.Eof()) {
    rows.push_back(CurrentRow(reader));
    reader.Next();
  }
  return rows;
}

// Unlike the classic loop, this one also delivers a last row that has no line end: ReadRow reports
// the row itself, while Eof is already true once such a row has been read.
Rows ReadAll(const AnsiString& text, char separator) {
  TStringStream stream(text);
  TCSVReader reader(&stream, separator);
  Rows rows;
  while (reader.ReadRow()) rows.push_back(CurrentRow(reader));
  return rows;
}

struct CsvCase {
  const char* name;
  AnsiString text;
  char separator;
  Rows classic;  // what the classic loop yields
  Rows all;      // what ReadRow yields
};

// Built by count, because the literal "\0" converted as a C string would be empty.
const AnsiString nul(1, '\0');

// Two results are easy to misread. A CR ends the row and takes the next character with it, so
// "a\rb,c" continues with an empty field and "c". A field that opens with a quote loses its first
// and its last character, so "ab"cd becomes ab"c.
const CsvCase csvCases[] = {
    {"rows ending in CR LF", "a,b,c\r\n1,2,3\r\n", ',', {{"a", "b", "c"}, {"1", "2", "3"}},
     {{"a", "b", "c"}, {"1", "2", "3"}}},
    {"last row without line end", "a,b\r\nc,d", ',', {{"a", "b"}}, {{"a", "b"}, {"c", "d"}}},
    {"single row without line end", "x", ',', {}, {{"x"}}},
    {"empty text", "", ',', {}, {}},
    {"row ending in a separator", "a,\r\n", ',', {{"a", ""}}, {{"a", ""}}},
    {"only a separator", ",\r\n", ',', {{"", ""}}, {{"", ""}}},
    {"rows of only CR LF have no fields", "\r\n\r\nx\r\n", ',', {{}, {}, {"x"}}, {{}, {}, {"x"}}},
    {"LF alone stays in the field", "a\nb,c\r\n", ',', {{"a\nb", "c"}}, {{"a\nb", "c"}}},
    {"the character after a CR is lost", "a\rb,c\r\n", ',', {{"a"}, {"", "c"}}, {{"a"}, {"", "c"}}},
    {"quotes hold separators, line breaks and doubled quotes",
     "\"x,y\",\"a\r\nb\",\"he said \"\"hi\"\"\"\r\n", ',',
     {{"x,y", "a\r\nb", "he said \"hi\""}},
     {{"x,y", "a\r\nb", "he said \"hi\""}}},
    {"empty quoted field", "\"\",b\r\n", ',', {{"", "b"}}, {{"", "b"}}},
    {"text after the closing quote stays raw", "\"ab\"cd,e\r\n", ',', {{"ab\"c", "e"}}, {{"ab\"c", "e"}}},
    {"unterminated quote swallows the rest", "a,b\r\nc,\"open\r\nmore", ',', {{"a", "b"}},
     {{"a", "b"}, {"c"}}},
    {"explicit separator", "a;b,c\r\n", ';', {{"a", "b,c"}}, {{"a", "b,c"}}},
    {"NUL inside the text is data", "a" + nul + "b,c\r\nd\r\n", ',', {{"a" + nul + "b", "c"}, {"d"}},
     {{"a" + nul + "b", "c"}, {"d"}}},
    {"blanks are kept", " a , b \r\n", ',', {{" a ", " b "}}, {{" a ", " b "}}},
};

TEST(CSVReader, Tokenising) {
  for (const CsvCase& c : csvCases) {
    EXPECT_EQ(ReadClassic(c.text, c.separator), c.classic) << c.name;
    EXPECT_EQ(ReadAll(c.text, c.separator), c.all) << c.name;
  }
}

// A NUL separator stands for the process's ListSeparator, and the second half shows that a new
// reader picks up a changed value. The old one is put back for the tests that follow.
TEST(CSVReader, NulSeparatorTakesTheListSeparator) {
  char saved = ListSeparator;
  ListSeparator = ';';
  EXPECT_EQ(ReadAll("a;b,c\r\n", '\0'), (Rows{{"a", "b,c"}}));
  ListSeparator = '|';
  EXPECT_EQ(ReadAll("a;b|c\r\n", '\0'), (Rows{{"a;b", "c"}}));
  ListSeparator = saved;
}

TEST(CSVReader, StateAndErrors) {
  TStringStream stream("skip|a,b\r\nc\r\n");
  // Position 5 is just behind "skip|"; the reader starts where the stream stands, not at its
  // beginning.
  stream.SetPosition(5);
  TCSVReader reader(&stream, ',');
  EXPECT_EQ(stream.Position(), stream.Size());  // the rest was copied
  EXPECT_EQ(reader.RowIndex(), -1);
  reader.First();
  EXPECT_EQ(reader.RowIndex(), 0);
  EXPECT_EQ(reader.FieldCount(), 2);
  EXPECT_EQ(reader.Fields(0), "a");
  // An index outside the row, above or below, gives an empty text and no exception.
  EXPECT_EQ(reader.Fields(2), "");
  EXPECT_EQ(reader.Fields(-1), "");
  reader.Next();
  EXPECT_EQ(reader.RowIndex(), 1);
  EXPECT_EQ(reader.Fields(0), "c");
  // The row "c" has its line end, so Eof does not come with it but with the next read, which finds
  // no fields.
  EXPECT_FALSE(reader.Eof());
  reader.Next();
  EXPECT_TRUE(reader.Eof());
  EXPECT_EQ(reader.FieldCount(), 0);
  try {
    reader.Next();
    ADD_FAILURE() << "Next after Eof did not raise";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Try to read past eof");
  }
  // Reset starts over on the same copy.
  reader.Reset();
  ASSERT_TRUE(reader.ReadRow());
  EXPECT_EQ(reader.Fields(1), "b");
}

TEST(CSVReader, EmptyStreamIsEofAtOnce) {
  TStringStream stream("");
  TCSVReader reader(&stream, ',');
  reader.First();
  EXPECT_TRUE(reader.Eof());
  EXPECT_EQ(reader.FieldCount(), 0);
  EXPECT_THROW(reader.Next(), Exception);
}

TEST(CSVReader, ManyFieldsInOneRow) {
  AnsiString line;
  // The last number is followed by a comma too, so 250 numbers make 251 fields, the last one
  // empty.
  for (int i = 0; i < 250; ++i) line += IntToStr(i) + ",";
  Rows rows = ReadAll(line + "\r\n", ',');
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].size(), 251u);
  for (int i = 0; i < 250; ++i) EXPECT_EQ(rows[0][i], IntToStr(i));
  EXPECT_EQ(rows[0][250], "");
}

TEST(CSVReader, QuotedFieldsReadBackAsWritten) {
  // Each quote inside a field is doubled and the whole put in quotes: the text of a single quote
  // is written as four of them and has to come back as one.
  const AnsiString texts[] = {"plain", "", "with, comma", "two\r\nlines", "\"quoted\"", "a\"\"b", "\"", "ÄÖÜ €"};
  AnsiString line;
  for (const AnsiString& t : texts) line += (line.empty() ? "" : ",") + QuoteCSVField(t, '"');
  line += "\r\n";
  Rows rows = ReadAll(line, ',');
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], std::vector<AnsiString>(std::begin(texts), std::end(texts)));
}

TEST(CSVReader, QuoteCSVField) {
  // The quote argument just switches quoting on or off: with NUL the text comes back as it is,
  // even with a quote in it.
  struct {
    AnsiString text;
    char quote;
    AnsiString quoted;
  } cases[] = {
      {"ab", '"', "\"ab\""},
      {"", '"', "\"\""},
      {"a\"b", '"', "\"a\"\"b\""},
      {"a\"b", '\'', "\"a\"\"b\""},  // always the double quote
      {"a\"b", '\0', "a\"b"},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteCSVField(c.text, c.quote), c.quoted) << c.text;
}

TEST(PercentEscapes, EncodeAndDecodeExactBytes) {
  EXPECT_EQ(EncodePercentEscapes("a\r\nb%" + nul + "z"), "a%c%nb%%%0z");
  EXPECT_EQ(EncodePercentEscapes("nothing to do"), "nothing to do");
  // Damaged escapes do not raise: a lone % at the end vanishes, and before an unknown letter just
  // the % is dropped. Pairs are taken from the left, so "%%n" is an escaped % followed by a plain
  // n, not a line feed.
  struct {
    AnsiString in;
    AnsiString out;
  } decodes[] = {
      {"a%c%nb%%%0z", "a\r\nb%" + nul + "z"},
      {"%", ""},
      {"50%", "50"},
      {"%x", "x"},
      {"%C%N", "CN"},  // the escape letters are lower case only
      {"%%n", "%n"},
      {"", ""},
  };
  for (const auto& d : decodes) EXPECT_EQ(DecodePercentEscapes(d.in), d.out) << d.in;
}

TEST(PercentEscapes, EveryByteRoundTrips) {
  AnsiString all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // Includes texts that look like escapes already, and runs of % that would come back shorter if
  // the sign were not doubled.
  const AnsiString texts[] = {all, all + all, "%", "%%", "%%%", "%0%c%n", "\r\n\r\n", nul + nul, "%" + all};
  for (const AnsiString& t : texts) {
    AnsiString encoded = EncodePercentEscapes(t);
    // The length 3 is needed to make the NUL part of the characters searched for.
    EXPECT_EQ(encoded.find_first_of(AnsiString("\r\n\0", 3)), AnsiString::npos);
    EXPECT_EQ(DecodePercentEscapes(encoded), t);
  }
}

}  // namespace
