// Image lists (their change links) and dragging by real mouse input, with where the drag
// picture shows on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using namespace vcltest;

// The strip is two images wide, so it is cut at x = 4. The red pixel at (1, 1) stays in image 0,
// and the blue one at (6, 0) becomes pixel (2, 0) of image 1, the one drawn below.
TEST(ImageLists, AddMaskedCutsImagesAndDrawsTransparently) {
  TImageList list(nullptr);
  list.SetSize(4, 3);
  TBitmap strip(8, 3);
  strip.Canvas()->Brush()->SetColor(clFuchsia);
  strip.Canvas()->FillRect(Rect(0, 0, 8, 3));
  strip.SetPixel(1, 1, clRed);
  strip.SetPixel(6, 0, clBlue);
  EXPECT_EQ(list.AddMasked(&strip, clDefault), 0);  // bottom-left pixel: fuchsia
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Width(), 4);
  EXPECT_EQ(list.Height(), 3);
  TBitmap dest(4, 3);
  dest.Canvas()->Brush()->SetColor(clLime);
  dest.Canvas()->FillRect(Rect(0, 0, 4, 3));
  list.Draw(dest.Canvas(), 0, 0, 1);
  // GDI may batch drawing calls, so the flush makes sure the draw is finished before the pixels
  // are read back.
  GdiFlush();
  EXPECT_EQ(dest.Pixel(2, 0), clBlue);
  EXPECT_EQ(dest.Pixel(1, 1), clLime);  // the mask colour lets the background through
  list.Draw(dest.Canvas(), 0, 0, 5);    // a bad index draws nothing
  EXPECT_EQ(dest.Pixel(0, 0), clLime);
  list.Delete(0);
  EXPECT_EQ(list.Count(), 1);
  // One image is left, so index 3 is out of range. Delete raises for it, while Draw above ignored
  // a bad index.
  EXPECT_THROW(list.Delete(3), EListError);
  list.SetSize(8, 8);  // a new size empties the list
  EXPECT_EQ(list.Count(), 0);
}

TEST(ImageListChangeLinks, ClientsHearOfEveryChangeUntilEitherSideGoes) {
  // The list and link a are held by pointers so that each can be freed midway: a goes while the
  // list lives, and later the list goes while b lives.
  auto list = std::make_unique<TImageList>(nullptr);
  list->SetSize(4, 4);
  std::vector<std::string> heard;
  auto a = std::make_unique<TChangeLink>();
  TChangeLink b;
  a->OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, list.get());
    heard.push_back("a");
  };
  b.OnChange = [&](TObject*) { heard.push_back("b"); };
  list->RegisterChanges(a.get());
  list->RegisterChanges(&b);
  EXPECT_EQ(a->Sender(), list.get());
  // The picture is as wide as two images, yet one Add call brings each link one notice, in the
  // order of registration.
  TBitmap pic(8, 4);
  list->Add(&pic);
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b"})) << "adding images";
  heard.clear();
  list->SetSize(6, 6);
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b"})) << "a new size";
  heard.clear();

  // The Add and the Delete are two changes, but each link gets a single notice for both at
  // EndUpdate.
  list->BeginUpdate();
  list->Add(&pic);
  list->Delete(0);
  EXPECT_TRUE(heard.empty()) << "nothing while updating";
  list->EndUpdate();
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b"})) << "once at the end of the update";
  heard.clear();

  a.reset();  // a freed link leaves the list
  list->Clear();
  EXPECT_EQ(heard, (std::vector<std::string>{"b"}));
  list->UnRegisterChanges(&b);
  EXPECT_EQ(b.Sender(), nullptr);
  // heard was not emptied after the last check, so the single "b" is still the one from the first
  // Clear. A second entry would mean that b was still registered.
  list->Clear();
  EXPECT_EQ(heard, (std::vector<std::string>{"b"})) << "an unregistered link hears nothing";

  list->RegisterChanges(&b);
  list.reset();  // a freed list leaves its links without sender; freeing b later is safe
  EXPECT_EQ(b.Sender(), nullptr);
}

