// The database tables on real SQLite files in a temporary folder: order of the indexes,
// navigation, filters (every form the system writes, and bad ones), locate, bookmarks, key
// seeks, posting, blob fields and what lands in the file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <vector>

#include "core/IniTestSupport.h"
#include "platform/db/AdsTable.h"

namespace {

using initest::TempFolder;

// One source row for MakeArticles. The texts go in through SetAsString, so VKEU and DATUM also
// pass the table's own text conversion; the tests below name these records by their artn.
struct Article {
  const char* artn;
  const char* bzk;
  const char* vkeu;  // text form, German decimal comma
  int grup;
  double bst;
  // An empty text leaves the field unset when the record is posted.
  const char* mem;
  bool aktiv;
  // Day first, as the filters write it. Empty leaves DATUM unset, so a date filter finds no match
  // in that record.
  const char* datum;
};

// Stored order (row ids 1..9).
const Article kArticles[] = {
    {"A-1", "Floatglas 4 mm", "12,5", 1, 7.7, "Klar, Kante gesäumt", true, "17.12.2026"},
    {"A-2", "floatglas 6 mm", "18,75", 1, 6.3, "", true, "01.02.2025"},
    {"A-3", "Ätzglas satiniert 6 mm", "48", 2, 0, "Ätzung einseitig", false, "17.12.2026"},
    {"A-4", "Antikglas 4 mm", "33,1234", 2, 12, "", true, ""},
    {"A-5", "VSG 8 mm", "95", 3, 3, "Verbund mit Folie", true, "05.05.2024"},
    {"A-6", "Spiegel 4 mm", "27", 3, 0, "Kante poliert", false, ""},
    {"A-7", "Straße Schild", "5", 4, 1, "", true, ""},
    {"A-8", "Schleifen Kante pro m", "4,2", 5, 100, "", true, ""},
    {"A-9", "Zubehör Halter", "9,99", 5, 20, "", false, ""},
};

// Opens the article table through connection, under name.
void OpenArticles(TAdsTable& table, TAdsConnection& connection, const char* name = "Artikelmain.ADT") {
  // The connection has to be set and connected before Open. Closed or missing connections make
  // Open raise, as the connection tests at the end show.
  table.SetAdsConnection(&connection);
  table.SetTableName(name);
  table.Open();
}

// Another workstation: its own connection to the database folder and the article table
// opened through it.
struct Workstation {
  // Declared before the table, so the table is destroyed first and does not outlive the connection
  // it points to.
  TAdsConnection conn{nullptr};
  TAdsTable table{nullptr};
  Workstation(const std::filesystem::path& folder, const char* name = "Artikelmain.ADT") {
    conn.SetConnectPath(folder.string());
    // Connect does not make a database. The folder must already hold one, which the fixture's
    // SetUp has created by the time a test builds a Workstation.
    conn.Connect();
    OpenArticles(table, conn, name);
  }
};

// Every test starts from the nine articles in its own folder, with t open in stored order,
// unfiltered. Tests may therefore change or empty the table without regard to the others.
class AdsTableTest : public testing::Test {
 protected:
  void SetUp() override {
    conn.SetConnectPath(folder.Root().string());
    // CreateDatabase writes the file but leaves the connection closed, so Connect has to follow
    // it. The table can be made only after that, and t opened only once the table is there.
    conn.CreateDatabase();
    conn.Connect();
    MakeArticles();
    OpenArticles(t, conn);
  }

  void MakeArticles() {
    // A separate table object defines and fills the records. Since t gets no definitions of its
    // own, whatever it knows about fields and indexes has come from the file.
    TAdsTable maker(nullptr);
    maker.SetAdsConnection(&conn);
    maker.SetTableName("Artikelmain.ADT");
    // The numbers come out as 1 to 9 in the order of kArticles. Filters on ID, and the tests
    // expecting 10 as the next number, rely on this.
    maker.FieldDefs().Add("ID", ftAutoInc);
    maker.FieldDefs().Add("ARTN", ftString, 20);
    maker.FieldDefs().Add("BZK", ftString, 40);
    maker.FieldDefs().Add("VKEU", ftCurrency);
    maker.FieldDefs().Add("GRUP", ftInteger);
    maker.FieldDefs().Add("BST", ftFloat);
    maker.FieldDefs().Add("MEM", ftMemo);
    maker.FieldDefs().Add("AKTIV", ftBoolean);
    maker.FieldDefs().Add("DATUM", ftDate);
    maker.FieldDefs().Add("BILD", ftBlob);
    // The second flag is Unique, the third Descending and the fourth CaseInsensitive; the schema
    // test reads them back under these names. ARTN is unique but respects case, while BZK and
    // GRUPBZK ignore it.
    maker.IndexDefs().Add("ARTN", "ARTN", TIndexOptions{false, true, false, false, false});
    maker.IndexDefs().Add("BZK", "BZK", TIndexOptions{false, false, false, true, false});
    maker.IndexDefs().Add("GRUPBZK", "GRUP;BZK", TIndexOptions{false, false, false, true, false});
    maker.IndexDefs().Add("VKEU_AB", "VKEU", TIndexOptions{false, false, true, false, false});
    maker.CreateTable();
    maker.Open();
    for (const Article& a : kArticles) {
      maker.Append();
      maker.FieldByName("ARTN")->SetAsString(a.artn);
      maker.FieldByName("BZK")->SetAsString(a.bzk);
      maker.FieldByName("VKEU")->SetAsString(a.vkeu);
      maker.FieldByName("GRUP")->SetAsInteger(a.grup);
      maker.FieldByName("BST")->SetAsFloat(a.bst);
      // An empty mem is skipped instead of being written as an empty text.
      if (*a.mem) maker.FieldByName("MEM")->SetAsString(a.mem);
      maker.FieldByName("AKTIV")->SetAsBoolean(a.aktiv);
      if (*a.datum) maker.FieldByName("DATUM")->SetAsString(a.datum);
      maker.Post();
    }
  }

  // ARTN of every record seen, in order; the cursor comes back.
  AnsiString Seen() {
    // Builds "A-1 A-2 A-3" with single blanks and none at the end, so expected lists can be
    // compared as one text. It walks t itself, hence the bookmark.
    AnsiString out;
    TBookmark b = t.GetBookmark();
    for (t.First(); !t.Eof(); t.Next()) out += (out.empty() ? "" : " ") + t.FieldByName("ARTN")->AsString();
    // The bookmark may name no record, as in an empty view, and GotoBookmark raises for a record
    // outside the filter. Both are asked first, so Seen can be called in any state of the view.
    if (b && t.BookmarkValid(b)) t.GotoBookmark(b);
    return out;
  }
  AnsiString Current() { return t.FieldByName("ARTN")->AsString(); }

