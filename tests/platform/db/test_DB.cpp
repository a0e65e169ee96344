// The data-set model, seen through the in-memory table (its simplest storage).
#include "platform/db/DB.h"

#include <gtest/gtest.h>

#include "platform/db/MemTable.h"

namespace {

// Each test gets its own fixture object and so starts with an empty, open table holding one field
// of each type; no records carry over from one test to the next.
class DataSetTest : public testing::Test {
 protected:
  void SetUp() override {
    t.FieldDefs().Add("ID", ftInteger);
    // The size of 10 matters: FieldConversionsAndNulls counts on longer text being cut to it.
    t.FieldDefs().Add("NAME", ftString, 10);
    t.FieldDefs().Add("PRICE", ftFloat);
    t.FieldDefs().Add("OK", ftBoolean);
    t.FieldDefs().Add("DAY", ftDate);
    t.FieldDefs().Add("DATA", ftBlob);
    t.Open();
  }
  // Leaves the new record current and every field except ID and NAME null, so tests that need
  // another starting point move the cursor themselves.
  void Add(int id, const AnsiString& name) {
    t.Append();
    t.FieldByName("ID")->SetAsInteger(id);
    t.FieldByName("NAME")->SetAsString(name);
    t.Post();
  }
  // Reads NAME from first to last record in the current order, then puts the cursor back. Its call
  // to First is a move like any other, so a pending edit would be posted by it.
  std::vector<AnsiString> Names() {
    std::vector<AnsiString> out;
    TBookmark b = t.GetBookmark();
    for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName("NAME")->AsString());
    // The bookmark is zero when there is no stored current record, and going to a zero bookmark
    // raises an error.
    if (b) t.GotoBookmark(b);
    return out;
  }
  TkbmMemTable t{nullptr};
};

TEST_F(DataSetTest, NavigationSetsEofBofAndRecNo) {
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_TRUE(t.Eof());
  EXPECT_TRUE(t.Bof());
  for (int i = 1; i <= 3; ++i) Add(i, "N" + IntToStr(i));
  t.First();
  EXPECT_TRUE(t.Bof());
  EXPECT_FALSE(t.Eof());
  // A move by 0 answers 0 and must leave Bof as it was.
  EXPECT_EQ(t.MoveBy(0), 0);
  EXPECT_TRUE(t.Bof());
  t.Prior();
  EXPECT_TRUE(t.Bof());
  EXPECT_EQ(t.RecNo(), 1);
  t.Next();
  EXPECT_FALSE(t.Bof());
  EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 2);
  // MoveBy answers the distance really covered: from record 2 of 3 only one step is left of the
  // five asked for, and running into the end sets Eof.
  EXPECT_EQ(t.MoveBy(5), 1);
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.RecNo(), 3);
  // The same towards the start: from record 3 only two steps back are possible, so the answer is
  // -2.
  EXPECT_EQ(t.MoveBy(-5), -2);
  EXPECT_TRUE(t.Bof());
  t.SetRecNo(2);
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "N2");
  t.Last();
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.RecordCount(), 3);
}

TEST_F(DataSetTest, EditInsertCancelDelete) {
  Add(1, "A");
  Add(3, "C");
  t.First();
  t.Next();
  t.Insert();  // before the current record
  EXPECT_EQ(t.State(), dsInsert);
  // A record not yet posted has no position, hence 0. After Post it stands between A and C and
  // counts as number 2.
  EXPECT_EQ(t.RecNo(), 0);
  t.FieldByName("NAME")->SetAsString("B");
  t.Post();
  EXPECT_EQ(t.RecNo(), 2);
  EXPECT_EQ(Names(), (std::vector<AnsiString>{"A", "B", "C"}));

  t.Edit();
  t.FieldByName("NAME")->SetAsString("X");
  t.Cancel();
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "B");

  t.Edit();
  t.FieldByName("NAME")->SetAsString("B2");
  t.Next();  // moving posts the change
  EXPECT_EQ(Names(), (std::vector<AnsiString>{"A", "B2", "C"}));

  t.First();
  // After a deletion the following record becomes current. When the last one is deleted, as
  // happens below, there is none, and the cursor falls back to the one before it.
  t.Delete();
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "B2");
  t.Last();
  t.Delete();
  EXPECT_EQ(t.RecordCount(), 1);
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "B2");

  // Changing a field outside edit state is refused.
  EXPECT_THROW(t.FieldByName("NAME")->SetAsString("Y"), EDatabaseError);
  // An unknown name raises an error instead of giving a null pointer, which is why the tests use
  // the result of FieldByName unchecked.
  EXPECT_THROW(t.FieldByName("NOPE"), EDatabaseError);
}