TEST(ImageListChangeLinks, ALinkMovesToTheListItIsRegisteredWithLast) {
  TImageList first(nullptr), second(nullptr);
  int heard = 0;
  TChangeLink link;
  link.OnChange = [&](TObject*) { ++heard; };
  first.RegisterChanges(&link);
  // A link has one sender at a time, so registering with the second list must also take it out of
  // the first. Both lists are empty here: Clear sends its notice even with nothing to remove.
  second.RegisterChanges(&link);
  EXPECT_EQ(link.Sender(), &second);
  first.Clear();
  EXPECT_EQ(heard, 0);
  second.Clear();
  EXPECT_EQ(heard, 1);
}

// A panel whose drag picture is chosen by the test. The list is only pointed to, not owned, and
// null means a drag without a picture.
class Source : public TPanel {
 public:
  using TPanel::TPanel;
  TDragImageList* images = nullptr;
  TDragImageList* GetDragImages() override { return images; }
};

// Drags between two panels of a real form with real mouse input. The handlers only record what
// they were told, and the tests compare the records afterwards. The form owns both panels, so
// deleting it frees them.
class DragTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(40, 40, 300, 200);
    source_ = new Source(form_);
    source_->SetParent(form_);
    source_->SetBounds(10, 10, 60, 60);
    // In automatic mode pressing the button on the panel begins the drag, without a BeginDrag call
    // in the test.
    source_->SetDragMode(dmAutomatic);
    target_ = new TPanel(form_);
    target_->SetParent(form_);
    target_->SetBounds(150, 10, 100, 100);
    source_->OnEndDrag = [this](TObject*, TObject* t, int x, int y) {
      ended_ = true;
      endTarget_ = t;
      endPoint_ = Point(x, y);
    };
    target_->OnDragOver = [this](TObject*, TObject* src, int, int, TDragState state, bool& accept) {
      states_.push_back(state);
      accept = src == source_;
      // The picture's rectangle is read while the drag runs, so that a test can compare it with
      // the cursor position of the last move.
      if (source_->GetDragImages()) imageRect_ = source_->GetDragImages()->DragImageRect();
    };
    target_->OnDragDrop = [this](TObject*, TObject* src, int x, int y) {
      dropSource_ = src;
      dropPoint_ = Point(x, y);
    };
    form_->Show();
    Pump();
  }
  void TearDown() override {
    // A test that stops early may leave the button down. It is released before the form goes, so
    // that the next test starts with the button up.
    MouseButton(false);
    delete form_;
    Pump();
  }
  TPoint OnScreen(TControl* c, int x, int y) { return c->ClientToScreen(Point(x, y)); }
  // The source drags one 16 x 16 image with its hot spot at (4, 5).
  void GiveDragImage(TDragImageList& images) {
    // The size has to come before Add, because setting a new size empties the list.
    images.SetSize(16, 16);
    TBitmap pic(16, 16);
    images.Add(&pic);
    images.SetDragImage(0, 4, 5);
    source_->images = &images;
  }

  TForm* form_;
  Source* source_;
  TPanel* target_;
  // A cancelled drag reports a null target, which is also the initial value of endTarget_, so only
  // this flag tells a cancel from a drag that never ended.
  bool ended_ = false;
  TObject* endTarget_ = nullptr;
  // The start value (-1, -1) lies outside the target's client area, so an event that never came
  // cannot pass for a drop at a real point.
  TPoint endPoint_{-1, -1}, dropPoint_{-1, -1};
  TObject* dropSource_ = nullptr;
  std::vector<TDragState> states_;
  TRect imageRect_{0, 0, 0, 0};
};