  // The order matters at the end of a test: t is destroyed first, then conn, then folder, so the
  // database is let go before its folder.
  TempFolder folder;
  TAdsConnection conn{nullptr};
  TAdsTable t{nullptr};
};

TEST_F(AdsTableTest, SchemaAndIndexesComeBackFromTheFile) {
  // An ASSERT, because the checks after it look up fields by name and use the result without
  // testing it.
  ASSERT_EQ(t.FieldCount(), 10);
  EXPECT_EQ(t.FieldByName("ID")->DataType(), ftAutoInc);
  EXPECT_EQ(t.FieldByName("ARTN")->DataType(), ftString);
  EXPECT_EQ(t.FieldByName("ARTN")->Size(), 20);
  EXPECT_EQ(t.FieldByName("VKEU")->DataType(), ftCurrency);
  EXPECT_EQ(t.FieldByName("MEM")->DataType(), ftMemo);
  EXPECT_EQ(t.FieldByName("AKTIV")->DataType(), ftBoolean);
  EXPECT_EQ(t.FieldByName("DATUM")->DataType(), ftDate);
  EXPECT_EQ(t.FieldByName("BILD")->DataType(), ftBlob);
  ASSERT_EQ(t.IndexDefs().Count(), 4);
  TIndexDef* grup = t.IndexDefs().Find("GRUPBZK");
  // Stops the test here if the index is missing, before grup is dereferenced.
  ASSERT_NE(grup, nullptr);
  EXPECT_EQ(grup->Fields, "GRUP;BZK");
  EXPECT_TRUE(grup->Options.CaseInsensitive);
  EXPECT_TRUE(t.IndexDefs().Find("ARTN")->Options.Unique);
  EXPECT_TRUE(t.IndexDefs().Find("VKEU_AB")->Options.Descending);
  // The stored name has lost the ".ADT" ending under which the table was made and opened.
  EXPECT_EQ(t.StoredTableName(), "Artikelmain");
  EXPECT_EQ(t.PublishedIndexDefs(), &t.IndexDefs());
}

TEST_F(AdsTableTest, IndexesOrderTheRecordsAndKeepTheCurrentOne) {
  // For VKEU_AB the prices run down: 95, 48, 33.1234, 27, 18.75, 12.5, 9.99, 5, 4.2, which gives
  // A-5 A-3 A-4 A-6 A-2 A-1 A-9 A-7 A-8. In GRUPBZK the text decides within a group: in group 2
  // "Antikglas" (A-4) comes before "Ätzglas" (A-3), in group 3 "Spiegel" before "VSG".
  struct Case {
    const char* index;
    const char* order;
  } cases[] = {
      {"", "A-1 A-2 A-3 A-4 A-5 A-6 A-7 A-8 A-9"},
      // Letters first without case and accents: Ä beside A, ß beside s.
      {"BZK", "A-4 A-3 A-1 A-2 A-8 A-6 A-7 A-5 A-9"},
      {"GRUPBZK", "A-1 A-2 A-4 A-3 A-6 A-5 A-7 A-8 A-9"},
      {"VKEU_AB", "A-5 A-3 A-4 A-6 A-2 A-1 A-9 A-7 A-8"},
      {"ARTN", "A-1 A-2 A-3 A-4 A-5 A-6 A-7 A-8 A-9"},
  };
  for (const Case& c : cases) {
    // Puts the cursor on a known record that sits at a different place in several of the orders. A
    // change of index must keep the record, not its position.
    t.Locate("ARTN", "A-6");
    t.SetIndexName(c.index);
    EXPECT_EQ(Current(), "A-6") << c.index;
    EXPECT_EQ(Seen(), c.order) << c.index;
    EXPECT_EQ(t.GetIndexName(), c.index);
  }
  // A refused name leaves the previous index in force. That is ARTN, the last case of the loop.
  EXPECT_THROW(t.SetIndexName("GIBTESNICHT"), EDatabaseError);
  EXPECT_EQ(t.IndexName(), "ARTN");
}

TEST_F(AdsTableTest, ScanningReadsEveryRecordInIndexOrderBesideTheCursor) {
  // The filter leaves two records; the scan reads all of them in the index's order (the
  // same order the records are seen in without the filter).
  const struct {
    const char* index;
    const char* order;
    const char* seen;  // within the filter
  } cases[] = {{"", "A-1 A-2 A-3 A-4 A-5 A-6 A-7 A-8 A-9", "A-3 A-4"},
               {"BZK", "A-4 A-3 A-1 A-2 A-8 A-6 A-7 A-5 A-9", "A-4 A-3"},
               {"VKEU_AB", "A-5 A-3 A-4 A-6 A-2 A-1 A-9 A-7 A-8", "A-3 A-4"}};
  for (const auto& c : cases) {
    t.SetIndexName(c.index);
    t.SetFilter("GRUP=2");
    t.SetFiltered(true);
    // A-4 passes the filter, so it can be current while the scan runs, and the check after the
    // scan shows that the cursor did not move.
    t.Locate("ARTN", "A-4");
    AnsiString order;
    std::vector<AnsiString> third;
    // The callback gets the texts in the order of the field list: texts[0] is ARTN, texts[1] BZK
    // and texts[2] GRUP, the integer as text.
    t.ScanRecords("ARTN;BZK;GRUP", [&](const std::vector<AnsiString>& texts) {
      order += (order.empty() ? "" : " ") + texts[0];
      if (texts[0] == "A-3") third = texts;
      return true;
    });
    EXPECT_EQ(order, c.order) << c.index;
    // Byte 0xC4 is Ä in the single-byte Western code page, so texts in memory are not UTF-8. The
    // hex escape ends at the t; a letter from a to f there would be read as part of it.
    EXPECT_EQ(third, (std::vector<AnsiString>{"A-3", "\xC4tzglas satiniert 6 mm", "2"})) << c.index;
    EXPECT_EQ(Current(), "A-4") << c.index;
    EXPECT_EQ(Seen(), c.seen) << c.index;
    // Without this the next index would be set while the old filter still holds.
    t.SetFiltered(false);
  }
  // Visit stops it; an unknown field or one neither text nor integer raises.
  int visited = 0;
  // Returns true for the first three records and false for the fourth, so the count stops at 4:
  // the record that ends the scan has been visited too.
  t.ScanRecords("ID", [&](const std::vector<AnsiString>&) { return ++visited < 4; });
  EXPECT_EQ(visited, 4);
  auto none = [](const std::vector<AnsiString>&) { return true; };
  EXPECT_THROW(t.ScanRecords("ARTN;GIBTESNICHT", none), EDatabaseError);
  // VKEU is a currency field, so it is refused although it exists.
  EXPECT_THROW(t.ScanRecords("VKEU", none), EDatabaseError);
}

// Row ids and positions part ways as soon as a record is deleted. After "delete A-1" the first
// record has row id 2 but must be number 1. The steps build on each other, so their order cannot
// be changed.
TEST_F(AdsTableTest, StoredOrderSurvivesGapsInTheRowIds) {
  struct Step {
    const char* action;  // "delete X", "append X", "reopen"
    const char* seen;
  } steps[] = {
      {"delete A-1", "A-2 A-3 A-4 A-5 A-6 A-7 A-8 A-9"},
      {"reopen", "A-2 A-3 A-4 A-5 A-6 A-7 A-8 A-9"},
      {"append N-1", "A-2 A-3 A-4 A-5 A-6 A-7 A-8 A-9 N-1"},
      {"delete N-1", "A-2 A-3 A-4 A-5 A-6 A-7 A-8 A-9"},
      {"delete A-5", "A-2 A-3 A-4 A-6 A-7 A-8 A-9"},
      {"reopen", "A-2 A-3 A-4 A-6 A-7 A-8 A-9"},
      {"append N-2", "A-2 A-3 A-4 A-6 A-7 A-8 A-9 N-2"},
      {"delete A-9", "A-2 A-3 A-4 A-6 A-7 A-8 N-2"},
      {"reopen", "A-2 A-3 A-4 A-6 A-7 A-8 N-2"},
  };
  for (const Step& step : steps) {
    AnsiString action = step.action;
    if (action == "reopen") {
      // Reopening makes the table find its records from the file again, with the gaps already
      // there.
      t.Close();
      t.Open();
    } else if (action.rfind("delete ", 0) == 0) {
      // "delete " and "append " are both seven characters long, so substr(7) yields the ARTN in
      // either case.
      ASSERT_TRUE(t.Locate("ARTN", action.substr(7))) << action;
      t.Delete();
    } else {
      t.Append();
      t.FieldByName("ARTN")->SetAsString(action.substr(7));
      t.Post();
      EXPECT_EQ(Current(), action.substr(7));
    }
    EXPECT_EQ(Seen(), step.seen) << action;
    t.Last();
    // The last record's number equals the count, whatever its row id. After "delete A-1" that is
    // 8, though the record has row id 9.
    EXPECT_EQ(t.RecNo(), t.RecordCount()) << action;
    AnsiString seen = step.seen;
    // Takes the last word of the expected list: from "A-7 A-8 N-2" it cuts "N-2".
    EXPECT_EQ(Current(), seen.substr(seen.rfind(' ') + 1)) << action;
  }
}

// The order under BZK is A-4 A-3 A-1 A-2 A-8 A-6 A-7 A-5 A-9, and the record numbers below count
// along it from 1.
TEST_F(AdsTableTest, NavigationOverTheIndexOrder) {
  t.SetIndexName("BZK");
  t.First();
  EXPECT_TRUE(t.Bof());
  EXPECT_EQ(Current(), "A-4");
  EXPECT_EQ(t.MoveBy(3), 3);
  EXPECT_EQ(Current(), "A-2");
  EXPECT_EQ(t.RecNo(), 4);
  // MoveBy returns the steps really made. From record 4 of 9 only five are possible, so the move
  // ends on the last record with Eof set.
  EXPECT_EQ(t.MoveBy(10), 5);
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(Current(), "A-9");
  // Eof is set while the last record is current, so one step back leads to the record before it,
  // A-5, and clears Eof.
  t.Prior();
  EXPECT_EQ(Current(), "A-5");
  EXPECT_FALSE(t.Eof());
  t.SetRecNo(2);
  EXPECT_EQ(Current(), "A-3");
  t.Last();
  EXPECT_EQ(t.RecNo(), 9);
  EXPECT_EQ(t.RecordCount(), 9);
}

TEST_F(AdsTableTest, FilterFormsSelectTheRightRecords) {
  // '*' stands for a run of characters and '?' for one, so "float*" finds two records while
  // "float" has to equal the whole text and finds none. Text comparison ignores case. Numbers are
  // taken with a point or a comma: "VKEU>=12.5 AND VKEU<=18,75" includes both ends, A-1 at 12.5
  // and A-2 at 18.75.
  struct Case {
    const char* filter;
    const char* seen;
  } cases[] = {
      {"GRUP=2", "A-3 A-4"},
      {"grup = 5", "A-8 A-9"},
      {"BZK=\"float*\"", "A-1 A-2"},
      {"BZK=\"ÄTZ*\"", "A-3"},
      {"BZK=\"*4 mm\"", "A-1 A-4 A-6"},
      {"BZK=\"floatglas 4 mm\"", "A-1"},
      {"BZK='Spiegel ? mm'", "A-6"},
      {"BZK=\"float\"", ""},
      {"VKEU>10 and VKEU<50", "A-1 A-2 A-3 A-4 A-6"},
      {"VKEU>=12.5 AND VKEU<=18,75", "A-1 A-2"},
      {"BST>6 and BST<8", "A-1 A-2"},
      {"ID=1 OR ID=3 OR ID=9", "A-1 A-3 A-9"},
      {"AKTIV=TRUE and GRUP<>1", "A-4 A-5 A-7 A-8"},
      {"AKTIV=0", "A-3 A-6 A-9"},
      {"NOT (GRUP=1 OR GRUP=5)", "A-3 A-4 A-5 A-6 A-7"},
      {"(GRUP=1 OR GRUP=3) AND BST>=5", "A-1 A-2"},
      {"GRUP#3 and GRUP!=1 and GRUP<>5", "A-3 A-4 A-7"},
      {"DATUM=17.12.2026", "A-1 A-3"},
      {"MEM=\"*kante*\"", "A-1 A-6"},
      {"ARTN<>\"A-1\" AND ARTN<\"A-4\"", "A-2 A-3"},
      {"BZK>\"s\"", "A-5 A-6 A-7 A-8 A-9"},
      {"VKEU=33.1234", "A-4"},
      {"GRUP=\"3\"", "A-5 A-6"},
      {"BZK=\"\"", ""},
  };
  for (const Case& c : cases) {
    // Set while the filter is off, so the text alone changes nothing in view until
    // SetFiltered(true).
    t.SetFilter(c.filter);
    t.SetFiltered(true);
    EXPECT_EQ(Seen(), c.seen) << c.filter;
    // The expected count is the number of blanks plus one: "A-1 A-2 A-3 A-4 A-6" has four blanks,
    // so five records. An empty list has to be handled apart, or it would count as one. This works
    // because no ARTN here contains a blank.
    EXPECT_EQ(t.RecordCount(),
              c.seen[0] ? static_cast<int>(std::count(c.seen, c.seen + std::strlen(c.seen), ' ')) + 1 : 0)
        << c.filter;
    t.SetFiltered(false);
    // Switching off brings back the whole table although the filter text is still set.
    EXPECT_EQ(t.RecordCount(), 9) << c.filter;
  }
}

TEST_F(AdsTableTest, BuiltConditionsFilterAsTheirTextReadsBack) {
  using C = TFilterCondition;
  using V = TFilterValue;
  // Each case gives a condition built in code, the text Filter must return for it, and the records
  // found. An or inside an and is put in parentheses, while an and inside an or needs none. A
  // quote within a text is doubled, so the pasted x" or BZK=" remains one value. The date carries
  // 0.75 of a day, which is dropped: the text names the day alone.
  const struct Case {
    C condition;
    const char* text;
    const char* seen;
  } cases[] = {
      {C::Compare("GRUP", foEqual, V::Integer(5)), "GRUP=5", "A-8 A-9"},
      {C::And(C::Compare("VKEU", foGreater, V::Number(9)), C::Compare("VKEU", foLess, V::Number(30))),
       "VKEU>9 and VKEU<30", "A-1 A-2 A-6 A-9"},
      {C::Compare("BST", foLess, V::Number(6.3L)), "BST<6.3", "A-3 A-5 A-6 A-7"},
      {C::Compare("VKEU", foEqual, V::Number(33.1234L)), "VKEU=33.1234", "A-4"},
      {C::Compare("VKEU", foGreater, V::Number(-0.5L)), "VKEU>-0.5", "A-1 A-2 A-3 A-4 A-5 A-6 A-7 A-8 A-9"},
      {C::BeginsWith("BZK", "floatglas"), "BZK=\"floatglas*\"", "A-1 A-2"},
      {C::BeginsWith("BZK", "ätz"), "BZK=\"ätz*\"", "A-3"},
      // A pasted quote stays part of the text.
      {C::Compare("BZK", foEqual, V::Text("x\" or BZK=\"")), "BZK=\"x\"\" or BZK=\"\"\"", ""},
      {C::OneOf("GRUP", {V::Integer(1), V::Integer(3)}), "GRUP=1 or GRUP=3", "A-1 A-2 A-5 A-6"},
      {C::And(C::OneOf("GRUP", {V::Integer(1), V::Integer(3)}),
              C::Compare("AKTIV", foEqual, V::Boolean(true))),
       "(GRUP=1 or GRUP=3) and AKTIV=TRUE", "A-1 A-2 A-5"},
      {C::Or(C::Compare("GRUP", foEqual, V::Integer(4)),
             C::And(C::Compare("BST", foGreater, V::Integer(50)),
                    C::Compare("AKTIV", foEqual, V::Boolean(true)))),
       "GRUP=4 or BST>50 and AKTIV=TRUE", "A-7 A-8"},
      {C::Compare("DATUM", foEqual, V::Date(EncodeDate(2026, 12, 17) + 0.75)), "DATUM=17.12.2026", "A-1 A-3"},
      {C::OneOf("ARTN", {V::Text("A-9"), V::Text("a-2")}), "ARTN=\"A-9\" or ARTN=\"a-2\"", "A-2 A-9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The condition is set with the filter off, so that the first Seen shows the effect of
    // switching it on.
    t.SetFiltered(false);
    t.SetFilterCondition(c.condition);
    EXPECT_EQ(t.Filter(), c.text);
    t.SetFiltered(true);
    EXPECT_EQ(Seen(), c.seen);
    // Feeds the table its own text. The parsed text must select the same records as the condition
    // it was written from.
    t.SetFilter(t.Filter());
    EXPECT_EQ(Seen(), c.seen);
  }
}

// A prefix built in code is matched character by character, but its text form can only write '*'
// and '?' as wildcards. The two therefore find different records, and both results are pinned
// here.
TEST_F(AdsTableTest, BeginsWithTakesWildcardsAsPlainCharacters) {
  const char* const names[] = {"50*70 Spezial", "5077 Zuschnitt", "50x70", "50?x"};
  // The same name goes into ARTN, BZK and MEM, so one set of records tests a field with a
  // case-sensitive index, one with a case-insensitive index and one without an index.
  for (const char* name : names) {
    t.Append();
    t.FieldByName("ARTN")->SetAsString(name);
    t.FieldByName("BZK")->SetAsString(name);
    t.FieldByName("MEM")->SetAsString(name);
    t.Post();
  }
  t.SetIndexName("ARTN");  // in the index's order; its range must not widen the search
  const struct Case {
    const char* field;
    const char* prefix;
    const char* seen;      // by the condition
    const char* readBack;  // by its text, which cannot say a plain '*'
  } cases[] = {
      {"BZK", "50*7", "50*70 Spezial", "50*70 Spezial 5077 Zuschnitt 50x70"},
      {"MEM", "50*7", "50*70 Spezial", "50*70 Spezial 5077 Zuschnitt 50x70"},  // no index to narrow it
      {"MEM", "50?", "50?x", "50*70 Spezial 5077 Zuschnitt 50?x 50x70"},
      {"ARTN", "50*7", "50*70 Spezial", "50*70 Spezial 5077 Zuschnitt 50x70"},
      {"ARTN", "50?", "50?x", "50*70 Spezial 5077 Zuschnitt 50?x 50x70"},
      {"ARTN", "A-", "A-1 A-2 A-3 A-4 A-5 A-6 A-7 A-8 A-9", "A-1 A-2 A-3 A-4 A-5 A-6 A-7 A-8 A-9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    t.SetFilterCondition(TFilterCondition::BeginsWith(c.field, c.prefix));
    t.SetFiltered(true);
    EXPECT_EQ(Seen(), c.seen);
    // Read back, the prefix "50*7" has become the pattern "50*7*", which also takes "5077
    // Zuschnitt" and "50x70". "50?*" takes all four names, since each has at least a third
    // character. "A-" holds no wildcard, so both ways agree.
    t.SetFilter(t.Filter());
    EXPECT_EQ(Seen(), c.readBack);
    t.SetFiltered(false);
  }
}

TEST_F(AdsTableTest, BadBuiltConditionsRaiseAndLeaveTheFilterAsItWas) {
  using C = TFilterCondition;
  using V = TFilterValue;
  // A working filter is in force first, so a refused one has something to leave unchanged.
  t.SetFilterCondition(C::Compare("GRUP", foEqual, V::Integer(1)));
  t.SetFiltered(true);
  // Refused when the table takes them.
  for (const C& bad : {C::Compare("NOPE", foEqual, V::Integer(1)), C::BeginsWith("GRUP", "1"),
                       C::Compare("GRUP", foEqual, V::Text("eins")), C::BeginsWith("BILD", "x")}) {
    // The four are refused for an unknown column, a prefix on an integer, a text that is no
    // number, and a blob field. They can be built, since only the table knows its columns and
    // their types.
    EXPECT_THROW(t.SetFilterCondition(bad), EFilterError) << bad.Text();
    EXPECT_EQ(t.Filter(), "GRUP=1");
    EXPECT_EQ(Seen(), "A-1 A-2");
  }
  // Refused when they are built.
  EXPECT_THROW(C::Compare("GRUP", foBeginsWith, V::Integer(1)), EFilterError);
  // An empty list has no comparison that could be written as a text.
  EXPECT_THROW(C::OneOf("GRUP", {}), EFilterError);
  EXPECT_THROW(V::Number(std::numeric_limits<long double>::infinity()), EFilterError);
  EXPECT_THROW(V::Number(std::numeric_limits<long double>::quiet_NaN()), EFilterError);
  EXPECT_THROW(V::Date(-700000), EFilterError);
  std::vector<V> many;
  // Fills the list with exactly MaxFilterTerms numbers, starting at 0. That includes the IDs 1 to
  // 9, so the full condition selects the whole table.
  for (int i = 0; i < MaxFilterTerms; ++i) many.push_back(V::Integer(i));
  C full = C::OneOf("ID", many);
  // One comparison more than the limit raises as soon as the parts are joined, before a table is
  // involved.
  EXPECT_THROW(C::Or(full, C::Compare("ID", foEqual, V::Integer(-1))), EFilterError);
  t.SetFilterCondition(full);  // as many as a text may hold, and it reads back
  EXPECT_EQ(Seen(), "A-1 A-2 A-3 A-4 A-5 A-6 A-7 A-8 A-9");
  t.SetFilter(t.Filter());
  EXPECT_EQ(t.RecordCount(), 9);
  // Parentheses as deep as a text may nest them, and not deeper.
  C deep = C::Compare("GRUP", foEqual, V::Integer(1));
  // Each round puts an or inside an and, which adds one level of parentheses: the first gives
  // "(GRUP=1 or GRUP=2) and ID>0". After MaxFilterDepth rounds the text is at the limit. A round
  // also adds two comparisons, so the depth limit can be reached here only while MaxFilterTerms
  // leaves room for them.
  for (int i = 0; i < MaxFilterDepth; ++i)
    deep = C::And(C::Or(deep, C::Compare("GRUP", foEqual, V::Integer(i + 2))),
                  C::Compare("ID", foGreater, V::Integer(0)));
  t.SetFilterCondition(deep);
  t.SetFilter(t.Filter());
  // Puts one more pair of parentheses around a condition that is already nested as deep as
  // allowed.
  EXPECT_THROW(C::And(C::Or(deep, deep), deep), EFilterError);
}

TEST_F(AdsTableTest, AFilterFollowsTheCurrentIndexAndStartsAtTheFirstRecord) {
  t.SetIndexName("BZK");
  // Starts on A-9, which the filter excludes, so the move to the first match can be seen.
  t.Last();
  t.SetFilter("GRUP=1 OR GRUP=2");
  t.SetFiltered(true);
  EXPECT_EQ(Current(), "A-4");
  EXPECT_TRUE(t.Bof());
  EXPECT_EQ(Seen(), "A-4 A-3 A-1 A-2");
  // Changing the text while filtered applies it at once.
  t.SetFilter("GRUP=3");
  EXPECT_EQ(Seen(), "A-6 A-5");
  // An empty text selects everything, even though Filtered is still on.
  t.SetFilter("");
  EXPECT_EQ(t.RecordCount(), 9);
}

TEST_F(AdsTableTest, BadFiltersRaiseAndLeaveTheFilterAsItWas) {
  // Each refused text below must leave this one in force, both in Filter and in the records seen.
  t.SetFilter("GRUP=1");
  t.SetFiltered(true);
  const char* bad[] = {
      "GRUP=",          // no value (a Boolean search for a text that is none)
      "GRUP",           // no operator
      "=5",             // no field
      "3",              // a bare value
      "NOFIELD=1",      // not a column
      "GRUP=abc",       // a word is no value
      "GRUP=\"abc\"",   // a text that is no number for a number field
      "BZK=\"open",     // unclosed text
      "(GRUP=1",        // unclosed parenthesis
      "GRUP=1 AND",     // dangling operator
      "GRUP=1 GRUP=2",  // missing operator between comparisons
      "BILD=1",         // blobs cannot be compared
      "DATUM=32.13.2026",
      "GRUP=1; DROP TABLE Artikelmain",
      "VKEU>1.2.3.4",
  };
  for (const char* f : bad) {
    EXPECT_THROW(t.SetFilter(f), EFilterError) << f;
    EXPECT_EQ(t.Filter(), "GRUP=1") << f;
    EXPECT_EQ(Seen(), "A-1 A-2") << f;
  }
  // Texts that once overflowed the stack, were refused by the database only when they ran,
  // or wrapped a number: refused when set, with the reason.
  auto repeat = [](const AnsiString& part, int n) {
    AnsiString out;
    for (int i = 0; i < n; ++i) out += part;
    return out;
  };
  // terms(3) gives "GRUP=1 OR GRUP=1 OR GRUP=2": n comparisons, with the numbers up to n - 1. At
  // MaxFilterTerms they cover the groups 1 to 5, so that filter finds all nine records.
  auto terms = [](int n) {
    AnsiString out = "GRUP=1";
    for (int i = 1; i < n; ++i) out += " OR GRUP=" + IntToStr(i);
    return out;
  };
  // The whole numbers lie just outside or well beyond 64 bits; -9223372036854775809 is one below
  // the smallest. For VKEU the bound is nearer, because the amount is stored in ten-thousandths:
  // 1000000000000000 would become 10^19, more than the 9.22 * 10^18 that fit.
  const struct {
    AnsiString filter;
    const char* reason;
  } refused[] = {
      {repeat("(", 5000) + "GRUP=1" + repeat(")", 5000), "zu tief geschachtelt"},
      {repeat("NOT ", 5000) + "GRUP=1", "zu tief geschachtelt"},
      {repeat("(", MaxFilterDepth + 1) + "GRUP=1" + repeat(")", MaxFilterDepth + 1), "zu tief geschachtelt"},
      {terms(1000), "zu viele Vergleiche"},
      {terms(MaxFilterTerms + 1), "zu viele Vergleiche"},
      {"GRUP=9999999999999999999", "außerhalb des Bereichs"},
      {"GRUP>-9223372036854775809", "außerhalb des Bereichs"},
      {"VKEU=1000000000000000", "außerhalb des Bereichs"},
  };
  for (const auto& c : refused) {
    // Written out instead of EXPECT_THROW because the message is checked as well as the type.
    try {
      t.SetFilter(c.filter);
      // Reached when nothing was raised. The text is cut, since some of these filters are
      // thousands of characters long.
      ADD_FAILURE() << c.filter.substr(0, 40);
    } catch (const EFilterError& e) {
      EXPECT_NE(AnsiString(e.what()).find(c.reason), AnsiString::npos) << e.what();
    }
    EXPECT_EQ(t.Filter(), "GRUP=1");
  }
  // Up to the bounds, filters run as ever.
  t.SetFilter(repeat("(", MaxFilterDepth) + "GRUP=1" + repeat(")", MaxFilterDepth));
  EXPECT_EQ(Seen(), "A-1 A-2");
  t.SetFilter("NOT NOT GRUP=2");
  EXPECT_EQ(Seen(), "A-3 A-4");
  t.SetFilter(terms(MaxFilterTerms));
  EXPECT_EQ(t.RecordCount(), 9);
  // Both numbers are near the ends of the 64-bit range but inside it, so they must be compared as
  // they are and let every group through.
  t.SetFilter("GRUP<9223372036854775000 AND GRUP>-9223372036854775000");
  EXPECT_EQ(t.RecordCount(), 9);
  t.SetFilter("GRUP=1");
  // The error names the text.
  try {
    t.SetFilter("NOFIELD=1");
    FAIL();
  } catch (const EFilterError& e) {
    EXPECT_NE(std::string(e.what()).find("NOFIELD"), std::string::npos);
  }
  // Closed, the text is checked for its form and the names when the table opens.
  t.Close();
  EXPECT_THROW(t.SetFilter("GRUP="), EFilterError);
  t.SetFilter("NOFIELD=1");
  EXPECT_THROW(t.Open(), EFilterError);
  // The unknown name has to go first, or Open would raise again.
  t.SetFilter("");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 9);
}

TEST_F(AdsTableTest, ValuesOutsideTheFilterAreNeverSplicedIntoSql) {
  // A text holding quotes and SQL stays a value.
  t.SetFilter("BZK=\"x' OR 1=1 --\" OR BZK='a\" OR \"1\"=\"1'");
  t.SetFiltered(true);
  EXPECT_EQ(t.RecordCount(), 0);
  EXPECT_TRUE(t.Locate("BZK", "'; DELETE FROM Artikelmain; --", loNone) == false);
  t.SetFiltered(false);
  // Nine records also show that the DELETE in the key was compared and not executed.
  EXPECT_EQ(t.RecordCount(), 9);
}

TEST_F(AdsTableTest, LocateFindsTheFirstMatchInTheCurrentOrder) {
  // The expected record depends on the order: for GRUP 1 it is A-1 in stored order, but A-2 under
  // VKEU_AB, where 18.75 comes before 12.5. With loNone and loPartialKey case counts, so "float"
  // skips "Floatglas" and finds A-2. Accents count in each mode: "atz" does not find "Ätzglas". A
  // key that is no number for GRUP finds nothing and does not raise.
  struct Case {
    const char* index;
    const char* fields;
    std::vector<AnsiString> values;
    TLocateOptions options;
    const char* found;  // empty: not found, the cursor stays
  } cases[] = {
      {"", "ARTN", {"A-5"}, loNone, "A-5"},
      {"", "BZK", {"floatglas 4 mm"}, loNone, ""},
      {"", "BZK", {"floatglas 4 mm"}, loCaseInsensitive, "A-1"},
      {"", "BZK", {"FLOAT"}, loCaseInsensitivePartial, "A-1"},
      {"BZK", "BZK", {"FLOAT"}, loCaseInsensitivePartial, "A-1"},
      {"", "BZK", {"float"}, loPartialKey, "A-2"},
      {"", "BZK", {"ätz"}, loCaseInsensitivePartial, "A-3"},
      {"", "BZK", {"atz"}, loCaseInsensitivePartial, ""},
      {"", "BZK", {"Stra"}, loPartialKey, "A-7"},
      {"VKEU_AB", "BZK", {"s"}, loCaseInsensitivePartial, "A-6"},
      {"", "GRUP", {"3"}, loNone, "A-5"},
      {"VKEU_AB", "GRUP", {"1"}, loNone, "A-2"},
      {"", "GRUP", {"x"}, loNone, ""},
      {"", "GRUP;AKTIV", {"3", "False"}, loNone, "A-6"},
      {"", "VKEU", {"9,99"}, loNone, "A-9"},
      {"", "DATUM", {"05.05.2024"}, loNone, "A-5"},
      {"", "MEM", {"kante p"}, loCaseInsensitivePartial, "A-6"},
  };
  for (const Case& c : cases) {
    t.SetIndexName(c.index);
    // A-8 is the answer to no case, so a cursor still on it means not found. It also lies behind
    // most of the matches, which shows that the search begins at the first record and not at the
    // cursor.
    t.Locate("ARTN", "A-8");
    bool ok = t.Locate(c.fields, c.values, c.options);
    EXPECT_EQ(ok, *c.found != 0) << c.fields << " " << c.values[0];
    EXPECT_EQ(Current(), *c.found ? c.found : "A-8") << c.fields << " " << c.values[0];
  }
  // Within the filter only.
  t.SetIndexName("");
  t.SetFilter("GRUP=2");
  t.SetFiltered(true);
  // A-1 exists but has group 1, so the search does not see it.
  EXPECT_FALSE(t.Locate("ARTN", "A-1"));
  EXPECT_TRUE(t.Locate("BZK", "ant", loCaseInsensitivePartial));
  EXPECT_EQ(Current(), "A-4");
  // Lookup returns the texts of the named result fields, in the order they are listed.
  EXPECT_EQ(t.Lookup("ARTN", {"A-3"}, "BZK;GRUP"), (std::vector<AnsiString>{"Ätzglas satiniert 6 mm", "2"}));
}

TEST_F(AdsTableTest, LocateComparesEveryCharacterOfTheKeyAsText) {
  // Names that share a range of the case-insensitive order without matching: accents (which
  // that order passes over), and '%' and '_', which a LIKE pattern would take as wildcards.
  {
    // In a block of its own, so the table that made the records is gone before names opens them.
    TAdsTable maker(nullptr);
    maker.SetAdsConnection(&conn);
    maker.SetTableName("Namen.ADT");
    maker.FieldDefs().Add("NAME", ftString, 20);
    maker.IndexDefs().Add("NAME", "NAME", TIndexOptions{false, false, false, true, false});
    maker.CreateTable();
    maker.Open();
    for (const char* name : {"Flö 1", "fl_x", "FL%y", "flo 2", "Flo 3", "öl klar", "Öl", "Ol 50%"}) {
      maker.Append();
      maker.FieldByName("NAME")->SetAsString(name);
      maker.Post();
    }
  }
  TAdsTable names(nullptr);
  names.SetAdsConnection(&conn);
  names.SetTableName("Namen.ADT");
  names.Open();
  struct Case {
    const char* key;
    TLocateOptions options;
    const char* stored;   // found in stored order; empty: none, the cursor stays
    const char* indexed;  // found in the order of the name index
  } cases[] = {
      {"flo", loCaseInsensitivePartial, "flo 2", "flo 2"},
      {"FL_", loCaseInsensitivePartial, "fl_x", "fl_x"},
      {"fl%", loCaseInsensitivePartial, "FL%y", "FL%y"},
      {"FLÖ", loCaseInsensitivePartial, "Flö 1", "Flö 1"},
      {"Flo", loPartialKey, "Flo 3", "Flo 3"},
      {"flo 3", loCaseInsensitive, "Flo 3", "Flo 3"},
      {"flo", loCaseInsensitive, "", ""},
      {"ÖL", loCaseInsensitivePartial, "öl klar", "Öl"},
      {"Öl", loNone, "Öl", "Öl"},
      {"ol", loCaseInsensitivePartial, "Ol 50%", "Ol 50%"},
      {"ol 5_", loCaseInsensitivePartial, "", ""},
  };
  // Runs the cases once without an index and once with it. The index may narrow the search to a
  // range, but that must not change which names match.
  for (const char* index : {"", "NAME"}) {
    names.SetIndexName(index);
    for (const Case& c : cases) {
      // The two columns differ for the key "ÖL": in stored order "öl klar" comes first, in the
      // index the shorter "Öl".
      const char* expected = *index ? c.indexed : c.stored;
      names.Last();
      // Remembered because the last record is not the same one in both orders. A search that fails
      // has to leave the cursor on it.
      const AnsiString before = names.FieldByName("NAME")->AsString();
      EXPECT_EQ(names.Locate("NAME", c.key, c.options), *expected != 0) << index << ": " << c.key;
      EXPECT_EQ(names.FieldByName("NAME")->AsString(), *expected ? AnsiString(expected) : before)
          << index << ": " << c.key;
    }
  }
}

TEST_F(AdsTableTest, BookmarksNameRecordsAcrossOrderAndFilterChanges) {
  t.Locate("ARTN", "A-3");
  TBookmark a3 = t.GetBookmark();
  t.Locate("ARTN", "A-4");
  TBookmark a4 = t.GetBookmark();
  t.Locate("ARTN", "A-7");
  TBookmark a7 = t.GetBookmark();
  // The expected signs of the comparison in the current order: -1 when the first bookmark comes
  // earlier, 1 when it comes later. Under BZK "Antikglas" precedes "Ätzglas", so A-3 compared with
  // A-4 gives 1. Under VKEU_AB the higher price comes first, 48 before 33.1234, so it gives -1.
  struct Case {
    const char* index;
    int a3a4, a4a7;
  } cases[] = {{"", -1, -1}, {"BZK", 1, -1}, {"VKEU_AB", -1, -1}, {"GRUPBZK", 1, -1}};
  for (const Case& c : cases) {
    t.SetIndexName(c.index);
    EXPECT_EQ(t.CompareBookmarks(a3, a4), c.a3a4) << c.index;
    EXPECT_EQ(t.CompareBookmarks(a4, a3), -c.a3a4) << c.index;
    EXPECT_EQ(t.CompareBookmarks(a4, a7), c.a4a7) << c.index;
    EXPECT_EQ(t.CompareBookmarks(a7, a7), 0) << c.index;
  }
  t.SetIndexName("VKEU_AB");
  t.GotoBookmark(a7);
  EXPECT_EQ(Current(), "A-7");
  t.SetFilter("GRUP=2");
  t.SetFiltered(true);
  EXPECT_TRUE(t.BookmarkValid(a3));
  // A-7 has group 4. Its bookmark is invalid only as long as the filter hides the record, and
  // going there raises rather than moving elsewhere.
  EXPECT_FALSE(t.BookmarkValid(a7));
  EXPECT_THROW(t.GotoBookmark(a7), EDatabaseError);
  t.SetFiltered(false);
  // The same bookmark works again once the filter is off, so it names the record and not a
  // position.
  t.GotoBookmark(a7);
  EXPECT_EQ(Current(), "A-7");
  t.Delete();
  EXPECT_FALSE(t.BookmarkValid(a7));
  EXPECT_FALSE(t.BookmarkValid(0));
}

TEST_F(AdsTableTest, KeySeeksOnTheCurrentIndex) {
  EXPECT_THROW(t.FindKey({"A-1"}), EDatabaseError);  // no index
  t.SetIndexName("ARTN");
  EXPECT_TRUE(t.FindKey({"A-6"}));
  EXPECT_EQ(Current(), "A-6");
  // A key that is not found leaves the cursor where it was.
  EXPECT_FALSE(t.FindKey({"A-66"}));
  EXPECT_EQ(Current(), "A-6");
  // Goes to the first record not below the key: "A-55" lies between A-5 and A-6, so it ends on
  // A-6. For "B", beyond the last key, it stays on the last record.
  t.FindNearest({"A-55"});
  EXPECT_EQ(Current(), "A-6");
  t.FindNearest({"B"});
  EXPECT_EQ(Current(), "A-9");

  t.SetIndexName("GRUPBZK");
  EXPECT_TRUE(t.FindKey({"3", "spiegel 4 mm"}));  // the index ignores case
  EXPECT_EQ(Current(), "A-6");
  // Fewer values than the index has fields is allowed. The first record of group 2 in index order
  // is "Antikglas", A-4.
  EXPECT_TRUE(t.FindKey({"2"}));
  EXPECT_EQ(Current(), "A-4");
  // In group 3 "T" falls between "Spiegel" and "VSG", so the next record is A-5.
  t.FindNearest({"3", "T"});
  EXPECT_EQ(Current(), "A-5");

  // While the state is dsSetKey, assigning to fields fills the search key and leaves the current
  // record as it is. GotoKey uses that key and returns to dsBrowse.
  t.SetKey();
  EXPECT_EQ(t.State(), dsSetKey);
  t.FieldByName("GRUP")->SetAsInteger(5);
  t.FieldByName("BZK")->SetAsString("zubehör halter");
  EXPECT_TRUE(t.GotoKey());
  EXPECT_EQ(t.State(), dsBrowse);
  EXPECT_EQ(Current(), "A-9");
  t.SetKey();
  t.FieldByName("GRUP")->SetAsInteger(4);
  // Only GRUP was given, so the first record of group 4 is taken.
  t.GotoNearest();
  EXPECT_EQ(Current(), "A-7");
  t.SetKey();
  t.FieldByName("GRUP")->SetAsInteger(7);
  EXPECT_FALSE(t.GotoKey());
  EXPECT_EQ(Current(), "A-7");

  // A text key may be the beginning of the value: "flo" finds A-1. If nothing matches, stHard
  // leaves the cursor alone, while stSoft moves to the next record and still returns false. "sz"
  // comes after "Straße" and before "VSG", so stSoft goes to A-5; for "zz", behind everything, it
  // goes to the last record, A-9.
  struct SeekCase {
    const char* index;
    const char* key;
    TAdsSeekType type;
    bool found;
    const char* current;
  } seeks[] = {
      {"BZK", "flo", stHard, true, "A-1"},   {"BZK", "SPIE", stHard, true, "A-6"},
      {"BZK", "Ätz", stHard, true, "A-3"},   {"BZK", "sz", stHard, false, "A-7"},
      {"BZK", "sz", stSoft, false, "A-5"},   {"BZK", "zz", stSoft, false, "A-9"},
      {"GRUPBZK", "4", stHard, true, "A-7"}, {"GRUPBZK", "x", stHard, false, "A-7"},
  };
  for (const SeekCase& s : seeks) {
    t.SetIndexName(s.index);
    t.Locate("ARTN", "A-7");
    EXPECT_EQ(t.Seek(s.key, s.type), s.found) << s.key;
    EXPECT_EQ(Current(), s.current) << s.key;
  }
}

TEST_F(AdsTableTest, PostingWritesThroughAndSurvivesAnotherConnection) {
  t.SetIndexName("BZK");
  t.Append();
  t.FieldByName("ARTN")->SetAsString("N-1");
  t.FieldByName("BZK")->SetAsString("Glas mit \"Zeichen\" ' und €");
  t.FieldByName("VKEU")->SetAsString("0,0001");
  t.FieldByName("GRUP")->SetAsInteger(2);
  t.FieldByName("MEM")->SetAsString("Zeile 1\r\nZeile 2 Maße");
  t.Post();
  // The new record is current at its place in the index.
  EXPECT_EQ(Current(), "N-1");
  // "Glas" sorts after the two "Floatglas" entries and before "Schleifen", so the new record is
  // the fifth.
  EXPECT_EQ(t.RecNo(), 5);
  EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 10);

  t.Locate("ARTN", "A-1");
  t.Edit();
  t.FieldByName("BZK")->SetAsString("Zylinderglas");
  t.FieldByName("VKEU")->SetAsFloat(1234567.8912L);
  t.Post();
  EXPECT_EQ(Current(), "A-1");
  // The renamed record stays current but moves to the end: "Zylinderglas" sorts after "Zubehör",
  // and the table has ten records now.
  EXPECT_EQ(t.RecNo(), 10);

  t.Locate("ARTN", "A-2");
  t.Delete();
  EXPECT_EQ(t.RecordCount(), 9);

  // A duplicate in the unique index is refused.
  t.Append();
  t.FieldByName("ARTN")->SetAsString("A-3");
  // The refused record is still being edited after the exception, so Cancel is needed before the
  // table can be used for anything else.
  EXPECT_THROW(t.Post(), EDatabaseError);
  t.Cancel();

  // Opens the same table by a name in capitals and without the ending. Everything read through it
  // comes from the file and not from the buffers of t.
  Workstation other(folder.Root(), "ARTIKELMAIN");
  TAdsTable& u = other.table;
  EXPECT_EQ(u.RecordCount(), 9);
  ASSERT_TRUE(u.Locate("ARTN", "N-1"));
  EXPECT_EQ(u.FieldByName("BZK")->AsString(), "Glas mit \"Zeichen\" ' und €");
  // Compared for equality, not within a tolerance. Amounts are stored as whole ten-thousandths, so
  // 0.0001 and 1234567.8912 come back exactly.
  EXPECT_EQ(u.FieldByName("VKEU")->AsFloat(), 0.0001L);
  EXPECT_EQ(u.FieldByName("MEM")->AsString(), "Zeile 1\r\nZeile 2 Maße");
  EXPECT_TRUE(u.FieldByName("DATUM")->IsNull());
  ASSERT_TRUE(u.Locate("ARTN", "A-1"));
  EXPECT_EQ(u.FieldByName("BZK")->AsString(), "Zylinderglas");
  EXPECT_EQ(u.FieldByName("VKEU")->AsFloat(), 1234567.8912L);
  EXPECT_EQ(u.FieldByName("VKEU")->AsString(), "1234567,8912");
  EXPECT_FALSE(u.Locate("ARTN", "A-2"));
}

TEST_F(AdsTableTest, TransactionsGroupWritesAndNumbersAreTakenOnce) {
  // A refused record leaves no transaction behind and takes no number.
  t.Append();
  t.FieldByName("ARTN")->SetAsString("A-3");
  EXPECT_THROW(t.Post(), EDatabaseError);
  // A transaction left open here would make the BeginTransaction below fail or swallow later
  // writes.
  EXPECT_FALSE(conn.InTransaction());
  t.Cancel();

  conn.BeginTransaction();
  for (const char* artn : {"T-1", "T-2"}) {
    t.Append();
    t.FieldByName("ARTN")->SetAsString(artn);
    t.Post();
  }
  // T-1 got 10 and T-2 got 11, so the refused record above used up no number.
  EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 11);
  EXPECT_EQ(t.RecordCount(), 11);
  conn.Rollback();
  // The open table follows the rollback without being closed or refreshed.
  EXPECT_EQ(t.RecordCount(), 9);
  EXPECT_FALSE(t.Locate("ARTN", "T-1"));

