/*
 * Supplies the object base of the runtime: pointer lists, string lists, components with owners,
 * collections of items, and streams over memory. Deleting a TObject runs BeforeDestruction while
 * the object is still whole, which lets a TComponent announce its end before its destructor frees
 * what it owns. TStrings builds its operations on a few overridable primitives such as Get, Insert
 * and Delete, which TStringList supplies over a vector. TCollection and TStrings count nested
 * BeginUpdate and EndUpdate calls, which must be paired, and hold back change reports until the
 * count is zero again. Loading and saving by file name goes through two replaceable functions
 * shared by the whole process.
 */
#include "platform/rtl/Classes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>

namespace {

// Every %d or %s is filled in as ready text by Fill. Only kAssignError has two marks and needs
// Fill2.
const char kListIndexError[] = "Listenindex überschreitet das Maximum (%d)";
const char kListCapacityError[] = "Listenkapazität überschreitet das Maximum (%d)";
const char kListCountError[] = "Listenzähler überschreitet das Maximum (%d)";
const char kDuplicateString[] = "Stringliste erlaubt keine Duplikate";
const char kSortedListError[] = "Operation bei sortierten Listen nicht erlaubt";
const char kReadError[] = "Stream-Lesefehler";
const char kWriteError[] = "Stream-Schreibfehler";
const char kInvalidName[] = "''%s'' ist kein gültiger Komponentenname";
const char kDuplicateName[] = "Eine Komponente mit der Bezeichnung %s existiert bereits";
const char kAssignError[] = "%s kann nicht zu %s zugewiesen werden";
const char kFOpenError[] = "Datei %s kann nicht geöffnet werden";
const char kFCreateError[] = "Datei %s kann nicht erstellt werden";

// Replaces the first %d or %s in a message text.
AnsiString Fill(const char* msg, const AnsiString& value) {
  // The value goes in as plain text, so Fill("Maximum (%d)", "7") gives "Maximum (7)" and a
  // message without a mark comes back unchanged.
  AnsiString s(msg);
  size_t p = s.find('%');
  if (p != AnsiString::npos && p + 1 < s.size()) s.replace(p, 2, value);
  return s;
}

// The search for the second mark starts behind the inserted text of a, so a percent sign inside a
// is not mistaken for the mark meant for b.
AnsiString Fill2(const char* msg, const AnsiString& a, const AnsiString& b) {
  AnsiString s = Fill(msg, a);
  size_t p = s.find('%', s.find(a) + a.size());
  if (p != AnsiString::npos && p + 1 < s.size()) s.replace(p, 2, b);
  return s;
}

// Control characters count as blanks too. The parameter is unsigned because bytes from 128 up,
// such as umlauts, would be negative as signed char and pass for blanks.
bool IsBlank(unsigned char c) { return c <= ' '; }

// Bottom-up merge sort of positions 0..n-1: stable, and safe with any comparison (it never
// steps outside the ranges, whatever the comparison answers).
template <typename Less>
std::vector<int> StableOrder(int n, Less less) {
  // The positions are sorted, not the items: order[k] is the old position of the item that belongs
  // at k. Callers move their items only after the last comparison.
  std::vector<int> a(n), b(n);
  for (int i = 0; i < n; ++i) a[i] = i;
  for (int width = 1; width < n; width *= 2) {
    for (int lo = 0; lo < n; lo += 2 * width) {
      // The last pair of ranges may be short or lack its right half. With n = 5 and width = 2, lo
      // = 4 gives mid = hi = 5, and the one item left is simply copied.
      int mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      // In the merge below the right item goes first only when it is strictly less; on a tie the
      // left one is taken, which keeps equal items in their old order.
      int i = lo, j = mid, k = lo;
      while (i < mid && j < hi) b[k++] = less(a[j], a[i]) ? a[j++] : a[i++];
      while (i < mid) b[k++] = a[i++];
      while (j < hi) b[k++] = a[j++];
    }
    // The merged pass lies in b; after the swap it is the input of the next pass, and a holds the
    // result when the loop ends.
    std::swap(a, b);
  }
  return a;
}

AnsiString DefaultLoadFile(const AnsiString& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) throw EFOpenError(Fill(kFOpenError, FileName));
  std::ostringstream buf;
  // Copying an empty file sets the fail bit of buf and not that of in. The check therefore looks
  // at in, and an empty file loads as an empty string.
  buf << in.rdbuf();
  if (in.bad()) throw EFOpenError(Fill(kFOpenError, FileName));
  return buf.str();
}

// Writes a complete new file beside the target and only then puts it in the target's place,
// so that a failed save leaves the old file as it was.
void DefaultSaveFile(const AnsiString& FileName, const AnsiString& Bytes) {
  std::random_device rd;
  AnsiString temp;
  std::ofstream out;
  for (int attempt = 0; attempt < 16 && !out.is_open(); ++attempt) {
    // The first 32-bit draw moved up by 16 bits reaches at most 48 bits, which is twelve hex
    // digits. The temporary file sits beside the target, so the later rename stays within one
    // directory.
    temp = FileName + ".~" + IntToHex(static_cast<int64_t>(rd()) << 16 ^ rd(), 12);
    std::ifstream probe(temp);
    // A name that can already be opened belongs to some other file and must not be truncated, so
    // another one is drawn.
    if (probe) continue;
    out.open(temp, std::ios::binary | std::ios::trunc);
  }
  if (!out) throw EFCreateError(Fill(kFCreateError, FileName));
  out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  out.close();
  // Buffered bytes may reach the disk only in close, so the state is tested after it; a full disk
  // can show up here first.
  if (!out) {
    std::remove(temp.c_str());
    throw EWriteError(kWriteError);
  }
  if (std::rename(temp.c_str(), FileName.c_str()) != 0) {
    // Some C libraries refuse to rename onto an existing file; anything but a file stays.
    std::error_code ec;
    if (std::filesystem::is_regular_file(std::filesystem::path(FileName), ec)) std::remove(FileName.c_str());
    if (std::rename(temp.c_str(), FileName.c_str()) != 0) {
      std::remove(temp.c_str());
      throw EFCreateError(Fill(kFCreateError, FileName));
    }
  }
}

