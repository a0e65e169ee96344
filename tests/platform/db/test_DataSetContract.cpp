// What every data set promises the controls that follow it through a data link, checked on
// each data set of the platform: the in-memory table and the database table on a real
// SQLite file. The window of records a grid shows, how it moves and how far, the record a
// control switches to while it draws, inserting, appending, cancelling and posting, the
// link's pending edit, bookmarks across index changes, deletions and filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/IniTestSupport.h"
#include "platform/db/AdsTable.h"
#include "platform/db/MemTable.h"

namespace {

// Records 0..n-1 in stored order: ID i+1, NAME "R<i+1>" (two digits), VAL of the index
// "BYVAL" that runs backwards through the stored order, so that the index order is the
// stored order reversed.
AnsiString NameOf(int i) { return (i < 9 ? "R0" : "R") + IntToStr(i + 1); }

void DefineFields(TFieldDefs& defs) {
  defs.Add("ID", ftInteger);
  defs.Add("NAME", ftString, 20);
  defs.Add("VAL", ftFloat);
}

void Fill(TDataSet& t, int n) {
  for (int i = 0; i < n; ++i) {
    t.Append();
    t.FieldByName("ID")->SetAsInteger(i + 1);
    t.FieldByName("NAME")->SetAsString(NameOf(i));
    t.FieldByName("VAL")->SetAsFloat(1000 - i);
    t.Post();
  }
}

class MemTableSet {
 public:
  static constexpr bool kFilters = false;
  explicit MemTableSet(int n) {
    DefineFields(t_.FieldDefs());
    t_.AddIndex("BYVAL", "VAL");
    t_.Open();
    Fill(t_, n);
    t_.First();
  }
  TDataSet& Set() { return t_; }
  void SetFilter(const AnsiString&) {}

 private:
  TkbmMemTable t_{nullptr};
};

class AdsTableSet {
 public:
  static constexpr bool kFilters = true;
  explicit AdsTableSet(int n) {
    conn_.SetConnectPath(folder_.Root().string());
    conn_.CreateDatabase();
    conn_.Connect();
    t_.SetAdsConnection(&conn_);
    t_.SetTableName("Contract.ADT");
    DefineFields(t_.FieldDefs());
    t_.IndexDefs().Add("BYVAL", "VAL");
    t_.CreateTable();
    t_.Open();
    conn_.BeginTransaction();
    Fill(t_, n);
    conn_.Commit();
    t_.First();
  }
  TDataSet& Set() { return t_; }
  void SetFilter(const AnsiString& text) {
    t_.SetFilter(text);
    t_.SetFiltered(!text.empty());
  }

 private:
  initest::TempFolder folder_;
  TAdsConnection conn_{nullptr};
  TAdsTable t_{nullptr};
};

// A control's link that writes down what it hears, and writes its editor's text into NAME
// when asked for its pending edit.
class ControlLink : public TDataLink {
 public:
  std::vector<AnsiString> log;
  AnsiString editor;  // what the control's editor holds

  AnsiString Take() {
    AnsiString all;
    for (const AnsiString& s : log) all += (all.empty() ? "" : ", ") + s;
    log.clear();
    return all;
  }

 protected:
  void ActiveChanged() override { log.push_back(Active() ? "active" : "inactive"); }
  void DataSetChanged() override { log.push_back("changed"); }
  void DataSetScrolled(int distance) override { log.push_back("scrolled " + IntToStr(distance)); }
  void LayoutChanged() override { log.push_back("layout"); }
  void RecordChanged(TField* field) override {
    log.push_back("record " + (field ? field->FieldName() : AnsiString("-")));
  }
  void EditingChanged() override { log.push_back(Editing() ? "editing" : "browsing"); }
  void CheckBrowseMode() override { log.push_back("check"); }
  void UpdateData() override {
    log.push_back(IsModified() ? "update modified" : "update");
    if (IsModified()) DataSet()->FieldByName("NAME")->SetText(editor);
  }
};

template <class Storage>
class DataSetContract : public testing::Test {
 protected:
  static constexpr int kCount = 20;
  static constexpr int kRows = 5;

  DataSetContract() : storage_(kCount), t(storage_.Set()) {
    source.SetDataSet(&t);
    link.SetBufferCount(kRows);
    link.SetDataSource(&source);
    link.log.clear();
  }

