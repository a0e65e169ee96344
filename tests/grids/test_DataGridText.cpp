/*
 * Checks the text form in which grid rows are exchanged: WriteDataDefText turns rows into a marker
 * block of field names, a header line and one line of quoted fields per row, and ReadDataDefText
 * stores such text back into rows. The tests fill an in-memory grid, pass it through a stream and
 * compare bytes or cells; others feed hand-made, damaged or randomly edited text to the reader.
 * Data rows start after the fixed rows, and NextRow in the read result is the row after the last
 * one read completely. Each test builds its own grids and streams, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "grids/DataGridText.h"
#include "grids/test_DataGridTextRows.h"

namespace {

using namespace DataGrid;
using UEditTools::deCurrency;
using UEditTools::deFloat;
using UEditTools::deInteger;
using Cells = std::vector<AnsiString>;

// Built from a count and a character because a "\0" literal would convert as a C string and end at
// once, giving an empty string.
const AnsiString kNul(1, '\0');

AnsiString Write(const IDataDefRows& rows) {
  TStringStream stream;
  WriteDataDefText(rows, stream);
  return stream.DataString();
}

// The stream starts at position 0, so the text must open with the marker, apart from line ends and
// NUL. The default comma leaves decimal commas in numeric cells as they are.
TDataDefReadResult Read(IDataDefRows& rows, const AnsiString& text, char separator = ',') {
  TStringStream stream(text);
  return ReadDataDefText(rows, stream, separator);
}

// Covers what the format treats specially, NUL, CR, LF, quote, comma and percent, along with the
// 8-bit bytes. The counter is an int because a char could not reach 256.
AnsiString AllBytes() {
  AnsiString bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

// The marker block and header of a sender's text naming these fields.
AnsiString Head(const std::vector<AnsiString>& names) {
  // Names go in verbatim, without doubling quotes, so pass names that hold none. SecondField
  // appears when the caller lists it, and data lines can be appended directly, as the text ends
  // with a line end.
  AnsiString text = "\"@@DATADEF START@@\"\r\n";
  for (const AnsiString& n : names) text += "\"" + n + "\"\r\n";
  text += "\"@@DATADEF END@@\"\r\n";
  for (const AnsiString& n : names) text += "\"" + n + "\",";
  return text + "\r\n";
}

// ---- Writing ---------------------------------------------------------------------------

struct WriteCase {
  const char* name;
  std::vector<TDataDefColumn> columns;
  std::vector<Cells> rows;  // cells then second line, from FixedRows on
  AnsiString expected;
};

TEST(DataGridText, WritesTheLayoutByteForByte) {
  // The marker list keeps a name as it is, while the header line has a tidied one: " Bezeichnung1
  // " loses its blanks there and an empty name becomes TColumn. SecondField is missing from the
  // columns because the writer adds it itself.
  const WriteCase cases[] = {
      {"kind, quote, percent, two-line second line, 8-bit bytes, empty row",
       {{"TColumn-1"}, {" Bezeichnung1 "}, {"Einzelbetrag", deCurrency}},
       {{"a", "Glas \"klar\" \x81\xE4", "50%", "Zeile 1\r\nZeile 2"}, {"", "", "", ""}},
       "\"@@DATADEF START@@\"\r\n"
       "\"TColumn-1\"\r\n"
       "\" Bezeichnung1 \"\r\n"
       "\"Einzelbetrag\"\r\n"
       "\"SecondField\"\r\n"
       "\"@@DATADEF END@@\"\r\n"
       "\"TColumn-1\",\"Bezeichnung1\",\"Einzelbetrag\",\"SecondField\",\r\n"
       "\"a\",\"Glas \"\"klar\"\" \x81\xE4\",\"50%%\",\"Zeile 1%c%nZeile 2\",\r\n"
       "\"\",\"\",\"\",\"\",\r\n"},
      {"a name twice writes the first column's cell; an empty name heads as TColumn",
       {{"A"}, {"b"}, {"a"}, {""}, {"Sa\"y"}},
       {{"1", "2", "3", "4", "5", "x" + kNul + "y"}},
       "\"@@DATADEF START@@\"\r\n\"A\"\r\n\"b\"\r\n\"a\"\r\n\"\"\r\n\"Sa\"\"y\"\r\n"
       "\"SecondField\"\r\n\"@@DATADEF END@@\"\r\n"
       "\"A\",\"b\",\"a\",\"TColumn\",\"Sa\"\"y\",\"SecondField\",\r\n"
       "\"1\",\"2\",\"1\",\"4\",\"5\",\"x%0y\",\r\n"},
      {"no data row: the header ends the text",
       {{"Pos."}},
       {},
       "\"@@DATADEF START@@\"\r\n\"Pos.\"\r\n\"SecondField\"\r\n\"@@DATADEF END@@\"\r\n"
       "\"Pos.\",\"SecondField\",\r\n"},
  };
  for (const WriteCase& c : cases) {
    TMemoryDataDefRows rows(c.columns);
    // Row 0 is the fixed row, so data row r of the case lands in grid row r + 1. With no data rows
    // the size is 1 and the text stops after the header.
    rows.Resize(1 + static_cast<int>(c.rows.size()));
    // The last cell of a case row is the second line, whatever the number of columns: with three
    // columns and four cells, k = 3 goes to kSecondLineCol instead of a column.
    for (size_t r = 0; r < c.rows.size(); ++r)
      for (size_t k = 0; k < c.rows[r].size(); ++k)
        rows.Put(k + 1 == c.rows[r].size() ? kSecondLineCol : static_cast<int>(k), static_cast<int>(r) + 1,
                 c.rows[r][k]);
    // The text starts at the stream's position; what is before stays.
    TStringStream stream("prefix");
    // Moves behind the prefix; from position 0 the written text would replace those bytes.
    stream.Seek(0, soFromEnd);
    WriteDataDefText(rows, stream);
    EXPECT_EQ(stream.DataString(), "prefix" + c.expected) << c.name;
  }
}

// The 21 lines are the start marker, 16 column names, SecondField, the end marker, the header and
// one data row. The line break inside the second line adds none, since it is written as %c%n.
TEST(DataGridText, ExchangeLayoutWithOneRowIsTwentyOneLinesAndReadsBack) {
  TMemoryDataDefRows sent(ExchangeColumns());
  // The comma in the value shows that a separator within quotes does not split the field.
  for (int col = 0; col < sent.ColumnCount(); ++col) sent.Put(col, 1, "v" + IntToStr(col) + ",5");
  sent.Put(kSecondLineCol, 1, "Langtext\r\nzweite Zeile");
  const AnsiString text = Write(sent);

  // Accepts CR and LF only as a pair. Counting LF alone would miss a stray CR, which the reader
  // takes as a line end too.
  int lines = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "LF without CR at " << i;
      ++lines;
    } else if (text[i] == '\r') {
      ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "CR without LF at " << i;
    }
  }
  EXPECT_EQ(lines, 21);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_NE(
      text.find("\"TColumn-1\",\"Pos.\",\"Stueck\",\"Einheit\",\"Bezeichnung1\",\"Bezeichnung2\","
                "\"BestellNummer\",\"Seriennummer\",\"Artikelnummer\",\"Einzelbetrag\",\"Steuer\","
                "\"SummeBetrag\",\"intern\",\"ID_Artikel\",\"benutzer\",\"Rabatt\",\"SecondField\",\r\n"),
      AnsiString::npos);

  TMemoryDataDefRows received(ExchangeColumns());
  const TDataDefReadResult result = Read(received, text);
  EXPECT_TRUE(result.Ok) << result.Error;
  EXPECT_EQ(result.NextRow, 2);
  EXPECT_EQ(received.Row(1), sent.Row(1));
}

// ---- Escaping --------------------------------------------------------------------------

TEST(DataGridText, EscapesEveryByte) {
  // The quote is expected unchanged here: doubling it belongs to the writing of a quoted field,
  // not to the escaping, so both steps are needed for a cell that holds one.
  for (int i = 0; i < 256; ++i) {
    const AnsiString byte(1, static_cast<char>(i));
    AnsiString expected = byte;
    if (i == 0) expected = "%0";
    if (i == 10) expected = "%n";
    if (i == 13) expected = "%c";
    if (i == '%') expected = "%%";
    EXPECT_EQ(EscapeDataDefText(byte), expected) << "byte " << i;
    EXPECT_EQ(UnescapeDataDefText(expected), byte) << "byte " << i;
  }
  EXPECT_EQ(UnescapeDataDefText(EscapeDataDefText(AllBytes())), AllBytes());
  EXPECT_EQ(UnescapeDataDefText(EscapeDataDefText(AllBytes() + AllBytes())), AllBytes() + AllBytes());

  // Pairs the writer never makes: the character after the '%'; a final '%' is dropped.
  const struct {
    // Decoding goes left to right and consumes pairs. "%%0" gives "%0" because the first two
    // characters are used up before the 0 is seen; replacing %0 in a separate pass would yield a
    // NUL. Codes are case-sensitive, so "%C" is just "C".
    AnsiString in, out;
  } odd[] = {{"%x", "x"}, {"%C%N", "CN"}, {"a%", "a"}, {"%%%", "%"}, {"%%0", "%0"}, {"%\"", "\""}};
  for (const auto& c : odd) EXPECT_EQ(UnescapeDataDefText(c.in), c.out) << c.in;
}

// ---- Round trips -----------------------------------------------------------------------

TEST(DataGridText, CellsOfEveryByteAndLongTextsRoundTrip) {
  std::vector<TDataDefColumn> columns = {{"TColumn-1"}, {"Bezeichnung1"}, {"Einzelbetrag", deCurrency}};
  TMemoryDataDefRows sent(columns);
  sent.Put(1, 1, AllBytes());
  sent.Put(2, 1, "12.50");
  sent.Put(kSecondLineCol, 1, AllBytes());
  // Longer than a block of the reader, escaped and unescaped.
  AnsiString long1, long2;
  // Four of the seven repeated characters take two bytes when written, so the 20000 characters
  // become 31428 bytes and pairs fall at many offsets relative to the block ends.
  for (int i = 0; i < 20000; ++i) long1 += "ab\"%\r\n,"[i % 7];
  for (int i = 0; i < 9000; ++i) long2 += static_cast<char>('A' + i % 26);
  sent.Put(1, 2, long1);
  sent.Put(kSecondLineCol, 2, long2);
  // Leaves the other cells of row 3 empty, so a nearly empty row has to survive as a row of its
  // own.
  sent.Put(0, 3, "a");
  const AnsiString text = Write(sent);

  // A point as separator must change nothing either: the currency cell has no comma to replace,
  // and the cells full of commas are in a text column and the second line.
  for (char separator : {',', '.'}) {
    TMemoryDataDefRows received(columns);
    const TDataDefReadResult result = Read(received, text, separator);
    ASSERT_TRUE(result.Ok) << result.Error;
    ASSERT_EQ(result.NextRow, 4);
    for (int row = 1; row < 4; ++row) EXPECT_EQ(received.Row(row), sent.Row(row)) << "row " << row;
    EXPECT_EQ(Write(received), text);
  }
}

TEST(DataGridText, GeneratedGridsRoundTrip) {
  // A fixed seed gives the same grids on each run, so the grid number in a failure message is
  // enough to find the case again.
  std::mt19937 random(20261217);
  const TEditDataType_ kinds[] = {deInteger, deFloat, deCurrency};
  const char alphabet[] = "a\"%,.;\r\n\t \x81\xE4\xFF";
  for (int grid = 0; grid < 60; ++grid) {
    std::vector<TDataDefColumn> columns;
    const int columnCount = 1 + static_cast<int>(random() % 20);
    // The names must differ, because the writer looks cells up by name and would write the first
    // column's cell for a repeated one, which could not round trip.
    for (int c = 0; c < columnCount; ++c) columns.push_back({"F" + IntToStr(c), kinds[random() % 3]});
    const int fixed = 1 + static_cast<int>(random() % 2);
    TMemoryDataDefRows sent(columns, fixed);
    // Zero data rows is a wanted outcome: rowCount then equals fixed, and NextRow must stay there.
    const int rowCount = fixed + static_cast<int>(random() % 12);
    sent.Resize(rowCount);
    for (int row = fixed; row < rowCount; ++row)
      for (int col = -1; col < columnCount; ++col) {
        AnsiString cell;
        for (int n = static_cast<int>(random() % 12); n > 0; --n) {
          // Mostly picks from the characters that matter to the format, with one in eight taken
          // from the whole byte range, which is how NUL gets in. The - 1 leaves out the literal's
          // terminator.
          cell += random() % 8 == 0 ? static_cast<char>(random() % 256)
                                    : alphabet[random() % (sizeof alphabet - 1)];
        }
        sent.Put(col < 0 ? kSecondLineCol : col, row, cell);
      }
    const AnsiString text = Write(sent);

    // A decimal comma changes nothing, so every kind comes back as it was.
    TMemoryDataDefRows received(columns, fixed);
    const TDataDefReadResult result = Read(received, text);
    ASSERT_TRUE(result.Ok) << result.Error;
    // A grid without data rows still reads its one row slot as none.
    ASSERT_EQ(result.NextRow, rowCount) << "grid " << grid;
    for (int row = fixed; row < rowCount; ++row)
      ASSERT_EQ(received.Row(row), sent.Row(row)) << "grid " << grid;
    // Cuts the grid to the rows read; a leftover row slot would be written as one more line of
    // empty fields.
    received.Resize(result.NextRow);
    ASSERT_EQ(Write(received), text) << "grid " << grid;
  }
}

// ---- Tolerant reading ------------------------------------------------------------------

TEST(DataGridText, ReadsSendersTextTolerantly) {
  // Mixed and repeated line ends with NUL, a marker list naming a subset, an unknown name, a
  // name twice (in another case), two blocks, unquoted values, the traps of the quotes.
  const AnsiString text =
      "\r\n\r\n\"@@DATADEF START@@\"\n\"Pos.\"\r\"Unbekannt\"" + kNul + "\"rabatt\"\r\n\r\n" + kNul + kNul +
      "\"@@DATADEF END@@\"\n\"@@DATADEF START@@\"\r\n\"POS.\"\r\n\"SecondField\"\r\n\"@@DATADEF END@@\"\r\n"
      "\"this header line\",\"is not used\"\r\n"
      "\"1\",\"x\",\"5,5\",\"2\",\"Lang%ctext\",\r\n" +
      kNul + "\r\r\n\n" +
      "7,\"x\",\"y\",\"8\",\"z\"\n"                // unquoted value: an empty field
      "\"3\"junk,\"x\",\"1\",\"4\"\"\",\"L\"\r\n"  // "j" is taken with the quote, the comma makes a field
      "\"5\",\"x\",\"1\",\"6\",\"open \"\"quote\"\" cut";  // unclosed: up to the last doubled quote
  TMemoryDataDefRows rows({{"TColumn-1"}, {"Pos."}, {"Bezeichnung1"}, {"Rabatt", deFloat}});
  // Stale content: cells of unnamed columns stay, rows after the text are the caller's.
  rows.Resize(8);
  // Marks the cells beforehand so that a cell the reader leaves alone can be told from one it sets
  // to empty.
  for (int row = 1; row < 8; ++row) {
    rows.Put(0, row, "s");
    rows.Put(2, row, "keep" + IntToStr(row));
    rows.Put(kSecondLineCol, row, "old" + IntToStr(row));
  }
  const TDataDefReadResult result = Read(rows, text, '.');
  ASSERT_TRUE(result.Ok) << result.Error;
  // Four data lines from row 1 on give 5. The line after the marker blocks is skipped as the
  // header whatever it says, and runs of line ends and NUL make no rows.
  EXPECT_EQ(result.NextRow, 5);
  // Fields: 0 Pos., 1 unknown, 2 Rabatt, 3 Pos. again, 4 second line.
  EXPECT_EQ(rows.Row(1), (Cells{"s", "2", "keep1", "5.5", "Lang\rtext"}));
  EXPECT_EQ(rows.Row(2), (Cells{"s", "8", "keep2", "y", "z"}));
  // The comma after the junk adds an empty field, which shifts the line by one: field 2 is "x",
  // field 3 is "1", field 4 is the text 4", and "L" falls beyond the list.
  EXPECT_EQ(rows.Row(3), (Cells{"s", "1", "keep3", "x", "4\""}));
  EXPECT_EQ(rows.Row(4), (Cells{"s", "6", "keep4", "1", "open \"quote\""}));
  EXPECT_EQ(rows.Row(5), (Cells{"s", "", "keep5", "", "old5"}));
}

TEST(DataGridText, EmptyTextMissingMarkerAndMissingEnd) {
  // An empty stream counts as a valid text without rows, but line ends alone fail like other text
  // without a marker. An unclosed marker block is no failure: the rest is taken as names, so no
  // data row remains.
  const struct {
    const char* name;
    AnsiString text;
    bool ok;
  } cases[] = {
      {"empty stream", "", true},
      {"only line ends and NUL", "\r\n" + kNul + "\n\r", false},
      {"no marker", "\"Pos.\",\"Stueck\",\r\n\"1\",\"2\",\r\n", false},
      {"marker later than the first line", "\"x\"\r\n" + Head({"Pos."}) + "\"1\",\r\n", false},
      {"marker block not closed", "\"@@DATADEF START@@\"\r\n\"Pos.\"\r\n\"1\",\r\n", true},
      {"marker case differs", "\"@@datadef start@@\"\r\n\"Pos.\"\r\n\"@@datadef end@@\"\r\n\"1\",\r\n",
       false},
      {"header only", Head({"Pos."}), true},
  };
  for (const auto& c : cases) {
    TMemoryDataDefRows rows({{"TColumn-1"}, {"Pos."}});
    // The expected count of 0 writes relies on Put not being counted, so it measures what the
    // reader stores.
    rows.Put(1, 1, "stale");
    const TDataDefReadResult result = Read(rows, c.text);
    EXPECT_EQ(result.Ok, c.ok) << c.name;
    EXPECT_EQ(result.NextRow, 1) << c.name;
    EXPECT_EQ(rows.Writes, 0) << c.name;
  }
}

TEST(DataGridText, SecondLineFollowsTheSecondFieldEntry) {
  // A field's place in the marker list decides where it goes, not its place in the receiver's
  // columns. With Neu1 and Neu2 in between, the second line is field 5 instead of 3.
  const struct {
    const char* name;
    std::vector<AnsiString> names;
    AnsiString line;
    Cells row;  // TColumn-1, Pos., Stueck, second line
  } cases[] = {
      {"same layout",
       {"TColumn-1", "Pos.", "Stueck", "SecondField"},
       "\"a\",\"1\",\"2\",\"L\",",
       {"a", "1", "2", "L"}},
      {"sender with more columns",
       {"TColumn-1", "Pos.", "Neu1", "Neu2", "Stueck", "SecondField"},
       "\"a\",\"1\",\"n1\",\"n2\",\"2\",\"L\",",
       {"a", "1", "2", "L"}},
      {"sender with fewer columns", {"Pos.", "SecondField"}, "\"1\",\"L\",", {"", "1", "", "L"}},
      {"no SecondField entry",
       {"TColumn-1", "Pos.", "Stueck"},
       "\"a\",\"1\",\"2\",\"L\",",
       {"a", "1", "2", "old"}},
      {"line shorter than the list",
       {"TColumn-1", "Pos.", "Stueck", "SecondField"},
       "\"a\",\"1\"",
       {"a", "1", "", "old"}},
      {"fields beyond the list", {"Pos.", "SecondField"}, "\"1\",\"L\",\"x\",\"y\",", {"", "1", "", "L"}},
  };
  for (const auto& c : cases) {
    TMemoryDataDefRows rows({{"TColumn-1"}, {"Pos."}, {"Stueck", deFloat}});
    // Shows when the second line is left alone: "old" survives if the list has no SecondField or
    // the line ends before reaching it, rather than being cleared.
    rows.Put(kSecondLineCol, 1, "old");
    const TDataDefReadResult result = Read(rows, Head(c.names) + c.line + "\r\n");
    EXPECT_TRUE(result.Ok) << c.name;
    EXPECT_EQ(rows.Row(1), c.row) << c.name;
  }
}

TEST(DataGridText, BlockCutsChangeNothing) {
  // A line end whose CR is the last byte of the first block and whose LF starts the next.
  AnsiString text = Head({"TColumn-1", "Bezeichnung1", "SecondField"});
  std::vector<AnsiString> expected;
  // Stops 40 bytes early to leave room for the filler row. A row here has at most 15 bytes, so the
  // size ends between 8151 and 8165.
  for (int row = 0; text.size() < 8191 - 40; ++row) {
    expected.push_back("r" + IntToStr(row));
    text += "\"\",\"" + expected.back() + "\",\"\",\r\n";
  }
  AnsiString last = "\"\",\"";
  // The 5 is the length of the row's tail, a closing quote, a comma, an empty quoted field and a
  // comma. The result lies between 17 and 31, so the unsigned subtraction cannot wrap.
  const size_t fill = 8191 - text.size() - last.size() - 5;
  expected.push_back(AnsiString(fill, 'x'));
  last += expected.back() + "\",\"\",";
  text += last;
  ASSERT_EQ(text.size(), 8191u);
  text += "\r\n\"\",\"after\",\"S\",\r\n";
  ASSERT_EQ(text[8191], '\r');
  ASSERT_EQ(text[8192], '\n');
  expected.push_back("after");

  // Step 8191 cuts just before the CR, 8192 between CR and LF, and the last step exceeds the whole
  // text.
  for (int step : {1, 2, 7, 4096, 8191, 8192, 1 << 20}) {
    TMemoryDataDefRows rows({{"TColumn-1"}, {"Bezeichnung1"}});
    TTrickleStream stream(text, step);
    const TDataDefReadResult result = ReadDataDefText(rows, stream, ',');
    ASSERT_TRUE(result.Ok) << "step " << step;
    ASSERT_EQ(result.NextRow, 1 + static_cast<int>(expected.size())) << "step " << step;
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(rows.Cell(1, 1 + static_cast<int>(i)), expected[i]) << "step " << step << " row " << i;
    EXPECT_EQ(rows.Cell(kSecondLineCol, static_cast<int>(expected.size())), "S");
    // Once a read has met the end of the stream, the reader must not ask again.
    EXPECT_LE(stream.ReadsAtEnd, 1) << "step " << step;
  }
}

TEST(DataGridText, ReadsFromTheStreamsPosition) {
  TMemoryDataDefRows sent({{"Pos."}});
  sent.Put(0, 1, "9");
  TStringStream stream("garbage\r\n" + Write(sent));
  // Skips the 7 letters and the CR LF. Read from 0, the text would fail because its first line is
  // not the marker.
  stream.SetPosition(9);
  TMemoryDataDefRows rows({{"Pos."}});
  EXPECT_TRUE(ReadDataDefText(rows, stream, ',').Ok);
  EXPECT_EQ(rows.Cell(0, 1), "9");
}

// ---- Decimal separator -----------------------------------------------------------------

TEST(DataGridText, DecimalSeparatorIsRewrittenInNumericColumns) {
  const struct {
    char separator;
    AnsiString field;
    const char* in;
    const char* out;
  } cases[] = {
      {',', "Einzelbetrag", "12.50", "12.50"},
      {',', "Einzelbetrag", "12,50", "12,50"},
      {'.', "Einzelbetrag", "12,50", "12.50"},
      {'.', "Einzelbetrag", "12.50", "12.50"},
      {'.', "Stueck", "1.234,5", "1.234.5"},
      {';', "Stueck", "1.234,5", "1;234;5"},  // the point follows only when the comma changed
      {';', "Stueck", "1.5", "1.5"},
      {'.', "Pos.", "12,50", "12,50"},  // deInteger
      {'.', "Bezeichnung1", "Glas, klar", "Glas, klar"},
  };
  for (const auto& c : cases) {
    TMemoryDataDefRows rows(ExchangeColumns());
    // The second field holds both a comma and a point, so a rewrite that reached the second line
    // would show up whichever separator is used.
    Read(rows, Head({c.field, "SecondField"}) + "\"" + c.in + "\",\"a,b.c\",\r\n", c.separator);
    const int col = rows.ColumnIndexByFieldName(c.field);
    EXPECT_EQ(rows.Cell(col, 1), c.out) << c.field << " " << c.in << " with " << c.separator;
    EXPECT_EQ(rows.Cell(kSecondLineCol, 1), "a,b.c") << "the second line is text";
  }
}

// ---- Failures --------------------------------------------------------------------------

TEST(DataGridText, FailureKeepsTheRowsReadSoFar) {
  const AnsiString text =
      Head({"Pos.", "Stueck"}) + "\"1\",\"1\",\r\n\"2\",\"2\",\r\n\"3\",\"3\",\r\n\"4\",\"4\",\r\n";
  {
    TMemoryDataDefRows rows({{"Pos."}, {"Stueck"}});
    // Throws after column 0 of row 3 has been passed, which leaves that row half stored; NextRow
    // then points at it, so a caller can overwrite it.
    rows.BeforeSetCell = [](int col, int row) {
      if (row == 3 && col == 1) throw EConvertError("kein Wert");
    };
    const TDataDefReadResult result = Read(rows, text);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Error, "kein Wert");
    EXPECT_EQ(result.NextRow, 3);  // the half-read row is not counted
    EXPECT_EQ(rows.Cell(1, 2), "2");
  }
  {
    TTrickleStream stream(text, 1);
    // The last line has ten bytes, so the failure falls inside row 4, and rows 1 to 3 count as
    // read.
    stream.FailAt = static_cast<long>(text.size() - 5);
    TMemoryDataDefRows rows({{"Pos."}, {"Stueck"}});
    const TDataDefReadResult result = ReadDataDefText(rows, stream, ',');
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Error, "Stream read error");
    EXPECT_EQ(result.NextRow, 4);
  }
  {
    // Other exceptions are no reading failure of the text: they pass on.
    TMemoryDataDefRows rows({{"Pos."}, {"Stueck"}});
    rows.BeforeSetCell = [](int, int) { throw std::runtime_error("fault"); };
    EXPECT_THROW(Read(rows, text), std::runtime_error);
  }
}

// Writing reports a failure by exception, whereas reading returns stream and conversion errors in
// its result.
TEST(DataGridText, WriteFailureRaises) {
  TMemoryDataDefRows rows({{"Pos."}});
  TTrickleStream stream("", 1);  // takes no byte
  EXPECT_THROW(WriteDataDefText(rows, stream), EWriteError);
}

// ---- Random input ----------------------------------------------------------------------

TEST(DataGridText, SeededRandomInputFromTheFixtures) {
  TMemoryDataDefRows sample(ExchangeColumns());
  for (int row = 1; row < 4; ++row)
    for (int col = 0; col < 16; ++col) sample.Put(col, row, "w" + IntToStr(row * col) + ",5%\"\r\n");
  sample.Put(kSecondLineCol, 2, "zwei\r\nZeilen");
  // The seeds are a regular text, one with repeated, unknown and unquoted fields and a raw CR
  // within quotes, and one that breaks off inside the marker list.
  const AnsiString seeds[] = {
      Write(sample),
      Head({"Pos.", "rabatt", "Pos.", "X", "SecondField"}) + "7,\"x\",\"y\"\"\",\"8\"z,\"L\r\"\"1\"\r\n" +
          kNul,
      "\"@@DATADEF START@@\"\r\"Stueck\"\n\"SecondField\"",
  };
  const char noise[] = "\"\",,%0nc\r\n\xFF@";
  std::mt19937 random(4711);
  for (int round = 0; round < 3000; ++round) {
    AnsiString text = seeds[round % 3];
    for (int edits = 1 + static_cast<int>(random() % 8); edits > 0; --edits) {
      // Erasing can empty the text, and a modulo by zero must not happen then; the two insert
      // cases still work on an empty text and can let it grow again.
      const size_t at = text.empty() ? 0 : random() % text.size();
      switch (random() % 4) {
        case 0:
          // Unlike the alphabet above, sizeof is used in full here, so the terminator counts and
          // NUL is among the inserted bytes.
          text.insert(at, 1, noise[random() % (sizeof noise)]);
          break;
        case 1:
          if (!text.empty()) text.erase(at, 1 + random() % 20);
          break;
        case 2:
          if (!text.empty()) text[at] = static_cast<char>(random() % 256);
          break;
        default:
          // Copies up to 199 bytes of the text into itself, which can repeat markers or rows. The
          // + 1 allows a start at the very end, which yields an empty piece.
          text.insert(at, text.substr(random() % (text.size() + 1), random() % 200));
      }
    }
    TMemoryDataDefRows rows(ExchangeColumns());
    // Alternates by two while the seeds rotate by three, so within six rounds each seed meets both
    // separators.
    const char separator = round % 2 ? ',' : '.';
    const TDataDefReadResult whole = Read(rows, text, separator);
    size_t lines = 0;
    // Counts the ends of runs without CR, LF or NUL, which are the non-empty lines: "a\r\n\nb"
    // gives 2. A row needs at least one such line, so this bounds NextRow from above.
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] != '\r' && text[i] != '\n' && text[i] != '\0' &&
          (i + 1 == text.size() || text[i + 1] == '\r' || text[i + 1] == '\n' || text[i + 1] == '\0'))
        ++lines;
    ASSERT_GE(whole.NextRow, 1);
    ASSERT_LE(static_cast<size_t>(whole.NextRow), lines + 1) << "round " << round;
    // Allows one row beyond the rows read, so damaged text cannot make the grid grow without
    // limit.
    ASSERT_LE(rows.RowCount(), whole.NextRow + 1);
    // Unescaping and undoubling quotes only shorten a value, so a cell longer than the text would
    // mean bytes were taken twice.
    for (int row = 1; row < rows.RowCount(); ++row)
      for (const AnsiString& cell : rows.Row(row)) ASSERT_LE(cell.size(), text.size());

    // Any cut of the blocks reads the same.
    TMemoryDataDefRows trickled(ExchangeColumns());
    TTrickleStream stream(text, 1 + static_cast<int>(random() % 9000));
    const TDataDefReadResult cut = ReadDataDefText(trickled, stream, separator);
    ASSERT_EQ(cut.Ok, whole.Ok);
    ASSERT_EQ(cut.NextRow, whole.NextRow);
    // Comparing the written form covers all columns, the second line and the row count at once.
    ASSERT_EQ(Write(trickled), Write(rows)) << "round " << round;
  }
}

}  // namespace
