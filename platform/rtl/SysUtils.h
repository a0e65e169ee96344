// Exceptions, texts and numbers of the runtime, with the platform's behaviour.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Currency.h"
#include "platform/rtl/System.h"

// ---- Exceptions ---------------------------------------------------------------------

class Exception : public std::exception {
 public:
  explicit Exception(AnsiString message) : message_(std::move(message)) {}
  const AnsiString& Message() const { return message_; }
  void SetMessage(const AnsiString& message) { message_ = message; }
  const char* what() const noexcept override { return message_.c_str(); }
  // Name of the class as the platform reports it (used in messages and tests).
  virtual const char* ClassName() const { return "Exception"; }

 private:
  AnsiString message_;
};

#define GLAS_DECLARE_EXCEPTION(Name, Base)                              \
  class Name : public Base {                                            \
   public:                                                              \
    using Base::Base;                                                   \
    const char* ClassName() const override { return #Name; }            \
  }

GLAS_DECLARE_EXCEPTION(EAbort, Exception);
GLAS_DECLARE_EXCEPTION(EConvertError, Exception);
GLAS_DECLARE_EXCEPTION(EArgumentException, Exception);
GLAS_DECLARE_EXCEPTION(EExternal, Exception);
GLAS_DECLARE_EXCEPTION(EIntError, EExternal);
GLAS_DECLARE_EXCEPTION(EDivByZero, EIntError);
GLAS_DECLARE_EXCEPTION(ERangeError, EIntError);
GLAS_DECLARE_EXCEPTION(EIntOverflow, EIntError);
GLAS_DECLARE_EXCEPTION(EMathError, EExternal);
GLAS_DECLARE_EXCEPTION(EInvalidOp, EMathError);
GLAS_DECLARE_EXCEPTION(EZeroDivide, EMathError);
GLAS_DECLARE_EXCEPTION(EOverflow, EMathError);
GLAS_DECLARE_EXCEPTION(EUnderflow, EMathError);
GLAS_DECLARE_EXCEPTION(EInvalidPointer, Exception);
GLAS_DECLARE_EXCEPTION(EInvalidCast, Exception);
GLAS_DECLARE_EXCEPTION(EOutOfMemory, Exception);
GLAS_DECLARE_EXCEPTION(EAccessViolation, EExternal);
GLAS_DECLARE_EXCEPTION(EOSError, Exception);
GLAS_DECLARE_EXCEPTION(EStreamError, Exception);
GLAS_DECLARE_EXCEPTION(EFilerError, EStreamError);
GLAS_DECLARE_EXCEPTION(EReadError, EFilerError);
GLAS_DECLARE_EXCEPTION(EWriteError, EFilerError);
GLAS_DECLARE_EXCEPTION(EFCreateError, EStreamError);
GLAS_DECLARE_EXCEPTION(EFOpenError, EStreamError);
GLAS_DECLARE_EXCEPTION(EListError, Exception);
GLAS_DECLARE_EXCEPTION(EStringListError, Exception);
GLAS_DECLARE_EXCEPTION(EComponentError, Exception);
GLAS_DECLARE_EXCEPTION(EVariantError, Exception);
GLAS_DECLARE_EXCEPTION(EThread, Exception);

// The runtime's floating-point errors with its texts: "Gleitkommadivision durch Null",
// "Ungültige Gleitkommaoperation", "Gleitkommaüberlauf".
[[noreturn]] void RaiseZeroDivide();
[[noreturn]] void RaiseInvalidOp();
[[noreturn]] void RaiseOverflow();

class EInOutError : public Exception {
 public:
  EInOutError(AnsiString message, int errorCode) : Exception(std::move(message)), errorCode_(errorCode) {}
  explicit EInOutError(AnsiString message) : EInOutError(std::move(message), 0) {}
  int ErrorCode() const { return errorCode_; }
  const char* ClassName() const override { return "EInOutError"; }

 private:
  int errorCode_;
};

// ---- Texts --------------------------------------------------------------------------

// Trim and friends remove every byte <= 32.
AnsiString Trim(const AnsiString& s);
AnsiString TrimLeft(const AnsiString& s);
AnsiString TrimRight(const AnsiString& s);

// ASCII-only, as the platform's UpperCase/LowerCase/SameText/CompareText.
AnsiString UpperCase(const AnsiString& s);
AnsiString LowerCase(const AnsiString& s);
bool SameText(const AnsiString& a, const AnsiString& b);
int CompareText(const AnsiString& a, const AnsiString& b);
int CompareStr(const AnsiString& a, const AnsiString& b);

// Windows-1252 aware, from the fixed case tables.
AnsiString AnsiUpperCase(const AnsiString& s);
AnsiString AnsiLowerCase(const AnsiString& s);
bool AnsiSameText(const AnsiString& a, const AnsiString& b);
int AnsiCompareText(const AnsiString& a, const AnsiString& b);
int AnsiCompareStr(const AnsiString& a, const AnsiString& b);
bool AnsiSameStr(const AnsiString& a, const AnsiString& b);

// 1-based position of sub in s, 0 when absent (Pos). PosEx starts at offset (1-based).
int Pos(const AnsiString& sub, const AnsiString& s);
int PosEx(const AnsiString& sub, const AnsiString& s, int offset = 1);
// 1-based Copy that clips to the text as the platform does.
AnsiString Copy(const AnsiString& s, int index, int count);

// ---- Integers -----------------------------------------------------------------------

AnsiString IntToStr(int64_t value);
AnsiString IntToHex(int64_t value, int digits);
// Decimal, or hexadecimal with '$', '0x' or '0X' (sign allowed before either); blanks
// around are not allowed, as on the platform.
bool TryStrToInt(const AnsiString& s, int32_t& value);
bool TryStrToInt64(const AnsiString& s, int64_t& value);
int32_t StrToInt(const AnsiString& s);  // EConvertError "'x' ist kein gültiger Integerwert"
int32_t StrToIntDef(const AnsiString& s, int32_t def);
int64_t StrToInt64(const AnsiString& s);
int64_t StrToInt64Def(const AnsiString& s, int64_t def);

// ---- Format settings ----------------------------------------------------------------
// Process-wide and changeable at run time; never read from the machine's locale. A
// default-constructed TFormatSettings holds the German defaults.

struct TFormatSettings {
  Byte CurrencyFormat = 3;  // 0 "€1", 1 "1€", 2 "€ 1", 3 "1 €"
  Byte NegCurrFormat = 8;   // 0..15 as the platform; 8 is "-1 €"
  char ThousandSeparator = '.';  // '\0' means no grouping
  char DecimalSeparator = ',';
  Byte CurrencyDecimals = 2;
  char DateSeparator = '.';
  char TimeSeparator = ':';
  char ListSeparator = ';';
  AnsiString CurrencyString = "€";
  AnsiString ShortDateFormat = "dd.mm.yyyy";
  AnsiString LongDateFormat = "dddd, d. mmmm yyyy";
  AnsiString TimeAMString = "AM";
  AnsiString TimePMString = "PM";
  AnsiString ShortTimeFormat = "hh:nn";
  AnsiString LongTimeFormat = "hh:nn:ss";
  // Indexed as on the platform: months 1..12, days 1..7 by DayOfWeek (Sunday = 1);
  // element 0 is unused and empty.
  AnsiString ShortMonthNames[13] = {"", "Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                                    "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  AnsiString LongMonthNames[13] = {"",     "Januar", "Februar",   "März",    "April",    "Mai",     "Juni",
                                   "Juli", "August", "September", "Oktober", "November", "Dezember"};
  AnsiString ShortDayNames[8] = {"", "So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  AnsiString LongDayNames[8] = {"",           "Sonntag", "Montag", "Dienstag", "Mittwoch",
                                "Donnerstag", "Freitag", "Samstag"};
  // Two-digit years fall into the hundred years ending this many years ahead of now.
  Word TwoDigitYearCenturyWindow = 50;
};

// The process's settings; the routines without a TFormatSettings argument use them.
extern TFormatSettings FormatSettings;

// The platform's global names, each an alias of its field in FormatSettings.
extern Byte& CurrencyFormat;
extern Byte& NegCurrFormat;
extern char& ThousandSeparator;
extern char& DecimalSeparator;
extern Byte& CurrencyDecimals;
extern char& DateSeparator;
extern char& TimeSeparator;
extern char& ListSeparator;
extern AnsiString& CurrencyString;
extern AnsiString& ShortDateFormat;
extern AnsiString& LongDateFormat;
extern AnsiString& TimeAMString;
extern AnsiString& TimePMString;
extern AnsiString& ShortTimeFormat;
extern AnsiString& LongTimeFormat;
extern AnsiString (&ShortMonthNames)[13];
extern AnsiString (&LongMonthNames)[13];
extern AnsiString (&ShortDayNames)[8];
extern AnsiString (&LongDayNames)[8];
extern Word& TwoDigitYearCenturyWindow;

extern std::vector<AnsiString> TrueBoolStrs;
extern std::vector<AnsiString> FalseBoolStrs;

// Sets FormatSettings, TrueBoolStrs and FalseBoolStrs back to their defaults.
void SetDefaultFormatSettings();

// ---- Floating-point numbers ----------------------------------------------------------

// Decimal digits of a value: value = 0.Digits * 10^Exponent. Digits carry no trailing
// zeros; an empty Digits is zero. Exponent is 0x7FFF for INF and 0x8000 (as short) for NAN.
struct TFloatRec {
  short Exponent = 0;
  bool Negative = false;
  char Digits[21] = {};
};

// The platform's two-stage decimal conversion: the exact value rounded to 18 significant
// digits (nearest), then half away from zero at `precision` significant digits or
// `decimals` digits after the point, whichever comes first.
void FloatToDecimal(TFloatRec& result, long double value, int precision, int decimals);

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Thousands grouping in ffNumber/ffCurrency, currency placement from the settings.
AnsiString FloatToStrF(long double value, TFloatFormat format, int precision, int digits);
AnsiString FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                       const TFormatSettings& settings);
AnsiString FloatToStr(long double value);  // ffGeneral, 15 significant digits
AnsiString FloatToStr(long double value, const TFormatSettings& settings);
// Picture formats: up to three sections (positive;negative;zero), '0', '#', '.', ',',
// E+/E-/e+/e- exponents, quoted literals; other characters are copied.
AnsiString FormatFloat(const AnsiString& format, long double value);
AnsiString FormatFloat(const AnsiString& format, long double value, const TFormatSettings& settings);
AnsiString FormatCurr(const AnsiString& format, Currency value);
AnsiString CurrToStr(Currency value);
AnsiString CurrToStrF(Currency value, TFloatFormat format, int digits);
AnsiString CurrToStrF(Currency value, TFloatFormat format, int digits, const TFormatSettings& settings);

// Only the current DecimalSeparator is a decimal point; an exponent is allowed; blanks
// before and after are skipped. Out-of-range values fail.
bool TextToFloat(const AnsiString& s, long double& value);
bool TextToFloat(const AnsiString& s, long double& value, const TFormatSettings& settings);
bool TryStrToFloat(const AnsiString& s, long double& value);
bool TryStrToFloat(const AnsiString& s, double& value);
long double StrToFloat(const AnsiString& s);  // EConvertError
long double StrToFloat(const AnsiString& s, const TFormatSettings& settings);
bool TryStrToFloat(const AnsiString& s, long double& value, const TFormatSettings& settings);
long double StrToFloatDef(const AnsiString& s, long double def);
bool TryStrToCurr(const AnsiString& s, Currency& value);
Currency StrToCurr(const AnsiString& s);  // EConvertError
Currency StrToCurrDef(const AnsiString& s, Currency def);

// ---- Format ---------------------------------------------------------------------------

// One argument of Format, as the platform's array of const: Format("%s %d", {s, 5}).
class FormatArg {
 public:
  enum class Kind { Integer, Int64, Extended, Currency, String, Char, Pointer, Boolean };

  FormatArg(int v) : kind_(Kind::Integer), int_(v) {}
  FormatArg(short v) : kind_(Kind::Integer), int_(v) {}
  FormatArg(unsigned short v) : kind_(Kind::Integer), int_(v) {}
  FormatArg(long v) : kind_(sizeof(long) == 4 ? Kind::Integer : Kind::Int64), int_(v) {}
  FormatArg(long long v) : kind_(Kind::Int64), int_(v) {}
  FormatArg(unsigned v) : kind_(Kind::Int64), int_(v) {}
  FormatArg(unsigned long v) : kind_(Kind::Int64), int_(static_cast<int64_t>(v)) {}
  FormatArg(unsigned long long v) : kind_(Kind::Int64), int_(static_cast<int64_t>(v)) {}
  FormatArg(bool v) : kind_(Kind::Boolean), int_(v) {}
  FormatArg(char v) : kind_(Kind::Char), char_(v) {}
  FormatArg(float v) : kind_(Kind::Extended), float_(v) {}
  FormatArg(double v) : kind_(Kind::Extended), float_(v) {}
  FormatArg(long double v) : kind_(Kind::Extended), float_(v) {}
  FormatArg(Currency v) : kind_(Kind::Currency), int_(v.Scaled()), float_(v.ToExtended()) {}
  FormatArg(const char* v) : kind_(Kind::String), string_(v ? v : "") {}
  FormatArg(AnsiString v) : kind_(Kind::String), string_(std::move(v)) {}
  FormatArg(std::nullptr_t) : kind_(Kind::Pointer) {}
  template <typename T>
  FormatArg(T* v) : kind_(Kind::Pointer), pointer_(static_cast<const void*>(v)) {}

  Kind kind() const { return kind_; }
  int64_t AsInteger() const { return int_; }  // the scaled value of a Currency
  long double AsExtended() const { return float_; }
  const AnsiString& AsString() const { return string_; }
  char AsChar() const { return char_; }
  const void* AsPointer() const { return pointer_; }

 private:
  Kind kind_;
  int64_t int_ = 0;
  long double float_ = 0;
  AnsiString string_;
  char char_ = 0;
  const void* pointer_ = nullptr;
};

// %[index:][-][width][.precision]type with d u x e f g n m p s (and %%); '*' takes the width,
// precision or index from the arguments. A missing or mismatched argument raises
// EConvertError.
AnsiString Format(const AnsiString& format, const std::vector<FormatArg>& args);
AnsiString Format(const AnsiString& format, const std::vector<FormatArg>& args, const TFormatSettings& settings);

// ---- More texts -----------------------------------------------------------------------

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = unsigned;
// rfIgnoreCase compares with the Windows-1252 case tables.
AnsiString StringReplace(const AnsiString& s, const AnsiString& oldPattern, const AnsiString& newPattern,
                         TReplaceFlags flags);

AnsiString QuotedStr(const AnsiString& s);
AnsiString AnsiQuotedStr(const AnsiString& s, char quote);
// Reads a quoted text at src (doubled quotes inside stand for one) and moves src past its
// closing quote; answers "" and leaves src when src does not start with the quote.
AnsiString AnsiExtractQuotedStr(const char*& src, char quote);
// The unquoted text, or s itself when it is not quoted.
AnsiString AnsiDequotedStr(const AnsiString& s, char quote);
int AnsiPos(const AnsiString& sub, const AnsiString& s);

AnsiString BoolToStr(bool value, bool useBoolStrs = false);  // "-1"/"0" or "True"/"False"
bool TryStrToBool(const AnsiString& s, bool& value);
bool StrToBool(const AnsiString& s);  // EConvertError
bool StrToBoolDef(const AnsiString& s, bool def);

// 1-based index; true when s[index] is one of delimiters.
bool IsDelimiter(const AnsiString& delimiters, const AnsiString& s, int index);
// 1-based index of the last character of s that is in delimiters, 0 when none.
int LastDelimiter(const AnsiString& delimiters, const AnsiString& s);
AnsiString StringOfChar(char c, int count);
// CR, LF and LF CR alike become CR LF.
AnsiString AdjustLineBreaks(const AnsiString& s);
// Breaks the line at blanks, tabs and '-' (breakChars) so that no line passes maxCol
// characters where a break is possible; quoted parts are never broken.
AnsiString WrapText(const AnsiString& line, const AnsiString& breakStr, const AnsiString& breakChars,
                    int maxCol);
AnsiString WrapText(const AnsiString& line, int maxCol = 45);

// ---- Dates and times ------------------------------------------------------------------

constexpr int HoursPerDay = 24;
constexpr int MinsPerDay = 24 * 60;
constexpr int SecsPerDay = MinsPerDay * 60;
constexpr int MSecsPerDay = SecsPerDay * 1000;
// Days from 0001-01-01 (day 1) to 1899-12-30.
constexpr int DateDelta = 693594;

struct TTimeStamp {
  int Time = 0;  // milliseconds since midnight
  int Date = 0;  // one plus the days since 0001-01-01
};
TTimeStamp DateTimeToTimeStamp(TDateTime value);
TDateTime TimeStampToDateTime(const TTimeStamp& value);

bool IsLeapYear(Word year);
Word DaysInAMonth(Word year, Word month);  // 0 for an invalid month
bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date);
TDateTime EncodeDate(Word year, Word month, Word day);  // EConvertError
void DecodeDate(TDateTime date, Word& year, Word& month, Word& day);
bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time);
TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec);  // EConvertError
void DecodeTime(TDateTime time, Word& hour, Word& min, Word& sec, Word& msec);
int DayOfWeek(TDateTime date);  // Sunday = 1; 0 for a value before year 1
TDateTime IncMonth(TDateTime date, int months = 1);

