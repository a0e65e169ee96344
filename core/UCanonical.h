// The canonical setup (six texts per client in "canonical\canonicalsetup.ini" below the
// client root, taken over once from "Okavi.INI" beside the program), month arithmetic on
// dates and the placeholders of dates and addresses offered to text templates.
#pragma once

#include "platform/rtl/Classes.h"

// ---- Canonical setup ----------------------------------------------------------------------

class TCanonical : public TObject {
 public:
  static constexpr int SectionCount = 2;
  static constexpr int KeyCount = 3;

  TCanonical() = default;
  AnsiString ClassName() const override { return "TCanonical"; }

  // Sections 0 and 1, keys 0 to 2; out of range raises ERangeError.
  const AnsiString& Values(int Section, int Key) const;
  void SetValues(int Section, int Key, const AnsiString& Value);

  // Loading reads the client file; when it does not exist yet, the values of "Okavi.INI"
  // beside the program are copied into it first (a file is only made when one of them is
  // not empty). Saving writes the six texts into the client file. Every failure raises;
  // what was read before it stays, and a failed read writes nothing.
  void LoadOrSave(bool Save);
  // LoadOrSave(false) that never raises: the start-up goes on without the setup.
  void Load();

 private:
  AnsiString values_[SectionCount][KeyCount];
};

// ClientRootFolder followed by "canonical\canonicalsetup.ini".
AnsiString ClientRootIniPath();
// The legacy file the setup is taken over from: "Okavi.INI" in the program's folder.
AnsiString LegacyCanonicalIniPath();

// The process-wide setup, loaded at start-up (nullptr outside it).
extern TCanonical* Canonical;

namespace UCanonical {
// Makes and loads the process-wide setup; nothing it meets stops the program.
void Initialize();
void Finalize();
}  // namespace UCanonical

// ---- Dates ---------------------------------------------------------------------------------

// Divisible by 4 and not by 100, or divisible by 400.
bool IsLeapYearEx(int Year);
Word YearOfDate(TDateTime D);
Word MonthOfDate(TDateTime D);
// D moved by the whole months of Months (the day clamped to the target month), then by the
// fraction of Months times 30 days; the time of day of D is kept.
TDateTime AddMonthsEx(double Months, TDateTime D);

// ---- Placeholders --------------------------------------------------------------------------

struct TPlaceholderItem {
  const char* Caption;      // what a list of placeholders shows; for addresses the field name
  const char* Placeholder;  // what a template holds, in brackets
};

// "[Datum]", "[AMonat]" ... "[Zeit]", in their menu order.
extern const TPlaceholderItem DatePlaceholders[11];
// The address fields ("Anrede" as "[Anrede]" ...): Caption holds the field name.
extern const TPlaceholderItem AddressPlaceholders[11];
// "[Liefer_Anrede1]" ... "[Liefer_Region]" with their captions.
extern const TPlaceholderItem DeliveryPlaceholders[9];
// "SUNDAY" to "SATURDAY" and "JANUARY" to "DECEMBER".
extern const char* const EnglishDayNames[7];
extern const char* const EnglishMonthNames[12];

// The text of a date placeholder for D (the current date and time when D is 0): dates as
// the process's short date format, times as its long time format, month names the German
// ones of the format settings. An unknown placeholder gives "".
AnsiString DatePlaceholderText(const AnsiString& Placeholder, TDateTime D);
// Text with every date placeholder replaced by its text for D.
AnsiString ReplaceDatePlaceholders(const AnsiString& Text, TDateTime D);
