/*
 * Text and stream helpers, and a string list that looks up name/value lines by a separator of its
 * own. The list hands that separator on to the inherited list whenever it is set or assigned, and
 * IndexOfName is the search that GetValue and SetValue build on. The free routines keep no state
 * between calls.
 */
#include "core/Ustrutils.h"

#include <cmath>

// ---- TStringListEx ----------------------------------------------------------------------

AnsiString TStringListEx::ClassName() const { return "TStringListEx"; }

void TStringListEx::Assign(TPersistent* Source) {
  TStringList::Assign(Source);
  if (auto* source = dynamic_cast<TStringListEx*>(Source)) {
    separator_ = source->separator_;
    separatorDefined_ = source->separatorDefined_;
  }
  // The inherited Assign also takes a plain list's separator; the inherited name/value
  // routines keep following this list's own.
  TStrings::SetNameValueSeparator(separator_);
}

// Until a separator is set, the first read settles on '=' and marks it as defined, hence the
// mutable fields.
char TStringListEx::GetNameValueSeparator() const {
  if (!separatorDefined_) {
    separator_ = '=';
    separatorDefined_ = true;
  }
  return separator_;
}

void TStringListEx::SetNameValueSeparator(char C) {
  separator_ = C;
  separatorDefined_ = true;
  // The inherited name/value routines follow the same separator.
  TStrings::SetNameValueSeparator(C);
}

AnsiString TStringListEx::ExtractName(const AnsiString& Text) const {
  size_t p = Text.find(GetNameValueSeparator());
  return p == AnsiString::npos ? AnsiString() : Text.substr(0, p);
}

int TStringListEx::IndexOfName(const AnsiString& Name) const {
  const char sep = GetNameValueSeparator();
  for (int i = 0; i < Count(); ++i) {
    const AnsiString line = Strings(i);
    size_t p = line.find(sep);
    if (p != AnsiString::npos && CompareNames(line.substr(0, p), Name) == 0) return i;
  }
  return -1;
}

AnsiString TStringListEx::GetValue(const AnsiString& Name) const {
  int i = IndexOfName(Name);
  if (i < 0) return AnsiString();
  const AnsiString line = Strings(i);
  // Cuts by the length of Name, not at the separator found, and so relies on a matching name being
  // as long: "abc=12" loses 3 + 1 characters and leaves "12".
  return line.size() > Name.size() ? line.substr(Name.size() + 1) : AnsiString();
}