TEST_F(DragTest, AutomaticDragDropsOnAnAcceptingTarget) {
  TDragImageList images(nullptr);
  GiveDragImage(images);
  MouseMoveTo(OnScreen(source_, 20, 20));
  MouseButton(true);
  // The press alone already makes the source count as dragging; the threshold only delays the
  // asking of targets.
  EXPECT_TRUE(source_->Dragging());
  EXPECT_EQ(DragControl(), source_);
  MouseMoveTo(OnScreen(target_, 30, 40));
  // The first move onto the target brings dsDragEnter. The second, still inside it, is needed to
  // get dsDragMove.
  MouseMoveTo(OnScreen(target_, 31, 41));
  ASSERT_GE(states_.size(), 2u);
  EXPECT_EQ(states_[0], dsDragEnter);
  EXPECT_EQ(states_.back(), dsDragMove);
  TPoint at = OnScreen(target_, 31, 41);
  // The hot spot (4, 5) lies under the cursor. With the cursor at (31, 41) of the target, the
  // picture spans (27, 36) to (43, 52) in the target's client coordinates.
  EXPECT_EQ(imageRect_, Bounds(at.x - 4, at.y - 5, 16, 16));
  EXPECT_TRUE(images.Dragging());
  MouseButton(false);
  EXPECT_FALSE(source_->Dragging());
  EXPECT_FALSE(images.Dragging());
  EXPECT_EQ(dropSource_, source_);
  EXPECT_EQ(dropPoint_, Point(31, 41));
  EXPECT_TRUE(ended_);
  EXPECT_EQ(endTarget_, target_);
  // Both the drop and the end of the drag report the point in the target's client coordinates, not
  // the source's or the screen's.
  EXPECT_EQ(endPoint_, Point(31, 41));
}

TEST_F(DragTest, EscapeAndRefusingTargetsCancel) {
  // Esc ends the drag without a drop; the target is told the drag left.
  MouseMoveTo(OnScreen(source_, 20, 20));
  MouseButton(true);
  MouseMoveTo(OnScreen(target_, 10, 10));
  SendKey(VK_ESCAPE);
  EXPECT_FALSE(source_->Dragging());
  EXPECT_TRUE(ended_);
  EXPECT_EQ(endTarget_, nullptr);
  EXPECT_EQ(dropSource_, nullptr);
  ASSERT_FALSE(states_.empty());
  EXPECT_EQ(states_.back(), dsDragLeave);
  // Esc ended the drag with the button still down. The release lets the second drag start with a
  // fresh press.
  MouseButton(false);
  // A release over a control without OnDragOver drops nothing.
  ended_ = false;
  MouseMoveTo(OnScreen(source_, 20, 20));
  MouseButton(true);
  // This point lies below both panels, which end at y = 70 and y = 110, so the form itself is
  // under the cursor.
  MouseMoveTo(OnScreen(form_, 120, 150));
  MouseButton(false);
  EXPECT_TRUE(ended_);
  EXPECT_EQ(endTarget_, nullptr);
  EXPECT_EQ(dropSource_, nullptr);
}

TEST_F(DragTest, ManualDragWaitsForTheThresholdAndEndsWithTheSource) {
  source_->SetDragMode(dmManual);
  source_->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
    // The false asks for a drag that does not start at once but waits until the mouse has moved 10
    // pixels. The move from x = 20 to 25 covers only 5.
    source_->BeginDrag(false, 10);
  };
  MouseMoveTo(OnScreen(source_, 20, 20));
  MouseButton(true);
  EXPECT_TRUE(source_->Dragging());
  MouseMoveTo(OnScreen(source_, 25, 20));  // within the threshold: no target asked yet
  EXPECT_TRUE(states_.empty());
  MouseMoveTo(OnScreen(target_, 5, 5));
  EXPECT_FALSE(states_.empty());
  // A source destroyed while dragging ends the drag silently.
  delete source_;
  // The source must take itself out of the running drag when it is destroyed. OnEndDrag stays
  // silent, and the later release finds no drag to drop.
  EXPECT_EQ(DragControl(), nullptr);
  EXPECT_FALSE(ended_);
  MouseButton(false);
  EXPECT_EQ(dropSource_, nullptr);
}

