// Image lists and dragging by real mouse input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using namespace vcltest;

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
  GdiFlush();
  EXPECT_EQ(dest.Pixel(2, 0), clBlue);
  EXPECT_EQ(dest.Pixel(1, 1), clLime);  // the mask colour lets the background through
  list.Draw(dest.Canvas(), 0, 0, 5);    // a bad index draws nothing
  EXPECT_EQ(dest.Pixel(0, 0), clLime);
  list.Delete(0);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_THROW(list.Delete(3), EListError);
  list.SetSize(8, 8);  // a new size empties the list
  EXPECT_EQ(list.Count(), 0);
}

class Source : public TPanel {
 public:
  using TPanel::TPanel;
  TDragImageList* images = nullptr;
  TDragImageList* GetDragImages() override { return images; }
};

class DragTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(40, 40, 300, 200);
    source_ = new Source(form_);
    source_->SetParent(form_);
    source_->SetBounds(10, 10, 60, 60);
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
    MouseButton(false);
    delete form_;
    Pump();
  }
  TPoint OnScreen(TControl* c, int x, int y) { return c->ClientToScreen(Point(x, y)); }
  // The source drags one 16 x 16 image with its hot spot at (4, 5).
  void GiveDragImage(TDragImageList& images) {
    images.SetSize(16, 16);
    TBitmap pic(16, 16);
    images.Add(&pic);
    images.SetDragImage(0, 4, 5);
    source_->images = &images;
  }

  TForm* form_;
  Source* source_;
  TPanel* target_;
  bool ended_ = false;
  TObject* endTarget_ = nullptr;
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
  EXPECT_TRUE(source_->Dragging());
  EXPECT_EQ(DragControl(), source_);
  MouseMoveTo(OnScreen(target_, 30, 40));
  MouseMoveTo(OnScreen(target_, 31, 41));
  ASSERT_GE(states_.size(), 2u);
  EXPECT_EQ(states_[0], dsDragEnter);
  EXPECT_EQ(states_.back(), dsDragMove);
  TPoint at = OnScreen(target_, 31, 41);
  EXPECT_EQ(imageRect_, Bounds(at.x - 4, at.y - 5, 16, 16));
  EXPECT_TRUE(images.Dragging());
  MouseButton(false);
  EXPECT_FALSE(source_->Dragging());
  EXPECT_FALSE(images.Dragging());
  EXPECT_EQ(dropSource_, source_);
  EXPECT_EQ(dropPoint_, Point(31, 41));
  EXPECT_TRUE(ended_);
  EXPECT_EQ(endTarget_, target_);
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
  MouseButton(false);
  // A release over a control without OnDragOver drops nothing.
  ended_ = false;
  MouseMoveTo(OnScreen(source_, 20, 20));
  MouseButton(true);
  MouseMoveTo(OnScreen(form_, 120, 150));
  MouseButton(false);
  EXPECT_TRUE(ended_);
  EXPECT_EQ(endTarget_, nullptr);
  EXPECT_EQ(dropSource_, nullptr);
}

TEST_F(DragTest, ManualDragWaitsForTheThresholdAndEndsWithTheSource) {
  source_->SetDragMode(dmManual);
  source_->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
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
  EXPECT_EQ(DragControl(), nullptr);
  EXPECT_FALSE(ended_);
  MouseButton(false);
  EXPECT_EQ(dropSource_, nullptr);
}

// An automatic drag waits for the mouse to move Mouse->DragThreshold pixels with the button
// held: a press alone asks no target.
TEST_F(DragTest, AutomaticDragStartsOnlyPastTheThreshold) {
  source_->OnDragOver = [this](TObject*, TObject*, int, int, TDragState state, bool& accept) {
    states_.push_back(state);
    accept = false;
  };
  EXPECT_EQ(Mouse->DragThreshold(), 5);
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
    MouseMoveTo(OnScreen(source_, 30, 20));
    MouseMoveTo(OnScreen(target_, 30, 40));
    if (c.where == kEndAfterEsc) SendKey(VK_ESCAPE);
    MouseButton(false);
    EXPECT_EQ(reported, std::vector<std::string>{text}) << c.name;
    EXPECT_EQ(DragControl(), nullptr) << c.name;
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
    EXPECT_FALSE(images.Dragging()) << c.name;
    EXPECT_EQ(GetCursor(), Screen->Cursors(crDefault)) << c.name;
  }
  Application->OnException = nullptr;
  source_->OnEndDrag = nullptr;
}

}  // namespace
