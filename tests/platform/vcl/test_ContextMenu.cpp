// Real right clicks (SendInput) on class-library windows against a bare window of the system:
// the same button messages, one context menu.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/MenuTestSupport.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using vcltest::Pump;

struct Counts {
  int down = 0, up = 0, context = 0;
  void Count(UINT msg) {
    if (msg == WM_RBUTTONDOWN) ++down;
    if (msg == WM_RBUTTONUP) ++up;
    if (msg == WM_CONTEXTMENU) ++context;
  }
};

// The reference: a window of the system's own, answered by DefWindowProc alone.
Counts* bareCounts = nullptr;
LRESULT CALLBACK BareProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (bareCounts) bareCounts->Count(msg);
  return DefWindowProcW(wnd, msg, wp, lp);
}

HWND NewBareWindow(const TRect& r) {
  static const wchar_t* cls = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = BareProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"GlasBareWindow";
    RegisterClassW(&wc);
    return L"GlasBareWindow";
  }();
  HWND wnd =
      CreateWindowExW(0, cls, L"bare", WS_OVERLAPPEDWINDOW | WS_VISIBLE, r.left, r.top, r.right - r.left,
                      r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  UpdateWindow(wnd);
  return wnd;
}

// How the open menu is closed: the system's menu loop still dispatches timers, whose
// procedure then gives the real input.
enum class Close { Esc, LeftClickAway };
Close closeBy = Close::Esc;
TPoint awayPoint;
// The input is only queued here: the menu's own loop must take it, not a pump of ours.
void CALLBACK CloseMenu(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (closeBy == Close::Esc)
    menutest::QueueKey(VK_ESCAPE);
  else
    menutest::QueueMouse(POINT{awayPoint.x, awayPoint.y}, true);
}

enum class Target { Form, Panel, Custom, WindowedInPanel, LabelInForm, LabelWithMenu };

struct Case {
  const char* name;
  Target target;
  bool inactive;  // another top-level window is active when the click comes
  Close close;
};

class Pane : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  AnsiString ClassName() const override { return "TGlasPane"; }
};

class ContextMenuTest : public testing::TestWithParam<Case> {};

// Right-clicks at the screen point after making front the active window, and lets the
// messages drain.
void RightClick(TPoint at, HWND front) {
  {
    vcltest::MouseClickAt(awayPoint);
    SetForegroundWindow(front);
    Pump();
  }
  vcltest::MouseMoveTo(at);
  vcltest::MouseButton(true, true);
  vcltest::MouseButton(false, true);
  for (int i = 0; i < 5; ++i) {
    Sleep(20);
    Pump();
  }
}

