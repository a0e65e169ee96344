/*
 * Checks the string list behaviour of TStrings and TStringList through public calls: text,
 * delimited text, name/value pairs, sorting, events, attached objects, streams and files. Most
 * tests load lines with Fill or a setter and compare the whole content through Lines, so one
 * comparison covers count, order and text. Helper types add what a test needs to observe: Counted
 * tracks live objects, TempFolder holds the files of one test, and VectorStrings is a minimal
 * descendant that shows what the base class supplies by itself. Error cases also check that the
 * list still holds its former content.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

#include "platform/rtl/Classes.h"

namespace {

// Copies the lines out in index order. Taking the base type lets it serve both TStringList and
// VectorStrings.
std::vector<AnsiString> Lines(const TStrings& s) {
  std::vector<AnsiString> r;
  for (int i = 0; i < s.Count(); ++i) r.push_back(s.Strings(i));
  return r;
}

// Clears first, so lines of an earlier case cannot leak into the next one. Lines go in through
// Add, so a sorted list would place them in its own order.
void Fill(TStrings& s, const std::vector<AnsiString>& lines) {
  s.Clear();
  for (const AnsiString& l : lines) s.Add(l);
}

using V = std::vector<AnsiString>;

}  // namespace

// CR LF counts as one break, a lone CR or LF as one each, so "a\n\rb" has two breaks and an empty
// line between them. A break at the end closes the last line instead of opening another: "a\r\n"
// is one line, "a\r\n\r\n" is two.
TEST(StringListText, SplitsOnEveryKindOfLineBreak) {
  struct Case {
    const char* text;
    V lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\rc", {"a", "b", "c"}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\n\rb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"ä\r\n \r\n", {"ä", " "}},
  };
  TStringList list;
  for (const Case& c : cases) {
    // The list is reused across cases, so SetText has to replace the previous lines, not append to
    // them.
    list.SetText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << c.text;
  }
}

TEST(StringListText, EveryLineEndsWithCrLf) {
  TStringList list;
  EXPECT_EQ(list.Text(), "");
  Fill(list, {"a", "", "b"});
  EXPECT_EQ(list.Text(), "a\r\n\r\nb\r\n");
}

// A single empty line is written as a pair of quotes, because an empty result already stands for a
// list without lines. With two or more lines the commas show the empty ones, so {"a", ""} becomes
// a, without quotes. Blank, tab, comma and quote force quoting, and an inner quote is doubled.
TEST(StringListDelimited, CommaTextQuotesWhereNeededAndRoundTrips) {
  struct Case {
    V lines;
    const char* comma;
  } cases[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"a", "b"}, "a,b"},
      {{"a b", "c"}, "\"a b\",c"},
      {{"x,y"}, "\"x,y\""},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"a", ""}, "a,"},
      {{"", ""}, ","},
      {{"tab\there"}, "\"tab\there\""},
      {{"Größe", "ß"}, "Größe,ß"},
  };
  TStringList list, back;
  for (const Case& c : cases) {
    Fill(list, c.lines);
    EXPECT_EQ(list.CommaText(), c.comma);
    // Parses what the list itself produced, so writer and parser are checked against each other as
    // well as against the table.
    back.SetCommaText(list.CommaText());
    EXPECT_EQ(Lines(back), c.lines) << c.comma;
  }
}

// Without strict mode a run of blanks separates items just as a comma does, and blanks around a
// comma are dropped. A closing quote ends its item, so "a"b gives two items, while an unclosed
// quote takes the rest of the text. A comma at either end adds an empty item there.
TEST(StringListDelimited, CommaTextParsing) {
  struct Case {
    const char* text;
    V lines;
  } cases[] = {
      {"a b c", {"a", "b", "c"}}, {"  a ,  b  ", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},   {"\"a, b\" , c", {"a, b", "c"}},
      {"\"open", {"open"}},       {"\"a\"b,c", {"a", "b", "c"}},
      {",a", {"", "a"}},          {"a,", {"a", ""}},
  };
  TStringList list;
  for (const Case& c : cases) {
    list.SetCommaText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << c.text;
  }
}

TEST(StringListDelimited, OwnDelimiterAndQuote) {
  TStringList list;
  list.SetDelimiter(';');
  list.SetQuoteChar('\'');
  // The doubled quote in 'it''s' becomes one character, and the semicolon inside 'b;c' is content.
  // The blank after the closing quote ends the third item, so d is a fourth one although no
  // semicolon precedes it.
  list.SetDelimitedText("a;'b;c';'it''s' d");
  EXPECT_EQ(Lines(list), (V{"a", "b;c", "it's", "d"}));
  EXPECT_EQ(list.DelimitedText(), "a;'b;c';'it''s';d");
  // CommaText keeps to comma and double quote whatever the list's own settings are.
  EXPECT_EQ(list.CommaText(), "a,b;c,it's,d");

  // In strict mode the delimiter alone separates items: " a b ;c" gives two, with the outer blanks
  // kept. Writing follows the same rule and leaves blanks unquoted.
  list.SetStrictDelimiter(true);
  list.SetDelimitedText(" a b ;c");
  EXPECT_EQ(Lines(list), (V{" a b ", "c"}));
  EXPECT_EQ(list.DelimitedText(), " a b ;c");
}

// Names are matched without regard to case, and a line is split at its first separator, so
// "Key=a=b" has the value "a=b". A line without a separator has no name: IndexOfName misses it and
// Names answers an empty text. ValueFromIndex answers an empty text for -1 instead of raising.
TEST(StringListValues, NamesValuesAndSeparator) {
  TStringList list;
  Fill(list, {"Host=srv", "Port=80", "plain", "Empty=", "Key=a=b"});
  EXPECT_EQ(list.Values("host"), "srv");
  EXPECT_EQ(list.Values("Key"), "a=b");
  EXPECT_EQ(list.Values("plain"), "");
  EXPECT_EQ(list.IndexOfName("plain"), -1);
  EXPECT_EQ(list.IndexOfName("Empty"), 3);
  EXPECT_EQ(list.Names(2), "");
  EXPECT_EQ(list.ValueFromIndex(2), "");
  EXPECT_EQ(list.ValueFromIndex(-1), "");
  EXPECT_EQ(list.ValueFromIndex(4), "a=b");

  // An existing name is changed in place, an unknown one is appended, and an empty value deletes
  // the line. "Empty=" stays because it was added as a whole line, not through SetValues.
  list.SetValues("Port", "8080");
  list.SetValues("New", "1");
  list.SetValues("Host", "");
  EXPECT_EQ(Lines(list), (V{"Port=8080", "plain", "Empty=", "Key=a=b", "New=1"}));

  // Port moved from index 1 to 0 when Host was deleted. The name before the separator is kept.
  list.SetValueFromIndex(0, "9");
  EXPECT_EQ(list.Strings(0), "Port=9");

  TStringList colon;
  // With ':' as separator the '=' is ordinary text of the value.
  colon.SetNameValueSeparator(':');
  colon.Add("a:b=c");
  EXPECT_EQ(colon.Values("a"), "b=c");
  EXPECT_EQ(colon.Names(0), "a");
}

// Sorted lists place added lines by a comparison that ignores case. When Find fails, it still sets
// the index to where the text would be inserted: "beta" belongs between "Alpha" and "bravo", hence
// 1.
TEST(StringListSorted, FindAndDuplicates) {
  TStringList list;
  list.SetSorted(true);
  for (const char* s : {"delta", "Alpha", "charlie", "bravo"}) list.Add(s);
  EXPECT_EQ(Lines(list), (V{"Alpha", "bravo", "charlie", "delta"}));

  int index = -1;
  EXPECT_TRUE(list.Find("CHARLIE", index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(list.Find("beta", index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(list.IndexOf("DELTA"), 3);

  // dupIgnore answers the existing line and adds nothing.
  EXPECT_EQ(list.Add("alpha"), 0);
  EXPECT_EQ(list.Count(), 4);

  list.SetDuplicates(dupError);
  try {
    list.Add("Bravo");
    FAIL() << "duplicate accepted";
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "Stringliste erlaubt keine Duplikate");
  }
  EXPECT_EQ(list.Count(), 4);

  // "Bravo" now joins "bravo" as an equal line, and Find must answer the first of the two, at
  // index 1.
  list.SetDuplicates(dupAccept);
  list.Add("Bravo");
  EXPECT_EQ(list.Count(), 5);
  EXPECT_TRUE(list.Find("bravo", index));
  EXPECT_EQ(index, 1);

  // Index 0 is valid, so these raise because a caller may not choose a position in a sorted list;
  // that could break the order Find depends on.
  EXPECT_THROW(list.Insert(0, "x"), EStringListError);
  EXPECT_THROW(list.SetStrings(0, "x"), EStringListError);
}

TEST(StringListSorted, CaseSensitivity) {
  TStringList list;
  // Unsorted, so IndexOf answers the first match in this order: "a" at 2 while case is ignored,
  // "A" at 3 once it counts.
  Fill(list, {"b", "B", "a", "A"});
  EXPECT_EQ(list.IndexOf("A"), 2);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("A"), 3);
  EXPECT_EQ(list.IndexOfName("x"), -1);

  list.SetSorted(true);
  // Compares neighbours in the list's current state. Equal neighbours pass, as "a" and "A" do
  // under AnsiCompareText.
  auto sortedBy = [&](int (*cmp)(const AnsiString&, const AnsiString&)) {
    for (int i = 1; i < list.Count(); ++i)
      if (cmp(list.Strings(i - 1), list.Strings(i)) > 0) return false;
    return true;
  };
  EXPECT_TRUE(sortedBy(AnsiCompareStr));
  int index;
  EXPECT_TRUE(list.Find("B", index));
  EXPECT_EQ(list.Strings(index), "B");
  EXPECT_TRUE(list.Find("b", index));
  EXPECT_EQ(list.Strings(index), "b");
  // Switching back must leave the list sorted for the new comparison, so Find works.
  list.SetCaseSensitive(false);
  EXPECT_TRUE(sortedBy(AnsiCompareText));
  list.SetDuplicates(dupError);
  EXPECT_THROW(list.Add("a"), EStringListError);
  EXPECT_TRUE(list.Find("b", index));
  // "b" and "B" are equal for this comparison and Find may land on either, so the line is compared
  // without case.
  EXPECT_EQ(AnsiCompareText(list.Strings(index), "b"), 0);
  EXPECT_EQ(list.Count(), 4);
}

TEST(StringListSort, CustomSortIsStable) {
  TStringList list;
  Fill(list, {"b1", "a1", "b2", "a2", "c1", "a3"});
  // The callback receives two indexes and fetches the lines itself. It looks at the first
  // character alone, so a1, a2 and a3 tie and must keep their original order.
  list.CustomSort([](TStringList* l, int i, int j) { return int(l->Strings(i)[0]) - int(l->Strings(j)[0]); });
  EXPECT_EQ(Lines(list), (V{"a1", "a2", "a3", "b1", "b2", "c1"}));
}

// The message names the offending index, which for Exchange(0, 2) is the second one. Insert fails
// at 3 because 2, the count, is still valid as the place to append.
TEST(StringListErrors, BadIndexesName) {
  TStringList list;
  Fill(list, {"a", "b"});
  struct Case {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { list.Strings(2); }, "Listenindex überschreitet das Maximum (2)"},
      {[&] { list.Strings(-1); }, "Listenindex überschreitet das Maximum (-1)"},
      {[&] { list.Delete(5); }, "Listenindex überschreitet das Maximum (5)"},
      {[&] { list.Insert(3, "x"); }, "Listenindex überschreitet das Maximum (3)"},
      {[&] { list.Exchange(0, 2); }, "Listenindex überschreitet das Maximum (2)"},
      {[&] { list.Objects(9); }, "Listenindex überschreitet das Maximum (9)"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const EStringListError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  EXPECT_EQ(Lines(list), (V{"a", "b"}));
}

TEST(StringListEvents, ChangeEventsRespectUpdates) {
  TStringList list;
  std::vector<AnsiString> events;
  list.OnChanging = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    events.push_back("changing");
  };
  list.OnChange = [&](TObject*) { events.push_back("change"); };
  list.Add("a");
  EXPECT_EQ(events, (V{"changing", "change"}));
  events.clear();
  // Updates nest: the outermost BeginUpdate reports "changing", the matching last EndUpdate
  // reports "change", and the edits and the inner pair between them stay silent.
  list.BeginUpdate();
  list.Add("b");
  list.BeginUpdate();
  list.Delete(0);
  list.EndUpdate();
  EXPECT_EQ(events, (V{"changing"}));
  list.EndUpdate();
  EXPECT_EQ(events, (V{"changing", "change"}));
  events.clear();
  // Replacing the whole text adds several lines but must report a single pair of events.
  list.SetText("x\r\ny");
  EXPECT_EQ(events, (V{"changing", "change"}));
}

TEST(StringListMisc, ObjectsMoveExchangeAssignEquals) {
  // These live on the stack, so the test relies on a list made without the ownership flag never
  // freeing its objects.
  TObject o1, o2;
  TStringList list;
  list.AddObject("one", &o1);
  list.AddObject("two", &o2);
  list.Add("three");
  EXPECT_EQ(list.IndexOfObject(&o2), 1);
  // Takes the line out and inserts it at 2, so one, two, three becomes two, three, one. The object
  // travels with its line. The exchange that follows gives one, three, two.
  list.Move(0, 2);
  EXPECT_EQ(Lines(list), (V{"two", "three", "one"}));
  EXPECT_EQ(list.Objects(2), &o1);
  list.Exchange(0, 2);
  EXPECT_EQ(list.Objects(0), &o1);
  EXPECT_EQ(list.Objects(2), &o2);

  TStringList copy;
  // Set to something other than the source's delimiter, so the later check for ',' proves that
  // Assign copies the settings too.
  copy.SetDelimiter(';');
  list.SetNameValueSeparator(':');
  copy.Assign(&list);
  EXPECT_TRUE(copy.Equals(&list));
  EXPECT_EQ(copy.Objects(0), &o1);
  EXPECT_EQ(copy.NameValueSeparator(), ':');
  EXPECT_EQ(copy.Delimiter(), ',');
  // Differs from the source by case alone, which is enough for Equals to fail.
  copy.SetStrings(1, "THREE");
  EXPECT_FALSE(copy.Equals(&list));

  copy.AddStrings(&list);
  EXPECT_EQ(copy.Count(), 6);
  EXPECT_EQ(copy.Objects(5), &o2);

  TComponent notStrings(nullptr);
  try {
    copy.Assign(&notStrings);
    FAIL() << "assigned a component to a string list";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "TComponent kann nicht zu TStringList zugewiesen werden");
  }
  EXPECT_EQ(copy.Count(), 6);
}

namespace {
// Live Counted objects: a leak leaves it above zero, a second destruction would take it below.
int gAlive = 0;
struct Counted : TObject {
  Counted() { ++gAlive; }
  ~Counted() override { --gAlive; }
};
}  // namespace

TEST(StringListMisc, OwnedObjectsAreFreedOnce) {
  {
    // The argument makes the list own its objects. Move must carry them along without freeing,
    // Delete frees one, and the end of this block frees the other two.
    TStringList list(true);
    list.AddObject("a", new Counted);
    list.AddObject("b", new Counted);
    list.AddObject("c", new Counted);
    list.Move(0, 2);
    EXPECT_EQ(gAlive, 3);
    list.Delete(0);
    EXPECT_EQ(gAlive, 2);
  }
  EXPECT_EQ(gAlive, 0);
}

TEST(StringListStreams, BytesGoThroughUnchanged) {
  TStringList list;
  Fill(list, {"Größe €", "", "x"});
  TMemoryStream stream;
  list.SaveToStream(&stream);
  // One byte per character is expected, the euro sign being 80. The literal is split after \xDF
  // because the following e is a hex digit and would otherwise become part of the escape.
  const AnsiString expected =
      "Gr\xF6\xDF"
      "e \x80\r\n\r\nx\r\n";
  // Must stop the test on a mismatch, since the next check reads expected.size() bytes from the
  // stream's memory.
  ASSERT_EQ(stream.Size(), static_cast<Int64>(expected.size()));
  EXPECT_EQ(AnsiString(static_cast<const char*>(stream.Memory()), expected.size()), expected);

  // Loading reads from the stream's position on.
  TStringStream source("skip\nline1\rline2");
  // Skips the five bytes of "skip\n", so reading starts at "line1".
  source.SetPosition(5);
  TStringList back;
  back.LoadFromStream(&source);
  EXPECT_EQ(Lines(back), (V{"line1", "line2"}));
}

namespace {

// A fresh folder under the temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("classes-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    // The overload with an error code reports a failed removal there instead of throwing out of
    // the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  AnsiString File(const char* name) const { return (path_ / name).string(); }
  size_t Entries() const {
    // Counts direct children; the empty braces become the end iterator.
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(path_), {}));
  }

 private:
  std::filesystem::path path_;
};

}  // namespace

TEST(StringListFiles, SaveAndLoadThroughTheFileAccess) {
  TempFolder dir;
  const AnsiString name = dir.File("list.txt");
  TStringList list;
  Fill(list, {"eins", "zwei €"});
  list.SaveToFile(name);
  EXPECT_EQ(ClassesLoadFile(name), "eins\r\nzwei \x80\r\n");

  // Shorter than the first save, so any remainder of the old contents would show up on loading.
  Fill(list, {"kürzer"});
  list.SaveToFile(name);  // replaces the old contents entirely
  TStringList back;
  back.LoadFromFile(name);
  EXPECT_EQ(Lines(back), (V{"kürzer"}));
  EXPECT_EQ(dir.Entries(), 1u) << "a temporary file was left behind";

  TMemoryStream stream;
  stream.LoadFromFile(name);
  EXPECT_EQ(stream.Position(), 0);
  EXPECT_EQ(AnsiString(static_cast<char*>(stream.Memory()), static_cast<size_t>(stream.Size())),
            "k\xFCrzer\r\n");
  stream.SaveToFile(dir.File("copy.bin"));
  EXPECT_EQ(ClassesLoadFile(dir.File("copy.bin")), "k\xFCrzer\r\n");
}

TEST(StringListFiles, FailuresRaiseAndKeepWhatWasThere) {
  TempFolder dir;
  TStringList list;
  list.Add("x");
  const AnsiString missing = dir.File("missing.txt");
  try {
    list.LoadFromFile(missing);
    FAIL() << "loaded a missing file";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Datei " + missing + " kann nicht geöffnet werden");
  }
  // A failed open must leave the lines alone, so the list may not be emptied before the file is
  // open.
  EXPECT_EQ(Lines(list), (V{"x"}));

  EXPECT_THROW(list.SaveToFile(dir.File("no-such-folder/list.txt")), EFCreateError);
  // A folder in the target's place is neither replaced nor removed.
  const AnsiString folder = dir.File("sub");
  std::filesystem::create_directory(folder);
  EXPECT_THROW(list.SaveToFile(folder), EFCreateError);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // The folder itself is the one entry, so the failed saves left no temporary file either.
  EXPECT_EQ(dir.Entries(), 1u);
}

namespace {

// The least a descendant must provide; everything else comes from the base class.
class VectorStrings : public TStrings {
 public:
  void Insert(int Index, const AnsiString& S) override {
    // Index may equal the count, which appends. Error has to raise, as the insertion below does
    // not check again.
    if (Index < 0 || Index > GetCount()) Error("Listenindex überschreitet das Maximum (%d)", Index);
    lines_.insert(lines_.begin() + Index, {S, nullptr});
  }
  void Delete(int Index) override {
    // Called for its range check; the result is dropped.
    Get(Index);
    lines_.erase(lines_.begin() + Index);
  }
  void Clear() override { lines_.clear(); }
  std::vector<bool> updates;

 protected:
  AnsiString Get(int Index) const override {
    if (Index < 0 || Index >= GetCount()) Error("Listenindex überschreitet das Maximum (%d)", Index);
    return lines_[Index].first;
  }
  int GetCount() const override { return static_cast<int>(lines_.size()); }
  // The comma operator runs Get first, so a bad index raises before the vector is accessed.
  // PutObject does the same.
  TObject* GetObject(int Index) const override { return Get(Index), lines_[Index].second; }
  void PutObject(int Index, TObject* AObject) override { Get(Index), lines_[Index].second = AObject; }
  void SetUpdateState(bool Updating) override { updates.push_back(Updating); }

 private:
  std::vector<std::pair<AnsiString, TObject*>> lines_;
};

}  // namespace

TEST(StringsBase, DescendantGetsTheWholeBehaviour) {
  VectorStrings s;
  TObject o;
  s.SetCommaText("a,\"b c\",d");
  // One pair shows that the base class wraps the whole parse in a single update instead of one per
  // line.
  EXPECT_EQ(s.updates, (std::vector<bool>{true, false}));
  s.AddObject("k=v", &o);
  s.SetStrings(0, "A");  // the base Put goes through Delete and InsertObject
  EXPECT_EQ(s.Text(), "A\r\nb c\r\nd\r\nk=v\r\n");
  // From A, b c, d, k=v the move gives k=v, A, b c, d, and the exchange then swaps A and d. The
  // object set with "k=v" has to end up at 0 with it.
  s.Move(3, 0);
  s.Exchange(1, 3);
  EXPECT_EQ(Lines(s), (V{"k=v", "d", "b c", "A"}));
  EXPECT_EQ(s.Objects(0), &o);
  EXPECT_EQ(s.Values("K"), "v");
  EXPECT_EQ(s.IndexOf("B C"), 2);
  // The last index is 3. The target must be checked before the line is taken out, or it would be
  // lost.
  EXPECT_THROW(s.Move(0, 4), EStringListError);
  EXPECT_EQ(s.Count(), 4);  // a refused move loses nothing
  EXPECT_EQ(s.CommaText(), "k=v,d,\"b c\",A");
}
