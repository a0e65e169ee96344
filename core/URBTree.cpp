/*
 * Keeps entries sorted in a red-black tree: Add descends by the comparison routine, hangs a red
 * leaf and lets FixAfterInsert restore the balance by recolouring and rotating. Between calls the
 * root is black, no red node has a red child, and every path down from a node meets equally many
 * black nodes. Parent links let Successor and Clear walk without recursion or a stack. The order
 * of entries must not change while they are in the tree, or Find goes astray.
 */
#include "core/URBTree.h"

TRBTree::TRBTree(TRBCompare compare) : compare_(compare) {}

TRBTree::~TRBTree() { Clear(); }

TRBNode* TRBTree::Find(const void* key) const {
  TRBNode* node = root_;
  while (node) {
    // The node's key comes first here, so a negative result means go right; Add passes the
    // arguments the other way round.
    const int c = compare_(node->Key, key);
    if (c == 0) return node;
    node = c < 0 ? node->Right : node->Left;
  }
  return nullptr;
}

TRBNode* TRBTree::Add(void* key) {
  TRBNode* parent = nullptr;
  TRBNode* walk = root_;
  int c = 0;
  while (walk) {
    c = compare_(key, walk->Key);
    if (c == 0) return walk;
    parent = walk;
    walk = c < 0 ? walk->Left : walk->Right;
  }
  TRBNode* node = new TRBNode;
  node->Key = key;
  node->Parent = parent;
  if (!parent)
    root_ = node;
  else if (c < 0)
    parent->Left = node;
  else
    parent->Right = node;
  // Rotations keep the key order, so the extremes need checking only on insertion.
  if (!leftmost_ || compare_(key, leftmost_->Key) < 0) leftmost_ = node;
  if (!rightmost_ || compare_(rightmost_->Key, key) < 0) rightmost_ = node;
  FixAfterInsert(node);
  return node;
}

void TRBTree::Clear() {
  // Depth first without recursion: a node goes once both its subtrees are gone.
  TRBNode* node = root_;
  while (node) {
    if (node->Left) {
      node = node->Left;
    } else if (node->Right) {
      node = node->Right;
    } else {
      TRBNode* parent = node->Parent;
      // Cutting the link keeps the walk from entering the freed node again when it resumes at the
      // parent.
      if (parent) (parent->Left == node ? parent->Left : parent->Right) = nullptr;
      delete node;
      node = parent;
    }
  }
  root_ = leftmost_ = rightmost_ = nullptr;
}

// Needs a right child. Keys between x and y sit in y's left subtree, which therefore moves to x's
// right.
void TRBTree::RotateLeft(TRBNode* x) {
  TRBNode* y = x->Right;
  x->Right = y->Left;
  if (y->Left) y->Left->Parent = x;
  y->Parent = x->Parent;
  if (!x->Parent)
    root_ = y;
  else if (x == x->Parent->Left)
    x->Parent->Left = y;
  else
    x->Parent->Right = y;
  y->Left = x;
  x->Parent = y;
}

// The mirror image; needs a left child.
void TRBTree::RotateRight(TRBNode* x) {
  TRBNode* y = x->Left;
  x->Left = y->Right;
  if (y->Right) y->Right->Parent = x;
  y->Parent = x->Parent;
  if (!x->Parent)
    root_ = y;
  else if (x == x->Parent->Right)
    x->Parent->Right = y;
  else
    x->Parent->Left = y;
  y->Right = x;
  x->Parent = y;
}

void TRBTree::FixAfterInsert(TRBNode* x) {
  while (x != root_ && x->Parent->Red) {
    TRBNode* parent = x->Parent;
    TRBNode* grand = parent->Parent;  // a red parent is never the root
    const bool parentIsLeft = parent == grand->Left;
    TRBNode* uncle = parentIsLeft ? grand->Right : grand->Left;
    // Recolouring keeps the black counts but may put two reds in a row further up, so the loop
    // goes on from grand.
    if (uncle && uncle->Red) {
      parent->Red = false;
      uncle->Red = false;
      grand->Red = true;
      x = grand;
      continue;
    }
    if (parentIsLeft) {
      if (x == parent->Right) {
        x = parent;
        RotateLeft(x);
      }
      x->Parent->Red = false;
      grand->Red = true;
      RotateRight(grand);
    } else {
      // Turns an inner grandchild into an outer one first. Adding 10, 30, 20 puts 20 above 30
      // here; the rotation below then makes 20 the root over 10 and 30. The local parent is out of
      // date afterwards, hence x->Parent.
      if (x == parent->Left) {
        x = parent;
        RotateRight(x);
      }
      x->Parent->Red = false;
      grand->Red = true;
      RotateLeft(grand);
    }
  }
  // The first node, or a recoloured grand, may leave the root red; blackening it adds one to all
  // paths alike.
  root_->Red = false;
}

TRBNode* Successor(TRBNode* node) {
  if (!node) return nullptr;
  if (node->Right) {
    node = node->Right;
    while (node->Left) node = node->Left;
    return node;
  }
  TRBNode* parent = node->Parent;
  // Climbing from a right child only reaches smaller keys; the first step up from a left child
  // finds the next larger.
  while (parent && node == parent->Right) {
    node = parent;
    parent = parent->Parent;
  }
  return parent;
}