// These hold the current file access for the whole process. ClassesLoadFile and ClassesSaveFile
// call through them, and so do the LoadFromFile and SaveToFile methods below.
TLoadFileFunc gLoadFile = DefaultLoadFile;
TSaveFileFunc gSaveFile = DefaultSaveFile;

}  // namespace

// ---- File access ------------------------------------------------------------------------

void SetClassesFileAccess(TLoadFileFunc Load, TSaveFileFunc Save) {
  // An empty function puts the default back. Both are set in each call, so passing only Load also
  // resets saving to the default.
  gLoadFile = Load ? Load : DefaultLoadFile;
  gSaveFile = Save ? Save : DefaultSaveFile;
}
AnsiString ClassesLoadFile(const AnsiString& FileName) { return gLoadFile(FileName); }
void ClassesSaveFile(const AnsiString& FileName, const AnsiString& Bytes) { gSaveFile(FileName, Bytes); }

// ---- TObject, TPersistent ---------------------------------------------------------------

TObject::~TObject() = default;

void* TObject::operator new(std::size_t size) { return ::operator new(size); }
// Serves a new expression whose constructor throws, where no whole object exists to hand to the
// destroying form below.
void TObject::operator delete(void* memory) { ::operator delete(memory); }

// As a destroying delete this runs before any destructor, and must itself call the destructor and
// release the memory. BeforeDestruction can thus still reach the overrides of the derived class,
// which would be out of reach once its destructor had finished.
void TObject::operator delete(TObject* object, std::destroying_delete_t) {
  if (object == nullptr) return;
  // The start of the whole object is looked up now, since it may differ from the TObject pointer
  // and the type information is gone after the destructor has run.
  void* memory = dynamic_cast<void*>(object);
  try {
    object->BeforeDestruction();
  } catch (...) {
    // An exception from BeforeDestruction does not keep the object alive: it is destroyed and its
    // memory released before the exception goes on.
    object->~TObject();
    ::operator delete(memory);
    throw;
  }
  object->~TObject();
  ::operator delete(memory);
}
AnsiString TObject::ClassName() const { return "TObject"; }

AnsiString TPersistent::ClassName() const { return "TPersistent"; }

// A class that can copy from Source overrides Assign and falls back to this one, which asks the
// source through AssignTo whether it can write itself into the target. When neither side knows the
// other, AssignTo ends in AssignError.
void TPersistent::Assign(TPersistent* Source) {
  if (Source != nullptr)
    Source->AssignTo(this);
  else
    AssignError(nullptr);
}

TPersistent* TPersistent::GetOwner() const { return nullptr; }

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

// Raised on the target, with Source as the refused object: assigning null to a TCollection reports
// "nil kann nicht zu TCollection zugewiesen werden".
void TPersistent::AssignError(TPersistent* Source) {
  AnsiString source = Source != nullptr ? Source->ClassName() : AnsiString("nil");
  throw EConvertError(Fill2(kAssignError, source, ClassName()));
}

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

// Index may equal Count, which appends. capacity_ is kept apart from the vector's own capacity, so
// Expand's growth steps decide when it rises.
void TList::Insert(int Index, Pointer Item) {
  if (Index < 0 || Index > Count()) Error(ErrorText(leIndex), Index);
  if (Count() == capacity_) Expand();
  items_.insert(items_.begin() + Index, Item);
  // Null entries are stored but not announced, here as in Delete and SetItems.
  if (Item != nullptr) Notify(Item, lnAdded);
}

void TList::Delete(int Index) {
  CheckIndex(Index);
  // The item leaves the list before Notify runs, so a handler that frees it finds no dangling
  // entry.
  Pointer item = items_[Index];
  items_.erase(items_.begin() + Index);
  if (item != nullptr) Notify(item, lnDeleted);
}

int TList::Remove(Pointer Item) {
  int index = IndexOf(Item);
  if (index >= 0) Delete(index);
  return index;
}

// Like Remove, but announced as lnExtracted instead of lnDeleted, so an owning TObjectList does
// not free the object and the caller takes it over. Null means the item was not found.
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
  // Storing the same pointer again must do nothing; otherwise an owning list would free the object
  // on lnDeleted and keep the pointer to it.
  if (old == Item) return;
  items_[Index] = Item;
  if (old != nullptr) Notify(old, lnDeleted);
  if (Item != nullptr) Notify(Item, lnAdded);
}