// An automatic drag waits for the mouse to move Mouse->DragThreshold pixels with the button
// held: a press alone asks no target.
TEST_F(DragTest, AutomaticDragStartsOnlyPastTheThreshold) {
  // The short moves stay inside the source, so the source is its own target here and its
  // OnDragOver shows whether the drag has started.
  source_->OnDragOver = [this](TObject*, TObject*, int, int, TDragState state, bool& accept) {
    states_.push_back(state);
    accept = false;
  };
  EXPECT_EQ(Mouse->DragThreshold(), 5);
  // moved is the horizontal way from the press point: 6 pixels pass a threshold of 5, while 8 do
  // not reach one of 10.
  struct Case {
    const char* name;
    int threshold;
    int moved;
    bool started;
  } cases[] = {
      {"pressed only", 5, 0, false},
      {"moved within the threshold", 5, 3, false},
      {"moved past the threshold", 5, 6, true},
      {"a larger threshold", 10, 8, false},
  };
  for (const auto& c : cases) {
    Mouse->SetDragThreshold(c.threshold);
    states_.clear();
    MouseMoveTo(OnScreen(source_, 20, 20));
    MouseButton(true);
    if (c.moved) MouseMoveTo(OnScreen(source_, 20 + c.moved, 20));
    EXPECT_EQ(!states_.empty(), c.started) << c.name;
    if (c.started) {
      EXPECT_EQ(states_.front(), dsDragEnter) << c.name;
    }
    MouseButton(false);
    EXPECT_EQ(DragControl(), nullptr) << c.name;
  }
  // Mouse is shared by all tests, so the threshold goes back to the 5 checked at the start.
  Mouse->SetDragThreshold(5);
}

// A drag handler that raises reaches the application once; the drag ends at once with its
// capture, image and cursor, and the message loop goes on.
TEST_F(DragTest, AnExceptionInADragHandlerReachesTheApplicationOnceAndEndsTheDrag) {
  TDragImageList images(nullptr);
  GiveDragImage(images);
  std::vector<std::string> reported;
  Application->OnException = [&](TObject*, const std::exception& e) { reported.push_back(e.what()); };
  enum Where { kOver, kDrop, kEnd, kEndAfterEsc };
  struct Case {
    const char* name;
    Where where;
  } cases[] = {{"OnDragOver", kOver},
               {"OnDragDrop", kDrop},
               {"OnEndDrag", kEnd},
               {"OnEndDrag after Esc", kEndAfterEsc}};
  for (const auto& c : cases) {
    reported.clear();
    // Each case raises its own text, so a report left over from another case would not match.
    const std::string text = std::string("kaputt in ") + c.name;
    target_->OnDragOver = [&](TObject*, TObject*, int, int, TDragState, bool& accept) {
      accept = true;
      if (c.where == kOver) throw Exception(text.c_str());
    };
    target_->OnDragDrop = [&](TObject*, TObject*, int, int) {
      if (c.where == kDrop) throw Exception(text.c_str());
    };
    source_->OnEndDrag = [&](TObject*, TObject*, int, int) {
      if (c.where == kEnd || c.where == kEndAfterEsc) throw Exception(text.c_str());
    };
    MouseMoveTo(OnScreen(source_, 20, 20));
    MouseButton(true);
    // Ten pixels to the right pass the threshold of 5 while still over the source, so the drag is
    // running when the mouse reaches the target.
    MouseMoveTo(OnScreen(source_, 30, 20));
    MouseMoveTo(OnScreen(target_, 30, 40));
    // Here the drag ends before the button goes up, so the release that follows must not call
    // OnEndDrag, and report its exception, a second time.
    if (c.where == kEndAfterEsc) SendKey(VK_ESCAPE);
    MouseButton(false);
    EXPECT_EQ(reported, std::vector<std::string>{text}) << c.name;
    EXPECT_EQ(DragControl(), nullptr) << c.name;
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
    EXPECT_FALSE(images.Dragging()) << c.name;
    EXPECT_EQ(GetCursor(), Screen->Cursors(crDefault)) << c.name;
  }
  // The application outlives this test, and its handler refers to the local list reported, so it
  // has to be cleared here.
  Application->OnException = nullptr;
  source_->OnEndDrag = nullptr;
}

