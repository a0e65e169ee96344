// The data-aware grid's mouse and keyboard on a shown grid over both data sets (the
// in-memory table and a SQLite table), driven by real input: title presses, clicks and
// sort markers, the delayed column move, double clicks, marks by mouse and Shift keys,
// the keys that move the record, the wheel, the mark strip and the typed search with its
// balloon. The pure rules behind them are checked first.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/IniTestSupport.h"
#include "editctrls/UPopupWindows.h"
#include "grids/IDBGrids.h"
#include "grids/UCustomGridFinderClass.h"
#include "grids/UDBClipPopup.h"
#include "platform/db/AdsTable.h"
#include "platform/db/MemTable.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VclTestSupport.h"
#include "platform/win/UtilWindow.h"

namespace IDBGrids {
namespace {

using vcltest::Pump;

// ---- Pure rules -----------------------------------------------------------------------------------

TEST(DBGridInputRules, SearchTextFollowsTheKeys) {
  // A row gives the text so far, the key and the expected text. Backspace takes the last character
  // and leaves an empty text empty; '!', the round brackets and the two control codes add nothing;
  // '*', '~', the space, digits and the byte 0xE4 are appended unchanged.
  struct Case {
    const char* before;
    char key;
    const char* after;
  };
  const std::vector<Case> cases{
      {"", 'a', "a"},     {"a", 'B', "aB"},   {"ab", '\b', "a"}, {"a", '\b', ""},        {"", '\b', ""},
      {"a", ' ', "a "},   {"a", '*', "a*"},   {"a", '!', "a"},   {"a", ')', "a"},        {"a", '(', "a"},
      {"a", '\x1b', "a"}, {"a", '\x16', "a"}, {"a", '1', "a1"},  {"a", '\xE4', "a\xE4"}, {"a", '~', "a~"},
  };
  // The key is printed as a number on failure because several rows use control characters that
  // would not be readable in the message. A byte such as 0xE4 may show up negative, since plain
  // char can be signed.
  for (const Case& c : cases)
    EXPECT_EQ(NextSearchText(c.before, c.key), c.after) << "'" << c.before << "' + " << int(c.key);
}

TEST(DBGridInputRules, SearchValueByFieldType) {
  // The upper flag goes to the function as its third argument. A row with null set expects that
  // the text does not fit the field type: "12a" and "1,5" are no whole numbers, "1,234" has one
  // decimal too many for ftCurrency, and an empty text gives Null for ftLargeint.
  struct Case {
    TFieldType type;
    const char* text;
    bool upper;
    bool null;
    const char* value;  // the value's text when not Null
  };
  // Sixty characters are more than the 51 kept with a first capital, so both the cut and the uncut
  // result can be told apart below.
  const std::string longText(60, 'x');
  const std::vector<Case> cases{
      {ftString, "fenster", false, false, "fenster"},
      {ftString, "fenster", true, false, "Fenster"},
      {ftString, "\xE4pfel", true, false, "\xE4pfel"},  // only a to z change
      {ftWideString, "1a", true, false, "1a"},
      {ftInteger, "12", false, false, "12"},
      {ftInteger, "12a", false, true, ""},
      {ftSmallint, "-3", false, false, "-3"},
      {ftLargeint, "", false, true, ""},
      {ftAutoInc, "1,5", false, true, ""},
      {ftFloat, "1,5", false, false, "1,5"},
      {ftFloat, "x", false, true, ""},
      {ftCurrency, "1,23", false, false, "1,23"},
      {ftCurrency, "1,234", false, true, ""},
      {ftBoolean, "True", false, false, "True"},
      {ftDate, "1.2.24", false, false, "1.2.24"},
      {ftDate, "32.1.24", false, true, ""},
      {ftDateTime, "1.2.2024 10:30", false, false, "1.2.2024 10:30"},
      {ftBlob, "abc", false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " '" << c.text << "'");
    const Variant v = SearchValueFor(c.type, c.text, c.upper);
    EXPECT_EQ(v.IsNull(), c.null);
    // The text is compared just for non-Null values; for the others the value column is an empty
    // placeholder.
    if (!c.null) EXPECT_EQ(v.AsString(), c.value);
  }
  // A first capital keeps 51 characters.
  EXPECT_EQ(SearchValueFor(ftString, longText, true).AsString(), "X" + std::string(50, 'x'));
  // Without the capital there is no cut: the 60 characters come back as they went in.
  EXPECT_EQ(SearchValueFor(ftString, longText, false).AsString(), longText);
  // A text that is no Boolean is an error of the search.
  EXPECT_THROW(SearchValueFor(ftBoolean, "vielleicht", false), EVariantError);
}

TEST(DBGridInputRules, IndexStylesAndSelectionSteps) {
  // Without cycle the next style is descending whatever was there before. With cycle it goes none,
  // ascending, descending, ascending, so a third click gives the same marker as the first.
  struct StyleCase {
    TColumnIndexStyle from;
    bool cycle;
    TColumnIndexStyle to;
  };
  const std::vector<StyleCase> styles{
      {idxNone, false, idxDescending},      {idxDescending, false, idxDescending},
      {idxAscending, false, idxDescending}, {idxNone, true, idxAscending},
      {idxAscending, true, idxDescending},  {idxDescending, true, idxAscending}};
  for (const StyleCase& c : styles) EXPECT_EQ(NextIndexStyle(c.from, c.cycle), c.to) << c.from << c.cycle;
  // The sign of compare tells on which side of the anchor the record lies, and direction is the
  // step taken from it. Opposite signs mean a step back: 3 with -1 gives false, 3 with 1 gives
  // true, and 0 keeps the record in both directions.
  struct StepCase {
    int compare, direction;
    bool keeps;
  };
  // Going back toward the anchor unmarks the record left; at the anchor or away it stays.
  const std::vector<StepCase> steps{{0, 1, true},   {0, -1, true},  {3, 1, true},
                                    {3, -1, false}, {-2, 1, false}, {-2, -1, true}};
  for (const StepCase& c : steps)
    EXPECT_EQ(SelectionKeepsRecord(c.compare, c.direction), c.keeps) << c.compare << "/" << c.direction;
}

// ---- The grid on both data sets -------------------------------------------------------------------

constexpr int kRecords = 30;

// The index counts from 0. The first ten names are picked for the typed search: "sp" fits Spiegel
// before Sprosse, and "spr" fits just Sprosse. From index 10 on the name is built from the record
// number, so index 10 gives "Glas 11". Changing a name or its place changes the records the search
// tests expect.
AnsiString NameOf(int i) {
  static const char* const names[] = {"Floatglas", "Spiegel",     "VSG",    "Ornament", "Drahtglas",
                                      "Sprosse",   "Isolierglas", "Rahmen", "Kitt",     "Dichtung"};
  return i < 10 ? AnsiString(names[i]) : "Glas " + IntToStr(i + 1);
}
// Index 8 gives "A-09" and index 9 gives "A-10". The equal width makes text order the same as
// record order, which the tests rely on when they sort article numbers or compare sets of them.
AnsiString ArtnOf(int i) { return (i < 9 ? "A-0" : "A-") + IntToStr(i + 1); }

// Must run before the table is opened or created. The field order is also the order of the grid's
// columns: field 0 is grid column 1, because grid column 0 is the indicator.
void DefineFields(TFieldDefs& defs) {
  defs.Add("ARTN", ftString, 20);
  defs.Add("BZK", ftString, 40);
  defs.Add("MENGE", ftInteger);
  defs.Add("AKTIV", ftBoolean);
}

// Record i gets MENGE (i + 1) * 10, so 10 to 300, and AKTIV is true for even i: A-01 is true, A-02
// false. The searches in the integer and Boolean columns depend on these values. The table is left
// on its first record.
void Fill(TDataSet& t) {
  for (int i = 0; i < kRecords; ++i) {
    t.Append();
    t.FieldByName("ARTN")->SetAsString(ArtnOf(i));
    t.FieldByName("BZK")->SetAsString(NameOf(i));
    t.FieldByName("MENGE")->SetAsInteger((i + 1) * 10);
    t.FieldByName("AKTIV")->SetAsBoolean(i % 2 == 0);
    t.Post();
  }
  t.First();
}

// The parameter of the fixtures below; it decides which data set TableMaker builds.
enum class SetKind { Memory, Database };

// A table of each kind with the same records.
class TableMaker {
 public:
  // Both branches end with an open, empty table of the same fields, which Fill then loads. The
  // records are therefore equal and one set of expectations serves both kinds.
  explicit TableMaker(SetKind kind) {
    if (kind == SetKind::Memory) {
      auto* t = new TkbmMemTable(nullptr);
      DefineFields(t->FieldDefs());
      t->Open();
      set_.reset(t);
    } else {
      // The database is created in this object's own temporary folder, so two tests do not share a
      // table. The steps build on each other: path, database, connection, then the table with its
      // fields before CreateTable, and Open last.
      conn_.SetConnectPath(folder_.Root().string());
      conn_.CreateDatabase();
      conn_.Connect();
      auto* t = new TAdsTable(nullptr);
      t->SetAdsConnection(&conn_);
      t->SetTableName("Artikel.ADT");
      DefineFields(t->FieldDefs());
      t->CreateTable();
      t->Open();
      // A second, non-owning pointer with the concrete type; set_ owns the table. It stays null
      // for the in-memory table, and callers of Filterable use that null to skip their filter
      // steps.
      ads_ = t;
      set_.reset(t);
    }
    Fill(*set_);
  }
  TDataSet* Set() { return set_.get(); }
  // Only the database table filters.
  TAdsTable* Filterable() { return ads_; }