// Growing adds null entries without any notice. Shrinking deletes from the end one at a time, so
// each dropped item that is not null is announced, and freed by a list that owns its objects.
void TList::SetCount(int NewCount) {
  if (NewCount < 0) Error(ErrorText(leCount), NewCount);
  if (NewCount > capacity_) SetCapacity(NewCount);
  if (NewCount > Count())
    items_.resize(NewCount, nullptr);
  else
    while (Count() > NewCount) Delete(Count() - 1);
}

// A capacity below Count is refused, which also catches negative values. Lowering it changes only
// the recorded figure, because reserve does not shrink a vector.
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

// NewIndex is the place the item has afterwards. In A B C D, Move(0, 2) first takes A out and then
// inserts it at 2, giving B C A D. No notice is sent, as the contents stay the same.
void TList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  Pointer item = items_[CurIndex];
  items_.erase(items_.begin() + CurIndex);
  items_.insert(items_.begin() + NewIndex, item);
}

// Compare reads the unchanged items_ until the whole order is known, so a comparison that throws
// leaves the list as it was. Equal items keep their order.
void TList::Sort(const TListSortCompare& Compare) {
  std::vector<int> order =
      StableOrder(Count(), [&](int a, int b) { return Compare(items_[a], items_[b]) < 0; });
  std::vector<Pointer> sorted;
  sorted.reserve(items_.capacity());
  for (int i : order) sorted.push_back(items_[i]);
  items_.swap(sorted);
}

// Both rely on the check in Items: on an empty list the indexes 0 and -1 raise the index error.
Pointer TList::First() const { return Items(0); }
Pointer TList::Last() const { return Items(Count() - 1); }

// Closes the gaps left by null entries and keeps the order of the rest. No Notify is needed, as
// null entries were not announced when they came in.
void TList::Pack() { items_.erase(std::remove(items_.begin(), items_.end(), nullptr), items_.end()); }

TList* TList::Expand() {
  if (Count() == capacity_) {
    // Steps of 4 up to capacity 8, of 16 up to 64, then a quarter: starting from 0 the capacity
    // goes 4, 8, 12, 28, 44, 60, 76, 95.
    int delta = capacity_ > 64 ? capacity_ / 4 : (capacity_ > 8 ? 16 : 4);
    SetCapacity(capacity_ + delta);
  }
  return this;
}

void TList::Notify(Pointer, TListNotification) {}

// ---- TObjectList --------------------------------------------------------------------------

namespace Contnrs {

// The list must be cleared here already. Once this destructor is over, calls to Notify reach only
// TList's empty version, and owned objects would not be freed.
TObjectList::~TObjectList() { Clear(); }
AnsiString TObjectList::ClassName() const { return "TObjectList"; }

void TObjectList::Notify(Pointer Ptr, TListNotification Action) {
  // Only lnDeleted frees the object; lnExtracted leaves it to the caller of Extract.
  if (ownsObjects_ && Action == lnDeleted) delete static_cast<TObject*>(Ptr);
  TList::Notify(Ptr, Action);
}

}  // namespace Contnrs

// ---- TComponent ---------------------------------------------------------------------------

namespace {

// A non-empty name of letters, digits and underscores that does not start with a digit.
bool IsValidIdent(const AnsiString& Ident) {
  if (Ident.empty()) return false;
  // Ranges are compared directly, so the locale has no influence and letters outside ASCII, such
  // as umlauts, are refused.
  auto alpha = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(Ident[0])) return false;
  for (unsigned char c : Ident)
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

}  // namespace

TComponent::TComponent(TComponent* AOwner) {
  // The owner is told while only the TComponent part of this object exists. A handler for opInsert
  // must not rely on the derived class yet; the name is still empty, so the name check passes.
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // An object that delete did not free (one on the stack) says goodbye here, later than
  // it should but not never.
  if (!removeNoticesSent_) {
    Destroying();
    SendRemoveNotices();
  }
  DestroyComponents();
  // An owner that frees this component has already set owner_ to null. The entry in the owner's
  // list is removed here only for a component that is deleted on its own.
  if (owner_ != nullptr) {
    auto& list = owner_->components_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    owner_ = nullptr;
  }
}

// Called from TObject's destroying delete, before any destructor, so others hear of the removal
// while this component is still complete.
void TComponent::BeforeDestruction() {
  Destroying();
  SendRemoveNotices();
}

// Tells linked components first and the owner last. The flag makes a second call harmless, since
// both BeforeDestruction and the destructor may come here.
void TComponent::SendRemoveNotices() {
  if (removeNoticesSent_) return;
  removeNoticesSent_ = true;
  while (!freeNotifies_.empty()) {
    TComponent* other = freeNotifies_.back();
    // The link is cut on both sides before the call. The handler may change freeNotifies_ itself,
    // so the loop holds no iterator and looks at the end afresh each time.
    freeNotifies_.pop_back();
    auto& theirs = other->freeNotifies_;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
    other->Notification(this, opRemove);
  }
  // The owner's Notification passes this on to what it owns. This component is still in that list
  // and so can hear of its own removal as well.
  if (owner_ != nullptr) owner_->Notification(this, opRemove);
}

AnsiString TComponent::ClassName() const { return "TComponent"; }

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount()) TList::Error(kListIndexError, Index);
  return components_[Index];
}