TEST_F(DataSetTest, FieldConversionsAndNulls) {
  t.Append();
  // The field objects belong to the open table and not to one record, so these pointers stay
  // usable across Post and the later Edit and read whatever record is current.
  TField* id = t.FieldByName("ID");
  TField* name = t.FieldByName("NAME");
  TField* price = t.FieldByName("PRICE");
  TField* ok = t.FieldByName("OK");
  TField* day = t.FieldByName("DAY");
  EXPECT_TRUE(id->IsNull());
  id->SetAsString("42");
  // The length is passed explicitly because a plain literal would end at its zero byte: 4 + 1 + 4
  // = 9 bytes go in and the 4 before the zero remain.
  name->SetAsString(AnsiString("Glas\0Rest", 9));  // cut at the byte 0
  price->SetAsString("1,5");                        // German defaults
  ok->SetAsString("true");
  day->SetAsString("24.12.2026");
  t.Post();
  EXPECT_EQ(id->AsString(), "42");
  EXPECT_EQ(name->AsString(), "Glas");
  // Comparing for equality works here because 1.5 has an exact binary form.
  EXPECT_EQ(price->AsFloat(), 1.5L);
  EXPECT_EQ(price->AsString(), "1,5");
  EXPECT_EQ(ok->AsString(), "True");
  EXPECT_EQ(day->AsString(), "24.12.2026");
  EXPECT_EQ(day->AsDateTime(), EncodeDate(2026, 12, 24));

  t.Edit();
  name->SetAsString("ABCDEFGHIJKLMN");  // size 10
  EXPECT_EQ(name->AsString(), "ABCDEFGHIJ");
  // The failed conversion does not end the edit; Clear and Post below still work on the same
  // record.
  EXPECT_THROW(id->SetAsString("zwölf"), EConvertError);
  id->Clear();
  t.Post();
  EXPECT_TRUE(id->IsNull());
  // Null reads as 0, so only IsNull tells it from a stored zero.
  EXPECT_EQ(id->AsInteger(), 0);
}

// Halves round away from zero, and the range is checked after rounding: 2147483647.4 becomes
// 2147483647 and fits 32 bits, while 2147483647.5 becomes 2147483648 and fits only 64.
TEST_F(DataSetTest, FloatsOutOfIntegerRangeRaiseInsteadOfWrapping) {
  t.Append();
  TField* price = t.FieldByName("PRICE");
  const struct {
    long double value;
    bool asInteger, asLargeInt;  // converts without an error
    // Compared only where the matching flag is true; the 0 in rows that fail both ways is a
    // filler. It is 64 bits wide to hold results beyond the 32-bit range.
    int64_t rounded;
  } cases[] = {
      {2.5L, true, true, 3},
      {-2.5L, true, true, -3},
      {2147483647.4L, true, true, 2147483647},
      {-2147483648.4L, true, true, -2147483648LL},
      {2147483647.5L, false, true, 2147483648LL},
      {-2147483648.5L, false, true, -2147483649LL},
      {1e18L, false, true, 1000000000000000000LL},
      {9e55L, false, false, 0},
      {-9e55L, false, false, 0},
      {1e19L, false, false, 0},
  };
  for (const auto& c : cases) {
    // The appended record stays unposted through the whole loop, so each value simply overwrites
    // the one before.
    price->SetAsFloat(c.value);
    if (c.asInteger)
      EXPECT_EQ(price->AsInteger(), c.rounded) << static_cast<double>(c.value);
    else
      EXPECT_THROW(price->AsInteger(), EConvertError) << static_cast<double>(c.value);
    if (c.asLargeInt)
      EXPECT_EQ(price->AsLargeInt(), c.rounded) << static_cast<double>(c.value);
    else
      EXPECT_THROW(price->AsLargeInt(), EConvertError) << static_cast<double>(c.value);
  }
  // Into an integer field: beyond 64 bits the conversion error, within them the field's range.
  EXPECT_THROW(t.FieldByName("ID")->SetAsFloat(9e55L), EConvertError);
  EXPECT_THROW(t.FieldByName("ID")->SetAsFloat(3e9L), EDatabaseError);
  // Writing rounds as reading does: 41.5 is stored as 42.
  t.FieldByName("ID")->SetAsFloat(41.5L);
  EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 42);
  t.Cancel();
}

