// The data-aware grid reading its user column files: columns merged in stored order, option
// lines applied, a refused stream leaving the columns as they were, files read once.
#include <gtest/gtest.h>

#include <memory>

#include "core/IniTestSupport.h"
#include "grids/IDBGridUserColumns.h"
#include "grids/IDBGrids.h"
#include "platform/db/MemTable.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"
#include "platform/win/FileStream.h"
#include "platform/win/Files.h"

namespace IDBGrids {
namespace {

using vcltest::Pump;

// Sets just the name, width and alignment; the other members keep the defaults of TStoredColumn,
// so a test changes Visible or TitleAlignment on the returned value.
TStoredColumn Stored(const AnsiString& field, Integer width, TAlignment alignment = taLeftJustify) {
  TStoredColumn c;
  c.FieldName = field;
  c.Width = width;
  c.Alignment = alignment;
  return c;
}

// Gives the bytes in the form the merge reads and the column files hold, so the same helper feeds
// Merge() and Write(). The list order becomes the stored column order.
AnsiString ColumnBytes(const std::vector<TStoredColumn>& columns) {
  return WriteComponentBytes(StoredColumnsTree(columns));
}

class DBGridUserColumnFiles : public testing::Test {
 protected:
  void SetUp() override {
    // This is a global setting, so it has to be in place before a test asks for a file name or
    // loads columns, and TearDown empties it again because the folder belongs to this one fixture.
    UserColumnsBasePath = AnsiString(folder_.Root().string().c_str());
    table_.FieldDefs().Add("A", ftString, 10);
    table_.FieldDefs().Add("B", ftString, 10);
    table_.FieldDefs().Add("C", ftString, 10);
    table_.Open();
    source_.SetDataSet(&table_);
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(30, 30, 420, 240);
    // The form owns the grid, so deleting form_ in TearDown frees grid_ too and it must not be
    // deleted on its own.
    grid_ = new TI_DBGrid(form_);
    // LoadOnceThenForced asks for the file name of "Grid1", so the two names have to agree or the
    // grid would look for another file.
    grid_->SetName("Grid1");
    grid_->SetParent(form_);
    grid_->SetBounds(0, 0, 400, 200);
    grid_->SetDataSource(&source_);
    form_->Show();
    Pump();
  }
  void TearDown() override {
    // The form and its grid go while table_ and source_ still exist, because those are members and
    // are destroyed after TearDown has run.
    delete form_;
    Pump();
    UserColumnsBasePath = "";
  }
  // Field names are one letter long here, so the joined string reads as the column order: "BAC"
  // means B, then A, then C. Hidden columns are included.
  AnsiString Order() {
    AnsiString s;
    for (int i = 0; i < grid_->Columns()->Count(); ++i) s += grid_->Columns()->Items(i)->FieldName();
    return s;
  }
  std::vector<int> Widths() {
    std::vector<int> w;
    for (int i = 0; i < grid_->Columns()->Count(); ++i) w.push_back(grid_->Columns()->Items(i)->Width());
    return w;
  }
  // Returns the grid's own answer: true when the columns were taken over, false when the stream
  // was refused.
  bool Merge(const AnsiString& bytes) {
    TStringStream stream(bytes);
    return grid_->Columns()->MergeStoredColumns(&stream);
  }
  // Creates the file or replaces its content. The stream is closed when s leaves scope, so the
  // file is complete and free before the grid reads or deletes it.
  void Write(const AnsiString& name, const AnsiString& bytes) {
    std::unique_ptr<TStream> s = std::make_unique<TFileStream>(name, fmCreate);
    s->WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  }

