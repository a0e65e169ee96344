// The data-aware grid's user column files: names, moving old files, the ".COX" lines, the
// ".COL" stream into stored columns and the merge of stored columns into a grid's columns.
#include <gtest/gtest.h>

#include "grids/IDBGridUserColumns.h"
#include "platform/win/Files.h"
#include "platform/win/TestFolder.h"
#include "support/StreamBytes.h"

namespace {

// A column stream as the class library writes it for three columns, byte by byte: the
// first with a title caption, bold title and centred title; the second right-aligned,
// hidden, with a pick list and a 16-bit width; the third with nothing the merge takes
// but its field name.
const char ColumnFileBytes[] =
    "TPF0"
    "\x10"
    "TColumnsWrapper_"
    "\x00"  // no name
    "\x07"
    "Columns"
    "\x0E"  // collection
    "\x01"  // item
    "\x08"
    "Expanded"
    "\x08"  // false
    "\x09"
    "FieldName"
    "\x06\x06"
    "Nummer"
    "\x0F"
    "Title.Alignment"
    "\x07\x08"
    "taCenter"
    "\x0D"
    "Title.Caption"
    "\x06\x03"
    "Nr."
    "\x10"
    "Title.Font.Style"
    "\x0B\x06"
    "fsBold"
    "\x00"  // end of the set
    "\x05"
    "Width"
    "\x02\x28"  // 40
    "\x00"      // end of the item
    "\x01"
    "\x09"
    "Alignment"
    "\x07\x0E"
    "taRightJustify"
    "\x09"
    "FieldName"
    "\x06\x05"
    "Preis"
    "\x10"
    "PickList.Strings"
    "\x01\x06\x01"
    "1"
    "\x06\x01"
    "2"
    "\x00"  // end of the list
    "\x05"
    "Width"
    "\x03\x2C\x01"  // 300
    "\x07"
    "Visible"
    "\x08"
    "\x00"
    "\x01"
    "\x09"
    "FieldName"
    "\x06\x04"
    "Text"
    "\x0A"
    "Font.Color"
    "\x07\x05"
    "clRed"
    "\x0B"
    "Font.Height"
    "\x02\xF5"  // -11
    "\x00"
    "\x00"   // end of the collection
    "\x00"   // end of the properties
    "\x00";  // no child components

AnsiString ColumnFile() { return AnsiString(ColumnFileBytes, sizeof(ColumnFileBytes) - 1); }

std::vector<TStoredColumn> ReadColumns(const AnsiString& bytes) {
  TStringStream stream(bytes);
  return ReadStoredColumns(&stream);
}

TEST(DBGridUserColumns, FileNames) {
  EXPECT_EQ(OldUserColumnsFileName("C:\\Prog\\prog.exe", "Grid1", ""), "C:\\Prog\\prog.exeGrid1.COL");
  EXPECT_EQ(OldUserColumnsFileName("C:\\Prog\\prog.exe", "Grid1", "Kunden"),
            "C:\\Prog\\prog.exeGrid1Kunden.COL");
  // A key with a drive is the file itself: no folder, no program name.
  EXPECT_EQ(UserColumnsFileName("Grid1", "C:\\Daten\\Liste", true), "C:\\Daten\\Liste.COL");
  EXPECT_EQ(UserColumnOptionsFileName("C:\\Daten\\Liste.COL"), "C:\\Daten\\Liste.COX");
  EXPECT_EQ(UserColumnsFolder(), ExtractFilePath(ModuleFileName()) + "USERDEFCOLUMNS\\");
}

TEST(DBGridUserColumns, OptionLines) {
  const struct {
    std::vector<AnsiString> lines;
    bool colLines, rowLines, autoSize;
    AnsiString field;
  } cases[] = {
      {{"1"}, true, false, false, ""},
      {{}, false, false, false, ""},
      {{"1", "1", "Artikel", "1"}, true, true, true, "Artikel"},
      {{"0", "ja", "artikel", "2"}, false, false, false, "artikel"},
      {{"01", "$1", "", "1.0"}, true, true, false, ""},
  };
  for (const auto& c : cases) {
    const TUserColumnOptions o = ParseUserColumnOptions(c.lines);
    EXPECT_EQ(o.ColLines, c.colLines) << c.lines.size();
    EXPECT_EQ(o.RowLines, c.rowLines) << c.lines.size();
    EXPECT_EQ(o.AutoSize, c.autoSize) << c.lines.size();
    EXPECT_EQ(o.CurrentField, c.field);
  }
}

// Columns of a grid as plain settings; exchanges swap everything.
class ColumnList : public TUserColumnTarget {
 public:
  explicit ColumnList(const std::vector<AnsiString>& fields) {
    for (const AnsiString& f : fields) {
      TStoredColumn c;
      c.FieldName = f;
      c.Width = 50;
      columns.push_back(c);
    }
  }
  int ColumnCount() const override { return static_cast<int>(columns.size()); }
  AnsiString ColumnFieldName(int i) const override { return columns.at(i).FieldName; }
  void ApplyStored(int i, const TStoredColumn& s) override { columns.at(i) = s; }
  void ExchangeColumns(int a, int b) override { std::swap(columns.at(a), columns.at(b)); }
  AnsiString Order() const {
    AnsiString s;
    for (const TStoredColumn& c : columns) s += (s.empty() ? "" : ",") + c.FieldName;
    return s;
  }
  std::vector<TStoredColumn> columns;
};

TStoredColumn Stored(const AnsiString& field, Integer width) {
  TStoredColumn c;
  c.FieldName = field;
  c.Width = width;
  return c;
}

TEST(DBGridUserColumns, MergeOrderAndSettings) {
  const struct {
    const char* name;
    std::vector<AnsiString> grid;
    std::vector<TStoredColumn> stored;
    AnsiString order;
    std::vector<Integer> widths;
  } cases[] = {
      {"stored B, A", {"A", "B", "C"}, {Stored("B", 120), Stored("A", 80)}, "B,A,C", {120, 80, 50}},
      {"several exchanges",
       {"A", "B", "C", "D"},
       {Stored("C", 1), Stored("A", 2), Stored("D", 3), Stored("B", 4)},
       "C,A,D,B",
       {1, 2, 3, 4}},
      {"reversed",
       {"A", "B", "C", "D"},
       {Stored("D", 1), Stored("C", 2), Stored("B", 3), Stored("A", 4)},
       "D,C,B,A",
       {1, 2, 3, 4}},
      // A field the grid no longer has leaves no gap.
      {"unknown name before B",
       {"A", "B", "C"},
       {Stored("X", 9), Stored("B", 120), Stored("A", 80)},
       "B,A,C",
       {120, 80, 50}},
      {"names are case-sensitive", {"A", "B"}, {Stored("b", 9), Stored("a", 9)}, "A,B", {50, 50}},
      {"a field named twice counts once",
       {"A", "B", "C"},
       {Stored("B", 70), Stored("", 9), Stored("B", 99)},
       "B,A,C",
       {70, 50, 50}},
      {"nothing stored", {"A", "B"}, {}, "A,B", {50, 50}},
  };
  for (const auto& c : cases) {
    ColumnList grid(c.grid);
    MergeStoredColumnList(grid, c.stored);
    EXPECT_EQ(grid.Order(), c.order) << c.name;
    for (size_t i = 0; i < c.widths.size(); ++i)
      EXPECT_EQ(grid.columns[i].Width, c.widths[i]) << c.name << " " << i;
  }
  // The other settings travel with the stored column; the field is looked up as written.
  ColumnList grid({"Nummer", "artikel", "Artikel"});
  EXPECT_EQ(grid.ColumnOfField("Artikel"), 2);
  EXPECT_EQ(grid.ColumnOfField("ARTIKEL"), -1);
  TStoredColumn s = Stored("Artikel", 30);
  s.Visible = false;
  s.Alignment = taRightJustify;
  s.TitleAlignment = taCenter;
  MergeStoredColumnList(grid, {s});
  EXPECT_EQ(grid.Order(), "Artikel,artikel,Nummer");
  EXPECT_FALSE(grid.columns[0].Visible);
  EXPECT_EQ(grid.columns[0].Alignment, taRightJustify);
  EXPECT_EQ(grid.columns[0].TitleAlignment, taCenter);
}

TEST(DBGridUserColumns, HandWrittenColumnStream) {
  const std::vector<TStoredColumn> columns = ReadColumns(ColumnFile());
  ASSERT_EQ(columns.size(), 3u);
  const struct {
    const char* field;
    Integer width;
    bool visible;
    TAlignment alignment, title;
  } want[] = {{"Nummer", 40, true, taLeftJustify, taCenter},
              {"Preis", 300, false, taRightJustify, taLeftJustify},
              {"Text", 64, true, taLeftJustify, taLeftJustify}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(columns[i].FieldName, want[i].field);
    EXPECT_EQ(columns[i].Width, want[i].width) << i;
    EXPECT_EQ(columns[i].Visible, want[i].visible) << i;
    EXPECT_EQ(columns[i].Alignment, want[i].alignment) << i;
    EXPECT_EQ(columns[i].TitleAlignment, want[i].title) << i;
  }
  // The tree goes back to the same bytes.
  const TStreamComponent tree = ReadComponentBytes(ColumnFile().data(), ColumnFile().size());
  EXPECT_EQ(WriteComponentBytes(tree), ColumnFile());
  // A written column list reads as itself.
  const AnsiString written = WriteComponentBytes(StoredColumnsTree(columns));
  const std::vector<TStoredColumn> again = ReadColumns(written);
  ASSERT_EQ(again.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(again[i].FieldName, columns[i].FieldName);
    EXPECT_EQ(again[i].Width, columns[i].Width);
    EXPECT_EQ(again[i].Visible, columns[i].Visible);
    EXPECT_EQ(again[i].Alignment, columns[i].Alignment);
    EXPECT_EQ(again[i].TitleAlignment, columns[i].TitleAlignment);
  }
}

// Bytes of a column file whose first item has the given extra property bytes.
AnsiString ColumnFileWith(const AnsiString& cls, const AnsiString& itemBytes, int items = 1) {
  StreamBytes b;
  b.Head(cls, "").Short("Columns").B(vaCollection);
  for (int i = 0; i < items; ++i)
    b.B(vaList)
        .Short("FieldName")
        .B(vaString)
        .Short("F" + IntToStr(i))
        .Raw(i == 0 ? itemBytes : "")
        .B(vaNull);
  return b.B(vaNull).B(vaNull).B(vaNull).s;
}

struct InvalidCase {
  const char* name;
  AnsiString bytes;
};

std::vector<InvalidCase> InvalidColumnFiles() {
  const AnsiString good = ColumnFile();
  return {
      {"another root", ColumnFileWith("TColumnsWrapper", "")},
      {"257 columns", ColumnFileWith("TColumnsWrapper_", "", 257)},
      {"unknown alignment",
       ColumnFileWith("TColumnsWrapper_", StreamBytes().Short("Alignment").B(vaIdent).Short("taJustify").s)},
      {"alignment as text",
       ColumnFileWith("TColumnsWrapper_",
                      StreamBytes().Short("Title.Alignment").B(vaString).Short("taCenter").s)},
      {"width as text",
       ColumnFileWith("TColumnsWrapper_", StreamBytes().Short("Width").B(vaString).Short("40").s)},
      {"width as 64-bit value",
       ColumnFileWith("TColumnsWrapper_", StreamBytes().Short("Width").B(vaInt64).I32(40).I32(0).s)},
      {"visible as integer",
       ColumnFileWith("TColumnsWrapper_", StreamBytes().Short("Visible").B(vaInt8).B(1).s)},
      {"columns not a collection",
       StreamBytes().Head("TColumnsWrapper_", "").Short("Columns").B(vaNil).B(vaNull).B(vaNull).s},
      {"truncated", good.substr(0, good.size() - 20)},
      {"empty", ""},
      {"over 1 MB", good + AnsiString(MaxUserColumnsFileSize, '\0')},
  };
}

TEST(DBGridUserColumns, InvalidStreamsAreRefused) {
  EXPECT_EQ(ReadColumns(ColumnFileWith("TColumnsWrapper_", "", 256)).size(), 256u);
  for (const InvalidCase& c : InvalidColumnFiles()) EXPECT_THROW(ReadColumns(c.bytes), EReadError) << c.name;
}

// Every test gets its own user column folder in a temporary folder.
class UserColumnFiles : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    UserColumnsBasePath = Path("base");
    UserColumnsSubFolder = "";
  }
  void TearDown() override {
    UserColumnsBasePath = "";
    UserColumnsSubFolder = "";
    TempFolderTest::TearDown();
  }
  AnsiString Root() const { return Path("base\\USERDEFCOLUMNS\\"); }
};