 private:
  // The member order matters. Members are destroyed from last to first, so the table goes before
  // the connection it uses, and the connection before the folder that holds the database.
  initest::TempFolder folder_;
  TAdsConnection conn_{nullptr};
  std::unique_ptr<TDataSet> set_;
  TAdsTable* ads_ = nullptr;
};

// Each test gets a fresh table, form and grid. The tests act through real keyboard and mouse
// input, then read the table's current record, the marks or the events. Window messages must be
// pumped between an input and its check, which most helpers do themselves.
class DBGridInput : public testing::TestWithParam<SetKind> {
 protected:
  void SetUp() override {
    tables_ = std::make_unique<TableMaker>(GetParam());
    table_ = tables_->Set();
    // Notes the article number for each bookmark while no grid is attached yet. Marked looks the
    // marks up here later, so it can name them without moving the table and so disturbing what is
    // being tested.
    for (table_->First(); !table_->Eof(); table_->Next()) names_[table_->GetBookmark()] = Current();
    table_->First();
    source_ = new TDataSource(nullptr);
    source_->SetDataSet(table_);
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(30, 30, 600, 320);
    grid_ = new TI_DBGrid(form_);
    grid_->SetParent(form_);
    grid_->SetBounds(0, 0, 460, 220);
    other_ = new TEdit(form_);
    other_->SetParent(form_);
    other_->SetBounds(480, 10, 100, 24);
    form_->Show();
    Pump();
    // An exception that reaches the application's handler becomes a test failure with its text,
    // instead of going to the default handling.
    Application->OnException = [](TObject*, const std::exception& e) { ADD_FAILURE() << e.what(); };
    // The data source is connected once the window is shown, and the focus set after that, so that
    // a test starts with a visible grid that receives the keys.
    grid_->SetDataSource(source_);
    grid_->SetFocus();
    Pump();
  }
  // The order follows the references: the form goes first and takes the grid and the edit field it
  // owns with it, then the data source, and the table last. The exception handler and
  // SearchHintDelay are globals, so they are put back for the next test.
  void TearDown() override {
    Application->OnException = nullptr;
    SearchHintDelay = 5000;
    delete form_;
    Pump();
    delete source_;
    tables_.reset();
  }
  // Key vk with the modifier keys held down.
  void Chord(std::vector<WORD> modifiers, WORD vk) {
    // Modifiers go down in the given order and come up in the reverse order after the key, as a
    // hand would do it. A modifier left down would falsify the input that follows.
    for (WORD m : modifiers) Send(m, false);
    vcltest::SendKey(vk);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) Send(*it, true);
    Pump();
  }
  void Key(WORD vk) { Chord({}, vk); }
  // Sends the key presses that produce the text on the current keyboard layout. VkKeyScanW returns
  // the virtual key in the low byte and the shift state above it, where 0x100 stands for Shift.
  // Characters that need Ctrl or Alt as well are not handled.
  void Type(const std::string& s) {
    for (char ch : s) {
      // The cast through unsigned char keeps a byte above 0x7F from turning into a negative number
      // and so into a wrong wide character.
      const SHORT vk = VkKeyScanW(static_cast<wchar_t>(static_cast<unsigned char>(ch)));
      Chord(vk & 0x100 ? std::vector<WORD>{VK_SHIFT} : std::vector<WORD>{}, vk & 0xFF);
    }
  }
  // Gives the centre of a cell in screen coordinates, moved by dx and dy. Row 0 holds the titles
  // and column 0 the indicator, so data rows and columns count from 1. With the table at its
  // start, row 3 shows A-03.
  TPoint CellPoint(int col, int row, int dx = 0, int dy = 0) {
    const TRect r = grid_->CellRect(col, row);
    return grid_->ClientToScreen(Point((r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2 + dy));
  }
  // The modifiers go down after the move: a pointer move brings the display's own
  // modifier state along under Wine.
  void ClickCell(int col, int row, std::vector<WORD> modifiers = {}) {
    vcltest::MouseMoveTo(CellPoint(col, row));
    for (WORD m : modifiers) Send(m, false);
    vcltest::MouseButton(true);
    vcltest::MouseButton(false);
    for (WORD m : modifiers) Send(m, true);
    Pump();
  }
  // Reads the record the table stands on, so it follows the table's moves and not the grid's
  // selection or marks.
  AnsiString Current() { return table_->FieldByName("ARTN")->AsString(); }
  // The record counts from 0: GoTo(3) makes A-04 current. The way over First makes the result
  // independent of where the table stood; the pump lets the grid follow before a test looks at it.
  void GoTo(int record) {
    table_->First();
    table_->MoveBy(record);
    Pump();
  }
  // The records marked, by article number, in mark order (read without moving the table).
  std::vector<std::string> Marked() {
    std::vector<std::string> out;
    TBookmarkList* marks = grid_->SelectedRows();
    // The map's operator[] adds an empty entry for an unknown key, so the mark of a record added
    // after SetUp would appear as an empty text instead of failing here.
    for (int i = 0; i < marks->Count(); ++i) out.push_back(names_[marks->Items(i)]);
    return out;
  }
  // Runs the message loop until done() or, as a safety net only, a minute has passed.
  void PumpUntil(const std::function<bool()>& done) {
    // Returns without a word when the minute is over, so the caller has to check the awaited
    // result itself. The unsigned difference of the two tick counts stays right even when the
    // counter wraps round to 0 in between.
    const DWORD start = GetTickCount();
    while (!done() && GetTickCount() - start < 60000) {
      // Sleeps up to 20 ms but wakes at once on new messages. This keeps the loop from using a
      // full processor while done() is still asked regularly, also when no message comes.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      Pump();
    }
  }
  bool HintShown() {
    // The balloon may not exist yet, which counts as not shown. HandleAllocated is asked before
    // Handle because in the VCL reading Handle creates a missing window, and a mere query must not
    // do that.
    TI_MessageWindow* h = grid_->SearchHint();
    return h && h->HandleAllocated() && IsWindowVisible(h->Handle());
  }
  // Puts a single press or release into the system's input queue, so it reaches whichever window
  // has the focus. The scan code is filled in along with the virtual key, as a real keyboard would
  // deliver it.
  static void Send(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &in, sizeof(in));
  }

