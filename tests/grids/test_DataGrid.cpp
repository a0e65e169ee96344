// The order-position grid without a window: columns and their field names, row states,
// properties, the look-and-feel requests, row operations, batches, the position-row text
// around the grid, the money rules on its columns, and the pure display and editor rules.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/UQXMoney.h"
#include "grids/DataGrid.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"

namespace DataGrid {
namespace {

// The exchange layout of the host's rows, with the numeric kinds it needs: amounts as
// currency, counts and percentages as floats, everything else as integers (so decimal
// separators are never rewritten in text columns).
const std::vector<AnsiString> kExchangeNames = {
    "TColumn-1",     "Pos.",         "Stueck",        "Einheit",      "Bezeichnung1", "Bezeichnung2",
    "BestellNummer", "Seriennummer", "Artikelnummer", "Einzelbetrag", "Steuer",       "SummeBetrag",
    "intern",        "ID_Artikel",   "benutzer",      "Rabatt"};

// The column count comes first, because the column objects follow it and Items(i) must exist for
// all sixteen names. The grid then has amounts as deCurrency in columns 9 and 11, and the lookups
// by field name in the tests below rely on these names.
void MakeExchangeLayout(TDataGrid& g) {
  g.SetColCount(static_cast<int>(kExchangeNames.size()));
  for (int i = 0; i < g.ColCount(); ++i) {
    TColumn* c = g.Columns()->Items(i);
    const AnsiString& n = kExchangeNames[i];
    c->SetFieldName(n);
    if (n == "Einzelbetrag" || n == "SummeBetrag")
      c->SetNumericKind(deCurrency);
    else if (n == "Stueck" || n == "Steuer" || n == "Rabatt")
      c->SetNumericKind(deFloat);
    else
      c->SetNumericKind(deInteger);
  }
}

// Copies the whole buffer from its start, whatever the stream's current position is.
AnsiString StreamText(TMemoryStream& s) {
  return AnsiString(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// Loads a grid from literal text. The outcome is dropped unless the caller passes a result
// pointer, so tests that care about failure must ask for it.
void LoadText(TDataGrid& g, const AnsiString& text, bool* result = nullptr) {
  TMemoryStream s;
  if (!text.empty()) s.WriteBuffer(text.data(), static_cast<Integer>(text.size()));
  // Writing leaves the position at the end, and loading reads from the current position, so
  // without the rewind the grid would see an empty stream.
  s.SetPosition(0);
  bool ok = g.LoadFromStream(&s, "", "");
  if (result) *result = ok;
}

// Takes Limit bytes, then refuses: reading raises, writing raises.
class BrokenStream : public TStream {
 public:
  BrokenStream(AnsiString data, size_t limit) : data_(std::move(data)), limit_(limit) {}
  // Hands out the smallest of the bytes asked for, the bytes left in the data and the bytes left
  // under the limit. With 6 bytes of data and a limit of 4, a read of 10 gives 4 and the next read
  // raises. When the data ends before the limit, a read returns 0 like a normal end of stream.
  Integer Read(void* buffer, Integer count) override {
    if (pos_ >= limit_) throw Exception("Lesefehler");
    size_t n = std::min<size_t>({static_cast<size_t>(count), data_.size() - pos_, limit_ - pos_});
    memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return static_cast<Integer>(n);
  }
  // Takes a block whole or not at all, and keeps no content. With a limit of 30 and 25 bytes
  // written, a block of 6 is answered with 0 and the count stays at 25. It does not raise by
  // itself: a caller such as WriteBuffer turns the short count into an exception.
  Integer Write(const void*, Integer count) override {
    if (written_ + static_cast<size_t>(count) > limit_) return 0;
    written_ += static_cast<size_t>(count);
    return count;
  }
  // Moves the read position alone; the count of written bytes is not touched. An origin that is
  // neither the beginning nor the current position counts from the end of the data.
  Int64 Seek(Int64 offset, int origin) override {
    int64_t base = origin == soFromBeginning ? 0
                   : origin == soFromCurrent ? static_cast<int64_t>(pos_)
                                             : static_cast<int64_t>(data_.size());
    pos_ = static_cast<size_t>(base + offset);
    return static_cast<int64_t>(pos_);
  }

 private:
  AnsiString data_;
  size_t limit_;
  size_t pos_ = 0, written_ = 0;
};

// Gives each test a fresh grid without a parent or window. The message procedure, the decimal
// separator and the screen resolution are process-wide, so they are restored afterwards for the
// tests that follow.
class DataGridModel : public testing::Test {
 protected:
  void SetUp() override {
    grid_ = std::make_unique<TDataGrid>(nullptr);
    keepShow_ = ShowMessageProc;
    // Messages are collected in messages_ instead of being shown, so a test can check the text or
    // that none came.
    ShowMessageProc = [this](const AnsiString& m) { messages_.push_back(m); };
    keepSeparator_ = DecimalSeparator;
  }
  void TearDown() override {
    // The replacement captures this fixture, so it must be gone before the fixture is destroyed.
    ShowMessageProc = keepShow_;
    DecimalSeparator = keepSeparator_;
    graphics::SetScreenPixelsPerInch(96);
  }
  // Looks grid_ up on each call, because several tests replace the grid midway. A column pointer
  // taken before such a replacement is no longer valid after it.
  TDataGrid& g() { return *grid_; }
  std::unique_ptr<TDataGrid> grid_;
  std::vector<AnsiString> messages_;
  std::function<void(const AnsiString&)> keepShow_;
  char keepSeparator_ = ',';
};

TEST_F(DataGridModel, ColumnsFollowTheColumnCountAndAreFoundByFieldName) {
  ASSERT_EQ(g().Columns()->Count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(g().Columns()->Items(i)->FieldName(), "TColumn-" + IntToStr(i + 1));
  EXPECT_EQ(g().DefaultRowHeight(), 17);
  // The link works in both directions: setting the count trims or extends the columns, and adding
  // or deleting a column changes the count.
  g().SetColCount(3);
  EXPECT_EQ(g().Columns()->Count(), 3);
  TColumn* added = g().Columns()->Add();
  EXPECT_EQ(g().ColCount(), 4);
  EXPECT_EQ(added->FieldName(), "TColumn-4");
  EXPECT_EQ(added->InternalCol(), 3);
  // Deleting the object directly is allowed; the column leaves its collection and the grid loses a
  // column.
  delete g().Columns()->Items(3);
  EXPECT_EQ(g().ColCount(), 3);
  // A blank field name falls back to the creation index.
  g().Columns()->Items(2)->SetFieldName("  ");
  // The two numberings differ by one: the name given at creation for index 2 is "TColumn-3", while
  // a blank name falls back to "TColumn-2".
  EXPECT_EQ(g().Columns()->Items(2)->FieldName(), "TColumn-2");

  g().Columns()->Items(1)->SetFieldName("Pos.");
  // The name now differs from column 1's just in case. The lookup ignores case and answers with
  // the first match, so both spellings give 1, while an unknown or empty name gives -1.
  g().Columns()->Items(2)->SetFieldName("POS.");
  struct Case {
    const char* name;
    int index;
  } cases[] = {{"pos.", 1}, {"Pos.", 1}, {"TColumn-1", 0}, {"Rabatt", -1}, {"", -1}};
  for (const Case& c : cases) EXPECT_EQ(g().ColumnIndexByFieldName(c.name), c.index) << c.name;
}

TEST_F(DataGridModel, MovedColumnsTakeTheirCellsAndWidthsAlong) {
  for (int c = 0; c < 5; ++c) {
    g().Columns()->Items(c)->SetFieldName("F" + IntToStr(c));
    g().SetCell(c, 1, "v" + IntToStr(c));
  }
  g().Columns()->Items(1)->SetWidth(33);
  // Column 1 is taken out and put in at index 3, so the old columns 2 and 3 each move one place to
  // the left.
  g().MoveColumn(1, 3);
  std::vector<AnsiString> names, cells;
  for (int c = 0; c < 5; ++c) {
    names.push_back(g().Columns()->Items(c)->FieldName());
    cells.push_back(g().GetCell(c, 1));
  }
  EXPECT_EQ(names, (std::vector<AnsiString>{"F0", "F2", "F3", "F1", "F4"}));
  EXPECT_EQ(cells, (std::vector<AnsiString>{"v0", "v2", "v3", "v1", "v4"}));
  EXPECT_EQ(g().Columns()->Items(3)->Width(), 33);
  EXPECT_EQ(g().ColumnIndexByFieldName("F1"), 3);
  EXPECT_EQ(g().Columns()->Count(), 5);
}

TEST_F(DataGridModel, ColumnWidthsLiveInTheGrid) {
  TColumn* c = g().Columns()->Items(2);
  EXPECT_EQ(c->Width(), 64);
  // Widths from 0 to 9 are raised to 10, and any negative width becomes -1. The value is read back
  // through the column and through the grid, since both must show the same stored number.
  struct Case {
    int written, read;
  } cases[] = {{5, 10}, {0, 10}, {9, 10}, {10, 10}, {40, 40}, {-1, -1}, {-7, -1}};
  for (const Case& k : cases) {
    c->SetWidth(k.written);
    EXPECT_EQ(c->Width(), k.read) << k.written;
    EXPECT_EQ(g().ColWidths(2), k.read) << k.written;
  }
  c->RestoreDefaults();
  // Restoring gives 20, not the 64 a column has in a new grid.
  EXPECT_EQ(c->Width(), 20);
  EXPECT_FALSE(c->LimitToList());
  // A column whose index lies beyond the grid's columns reads 10.
  TDataGridColumns loose(nullptr);
  EXPECT_EQ(loose.Add()->Width(), 10);
  EXPECT_TRUE(loose.Items(0)->ReadOnly());
}

TEST_F(DataGridModel, ColumnValuesFollowTheGridUntilWritten) {
  TColumn* c = g().Columns()->Items(1);
  g().Font()->SetName("Arial");
  g().Font()->SetSize(11);
  EXPECT_EQ(c->Font()->Name(), "Arial");
  EXPECT_EQ(c->Title()->Font()->Size(), 11);
  EXPECT_FALSE(c->FontStored());
  // The first write to the column's font detaches it from the grid's font, so the later change to
  // 9 reaches the title font but not this one.
  c->Font()->SetSize(14);
  g().Font()->SetSize(9);
  EXPECT_EQ(c->Font()->Size(), 14);
  EXPECT_TRUE(c->FontStored());
  EXPECT_EQ(c->Title()->Font()->Size(), 9);

  EXPECT_FALSE(c->ReadOnly());  // the grid edits
  // Without a value of its own a column is read-only exactly when the grid lacks goEditing. The
  // write below then overrules the grid and is marked as stored.
  g().SetOptions(g().Options() - _sgrids::TGridOptions{_sgrids::goEditing});
  EXPECT_TRUE(c->ReadOnly());
  c->SetReadOnly(false);
  EXPECT_FALSE(c->ReadOnly());
  EXPECT_TRUE(c->ReadOnlyStored());

  EXPECT_EQ(c->Color(), g().Color());
  EXPECT_FALSE(c->ColorStored());
  // The column has no colour of its own, so it reports the grid's new one at once.
  g().SetColor(clYellow);
  EXPECT_EQ(c->Color(), clYellow);

  c->SetFormat(cfNumber);
  c->SetDisplayMask("#,##0.00");
  // Setting the format it already has keeps the display mask. A change to another format, as to
  // cfDate below, clears it, so a mask has to be set after the format.
  c->SetFormat(cfNumber);
  EXPECT_EQ(c->DisplayMask(), "#,##0.00");
  c->SetFormat(cfDate);
  EXPECT_EQ(c->DisplayMask(), "");

  EXPECT_FALSE(c->Title()->CaptionStored());
  c->Title()->SetCaption("Menge");
  EXPECT_TRUE(c->Title()->CaptionStored());
  // Left is the default title alignment, so writing it does not count as a value to store, unlike
  // the caption above.
  c->Title()->SetAlignment(taLeftJustify);
  EXPECT_FALSE(c->Title()->AlignmentStored());
}

TEST_F(DataGridModel, ColumnsAndTitlesArePublishedWithTheirDefaultsAndStoredRules) {
  TColumn* c = g().Columns()->Items(1);
  // Lists the published property names in their published order, so the comparisons below also
  // fail when a property changes its place.
  auto names = [](TObject* o) {
    std::vector<std::string> list;
    for (const TPropInfo* p : GetPropList(o)) list.push_back(p->Name);
    return list;
  };
  EXPECT_EQ(names(c), (std::vector<std::string>{
                          "EditMask",     "MaxLength",  "LimitToList",   "Alignment",   "ButtonStyle",
                          "Format",       "Color",      "DropDownRows",  "Font",        "PickList",
                          "PopupMenu",    "ReadOnly",   "Title",         "DisplayMask", "Width",
                          "FieldName",    "CheckField", "NumericDigits", "NumericKind", "NumericPrecision",
                          "ButtonExists", "Intern",     "Streaming",     "InternalCol"}));
  EXPECT_EQ(names(c->Title()), (std::vector<std::string>{"Caption", "Alignment", "Font"}));
  ASSERT_NE(ClassInfoOf(g().Columns()), nullptr);
  EXPECT_EQ(ClassInfoOf(g().Columns())->Name, "TDataGridColumns");
  // The published property must hand out the grid's own collection, not a copy.
  EXPECT_EQ(GetObjectProp(&g(), "Columns"), g().Columns());

  // A new column stores its width, its field name and its objects' contents, nothing else.
  std::vector<std::string> stored;
  for (const std::string& n : names(c))
    if (IsStoredProp(c, n)) stored.push_back(n);
  EXPECT_EQ(stored, (std::vector<std::string>{"PickList", "Title", "Width", "FieldName"}));
  for (const char* n : {"Title.Caption", "Title.Alignment", "Title.Font"})
    EXPECT_FALSE(IsStoredProp(c, n)) << n;
  // InternalCol can be read but not set from outside, so the write raises.
  EXPECT_THROW(SetPropValue(c, "InternalCol", 3), EPropertyError);

  // Values are written through the published names, enumerations and colours also by identifier.
  // The stored column says whether the value would be saved: one equal to its default, such as
  // taLeftJustify or clWindow, is not.
  struct Case {
    const char* name;
    Variant value;
    bool stored;
  };
  const std::vector<Case> cases = {
      {"EditMask", "0.00", true},
      {"MaxLength", 13, true},
      {"LimitToList", false, true},
      {"Alignment", "taLeftJustify", false},
      {"Alignment", "taRightJustify", true},
      {"ButtonStyle", "cbsEllipsis", true},
      {"Format", "cfNumber", true},
      {"Color", static_cast<int32_t>(clWindow), false},
      {"Color", "clRed", true},
      {"DropDownRows", 12, true},
      {"ReadOnly", false, false},
      {"ReadOnly", true, true},
      {"DisplayMask", "#,##0.00", true},
      {"CheckField", true, true},
      {"NumericDigits", 4, true},
      {"NumericKind", "deFloat", true},
      {"NumericPrecision", 3, true},
      {"ButtonExists", false, true},
      {"Intern", true, true},
      {"Streaming", true, true},
      {"Title.Caption", "", false},
      {"Title.Caption", "Menge", true},
      {"Title.Alignment", "taLeftJustify", false},
      {"Title.Alignment", "taCenter", true},
  };
  for (const Case& k : cases) {
    // A new column per case, because a value written earlier would otherwise remain and affect the
    // next answer.
    TColumn* fresh = g().Columns()->Add();
    SetPropValue(fresh, k.name, k.value);
    EXPECT_EQ(IsStoredProp(fresh, k.name), k.stored) << k.name << " " << k.value.AsString();
  }
  TColumn* fresh = g().Columns()->Add();
  // Changing the font object in place is enough to make it stored; no font has to be assigned.
  fresh->Font()->SetSize(14);
  fresh->Title()->Font()->SetSize(14);
  EXPECT_TRUE(IsStoredProp(fresh, "Font"));
  EXPECT_TRUE(IsStoredProp(fresh, "Title.Font"));
  auto* menu = new TPopupMenu(nullptr);
  fresh->SetPopupMenu(menu);
  EXPECT_TRUE(IsStoredProp(fresh, "PopupMenu"));
  // The column still refers to the menu here; the next test shows that freeing a menu clears such
  // references.
  delete menu;
}

// Both columns share one menu, so its removal must clear the reference in each of them and not
// just in the first one found.
TEST_F(DataGridModel, RemovedPopupMenusLeaveTheColumns) {
  auto* menu = new TPopupMenu(nullptr);
  g().Columns()->Items(1)->SetPopupMenu(menu);
  g().Columns()->Items(3)->SetPopupMenu(menu);
  delete menu;
  EXPECT_EQ(g().Columns()->Items(1)->PopupMenu(), nullptr);
  EXPECT_EQ(g().Columns()->Items(3)->PopupMenu(), nullptr);
}

TEST_F(DataGridModel, RowStatesKeepKindAndMarksInTheirPlaces) {
  // The state is the text of cell 0: the kind is character 1, 'h' stands at character 2 and 'j' at
  // character 4, with blanks filling the gaps. A blank kind is reported as "".
  struct Step {
    char op;  // T: SetRowType, H/h: flag H on/off, J/j: flag J on/off
    const char* arg;
    const char* state;
    const char* kind;
  };
  // A kind of more than one character is refused, so "ab" leaves "d". The two flags exclude each
  // other: "th" with J on becomes "t  j", and H on then gives "th  ". Another mark at character 2,
  // such as 'p', survives J, and switching a flag off where it is not set changes nothing.
  struct Case {
    const char* start;
    std::vector<Step> steps;
  } cases[] = {
      {"", {{'T', "", " ", ""}}},
      {"d", {{'T', "ab", "d", "d"}}},
      {"", {{'T', "t", "t", "t"}, {'H', "", "th", "t"}, {'J', "", "t  j", "t"}, {'H', "", "th  ", "t"}}},
      {"*  j", {{'h', "", "*  j", "*"}, {'T', "", "   j", ""}, {'T', "a", "a  j", "a"}}},
      {"\x81p", {{'J', "", "\x81p j", "\x81"}, {'j', "", "\x81p  ", "\x81"}}},
  };
  for (const Case& c : cases) {
    g().SetCell(0, 1, c.start);
    for (const Step& s : c.steps) {
      if (s.op == 'T') g().SetRowType(1, s.arg);
      if (s.op == 'H' || s.op == 'h') g().SetRowFlagH(1, s.op == 'H');
      if (s.op == 'J' || s.op == 'j') g().SetRowFlagJ(1, s.op == 'J');
      EXPECT_EQ(g().GetCell(0, 1), s.state) << c.start << " " << s.op << s.arg;
      EXPECT_EQ(g().GetRowType(1), s.kind) << c.start << " " << s.op << s.arg;
    }
  }
}

TEST_F(DataGridModel, PropertiesClampTheirValues) {
  g().SetRowCount(2);
  // A negative minimum becomes 0. A minimum above the present row count adds rows at once, as 2
  // grows to 10, but lowering it later removes none.
  g().SetRowCountMin(-4);
  EXPECT_EQ(g().RowCountMin(), 0);
  g().SetRowCountMin(10);
  EXPECT_EQ(g().RowCount(), 10);
  g().SetRowCountMin(3);
  EXPECT_EQ(g().RowCount(), 10);
  // The value is held between 50 and 100: 20 is raised to 50 and 400 is cut to 100.
  struct Case {
    int written, read;
  } cases[] = {{20, 50}, {50, 50}, {77, 77}, {400, 100}};
  for (const Case& c : cases) {
    g().SetMaxSecondHeight(c.written);
    EXPECT_EQ(g().MaxSecondHeight(), c.read);
  }
}

TEST_F(DataGridModel, LayoutRequestsAreWriteOnlyPublishedProperties) {
  // The request holds a base size and a factor with a decimal comma: 10 times 1,5 gives the font
  // size 15 checked below. It is an action rather than a value, so reading it back raises.
  SetPropValue(&g(), "AdjustGrid", "10 1,5");
  EXPECT_EQ(g().Columns()->Items(1)->Font()->Size(), 15);
  EXPECT_THROW(GetPropValue(&g(), "AdjustGrid"), EPropertyError);
  EXPECT_THROW(GetPropValue(&g(), "GlobalFontName"), EPropertyError);
  // The name reaches the column titles and the second-line font as well as the columns.
  SetPropValue(&g(), "GlobalFontName", "Arial");
  EXPECT_EQ(g().Columns()->Items(2)->Title()->Font()->Name(), "Arial");
  EXPECT_EQ(g().SecondFont()->Name(), "Arial");
  SetPropValue(&g(), "MaxSecondHeight", 60);
  EXPECT_EQ(GetPropValue(&g(), "MaxSecondHeight").AsInteger(), 60);
}

TEST_F(DataGridModel, AdjustGridScalesFontsRowHeightAndSecondHeightOnce) {
  // At 96 dots per inch the second height is 60 times 1.5, which is 90. At 120 it ends at the
  // upper limit of 100. The font sizes are the same in both cases.
  struct Case {
    int ppi;
    int fontSize;
    int maxSecond;
  } cases[] = {{96, 15, 90}, {120, 15, 100}};
  for (const Case& c : cases) {
    graphics::SetScreenPixelsPerInch(c.ppi);
    // The resolution is set before the grid is made, and a new grid also carries no earlier
    // request into this case.
    grid_ = std::make_unique<TDataGrid>(nullptr);
    g().SetMaxSecondHeight(60);
    // The second pass repeats the same request on the same grid, so any scaling based on already
    // scaled values would show up as a larger result.
    for (int pass = 0; pass < 2; ++pass) {
      // The height of "Wg" in column 0's font at size 10, as the screen measures it.
      TBitmap measure;
      measure.SetSize(8, 8);
      measure.Canvas()->SetFont(*g().Columns()->Items(0)->Font());
      // In the second pass the column's font already has size 15, so the measurement has to go
      // back to the base size 10.
      measure.Canvas()->Font()->SetSize(10);
      // The row height is 1.6 times the text height, rounded up: a text height of 16 would give
      // 25.6 and so 26.
      const int expectedRow = static_cast<int>(std::ceil(1.6L * measure.Canvas()->TextHeight("Wg")));
      g().SetAdjustGrid("10 1,5");
      EXPECT_EQ(g().DefaultRowHeight(), expectedRow) << c.ppi << " pass " << pass;
      for (int i = 0; i < g().ColCount(); ++i) {
        EXPECT_EQ(g().Columns()->Items(i)->Font()->Size(), c.fontSize) << c.ppi << " column " << i;
        EXPECT_EQ(g().Columns()->Items(i)->Title()->Font()->Size(), c.fontSize) << c.ppi;
      }
      EXPECT_EQ(g().SecondFont()->Size(), c.fontSize) << c.ppi;
      EXPECT_EQ(g().MaxSecondHeight(), c.maxSecond) << c.ppi << " pass " << pass;
      // The font name request applies the same layout again: nothing compounds.
      g().SetGlobalFontName(pass == 0 ? "Arial" : "Tahoma");
      EXPECT_EQ(g().MaxSecondHeight(), c.maxSecond) << c.ppi << " font pass " << pass;
    }
  }
  // Unreadable requests change nothing and raise nothing.
  graphics::SetScreenPixelsPerInch(96);
  grid_ = std::make_unique<TDataGrid>(nullptr);
  // The inputs cover an empty request, a base that is no number, a missing factor and a factor
  // that is no number. The height 17 and the second height 100 are the values of a new grid.
  for (const char* bad : {"", "x 1,5", "10", "10 y"}) {
    EXPECT_NO_THROW(g().SetAdjustGrid(bad)) << bad;
    EXPECT_EQ(g().DefaultRowHeight(), 17) << bad;
    EXPECT_EQ(g().MaxSecondHeight(), 100) << bad;
  }
}

TEST_F(DataGridModel, BatchesAreAFlagAndUnlockTheCanvasCompletely) {
  g().EndUpdate(true);  // without a batch: nothing
  EXPECT_FALSE(g().Updating());
  EXPECT_EQ(g().Canvas()->LockCount(), 0);
  g().BeginUpdate();
  // A second begin does not nest the batch, yet it locks the canvas again, hence the count of 2.
  g().BeginUpdate();
  EXPECT_TRUE(g().Updating());
  EXPECT_FALSE(g().EditorAllowed());
  EXPECT_EQ(g().Canvas()->LockCount(), 2);
  // One end closes the batch however often it was begun, and releases all the canvas locks so that
  // none stays behind.
  g().EndUpdate(false);
  EXPECT_FALSE(g().Updating());
  EXPECT_TRUE(g().EditorAllowed());
  EXPECT_EQ(g().Canvas()->LockCount(), 0);
  // Cell writes inside a batch fire no after-cell event.
  int writes = 0;
  g().OnAfterCellWrite = [&](TObject*, int, int, const AnsiString&) { ++writes; };
  g().BeginUpdate();
  g().SetCell(1, 1, "a");
  g().EndUpdate(false);
  g().SetCell(1, 1, "b");
  g().SetCell(0, 1, "t");  // the row state column never reports
  // Of the three writes, "b" alone is reported: "a" was written inside the batch and "t" went to
  // column 0.
  EXPECT_EQ(writes, 1);
}

TEST_F(DataGridModel, AfterCellEventsNameTheFieldAndSwallowFailures) {
  g().Columns()->Items(2)->SetFieldName("Stueck");
  std::vector<AnsiString> seen;
  // The handler runs after the value is in the cell. Its exception is swallowed, so the write
  // still succeeds and the cell keeps "4".
  g().OnAfterCellWrite = [&](TObject*, int c, int r, const AnsiString& f) {
    seen.push_back(IntToStr(c) + "/" + IntToStr(r) + "/" + f);
    throw Exception("Handler kaputt");
  };
  EXPECT_NO_THROW(g().SetCell(2, 3, "4"));
  EXPECT_EQ(seen, std::vector<AnsiString>{"2/3/Stueck"});
  EXPECT_EQ(g().GetCell(2, 3), "4");
}

TEST_F(DataGridModel, BeforeSetcellSeesOnlyDecimalColumns) {
  MakeExchangeLayout(g());
  std::vector<AnsiString> seen;
  // The value is passed by reference and whatever the handler leaves in it is stored, so "1,5"
  // ends up as "[1,5]". It is called for deCurrency and deFloat columns; the deInteger column
  // Bezeichnung1 passes unseen.
  g().OnBeforeSetcell = [&](TObject*, int, int, AnsiString& v, const AnsiString& f) {
    seen.push_back(f);
    v = "[" + v + "]";
  };
  g().SetCell(g().ColumnIndexByFieldName("Einzelbetrag"), 1, "1,5");
  g().SetCell(g().ColumnIndexByFieldName("Stueck"), 1, "2");
  g().SetCell(g().ColumnIndexByFieldName("Bezeichnung1"), 1, "Glas");
  EXPECT_EQ(seen, (std::vector<AnsiString>{"Einzelbetrag", "Stueck"}));
  EXPECT_EQ(g().GetCell(g().ColumnIndexByFieldName("Einzelbetrag"), 1), "[1,5]");
  EXPECT_EQ(g().GetCell(g().ColumnIndexByFieldName("Bezeichnung1"), 1), "Glas");
}

// Rows 1..n: cell (1, r) holds "r<r>", a second line "long<r>", row r is r*2+17 high.
void FillRows(TDataGrid& g, int n) {
  // Column -2 addresses the long text of a row, which belongs to the second line, so this is
  // switched on before the texts are written.
  g.SetUseSecondLine(true);
  g.SetRowCount(n + 1);
  for (int r = 1; r <= n; ++r) {
    // Row 2 alone gets a kind, which lets the tests see whether the state travels with its row.
    g.SetCell(0, r, r == 2 ? "t" : "");
    g.SetCell(1, r, "r" + IntToStr(r));
    g.SetCell(-2, r, "long" + IntToStr(r));
    // Each row gets a height of its own, 19, 21, 23 and 25 for the first four, so a moved row can
    // be recognised by its height.
    g.SetRowHeights(r, 17 + 2 * r);
  }
}

// Reads one column from row 1 down, leaving out the title row 0. Column -2 gives the long texts.
std::vector<AnsiString> Column(TDataGrid& g, int col) {
  std::vector<AnsiString> v;
  for (int r = 1; r < g.RowCount(); ++r) v.push_back(g.GetCell(col, r));
  return v;
}

TEST_F(DataGridModel, InsertRowShiftsContentAndNeedsBothFlags) {
  FillRows(g(), 4);
  g().SetDataGridOptions(TDataGridOptions{dgoInsertRow});
  // With dgoInsertRow alone nothing is inserted: the count stays at the title row plus four.
  g().InsertRow(2, false);
  EXPECT_EQ(g().RowCount(), 5);

  g().SetDataGridOptions(TDataGridOptions{dgoInsertRow, dgoAppendRow});
  int before = 0, after = 0, setcells = 0;
  g().BeforeInsert = [&](TObject*) { ++before; };
  g().AfterInsert = [&](TObject*) { ++after; };
  // Column 1 becomes a decimal column, for which OnBeforeSetcell would fire on a normal write. The
  // count of 0 below shows that shifting the rows does not go through that event.
  g().Columns()->Items(1)->SetNumericKind(deFloat);
  g().OnBeforeSetcell = [&](TObject*, int, int, AnsiString&, const AnsiString&) { ++setcells; };
  g().SetCol(3);
  g().InsertRow(2, false);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(setcells, 0);
  EXPECT_EQ(g().RowCount(), 6);
  EXPECT_EQ(Column(g(), 1), (std::vector<AnsiString>{"r1", "", "r2", "r3", "r4"}));
  EXPECT_EQ(Column(g(), 0), (std::vector<AnsiString>{"", "", "t", "", ""}));
  EXPECT_EQ(Column(g(), -2), (std::vector<AnsiString>{"long1", "", "long2", "long3", "long4"}));
  // The new row has the default height 17, and the old heights move down with their rows: row 3
  // has the 21 of the former row 2, row 5 the 25 of the former row 4.
  EXPECT_EQ(g().RowHeights(2), 17);
  EXPECT_EQ(g().RowHeights(3), 21);
  EXPECT_EQ(g().RowHeights(5), 25);
  // The cursor goes to the inserted row and keeps its column 3.
  EXPECT_EQ(g().Row(), 2);
  EXPECT_EQ(g().Col(), 3);
  // Rows own their long text: changing one leaves the other.
  g().SetCell(-2, 3, "geaendert");
  EXPECT_EQ(g().GetCell(-2, 4), "long3");
  EXPECT_FALSE(g().Updating());
  EXPECT_EQ(g().Canvas()->LockCount(), 0);
}

TEST_F(DataGridModel, DeleteCurrentRowShiftsOrEmpties) {
  // The lists describe the rows left after the deletion, from row 1 on. The cursor ends on the row
  // above the deleted one, but never above row 1: deleting row 3 gives 2, deleting row 1 gives 1.
  // A sole row, or a row in a grid already at its minimum count, is emptied in place instead: its
  // texts go and its height returns to 17, but its state stays.
  struct Case {
    const char* name;
    int rows;
    int rowCountMin;
    int deleted;
    std::vector<AnsiString> cells, states;
    std::vector<int> heights;
    int cursorRow;
  } cases[] = {
      {"middle row", 4, 0, 3, {"r1", "r2", "r4"}, {"", "t", ""}, {19, 21, 25}, 2},
      {"first row", 4, 0, 1, {"r2", "r3", "r4"}, {"t", "", ""}, {21, 23, 25}, 1},
      {"last row", 4, 0, 4, {"r1", "r2", "r3"}, {"", "t", ""}, {19, 21, 23}, 3},
      {"only row keeps its state", 1, 0, 1, {""}, {"a"}, {17}, 1},
      {"at the minimum", 4, 5, 2, {"r1", "", "r3", "r4"}, {"", "t", "", ""}, {19, 17, 23, 25}, 1},
  };
  for (const Case& c : cases) {
    grid_ = std::make_unique<TDataGrid>(nullptr);
    FillRows(g(), c.rows);
    // Gives the sole row a state, since FillRows leaves row 1 without one and a kept state could
    // not be told from a cleared one.
    if (c.rows == 1) g().SetCell(0, 1, "a");
    // A minimum of 5 equals the present count with four rows and the title row, so it adds nothing
    // but prevents the removal.
    g().SetRowCountMin(c.rowCountMin);
    g().SetDataGridOptions(TDataGridOptions{dgoDeleteRow});
    int beforeDelete = 0;
    g().BeforeDelete = [&](TObject*) { ++beforeDelete; };
    g().DeleteCurrentRow(c.deleted, false);
    EXPECT_EQ(beforeDelete, 1) << c.name;
    EXPECT_EQ(Column(g(), 1), c.cells) << c.name;
    EXPECT_EQ(Column(g(), 0), c.states) << c.name;
    EXPECT_EQ(Column(g(), -2).size(), c.cells.size()) << c.name;
    std::vector<int> heights;
    for (int r = 1; r < g().RowCount(); ++r) heights.push_back(g().RowHeights(r));
    EXPECT_EQ(heights, c.heights) << c.name;
    EXPECT_EQ(g().Row(), c.cursorRow) << c.name;
    EXPECT_EQ(g().Canvas()->LockCount(), 0) << c.name;
  }
  // Without the option nothing happens.
  grid_ = std::make_unique<TDataGrid>(nullptr);
  FillRows(g(), 3);
  // FillRows sets no options, so dgoDeleteRow is missing and the call has to leave all three rows.
  g().DeleteCurrentRow(2, false);
  EXPECT_EQ(Column(g(), 1), (std::vector<AnsiString>{"r1", "r2", "r3"}));
}

TEST_F(DataGridModel, ClearLeavesOneEmptyRowAndEndsAnOuterBatch) {
  FillRows(g(), 4);
  g().Bookmarks().push_back(2);
  const int longTexts = g().LongTextCount();
  EXPECT_GT(longTexts, 0);
  // Clear is called inside an open batch and closes it itself, so there is no matching EndUpdate
  // below.
  g().BeginUpdate();
  EXPECT_TRUE(g().Clear());
  EXPECT_FALSE(g().Updating());
  // Two rows are the title row and one empty row, which is the smallest content the grid is left
  // with.
  EXPECT_EQ(g().RowCount(), 2);
  EXPECT_EQ(g().GetCell(1, 1), "");
  EXPECT_EQ(g().GetCell(-2, 1), "");
  EXPECT_EQ(g().RowHeights(1), 17);
  EXPECT_TRUE(g().Bookmarks().empty());
  EXPECT_EQ(g().LongTextCount(), 0);
  EXPECT_EQ(g().Canvas()->LockCount(), 0);
}

TEST_F(DataGridModel, ClearingRowsFreesTheirLongTextsAndForgetsCopies) {
  FillRows(g(), 4);
  ASSERT_EQ(g().LongTextCount(), 4);
  // A copy of row 3's long-text object elsewhere must not stay behind when it is freed.
  g().SetObjects(2, 1, g().RowLongText(3));
  // Clears from row 3 to the end, not row 3 alone: two of the four long texts are freed, while the
  // row count stays at 5.
  g().ClearRows(3);
  EXPECT_EQ(g().LongTextCount(), 2);
  EXPECT_EQ(g().Objects(2, 1), nullptr);
  EXPECT_EQ(Column(g(), 1), (std::vector<AnsiString>{"r1", "r2", "", ""}));
  EXPECT_EQ(Column(g(), -2), (std::vector<AnsiString>{"long1", "long2", "", ""}));
  EXPECT_EQ(g().RowCount(), 5);
  // Shrinking the grid frees the long texts of the rows that go, likewise.
  g().SetObjects(3, 1, g().RowLongText(2));
  // Only row 1 remains below the title row, so of the two long texts left, row 2's is freed and
  // the copy of it in cell (3, 1) must become null.
  g().SetRowCount(2);
  EXPECT_EQ(g().LongTextCount(), 1);
  EXPECT_EQ(g().Objects(3, 1), nullptr);
  EXPECT_EQ(g().GetCell(-2, 1), "long1");
}

// Runs every row operation and both stream directions on a grid without a parent. None of them may
// ask for the window handle, since that would create a window.
TEST_F(DataGridModel, AGridNeverShownMakesNoWindow) {
  auto* hidden = new TDataGrid(nullptr);
  std::unique_ptr<TDataGrid> keep(hidden);
  MakeExchangeLayout(*hidden);
  hidden->SetDataGridOptions(TDataGridOptions{dgoAppendRow, dgoInsertRow, dgoDeleteRow});
  hidden->SetCell(4, 1, "Glas");
  TMemoryStream s;
  EXPECT_TRUE(hidden->SaveToStream(&s, 0, 0));
  s.SetPosition(0);
  EXPECT_TRUE(hidden->LoadFromStream(&s, "", ""));
  hidden->InsertRow(1, true);
  hidden->AppendRow();
  hidden->DeleteCurrentRow(1, true);
  EXPECT_TRUE(hidden->Clear());
  hidden->EndUpdate(true);
  EXPECT_FALSE(hidden->HandleAllocated());

  // The caller owns the returned grid. It starts with painting suppressed and without a clip
  // picture, and ending an update does not create a window either.
  std::unique_ptr<TDataGrid> offscreen(TDataGrid::CreateOffscreen());
  EXPECT_TRUE(offscreen->Offscreen());
  EXPECT_TRUE(offscreen->PaintSuppressed());
  EXPECT_EQ(offscreen->ClipPicture(), nullptr);
  offscreen->SetCell(1, 1, "x");
  offscreen->EndUpdate(false);
  EXPECT_FALSE(offscreen->HandleAllocated());
  // A grid made for the screen has its clip picture from the resources.
  ASSERT_NE(g().ClipPicture(), nullptr);
  EXPECT_FALSE(g().ClipPicture()->Empty());
}

TEST_F(DataGridModel, SavedRowsComeBackIntoAnEmptyGridOfTheSameLayout) {
  MakeExchangeLayout(g());
  g().SetUseSecondLine(true);
  g().SetRowCount(3);
  // Column 9 is the currency column Einzelbetrag and gets a value with a decimal comma, "v9,5", to
  // show that it returns unchanged.
  for (int c = 0; c < g().ColCount(); ++c) g().SetCell(c, 1, "v" + IntToStr(c) + (c == 9 ? ",5" : ""));
  // The text holds each character that needs escaping: a quote is doubled, a percent sign becomes
  // "%%", and the line break becomes "%c%n". So the end of "50%" and the break after it read
  // "%%%c%n" in the stream.
  g().SetCell(4, 1, "Glas \"klar\" 50%\r\nzweite");
  g().SetCell(-2, 1, "Zeile A\r\nZeile B");
  g().SetCell(0, 2, "t");
  TMemoryStream saved;
  saved.WriteBuffer("xy", 2);  // the text starts at the stream's position
  ASSERT_TRUE(g().SaveToStream(&saved, 0, 0));
  // Drops the two bytes written beforehand, which shows that saving appends at the position and
  // leaves earlier content alone.
  const AnsiString text = StreamText(saved).substr(2);
  EXPECT_EQ(text.substr(0, 21), "\"@@DATADEF START@@\"\r\n");
  EXPECT_NE(text.find("\"Glas \"\"klar\"\" 50%%%c%nzweite\","), AnsiString::npos);

  TDataGrid other(nullptr);
  MakeExchangeLayout(other);
  // The receiving grid must use second lines too, or the long text of row 1 would be dropped on
  // loading.
  other.SetUseSecondLine(true);
  bool ok = false;
  LoadText(other, text, &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(other.RowCount(), 3);
  for (int r = 1; r < 3; ++r)
    for (int c = -2; c < g().ColCount(); ++c) {
      // Columns -2 and 0 upwards are compared; -1 is left out.
      if (c == -1) continue;
      EXPECT_EQ(other.GetCell(c, r), g().GetCell(c, r)) << c << "/" << r;
    }
  TMemoryStream again;
  ASSERT_TRUE(other.SaveToStream(&again, 0, 0));
  // Saving the loaded grid must give the same bytes, which also covers what the comparison of
  // cells cannot show, such as the field list and the line format.
  EXPECT_EQ(StreamText(again), text);
}

TEST_F(DataGridModel, SecondLinesLoadOnlyIntoGridsThatUseThem) {
  const AnsiString text =
      "\"@@DATADEF START@@\"\r\n\"TColumn-1\"\r\n\"TColumn-2\"\r\n\"SecondField\"\r\n\"@@DATADEF END@@\"\r\n"
      "\"TColumn-1\",\"TColumn-2\",\"SecondField\",\r\n\"\",\"Glas\",\"lang\",\r\n";
  g().SetColCount(2);
  // The stream does carry a SecondField value, but the grid does not use second lines yet, so it
  // is skipped while the other cells load normally. Loading again after switching them on brings
  // it in.
  LoadText(g(), text);
  EXPECT_EQ(g().GetCell(1, 1), "Glas");
  EXPECT_EQ(g().GetCell(-2, 1), "");
  g().SetUseSecondLine(true);
  LoadText(g(), text);
  EXPECT_EQ(g().GetCell(-2, 1), "lang");
}

TEST_F(DataGridModel, LoadingEmptiesLaterRowsAndReportsFailures) {
  g().SetColCount(2);
  // A stream begins with the field names between the two markers, one per line, followed by one
  // title line; the data rows come after that.
  const AnsiString header =
      "\"@@DATADEF START@@\"\r\n\"TColumn-1\"\r\n\"TColumn-2\"\r\n\"SecondField\"\r\n\"@@DATADEF END@@\"\r\n"
      "\"TColumn-1\",\"TColumn-2\",\"SecondField\",\r\n";
  // Fills five old rows and sets a bookmark before each case, so anything left over from before
  // the load would be seen.
  auto prepare = [&] {
    g().SetRowCount(6);
    for (int r = 1; r < 6; ++r) g().SetCell(1, r, "alt" + IntToStr(r));
    g().Bookmarks() = {3};
  };
  // An empty stream counts as success and leaves one empty row, whereas text without the marker
  // block fails with the same content. In the last case the limit is the header plus 9 bytes,
  // exactly the row "","a", with its line break: the first row is kept, the old rows are gone and
  // the answer is false.
  struct Case {
    const char* name;
    AnsiString text;
    size_t readLimit;  // bytes the stream gives before it fails
    bool ok;
    std::vector<AnsiString> cells;
  } cases[] = {
      {"two rows", header + "\"\",\"a\",\r\n\"\",\"b\",\r\n", 100000, true, {"a", "b"}},
      {"empty stream", "", 100000, true, {""}},
      {"no marker block", "\"x\",\"y\",\r\n\"\",\"a\",\r\n", 100000, false, {""}},
      {"stream fails after the first row",
       header + "\"\",\"a\",\r\n\"\",\"b\",\r\n",
       header.size() + 9,
       false,
       {"a"}},
  };
  for (const Case& c : cases) {
    prepare();
    int heights = 0;
    g().OnUserHeigth = [&](TObject*) { ++heights; };
    BrokenStream s(c.text, c.readLimit);
    const bool ok = g().LoadFromStream(&s, "eins", "zwei");
    // The handler refers to the local counter of this pass, so it is removed before that variable
    // goes away.
    g().OnUserHeigth = nullptr;
    EXPECT_EQ(ok, c.ok) << c.name;
    EXPECT_EQ(Column(g(), 1), c.cells) << c.name;
    EXPECT_TRUE(g().Bookmarks().empty()) << c.name;
    // Locks, editor and bookmarks must be in order after a failed load too, not just after a good
    // one.
    EXPECT_EQ(g().Canvas()->LockCount(), 0) << c.name;
    EXPECT_TRUE(g().EditorAllowed()) << c.name;
    EXPECT_GT(heights, 0) << c.name;
    EXPECT_EQ(g().HookText1(), "eins") << c.name;
    // A failed load is reported by its result alone, with no message, unlike a failed save.
    EXPECT_TRUE(messages_.empty()) << c.name;
  }
}

TEST_F(DataGridModel, SavingToAFullStreamShowsTheMessageAndAnswersFalse) {
  g().SetCell(1, 1, "x");
  // The limit of 30 lets the opening marker line of 21 bytes through but not the first field name
  // after it, so the save fails with the text half written.
  BrokenStream s("", 30);
  EXPECT_FALSE(g().SaveToStream(&s, 0, 0));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].substr(0, 23), "TDataGrid.SaveToStream ");
  // More than the 23 characters of the prefix means that a reason follows the method's name.
  EXPECT_GT(messages_[0].size(), 23u);
  // The batch opened for saving has to be closed on the failure path as well, or the grid would
  // stay locked.
  EXPECT_FALSE(g().Updating());
  EXPECT_EQ(g().Canvas()->LockCount(), 0);
}

TEST_F(DataGridModel, DecimalColumnsTakeTheSystemSeparatorOnLoading) {
  MakeExchangeLayout(g());
  const int amount = g().ColumnIndexByFieldName("Einzelbetrag");
  const int text = g().ColumnIndexByFieldName("Bezeichnung1");
  // Builds a stream with two of the sixteen fields. The values reach columns 9 and 4 through the
  // field names in the marker block, not through their position in the row.
  auto row = [&](const AnsiString& a, const AnsiString& t) {
    return AnsiString(
               "\"@@DATADEF START@@\"\r\n\"Einzelbetrag\"\r\n\"Bezeichnung1\"\r\n\"@@DATADEF "
               "END@@\"\r\n\"h\",\r\n\"") +
           a + "\",\"" + t + "\",\r\n";
  };
  // With a point as separator a comma in an amount is turned into a point. It is a plain
  // replacement, so "1.234,5" becomes "1.234.5" and the grouping point stays. With a comma as
  // separator a point is left as it is.
  struct Case {
    char separator;
    const char* sent;
    const char* amount;
  } cases[] = {
      {',', "12.50", "12.50"}, {',', "12,50", "12,50"}, {'.', "12,50", "12.50"}, {'.', "1.234,5", "1.234.5"}};
  for (const Case& c : cases) {
    DecimalSeparator = c.separator;
    LoadText(g(), row(c.sent, "Glas, klar"));
    EXPECT_EQ(g().GetCell(amount, 1), c.amount) << c.separator << " " << c.sent;
    // The text column keeps its comma whatever the separator, because it is not of a decimal kind.
    EXPECT_EQ(g().GetCell(text, 1), "Glas, klar") << c.separator;
  }
}

TEST_F(DataGridModel, MoneyRulesFormatTheAmountColumnsOfARealGrid) {
  MakeExchangeLayout(g());
  FormatAmountColumns(false, false, &g());
  TColumn* single = g().Columns()->Items(g().ColumnIndexByFieldName("Einzelbetrag"));
  TColumn* sum = g().Columns()->Items(g().ColumnIndexByFieldName("SummeBetrag"));
  TColumn* count = g().Columns()->Items(g().ColumnIndexByFieldName("Stueck"));
  EXPECT_FALSE(single->DisplayMask().empty());
  EXPECT_FALSE(sum->DisplayMask().empty());
  EXPECT_FALSE(single->EditMask().empty());
  // The red is written to the title's own font, so it counts as stored. The count column is
  // decimal too, but no amount column, and so gets neither a mask nor a title font of its own.
  EXPECT_EQ(single->Title()->Font()->Color(), clRed);
  EXPECT_TRUE(single->Title()->FontStored());
  EXPECT_TRUE(count->DisplayMask().empty());
  EXPECT_FALSE(count->Title()->FontStored());
  FormatAmountColumns(false, true, &g());
  // The call can be repeated with other flags on the same grid; the new colour replaces the
  // earlier one.
  EXPECT_EQ(single->Title()->Font()->Color(), clBlack);
}

// ---- Pure rules ----------------------------------------------------------------------------------

TEST(DataGridRules, DisplayTextFormatsByKindAndFormat) {
  // These tests run without the fixture, so the global separator is saved and restored by hand.
  // The checks inside do not stop the test, so the restore is reached after a failed one too.
  char keep = DecimalSeparator;
  DecimalSeparator = ',';
  // An empty kind and "d" are formatted by the mask; "t" is formatted when forced; "a" stays as
  // typed even then. Text that is no number shows as zero, "abc" as "0,00", but a blank stays
  // blank and a text that is no date is shown unchanged. An empty mask leaves the number alone.
  struct Case {
    const char* text;
    const char* kind;
    TColumnFormat format;
    const char* mask;
    bool force;
    const char* shown;
  } cases[] = {
      {"3,5", "", cfNumber, "0.00", false, "3,50"},
      {" 3,5 ", "d", cfNumber, "0.00", false, "3,50"},
      {"3,5", "*", cfcombo, "0.0", false, "3,5"},
      {"abc", "", cfNumber, "0.00", false, "0,00"},
      {"3,5", "t", cfNumber, "0.00", false, "3,5"},
      {"3,5", "t", cfNumber, "0.00", true, "3,50"},
      {"3,5", "a", cfNumber, "0.00", true, "3,5"},
      {"3,5", "-", cfNumber, "0.00", false, "3,5"},
      {"3,5", "", cfNumber, "", false, "3,5"},
      {"   ", "", cfNumber, "0.00", false, ""},
      {"kein Datum", "", cfDate, "dd.mm.yyyy", false, "kein Datum"},
      {"24.12.2026", "", cfDate, "yyyy-mm-dd", false, "2026-12-24"},
      {"Glas", "", cfString, "0.00", false, "Glas"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DisplayText(c.text, c.kind, c.format, c.mask, c.force), c.shown)
        << c.text << " kind '" << c.kind << "' mask " << c.mask;
  DecimalSeparator = keep;
}

TEST(DataGridRules, DragTextsAndTheNumberEditorsOpeningText) {
  // The picture text starts with four blanks. A position number gets "Pos." before it, the text is
  // trimmed, and with neither of them a fixed word is shown.
  EXPECT_EQ(RowDragPictureText(RowDragLabel("12", "Glas")), "    Pos.12 Glas");
  EXPECT_EQ(RowDragPictureText(RowDragLabel("", "")), "    Verschieben..");
  EXPECT_EQ(RowDragPictureText(RowDragLabel("", " Glas ")), "    Glas");
  EXPECT_EQ(RowDragPictureText(RowDragLabel("7", "")), "    Pos.7");
  char keep = DecimalSeparator;
  DecimalSeparator = ',';
  EXPECT_EQ(NumberEditorText("3,5", "0.00"), "3,50");
  // The editor opens with a number in any case: unreadable and empty text both become zero in the
  // column's mask, unlike the display, which leaves a blank cell blank.
  EXPECT_EQ(NumberEditorText("x", "0.00"), "0,00");
  EXPECT_EQ(NumberEditorText("", "0.0"), "0,0");
  DecimalSeparator = keep;
}

TEST(DataGridRules, EditorChoiceByKindFormatAndReadOnly) {
  using _sgrids::iekChoice;
  using _sgrids::iekCombo;
  using _sgrids::iekFloat;
  using _sgrids::iekGrid;
  // The row kind is decided before the column format: "t", "a", "-" and "\x81" get the choice
  // editor even in a number column, and "*" gets the grid editor. Kinds "a" and "\x81" ignore a
  // read-only column, but a locked "-" row is read-only. Number editors take 13 characters for
  // currency and float and 4 for integers. The drop-down shows one row more than its items, at
  // most 25: 3 items give 4 and 40 give 25. The button needs buttonExists and never appears with
  // the choice editor.
  struct Case {
    const char* kind;
    TColumnFormat format;
    TEditDataType_ numeric;
    bool columnReadOnly, locked, buttonExists;
    int pickItems;
    TInplaceEditorKind editor;
    const char* hint;
    bool readOnly;
    int maxLength, dropDownRows;
    bool button;
  } cases[] = {
      {"", cfString, deCurrency, false, false, true, 0, iekChoice, "Beliebige Daten", false, 0, 0, false},
      {"", cfNumber, deCurrency, false, false, true, 0, iekFloat, "Numerische Daten", false, 13, 0, true},
      {"d", cfNumber, deInteger, false, false, false, 0, iekFloat, "Numerische Daten", false, 4, 0, false},
      {"", cfNumber, deFloat, true, false, true, 0, iekFloat, "Numerische Daten", true, 13, 0, true},
      {"t", cfNumber, deCurrency, true, false, true, 0, iekChoice, "Beliebige Daten", true, 0, 0, false},
      {"a", cfNumber, deCurrency, true, false, true, 0, iekChoice, "Beliebige Daten", false, 0, 0, false},
      {"\x81", cfcombo, deCurrency, true, false, true, 3, iekChoice, "Beliebige Daten", false, 0, 0, false},
      {"-", cfdblocate, deCurrency, false, true, true, 0, iekChoice, "Beliebige Daten", true, 0, 0, false},
      {"*", cfdblocate, deCurrency, false, false, true, 0, iekGrid, "F2 F3", false, 0, 0, true},
      {"", cfcombo, deCurrency, false, false, true, 40, iekCombo, "F2", false, 0, 25, true},
      {"", cfcombo, deCurrency, false, false, false, 3, iekCombo, "F2", false, 0, 4, false},
      {"", cfDate, deCurrency, true, false, true, 0, iekChoice, "Beliebige Daten", true, 0, 0, false},
      {"", cfcheck, deCurrency, false, true, true, 0, iekChoice, "Beliebige Daten", true, 0, 0, false},
  };
  for (const Case& c : cases) {
    // The choice is a function of its arguments alone, so no grid is needed and the cases cannot
    // affect one another.
    TEditorChoice got =
        ChooseEditorFor(c.kind, c.format, c.numeric, c.columnReadOnly, c.locked, c.buttonExists, c.pickItems);
    const std::string what = std::string("kind '") + c.kind + "' format " + std::to_string(c.format);
    EXPECT_EQ(got.Kind, c.editor) << what;
    EXPECT_EQ(got.Hint, c.hint) << what;
    EXPECT_EQ(got.ReadOnly, c.readOnly) << what;
    EXPECT_EQ(got.MaxLength, c.maxLength) << what;
    EXPECT_EQ(got.DropDownRows, c.dropDownRows) << what;
    EXPECT_EQ(got.ButtonShown, c.button) << what;
  }
}

}  // namespace
}  // namespace DataGrid
