// The grid finder base on real windows: a test finder registered by class name, shown
// modally as the grid shows it, closed by real presses (SendInput) and keys.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/UMonitors.h"
#include "grids/UCustomGridFinderClass.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VclTestSupport.h"
#include "platform/win/UtilWindow.h"

namespace {

using vcltest::Pump;

// Runs an action from inside the finder's modal loop once it shows.
std::function<void()> g_whenShown;

// The finder that the tests create by name: a small window with one edit. FormShow hands a waiting
// g_whenShown action to the message loop, and Enter ends the modal loop with the edit's text, so a
// test can drive the finder from inside ShowModal and judge the result afterwards.
class TTestFinder : public TFCustomGridFinder {
 public:
  using TFCustomGridFinder::TFCustomGridFinder;
  AnsiString ClassName() const override { return "TTestFinder"; }
  void FormCreate(TObject* Sender) override {
    TFCustomGridFinder::FormCreate(Sender);
    SetBounds(0, 0, 240, 160);
    Edit = new TEdit(this);
    Edit->SetParent(this);
    Edit->SetBounds(10, 10, 200, 24);
    SetActiveControl(Edit);
  }
  void FormShow(TObject* Sender) override {
    TFCustomGridFinder::FormShow(Sender);
    if (g_whenShown) {
      // Static, so one message window serves the finders of the whole run. The handler captures
      // nothing and reaches the action through g_whenShown alone.
      static HWND runner = AllocateHWnd([](TUtilMessage& m) {
        if (m.Msg != WM_USER) return;
        // Emptied before the call, so the action runs once even if it pumps messages itself. A
        // moved-from std::function has unspecified content, hence the explicit nullptr.
        auto action = std::move(g_whenShown);
        g_whenShown = nullptr;
        action();
      });
      // Posted rather than called: the action has to wait until FormShow has returned and a
      // message loop runs, or its clicks would come before the finder is fully shown.
      PostMessageW(runner, WM_USER, 0, 0);
    }
  }
  // Enter takes the edit's text.
  void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift) override {
    TFCustomGridFinder::FormKeyDown(Sender, Key, Shift);
    if (Key != VK_RETURN) return;
    ResultText = Edit->GetText();
    ResultKey = static_cast<char>(VK_RETURN);
    SetModalResult(mrOk);
  }
  TEdit* Edit = nullptr;
};

// A finder whose own FormDestroy leaves the base's out.
class TForgetfulFinder : public TTestFinder {
 public:
  using TTestFinder::TTestFinder;
  AnsiString ClassName() const override { return "TForgetfulFinder"; }
  // Nothing is called here, so the mouse hook has to go away without help from the base's
  // FormDestroy. The test of the ways of freeing relies on that.
  void FormDestroy(TObject*) override {}
};

// A form of another kind, counting how often it was made.
int g_otherMade = 0;
class TOtherForm : public TForm {
 public:
  explicit TOtherForm(TComponent* AOwner) : TForm(AOwner) { ++g_otherMade; }
  AnsiString ClassName() const override { return "TOtherForm"; }
};

// SetUp calls this before each test, but the registration outlives the fixture, so the flag keeps
// it to one time per process.
void RegisterTestClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  TClassBuilder<TTestFinder>("TTestFinder", "TFCustomGridFinder").Creatable();
  TClassBuilder<TForgetfulFinder>("TForgetfulFinder", "TTestFinder").Creatable();
  TClassBuilder<TOtherForm>("TOtherForm", "TForm").Creatable();
}

// Screen point in the middle of the title bar: halfway across the window and halfway between its
// top edge and the top of the client area. With a window top of 100 and a client top of 130, y is
// (100 + 130) / 2 = 115.
TPoint CaptionOf(HWND wnd) {
  RECT w;
  GetWindowRect(wnd, &w);
  POINT c{0, 0};
  ClientToScreen(wnd, &c);
  return TPoint((w.left + w.right) / 2, (w.top + c.y) / 2);
}

TPoint ClientPoint(HWND wnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(wnd, &p);
  return TPoint(p.x, p.y);
}

