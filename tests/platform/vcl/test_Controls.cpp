/*
 * Builds controls of the class library on a form and checks ownership, window creation, message
 * routing, layout, painting, window classes and context menus. A fixture gives each test a fresh
 * borderless form; the test adds controls, sends or posts messages, pumps the queue where they
 * were posted, and compares recorded calls, bounds or pixels. Small control classes paint a known
 * colour, log what reaches them or raise on purpose. Several tests replace state shared by the
 * process, such as the key state function, the error handlers, the screen cursor or the system
 * colours, and must put it back for the tests that follow.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using vcltest::Pump;

// A windowed control that reports its own destruction and custom messages.
class Probe : public TCustomControl {
 public:
  // The flag may be null. Otherwise the control does not own it, and it must outlive the control,
  // because the destructor writes through it.
  Probe(TComponent* owner, bool* destroyed = nullptr) : TCustomControl(owner), destroyed_(destroyed) {}
  ~Probe() override {
    if (destroyed_) *destroyed_ = true;
  }
  AnsiString ClassName() const override { return "TGlasProbe"; }
  void Dispatch(TMessage& m) override {
    // The message ends here and is not passed on. The answer 42 tells a sender that it reached a
    // Probe and not the default handling, and the logged WParam shows which message came to which
    // instance and in what order.
    if (m.Msg == WM_USER + 7) {
      received.push_back(static_cast<int>(m.WParam));
      m.Result = 42;
      return;
    }
    TCustomControl::Dispatch(m);
  }
  std::vector<int> received;

 protected:
  void Paint() override {
    // The colour is read at each paint, so a test may change it between two paints. It is separate
    // from the control's Color, which lets a test tell painted pixels from an erased background.
    Canvas()->Brush()->SetColor(paintColor);
    Canvas()->FillRect(ClientRect());
  }

 public:
  TColor paintColor = clRed;

 private:
  bool* destroyed_;
};

// Has no window of its own: it is drawn as part of its parent's window, and its mouse messages
// arrive through that window in the parent's coordinates.
class Box : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  TColor paintColor = clBlue;

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(paintColor);
    Canvas()->FillRect(ClientRect());
  }
};

class ControlsTest : public testing::Test {
 protected:
  // The form is left hidden and without a window, which the test of windows made on demand relies
  // on. With no border its client area equals its bounds, 400 by 300, so expected positions can be
  // written down directly.
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(10, 10, 400, 300);
  }
  void TearDown() override {
    // Deleting the form also frees the controls that it owns or that are its children. The pump
    // afterwards takes messages still queued, so that they do not turn up in the next test.
    delete form_;
    Pump();
  }
  TForm* form_;
};

TEST_F(ControlsTest, TheAsynchronousKeyStateGoesThroughOneReplaceableFunction) {
  std::vector<int> asked;
  // The high bit of the state means that the key is down now. 0x8001 as a SHORT is therefore
  // negative, and the sign is what the callers test.
  SetAsyncKeyStateFunc([&](int key) -> SHORT {
    asked.push_back(key);
    return key == VK_RBUTTON ? static_cast<SHORT>(0x8001) : 0;
  });
  EXPECT_LT(AsyncKeyState(VK_RBUTTON), 0);
  EXPECT_EQ(AsyncKeyState(VK_LBUTTON), 0);
  EXPECT_EQ(asked, (std::vector<int>{VK_RBUTTON, VK_LBUTTON}));
  // Null brings the system's own function back. The count of two at the end of the test shows that
  // the replacement was not asked again after this line.
  SetAsyncKeyStateFunc(nullptr);
  // The system's state again: a real held button is seen, the released one no longer.
  form_->Show();
  Pump();
  vcltest::MouseMoveTo(form_->ClientToScreen(Point(50, 50)));
  vcltest::MouseButton(true, true);
  Pump();
  EXPECT_LT(AsyncKeyState(VK_RBUTTON), 0);
  vcltest::MouseButton(false, true);
  Pump();
  // The low bit may still be set for a key pressed since the last query, so the check is for a
  // value that is not negative instead of zero.
  EXPECT_GE(AsyncKeyState(VK_RBUTTON), 0);
  EXPECT_EQ(asked.size(), 2u);
  // The real input's messages drain here, with the cursor off the form, not in a later test.
  vcltest::MouseMoveTo(Point(1500, 950));
  for (int i = 0; i < 3; ++i) {
    Sleep(20);
    Pump();
  }
}

TEST_F(ControlsTest, OwnerAndParentFreeIndependently) {
  bool byParent = false, byOwner = false;
  // This owner lives on the stack and outlives the three controls. Each control must therefore
  // sign off from it when deleted, or its destructor would free them a second time.
  TComponent owner(nullptr);
  auto* panel = new TPanel(&owner);
  panel->SetParent(form_);
  auto* child = new Probe(&owner, &byParent);
  child->SetParent(panel);
  auto* other = new Probe(&owner, &byOwner);
  other->SetParent(panel);
  ASSERT_EQ(panel->ControlCount(), 2);
  // Freeing a control takes it out of its parent and its owner.
  int owned = owner.ComponentCount();
  delete other;
  EXPECT_TRUE(byOwner);
  EXPECT_EQ(panel->ControlCount(), 1);
  EXPECT_EQ(owner.ComponentCount(), owned - 1);
  // A parent frees its children even though another component owns them.
  delete panel;
  EXPECT_TRUE(byParent);
  // Three are gone: the probe deleted directly, then the panel, and with the panel its remaining
  // child.
  EXPECT_EQ(owner.ComponentCount(), owned - 3);
  EXPECT_EQ(form_->ControlCount(), 0);
}

TEST_F(ControlsTest, WindowsAreMadeOnDemandAndRecreated) {
  auto* p = new Probe(form_);
  p->SetParent(form_);
  p->SetBounds(5, 6, 50, 40);
  p->SetText("Eins");
  EXPECT_FALSE(p->HandleAllocated());
  EXPECT_FALSE(form_->HandleAllocated());
  // Asking for the handle is what creates the window. A child window needs an existing parent, so
  // the form's window is made on the way although the form is still hidden.
  HWND h = p->Handle();
  ASSERT_TRUE(h);
  EXPECT_TRUE(form_->HandleAllocated());  // the parent's window comes first
  EXPECT_EQ(GetParent(h), form_->Handle());
  wchar_t cls[64];
  GetClassNameW(h, cls, 64);
  EXPECT_EQ(std::wstring(cls), L"TGlasProbe");
  EXPECT_EQ(TWinControl::FromHandle(h), p);
  RECT r;
  GetWindowRect(h, &r);
  // The rectangle is passed as two points, which turns both corners from screen into form
  // coordinates. The left edge can then be compared with the 5 set above.
  MapWindowPoints(nullptr, form_->Handle(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.right - r.left, 50);
  p->RecreateWnd();
  EXPECT_FALSE(IsWindow(h));
  // Both behaviours are accepted: the new window may exist as soon as RecreateWnd returns, or be
  // made when it is next needed.
  EXPECT_TRUE(p->HandleAllocated() || (p->HandleNeeded(), p->HandleAllocated()));
  EXPECT_EQ(p->GetText(), "Eins");  // the text survives the window
  p->SetText("Zwei");
  wchar_t text[16];
  GetWindowTextW(p->Handle(), text, 16);
  EXPECT_EQ(std::wstring(text), L"Zwei");
}

// Each window reaches its own control, also two controls of one class, a window made again,
// and a window whose user data another program's code could not have set; a control's own
// window ends with no binding left.
TEST_F(ControlsTest, EachWindowReachesItsOwnControlAfterRecreation) {
  // Both probes are of one class, so their windows share one window procedure. The numbers show
  // the routing: a must receive 1 and 3, the second of them through its new window, and b just 2.
  auto* a = new Probe(form_);
  auto* b = new Probe(form_);
  a->SetParent(form_);
  b->SetParent(form_);
  EXPECT_EQ(SendMessageW(a->Handle(), WM_USER + 7, 1, 0), 42);
  EXPECT_EQ(SendMessageW(b->Handle(), WM_USER + 7, 2, 0), 42);
  const HWND old = a->Handle();
  a->RecreateWnd();
  a->HandleNeeded();
  // The last check depends on this. Were the new window to get the old handle's value, looking up
  // the old handle would rightly find the control.
  ASSERT_NE(a->Handle(), old);
  EXPECT_EQ(SendMessageW(a->Handle(), WM_USER + 7, 3, 0), 42);
  EXPECT_EQ(a->received, (std::vector<int>{1, 3}));
  EXPECT_EQ(b->received, (std::vector<int>{2}));
  EXPECT_EQ(TWinControl::FromHandle(a->Handle()), a);
  EXPECT_EQ(TWinControl::FromHandle(old), nullptr);
}

TEST_F(ControlsTest, MessagesReachDispatchAndExceptionsStayInside) {
  auto* p = new Probe(form_);
  p->SetParent(form_);
  p->SetBounds(0, 0, 20, 20);
  // Three ways lead to Dispatch. Perform works before the control has a window, SendMessageW goes
  // through the window and returns the result, and a posted message waits until the queue is
  // pumped.
  EXPECT_EQ(p->Perform(WM_USER + 7, 1, 0), 42);
  EXPECT_EQ(SendMessageW(p->Handle(), WM_USER + 7, 2, 0), 42);
  PostMessageW(p->Handle(), WM_USER + 7, 3, 0);
  Pump();
  EXPECT_EQ(p->received, (std::vector<int>{1, 2, 3}));
  // A handler's exception goes to Application.HandleException, not through the window.
  std::vector<AnsiString> errors;
  // The sender is recorded too, because the application has to be told which control's handler
  // raised.
  Application->OnException = [&](TObject* sender, const std::exception& e) {
    errors.push_back(AnsiString(e.what()) + (sender == p ? "@probe" : ""));
  };
  p->OnClick = [](TObject*) { throw EConvertError("kaputt"); };
  form_->Show();
  vcltest::Click(p->Handle(), 2, 2);
  // EAbort is the silent exception: it ends the handler, but the application's event must not hear
  // of it. The list of errors therefore still holds one entry after both clicks.
  p->OnClick = [](TObject*) { throw EAbort("still"); };
  vcltest::Click(p->Handle(), 2, 2);
  Application->OnException = nullptr;
  EXPECT_EQ(errors, (std::vector<AnsiString>{"kaputt@probe"}));
  // Without OnException the error display shows it under the application's title, as a sentence.
  std::vector<AnsiString> shown;
  // The display procedure is shared by the process, so it is saved and put back before the results
  // are compared. While it is replaced, no message box can stop the test.
  auto saved = ShowErrorProc;
  ShowErrorProc = [&](const AnsiString& title, const AnsiString& msg) {
    shown.push_back(title + ": " + msg);
  };
  // The first text has no full stop and must be given one; the second ends with one and must not
  // get another.
  for (const char* text : {"kaputt", "Glas fehlt."}) {
    p->OnClick = [text](TObject*) { throw EConvertError(text); };
    vcltest::Click(p->Handle(), 2, 2);
  }
  ShowErrorProc = saved;
  EXPECT_EQ(shown, (std::vector<AnsiString>{Application->Title() + ": kaputt.",
                                            Application->Title() + ": Glas fehlt."}));
}

// The expected bounds stand in the order of the controls, so entry i of both lists belongs to the
// same control.
struct AlignCase {
  const char* name;
  std::vector<std::pair<TAlign, TRect>> controls;  // align, designed bounds
  bool hideSecond;
  int borderWidth;
  std::vector<TRect> expected;
};

// Top and bottom controls are placed before left and right ones, and the client control gets the
// rest, whatever the order of creation. In the second case the top control takes 40 of the 300
// rows, so the left one starts at 40 with a height of 260, and the right one begins at 400 - 60 =
// 340. Of two top controls the one designed higher comes first: the one at 5 gets row 0 and the
// one at 100 follows at 20.
TEST_F(ControlsTest, AlignLaysOutByKindThenPosition) {
  // Client area 400 x 300.
  const AlignCase cases[] = {
      {"top, bottom, client",
       {{alTop, Bounds(0, 0, 10, 30)}, {alBottom, Bounds(0, 0, 10, 20)}, {alClient, Bounds(0, 0, 10, 10)}},
       false,
       0,
       {Bounds(0, 0, 400, 30), Bounds(0, 280, 400, 20), Bounds(0, 30, 400, 250)}},
      {"left and right take what top left",
       {{alLeft, Bounds(0, 0, 50, 10)}, {alTop, Bounds(0, 0, 10, 40)}, {alRight, Bounds(0, 0, 60, 10)}},
       false,
       0,
       {Bounds(0, 40, 50, 260), Bounds(0, 0, 400, 40), Bounds(340, 40, 60, 260)}},
      {"two tops ordered by their top",
       {{alTop, Bounds(0, 100, 10, 30)}, {alTop, Bounds(0, 5, 10, 20)}},
       false,
       0,
       {Bounds(0, 20, 400, 30), Bounds(0, 0, 400, 20)}},
      {"hidden controls are skipped",
       {{alTop, Bounds(0, 0, 10, 30)}, {alTop, Bounds(0, 50, 10, 40)}, {alClient, Bounds(0, 0, 1, 1)}},
       true,
       0,
       {Bounds(0, 0, 400, 30), Bounds(0, 50, 10, 40), Bounds(0, 30, 400, 270)}},
      {"border width insets everything",
       {{alTop, Bounds(0, 0, 10, 30)}, {alClient, Bounds(0, 0, 1, 1)}},
       false,
       5,
       {Bounds(5, 5, 390, 30), Bounds(5, 35, 390, 260)}},
  };
  for (const auto& c : cases) {
    auto* host = new TPanel(form_);
    host->SetBevelOuter(bvNone);
    host->SetParent(form_);
    host->SetBounds(0, 0, 400, 300);
    host->SetBorderWidth(c.borderWidth);
    host->HandleNeeded();
    std::vector<TControl*> list;
    for (size_t i = 0; i < c.controls.size(); ++i) {
      // Windowed and graphic controls alternate, so that every case lays out both kinds side by
      // side.
      TControl* ctl = i % 2 ? static_cast<TControl*>(new Box(form_)) : new TPanel(form_);
      ctl->SetBoundsRect(c.controls[i].second);
      // A hidden control takes no space and keeps its designed bounds, here 0, 50, 10, 40.
      if (c.hideSecond && i == 1) ctl->SetVisible(false);
      ctl->SetParent(host);
      list.push_back(ctl);
    }
    // Alignment is held back until every control has its kind. Otherwise the first SetAlign would
    // already move controls, and the designed positions that decide the order among equals would
    // be lost.
    host->DisableAlign();
    for (size_t i = 0; i < list.size(); ++i) list[i]->SetAlign(c.controls[i].first);
    host->EnableAlign();
    host->Realign();
    for (size_t i = 0; i < list.size(); ++i)
      EXPECT_EQ(list[i]->BoundsRect(), c.expected[i]) << c.name << " #" << i;
    // Resizing the host lays out again.
    host->SetBounds(0, 0, 300, 200);
    // The client control must follow the new width less the border on both sides: 290 for a border
    // width of 5, and 300 without one.
    if (c.controls.back().first == alClient && !c.hideSecond) {
      EXPECT_EQ(list.back()->Width(), 300 - 2 * c.borderWidth) << c.name;
    }
    delete host;
  }
}

// A mouse action that starts on another control tells the form's active control first, with
// the control it starts on as sender, so that an open drop-down or edit can close.
TEST_F(ControlsTest, MouseDownElsewhereSendsCancelModeWithItsSender) {
  auto* active = new Probe(form_);
  active->SetParent(form_);
  active->SetBounds(0, 0, 50, 50);
  active->SetTabStop(true);
  auto* other = new Probe(form_);
  other->SetParent(form_);
  other->SetBounds(60, 0, 100, 100);
  auto* box = new Box(form_);
  box->SetBounds(50, 50, 20, 20);
  box->SetParent(other);
  std::vector<TControl*> senders;
  // WindowProc is the point every message passes first. The old procedure is kept and called, so
  // that the control goes on working while the message is observed.
  auto proc = active->WindowProc;
  active->WindowProc = [&senders, proc](TMessage& m) {
    // The control on which the mouse action starts comes in LParam.
    if (m.Msg == CM_CANCELMODE) senders.push_back(reinterpret_cast<TControl*>(m.LParam));
    proc(m);
  };
  form_->Show();
  active->SetFocus();
  Pump();
  // The points are in the window's coordinates of the second probe. The graphic control covers 50
  // to 70 in both directions, so 55,55 is on it and 5,5 is on the bare window. Both presses are
  // posted to the same window, yet the sender has to differ.
  struct Case {
    const char* name;
    int x, y;
    TControl* expected;
  } cases[] = {
      {"on another windowed control", 5, 5, other},
      {"on a graphic control inside it", 55, 55, box},
  };
  for (const auto& c : cases) {
    senders.clear();
    PostMessageW(other->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
    PostMessageW(other->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
    Pump();
    // The message goes to the active control, so the case means something only while the click has
    // not moved the focus.
    ASSERT_EQ(form_->ActiveControl(), active) << c.name;
    EXPECT_EQ(senders, (std::vector<TControl*>{c.expected})) << c.name;
  }
}

// A new text is announced once, with or without a window, and not at all when it is the same.
TEST_F(ControlsTest, TextChangesAreAnnouncedOnce) {
  auto* windowed = new Probe(form_);
  windowed->SetParent(form_);
  auto* graphic = new Box(form_);
  graphic->SetParent(form_);
  int count = 0;
  for (TControl* c : std::vector<TControl*>{windowed, graphic}) {
    auto proc = c->WindowProc;
    c->WindowProc = [&count, proc](TMessage& m) {
      if (m.Msg == CM_TEXTCHANGED) ++count;
      proc(m);
    };
  }
  // The cases build on each other: the third repeats the text of the second, and the fourth goes
  // round the control with SetWindowTextW, marked by a null text.
  struct Case {
    const char* name;
    TControl* control;
    bool withWindow;
    const char* text;
    int expected;
  } cases[] = {
      {"windowed, before its window", windowed, false, "Eins", 1},
      {"windowed, with its window", windowed, true, "Zwei", 1},
      {"the same text again", windowed, true, "Zwei", 0},
      {"set on the window directly", windowed, true, nullptr, 1},
      {"graphic control", graphic, false, "Drei", 1},
  };
  for (const auto& c : cases) {
    if (c.withWindow) windowed->HandleNeeded();
    // Reset after the window is made, so that messages sent during its creation do not count as a
    // change of text.
    count = 0;
    if (c.text)
      c.control->SetText(c.text);
    else
      SetWindowTextW(windowed->Handle(), L"Vier");
    EXPECT_EQ(count, c.expected) << c.name;
  }
  EXPECT_EQ(windowed->GetText(), "Vier");
}

// A container with AutoSize takes the size its visible children need and follows them.
TEST_F(ControlsTest, AutoSizeContainerFollowsItsChildren) {
  struct Child {
    TAlign align;
    TRect bounds;
  };
  // In the bordered case the children span 20 to 70 across and 10 to 70 down, which is 50 by 60.
  // The border of 4 and the bevel of 1 add 5 on each side, giving 60 by 70. The first child moves
  // from 20,10 to 5,5, so the panel moves by 15 and 5 to 115,105 and the child stays where it was
  // on the screen. In the last case the free child's right and lower edges count from the panel's
  // origin: 10 + 40 = 50 and 30 + 15 = 45.
  struct Case {
    const char* name;
    TPanelBevel bevel;
    int borderWidth;
    std::vector<Child> children;
    TRect expectedPanel;
    std::vector<TRect> expectedChildren;
  } cases[] = {
      {"free children: the margin goes, they keep their place on the screen",
       bvNone,
       0,
       {{alNone, Bounds(20, 10, 50, 20)}, {alNone, Bounds(40, 40, 30, 30)}},
       Bounds(120, 110, 50, 60),
       {Bounds(0, 0, 50, 20), Bounds(20, 30, 30, 30)}},
      {"border and bevel stay around them",
       bvRaised,
       4,
       {{alNone, Bounds(20, 10, 50, 20)}, {alNone, Bounds(40, 40, 30, 30)}},
       Bounds(115, 105, 60, 70),
       {Bounds(5, 5, 50, 20), Bounds(25, 35, 30, 30)}},
      {"top-aligned children stack their heights, the width stays",
       bvNone,
       0,
       {{alTop, Bounds(0, 0, 10, 20)}, {alTop, Bounds(0, 30, 10, 30)}},
       Bounds(100, 100, 300, 50),
       {Bounds(0, 0, 300, 20), Bounds(0, 20, 300, 30)}},
      {"a free child below an aligned one gives the width and the rest of the height",
       bvNone,
       0,
       {{alTop, Bounds(0, 0, 10, 20)}, {alNone, Bounds(10, 30, 40, 15)}},
       Bounds(100, 100, 50, 45),
       {Bounds(0, 0, 50, 20), Bounds(10, 30, 40, 15)}},
  };
  for (const auto& c : cases) {
    auto* panel = new TPanel(form_);
    panel->SetParent(form_);
    panel->SetBevelOuter(c.bevel);
    panel->SetBorderWidth(c.borderWidth);
    panel->SetBounds(100, 100, 300, 300);
    std::vector<TControl*> kids;
    for (const auto& k : c.children) {
      auto* child = new Probe(form_);
      child->SetBoundsRect(k.bounds);
      child->SetAlign(k.align);
      child->SetParent(panel);
      kids.push_back(child);
    }
    form_->Show();
    // Switched on after the children are in place, so the panel goes from 300 by 300 to the needed
    // size in one step.
    panel->SetAutoSize(true);
    Pump();
    EXPECT_EQ(panel->BoundsRect(), c.expectedPanel) << c.name;
    for (size_t i = 0; i < kids.size(); ++i)
      EXPECT_EQ(kids[i]->BoundsRect(), c.expectedChildren[i]) << c.name << " " << i;
    delete panel;
  }
  // Later changes of the children resize it again; hidden children do not count.
  auto* panel = new TPanel(form_);
  panel->SetParent(form_);
  panel->SetBevelOuter(bvNone);
  panel->SetAutoSize(true);
  auto* a = new Probe(form_);
  a->SetBounds(0, 0, 50, 20);
  a->SetParent(panel);
  auto* b = new Probe(form_);
  b->SetBounds(0, 20, 30, 30);
  b->SetParent(panel);
  // The children cover 50 by 20 and, below that, 30 by 30, which makes 50 by 50.
  EXPECT_EQ(panel->Width(), 50);
  EXPECT_EQ(panel->Height(), 50);
  // From here on nothing is pumped between a change and its check, so the container must have its
  // new size by the time the child's setter returns.
  b->SetWidth(80);
  EXPECT_EQ(panel->Width(), 80);
  b->SetVisible(false);
  EXPECT_EQ(panel->Width(), 50);
  EXPECT_EQ(panel->Height(), 20);
}

TEST_F(ControlsTest, ConstraintsLimitSizeAndAlign) {
  auto* p = new TPanel(form_);
  p->SetParent(form_);
  p->Constraints()->SetMinWidth(100);
  p->Constraints()->SetMaxHeight(50);
  // The width of 20 is raised to the minimum of 100 and the height of 80 cut to the maximum of 50.
  p->SetBounds(0, 0, 20, 80);
  EXPECT_EQ(p->Width(), 100);
  EXPECT_EQ(p->Height(), 50);
  form_->HandleNeeded();
  // A left-aligned control would take the whole height of the form, 300, but the maximum height
  // still limits it.
  p->SetAlign(alLeft);
  EXPECT_EQ(p->Height(), 50);
}

TEST_F(ControlsTest, ParentFontColorAndHintFollowUntilSetOwn) {
  auto* panel = new TPanel(form_);
  panel->SetParent(form_);
  auto* label = new TLabel(form_);
  label->SetParent(panel);
  auto* own = new TLabel(form_);
  own->SetParent(panel);
  // Setting a property of its own font cuts the label off from the parent's font, so the changes
  // made to the panel afterwards must pass it by.
  own->Font()->SetName("Tahoma");
  panel->Font()->SetName("MS Sans Serif");
  panel->Font()->SetHeight(-13);
  panel->SetColor(clYellow);
  panel->SetShowHint(true);
  EXPECT_EQ(label->Font()->Name(), "MS Sans Serif");
  EXPECT_EQ(label->Font()->Height(), -13);
  EXPECT_TRUE(label->ParentFont());
  EXPECT_EQ(label->Color(), clYellow);
  EXPECT_TRUE(label->ParentColor());
  EXPECT_TRUE(label->ShowHint());
  EXPECT_EQ(own->Font()->Name(), "Tahoma");
  EXPECT_FALSE(own->ParentFont());
  // Back to the parent's font on request.
  own->SetParentFont(true);
  EXPECT_EQ(own->Font()->Name(), "MS Sans Serif");
}

TEST_F(ControlsTest, VisibleEnabledAndShowing) {
  auto* p = new Probe(form_);
  p->SetParent(form_);
  // The control is visible by its own setting, but it does not count as showing while its form is
  // hidden.
  EXPECT_FALSE(p->Showing());
  form_->Show();
  Pump();
  EXPECT_TRUE(p->Showing());
  EXPECT_TRUE(IsWindowVisible(p->Handle()));
  p->SetVisible(false);
  EXPECT_FALSE(p->Showing());
  EXPECT_FALSE(IsWindowVisible(p->Handle()));
  p->SetVisible(true);
  p->SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(p->Handle()));
  // A disabled control cannot take the focus even though it is visible, and enabling it must give
  // that back without further steps.
  EXPECT_FALSE(p->CanFocus());
  p->SetEnabled(true);
  EXPECT_TRUE(p->CanFocus());
}

TEST_F(ControlsTest, MouseClicksCaptureAndGraphicChildren) {
  auto* p = new Probe(form_);
  p->SetParent(form_);
  p->SetBounds(0, 0, 200, 200);
  auto* box = new TLabel(form_);
  box->SetAutoSize(false);
  box->SetBounds(100, 100, 50, 50);
  box->SetParent(p);
  std::vector<std::string> log;
  // The entries hold the button's number, the double-click state and the coordinates as the
  // handler sees them. The expected list thus checks the order of the events and the conversion of
  // the points together.
  p->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, int x, int y) {
    log.push_back("down " + std::to_string(b) + (s.Contains(ssDouble) ? " double " : " ") +
                  std::to_string(x) + "," + std::to_string(y));
  };
  p->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  };
  p->OnClick = [&](TObject*) { log.push_back("click"); };
  p->OnDblClick = [&](TObject*) { log.push_back("dblclick"); };
  box->OnClick = [&](TObject*) { log.push_back("box click"); };
  box->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    log.push_back("box down " + std::to_string(x) + "," + std::to_string(y));
  };
  form_->Show();
  Pump();
  HWND h = p->Handle();
  PostMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
  Pump();
  // The capture keeps the mouse messages coming to this control until the button goes up, also
  // when the cursor has left it.
  EXPECT_EQ(GetCapture(), h);  // csCaptureMouse
  PostMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(11, 21));
  PostMessageW(h, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 20));
  PostMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(10, 20));
  // Released outside the client area: no click.
  PostMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
  PostMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(500, 20));
  // On the label: the parent hands the message over in the label's coordinates.
  PostMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(110, 120));
  PostMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(110, 120));
  Pump();
  EXPECT_EQ(GetCapture(), nullptr);
  // On release the click comes before the mouse-up event, and a double click is reported before
  // its second press. The release at x = 500 lies outside the 200 wide control, so it gives an up
  // without a click. The press at 110,120 is on the label at 100,100 and arrives there as 10,20;
  // the probe's own handlers stay silent for it.
  EXPECT_EQ(log, (std::vector<std::string>{"down 0 10,20", "click", "up 11,21", "dblclick",
                                           "down 0 double 10,20", "up 10,20", "down 0 10,20", "up 500,20",
                                           "box down 10,20", "box click"}));
}

TEST_F(ControlsTest, MouseEnterAndLeaveFollowTheCursorOverGraphicChildren) {
  auto* p = new Probe(form_);
  p->SetParent(form_);
  p->SetBounds(0, 0, 200, 200);
  auto* box = new Box(form_);
  box->SetBounds(50, 50, 20, 20);
  box->SetParent(p);
  std::vector<std::string> log;
  box->OnMouseEnter = [&](TObject*) { log.push_back("enter"); };
  box->OnMouseLeave = [&](TObject*) { log.push_back("leave"); };
  form_->Show();
  Pump();
  // The box covers 50 to 70, so the four positions are outside, inside, inside and outside. The
  // move from 55 to 60 stays within it and must not give a second enter.
  for (int x : {10, 55, 60, 100}) {
    // The real cursor stands where the message says, so that leave tracking agrees.
    TPoint s = p->ClientToScreen(Point(x, 55));
    SetCursorPos(s.x, s.y);
    PostMessageW(p->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(x, 55));
    Pump();
  }
  EXPECT_EQ(log, (std::vector<std::string>{"enter", "leave"}));
}

// The wheel, wherever the system delivers it, goes to the form's own wheel events first,
// then to the focused control and up its parents until a handler takes it (CM_MOUSEWHEEL),
// with the keys as shift state and the cursor in screen coordinates; whole notches also
// come as OnMouseWheelUp/OnMouseWheelDown of the same control.
TEST_F(ControlsTest, TheWheelGoesToTheFormThenClimbsFromTheFocusedControl) {
  auto* outer = new Probe(form_);
  outer->SetParent(form_);
  outer->SetBounds(0, 0, 200, 200);
  auto* inner = new TEdit(form_);
  inner->SetParent(outer);
  inner->SetBounds(20, 20, 100, 24);
  auto* other = new Probe(form_);
  other->SetParent(form_);
  other->SetBounds(250, 0, 100, 100);
  std::vector<std::string> log;
  // Names the one handler that reports the turn as handled: a control's name for its general wheel
  // event, or the name with a direction for its notch event. An empty text matches no handler, so
  // the turn climbs to the end.
  std::string takes;
  auto wheel = [&](const char* name) {
    return [&log, &takes, name](TObject*, TShiftState s, int delta, TPoint pos, bool& handled) {
      log.push_back(std::string(name) + " " + std::to_string(delta) + (s.Contains(ssCtrl) ? " ctrl " : " ") +
                    std::to_string(pos.x) + "," + std::to_string(pos.y));
      handled = takes == name;
    };
  };
  // A control's notch event runs after its general wheel event, and just when that one left the
  // turn unhandled. The log therefore shows the two as a pair wherever the turn is passed on.
  auto notch = [&](const char* name, const char* dir) {
    return [&log, &takes, name, dir](TObject*, TShiftState, TPoint, bool& handled) {
      log.push_back(std::string(name) + " " + dir);
      handled = takes == std::string(name) + " " + dir;
    };
  };
  // The second probe gets handlers as well, although no case expects an entry from it. They would
  // reveal a turn handled by the window it was delivered to instead of by the focused control.
  for (auto [c, name] : {std::pair<TControl*, const char*>{inner, "inner"},
                         {outer, "outer"},
                         {form_, "form"},
                         {other, "other"}}) {
    c->OnMouseWheel = wheel(name);
    c->OnMouseWheelUp = notch(name, "up");
    c->OnMouseWheelDown = notch(name, "down");
  }
  form_->Show();
  inner->SetFocus();
  Pump();
  // The climb starts at the focused control, so without the focus on the edit the expected lists
  // would not apply.
  ASSERT_TRUE(inner->Focused());
  struct Case {
    const char* name;
    std::string takes;
    WPARAM keys;
    int delta;
    HWND to;
    std::vector<std::string> expected;
  } cases[] = {
      {"the form takes it first", "form", 0, WHEEL_DELTA, inner->Handle(), {"form 120 300,310"}},
      {"the focused edit takes it",
       "inner",
       0,
       WHEEL_DELTA,
       inner->Handle(),
       {"form 120 300,310", "form up", "inner 120 300,310"}},
      {"passed on to the parent",
       "outer",
       MK_CONTROL,
       WHEEL_DELTA,
       inner->Handle(),
       {"form 120 ctrl 300,310", "form up", "inner 120 ctrl 300,310", "inner up", "outer 120 ctrl 300,310"}},
      {"a notch down taken by the parent",
       "outer down",
       0,
       -WHEEL_DELTA,
       inner->Handle(),
       {"form -120 300,310", "form down", "inner -120 300,310", "inner down", "outer -120 300,310",
        "outer down"}},
      {"nobody takes it: once each",
       "",
       0,
       WHEEL_DELTA,
       inner->Handle(),
       {"form 120 300,310", "form up", "inner 120 300,310", "inner up", "outer 120 300,310", "outer up"}},
      {"delivered to another window: still the focused control's",
       "inner",
       0,
       WHEEL_DELTA,
       other->Handle(),
       {"form 120 300,310", "form up", "inner 120 300,310"}},
  };
  for (const auto& c : cases) {
    log.clear();
    takes = c.takes;
    // The turn travels as a signed number in the high word: -120 goes in as 0xFF88, and the
    // control must read it back as negative. The low word holds the keys. The point is already in
    // screen coordinates, which is why the handlers have to report 300,310 unchanged.
    PostMessageW(c.to, WM_MOUSEWHEEL, MAKEWPARAM(c.keys, static_cast<WORD>(static_cast<short>(c.delta))),
                 MAKELPARAM(300, 310));
    Pump();
    EXPECT_EQ(log, c.expected) << c.name;
  }
}

// A real wheel turn over a focused list box takes the same way: the form, the list's own
// events, its parents; only a turn nobody took scrolls the list.
TEST_F(ControlsTest, TheWheelOverAFocusedListBoxTakesTheFormsWayBeforeItScrolls) {
  auto* panel = new TPanel(form_);
  panel->SetParent(form_);
  panel->SetBounds(0, 0, 200, 200);
  auto* list = new TListBox(form_);
  list->SetParent(panel);
  list->SetBounds(10, 10, 150, 100);
  // Forty rows need far more than the list's height of 100, so there is room to scroll down when
  // nobody takes the turn.
  for (int i = 0; i < 40; ++i) list->Items()->Add("Zeile " + IntToStr(i));
  std::vector<std::string> log;
  std::string takes;
  for (auto [c, name] :
       {std::pair<TControl*, const char*>{form_, "form"}, {list, "list"}, {panel, "panel"}}) {
    c->OnMouseWheel = [&log, &takes, name](TObject*, TShiftState, int, TPoint, bool& handled) {
      log.push_back(name);
      handled = takes == name;
    };
  }
  form_->Show();
  list->SetFocus();
  Pump();
  ASSERT_TRUE(list->Focused());
  vcltest::MouseMoveTo(list->ClientToScreen(Point(50, 50)));
  struct Case {
    const char* name;
    std::string takes;
    std::vector<std::string> expected;
    bool scrolls;
  } cases[] = {
      {"the form takes it first", "form", {"form"}, false},
      {"then the list's own event", "list", {"form", "list"}, false},
      {"then its parent", "panel", {"form", "list", "panel"}, false},
      {"nobody takes it: the list scrolls", "", {"form", "list", "panel"}, true},
  };
  for (const auto& c : cases) {
    // Back to the first row, so that the position after the turn tells of this case alone.
    list->SetTopIndex(0);
    log.clear();
    takes = c.takes;
    vcltest::MouseWheel(-WHEEL_DELTA);
    EXPECT_EQ(log, c.expected) << c.name;
    EXPECT_EQ(list->TopIndex() > 0, c.scrolls) << c.name;
  }
  // Moves the real cursor off the form, so that later tests do not start with it above their
  // controls.
  vcltest::MouseMoveTo(Point(1500, 950));
}

// A standard list's rows are as high as its font, set before or after its window exists;
// ItemHeight reads them. Owner-drawn rows keep the height set.
TEST_F(ControlsTest, StandardListBoxRowsFollowTheFont) {
  struct Case {
    const char* name;
    TListBoxStyle style;
    bool fontFirst;
    int itemHeight;
  } cases[] = {
      {"font set before the window", lbStandard, true, 16},
      {"font set on the window", lbStandard, false, 16},
      {"ItemHeight set on a standard list changes nothing", lbStandard, true, 40},
      {"owner-drawn rows keep ItemHeight", lbOwnerDrawFixed, true, 40},
  };
  for (const auto& c : cases) {
    auto* list = new TListBox(form_);
    list->SetParent(form_);
    list->SetBounds(0, 0, 200, 200);
    list->SetStyle(c.style);
    list->SetItemHeight(c.itemHeight);
    list->Items()->Add("Glas");
    list->Items()->Add("Rahmen");
    if (c.fontFirst) {
      list->Font()->SetName("Tahoma");
      list->Font()->SetSize(20);
    }
    form_->Show();
    Pump();
    // The same font is set here on a window that already exists, so its rows have to be measured
    // again. The pump lets messages queued by the change arrive before the row is read.
    if (!c.fontFirst) {
      list->Font()->SetName("Tahoma");
      list->Font()->SetSize(20);
      Pump();
    }
    HDC dc = GetDC(list->Handle());
    // The font is measured independently of the list, in a device context of its window. The
    // former font must go back into the context before its release, because the selected one
    // belongs to the list's font object.
    HGDIOBJ old = SelectObject(dc, list->Font()->Handle());
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(list->Handle(), dc);
    const int expected = c.style == lbStandard ? tm.tmHeight : c.itemHeight;
    // Makes the comparison mean something: with a text height above 20, the 16 set as ItemHeight
    // cannot be mistaken for the height of the font.
    ASSERT_GT(tm.tmHeight, 20) << c.name;
    EXPECT_EQ(RectHeight(list->ItemRect(1)), expected) << c.name;
    EXPECT_EQ(list->ItemHeight(), expected) << c.name;
    delete list;
  }
}

// The cursor over a window is the graphic child's under the point, else the control's own;
// Screen->Cursor stands above both.
TEST_F(ControlsTest, CursorOfTheControlUnderTheMouse) {
  auto* p = new Probe(form_);
  p->SetParent(form_);
  p->SetBounds(0, 0, 200, 200);
  p->SetCursor(crIBeam);
  auto* box = new Box(form_);
  box->SetBounds(50, 50, 20, 20);
  box->SetParent(p);
  box->SetCursor(crHandPoint);
  form_->Show();
  Pump();
  struct Case {
    const char* name;
    TPoint at;
    TCursor screen;
    TCursor expected;
  } cases[] = {
      {"the control's own", {10, 10}, crDefault, crIBeam},
      {"the graphic child's", {55, 55}, crDefault, crHandPoint},
      {"Screen->Cursor above all", {55, 55}, crHourGlass, crHourGlass},
  };
  for (const auto& c : cases) {
    Screen->SetCursor(c.screen);
    TPoint s = p->ClientToScreen(c.at);
    // WM_SETCURSOR carries the window, the hit test and the mouse message, but no position. The
    // control has to ask where the cursor is, so the real one is put on the point first.
    SetCursorPos(s.x, s.y);
    // Clears the cursor left by the case before, so that a control that sets none fails instead of
    // passing by chance.
    SetCursor(nullptr);
    SendMessageW(p->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(p->Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), Screen->Cursors(c.expected)) << c.name;
  }
  Screen->SetCursor(crDefault);
  // The cases tell the probe from its child by their cursors, which works only if the two handles
  // differ.
  EXPECT_NE(Screen->Cursors(crIBeam), Screen->Cursors(crHandPoint));
}

// New system colours reach every control that shows one: windowed ones through their own
// brush, graphic ones through their parent's canvas.
TEST_F(ControlsTest, SystemColourChangesRepaintWithTheNewColour) {
  form_->SetColor(clBtnFace);
  auto* panel = new TPanel(form_);
  panel->SetParent(form_);
  panel->SetBounds(0, 0, 100, 60);
  panel->SetBevelOuter(bvNone);
  // Without captions no text can cover the points that are sampled below.
  panel->SetCaption("");
  auto* label = new TLabel(form_);
  label->SetParent(form_);
  label->SetAutoSize(false);
  label->SetTransparent(false);
  label->SetBounds(120, 0, 60, 30);
  label->SetCaption("");
  form_->Show();
  Pump();
  const TColor original = ColorToRGB(clBtnFace);
  const COLORREF changed = RGB(200, 30, 10);
  struct Probe {
    // The points lie in the middle of the panel, in the middle of the label and on the bare form,
    // all in the form's coordinates.
    const char* where;
    int x, y;
  } probes[] = {{"panel", 50, 30}, {"label", 150, 15}, {"form", 250, 150}};
  auto before = vcltest::PaintToBitmap(form_);
  for (const auto& p : probes) EXPECT_EQ(before->Pixel(p.x, p.y), original) << p.where;
  int element = COLOR_BTNFACE;
  COLORREF value = changed;
  // This changes the colour for the whole desktop session and not just for this process. The
  // assertion stands before anything relies on the change, and the pump lets the controls take the
  // news and repaint.
  ASSERT_TRUE(SetSysColors(1, &element, &value));
  Pump();
  auto after = vcltest::PaintToBitmap(form_);
  // The old colour is put back as soon as the picture is taken. The comparison comes after that,
  // so a failed check cannot leave the desktop in the test's colour.
  value = static_cast<COLORREF>(original);
  SetSysColors(1, &element, &value);
  Pump();
  for (const auto& p : probes) EXPECT_EQ(after->Pixel(p.x, p.y), static_cast<TColor>(changed)) << p.where;
}

TEST_F(ControlsTest, PaintingPutsGraphicChildrenOverTheWindow) {
  auto* p = new Probe(form_);
  p->SetParent(form_);
  p->SetBounds(0, 0, 40, 40);
  p->paintColor = clRed;
  auto* box = new Box(form_);
  box->SetBounds(10, 10, 10, 10);
  box->SetParent(p);
  form_->SetColor(clLime);
  // The box covers 10 to 20 within the probe's 40 by 40, so the three points hit the probe, the
  // box over it and the form beside them. With the box hidden, the same point must show the probe
  // again.
  auto bmp = vcltest::PaintToBitmap(form_);
  EXPECT_EQ(bmp->Pixel(5, 5), clRed);
  EXPECT_EQ(bmp->Pixel(15, 15), clBlue);
  EXPECT_EQ(bmp->Pixel(45, 45), clLime);
  box->SetVisible(false);
  bmp = vcltest::PaintToBitmap(form_);
  EXPECT_EQ(bmp->Pixel(15, 15), clRed);
}

// ---- Painting ------------------------------------------------------------------------------

// An opaque graphic control: it paints all of its area itself.
class OpaqueBox : public Box {
 public:
  // The style tells the parent that nothing shows through this control. When it goes away, the
  // background under it must be erased expressly, which the next test looks for.
  explicit OpaqueBox(TComponent* owner) : Box(owner) {
    SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
  }
};

// Whatever happens to a graphic control, the area it covered is painted again with the
// background erased first: no pixels of it stay behind.
TEST_F(ControlsTest, AGraphicControlLeavesNoGhostWhereItWas) {
  int erasures = 0;
  auto formProc = form_->WindowProc;
  form_->WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_ERASEBKGND) ++erasures;
    formProc(m);
  };
  form_->Show();
  Pump();
  struct Case {
    const char* name;
    std::function<void(OpaqueBox*)> change;
  } cases[] = {
      {"hidden", [](OpaqueBox* b) { b->Hide(); }},
      {"moved", [](OpaqueBox* b) { b->SetBounds(200, 150, 40, 40); }},
      {"made smaller", [](OpaqueBox* b) { b->SetBounds(10, 10, 5, 5); }},
      {"freed", [](OpaqueBox* b) { delete b; }},
  };
  for (const Case& c : cases) {
    auto* box = new OpaqueBox(form_);
    box->SetBounds(10, 10, 40, 40);
    box->SetParent(form_);
    // The box is first painted and the form marked as up to date. What the update region holds
    // afterwards then comes from the change alone.
    UpdateWindow(form_->Handle());
    ValidateRect(form_->Handle(), nullptr);
    erasures = 0;
    c.change(box);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // The last argument must be FALSE: asking with TRUE would send the erase message at once and
    // spoil the count.
    GetUpdateRgn(form_->Handle(), region, FALSE);
    // The point 30,30 is inside the old place, 10 to 50, and outside both the moved box and the
    // shrunken one, which ends at 15. Each of the four changes therefore uncovers it.
    EXPECT_TRUE(PtInRegion(region, 30, 30)) << c.name;
    DeleteObject(region);
    UpdateWindow(form_->Handle());
    EXPECT_EQ(erasures, 1) << c.name;
    // The last change has already deleted its box; the others must go here, so that the next case
    // starts on an empty form.
    if (std::string(c.name) != "freed") delete box;
  }
}

// A double-buffered control draws its background into the buffer only; the screen is never
// erased in between.
TEST_F(ControlsTest, DoubleBufferedControlsNeverEraseTheScreen) {
  auto* p = new Probe(form_);
  p->SetParent(form_);
  p->SetBounds(0, 0, 50, 50);
  p->SetColor(clLime);
  form_->Show();
  Pump();
  // Stands in for the screen: the erase message is sent with this bitmap's device context, so its
  // effect can be read back as a pixel.
  TBitmap screen(50, 50);
  HDC dc = screen.Canvas()->Handle();
  for (bool buffered : {false, true}) {
    p->SetDoubleBuffered(buffered);
    // A marker pixel in a colour that the control does not use. Without buffering the erase paints
    // over it; with buffering it must survive, although the message is answered with 1 both times.
    SetPixel(dc, 5, 5, RGB(1, 2, 3));
    LRESULT r = SendMessageW(p->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    EXPECT_EQ(r, 1) << buffered;
    EXPECT_EQ(GetPixel(dc, 5, 5) == RGB(1, 2, 3), buffered) << buffered;
  }
  // Painted through the buffer, the control still shows its own picture.
  p->Invalidate();
  UpdateWindow(p->Handle());
  std::unique_ptr<TBitmap> shot = vcltest::PaintToBitmap(p);
  // Red is what Paint fills with, while the background would be lime, so this shows that the
  // picture came out of the buffer. Buffering is still on from the last round of the loop.
  EXPECT_EQ(GetPixel(shot->Canvas()->Handle(), 25, 25), RGB(255, 0, 0));
}

// A control whose Paint raises: the painting ends (EndPaint, the canvas gives the device
// context back), the error reaches the application once per paint, and a thousand such
// paints leave no GDI object behind.
class FailingPaint : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  int paints = 0;

 protected:
  void Paint() override {
    // Counted before the exception, so that failed paints are included.
    ++paints;
    // Font, brush and pen are all changed and then used, so the canvas holds drawing objects of
    // its own at the moment the exception leaves.
    Canvas()->Font()->SetStyle(TFontStyles{fsBold});
    Canvas()->Brush()->SetColor(clYellow);
    Canvas()->Pen()->SetColor(clGreen);
    Canvas()->Rectangle(0, 0, 10, 10);
    throw Exception("Malfehler");
  }
};

// The process's GDI objects: their count where the system tells it; Wine does not
// (GetGuiResources answers 0), but it gives a new object the lowest free slot, so the slot
// of a fresh object climbs with every object left behind.
DWORD GdiObjectsMark() {
  // The result is either a count or a slot number, so it says nothing by itself; it is meant for
  // comparison with a second mark taken in the same process.
  if (DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) return n;
  HBRUSH probe = CreateSolidBrush(RGB(1, 2, 3));
  DWORD slot = LOWORD(reinterpret_cast<UINT_PTR>(probe));
  DeleteObject(probe);
  return slot;
}

TEST_F(ControlsTest, PaintThatRaisesEndsThePaintingAndLeaksNothing) {
  auto* c = new FailingPaint(form_);
  c->SetParent(form_);
  c->SetBounds(0, 0, 60, 40);
  auto* box = new Box(form_);
  box->SetParent(c);
  box->SetBounds(5, 5, 10, 10);
  std::vector<AnsiString> errors;
  Application->OnException = [&](TObject*, const std::exception& e) { errors.push_back(e.what()); };
  form_->Show();
  Pump();
  // Showing the form has already painted and raised, so both records start again from zero.
  errors.clear();
  c->paints = 0;
  // UpdateWindow sends WM_PAINT directly without going through the queue, so each call has
  // finished one paint when it returns, and the counts below are exact.
  auto paintOnce = [&] {
    InvalidateRect(c->Handle(), nullptr, TRUE);
    UpdateWindow(c->Handle());
  };
  paintOnce();
  EXPECT_EQ(c->paints, 1);
  EXPECT_EQ(errors, std::vector<AnsiString>{"Malfehler"});
  // EndPaint ran: nothing is left to paint, and the window paints again next time.
  RECT pending{};
  // A paint left without EndPaint would keep its area marked as invalid, and the system would go
  // on asking for it.
  EXPECT_FALSE(GetUpdateRect(c->Handle(), &pending, FALSE));
  paintOnce();
  EXPECT_EQ(c->paints, 2);
  // Taken after two paints, so that objects made once and then kept are part of the starting value
  // and do not look like a leak.
  const DWORD before = GdiObjectsMark();
  for (int i = 0; i < 1000; ++i) paintOnce();
  const DWORD after = GdiObjectsMark();
  // Two single paints and the thousand of the loop.
  EXPECT_EQ(c->paints, 1002);
  EXPECT_EQ(errors.size(), 1002u);
  // A few objects may come and go for other reasons. One object lost per paint would exceed the
  // mark by about a thousand, far beyond this margin of ten.
  EXPECT_LE(after, before + 10) << before << " before, " << after << " after";
  Application->OnException = nullptr;
}

// ---- Layout ----------------------------------------------------------------------------------

// A container whose client area is all of it, so that sizes read plainly.
class Container : public TCustomControl {
 public:
  explicit Container(TComponent* owner) : TCustomControl(owner) {
    SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
  }
};

TEST_F(ControlsTest, AnchorsKeepDistancesToTheParentsEdges) {
  // The parent grows by 100 across and 60 down. Anchored right and bottom, the child moves by just
  // that, from 20,10 to 120,70; anchored on both sides it stretches instead, from 50 to 150 or
  // from 30 to 90. With no anchors its centre keeps its share of the parent: 45 of 200 becomes
  // 67.5 of 300, which puts the left edge at 43 after rounding, and 25 of 100 becomes 40 of 160,
  // which puts the top at 25.
  struct Case {
    const char* name;
    TAnchors anchors;
    TRect expected;  // after the parent grows from 200x100 to 300x160
  } cases[] = {
      {"left and top (default)", {akLeft, akTop}, Bounds(20, 10, 50, 30)},
      {"right and bottom", {akRight, akBottom}, Bounds(120, 70, 50, 30)},
      {"left and right stretch", {akLeft, akTop, akRight}, Bounds(20, 10, 150, 30)},
      {"top and bottom stretch", {akLeft, akTop, akBottom}, Bounds(20, 10, 50, 90)},
      {"none keeps the relative centre", {}, Bounds(43, 25, 50, 30)},
  };
  // Anchoring must not depend on a window, so every case runs once on a parent that has none yet
  // and once on a shown one.
  for (bool withWindow : {false, true}) {
    for (const Case& c : cases) {
      auto* parent = new Container(form_);
      parent->SetBounds(0, 0, 200, 100);
      parent->SetParent(form_);
      if (withWindow) {
        form_->Show();
        Pump();
        ASSERT_TRUE(parent->HandleAllocated());
      }
      auto* child = new Box(form_);
      child->SetParent(parent);
      child->SetBounds(20, 10, 50, 30);
      child->SetAnchors(c.anchors);
      parent->SetBounds(0, 0, 300, 160);
      EXPECT_EQ(child->BoundsRect(), c.expected)
          << c.name << (withWindow ? " with window" : " without window");
      // Back to the old size, back to the old place.
      parent->SetBounds(0, 0, 200, 100);
      // The way back must be exact even where the way out was rounded: the child at 43 has to
      // return to 20.
      EXPECT_EQ(child->BoundsRect(), Bounds(20, 10, 50, 30)) << c.name << " back";
      delete parent;
    }
  }
}

TEST_F(ControlsTest, AnchorsWorkWithConstraintsAlignAndAFormMadeBeforeItsWindow) {
  // Anchored to a form that has no window yet; the form's frame does not count.
  auto* button = new TButton(form_);
  button->SetParent(form_);
  button->SetBounds(300, 250, 80, 25);
  button->SetAnchors({akRight, akBottom});
  auto* wide = new Box(form_);
  wide->SetParent(form_);
  wide->SetBounds(10, 10, 60, 20);
  wide->SetAnchors({akLeft, akTop, akRight});
  // The form will grow by 100, which would stretch this box from 60 to 160. The limit stops it at
  // 100.
  wide->Constraints()->SetMaxWidth(100);
  auto* top = new Box(form_);
  top->SetParent(form_);
  top->SetAlign(alTop);
  top->SetHeight(15);
  // These anchors contradict the alignment on purpose: the bottom anchor would move the box down
  // as the form grows, but it has to stay at the top with its height of 15.
  top->SetAnchors({akLeft, akRight, akBottom});
  form_->SetBorderStyle(bsSizeable);
  form_->Show();
  Pump();
  // The button's designed edges are 300 + 80 = 380 and 250 + 25 = 275. Its distances are taken
  // once the frame has made the client area smaller, and both must hold when the form is resized.
  const int right = form_->ClientWidth() - 380, bottom = form_->ClientHeight() - 275;
  form_->SetBounds(10, 10, 500, 350);
  Pump();
  EXPECT_EQ(form_->ClientWidth() - button->Left() - 80, right);
  EXPECT_EQ(form_->ClientHeight() - button->Top() - 25, bottom);
  EXPECT_EQ(wide->Width(), 100) << "the constraint holds";
  EXPECT_EQ(top->BoundsRect(), Bounds(0, 0, form_->ClientWidth(), 15)) << "alignment comes before anchors";
  form_->SetBounds(10, 10, 400, 300);
  Pump();
  // The width returns to the designed 60. Taking the 100 that the form lost from the limited width
  // would leave nothing.
  EXPECT_EQ(wide->Width(), 60);
  EXPECT_EQ(form_->ClientWidth() - button->Left() - 80, right);
}

// ---- Windows and messages ---------------------------------------------------------------------

// One class, two kinds of window: the base class and the class style follow each instance.
template <int N>
class Chameleon : public TWinControl {
 public:
  // The base name is kept as a pointer and not copied, so the text must live as long as the
  // control; the callers pass literals.
  Chameleon(TComponent* owner, const wchar_t* base, bool doubleClicks)
      : TWinControl(owner), base_(base), dbl_(doubleClicks) {}
  // The number makes the class name differ for each instantiation, so windows of different N do
  // not meet under one name.
  AnsiString ClassName() const override { return "TGlasChameleon" + IntToStr(N); }

 protected:
  void CreateParams(TCreateParams& p) override {
    TWinControl::CreateParams(p);
    CreateSubClass(p, base_);
    // The bit is cleared last, so that no earlier step can bring it back. It is not set when
    // double clicks are wanted; then the style stays as the steps before left it.
    if (!dbl_) p.WindowClass.style &= ~CS_DBLCLKS;
  }

 private:
  const wchar_t* base_;
  bool dbl_;
};

// Makes an edit and a button from the same control class, in the order given by the flag. The edit
// takes double clicks and the button does not, in either order. Had the second instance simply
// used the window class of the first, its extra bytes, its style and its behaviour would be the
// wrong ones.
template <int N>
void CheckBothKindsWork(TForm* form, bool editFirst) {
  auto* first = new Chameleon<N>(form, editFirst ? L"EDIT" : L"BUTTON", editFirst);
  first->SetParent(form);
  first->HandleNeeded();
  auto* second = new Chameleon<N>(form, editFirst ? L"BUTTON" : L"EDIT", !editFirst);
  second->SetParent(form);
  second->SetTop(50);
  second->HandleNeeded();
  TWinControl* edit = editFirst ? first : second;
  TWinControl* button = editFirst ? second : first;
  WNDCLASSW sysEdit{}, sysButton{};
  // The system's own classes give the expected extra window bytes, so no number has to be written
  // into the test.
  GetClassInfoW(nullptr, L"EDIT", &sysEdit);
  GetClassInfoW(nullptr, L"BUTTON", &sysButton);
  EXPECT_EQ(GetClassLongPtrW(edit->Handle(), GCL_CBWNDEXTRA), sysEdit.cbWndExtra) << editFirst;
  EXPECT_EQ(GetClassLongPtrW(button->Handle(), GCL_CBWNDEXTRA), sysButton.cbWndExtra) << editFirst;
  EXPECT_TRUE(GetClassLongPtrW(edit->Handle(), GCL_STYLE) & CS_DBLCLKS) << editFirst;
  EXPECT_FALSE(GetClassLongPtrW(button->Handle(), GCL_STYLE) & CS_DBLCLKS) << editFirst;
  // Each window behaves as its own system class.
  edit->SetText("abcdef");
  // A selection can be set and read back only from a working edit, and the pushed state below only
  // from a working button, so these checks go beyond the class data.
  SendMessageW(edit->Handle(), EM_SETSEL, 1, 4);
  DWORD from = 0, to = 0;
  SendMessageW(edit->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 1u);
  EXPECT_EQ(to, 4u);
  SendMessageW(button->Handle(), BM_SETSTATE, TRUE, 0);
  EXPECT_TRUE(SendMessageW(button->Handle(), BM_GETSTATE, 0, 0) & BST_PUSHED);
}

TEST_F(ControlsTest, WindowClassesDoNotDependOnWhichInstanceCameFirst) {
  // The two orders need different numbers. With the same one, window classes registered by the
  // first call could already serve the second, and its order would no longer matter.
  CheckBothKindsWork<1>(form_, true);
  CheckBothKindsWork<2>(form_, false);
}

// An owner-drawn list box: the parent finds it by its child ID for WM_MEASUREITEM and by
// its window for the others, and hands each on as CN_*.
class OwnerDrawList : public TWinControl {
 public:
  using TWinControl::TWinControl;
  std::vector<std::string> log;

 protected:
  void CreateParams(TCreateParams& p) override {
    TWinControl::CreateParams(p);
    CreateSubClass(p, L"LISTBOX");
    // With rows of variable height the list asks for the height of each item as it is added. That
    // is what makes the parent receive one WM_MEASUREITEM per item.
    p.Style |= LBS_OWNERDRAWVARIABLE | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
  }
  void Dispatch(TMessage& m) override {
    switch (m.Msg) {
      case CN_MEASUREITEM: {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
        log.push_back("measure " + std::to_string(mi->itemID));
        // The height depends on the item, so the test can see that the answer travelled back to
        // the list: item 1 must be 21 high.
        mi->itemHeight = 20 + mi->itemID;
        m.Result = 1;
        return;
      }
      case CN_DRAWITEM:
        log.push_back("draw " + std::to_string(reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam)->itemID));
        m.Result = 1;
        return;
      case CN_DELETEITEM:
        log.push_back("delete " + std::to_string(reinterpret_cast<DELETEITEMSTRUCT*>(m.LParam)->itemID));
        m.Result = 1;
        return;
    }
    TWinControl::Dispatch(m);
  }
};

TEST_F(ControlsTest, OwnerDrawMessagesReachTheControlByItsChildID) {
  // Siblings made before it take their own IDs.
  for (int i = 0; i < 2; ++i) {
    auto* e = new TEdit(form_);
    e->SetParent(form_);
    e->SetTop(200 + 25 * i);
  }
  auto* list = new OwnerDrawList(form_);
  list->SetParent(form_);
  list->SetBounds(0, 0, 150, 150);
  form_->Show();
  Pump();
  std::vector<int> ids;
  // Graphic controls have no window and so no child ID, which is why the cast filters them out.
  // Here the two edits and the list remain.
  for (int i = 0; i < form_->ControlCount(); ++i)
    if (auto* w = dynamic_cast<TWinControl*>(form_->Controls(i))) ids.push_back(GetDlgCtrlID(w->Handle()));
  ASSERT_EQ(ids.size(), 3u);
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_NE(ids[i], 0);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]);
  }
  // The system must find the list by its ID alone, because WM_MEASUREITEM names the control by ID
  // and carries no window.
  EXPECT_EQ(GetDlgItem(form_->Handle(), GetDlgCtrlID(list->Handle())), list->Handle());
  for (const wchar_t* s : {L"eins", L"zwei"})
    SendMessageW(list->Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  EXPECT_EQ(SendMessageW(list->Handle(), LB_GETITEMHEIGHT, 1, 0), 21);
  UpdateWindow(list->Handle());
  SendMessageW(list->Handle(), LB_DELETESTRING, 0, 0);
  const std::vector<std::string> expected = {"measure 0", "measure 1", "draw 0", "draw 1", "delete 0"};
  // The system may draw an item more than once, so repeated entries are dropped. The comparison
  // then asks just whether each expected message came, not in which order.
  std::vector<std::string> seen;
  for (const auto& e : list->log)
    if (std::find(seen.begin(), seen.end(), e) == seen.end()) seen.push_back(e);
  for (const auto& e : expected) EXPECT_NE(std::find(seen.begin(), seen.end(), e), seen.end()) << e;
}

}  // namespace

TEST_F(ControlsTest, PopupMenusForgetTheComponentThatGoes) {
  // Neither the menu nor the edit has an owner, so the test deletes both itself and decides that
  // the edit goes first. The menu must drop its pointer at that moment, or it would keep the
  // address of a freed control.
  auto* menu = new TPopupMenu(nullptr);
  EXPECT_TRUE(menu->AutoPopup());
  auto* edit = new TEdit(nullptr);
  menu->SetPopupComponent(edit);
  EXPECT_EQ(menu->PopupComponent(), edit);
  delete edit;
  EXPECT_EQ(menu->PopupComponent(), nullptr);
  delete menu;
}

namespace {
// Records where it would pop up instead of tracking a real menu.
class RecordingMenu : public TPopupMenu {
 public:
  using TPopupMenu::TPopupMenu;
  // The inherited method is not called, because a real menu would run its own message loop and
  // hold up the test until someone closed it.
  void Popup(int X, int Y) override { shown.push_back(Point(X, Y)); }
  std::vector<TPoint> shown;
};
}  // namespace

TEST_F(ControlsTest, ContextMenuGoesToTheControlUnderThePointThenUpTheParents) {
  auto* formMenu = new RecordingMenu(form_);
  auto* probeMenu = new RecordingMenu(form_);
  auto* boxMenu = new RecordingMenu(form_);
  form_->SetPopupMenu(formMenu);
  auto* probe = new Probe(form_);
  probe->SetParent(form_);
  probe->SetBounds(10, 10, 200, 100);
  probe->SetPopupMenu(probeMenu);
  auto* box = new Box(form_);
  box->SetParent(probe);
  box->SetBounds(150, 50, 40, 40);
  box->SetPopupMenu(boxMenu);
  form_->Show();
  Pump();
  // Sends the message as the system would, with the point in screen coordinates. A negative x
  // stands for the keyboard: the system marks that with -1,-1, which must go out without
  // conversion.
  auto contextAt = [&](int x, int y) {
    const TPoint s = x < 0 ? Point(-1, -1) : probe->ClientToScreen(Point(x, y));
    return SendMessageW(probe->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(probe->Handle()),
                        MAKELPARAM(s.x, s.y));
  };

  // The result 1 says that the menu was shown and the message is done with.
  EXPECT_EQ(contextAt(20, 30), 1);
  ASSERT_EQ(probeMenu->shown.size(), 1u);
  EXPECT_EQ(probeMenu->shown[0].x, probe->ClientToScreen(Point(20, 30)).x);
  EXPECT_EQ(probeMenu->PopupComponent(), probe);

  // The keyboard's menu key shows it at the control's corner.
  contextAt(-1, -1);
  ASSERT_EQ(probeMenu->shown.size(), 2u);
  EXPECT_EQ(probeMenu->shown[1].y, probe->ClientToScreen(Point(0, 0)).y);

  // A graphic child under the point has its own menu asked first.
  contextAt(160, 60);
  // The point 160,60 is inside the box, which covers 150 to 190 across and 50 to 90 down in the
  // probe. The message still went to the probe's window, so the probe has to look for the child
  // itself, and its own menu must not come up as well.
  EXPECT_EQ(boxMenu->shown.size(), 1u);
  EXPECT_EQ(probeMenu->shown.size(), 2u);

  // The event may take it over; a menu that does not pop up by itself leaves it to the parent.
  bool handle = true;
  // The handler reads the flag at each call, so changing the variable later is enough to switch
  // between taking the request and letting it pass. The point it gets is in the probe's
  // coordinates.
  probe->OnContextPopup = [&](TObject*, TPoint at, bool& handled) {
    EXPECT_EQ(at.x, 20);
    handled = handle;
  };
  contextAt(20, 30);
  EXPECT_EQ(probeMenu->shown.size(), 2u);
  // A request taken by the event is finished: it must not climb to the form and bring up that menu
  // instead.
  EXPECT_TRUE(formMenu->shown.empty());
  handle = false;
  probeMenu->SetAutoPopup(false);
  contextAt(20, 30);
  EXPECT_EQ(probeMenu->shown.size(), 2u);
  ASSERT_EQ(formMenu->shown.size(), 1u);
  // The menu belongs to the form, so the form is named as its component although the click was on
  // the probe.
  EXPECT_EQ(formMenu->PopupComponent(), form_);
}
