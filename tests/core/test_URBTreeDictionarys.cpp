/*
 * Fills a red-black tree of raw key pointers in ascending, shuffled and descending order, then
 * tests two dictionaries that use such a tree for texts. CheckSubtree recurses from the root and
 * verifies colours, parent links and black heights, while InOrder and Keys walk from Leftmost
 * through Successor, so the links are exercised in two different ways. The tree stores the
 * addresses it is given, which is why the integer keys sit in a vector that does not change while
 * the tree is in use. The object dictionary frees its own entries but not the string lists they
 * refer to.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "core/URBTreeDictionarys.h"

namespace {

// Compares instead of subtracting, since a difference such as INT_MIN - 1 would overflow. Both
// pointers must refer to an int.
int CompareInts(const void* a, const void* b) {
  const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

// Checks the red-black rules and the links of the subtree; answers its black height.
int CheckSubtree(const TRBTree& tree, const TRBNode* node, const TRBNode* parent) {
  // A missing child counts as a black leaf, so a lone black node has black height 2 and a lone red
  // one 1.
  if (!node) return 1;
  EXPECT_EQ(node->Parent, parent);
  if (node->Red) {
    EXPECT_FALSE(node->Left && node->Left->Red) << "red node with a red child";
    EXPECT_FALSE(node->Right && node->Right->Red) << "red node with a red child";
  }
  // Only the direct children are compared here; a key misplaced deeper down shows up in InOrder,
  // whose result must equal the sorted input.
  if (node->Left) {
    EXPECT_LT(tree.Compare()(node->Left->Key, node->Key), 0);
  }
  if (node->Right) {
    EXPECT_GT(tree.Compare()(node->Right->Key, node->Key), 0);
  }
  const int left = CheckSubtree(tree, node->Left, node);
  const int right = CheckSubtree(tree, node->Right, node);
  EXPECT_EQ(left, right) << "black heights differ";
  // A black root with two red children: each child returns 1 from its empty sides and adds
  // nothing, the root adds 1 and returns 2.
  return left + (node->Red ? 0 : 1);
}

std::vector<int> InOrder(const TRBTree& tree) {
  std::vector<int> keys;
  for (TRBNode* n = tree.Leftmost(); n; n = Successor(n)) keys.push_back(*static_cast<int*>(n->Key));
  return keys;
}

TEST(RBTree, StaysBalancedAndOrderedForAscendingAndRandomInserts) {
  std::vector<int> ascending(600);
  for (int i = 0; i < 600; ++i) ascending[i] = i;
  std::vector<int> shuffled = ascending;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(17));
  std::vector<int> descending(ascending.rbegin(), ascending.rend());

  for (const std::vector<int>* keys : {&ascending, &shuffled, &descending}) {
    TRBTree tree(CompareInts);
    std::vector<int> store = *keys;  // stable addresses for the tree's entries
    for (size_t i = 0; i < store.size(); ++i) {
      TRBNode* node = tree.Add(&store[i]);
      EXPECT_EQ(node->Key, &store[i]);
      // The check visits the whole tree, so it runs after 7 of the 600 inserts, at i = 0, 97 and
      // so on up to 582. A rotation that goes wrong is then caught near the insert that caused it.
      if (i % 97 == 0) {
        ASSERT_NE(tree.Root(), nullptr);
        EXPECT_FALSE(tree.Root()->Red);
        CheckSubtree(tree, tree.Root(), nullptr);
      }
    }
    EXPECT_FALSE(tree.Root()->Red);
    // Black height h, leaf included, needs at least 2^(h-1) - 1 nodes. With 600 nodes h can be 10
    // (511 nodes) but not 11 (1023), so the bound below leaves one to spare.
    const int blackHeight = CheckSubtree(tree, tree.Root(), nullptr);
    // A red-black tree of n nodes is at most 2 log2(n + 1) high.
    EXPECT_LE(blackHeight, 11);
    std::vector<int> sorted = *keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(InOrder(tree), sorted);
    EXPECT_EQ(*static_cast<int*>(tree.Leftmost()->Key), sorted.front());
    EXPECT_EQ(*static_cast<int*>(tree.Rightmost()->Key), sorted.back());
    for (int probe : {0, 299, 599}) {
      TRBNode* found = tree.Find(&probe);
      ASSERT_NE(found, nullptr) << probe;
      EXPECT_EQ(*static_cast<int*>(found->Key), probe);
    }
    // One above the largest key, so the search runs down the right edge and ends without a match.
    const int missing = 600;
    EXPECT_EQ(tree.Find(&missing), nullptr);

    // An equal key inserts nothing and names the node that holds it.
    int again = 42;
    TRBNode* existing = tree.Add(&again);
    // Both keys are 42, so only the address tells whether the node still holds the pointer into
    // the store.
    EXPECT_NE(existing->Key, &again);
    EXPECT_EQ(*static_cast<int*>(existing->Key), 42);
    EXPECT_EQ(InOrder(tree).size(), store.size());

    tree.Clear();
    EXPECT_EQ(tree.Root(), nullptr);
    EXPECT_EQ(tree.Leftmost(), nullptr);
    EXPECT_EQ(tree.Rightmost(), nullptr);
    EXPECT_EQ(tree.Find(&store[0]), nullptr);
  }
}

// The node keys are TObjectString entries, not texts, so the cast fits only trees filled by this
// dictionary.
std::vector<AnsiString> Keys(TRBTObjectDictionary& d) {
  std::vector<AnsiString> keys;
  for (TRBNode* n = d.Tree()->Leftmost(); n; n = Successor(n))
    keys.push_back(static_cast<TObjectString*>(n->Key)->Key);
  return keys;
}

TEST(RBTObjectDictionary, OrdersKeysByTheirBytes) {
  TRBTObjectDictionary d;
  for (const char* key : {"z", "Ä", "a", "B", "ab", "Z", "TPanel", "TPanel.Name", "äb"}) d.Add(key, nullptr);
  // Upper case before lower case; Windows-1252 letters above 127 after every ASCII letter.
  const std::vector<AnsiString> expected = {"B", "TPanel", "TPanel.Name", "Z", "a", "ab", "z", "Ä", "äb"};
  EXPECT_EQ(Keys(d), expected);
  // The lists are all null here, so Contains has to answer by the key and not by the list found.
  EXPECT_TRUE(d.Contains("Ä"));
  EXPECT_FALSE(d.Contains("ä"));
  EXPECT_FALSE(d.Contains("b"));
}

TEST(RBTObjectDictionary, KeepsTheFirstListAndLeavesTheListsAlive) {
  auto first = std::make_unique<TStringListEx>();
  auto second = std::make_unique<TStringListEx>();
  first->Add("Color=clGold");
  second->Add("Color=clRed");
  {
    TRBTObjectDictionary d;
    EXPECT_EQ(d.Find("TFlatButton"), nullptr);
    EXPECT_EQ(d.FindEntry("TFlatButton"), nullptr);
    EXPECT_TRUE(d.Add("TFlatButton", first.get()));
    // The second entry is dropped (and freed: the sanitizer build finds a leak otherwise).
    EXPECT_FALSE(d.Add("TFlatButton", second.get()));
    // Keys that differ only in case are two entries, each with its own list.
    EXPECT_TRUE(d.Add("tflatbutton", second.get()));
    EXPECT_EQ(d.Find("TFlatButton"), first.get());
    EXPECT_EQ(d.Find("tflatbutton"), second.get());
    ASSERT_NE(d.FindEntry("TFlatButton"), nullptr);
    EXPECT_EQ(d.FindEntry("TFlatButton")->Key, "TFlatButton");
    d.Clear();
    EXPECT_EQ(d.Find("TFlatButton"), nullptr);
    // After Clear the key is free again and may take a different list.
    EXPECT_TRUE(d.Add("TFlatButton", second.get()));
    EXPECT_EQ(d.Find("TFlatButton"), second.get());
  }
  // The dictionary is gone, its lists are not.
  EXPECT_EQ(first->Strings(0), "Color=clGold");
  EXPECT_EQ(second->Strings(0), "Color=clRed");
}

TEST(RBTStringDictionary, HoldsEachTextOnce) {
  TRBTStringDictionary d;
  EXPECT_TRUE(d.Add("Tahoma"));
  EXPECT_FALSE(d.Add("Tahoma"));
  EXPECT_TRUE(d.Add("tahoma"));
  EXPECT_TRUE(d.Contains("Tahoma"));
  EXPECT_FALSE(d.Contains("Verdana"));
  d.Clear();
  EXPECT_FALSE(d.Contains("Tahoma"));
  EXPECT_TRUE(d.Add("Verdana"));  // freed with the dictionary
}

}  // namespace
