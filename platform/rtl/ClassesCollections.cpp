// Collections and their items.
#include <algorithm>

#include "platform/rtl/Classes.h"
#include "platform/rtl/ClassesShared.h"

using namespace classes_shared;

// ---- TCollectionItem, TCollection ---------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* Collection) { SetCollection(Collection); }

// Takes the item off the collection's list, which is what lets the loops in Clear and the
// collection's destructor end: each delete of the last item shortens items_ by one.
TCollectionItem::~TCollectionItem() {
  if (collection_ != nullptr) collection_->RemoveItem(this);
}

AnsiString TCollectionItem::ClassName() const { return "TCollectionItem"; }

// Leaves collection_ to RemoveItem and InsertItem, so that pointer and list change together. An
// item that changes collections gets a new ID from the target.
void TCollectionItem::SetCollection(TCollection* Value) {
  if (collection_ == Value) return;
  if (collection_ != nullptr) collection_->RemoveItem(this);
  if (Value != nullptr) Value->InsertItem(this);
}

int TCollectionItem::Index() const {
  if (collection_ == nullptr) return -1;
  auto& list = collection_->items_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TCollectionItem::SetIndex(int Value) {
  if (collection_ == nullptr) return;
  int cur = Index();
  if (cur >= 0 && cur != Value) {
    collection_->MoveItem(this, Value);
    Changed(true);
  }
}

AnsiString TCollectionItem::DisplayName() const { return ClassName(); }
void TCollectionItem::SetDisplayName(const AnsiString&) { Changed(false); }
TPersistent* TCollectionItem::GetOwner() const { return collection_; }

// While an update is open the report is dropped, not queued; the closing EndUpdate makes up for it
// with Update(nullptr).
void TCollectionItem::Changed(bool AllItems) {
  if (collection_ != nullptr && collection_->updateCount_ == 0)
    collection_->Update(AllItems ? nullptr : this);
}

TCollection::TCollection(TCollectionItemClass ItemClass) : itemClass_(std::move(ItemClass)) {}

TCollection::~TCollection() {
  // No updates reach a half-destroyed collection.
  ++updateCount_;
  while (!items_.empty()) delete items_.back();
}

AnsiString TCollection::ClassName() const { return "TCollection"; }

TCollectionItem* TCollection::Add() {
  TCollectionItem* item = itemClass_(this);
  // A factory that builds the item without this collection still hands it over.
  if (item->collection_ != this) item->SetCollection(this);
  return item;
}

TCollectionItem* TCollection::Insert(int Index) {
  // Checked before Add, so a bad index creates no item. Index equal to Count() is allowed and
  // leaves the new item at the end.
  if (Index < 0 || Index > Count()) TList::Error(kListIndexError, Index);
  TCollectionItem* item = Add();
  item->SetIndex(Index);
  return item;
}

// Sends cnDeleting while the item is still listed; the item's destructor then calls RemoveItem,
// which sends cnExtracting. Clear sends only the second.
void TCollection::Delete(int Index) {
  TCollectionItem* item = Items(Index);
  Notify(item, cnDeleting);
  delete item;
}

void TCollection::Clear() {
  if (items_.empty()) return;
  BeginUpdate();
  try {
    while (!items_.empty()) delete items_.back();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TCollectionItem* TCollection::Items(int Index) const {
  if (Index < 0 || Index >= Count()) TList::Error(kListIndexError, Index);
  return items_[Index];
}

void TCollection::SetItems(int Index, TCollectionItem* Value) { Items(Index)->Assign(Value); }

TCollectionItem* TCollection::FindItemID(int ID) const {
  for (TCollectionItem* item : items_)
    if (item->id_ == ID) return item;
  return nullptr;
}

void TCollection::BeginUpdate() { ++updateCount_; }

// Calls may nest: after two BeginUpdate calls the first EndUpdate brings the count to 1 and
// Changed stays quiet, the second brings it to 0 and Update runs.
void TCollection::EndUpdate() {
  if (updateCount_ > 0) --updateCount_;
  Changed();
}

void TCollection::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TCollection*>(Source);
  if (source == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  // Clear below would empty the source before it is read.
  if (source == this) return;
  BeginUpdate();
  try {
    Clear();
    for (TCollectionItem* item : source->items_) Add()->Assign(item);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCollection::Update(TCollectionItem*) {}
void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::Changed() {
  if (updateCount_ == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* Item) {
  items_.push_back(Item);
  Item->collection_ = this;
  Item->id_ = nextID_++;
  // When the item's constructor leads here, its derived part isn't built yet, so a cnAdded handler
  // can rely only on the TCollectionItem part.
  Notify(Item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
  Notify(Item, cnExtracting);
  // From the back: clearing deletes the last item first, so a large collection is freed in
  // linear time.
  const auto it = std::find(items_.rbegin(), items_.rend(), Item);
  // The base() of a reverse iterator lies one element further on, so step first: for b in a, b, c,
  // next(it) is at a and its base() is b.
  if (it != items_.rend()) items_.erase(std::next(it).base());
  Item->collection_ = nullptr;
  Changed();
}

// Clamps against the count before removal: with 4 items, NewIndex 9 becomes 3, the end of the 3
// that remain after the erase. Reporting the change is left to SetIndex.
void TCollection::MoveItem(TCollectionItem* Item, int NewIndex) {
  int count = Count();
  if (NewIndex < 0) NewIndex = 0;
  if (NewIndex >= count) NewIndex = count - 1;
  items_.erase(std::remove(items_.begin(), items_.end(), Item), items_.end());
  items_.insert(items_.begin() + NewIndex, Item);
}

AnsiString TOwnedCollection::ClassName() const { return "TOwnedCollection"; }