  std::unique_ptr<TableMaker> tables_;
  std::map<TBookmark, std::string> names_;
  TDataSet* table_ = nullptr;
  TDataSource* source_ = nullptr;
  TForm* form_ = nullptr;
  TI_DBGrid* grid_ = nullptr;
  TEdit* other_ = nullptr;
};

// Supplies the end of the test's name, for example BothSets/DBGridInput.ClicksMarkRecords/Memory.
// GoogleTest needs these names to be unique and without spaces.
std::string SetName(const testing::TestParamInfo<SetKind>& i) {
  return i.param == SetKind::Memory ? "Memory" : "Database";
}

// Runs each TEST_P of this fixture once per kind. An instantiation does not reach derived
// fixtures, which is why DBGridStrip and DBGridSearch have their own further down.
INSTANTIATE_TEST_SUITE_P(BothSets, DBGridInput, testing::Values(SetKind::Memory, SetKind::Database), SetName);

// ---- Titles ---------------------------------------------------------------------------------------

TEST_P(DBGridInput, TitlePressMovesTheColumnOnlyPastFivePixels) {
  grid_->SetOptions(grid_->Options() + TDBGridOptions{dgTitleClicked});
  const TPoint press = CellPoint(2, 0);
  vcltest::MouseMoveTo(press);
  vcltest::MouseButton(true);
  Pump();
  // PressedTitle counts like the grid's columns, with the indicator as 0, and is -1 when no title
  // is held.
  EXPECT_EQ(grid_->PressedTitle(), 2);
  vcltest::MouseMoveTo(Point(press.x + 5, press.y));
  Pump();
  EXPECT_EQ(grid_->DragState(), TI_CustomGrid::dsNone) << "5 pixels";
  // Five pixels on both axes are about seven in a straight line and still start no move, so the
  // two distances are not combined into one.
  vcltest::MouseMoveTo(Point(press.x + 5, press.y + 5));
  Pump();
  EXPECT_EQ(grid_->DragState(), TI_CustomGrid::dsNone) << "5 pixels down too";
  vcltest::MouseMoveTo(Point(press.x + 6, press.y));
  Pump();
  EXPECT_EQ(grid_->DragState(), TI_CustomGrid::dsTitle) << "6 pixels";
  EXPECT_EQ(grid_->DragSourceColumn(), 2);
  // Carried onto the next column's title, it lands there.
  vcltest::MouseMoveTo(CellPoint(3, 0, 10, 0));
  Pump();
  // The move starts at the sixth pixel, but the columns change places on release. BZK leaves
  // position 1 and lands behind MENGE, so the order becomes ARTN, MENGE, BZK, AKTIV, and BZK is
  // Items(2), counted from 0.
  vcltest::MouseButton(false);
  Pump();
  EXPECT_EQ(grid_->DragState(), TI_CustomGrid::dsNone);
  EXPECT_EQ(grid_->Columns()->Items(2)->FieldName(), "BZK");
  EXPECT_EQ(grid_->PressedTitle(), -1);
}

TEST_P(DBGridInput, ReleaseOnThePressedTitleIsATitleClick) {
  // The same press is released in three ways. A title click needs both the option and a release on
  // the pressed title; in the other two cases the release is reported as a cell click.
  struct Case {
    const char* name;
    bool titleClicked;
    int releaseCol;   // where the mouse is let go (the press is on column 1's title)
    bool titleClick;  // else a cell click
  };
  const std::vector<Case> cases{{"same title", true, 1, true},
                                {"another title, no move started", true, 2, false},
                                {"titles not clickable", false, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid_->SetOptions(c.titleClicked ? grid_->Options() + TDBGridOptions{dgTitleClicked}
                                     : grid_->Options() - TDBGridOptions{dgTitleClicked});
    // A new list per case; the comparison at the end demands exactly one event, so a title click
    // that also reported a cell click would fail.
    std::vector<std::string> events;
    grid_->OnTitleClick = [&](TColumn* col) { events.push_back("title " + col->FieldName()); };
    grid_->OnCellClick = [&](TColumn*) { events.push_back("cell"); };
    // Eight pixels inside the right edge: no sizing, and nine more are over the next title.
    const TRect r = grid_->CellRect(1, 0);
    const TPoint press = grid_->ClientToScreen(Point(r.right - 8, (r.top + r.bottom) / 2));
    vcltest::MouseMoveTo(press);
    vcltest::MouseButton(true);
    Pump();
    if (c.releaseCol != 1) vcltest::MouseMoveTo(Point(press.x + 9, press.y));
    Pump();
    vcltest::MouseButton(false);
    Pump();
    EXPECT_EQ(grid_->DragState(), TI_CustomGrid::dsNone);
    EXPECT_EQ(events, std::vector<std::string>{c.titleClick ? "title ARTN" : "cell"});
  }
}

TEST_P(DBGridInput, TitleClicksSetSortMarkers) {
  // The clicks name grid columns, counted from 1, while the expected styles belong to Items(0) and
  // Items(1). In the Shift case the first click makes ARTN descending, and the second gives BZK
  // its marker without taking the one on ARTN.
  struct Case {
    const char* name;
    bool cycle;
    std::vector<std::pair<int, bool>> clicks;  // column, with Shift
    TColumnIndexStyle artn, bzk;
  };
  const std::vector<Case> cases{
      {"twice stays descending", false, {{1, false}, {1, false}}, idxDescending, idxNone},
      {"another title takes the marker", false, {{1, false}, {2, false}}, idxNone, idxDescending},
      {"with Shift both keep it", false, {{1, false}, {2, true}}, idxDescending, idxDescending},
      {"cycle", true, {{1, false}}, idxAscending, idxNone},
      {"cycle twice", true, {{1, false}, {1, false}}, idxDescending, idxNone},
      {"cycle three times", true, {{1, false}, {1, false}, {1, false}}, idxAscending, idxNone},
  };
  grid_->SetOptions(grid_->Options() + TDBGridOptions{dgTitleClicked});
  std::vector<AnsiString> told;
  grid_->OnTitleClick = [&](TColumn* col) { told.push_back(col->FieldName()); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid_->SetCycleIndexStyle(c.cycle);
    // Both columns start each case indexed and without a marker; otherwise the markers of the
    // previous case would change the result, above all with the cycle.
    for (int i = 0; i < 2; ++i) {
      grid_->Columns()->Items(i)->SetIndexed(true);
      grid_->Columns()->Items(i)->SetIndexStyle(idxNone);
    }
    told.clear();
    for (const auto& click : c.clicks)
      ClickCell(click.first, 0, click.second ? std::vector<WORD>{VK_SHIFT} : std::vector<WORD>{});
    EXPECT_EQ(grid_->Columns()->Items(0)->IndexStyle(), c.artn);
    EXPECT_EQ(grid_->Columns()->Items(1)->IndexStyle(), c.bzk);
    EXPECT_EQ(told.size(), c.clicks.size()) << "the event in any case";
  }
  // A column that is not indexed gets no marker, the event still comes.
  told.clear();
  ClickCell(3, 0);
  EXPECT_EQ(grid_->Columns()->Items(2)->IndexStyle(), idxNone);
  EXPECT_EQ(told, std::vector<AnsiString>{"MENGE"});
}

TEST_P(DBGridInput, ColumnCommentOverTitlesAndElsewhere) {
  std::vector<std::pair<int, AnsiString>> comments;
  // The handler gets 160 with the column over a data title, and 161 with a null column elsewhere,
  // which is recorded as "-". The null test is needed before the name is read.
  grid_->OnColumnComment = [&](TObject*, int mode, TColumn* col) {
    comments.emplace_back(mode, col ? col->FieldName() : AnsiString("-"));
  };
  vcltest::MouseMoveTo(CellPoint(2, 0));
  Pump();
  // The checks look at the last report because one pointer move may cause several. The list must
  // not be empty, since back() on an empty vector is undefined.
  ASSERT_FALSE(comments.empty());
  EXPECT_EQ(comments.back(), std::make_pair(160, AnsiString("BZK")));
  vcltest::MouseMoveTo(CellPoint(2, 3));
  Pump();
  EXPECT_EQ(comments.back(), std::make_pair(161, AnsiString("-")));
  vcltest::MouseMoveTo(CellPoint(0, 0));
  Pump();
  EXPECT_EQ(comments.back(), std::make_pair(161, AnsiString("-"))) << "the indicator's title";
  vcltest::MouseMoveTo(CellPoint(3, 0));
  Pump();
  EXPECT_EQ(comments.back(), std::make_pair(160, AnsiString("MENGE")));
  // Leaving by focus ends it.
  other_->SetFocus();
  Pump();
  EXPECT_EQ(comments.back(), std::make_pair(161, AnsiString("-")));
}

// ---- Clicks ---------------------------------------------------------------------------------------

TEST_P(DBGridInput, DoubleClickTellsAfterTheRelease) {
  std::vector<std::string> events;
  grid_->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("up"); };
  grid_->OnDoubleClick2 = [&](int, int) { events.push_back("double2"); };
  grid_->OnDblClick = [&](TObject*) { events.push_back("dblclick"); };
  const TPoint p = CellPoint(2, 3);
  vcltest::MouseMoveTo(p);
  // The grid waits for the second release inside the double click's handling.
  vcltest::DoubleClickReleasedFromOutside();
  // Both releases come first and the two double click events after the second one. Code hung on
  // these events can therefore count on the button being up.
  EXPECT_EQ(events, (std::vector<std::string>{"up", "up", "double2", "dblclick"}));
  EXPECT_EQ(Current(), "A-03");
}

TEST_P(DBGridInput, ClicksMarkRecords) {
  // With dgMultiSelect a plain click replaces the marks by the clicked record, and Ctrl toggles
  // one record: row 4 is added, row 2 is taken away again. The window starts at A-01, so the row
  // number is the article number.
  grid_->SetOptions(grid_->Options() + TDBGridOptions{dgMultiSelect});
  ClickCell(2, 2);
  EXPECT_EQ(Marked(), std::vector<std::string>{"A-02"});
  ClickCell(2, 4, {VK_CONTROL});
  EXPECT_EQ(Marked(), (std::vector<std::string>{"A-02", "A-04"}));
  ClickCell(2, 2, {VK_CONTROL});
  EXPECT_EQ(Marked(), std::vector<std::string>{"A-04"});
  ClickCell(2, 5);
  EXPECT_EQ(Marked(), std::vector<std::string>{"A-05"});
  EXPECT_EQ(Current(), "A-05");
  // The marker column: a click toggles the clicked record only.
  grid_->SetOptions(grid_->Options() - TDBGridOptions{dgMultiSelect} + TDBGridOptions{dgMarker});
  // Changing from dgMultiSelect to dgMarker drops the marks made before. From here on grid column
  // 1 is the marker column.
  EXPECT_TRUE(Marked().empty());
  ClickCell(1, 3);
  ClickCell(1, 6);
  EXPECT_EQ(Marked(), (std::vector<std::string>{"A-03", "A-06"}));
  ClickCell(1, 3);
  EXPECT_EQ(Marked(), std::vector<std::string>{"A-06"});
}

// ---- Keys -----------------------------------------------------------------------------------------

TEST_P(DBGridInput, CtrlKeysMoveToTheEdges) {
  // A null record means A-08, where each case starts, except that Down and Page Down expect the
  // last visible record and Up and Page Up the first. The clears flag tells whether the key
  // removes the mark; Left and Right leave it.
  struct Case {
    WORD key;
    const char* record;  // nullptr: the record stays
    int column;          // -1: the column stays
    bool clears;
  };
  // The number of records that fit in the window depends on the row height, so it is read and not
  // written down. The test needs fewer than 30, as otherwise the edge of the window and the end of
  // the table would be the same.
  const int visible = grid_->DataLink()->RecordCount();
  ASSERT_LT(visible, kRecords);
  // The window starts at index 4, which is A-05. With 8 visible rows, for example, the last one is
  // index 4 + 8 - 1 = 11, so A-12.
  const AnsiString lastVisible = ArtnOf(4 + visible - 1);
  const std::vector<Case> cases{
      {VK_END, "A-30", -1, true},    {VK_HOME, "A-01", -1, true},  {VK_DOWN, nullptr, -1, true},
      {VK_NEXT, nullptr, -1, true},  {VK_UP, nullptr, -1, true},   {VK_PRIOR, nullptr, -1, true},
      {VK_RIGHT, nullptr, 4, false}, {VK_LEFT, nullptr, 1, false},
  };
  grid_->SetOptions(grid_->Options() + TDBGridOptions{dgMultiSelect});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The window starts at A-05, the current record A-08, column 2, one mark.
    GoTo(kRecords - 1);
    // From the last record at index 29 this goes back 25 to index 4. Coming from below, the window
    // scrolls just until A-05 is its top row. The next step of 3 stays inside the window and gives
    // A-08 on row 3, which the assertion below confirms.
    table_->MoveBy(4 - (kRecords - 1));
    table_->MoveBy(3);
    grid_->SetSelectedIndex(1);
    Pump();
    ASSERT_EQ(grid_->DataLink()->ActiveRecord(), 3);
    grid_->SelectedRows()->SetCurrentRowSelected(true);
    Chord({VK_CONTROL}, c.key);
    AnsiString expected = c.record ? AnsiString(c.record) : AnsiString("A-08");
    if (c.key == VK_DOWN || c.key == VK_NEXT) expected = lastVisible;
    if (c.key == VK_UP || c.key == VK_PRIOR) expected = "A-05";
    EXPECT_EQ(Current(), expected);
    // SelectedIndex 1 was set and Col is 2, since Col counts the indicator too.
    EXPECT_EQ(grid_->Col(), c.column < 0 ? 2 : c.column);
    EXPECT_EQ(grid_->SelectedRows()->Count(), c.clears ? 0 : 1);
    grid_->SelectedRows()->Clear();
  }
}

