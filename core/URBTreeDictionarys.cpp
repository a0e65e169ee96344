/*
 * Stores heap-allocated entry records in the tree and frees them through a visitor that knows
 * their type. Add makes a record and AddEntry discards it if the key is already there; Clear
 * visits all entries, then drops the nodes. Each concrete class must empty itself in its own
 * destructor, because the virtual NewClearEnumerator no longer reaches it from a base destructor.
 */
#include "core/URBTreeDictionarys.h"

namespace {

int CompareStrings(const void* a, const void* b) {
  return static_cast<const AnsiString*>(a)->compare(*static_cast<const AnsiString*>(b));
}

// Only Key takes part, so a record without a Value serves as a search probe.
int CompareObjectStrings(const void* a, const void* b) {
  return static_cast<const TObjectString*>(a)->Key.compare(static_cast<const TObjectString*>(b)->Key);
}

}  // namespace

// Visit may free an entry and null its pointer, since Successor follows links and compares no
// keys. It must leave the node itself in place.
void ForEach(TRBTree* tree, TCustomRBEnumerator* enumerator) {
  for (TRBNode* node = tree->Leftmost(); node;) {
    // The visitor may free the entry; the next node is known before.
    TRBNode* next = Successor(node);
    enumerator->Visit(node);
    node = next;
  }
}

// ---- TRBCustomDictionary ---------------------------------------------------------------------

TRBCustomDictionary::TRBCustomDictionary(TRBCompare compare) : tree_(new TRBTree(compare)) {}

TRBCustomDictionary::~TRBCustomDictionary() {
  // The entries went with the concrete class's destructor, which knows their kind.
  delete tree_;
}

void TRBCustomDictionary::Clear() {
  if (!tree_->Root()) return;
  TCustomRBEnumerator* enumerator = NewClearEnumerator();
  try {
    ForEach(tree_, enumerator);
  } catch (...) {
    delete enumerator;
    throw;
  }
  delete enumerator;
  // The nodes go last because the visitor walks them; until then their keys are null and no lookup
  // may run.
  tree_->Clear();
}

// ---- texts -----------------------------------------------------------------------------------

void TRBClearStringEnumerator::Visit(TRBNode* node) {
  delete static_cast<AnsiString*>(node->Key);
  node->Key = nullptr;
}

TRBTStringDictionary::TRBTStringDictionary() : TRBCustomDictionary(CompareStrings) {}

TRBTStringDictionary::~TRBTStringDictionary() { Clear(); }

TCustomRBEnumerator* TRBTStringDictionary::NewClearEnumerator() { return new TRBClearStringEnumerator(this); }

bool TRBTStringDictionary::Add(const AnsiString& key) { return AddEntry(new AnsiString(key)); }

// The caller's text itself is the probe and is not kept.
bool TRBTStringDictionary::Contains(const AnsiString& key) const { return Tree()->Find(&key) != nullptr; }

// ---- texts to objects ------------------------------------------------------------------------

void TRBClearObjectStringEnumerator::Visit(TRBNode* node) {
  delete static_cast<TObjectString*>(node->Key);
  node->Key = nullptr;
}

TRBTObjectDictionary::TRBTObjectDictionary() : TRBTStringDictionary(CompareObjectStrings) {}

// Must empty the tree here: the base destructor clears again, with the visitor for plain texts,
// and would free these records as the wrong type. It finds no root and returns at once.
TRBTObjectDictionary::~TRBTObjectDictionary() { Clear(); }

TCustomRBEnumerator* TRBTObjectDictionary::NewClearEnumerator() {
  return new TRBClearObjectStringEnumerator(this);
}

TObjectString* TRBTObjectDictionary::FindEntry(const AnsiString& key) const {
  // CompareObjectStrings casts both sides to TObjectString, so a bare text cannot be the probe.
  TObjectString probe;
  probe.Key = key;
  TRBNode* node = Tree()->Find(&probe);
  return node ? static_cast<TObjectString*>(node->Key) : nullptr;
}

TStringListEx* TRBTObjectDictionary::Find(const AnsiString& key) const {
  TObjectString* entry = FindEntry(key);
  // A key stored without a list also gives nullptr; Contains tells the two cases apart.
  return entry ? static_cast<TStringListEx*>(entry->Value) : nullptr;
}

// The list remains the caller's either way; on a duplicate key only the new record is freed.
bool TRBTObjectDictionary::Add(const AnsiString& key, TStringListEx* list) {
  return AddEntry(new TObjectString{key, list});
}