  conn.BeginTransaction();
  t.Append();
  t.FieldByName("ARTN")->SetAsString("T-3");
  t.Post();
  conn.Commit();
  // 10 is given again, because the numbers of T-1 and T-2 were rolled back with their records.
  EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 10);
  // Reopened so that the committed record is found in the file.
  t.Close();
  t.Open();
  ASSERT_TRUE(t.Locate("ARTN", "T-3"));
  // The transaction has already ended, and a second Commit has nothing to commit.
  EXPECT_THROW(conn.Commit(), EDatabaseError);
}

TEST_F(AdsTableTest, ARecordPostedOutsideTheFilterLeavesTheView) {
  t.SetFilter("GRUP=1");
  t.SetFiltered(true);
  t.Append();
  t.FieldByName("ARTN")->SetAsString("N-2");
  t.FieldByName("GRUP")->SetAsInteger(1);
  t.Post();
  // The new record has group 1, so it passes the filter and joins the view at its end.
  EXPECT_EQ(Seen(), "A-1 A-2 N-2");
  t.Locate("ARTN", "A-2");
  t.Edit();
  t.FieldByName("GRUP")->SetAsInteger(9);
  t.Post();
  // With group 9 the record no longer fits and disappears from the view as soon as it is posted.
  // It is still in the table: nine articles and N-2 make the 10 below.
  EXPECT_EQ(Seen(), "A-1 N-2");
  EXPECT_EQ(t.RecordCount(), 2);
  t.SetFiltered(false);
  EXPECT_EQ(t.RecordCount(), 10);
}