TEST_P(DBGridInput, TabWrapsIntoTheNextAndPriorRecord) {
  // Starts on A-03 in the last of the four columns, so one Tab has to change both the record and
  // the column, and Shift+Tab has to bring both back.
  GoTo(2);
  grid_->SetSelectedIndex(3);
  Pump();
  Key(VK_TAB);
  EXPECT_EQ(Current(), "A-04");
  EXPECT_EQ(grid_->SelectedIndex(), 0);
  Chord({VK_SHIFT}, VK_TAB);
  EXPECT_EQ(Current(), "A-03");
  EXPECT_EQ(grid_->SelectedIndex(), 3);
  // A column without a tab stop is passed over.
  grid_->Columns()->Items(1)->SetReadOnly(true);
  // With BZK read-only, Tab goes from index 0 straight to 2 and stays in the same record.
  grid_->SetSelectedIndex(0);
  Pump();
  Key(VK_TAB);
  EXPECT_EQ(grid_->SelectedIndex(), 2);
  EXPECT_EQ(Current(), "A-03");
}

TEST_P(DBGridInput, InsertEscAndDownAtTheEnd) {
  // The count is compared after each way out of a new record, to show that neither Esc nor leaving
  // it untouched stores an empty record.
  const int before = table_->RecordCount();
  // Insert and Esc: nothing kept.
  GoTo(3);
  Key(VK_INSERT);
  EXPECT_EQ(table_->State(), dsInsert);
  Key(VK_ESCAPE);
  EXPECT_EQ(table_->State(), dsBrowse);
  EXPECT_EQ(table_->RecordCount(), before);
  // Down on the last record appends; Down again on the untouched new record does nothing.
  Chord({VK_CONTROL}, VK_END);
  Key(VK_DOWN);
  EXPECT_EQ(table_->State(), dsInsert);
  // The new record has no input yet. If a second Down appended again, each press would leave one
  // more empty record behind.
  Key(VK_DOWN);
  EXPECT_EQ(table_->State(), dsInsert);
  // Up leaves it: it is cancelled and the last record is current again.
  Key(VK_UP);
  EXPECT_EQ(table_->State(), dsBrowse);
  EXPECT_EQ(Current(), "A-30");
  EXPECT_EQ(table_->RecordCount(), before);
  // The wheel at the end adds nothing.
  vcltest::MouseMoveTo(CellPoint(2, 3));
  // This is where the wheel differs from the Down key: at the last record Down appends, while the
  // wheel leaves the table browsing on A-30.
  vcltest::MouseWheel(-WHEEL_DELTA);
  Pump();
  EXPECT_EQ(table_->State(), dsBrowse);
  EXPECT_EQ(Current(), "A-30");
  // Up the wheel goes back a record; down it goes on again.
  vcltest::MouseWheel(WHEEL_DELTA);
  Pump();
  EXPECT_EQ(Current(), "A-29");
  vcltest::MouseWheel(-WHEEL_DELTA);
  Pump();
  EXPECT_EQ(Current(), "A-30");
  EXPECT_EQ(table_->RecordCount(), before);
}

TEST_P(DBGridInput, TheWheelOffersItsEventsFirstAndClearsMarks) {
  grid_->SetOptions(grid_->Options() + TDBGridOptions{dgMultiSelect});
  GoTo(3);
  grid_->SelectedRows()->SetCurrentRowSelected(true);
  // The handler returns this flag by reference, so the same handler first takes the wheel for
  // itself and later lets the grid have it.
  bool take = true;
  int offered = 0;
  grid_->OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool& handled) {
    ++offered;
    handled = take;
  };
  vcltest::MouseMoveTo(CellPoint(2, 3));
  vcltest::MouseWheel(-WHEEL_DELTA);
  Pump();
  // Checks just that the event came, not how often. While it is handled, both the record and the
  // mark stay; once it is not, the record moves from A-04 to A-05 and the mark is gone.
  EXPECT_GT(offered, 0);
  EXPECT_EQ(Current(), "A-04") << "handled by the event";
  EXPECT_EQ(grid_->SelectedRows()->Count(), 1);
  take = false;
  vcltest::MouseWheel(-WHEEL_DELTA);
  Pump();
  EXPECT_EQ(Current(), "A-05");
  EXPECT_EQ(grid_->SelectedRows()->Count(), 0);
}

