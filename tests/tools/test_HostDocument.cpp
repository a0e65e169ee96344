// The host simulator's document: the table it puts into the area and the position-row
// text, compared with bytes written out by hand; document files; reading the area back.
#include <gtest/gtest.h>

#include "platform/db/MemTable.h"
#include "platform/win/TestFolder.h"
#include "support/MapTableBytes.h"
#include "tools/glashost/UHostDocument.h"

namespace {

using namespace maptable;

TEST(HostDocument, TableBytesAreTheMapsFormat) {
  THostDocument d;
  d.Set("CPID", "4711");
  d.Set("LEER", "");
  d.SetBlob("ORGADRESSR_FULLNAME", "Firma\r\nMeier");
  // Covers each escape of a text value: the quote is doubled, carriage return becomes %c, line
  // feed %n and the percent sign %%, while the comma stays because the value is quoted.
  d.Set("ZEICHEN", "a\"b,c\r\n%");
  d.SetBlob("DATA", "Zeilen");
  d.Set("CPID", "4712");  // replaces in place
  // Set fills ValueB and SetBlob fills ValueA; the other value stays Null and leaves nothing
  // between its commas. An empty text is different from Null and is written as a pair of quotes,
  // as "LEER" shows.
  EXPECT_EQ(d.TableBytes(), kHeader + Row("CPID", "", Text("4712")) + Row("LEER", "", Text("")) +
                                Row("ORGADRESSR_FULLNAME", Blob("Firma\r\nMeier"), "") +
                                Row("ZEICHEN", "", Text("a\"\"b,c%c%n%%")) + Row("DATA", Blob("Zeilen"), ""));
  // With "CANCOMPRESS" 1 only "DATA" is packed, as zlib level 1.
  d.Set("CANCOMPRESS", "1");
  const AnsiString packed = d.TableBytes();
  EXPECT_NE(packed.find(Row("DATA", Blob(Zlib1("Zeilen")), "")), AnsiString::npos) << packed;
  EXPECT_NE(packed.find(Row("ORGADRESSR_FULLNAME", Blob("Firma\r\nMeier"), "")), AnsiString::npos);
  // DataAsIs wins over "CANCOMPRESS", which is still 1 here, so the bytes of "DATA" go out
  // unpacked.
  d.DataAsIs = true;
  EXPECT_NE(d.TableBytes().find(Row("DATA", Blob("Zeilen"), "")), AnsiString::npos);
  // A document beyond the area is refused.
  THostDocument big;
  // 6000 rows with 190 characters of text each come to more than 1.1 million bytes.
  for (int i = 0; i < 6000; ++i) big.Set("K" + IntToStr(i), AnsiString(190, 'x'));
  EXPECT_THROW(big.TableBytes(), EWriteError);
}

TEST(HostDocument, PositionRowsText) {
  TPositionRow row;
  // Only ten of the sixteen columns are given; the expected row below fills the other six with
  // empty quoted texts before the second line's text.
  row.Cells = {"t", "1", "2", "Stk", "Glas \"klar\"", "", "", "", "", "12,50"};
  row.SecondLine = "Zeile 1\r\n100%";
  AnsiString expected = "\"@@DATADEF START@@\"\r\n";
  const char* names[] = {"TColumn-1",     "Pos.",         "Stueck",        "Einheit",
                         "Bezeichnung1",  "Bezeichnung2", "BestellNummer", "Seriennummer",
                         "Artikelnummer", "Einzelbetrag", "Steuer",        "SummeBetrag",
                         "intern",        "ID_Artikel",   "benutzer",      "Rabatt"};
  // The column names appear twice: here one to a line between the two markers, then again as a
  // single heading row with a comma after each name.
  for (const char* n : names) expected += "\"" + AnsiString(n) + "\"\r\n";
  expected += "\"SecondField\"\r\n\"@@DATADEF END@@\"\r\n";
  for (const char* n : names) expected += "\"" + AnsiString(n) + "\",";
  expected += "\"SecondField\",\r\n";
  expected +=
      "\"t\",\"1\",\"2\",\"Stk\",\"Glas "
      "\"\"klar\"\"\",\"\",\"\",\"\",\"\",\"12,50\",\"\",\"\",\"\",\"\",\"\",\"\","
      "\"Zeile 1%c%n100%%\",\r\n";
  EXPECT_EQ(PositionRowsText({row}), expected);
}

class HostDocumentFile : public TempFolderTest {};

TEST_F(HostDocumentFile, ItemsTextsAndFiles) {
  // The control byte at the end shows that rows taken from a file arrive unchanged.
  WriteFile("rows.txt", "ROWS\r\n\x01");
  WriteFile("doc.txt",
            "; a comment\r\n"
            "CPID=4711\r\n"
            "\r\n"
            "ADRESSLONG=Herrn\\r\\nMax=Muster\r\n"
            "DATA@=rows.txt\r\n"
            "LEER=\r\n");
  const THostDocument d = LoadHostDocument(Path("doc.txt"));
  // The comment and the blank line make no rows, which leaves four.
  ASSERT_EQ(d.Rows.size(), 4u);
  EXPECT_EQ(d.Find("CPID")->ValueB, "4711");
  // Only the first equals sign separates name from value, and the written-out \r\n in the file
  // becomes a real line break.
  EXPECT_EQ(d.Find("ADRESSLONG")->ValueB, "Herrn\r\nMax=Muster");
  // The "@" after the name is not part of it: it marks the value as a file name, and the file's
  // content becomes the blob in ValueA.
  EXPECT_TRUE(d.Find("DATA")->HasA);
  EXPECT_FALSE(d.Find("DATA")->HasB);
  EXPECT_EQ(d.Find("DATA")->ValueA, "ROWS\r\n\x01");
  EXPECT_TRUE(d.Find("LEER")->HasB);
  EXPECT_EQ(d.Find("LEER")->ValueB, "");

  WriteFile("bad.txt", "CPID=1\r\nkein Eintrag\r\n");
  // Caught by hand rather than with EXPECT_THROW because the message must also name the faulty
  // line, the second one.
  try {
    LoadHostDocument(Path("bad.txt"));
    ADD_FAILURE() << "no exception";
  } catch (const EReadError& e) {
    EXPECT_NE(e.Message().find("Zeile 2"), AnsiString::npos) << e.Message();
  }
  WriteFile("missing.txt", "DATA@=nirgends.txt\r\n");
  EXPECT_THROW(LoadHostDocument(Path("missing.txt")), EFOpenError);
}

TEST(HostDocument, DemoDocumentIsReadableByTheMapsFormat) {
  const THostDocument d = DemoDocument("C:\\Demo\\");
  EXPECT_EQ(d.Find("ConnectPath")->ValueB, "C:\\Demo\\");
  // The area is larger than the table in it, so the reader has to find the table's end with zero
  // bytes following.
  const AnsiString area = d.TableBytes() + AnsiString(1000, '\0');
  const TMapResult r = ReadMapResult(area);
  ASSERT_TRUE(r.Readable) << r.Error;
  EXPECT_FALSE(r.HasAction);
  EXPECT_TRUE(r.HasData);
  EXPECT_TRUE(r.RowsCompressed);
  // ValueA holds the plain rows; they are packed only when TableBytes writes them and unpacked
  // again by ReadMapResult.
  EXPECT_EQ(r.Rows, d.Find("DATA")->ValueA);
  EXPECT_EQ(r.Rows.rfind("\"@@DATADEF START@@\"\r\n", 0), 0u);
}

TEST(HostDocument, ReadingTheAreaBack) {
  const AnsiString rows = "Zeilen\r\n";
  struct Case {
    const char* name;
    AnsiString area;
    bool readable, action, data, compressed;
    AnsiString rows;
  } cases[] = {
      {"result, packed",
       kHeader + Row("CalcFileName", "", Text("a.CALC")) + Row("ACTION", "", Text("WRITE")) +
           Row("DATA", Blob(Zlib1(rows)), ""),
       true, true, true, true, rows},
      {"result, plain", kHeader + Row("ACTION", "", Text("WRITE")) + Row("DATA", Blob(rows), ""), true, true,
       true, false, rows},
      {"no result", kHeader + Row("CPID", "", Text("1")), true, false, false, false, ""},
      {"damaged packed rows", kHeader + Row("DATA", Blob(Zlib1(rows).substr(0, 6)), ""), true, false, true,
       true, ""},
      {"no table", AnsiString(100, '\0'), false, false, false, false, ""},
  };
  // The damaged case keeps the first six bytes of the packed rows: enough to be recognised as
  // compressed, too few to unpack. The table then still counts as readable with data, but Rows is
  // empty and RowsError tells why.
  for (const Case& c : cases) {
    const TMapResult r = ReadMapResult(c.area + AnsiString(50, '\0'));
    EXPECT_EQ(r.Readable, c.readable) << c.name << " " << r.Error;
    if (!c.readable) {
      EXPECT_FALSE(r.Error.empty()) << c.name;
      // For an unreadable area only the error text is checked, not the remaining results.
      continue;
    }
    EXPECT_EQ(r.HasAction, c.action) << c.name;
    if (c.action) {
      EXPECT_EQ(r.Action, "WRITE") << c.name;
    }
    EXPECT_EQ(r.HasData, c.data) << c.name;
    EXPECT_EQ(r.RowsCompressed, c.compressed) << c.name;
    EXPECT_EQ(r.Rows, c.rows) << c.name;
    // The name is turned into a std::string so that its text is compared and not its address.
    EXPECT_EQ(r.RowsError.empty(), std::string(c.name) != "damaged packed rows") << c.name;
  }
}

}  // namespace
