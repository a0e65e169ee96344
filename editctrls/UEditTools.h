// Edit tools shared by the edit controls and the grids: the published enumerations, the
// number scanner, date texts, the red drop-position arrows, frame and gradient painters,
// the rule that keeps a pop-up on the desktop, and font metrics.
#pragma once

#include <cstdint>

#include "platform/rtl/System.h"

namespace UEditTools {

enum TChoiceBtnStyle { btsForm, btsCombo, btsEllipsis, btsCustom };
enum TEventStyle { esNormal, esDropDown };
// Frame style of a choice edit; its own namespace keeps it apart from the class library's
// control-style set.
enum TControlStyle { fcsNormal, fsFlat, fsNone, fsSingle };
enum TEditDataType_ { deInteger, deFloat, deCurrency };
enum TDateEditKind { dkDate, dkDateTime };

}  // namespace UEditTools

using UEditTools::TChoiceBtnStyle;
using UEditTools::TDateEditKind;
using UEditTools::TEditDataType_;
using UEditTools::TEventStyle;

// ---- Numbers (portable) -----------------------------------------------------------------

int MinOf(int A, int B);
int MaxOf(int A, int B);

// Classifies a number text in the current DecimalSeparator: 0 invalid, 1 integer, 2 decimal
// with more decimals than CurrencyDecimals, 3 exponent form, 4 decimal with at most
// CurrencyDecimals decimals. A sign may only start the integer part or the exponent;
// each part keeps at most 30 digits. Length and Decimals are set for classes 1 to 4
// (Decimals left alone for class 1).
int ScanNumberText(const AnsiString& Text, int& Decimals, int& Length);
bool IsIntegerText(const AnsiString& Text);
bool IsNumberText(const AnsiString& Text);
// MaxDecimals -1: any count.
bool IsFloatText(const AnsiString& Text, int MaxDecimals);
bool IsIntegerTextWithin(const AnsiString& Text, int MaxDigits);
// Pads (or cuts) the decimals of a number text; -1 means no limit. False leaves Text alone.
bool PadDecimalsText(AnsiString& Text, int Decimals, int MaxLength);
bool PadToCurrencyDecimals(AnsiString& Text, int MaxDecimals, int MaxLength);

// ---- Dates (portable) -------------------------------------------------------------------

bool DateIsLeapYear(int Year);
// 0 for a month outside 1 to 12.
int DaysInMonthOf(int Year, int Month);
// Day, month, four-digit year (and the time with dkDateTime) in the current separators;
// the date 0 gives "". Always true.
bool DateToText(AnsiString& Text, TDateEditKind Kind, TDateTime Date);
// The digit runs of a typed date: day, month, year, hour, minute, second. True when the
// date part is a real date.
bool SplitDateNumbers(const AnsiString& Text, int (&Numbers)[6]);
// Rewrites a typed date in full form ("1.2.24" -> "01.02.2024"); false (Result unchanged)
// when it is no date, or with dkDateTime when the time is no time of day.
bool NormalizeDateText(const AnsiString& Text, AnsiString& Result, TDateEditKind Kind);