TEST_P(ContextMenuTest, OneRealRightClickGivesTheBareWindowsMessagesAndOneMenu) {
  const Case& c = GetParam();
  closeBy = c.close;
  Counts bare, lib, label;
  bareCounts = &bare;
  HWND bareWnd = NewBareWindow(Rect(520, 100, 760, 300));
  HWND blocker = NewBareWindow(Rect(820, 100, 1020, 300));
  awayPoint = Point(920, 250);  // inside the blocker, away from every menu

  auto form = std::unique_ptr<TForm>(NewForm<TForm>(nullptr));
  form->SetBounds(100, 100, 380, 300);
  auto* menu = new TPopupMenu(form.get());
  auto* item = new TMenuItem(menu);
  item->SetCaption("Item");
  menu->Items()->Add(item);
  int popups = 0;
  menu->OnPopup = [&](TObject*) {
    ++popups;
    SetTimer(nullptr, 0, 60, CloseMenu);
  };
  TControl* target = form.get();
  TControl* owner = form.get();  // whose menu must come up
  switch (c.target) {
    case Target::Form:
      break;
    case Target::Panel:
    case Target::WindowedInPanel: {
      auto* panel = new TPanel(form.get());
      panel->SetParent(form.get());
      panel->SetBounds(20, 20, 300, 200);
      target = owner = panel;
      if (c.target == Target::WindowedInPanel) {
        auto* inner = new Pane(form.get());
        inner->SetParent(panel);
        inner->SetBounds(40, 40, 150, 100);
        target = owner = inner;
      }
      break;
    }
    case Target::Custom: {
      auto* pane = new Pane(form.get());
      pane->SetParent(form.get());
      pane->SetBounds(30, 30, 200, 150);
      target = owner = pane;
      break;
    }
    case Target::LabelInForm:
    case Target::LabelWithMenu: {
      auto* text = new TLabel(form.get());
      text->SetParent(form.get());
      text->SetAutoSize(false);
      text->SetBounds(30, 30, 200, 40);
      text->SetCaption("A label without a menu of its own");
      target = text;
      if (c.target == Target::LabelWithMenu) owner = text;
      break;
    }
  }
  owner->SetPopupMenu(menu);
  // Counted where the class library receives its messages; a windowless control's come
  // through its window's parent.
  TControl* window = dynamic_cast<TWinControl*>(target) ? target : static_cast<TControl*>(form.get());
  auto countInto = [](TControl* ctl, Counts* into) {
    auto next = ctl->WindowProc;
    ctl->WindowProc = [next, into](TMessage& m) {
      into->Count(m.Msg);
      next(m);
    };
  };
  countInto(window, &lib);
  if (window != target) countInto(target, &label);
  form->Show();
  Pump();

  // The reference first, under the same activation.
  RECT br;
  GetClientRect(bareWnd, &br);
  POINT bp{(br.right - br.left) / 2, (br.bottom - br.top) / 2};
  ClientToScreen(bareWnd, &bp);
  RightClick(Point(bp.x, bp.y), c.inactive ? blocker : bareWnd);
  if (c.inactive) {
    ASSERT_NE(GetForegroundWindow(), form->Handle());
  }
  RightClick(target->ClientToScreen(Point(10, 10)), c.inactive ? blocker : form->Handle());

  EXPECT_EQ(bare.down, 1);
  EXPECT_EQ(bare.up, 1);
  EXPECT_EQ(bare.context, 1);
  EXPECT_EQ(lib.down, bare.down);
  EXPECT_EQ(lib.up, bare.up);
  EXPECT_EQ(lib.context, bare.context);
  if (window != target) {
    // The control under the point is told of the press and asked for its menu once.
    EXPECT_EQ(label.down, 1);
    EXPECT_EQ(label.up, 1);
    EXPECT_EQ(label.context, 1);
  }
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(menu->PopupComponent(), owner);
  EXPECT_EQ(menu->PopupPoint(), target->ClientToScreen(Point(10, 10)));

  bareCounts = nullptr;
  form.reset();
  DestroyWindow(blocker);
  DestroyWindow(bareWnd);
  vcltest::MouseMoveTo(Point(1500, 950));
  for (int i = 0; i < 3; ++i) {
    Sleep(20);
    Pump();
  }
}

const Case kCases[] = {
    {"Form", Target::Form, false, Close::Esc},
    {"Panel", Target::Panel, false, Close::Esc},
    {"CustomControl", Target::Custom, false, Close::LeftClickAway},
    {"WindowedControlInPanel", Target::WindowedInPanel, false, Close::Esc},
    {"LabelInForm", Target::LabelInForm, false, Close::LeftClickAway},
    {"InactiveForm", Target::Form, true, Close::Esc},
    {"InactivePanel", Target::Panel, true, Close::LeftClickAway},
    {"InactiveCustomControl", Target::Custom, true, Close::Esc},
    {"InactiveWindowedControlInPanel", Target::WindowedInPanel, true, Close::LeftClickAway},
    {"InactiveLabelInForm", Target::LabelInForm, true, Close::Esc},
    {"LabelWithItsOwnMenu", Target::LabelWithMenu, false, Close::Esc},
    {"InactiveLabelWithItsOwnMenu", Target::LabelWithMenu, true, Close::LeftClickAway},
};

INSTANTIATE_TEST_SUITE_P(RealInput, ContextMenuTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