void TStringListEx::SetValue(const AnsiString& Name, const AnsiString& Value) {
  int i = IndexOfName(Name);
  // GetValue answers a missing line and an empty value alike. With duplicate names only the first
  // line goes, and the next one then answers for the name.
  if (Value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  const AnsiString line = Name + GetNameValueSeparator() + Value;
  if (i >= 0)
    SetStrings(i, line);
  else
    Add(line);
}

AnsiString TStringListEx::ValueFromIndex(int Index) const {
  if (Index < 0) return AnsiString();
  const AnsiString line = Strings(Index);
  size_t p = line.find('=');
  size_t nameLength = p == AnsiString::npos ? 0 : p;
  return nameLength + 1 < line.size() ? line.substr(nameLength + 1) : AnsiString();
}

void TStringListEx::CustomSort(const TStringListSortCompare& Compare) {
  // QuickSort compares before it tests its bounds, so an empty list must not reach it: Compare
  // would get the index -1.
  if (Sorted() || Count() < 2) return;
  // One change for the whole sort: the update state announces it before the first
  // exchange and reports it after the last, the exchanges themselves stay silent.
  BeginUpdate();
  try {
    QuickSort(0, Count() - 1, Compare);
  } catch (...) {
    // A Compare that throws must not leave the list in its update state; the lines may then be
    // partly sorted.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Splits L..R, both inclusive, around a pivot line, recurses into the left part and loops on with
// the right one. Lines c, a, b: p = 1 (a); c and a change places and p follows to 0; the next
// round, from index 1, exchanges c and b. Equal lines may change their order.
void TStringListEx::QuickSort(int L, int R, const TStringListSortCompare& Compare) {
  int i;
  do {
    i = L;
    int j = R;
    int p = (L + R) >> 1;
    do {
      while (Compare(this, i, p) < 0) ++i;
      while (Compare(this, j, p) > 0) --j;
      if (i <= j) {
        if (i != j) Exchange(i, j);
        // The pivot travels with the line it was exchanged with.
        if (p == i)
          p = j;
        else if (p == j)
          p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    if (L < j) QuickSort(L, j, Compare);
    L = i;
  } while (i < R);
}

int TStringListEx::CompareNames(const AnsiString& S1, const AnsiString& S2) const {
  return CaseSensitive() ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

// ---- Free routines ----------------------------------------------------------------------

TStringArray SplitText(const AnsiString& Delimiter, const AnsiString& Text, int MaxCount, int FixedCount) {
  TStringArray result;
  // The early returns come before FixedCount is applied, so an empty Text gives no parts even when
  // a fixed size is asked for.
  if (Text.empty() || MaxCount < 0) return result;
  if (Delimiter.empty()) {
    result.push_back(Text);
    return result;
  }
  // A NUL character ends the text.
  const AnsiString text = Text.substr(0, Text.find('\0'));
  size_t pos = 0;
  // A trailing delimiter adds no empty part, while a leading or doubled one does: ";a;;b;" gives
  // "", "a", "", "b".
  while (pos < text.size()) {
    if (MaxCount > 0 && static_cast<int>(result.size()) + 1 == MaxCount) {
      result.push_back(text.substr(pos));
      break;
    }
    size_t found = text.find(Delimiter, pos);
    if (found == AnsiString::npos) {
      result.push_back(text.substr(pos));
      break;
    }
    result.push_back(text.substr(pos, found - pos));
    pos = found + Delimiter.size();
  }
  if (FixedCount != 0) result.resize(FixedCount > 0 ? static_cast<size_t>(FixedCount) : 0);
  return result;
}

void ReplaceTextAllTo(const AnsiString& Text, const AnsiString& OldPattern, const AnsiString& NewPattern,
                      AnsiString& Result) {
  if (OldPattern.empty() || Text.size() < OldPattern.size()) {
    Result = Text;
    return;
  }
  // Built apart from Result, which may therefore be the same string as Text or a pattern. Inserted
  // text is not searched again: "aaa" with "aa" to "b" gives "ba".
  AnsiString out;
  out.reserve(Text.size());
  const size_t n = OldPattern.size();
  size_t i = 0;
  while (i < Text.size()) {
    bool match = i + n <= Text.size();
    for (size_t k = 0; match && k < n; ++k)
      match = AnsiUpperChar(static_cast<uint8_t>(Text[i + k])) ==
              AnsiUpperChar(static_cast<uint8_t>(OldPattern[k]));
    if (match) {
      out += NewPattern;
      i += n;
    } else {
      out += Text[i++];
    }
  }
  Result = std::move(out);
}

void ReplaceTextAll(AnsiString& Text, const AnsiString& OldPattern, const AnsiString& NewPattern) {
  AnsiString result;
  ReplaceTextAllTo(Text, OldPattern, NewPattern, result);
  Text = std::move(result);
}

Extended TextToFloatOrZero(const AnsiString& Text) {
  try {
    long double value = 0;
    if (TextToFloat(Text, value) && std::isfinite(value)) return value;
  } catch (const std::exception&) {
  }
  return 0;
}

bool IsTextOne(const AnsiString& Text) { return Text == "1"; }

// The margin keeps rounding remainders such as -0.0005 from counting as negative.
bool IsNegativeAmount(Extended Value) { return static_cast<double>(Value) < -0.001; }

AnsiString ShortenText(const AnsiString& Text, int MaxLen) {
  if (static_cast<int>(Text.size()) <= MaxLen) return Text;
  // "abcdef" with MaxLen 5 becomes "abc..". With MaxLen 2 or less only the dots remain.
  return Text.substr(0, MaxLen > 2 ? static_cast<size_t>(MaxLen - 2) : 0) + "..";
}

AnsiString CollapseBlanks(const AnsiString& Text) {
  AnsiString out;
  out.reserve(Text.size());
  for (char c : Text)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

int PosFrom(const AnsiString& SubText, const AnsiString& Text, int From) {
  if (SubText.empty()) return 0;
  // From counts from 1, find from 0; values below 1 search from the start. "a" in "banana" from 3
  // is found at index 3 and answered as 4.
  size_t start = From > 1 ? static_cast<size_t>(From - 1) : 0;
  if (start >= Text.size()) return 0;
  size_t p = Text.find(SubText, start);
  return p == AnsiString::npos ? 0 : static_cast<int>(p) + 1;
}

AnsiString TextBetween(const AnsiString& Text, const AnsiString& StartMarker, const AnsiString& EndMarker) {
  if (StartMarker.empty() || EndMarker.empty()) return AnsiString();
  size_t s = Text.find(StartMarker);
  if (s == AnsiString::npos) return AnsiString();
  // Searching behind the start marker lets both markers be the same text: "|x|" gives "x".
  s += StartMarker.size();
  size_t e = Text.find(EndMarker, s);
  if (e == AnsiString::npos) return AnsiString();
  return Text.substr(s, e - s);
}

Cardinal HashText(const AnsiString& Text) {
  Cardinal h = 0;
  for (char c : Text) {
    h = (h << 4) + static_cast<uint8_t>(c);
    Cardinal top = h & 0xF0000000u;
    if (top != 0) {
      // Folds the top four bits into bits 4 to 7 and then clears them, so the next shift loses
      // nothing.
      h ^= top >> 24;
      h &= ~top;
    }
  }
  return h;
}

void CopyStreamData(TStream* Source, TStream* Dest, bool FromCurrent) {
  if (!FromCurrent) Source->SetPosition(0);
  const Int64 count = Source->Size() - Source->Position();
  // With nothing to copy, Dest keeps its content and its position.
  if (count <= 0) return;
  AnsiString buffer(static_cast<size_t>(count), '\0');
  Source->ReadBuffer(buffer.data(), static_cast<Integer>(count));
  Dest->SetPosition(0);
  Dest->WriteBuffer(buffer.data(), static_cast<Integer>(count));
  Dest->SetPosition(0);
  if (!FromCurrent) Source->SetPosition(0);
}