TEST_F(DataSetTest, ReadOnlyDataSetAndTextEvents) {
  Add(1, "A");
  // The refusals come before any change of state, so the table is still browsing after all three.
  t.SetReadOnly(true);
  EXPECT_THROW(t.Edit(), EDatabaseError);
  EXPECT_THROW(t.Append(), EDatabaseError);
  EXPECT_THROW(t.Delete(), EDatabaseError);
  EXPECT_EQ(t.State(), dsBrowse);
  t.SetReadOnly(false);

  TField* name = t.FieldByName("NAME");
  // The display flag is true for DisplayText and false for Text. The handler reads AsString
  // because that does not pass through OnGetText; asking for Text or DisplayText here would call
  // the handler again without end.
  name->OnGetText = [](TField* f, AnsiString& text, bool display) { text = (display ? "[" : "(") + f->AsString() + (display ? "]" : ")"); };
  // Only SetText comes through this handler. SetAsString stores directly, so calling it here does
  // not recurse.
  name->OnSetText = [](TField* f, const AnsiString& text) { f->SetAsString(AnsiUpperCase(text)); };
  EXPECT_EQ(name->DisplayText(), "[A]");
  EXPECT_EQ(name->Text(), "(A)");
  t.Edit();
  name->SetText("glaß");
  t.UpdateRecord();
  t.Post();
  // The upper-casing leaves ß as it is, having no single capital to map it to.
  EXPECT_EQ(name->AsString(), "GLAß");
  // UpdateRecord needs an edit or insert in progress, and the Post above has ended it.
  EXPECT_THROW(t.UpdateRecord(), EDatabaseError);

  // The index definitions are reachable through the base class.
  TDataSet& base = t;
  ASSERT_NE(base.PublishedIndexDefs(), nullptr);
  t.AddIndex("BYNAME", "NAME");
  base.PutIndexName("BYNAME");
  EXPECT_EQ(t.IndexName(), "BYNAME");
  EXPECT_EQ(base.GetIndexName(), "BYNAME");
  EXPECT_EQ(base.PublishedIndexDefs()->Count(), 1);
}