  AnsiString Name() { return t.FieldByName("NAME")->AsString(); }
  // The names the link's rows show, switched to one by one as a grid draws them.
  AnsiString Rows() {
    AnsiString out;
    for (int i = 0; i < link.RecordCount(); ++i) {
      link.SetActiveRecord(i);
      out += (i ? " " : "") + (Name().empty() ? AnsiString("[new]") : Name());
    }
    link.SetActiveRecord(-1);
    return out;
  }
  // Bookmarks of the records in stored order.
  std::vector<TBookmark> Bookmarks() {
    std::vector<TBookmark> out;
    for (t.First(); !t.Eof(); t.Next()) out.push_back(t.GetBookmark());
    return out;
  }

  Storage storage_;
  TDataSet& t;
  TDataSource source{nullptr};
  ControlLink link;
};

using Storages = testing::Types<MemTableSet, AdsTableSet>;
TYPED_TEST_SUITE(DataSetContract, Storages);

TYPED_TEST(DataSetContract, TheWindowMovesAsLittleAsKeepsTheCurrentRecordAndSaysHowFar) {
  auto& t = this->t;
  auto& link = this->link;
  EXPECT_EQ(link.RecordCount(), 5);
  enum Op { kMoveBy, kFirst, kLast, kSetRecNo };
  const struct Step {
    Op op;
    int arg;
    int answer;  // of MoveBy
    const char* heard;
    int first, active;  // the window afterwards
    bool bof, eof;
  } steps[] = {
      {kMoveBy, 4, 4, "check, scrolled 0", 0, 4, false, false},     // last row of the window
      {kMoveBy, 1, 1, "check, scrolled 1", 1, 4, false, false},     // Next leaves the window
      {kMoveBy, 5, 5, "check, scrolled 5", 6, 4, false, false},     // a page down
      {kMoveBy, -3, -3, "check, scrolled 0", 6, 1, false, false},   // inside the window
      {kMoveBy, -5, -5, "check, scrolled -4", 2, 0, false, false},  // a page up
      {kLast, 0, 0, "check, changed", 15, 4, false, true},
      {kMoveBy, 1, 0, "check", 15, 4, false, true},  // nothing beyond the end
      {kMoveBy, -1, -1, "check, scrolled 0", 15, 3, false, false},
      {kFirst, 0, 0, "check, changed", 0, 0, true, false},
      {kMoveBy, -1, 0, "check", 0, 0, true, false},
      {kMoveBy, 100, 19, "check, scrolled 15", 15, 4, false, true},
      {kMoveBy, -100, -19, "check, scrolled -15", 0, 0, true, false},
      {kSetRecNo, 11, 0, "check, changed", 8, 2, false, false},  // a jump centres the record
      {kSetRecNo, 2, 0, "check, changed", 0, 1, false, false},
      {kSetRecNo, 19, 0, "check, changed", 15, 3, false, false},
  };
  int step = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(step++);
    int answer = 0;
    switch (s.op) {
      case kMoveBy:
        answer = t.MoveBy(s.arg);
        break;
      case kFirst:
        t.First();
        break;
      case kLast:
        t.Last();
        break;
      case kSetRecNo:
        t.SetRecNo(s.arg);
        break;
    }
    EXPECT_EQ(answer, s.answer);
    EXPECT_EQ(link.Take(), s.heard);
    EXPECT_EQ(link.FirstRecord(), s.first);
    EXPECT_EQ(link.ActiveRecord(), s.active);
    EXPECT_EQ(link.RecordCount(), 5);
    EXPECT_EQ(t.RecNo(), s.first + s.active + 1);
    EXPECT_EQ(this->Name(), NameOf(s.first + s.active));
    EXPECT_EQ(t.Bof(), s.bof);
    EXPECT_EQ(t.Eof(), s.eof);
  }
  // The link moves its data set and answers the distance.
  EXPECT_EQ(link.MoveBy(-2), -2);
  EXPECT_EQ(this->Name(), NameOf(16));
}