int TComponent::ComponentIndex() const {
  if (owner_ == nullptr) return -1;
  auto& list = owner_->components_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Value is drawn into the valid range: among three components 9 becomes 2 and -1 becomes 0.
// Without an owner nothing happens.
void TComponent::SetComponentIndex(int Value) {
  if (owner_ == nullptr) return;
  int cur = ComponentIndex();
  if (cur < 0) return;
  auto& list = owner_->components_;
  int count = static_cast<int>(list.size());
  if (Value < 0) Value = 0;
  if (Value >= count) Value = count - 1;
  if (Value == cur) return;
  list.erase(list.begin() + cur);
  list.insert(list.begin() + Value, this);
}

TComponent* TComponent::FindComponent(const AnsiString& AName) const {
  // Many components may have no name, so an empty one matches none of them instead of the first.
  if (AName.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->name_, AName)) return c;
  return nullptr;
}

void TComponent::SetName(const AnsiString& NewName) {
  // The comparison is exact, so a change of letter case alone goes on; ValidateRename then lets it
  // pass as the same name.
  if (name_ == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName)) throw EComponentError(Fill(kInvalidName, NewName));
  if (owner_ != nullptr)
    owner_->ValidateRename(this, name_, NewName);
  else
    ValidateRename(nullptr, name_, NewName);
  ChangeName(NewName);
}

// Called on the owner, whose components must have distinct names apart from letter case. SetName
// passes a null component when there is no owner, and then nothing is checked.
void TComponent::ValidateRename(TComponent* AComponent, const AnsiString& CurName,
                                const AnsiString& NewName) {
  if (AComponent == nullptr || NewName.empty() || SameText(CurName, NewName)) return;
  TComponent* existing = FindComponent(NewName);
  if (existing != nullptr && existing != AComponent) throw EComponentError(Fill(kDuplicateName, NewName));
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
  if (Value)
    state_.Include(csDesigning);
  else
    state_.Exclude(csDesigning);
  if (SetChildren)
    for (TComponent* c : components_) c->SetDesigning(Value, true);
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent->owner_ == this) return;
  // The name is checked before anything changes, so a clash throws with the component still at its
  // former owner.
  ValidateRename(AComponent, AnsiString(), AComponent->name_);
  if (AComponent->owner_ != nullptr) AComponent->owner_->RemoveComponent(AComponent);
  components_.push_back(AComponent);
  AComponent->owner_ = this;
  if (state_.Contains(csDesigning)) AComponent->SetDesigning(true);
  // Sent only when the links on both sides are set, so a handler finds the component in the list.
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent->owner_ != this) return;
  // Handlers hear of the removal while the component is still in the list. The entry is searched
  // for only afterwards, because they may have changed the list. The component is released, not
  // freed.
  Notification(AComponent, opRemove);
  components_.erase(std::remove(components_.begin(), components_.end(), AComponent), components_.end());
  AComponent->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
  // The owned components go last first; each one is out of the list before it is freed.
  // One that a sibling watches (FreeNotification) is announced through the owner first,
  // while it is whole; the others go quietly, as all of them go.
  while (!components_.empty()) {
    TComponent* c = components_.back();
    if (c->state_.Contains(csFreeNotification) && !c->removeNoticesSent_) {
      // Marked first, so that handlers of the notice can see csDestroying in its state.
      c->Destroying();
      Notification(c, opRemove);
    }
    if (components_.empty() || components_.back() != c) continue;  // a handler took it
    components_.pop_back();
    // Without an owner, the component's own destruction neither notifies this one again nor
    // touches this list.
    c->owner_ = nullptr;
    delete c;
  }
}

void TComponent::Destroying() {
  // Marks the component and, through the recursion, everything it owns. The test ends the descent
  // at a part that is already marked.
  if (state_.Contains(csDestroying)) return;
  state_.Include(csDestroying);
  for (TComponent* c : components_) c->Destroying();
}

// Links the two in both directions, so whichever goes first can take itself out of the other's
// list and no pointer to it stays behind. For siblings only the state is set on this component;
// DestroyComponents then knows to announce it through the owner.
void TComponent::FreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent == this) return;
  // Components of the same owner hear of each other through the owner.
  if (owner_ == nullptr || AComponent->owner_ != owner_) {
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), AComponent) == freeNotifies_.end())
      freeNotifies_.push_back(AComponent);
    auto& theirs = AComponent->freeNotifies_;
    if (std::find(theirs.begin(), theirs.end(), this) == theirs.end()) theirs.push_back(this);
    AComponent->state_.Include(csFreeNotification);
  }
  state_.Include(csFreeNotification);
}

// Removes the link from both lists, whichever side asks. The csFreeNotification state stays set.
void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr) return;
  freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), AComponent),
                      freeNotifies_.end());
  auto& theirs = AComponent->freeNotifies_;
  theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
}

void TComponent::Loaded() { state_.Exclude(csLoading); }

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent != nullptr) RemoveFreeNotification(AComponent);
  // Pass it on to what this component owns; a handler may free components meanwhile.
  for (int i = ComponentCount() - 1; i >= 0; --i) {
    // The list may have become shorter during a call. If five components shrink to two while i is
    // 4, the indexes 3 and 2 are passed over and the loop goes on at 1.
    if (i >= ComponentCount()) continue;
    components_[i]->Notification(AComponent, Operation);
  }
}

// ---- TCollectionItem, TCollection ---------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* Collection) { SetCollection(Collection); }

TCollectionItem::~TCollectionItem() {
  // RemoveItem takes the item out of the list; the loops that delete items_.back() depend on this
  // to come to an end.
  if (collection_ != nullptr) collection_->RemoveItem(this);
}