// Shows a second window beside the finder and counts the presses that reach it. A finder placed at
// x = 200 with a width of 240 ends at 440, left of this window's 700, so the two don't overlap.
class GridFinderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestClasses();
    other_ = NewForm<TForm>(nullptr);
    other_->SetBounds(700, 100, 300, 220);
    other_->SetCaption("Anderes Fenster");
    other_->Show();
    Pump();
    // Counts the presses that reach the other window.
    otherHook_.Hook(other_->Handle(), [this](UINT msg, WPARAM wp, LPARAM lp) {
      if (msg == WM_NCLBUTTONDOWN || msg == WM_NCRBUTTONDOWN || msg == WM_LBUTTONDOWN ||
          msg == WM_RBUTTONDOWN)
        ++otherPresses_;
      return otherHook_.CallNext(msg, wp, lp);
    });
  }
  void TearDown() override {
    // A leftover action may hold references to a finished test's locals, so it must not survive
    // into the next test. The hook then comes off while the window it watches still exists.
    g_whenShown = nullptr;
    otherHook_.Unhook();
    delete other_;
    Pump();
  }
  std::unique_ptr<TFCustomGridFinder> Make(const char* cls = "TTestFinder") {
    return std::unique_ptr<TFCustomGridFinder>(CreateGridFinder(cls));
  }

  TForm* other_ = nullptr;
  TWindowHook otherHook_;
  int otherPresses_ = 0;
};

TEST_F(GridFinderTest, APressOnAnotherWindowClosesTheFinderWithEsc) {
  struct Case {
    const char* name;
    std::function<TPoint(HWND other)> where;
    bool right;
  } cases[] = {
      {"left on the other window's caption", [](HWND o) { return CaptionOf(o); }, false},
      {"right in the other window's client area", [](HWND o) { return ClientPoint(o, 100, 100); }, true},
  };
  for (const Case& c : cases) {
    auto finder = Make();
    ASSERT_NE(finder, nullptr);
    finder->ResultKey = 'a';
    finder->Position = TPoint(200, 150);
    const HWND otherWnd = other_->Handle();
    bool otherDisabled = false;
    // Capturing by reference works because the action runs while ShowModal is still on the stack,
    // with c and these locals alive.
    g_whenShown = [&] {
      otherDisabled = !IsWindowEnabled(otherWnd);
      vcltest::MouseClickQueued(c.where(otherWnd), c.right);
    };
    otherPresses_ = 0;
    EXPECT_EQ(finder->ShowModal(), mrCancel) << c.name;
    EXPECT_TRUE(otherDisabled) << c.name << ": the other window waits while the finder is open";
    EXPECT_EQ(otherPresses_, 0) << c.name << ": the press that closed the finder is swallowed";
    EXPECT_EQ(finder->TakeResultKey(), static_cast<char>(VK_ESCAPE)) << c.name;
    EXPECT_EQ(finder->TakeResultKey(), 0) << c.name << ": taking the key clears it";
    EXPECT_EQ(OpenGridFinder(), nullptr) << c.name;
    // The finder has to be gone before the second click: the count going from 0 to 1 then shows
    // that swallowing ended with it.
    finder.reset();
    // Without a finder the presses reach the window again.
    vcltest::MouseClickQueued(ClientPoint(otherWnd, 100, 100), false);
    EXPECT_EQ(otherPresses_, 1) << c.name;
  }
}

