/*
 * Copies the extra setup into the plain values the line builder works on, after giving a setup
 * without columns its defaults.
 */
#include "core/UAddressText.h"
#include "core/UAdressExtraSetup.h"

TSalutationSetup SalutationSetupOf(TAdressExtraSetup& Setup) {
  Setup.AddDefaults();
  TSalutationSetup result;
  for (int i = 0; i < Setup.Count(); ++i) {
    TColProp column;
    Setup.Get(i, column);
    // Column 0 thus gets field 0, which AddressField answers with an empty text.
    result.Columns.push_back({column.Caption, i});
  }
  TStringList* titles = Setup.NameColumnTitles();
  for (int i = 0; i < titles->Count(); ++i) result.NameColumnTitles.push_back(titles->Strings(i));
  result.PlainNameLines = Setup.PlainNameLines;
  result.SalutationMode = Setup.SalutationMode;
  return result;
}
