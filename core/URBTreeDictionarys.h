// Ordered dictionaries from texts on the red-black tree, and the named mutex by which the
// other programs of the suite see that the module runs.
//
// Keys compare as bytes (unsigned, case-sensitive): "B" orders before "a", "Ä" after "z".
// A dictionary owns its entries (the key records); it never owns the objects they map to.
#pragma once

#include "core/URBTree.h"
#include "core/Ustrutils.h"

class TRBCustomDictionary;

// A visitor of the tree's nodes for the dictionary it works for.
class TCustomRBEnumerator : public TObject {
 public:
  explicit TCustomRBEnumerator(TRBCustomDictionary* Dictionary) : dictionary_(Dictionary) {}
  AnsiString ClassName() const override { return "TCustomRBEnumerator"; }
  virtual void Visit(TRBNode* Node) = 0;
  TRBCustomDictionary* Dictionary() const { return dictionary_; }

 private:
  TRBCustomDictionary* dictionary_;
};

// Visits every node of Tree in key order.
void ForEach(TRBTree* Tree, TCustomRBEnumerator* Enumerator);

class TRBCustomDictionary : public TObject {
 public:
  explicit TRBCustomDictionary(TRBCompare Compare);
  ~TRBCustomDictionary() override;
  TRBCustomDictionary(const TRBCustomDictionary&) = delete;
  TRBCustomDictionary& operator=(const TRBCustomDictionary&) = delete;
  AnsiString ClassName() const override { return "TRBCustomDictionary"; }

  // A new enumerator that frees the entry of each node it visits.
  virtual TCustomRBEnumerator* NewClearEnumerator() = 0;
  // Frees every entry, then every node.
  virtual void Clear();
  TRBTree* Tree() const { return tree_; }

 protected:
  // Inserts Entry (taken over); when an equal key is present Entry is freed and the answer
  // is false.
  template <typename T>
  bool AddEntry(T* Entry) {
    TRBNode* node;
    try {
      node = tree_->Add(Entry);
    } catch (...) {
      delete Entry;
      throw;
    }
    if (node->Key == Entry) return true;
    delete Entry;
    return false;
  }

 private:
  TRBTree* tree_;
};

// Entries are texts (AnsiString).
class TRBClearStringEnumerator : public TCustomRBEnumerator {
 public:
  using TCustomRBEnumerator::TCustomRBEnumerator;
  AnsiString ClassName() const override { return "TRBClearStringEnumerator"; }
  void Visit(TRBNode* Node) override;
};

// A set of texts.
class TRBTStringDictionary : public TRBCustomDictionary {
 public:
  TRBTStringDictionary();
  ~TRBTStringDictionary() override;
  AnsiString ClassName() const override { return "TRBTStringDictionary"; }
  TCustomRBEnumerator* NewClearEnumerator() override;
  // False when Key was present already.
  virtual bool Add(const AnsiString& Key);
  virtual bool Contains(const AnsiString& Key) const;

 protected:
  // For descendants whose entries are other records.
  explicit TRBTStringDictionary(TRBCompare Compare) : TRBCustomDictionary(Compare) {}
};

// The entry of an object dictionary: a key and the object it maps to (not owned).
struct TObjectString {
  AnsiString Key;
  TObject* Value = nullptr;
};

// Frees each entry record; the mapped objects live on.
class TRBClearObjectStringEnumerator : public TCustomRBEnumerator {
 public:
  using TCustomRBEnumerator::TCustomRBEnumerator;
  AnsiString ClassName() const override { return "TRBClearObjectStringEnumerator"; }
  void Visit(TRBNode* Node) override;
};

// Texts mapped to string lists.
class TRBTObjectDictionary : public TRBTStringDictionary {
 public:
  TRBTObjectDictionary();
  ~TRBTObjectDictionary() override;
  AnsiString ClassName() const override { return "TRBTObjectDictionary"; }
  TCustomRBEnumerator* NewClearEnumerator() override;
  // A key without a list.
  bool Add(const AnsiString& Key) override { return Add(Key, nullptr); }
  bool Contains(const AnsiString& Key) const override { return FindEntry(Key) != nullptr; }
  // The list stored under Key; nullptr when absent.
  TStringListEx* Find(const AnsiString& Key) const;
  TObjectString* FindEntry(const AnsiString& Key) const;
  // Stores (Key, List) when Key is absent and answers true; else keeps the list stored
  // first and answers false.
  bool Add(const AnsiString& Key, TStringListEx* List);
};

#ifdef _WIN32
// The module's named mutex: created without ownership, with the user's default security and
// a handle that child processes do not inherit. It tells other programs that the module
// runs; nothing here waits on it. A mutex that cannot be made is not an error.
extern const char* const ModuleMutexName;
void CreateModuleMutex();
void CloseModuleMutex();
// The handle while the mutex is held, else nullptr.
void* ModuleMutexHandle();

namespace URBTreeDictionarys {
// Creates the module mutex / closes it.
void Initialize();
void Finalize();
}  // namespace URBTreeDictionarys
#endif
