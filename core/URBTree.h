// An ordered set of entries on a red-black tree. The tree holds pointers to entries that
// belong to its user; it orders them by a comparison routine over two entries and frees only
// its own nodes.
#pragma once

#include "platform/rtl/Classes.h"

struct TRBNode {
  void* Key = nullptr;  // the stored entry
  TRBNode* Left = nullptr;
  TRBNode* Right = nullptr;
  TRBNode* Parent = nullptr;
  bool Red = true;
};

// Below 0, 0 or above 0 as entry A orders before, with or after entry B.
using TRBCompare = int (*)(const void* A, const void* B);

class TRBTree : public TObject {
 public:
  explicit TRBTree(TRBCompare Compare);
  ~TRBTree() override;
  TRBTree(const TRBTree&) = delete;
  TRBTree& operator=(const TRBTree&) = delete;
  AnsiString ClassName() const override { return "TRBTree"; }

  // The node whose entry compares equal to Key; nullptr when there is none.
  TRBNode* Find(const void* Key) const;
  // Inserts a node for Key and keeps the tree balanced. When an equal entry is present
  // nothing is inserted and that entry's node is answered: compare the node's Key with
  // the one handed in to tell.
  TRBNode* Add(void* Key);
  // Frees every node; the entries stay with their owner.
  void Clear();

  TRBNode* Root() const { return root_; }
  TRBNode* Leftmost() const { return leftmost_; }    // the smallest entry
  TRBNode* Rightmost() const { return rightmost_; }  // the largest entry
  TRBCompare Compare() const { return compare_; }

 private:
  void RotateLeft(TRBNode* x);
  void RotateRight(TRBNode* x);
  void FixAfterInsert(TRBNode* x);

  TRBNode* root_ = nullptr;
  TRBNode* leftmost_ = nullptr;
  TRBNode* rightmost_ = nullptr;
  TRBCompare compare_;
};

// The next node in key order; nullptr after the largest.
TRBNode* Successor(TRBNode* Node);
