// The class library's base: objects, persistent objects, components with ownership and
// notifications, pointer lists, collections, string lists and streams.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <new>
#include <utility>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

using Pointer = void*;

// ---- Small sets over enumerations ----------------------------------------------------

// A set of up to 64 members of an enumeration, as the platform's `set of` types.
template <typename E>
class TSmallSet {
 public:
  constexpr TSmallSet() = default;
  constexpr TSmallSet(std::initializer_list<E> items) {
    for (E e : items) bits_ |= Bit(e);
  }
  constexpr bool Contains(E e) const { return (bits_ & Bit(e)) != 0; }
  constexpr TSmallSet& Include(E e) {
    bits_ |= Bit(e);
    return *this;
  }
  constexpr TSmallSet& Exclude(E e) {
    bits_ &= ~Bit(e);
    return *this;
  }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr TSmallSet operator+(const TSmallSet& o) const { return FromBits(bits_ | o.bits_); }
  constexpr TSmallSet operator-(const TSmallSet& o) const { return FromBits(bits_ & ~o.bits_); }
  constexpr TSmallSet operator*(const TSmallSet& o) const { return FromBits(bits_ & o.bits_); }
  constexpr bool operator==(const TSmallSet& o) const = default;
  constexpr uint64_t Bits() const { return bits_; }
  static constexpr TSmallSet FromBits(uint64_t bits) {
    TSmallSet s;
    s.bits_ = bits;
    return s;
  }

 private:
  static constexpr uint64_t Bit(E e) { return uint64_t{1} << static_cast<unsigned>(e); }
  uint64_t bits_ = 0;
};

// ---- Objects --------------------------------------------------------------------------

// Common root of every class of the runtime and the class library.
class TObject {
 public:
  virtual ~TObject();
  virtual AnsiString ClassName() const;
  // Run once the most derived constructor has finished (where the class library knows
  // that moment) and by delete while the object is still whole, before any destructor.
  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}
  // delete of any object runs BeforeDestruction first, so that what it does still sees
  // the object's own class (its virtual methods, its name, dynamic_cast to it).
  void operator delete(TObject* Object, std::destroying_delete_t);
  // The global allocation, and its release when a constructor raises.
  static void* operator new(std::size_t Size);
  void operator delete(void* Memory);
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TPersistent : public TObject {
 public:
  AnsiString ClassName() const override;
  // Copies Source into this object; the default asks Source to do it (AssignTo) and raises
  // EConvertError when neither side knows the other.
  virtual void Assign(TPersistent* Source);
  virtual TPersistent* GetOwner() const;

 protected:
  virtual void AssignTo(TPersistent* Dest);
  [[noreturn]] void AssignError(TPersistent* Source);
};

// ---- Pointer list ---------------------------------------------------------------------

enum TListNotification { lnAdded, lnExtracted, lnDeleted };
enum TListErrorKind { leIndex, leCapacity, leCount };
using TListSortCompare = std::function<int(Pointer Item1, Pointer Item2)>;

class TList : public TObject {
 public:
  TList() = default;
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;
  ~TList() override;
  AnsiString ClassName() const override;

  int Add(Pointer Item);
  void Insert(int Index, Pointer Item);
  void Delete(int Index);
  int Remove(Pointer Item);
  // Takes Item out without the deleting notification; answers it, or nullptr when absent.
  Pointer Extract(Pointer Item);
  int IndexOf(Pointer Item) const;
  Pointer Items(int Index) const;
  void SetItems(int Index, Pointer Item);
  Pointer operator[](int Index) const { return Items(Index); }
  int Count() const { return static_cast<int>(items_.size()); }
  // Growing adds nullptr entries, shrinking deletes from the end.
  void SetCount(int NewCount);
  int Capacity() const { return capacity_; }
  void SetCapacity(int NewCapacity);
  virtual void Clear();
  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);
  // Stable: items that compare equal keep their order.
  void Sort(const TListSortCompare& Compare);
  Pointer First() const;
  Pointer Last() const;
  // Removes the nullptr entries.
  void Pack();
  TList* Expand();
  const std::vector<Pointer>& List() const { return items_; }

  [[noreturn]] static void Error(const AnsiString& Msg, int64_t Data);

 protected:
  virtual void Notify(Pointer Ptr, TListNotification Action);
  // The text of an index, capacity or count error (a format with one %d); lists with
  // texts of their own override it.
  virtual const char* ErrorText(TListErrorKind Kind) const;

 private:
  void CheckIndex(int Index) const;
  std::vector<Pointer> items_;
  int capacity_ = 0;
};