AnsiString TCollectionItem::ClassName() const { return "TCollectionItem"; }

// Leaves the old collection before entering the new one. collection_ itself is set by RemoveItem
// and InsertItem, and the new collection gives the item a new ID.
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

// MoveItem draws Value into the valid range. A move shifts other items as well, so the whole
// collection is reported as changed.
void TCollectionItem::SetIndex(int Value) {
  if (collection_ == nullptr) return;
  int cur = Index();
  if (cur >= 0 && cur != Value) {
    collection_->MoveItem(this, Value);
    Changed(true);
  }
}

AnsiString TCollectionItem::DisplayName() const { return ClassName(); }
// The base keeps no name of its own, so the text is not stored and only the change is reported.
void TCollectionItem::SetDisplayName(const AnsiString&) { Changed(false); }
TPersistent* TCollectionItem::GetOwner() const { return collection_; }

// Update receives null when all items are concerned, otherwise the one item. During an update
// block nothing is sent; EndUpdate makes up for it with one Update(nullptr).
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
  // The factory gets this collection, and an item built with it enters itself through its
  // constructor. Its place is the end of the list.
  TCollectionItem* item = itemClass_(this);
  // A factory that builds the item without this collection still hands it over.
  if (item->collection_ != this) item->SetCollection(this);
  return item;
}

TCollectionItem* TCollection::Insert(int Index) {
  // The index is checked before the item is made, so a wrong one leaves nothing behind. The item
  // is appended first and then moved; Index equal to Count leaves it where it is.
  if (Index < 0 || Index > Count()) TList::Error(kListIndexError, Index);
  TCollectionItem* item = Add();
  item->SetIndex(Index);
  return item;
}

void TCollection::Delete(int Index) {
  TCollectionItem* item = Items(Index);
  // cnDeleting comes first, then cnExtracting from RemoveItem as the item's destructor runs. Clear
  // deletes the items directly and so sends only cnExtracting.
  Notify(item, cnDeleting);
  delete item;
}

