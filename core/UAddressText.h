// The text side of the address grid: an address text turned into rows of fields, the name
// of an address row and the salutation lines built from it. No window is involved; the
// grid only stores the rows these functions give.
#pragma once

#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/System.h"

// One record of an address text: its fields in order, %-escapes already decoded.
using TAddressRecord = std::vector<AnsiString>;

// A column of the address grid as the line builder sees it: its title and the number of
// the field it shows (1 for the first field of a record; 0 or less shows no field).
struct TAddressColumn {
  AnsiString Title;
  int FieldNumber = 0;
};

// The values of the address extra setup the line builder needs.
struct TSalutationSetup {
  // The grid's columns in order; column 0 is the row-state column and never a name.
  std::vector<TAddressColumn> Columns;
  // When not empty: the titles of the columns that make the name, in this order.
  std::vector<AnsiString> NameColumnTitles;
  // The line is the name and a comma, whatever the templates say.
  bool PlainNameLines = false;
  // 0 the whole name, 1 the word at the prefix's index (the first word without prefix),
  // 2 the last word; a known prefix ("von", "Dr.", ...) goes in front.
  int SalutationMode = 0;
};

// The "@|@" form: records end at CR LF, fields at "@|@". Turned into comma-separated
// lines with every field quoted; a final CR LF makes no empty record.
AnsiString ConvertAtBarText(const AnsiString& Text);

// Reads an address text (comma-separated, or the "@|@" form when it contains "@|@") into
// records; a last record without line end counts.
std::vector<TAddressRecord> ReadAddressText(const AnsiString& Text);

// The field a column with that number shows; empty when the record is shorter.
AnsiString AddressField(const TAddressRecord& Record, int FieldNumber);

// Whether a column title names a name column ("Nachname", "Vorname", "Anrede", ...).
bool IsNameColumnTitle(const AnsiString& Title);

// The name of a record: the name columns' texts joined with blanks, trimmed, "hr." and
// "fr." taken away at the start of words, commas removed. Empty when there is no name.
AnsiString AddressName(const TSalutationSetup& Setup, const TAddressRecord& Record);

// The name as it follows a salutation, by the setup's mode.
AnsiString FormattedName(const AnsiString& Name, int SalutationMode);

// Clears Lines (when given). Without Templates: False. Otherwise builds for every record
// of AddressText one line per template ("Sehr geehrter Herr Müller,"), or the plain name
// line. Without Lines: True once a line exists. With Lines: every new line is added, and
// the answer is False.
bool BuildSalutationLines(const AnsiString& AddressText, TStrings* Lines, const TStrings* Templates,
                          const TSalutationSetup& Setup);

#ifdef _WIN32
class TAdressExtraSetup;
// The line builder's view of the address extra setup: its columns (its default columns when
// it has none; column i shows field i), its name-column titles, switch and mode.
TSalutationSetup SalutationSetupOf(TAdressExtraSetup& Setup);
#endif
