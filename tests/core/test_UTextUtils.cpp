// Case tables, the case-blind search, the keyboard layout and its neighbour typos (from a
// German key table and from the real keyboard), and the autocorrect mark-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "core/GermanKeyTable.h"
#include "core/UAutoCorrect.h"
#include "core/UTextUtils.h"

namespace {

// Thirty letters of one Windows-1252 byte each, so find and the loop over single chars treat an
// umlaut like any other letter.
const AnsiString kLetters = "abcdefghijklmnopqrstuvwxyzöüäß";

// Lets two neighbour lists be compared without regard to their order.
AnsiString Sorted(AnsiString s) {
  std::sort(s.begin(), s.end());
  return s;
}

TEST(CaseTables, WindowsPairsAndLettersWithoutUpperCase) {
  const struct {
    const char* text;
    bool upper;
  } cases[] = {
      {"\xFF", false},    {"\x9F", true},  // ÿ Ÿ
      {"\x9A", false},    {"\x8A", true},  // š Š
      {"\x9C", false},    {"\x8C", true},  // œ Œ
      {"\x9E", false},    {"\x8E", true},  // ž Ž
      {"ß", false},       {"µ", false},   {"äöü", false}, {"äÖü", true},
      {"abc 123", false}, {"abC", true},  {"", false},    {"\x80\xA7", false},  // € §
  };
  for (const auto& c : cases) EXPECT_EQ(HasUpperCase(c.text), c.upper) << c.text;
  const TCaseTable& upper = AnsiUpperCaseTable();
  const TCaseTable& lower = AnsiLowerCaseTable();
  // The distance between the two cases varies: 0x20 for ä and a, 0x10 for š, œ and ž, and 0x60 for
  // ÿ. The tables therefore cannot be replaced by adding a fixed offset.
  const std::pair<uint8_t, uint8_t> pairs[] = {{0xFF, 0x9F}, {0x9A, 0x8A}, {0x9C, 0x8C},
                                               {0x9E, 0x8E}, {0xE4, 0xC4}, {'a', 'A'}};
  for (const auto& [small, big] : pairs) {
    EXPECT_EQ(upper[small], big) << int(small);
    EXPECT_EQ(lower[big], small) << int(big);
  }
  // × (0xD7) and ÷ (0xF7) lie 0x20 apart in the middle of the letters, as do ß (0xDF) and ÿ
  // (0xFF), so a plain range rule would pair them wrongly.
  for (uint8_t stays : {0xDF, 0xB5, 0xF7, 0xD7, 0x31}) {  // ß µ ÷ ×
    EXPECT_EQ(upper[stays], stays) << int(stays);
    EXPECT_EQ(lower[stays], stays) << int(stays);
  }
}

TEST(CaseTables, PosTextIgnoreCase) {
  // Positions count from 1 and name the first hit, 0 means not found, and -1 means that one of the
  // two texts is empty. The comparison goes byte by byte, so ß does not match SS.
  const struct {
    const char *sub, *text;
    int pos;
  } cases[] = {
      {"b", "abc", 2},    {"B", "abc", 2},    {"ABC", "xyzabc", 4}, {"bc", "abcbc", 2},
      {"x", "abc", 0},    {"abcd", "abc", 0}, {"", "abc", -1},      {"a", "", -1},
      {"", "", -1},       {"ÿ", "xx\x9F", 3}, {"\x8A", "\x9A", 1},  {"\x9C", "\x8C", 1},
      {"ÄBC", "xäbc", 2}, {"ß", "SS", 0},     {"ss", "ß", 0},       {"µ", "aµ", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(PosTextIgnoreCase(c.sub, c.text), c.pos) << c.sub << " in " << c.text;
}

class KeyboardTest : public testing::Test {
 protected:
  // The key table is a member of the fixture and dies with it, so the source is taken back first
  // and the shared tables are rebuilt from the real keyboard afterwards.
  void TearDown() override {
    SetKeyTableSource(nullptr);
    BuildReplaceTable();
  }
  // The neighbours are built from the source set at that moment, so a test that alters german_ has
  // to do so before calling this.
  void UseGerman() {
    SetKeyTableSource(&german_);
    BuildKeyboardNeighbours();
  }
  TGermanKeyTable german_;
};

TEST_F(KeyboardTest, LayoutFromAGermanKeyTable) {
  UseGerman();
  const AnsiString layout = KeyboardLayoutText();
  ASSERT_EQ(layout.size(), static_cast<size_t>(KeyboardPositions));
  EXPECT_EQ(layout.find(' '), AnsiString::npos) << layout;  // every key types a character
  // Rows and columns count from 1. A blank stands both for a key without a character in that shift
  // state and for a place outside the keyboard, such as row 0 or column 13 of row 2.
  const struct {
    TKeyShift shift;
    int row, column;
    char key;
  } places[] = {
      {ksNone, 1, 1, '^'},     {ksNone, 1, 12, '\xDF'}, {ksNone, 1, 13, '\xB4'},  // ^ ß ´
      {ksNone, 3, 12, '#'},    {ksNone, 4, 1, '<'},     {ksNone, 4, 2, 'y'},     {ksNone, 2, 6, 'z'},
      {ksNone, 3, 11, '\xE4'}, {ksNone, 4, 11, '-'},    {ksShift, 1, 1, '\xB0'}, {ksShift, 1, 2, '!'},
      {ksShift, 3, 12, '\''},  {ksShift, 4, 1, '>'},    {ksShift, 2, 6, 'Z'},    {ksAltGr, 2, 1, '@'},
      {ksAltGr, 2, 3, '\x80'}, {ksAltGr, 4, 1, '|'},    {ksAltGr, 4, 8, '\xB5'}, {ksAltGr, 1, 2, ' '},
      {ksAltGr, 3, 1, ' '},  // no AltGr character on these keys
      {ksNone, 0, 1, ' '},     {ksNone, 4, 12, ' '},    {ksNone, 2, 13, ' '},  // outside
  };
  for (const auto& p : places)
    EXPECT_EQ(KeyboardKey(p.shift, p.row, p.column), p.key) << p.shift << " " << p.row << "/" << p.column;
}

TEST_F(KeyboardTest, TheFirstCharacterKeepsAPlaceAndOtherShiftStatesAreLeftOut) {
  // The last argument is the shift state in bits: 1 Shift, 2 Ctrl, 4 Alt. AltGr is Ctrl with Alt,
  // 6, so 7 adds Shift to it.
  german_.Put("!", '1', 0);   // now typed by the "1" key too, and found before "1"
  german_.Put("%", 'Q', 2);   // Ctrl alone
  german_.Put("&", 'W', 7);   // Shift with AltGr
  german_.Put("$", 0xFF, 0);  // no key
  UseGerman();
  EXPECT_EQ(KeyboardKey(ksNone, 1, 2), '!');
  EXPECT_EQ(KeyboardLayoutText().find('1'), AnsiString::npos);
  // The 1 has lost its place to the exclamation mark, so it has no neighbours at all, although its
  // key is still there.
  EXPECT_FALSE(AreKeyboardNeighbours('1', '2'));
  // This is the W key: the entry with state 7 must show up neither as AltGr nor as Shift, where
  // the W stays.
  EXPECT_EQ(KeyboardKey(ksAltGr, 2, 2), ' ');
  EXPECT_EQ(KeyboardKey(ksShift, 2, 2), 'W');
  EXPECT_EQ(KeyboardLayoutText().find('%'), AnsiString::npos);
}

TEST_F(KeyboardTest, NeighboursFollowTheStaggerOfTheRows) {
  UseGerman();
  // Each row sits a little to the right of the one above, so an inner key touches two keys above
  // and two below. For g, column 5 of row 3, these are t and z (columns 5 and 6 of row 2) and v
  // and b (columns 5 and 6 of row 4), besides f and h. At the edges fewer remain: q has 1, 2, w
  // and a.
  const struct {
    char key;
    const char* neighbours;
  } cases[] = {
      {'g', "tzfhvb"},        {'5', "46rt"}, {'#', "\xE4+"}, {'<', "ya"},   {'q', "12wa"},
      {'\xDF', "0\xB4p\xFC"}, {'m', "nkj,"}, {'^', "1"},     {'y', "<xas"}, {'-', ".\xF6\xE4"},
  };
  for (const auto& c : cases) EXPECT_EQ(Sorted(KeyboardNeighbours(c.key)), Sorted(c.neighbours)) << c.key;
  EXPECT_EQ(KeyboardNeighbours(' '), "");
  EXPECT_EQ(KeyboardNeighbours('A'), "");  // only on the shifted layout
  EXPECT_FALSE(AreKeyboardNeighbours('a', 'A'));
}

TEST_F(KeyboardTest, NeighbourTyposArePairsOfLettersBothWays) {
  UseGerman();
  // Emptied so that the loop below sees nothing but what AddNeighbourTypos appends.
  ReplaceTable.clear();
  AddNeighbourTypos();
  std::set<std::pair<char, char>> pairs;
  for (const TReplaceTableItem& item : ReplaceTable) {
    ASSERT_EQ(item.Search.size(), 1u);
    ASSERT_EQ(item.Replacement.size(), 1u);
    EXPECT_NE(kLetters.find(item.Search[0]), AnsiString::npos) << item.Search;
    EXPECT_NE(kLetters.find(item.Replacement[0]), AnsiString::npos) << item.Replacement;
    EXPECT_EQ(item.Kind, 2);
    EXPECT_TRUE(item.Switch1);
    EXPECT_EQ(item.Context, "");
    EXPECT_FALSE(item.Switch2);
    // insert reports false for a pair that is already in the set, which is how a duplicate is
    // found.
    EXPECT_TRUE(pairs.insert({item.Search[0], item.Replacement[0]}).second)
        << "twice: " << item.Search << item.Replacement;
  }
  for (const auto& [a, b] : pairs) {
    EXPECT_NE(a, b);
    // Either key may be hit instead of the other, so each pair needs its reverse in the table.
    EXPECT_TRUE(pairs.count({b, a})) << a << b;
  }
  // Even the letters at the edge must have a neighbour that is itself a letter: ß has p and ü,
  // while its other neighbours 0 and ´ are left out.
  for (char letter : kLetters) {
    EXPECT_TRUE(std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == letter; }))
        << letter;
  }
  const std::pair<char, char> beside[] = {{'q', 'w'}, {'q', 'a'},    {'z', 't'},       {'z', 'u'},
                                          {'y', 'a'}, {'\xDF', 'p'}, {'\xE4', '\xFC'}, {'m', 'j'}};
  for (const auto& p : beside) EXPECT_TRUE(pairs.count(p)) << p.first << p.second;
  // On an English layout t and y, or z and x, lie side by side. They are apart here because the
  // German layout swaps y and z.
  const std::pair<char, char> apart[] = {{'a', 'p'}, {'t', 'y'}, {'z', 'x'}, {'q', 'y'}, {'a', 'a'}};
  for (const auto& p : apart) EXPECT_FALSE(pairs.count(p)) << p.first << p.second;
}

TEST_F(KeyboardTest, TheTableStartsWithTheFixedTyposAndEndsWithTheNeighbours) {
  UseGerman();
  BuildReplaceTable();
  ASSERT_FALSE(ReplaceTable.empty());
  EXPECT_EQ(ReplaceTable.front().Search, "i");
  EXPECT_EQ(ReplaceTable.front().Replacement, "ie");
  EXPECT_EQ(ReplaceTable.front().Context, "sng");
  const auto gen = std::find_if(ReplaceTable.begin(), ReplaceTable.end(),
                                [](const TReplaceTableItem& i) { return i.Search == "gn"; });
  ASSERT_NE(gen, ReplaceTable.end());
  EXPECT_EQ(gen->Replacement, "gen");
  EXPECT_EQ(gen->Context, "eisuoa");
  // The first entry that swaps one letter for one letter marks where the fixed typos end and the
  // neighbours begin.
  const auto first = std::find_if(ReplaceTable.begin(), ReplaceTable.end(), [](const TReplaceTableItem& i) {
    return i.Search.size() == 1 && i.Replacement.size() == 1;
  });
  ASSERT_NE(first, ReplaceTable.end());
  // Stepping back is valid because the front entry, i to ie, has a two-letter replacement, so the
  // entry found is not the first.
  EXPECT_EQ(first[-1].Search, "ir");
  // From that border to the end nothing else may follow. A fixed typo of one letter for one letter
  // would move the border forward and fail here unless the two keys are neighbours.
  EXPECT_TRUE(std::all_of(first, ReplaceTable.end(), [](const TReplaceTableItem& i) {
    return i.Search.size() == 1 && i.Replacement.size() == 1 &&
           AreKeyboardNeighbours(i.Search[0], i.Replacement[0]);
  }));
}

TEST_F(KeyboardTest, TheRealKeyboardPutsTheDigitsIntoTheNumberRow) {
  SetKeyTableSource(nullptr);
  BuildKeyboardNeighbours();
  const AnsiString layout = KeyboardLayoutText();
  // Position 0 is the key to the left of the 1, so the digits fill positions 1 to 10.
  EXPECT_EQ(layout.substr(1, 10), "1234567890") << layout;
  EXPECT_TRUE(AreKeyboardNeighbours('1', '2'));
  EXPECT_TRUE(AreKeyboardNeighbours('a', 's'));
  EXPECT_FALSE(AreKeyboardNeighbours('a', 'p'));
}

// ---- Mark-up ----------------------------------------------------------------------------

AnsiString Describe(const std::vector<TStyleToken>& tokens) {
  // Indexed by the token's kind, so the order here has to follow the numbering of the kinds.
  static const char* const kinds[] = {"b", "size", "color", "bgcolor"};
  AnsiString out;
  // Writes a token as kind@start+length[value], so <b> at the beginning of a text becomes b@1+3[].
  for (const TStyleToken& t : tokens)
    out +=
        AnsiString(kinds[t.Kind]) + "@" + IntToStr(t.Start) + "+" + IntToStr(t.Length) + "[" + t.Value + "]";
  return out;
}

TEST(StyleTokens, TheLongestStartWins) {
  // Several starts share their first letters, so <bgcolorYellow> must be read as bgcolor with the
  // value Yellow and not as b or bc. Starts count from 1, and the length includes both brackets:
  // 15 here. A value runs to the next closing bracket, so in <s1<c2> the inner start belongs to
  // the value and is no token of its own.
  const struct {
    const char *text, *tokens;
  } cases[] = {
      {"<b>fett</b>", "b@1+3[]"},
      {"<bgcolorYellow>x", "bgcolor@1+15[Yellow]"},
      {"<bcRed><cBlue><s14>", "bgcolor@1+7[Red]color@8+7[Blue]size@15+5[14]"},
      {"<sizeabc><colorred>", "size@1+9[abc]color@10+10[red]"},
      {"<B><BGCOLOR Aqua>", "b@1+3[]bgcolor@4+14[ Aqua]"},
      {"a <FONT size=\"12\">b", "size@3+16[12]"},
      {"<FONT color=\"clRed\"><FONT bgcolor=\"lime\">", "color@1+20[clRed]bgcolor@21+21[lime]"},
      {"<FONT size=\"12\"", ""},      // no end
      {"<FONT face=\"Arial\">", ""},  // no such font token
      {"<b", ""},
      {"a < b > c", ""},
      {"<<b>", "b@2+3[]"},
      {"<s1<c2>", "size@1+7[1<c2]"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(StyleTokens(c.text)), c.tokens) << c.text;
}

TEST(StyleTokens, ValuesNeverRaise) {
  // Each value is read both as a size and as a colour, whatever it was meant for. Blanks around it
  // are ignored; a number too large for an int gives 0, and $ introduces a hex number, so $0000FF
  // is size 255. Colours are found by name only, in any case and with or without the cl in front.
  const struct {
    const char* value;
    int size;
    TColor color;
  } cases[] = {
      {"12", 12, clNone},         {" 14 ", 14, clNone}, {"abc", 0, clNone},       {"", 0, clNone},
      {"99999999999", 0, clNone}, {"Red", 0, clRed},    {"clRed", 0, clRed},      {"CLBLUE", 0, clBlue},
      {" yellow ", 0, clYellow},  {"mauve", 0, clNone}, {"$0000FF", 255, clNone}, {"cl", 0, clNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StyleTokenSize(c.value), c.size) << c.value;
    EXPECT_EQ(StyleTokenColor(c.value), c.color) << c.value;
  }
}

TEST(AutoCorrectStyle, MadeOnceFromTheReplacementOrTheText) {
  TAutoCorrectStyle plain("kein Stil");
  // A text without tokens changes nothing, and the getters answer with clNone, 0 and false.
  EXPECT_TRUE(plain.Unchanged());
  EXPECT_EQ(plain.Color(), clNone);
  EXPECT_EQ(plain.BgColor(), clNone);
  EXPECT_EQ(plain.Size(), 0);
  EXPECT_FALSE(plain.Bold());

  TAutoCorrectStyle styled("<b><size14><colorred><bcYellow>Text");
  EXPECT_FALSE(styled.Unchanged());
  EXPECT_TRUE(styled.Bold());
  EXPECT_EQ(styled.Size(), 14);
  EXPECT_EQ(styled.Color(), clRed);
  EXPECT_EQ(styled.BgColor(), clYellow);

  TAutoCorrectStyle unknown("<sizeabc>");
  // The token itself counts as a change, even though its value cannot be read and the size stays
  // 0.
  EXPECT_FALSE(unknown.Unchanged());
  EXPECT_EQ(unknown.Size(), 0);

  TAutoCorrectEntry fromReplacement("mfg", "<b>Mit freundlichen Grüßen");
  TAutoCorrectStyle* style = fromReplacement.Style();
  EXPECT_TRUE(style->Bold());
  // The style was made by the first call and is kept, so the new replacement has no effect: the
  // pointer is the same and the size stays 0, not 20.
  fromReplacement.Replacement = "<s20>";
  EXPECT_EQ(fromReplacement.Style(), style);
  EXPECT_EQ(style->Size(), 0);
  TAutoCorrectEntry fromText("<colorblue>x", "");
  // With an empty replacement the style is taken from the entry's text.
  EXPECT_EQ(fromText.Style()->Color(), clBlue);
}

TEST(AutoCorrectStyle, CacheItems) {
  // The item is told to own this entry and frees it, so the test has no delete of its own.
  auto* owned = new TAutoCorrectEntry("Hallo", "");
  TEntryCacheItem item(owned, true, 3);
  EXPECT_TRUE(item.TextHasUpperCase());
  EXPECT_FALSE(item.FontNameHasUpperCase());
  EXPECT_EQ(item.Entry(), owned);
  EXPECT_EQ(item.Number(), 3);
  TAutoCorrectEntry kept("hallo", "");
  {
    // An entry on the stack has to be passed with false, since an owning item would delete memory
    // that did not come from new. The block ends the item before the entry is read again.
    TEntryCacheItem borrowed(&kept, false, 1);
    EXPECT_FALSE(borrowed.TextHasUpperCase());
    EXPECT_FALSE(borrowed.OwnsEntry());
  }
  EXPECT_EQ(kept.Text, "hallo");  // still there
  UAutoCorrect::Initialize();
  ASSERT_NE(EmptyEntryCacheItem, nullptr);
  EXPECT_EQ(EmptyEntryCacheItem->Number(), 5);
  EXPECT_TRUE(EmptyEntryCacheItem->OwnsEntry());
  EXPECT_EQ(EmptyEntryCacheItem->Entry()->Text, "");
  // The exit also sets the shared pointer back to null, so its users can tell that the item is
  // gone.
  UAutoCorrect::Finalize();
  EXPECT_EQ(EmptyEntryCacheItem, nullptr);
}

}  // namespace