TEST_P(DBGridInput, ShiftStepsMarkAcrossTheAnchor) {
  // The anchor is A-04, where the test starts. Two steps down mark up to A-06; going up again
  // unmarks A-06 and A-05 as they are left; past the anchor A-03 and A-02 are marked. The last
  // Down leaves A-02 toward the anchor and unmarks it.
  struct Step {
    WORD key;
    std::vector<std::string> marked;  // sorted
    const char* current;
  };
  const std::vector<Step> steps{
      {VK_DOWN, {"A-04", "A-05"}, "A-05"}, {VK_DOWN, {"A-04", "A-05", "A-06"}, "A-06"},
      {VK_UP, {"A-04", "A-05"}, "A-05"},   {VK_UP, {"A-04"}, "A-04"},
      {VK_UP, {"A-03", "A-04"}, "A-03"},   {VK_UP, {"A-02", "A-03", "A-04"}, "A-02"},
      {VK_DOWN, {"A-03", "A-04"}, "A-03"},
  };
  grid_->SetOptions(grid_->Options() + TDBGridOptions{dgMultiSelect});
  GoTo(3);
  for (const Step& s : steps) {
    Chord({VK_SHIFT}, s.key);
    std::vector<std::string> marked = Marked();
    // Marked returns the order of marking, which differs once the steps go above the anchor, so
    // the list is sorted before it is compared.
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, s.marked) << "now at " << s.current;
    EXPECT_EQ(Current(), s.current);
  }
  // A step without Shift clears them.
  Key(VK_DOWN);
  EXPECT_TRUE(Marked().empty());
  // The marker column: Shift toggles the record being left.
  grid_->SetOptions(grid_->Options() - TDBGridOptions{dgMultiSelect} + TDBGridOptions{dgMarker});
  GoTo(3);
  Chord({VK_SHIFT}, VK_DOWN);
  Chord({VK_SHIFT}, VK_DOWN);
  // The two steps left A-04 and A-05 marked, and A-06 is current. The first Up leaves A-06 and
  // marks it; the second leaves A-05, which is already marked, and so unmarks it. A-04 and A-06
  // remain.
  EXPECT_EQ(Marked(), (std::vector<std::string>{"A-04", "A-05"}));
  Chord({VK_SHIFT}, VK_UP);
  EXPECT_EQ(Marked(), (std::vector<std::string>{"A-04", "A-05", "A-06"}));
  Chord({VK_SHIFT}, VK_UP);
  EXPECT_EQ(Marked(), (std::vector<std::string>{"A-04", "A-06"}));
}

TEST_P(DBGridInput, CtrlDeleteAsksAndDeletesMarksOrTheCurrentRecord) {
  // The question depends on the number of marks: none or one asks for a single record, two ask for
  // the marked ones. The field gone lists the missing records after the case, in sorted order.
  struct Case {
    const char* name;
    std::vector<const char*> marks;
    int answer;  // mrOk or mrCancel; 0: no question expected
    bool readOnly;
    const char* question;
    std::vector<std::string> gone;
  };
  const std::vector<Case> cases{
      {"current, cancelled", {}, mrCancel, false, "Datensatz löschen?", {}},
      {"current, confirmed", {}, mrOk, false, "Datensatz löschen?", {"A-04"}},
      {"a mark filtered out, the other goes",
       {"A-05", "A-06"},
       mrOk,
       false,
       "Alle markierten Datensätze löschen?",
       {"A-06"}},
      {"one mark", {"A-07"}, mrOk, false, "Datensatz löschen?", {"A-07"}},
      {"two marks", {"A-02", "A-09"}, mrOk, false, "Alle markierten Datensätze löschen?", {"A-02", "A-09"}},
      {"read-only grid", {}, 0, true, "", {}},
  };
  grid_->SetOptions(grid_->Options() + TDBGridOptions{dgMultiSelect});
  std::vector<AnsiString> asked;
  int answer = 0;
  // Replaces the message box for the whole program, so it is set back to null at the end. It reads
  // answer by reference, which lets each case choose its reply just before the key is sent.
  MessageDlgProc = [&](const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int) {
    EXPECT_EQ(type, mtConfirmation);
    EXPECT_EQ(buttons.Bits(), (TMsgDlgButtons{mbOK, mbCancel}).Bits());
    asked.push_back(msg);
    return answer;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The records are taken anew for each case because deletions add up: A-04 is missing from the
    // third case on. The difference then shows what this case alone removed.
    std::set<std::string> before;
    for (table_->First(); !table_->Eof(); table_->Next()) before.insert(Current());
    for (const char* artn : c.marks) {
      table_->Locate("ARTN", AnsiString(artn), loNone);
      grid_->SelectedRows()->SetCurrentRowSelected(true);
    }
    // Makes A-04 current for the first two cases, which delete by the current record. Later it no
    // longer exists and Locate finds nothing, but those cases have marks or a read-only grid and
    // do not depend on it.
    table_->Locate("ARTN", AnsiString("A-04"), loNone);
    // The database table can hide a marked record (the in-memory one has no filter).
    TAdsTable* filtered =
        std::string(c.name).find("filtered") != std::string::npos ? tables_->Filterable() : nullptr;
    // The word "filtered" in the case's name switches the filter on, here and in the expectation
    // below, so the name cannot be changed freely. For the in-memory table the pointer is null,
    // and A-05 stays visible.
    if (filtered) {
      filtered->SetFilter("ARTN <> 'A-05'");
      filtered->SetFiltered(true);
    }
    Pump();
    grid_->SetReadOnly(c.readOnly);
    asked.clear();
    answer = c.answer;
    Chord({VK_CONTROL}, VK_DELETE);
    // The filter is taken off before the records are counted. Otherwise the hidden A-05 would look
    // deleted, though the grid has left it alone.
    if (filtered) filtered->SetFiltered(false);
    EXPECT_EQ(asked, c.answer ? std::vector<AnsiString>{c.question} : std::vector<AnsiString>{});
    std::set<std::string> after;
    for (table_->First(); !table_->Eof(); table_->Next()) after.insert(Current());
    std::vector<std::string> gone;
    // set_difference needs sorted input, which std::set supplies, and its output is sorted too.
    // That is why the expected lists are written in ascending order.
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
    std::vector<std::string> expected = c.gone;
    // Without a filter both marked records go.
    if (!filtered && std::string(c.name).find("filtered") != std::string::npos) expected = {"A-05", "A-06"};
    EXPECT_EQ(gone, expected);
    grid_->SelectedRows()->Clear();
    grid_->SetReadOnly(false);
  }
  MessageDlgProc = nullptr;
}

TEST_P(DBGridInput, TheDataEdgeEventMaySkipTheMove) {
  // Holds the eof argument of each call: false at the start of the table, true at its end. From
  // A-02 the first Up still moves and must not ask; the second finds no record above A-01 and asks
  // once.
  std::vector<bool> asked;
  grid_->OnDataEdge = [&](TObject*, bool eof, bool& handled) {
    asked.push_back(eof);
    handled = true;
  };
  GoTo(1);
  Key(VK_UP);
  EXPECT_EQ(Current(), "A-01");
  EXPECT_TRUE(asked.empty()) << "not at the edge";
  Key(VK_UP);
  EXPECT_EQ(asked, std::vector<bool>{false});
  // Read-only: Down at the end appends nothing whatever the event answers.
  grid_->SetReadOnly(true);
  Chord({VK_CONTROL}, VK_END);
  Key(VK_DOWN);
  EXPECT_EQ(asked, (std::vector<bool>{false, true}));
  EXPECT_EQ(Current(), "A-30");
}

// ---- Mark strip -----------------------------------------------------------------------------------

class DBGridStrip : public DBGridInput {
 protected:
  void SetUp() override {
    DBGridInput::SetUp();
    grid_->SetOptions(grid_->Options() + TDBGridOptions{dgMarker});
    // The text is built from the table's current record. The hint checked below names the marked
    // record itself, so the table has to stand on that record while the event runs.
    grid_->OnGetBookMarkString = [this](AnsiString& t) { t = "Merker " + Current(); };
  }
  bool StripShown() { return IsWindowVisible(grid_->ClipPopup()->Handle()); }
  // The mark counts from 0 in the order of marking, and -1 is the button that clears. A missing
  // button ends just this helper, as an ASSERT leaves the function it is in; the test goes on with
  // the failure noted.
  void ClickStripButton(int mark) {
    TDBClipPopup* strip = grid_->ClipPopup();
    TI_EditButton* b = strip->ButtonOfMark(mark);
    ASSERT_NE(b, nullptr) << mark;
    RECT wr{};
    GetWindowRect(strip->Handle(), &wr);
    // The button's place is relative to the strip, so the strip's screen corner is added, and half
    // the width and height to hit the middle.
    vcltest::MouseClickAt(Point(wr.left + b->Left + b->Width() / 2, wr.top + b->Top + b->Height / 2));
    Pump();
  }
  // Takes record indices from 0, so {2, 5} marks A-03 and A-06. The last one stays current.
  void Mark(std::initializer_list<int> records) {
    for (int r : records) {
      GoTo(r);
      grid_->SelectedRows()->SetCurrentRowSelected(true);
    }
  }
};