TEST_F(UserColumnFiles, MigrationMovesBothFilesUnchanged) {
  const AnsiString cox = "1\r\n0\r\nNummer\r\n1\r\n";
  WriteFile("prog.exeGrid1.COL", ColumnFile());
  WriteFile("prog.exeGrid1.COX", cox);
  AnsiString name;
  MigrateUserColumnFiles(Path("prog.exeGrid1.COL"), false, name);
  EXPECT_EQ(name, Root() + "prog.exeGrid1.COL");
  EXPECT_EQ(ReadFile("base\\USERDEFCOLUMNS\\prog.exeGrid1.COL"), ColumnFile());
  EXPECT_EQ(ReadFile("base\\USERDEFCOLUMNS\\prog.exeGrid1.COX"), cox);
  EXPECT_FALSE(FileExists(Path("prog.exeGrid1.COL")));
  EXPECT_FALSE(FileExists(Path("prog.exeGrid1.COX")));

  // An old file replaces the one in the folder; with a per-user folder the root gets a copy.
  UserColumnsSubFolder = "anna";
  WriteFile("prog.exeGrid1.COL", "neu");
  MigrateUserColumnFiles(Path("prog.exeGrid1.COL"), false, name);
  EXPECT_EQ(name, Root() + "anna\\prog.exeGrid1.COL");
  EXPECT_EQ(ReadFile("base\\USERDEFCOLUMNS\\anna\\prog.exeGrid1.COL"), "neu");
  EXPECT_EQ(ReadFile("base\\USERDEFCOLUMNS\\prog.exeGrid1.COL"), "neu");
  EXPECT_EQ(ReadFile("base\\USERDEFCOLUMNS\\prog.exeGrid1.COX"), cox);

  // Missing in the per-user folder: the root's file, when asked for.
  MigrateUserColumnFiles(Path("prog.exeGrid2.COL"), false, name);
  EXPECT_EQ(name, Root() + "anna\\prog.exeGrid2.COL");
  WriteFile("base\\USERDEFCOLUMNS\\prog.exeGrid2.COL", "root");
  MigrateUserColumnFiles(Path("prog.exeGrid2.COL"), true, name);
  EXPECT_EQ(name, Root() + "prog.exeGrid2.COL");
  // The program's own name leads to the same folder.
  EXPECT_EQ(UserColumnsFileName("Grid1", "", false),
            Root() + "anna\\" + ExtractFileName(ModuleFileName()) + "Grid1.COL");
}

