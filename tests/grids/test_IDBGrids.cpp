// The data-aware grid: its pure rules (options, frozen columns, font scaling, rebuild widths),
// its columns, and, on real windows with a real SQLite table, editing by keyboard, leaving
// the grid, marks, the input gate, the column limit and the registry entries.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/IniTestSupport.h"
#include "grids/IDBGrids.h"
#include "grids/UDBClipPopup.h"
#include "platform/db/AdsTable.h"
#include "platform/db/MemTable.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VclTestSupport.h"
#include "platform/win/Locale.h"

namespace IDBGrids {
namespace {

using vcltest::Pump;

// ---- Pure rules -----------------------------------------------------------------------------------

TEST(DBGridOptions, Normalisation) {
  // NormalizeOptions gets in, returns the set expected in stored, and fills a TGridOptions through
  // its second argument, which is expected to equal base.
  struct Case {
    const char* name;
    TDBGridOptions in, stored;
    TGridOptions base;
  };
  // The two results can differ on purpose. With dgHighlightRow and dgRowSelect, the stored set
  // loses dgRowSelect, yet base still carries goRowSelect. With dgFlatButtons both line options
  // stay stored, but base gets goVertLine and goHorzLine without their goFixed counterparts.
  const std::vector<Case> cases{
      {"row select drops editing",
       {dgRowSelect, dgEditing, dgAlwaysShowEditor},
       {dgRowSelect},
       {goRowSelect}},
      {"multi-select drops the marker", {dgMultiSelect, dgMarker}, {dgMultiSelect}, {}},
      {"row sizing implies user height", {dgRowSizing}, {dgRowSizing, dgUserRowHeight}, {goRowSizing}},
      {"highlight keeps whole-row selection below",
       {dgHighlightRow, dgRowSelect},
       {dgHighlightRow},
       {goRowSelect}},
      {"lines and sizing",
       {dgColLines, dgRowLines, dgColumnResize, dgTabs, dgEditing},
       {dgColLines, dgRowLines, dgColumnResize, dgTabs, dgEditing},
       {goFixedVertLine, goVertLine, goFixedHorzLine, goHorzLine, goColSizing, goColMoving, goTabs,
        goEditing}},
      {"flat buttons drop the fixed lines",
       {dgColLines, dgRowLines, dgFlatButtons},
       {dgColLines, dgRowLines, dgFlatButtons},
       {goVertLine, goHorzLine}},
  };
  for (const Case& c : cases) {
    // A fresh, empty set per case, so no bit from the case before can show up in the comparison.
    TGridOptions base;
    EXPECT_EQ(NormalizeOptions(c.in, base).Bits(), c.stored.Bits()) << c.name;
    EXPECT_EQ(base.Bits(), c.base.Bits()) << c.name;
  }
}

TEST(DBGridOptions, DefaultsFollowTheSystemLanguage) {
  EXPECT_EQ(kDefaultOptions.Bits(), 3325u);
  // The language source is global state, so the test has to put it back with nullptr at the end,
  // or later tests would see the German answer. Korean gives 3327 against 3325, a difference of 2,
  // which is one more option bit.
  SetSystemDefaultLangIDSource([] { return static_cast<LANGID>(MAKELANGID(LANG_KOREAN, SUBLANG_DEFAULT)); });
  EXPECT_EQ(DefaultOptions().Bits(), 3327u);
  SetSystemDefaultLangIDSource([] { return static_cast<LANGID>(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)); });
  EXPECT_EQ(DefaultOptions().Bits(), 3325u);
  SetSystemDefaultLangIDSource(nullptr);
}

TEST(DBGridRules, FrozenFixedColumns) {
  struct Case {
    int requested, offset, colCount, fixed;
  };
  // The results fit a negative request counted as 0, plus the offset, capped at colCount - 1 so
  // that one column can still scroll. For {5, 1, 4} that is 5 + 1 = 6, cut to 3; for {-3, 1, 4} it
  // is 0 + 1 = 1.
  const std::vector<Case> cases{{5, 1, 4, 3}, {1, 1, 4, 2}, {0, 2, 5, 2}, {-3, 1, 4, 1}, {2, 0, 3, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(FrozenFixedCols(c.requested, c.offset, c.colCount), c.fixed) << c.requested << "/" << c.offset;
}

TEST(DBGridRules, AdjustGridTexts) {
  struct Case {
    const char* text;
    bool ok;
    int size;
    long double factor;
  };
  // A text needs both a whole size and a factor, parted by blanks. The factor may use a decimal
  // comma, and blanks around the text do no harm.
  const std::vector<Case> cases{{"8 1,5", true, 8, 1.5L}, {" 10  2 ", true, 10, 2}, {"8", false, 0, 0},
                                {"8 ", false, 0, 0},      {"x 1,5", false, 0, 0},   {"8 x", false, 0, 0},
                                {"", false, 0, 0}};
  for (const Case& c : cases) {
    int size = -1;
    long double factor = -1;
    EXPECT_EQ(ParseAdjustGrid(c.text, size, factor), c.ok) << c.text;
    // The outputs are compared for accepted texts alone; what they hold after a refusal is left
    // open here.
    if (c.ok) {
      EXPECT_EQ(size, c.size) << c.text;
      EXPECT_EQ(factor, c.factor) << c.text;
    }
  }
  struct SizeCase {
    int size;
    long double factor;
    int ppi, expected;
  };
  // At 96 ppi the size is multiplied by the factor, 8 * 1.5 = 12, and a higher resolution does not
  // reduce it. The 72 ppi rows fit scaling by 96/72 and cutting the fraction before the factor
  // applies: 8 becomes 10, then 15, and 10 becomes 13. A factor of 0.5 leaves 8 as it is.
  const std::vector<SizeCase> sizes{
      {8, 1.5L, 96, 12}, {8, 1.5L, 120, 12}, {8, 1.5L, 72, 15}, {8, 0.5L, 96, 8}, {10, 1, 72, 13}};
  for (const SizeCase& s : sizes)
    EXPECT_EQ(AdjustedFontSize(s.size, s.factor, s.ppi), s.expected) << s.size << " at " << s.ppi;
}

TEST(DBGridRules, RebuildWidthTexts) {
  auto width = [](const AnsiString& t) { return static_cast<int>(t.size()) * 7; };
  struct Case {
    const char* text;
    int expected;
  };
  // A positive number is a percentage of the 400 pixels, so 25 gives 100. A negative one is a
  // width in pixels, so -40 gives 40. Other text is measured, so abc gives 3 * 7 = 21, and an
  // empty text gives -1.
  const std::vector<Case> cases{{"25", 100}, {"-40", 40}, {"abc", 21}, {"", -1}, {"100", 400}};
  for (const Case& c : cases) EXPECT_EQ(RebuildColumnWidth(c.text, 400, width), c.expected) << c.text;
}

// ---- The grid on a table --------------------------------------------------------------------------

// Three fields, five records.
void FillArticles(TDataSet& t) {
  // Tests address these records by position as well as by key: record i has ARTN A-(i+1), so a
  // change of order or number breaks expectations further down.
  const char* rows[][3] = {{"A-1", "Floatglas", "10"},
                           {"A-2", "Spiegel", "20"},
                           {"A-3", "VSG", "30"},
                           {"A-4", "Ornament", "40"},
                           {"A-5", "Drahtglas", "50"}};
  for (auto& r : rows) {
    t.Append();
    t.FieldByName("ARTN")->SetAsString(r[0]);
    t.FieldByName("BZK")->SetAsString(r[1]);
    t.FieldByName("MENGE")->SetAsString(r[2]);
    t.Post();
  }
  t.First();
}

// Fixture with a real form, a grid and an edit beside it, over a fresh Artikel table. The grid
// starts without a data source, so a test can set options or events first and then call Attach,
// which builds the columns.
class DBGridWindow : public testing::Test {
 protected:
  void SetUp() override {
    conn_.SetConnectPath(folder_.Root().string());
    conn_.CreateDatabase();
    conn_.Connect();
    {
      // The table that creates and fills the file lives in this inner scope, so it is gone before
      // table_ opens the same file.
      TAdsTable maker(nullptr);
      maker.SetAdsConnection(&conn_);
      maker.SetTableName("Artikel.ADT");
      maker.FieldDefs().Add("ARTN", ftString, 20);
      maker.FieldDefs().Add("BZK", ftString, 40);
      maker.FieldDefs().Add("MENGE", ftInteger);
      maker.CreateTable();
      maker.Open();
      FillArticles(maker);
    }
    table_ = new TAdsTable(nullptr);
    table_->SetAdsConnection(&conn_);
    table_->SetTableName("Artikel.ADT");
    table_->Open();
    source_ = new TDataSource(nullptr);
    source_->SetDataSet(table_);
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(30, 30, 520, 320);
    // The form owns the grid and the edit, so deleting the form frees both. The table and the data
    // source have no owner and are deleted by hand in TearDown.
    grid_ = new TI_DBGrid(form_);
    grid_->SetParent(form_);
    grid_->SetBounds(0, 0, 400, 200);
    other_ = new TEdit(form_);
    other_->SetParent(form_);
    // Placed right of the 400 pixel wide grid, so the edit can take the focus away from it without
    // covering any cell.
    other_->SetBounds(410, 10, 100, 24);
    form_->Show();
    Pump();
    // An error inside a message handler fails the test instead of waiting in a message box.
    Application->OnException = [](TObject*, const std::exception& e) { ADD_FAILURE() << e.what(); };
  }
  void TearDown() override {
    Application->OnException = nullptr;
    // The form goes first, because its grid still points to source_, which in turn points to
    // table_. Pump then handles messages left in the queue before those two are deleted.
    delete form_;
    Pump();
    delete source_;
    delete table_;
  }
  void Attach() {
    grid_->SetDataSource(source_);
    // Keys sent by the tests go to the focused window, so the grid takes the focus here. Pump lets
    // posted layout work finish before a test looks at the result.
    grid_->SetFocus();
    Pump();
  }
  // The texts a fresh look at the file gives for a field, in stored order.
  std::vector<std::string> Stored(const char* field) {
    // A second table on the same connection has its own cursor and no filter. It therefore sees
    // posted records rather than the edit buffer of table_, and it leaves the position of table_
    // alone.
    TAdsTable reader(nullptr);
    reader.SetAdsConnection(&conn_);
    reader.SetTableName("Artikel.ADT");
    reader.Open();
    std::vector<std::string> out;
    for (reader.First(); !reader.Eof(); reader.Next()) out.push_back(reader.FieldByName(field)->AsString());
    return out;
  }
  // Key vk with the modifier key held down (0: none).
  void Chord(WORD modifier, WORD vk) {
    // One INPUT serves for both press and release: the release sends the same key with
    // KEYEVENTF_KEYUP added. Without it the modifier would stay down for all later input.
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = modifier;
    if (modifier) SendInput(1, &in, sizeof(in));
    vcltest::SendKey(vk);
    in.ki.dwFlags = KEYEVENTF_KEYUP;
    if (modifier) SendInput(1, &in, sizeof(in));
    Pump();
  }
  void Type(const std::string& s) {
    for (char ch : s) {
      // VkKeyScanW returns the virtual key in the low byte and the shift state in the high byte,
      // where 0x100 means Shift. For 'N' that is Shift plus the N key. Ctrl and Alt bits are
      // ignored, so characters that need them on the current keyboard layout cannot be typed this
      // way.
      const SHORT vk = VkKeyScanW(static_cast<wchar_t>(ch));
      Chord(vk & 0x100 ? VK_SHIFT : 0, vk & 0xFF);
    }
  }
  void Key(WORD vk) {
    vcltest::SendKey(vk);
    Pump();
  }
  // col and row are grid coordinates that include the indicator column and the title row. With
  // both shown, (2, 4) is the second field of the fourth record.
  TPoint CellCenter(int col, int row) {
    TRect r = grid_->CellRect(col, row);
    return grid_->ClientToScreen(Point((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }

  // Members are destroyed in reverse order, so the connection goes before the folder that holds
  // its database files.
  initest::TempFolder folder_;
  TAdsConnection conn_{nullptr};
  TAdsTable* table_ = nullptr;
  TDataSource* source_ = nullptr;
  TForm* form_ = nullptr;
  TI_DBGrid* grid_ = nullptr;
  TEdit* other_ = nullptr;
};

TEST_F(DBGridWindow, LayoutFollowsTheFields) {
  Attach();
  ASSERT_EQ(grid_->Columns()->Count(), 3);
  EXPECT_EQ(grid_->IndicatorOffset(), 1);
  // Three field columns plus the indicator column; the rows likewise are one title row plus five
  // records.
  EXPECT_EQ(grid_->ColCount(), 4);
  EXPECT_EQ(grid_->ColWidths(0), kIndicatorWidth);
  EXPECT_EQ(grid_->RowCount(), 1 + 5);
  EXPECT_EQ(grid_->Columns()->Items(1)->Title()->Caption(), "BZK");
  // The current record is the first data row; moving the table moves the row.
  EXPECT_EQ(grid_->Row(), 1);
  table_->MoveBy(2);
  Pump();
  EXPECT_EQ(grid_->Row(), 3);
}

TEST_F(DBGridWindow, FrozenColumnsKeepOneScrollable) {
  grid_->SetFrozenCols(5);
  EXPECT_EQ(grid_->FrozenCols(), 5);  // kept while the link is inactive
  Attach();
  // The request of 5 is cut once columns exist. Of 4 grid columns at most 3 may be fixed, and one
  // of those is the indicator, which leaves 2 frozen.
  EXPECT_EQ(grid_->FrozenCols(), 2);
  EXPECT_EQ(grid_->FixedCols(), 3);
  grid_->SetFrozenCols(1);
  EXPECT_EQ(grid_->FrozenCols(), 1);
  // Grid column 1 is the frozen one and is skipped by Tab; column 2 is the first that scrolls.
  EXPECT_FALSE(grid_->TabStops(1));
  EXPECT_TRUE(grid_->TabStops(2));
}

TEST_F(DBGridWindow, ColumnWidthRules) {
  Attach();
  TColumn* c = grid_->Columns()->Items(1);
  c->SetWidth(90);
  EXPECT_EQ(c->Width(), 90);
  // Column item 1 is grid column 2, because the indicator takes grid column 0.
  EXPECT_EQ(grid_->ColWidths(2), 90);
  // Zero and negative widths are ignored, so the 90 stays.
  c->SetWidth(0);
  c->SetWidth(-1);
  EXPECT_EQ(c->Width(), 90);
  c->SetVisible(false);
  // A hidden column reports -1 while column lines are on and 0 when they are off. Its own width is
  // kept aside and comes back as 90 when it is shown again.
  EXPECT_EQ(c->Width(), -1);
  grid_->SetOptions(grid_->Options() - TDBGridOptions{dgColLines});
  EXPECT_EQ(c->Width(), 0);
  c->SetVisible(true);
  EXPECT_EQ(c->Width(), 90);
  // A default width is measured: wider for a wider field.
  EXPECT_GT(grid_->Columns()->Items(1)->DefaultWidth(), grid_->Columns()->Items(2)->DefaultWidth());
}

TEST_F(DBGridWindow, RebuildEventPicksColumnsAndWidths) {
  // Set before Attach, since attaching is what builds the columns and asks this event. The width
  // text "hide" drops ARTN, an empty caption drops MENGE, and "-40" gives BZK 40 pixels, so a
  // single column is left.
  grid_->Columns()->OnRebuildColumn = [](TField* f, TCallBackRebuildColRC& info) {
    if (f->FieldName() == "ARTN") info.Width = "hide";
    if (f->FieldName() == "BZK") {
      info.Caption = "Bezeichnung";
      info.Width = "-40";
    }
    if (f->FieldName() == "MENGE") info.Caption = "";
  };
  Attach();
  ASSERT_EQ(grid_->Columns()->Count(), 1);
  EXPECT_EQ(grid_->Columns()->Items(0)->FieldName(), "BZK");
  EXPECT_EQ(grid_->Columns()->Items(0)->Title()->Caption(), "Bezeichnung");
  EXPECT_EQ(grid_->Columns()->Items(0)->Width(), 40);
}

TEST_F(DBGridWindow, AdjustGridScalesFontsAndRowHeight) {
  Attach();
  const int before = grid_->Columns()->Items(0)->Font()->Size();
  // Neither this text nor the lone size below it can be read as size and factor, so the fonts must
  // stay untouched.
  grid_->SetAdjustGrid("zwölf");
  EXPECT_EQ(grid_->Columns()->Items(0)->Font()->Size(), before);
  grid_->SetAdjustGrid("8");
  EXPECT_EQ(grid_->Columns()->Items(0)->Font()->Size(), before);
  grid_->SetAdjustGrid("8 1,5");
  // The expected size comes from the same rule function with the real screen resolution, so the
  // test holds on displays of different density.
  const int z = AdjustedFontSize(8, 1.5L, Screen->PixelsPerInch());
  EXPECT_EQ(grid_->TitleFont()->Size(), z);
  for (int i = 0; i < grid_->Columns()->Count(); ++i) {
    EXPECT_EQ(grid_->Columns()->Items(i)->Font()->Size(), z);
    EXPECT_EQ(grid_->Columns()->Items(i)->Title()->Font()->Size(), z);
  }
  EXPECT_TRUE(grid_->Options().Contains(dgUserRowHeight));
  // The row height is measured at the unscaled size 8 in the column's font, not at the scaled
  // size. A text height of 13, for example, gives 1.6 * 13 = 20.8, rounded up to 21.
  TBitmap b(1, 1);
  b.Canvas()->SetFont(*grid_->Columns()->Items(0)->Font());
  b.Canvas()->Font()->SetSize(8);
  EXPECT_EQ(grid_->DefaultRowHeight(), static_cast<int>(std::ceil(1.6 * b.Canvas()->TextHeight("Wg"))));
  // A font name for all fonts keeps the scaling.
  grid_->SetGlobalFontName("Tahoma");
  EXPECT_EQ(grid_->Columns()->Items(2)->Font()->Name(), "Tahoma");
  EXPECT_EQ(grid_->Columns()->Items(2)->Font()->Size(), z);
}

TEST_F(DBGridWindow, LayoutLockRebuildsOnceAtTheOutermostEnd) {
  Attach();
  int after = 0;
  grid_->OnAfterEndLayout = [&](TObject*) { ++after; };
  // Attach has already rebuilt the layout, so the counts below are taken relative to this value.
  const int rebuilt = grid_->RebuildCount();
  grid_->BeginLayout();
  grid_->BeginLayout();
  grid_->SetOptions(grid_->Options() - TDBGridOptions{dgIndicator});
  grid_->Columns()->Items(0)->Title()->SetCaption("Nummer");
  // Ends the inner lock. The outer one still holds, so the option and caption changes stay pending
  // and the event does not fire.
  grid_->EndLayout();
  EXPECT_EQ(grid_->RebuildCount(), rebuilt);
  EXPECT_EQ(after, 0);
  grid_->EndLayout();
  EXPECT_EQ(grid_->RebuildCount(), rebuilt + 1);
  EXPECT_EQ(after, 1);
  Pump();  // the posted request finds nothing left to do
  EXPECT_EQ(grid_->RebuildCount(), rebuilt + 1);
  EXPECT_EQ(grid_->IndicatorOffset(), 0);
}

TEST_F(DBGridWindow, OpeningAWideTableChangesTheScrollBarsOnce) {
  TAdsTable wide(nullptr);
  wide.SetAdsConnection(&conn_);
  wide.SetTableName("Breit.ADT");
  // Nine fields, so the widths set below add up to 9 * 20 = 180 pixels, which fits into 400, or 9
  // * 80 = 720, which does not.
  for (int i = 1; i <= 9; ++i) wide.FieldDefs().Add("F" + std::to_string(i), ftInteger);
  wide.CreateTable();
  TDataSource source(nullptr);
  source.SetDataSet(&wide);
  grid_->SetDataSource(&source);
  Pump();
  // Nine columns of the default width would not fit the 400 pixels; the widths each column
  // gets decide whether the horizontal bar shows.
  struct Case {
    const char* width;
    bool bar;
    int frameChanges;
  } cases[] = {{"-20", false, 0}, {"-80", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    wide.Close();
    Pump();
    grid_->Columns()->OnRebuildColumn = [&](TField*, TCallBackRebuildColRC& info) { info.Width = c.width; };
    ASSERT_EQ(GetWindowLongW(grid_->Handle(), GWL_STYLE) & WS_HSCROLL, 0)
        << "a closed table shows no columns";
    // Counting starts after the closed grid has settled, and there is no Pump between Open and the
    // check. The scroll bar must therefore reach its final state within Open, with no change when
    // it stays hidden and a single one when it appears.
    vcltest::FrameChanges changes(grid_->Handle());
    wide.Open();
    EXPECT_EQ(changes.Count(), c.frameChanges);
    EXPECT_EQ((GetWindowLongW(grid_->Handle(), GWL_STYLE) & WS_HSCROLL) != 0, c.bar);
    EXPECT_EQ(grid_->ColWidths(1), -std::stoi(c.width));
  }
  // The source and the table are locals, while the grid lives on until TearDown, so it has to let
  // go of them here.
  grid_->SetDataSource(nullptr);
}

TEST_F(DBGridWindow, TypingAndEnterReachTheTable) {
  Attach();
  // Selects BZK; the move that follows makes A-2 current, which is index 1 in what Stored returns.
  grid_->SetSelectedIndex(1);
  table_->MoveBy(1);
  Pump();
  Type("Neu");
  Key(VK_RETURN);
  EXPECT_EQ(table_->State(), dsBrowse);
  EXPECT_EQ(Stored("BZK")[1], "Neu");
  // Esc throws away what was typed.
  Type("Weg");
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  EXPECT_EQ(table_->State(), dsBrowse);
  EXPECT_EQ(Stored("BZK")[1], "Neu");
  // Checks the open table besides the file, so an edit left over in its buffer would be noticed.
  EXPECT_EQ(table_->FieldByName("BZK")->AsString(), "Neu");
}

// The list editor on a record's BZK cell, opened by a click and F2.
class DBGridListEditor : public DBGridWindow {
 protected:
  // record counts from 0, and the added 1 skips the title row. The click makes the record current
  // and selects BZK, then F2 opens the editor on that cell. The result is null if the grid's
  // editor is of another type, so callers check it first.
  TDBGridInplaceEdit* OpenEditor(int record = 1) {
    if (!grid_->DataSource()) Attach();
    vcltest::MouseClickAt(CellCenter(2, 1 + record));
    Pump();
    Key(VK_F2);
    auto* editor = dynamic_cast<TDBGridInplaceEdit*>(grid_->InplaceEditor());
    if (editor) EXPECT_TRUE(editor->EditorVisible());
    return editor;
  }
  TPoint ButtonCenter(TDBGridInplaceEdit* editor) {
    const TRect r = editor->ButtonRect();
    return editor->ClientToScreen(Point((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }
};

TEST_F(DBGridListEditor, PickListChoiceReachesTheTable) {
  struct Case {
    const char* how;
    std::function<void(TDBGridInplaceEdit*)> choose;
    std::string stored;
  };
  // Case i edits record i and there are five records, so a sixth case would need another article.
  // None of the original BZK texts is in the pick list, so an opened list starts without a
  // selected item.
  const std::vector<Case> cases = {
      {"button and click on the second item",
       [this](TDBGridInplaceEdit* e) {
         vcltest::MouseClickAt(ButtonCenter(e));
         Pump();
         TCustomListBox* list = e->PickList();
         EXPECT_TRUE(IsWindowVisible(list->Handle()));
         // One and a half item heights down is the middle of the second item.
         const int h = list->ItemHeight();
         vcltest::MouseClickAt(list->ClientToScreen(Point(10, h + h / 2)));
         Pump();
       },
       "Rahmen"},
      {"Alt+Down, Down twice, Enter",
       [this](TDBGridInplaceEdit*) {
         // Alt+Down opens the list, the first Down reaches Glas and the second Rahmen. Enter here
         // takes the choice and closes the list; the Enter after choose posts the record.
         Chord(VK_MENU, VK_DOWN);
         Key(VK_DOWN);
         Key(VK_DOWN);
         Key(VK_RETURN);
       },
       "Rahmen"},
      {"F4, Down, F4",
       [this](TDBGridInplaceEdit*) {
         Key(VK_F4);
         Key(VK_DOWN);
         Key(VK_F4);
       },
       "Glas"},
      {"typed in the open list",
       [this](TDBGridInplaceEdit* e) {
         Key(VK_F4);
         // An ASSERT inside a lambda leaves just the lambda, so the checks after choose still run.
         ASSERT_TRUE(e->ListVisible());
         Type("spr");
         Key(VK_F4);
       },
       "Sprosse"},
      {"a double click steps to the next item, twice two",
       [this](TDBGridInplaceEdit* e) {
         const TPoint p = e->ClientToScreen(Point(8, e->Height() / 2));
         for (int i = 0; i < 2; ++i) {
           // Two clicks on the same spot make one double click. The text Drahtglas is not in the
           // list, so the first pair gives Glas and the second Rahmen.
           vcltest::MouseClickAt(p);
           vcltest::MouseClickAt(p);
           Pump();
           // Apart in time: the next pair is a double click of its own.
           Sleep(GetDoubleClickTime() + 50);
         }
       },
       "Rahmen"},
  };
  Attach();
  grid_->Columns()->Items(1)->PickList()->SetText("Glas\nRahmen\nSprosse");
  // Each way on a record of its own.
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.how);
    TDBGridInplaceEdit* editor = OpenEditor(static_cast<int>(i));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->EditStyle(), esPickList);
    EXPECT_NE(dynamic_cast<TPopupListbox*>(editor->PickList()), nullptr);
    c.choose(editor);
    EXPECT_FALSE(editor->ListVisible());
    EXPECT_EQ(editor->GetText(), c.stored);
    // Enter posts the cell.
    Key(VK_RETURN);
    EXPECT_EQ(table_->State(), dsBrowse);
    EXPECT_EQ(Stored("BZK")[i], c.stored);
  }
}

TEST(DBGridPickList, PrefixSearchRestartsAfterAPause) {
  TPopupListbox list(nullptr);
  TStringList items;
  items.SetText("Glas\nRahmen\nSprosse\nSpiegel");
  list.Items()->Assign(&items);
  struct Step {
    char key;
    DWORD time;
    int index;
  };
  // Case-insensitive prefixes; two seconds without a key start a new text.
  const std::vector<Step> steps{{'s', 1000, 2}, {'P', 1500, 2},  {'i', 3499, 3},
                                {'r', 5499, 1}, {'x', 5600, -1}, {'g', 8000, 0}};
  for (const Step& s : steps) EXPECT_EQ(list.SearchIndex(s.key, s.time), s.index) << s.key << "@" << s.time;
}

TEST_F(DBGridListEditor, EditStyleOfTheColumn) {
  struct Case {
    TColumnButtonStyle button;
    bool pickList, readOnly;
    TEditStyle style;
  };
  // An automatic button shows the list if there are items and the column can be edited. An
  // ellipsis button wins over a filled list, and cbsNone suppresses it.
  const Case cases[] = {
      {cbsAuto, false, false, esSimple},      {cbsAuto, true, false, esPickList},
      {cbsAuto, true, true, esSimple},        {cbsEllipsis, false, false, esEllipsis},
      {cbsEllipsis, true, false, esEllipsis}, {cbsNone, true, false, esSimple},
  };
  Attach();
  TColumn* column = grid_->Columns()->Items(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.button << c.pickList << c.readOnly);
    // All three properties are set in every pass, with an empty text clearing the list, so the
    // cases do not depend on their order.
    column->SetButtonStyle(c.button);
    column->PickList()->SetText(c.pickList ? "Glas" : "");
    column->SetReadOnly(c.readOnly);
    EXPECT_EQ(grid_->GetEditStyle(2, 1), c.style);
  }
}

TEST_F(DBGridListEditor, EllipsisReachesTheGridsEvent) {
  Attach();
  grid_->Columns()->Items(1)->SetButtonStyle(cbsEllipsis);
  std::vector<TObject*> senders;
  grid_->OnEditButtonClick = [&](TObject* sender) { senders.push_back(sender); };
  TDBGridInplaceEdit* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->EditStyle(), esEllipsis);
  vcltest::MouseClickAt(ButtonCenter(editor));
  Pump();
  // The sender is the grid itself, not the editor or the column. Ctrl+Enter below must raise the
  // same event from the keyboard.
  EXPECT_EQ(senders, std::vector<TObject*>{grid_});
  Chord(VK_CONTROL, VK_RETURN);
  EXPECT_EQ(senders, (std::vector<TObject*>{grid_, grid_}));
  // Neither changed the record.
  EXPECT_EQ(table_->State(), dsBrowse);
}

TEST_F(DBGridWindow, LeavingAnInsertCancelsOrPosts) {
  Attach();
  grid_->SetSelectedIndex(0);
  // An untouched new record is not kept.
  Key(VK_INSERT);
  EXPECT_EQ(table_->State(), dsInsert);
  // Moving the focus to the edit is what makes the grid decide about the pending record.
  other_->SetFocus();
  Pump();
  EXPECT_EQ(table_->State(), dsBrowse);
  EXPECT_EQ(Stored("ARTN").size(), 5u);
  // One with a typed value is posted.
  grid_->SetFocus();
  Pump();
  Key(VK_INSERT);
  Type("B-7");
  other_->SetFocus();
  Pump();
  EXPECT_EQ(table_->State(), dsBrowse);
  std::vector<std::string> stored = Stored("ARTN");
  ASSERT_EQ(stored.size(), 6u);
  // Searched by value, because the place of the new record in stored order is not part of the
  // rule.
  EXPECT_NE(std::find(stored.begin(), stored.end(), "B-7"), stored.end());
}

TEST_F(DBGridWindow, ClickingARowMakesItsRecordCurrent) {
  Attach();
  vcltest::MouseClickAt(CellCenter(2, 4));
  Pump();
  EXPECT_EQ(table_->FieldByName("ARTN")->AsString(), "A-4");
  EXPECT_EQ(grid_->SelectedIndex(), 1);
}

TEST_F(DBGridWindow, DeletingMarksSkipsOneFilteredOut) {
  Attach();
  TBookmarkList* marks = grid_->SelectedRows();
  std::vector<std::string> labels;
  // The number is taken before the label is added, so the marks get M0, M1 and M2. Finding M2 on
  // the third shows that the event ran once per mark.
  grid_->OnGetBookMarkString = [&](AnsiString& t) {
    t = "M" + std::to_string(labels.size());
    labels.push_back(t);
  };
  for (int i = 0; i < 3; ++i) {
    marks->SetCurrentRowSelected(true);
    table_->Next();
  }
  ASSERT_EQ(marks->Count(), 3);
  EXPECT_EQ(marks->Labels()[2], "M2");
  // A-2 is filtered out: its mark is stale now.
  table_->SetFilter("ARTN <> 'A-2'");
  table_->SetFiltered(true);
  // Deletes the marked records, not just the marks. A-1 and A-3 go, while A-2 cannot be reached
  // through the filter and survives, though its mark is dropped too. The controls must be enabled
  // again even with such a stale mark.
  marks->Delete();
  EXPECT_EQ(marks->Count(), 0);
  EXPECT_FALSE(table_->ControlsDisabled());
  table_->SetFiltered(false);
  EXPECT_EQ(Stored("ARTN"), (std::vector<std::string>{"A-2", "A-4", "A-5"}));
}

TEST_F(DBGridWindow, TheOneMarkStripGoesToAMarkOrClearsThem) {
  TDBClipPopup* strip = grid_->ClipPopup();
  ASSERT_NE(strip, nullptr) << "made with the window";
  EXPECT_EQ(strip->Owner(), grid_);
  EXPECT_EQ(strip->Parent(), grid_);
  // A new window handle must not lead to a second strip, hence the same pointer and the count of
  // one below.
  grid_->RecreateWnd();
  grid_->HandleNeeded();
  Pump();
  EXPECT_EQ(grid_->ClipPopup(), strip);
  int strips = 0;
  for (int i = 0; i < grid_->ControlCount(); ++i)
    if (dynamic_cast<TDBClipPopup*>(grid_->Controls(i))) ++strips;
  EXPECT_EQ(strips, 1);

  Attach();
  grid_->OnGetBookMarkString = [&](AnsiString& t) {
    t = "Merker " + table_->FieldByName("ARTN")->AsString();
  };
  for (const char* artn : {"A-2", "A-4"}) {
    table_->Locate("ARTN", AnsiString(artn), loNone);
    grid_->SelectedRows()->SetCurrentRowSelected(true);
  }
  // Moves off both marked records; otherwise the table would still stand on A-4 and the first
  // click would prove nothing.
  table_->First();
  std::vector<TObject*> senders;
  grid_->OnClipButtonClick = [&](TObject* sender) { senders.push_back(sender); };
  int changes = 0;
  grid_->OnMarksChanged = [&](TObject*) { ++changes; };
  // Fills and opens the strip, then clicks the button of the given mark: 0 is A-2, 1 is A-4, and
  // -1 is the button that clears all marks.
  auto clickButton = [&](int mark) {
    grid_->FillClipPopup();
    strip->Popup();
    Pump();
    TI_EditButton* b = strip->ButtonOfMark(mark);
    ASSERT_NE(b, nullptr) << mark;
    RECT wr{};
    GetWindowRect(strip->Handle(), &wr);
    senders.clear();
    // The button's position is relative to the strip, so the strip's window corner is added to get
    // screen coordinates.
    vcltest::MouseClickAt(Point(wr.left + b->Left + b->Width() / 2, wr.top + b->Top + b->Height / 2));
    Pump();
    EXPECT_EQ(senders, std::vector<TObject*>{b});
    EXPECT_FALSE(IsWindowVisible(strip->Handle())) << "the strip closes";
  };
  EXPECT_EQ(strip->ButtonOfMark(1), nullptr);
  clickButton(1);
  EXPECT_EQ(strip->ButtonOfMark(1)->Hint, "Merker A-4");
  EXPECT_EQ(table_->FieldByName("ARTN")->AsString(), "A-4");
  clickButton(0);
  EXPECT_EQ(table_->FieldByName("ARTN")->AsString(), "A-2");
  // Jumping to a mark leaves the marks as they are, so the event stays silent until they are
  // cleared.
  EXPECT_EQ(changes, 0);
  clickButton(-1);
  EXPECT_EQ(grid_->SelectedRows()->Count(), 0);
  EXPECT_EQ(changes, 1);
}

TEST_F(DBGridWindow, MarksNeedAnOpenTable) {
  Attach();
  table_->Close();
  try {
    grid_->SelectedRows()->CurrentRowSelected();
    // FAIL returns from the test rather than throwing, so the handler below cannot swallow it.
    FAIL() << "no error";
  } catch (const EInvalidGridOperation& e) {
    EXPECT_STREQ(e.what(), kDataSetClosed);
  }
}

TEST_F(DBGridWindow, WithoutDataTheGridTakesNoInput) {
  int keys = 0, presses = 0;
  // The handlers are in place before any input, and the same key counter reaches 1 once data is
  // attached. That shows the zeros come from the missing data and not from a handler that was
  // never connected.
  grid_->OnKeyDown = [&](TObject*, Word&, TShiftState) { ++keys; };
  grid_->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++presses; };
  grid_->SetFocus();
  Pump();
  Key(VK_DOWN);
  vcltest::MouseClickAt(grid_->ClientToScreen(Point(100, 60)));
  Pump();
  EXPECT_EQ(keys, 0);
  EXPECT_EQ(presses, 0);
  // The message is painted in grey on the grid's colour.
  std::unique_ptr<TBitmap> shot = vcltest::PaintToBitmap(grid_);
  bool grey = false;
  for (int y = 0; y < shot->Height() && !grey; ++y)
    for (int x = 0; x < shot->Width() && !grey; ++x) grey = shot->Pixel(x, y) == clGray;
  EXPECT_TRUE(grey);
  // With data the same keys arrive.
  Attach();
  Key(VK_DOWN);
  EXPECT_EQ(keys, 1);
}

TEST(DBGridLimits, MoreThan256FieldsRaise) {
  TkbmMemTable t(nullptr);
  // 257 fields are one more than the limit of 256, so this is the smallest table that must be
  // refused.
  for (int i = 0; i < 257; ++i) t.FieldDefs().Add("F" + std::to_string(i), ftInteger);
  t.Open();
  TDataSource source(nullptr);
  source.SetDataSet(&t);
  TI_DBGrid grid(nullptr);
  try {
    grid.SetDataSource(&source);
    FAIL() << "no error";
  } catch (const EInvalidGridOperation& e) {
    EXPECT_STREQ(e.what(), kTooManyColumns);
  }
  grid.SetDataSource(nullptr);
}

TEST(DBGridRegistry, PublishedPropertiesAndDefaults) {
  TI_DBGrid grid(nullptr);
  TColumn* c = grid.Columns()->Add();
  EXPECT_EQ(GetPropValue(&grid, "Options").AsString(),
            "[dgEditing,dgTitles,dgIndicator,dgColumnResize,dgColLines,dgRowLines,dgTabs,dgConfirmDelete,"
            "dgCancelOnExit]");
  // A value equal to the default counts as not stored.
  EXPECT_FALSE(IsStoredProp(&grid, "Options"));
  // These properties are set by name and read back through the ordinary getters, which shows that
  // both ways lead to the same state.
  SetPropValue(c, "Indexed", true);
  SetPropValue(c, "IndexStyle", "idxDescending");
  EXPECT_TRUE(c->Indexed());
  EXPECT_EQ(c->IndexStyle(), idxDescending);
  EXPECT_EQ(GetPropValue(c, "ItemIndex").AsInteger(), -1);
  EXPECT_FALSE(IsStoredProp(c, "Resize"));
  SetPropValue(&grid, "GlobalFontName", "Tahoma");
  EXPECT_EQ(grid.TitleFont()->Name(), "Tahoma");
  // AdjustGrid can be set in code, as an earlier test does, but is not published, so access by
  // name raises an error.
  EXPECT_THROW(GetPropValue(&grid, "AdjustGrid"), EPropertyError);
  EXPECT_NE(GetClass("TI_DBGrid"), nullptr);
}

}  // namespace
}  // namespace IDBGrids