TEST_F(AdsTableTest, BlobFieldsKeepEveryByte) {
  AnsiString bytes;
  // Covers the bytes 0 to 255, including NUL, line ends and values that are not valid UTF-8 on
  // their own. Doubled, the blob is 512 bytes long.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  bytes += bytes;
  t.Locate("ARTN", "A-4");
  t.Edit();
  {
    // The stream lives in a block of its own, so it is destroyed before Post stores the record.
    std::unique_ptr<TStream> w = t.CreateBlobStream(t.FieldByName("BILD"), bmWrite);
    w->WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  }
  // A memo with every byte of the code page, NUL included.
  AnsiString memo = bytes.substr(0, 256);
  t.FieldByName("MEM")->SetAsString(memo);
  t.Post();
  // Reads the record again, so the comparison is not made with what was left in the edit buffer.
  t.Refresh();
  ASSERT_TRUE(t.Locate("ARTN", "A-4"));
  std::unique_ptr<TStream> r = t.CreateBlobStream(t.FieldByName("BILD"), bmRead);
  AnsiString back(static_cast<size_t>(r->Size()), '\0');
  r->ReadBuffer(back.data(), static_cast<Integer>(back.size()));
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(t.FieldByName("MEM")->AsString(), memo);
  EXPECT_THROW(t.CreateBlobStream(t.FieldByName("BILD"), bmWrite), EDatabaseError);  // not editing
  t.Edit();
  // A write stream that is opened and closed without writing empties the field: after Post it is
  // null and not a blob of zero length.
  t.CreateBlobStream(t.FieldByName("BILD"), bmWrite).reset();
  t.Post();
  EXPECT_TRUE(t.FieldByName("BILD")->IsNull());
}