INSTANTIATE_TEST_SUITE_P(BothSets, DBGridStrip, testing::Values(SetKind::Memory, SetKind::Database), SetName);

TEST_P(DBGridStrip, TheCornerOpensAndTheseClose) {
  struct Case {
    const char* how;
    std::function<void()> close;
  };
  const std::vector<Case> cases{
      {"Esc", [this] { Key(VK_ESCAPE); }},
      {"the corner again", [this] { ClickCell(0, 0); }},
      {"a press in the grid", [this] { ClickCell(2, 4); }},
      {"focus elsewhere",
       [this] {
         other_->SetFocus();
         Pump();
       }},
  };
  Mark({2, 5});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // The focus is set again for each case because the last way of closing leaves it in the edit
    // field.
    grid_->SetFocus();
    Pump();
    ClickCell(0, 0);
    ASSERT_TRUE(StripShown());
    EXPECT_TRUE(grid_->CornerButtonPressed());
    EXPECT_EQ(grid_->ClipPopup()->ButtonOfMark(1)->Hint, "Merker A-06");
    // Keys go to the strip and change nothing in the grid.
    const AnsiString at = Current();
    int keys = 0;
    // Counts the keys the grid itself gets while the strip is open. The handler is removed again
    // before the strip is closed, since it refers to a local counter of this round.
    grid_->OnKeyDown = [&](TObject*, Word&, TShiftState) { ++keys; };
    Key(VK_DOWN);
    EXPECT_EQ(Current(), at);
    EXPECT_EQ(keys, 0);
    grid_->OnKeyDown = nullptr;
    c.close();
    EXPECT_FALSE(StripShown());
    EXPECT_FALSE(grid_->CornerButtonPressed());
  }
  // The event may keep it shut.
  grid_->SetFocus();
  Pump();
  grid_->OnClipClick = [](TObject*, int, int, bool& show) { show = false; };
  ClickCell(0, 0);
  EXPECT_FALSE(StripShown());
  EXPECT_FALSE(grid_->CornerButtonPressed());
}

TEST_P(DBGridStrip, ButtonsGoToMarksOrClearThemKeepingTheRow) {
  Mark({2, 5, 20});
  // The current record A-18 on the fourth row of a scrolled window.
  GoTo(kRecords - 1);
  // From index 29 back 15 to index 14, so A-15 is the top row, then 3 down to A-18. ActiveRecord
  // is then 3, and the test uses it to see whether the row is kept.
  table_->MoveBy(14 - (kRecords - 1));
  table_->MoveBy(3);
  Pump();
  const int row = grid_->DataLink()->ActiveRecord();
  ASSERT_GT(row, 0);
  ClickCell(0, 0);
  ClickStripButton(1);
  EXPECT_FALSE(StripShown());
  EXPECT_EQ(Current(), "A-06");
  // A mark whose record is gone is left alone.
  if (TAdsTable* t = tables_->Filterable()) {
    // Hides A-21, the record of mark 2. A-18 lies before it, so index 17 still finds it with the
    // filter on, and a press on that button must leave it current.
    t->SetFilter("ARTN <> 'A-21'");
    t->SetFiltered(true);
    GoTo(17);
    Pump();
    ClickCell(0, 0);
    ClickStripButton(2);
    EXPECT_EQ(Current(), "A-18");
    t->SetFiltered(false);
    Pump();
  }
  // Clearing: the event may move the table; the row comes back as it was.
  GoTo(kRecords - 1);
  table_->MoveBy(14 - (kRecords - 1));
  table_->MoveBy(3);
  Pump();
  int changes = 0;
  // The handler moves the table to the first record on purpose. The grid then has to restore both
  // the record and its row in the window, or A-18 would come back on another row.
  grid_->OnMarksChanged = [&](TObject*) {
    ++changes;
    table_->First();
  };
  ClickCell(0, 0);
  ClickStripButton(-1);
  EXPECT_EQ(grid_->SelectedRows()->Count(), 0);
  EXPECT_GT(changes, 0);
  EXPECT_EQ(Current(), "A-18");
  EXPECT_EQ(grid_->DataLink()->ActiveRecord(), row);
}

// ---- Typed search ---------------------------------------------------------------------------------

class DBGridSearch : public DBGridInput {
 protected:
  void SetUp() override {
    DBGridInput::SetUp();
    grid_->SetAutoSearch(true);
    // Without editing the typed keys reach the grid (with it they open the editor).
    grid_->SetOptions(grid_->Options() - TDBGridOptions{dgEditing});
    // Index 1 is BZK, the column with the names, which the search tests use unless they choose
    // another one.
    grid_->SetSelectedIndex(1);
    Pump();
  }
};

INSTANTIATE_TEST_SUITE_P(BothSets, DBGridSearch, testing::Values(SetKind::Memory, SetKind::Database),
                         SetName);

TEST_P(DBGridSearch, TypingLocatesAndTheBalloonShowsTheText) {
  // Spiegel comes before Sprosse in the table, so "sp" finds A-02 and the added "r" moves on to
  // A-06. After Backspace the search goes back to A-02, which shows that it does not just look
  // forward from the current record.
  Type("sp");
  EXPECT_EQ(Current(), "A-02");
  EXPECT_TRUE(HintShown());
  EXPECT_EQ(grid_->SearchText(), "sp");
  EXPECT_EQ(grid_->SearchHint()->Caption(), "sp");
  Type("r");
  EXPECT_EQ(Current(), "A-06");
  // '!' changes nothing, Backspace takes a character back.
  Type("!");
  EXPECT_EQ(grid_->SearchText(), "spr");
  Key(VK_BACK);
  EXPECT_EQ(grid_->SearchText(), "sp");
  EXPECT_EQ(Current(), "A-02");
  // A markup text is shown as typed.
  Type("/");
  EXPECT_EQ(grid_->SearchText(), "sp/");
  // The caption must differ from the typed text here: '/' has a meaning in the balloon's markup
  // and cannot be passed on as it is. SearchText keeps the plain text.
  EXPECT_NE(grid_->SearchHint()->Caption(), "sp/");
  Key(VK_BACK);
  Key(VK_BACK);
  Key(VK_BACK);
  EXPECT_FALSE(HintShown()) << "an empty text ends the search";
  EXPECT_EQ(grid_->SearchText(), "");
}

TEST_P(DBGridSearch, EveryKeyShowsItsTextInTheBalloon) {
  // What the screen shows inside the balloon's body, word by word, against the text drawn
  // plainly in the balloon's font at size 8.
  auto expectShown = [&](const AnsiString& text) {
    SCOPED_TRACE(text.c_str());
    // An ASSERT in a lambda leaves just the lambda, so the test goes on with its next key after a
    // failure here.
    ASSERT_TRUE(HintShown());
    ASSERT_EQ(grid_->SearchText(), text);
    TI_MessageWindow* hint = grid_->SearchHint();
    // Three rounds of painting and a short sleep give the balloon time to reach the screen before
    // the picture is taken.
    for (int i = 0; i < 3; ++i) {
      PopupProcessPaintMessages();
      Pump();
      Sleep(20);
    }
    auto shot = vcltest::ScreenShot(hint);
    ASSERT_EQ(shot->Width(), hint->Width());
    const int below = hint->PointerSize;  // the pointer is on top, the body under it
    // The frame and the pointer are left out of the rectangle, as their dark pixels would
    // otherwise be taken for words.
    const auto lines = vcltest::InkLines(*shot, Rect(4, below + 2, shot->Width() - 4, shot->Height() - 2));
    TFont font;
    font.Assign(*hint->Font());
    font.SetSize(8);
    const auto drawn = vcltest::DrawnWords(&font, text);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
      // Width and dark pixels of each word are compared, not its position, because the balloon
      // places the text elsewhere than the plain drawing does.
      EXPECT_EQ(lines[0][i].right - lines[0][i].left, drawn[i].right - drawn[i].left) << i;
      EXPECT_EQ(lines[0][i].dark, drawn[i].dark) << i;
    }
  };
  Type("s");
  expectShown("s");
  const int narrow = grid_->SearchHint()->Width();
  Type("p");
  expectShown("sp");
  EXPECT_EQ(grid_->SearchHint()->Width(), narrow) << "a few characters keep the balloon's size";
  Key(VK_BACK);
  expectShown("s");
  // Longer and shorter again: the balloon grows and shrinks with the text.
  Type("piegel 4 mm klar");
  expectShown("spiegel 4 mm klar");
  EXPECT_GT(grid_->SearchHint()->Width(), narrow);
  // "spiegel 4 mm klar" has 17 characters, so 15 Backspaces leave "sp".
  for (int i = 0; i < 15; ++i) Key(VK_BACK);
  expectShown("sp");
  EXPECT_EQ(grid_->SearchHint()->Width(), narrow);
  Key(VK_ESCAPE);
}