TEST_F(GridFinderTest, ShownAtTheCellOnItsMonitorInFrontAndClosedByTheUsersChoice) {
  const TRect work = Screen->Monitors(0)->WorkareaRect();
  struct Case {
    const char* name;
    TPoint position;
    std::function<void(const TRect& bounds)> check;
  } cases[] = {
      {"at the cell", TPoint(200, 150),
       [](const TRect& b) {
         EXPECT_EQ(b.left, 200);
         EXPECT_EQ(b.top, 150);
       }},
      {"a cell at the monitor's corner keeps the finder whole on it",
       TPoint(work.right - 20, work.bottom - 10),
       [work](const TRect& b) {
         EXPECT_LE(b.right, work.right);
         EXPECT_LE(b.bottom, work.bottom);
         // A finder 240 wide pushed flush with the right edge has its left at work.right - 240,
         // which passes. One moved much further left than needed would fail here.
         EXPECT_GT(b.left, work.right - 300);
       }},
  };
  for (const Case& c : cases) {
    auto finder = Make();
    ASSERT_NE(finder, nullptr);
    EXPECT_EQ(finder->Caption(), "Suchen, Selektieren:");
    finder->ResultKey = 'x';
    finder->Position = c.position;
    finder->KeyText = "ARTNR\r\nNAME";
    TRect bounds{};
    std::vector<AnsiString> keyLines;
    HWND foreground = nullptr;
    g_whenShown = [&] {
      RECT r;
      GetWindowRect(finder->Handle(), &r);
      bounds = TRect(r.left, r.top, r.right, r.bottom);
      for (int i = 0; i < finder->KeyLines->Count(); ++i) keyLines.push_back((*finder->KeyLines)[i]);
      foreground = GetForegroundWindow();
      // The user types into the finder and takes the value with Enter.
      vcltest::MouseClickQueued(ClientPoint(static_cast<TTestFinder*>(finder.get())->Edit->Handle(), 5, 5),
                                false);
      vcltest::SendKey('F');
      vcltest::SendKey(VK_RETURN);
    };
    EXPECT_EQ(finder->ShowModal(), mrOk) << c.name;
    c.check(bounds);
    EXPECT_EQ(keyLines, (std::vector<AnsiString>{"ARTNR", "NAME"})) << c.name;
    EXPECT_EQ(foreground, finder->Handle()) << c.name;
    EXPECT_EQ(finder->ResultText, "f") << c.name;
    EXPECT_EQ(finder->TakeResultKey(), static_cast<char>(VK_RETURN)) << c.name << ": closed with OK, not Esc";
  }
}

// Calls the hook procedure directly with prepared messages, so no real mouse is needed. The window
// comes from a function because the finder's own windows exist only once the finder of that case
// has been made.
TEST_F(GridFinderTest, TheHookClosesOnlyForPressesOnTheFramesOfOtherWindows) {
  using Where = std::function<HWND(TTestFinder * finder)>;
  const Where other = [this](TTestFinder*) { return other_->Handle(); };
  const Where self = [](TTestFinder* f) { return f->Handle(); };
  const Where child = [](TTestFinder* f) { return f->Edit->Handle(); };
  // A pop-up the finder owns, as a drop-down list is.
  HWND owned = nullptr;
  // With WS_POPUP the parent argument names an owner, so this window is not a child of the finder.
  // A check for child windows alone would take it for a foreign one.
  const Where popup = [&owned](TTestFinder* f) {
    owned = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, f->Handle(), nullptr,
                            nullptr, nullptr);
    return owned;
  };
  struct Case {
    const char* name;
    UINT msg;
    Where wnd;
    UINT hitTest;
    bool closes;
  } cases[] = {
      {"a caption press on another window", WM_NCLBUTTONDOWN, other, HTCAPTION, true},
      {"a right press on a disabled window", WM_NCRBUTTONDOWN, other, static_cast<UINT>(HTERROR), true},
      {"a press on another window's border", WM_NCLBUTTONDOWN, other, HTBOTTOMRIGHT, true},
      {"its vertical scroll bar", WM_NCLBUTTONDOWN, other, HTVSCROLL, false},
      {"its horizontal scroll bar", WM_NCRBUTTONDOWN, other, HTHSCROLL, false},
      {"its size box", WM_NCLBUTTONDOWN, other, HTGROWBOX, false},
      {"a client press on another window", WM_LBUTTONDOWN, other, HTCLIENT, false},
      {"a non-client move", WM_NCMOUSEMOVE, other, HTCAPTION, false},
      {"a release", WM_NCLBUTTONUP, other, HTCAPTION, false},
      {"a double click", WM_NCLBUTTONDBLCLK, other, HTCAPTION, false},
      {"the finder's own caption", WM_NCLBUTTONDOWN, self, HTCAPTION, false},
      {"the border of a control on the finder", WM_NCLBUTTONDOWN, child, HTBORDER, false},
      {"a pop-up of the finder", WM_NCLBUTTONDOWN, popup, HTBORDER, false},
  };
  for (const Case& c : cases) {
    auto finder = Make();
    ASSERT_NE(finder, nullptr);
    const HWND wnd = finder->Handle();
    ASSERT_EQ(OpenGridFinder(), finder.get()) << c.name;
    TMouseHookMessage m;
    m.Msg = c.msg;
    m.Wnd = c.wnd(static_cast<TTestFinder*>(finder.get()));
    m.HitTest = c.hitTest;
    EXPECT_EQ(FinderMouseHookProc(m), c.closes) << c.name;
    MSG posted;
    // The close is posted, not carried out, so the finder is still alive here. PM_REMOVE takes the
    // message out, which lets the second peek prove that no further one was posted.
    EXPECT_EQ(PeekMessageW(&posted, wnd, WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE, c.closes) << c.name;
    EXPECT_EQ(OpenGridFinder() == nullptr, c.closes) << c.name << ": a closed finder is forgotten";
    if (c.closes) {
      EXPECT_FALSE(FinderMouseHookProc(m)) << c.name << ": a forgotten finder is not closed twice";
      EXPECT_FALSE(PeekMessageW(&posted, wnd, WM_CLOSE, WM_CLOSE, PM_REMOVE)) << c.name;
    }
    // Done while the finder still lives: destroying an owner also destroys the windows it owns,
    // and this handle would then be stale.
    if (owned) DestroyWindow(owned);
    owned = nullptr;
  }
}