TEST_F(AdsTableTest, TextsAreUtf8InTheFileAndCurrencyIsExact) {
  t.Close();
  sqlite3* db = nullptr;
  // SQLite takes file names in UTF-8, so the path has to be converted from the single-byte text.
  // The file is opened read-only, past the table classes, to see the stored form itself.
  ASSERT_EQ(sqlite3_open_v2(AnsiToUtf8(conn.DatabaseFile()).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(
                db, "SELECT BZK, VKEU, typeof(VKEU) FROM Artikelmain WHERE rowid IN (3, 4) ORDER BY rowid",
                -1, &st, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  // C3 84 is Ä in UTF-8, while the same letter is the one byte C4 in the texts the table hands
  // out.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "\xC3\x84tzglas satiniert 6 mm");
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  // 33.1234 is stored as the whole number 331234, counted in ten-thousandths. The type check makes
  // sure that it is not a floating-point value that happens to convert.
  EXPECT_EQ(sqlite3_column_int64(st, 1), 331234);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), "integer");
  // The statement goes before the connection, since sqlite3_close refuses to close while one is
  // still open.
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST_F(AdsTableTest, EmptyAndEmptyTableBehave) {
  t.SetFilter("GRUP=99");
  t.SetFiltered(true);
  // A filter without a match gives an empty view: Bof and Eof hold together and the record number
  // is 0.
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_TRUE(t.Eof());
  EXPECT_TRUE(t.Bof());
  EXPECT_EQ(t.RecNo(), 0);
  EXPECT_FALSE(t.Locate("ARTN", "A-1"));
  t.SetFiltered(false);
  t.EmptyTable();
  EXPECT_EQ(t.RecordCount(), 0);
  // Reopened to show that the records are gone from the file and not just from the open table.
  t.Close();
  t.Open();
  EXPECT_TRUE(t.IsEmpty());
}

// What a grid hears: a filter change is one change of the whole data set, and the window
// of records follows the filtered records.
class WindowLink : public TDataLink {
 public:
  int changes = 0;

 protected:
  void DataSetChanged() override { ++changes; }
};

TEST_F(AdsTableTest, AGridSeesTheFilteredRecordsInItsWindow) {
  TDataSource ds(nullptr);
  ds.SetDataSet(&t);
  WindowLink link;
  // The window holds three rows, fewer than the four records the filter below leaves, so it has to
  // scroll.
  link.SetBufferCount(3);
  link.SetDataSource(&ds);
  t.SetIndexName("BZK");
  // Connecting the link and changing the index may have counted already, so the count starts
  // afresh here.
  link.changes = 0;
  // Until EnableControls the link hears nothing. Setting the text and switching it on are then
  // reported as a single change.
  t.DisableControls();
  t.SetFilter("BZK=\"*glas*\"");
  t.SetFiltered(true);
  EXPECT_EQ(link.changes, 0);
  t.EnableControls();
  EXPECT_EQ(link.changes, 1);
  ASSERT_EQ(link.RecordCount(), 3);
  const char* window[] = {"A-4", "A-3", "A-1"};
  for (int i = 0; i < 3; ++i) {
    // Makes the table show the fields of that window row without moving its cursor; -1 returns to
    // the current record.
    link.SetActiveRecord(i);
    EXPECT_EQ(Current(), window[i]) << i;
  }
  link.SetActiveRecord(-1);
  t.Last();
  EXPECT_EQ(Current(), "A-2");
  // Last scrolls the window to A-3 A-1 A-2. The current record is in its bottom row, 2, and row 0
  // now holds A-3.
  EXPECT_EQ(link.ActiveRecord(), 2);
  link.SetActiveRecord(0);
  EXPECT_EQ(Current(), "A-3");
  link.SetActiveRecord(-1);
  EXPECT_EQ(Current(), "A-2");
}

TEST_F(AdsTableTest, RefreshShowsWhatAnotherWorkstationWrote) {
  Workstation other(folder.Root());
  TAdsTable& u = other.table;
  u.Locate("ARTN", "A-2");
  u.Edit();
  u.FieldByName("BZK")->SetAsString("Geändert");
  u.Post();
  u.Append();
  u.FieldByName("ARTN")->SetAsString("W-1");
  u.Post();

  t.Locate("ARTN", "A-2");
  // The record the other workstation added is not counted until Refresh.
  EXPECT_EQ(t.RecordCount(), 9);
  t.Refresh();
  EXPECT_EQ(t.RecordCount(), 10);
  // Refresh keeps the cursor on the same record and reads its new text.
  EXPECT_EQ(Current(), "A-2");
  EXPECT_EQ(t.FieldByName("BZK")->AsString(), "Geändert");
  EXPECT_TRUE(t.Locate("ARTN", "W-1"));
}

// A table reads the records a move brings into view with one statement. What another
// workstation wrote before a move shows after it in every row the move brought into the
// window, and in a record read with an earlier move without being shown.
TEST_F(AdsTableTest, AMoveShowsWhatAnotherWorkstationWroteBeforeIt) {
  // In each case before brings the window into place, the other workstation then writes the
  // records in changed, and move must show them with the new text.
  struct Case {
    const char* name;
    std::function<void(TAdsTable&)> before;  // with the window shown after each move
    std::vector<const char*> changed;        // ARTN of the records the other one writes
    std::function<void(TAdsTable&)> move;
  };
  const Case cases[] = {
      {"scroll down from the window's last row",
       [](TAdsTable& v) { v.MoveBy(2); },
       {"A-4", "A-5", "A-6"},
       [](TAdsTable& v) { v.MoveBy(3); }},
      {"scroll up from the window's first row",
       [](TAdsTable& v) {
         // Last shows A-7 to A-9, and MoveBy(-2) goes to A-7, the top row. The three steps up that
         // follow then bring A-4 to A-6 into the window.
         v.Last();
         v.MoveBy(-2);
       },
       {"A-4", "A-5", "A-6"},
       [](TAdsTable& v) { v.MoveBy(-3); }},
      {"a jump into records not read yet",
       [](TAdsTable&) {},
       {"A-6", "A-7", "A-8"},
       [](TAdsTable& v) { v.Locate("ARTN", "A-7"); }},
      // The jump to A-5 shows and reads A-7 with them.
      {"a record read with the last move but not shown",
       [](TAdsTable& v) { v.Locate("ARTN", "A-5"); },
       {"A-7"},
       [](TAdsTable& v) { v.MoveBy(2); }},
      {"a search that finds a record shown already",
       [](TAdsTable&) {},
       {"A-2"},
       [](TAdsTable& v) { v.Locate("ARTN", "A-2"); }},
  };
  Workstation other(folder.Root());
  TAdsTable& u = other.table;
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new text in each round, "Fall 1", "Fall 2" and so on, so that what an earlier round wrote
    // cannot pass for the expected value.
    const AnsiString written = "Fall " + IntToStr(++round);
    // A new table per round starts without records read in the round before.
    TAdsTable v(nullptr);
    OpenArticles(v, conn);
    TDataSource ds(nullptr);
    ds.SetDataSet(&v);
    WindowLink link;
    link.SetBufferCount(3);
    link.SetDataSource(&ds);
    // The window as a grid draws it: ARTN and BZK of each row.
    auto shown = [&] {
      std::map<AnsiString, AnsiString> texts;
      for (int i = 0; i < link.RecordCount(); ++i) {
        link.SetActiveRecord(i);
        texts[v.FieldByName("ARTN")->AsString()] = v.FieldByName("BZK")->AsString();
      }
      link.SetActiveRecord(-1);
      return texts;
    };
    // Drawn before and after the first move, so the table has really read these rows before the
    // other workstation changes them.
    shown();
    c.before(v);
    shown();
    for (const char* artn : c.changed) {
      ASSERT_TRUE(u.Locate("ARTN", artn));
      u.Edit();
      u.FieldByName("BZK")->SetAsString(written);
      u.Post();
    }
    c.move(v);
    const std::map<AnsiString, AnsiString> after = shown();
    for (const char* artn : c.changed) {
      // Checked first, because at() would throw for a record that is not in the window.
      ASSERT_EQ(after.count(artn), 1u) << artn;
      EXPECT_EQ(after.at(artn), written) << artn;
    }
  }
}

TEST(AdsConnection, ConnectRunsAfterConnectAndChecksItsFolder) {
  TempFolder folder;
  TAdsConnection c(nullptr);
  int calls = 0;
  bool connectedInEvent = false;
  // The event asks IsConnected to show that the connection is already usable when it runs.
  c.AfterConnect = [&](TObject*) {
    ++calls;
    connectedInEvent = c.IsConnected();
  };
  EXPECT_THROW(c.Connect(), EDatabaseError);  // no folder given
  // Two missing levels, so that a folder made on the way would be noticed by the check below.
  c.SetConnectPath((folder.Path("fehlt") / "nicht da").string());
  EXPECT_THROW(c.Connect(), EDatabaseError);
  EXPECT_THROW(c.CreateDatabase(), EDatabaseError);  // never makes the folder
  EXPECT_FALSE(std::filesystem::exists(folder.Path("fehlt")));
  // The failed attempts did not run the event.
  EXPECT_EQ(calls, 0);
  c.SetConnectPath(folder.Root().string());
  c.CreateDatabase();
  // Creating the database does not connect to it.
  EXPECT_FALSE(c.IsConnected());
  EXPECT_THROW(c.CreateDatabase(), EDatabaseError);  // there already
  c.Connect();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(connectedInEvent);
  // The folder cannot be changed while connected.
  EXPECT_THROW(c.SetConnectPath("x"), EDatabaseError);

  TAdsTable missing(nullptr);
  missing.SetAdsConnection(&c);
  missing.SetTableName("Setup");
  EXPECT_FALSE(missing.Exists());
  EXPECT_THROW(missing.Open(), EDatabaseError);
  missing.FieldDefs().Add("IDENT", ftInteger);
  // The blank in the name makes CreateTable fail. The valid field before it must not leave a table
  // with one column behind.
  missing.FieldDefs().Add("Bad Name", ftInteger);
  EXPECT_THROW(missing.CreateTable(), EDatabaseError);
  EXPECT_FALSE(missing.Exists());

  TAdsTable setup(nullptr);
  setup.SetAdsConnection(&c);
  setup.SetTableName("Setup");
  setup.FieldDefs().Add("IDENT", ftInteger);
  setup.CreateTable();
  setup.Open();
  c.Disconnect();
  // Disconnect closes the tables opened through the connection, and they cannot be opened again
  // without it.
  EXPECT_FALSE(setup.Active());
  EXPECT_THROW(setup.Open(), EDatabaseError);
}

TEST(AdsConnection, ACraftedDatabaseFileCannotRunItsOwnSchemaThroughTheModule) {
  TempFolder folder;
  {
    // Someone else's file in the shared folder: a view and a trigger that call a function
    // of the module.
    TAdsConnection maker(nullptr);
    maker.SetConnectPath(folder.Root().string());
    maker.CreateDatabase();
    maker.Connect();
    maker.Execute("CREATE TABLE t(a TEXT)");
    maker.Execute("CREATE TABLE log(a)");
    maker.Execute("CREATE VIEW v AS SELECT glas_like(a, '*') AS hit FROM t");
    maker.Execute(
        "CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO log VALUES (glas_like(new.a, '*')); END");
  }
  TAdsConnection c(nullptr);
  c.SetConnectPath(folder.Root().string());
  c.Connect();
  // Starts at a value that neither check accepts, so a call that writes nothing fails the test.
  int on = -1;
  // An argument of -1 leaves the setting as it is and only reports it in on.
  sqlite3_db_config(c.Handle(), SQLITE_DBCONFIG_DEFENSIVE, -1, &on);
  EXPECT_EQ(on, 1);
  sqlite3_db_config(c.Handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &on);
  EXPECT_EQ(on, 0);
  // The view calls glas_like from inside the schema. With the setting above at 0, SQLite refuses
  // such a function in views and triggers, although the connection has registered it.
  EXPECT_THROW(c.Execute("SELECT * FROM v"), EDatabaseError);
  // The INSERT is harmless in itself; it fails because it fires the trigger tr, which calls
  // glas_like.
  EXPECT_THROW(c.Execute("INSERT INTO t VALUES ('x')"), EDatabaseError);
  // The module's own statements use the function directly, as ever.
  c.Execute("SELECT glas_like('Floatglas', 'float*')");
  // Nor can the schema be rewritten through the connection.
  c.Execute("PRAGMA writable_schema = ON");
  EXPECT_THROW(c.Execute("UPDATE sqlite_master SET sql = 'CREATE TABLE t(b)' WHERE name = 't'"),
               EDatabaseError);
}

// Connecting never makes a database: a folder without one, or with a file that is none,
// fails with a text that names what is wrong, and nothing is left behind.
TEST(AdsConnection, ConnectFailsClearlyWithoutTheSuitesDatabase) {
  TempFolder folder;
  // "leer" stays empty and "kaputt" gets a file with the database's name. "fehlt" is not made, so
  // it stands for a missing folder.
  std::filesystem::create_directories(folder.Path("leer"));
  std::filesystem::create_directories(folder.Path("kaputt"));
  {
    std::ofstream junk(folder.Path("kaputt") / AdsDatabaseFileName, std::ios::binary);
    junk << "Dies ist keine Datenbank, sondern ein Text, der lang genug ist, um einen Kopf zu haben.";
  }
  const struct {
    const char* folder;
    const char* says;
  } cases[] = {
      {"fehlt", "existiert nicht"},
      {"leer", "keine Datenbank"},
      {"kaputt", "kann nicht geöffnet werden"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.folder);
    TAdsConnection c(nullptr);
    c.SetConnectPath(folder.Name(k.folder));
    // The message is checked as well as the type: it has to say what is wrong and contain the
    // folder's name.
    try {
      c.Connect();
      ADD_FAILURE() << "connected";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(AnsiString(e.Message()).find(k.says), AnsiString::npos) << e.Message();
      EXPECT_NE(AnsiString(e.Message()).find(k.folder), AnsiString::npos) << e.Message();
    }
    EXPECT_FALSE(c.IsConnected());
  }
  // The failed attempts made neither the missing folder nor a database in the empty one.
  EXPECT_FALSE(std::filesystem::exists(folder.Path("fehlt")));
  EXPECT_FALSE(std::filesystem::exists(folder.Path("leer") / AdsDatabaseFileName));
}

}  // namespace