TYPED_TEST(DataSetContract, ASwitchedRowShowsItsRecordUntilTheCurrentOneIsRestored) {
  auto& t = this->t;
  auto& link = this->link;
  std::vector<TBookmark> marks = this->Bookmarks();
  t.First();
  t.MoveBy(7);  // window 3..7, current in the last row
  ASSERT_EQ(link.FirstRecord(), 3);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    link.SetActiveRecord(i);
    EXPECT_EQ(link.ActiveRecord(), i);
    EXPECT_EQ(this->Name(), NameOf(3 + i));
    EXPECT_EQ(t.GetBookmark(), marks[3 + i]);
    EXPECT_EQ(t.RecNo(), 4 + i);
  }
  // As a grid does it: the row it found and back.
  link.SetActiveRecord(1);
  link.SetActiveRecord(4);
  EXPECT_EQ(this->Name(), NameOf(7));
  link.SetActiveRecord(0);
  link.SetActiveRecord(-1);
  EXPECT_EQ(this->Name(), NameOf(7));
  EXPECT_EQ(t.GetBookmark(), marks[7]);
  link.SetActiveRecord(2);
  link.SetActiveRecord(9);  // beyond the rows
  EXPECT_EQ(this->Name(), NameOf(7));
  EXPECT_EQ(link.ActiveRecord(), 4);
  // A move restores the current record too.
  link.SetActiveRecord(0);
  t.Prior();
  EXPECT_EQ(this->Name(), NameOf(6));
  EXPECT_EQ(link.ActiveRecord(), 3);

  // A new record takes the current record's row; the rows below it move down.
  t.Insert();
  EXPECT_EQ(link.ActiveRecord(), 3);
  EXPECT_EQ(this->Rows(), "R04 R05 R06 [new] R07");
  link.SetActiveRecord(4);
  EXPECT_EQ(this->Name(), NameOf(6));
  EXPECT_EQ(t.RecNo(), 7);
  EXPECT_EQ(t.GetBookmark(), marks[6]);
  link.SetActiveRecord(-1);
  EXPECT_EQ(t.GetBookmark(), 0);
  EXPECT_EQ(t.RecNo(), 0);
  t.Cancel();
  EXPECT_EQ(this->Rows(), "R04 R05 R06 R07 R08");
  EXPECT_EQ(this->Name(), NameOf(6));
}

TYPED_TEST(DataSetContract, InsertAppendCancelAndPostKeepTheRowsAGridShows) {
  auto& t = this->t;
  auto& link = this->link;
  t.MoveBy(7);
  t.Prior();  // window 3..7, current R07 in row 3
  link.Take();

  t.Insert();
  EXPECT_EQ(t.State(), dsInsert);
  EXPECT_TRUE(link.Editing());
  EXPECT_EQ(link.Take(), "check, editing, changed");
  t.Cancel();
  EXPECT_EQ(link.Take(), "check, browsing, changed");
  EXPECT_EQ(this->Name(), NameOf(6));
  EXPECT_EQ(link.ActiveRecord(), 3);
  EXPECT_EQ(t.RecordCount(), 20);

  // Leaving a new record that nobody filled in gives it up.
  t.Insert();
  t.Next();
  EXPECT_EQ(t.RecordCount(), 20);
  EXPECT_EQ(t.State(), dsBrowse);
  t.Prior();
  link.Take();

  // Posted, the new record is current, in the row it was typed in.
  t.Insert();
  t.FieldByName("ID")->SetAsInteger(100);
  t.FieldByName("NAME")->SetAsString("NEU");
  t.FieldByName("VAL")->SetAsFloat(2000);
  link.Take();
  t.Post();
  EXPECT_EQ(link.Take(), "update, check, browsing, changed");
  EXPECT_EQ(t.RecordCount(), 21);
  EXPECT_EQ(this->Name(), "NEU");
  // Row 3 unless the record went so near the end that the window fills up below it.
  EXPECT_EQ(link.ActiveRecord(), std::max(3, t.RecNo() - 1 - (t.RecordCount() - 5)));

  // Append: a new last row, the set at its end; given up, the last record is current.
  t.First();
  t.Append();
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(link.ActiveRecord(), 4);
  EXPECT_EQ(link.FirstRecord(), 17);
  t.Cancel();
  EXPECT_EQ(t.RecNo(), 21);
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(link.ActiveRecord(), 4);
  EXPECT_EQ(link.FirstRecord(), 16);

  // Filled in and moved away from, it is posted.
  t.Append();
  t.FieldByName("ID")->SetAsInteger(101);
  t.FieldByName("NAME")->SetAsString("ANGEHÄNGT");
  t.FieldByName("VAL")->SetAsFloat(1);
  t.First();
  EXPECT_EQ(t.RecordCount(), 22);
  ASSERT_TRUE(t.Locate("ID", "101"));
  EXPECT_EQ(this->Name(), "ANGEHÄNGT");

  // Under an index a posted record stands in the index's order.
  t.PutIndexName("BYVAL");
  t.Append();
  t.FieldByName("ID")->SetAsInteger(102);
  t.FieldByName("NAME")->SetAsString("MITTE");
  t.FieldByName("VAL")->SetAsFloat(990.5);
  t.Post();
  EXPECT_EQ(this->Name(), "MITTE");
  t.Prior();
  EXPECT_EQ(this->Name(), NameOf(10));  // VAL 990
  t.MoveBy(2);
  EXPECT_EQ(this->Name(), NameOf(9));  // VAL 991

  // Edit and cancel gives the stored value back; edit and post keeps the new one.
  t.Edit();
  t.FieldByName("NAME")->SetAsString("X");
  t.Cancel();
  EXPECT_EQ(this->Name(), NameOf(9));
  t.Edit();
  t.FieldByName("NAME")->SetAsString("X");
  t.Post();
  t.First();
  ASSERT_TRUE(t.Locate("ID", "10"));
  EXPECT_EQ(this->Name(), "X");
}