// A red 16 x 16 picture with its hot spot at (4, 5) dragged from a panel over two panels
// (one displaying drag images, one not) and the bare desktop.
class DragPictureTest : public testing::Test {
 protected:
  void SetUp() override {
    images_.SetSize(16, 16);
    TBitmap pic(16, 16);
    pic.Canvas()->Brush()->SetColor(clRed);
    pic.Canvas()->FillRect(Rect(0, 0, 16, 16));
    images_.Add(&pic);
    images_.SetDragImage(0, 4, 5);
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(40, 40, 360, 140);
    // White has equal red, green and blue parts, so without the picture the colour test in
    // PictureShownAt gives 0.
    form_->SetColor(clWhite);
    source_ = new Source(form_);
    source_->SetParent(form_);
    source_->SetBounds(10, 10, 60, 60);
    source_->SetDragMode(dmAutomatic);
    source_->images = &images_;
    for (int i = 0; i < 2; ++i) {
      targets_[i] = new TPanel(form_);
      targets_[i]->SetParent(form_);
      targets_[i]->SetBounds(100 + 120 * i, 10, 100, 100);
      targets_[i]->SetColor(clWhite);
      targets_[i]->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
    }
    // This style is the only difference between the two panels that matters here: both are white
    // and both accept the drag.
    targets_[0]->SetControlStyle(targets_[0]->ControlStyle() + TControlStyle{csDisplayDragImage});
    form_->Show();
    Pump();
  }
  void TearDown() override {
    MouseButton(false);
    delete form_;
    Pump();
  }
  // Whether the red picture is on the screen left of and above the cursor at P.
  bool PictureShownAt(TPoint p) {
    MouseMoveTo(p);
    Pump();
    GdiFlush();
    HDC screen = GetDC(nullptr);
    // With the hot spot at (4, 5) this is pixel (2, 2) of the picture, and the arrow cursor, drawn
    // right of and below its tip, does not cover it. An even blend of red over white, about (255,
    // 127, 127), gives 128 and so passes the limit of 100.
    COLORREF c = GetPixel(screen, p.x - 2, p.y - 3);
    ReleaseDC(nullptr, screen);
    // The system draws the picture blended with what lies under it: red over white or black.
    return GetRValue(c) - std::max(GetGValue(c), GetBValue(c)) > 100;
  }

  // A member rather than a local of the test: it is destroyed after TearDown has deleted the form
  // whose source points to it.
  TDragImageList images_{nullptr};
  TForm* form_;
  Source* source_;
  TPanel* targets_[2];
};

TEST_F(DragPictureTest, PictureShowsOnlyOverControlsThatDisplayDragImagesAndTheDesktop) {
  MouseMoveTo(source_->ClientToScreen(Point(20, 20)));
  MouseButton(true);
  ASSERT_TRUE(source_->Dragging());
  // All the points belong to one drag, in this order, so the picture must go and come back without
  // a new press. The desktop point is 60 pixels below the form, which is 140 high.
  struct Case {
    const char* where;
    TPoint at;
    bool shown;
  } cases[] = {
      {"over the displaying panel", targets_[0]->ClientToScreen(Point(50, 50)), true},
      {"over the plain panel", targets_[1]->ClientToScreen(Point(50, 50)), false},
      {"over the displaying panel again", targets_[0]->ClientToScreen(Point(40, 60)), true},
      {"over the bare desktop", form_->ClientToScreen(Point(50, 200)), true},
      {"over the plain panel again", targets_[1]->ClientToScreen(Point(30, 40)), false},
  };
  for (const auto& c : cases) EXPECT_EQ(PictureShownAt(c.at), c.shown) << c.where;
  // The last case ended over the plain panel: the image list is still dragging although its
  // picture is hidden.
  EXPECT_TRUE(images_.Dragging());
  MouseButton(false);
  EXPECT_FALSE(images_.Dragging());
  EXPECT_FALSE(PictureShownAt(targets_[0]->ClientToScreen(Point(50, 50))))
      << "the drop takes the picture away";
}

}  // namespace
