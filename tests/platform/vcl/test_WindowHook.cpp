// Hooks on real windows, and pop-up windows under a control parent.
#include <gtest/gtest.h>

#include <string>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using namespace vcltest;

constexpr UINT kProbe = WM_APP + 7;

// Counts the kProbe messages that get through to the window's own procedure. The answer 100 lets a
// test tell from the result alone whether the window or a hook replied.
class Probe : public TPanel {
 public:
  using TPanel::TPanel;
  int seen = 0;
  void WndProc(TMessage& m) override {
    if (m.Msg == kProbe) {
      ++seen;
      m.Result = 100;
      return;
    }
    TPanel::WndProc(m);
  }
};

class HookTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(20, 20, 200, 150);
    probe_ = new Probe(form_);
    probe_->SetParent(form_);
    probe_->SetBounds(0, 0, 100, 100);
    form_->Show();
    Pump();
  }
  void TearDown() override {
    // Deleting the form is enough: the probe, and the Marker in the last test, were constructed
    // with the form as their owner.
    delete form_;
    Pump();
  }
  TForm* form_;
  Probe* probe_;
};

TEST_F(HookTest, HooksChainAndComeOffInAnyOrder) {
  std::string order;
  TWindowHook a, b;
  auto hookWith = [&](TWindowHook& h, char tag) {
    // tag is captured by value because the parameter is gone by the time a message arrives, while
    // h and order refer to objects of the test itself.
    return h.Hook(probe_->Handle(), [&h, &order, tag](UINT msg, WPARAM wp, LPARAM lp) {
      if (msg == kProbe) order += tag;
      return h.CallNext(msg, wp, lp);
    });
  };
  ASSERT_TRUE(hookWith(a, 'a'));
  ASSERT_TRUE(hookWith(b, 'b'));
  EXPECT_EQ(SendMessageW(probe_->Handle(), kProbe, 0, 0), 100);
  EXPECT_EQ(order, "ba");  // the hook installed last sees the message first
  a.Unhook();              // the earlier one comes off first
  order.clear();
  SendMessageW(probe_->Handle(), kProbe, 0, 0);
  EXPECT_EQ(order, "b");
  EXPECT_EQ(probe_->seen, 2);
}

TEST_F(HookTest, AHookMayAnswerRemoveItselfOrThrowWithoutHarm) {
  TWindowHook h;
  // The return type is spelled out because the branches return plain ints as well as the result of
  // CallNext.
  h.Hook(probe_->Handle(), [&h](UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == kProbe && wp == 1) return 5;  // answered: the window never sees it
    if (msg == kProbe && wp == 2) {
      // The hook comes off while its own callback is still running, and the next line still reads
      // the captured h, so the callback has to outlive its removal.
      h.Unhook();
      return h.Hooked() ? -1 : 6;
    }
    if (msg == kProbe && wp == 3) throw Exception("kaputt");
    return h.CallNext(msg, wp, lp);
  });
  EXPECT_EQ(SendMessageW(probe_->Handle(), kProbe, 1, 0), 5);
  EXPECT_EQ(probe_->seen, 0);
  EXPECT_EQ(SendMessageW(probe_->Handle(), kProbe, 3, 0), 100);  // passed on despite the throw
  EXPECT_EQ(probe_->seen, 1);
  EXPECT_EQ(SendMessageW(probe_->Handle(), kProbe, 2, 0), 6);
  // The same message got 5 from the hook at the start; 100 shows that it now goes to the window
  // itself.
  EXPECT_EQ(SendMessageW(probe_->Handle(), kProbe, 1, 0), 100);  // off
}

TEST_F(HookTest, ANewWindowNeedsANewHook) {
  TWindowHook h;
  int count = 0;
  h.Hook(probe_->Handle(), [&](UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kProbe) ++count;
    return h.CallNext(msg, wp, lp);
  });
  probe_->RecreateWnd();
  // The handle used further down must be that of the new window, so its creation is forced here.
  probe_->HandleNeeded();
  EXPECT_FALSE(h.Hooked());  // the old window took its hook along
  SendMessageW(probe_->Handle(), kProbe, 0, 0);
  EXPECT_EQ(count, 0);
  h.Hook(probe_->Handle(), [&](UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kProbe) ++count;
    return h.CallNext(msg, wp, lp);
  });
  SendMessageW(probe_->Handle(), kProbe, 0, 0);
  EXPECT_EQ(count, 1);
}

class Marker : public TPanel {
 public:
  using TPanel::TPanel;

 protected:
  void CreateParams(TCreateParams& p) override {
    TPanel::CreateParams(p);
    // Assigned after the base call and not or-ed in, so that the style filled in by the base class
    // is replaced as a whole, any WS_CHILD included.
    p.Style = WS_POPUP;
  }
};

// The marker covers 10 to 30 in both directions of the probe, so the point (15, 15) lies inside
// it. An ordinary child would show red there and be found; for a pop-up the probe's own white and
// no control are expected.
TEST_F(HookTest, PopupChildrenAreNeitherPaintedNorFoundByTheirParent) {
  probe_->SetColor(clWhite);
  probe_->SetBevelOuter(bvNone);
  auto* marker = new Marker(form_);
  marker->SetParent(probe_);
  marker->SetColor(clRed);
  marker->SetBounds(10, 10, 20, 20);
  EXPECT_TRUE(marker->IsPopupWindow());
  EXPECT_FALSE(probe_->IsPopupWindow());
  auto shot = PaintToBitmap(probe_);
  EXPECT_EQ(shot->Pixel(15, 15), clWhite);
  EXPECT_EQ(probe_->ControlAtPos(Point(15, 15), true, true), nullptr);
}

}  // namespace