TEST_F(GridFinderTest, EveryWayOfFreeingAFinderTakesItsHookAway) {
  TMouseHookMessage press;
  press.Msg = WM_NCLBUTTONDOWN;
  press.HitTest = HTCAPTION;
  // A caption press on another window is one that an open finder's hook answers with true, so
  // false from Dispatch means that no such hook is left.
  press.Wnd = other_->Handle();
  struct Case {
    const char* name;
    std::function<void()> makeAndFree;
  } cases[] = {
      {"made by name and freed", [] { delete CreateGridFinder("TTestFinder"); }},
      {"freed before it was ever shown", [] { delete new TTestFinder(nullptr); }},
      {"a descendant's destroy handler leaves the base's out",
       [] { delete CreateGridFinder("TForgetfulFinder"); }},
      {"freed while another finder is open",
       [] {
         std::unique_ptr<TFCustomGridFinder> first(CreateGridFinder("TTestFinder"));
         delete CreateGridFinder("TTestFinder");
       }},
  };
  for (const Case& c : cases) {
    c.makeAndFree();
    EXPECT_EQ(OpenGridFinder(), nullptr) << c.name;
    EXPECT_FALSE(TThreadMouseHook::Dispatch(press)) << c.name << ": no hook of a finder is left";
  }
  // While one is open the hook acts.
  auto finder = Make();
  // The counter-check: with a live finder window the same press must be handled, or the false
  // results above would prove nothing.
  finder->HandleNeeded();
  EXPECT_TRUE(TThreadMouseHook::Dispatch(press));
}

TEST_F(GridFinderTest, OnlyRegisteredFinderClassesAreMade) {
  struct Case {
    const char* name;
    bool made;
  } cases[] = {
      {"TTestFinder", true},           {"TForgetfulFinder", true}, {"TFCustomGridFinder", false},
      {"TOtherForm", false},           {"TForm", false},           {"TI_DBGrid", false},
      {"TKeinFinderVorhanden", false},
  };
  for (const Case& c : cases) {
    g_otherMade = 0;
    std::unique_ptr<TFCustomGridFinder> finder(CreateGridFinder(c.name));
    EXPECT_EQ(finder != nullptr, c.made) << c.name;
    if (finder) {
      EXPECT_EQ(finder->ClassName(), c.name);
    }
    // TOtherForm is registered as creatable, so making the object first and checking its type
    // afterwards would raise the counter to 1. The class has to be judged before its constructor
    // runs.
    EXPECT_EQ(g_otherMade, 0) << c.name << ": nothing of another class runs";
  }
}

}  // namespace
