// Number mode of the process: euro mode (decimal comma, thousands point, the euro sign)
// or Swiss mode (decimal point, apostrophe, "CHF", amounts rounded to 0.05), decided at
// start from "ALTEURO.INI" beside the program and switched per document by the main
// dialog through the same variables. Also the money format strings of grids and pages.
#pragma once

#include "platform/rtl/System.h"

class TCustomIniFile;

struct TQXAlterCurrencyInfo {
  bool RoundAlternative = false;     // round amounts of the alternative currency to 0.05
  bool NotForSingleAmounts = false;  // ... but not single amounts
  double ExchangeRate = 0;
  AnsiString AlternativeCurrencyText;
};

struct TQXCurrencySetup {
  bool AltCurrencyDisplay = false;  // amount columns show no currency text
  TQXAlterCurrencyInfo AlterCurrency;
  bool SingleAmountsExempt = false;  // Swiss mode: single amounts are not rounded to 0.05
};

extern bool SwissMode;
// 0: 2 decimals, 1: 3 decimals, 4: 4 decimals.
extern Integer DecimalsMode;
// The euro currency text; built in: a blank and the euro sign.
extern AnsiString CurrencySignText;
// The currency text behind amounts in the position grid.
extern AnsiString SecondCurrencyText;
extern TQXCurrencySetup CurrencySetup;

Integer AmountDecimals();
AnsiString AmountFormatShort();
AnsiString AmountFormatLong();
AnsiString AmountFormatLong2();
// Put in front of a format to turn thousands separators on.
AnsiString ThousandsFormatPrefix();
AnsiString CurrencySign();

// Read "ALTEURO.INI" in the folder given to Initialize. A missing or unreadable file
// keeps what was set so far.
void LoadCurrencySigns();
void LoadCountrySettings();
// The same from an INI object the caller holds.
void LoadCurrencySigns(TCustomIniFile* Ini);
void LoadCountrySettings(TCustomIniFile* Ini);

namespace UQXCurrencySetup {
// The file the loaders read.
extern const char* const IniFileName;  // "ALTEURO.INI"
// Full name of the file that LoadCurrencySigns and LoadCountrySettings read.
AnsiString IniFilePath();
// Unit start: euro mode with the built-in texts, the process's number and currency
// settings, then the mode from "ALTEURO.INI" in ProgramFolder (the folder of the
// executable; empty: the current folder).
void Initialize(const AnsiString& ProgramFolder);
void Finalize();
}  // namespace UQXCurrencySetup