TEST_P(DBGridSearch, TheseEndTheSearch) {
  // Each way must end the running search for "dr". Except for the change of column, which begins a
  // new text at once, the balloon must be gone and the next key must start a text of its own.
  struct Case {
    const char* how;
    std::function<void()> end;
  };
  const std::vector<Case> cases{
      {"Esc", [this] { Key(VK_ESCAPE); }},
      {"Up", [this] { Key(VK_UP); }},
      {"typing in another column",
       [this] {
         grid_->SetSelectedIndex(0);
         Pump();
         // The text is "a" and not "dra": changing the column drops what was typed before.
         Type("a");
         EXPECT_EQ(grid_->SearchText(), "a");
       }},
      {"the timer",
       [this] {
         // A key that changes nothing searches again and starts the (shortened) timer anew.
         SearchHintDelay = 30;
         // The shorter delay applies when the timer is started, so a key is needed after it is
         // set. '!' does that without changing the text.
         Type("!");
         PumpUntil([this] { return !HintShown(); });
         SearchHintDelay = 5000;
       }},
      {"leaving the grid",
       [this] {
         other_->SetFocus();
         Pump();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    SearchHintDelay = 5000;
    grid_->SetFocus();
    grid_->SetSelectedIndex(1);
    Pump();
    Type("dr");
    ASSERT_TRUE(HintShown());
    EXPECT_EQ(Current(), "A-05");
    c.end();
    // Here a new search is already running in the other column, so the balloon is rightly still
    // shown. The next round goes back to column 1, and there "dr" must again start from nothing.
    if (std::string(c.how) == "typing in another column") continue;
    EXPECT_FALSE(HintShown());
    // The next key starts a new text.
    grid_->SetFocus();
    Pump();
    Type("k");
    EXPECT_EQ(grid_->SearchText(), "k");
    EXPECT_EQ(Current(), "A-09");
    EXPECT_TRUE(HintShown());
    EXPECT_EQ(grid_->SearchHint()->Caption(), "k");
    Key(VK_ESCAPE);
  }
}

TEST_P(DBGridSearch, OnLocateSeesTheValueAndMayTakeOver) {
  struct Call {
    AnsiString fields, value;
    bool caseInsensitive, partial;
  };
  std::vector<Call> calls;
  bool takeOver = false;
  grid_->OnLocate = [&](TDataSet* const ds, const AnsiString& fields, const Variant& value, TLocateOptions o,
                        bool& locate, AnsiString& caption) {
    EXPECT_EQ(ds, table_);
    EXPECT_FALSE(locate);
    EXPECT_EQ(caption, value.AsString());
    calls.push_back({fields, value.AsString(), o.CaseInsensitive, o.PartialKey});
    locate = takeOver;
  };
  Type("or");
  // One call per key: the first with "o", the second with the whole text "or". The handler leaves
  // locate false, so the grid then searches by itself and finds Ornament, A-04.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].fields, "BZK");
  EXPECT_EQ(calls[1].value, "or");
  EXPECT_TRUE(calls[1].caseInsensitive && calls[1].partial);
  EXPECT_EQ(Current(), "A-04");
  // Taken over: the table stays.
  Key(VK_ESCAPE);
  takeOver = true;
  // Left to the grid, "s" would find Spiegel, A-02. As the event sets locate to true, the grid
  // does not search and A-04 stays.
  Type("s");
  EXPECT_EQ(Current(), "A-04");
  Key(VK_ESCAPE);
  // With whole rows selected only the event searches, with no field and no options.
  takeOver = false;
  calls.clear();
  // With dgRowSelect there is no single column to search in. The event gets an empty field name,
  // and though it leaves locate false the grid does not search: "dr" would have found A-05.
  grid_->SetOptions(grid_->Options() + TDBGridOptions{dgRowSelect});
  Type("dr");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].fields, "");
  EXPECT_EQ(calls[1].value, "dr");
  EXPECT_FALSE(calls[1].caseInsensitive || calls[1].partial);
  EXPECT_EQ(Current(), "A-04");
}

TEST_P(DBGridSearch, PastedTextIsSearchedCopyingIsNot) {
  ASSERT_TRUE(Clipboard()->SetAsText("  Isolierglas mit Warmer Kante  "));
  Chord({VK_CONTROL}, 'C');
  EXPECT_FALSE(HintShown());
  EXPECT_EQ(Clipboard()->AsText(), "  Isolierglas mit Warmer Kante  ") << "the grid copies nothing here";
  Chord({VK_CONTROL}, 'V');
  // The spaces at both ends are dropped and the rest is cut to 20 characters: "Isolierglas" 11, a
  // space, "mit" 3, a space and "Warm" 4.
  EXPECT_EQ(grid_->SearchText(), "Isolierglas mit Warm");
  EXPECT_EQ(Current(), "A-01") << "no name starts with the whole text";
  ASSERT_TRUE(Clipboard()->SetAsText("isol"));
  // The pasted text replaces the one before instead of being added to it, so "isol" finds
  // Isolierglas, A-07.
  Chord({VK_CONTROL}, 'V');
  EXPECT_EQ(grid_->SearchText(), "isol");
  EXPECT_EQ(Current(), "A-07");
}

TEST_P(DBGridSearch, TextsOfOtherFieldTypes) {
  // An integer column: a text that is no number finds nothing but stays shown.
  grid_->SetSelectedIndex(2);
  Pump();
  // MENGE of A-12 is 120, and no record has 12: the typed digits are matched with the beginning of
  // the number. With "12a" the value is Null, nothing is found and the record stays.
  Type("12");
  EXPECT_EQ(Current(), "A-12");
  Type("a");
  EXPECT_EQ(grid_->SearchText(), "12a");
  EXPECT_EQ(Current(), "A-12");
  Key(VK_ESCAPE);
  // A Boolean column: a text that is no Boolean is an error; the text before it stays.
  grid_->SetSelectedIndex(3);
  Pump();
  Type("f");
  EXPECT_FALSE(HintShown()) << "'f' alone is no Boolean";
  GoTo(1);
  // "1" counts as true. From A-02, whose AKTIV is false, the search goes to the first record with
  // true, A-01. The "x" after it is refused, so the text stays "1".
  Type("1");
  EXPECT_EQ(grid_->SearchText(), "1");
  EXPECT_EQ(Current(), "A-01");
  Type("x");
  EXPECT_EQ(grid_->SearchText(), "1");
  Key(VK_ESCAPE);
}

// A finder that answers at once: OK with a chosen text, or closed without it (Esc).
struct FinderAnswer {
  // ok and text are set by the test and steer the finder; the remaining fields are filled when it
  // is shown and read by the test afterwards.
  bool ok = true;
  AnsiString text;
  char typed = 0;
  AnsiString field, show, keys;
  int shown = 0;
};
// A global, because the grid creates the finder from its class name and the test has no pointer to
// it. Assigning a new FinderAnswer also sets the counter shown back to 0.
FinderAnswer g_finder;

class TGridTestFinder : public TFCustomGridFinder {
 public:
  using TFCustomGridFinder::TFCustomGridFinder;
  AnsiString ClassName() const override { return "TGridTestFinder"; }
  void FormShow(TObject* Sender) override {
    TFCustomGridFinder::FormShow(Sender);
    ++g_finder.shown;
    g_finder.typed = ResultKey;
    g_finder.field = FieldName;
    g_finder.show = ShowText;
    g_finder.keys = KeyText;
    // Without ok the result text is empty, as after closing the finder with Esc.
    ResultText = g_finder.ok ? g_finder.text : AnsiString();
    // Answered from inside the modal loop, once it runs.
    static TGridTestFinder* shownNow = nullptr;
    // The hidden window is created on the first call and kept for later finders. Since its
    // procedure lives longer than one finder, it reaches the form through the static pointer and
    // not through a captured this.
    static HWND runner = AllocateHWnd([](TUtilMessage& m) {
      if (m.Msg == WM_USER && shownNow) shownNow->SetModalResult(g_finder.ok ? mrOk : mrCancel);
    });
    // The pointer is set before the message is posted. The message is handled when the modal loop
    // takes it from the queue, and then it ends this form with OK or Cancel.
    shownNow = this;
    PostMessageW(runner, WM_USER, 0, 0);
  }
};