// The clock. Tests replace it with SetClock; an empty function restores the real one.
using TClock = std::function<TDateTime()>;
void SetClock(TClock clock);
TDateTime Now();
TDateTime Date();
TDateTime Time();
Word CurrentYear();

// Tokens: c d dd ddd dddd ddddd dddddd m mm mmm mmmm (minutes right after h/hh) yy yyyy
// h hh n nn s ss z zzz t tt am/pm a/p ampm, '/' and ':' for the separators, "..." and '...'.
AnsiString FormatDateTime(const AnsiString& format, TDateTime value);
AnsiString FormatDateTime(const AnsiString& format, TDateTime value, const TFormatSettings& settings);
AnsiString DateToStr(TDateTime date);
AnsiString TimeToStr(TDateTime time);
AnsiString DateTimeToStr(TDateTime value);

// Day, month and year in the order of ShortDateFormat, split by DateSeparator; without a
// year the current year; two-digit years by TwoDigitYearCenturyWindow.
bool TryStrToDate(const AnsiString& s, TDateTime& value);
bool TryStrToDate(const AnsiString& s, TDateTime& value, const TFormatSettings& settings);
TDateTime StrToDate(const AnsiString& s);  // EConvertError
TDateTime StrToDateDef(const AnsiString& s, TDateTime def);
bool TryStrToTime(const AnsiString& s, TDateTime& value);
bool TryStrToTime(const AnsiString& s, TDateTime& value, const TFormatSettings& settings);
TDateTime StrToTime(const AnsiString& s);  // EConvertError
TDateTime StrToTimeDef(const AnsiString& s, TDateTime def);
bool TryStrToDateTime(const AnsiString& s, TDateTime& value);
bool TryStrToDateTime(const AnsiString& s, TDateTime& value, const TFormatSettings& settings);
TDateTime StrToDateTime(const AnsiString& s);  // EConvertError
TDateTime StrToDateTimeDef(const AnsiString& s, TDateTime def);

namespace rtl {
// Start-up and exit of the runtime layer (format settings, clock seam).
void Initialize();
void Finalize();
}  // namespace rtl