TEST_F(DataSetTest, TextsFollowTheFieldsFormats) {
  TkbmMemTable m(nullptr);
  m.FieldDefs().Add("N", ftInteger);
  m.FieldDefs().Add("F", ftFloat);
  m.FieldDefs().Add("C", ftCurrency);
  m.FieldDefs().Add("D", ftDate);
  m.Open();
  m.Append();
  m.FieldByName("N")->SetAsInteger(42);
  m.FieldByName("F")->SetAsFloat(1234.5L);
  m.FieldByName("C")->SetAsFloat(12.5L);
  m.FieldByName("D")->SetAsDateTime(EncodeDate(2026, 12, 24));
  m.Post();
  // One picture pair and the two texts it must give. Numeric fields use the edit picture for Text,
  // or the display picture if there is none; the date rows show that a date's Text ignores its
  // display picture.
  const struct Case {
    const char* field;
    const char* displayFormat;
    const char* editFormat;
    const char* displayText;
    const char* text;
  } cases[] = {
      {"F", "", "", "1234,5", "1234,5"},
      {"F", "#,##0.00", "", "1.234,50", "1.234,50"},  // Text takes the display picture
      {"F", "#,##0.00", "0.###", "1.234,50", "1234,5"},
      {"N", "000", "", "042", "042"},
      {"N", "", "", "42", "42"},
      {"C", "", "", "12,50 €", "12,50"},  // money shown, edited with its places
      {"C", "0.0", "", "12,5", "12,5"},
      {"D", "d.m.yy", "", "24.12.26", "24.12.2026"},
      {"D", "", "", "24.12.2026", "24.12.2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.displayFormat + " " + c.editFormat);
    TField* f = m.FieldByName(c.field);
    if (auto* n = dynamic_cast<TNumericField*>(f)) {
      // Both pictures are set on every pass, empty ones too, since the cases share field objects
      // and would otherwise inherit the previous case's picture.
      n->SetDisplayFormat(c.displayFormat);
      n->SetEditFormat(c.editFormat);
    } else {
      // The cast is unchecked, so a case whose field is not numeric must name a date or time
      // field.
      static_cast<TDateTimeField*>(f)->SetDisplayFormat(c.displayFormat);
    }
    EXPECT_EQ(f->DisplayText(), c.displayText);
    EXPECT_EQ(f->Text(), c.text);
    // What the control shows is what OnGetText is handed.
    AnsiString handed;
    // The handler leaves the text untouched, so DisplayText still gives the prepared text. It
    // holds a reference to a local of this pass and is therefore removed before the pass ends.
    f->OnGetText = [&](TField*, AnsiString& text, bool) { handed = text; };
    EXPECT_EQ(f->DisplayText(), c.displayText);
    EXPECT_EQ(handed, c.displayText);
    f->OnGetText = nullptr;
  }
  // An empty value has no text, whatever the picture.
  m.Edit();
  // The last currency case left the picture "0.0" in place, so the first check runs with a picture
  // and the second, after it is emptied, with the default money format.
  m.FieldByName("C")->Clear();
  EXPECT_EQ(m.FieldByName("C")->DisplayText(), "");
  static_cast<TNumericField*>(m.FieldByName("C"))->SetDisplayFormat("");
  EXPECT_EQ(m.FieldByName("C")->DisplayText(), "");
  m.Cancel();
}

TEST_F(DataSetTest, RequiredFieldMustHaveAValue) {
  TkbmMemTable r(nullptr);
  // The last argument marks the field as required.
  r.FieldDefs().Add("K", ftString, 5, true);
  r.Open();
  r.Append();
  try {
    r.Post();
    FAIL() << "posted without a required value";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Feld 'K' muss einen Wert haben");
  }
  // The failed Post leaves the new record pending; Cancel gives it up, and nothing was stored.
  r.Cancel();
  EXPECT_EQ(r.RecordCount(), 0);
}

TEST_F(DataSetTest, LocateWithOptionsAndCp1252Folding) {
  Add(1, "Öffnung");
  Add(2, "Glas");
  Add(3, "glasur");
  Add(4, "ÄRGER");
  struct Case {
    AnsiString field, value;
    TLocateOptions options;
    int id;  // 0: not found
  } cases[] = {
      {"NAME", "glas", loNone, 0},
      {"NAME", "Glas", loNone, 2},
      {"NAME", "glas", loCaseInsensitive, 2},
      {"NAME", "glas", loPartialKey, 3},
      {"NAME", "GLASU", loCaseInsensitivePartial, 3},
      {"NAME", "öffnung", loCaseInsensitive, 1},
      {"NAME", "ärg", loCaseInsensitivePartial, 4},
      {"NAME", "ärg", loPartialKey, 0},
      {"ID", "3", loNone, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Starting from record 1 gives a miss a known place to stay, ID 1. A hit on record 1 looks the
    // same there, so the found flag is checked as well.
    t.First();
    bool found = t.Locate(c.field, c.value, c.options);
    EXPECT_EQ(found, c.id != 0);
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), c.id ? c.id : 1);  // not found: cursor stays
  }
  // Field names are separated by semicolons and take one value each, and all must match in the
  // same record: 2 and "glasur" both exist, but in different records.
  EXPECT_TRUE(t.Locate("ID;NAME", std::vector<AnsiString>{"2", "Glas"}));
  EXPECT_FALSE(t.Locate("ID;NAME", std::vector<AnsiString>{"2", "glasur"}));
  EXPECT_EQ(t.Lookup("ID", {"4"}, "NAME"), (std::vector<AnsiString>{"ÄRGER"}));
}

TEST_F(DataSetTest, BookmarksFollowTheRecordNotThePosition) {
  Add(1, "A");
  Add(2, "B");
  t.Last();
  TBookmark b = t.GetBookmark();
  t.First();
  TBookmark a = t.GetBookmark();
  EXPECT_EQ(t.CompareBookmarks(a, b), -1);
  EXPECT_EQ(t.CompareBookmarks(b, a), 1);
  EXPECT_EQ(t.CompareBookmarks(a, a), 0);
  // The cursor is on A, so the new record goes in before it and B moves from position 2 to 3,
  // while its bookmark still finds it.
  t.Insert();
  t.FieldByName("NAME")->SetAsString("0");
  t.Post();  // now in front of both
  t.GotoBookmark(b);
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "B");
  EXPECT_EQ(t.RecNo(), 3);
  t.GotoBookmark(a);
  t.Delete();
  EXPECT_FALSE(t.BookmarkValid(a));
  EXPECT_TRUE(t.BookmarkValid(b));
  EXPECT_THROW(t.GotoBookmark(a), EDatabaseError);
}