TEST_P(DBGridSearch, AFinderNamedByTheEventPicksTheValue) {
  // The test runs twice in one program, once per data set. The static variable makes the
  // registration happen once.
  static const bool registered = [] {
    TClassBuilder<TGridTestFinder>("TGridTestFinder", "TFCustomGridFinder").Creatable();
    return true;
  }();
  ASSERT_TRUE(registered);
  AnsiString finderClass = "TGridTestFinder";
  grid_->OnEditorGetConvert = [&](TDataSet* const, AnsiString& show, AnsiString& keys, TField* field) {
    EXPECT_EQ(field->FieldName(), "BZK");
    // The first line names the finder class and the rest reaches the finder as its text, "Zeile
    // 2". finderClass is captured by reference, so the last part of the test can name another
    // class.
    show = finderClass + "\nZeile 2";
    keys = "\nSchl\xFCssel 2";
  };
  std::vector<std::pair<AnsiString, AnsiString>> located;
  bool leaveToGrid = true;
  grid_->OnLocate = [&](TDataSet* const, const AnsiString& fields, const Variant& value, TLocateOptions,
                        bool& locate, AnsiString&) {
    located.emplace_back(fields, value.AsString());
    // With leaveToGrid the flag is set to false and the grid locates the value. Without it the
    // flag stays as the grid passed it, and the table is then expected not to move.
    if (leaveToGrid) locate = false;
  };
  // Chosen in the finder, located by the grid.
  g_finder = FinderAnswer{true, "Ornament"};
  Type("o");
  EXPECT_EQ(g_finder.shown, 1);
  EXPECT_EQ(g_finder.typed, 'o');
  EXPECT_EQ(g_finder.field, "BZK");
  EXPECT_EQ(Trim(g_finder.show), "Zeile 2");
  EXPECT_EQ(Trim(g_finder.keys), "Schl\xFCssel 2");
  ASSERT_FALSE(located.empty());
  EXPECT_EQ(located[0], std::make_pair(AnsiString("BZK"), AnsiString("Ornament")));
  EXPECT_EQ(Current(), "A-04");
  EXPECT_EQ(grid_->SearchText(), "Ornament");
  Key(VK_ESCAPE);
  // Closed without a choice: the search ends where it was.
  g_finder = FinderAnswer{false};
  located.clear();
  Type("d");
  EXPECT_EQ(g_finder.shown, 1);
  // Closing the finder without a choice must not even ask OnLocate, so a typed "d" is not searched
  // either and A-04 stays current.
  EXPECT_TRUE(located.empty());
  EXPECT_FALSE(HintShown());
  EXPECT_EQ(Current(), "A-04");
  // The event's answer keeps the table where it is.
  leaveToGrid = false;
  g_finder = FinderAnswer{true, "Kitt"};
  Type("k");
  EXPECT_EQ(located.size(), 1u);
  EXPECT_EQ(Current(), "A-04");
  // A class of another kind is no finder: the typed search goes on as usual.
  finderClass = "TForm";
  leaveToGrid = true;
  g_finder = FinderAnswer{};
  Type("dr");
  EXPECT_EQ(g_finder.shown, 0);
  EXPECT_EQ(Current(), "A-05");
  Key(VK_ESCAPE);
}

TEST_P(DBGridInput, ARightClickOnATitleOpensTheColumnSelector) {
  std::vector<std::string> events;
  ShowMessageProc = [&](const AnsiString& msg) { events.push_back(msg); };
  grid_->OnAfterCustomizeDialog = [&](TObject*) { events.push_back("after"); };
  // Only with the setting, and only on a title.
  for (bool use : {false, true}) {
    grid_->SetUseCustomizeDialog(use);
    vcltest::MouseMoveTo(CellPoint(2, 3));
    vcltest::MouseButton(true, true);
    vcltest::MouseButton(false, true);
    Pump();
    vcltest::MouseMoveTo(CellPoint(2, 0));
    vcltest::MouseButton(true, true);
    vcltest::MouseButton(false, true);
    Pump();
  }
  // No selector class in this program: said once, then the grid goes on.
  EXPECT_EQ(events, (std::vector<std::string>{"Missing Class \"TFColSelectFrm\"", "after"}));
  ShowMessageProc = nullptr;
}

TEST_P(DBGridInput, HoverTellsTheCellsRecordAndKeepsTheCurrentOne) {
  std::vector<std::string> told;
  grid_->OnCellHover = [&](TObject*, TDataLink* link, TField* field, const TRect& r) {
    // During the event the link shows the record under the pointer, so ARTN read through it is
    // A-04, although A-02 is the current record before and after.
    told.push_back(std::string(field->FieldName()) + " " + link->DataSet()->FieldByName("ARTN")->AsString());
    EXPECT_EQ(r, grid_->CellRect(2, 4));
  };
  GoTo(1);
  vcltest::MouseMoveTo(CellPoint(2, 4));
  // Hover messages come on request, so the test asks for one itself, with the system's hover time.
  // PumpUntil then waits for the event instead of a fixed time.
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER, grid_->Handle(), HOVER_DEFAULT};
  ASSERT_TRUE(TrackMouseEvent(&track));
  PumpUntil([&] { return !told.empty(); });
  EXPECT_EQ(told, std::vector<std::string>{"BZK A-04"});
  EXPECT_EQ(Current(), "A-02");
}

// ---- Re-creation, images --------------------------------------------------------------------------

TEST_P(DBGridInput, OptionsThatRecreateTheWindowKeepColumnsMarksAndStrip) {
  const std::vector<TDBGridOption> options{dgFlatButtons, dgAutoSize};
  grid_->SetOptions(grid_->Options() + TDBGridOptions{dgMarker});
  grid_->Columns()->Items(1)->SetWidth(120);
  GoTo(4);
  grid_->SelectedRows()->SetCurrentRowSelected(true);
  // The pointer is kept to show that the same strip object survives the new window, and not a
  // second one in its place.
  TDBClipPopup* strip = grid_->ClipPopup();
  for (TDBGridOption o : options) {
    SCOPED_TRACE(o);
    const HWND before = grid_->Handle();
    grid_->SetOptions(grid_->Options() + TDBGridOptions{o});
    Pump();
    EXPECT_NE(grid_->Handle(), before) << "a new window";
    EXPECT_EQ(grid_->Columns()->Count(), 4);
    EXPECT_EQ(grid_->Columns()->Items(1)->FieldName(), "BZK");
    // The width is checked for dgFlatButtons alone; with dgAutoSize the grid may choose the widths
    // itself, so 120 is not expected there.
    if (o == dgFlatButtons) EXPECT_EQ(grid_->Columns()->Items(1)->Width(), 120);
    EXPECT_EQ(Marked(), std::vector<std::string>{"A-05"});
    EXPECT_EQ(grid_->ClipPopup(), strip);
    // The strip still opens on the new window.
    grid_->SetFocus();
    Pump();
    ClickCell(0, 0);
    EXPECT_TRUE(IsWindowVisible(strip->Handle()));
    Key(VK_ESCAPE);
  }
}

TEST_P(DBGridInput, AChangedImageListReachesTheTitles) {
  TImageList images(nullptr);
  images.SetSize(16, 16);
  TBitmap b(16, 16);
  images.Add(&b);
  grid_->Columns()->Items(1)->SetItemIndex(0);
  grid_->SetImages(&images);
  Pump();
  const int before = grid_->RowHeights(0);
  // At least the image height of 16 plus 3 pixels; a title whose font needs more may be higher.
  // With 40 pixel images the image decides, and the height is exactly 43.
  EXPECT_GE(before, 16 + 3);
  // The list is changed without calling SetImages again, so the new row height shows that the grid
  // is told about changes in a list it already has.
  images.SetSize(16, 40);
  Pump();
  EXPECT_EQ(grid_->RowHeights(0), 40 + 3);
  // The list is a local object and ends before TearDown deletes the grid, so it is detached here;
  // otherwise the grid would be left with a pointer to a destroyed list.
  grid_->SetImages(nullptr);
}

}  // namespace
}  // namespace IDBGrids
