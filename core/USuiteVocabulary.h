// The business vocabulary every program of the suite shares (document kinds, info fields,
// payment and dunning terms, address layouts ...) and the process-wide records the shared
// library builds at start-up. This module shows little of it; it is kept so that the
// library carries the same words and start-up effects in every program.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/rtl/System.h"

// ---- Document kinds ---------------------------------------------------------------------

constexpr int DocumentKindCount = 13;
// "RECHNUNG", "ANGEBOT" ... "MULTI": the texts of the kinds 1 to 13.
extern const std::array<const char*, DocumentKindCount> DocumentKindTexts;
// The process's name of document kind 1 to 13, set at start-up; "" for any other number
// and before the start-up.
AnsiString DocumentKindName(int Kind);

// ---- Info fields and free fields --------------------------------------------------------

constexpr int InfoFieldCount = 10;
using TInfoFields = std::array<AnsiString, InfoFieldCount>;
// "INFO1" to "INFO10".
void GetInfoFieldNames(TInfoFields& Names);

// One entry of the process-wide order of the user fields.
struct TUserFieldOrder {
  AnsiString Name;
  AnsiString Caption;
  bool Visible = false;
  bool Marked = false;
  int Left = 0;
  int Top = 0;
  std::array<bool, 14> Flags{};
  std::array<int, 10> Values{};
};
// Built at start-up: the ten info fields, the first five visible, every further flag on
// and every value -1. Empty before the start-up and after the exit.
extern std::vector<TUserFieldOrder> UserFieldsOrder;

constexpr int FreeFieldCount = 5;
// The captions of the five free fields ("Freifeld1" ...); the settings object copies its
// own captions here.
extern std::array<AnsiString, FreeFieldCount> FreeFieldCaptions;
extern const std::array<const char*, FreeFieldCount> FreeFieldWorkerNames;  // "Worker1" ...
// Holders of long-text macros; none are defined in this module.
extern std::vector<AnsiString> LongTextMacros;

// ---- Texts ------------------------------------------------------------------------------

extern const std::array<const char*, 2> SearchWords;  // "AND", "OR"
// The umlauts and sharp s with their escapes in rich text ("\'c4" ...), pairwise.
extern const std::array<const char*, 7> Umlauts;
extern const std::array<const char*, 7> UmlautRtfEscapes;
extern const std::array<const char*, 6> DunningLevels;
extern const std::array<const char*, 4> TaxKinds;
extern const std::array<const char*, 3> MoneyMovements;
extern const std::array<const char*, 5> CommissionKinds;
// The input captions of the commission kinds 2 to 4 ("In %:", "In %:", "Fester Wert:").
extern const std::array<const char*, 3> CommissionInputCaptions;
extern const std::array<const char*, 3> LetterKinds;
extern const std::array<const char*, 8> DocumentStates;
// Payment kinds and, at the same position, the text a document prints for them.
extern const std::array<const char*, 12> PaymentKinds;
extern const std::array<const char*, 12> PaymentTexts;
extern const std::array<const char*, 2> LetterFolders;     // "ORDER_LETTERS\" ...
extern const std::array<const char*, 2> LinkFilePrefixes;  // "linkfile://", "tempfile://"
extern const std::array<const char*, 6> LinkPrefixes;      // "file://", "mailto:" ...
extern const std::array<const char*, 2> PathMarkers;       // "[SERVER]", "[INTERN]"

struct TCountryPrefix {
  const char* Prefix;
  const char* Country;
};
extern const std::array<TCountryPrefix, 18> CountryPrefixes;

// Address layouts: the name parts of an address in their order, "[Enter]" a line break.
extern const std::array<const char*, 6> AddressLayouts;
extern const std::array<const char*, 10> InfoCaptionNames;  // "1Caption" ...
extern const std::array<const char*, 10> InfoValueNames;    // "Wert1" ...
extern const char* const MemoFieldName;                     // "MEMO"
extern const std::array<const char*, 2> AddressGridCaptions;

struct TUserAccessLevel {
  const char* Name;
  const char* Description;
};
// What a user may do with addresses, and with orders and articles, by level.
extern const std::array<TUserAccessLevel, 5> AddressAccessLevels;
extern const std::array<TUserAccessLevel, 5> OrderAccessLevels;

struct TTextBlockID {
  const char* Name;
  const char* Guid;
};
extern const std::array<TTextBlockID, 3> TextBlockKinds;

// The value kinds of the JSON reader ("jvNone" ...) and its literal words.
extern const std::array<const char*, 7> JsonValueKindNames;
extern const std::array<const char*, 2> JsonBooleanWords;  // "false", "true"
// The decimal separator in force when the suite's units started.
extern char JsonStartDecimalSeparator;

// ---- Account tables ---------------------------------------------------------------------

// A default account of the bookkeeping export. The rows are the suite's to fill: this
// module books nothing, so they stay empty.
struct TDefKonto {
  AnsiString Number;
  AnsiString Text;
  int TaxKind = 0;
};
struct TKontoStack {
  AnsiString Number;
  AnsiString Text;
};
extern std::array<TDefKonto, 17> DefaultAccounts;
extern std::array<TDefKonto, 4> DefaultMoneyAccounts;
extern std::array<TKontoStack, 25> AccountStackSmall;
extern std::array<TKontoStack, 50> AccountStackMedium;
extern std::array<TKontoStack, 100> AccountStackLarge;

// ---- Cipher state -----------------------------------------------------------------------

// The state of the suite's RC4-style stream cipher.
struct TCipherState {
  std::array<uint8_t, 256> Permutation{};
  uint8_t I = 0;
  uint8_t J = 0;
  uint8_t Extra = 0;
  // The mixed key bytes while the state is built; wiped before InitCipherState returns.
  std::array<uint8_t, 256> MixedKey{};
};

// The running value that mixes the key: r := ((r + K[i]) * Multiplier) mod Modulus +
// Increment, starting at Seed (the Park-Miller multiplier and prime modulus). Other
// programs of the suite must use the same four numbers to share a state.
constexpr uint32_t CipherSeed = 0x5EED1A5Bu;
constexpr uint64_t CipherMultiplier = 48271u;
constexpr uint64_t CipherModulus = 2147483647u;
constexpr uint32_t CipherIncrement = 1u;

// Builds State from KeyLength bytes at Key: the mixed key bytes are the key bytes (repeated)
// XOR the low byte of the running value, the permutation is shuffled by them, and the
// mixed bytes are wiped. EArgumentException without key bytes.
void InitCipherState(const uint8_t* Key, int KeyLength, TCipherState& State);

// The process's state. No key is built into the program, so the start-up leaves it empty;
// nothing in this module ciphers.
extern TCipherState SuiteCipherState;

namespace USuiteVocabulary {
// The document kinds, the user-fields order, the free-field captions, the JSON reader's
// separator; the cipher state emptied. Finalize releases them.
void Initialize();
void Finalize();
}  // namespace USuiteVocabulary