TEST_F(DataSetTest, BlobStreams) {
  t.Append();
  t.FieldByName("ID")->SetAsInteger(1);
  {
    // The inner block destroys the write stream before the record is posted.
    auto w = t.CreateBlobStream(t.FieldByName("DATA"), bmWrite);
    // The explicit length of 7 covers the leading zero byte, 1, four letters and 0xFF, showing
    // that blobs are not cut at a zero as strings are.
    w->WriteBuffer("\x00\x01zwei\xFF", 7);
  }
  t.Post();
  auto r = t.CreateBlobStream(t.FieldByName("DATA"), bmRead);
  EXPECT_EQ(r->Size(), 7);
  char buf[8] = {};
  r->ReadBuffer(buf, 7);
  EXPECT_EQ(AnsiString(buf, 7), AnsiString("\x00\x01zwei\xFF", 7));
  EXPECT_THROW(r->WriteBuffer("x", 1), EDatabaseError);
  EXPECT_THROW(t.CreateBlobStream(t.FieldByName("DATA"), bmWrite), EDatabaseError);  // browse state
  EXPECT_THROW(t.CreateBlobStream(t.FieldByName("NAME"), bmRead), EDatabaseError);
}

// Records every notification a grid would act on.
class RecordingLink : public TDataLink {
 public:
  std::vector<AnsiString> log;

 protected:
  void ActiveChanged() override { log.push_back(Active() ? "active" : "inactive"); }
  void DataSetChanged() override { log.push_back("changed"); }
  void DataSetScrolled(int distance) override { log.push_back("scrolled " + IntToStr(distance)); }
  // A null field means the record as a whole and is logged as "-".
  void RecordChanged(TField* field) override { log.push_back("record " + (field ? field->FieldName() : AnsiString("-"))); }
  void EditingChanged() override { log.push_back(Editing() ? "editing" : "browsing"); }
};

TEST_F(DataSetTest, DataLinkNotificationsAndWindow) {
  for (int i = 1; i <= 10; ++i) Add(i, "N" + IntToStr(i));
  TDataSource ds(nullptr);
  ds.SetDataSet(&t);
  RecordingLink link;
  // The window size is set before the link is attached. Attaching to a table that is already open
  // reports one "active".
  link.SetBufferCount(4);
  link.SetDataSource(&ds);
  EXPECT_EQ(link.log, (std::vector<AnsiString>{"active"}));
  link.log.clear();

  t.First();
  EXPECT_EQ(link.RecordCount(), 4);
  EXPECT_EQ(link.ActiveRecord(), 0);
  t.MoveBy(5);  // record 6: the window moves so its last row is the current one
  // Counted from 0, record 6 has index 5; with 4 rows the window must start at 5 - 3 = 2.
  EXPECT_EQ(link.FirstRecord(), 2);
  EXPECT_EQ(link.ActiveRecord(), 3);
  // Switches which record the fields read, here index 2, without moving the table's cursor; -1
  // switches back to the current record.
  link.SetActiveRecord(0);
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "N3");
  link.SetActiveRecord(-1);
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "N6");
  link.log.clear();

  t.Edit();
  t.FieldByName("NAME")->SetAsString("X");
  t.Post();
  // Starting the edit announces the state and then the whole record, setting the field announces
  // that field, and posting ends the state before reporting the change.
  EXPECT_EQ(link.log, (std::vector<AnsiString>{"editing", "record -", "record NAME", "browsing", "changed"}));

  // Disabled controls hear nothing until they are enabled again, then one change.
  link.log.clear();
  std::vector<AnsiString> seen;
  ds.OnDataChange = [&](TObject*, TField*) { seen.push_back("data"); };
  t.DisableControls();
  for (t.First(); !t.Eof(); t.Next()) {
  }
  EXPECT_TRUE(link.log.empty());
  t.EnableControls();
  EXPECT_EQ(link.log, (std::vector<AnsiString>{"changed"}));
  EXPECT_EQ(seen, (std::vector<AnsiString>{"data"}));
  // The window followed the silent walk: the last record, index 9, is in row 3 of a window
  // starting at 6.
  EXPECT_EQ(link.ActiveRecord(), 3);
  EXPECT_EQ(link.FirstRecord(), 6);

  t.Close();
  EXPECT_EQ(link.log.back(), "inactive");
  EXPECT_EQ(link.RecordCount(), 0);
}

}  // namespace