  initest::TempFolder folder_;
  TkbmMemTable table_{nullptr};
  TDataSource source_{nullptr};
  TForm* form_ = nullptr;
  TI_DBGrid* grid_ = nullptr;
};

TEST_F(DBGridUserColumnFiles, StoredOrderWidthsAndAlignments) {
  ASSERT_EQ(Order(), "ABC");
  // Taken before the merge, because C is absent from the stream and must keep the width it had.
  const int widthOfC = Widths()[2];
  ASSERT_TRUE(Merge(ColumnBytes({Stored("B", 120, taRightJustify), Stored("A", 80)})));
  EXPECT_EQ(Order(), "BAC");
  EXPECT_EQ(Widths(), (std::vector<int>{120, 80, widthOfC}));
  EXPECT_EQ(grid_->Columns()->Items(0)->Alignment(), taRightJustify);
  // A hidden column and a title alignment.
  TStoredColumn c = Stored("C", 90);
  c.Visible = false;
  c.TitleAlignment = taCenter;
  ASSERT_TRUE(Merge(ColumnBytes({c})));
  // The stream names C alone, so C leads and the others follow in the table's field order. From
  // BAC the result is CAB and not CBA.
  EXPECT_EQ(Order(), "CAB");
  EXPECT_FALSE(grid_->Columns()->Items(0)->Visible());
  EXPECT_EQ(grid_->Columns()->Items(0)->Title()->Alignment(), taCenter);
}

// The cases run one after another on the same grid and are compared with one snapshot, so a
// refused stream that changed anything would also show up in the cases after it.
TEST_F(DBGridUserColumnFiles, RefusedStreamsLeaveTheColumns) {
  const AnsiString good = ColumnBytes({Stored("C", 150), Stored("B", 140)});
  std::vector<TStoredColumn> many(257, Stored("A", 10));
  const AnsiString other = "TOtherWrapper___";  // same length as the right root's name
  AnsiString renamed = good;
  // Offset 5 skips the four signature bytes "TPF0" and the length byte of the class name. Both
  // names are 16 characters long, so that length byte stays right and the name itself is the sole
  // difference.
  renamed.replace(5, other.size(), other);
  AnsiString unknown = ColumnBytes({Stored("C", 150, taCenter)});
  // Both words have 8 characters, so the length stored before the identifier still fits and the
  // stream stays well formed apart from the unknown value.
  unknown.replace(unknown.find("taCenter"), 8, "taMiddle");
  const struct {
    const char* name;
    AnsiString bytes;
  } cases[] = {{"wrong root", renamed},
               {"257 columns", ColumnBytes(many)},
               {"unknown alignment", unknown},
               {"truncated", good.substr(0, good.size() - 3)}};
  const std::vector<int> widths = Widths();
  for (const auto& c : cases) {
    EXPECT_FALSE(Merge(c.bytes)) << c.name;
    EXPECT_EQ(Order(), "ABC") << c.name;
    EXPECT_EQ(Widths(), widths) << c.name;
  }
}

TEST_F(DBGridUserColumnFiles, LoadOnceThenForced) {
  const AnsiString col = UserColumnsFileName("Grid1", "", true);
  Write(col, ColumnBytes({Stored("B", 120), Stored("A", 80)}));
  Write(UserColumnOptionsFileName(col), "1");
  TDBGridOptions o = grid_->Options();
  // The options start out opposite to what the file will give, so each of the three checks below
  // needs a real change by the load.
  grid_->SetOptions(o.Exclude(dgColLines).Include(dgRowLines).Include(dgAutoSize));
  grid_->Columns()->LoadUserColumns(false);
  EXPECT_EQ(Order(), "BAC");
  // The options file holds the single line "1": it switches the column lines on, while the two
  // options without a line of their own go off.
  EXPECT_TRUE(grid_->Options().Contains(dgColLines));
  EXPECT_FALSE(grid_->Options().Contains(dgRowLines));
  EXPECT_FALSE(grid_->Options().Contains(dgAutoSize));
  // Read once: a changed file waits for a forced load.
  Write(col, ColumnBytes({Stored("C", 60)}));
  grid_->Columns()->LoadUserColumns(false);
  EXPECT_EQ(Order(), "BAC");
  grid_->Columns()->LoadUserColumns(true);
  EXPECT_EQ(Order(), "CAB");
  // A corrupt file goes; the columns stay.
  Write(col, "TPF0\x10TColumnsWrapper_");
  // The file ends right after the root's class name, so the load fails on it, removes the file and
  // keeps the order CAB.
  grid_->Columns()->LoadUserColumns(true);
  EXPECT_EQ(Order(), "CAB");
  EXPECT_FALSE(FileExists(col));
}

TEST_F(DBGridUserColumnFiles, SlideTextFieldsStayOutOfTheColumnsUnderSlideText) {
  // The entry is lower case while the field is called "B", which shows that the lookup ignores
  // case.
  grid_->SlideTextFields()->Add("b");
  const auto visible = [this] {
    AnsiString s;
    for (int i = 0; i < grid_->Columns()->Count(); ++i)
      if (grid_->Columns()->Items(i)->Visible()) s += grid_->Columns()->Items(i)->FieldName();
    return s;
  };
  const struct {
    const char* name;
    bool slideText;
    const char* visible;
  } cases[] = {{"with a slide-text handler the field's column hides (any case)", true, "AC"},
               {"without one the stored setting counts", false, "BAC"}};
  for (const auto& c : cases) {
    // The first case leaves B hidden, so every column is shown again before the next merge.
    for (int i = 0; i < grid_->Columns()->Count(); ++i) grid_->Columns()->Items(i)->SetVisible(true);
    grid_->OnDrawSlideText = nullptr;
    if (c.slideText)
      grid_->OnDrawSlideText = [](TObject*, TCanvas* const, TField* const, const TRect&, const AnsiString&,
                                  const TGridDrawState, bool, const TRect&) {};
    ASSERT_TRUE(Merge(ColumnBytes({Stored("B", 70), Stored("A", 60)}))) << c.name;
    // B stays in the column list at its stored place; the slide-text rule merely hides it.
    EXPECT_EQ(Order(), "BAC") << c.name;
    EXPECT_EQ(visible(), c.visible) << c.name;
  }
}

TEST_F(DBGridUserColumnFiles, AMergeOnAShownAutoSizeGridEndsFitted) {
  grid_->SetOptions(TDBGridOptions(grid_->Options()).Include(dgAutoSize));
  Pump();
  const struct {
    const char* name;
    std::vector<TStoredColumn> stored;
  } cases[] = {{"stored widths wider than the grid", {Stored("B", 300), Stored("A", 250)}},
               {"stored widths narrower than the grid", {Stored("C", 20), Stored("A", 30), Stored("B", 25)}}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Merge(ColumnBytes(c.stored))) << c.name;
    Pump();
    EXPECT_EQ(Order()[0], c.stored[0].FieldName[0]) << c.name;
    EXPECT_TRUE(grid_->Options().Contains(dgAutoSize)) << c.name << ": the grid fits again after the merge";
    // ColCount includes the fixed columns, so this is the grid's index of the last column and not
    // an index into Columns().
    const int last = grid_->ColCount() - 1;
    EXPECT_EQ(grid_->LeftCol(), grid_->FixedCols()) << c.name;
    const TRect r = grid_->CellRect(last, 0);
    EXPECT_GT(r.right, 0) << c.name << ": the last column is on screen";
    // A gap of up to one grid line is allowed at the right edge. Together with the next check, the
    // last column must end inside the client area and practically at its border.
    EXPECT_LE(grid_->ClientWidth() - r.right, grid_->GridLineWidth())
        << c.name << ": the columns fill the width";
    EXPECT_LE(r.right, grid_->ClientWidth()) << c.name;
  }
}

}  // namespace
}  // namespace IDBGrids
