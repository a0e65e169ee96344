/*
 * Checks component ownership, pointer and object lists, collections and in-memory streams by
 * driving them and comparing state, error texts and logs. The ownership tests use helper
 * components whose Notification override writes into a log held by the test and then calls the
 * base, so the log shows who heard of what and in which order. The collection tests record the
 * argument of Update in the same way. Logs are often cleared after the setup, so that only the
 * step under test counts. The stream tests follow size, position and capacity from one call to the
 * next, so their statements depend on their order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/rtl/Classes.h"

namespace {

// Holds names instead of pointers, so an entry can still be compared after its component has been
// freed.
struct Event {
  AnsiString receiver;
  AnsiString subject;
  TOperation op;
  bool operator==(const Event&) const = default;
};

// Records every notification it hears, and forgets a partner that goes away.
class Watcher : public TComponent {
 public:
  Watcher(TComponent* owner, const AnsiString& name, std::vector<Event>* log) : TComponent(owner), log_(log) {
    SetName(name);
  }
  ~Watcher() override {
    // Hear of the owned components going while this object is still whole.
    Destroying();
    // Once this destructor is done, virtual calls end in TComponent::Notification, and removals of
    // owned components would no longer reach the log.
    DestroyComponents();
  }
  void Notification(TComponent* AComponent, TOperation Operation) override {
    // Only the address is compared. The partner is dropped before anything else happens, so it is
    // never left pointing at a freed component.
    if (Operation == opRemove && AComponent == partner) partner = nullptr;
    // The owner passes every notice to all it owns, the subject included; only the others' count here.
    if (AComponent != this) log_->push_back({Name(), AComponent->Name(), Operation});
    // The base passes the notice on to the owned components. Calling it last puts this component's
    // entry ahead of theirs.
    TComponent::Notification(AComponent, Operation);
  }
  TComponent* partner = nullptr;

 private:
  // Not owned. The vector has to outlive the watcher, whose destructor can still cause entries, so
  // the tests declare it first.
  std::vector<Event>* log_;
};

}  // namespace

TEST(Component, OwnershipAndLookup) {
  std::vector<Event> log;
  auto* form = new Watcher(nullptr, "Form1", &log);
  auto* a = new TComponent(form);
  a->SetName("EditA");
  auto* b = new TComponent(form);
  b->SetName("EditB");
  auto* c = new TComponent(form);

  EXPECT_EQ(form->ComponentCount(), 3);
  EXPECT_EQ(form->Components(1), b);
  EXPECT_EQ(b->Owner(), form);
  EXPECT_EQ(c->ComponentIndex(), 2);
  // The lookup ignores case. An empty name finds nothing, although the third component has no name
  // at all.
  EXPECT_EQ(form->FindComponent("edita"), a);
  EXPECT_EQ(form->FindComponent("Missing"), nullptr);
  EXPECT_EQ(form->FindComponent(""), nullptr);
  EXPECT_EQ(form->ComponentIndex(), -1);
  EXPECT_THROW(form->Components(3), EListError);

  // Moving c from place 2 to the front shifts the others up by one, so a goes from 0 to 1.
  c->SetComponentIndex(0);
  EXPECT_EQ(form->Components(0), c);
  EXPECT_EQ(a->ComponentIndex(), 1);

  // An owned component freed first leaves its owner's list, and the owner hears of it.
  log.clear();
  delete a;
  EXPECT_EQ(form->ComponentCount(), 2);
  EXPECT_EQ(form->FindComponent("EditA"), nullptr);
  EXPECT_EQ(log, (std::vector<Event>{{"Form1", "EditA", opRemove}}));

  // Moving to another owner takes it out of the first one's list.
  TComponent other(nullptr);
  // The component still belongs to form here. Inserting it elsewhere releases it there first, so
  // it never stands in two lists.
  other.InsertComponent(b);
  EXPECT_EQ(b->Owner(), &other);
  EXPECT_EQ(form->ComponentCount(), 1);
  // Back to form, so that the delete below frees it and other has nothing left to free.
  form->InsertComponent(b);

  delete form;  // frees c and b
  EXPECT_EQ(other.ComponentCount(), 0);
}

TEST(Component, OwnerFreesWhatItOwns) {
  // Static because the member functions of a local class cannot use the automatic variables of the
  // function around it.
  static int alive = 0;
  struct Counted : TComponent {
    explicit Counted(TComponent* owner) : TComponent(owner) { ++alive; }
    ~Counted() override { --alive; }
  };
  {
    TComponent owner(nullptr);
    auto* parent = new Counted(&owner);
    new Counted(parent);
    new Counted(parent);
    new Counted(&owner);
    // The parent, its two children and its sibling make four. The outer owner is a plain
    // TComponent and is not counted.
    EXPECT_EQ(alive, 4);
    delete parent->Components(0);
    EXPECT_EQ(alive, 3);
    EXPECT_EQ(parent->ComponentCount(), 1);
  }
  // Leaving the block frees the owner, which frees the parent, which in turn frees its remaining
  // child.
  EXPECT_EQ(alive, 0);
}

TEST(Component, NamesAreIdentifiersAndUniquePerOwner) {
  TComponent owner(nullptr);
  TComponent* a = new TComponent(&owner);
  TComponent* b = new TComponent(&owner);
  a->SetName("Button1");
  struct Case {
    const char* name;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {"1Button", "''1Button'' ist kein gültiger Komponentenname"},
      {"Knopf ß", "''Knopf ß'' ist kein gültiger Komponentenname"},
      {"button1", "Eine Komponente mit der Bezeichnung button1 existiert bereits"},
      {"_Button_2", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    // Read anew for each case, because an accepted name changes what a later refusal would have to
    // leave in place.
    AnsiString before = b->Name();
    try {
      b->SetName(c.name);
      // Reaching this line means that the name was accepted, so a case with an expected error
      // fails here.
      EXPECT_EQ(c.error, nullptr) << c.name;
      EXPECT_EQ(b->Name(), c.name);
    } catch (const EComponentError& e) {
      // Stops the test when an error was not expected, since the comparison below needs a real
      // message text.
      ASSERT_NE(c.error, nullptr) << c.name;
      EXPECT_EQ(e.Message(), c.error);
      EXPECT_EQ(b->Name(), before);
    }
  }
  // Renaming to the same name in another case is no clash with itself.
  a->SetName("BUTTON1");
  EXPECT_EQ(a->Name(), "BUTTON1");
  // Joining an owner that already has the name is refused, and nothing moves.
  TComponent stranger(nullptr);
  TComponent* dup = new TComponent(&stranger);
  dup->SetName("Button1");
  // The owner holds "BUTTON1" by now and the newcomer is "Button1". Names that differ only in case
  // clash here as well.
  EXPECT_THROW(owner.InsertComponent(dup), EComponentError);
  EXPECT_EQ(dup->Owner(), &stranger);
}

TEST(Component, FreeNotificationAcrossOwners) {
  std::vector<Event> log;
  {
    TComponent formA(nullptr), formB(nullptr);
    auto* grid = new Watcher(&formA, "Grid", &log);
    auto* source = new Watcher(&formB, "Source", &log);
    grid->partner = source;
    // The grid asks to hear of the end of the source. The two have different owners, so without
    // this link the grid would not be told.
    source->FreeNotification(grid);
    // The state shows on the listening side too, so the link is known at both ends.
    EXPECT_TRUE(grid->ComponentState().Contains(csFreeNotification));
    log.clear();

    delete source;
    EXPECT_EQ(grid->partner, nullptr);
    EXPECT_EQ(log, (std::vector<Event>{{"Grid", "Source", opRemove}}));

    // Links go both ways and end when either side goes.
    auto* second = new Watcher(&formB, "Second", &log);
    second->partner = grid;
    grid->FreeNotification(second);
    // The link was made from the grid's side and is taken back from the other one. Either partner
    // can end it.
    second->RemoveFreeNotification(grid);
    log.clear();
    delete grid;
    // An unchanged partner together with an empty log shows that no removal notice arrived.
    EXPECT_EQ(second->partner, grid) << "removed link still notified";
    EXPECT_TRUE(log.empty());
  }
}

// A component with a virtual method of its own, to see whether a notice still finds it whole.
class Part : public TComponent {
 public:
  using TComponent::TComponent;
  AnsiString ClassName() const override { return "TPart"; }
  virtual AnsiString Kind() const { return "part"; }
};

// Writes down what a removal notice lets it see of the component that goes.
class Observer : public TComponent {
 public:
  Observer(TComponent* owner, std::vector<AnsiString>* log) : TComponent(owner), log_(log) {}
  void Notification(TComponent* AComponent, TOperation Operation) override {
    if (Operation == opRemove && AComponent != this) {
      // Once destruction has come down to TComponent, this cast gives null and ClassName the
      // base's answer. The text "TPart part" therefore proves that the notice went out earlier.
      auto* part = dynamic_cast<Part*>(AComponent);
      log_->push_back(Name() + ": " + AComponent->ClassName() + " " +
                      (part ? part->Kind() : AnsiString("-")) +
                      (AComponent->ComponentState().Contains(csDestroying) ? " destroying" : ""));
    }
    TComponent::Notification(AComponent, Operation);
  }

 private:
  std::vector<AnsiString>* log_;
};

TEST(Component, RemovalNoticesSeeTheWholeComponentAndItsDestroyingState) {
  std::vector<AnsiString> log;
  auto* owner = new Observer(nullptr, &log);
  owner->SetName("Owner");
  auto* sibling = new Observer(owner, &log);
  sibling->SetName("Sibling");
  Observer elsewhere(nullptr, &log);
  elsewhere.SetName("Elsewhere");
  auto* part = new Part(owner);
  part->FreeNotification(&elsewhere);
  delete part;
  // The owner hears it and passes it on to what it owns; the subscriber of another owner
  // hears it directly. Each sees the part as a part, already marked as going.
  EXPECT_EQ(log, (std::vector<AnsiString>{"Elsewhere: TPart part destroying", "Owner: TPart part destroying",
                                          "Sibling: TPart part destroying"}));
  // Only the sibling is left, as the part removed itself from its owner's list.
  EXPECT_EQ(owner->ComponentCount(), 1);
  delete owner;
}

TEST(Component, OwnerFreeingItsComponentsTellsTheSiblingThatWatchesOne) {
  std::vector<Event> log;
  auto* owner = new TComponent(nullptr);
  auto* label = new Watcher(owner, "Label", &log);
  auto* edit = new Watcher(owner, "Edit", &log);
  new Watcher(owner, "Quiet", &log);
  label->partner = edit;
  // The label is now reachable in two ways, as a subscriber and as a sibling under the same owner.
  // The log at the end still holds a single entry for it.
  edit->FreeNotification(label);
  EXPECT_TRUE(edit->ComponentState().Contains(csFreeNotification));
  log.clear();
  // Last made goes first: Quiet leaves without a word, the watched edit is announced to
  // everybody still there before it goes, and the label then goes without a dangling partner.
  delete owner;
  EXPECT_EQ(log, (std::vector<Event>{{"Label", "Edit", opRemove}}));
}

TEST(Component, StateAndLoaded) {
  TComponent owner(nullptr);
  auto* child = new TComponent(&owner);
  EXPECT_TRUE(child->ComponentState().Empty());
  // The design state reaches components that are already owned, and one created later takes it
  // over from its owner.
  owner.SetDesigning(true);
  EXPECT_TRUE(child->ComponentState().Contains(csDesigning));
  auto* late = new TComponent(&owner);
  EXPECT_TRUE(late->ComponentState().Contains(csDesigning));
  late->SetComponentState(TComponentState{csLoading, csReading});
  // Loaded ends only the loading state. The reading flag set along with it stays.
  late->Loaded();
  EXPECT_FALSE(late->ComponentState().Contains(csLoading));
  EXPECT_TRUE(late->ComponentState().Contains(csReading));
  child->SetTag(-42);
  EXPECT_EQ(child->Tag(), -42);
}

// ---- TList --------------------------------------------------------------------------------

TEST(List, EditingAndErrors) {
  int v[5] = {0, 1, 2, 3, 4};
  TList list;
  for (int& x : v) list.Add(&x);
  list.Insert(0, &v[4]);
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(list.IndexOf(&v[4]), 0);
  EXPECT_EQ(list.Remove(&v[4]), 0);
  // Remove returns the place of the first match. The inserted copy stood at 0, the original is now
  // at 4, and after that nothing is found, hence -1.
  EXPECT_EQ(list.Remove(&v[4]), 4);
  EXPECT_EQ(list.Remove(&v[4]), -1);
  // Swapping the ends of v0 v1 v2 v3 gives v3 v1 v2 v0.
  list.Exchange(0, 3);
  EXPECT_EQ(list.First(), &v[3]);
  EXPECT_EQ(list.Items(3), &v[0]);
  list.Move(3, 0);  // v0 v3 v1 v2
  EXPECT_EQ(list.First(), &v[0]);
  EXPECT_EQ(list.Last(), &v[2]);
  // Extract returns the pointer it took out, or null if it was not in the list. This leaves v0 v1
  // v2, the three entries the error cases below count on.
  EXPECT_EQ(list.Extract(&v[3]), &v[3]);
  EXPECT_EQ(list.Extract(&v[3]), nullptr);
  EXPECT_GE(list.Capacity(), list.Count());

  // With three entries, index 3 is already too high for Items and Move, while Insert would still
  // take 3 as the end and refuses only 4. The message carries the rejected number.
  struct Case {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { list.Items(3); }, "Listenindex überschreitet das Maximum (3)"},
      {[&] { list.Delete(-1); }, "Listenindex überschreitet das Maximum (-1)"},
      {[&] { list.Insert(4, nullptr); }, "Listenindex überschreitet das Maximum (4)"},
      {[&] { list.Move(0, 3); }, "Listenindex überschreitet das Maximum (3)"},
      {[&] { list.SetCapacity(1); }, "Listenkapazität überschreitet das Maximum (1)"},
      {[&] { list.SetCount(-1); }, "Listenzähler überschreitet das Maximum (-1)"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // None of the refused calls has changed the list.
  EXPECT_EQ(list.Count(), 3);
  TList empty;
  EXPECT_THROW(empty.First(), EListError);

  // Growing the count fills the new places with null, and Pack removes exactly these again.
  list.SetCount(5);
  EXPECT_EQ(list.Items(4), nullptr);
  list.Pack();
  EXPECT_EQ(list.Count(), 3);
}

TEST(List, SortIsStable) {
  struct P {
    int key, seq;
  } items[] = {{2, 0}, {1, 1}, {2, 2}, {0, 3}, {1, 4}, {2, 5}, {0, 6}};
  TList list;
  for (P& p : items) list.Add(&p);
  // Only the sign of the difference matters, and keys from 0 to 2 cannot overflow it. Equal keys
  // keep their order of entry: key 0 gives 3 and 6, key 1 gives 1 and 4, key 2 gives 0, 2 and 5.
  list.Sort([](Pointer a, Pointer b) { return static_cast<P*>(a)->key - static_cast<P*>(b)->key; });
  std::vector<int> seq;
  for (int i = 0; i < list.Count(); ++i) seq.push_back(static_cast<P*>(list.Items(i))->seq);
  EXPECT_EQ(seq, (std::vector<int>{3, 6, 1, 4, 0, 2, 5}));
}

TEST(List, ObjectListFreesOwnedObjects) {
  static int alive = 0;
  struct Counted : TObject {
    Counted() { ++alive; }
    ~Counted() override { --alive; }
  };
  {
    Contnrs::TObjectList list;
    for (int i = 0; i < 4; ++i) list.Add(new Counted);
    list.Delete(0);
    EXPECT_EQ(alive, 3);
    // Extract hands the object over without freeing it, so the count stays at 3 and the caller has
    // to delete it.
    TObject* kept = list.Extract(list.Items(0));
    EXPECT_EQ(alive, 3);
    delete kept;
    list.SetItems(0, new Counted);  // replaces and frees the old one
    EXPECT_EQ(alive, 2);
  }
  EXPECT_EQ(alive, 0);
  Counted unowned;
  {
    // A list made with false does not own its objects. Freeing this one would destroy a local
    // variable.
    Contnrs::TObjectList list(false);
    list.Add(&unowned);
  }
  EXPECT_EQ(alive, 1);
}

// ---- TCollection --------------------------------------------------------------------------

namespace {

class TColumn : public TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;
  AnsiString ClassName() const override { return "TColumn"; }
  void Assign(TPersistent* Source) override {
    if (auto* c = dynamic_cast<TColumn*>(Source)) {
      title = c->title;
      // Reports a change of this one item, so Update receives the item instead of null.
      Changed(false);
    } else {
      TCollectionItem::Assign(Source);
    }
  }
  AnsiString title;
};

class TColumns : public TOwnedCollection {
 public:
  explicit TColumns(TPersistent* owner) : TOwnedCollection(owner, CollectionItemClassOf<TColumn>()) {}
  TColumn* Items(int i) const { return static_cast<TColumn*>(TCollection::Items(i)); }
  // A null item stands for a change to the collection as a whole.
  void Update(TCollectionItem* Item) override { updates.push_back(Item); }
  std::vector<TCollectionItem*> updates;
};

AnsiString Titles(const TColumns& c) {
  AnsiString r;
  for (int i = 0; i < c.Count(); ++i) r += c.Items(i)->title + (i + 1 < c.Count() ? "," : "");
  return r;
}

}  // namespace

TEST(Collection, OrderIdsAndUpdates) {
  TComponent grid(nullptr);
  TColumns cols(&grid);
  EXPECT_EQ(cols.Owner(), &grid);
  for (const char* t : {"A", "B", "C"}) static_cast<TColumn*>(cols.Add())->title = t;
  EXPECT_EQ(Titles(cols), "A,B,C");
  // IDs count up from 0 in order of creation and stay with the item. D, inserted at place 1 as the
  // fourth item, therefore gets ID 3.
  EXPECT_EQ(cols.Items(2)->ID(), 2);
  EXPECT_EQ(cols.Items(2)->Collection(), &cols);
  EXPECT_EQ(cols.Items(0)->GetOwner(), &cols);
  EXPECT_EQ(cols.Items(0)->ClassName(), "TColumn");

  auto* d = static_cast<TColumn*>(cols.Insert(1));
  d->title = "D";
  EXPECT_EQ(Titles(cols), "A,D,B,C");
  EXPECT_EQ(d->Index(), 1);
  EXPECT_EQ(d->ID(), 3);
  EXPECT_THROW(cols.Insert(9), EListError);

  // The index is the place after the move: A leaves the front of A,D,B,C and ends up last.
  cols.Items(0)->SetIndex(3);
  EXPECT_EQ(Titles(cols), "D,B,C,A");
  cols.Items(3)->SetIndex(-5);  // clamped to the first place
  EXPECT_EQ(Titles(cols), "A,D,B,C");

  cols.Delete(1);
  EXPECT_EQ(Titles(cols), "A,B,C");
  // ID 3 belonged to the deleted D. B keeps ID 1 whatever its place, so a search by ID is not
  // affected by moves.
  EXPECT_EQ(cols.FindItemID(3), nullptr);
  EXPECT_EQ(static_cast<TColumn*>(cols.FindItemID(1))->title, "B");
  delete cols.Items(0);  // an item freed on its own leaves the collection
  EXPECT_EQ(Titles(cols), "B,C");

  // One update for the whole batch; item changes name the item.
  cols.updates.clear();
  // Between the two calls updates are held back, so adding and moving together yield one entry, a
  // null for the whole collection.
  cols.BeginUpdate();
  cols.Add();
  cols.Items(0)->SetIndex(1);
  cols.EndUpdate();
  EXPECT_EQ(cols.updates, (std::vector<TCollectionItem*>{nullptr}));
  cols.updates.clear();
  TColumn other(nullptr);
  other.title = "X";
  // Copies the contents by Assign into the item already there. The collection does not take over
  // the local column, which belongs to no collection.
  cols.SetItems(0, &other);
  EXPECT_EQ(cols.updates, (std::vector<TCollectionItem*>{cols.Items(0)}));
  EXPECT_EQ(cols.Items(0)->title, "X");

  // Moving an item to another collection.
  TColumns second(nullptr);
  // The item leaves its old collection as it joins the new one, so three columns become two.
  cols.Items(0)->SetCollection(&second);
  EXPECT_EQ(Titles(second), "X");
  EXPECT_EQ(cols.Count(), 2);

  TColumns copy(nullptr);
  copy.Assign(&cols);
  EXPECT_EQ(Titles(copy), Titles(cols));
  // The copy makes items of its own, so clearing the source afterwards does not touch them.
  EXPECT_NE(copy.Items(0), cols.Items(0));
  cols.Clear();
  EXPECT_EQ(cols.Count(), 0);
}

// ---- Streams --------------------------------------------------------------------------------

TEST(MemoryStream, GrowsInBlocksAndKeepsData) {
  TMemoryStream s;
  EXPECT_EQ(s.Capacity(), 0);
  s.WriteBuffer("x", 1);
  // Capacity goes in blocks of 8192 bytes: one byte takes a whole block, and 8193 bytes take two.
  EXPECT_EQ(s.Capacity(), 8192);
  std::vector<char> big(8192, 'b');
  s.WriteBuffer(big.data(), static_cast<Integer>(big.size()));
  EXPECT_EQ(s.Size(), 8193);
  EXPECT_EQ(s.Capacity(), 16384);
  EXPECT_EQ(static_cast<char*>(s.Memory())[0], 'x');
  EXPECT_EQ(static_cast<char*>(s.Memory())[8192], 'b');

  s.SetSize(3);
  // Shrinking pulls the position back from 8193 to the new end.
  EXPECT_EQ(s.Position(), 3);
  s.SetSize(6);  // growing again shows zeros, not the old bytes
  EXPECT_EQ(std::memcmp(s.Memory(), "xbb\0\0\0", 6), 0);
  s.Clear();
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.Capacity(), 0);
}

TEST(MemoryStream, ManyWritesKeepEveryByteAndGrowByDoubling) {
  TMemoryStream s;
  std::string expected;
  int growths = 0;
  Int64 capacity = 0;
  for (int i = 0; expected.size() < 3000000; ++i) {
    std::string piece(static_cast<size_t>(1 + (i * 37) % 500), static_cast<char>('a' + i % 26));
    // A first byte that follows the counter makes pieces differ even where their filling letter
    // repeats.
    piece[0] = static_cast<char>(i);
    s.WriteBuffer(piece.data(), static_cast<Integer>(piece.size()));
    expected += piece;
    // The first write takes 8192 bytes, and nine doublings reach 4194304, enough for the 3000000
    // and a little more. That makes ten changes of capacity.
    if (s.Capacity() != capacity) ++growths, capacity = s.Capacity();
    ASSERT_GE(s.Capacity(), s.Size());
  }
  ASSERT_EQ(s.Size(), static_cast<Int64>(expected.size()));
  EXPECT_EQ(std::memcmp(s.Memory(), expected.data(), expected.size()), 0);
  // 8 KB doubled up to 3 MB: nine growths, not one per 8 KB.
  EXPECT_LE(growths, 10);

  // A write behind the end shows zeros between, also where earlier bytes stood.
  s.SetSize(10);
  s.SetPosition(20);
  s.WriteBuffer("!", 1);
  EXPECT_EQ(s.Size(), 21);
  EXPECT_EQ(std::string(static_cast<char*>(s.Memory()) + 10, 11), std::string(10, '\0') + "!");
}

TEST(MemoryStream, DescendantsCanChangeTheGrowth) {
  // Asks for half the current capacity on top, then the base rounding applies.
  class GrowByHalf : public TMemoryStream {
   protected:
    // The capacity is passed by reference: the override raises the wish, and the base rounds it
    // and leaves the final value in it.
    void* Realloc(Int64& NewCapacity) override {
      // Only growth is enlarged, so shrinking or clearing still gets the size asked for. On the
      // first write the capacity is 0 and nothing is added.
      if (NewCapacity > Capacity()) NewCapacity += Capacity() / 2;
      return TMemoryStream::Realloc(NewCapacity);
    }
  };
  GrowByHalf s;
  std::vector<char> block(16384, 'z');
  s.WriteBuffer(block.data(), static_cast<Integer>(block.size()));
  EXPECT_EQ(s.Capacity(), 16384);
  // The sum of 24577 is one byte more than three blocks, so the fourth block is taken as well.
  s.WriteBuffer("!", 1);  // 16385 + 8192, rounded to 8 KB
  EXPECT_EQ(s.Capacity(), 32768);
  EXPECT_EQ(s.Size(), 16385);
  EXPECT_EQ(static_cast<char*>(s.Memory())[16384], '!');
}

TEST(MemoryStream, SeekReadWrite) {
  TMemoryStream s;
  s.WriteBuffer("hello world", 11);
  struct Case {
    Int64 offset;
    int origin;
    Int64 pos;
  } cases[] = {
      {0, soFromBeginning, 0}, {6, soFromBeginning, 6}, {-2, soFromCurrent, 4},
      {-5, soFromEnd, 6},      {3, soFromEnd, 14},
  };
  // The cases build on each other: -2 from the current place starts at the 6 reached before and
  // gives 4. From the end of 11 bytes, -5 gives 6 and 3 gives 14, which is allowed although it
  // lies outside the data.
  for (const Case& c : cases) EXPECT_EQ(s.Seek(c.offset, c.origin), c.pos);
  char buf[16] = {};
  EXPECT_EQ(s.Read(buf, 4), 0);  // beyond the end
  s.SetPosition(6);
  // Read delivers what is there, 5 of the 16 bytes asked for, and returns that number.
  EXPECT_EQ(s.Read(buf, 16), 5);
  EXPECT_EQ(AnsiString(buf, 5), "world");

  s.SetPosition(9);
  // Only two bytes are left at position 9. ReadBuffer takes all or raises, where Read would return
  // 2.
  EXPECT_THROW(s.ReadBuffer(buf, 3), EReadError);
  try {
    s.SetPosition(20);
    s.ReadBuffer(buf, 1);
    ADD_FAILURE() << "read beyond the end";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream-Lesefehler");
  }
  // Writing past the end leaves a gap of zeros.
  s.WriteBuffer("!", 1);
  // The failed read left the position at 20, so the mark is written there and bytes 11 to 19
  // become the gap.
  EXPECT_EQ(s.Size(), 21);
  EXPECT_EQ(std::memcmp(static_cast<char*>(s.Memory()) + 11, "\0\0\0\0\0\0\0\0\0!", 10), 0);
  // The negative position itself is accepted, and the error comes only with the write.
  s.SetPosition(-1);
  try {
    s.WriteBuffer("?", 1);
    ADD_FAILURE() << "wrote before the start";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "Stream-Schreibfehler");
  }
}

TEST(Stream, CopyFrom) {
  TStringStream source("0123456789");
  TMemoryStream target;
  source.SetPosition(7);
  // The source stands at 7, yet a count of 0 rewinds it and copies all ten bytes.
  EXPECT_EQ(target.CopyFrom(&source, 0), 10);  // 0 copies everything from the start
  EXPECT_EQ(AnsiString(static_cast<char*>(target.Memory()), 10), "0123456789");
  source.SetPosition(2);
  EXPECT_EQ(target.CopyFrom(&source, 3), 3);
  EXPECT_EQ(target.Size(), 13);
  EXPECT_EQ(AnsiString(static_cast<char*>(target.Memory()) + 10, 3), "234");
  source.SetPosition(8);
  // From position 8 only two of the five bytes exist, and a short copy counts as a read error.
  EXPECT_THROW(target.CopyFrom(&source, 5), EReadError);

  // Larger than one copy chunk.
  TMemoryStream big, copy;
  std::vector<char> data(200000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  big.WriteBuffer(data.data(), static_cast<Integer>(data.size()));
  copy.CopyFrom(&big, 0);
  ASSERT_EQ(copy.Size(), big.Size());
  EXPECT_EQ(std::memcmp(copy.Memory(), data.data(), data.size()), 0);

  TMemoryStream loaded;
  // Loading starts at the beginning of the source, wherever the previous copies left its position.
  loaded.LoadFromStream(&source);
  EXPECT_EQ(AnsiString(static_cast<char*>(loaded.Memory()), 10), "0123456789");
  TStringStream saved;
  loaded.SaveToStream(&saved);
  EXPECT_EQ(saved.DataString(), "0123456789");
}

TEST(StringStream, OverwritesInPlaceAndClampsSeek) {
  TStringStream s("abcdef");
  EXPECT_EQ(s.Seek(2, soFromBeginning), 2);
  s.WriteString("XY");
  EXPECT_EQ(s.DataString(), "abXYef");
  s.Seek(-1, soFromEnd);
  // The write starts on the last character, replaces the f and extends the text by two more.
  s.WriteString("123");
  EXPECT_EQ(s.DataString(), "abXYe123");
  // Here the position stays within 0 and the length of 8, whereas the memory stream above could be
  // set beyond its end.
  EXPECT_EQ(s.Seek(100, soFromBeginning), 8);
  EXPECT_EQ(s.Seek(-100, soFromCurrent), 0);
  EXPECT_EQ(s.ReadString(3), "abX");
  // Asking for more than is left returns the remaining five characters without an error.
  EXPECT_EQ(s.ReadString(100), "Ye123");
  s.SetSize(2);
  // Cutting the text moves the position from 8 back to the new end.
  EXPECT_EQ(s.Position(), 2);
  EXPECT_EQ(s.DataString(), "ab");
}
