// The suite's vocabulary and what its start-up builds: document kinds, the user-fields
// order, free-field captions, and the stream cipher's state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "core/USuiteVocabulary.h"
#include "platform/rtl/SysUtils.h"

namespace {

class SuiteVocabularyTest : public testing::Test {
 protected:
  // The tables are filled by Initialize and emptied by Finalize, so tests read them only in
  // between, apart from those that look at the emptied state.
  void SetUp() override { USuiteVocabulary::Initialize(); }
  void TearDown() override { USuiteVocabulary::Finalize(); }
};

// Texts are Windows-1252 bytes, umlauts included.
TEST_F(SuiteVocabularyTest, TextsAreWindows1252Bytes) {
  struct Case {
    AnsiString actual;
    const char* bytes;
  };
  // A hex escape swallows every hex digit after it. "\xDC" and "berweisung" are therefore separate
  // literals, or the b and e would join the escape; "\xC4" before a T needs no split.
  const Case cases[] = {
      {DocumentKindName(1), "RECHNUNG"},
      {DocumentKindName(7), "AUFTRAGSBEST\xC4TIGUNG"},
      {DocumentKindName(13), "MULTI"},
      {PaymentKinds[8],
       "Vorkasse/\xDC"
       "berweisung"},
      {PaymentTexts[1],
       "Betrag Bitte \xFC"
       "berweisen."},
      {CommissionKinds[4], "Feste Provision in aktueller W\xE4hrung."},
      {AddressGridCaptions[0], "nach PLZ-Ort einf\xFCgen"},
      {CountryPrefixes[6].Country, "\xD6STERREICH"},
      {TextBlockKinds[0].Name, "Auftr\xE4ge"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, AnsiString(c.bytes));
}

TEST_F(SuiteVocabularyTest, DocumentKindsOutsideTheRangeAndAfterTheExitAreEmpty) {
  EXPECT_EQ(DocumentKindName(0), "");
  // The kinds run from 1 to 13. The numbers on either side give an empty text, not an error.
  EXPECT_EQ(DocumentKindName(14), "");
  // TearDown calls Finalize once more after this, so a second call in a row has to be harmless.
  USuiteVocabulary::Finalize();
  EXPECT_EQ(DocumentKindName(1), "");
}

// Each umlaut's rich-text escape is its own Windows-1252 code.
TEST_F(SuiteVocabularyTest, RtfEscapesMatchTheirUmlauts) {
  for (size_t i = 0; i < Umlauts.size(); ++i) {
    ASSERT_EQ(std::strlen(Umlauts[i]), 1u);
    char expected[8];
    // The cast matters where char is signed: byte 0xE4 would otherwise widen to a negative int and
    // print as ffffffe4 instead of e4. The four characters, such as \'e4, and the closing zero fit
    // into the eight bytes.
    std::snprintf(expected, sizeof expected, "\\'%02x", static_cast<unsigned char>(Umlauts[i][0]));
    EXPECT_STREQ(UmlautRtfEscapes[i], expected) << i;
  }
}

TEST_F(SuiteVocabularyTest, StartUpBuildsTheUserFieldsOrderAndFreeFieldCaptions) {
  TInfoFields names;
  GetInfoFieldNames(names);
  EXPECT_EQ(names[0], "INFO1");
  EXPECT_EQ(names[9], "INFO10");
  // Equal sizes are required here because the loop uses one index for both tables.
  ASSERT_EQ(UserFieldsOrder.size(), names.size());
  for (size_t i = 0; i < UserFieldsOrder.size(); ++i) {
    const TUserFieldOrder& field = UserFieldsOrder[i];
    EXPECT_EQ(field.Name, names[i]);
    EXPECT_EQ(field.Caption, "");
    // Positions 0 to 4, that is INFO1 to INFO5, start visible and the rest hidden.
    EXPECT_EQ(field.Visible, i < 5) << i;
    EXPECT_FALSE(field.Marked);
    EXPECT_TRUE(std::all_of(field.Flags.begin(), field.Flags.end(), [](bool f) { return f; }));
    EXPECT_TRUE(std::all_of(field.Values.begin(), field.Values.end(), [](int v) { return v == -1; }));
  }
  EXPECT_EQ(FreeFieldCaptions[0], "Freifeld1");
  EXPECT_EQ(FreeFieldCaptions[4], "Freifeld5");
  // A second start-up does not add a second set.
  USuiteVocabulary::Initialize();
  EXPECT_EQ(UserFieldsOrder.size(), names.size());
  // One exit undoes both starts; the calls are not counted.
  USuiteVocabulary::Finalize();
  EXPECT_TRUE(UserFieldsOrder.empty());
  EXPECT_EQ(FreeFieldCaptions[0], "");
}

// Runs without the fixture, because the separator has to be set before Initialize reads it.
TEST(SuiteVocabulary, JsonReaderKeepsTheSeparatorOfItsStart) {
  const char saved = DecimalSeparator;
  DecimalSeparator = '.';
  USuiteVocabulary::Initialize();
  // A later change of the process-wide separator must not reach the value taken at the start.
  DecimalSeparator = ',';
  EXPECT_EQ(JsonStartDecimalSeparator, '.');
  USuiteVocabulary::Finalize();
  DecimalSeparator = saved;
}

// ---- Cipher state ----------------------------------------------------------------------

TCipherState StateOf(const AnsiString& key) {
  TCipherState state;
  InitCipherState(reinterpret_cast<const uint8_t*>(key.data()), static_cast<int>(key.size()), state);
  return state;
}

TEST(CipherState, IsAPermutationThatDependsOnTheKey) {
  const TCipherState a = StateOf("0123456789abcdef");
  // A sorted permutation of 0 to 255 equals the identity, while a duplicate would push some other
  // value out and break the match. The sort works on a copy, as the original order is compared
  // below.
  std::array<uint8_t, 256> sorted = a.Permutation;
  std::sort(sorted.begin(), sorted.end());
  std::array<uint8_t, 256> identity;
  std::iota(identity.begin(), identity.end(), 0);
  EXPECT_EQ(sorted, identity);
  EXPECT_NE(a.Permutation, identity);
  EXPECT_EQ(a.I, 0);
  EXPECT_EQ(a.J, 0);

  // The same key gives the same state; one changed bit another.
  const TCipherState same = StateOf("0123456789abcdef");
  EXPECT_EQ(same.Permutation, a.Permutation);
  EXPECT_EQ(same.Extra, a.Extra);
  // The last letters are f (0x66) and g (0x67), which differ in the lowest bit only.
  EXPECT_NE(StateOf("0123456789abcdeg").Permutation, a.Permutation);
  // The key repeats over the 256 positions: a key and its doubling agree.
  EXPECT_EQ(StateOf("xy").Permutation, StateOf("xyxy").Permutation);
  // The same bytes in another order must give another state, so a mere sum of the key bytes would
  // not do.
  EXPECT_NE(StateOf("xy").Permutation, StateOf("yx").Permutation);
}

TEST(CipherState, MixedKeyBytesAreWipedAndTheKeyIsLeftAlone) {
  const uint8_t key[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t copy[16];
  std::memcpy(copy, key, sizeof key);
  TCipherState state;
  // Filled beforehand so that the zeros found afterwards must come from the wipe and not from a
  // fresh object.
  state.MixedKey.fill(0xAA);
  InitCipherState(key, 16, state);
  EXPECT_TRUE(std::all_of(state.MixedKey.begin(), state.MixedKey.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(std::memcmp(key, copy, sizeof key), 0);
}

TEST(CipherState, RefusesAMissingKey) {
  TCipherState state;
  const uint8_t key[1] = {7};
  // A length of zero or less is refused even with a valid pointer, and a null pointer even with a
  // positive length.
  EXPECT_THROW(InitCipherState(key, 0, state), EArgumentException);
  EXPECT_THROW(InitCipherState(key, -3, state), EArgumentException);
  EXPECT_THROW(InitCipherState(nullptr, 4, state), EArgumentException);
}

// No key is built in: the start-up leaves the process's state empty, whatever was there.
TEST(CipherState, StartUpLeavesTheProcessStateEmpty) {
  // Variables with static storage begin as zeros, so the state is filled first; only then do zeros
  // afterwards prove that the start-up cleared it.
  SuiteCipherState = StateOf("left over");
  USuiteVocabulary::Initialize();
  EXPECT_TRUE(std::all_of(SuiteCipherState.Permutation.begin(), SuiteCipherState.Permutation.end(),
                          [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(SuiteCipherState.Extra, 0);
  USuiteVocabulary::Finalize();
}

}  // namespace
