// Pointer lists and the owning object list.
#include <algorithm>

#include "platform/rtl/Classes.h"
#include "platform/rtl/ClassesShared.h"

using namespace classes_shared;

// ---- TList ------------------------------------------------------------------------------

TList::~TList() { Clear(); }
AnsiString TList::ClassName() const { return "TList"; }

void TList::Error(const AnsiString& Msg, int64_t Data) {
  throw EListError(Fill(Msg.c_str(), IntToStr(Data)));
}

const char* TList::ErrorText(TListErrorKind Kind) const {
  switch (Kind) {
    case leCapacity:
      return kListCapacityError;
    case leCount:
      return kListCountError;
    default:
      return kListIndexError;
  }
}

void TList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) Error(ErrorText(leIndex), Index);
}

int TList::Add(Pointer Item) {
  int index = Count();
  Insert(index, Item);
  return index;
}

void TList::Insert(int Index, Pointer Item) {
  if (Index < 0 || Index > Count()) Error(ErrorText(leIndex), Index);
  if (Count() == capacity_) Expand();
  items_.insert(items_.begin() + Index, Item);
  if (Item != nullptr) Notify(Item, lnAdded);
}

// The slot is gone before Notify runs, so a handler that looks at the list no longer finds it.
// Null slots go without a notice.
void TList::Delete(int Index) {
  CheckIndex(Index);
  Pointer item = items_[Index];
  items_.erase(items_.begin() + Index);
  if (item != nullptr) Notify(item, lnDeleted);
}

int TList::Remove(Pointer Item) {
  int index = IndexOf(Item);
  if (index >= 0) Delete(index);
  return index;
}

// Sends lnExtracted, not lnDeleted, so an owning list lets go of the object without freeing it and
// the caller takes it over.
Pointer TList::Extract(Pointer Item) {
  int index = IndexOf(Item);
  if (index < 0) return nullptr;
  Pointer item = items_[index];
  items_.erase(items_.begin() + index);
  Notify(item, lnExtracted);
  return item;
}

int TList::IndexOf(Pointer Item) const {
  auto it = std::find(items_.begin(), items_.end(), Item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

Pointer TList::Items(int Index) const {
  CheckIndex(Index);
  return items_[Index];
}

void TList::SetItems(int Index, Pointer Item) {
  CheckIndex(Index);
  Pointer old = items_[Index];
  // Storing the same pointer again must not send lnDeleted: an owning list would free the object
  // it still holds.
  if (old == Item) return;
  items_[Index] = Item;
  if (old != nullptr) Notify(old, lnDeleted);
  if (Item != nullptr) Notify(Item, lnAdded);
}

// Growing pads with null and sends no notices; shrinking goes through Delete from the back, so an
// owning list frees what is cut off.
void TList::SetCount(int NewCount) {
  if (NewCount < 0) Error(ErrorText(leCount), NewCount);
  if (NewCount > capacity_) SetCapacity(NewCount);
  if (NewCount > Count())
    items_.resize(NewCount, nullptr);
  else
    while (Count() > NewCount) Delete(Count() - 1);
}

// capacity_ is the list's own figure: it can be lowered as far as Count(), while reserve never
// gives memory back.
void TList::SetCapacity(int NewCapacity) {
  if (NewCapacity < Count()) Error(ErrorText(leCapacity), NewCapacity);
  capacity_ = NewCapacity;
  items_.reserve(NewCapacity);
}

void TList::Clear() {
  // Delete one by one so that Notify hears of every item.
  while (!items_.empty()) Delete(Count() - 1);
  items_.shrink_to_fit();
  capacity_ = 0;
}

void TList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(items_[Index1], items_[Index2]);
}

// NewIndex is the place after the removal: Move(0, 2) on a, b, c, d gives b, c, a, d. No notice is
// sent, so an owning list frees nothing.
void TList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  Pointer item = items_[CurIndex];
  items_.erase(items_.begin() + CurIndex);
  items_.insert(items_.begin() + NewIndex, item);
}

// Works out the order as indexes and leaves items_ alone until the swap, so a Compare that throws
// leaves the list as it was.
void TList::Sort(const TListSortCompare& Compare) {
  std::vector<int> order =
      StableOrder(Count(), [&](int a, int b) { return Compare(items_[a], items_[b]) < 0; });
  std::vector<Pointer> sorted;
  sorted.reserve(items_.capacity());
  for (int i : order) sorted.push_back(items_[i]);
  items_.swap(sorted);
}

Pointer TList::First() const { return Items(0); }
Pointer TList::Last() const { return Items(Count() - 1); }

void TList::Pack() { items_.erase(std::remove(items_.begin(), items_.end(), nullptr), items_.end()); }

TList* TList::Expand() {
  if (Count() == capacity_) {
    // From empty the capacity runs 4, 8, 12, 28, 44, 60, 76, 95: steps of 4, then of 16, and above
    // 64 a quarter of the current figure.
    int delta = capacity_ > 64 ? capacity_ / 4 : (capacity_ > 8 ? 16 : 4);
    SetCapacity(capacity_ + delta);
  }
  return this;
}

void TList::Notify(Pointer, TListNotification) {}

// ---- TObjectList --------------------------------------------------------------------------

namespace Contnrs {

// Clear has to run here: in the TList destructor Notify no longer dispatches to this class, and
// the owned objects would not be freed.
TObjectList::~TObjectList() { Clear(); }
AnsiString TObjectList::ClassName() const { return "TObjectList"; }

void TObjectList::Notify(Pointer Ptr, TListNotification Action) {
  if (ownsObjects_ && Action == lnDeleted) delete static_cast<TObject*>(Ptr);
  TList::Notify(Ptr, Action);
}

}  // namespace Contnrs