TEST_F(UserColumnFiles, OptionFileInWindows1252) {
  WriteFile("x.COX",
            "1\r\n1\r\nGr\xF6\xDF"
            "e\r\n");
  TUserColumnOptions o;
  ASSERT_TRUE(ReadUserColumnOptions(Path("x.COX"), o));
  EXPECT_TRUE(o.ColLines);
  EXPECT_TRUE(o.RowLines);
  EXPECT_EQ(o.CurrentField,
            "Gr\xF6\xDF"
            "e");
  EXPECT_FALSE(o.AutoSize);
  EXPECT_FALSE(ReadUserColumnOptions(Path("missing.COX"), o));
}

TEST_F(UserColumnFiles, InvalidFilesAreDeletedAndNothingIsRead) {
  for (const InvalidCase& c : InvalidColumnFiles()) {
    WriteFile("g.COL", c.bytes);
    std::vector<TStoredColumn> columns = {Stored("Vorher", 12)};
    EXPECT_EQ(ReadStoredColumnsFile(Path("g.COL"), columns), TStoredColumnsFile::Invalid) << c.name;
    ASSERT_EQ(columns.size(), 1u) << c.name;
    EXPECT_EQ(columns[0].FieldName, "Vorher") << c.name;
    EXPECT_FALSE(FileExists(Path("g.COL"))) << c.name;
  }
  std::vector<TStoredColumn> columns;
  EXPECT_EQ(ReadStoredColumnsFile(Path("g.COL"), columns), TStoredColumnsFile::Missing);
  WriteFile("g.COL", ColumnFile());
  EXPECT_EQ(ReadStoredColumnsFile(Path("g.COL"), columns), TStoredColumnsFile::Read);
  EXPECT_EQ(columns.size(), 3u);
}

TEST_F(UserColumnFiles, FileHeldByAnotherProgramIsKept) {
  const AnsiString half = ColumnFile().substr(0, 30);  // as a writer may have left it so far
  WriteFile("g.COL", half);
  LockingProcess writer(Path("g.COL"), Path("ready"), 20000);
  std::vector<TStoredColumn> columns;
  EXPECT_EQ(ReadStoredColumnsFile(Path("g.COL"), columns), TStoredColumnsFile::Unreadable);
  writer.Release();
  EXPECT_EQ(ReadFile("g.COL"), half);
}

}  // namespace
