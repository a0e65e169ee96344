// Small text and stream routines used everywhere, and the string list with name/value
// access that the program list and the dictionaries build on.
#pragma once

#include <vector>

#include "platform/rtl/Classes.h"

using TStringArray = std::vector<AnsiString>;

class TStringListEx : public TStringList {
 public:
  TStringListEx() = default;
  AnsiString ClassName() const override;

  // The platform's Assign; from another TStringListEx also the separator and whether it
  // was set.
  void Assign(TPersistent* Source) override;

  // The part of Text before the first separator; empty when there is none.
  AnsiString ExtractName(const AnsiString& Text) const;
  // First line whose name (before the first separator) equals Name by CompareNames; lines
  // without a separator are skipped. -1 when none.
  int IndexOfName(const AnsiString& Name) const;
  AnsiString GetValue(const AnsiString& Name) const;
  // A non-empty Value replaces or appends the line; an empty one deletes it.
  void SetValue(const AnsiString& Name, const AnsiString& Value);
  char GetNameValueSeparator() const;
  void SetNameValueSeparator(char C);
  // The text behind the name of the line, the name being the text before its first '='.
  AnsiString ValueFromIndex(int Index) const;

  // Sorts by Compare unless the list is Sorted or has fewer than 2 lines.
  void CustomSort(const TStringListSortCompare& Compare) override;
  void QuickSort(int L, int R, const TStringListSortCompare& Compare);
  // AnsiCompareStr when CaseSensitive, else AnsiCompareText.
  int CompareNames(const AnsiString& S1, const AnsiString& S2) const;

 private:
  mutable bool separatorDefined_ = false;
  mutable char separator_ = '=';
};

// The parts of Text between the occurrences of Delimiter (case-sensitive). MaxCount > 0
// lets part MaxCount take the rest; FixedCount != 0 pads or cuts the result to that size.
TStringArray SplitText(const AnsiString& Delimiter, const AnsiString& Text, int MaxCount = 0,
                       int FixedCount = 0);
// Replaces every occurrence of OldPattern, ignoring case by the Windows-1252 table.
void ReplaceTextAll(AnsiString& Text, const AnsiString& OldPattern, const AnsiString& NewPattern);
void ReplaceTextAllTo(const AnsiString& Text, const AnsiString& OldPattern, const AnsiString& NewPattern,
                      AnsiString& Result);
// The value of Text read with the current decimal separator; 0 when it is no number.
Extended TextToFloatOrZero(const AnsiString& Text);
// A boolean stored as text: "1".
bool IsTextOne(const AnsiString& Text);
// Below -0.001 (compared in double precision, as amounts are stored).
bool IsNegativeAmount(Extended Value);
// Text, or its first MaxLen-2 characters and ".." when it is longer than MaxLen.
AnsiString ShortenText(const AnsiString& Text, int MaxLen);
// Every run of blanks becomes one blank; other white space stays.
AnsiString CollapseBlanks(const AnsiString& Text);
// 1-based position of SubText in Text at or after character From; 0 when none.
int PosFrom(const AnsiString& SubText, const AnsiString& Text, int From);
// The text between the first StartMarker and the next EndMarker after it.
AnsiString TextBetween(const AnsiString& Text, const AnsiString& StartMarker, const AnsiString& EndMarker);
// The ELF (PJW) hash: a 28-bit value.
Cardinal HashText(const AnsiString& Text);
// Copies Source (all, or from its position when FromCurrent) over Dest from Dest's start;
// Dest ends at 0, and so does Source when all of it was copied. Dest is not truncated.
void CopyStreamData(TStream* Source, TStream* Dest, bool FromCurrent);

template <typename T>
void FreeAndNilObj(T*& Obj) {
  T* object = Obj;
  Obj = nullptr;
  delete object;
}

#ifdef _WIN32
// A fresh GUID as 36 characters without braces; EOSError when none can be made.
AnsiString NewGUIDText();
// HashText of a fresh GUID: a number for unique temporary names.
Cardinal NewGUIDHash();
// Dispatches the thread's window messages until Milliseconds have passed.
void PumpMessagesFor(Cardinal Milliseconds);

// Attempts and pause of the two retrying routines (100 and 100 ms); tests shorten them.
extern int StringListRetryAttempts;
extern Cardinal StringListRetryDelay;
// Writes List (every line followed by CR LF) over FileName, creating its folder; a read-only
// or hidden target is overwritten and keeps its attributes. The new content goes into a
// file beside the target first, so a failed attempt leaves the old file whole. Retries on
// failure and raises the last one.
void SaveStringListRetry(TStrings* List, const AnsiString& FileName);
// Loads List from FileName when the file exists (else List stays as it is); retries on
// failure and raises the last one.
void LoadStringListRetry(TStrings* List, const AnsiString& FileName);
#endif
