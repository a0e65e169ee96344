// The edit mask engine: compilation, matching, insertion and deletion.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "editctrls/UEditMask.h"

namespace {

TEditMask Compiled(const AnsiString& text) {
  TEditMask m;
  CompileEditMask(text, m);
  return m;
}

struct MatchCase {
  const char* mask;
  const char* text;
  bool complete;
  int start;  // -1: no match
  const char* result;
};

TEST(EditMasks, Matching) {
  const MatchCase cases[] = {
      {"99!-99", "12-34", false, 0, "12-34"},
      {"99!-99", "1234", false, 1, "1234"},  // the literal is skipped
      {"00", "1", false, 0, "1"},
      {"00", "1", true, -1, ""},
      {"00", "12", true, 0, "12"},
      {"00", "123", false, -1, ""},  // a character left over
      {"00", "1a", false, -1, ""},
      {"C(abc)", "x", false, 0, "x"},
      {"C(abc)", "b", false, -1, ""},
      {"C[abc]", "b", false, 0, "b"},
      {"C[abc]", "x", false, -1, ""},
      {"9[+-]", "-", false, 0, "-"},
      {"9[+-]", "7", false, 0, "7"},
      {"9[+-]", "x", false, -1, ""},
      {"<l>9{3}", "123", false, 0, "123"},
      {"<l>L{2}", "ab", false, 0, "AB"},
      {"<l>L{2}", "\xE4\xFF", false, 0, "\xC4\x9F"},  // CP1252 upper case
      {"<u>L{2}", "AB", false, 0, "ab"},
      {"<l>L</l>L", "ab", false, 0, "Ab"},
      {"L", "\xC4", false, 0, "\xC4"},
      {"L", "1", false, -1, ""},
      {"a", "1", false, 0, "1"},
      {"9{2}!(.,;),9{2}", "12.34", false, 0, "12,34"},  // a set literal stands for its character
      {"9{2}!(.,;),9{2}", "12;34", false, 0, "12,34"},
      {"!#[#]x9", "[]x5", false, 0, "[]x5"},
      {"![ab]0", "ab5", false, 0, "ab5"},
      {"0{x}0", "5", true, 0, "5"},  // a repeat that is no number adds nothing
      {"0{2", "", false, 0, ""},     // a repeat without its end adds nothing
      {"99", "", true, 0, ""},
  };
  for (const auto& c : cases) {
    TEditMask m = Compiled(c.mask);
    AnsiString t = c.text;
    int skipped = -1, end = -1;
    const int start = ApplyMask(t, m, false, skipped, c.complete, end);
    EXPECT_EQ(start, c.start) << c.mask << " / " << c.text;
    EXPECT_EQ(t, c.start >= 0 ? AnsiString(c.result) : AnsiString(c.text)) << c.mask << " / " << c.text;
  }
}

TEST(EditMasks, CompiledItems) {
  // The float edit's mask for 8 digits and 2 decimals with "," as the separator.
  TEditMask m = Compiled("9{8}!(.,,),9{2}");
  ASSERT_EQ(m.Count, 11);
  EXPECT_EQ(m.Capacity, 12);
  EXPECT_EQ(m.Items[7].Kind, 0);
  EXPECT_EQ(m.Items[8].Kind, 1);
  EXPECT_TRUE(m.Items[8].SetFlag);
  EXPECT_EQ(m.Items[8].Flags, ',');
  EXPECT_TRUE(m.Items[8].CharSet.test('.'));
  EXPECT_EQ(m.Items[9].Flags & 4, 0);
  TEditMask r = Compiled("00!-00");
  ASSERT_EQ(r.Count, 5);
  EXPECT_EQ(r.Items[0].Flags, 4);
  EXPECT_EQ(r.Items[2].Kind, 1);
  EXPECT_EQ(r.Items[2].Flags, '-');
  // Compiling again starts afresh; incomplete constructs add nothing.
  CompileEditMask("!(ab", r);
  EXPECT_EQ(r.Count, 0);
  CompileEditMask("x!", r);
  EXPECT_EQ(r.Count, 0);
}

TEST(EditMasks, TypingPastingAndDeleting) {
  TEditMask m = Compiled("00!-00");
  AnsiString t;
  int s = 0, e = 0;
  InsertMasked(t, "1", m, s, e);
  InsertMasked(t, "2", m, s, e);
  EXPECT_EQ(t, "12-");  // the literal follows the second digit at once
  EXPECT_EQ(s, 3);
  EXPECT_EQ(e, 3);
  InsertMasked(t, "x", m, s, e);  // refused: nothing changes
  EXPECT_EQ(t, "12-");
  EXPECT_EQ(s, 3);
  RemoveTrailingLiterals(t, m, 2);
  EXPECT_EQ(t, "1");

  TEditMask three = Compiled("999");
  t.clear();
  s = e = 0;
  InsertMasked(t, "12345", three, s, e);
  EXPECT_EQ(t, "123");
  EXPECT_EQ(s, 3);
  s = 0, e = 2;  // a selection is replaced
  InsertMasked(t, "9", three, s, e);
  EXPECT_EQ(t, "93");
  EXPECT_EQ(s, 1);

  t = "12-34";
  EXPECT_EQ(DeleteMasked(t, m, 1, 1), 4);  // "1-34" does not match; "134" does
  EXPECT_EQ(t, "134");
  t = "12-34";
  DeleteMasked(t, m, 0, 5);
  EXPECT_EQ(t, "");
  t = "12-3";
  EXPECT_EQ(DeleteMasked(t, m, 3, 3), 3);
  EXPECT_EQ(t, "12-");
  t = "1a";  // no character after the place: nothing goes until it matches
  EXPECT_EQ(DeleteMasked(t, m, 2, 2), 1);
  EXPECT_EQ(t, "1");
}

TEST(EditMasks, ALongPasteIsCutBeforeMatching) {
  TEditMask m = Compiled("9{10}");
  AnsiString big(1 << 20, '7');
  AnsiString t = "12";
  int s = 1, e = 1;
  const auto t0 = std::chrono::steady_clock::now();
  InsertMasked(t, big, m, s, e);
  const auto spent = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(t, "1777777772");
  EXPECT_EQ(s, 9);
  // Generous: the quadratic form took minutes.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(spent).count(), 5);
}

TEST(EditMasks, MasksKeepTheirFirstPositionsUpToTheCap) {
  const AnsiString many(300, 'x');
  struct Case {
    AnsiString mask;
    int count;
  } cases[] = {
      {"9{1000}", MaxEditMaskItems},         {"9{999999}0", MaxEditMaskItems},
      {"![" + many + "]", MaxEditMaskItems}, {"0{200}9{56}", MaxEditMaskItems},
      {"0{200}9{57}!-0", MaxEditMaskItems},  {"0{200}9{55}", MaxEditMaskItems - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Compiled(c.mask).Count, c.count) << c.mask.substr(0, 20);
  // What is kept is the start of the mask: required digits, then optional ones.
  const TEditMask m = Compiled("0{200}9{57}!-0");
  EXPECT_EQ(m.Items[0].Flags & 4, 4);
  EXPECT_EQ(m.Items[199].Flags & 4, 4);
  EXPECT_EQ(m.Items[200].Flags & 4, 0);
  EXPECT_EQ(m.Items[MaxEditMaskItems - 1].Kind, 0) << "the literal beyond the cap is not read";
}

TEST(EditMasks, TextsLongerThanTheMaskAreRefusedWhole) {
  const TEditMask m = Compiled("9{999}");
  for (size_t length : {size_t(MaxEditMaskItems), size_t(MaxEditMaskItems) + 1, size_t(1) << 20}) {
    AnsiString t(length, '5');
    int skipped = 0, end = 0;
    const bool fits = length <= size_t(MaxEditMaskItems);
    EXPECT_EQ(ApplyMask(t, m, false, skipped, false, end), fits ? 0 : -1) << length;
    EXPECT_EQ(t.size(), length) << "a refused text stays as it was";
  }
}

TEST(EditMasks, DeletingFromAnOverlongTextGivesWhatOneByOneWould) {
  const TEditMask five = Compiled("9{5}");
  struct Case {
    AnsiString text;
    int selStart, selEnd;
    const char* result;
  } cases[] = {
      // The selected character, then those at the place until the rest fits.
      {"12" + AnsiString(100000, '5') + "678", 2, 2, "12678"},
      {"12a4567", 2, 2, "12567"},
      // Nothing after the place: from the end.
      {"1234567", 7, 7, "12345"},
      {"123" + AnsiString(50, '9'), 3, 3, "12399"},
      // A selection first, then from its place.
      {"1234567890", 1, 3, "17890"},
  };
  for (const Case& c : cases) {
    AnsiString t = c.text;
    EXPECT_EQ(DeleteMasked(t, five, c.selStart, c.selEnd), 5) << c.text.substr(0, 12);
    EXPECT_EQ(t, c.result) << c.text.substr(0, 12);
  }
}

TEST(EditMasks, FuzzEntryWithSeededInput) {
  std::mt19937 rng(20261217);
  const char alphabet[] = "09AaLlCc!#[](){}<>/lu-.,x12\xE4";
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> data(rng() % 64);
    for (auto& b : data)
      b = rng() % 3 ? static_cast<uint8_t>(alphabet[rng() % (sizeof(alphabet) - 1)])
                    : static_cast<uint8_t>(rng());
    if (!data.empty()) data[0] = static_cast<uint8_t>(rng() % 40);
    FuzzEditMask(data.data(), data.size());
  }
  SUCCEED();
}

}  // namespace