TYPED_TEST(DataSetContract, TheControlsPendingEditIsWrittenOnceAndResetUndoesIt) {
  auto& t = this->t;
  auto& link = this->link;
  auto& source = this->source;
  t.MoveBy(2);
  link.Take();

  // A read-only link and a source without AutoEdit do not start editing.
  link.SetReadOnly(true);
  EXPECT_FALSE(link.Edit());
  link.SetReadOnly(false);
  source.SetAutoEdit(false);
  EXPECT_FALSE(link.Edit());
  EXPECT_EQ(t.State(), dsBrowse);
  source.SetAutoEdit(true);

  // Typed and posted: the control writes its text, and hears nothing of its own write.
  EXPECT_TRUE(link.Edit());
  EXPECT_EQ(link.Take(), "check, editing, record -");
  link.editor = "GETIPPT";
  link.Modified();
  EXPECT_TRUE(link.IsModified());
  t.Post();
  EXPECT_EQ(link.Take(), "update modified, check, browsing, changed");
  EXPECT_FALSE(link.IsModified());
  EXPECT_EQ(this->Name(), "GETIPPT");

  // Esc once shows the record again, twice gives up the edit.
  link.Edit();
  link.editor = "VERWORFEN";
  link.Modified();
  link.Take();
  link.Reset();
  EXPECT_EQ(link.Take(), "record -");
  EXPECT_FALSE(link.IsModified());
  EXPECT_EQ(t.State(), dsEdit);
  link.Reset();
  EXPECT_EQ(t.State(), dsBrowse);
  EXPECT_EQ(this->Name(), "GETIPPT");

  // Moving away posts a pending edit; a record shown anew drops it.
  link.Edit();
  link.editor = "WEITER";
  link.Modified();
  t.Next();
  t.Prior();
  EXPECT_EQ(this->Name(), "WEITER");
  link.Modified();
  t.Last();
  EXPECT_FALSE(link.IsModified());
}

