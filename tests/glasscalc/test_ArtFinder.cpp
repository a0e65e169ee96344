// The article finder as the glazier meets it: opened modally on a small article table in a
// database file, driven by real keys and clicks (SendInput) while it is shown: the group
// filter and "Alle zeigen", the full-text search with its limits, its cancel and the keys
// that must wait for it, the copy of the article into a page's rows and a default article in
// both currencies, the placement on a second monitor and the user's column file.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "core/IniTestSupport.h"
#include "core/UArticleCellTexts.h"
#include "core/UParts.h"
#include "core/UQXCurrencySetup.h"
#include "glasscalc/UArtFinder.h"
#include "glasscalc/UCalcPricing.h"
#include "glasscalc/UGlassCalc.h"
#include "glasscalc/ULocalSetup.h"
#include "grids/IDBGridUserColumns.h"
#include "platform/gridpack/AdvGrid.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/VclTestSupport.h"
#include "platform/win/FileStream.h"
#include "tests/glasscalc/DemoDatabaseCopies.h"
#include "tests/glasscalc/test_CalcSupport.h"
#include "tools/glashost/UHostDocument.h"
#include "tools/glashost/UHostSimulator.h"

namespace {

using vcltest::Pump;

// ---- Input as the user gives it ---------------------------------------------------------------

void Queue(std::vector<INPUT> inputs) {
  // One SendInput call for the whole batch: Windows lets no other input in between its events, so
  // the order given here is the order that arrives.
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

INPUT KeyInput(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return in;
}

// Lets queued input arrive and be handled.
void Settle() {
  // Input from SendInput reaches the thread's queue a little later, and handling one message can
  // post others, so a single pump could come too early. Called from a script step, this pumps
  // inside the finder's modal loop, and further timer ticks arrive here too.
  for (int i = 0; i < 4; ++i) {
    Sleep(10);
    Pump();
  }
}

// Keys pressed one after the other, queued at once: whatever one of them starts runs while
// the next ones wait in the queue.
void Keys(std::initializer_list<WORD> keys) {
  // Each key goes down and up before the next one starts: Return and Esc make four events, Return
  // down, Return up, Esc down, Esc up. Keys held together need vcltest::SendChord instead.
  std::vector<INPUT> inputs;
  for (WORD vk : keys) {
    inputs.push_back(KeyInput(vk, false));
    inputs.push_back(KeyInput(vk, true));
  }
  Queue(inputs);
  Settle();
}

// Text typed character by character (Windows-1252 characters as their Unicode letters).
void TypeText(const AnsiString& text) {
  std::vector<INPUT> inputs;
  // With KEYEVENTF_UNICODE the character travels in wScan and wVk stays 0, so the text does not
  // depend on the keyboard layout of the machine. The byte C4 has to become the letter Ä first,
  // hence the conversion.
  const WideString wide = AnsiToWide(text);
  for (wchar_t c : wide)
    for (bool up : {false, true}) {
      INPUT in{};
      in.type = INPUT_KEYBOARD;
      in.ki.wScan = c;
      in.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
      inputs.push_back(in);
    }
  Queue(inputs);
  Settle();
}

// In screen coordinates, as the mouse helpers need them.
TPoint Middle(TControl* c) { return c->ClientToScreen(TPoint{c->Width() / 2, c->Height() / 2}); }

// A click on the control.
void ClickOn(TControl* c) {
  // Moves the real cursor, so the control must be visible and uncovered at its middle; otherwise
  // another window gets the click.
  vcltest::MouseMoveTo(Middle(c));
  vcltest::MouseButton(true);
  vcltest::MouseButton(false);
  Settle();
}

// ---- The finder shown modally ---------------------------------------------------------------

// Steps run one per tick of a timer while the finder is shown; while a full-text search runs
// nothing is asked. A step answers true when it is done, false to be asked again at the next
// tick.
class FinderScript {
 public:
  using Step = std::function<bool(TFArtFinder*)>;
  // The timer runs from here on, although no finder is open yet; Tick passes over until one is.
  // The script therefore has to be built before the call that opens the finder, since that call
  // returns only when the finder has closed. The timer's handler holds this object's address, so
  // the script must also outlive that call.
  explicit FinderScript(std::vector<Step> steps) : steps_(std::move(steps)) {
    timer_.SetInterval(20);
    timer_.OnTimer = [this](TObject*) { Tick(); };
    timer_.SetEnabled(true);
  }
  // True only after the last step has answered true. Tests check it after the finder has closed,
  // because a finder that closed early would leave steps undone without any other sign.
  bool Finished() const { return next_ == steps_.size(); }
  int Shown() const { return shown_; }

 private:
  void Tick() {
    TFArtFinder* f = UArtFinder::OpenFinder;
    // A step pumps messages, so the timer can fire again while the step is still running; without
    // busy_ the same step would start a second time inside itself. A running search lets messages
    // in as well, and Scanning() holds the next step back until its result is there.
    if (busy_ || !f || !f->Visible() || !f->FormState().Contains(fsModal) || f->Scanning()) return;
    // Counts a finder once, at the first tick that sees it, so Shown() tells how many were opened
    // one after another.
    if (f != seen_) {
      seen_ = f;
      ++shown_;
    }
    busy_ = true;
    if (next_ < steps_.size()) {
      if (steps_[next_](f)) {
        ++next_;
        // idle_ counts only ticks in a row without progress. At 20 ms a tick, 250 of them are at
        // least five seconds; then the finder is aborted, so that a step that never comes true
        // fails the test instead of hanging it in the modal loop.
        idle_ = 0;
      } else if (++idle_ == 250) {
        ADD_FAILURE() << "step " << next_ << " never came true";
        f->SetModalResult(mrAbort);
      }
    } else if (++idle_ == 250) {
      // The last step has to bring the finder to close. idle_ began again at 0 when that step was
      // done, so the closing has the same 250 ticks.
      ADD_FAILURE() << "the finder is still open after its last step";
      f->SetModalResult(mrAbort);
    }
    busy_ = false;
  }
  std::vector<Step> steps_;
  size_t next_ = 0;
  int idle_ = 0, shown_ = 0;
  bool busy_ = false;
  TFArtFinder* seen_ = nullptr;
  TTimer timer_{nullptr};
};

// A step that runs once.
FinderScript::Step Do(std::function<void(TFArtFinder*)> action) {
  // The action is moved into the step, which then owns it. Answering true at once means that what
  // follows the action, such as the result of a search, belongs in the next step.
  return [action = std::move(action)](TFArtFinder* f) {
    action(f);
    return true;
  };
}

// ---- The article table ----------------------------------------------------------------------

struct Article {
  int id;
  const char* artn;
  const char* bzk;
  const char* bzl;
  const char* bstn;
  long double vkeu;
  int grup;
};

// The groups as the suite keeps them; "Floatglas" has Index 5.
const struct {
  // The index is what the articles carry in GRUP, not the position in this list: "Floatglas"
  // stands fourth, yet its filter is GRUP=5.
  const char* name;
  int index;
} kGroups[] = {{"Alle", 0}, {"Spiegel", 3}, {"Kantenbearbeitung", 4}, {"Floatglas", 5}};

// The ids run from 1 without gaps, and the tests rely on it: the article with id n is kArticles[n
// - 1]. Group 5 holds 1, 2 and 4, group 3 holds 3 and 6, group 4 only 5. Article 4 begins with Ä
// for the tests of case and sorting, and article 5 has a price of 0.
const Article kArticles[] = {
    {1, "FL-4", "Floatglas klar 4 mm", "nach DIN", "L1-FL4", 12.5L, 5},
    {2, "FL-6", "Floatglas klar 6 mm", "nach DIN", "L1-FL6", 20, 5},
    {3, "SP-4", "Spiegel Silber 4 mm", "Kristallspiegel", "L3-SP4", 31.2L, 3},
    {4, "\xC4TZ-1", "\xC4tzglas matt", "satiniert", "L5-AE1", 44, 5},
    {5, "KA-1", "Kante poliert", "je Meter", "L4-KA1", 0, 4},
    {6, "SP-6", "Spiegel Bronze 6 mm", "Kristallspiegel", "L3-SP6", 38, 3},
};

// Gives each test its own database in a temporary folder, the article table opened on it and an
// empty sheet to copy into. A test builds a FinderScript, opens the finder with OpenForRow or
// PickArticle, collects what the steps see in local variables and compares them after the finder
// has closed.
class ArtFinder : public testing::Test {
 protected:
  ArtFinder() : mode_(calctest::Mode::Euro) {}
  void SetUp() override {
    // Column files are looked for in the temporary folder, so those of the machine's user cannot
    // change the columns, and UserColumnsReadAtEachOpening can write its own there.
    UserColumnsBasePath = AnsiString(folder_.Root().string().c_str());
    for (const auto& g : kGroups) {
      TPartGroup* group = groups_.AddGroup();
      group->Name = g.name;
      group->Index = g.index;
    }
    // The path has to be known before the database is created in it, and the database has to exist
    // before the connection is made.
    connection_.SetConnectPath(folder_.Root().string());
    connection_.CreateDatabase();
    connection_.Connect();
    table_.SetAdsConnection(&connection_);
    table_.SetTableName("Artikelmain.ADT");
    const struct {
      const char* name;
      TFieldType type;
      int size;
    } fields[] = {{"ID", ftInteger, 0},   {"ARTN", ftString, 20},   {"BZK", ftString, 40},
                  {"BZL", ftString, 40},  {"BSTN", ftString, 20},   {"MEM", ftMemo, 0},
                  {"EINH", ftString, 10}, {"VKEU", ftCurrency, 0},  {"MWST", ftFloat, 0},
                  {"GRUP", ftInteger, 0}, {"MATCH0", ftString, 40}, {"GR", ftString, 40}};
    // CreateTable builds the table from these definitions, so fields and indexes must all be added
    // before it is called.
    for (const auto& f : fields) table_.FieldDefs().Add(f.name, f.type, f.size);
    const TIndexOptions noCase{false, false, false, true, false};
    table_.IndexDefs().Add("ID", "ID", TIndexOptions{false, true, false, false, false});
    table_.IndexDefs().Add("ARTN", "ARTN", noCase);
    table_.IndexDefs().Add("BZK", "BZK", noCase);
    // Within one group the entries go by BZK, so a table ordered by this index lists the articles
    // of a group by name.
    table_.IndexDefs().Add("GRUP", "GRUP;BZK", noCase);
    table_.CreateTable();
    table_.Open();
    for (const Article& a : kArticles) Add(a);

    sheet_form_.reset(NewForm<TForm>(nullptr));
    sheet_ = new TAdvStringGrid(sheet_form_.get());
    sheet_->SetParent(sheet_form_.get());
    // As many columns as calccol knows, so each calccol constant is a valid column here; 15 rows
    // leave room for row 8, the highest the tests look up from.
    sheet_->SetColCount(calccol::Count);
    sheet_->SetRowCount(15);
    // The expected prices are VKEU as stored, 12.5 giving "12,5", although the articles carry a
    // MWST of 19.
    context_.Netto = true;
  }
  void TearDown() override {
    // The path is a global and must not point to this test's folder once that is gone. The pump
    // then handles messages still waiting while the table and the sheet exist.
    UserColumnsBasePath = "";
    Pump();
  }

  // The long text is derived from ARTN, "Langtext FL-4" for the first article, and the unit is the
  // same for all; the tests rebuild both instead of keeping them in kArticles.
  void Add(const Article& a) {
    table_.Append();
    table_.FieldByName("ID")->SetAsInteger(a.id);
    table_.FieldByName("ARTN")->SetAsString(a.artn);
    table_.FieldByName("BZK")->SetAsString(a.bzk);
    table_.FieldByName("BZL")->SetAsString(a.bzl);
    table_.FieldByName("BSTN")->SetAsString(a.bstn);
    table_.FieldByName("MEM")->SetAsString(AnsiString("Langtext ") + a.artn);
    table_.FieldByName("EINH")->SetAsString("m\xB2");
    table_.FieldByName("VKEU")->SetAsFloat(a.vkeu);
    table_.FieldByName("MWST")->SetAsFloat(19);
    table_.FieldByName("GRUP")->SetAsInteger(a.grup);
    table_.Post();
  }
  // Articles first, first + 1 ... whose short name holds Text, with nothing else found.
  void AddMany(int first, int count, const char* text) {
    // One transaction around all the rows, committed once at the end. BZL, BSTN and MEM are left
    // unset and ARTN is only X and the number, so a search for the text can hit in BZK alone.
    // Group 9 is not among kGroups.
    connection_.BeginTransaction();
    for (int i = 0; i < count; ++i) {
      const AnsiString n = IntToStr(first + i);
      table_.Append();
      table_.FieldByName("ID")->SetAsInteger(first + i);
      table_.FieldByName("ARTN")->SetAsString("X" + n);
      table_.FieldByName("BZK")->SetAsString(AnsiString("Scheibe ") + text + " Nr " + n);
      table_.FieldByName("GRUP")->SetAsInteger(9);
      table_.Post();
    }
    connection_.Commit();
  }

  // The IDs the table shows now, in its order.
  std::vector<int> Shown() {
    std::vector<int> ids;
    // The walk moves the table's own cursor, which the finder shares. The bookmark brings it back,
    // so CurrentId() called afterwards still gives the article that was current before. Only rows
    // that pass the current filter are listed.
    TBookmark at = table_.GetBookmark();
    for (table_.First(); !table_.Eof(); table_.Next()) ids.push_back(table_.FieldByName("ID")->AsInteger());
    if (at && table_.BookmarkValid(at)) table_.GotoBookmark(at);
    return ids;
  }
  int CurrentId() { return table_.FieldByName("ID")->AsInteger(); }

  // The finder opened for a sheet row whose look-up group and article are given.
  bool OpenForRow(int row, const AnsiString& group, const AnsiString& id, FinderScript& script) {
    // The look-up starts from what the row holds, so both cells are written first: the group picks
    // the filter, the id the article the finder stands on. An empty or unknown group means no
    // filter. The result is true when an article was taken and false when the finder was closed
    // without one.
    sheet_->SetCells(calccol::Group, row, group);
    sheet_->SetCells(calccol::ID, row, id);
    const bool taken =
        UArtFinder::PickArticleIntoGrid(TPoint{40, 40}, &table_, sheet_, row, &groups_, context_);
    EXPECT_TRUE(script.Finished());
    return taken;
  }
  std::vector<AnsiString> RowCells(int row) {
    // Copies of the texts, so a row can be compared before and after a finder was open.
    std::vector<AnsiString> cells;
    for (int c = 0; c < calccol::Count; ++c) cells.push_back(sheet_->Cells(c, row));
    return cells;
  }

  // Members are destroyed from the last to the first: the sheet's form, then the table, its
  // connection, and the temporary folder after them. The order of the declarations keeps the
  // database files in place for as long as the table and the connection exist.
  calctest::ScopedMode mode_;
  initest::TempFolder folder_;
  TPartsGroup groups_;
  TAdsConnection connection_{nullptr};
  TAdsTable table_{nullptr};
  std::unique_ptr<TForm> sheet_form_;
  // Belongs to sheet_form_, its owner, and goes with it.
  TAdvStringGrid* sheet_ = nullptr;
  TBasisParameter context_;
};

// ---- The matcher ----------------------------------------------------------------------------

TEST(FindTextNoCase, PositionsInRange) {
  // Positions count from 0 and -1 means not found. End is exclusive: "abc" at 2 in "xxabc" takes
  // the places 2 to 4, so End 4 cuts it off and End 5 does not. In "aaab" a search for "aab" fails
  // at 0 and must move on by one place only. The literal for "Straße" is in two parts because the
  // e is a hex digit and would be read as part of the escape.
  const struct {
    const char* pattern;
    const char* buffer;
    int length, start, end;  // end < 0: the buffer's length
    int expected;
  } cases[] = {
      {"4mm", "ESG 4MM klar", 3, 0, -1, 4},
      {"klar", "ESG 4MM KLAR", 4, 0, -1, 8},
      {"\xE4tz", "Glas \xC4TZGLAS", 3, 0, -1, 5},  // ä finds Ä
      {"\xC4TZ", "glas \xE4tzglas", 3, 0, -1, 5},
      {"\xDF",
       "Stra\xDF"
       "e",
       1, 0, -1, 4},
      {"abc", "xxabcabc", 3, 3, -1, 5},  // from Start on
      {"abc", "xxabc", 3, -7, -1, 2},    // a negative Start counts as 0
      {"abc", "xxabc", 3, 0, 4, -1},     // the match would pass End
      {"abc", "xxabc", 3, 3, 5, -1},     // range shorter than the pattern
      {"abc", "abc", 0, 0, -1, -1},      // empty pattern
      {"abc", "abc", -1, 0, -1, -1},
      {"aab", "aaab", 3, 0, -1, 1},  // the skip may not jump over the match
      {"b", "ab", 1, 0, -1, 1},
      {"xyz", "abcdef", 3, 0, -1, -1},
      {"ab", "ab", 2, 0, -1, 0},
  };
  for (const auto& c : cases) {
    const int end = c.end < 0 ? static_cast<int>(std::strlen(c.buffer)) : c.end;
    // The length given is that of the pattern, not of the buffer; the cases with 0 and -1 show
    // that a pattern without length finds nothing.
    EXPECT_EQ(UArtFinder::FindTextNoCase(c.pattern, c.buffer, c.length, c.start, end), c.expected)
        << c.pattern << " in " << c.buffer;
  }
}

// ---- The group filter -----------------------------------------------------------------------

TEST_F(ArtFinder, RowGroupFiltersAndAllShowsEverything) {
  std::vector<int> filtered, afterAll;
  AnsiString filterText;
  // The start values are the opposite of what is expected, so a step that never ran cannot pass
  // for a good result.
  bool enabled = false, releasedFirst = false, pressedAfter = false, disabledAfter = false;
  int current = 0;
  FinderScript script({Do([&](TFArtFinder* f) {
                         // Everything is read before the click, because the click lifts the filter
                         // at once. What it brought about is read in the next step.
                         filterText = table_.Filter();
                         filtered = Shown();
                         current = CurrentId();
                         enabled = f->FlatButtonFilterOff->Enabled();
                         releasedFirst = !f->FlatButtonFilterOff->Down();
                         ClickOn(f->FlatButtonFilterOff);
                       }),
                       Do([&](TFArtFinder* f) {
                         afterAll = Shown();
                         pressedAfter = f->FlatButtonFilterOff->Down();
                         disabledAfter = !f->FlatButtonFilterOff->Enabled();
                         ClickOn(f->fclose);
                       })});
  // False, since the finder is closed by its button and no article is taken.
  EXPECT_FALSE(OpenForRow(1, "Floatglas", "2", script));
  EXPECT_EQ(filterText, "GRUP=5");
  EXPECT_EQ(filtered, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(current, 2);  // the row's article
  EXPECT_TRUE(enabled);
  EXPECT_TRUE(releasedFirst);
  EXPECT_EQ(afterAll, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(pressedAfter);
  EXPECT_TRUE(disabledAfter);
  // The table is unfiltered once the finder is gone.
  EXPECT_FALSE(table_.Filtered());
}

TEST_F(ArtFinder, RowWithoutKnownGroupShowsAllOnItsArticle) {
  // "Unbekannt" is not in kGroups and the empty text names no group. In both cases there is no
  // filter to lift, so the button for it must be disabled, yet the finder still stands on the
  // row's article.
  for (const char* group : {"Unbekannt", ""}) {
    std::vector<int> shown;
    int current = 0;
    bool enabled = true;
    FinderScript script({Do([&](TFArtFinder* f) {
      shown = Shown();
      current = CurrentId();
      enabled = f->FlatButtonFilterOff->Enabled();
      Keys({VK_ESCAPE});
    })});
    EXPECT_FALSE(OpenForRow(8, group, "6", script)) << group;
    EXPECT_EQ(shown.size(), std::size(kArticles)) << group;
    EXPECT_EQ(current, 6) << group;
    EXPECT_FALSE(enabled) << group;
  }
}

// ---- Copying the article --------------------------------------------------------------------

TEST_F(ArtFinder, TakenArticleGoesIntoTheRowsOfItsKind) {
  // The product is 24.447875 and is expected rounded to two decimals, while 12.5 stays "12,5"
  // without a filling zero.
  CurrencySetup.AlterCurrency.ExchangeRate = 1.95583;
  const struct {
    int row;         // the row looked up from
    int data, name;  // where its data and its name go
    bool alt;        // the document is in the alternative currency
    int id;
    const char* price;
  } cases[] = {
      {0, 1, 0, false, 1, "12,5"}, {1, 1, 0, false, 1, "12,5"},
      {8, 8, 8, false, 3, "31,2"}, {8, 8, 8, true, 1, "24,45"},  // 12,5 x 1,95583
      {2, 2, 2, false, 5, ""},                                   // a price of 0 stays empty
  };
  for (const auto& c : cases) {
    // Empties the whole sheet, so that no text from the case before can satisfy a check of this
    // one.
    for (int r = 0; r < 15; ++r)
      for (int col = 0; col < calccol::Count; ++col) sheet_->SetCells(col, r, "");
    context_.DM = c.alt;
    // F3 in the search edit takes the current article.
    FinderScript script({Do([](TFArtFinder*) { Keys({VK_F3}); })});
    // The id makes the article current when the finder opens, and F3 then takes just that one. For
    // rows 0 and 1 the name goes to row 0 and the data to row 1; for the other rows both stay in
    // the row itself.
    EXPECT_TRUE(OpenForRow(c.row, "", IntToStr(c.id), script)) << c.row;
    const Article& a = kArticles[c.id - 1];
    EXPECT_EQ(sheet_->Cells(calccol::ARTN, c.data), a.artn) << c.row;
    EXPECT_EQ(sheet_->Cells(calccol::MEM, c.data), AnsiString("Langtext ") + a.artn) << c.row;
    EXPECT_EQ(sheet_->Cells(calccol::EINH, c.data), "m\xB2") << c.row;
    EXPECT_EQ(sheet_->Cells(calccol::BZK, c.name), a.bzk) << c.row;
    EXPECT_EQ(sheet_->Cells(calccol::Text, c.name), a.bzk) << c.row;
    EXPECT_EQ(sheet_->Cells(calccol::ID, c.name), IntToStr(a.id)) << c.row;
    // The id is written to both rows, unlike the name and the data. With row 1 the look-up had put
    // an id there itself, so it is the one in row 0 that proves the copy.
    EXPECT_EQ(sheet_->Cells(calccol::ID, c.data), IntToStr(a.id)) << c.row;
    EXPECT_EQ(sheet_->Cells(calccol::Price, c.data), c.price) << c.row;
    if (c.data != c.name) {
      // The glass's name row keeps no data, its data row no name.
      EXPECT_EQ(sheet_->Cells(calccol::ARTN, c.name), "");
      EXPECT_EQ(sheet_->Cells(calccol::Text, c.data), "");
      EXPECT_EQ(sheet_->Cells(calccol::Price, c.name), "");
    }
  }
}

TEST_F(ArtFinder, EnterTakesTheArticleExceptInTheSearchEdit) {
  bool openAfterEnterInEdit = false;
  FinderScript script({Do([&](TFArtFinder* f) {
                         // Enter in the empty search edit neither searches nor takes.
                         Keys({VK_RETURN});
                         openAfterEnterInEdit = f->Visible() && f->ModalResult() == mrNone;
                         // With the focus in the grid the same key takes the article, which the
                         // next step presses.
                         f->DBARTMAINEXARTFCALC002131->SetFocus();
                         Settle();
                       }),
                       Do([](TFArtFinder*) { Keys({VK_RETURN}); })});
  EXPECT_TRUE(OpenForRow(8, "", "3", script));
  EXPECT_TRUE(openAfterEnterInEdit);
  EXPECT_EQ(sheet_->Cells(calccol::ARTN, 8), "SP-4");
}

TEST_F(ArtFinder, TakenArticleBecomesTheDefaultArticle) {
  CurrencySetup.AlterCurrency.ExchangeRate = 2;
  std::unique_ptr<TForm> form(NewForm<TForm>(nullptr));
  auto* edit = new TEdit(form.get());
  edit->SetParent(form.get());
  const struct {
    bool alt;
    const char* price;
  } cases[] = {{false, "38"}, {true, "76"}};
  for (const auto& c : cases) {
    context_.DM = c.alt;
    TDefaultArticle article;
    // Makes article 6 current at the opening: its price of 38 stays 38 in the first case and
    // becomes 76 at the rate of 2 in the second.
    article.ID = "6";
    edit->SetText("vorher");
    FinderScript script({Do([](TFArtFinder*) { Keys({VK_F3}); })});
    EXPECT_TRUE(UArtFinder::PickArticle(TPoint{40, 40}, &table_, article, edit, &groups_, context_));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(article.ARTN, "SP-6");
    EXPECT_EQ(article.MEM, "Langtext SP-6");
    EXPECT_EQ(article.EINH, "m\xB2");
    EXPECT_EQ(article.BZK, "Spiegel Bronze 6 mm");
    EXPECT_EQ(article.ID, "6");
    EXPECT_EQ(article.VKEU, c.price);
    EXPECT_EQ(edit->GetText(), "Spiegel Bronze 6 mm");
  }
  // Closed without taking: nothing changes.
  TDefaultArticle article;
  // Id and name do not belong together here, so even a refresh of the name from article 3 would
  // show as a change.
  article.ID = "3";
  article.BZK = "alt";
  edit->SetText("vorher");
  FinderScript script({Do([](TFArtFinder* f) { ClickOn(f->fclose); })});
  EXPECT_FALSE(UArtFinder::PickArticle(TPoint{40, 40}, &table_, article, edit, &groups_, context_));
  EXPECT_EQ(article.BZK, "alt");
  EXPECT_EQ(article.ARTN, "");
  EXPECT_EQ(edit->GetText(), "vorher");
}

// ---- The full-text search -------------------------------------------------------------------

TEST_F(ArtFinder, FullTextSearchFiltersOnWhatItFound) {
  const struct {
    const char* typed;
    const char* info;
    std::vector<int> ids;
  } cases[] = {
      {"spiegel", "2 Eintr\xE4ge gefunden.", {3, 6}},   // BZK and BZL, any case
      {"  l1-fl", "2 Eintr\xE4ge gefunden.", {1, 2}},   // BSTN; the text trimmed
      {"\xE4tz", "1 Eintr\xE4ge gefunden.", {4}},       // ä finds Ä
      {"xyz", "Nichts gefunden.", {1, 2, 3, 4, 5, 6}},  // nothing: all shown
  };
  // What the user sees in the place of "&Volltextsuche" before and after a search.
  auto searchButtonShown = [](TFArtFinder* f) {
    // Asks Windows which visible child of the panel lies at the middle of the button. Only when
    // the answer is the button itself does no other control cover it; hidden ones are passed over.
    const TPoint p{f->flfinder->Left() + f->flfinder->Width() / 2,
                   f->flfinder->Top() + f->flfinder->Height() / 2};
    return ChildWindowFromPointEx(f->FP190nB->Handle(), POINT{p.x, p.y}, CWP_SKIPINVISIBLE) ==
           f->flfinder->Handle();
  };
  for (const auto& c : cases) {
    AnsiString info;
    std::vector<int> shown;
    bool filterButton = false, shownBefore = false, shownAfter = false;
    FinderScript script({Do([&](TFArtFinder* f) {
                           shownBefore = searchButtonShown(f);
                           TypeText(c.typed);
                           // Enter starts the search. Its result is read in the next step, which
                           // the script does not run before Scanning() is false.
                           Keys({VK_RETURN});
                         }),
                         Do([&](TFArtFinder* f) {
                           shownAfter = searchButtonShown(f);
                           info = f->lbinfo->Caption();
                           shown = Shown();
                           filterButton = f->FlatButtonFilterOff->Enabled();
                           ClickOn(f->fclose);
                         })});
    // The finder opens filtered to "Floatglas", but "spiegel" finds 3 and 6, which are in group 3:
    // the search covers the whole table, not just the group shown. A search without a hit does not
    // return to the group either, but shows all six.
    EXPECT_FALSE(OpenForRow(8, "Floatglas", "", script)) << c.typed;
    EXPECT_EQ(info, c.info) << c.typed;
    EXPECT_EQ(shown, c.ids) << c.typed;
    // The button is enabled only while something is hidden: 2 of 6 articles shown enables it, 6 of
    // 6 does not.
    EXPECT_EQ(filterButton, c.ids.size() < std::size(kArticles)) << c.typed;
    EXPECT_TRUE(shownBefore) << c.typed;
    EXPECT_TRUE(shownAfter) << c.typed;
  }
}

TEST_F(ArtFinder, FullTextSearchStopsAtItsLimits) {
  // 70 articles hold the text; 51 IDs are listed at most, or fewer when their list (each ID
  // and CR LF) passes 254 characters: 7-digit IDs take 9 each, so the 29th passes.
  const struct {
    int first;
    int expected;
  } cases[] = {{100, 51}, {1000000, 29}};
  for (const auto& c : cases) {
    // Removes the suite's six articles and the rows of the case before, so that only the 70 new
    // ones can be found.
    table_.EmptyTable();
    AddMany(c.first, 70, "4mm");
    std::vector<int> shown;
    FinderScript script({Do([](TFArtFinder*) {
                           TypeText("4MM");
                           Keys({VK_RETURN});
                         }),
                         Do([&](TFArtFinder* f) {
                           shown = Shown();
                           ClickOn(f->fclose);
                         })});
    EXPECT_FALSE(OpenForRow(8, "", "", script));
    std::vector<int> expected;
    // The first ones in the table's order are kept. The ids up to 1000028 fit the expectation: 28
    // entries of 9 characters make 252, the 29th makes 261 and is still listed. With three digits
    // an entry takes 5, so 50 make 250 and the 51st, with 255, meets both limits at once.
    for (int i = 0; i < c.expected; ++i) expected.push_back(c.first + i);
    EXPECT_EQ(shown, expected) << c.first;
  }
}

TEST_F(ArtFinder, EscCancelsARunningSearchAndThenCloses) {
  // Without the Esc this search would end with 51 hits, as in TakingWaitsForARunningSearch, so the
  // text "Suche abgebrochen." proves that the key was handled while the search was still running.
  AddMany(100, 400, "Muster");
  AnsiString info;
  bool filtered = true, stillOpen = false;
  FinderScript script({Do([](TFArtFinder*) {
                         TypeText("Muster");
                         // Esc waits in the queue until the search lets messages in.
                         Keys({VK_RETURN, VK_ESCAPE});
                       }),
                       Do([&](TFArtFinder* f) {
                         // Reaching this step already shows that the first Esc ended only the
                         // search and not the finder. No filter is left from the hits found up to
                         // then, so the second Esc closes it.
                         info = f->lbinfo->Caption();
                         filtered = table_.Filtered();
                         stillOpen = f->Visible();
                         Keys({VK_ESCAPE});
                       })});
  EXPECT_FALSE(OpenForRow(8, "", "", script));
  EXPECT_EQ(info, "Suche abgebrochen.");
  EXPECT_FALSE(filtered);
  EXPECT_TRUE(stillOpen);
}

TEST_F(ArtFinder, AfterAHitEscFirstDropsTheFilter) {
  // Esc undoes one thing at a time: here the filter of the search first, then the finder. Each Esc
  // has its own step, so the table can be looked at in between.
  std::vector<int> hit, afterEsc;
  FinderScript script({Do([](TFArtFinder*) {
                         TypeText("spiegel");
                         Keys({VK_RETURN});
                       }),
                       Do([&](TFArtFinder*) {
                         hit = Shown();
                         Keys({VK_ESCAPE});
                       }),
                       Do([&](TFArtFinder*) {
                         afterEsc = Shown();
                         Keys({VK_ESCAPE});
                       })});
  EXPECT_FALSE(OpenForRow(8, "", "", script));
  EXPECT_EQ(hit, (std::vector<int>{3, 6}));
  EXPECT_EQ(afterEsc.size(), std::size(kArticles));
}

TEST_F(ArtFinder, TakingWaitsForARunningSearch) {
  AddMany(100, 400, "Muster");
  // Group and id are passed empty below, which is what the cells hold now, so the opening changes
  // nothing and any difference afterwards would come from a taken article.
  const std::vector<AnsiString> before = RowCells(8);
  AnsiString info;
  FinderScript script({Do([](TFArtFinder* f) {
                         TypeText("Muster");
                         // The click on "Artikel übernehmen" arrives while the search runs.
                         vcltest::MouseMoveTo(Middle(f->flOk));
                         // The button events carry no position and act where the cursor is, so it
                         // is moved over the button first. Then Enter and the click go out in one
                         // batch, and the click is already waiting when the search begins.
                         INPUT down{}, up{};
                         down.type = up.type = INPUT_MOUSE;
                         down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
                         up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
                         Queue({KeyInput(VK_RETURN, false), KeyInput(VK_RETURN, true), down, up});
                         Settle();
                       }),
                       Do([&](TFArtFinder* f) {
                         info = f->lbinfo->Caption();
                         ClickOn(f->fclose);
                       })});
  EXPECT_FALSE(OpenForRow(8, "", "", script));
  // The search went on to its limit of 51, so the click neither cancelled it nor took an article.
  EXPECT_EQ(info, "51 Eintr\xE4ge gefunden.");
  EXPECT_EQ(RowCells(8), before);
}

// ---- Moving and sorting ---------------------------------------------------------------------

TEST_F(ArtFinder, KeysInTheSearchEditMoveTheTable) {
  // The cases are one walk, each starting where the one before ended, so their order matters: 1,
  // down to 2 and 3, up to 2, Ctrl+End to 6, up to 5. Page up from 5 reaches 1 and page down from
  // 1 reaches 6, as all six articles are within one page.
  const struct {
    WORD modifier;  // 0: none
    WORD key;
    int id;  // the current article afterwards
  } cases[] = {{0, VK_DOWN, 2},          {0, VK_DOWN, 3}, {0, VK_UP, 2},
               {VK_CONTROL, VK_END, 6},  {0, VK_UP, 5},   {0, VK_PRIOR, 1},
               {VK_CONTROL, VK_HOME, 1}, {0, VK_NEXT, 6}};
  std::vector<int> ids;
  std::vector<FinderScript::Step> steps;
  // c is captured by value because the steps run long after this loop has ended; ids and the
  // fixture outlive them and can be captured by reference.
  for (const auto& c : cases)
    steps.push_back(Do([&, c](TFArtFinder*) {
      if (c.modifier)
        vcltest::SendChord(c.modifier, c.key);
      else
        Keys({c.key});
      ids.push_back(CurrentId());
    }));
  steps.push_back(Do([](TFArtFinder*) { Keys({VK_ESCAPE}); }));
  FinderScript script(steps);
  EXPECT_FALSE(OpenForRow(8, "", "1", script));
  std::vector<int> expected;
  for (const auto& c : cases) expected.push_back(c.id);
  EXPECT_EQ(ids, expected);
}

TEST_F(ArtFinder, ATitleClickSortsByTheColumnsIndex) {
  std::vector<int> shown;
  AnsiString index;
  FinderScript script({Do([&](TFArtFinder* f) {
    // A click on the title of "Bezeichnung 1", as the grid reports it.
    IDBGrids::TI_DBGrid* g = f->DBARTMAINEXARTFCALC002131;
    // Calls the grid's handler directly, so no place on the title has to be hit. Columns count
    // from 0, and the second one is BZK as long as no column file says otherwise.
    g->OnTitleClick(g->Columns()->Items(1));
    index = table_.IndexName();
    shown = Shown();
    Keys({VK_ESCAPE});
  })});
  EXPECT_FALSE(OpenForRow(8, "", "", script));
  // The column's field name is also the name of its index from SetUp. The order by name is then
  // Ätzglas, Floatglas 4 and 6, Kante, Spiegel Bronze, Spiegel Silber.
  EXPECT_EQ(index, "BZK");
  // Ä sorts beside A.
  EXPECT_EQ(shown, (std::vector<int>{4, 1, 2, 5, 6, 3}));
}

TEST_F(ArtFinder, TypedSearchFilterShowsAll) {
  // The grid's typed search hands a value for "GRUP" over as the suite's finders do: an
  // expression that filters.
  const struct {
    const char* value;
    bool enabled;  // "Alle zeigen" afterwards
    bool filtered;
  } cases[] = {{"GRUP=3", true, true}, {"GRUP=77", false, false}};
  for (const auto& c : cases) {
    bool enabled = false, filtered = false, located = false;
    FinderScript script({Do([&](TFArtFinder* f) {
      AnsiString caption;
      // The value is a whole filter expression, not a group number to look for. GRUP=3 leaves two
      // articles and the filter stays on. No article has group 77, so all are shown again instead
      // of an empty list, while located is true in both cases.
      f->DBARTMAINEXARTFCALC002131->OnLocate(&table_, "GRUP", Variant(AnsiString(c.value)), TLocateOptions{},
                                             located, caption);
      enabled = f->FlatButtonFilterOff->Enabled() && !f->FlatButtonFilterOff->Down();
      filtered = table_.Filtered();
      // GRUP=3 leaves a filter, so the first Esc drops it and only the second closes the finder.
      Keys({VK_ESCAPE, VK_ESCAPE});
    })});
    EXPECT_FALSE(OpenForRow(8, "", "", script)) << c.value;
    EXPECT_TRUE(located) << c.value;
    EXPECT_EQ(enabled, c.enabled) << c.value;
    EXPECT_EQ(filtered, c.filtered) << c.value;
  }
}

// ---- Placement and columns ------------------------------------------------------------------

TEST_F(ArtFinder, KeptInsideTheMonitorOfThePoint) {
  // A second monitor right of the first, with a taskbar at its bottom.
  vcltest::InstallMonitors({vcltest::MakeMonitor(0, TRect{0, 0, 800, 600}, 0, true),
                            vcltest::MakeMonitor(1, TRect{800, 0, 1824, 768}, 30, false)});
  // The finder is 597 wide and 300 high. At 1700 it would end at 2297, past the right edge at
  // 1824, so it moves left to 1227. At 600 it would end at 1197 and moves to 203, although the
  // second monitor has room there. At 700 its lower edge has to stay above 738, where the taskbar
  // begins, which gives 438.
  const struct {
    TPoint point;
    int left, top;
  } cases[] = {
      {{900, 100}, 900, 100},          // room enough
      {{1700, 100}, 1824 - 597, 100},  // the right edge of the second monitor
      {{100, 50}, 100, 50},
      {{600, 50}, 800 - 597, 50},           // the edge of the point's monitor, not the screen's
      {{1000, 700}, 1000, 768 - 30 - 300},  // above the taskbar
  };
  for (const auto& c : cases) {
    int left = 0, top = 0;
    FinderScript script({Do([&](TFArtFinder* f) {
      left = f->Left();
      top = f->Top();
      // Clicked by a call and not with the mouse, so closing does not depend on where the finder
      // was placed.
      f->fclose->Click();
    })});
    TDefaultArticle article;
    EXPECT_FALSE(UArtFinder::PickArticle(c.point, &table_, article, nullptr, &groups_, context_));
    EXPECT_EQ(left, c.left) << c.point.x;
    EXPECT_EQ(top, c.top) << c.point.x;
  }
  // The monitors hold for the whole process, so the tests after this one need the real ones back.
  vcltest::RestoreMonitors();
}

TEST_F(ArtFinder, UserColumnsReadAtEachOpening) {
  // Writes a column file that lists just these fields, replacing the one before. The stream is
  // closed when the function returns, so the next opening finds the complete file.
  auto write = [](const std::vector<const char*>& fields) {
    std::vector<TStoredColumn> columns;
    for (const char* f : fields) {
      TStoredColumn c;
      c.FieldName = f;
      c.Width = 90;
      columns.push_back(c);
    }
    const AnsiString bytes = WriteComponentBytes(StoredColumnsTree(columns));
    TFileStream s(UserColumnsFileName("DBARTMAINEXARTFCALC002131", "", true), fmCreate);
    s.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  };
  // Opens a new finder each time and returns its first two columns, such as "GRUP;BZK;", which
  // shows whether the file was read again.
  auto firstTwo = [this]() {
    AnsiString order;
    FinderScript script({Do([&](TFArtFinder* f) {
      for (int i = 0; i < 2; ++i)
        order += f->DBARTMAINEXARTFCALC002131->Columns()->Items(i)->FieldName() + ";";
      f->fclose->Click();
    })});
    TDefaultArticle article;
    UArtFinder::PickArticle(TPoint{40, 40}, &table_, article, nullptr, &groups_, context_);
    return order;
  };
  // No file has been written yet, so this is the order the finder has by itself. The last file
  // names only GR: were it put in front of the others, GRUP would follow as second, but the two
  // swap and BZK stays where it was.
  EXPECT_EQ(firstTwo(), "GRUP;BZK;");
  write({"ARTN", "VKEU"});
  EXPECT_EQ(firstTwo(), "ARTN;VKEU;");
  write({"GR"});
  EXPECT_EQ(firstTwo(), "GR;BZK;");  // GR and GRUP change places
}

TEST_F(ArtFinder, OpeningSetsTheGroupsOfTheCellTexts) {
  TPartsGroup* during = nullptr;
  AnsiString groupText;
  FinderScript script({Do([&](TFArtFinder* f) {
    // Read while the finder is open, since it is the opening that has to set this global.
    during = PartsDataDrawingSetup.Groups;
    // The field gives the number, "5" for article 2. The handler gets the text by reference and
    // replaces it with the name of the group that has this index.
    AnsiString text = table_.FieldByName("GRUP")->AsString();
    f->DBARTMAINEXARTFCALC002131->OnDrawTextFormat(table_.FieldByName("GRUP"), text);
    groupText = text;
    f->fclose->Click();
  })});
  EXPECT_FALSE(OpenForRow(1, "Floatglas", "2", script));
  EXPECT_EQ(during, &groups_);
  EXPECT_EQ(groupText, "Floatglas");
}

// ---- In the main dialog ----------------------------------------------------------------------

// The dialog with its failures written down instead of shown.
class QuietDialog : public TFGlassCalc {
 public:
  using TFGlassCalc::TFGlassCalc;
  // A message box would stop the test until somebody closed it; the texts are kept instead, and
  // SetUp checks that loading left none.
  void ShowFailure(const AnsiString& Text) override { failures.push_back(Text); }
  // The dialog must stay until TearDown destroys it, so a request to close does nothing, and the
  // question about cancelling is answered with false without being shown.
  void PostClose() override {}
  bool AskCancel() override { return false; }
  std::vector<AnsiString> failures;
};

// Runs the finder inside the whole dialog on the demo data. The database is made once for the
// suite and copied for each case. The dialog gets its document through a THostArea, as from the
// host program, and page_ is the first page it then shows.
class ArtFinderInTheDialog : public testing::Test {
 protected:
  ArtFinderInTheDialog() : mode_(calctest::Mode::Euro) {}
  static void SetUpTestSuite() { demo_ = std::make_unique<TDemoDatabaseCopies>("glas-finder-"); }
  static void TearDownTestSuite() { demo_.reset(); }
  void SetUp() override {
    const std::filesystem::path folder = demo_->NewCase();
    THostDocument document = DemoDocument(folder.string() + "\\");
    std::erase_if(document.Rows, [](const THostMapRow& r) { return r.Ident == "DATA"; });
    area_ = std::make_unique<THostArea>(document);
    dialog_.reset(NewForm<QuietDialog>(nullptr));
    // In the corner of the screen, so that the cells clicked with the real mouse are within reach.
    dialog_->SetBounds(0, 0, dialog_->Width(), dialog_->Height());
    dialog_->Show();
    Pump();
    // The dialog is given the area's name first and is then told to process it, so the area has to
    // exist by now.
    dialog_->HostDataList->SetText(area_->Name());
    dialog_->ProcessHostData(2);
    Pump();
    // Failures are not shown, so without this check a document that did not load would only
    // surface later as a puzzling result.
    ASSERT_TRUE(dialog_->failures.empty()) << dialog_->failures.front();
    page_ = dialog_->PageForm(0);
    ASSERT_NE(page_, nullptr);
  }
  void TearDown() override {
    // The dialog goes first, while the area and the database copy still exist. page_ belongs to it
    // and is invalid from here on.
    dialog_.reset();
    Pump();
  }
  TPoint CellOnScreen(int col, int row) {
    const TRect r = page_->ADVC->CellRect(col, row);
    return page_->ADVC->ClientToScreen(TPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  // The cursor in the glass's size row, then F2 as the glazier presses it.
  void F2OnTheGlass() {
    // F2 goes to the control with the focus and acts on its current cell, so both are set first.
    // The finder is modal and opens while the keys are being handled, so this function returns
    // only when the finder has closed and the script is through.
    page_->ADVC->SetFocus();
    page_->ADVC->SetCol(1);
    page_->ADVC->SetRow(1);
    Pump();
    Keys({VK_F2});
    Settle();
  }
  // A picture of the finder for the eye, when GLAS_FINDER_SHOTS names a folder.
  static void Shot(TFArtFinder* f, const char* name) {
    if (const char* folder = std::getenv("GLAS_FINDER_SHOTS")) {
      // Paints the finder completely before the picture is taken, since a step may come before its
      // last changes are drawn.
      f->Repaint();
      Pump();
      SaveWindowShot(f->Handle(), AnsiString(folder) + "\\" + name);
    }
  }

  calctest::ScopedMode mode_;
  std::unique_ptr<THostArea> area_;
  std::unique_ptr<QuietDialog> dialog_;
  TFCaclFrm* page_ = nullptr;
  // Static, because a new fixture object is made for each test while the demo database has to last
  // for the suite.
  static inline std::unique_ptr<TDemoDatabaseCopies> demo_;
};

TEST_F(ArtFinderInTheDialog, F2OnTheGlassOpensItsGroupAndTheArticleTakenIsPriced) {
  TAdsTable* articles = dialog_->Table_ART;
  // Id, name and price in the order of the field list. They come from the demo data, so the later
  // checks need no fixed id; the price is fixed because the sum below rests on it.
  const std::vector<AnsiString> fl6 = articles->Lookup("ARTN", {"FL-6"}, "ID;BZK;VKEU");
  ASSERT_EQ(fl6.size(), 3u);
  ASSERT_EQ(fl6[2], "52,65");
  AnsiString filter, info;
  bool onlyGlass = true;
  FinderScript script({Do([&](TFArtFinder* f) {
                         filter = articles->Filter();
                         // Goes through the filtered table itself, and then back to its first row,
                         // because the loop leaves it at the end.
                         for (articles->First(); !articles->Eof(); articles->Next())
                           onlyGlass = onlyGlass && articles->FieldByName("GRUP")->AsInteger() == 0;
                         articles->First();
                         Shot(f, "finder-group.bmp");
                         TypeText("fl-6");
                         Keys({VK_RETURN});
                       }),
                       Do([&](TFArtFinder* f) {
                         info = f->lbinfo->Caption();
                         Shot(f, "finder-fulltext.bmp");
                         // The hit is the only article shown and therefore the current one, and F3
                         // takes it with the focus still in the search edit.
                         Keys({VK_F3});
                       })});
  F2OnTheGlass();
  EXPECT_EQ(script.Shown(), 1);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(filter, "GRUP=0");  // "Floatglas", the glass group of the demo settings
  EXPECT_TRUE(onlyGlass);
  EXPECT_EQ(info, "1 Eintr\xE4ge gefunden.");
  TAdvGridModel& sheet = *page_->Sheet;
  EXPECT_EQ(sheet.Cells(calccol::Text, 0), fl6[1]);
  EXPECT_EQ(sheet.Cells(calccol::ID, 0), fl6[0]);
  EXPECT_EQ(sheet.Cells(calccol::ID, 1), fl6[0]);
  EXPECT_EQ(sheet.Cells(calccol::ARTN, 1), "FL-6");
  EXPECT_EQ(sheet.Cells(calccol::Price, 1), "52,65");
  // Two panes of 1000 x 500 mm: one square metre at the new price.
  EXPECT_EQ(sheet.Cells(calccol::Sum, 1), "52,65");
  // The table belongs to the dialog, which goes on using it, so the finder must not leave its
  // filter behind.
  EXPECT_FALSE(articles->Filtered());
}

TEST_F(ArtFinderInTheDialog, AClickInColumnZeroOpensTheEdgeGroupOnTheRowsArticle) {
  TAdsTable* articles = dialog_->Table_ART;
  TAdvGridModel& sheet = *page_->Sheet;
  // An empty id would make the later comparison worthless, as there would be no article for the
  // finder to stand on.
  const AnsiString rowId = sheet.Cells(calccol::ID, 2);
  ASSERT_FALSE(rowId.empty());
  const AnsiString before = sheet.Cells(calccol::Price, 2);
  AnsiString filter, current;
  FinderScript script({Do([&](TFArtFinder* f) {
    filter = articles->Filter();
    current = articles->FieldByName("ID")->AsString();
    ClickOn(f->fclose);
  })});
  // A real click on the cell. The script closes the finder without taking, so the price of the row
  // has to stay as it was.
  vcltest::MouseClickAt(CellOnScreen(0, 2));
  Settle();
  EXPECT_EQ(script.Shown(), 1);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(filter, "GRUP=4");  // "Kantenbearbeitung"
  EXPECT_EQ(current, rowId);
  EXPECT_EQ(sheet.Cells(calccol::Price, 2), before);
}

}  // namespace

TEST_F(ArtFinderInTheDialog, TypedSearchFindsAndADoubleClickTakesTheArticle) {
  AnsiString found, clicked;
  bool balloon = false;
  FinderScript script({Do([&](TFArtFinder* f) {
    auto* grid = f->DBARTMAINEXARTFCALC002131;
    TDataSet* articles = grid->DataLink()->DataSet();
    grid->SetFocus();
    // The typed search works in the selected column, which is looked up by its field name and not
    // by a fixed position.
    for (int i = 0; i < grid->Columns()->Count(); ++i)
      if (grid->Columns()->Items(i)->FieldName() == "BZK") grid->SetSelectedIndex(i);
    Pump();
    TypeText("Flo");
    // Typing moves the table to a matching article at once, without Enter, and the balloon with
    // the typed text is up at the same time.
    found = articles->FieldByName("BZK")->AsString();
    balloon = grid->SearchHint() && IsWindowVisible(grid->SearchHint()->Handle());
    Shot(f, "finder-typed.bmp");
    // A double click on the third row.
    const TRect cell = grid->CellRect(2, 3);
    vcltest::MouseMoveTo(
        grid->ClientToScreen(TPoint{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2}));
    vcltest::DoubleClickReleasedFromOutside();
    // The double click has taken the article, but the modal loop cannot return before this step
    // does. The table is the dialog's and still stands on the row that was clicked.
    clicked = articles->FieldByName("BZK")->AsString();
  })});
  F2OnTheGlass();
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(balloon);
  EXPECT_EQ(found.substr(0, 3), "Flo");
  // Were both the same article, the check after this one could not tell the double click from the
  // typed search.
  EXPECT_NE(clicked, found) << "the third row, not the one found";
  EXPECT_EQ(page_->Sheet->Cells(calccol::Text, 0), clicked);
}