// The platform keeps its object list in a unit of its own; the system has a class of the
// same name, so this one is qualified: Contnrs::TObjectList.
namespace Contnrs {

// A list of objects that frees them when it owns them (the default).
class TObjectList : public TList {
 public:
  explicit TObjectList(bool AOwnsObjects = true) : ownsObjects_(AOwnsObjects) {}
  ~TObjectList() override;
  AnsiString ClassName() const override;

  int Add(TObject* AObject) { return TList::Add(AObject); }
  void Insert(int Index, TObject* AObject) { TList::Insert(Index, AObject); }
  int Remove(TObject* AObject) { return TList::Remove(AObject); }
  int IndexOf(TObject* AObject) const { return TList::IndexOf(AObject); }
  TObject* Extract(TObject* Item) { return static_cast<TObject*>(TList::Extract(Item)); }
  TObject* Items(int Index) const { return static_cast<TObject*>(TList::Items(Index)); }
  void SetItems(int Index, TObject* AObject) { TList::SetItems(Index, AObject); }
  TObject* operator[](int Index) const { return Items(Index); }
  TObject* First() const { return static_cast<TObject*>(TList::First()); }
  TObject* Last() const { return static_cast<TObject*>(TList::Last()); }
  bool OwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool Value) { ownsObjects_ = Value; }

 protected:
  void Notify(Pointer Ptr, TListNotification Action) override;

 private:
  bool ownsObjects_;
};

}  // namespace Contnrs

// ---- Components -----------------------------------------------------------------------

enum TComponentStateItem {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};
using TComponentState = TSmallSet<TComponentStateItem>;

enum TOperation { opInsert, opRemove };

// A component belongs to its Owner, which frees it; freeing a component first takes it out
// of its owner's list. Components that refer to each other across owners ask for
// FreeNotification so that they hear (opRemove) when the other one goes.
//
// C++ destroys the derived parts before ~TComponent runs, so a derived class whose
// Notification must still run while its owned components go calls Destroying() and
// DestroyComponents() first in its own destructor.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner);
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  ~TComponent() override;
  AnsiString ClassName() const override;

  TComponent* Owner() const { return owner_; }
  TPersistent* GetOwner() const override { return owner_; }
  TComponent* Components(int Index) const;
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  // Position in the owner's list, -1 without owner.
  int ComponentIndex() const;
  void SetComponentIndex(int Value);
  // Case-insensitive; nullptr when no owned component has that name.
  TComponent* FindComponent(const AnsiString& AName) const;

  const AnsiString& Name() const { return name_; }
  // Raises EComponentError for a name that is no identifier or that a sibling already has.
  virtual void SetName(const AnsiString& NewName);
  intptr_t Tag() const { return tag_; }
  void SetTag(intptr_t Value) { tag_ = Value; }

  TComponentState ComponentState() const { return state_; }
  // For loaders and designers of the class library (the platform sets these while streaming).
  void SetComponentState(TComponentState Value) { state_ = Value; }
  void SetDesigning(bool Value, bool SetChildren = true);

  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  void DestroyComponents();
  virtual void Destroying();
  // Sets csDestroying and sends the removal notices while the component is whole.
  void BeforeDestruction() override;

  // AComponent tells this component when it is freed, and the other way round.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // Called after the component's properties were read; clears csLoading.
  virtual void Loaded();
  // Called on the owner (and passed on to what it owns) for every component inserted into
  // or removed from it, and on every component that asked for FreeNotification.
  virtual void Notification(TComponent* AComponent, TOperation Operation);

 protected:
  virtual void ValidateRename(TComponent* AComponent, const AnsiString& CurName, const AnsiString& NewName);
  virtual void ChangeName(const AnsiString& NewName) { name_ = NewName; }

 private:
  // The owner (and through it the siblings) and every FreeNotification subscriber hear
  // once that this component goes.
  void SendRemoveNotices();

  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
  AnsiString name_;
  intptr_t tag_ = 0;
  TComponentState state_;
  bool removeNoticesSent_ = false;
};

// ---- Collections ----------------------------------------------------------------------

class TCollection;
class TCollectionItem;