TYPED_TEST(DataSetContract, JumpsCentreTheRecordAndIndexChangesKeepItsRow) {
  auto& t = this->t;
  auto& link = this->link;
  std::vector<TBookmark> marks = this->Bookmarks();
  t.First();
  link.Take();
  const struct Case {
    int record;
    int first, active;
  } cases[] = {{10, 8, 2}, {19, 15, 4}, {1, 0, 1}, {0, 0, 0}, {16, 14, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    ASSERT_TRUE(t.Locate("NAME", NameOf(c.record)));
    EXPECT_EQ(link.Take(), "check, changed");
    EXPECT_EQ(link.FirstRecord(), c.first);
    EXPECT_EQ(link.ActiveRecord(), c.active);
    t.First();
    t.GotoBookmark(marks[c.record]);
    EXPECT_EQ(link.FirstRecord(), c.first);
    EXPECT_EQ(link.ActiveRecord(), c.active);
    link.Take();
  }
  // R17 in row 2; in the index it stands fourth (VAL runs backwards), still in row 2.
  t.PutIndexName("BYVAL");
  EXPECT_EQ(t.GetIndexName(), "BYVAL");
  EXPECT_EQ(this->Name(), NameOf(16));
  EXPECT_EQ(t.RecNo(), 4);
  EXPECT_EQ(link.ActiveRecord(), 2);
  EXPECT_EQ(link.FirstRecord(), 1);
  EXPECT_EQ(this->Rows(), "R19 R18 R17 R16 R15");
  ASSERT_NE(t.PublishedIndexDefs(), nullptr);
  EXPECT_EQ(t.PublishedIndexDefs()->Items(0).Name, "BYVAL");
  EXPECT_TRUE(t.HasIndexName());
  t.PutIndexName("");
  EXPECT_EQ(this->Name(), NameOf(16));
  EXPECT_EQ(link.ActiveRecord(), 2);
}

TYPED_TEST(DataSetContract, DisabledControlsHearOneChangeAtTheEnd) {
  auto& t = this->t;
  auto& link = this->link;
  std::vector<AnsiString> data;
  this->source.OnDataChange = [&](TObject*, TField*) { data.push_back("data"); };
  t.DisableControls();
  t.DisableControls();
  t.First();
  t.MoveBy(12);
  t.Edit();
  t.FieldByName("NAME")->SetAsString("STILL");
  t.Post();
  t.EnableControls();
  // Only the requests for pending edits come through.
  EXPECT_EQ(link.Take(), "check, check, check, update, check");
  t.EnableControls();
  EXPECT_EQ(link.Take(), "changed");
  EXPECT_EQ(data.size(), 1u);
  // The window is where the moves took it.
  EXPECT_EQ(link.FirstRecord(), 8);
  EXPECT_EQ(link.ActiveRecord(), 4);
  // Nothing changed: still one change, as controls expect after a disabled run.
  t.DisableControls();
  t.EnableControls();
  EXPECT_EQ(link.Take(), "changed");
  // Another state than at the start: the state first.
  t.DisableControls();
  t.Insert();
  t.EnableControls();
  EXPECT_EQ(link.Take(), "check, editing, changed");
  t.Cancel();
  link.Take();
  // Closed and opened again meanwhile: the fields are new, so the layout changed.
  t.DisableControls();
  t.Close();
  t.Open();
  t.EnableControls();
  EXPECT_EQ(link.Take(), "layout");
  EXPECT_EQ(link.RecordCount(), std::min(5, t.RecordCount()));
}

TYPED_TEST(DataSetContract, BookmarksSurviveIndexChangesDeletesAndFilters) {
  auto& t = this->t;
  std::vector<TBookmark> marks = this->Bookmarks();
  ASSERT_EQ(marks.size(), 20u);
  // In stored order, and in the index's order (backwards).
  for (int i = 0; i < 20; i += 3)
    for (int j = 0; j < 20; j += 4) {
      EXPECT_EQ(t.CompareBookmarks(marks[i], marks[j]), i < j ? -1 : i > j ? 1 : 0) << i << " " << j;
    }
  t.PutIndexName("BYVAL");
  for (int i = 0; i < 20; i += 3)
    for (int j = 0; j < 20; j += 4) {
      EXPECT_EQ(t.CompareBookmarks(marks[i], marks[j]), i < j ? 1 : i > j ? -1 : 0) << i << " " << j;
    }
  EXPECT_EQ(t.CompareBookmarks(0, marks[3]), -1);
  EXPECT_EQ(t.CompareBookmarks(marks[3], 0), 1);
  t.GotoBookmark(marks[5]);
  EXPECT_EQ(this->Name(), NameOf(5));
  EXPECT_EQ(t.RecNo(), 15);

  // A deleted record's bookmark is no longer valid; the others still find their records.
  t.Delete();
  EXPECT_FALSE(t.BookmarkValid(marks[5]));
  try {
    t.GotoBookmark(marks[5]);
    ADD_FAILURE() << "went to a deleted record";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Datensatz nicht gefunden");
  }
  EXPECT_THROW(t.GotoBookmark(0), EDatabaseError);
  EXPECT_FALSE(t.BookmarkValid(0));
  for (int i : {0, 4, 6, 19}) {
    ASSERT_TRUE(t.BookmarkValid(marks[i])) << i;
    t.GotoBookmark(marks[i]);
    EXPECT_EQ(this->Name(), NameOf(i));
  }
  t.PutIndexName("");
  t.GotoBookmark(marks[6]);
  EXPECT_EQ(t.RecNo(), 6);

  if constexpr (TypeParam::kFilters) {
    // Outside the filter a record's bookmark is not valid; inside, order holds.
    this->storage_.SetFilter("VAL<=990");  // records 10..19
    EXPECT_FALSE(t.BookmarkValid(marks[6]));
    EXPECT_THROW(t.GotoBookmark(marks[6]), EDatabaseError);
    ASSERT_TRUE(t.BookmarkValid(marks[12]));
    EXPECT_EQ(t.CompareBookmarks(marks[12], marks[15]), -1);
    EXPECT_EQ(t.CompareBookmarks(marks[6], marks[15]), -1);  // not seen: first
    t.PutIndexName("BYVAL");
    EXPECT_EQ(t.CompareBookmarks(marks[12], marks[15]), 1);
    t.GotoBookmark(marks[15]);
    EXPECT_EQ(t.RecNo(), 5);
    this->storage_.SetFilter("");
    EXPECT_TRUE(t.BookmarkValid(marks[6]));
    t.GotoBookmark(marks[6]);
    EXPECT_EQ(this->Name(), NameOf(6));
  }
}

}  // namespace