void TCollection::Clear() {
  if (items_.empty()) return;
  BeginUpdate();
  try {
    while (!items_.empty()) delete items_.back();
  } catch (...) {
    // The count must come down on failure too, or the collection would report no more changes.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TCollectionItem* TCollection::Items(int Index) const {
  if (Index < 0 || Index >= Count()) TList::Error(kListIndexError, Index);
  return items_[Index];
}

// Copies the contents of Value into the item already there; the item keeps its identity and ID.
void TCollection::SetItems(int Index, TCollectionItem* Value) { Items(Index)->Assign(Value); }

TCollectionItem* TCollection::FindItemID(int ID) const {
  for (TCollectionItem* item : items_)
    if (item->id_ == ID) return item;
  return nullptr;
}

void TCollection::BeginUpdate() { ++updateCount_; }

// Changed acts only at count zero, so of nested blocks just the outermost reports.
void TCollection::EndUpdate() {
  if (updateCount_ > 0) --updateCount_;
  Changed();
}

void TCollection::Assign(TPersistent* Source) {
  // The cast gives null both for a null Source and for another type, and the base then decides.
  // Assigning to itself must stop before Clear, which would empty the source.
  auto* source = dynamic_cast<TCollection*>(Source);
  if (source == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  if (source == this) return;
  BeginUpdate();
  try {
    Clear();
    // New items come from this collection's own factory, and each then copies its counterpart.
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
  // The ID comes from a counter that only rises here, so it stays with the item when its index
  // changes and is not given out again after a removal.
  Item->id_ = nextID_++;
  Notify(Item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
  // Sent while the item is still in the list and linked, so a handler can ask for its index.
  Notify(Item, cnExtracting);
  // From the back: clearing deletes the last item first, so a large collection is freed in
  // linear time.
  const auto it = std::find(items_.rbegin(), items_.rend(), Item);
  // The base of a reverse iterator lies one place behind its element, so stepping on by one first
  // gives the forward position of the item itself.
  if (it != items_.rend()) items_.erase(std::next(it).base());
  Item->collection_ = nullptr;
  Changed();
}

void TCollection::MoveItem(TCollectionItem* Item, int NewIndex) {
  int count = Count();
  if (NewIndex < 0) NewIndex = 0;
  if (NewIndex >= count) NewIndex = count - 1;
  // NewIndex counts in the list without the item. At most count - 1 is therefore also valid as an
  // insertion point after the removal.
  items_.erase(std::remove(items_.begin(), items_.end(), Item), items_.end());
  items_.insert(items_.begin() + NewIndex, Item);
}

AnsiString TOwnedCollection::ClassName() const { return "TOwnedCollection"; }

// ---- TStream ------------------------------------------------------------------------------

AnsiString TStream::ClassName() const { return "TStream"; }

// Finds the size by seeking to the end and returns to the old position, so it needs a stream that
// can seek unless a class overrides it.
Int64 TStream::Size() {
  Int64 pos = Seek(0, soFromCurrent);
  Int64 size = Seek(0, soFromEnd);
  Seek(pos, soFromBeginning);
  return size;
}

void TStream::SetSize(Int64) {}

// Read may deliver less than asked; this turns a short read into an exception. With Count 0,
// Buffer is not used and may be null.
void TStream::ReadBuffer(void* Buffer, Integer Count) {
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError(kReadError);
}

void TStream::WriteBuffer(const void* Buffer, Integer Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError(kWriteError);
}

// Count 0 means the whole source from its beginning; any other count starts at the source's
// current position. The return value is the number actually copied, not the 0 passed in.
Int64 TStream::CopyFrom(TStream* Source, Int64 Count) {
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->Size();
  }
  const Int64 kChunk = 0xF000;
  std::vector<char> buffer(static_cast<size_t>(std::min(Count, kChunk)));
  Int64 left = Count;
  while (left > 0) {
    // With portions of 0xF000 = 61440 bytes, 150000 bytes go as 61440, 61440 and 27120. A shorter
    // copy allocates only the buffer it needs.
    Integer n = static_cast<Integer>(std::min(left, kChunk));
    Source->ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return Count;
}

// ---- TCustomMemoryStream, TMemoryStream ---------------------------------------------------

AnsiString TCustomMemoryStream::ClassName() const { return "TCustomMemoryStream"; }

Integer TCustomMemoryStream::Read(void* Buffer, Integer Count) {
  if (position_ < 0 || Count <= 0) return 0;
  // At position 8 of 10 bytes a request for 5 yields 2. A position at or behind the end gives zero
  // or less and reads nothing.
  Int64 n = std::min<Int64>(size_ - position_, Count);
  if (n <= 0) return 0;
  std::memcpy(Buffer, static_cast<char*>(memory_) + position_, static_cast<size_t>(n));
  position_ += n;
  return static_cast<Integer>(n);
}

// The position is not limited to the contents. Read answers 0 outside them, and a TMemoryStream
// write behind the end fills the gap with zeros.
Int64 TCustomMemoryStream::Seek(Int64 Offset, int Origin) {
  switch (Origin) {
    case soFromBeginning:
      position_ = Offset;
      break;
    case soFromCurrent:
      position_ += Offset;
      break;
    case soFromEnd:
      position_ = size_ + Offset;
      break;
  }
  return position_;
}

// Gives direct access to the bytes from the position to the end, without copying them or moving
// the position. The pointer holds only until the stream's memory changes; with nothing left it is
// null.
const char* TCustomMemoryStream::DirectMemory(Int64& Count) {
  Count = position_ >= 0 && position_ < size_ ? size_ - position_ : 0;
  return Count ? static_cast<const char*>(memory_) + position_ : nullptr;
}

// Writes the whole contents whatever the position, split into portions that an Integer can count.
void TCustomMemoryStream::SaveToStream(TStream* Stream) {
  if (size_ == 0) return;
  const char* p = static_cast<const char*>(memory_);
  Int64 left = size_;
  while (left > 0) {
    Integer n = static_cast<Integer>(std::min<Int64>(left, std::numeric_limits<Integer>::max()));
    Stream->WriteBuffer(p, n);
    p += n;
    left -= n;
  }
}

void TCustomMemoryStream::SaveToFile(const AnsiString& FileName) {
  ClassesSaveFile(FileName, AnsiString(static_cast<const char*>(memory_), static_cast<size_t>(size_)));
}

// Only records the block and its size: nothing is allocated, freed or copied, and the position
// stays.
void TCustomMemoryStream::SetPointer(void* Ptr, Int64 Size) {
  memory_ = Ptr;
  size_ = Size;
}

// The block comes from realloc, so it must go back through free.
TMemoryStream::~TMemoryStream() { std::free(Memory()); }
AnsiString TMemoryStream::ClassName() const { return "TMemoryStream"; }

Int64 TMemoryStream::Grown(Int64 NewCapacity) const { return std::max(NewCapacity, 2 * capacity_); }

// Returns the new block and, through NewCapacity, the rounded size, which the caller must store.
void* TMemoryStream::Realloc(Int64& NewCapacity) {
  // Memory grows at least to double its capacity, so that a stream written piece by piece
  // copies its bytes only a few times, and in blocks of 8 KB, as the platform's does.
  const Int64 kDelta = 0x2000;
  if (NewCapacity > capacity_) NewCapacity = Grown(NewCapacity);
  // An empty stream asked for 100 bytes gets 8192; a need for 8193 then doubles this to 16384. A
  // request equal to the present size is not rounded, so it can trim the block to an exact fit
  // when capacity is larger.
  if (NewCapacity > 0 && NewCapacity != Size()) NewCapacity = (NewCapacity + (kDelta - 1)) & ~(kDelta - 1);
  void* memory = Memory();
  if (NewCapacity == capacity_) return memory;
  if (NewCapacity == 0) {
    std::free(memory);
    return nullptr;
  }
  // Bytes beyond the size are never shown before they are written or cleared (Write and
  // SetSize clear what they uncover), so new memory is not cleared here.
  void* grown = std::realloc(memory, static_cast<size_t>(NewCapacity));
  // On failure realloc leaves the old block valid. SetCapacity has not yet changed its fields, so
  // the stream keeps its contents.
  if (grown == nullptr) throw EOutOfMemory("Zu wenig Arbeitsspeicher");
  return grown;
}

void TMemoryStream::SetCapacity(Int64 NewCapacity) {
  void* memory = Realloc(NewCapacity);
  capacity_ = NewCapacity;
  // A capacity below the size cuts the contents off there.
  SetPointer(memory, std::min(Size(), NewCapacity));
}

Integer TMemoryStream::Write(const void* Buffer, Integer Count) {
  if (position_ < 0 || Count < 0) return 0;
  if (Count == 0) return 0;
  // With size 4, position 10 and Count 3, end is 13: bytes 4 to 9 become zero and the new size is
  // 13. Writing within the contents leaves the size alone.
  Int64 end = position_ + Count;
  if (end > Size()) {
    Int64 oldSize = Size();
    if (end > capacity_) SetCapacity(end);
    // A write behind the end shows zeros between, never bytes of an earlier content.
    if (position_ > oldSize)
      std::memset(static_cast<char*>(Memory()) + oldSize, 0, static_cast<size_t>(position_ - oldSize));
    SetPointer(Memory(), end);
  }
  std::memcpy(static_cast<char*>(Memory()) + position_, Buffer, static_cast<size_t>(Count));
  position_ = end;
  return Count;
}

void TMemoryStream::SetSize(Int64 NewSize) {
  if (NewSize < 0) NewSize = 0;
  Int64 oldPosition = position_;
  Int64 oldSize = Size();
  SetCapacity(NewSize);
  // Shrinking and growing again must not bring old bytes back.
  if (NewSize > oldSize)
    std::memset(static_cast<char*>(Memory()) + oldSize, 0, static_cast<size_t>(NewSize - oldSize));
  // SetCapacity may have rounded up and keeps at most the old size, so the exact new size is set
  // here.
  SetPointer(Memory(), NewSize);
  if (oldPosition > NewSize) Seek(0, soFromEnd);
}

void TMemoryStream::Clear() {
  // Capacity 0 makes Realloc free the block.
  SetCapacity(0);
  SetPointer(nullptr, 0);
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  // The source is read from its beginning wherever it stood, and its full size is taken.
  Stream->SetPosition(0);
  Int64 count = Stream->Size();
  SetSize(count);
  char* p = static_cast<char*>(Memory());
  Int64 left = count;
  while (left > 0) {
    Integer n = static_cast<Integer>(std::min<Int64>(left, std::numeric_limits<Integer>::max()));
    Stream->ReadBuffer(p, n);
    p += n;
    left -= n;
  }
}

void TMemoryStream::LoadFromFile(const AnsiString& FileName) {
  AnsiString bytes = ClassesLoadFile(FileName);
  SetSize(static_cast<Int64>(bytes.size()));
  if (!bytes.empty()) std::memcpy(Memory(), bytes.data(), bytes.size());
  // Reading after a load starts at the first byte.
  position_ = 0;
}

// ---- TStringStream ------------------------------------------------------------------------

AnsiString TStringStream::ClassName() const { return "TStringStream"; }

Integer TStringStream::Read(void* Buffer, Integer Count) {
  Int64 n = std::min<Int64>(static_cast<Int64>(data_.size()) - position_, Count);
  if (n <= 0) return 0;
  std::memcpy(Buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return static_cast<Integer>(n);
}

const char* TStringStream::DirectMemory(Int64& Count) {
  Int64 size = static_cast<Int64>(data_.size());
  Count = position_ >= 0 && position_ < size ? size - position_ : 0;
  return Count ? data_.data() + position_ : nullptr;
}

Integer TStringStream::Write(const void* Buffer, Integer Count) {
  if (Count <= 0) return 0;
  // Bytes from the position on are overwritten, and the string grows only by what reaches past its
  // end: "abc" at position 2 written with "XY" becomes "abXY".
  size_t end = static_cast<size_t>(position_) + static_cast<size_t>(Count);
  if (end > data_.size()) data_.resize(end);
  std::memcpy(data_.data() + position_, Buffer, static_cast<size_t>(Count));
  position_ = static_cast<Int64>(end);
  return Count;
}

Int64 TStringStream::Seek(Int64 Offset, int Origin) {
  Int64 size = static_cast<Int64>(data_.size());
  switch (Origin) {
    case soFromBeginning:
      position_ = Offset;
      break;
    case soFromCurrent:
      position_ += Offset;
      break;
    case soFromEnd:
      position_ = size + Offset;
      break;
  }
  // Unlike the memory stream, the position is kept within 0 and the size. The methods using it as
  // an index into data_ rely on this.
  position_ = std::clamp<Int64>(position_, 0, size);
  return position_;
}

void TStringStream::SetSize(Int64 NewSize) {
  data_.resize(static_cast<size_t>(std::max<Int64>(NewSize, 0)));
  // Cutting the string must pull the position back too, so that it does not lie behind the end.
  if (position_ > static_cast<Int64>(data_.size())) position_ = static_cast<Int64>(data_.size());
}

AnsiString TStringStream::ReadString(Integer Count) {
  // Asks for no more than is left and treats a negative Count as 0: in "abcde" at position 3, a
  // Count of 10 returns "de" and moves to 5.
  Int64 n = std::clamp<Int64>(static_cast<Int64>(data_.size()) - position_, 0, std::max<Integer>(Count, 0));
  AnsiString s = data_.substr(static_cast<size_t>(position_), static_cast<size_t>(n));
  position_ += n;
  return s;
}

void TStringStream::WriteString(const AnsiString& AString) {
  if (!AString.empty()) Write(AString.data(), static_cast<Integer>(AString.size()));
}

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
  // Add returns the place where the string went, which need not be the end in a sorted list.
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
    // The first line and its object are held aside before they are overwritten. Each object is set
    // after its string, because the basic Put deletes the line and inserts it again.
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
  // Checked before the line is deleted, so that a wrong target does not lose it. Get checks
  // CurIndex in TStringList. NewIndex is the place after the removal.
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
    // A line without the separator has no name and cannot match. Only the part before the first
    // separator is compared.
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

// Strings are compared exactly, even where CompareStrings would ignore case. Objects are not
// looked at.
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
    // The format settings come along with the lines. Objects are taken over as pointers, so both
    // lists then refer to the same ones.
    delimiter_ = source->delimiter_;
    quoteChar_ = source->quoteChar_;
    nameValueSeparator_ = source->nameValueSeparator_;
    strictDelimiter_ = source->strictDelimiter_;
    AddStrings(source);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// The last line gets its CR LF too. SetText takes a final break as the end of a line and not as
// the start of an empty one, so the number of lines survives a round trip.
AnsiString TStrings::Text() const {
  AnsiString r;
  for (int i = 0; i < GetCount(); ++i) {
    r += Get(i);
    r += "\r\n";
  }
  return r;
}

void TStrings::SetText(const AnsiString& Value) {
  BeginUpdate();
  try {
    Clear();
    size_t p = 0, n = Value.size();
    while (p < n) {
      size_t start = p;
      while (p < n && Value[p] != '\r' && Value[p] != '\n') ++p;
      Add(Value.substr(start, p - start));
      // CR LF, a lone CR and a lone LF each end one line: "a", CR LF, LF, "b" gives "a", an empty
      // line and "b".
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
  // A single empty string is written as two quotes, since empty text would read back as a list
  // with no lines.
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
    if (needsQuotes) {
      // Quotes inside the field are doubled, so the reader can tell them from the closing one: a"b
      // becomes "a""b".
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

// Reverses DelimitedWith. With comma and double quote, the text a, "b ""c""", gives three fields:
// a, then b "c", then an empty one for the final comma. Unless strict is set, blanks outside
// quotes also separate fields, so a b gives two.
void TStrings::SetDelimitedWith(const AnsiString& value, char delimiter, char quote, bool strict) {
  BeginUpdate();
  try {
    Clear();
    size_t p = 0, n = value.size();
    auto at = [&](size_t i) -> unsigned char { return static_cast<unsigned char>(value[i]); };
    // The delimiter may itself be a blank, such as a tab, so skipping stops at it. In strict mode
    // blanks belong to the fields and nothing is skipped.
    auto skipBlanks = [&] {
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

// An empty Value deletes the line of that name, or does nothing if there is none. Otherwise the
// first matching line is replaced, or a new one added.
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

AnsiString TStrings::ValueFromIndex(int Index) const {
  if (Index < 0) return AnsiString();
  AnsiString s = Get(Index);
  size_t p = s.find(nameValueSeparator_);
  // Everything after the first separator is the value, so "a=b=c" has the name a and the value
  // "b=c".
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
  // The state is set before the count rises, because TStringList::Changing stays silent unless the
  // count is zero. EndUpdate lowers the count first for the same reason.
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TStrings::EndUpdate() {
  if (updateCount_ == 0) return;
  --updateCount_;
  if (updateCount_ == 0) SetUpdateState(false);
}

void TStrings::LoadFromStream(TStream* Stream) {
  // Reads from the current position to the end, not from the beginning, so text can follow other
  // data in a stream.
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
  // The object must be fetched before Delete removes the line it belongs to.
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
  // The handlers are dropped first, so the destruction sends no events from a list that is going
  // away.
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
  int index = GetCount();
  // Find sets index to the insertion place even when it answers false, which keeps the order. With
  // dupAccept the new string goes in front of its equals. In an unsorted list duplicates_ is not
  // consulted.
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
  // A free choice of place could break the order that Find needs. Add uses InsertItem directly,
  // with a place it has worked out.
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
  items_.erase(items_.begin() + Index);
  if (ownsObjects_) delete obj;
  Changed();
}

void TStringList::Clear() {
  if (items_.empty()) return;
  Changing();
  // The lines are moved out first, so the list is already empty while its objects are being freed.
  // An empty list sends no events at all.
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

// Binary search for the first line not less than S; the list must be sorted by CompareStrings.
// Lines before lo are less than S, those from hi on are not. In a, c, c, e a search for c gives
// Index 1 and true; d gives 3 and false, which is where it belongs.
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
  // A sorted list keeps its order, because Find could miss lines after sorting by another
  // comparison.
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
  // Strings are moved out of items_ only now that all comparisons are done; a comparison that
  // throws leaves the lines in place.
  for (int i : order) sorted.push_back(std::move(items_[i]));
  items_.swap(sorted);
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (sorted_ == Value) return;
  // Sorting comes before the flag is set, since CustomSort does nothing once sorted_ is true.
  if (Value) Sort();
  sorted_ = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (caseSensitive_ == Value) return;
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
    // reserve cannot shrink a vector, so the lines are moved into a new one of the wanted size.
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
  if (sorted_) throw EStringListError(kSortedListError);
  CheckIndex(Index);
  Changing();
  items_[Index].str = S;
  Changed();
}

void TStringList::PutObject(int Index, TObject* AObject) {
  CheckIndex(Index);
  // Allowed in a sorted list too, because the order depends on the strings alone.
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
  // IndexOf, IndexOfName, Find and Sort all compare through here, so the case setting governs each
  // of them.
  return caseSensitive_ ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

void TStringList::Changed() {
  // Silent during an update block; the outermost EndUpdate comes back here through SetUpdateState
  // and sends a single event for the block.
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}