// Makes the item class of a collection: creates an item inside the given collection.
using TCollectionItemClass = std::function<TCollectionItem*(TCollection* Collection)>;
template <typename T>
TCollectionItemClass CollectionItemClassOf() {
  return [](TCollection* c) -> TCollectionItem* { return new T(c); };
}

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollectionItem : public TPersistent {
 public:
  explicit TCollectionItem(TCollection* Collection);
  TCollectionItem(const TCollectionItem&) = delete;
  TCollectionItem& operator=(const TCollectionItem&) = delete;
  ~TCollectionItem() override;
  AnsiString ClassName() const override;

  TCollection* Collection() const { return collection_; }
  // Moves the item into another collection (or out of any with nullptr).
  virtual void SetCollection(TCollection* Value);
  int ID() const { return id_; }
  int Index() const;
  virtual void SetIndex(int Value);
  virtual AnsiString DisplayName() const;
  virtual void SetDisplayName(const AnsiString& Value);
  TPersistent* GetOwner() const override;

 protected:
  // Tells the collection: AllItems for a change that affects every item.
  void Changed(bool AllItems);

 private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
  int id_ = 0;
};

class TCollection : public TPersistent {
 public:
  explicit TCollection(TCollectionItemClass ItemClass);
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;
  ~TCollection() override;
  AnsiString ClassName() const override;

  TCollectionItem* Add();
  TCollectionItem* Insert(int Index);
  void Delete(int Index);
  void Clear();
  TCollectionItem* Items(int Index) const;
  // Assigns Value to the item at Index.
  void SetItems(int Index, TCollectionItem* Value);
  int Count() const { return static_cast<int>(items_.size()); }
  TCollectionItem* FindItemID(int ID) const;
  const TCollectionItemClass& ItemClass() const { return itemClass_; }

  virtual void BeginUpdate();
  virtual void EndUpdate();
  int UpdateCount() const { return updateCount_; }

  // Owner for collections that belong to a component (see TOwnedCollection).
  TPersistent* Owner() const { return GetOwner(); }
  void Assign(TPersistent* Source) override;

  // Called after every change outside BeginUpdate/EndUpdate: Item is the changed item, or
  // nullptr when the change concerns the whole collection.
  virtual void Update(TCollectionItem* Item);

 protected:
  virtual void Notify(TCollectionItem* Item, TCollectionNotification Action);
  void Changed();

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item);
  void RemoveItem(TCollectionItem* Item);
  void MoveItem(TCollectionItem* Item, int NewIndex);

  TCollectionItemClass itemClass_;
  std::vector<TCollectionItem*> items_;
  int updateCount_ = 0;
  int nextID_ = 0;
};

class TOwnedCollection : public TCollection {
 public:
  TOwnedCollection(TPersistent* AOwner, TCollectionItemClass ItemClass)
      : TCollection(std::move(ItemClass)), owner_(AOwner) {}
  AnsiString ClassName() const override;
  TPersistent* GetOwner() const override { return owner_; }

 private:
  TPersistent* owner_;
};

// ---- Streams --------------------------------------------------------------------------

enum : Word { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };
enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream : public TObject {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  AnsiString ClassName() const override;

  // Answer the number of bytes moved, which may be fewer than asked for.
  virtual Integer Read(void* Buffer, Integer Count) = 0;
  virtual Integer Write(const void* Buffer, Integer Count) = 0;
  // Origin is soFromBeginning, soFromCurrent or soFromEnd; answers the new position.
  virtual Int64 Seek(Int64 Offset, int Origin) = 0;

  Int64 Position() { return Seek(0, soFromCurrent); }
  void SetPosition(Int64 Pos) { Seek(Pos, soFromBeginning); }
  virtual Int64 Size();
  virtual void SetSize(Int64 NewSize);

  // Move exactly Count bytes or raise EReadError / EWriteError.
  void ReadBuffer(void* Buffer, Integer Count);
  void WriteBuffer(const void* Buffer, Integer Count);
  // Copies Count bytes from Source's position; Count 0 copies all of Source from its start.
  Int64 CopyFrom(TStream* Source, Int64 Count);
  // A stream whose bytes lie in memory answers where the bytes from its position on are and
  // their number, so that a reader can take them in place; the others answer nullptr.
  virtual const char* DirectMemory(Int64& Count) {
    Count = 0;
    return nullptr;
  }
};

class TCustomMemoryStream : public TStream {
 public:
  AnsiString ClassName() const override;
  Integer Read(void* Buffer, Integer Count) override;
  Int64 Seek(Int64 Offset, int Origin) override;
  Int64 Size() override { return size_; }
  const char* DirectMemory(Int64& Count) override;
  void* Memory() const { return memory_; }
  void SaveToStream(TStream* Stream);
  void SaveToFile(const AnsiString& FileName);

