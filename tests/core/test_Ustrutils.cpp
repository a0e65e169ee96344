// String routines and TStringListEx.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/Ustrutils.h"

namespace {

// One call of SplitText and its result. A maxCount of 0 means no limit; 2 leaves the rest unsplit
// in the second part, as in "b,c,d". A fixedCount above 0 pads with empty parts or cuts to that
// number.
struct SplitCase {
  const char* delimiter;
  AnsiString text;
  int maxCount;
  int fixedCount;
  TStringArray expected;
};

TEST(SplitText, Table) {
  // A delimiter at the end adds no empty part, while a leading or doubled one does. Empty text, or
  // a maxCount of -1, gives no parts even when fixedCount is set, and an empty delimiter returns
  // the text whole and unpadded. The delimiter is matched with case, and a null character ends the
  // text, so ",c" after it is dropped.
  const SplitCase cases[] = {
      {",", "a,b,c", 0, 0, {"a", "b", "c"}},
      {",", "a,b,", 0, 0, {"a", "b"}},
      {",", ",a", 0, 0, {"", "a"}},
      {",", "a,,b", 0, 0, {"a", "", "b"}},
      {"::", "a::b::c", 0, 0, {"a", "b", "c"}},
      {",", "a,b,c,d", 2, 0, {"a", "b,c,d"}},
      {",", "a,b", 4, 4, {"a", "b", "", ""}},
      {",", "a,b,c", 0, 2, {"a", "b"}},
      {",", "", 4, 4, {}},
      {",", "a,b", -1, 3, {}},
      {"", "a,b", 0, 3, {"a,b"}},
      {",", "a,B", 0, 0, {"a", "B"}},
      {"x", "aXbxc", 0, 0, {"aXb", "c"}},
      {",", AnsiString("a,b\0,c", 6), 0, 0, {"a", "b"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.delimiter);
    EXPECT_EQ(SplitText(c.delimiter, c.text, c.maxCount, c.fixedCount), c.expected);
  }
}

struct ReplaceCase {
  const char* text;
  const char* oldPattern;
  const char* newPattern;
  const char* expected;
};

TEST(ReplaceTextAll, IgnoresCaseByTheCodePage) {
  // Matching runs from left to right and never looks at inserted text again: "aaa" with "aa" to
  // "b" gives "ba", and a replacement that contains the pattern does not loop. Case is folded
  // character by character, so "ß" does not match "SS". In Windows-1252 the signs × and ÷ lie 0x20
  // apart like a letter pair, yet they must not match.
  const ReplaceCase cases[] = {
      {"äpfel und ÄPFEL", "ÄPFEL", "Birnen", "Birnen und Birnen"},
      {"straße", "STRASSE", "x", "straße"},
      {"ÿes œuvre šum žal", "ŸES ŒUVRE ŠUM ŽAL", "ok", "ok"},
      {"aaa", "aa", "b", "ba"},
      {"abcabc", "ABC", "abcabc", "abcabcabcabc"},
      {"nothing here", "xyz", "q", "nothing here"},
      {"ab", "abc", "q", "ab"},
      {"abc", "", "q", "abc"},
      {"", "a", "q", ""},
      {"a÷b", "A×B", "q", "a÷b"},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.text);
    // ReplaceTextAll changes its argument in place, so each row works on a copy.
    AnsiString text = c.text;
    ReplaceTextAll(text, c.oldPattern, c.newPattern);
    EXPECT_EQ(text, c.expected);
    // The old content shows that the result is replaced, not appended to, even when the text is
    // empty.
    AnsiString result = "old";
    ReplaceTextAllTo(c.text, c.oldPattern, c.newPattern, result);
    EXPECT_EQ(result, c.expected);
  }
}

TEST(TextToFloatOrZero, UnreadableTextsAreZero) {
  // The comma is the decimal sign, and a point makes the text unreadable, also as a thousands
  // mark. A caller cannot tell such a text from a real zero. The expected numbers are exact in
  // binary, so they are compared without a tolerance.
  struct Case {
    const char* text;
    Extended expected;
  } cases[] = {{"12,5", 12.5L}, {"-0,25", -0.25L}, {"1E3", 1000.0L}, {"", 0},
               {"   ", 0},      {"1.234,5", 0},    {"12.5", 0},      {"abc", 0}};
  for (const Case& c : cases) EXPECT_EQ(TextToFloatOrZero(c.text), c.expected) << c.text;
}

TEST(SmallTextRoutines, Table) {
  EXPECT_TRUE(IsTextOne("1"));
  EXPECT_FALSE(IsTextOne(" 1"));
  EXPECT_FALSE(IsTextOne("0"));

  // The limit itself does not count as negative, whether passed as double or as long double; an
  // amount has to lie below -0.001.
  EXPECT_FALSE(IsNegativeAmount(-0.001));
  EXPECT_FALSE(IsNegativeAmount(-0.001L));
  EXPECT_TRUE(IsNegativeAmount(-0.0011));
  EXPECT_FALSE(IsNegativeAmount(0));

  // A text that is too long keeps maxLen - 2 characters and gets two dots: 5 gives "abc" and "..".
  // With maxLen 1 the dots still come whole, so the result is longer than maxLen.
  struct Shorten {
    const char* text;
    int maxLen;
    const char* expected;
  } shorten[] = {{"abcdef", 5, "abc.."}, {"abcde", 5, "abcde"}, {"", 0, ""}, {"abc", 1, ".."}};
  for (const Shorten& c : shorten) EXPECT_EQ(ShortenText(c.text, c.maxLen), c.expected) << c.text;

  // Only runs of spaces shrink to one, also at both ends. The tab stays and separates two runs.
  EXPECT_EQ(CollapseBlanks("  a   b \t  c  "), " a b \t c ");

  // Positions count from 1 and 0 means not found. A start of 0 acts like 1, and a start past the
  // end finds nothing. Searching "abxab" from 2 skips the first match and gives 4.
  struct PosCase {
    const char* sub;
    const char* text;
    int from;
    int expected;
  } pos[] = {{"ab", "abxab", 1, 1}, {"ab", "abxab", 2, 4}, {"ab", "abxab", 5, 0},
             {"ab", "abxab", 0, 1}, {"", "abc", 1, 0},     {"x", "abc", 9, 0}};
  for (const PosCase& c : pos) EXPECT_EQ(PosFrom(c.sub, c.text, c.from), c.expected) << c.text << c.from;

  // The end mark is searched after the first start mark, so the "]" in "a]b[c" does not count.
  // Nesting is ignored: "[[x]]" runs from the first "[" to the first "]" and gives "[x".
  struct Between {
    const char* text;
    const char* start;
    const char* end;
    const char* expected;
  } between[] = {{"x<a>y<b>", "<", ">", "a"},
                 {"key=[value] [more]", "[", "]", "value"},
                 {"a]b[c", "[", "]", ""},
                 {"abc", "[", "]", ""},
                 {"[[x]]", "[", "]", "[x"}};
  for (const Between& c : between) EXPECT_EQ(TextBetween(c.text, c.start, c.end), c.expected) << c.text;
}

TEST(HashText, ElfHash) {
  // h = h*16 + c; the top nibble goes back in at bits 4..7 and is cleared.
  EXPECT_EQ(HashText(""), 0u);
  EXPECT_EQ(HashText("A"), 0x41u);
  // This makes 0x452, where the top nibble is still empty and the folding changes nothing.
  EXPECT_EQ(HashText("AB"), 0x41u * 16 + 0x42u);
  // From the seventh character on the top nibble is folded back in.
  EXPECT_EQ(HashText("abcdefg"), 0x789ABA7u);
  // Worked from the hash before: 0x789ABA7 * 16 + 0x68 is 0x789ABAD8. The top nibble 7 goes in as
  // 0x70, D8 xor 70 is A8, and clearing the top leaves 0x89ABAA8.
  EXPECT_EQ(HashText("abcdefgh"), 0x89ABAA8u);
  EXPECT_EQ(HashText("Übernehmen"), 0x945DB7Eu);
  EXPECT_EQ(HashText("0123456789ABCDEF"), 0xB2DD676u);
  // Bytes of 0xFF are negative where char is signed; the hash must stay within 28 bits for them
  // too.
  for (const char* text : {"a long text with many characters", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"})
    EXPECT_LT(HashText(text), 1u << 28) << text;
}

TEST(CopyStreamData, WholeOrFromPositionIntoTheStartOfDest) {
  TStringStream source("0123456789");
  TStringStream dest("abcdefghijklmno");
  source.SetPosition(7);
  // With false the position 7 is ignored and the whole source is copied. The target is overwritten
  // from its start but not shortened, so "klmno" remains, and both streams end up at 0.
  CopyStreamData(&source, &dest, false);
  EXPECT_EQ(dest.DataString(), "0123456789klmno");
  EXPECT_EQ(dest.Position(), 0);
  EXPECT_EQ(source.Position(), 0);

  source.SetPosition(6);
  // With true the copy starts at position 6, so just "6789" lands on the first four characters and
  // the source stays at its end.
  CopyStreamData(&source, &dest, true);
  EXPECT_EQ(dest.DataString(), "6789456789klmno");
  EXPECT_EQ(source.Position(), 10);

  TStringStream untouched("xyz");
  untouched.SetPosition(2);
  // At the end of the source there is nothing to copy, and then not even the target's position
  // moves.
  source.SetPosition(10);
  CopyStreamData(&source, &untouched, true);
  EXPECT_EQ(untouched.DataString(), "xyz");
  EXPECT_EQ(untouched.Position(), 2);
}

TEST(StringListEx, NamesAndValues) {
  TStringListEx list;
  // The name "alpha" occurs twice in different case; lookups and changes by name take the first
  // match. A name ends at the first separator, so the value of "beta" is "2=3".
  list.SetText("Alpha=1\nnoseparator\nbeta=2=3\nALPHA=later\n=empty");
  EXPECT_EQ(list.GetNameValueSeparator(), '=');
  EXPECT_EQ(list.IndexOfName("alpha"), 0);
  EXPECT_EQ(list.IndexOfName("noseparator"), -1);
  EXPECT_EQ(list.IndexOfName("BETA"), 2);
  EXPECT_EQ(list.IndexOfName("gamma"), -1);
  EXPECT_EQ(list.GetValue("beta"), "2=3");
  EXPECT_EQ(list.GetValue("gamma"), "");
  EXPECT_EQ(list.ExtractName("k=v=w"), "k");
  EXPECT_EQ(list.ExtractName("kv"), "");

  EXPECT_EQ(list.ValueFromIndex(2), "2=3");
  EXPECT_EQ(list.ValueFromIndex(-1), "");
  // A line without '=' has an empty name: the value starts at its second character.
  EXPECT_EQ(list.ValueFromIndex(1), "oseparator");

  // The whole line is rewritten, so the name takes the new spelling as well.
  list.SetValue("Beta", "new");
  EXPECT_EQ(list.Strings(2), "Beta=new");
  list.SetValue("gamma", "3");
  EXPECT_EQ(list.Strings(list.Count() - 1), "gamma=3");
  // An empty value deletes the line found, and the later ALPHA line survives. For an unknown name
  // it adds nothing.
  list.SetValue("alpha", "");
  EXPECT_EQ(list.Text(), "noseparator\r\nBeta=new\r\nALPHA=later\r\n=empty\r\ngamma=3\r\n");
  list.SetValue("missing", "");
  EXPECT_EQ(list.Count(), 5);

  // The list's case setting also governs the lookup of names.
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOfName("alpha"), -1);
  EXPECT_EQ(list.IndexOfName("ALPHA"), 2);
}

TEST(StringListEx, OwnSeparatorAndAssign) {
  TStringListEx source;
  source.SetNameValueSeparator(':');
  source.SetText("a:1\nb=2");
  EXPECT_EQ(source.GetValue("a"), "1");
  EXPECT_EQ(source.IndexOfName("b"), -1);

  TStringListEx copy;
  // Assigning from another TStringListEx carries its separator over, while a plain TStringList
  // below leaves the target's own in place.
  copy.Assign(&source);
  EXPECT_EQ(copy.GetNameValueSeparator(), ':');
  EXPECT_EQ(copy.GetValue("a"), "1");
  EXPECT_EQ(copy.Text(), source.Text());

  TStringList plain;
  plain.SetText("x=1");
  TStringListEx fromPlain;
  fromPlain.SetNameValueSeparator(':');
  fromPlain.Assign(&plain);
  EXPECT_EQ(fromPlain.GetNameValueSeparator(), ':');
  // The inherited name/value routines agree with the list's own.
  plain.SetText("x:1");
  fromPlain.Assign(&plain);
  EXPECT_EQ(fromPlain.GetValue("x"), "1");
  EXPECT_EQ(fromPlain.Values("x"), "1");
}

TEST(StringListEx, CustomSortKeepsThePlatformsOrderOfEqualLines) {
  // Lines compared by their first character only: the quicksort with the middle pivot
  // leaves equal lines in its own, not in their original order.
  const struct {
    std::vector<AnsiString> lines, expected;
  } cases[] = {
      {{"b1", "a1", "b2", "a2"}, {"a2", "a1", "b1", "b2"}},
      {{"c1", "c2", "a1"}, {"a1", "c2", "c1"}},
      {{"a1", "a2"}, {"a2", "a1"}},
  };
  // With "a1", "a2" both scans stop at once, since neither line is below or above the pivot, and
  // the exchange gives "a2", "a1". A stable sort would keep the order and fail here.
  for (const auto& c : cases) {
    TStringListEx list;
    for (const AnsiString& line : c.lines) list.Add(line);
    list.CustomSort(
        [](TStringList* l, int i, int j) { return int(l->Strings(i)[0]) - int(l->Strings(j)[0]); });
    std::vector<AnsiString> sorted;
    for (int i = 0; i < list.Count(); ++i) sorted.push_back(list.Strings(i));
    EXPECT_EQ(sorted, c.expected) << c.lines[0];
  }
}

TEST(StringListEx, CustomSortOrdersLikeASortOfTheLines) {
  const std::vector<AnsiString> lines = {"m", "b", "x", "a", "b", "z", "c", "q", "a", "k", "e", "y", "d"};
  TStringListEx list;
  for (const AnsiString& line : lines) list.Add(line);
  int changes = 0, changings = 0;
  list.OnChange = [&](TObject*) { ++changes; };
  list.OnChanging = [&](TObject*) {
    EXPECT_EQ(changings, changes) << "a second change announced before the first was done";
    ++changings;
  };
  list.CustomSort([](TStringList* l, int i, int j) { return CompareStr(l->Strings(i), l->Strings(j)); });
  std::vector<AnsiString> expected = lines;
  std::sort(expected.begin(), expected.end());
  std::vector<AnsiString> sorted;
  for (int i = 0; i < list.Count(); ++i) sorted.push_back(list.Strings(i));
  // "a" and "b" occur twice, but equal strings look alike, so the unstable order of equal lines
  // does not show.
  EXPECT_EQ(sorted, expected);
  // The whole sort is one change, however many lines it exchanged.
  EXPECT_EQ(changings, 1);
  EXPECT_EQ(changes, 1);

  // Descending by a second rule, on an already sorted list.
  list.CustomSort([](TStringList* l, int i, int j) { return CompareStr(l->Strings(j), l->Strings(i)); });
  std::reverse(expected.begin(), expected.end());
  sorted.clear();
  for (int i = 0; i < list.Count(); ++i) sorted.push_back(list.Strings(i));
  EXPECT_EQ(sorted, expected);

  TStringListEx sortedList;
  sortedList.SetSorted(true);
  sortedList.Add("b");
  sortedList.Add("a");
  // A list that keeps itself sorted ignores CustomSort: the descending rule leaves "a" before "b".
  sortedList.CustomSort(
      [](TStringList* l, int i, int j) { return CompareStr(l->Strings(j), l->Strings(i)); });
  EXPECT_EQ(sortedList.Text(), "a\r\nb\r\n");
}

}  // namespace
