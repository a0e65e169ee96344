/*
 * Loads currency texts, separators and decimal places from an INI file into process-wide variables
 * and derives the amount formats from them. Initialize sets the folder and the defaults and then
 * runs both loaders in a fixed order. The loaders swallow standard exceptions, so whatever was set
 * before a failure stays in force.
 */
#include "core/UQXCurrencySetup.h"

#include <memory>

#include "core/FastIniFile.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/SysUtils.h"

bool SwissMode = false;
Integer DecimalsMode = 0;
AnsiString CurrencySignText = " \x80";
AnsiString SecondCurrencyText;
TQXCurrencySetup CurrencySetup;

namespace {

// Empty until Initialize sets it; IniFilePath then answers the bare file name.
AnsiString iniFolder;

// Any non-zero number counts as set, so 2 reads as true.
bool ReadFlag(TCustomIniFile* ini, const AnsiString& section, const AnsiString& ident, bool def) {
  return ini->ReadInteger(section, ident, def ? 1 : 0) != 0;
}

AnsiString WithLeadingBlank(const AnsiString& text) {
  if (!text.empty() && text[0] == ' ') return text;
  return " " + text;
}

// Runs a loader on the file; a missing file reads as empty, an unreadable one is ignored.
template <typename Loader>
void WithIniFile(Loader load) {
  try {
    std::unique_ptr<TFastIniFile> ini(new TFastIniFile(UQXCurrencySetup::IniFilePath()));
    load(ini.get());
  } catch (const std::exception&) {
  }
}

}  // namespace

// DecimalsMode is a code and not a count: 1 means three decimals, 4 means four and anything else
// two. The format functions below must follow the same mapping.
Integer AmountDecimals() {
  switch (DecimalsMode) {
    case 1: return 3;
    case 4: return 4;
    default: return 2;
  }
}

AnsiString AmountFormatShort() {
  switch (DecimalsMode) {
    case 1: return "#######.000";
    case 4: return "#######.0000";
    default: return "#######.00";
  }
}

// As a FormatFloat mask, the 0 before the point keeps a leading zero: 0.5 shows as 0.50, where the
// short format gives .50.
AnsiString AmountFormatLong() {
  switch (DecimalsMode) {
    case 1: return "#############0.000";
    case 4: return "#############0.0000";
    default: return AmountFormatLong2();
  }
}

AnsiString AmountFormatLong2() { return "#############0.00"; }

AnsiString ThousandsFormatPrefix() { return ","; }

AnsiString CurrencySign() { return CurrencySignText; }

void LoadCurrencySigns(TCustomIniFile* Ini) {
  CurrencyString = CurrencySignText;
  SecondCurrencyText = CurrencySignText;
  try {
    AnsiString euro = Ini->ReadString("EUCHAR", "VALUE", "");
    if (!euro.empty()) {
      CurrencySignText = euro;
      CurrencyString = euro;
      SecondCurrencyText = euro;
    }
    if (ReadFlag(Ini, "EUCHAR", "NULL", false)) {
      CurrencySignText.clear();
      CurrencyString.clear();
      SecondCurrencyText.clear();
    }
    // CurrencySignText is left alone in the Swiss case: CurrencySign() still answers the EUCHAR
    // text while the other two carry the CH-CHAR text or " CHF".
    if (!ReadFlag(Ini, "COUNTRY", "EURO", true)) {
      AnsiString swiss = Ini->ReadString("CH-CHAR", "VALUE", "");
      if (swiss.empty()) swiss = " CHF";
      CurrencyString = swiss;
      SecondCurrencyText = swiss;
    } else {
      CurrencyString = CurrencySignText;
      SecondCurrencyText = CurrencySignText;
    }
    // "Fr." becomes " Fr." here. Texts emptied by the NULL flag end as a single blank, while
    // CurrencySignText stays empty.
    CurrencyString = WithLeadingBlank(CurrencyString);
    SecondCurrencyText = WithLeadingBlank(SecondCurrencyText);
  } catch (const std::exception&) {
  }
}

void LoadCountrySettings(TCustomIniFile* Ini) {
  try {
    if (!ReadFlag(Ini, "COUNTRY", "EURO", true)) {
      DecimalSeparator = '.';
      ThousandSeparator = '\'';
      SwissMode = true;
    } else {
      DecimalSeparator = ',';
      ThousandSeparator = '.';
      SwissMode = false;
    }
    CurrencySetup.SingleAmountsExempt = ReadFlag(Ini, "COUNTRY", "EINZELNOT5RAPPEN", false);
    Integer mode = Ini->ReadInteger("COUNTRY", "NACHKOMMA3", 0);
    // A value such as 3 is not accepted and falls back to 0, which means two decimals.
    DecimalsMode = (mode == 1 || mode == 4) ? mode : 0;
  } catch (const std::exception&) {
  }
}

void LoadCurrencySigns() {
  WithIniFile([](TCustomIniFile* ini) { LoadCurrencySigns(ini); });
}

void LoadCountrySettings() {
  WithIniFile([](TCustomIniFile* ini) { LoadCountrySettings(ini); });
}

namespace UQXCurrencySetup {

const char* const IniFileName = "ALTEURO.INI";

AnsiString IniFilePath() {
  if (iniFolder.empty()) return IniFileName;
  char last = iniFolder.back();
  // A folder given with '/' (the native test build) keeps it.
  if (last == PathDelim || last == '/') return iniFolder + IniFileName;
  return iniFolder + PathDelim + IniFileName;
}

void Initialize(const AnsiString& ProgramFolder) {
  iniFolder = ProgramFolder;
  SwissMode = false;
  DecimalsMode = 0;
  // Must be set before LoadCurrencySigns, which starts from this text; otherwise the sign of an
  // earlier load would remain when the file names none.
  CurrencySignText = " \x80";
  SecondCurrencyText.clear();
  CurrencySetup = TQXCurrencySetup();
  LoadCurrencySigns();
  CurrencyFormat = 1;  // amount, then the currency text
  NegCurrFormat = 5;   // minus sign, amount, currency text
  ThousandSeparator = '.';
  DecimalSeparator = ',';
  CurrencyDecimals = 2;
  DateSeparator = '.';
  // Runs after the separators above are set, so that the country's choice wins: with EURO=0 they
  // end as '.' for decimals and an apostrophe for thousands.
  LoadCountrySettings();
  // The format settings of this runtime never follow the machine's regional settings, so
  // there is no take-over of later changes to switch off.
}

void Finalize() {
  CurrencySignText.clear();
  SecondCurrencyText.clear();
}

}  // namespace UQXCurrencySetup