 protected:
  void SetPointer(void* Ptr, Int64 Size);
  Int64 position_ = 0;

 private:
  void* memory_ = nullptr;
  Int64 size_ = 0;
};

class TMemoryStream : public TCustomMemoryStream {
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;
  AnsiString ClassName() const override;

  Integer Write(const void* Buffer, Integer Count) override;
  void SetSize(Int64 NewSize) override;
  void Clear();
  void LoadFromStream(TStream* Stream);
  void LoadFromFile(const AnsiString& FileName);
  Int64 Capacity() const { return capacity_; }

 protected:
  virtual void SetCapacity(Int64 NewCapacity);
  // Resizes the memory block for NewCapacity, which it may round up (Grown, then to 8 KB
  // blocks here); answers the block. Descendants change the growth by adjusting NewCapacity
  // first.
  virtual void* Realloc(Int64& NewCapacity);
  // The capacity asked for when the stream outgrows its memory: at least double the current
  // one. A descendant with a growth of its own answers NewCapacity.
  virtual Int64 Grown(Int64 NewCapacity) const;

 private:
  Int64 capacity_ = 0;
};

class TStringStream : public TStream {
 public:
  explicit TStringStream(const AnsiString& AString = AnsiString()) : data_(AString) {}
  AnsiString ClassName() const override;

  Integer Read(void* Buffer, Integer Count) override;
  // Overwrites from the position on and extends the text where needed.
  Integer Write(const void* Buffer, Integer Count) override;
  // The position stays within the text.
  Int64 Seek(Int64 Offset, int Origin) override;
  void SetSize(Int64 NewSize) override;
  AnsiString ReadString(Integer Count);
  void WriteString(const AnsiString& AString);
  const AnsiString& DataString() const { return data_; }
  const char* DirectMemory(Int64& Count) override;

 private:
  AnsiString data_;
  Int64 position_ = 0;
};

// ---- String lists ---------------------------------------------------------------------

class TStringList;

class TStrings : public TPersistent {
 public:
  TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;
  AnsiString ClassName() const override;

  virtual int Add(const AnsiString& S);
  virtual int AddObject(const AnsiString& S, TObject* AObject);
  void Append(const AnsiString& S) { Add(S); }
  virtual void AddStrings(TStrings* Strings);
  virtual void Insert(int Index, const AnsiString& S) = 0;
  virtual void InsertObject(int Index, const AnsiString& S, TObject* AObject);
  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;
  virtual void Exchange(int Index1, int Index2);
  virtual void Move(int CurIndex, int NewIndex);
  virtual int IndexOf(const AnsiString& S) const;
  int IndexOfName(const AnsiString& Name) const;
  int IndexOfObject(TObject* AObject) const;
  // Same lines in the same order, compared exactly.
  bool Equals(TStrings* Strings) const;
  void Assign(TPersistent* Source) override;

  AnsiString Strings(int Index) const { return Get(Index); }
  void SetStrings(int Index, const AnsiString& S) { Put(Index, S); }
  AnsiString operator[](int Index) const { return Get(Index); }
  TObject* Objects(int Index) const { return GetObject(Index); }
  void SetObjects(int Index, TObject* AObject) { PutObject(Index, AObject); }
  int Count() const { return GetCount(); }

  // Every line followed by CR LF.
  virtual AnsiString Text() const;
  // Splits at CR, LF or CR LF; a break at the very end adds no empty line.
  virtual void SetText(const AnsiString& Value);
  AnsiString CommaText() const;
  void SetCommaText(const AnsiString& Value);
  AnsiString DelimitedText() const;
  void SetDelimitedText(const AnsiString& Value);
  char Delimiter() const { return delimiter_; }
  void SetDelimiter(char Value) { delimiter_ = Value; }
  char QuoteChar() const { return quoteChar_; }
  void SetQuoteChar(char Value) { quoteChar_ = Value; }
  // With StrictDelimiter only the delimiter separates fields, blanks are data.
  bool StrictDelimiter() const { return strictDelimiter_; }
  void SetStrictDelimiter(bool Value) { strictDelimiter_ = Value; }

  char NameValueSeparator() const { return nameValueSeparator_; }
  void SetNameValueSeparator(char Value) { nameValueSeparator_ = Value; }
  // The part before the separator; empty for a line without one.
  AnsiString Names(int Index) const;
  AnsiString Values(const AnsiString& Name) const;
  // An empty value deletes the line, a new name adds one.
  void SetValues(const AnsiString& Name, const AnsiString& Value);
  // The part after the separator; empty for a line without one and for a negative Index.
  AnsiString ValueFromIndex(int Index) const;
  void SetValueFromIndex(int Index, const AnsiString& Value);

  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

