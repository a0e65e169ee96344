// The number settings of a float edit, also set by the grids' numeric editor and the price
// scripts: the kind of number, its decimals and largest size, the characters the keyboard
// may type, and every text the edit makes of a value. Portable: the edit and the grid put
// their windows around these rules.
//
// One meaning for all users:
//   deInteger   Digits the largest digit count; a value shows as IntToStr(Round(v)).
//   deFloat     Precision the decimals, Digits the largest length (scanner's sense); a value
//               shows rounded at Precision decimals in fixed notation; with any decimals
//               in general format, a small one without exponent ("0,00001", not "1E-5").
//               A number no double holds ("6E611") is kept as typed, never shown as INF.
//   deCurrency  Digits the largest number of decimals, never a length (Precision only makes
//               the mask); a value shows rounded at Digits decimals, padded to at least
//               CurrencyDecimals decimals.
// -1 is "any" everywhere. AllowedChars and the mask follow Kind and the DecimalSeparator
// in force: they are rebuilt whenever the separator changed since they were made.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>

#include "editctrls/UEditTools.h"
#include "platform/rtl/Classes.h"

// Error codes of the masked exit check and the string-table entries of their texts.
constexpr int ERR_FLOAT_INTEGER = 60680;
constexpr int ERR_FLOAT_CURRENCY = 60681;
constexpr int ERR_FLOAT_DECIMAL = 60688;
constexpr int SFloatInteger = 59995;   // "Bitte geben Sie eine ganze Zahl ein."
constexpr int SFloatCurrency = 59993;  // "Bitte geben Sie einen gültigen Betrag ein."
constexpr int SFloatDecimal = 59994;   // "Bitte geben Sie eine gültige Zahl ein."
// The string-table entry for one of the three codes; 0 for any other code.
int FloatErrorStringId(int ErrorCode);

// What the edit does with one typed character (WM_CHAR).
enum class TNumberKeyAction {
  Drop,            // the character never reaches the edit
  Pass,            // the edit's own key handling takes it; the user has typed
  PassUnfiltered,  // a clipboard shortcut: the edit's own key handling, nothing else
  PassThenDrop,    // the edit's own key handling runs, then the character is dropped
};

struct TNumberKeyInput {
  AnsiString Text;
  int SelStart = 0;  // 0-based
  int SelLength = 0;
  char Key = 0;
  bool Ctrl = false;        // Ctrl held
  bool PopupShown = false;  // the calculator is open
  bool PassEnter = false;   // the edit hands Enter on while a pop-up is open
};

struct TNumberKeyDecision {
  TNumberKeyAction Action = TNumberKeyAction::Drop;
  char Key = 0;            // the character to hand on (upper-cased)
  bool ClearText = false;  // empty the whole text first
};

// The limit test of a text: fine, not a number, below Min, above Max.
enum class TNumberLimit { None, Invalid, BelowMin, AboveMax };

class TFloatDataType_ : public TPersistent {
 public:
  using TCharSet = std::bitset<256>;

  // Owner: the edit (or grid column) the settings belong to; may be null.
  explicit TFloatDataType_(TPersistent* Owner = nullptr);
  AnsiString ClassName() const override { return "TFloatDataType_"; }
  TPersistent* GetOwner() const override { return owner_; }

  // Told every mask BuildEditMask makes; the edit takes it as its EditMask.
  std::function<void(const AnsiString& Mask)> OnEditMask;

  TEditDataType_ Kind() const { return kind_; }
  void SetKind(TEditDataType_ Value);
  int Precision() const { return precision_; }
  void SetPrecision(int Value);
  int Digits() const { return digits_; }
  void SetDigits(int Value);
  // Copies Kind, Precision and Digits of another data type.
  void Assign(TPersistent* Source) override;

  const TCharSet& AllowedChars();
  bool IsAllowedChar(char C) { return AllowedChars().test(static_cast<unsigned char>(C)); }
  // "" with Digits <= 0 or Digits <= Precision; "9{n}" without decimals; else
  // "9{n}!(.,s)s9{p}" with s the DecimalSeparator.
  void BuildEditMask();
  const AnsiString& EditMask();
  // Rebuilds the characters and the mask when the DecimalSeparator changed since.
  void FollowSeparator();

  // ---- Texts of values
  AnsiString ValueText(double Value) const;
  AnsiString IntValueText(int32_t Value) const;
  // Text in the number format: an integer within Digits (else "0"), a float padded to
  // Precision decimals within Digits (else a padded "0"), an amount padded to
  // CurrencyDecimals with at most Digits decimals (else a padded "0"). True when the text
  // itself was taken.
  bool NormalizeNumberText(const AnsiString& Text, AnsiString& Result) const;
  // The masked exit check: true (Text padded) when the text fits the kind, else false with
  // the error code.
  bool CheckExitText(AnsiString& Text, int& ErrorCode) const;

  // ---- Reading texts
  // Trims Text; invalid when empty, with a character outside AllowedChars, a "-" anywhere
  // but first, or a lone "-".
  bool IsInvalidNumberText(AnsiString& Text);
  // 0 for an empty text or deCurrency; a text that is no 32-bit integer reads 0 and
  // Valid turns false.
  int32_t IntValue(const AnsiString& Text, bool& Valid) const;
  // deFloat and deCurrency: the value of a valid text; else 0.
  double FloatValue(const AnsiString& Text);
  // A valid deFloat or deCurrency text whose number lies beyond the double range ("6E611").
  // It is no value (FloatValue 0, CheckLimits Invalid), and reformatting keeps it as typed.
  bool IsBeyondRange(const AnsiString& Text);
  // What the edit shows after reformatting Text (integers by IntValue, others by FloatValue).
  AnsiString ReformatText(const AnsiString& Text);
  TNumberLimit CheckLimits(const AnsiString& Text, bool LimitCheck, double Min, double Max);

  // ---- Keys
  TNumberKeyDecision DecideKey(const TNumberKeyInput& In);

 private:
  void BuildAllowedChars();
  TPersistent* owner_;
  TEditDataType_ kind_ = UEditTools::deFloat;
  int precision_ = -1, digits_ = -1;
  TCharSet allowed_;
  AnsiString mask_;
  char separator_ = 0;  // the DecimalSeparator the characters and the mask were made with
};

// The platform's TextToFloat in the current DecimalSeparator; 0 when it fails or the number
// lies beyond the double range.
long double EditTextToFloat(const AnsiString& Text);
// A number by its shape (sign, digits, separator, exponent) that no double holds.
bool IsBeyondDoubleRange(const AnsiString& Text);
