// String lists: texts, names and values, delimited texts, sorting.
#include <algorithm>
#include <iterator>
#include <limits>

#include "platform/rtl/Classes.h"
#include "platform/rtl/ClassesShared.h"

using namespace classes_shared;

namespace {

// The unsigned parameter matters: byte 0xE4 counts as 228 here, while as a signed char it would be
// -28 and pass for a blank.
bool IsBlank(unsigned char c) { return c <= ' '; }

}  // namespace

// ---- TStrings ---------------------------------------------------------------------------

AnsiString TStrings::ClassName() const { return "TStrings"; }

void TStrings::Error(const AnsiString& Msg, int64_t Data) {
  throw EStringListError(Fill(Msg.c_str(), IntToStr(Data)));
}

int TStrings::Add(const AnsiString& S) {
  int index = GetCount();
  Insert(index, S);
  return index;
}

int TStrings::AddObject(const AnsiString& S, TObject* AObject) {
  int index = Add(S);
  PutObject(index, AObject);
  return index;
}

void TStrings::AddStrings(TStrings* Strings) {
  BeginUpdate();
  try {
    // The count is taken once, so adding a list to itself doubles it.
    for (int i = 0, n = Strings->Count(); i < n; ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::InsertObject(int Index, const AnsiString& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

void TStrings::Exchange(int Index1, int Index2) {
  BeginUpdate();
  try {
    AnsiString s = Get(Index1);
    TObject* o = GetObject(Index1);
    Put(Index1, Get(Index2));
    PutObject(Index1, GetObject(Index2));
    Put(Index2, s);
    PutObject(Index2, o);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  // Checked before anything is deleted, so a bad target does not lose the line. NewIndex counts in
  // the list without the moved line: Move(0, 2) turns A B C D into B C A D.
  if (NewIndex < 0 || NewIndex >= GetCount()) Error(kListIndexError, NewIndex);
  BeginUpdate();
  try {
    AnsiString s = Get(CurIndex);
    TObject* o = GetObject(CurIndex);
    Delete(CurIndex);
    InsertObject(NewIndex, s, o);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

int TStrings::IndexOf(const AnsiString& S) const {
  for (int i = 0; i < GetCount(); ++i)
    if (CompareStrings(Get(i), S) == 0) return i;
  return -1;
}

int TStrings::IndexOfName(const AnsiString& Name) const {
  for (int i = 0; i < GetCount(); ++i) {
    AnsiString s = Get(i);
    // Only the first separator counts: with '=' the line a=b=c has the name a. Lines without a
    // separator have no name and never match, and of equal names the first is found.
    size_t p = s.find(nameValueSeparator_);
    if (p != AnsiString::npos && CompareStrings(s.substr(0, p), Name) == 0) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

// Compares texts exactly, not through CompareStrings, so case matters even where IndexOf ignores
// it. Objects are not compared.
bool TStrings::Equals(TStrings* Strings) const {
  if (Strings == nullptr || Strings->GetCount() != GetCount()) return false;
  for (int i = 0; i < GetCount(); ++i)
    if (Get(i) != Strings->Get(i)) return false;
  return true;
}

void TStrings::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TStrings*>(Source);
  if (source == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  if (source == this) return;
  BeginUpdate();
  try {
    Clear();
    delimiter_ = source->delimiter_;
    quoteChar_ = source->quoteChar_;
    nameValueSeparator_ = source->nameValueSeparator_;
    strictDelimiter_ = source->strictDelimiter_;
    // AddStrings opens an update within this one, and only the outer EndUpdate can bring the count
    // back to zero, so the lines are not reported one by one. A sorted target puts them in its own
    // order.
    AddStrings(source);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

AnsiString TStrings::Text() const {
  AnsiString r;
  for (int i = 0; i < GetCount(); ++i) {
    r += Get(i);
    r += "\r\n";
  }
  return r;
}

// Takes CR, LF and CR LF as one line end each. A break at the very end adds no empty line, so a CR
// LF CR LF b CR LF gives a, an empty line and b. What Text returns reads back as the same lines if
// none of them holds a break itself.
void TStrings::SetText(const AnsiString& Value) {
  BeginUpdate();
  try {
    Clear();
    size_t p = 0, n = Value.size();
    while (p < n) {
      size_t start = p;
      while (p < n && Value[p] != '\r' && Value[p] != '\n') ++p;
      Add(Value.substr(start, p - start));
      if (p < n && Value[p] == '\r') ++p;
      if (p < n && Value[p] == '\n') ++p;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

AnsiString TStrings::DelimitedWith(char delimiter, char quote, bool strict) const {
  int count = GetCount();
  // A list of one empty line would otherwise give the same text as an empty list; the pair of
  // quotes reads back as one empty field.
  if (count == 1 && Get(0).empty()) return AnsiString(2, quote);
  AnsiString r;
  for (int i = 0; i < count; ++i) {
    AnsiString s = Get(i);
    bool needsQuotes = false;
    for (unsigned char c : s) {
      if (c == static_cast<unsigned char>(quote) || c == static_cast<unsigned char>(delimiter) ||
          (!strict && IsBlank(c))) {
        needsQuotes = true;
        break;
      }
    }
    // Quotes go around the field and each quote inside it is doubled, which SetDelimitedWith
    // undoes. As comma text, the two lines a b and c"d become "a b","c""d".
    if (needsQuotes) {
      AnsiString q(1, quote);
      for (char c : s) {
        q += c;
        if (c == quote) q += c;
      }
      q += quote;
      s = q;
    }
    if (i > 0) r += delimiter;
    r += s;
  }
  return r;
}

// Splits the value at the delimiter and, unless strict, at blanks too: with a comma, a b,c gives
// a, b and c, but in strict mode a b and c. Each round of the loop reads one field and then the
// delimiter behind it. An empty value just clears the list.
void TStrings::SetDelimitedWith(const AnsiString& value, char delimiter, char quote, bool strict) {
  BeginUpdate();
  try {
    Clear();
    size_t p = 0, n = value.size();
    auto at = [&](size_t i) -> unsigned char { return static_cast<unsigned char>(value[i]); };
    auto skipBlanks = [&] {
      // A blank that is itself the delimiter, such as a tab, must stay, or the empty fields
      // between two of them would be lost.
      if (!strict)
        while (p < n && IsBlank(at(p)) && value[p] != delimiter) ++p;
    };
    skipBlanks();
    while (p < n) {
      AnsiString s;
      if (value[p] == quote) {
        // A quoted field: a doubled quote stands for one, the field ends at a single one.
        ++p;
        while (p < n) {
          if (value[p] == quote) {
            if (p + 1 < n && value[p + 1] == quote) {
              s += quote;
              p += 2;
              continue;
            }
            ++p;
            break;
          }
          s += value[p++];
        }
      } else {
        // A quote inside an unquoted field is an ordinary character; it opens a quoted field only
        // where a field begins.
        size_t start = p;
        while (p < n && value[p] != delimiter && (strict || !IsBlank(at(p)))) ++p;
        s = value.substr(start, p - start);
      }
      Add(s);
      skipBlanks();
      if (p < n && value[p] == delimiter) {
        // A delimiter at the very end stands for a last, empty field.
        if (p + 1 == n) Add(AnsiString());
        ++p;
        skipBlanks();
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

AnsiString TStrings::CommaText() const { return DelimitedWith(',', '"', false); }
void TStrings::SetCommaText(const AnsiString& Value) { SetDelimitedWith(Value, ',', '"', false); }
AnsiString TStrings::DelimitedText() const { return DelimitedWith(delimiter_, quoteChar_, strictDelimiter_); }
void TStrings::SetDelimitedText(const AnsiString& Value) {
  SetDelimitedWith(Value, delimiter_, quoteChar_, strictDelimiter_);
}

AnsiString TStrings::Names(int Index) const {
  AnsiString s = Get(Index);
  size_t p = s.find(nameValueSeparator_);
  return p == AnsiString::npos ? AnsiString() : s.substr(0, p);
}

AnsiString TStrings::Values(const AnsiString& Name) const {
  int i = IndexOfName(Name);
  return i >= 0 ? ValueFromIndex(i) : AnsiString();
}

// An empty Value deletes the first line of that name. Any other Value replaces that line, or adds
// one if the name is absent.
void TStrings::SetValues(const AnsiString& Name, const AnsiString& Value) {
  int i = IndexOfName(Name);
  if (!Value.empty()) {
    AnsiString line = Name + nameValueSeparator_ + Value;
    if (i < 0)
      Add(line);
    else
      Put(i, line);
  } else if (i >= 0) {
    Delete(i);
  }
}

// Cuts at the first separator only, so with '=' the line a=b=c has the value b=c. A negative
// Index, as IndexOfName gives for no match, yields an empty string instead of an error.
AnsiString TStrings::ValueFromIndex(int Index) const {
  if (Index < 0) return AnsiString();
  AnsiString s = Get(Index);
  size_t p = s.find(nameValueSeparator_);
  return p == AnsiString::npos ? AnsiString() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(int Index, const AnsiString& Value) {
  if (!Value.empty()) {
    if (Index < 0) Index = Add(AnsiString());
    Put(Index, Names(Index) + nameValueSeparator_ + Value);
  } else if (Index >= 0) {
    Delete(Index);
  }
}

void TStrings::BeginUpdate() {
  // Called while the count is still zero, because TStringList::Changing stays silent once an
  // update is open. EndUpdate lowers the count first for the same reason, so that Changed is let
  // through. Nested pairs do not call SetUpdateState again.
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TStrings::EndUpdate() {
  if (updateCount_ == 0) return;
  --updateCount_;
  if (updateCount_ == 0) SetUpdateState(false);
}

void TStrings::LoadFromStream(TStream* Stream) {
  // Reads from the current position to the end. The bytes are fetched completely before SetText
  // clears the list, so a failed read leaves the old lines.
  Int64 left = Stream->Size() - Stream->Position();
  AnsiString bytes;
  if (left > 0) {
    bytes.resize(static_cast<size_t>(left));
    char* p = bytes.data();
    while (left > 0) {
      Integer n = static_cast<Integer>(std::min<Int64>(left, std::numeric_limits<Integer>::max()));
      Stream->ReadBuffer(p, n);
      p += n;
      left -= n;
    }
  }
  SetText(bytes);
}

void TStrings::SaveToStream(TStream* Stream) const {
  AnsiString bytes = Text();
  const char* p = bytes.data();
  for (size_t left = bytes.size(); left > 0;) {
    Integer n = static_cast<Integer>(std::min<size_t>(left, std::numeric_limits<Integer>::max()));
    Stream->WriteBuffer(p, n);
    p += n;
    left -= n;
  }
}

void TStrings::LoadFromFile(const AnsiString& FileName) { SetText(ClassesLoadFile(FileName)); }
void TStrings::SaveToFile(const AnsiString& FileName) const { ClassesSaveFile(FileName, Text()); }

TObject* TStrings::GetObject(int) const { return nullptr; }

void TStrings::Put(int Index, const AnsiString& S) {
  // The object is fetched first, since Delete takes it away with the line.
  TObject* o = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, o);
}

void TStrings::PutObject(int, TObject*) {}
void TStrings::SetUpdateState(bool) {}

int TStrings::CompareStrings(const AnsiString& S1, const AnsiString& S2) const {
  return AnsiCompareText(S1, S2);
}

// ---- TStringList ------------------------------------------------------------------------

TStringList::~TStringList() {
  // The handlers are dropped first, so nothing that happens while the owned objects are deleted
  // can call them.
  OnChange = nullptr;
  OnChanging = nullptr;
  if (ownsObjects_)
    for (Item& item : items_) delete item.obj;
}

AnsiString TStringList::ClassName() const { return "TStringList"; }

void TStringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= GetCount()) Error(kListIndexError, Index);
}

int TStringList::Add(const AnsiString& S) { return AddObject(S, nullptr); }

int TStringList::AddObject(const AnsiString& S, TObject* AObject) {
  // The end is the place in an unsorted list, where duplicates_ is not looked at. In a sorted list
  // Find overwrites it, also when the text is absent, with the place that keeps the order. With
  // dupAccept the new line goes before its equals: adding c to a, c, c gives index 1.
  int index = GetCount();
  if (sorted_ && Find(S, index)) {
    switch (duplicates_) {
      case dupIgnore:
        return index;
      case dupError:
        throw EStringListError(kDuplicateString);
      case dupAccept:
        break;
    }
  }
  InsertItem(index, S, AObject);
  return index;
}

void TStringList::Insert(int Index, const AnsiString& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int Index, const AnsiString& S, TObject* AObject) {
  if (sorted_) throw EStringListError(kSortedListError);
  if (Index < 0 || Index > GetCount()) Error(kListIndexError, Index);
  InsertItem(Index, S, AObject);
}

void TStringList::InsertItem(int Index, const AnsiString& S, TObject* AObject) {
  Changing();
  items_.insert(items_.begin() + Index, Item{S, AObject});
  Changed();
}

void TStringList::Delete(int Index) {
  CheckIndex(Index);
  Changing();
  TObject* obj = items_[Index].obj;
  // The line leaves the list before its object is deleted, so the object's destructor no longer
  // finds it there. Clear empties the list first in the same way.
  items_.erase(items_.begin() + Index);
  if (ownsObjects_) delete obj;
  Changed();
}

void TStringList::Clear() {
  if (items_.empty()) return;
  Changing();
  std::vector<Item> old;
  old.swap(items_);
  if (ownsObjects_)
    for (Item& item : old) delete item.obj;
  Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  Changing();
  std::swap(items_[Index1], items_[Index2]);
  Changed();
}

void TStringList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  if (sorted_) throw EStringListError(kSortedListError);
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  Changing();
  // Moves the item within the vector instead of calling Delete, which would destroy an owned
  // object. Erasing first makes NewIndex count without the moved item, as in TStrings::Move.
  Item item = std::move(items_[CurIndex]);
  items_.erase(items_.begin() + CurIndex);
  items_.insert(items_.begin() + NewIndex, std::move(item));
  Changed();
}

int TStringList::IndexOf(const AnsiString& S) const {
  if (!sorted_) return TStrings::IndexOf(S);
  int index;
  return Find(S, index) ? index : -1;
}

// Binary search for the first line not below S; the list must be sorted by CompareStrings. In a,
// c, c, e a search for c gives true and 1, and one for d gives false and 3, the place to insert
// it.
bool TStringList::Find(const AnsiString& S, int& Index) const {
  int lo = 0, hi = GetCount();
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (CompareStrings(items_[mid].str, S) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  Index = lo;
  return lo < GetCount() && CompareStrings(items_[lo].str, S) == 0;
}

void TStringList::Sort() {
  CustomSort([](TStringList* list, int a, int b) {
    return list->CompareStrings(list->items_[a].str, list->items_[b].str);
  });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
  if (!sorted_) SortBy(Compare);
}

void TStringList::SortBy(const TStringListSortCompare& Compare) {
  if (GetCount() < 2) return;
  Changing();
  // The comparison reads the list by index, so the list stays as it is while the order is
  // worked out.
  std::vector<int> order = StableOrder(GetCount(), [&](int a, int b) { return Compare(this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(items_.capacity());
  // The order holds old positions, so its first entry names the item that now comes first. Lines
  // that compare equal keep their sequence.
  for (int i : order) sorted.push_back(std::move(items_[i]));
  items_.swap(sorted);
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (sorted_ == Value) return;
  // Must come before sorted_ is set, as CustomSort does nothing on a list marked sorted.
  if (Value) Sort();
  sorted_ = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (caseSensitive_ == Value) return;
  // Set before sorting, since CompareStrings reads it. SortBy is called directly because Sort
  // leaves a sorted list alone.
  caseSensitive_ = Value;
  // The order depends on the comparison: Find needs the list sorted by the new one.
  if (sorted_)
    SortBy([](TStringList* list, int a, int b) {
      return list->CompareStrings(list->items_[a].str, list->items_[b].str);
    });
}

void TStringList::SetCapacity(int NewCapacity) {
  if (NewCapacity < GetCount()) Error(kListCapacityError, NewCapacity);
  if (NewCapacity > Capacity())
    items_.reserve(NewCapacity);
  else {
    // A vector's reserve never shrinks it, so a smaller capacity needs a new vector, into which
    // the items are moved.
    std::vector<Item> copy;
    copy.reserve(NewCapacity);
    std::move(items_.begin(), items_.end(), std::back_inserter(copy));
    items_.swap(copy);
  }
}

AnsiString TStringList::Get(int Index) const {
  CheckIndex(Index);
  return items_[Index].str;
}

TObject* TStringList::GetObject(int Index) const {
  CheckIndex(Index);
  return items_[Index].obj;
}

void TStringList::Put(int Index, const AnsiString& S) {
  // A changed text might belong elsewhere in the order, so a line of a sorted list has to be
  // deleted and added anew.
  if (sorted_) throw EStringListError(kSortedListError);
  CheckIndex(Index);
  Changing();
  items_[Index].str = S;
  Changed();
}

void TStringList::PutObject(int Index, TObject* AObject) {
  CheckIndex(Index);
  Changing();
  items_[Index].obj = AObject;
  Changed();
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating)
    Changing();
  else
    Changed();
}

int TStringList::CompareStrings(const AnsiString& S1, const AnsiString& S2) const {
  return caseSensitive_ ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}