  // The bytes of Text as they are (Windows-1252); loading reads from the position to the end.
  virtual void LoadFromStream(TStream* Stream);
  virtual void SaveToStream(TStream* Stream) const;
  virtual void LoadFromFile(const AnsiString& FileName);
  virtual void SaveToFile(const AnsiString& FileName) const;

  virtual int Capacity() const { return GetCount(); }
  virtual void SetCapacity(int) {}

 protected:
  virtual AnsiString Get(int Index) const = 0;
  virtual int GetCount() const = 0;
  virtual TObject* GetObject(int Index) const;
  virtual void Put(int Index, const AnsiString& S);
  virtual void PutObject(int Index, TObject* AObject);
  virtual void SetUpdateState(bool Updating);
  // Text comparison of the list (case-insensitive here).
  virtual int CompareStrings(const AnsiString& S1, const AnsiString& S2) const;
  [[noreturn]] static void Error(const AnsiString& Msg, int64_t Data);

 private:
  AnsiString DelimitedWith(char delimiter, char quote, bool strict) const;
  void SetDelimitedWith(const AnsiString& value, char delimiter, char quote, bool strict);

  int updateCount_ = 0;
  char delimiter_ = ',';
  char quoteChar_ = '"';
  char nameValueSeparator_ = '=';
  bool strictDelimiter_ = false;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };
using TStringListSortCompare = std::function<int(TStringList* List, int Index1, int Index2)>;

class TStringList : public TStrings {
 public:
  explicit TStringList(bool AOwnsObjects = false) : ownsObjects_(AOwnsObjects) {}
  ~TStringList() override;
  AnsiString ClassName() const override;

  int Add(const AnsiString& S) override;
  int AddObject(const AnsiString& S, TObject* AObject) override;
  void Insert(int Index, const AnsiString& S) override;
  void InsertObject(int Index, const AnsiString& S, TObject* AObject) override;
  void Delete(int Index) override;
  void Clear() override;
  void Exchange(int Index1, int Index2) override;
  void Move(int CurIndex, int NewIndex) override;
  int IndexOf(const AnsiString& S) const override;
  // Binary search of a sorted list: true when found; Index is the match (the first of equal
  // lines) or where S would be inserted.
  virtual bool Find(const AnsiString& S, int& Index) const;
  virtual void Sort();
  // Stable sort by Compare; the list must not be Sorted.
  virtual void CustomSort(const TStringListSortCompare& Compare);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates Value) { duplicates_ = Value; }
  // false: AnsiCompareText, true: AnsiCompareStr. A sorted list is sorted again.
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool Value);
  bool OwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool Value) { ownsObjects_ = Value; }

  int Capacity() const override { return static_cast<int>(items_.capacity()); }
  void SetCapacity(int NewCapacity) override;

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  AnsiString Get(int Index) const override;
  int GetCount() const override { return static_cast<int>(items_.size()); }
  TObject* GetObject(int Index) const override;
  void Put(int Index, const AnsiString& S) override;
  void PutObject(int Index, TObject* AObject) override;
  void SetUpdateState(bool Updating) override;
  int CompareStrings(const AnsiString& S1, const AnsiString& S2) const override;
  virtual void Changed();
  virtual void Changing();
  virtual void InsertItem(int Index, const AnsiString& S, TObject* AObject);

 private:
  struct Item {
    AnsiString str;
    TObject* obj;
  };
  void CheckIndex(int Index) const;
  void SortBy(const TStringListSortCompare& Compare);

  std::vector<Item> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  bool ownsObjects_;
  TDuplicates duplicates_ = dupIgnore;
};

// ---- File access --------------------------------------------------------------------

// LoadFromFile/SaveToFile of string lists and memory streams go through these two functions.
// The default uses the C++ library with the name's bytes; the Windows layer installs its own
// (wide names, share modes, replacing the target only after the new file is complete).
// The loader raises EFOpenError, the saver EFCreateError or EWriteError.
using TLoadFileFunc = AnsiString (*)(const AnsiString& FileName);
using TSaveFileFunc = void (*)(const AnsiString& FileName, const AnsiString& Bytes);
void SetClassesFileAccess(TLoadFileFunc Load, TSaveFileFunc Save);
AnsiString ClassesLoadFile(const AnsiString& FileName);
void ClassesSaveFile(const AnsiString& FileName, const AnsiString& Bytes);
