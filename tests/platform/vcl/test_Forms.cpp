/*
 * Runs real forms and the application's message loop and checks what happens in which order: key
 * routing, focus changes, hints, showing and closing, modal loops and painting. In many tests
 * handlers append short texts to a log, the waiting messages are pumped, and the whole log is
 * compared, so an extra event fails as much as a missing one. Application, Screen and
 * HintWindowClass are shared by the tests. What a test changes there it has to put back, and its
 * forms must be gone at its end, since one test counts the forms left.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using vcltest::Pump;
using Log = std::vector<std::string>;

// Gives Tab, Enter and Esc a readable form, so that the expected logs can be written as plain
// text.
std::string KeyText(char c) {
  if (c == '\t') return "\\t";
  if (c == '\r') return "\\r";
  if (c == 27) return "esc";
  return std::string(1, c);
}

// A focusable control that logs its focus messages and what reaches the window's
// default handling, and claims keys through WM_GETDLGCODE as configured.
class Field : public TCustomControl {
 public:
  Field(TComponent* owner, std::string name, Log* log)
      : TCustomControl(owner), name_(std::move(name)), log_(log) {
    // Set directly, since no window exists yet. Without the tab stop, Tab and Shift+Tab would pass
    // the field by.
    tabStop_ = true;
    width_ = 60;
    height_ = 20;
  }
  // The answer to WM_GETDLGCODE. With 0 the field claims nothing, so Tab, arrows, Enter and Esc go
  // to the form's navigation.
  UINT dlgCode = 0;
  bool wantSpecial = false;
  // The log entry is written before the inherited handling, so a focus message stands in the log
  // ahead of whatever that handling sets off.
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_SETFOCUS) log_->push_back(name_ + " WM_SETFOCUS");
    if (m.Msg == WM_KILLFOCUS) log_->push_back(name_ + " WM_KILLFOCUS");
    TCustomControl::WndProc(m);
  }
  // A message gets here only if nothing before took it, so a "default" entry proves that the key
  // survived the handlers. The two questions about wanted keys are answered here in full and do
  // not go on to the inherited code.
  void DefaultHandler(TMessage& m) override {
    if (m.Msg == WM_GETDLGCODE) {
      m.Result = dlgCode;
      return;
    }
    if (m.Msg == CM_WANTSPECIALKEY) {
      m.Result = wantSpecial ? 1 : 0;
      return;
    }
    if (m.Msg == WM_KEYDOWN) log_->push_back(name_ + " default down " + std::to_string(m.WParam));
    if (m.Msg == WM_CHAR) log_->push_back(name_ + " default char " + KeyText(static_cast<char>(m.WParam)));
    TCustomControl::DefaultHandler(m);
  }

 private:
  std::string name_;
  Log* log_;
};

// A form with two logging fields and three buttons, made in tab order: A, B, OK, Abbrechen,
// &Bestätigen. OK answers Enter, Abbrechen answers Esc, and the B marked in the last caption is
// its shortcut.
class KeyForm : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(50, 50, 400, 300);
    a_ = MakeField("A", 10);
    b_ = MakeField("B", 40);
    ok_ = MakeButton("OK", 100);
    ok_->SetDefault(true);
    cancel_ = MakeButton("Abbrechen", 130);
    cancel_->SetCancel(true);
    accel_ = MakeButton("&Bestätigen", 160);
    // The form may take any key of its controls first (CM_CHILDKEY climbs the parents).
    auto formProc = form_->WindowProc;
    // The new procedure wraps the old one, which it holds as a copy. It takes CM_CHILDKEY only
    // while the switch is on, and a result of 1 tells the sender that the key is used up.
    // Everything else passes through.
    form_->WindowProc = [this, formProc](TMessage& m) {
      if (m.Msg == CM_CHILDKEY && formTakesChildKey) {
        log_.push_back("form childkey " + std::to_string(m.WParam));
        m.Result = 1;
        return;
      }
      formProc(m);
    };
    form_->OnKeyDown = [this](TObject*, Word& k, TShiftState) {
      log_.push_back("form down " + std::to_string(k));
      // Setting the key to 0 stops this key-down from going further. The character and the key-up
      // still follow.
      if (formSwallowsDown) k = 0;
    };
    form_->OnKeyPress = [this](TObject*, char& c) { log_.push_back("form press " + KeyText(c)); };
    form_->OnKeyUp = [this](TObject*, Word& k, TShiftState) {
      log_.push_back("form up " + std::to_string(k));
    };
    a_->OnKeyPress = [this](TObject*, char& c) {
      log_.push_back("A press " + KeyText(c));
      if (fieldSwallowsChar) c = 0;
    };
    form_->Show();
    a_->SetFocus();
    Pump();
    // Showing the form and focusing A have filled the log, so each test starts with an empty one
    // and the focus in A.
    log_.clear();
  }
  void TearDown() override {
    delete form_;
    Pump();
  }
  Field* MakeField(const char* name, int top) {
    auto* f = new Field(form_, name, &log_);
    f->SetParent(form_);
    f->SetTop(top);
    // The handlers live longer than this call, so they capture a copy of the name rather than the
    // pointer.
    std::string n = name;
    f->OnKeyDown = [this, n](TObject*, Word& k, TShiftState) {
      log_.push_back(n + " down " + std::to_string(k));
    };
    f->OnKeyUp = [this, n](TObject*, Word& k, TShiftState) {
      log_.push_back(n + " up " + std::to_string(k));
    };
    f->OnEnter = [this, n](TObject*) { log_.push_back(n + " enter"); };
    f->OnExit = [this, n](TObject*) { log_.push_back(n + " exit"); };
    return f;
  }
  TButton* MakeButton(const char* caption, int top) {
    auto* b = new TButton(form_);
    b->SetParent(form_);
    b->SetCaption(caption);
    b->SetTop(top);
    std::string c = caption;
    // The caption is logged as given, with its ampersand, so the shortcut button appears as "click
    // &Bestätigen".
    b->OnClick = [this, c](TObject*) { log_.push_back("click " + c); };
    return b;
  }
  HWND Focus() { return GetFocus(); }

  TForm* form_;
  Field *a_, *b_;
  TButton *ok_, *cancel_, *accel_;
  Log log_;
  bool formSwallowsDown = false, fieldSwallowsChar = false, formTakesChildKey = false;
};

// Each row sets the switches, presses one key on A and compares the complete log. Together the
// rows fix the order of the stages: CM_CHILDKEY first, then the dialog keys, then the form's
// preview, the control's own event and last the default handling.
TEST_F(KeyForm, KeyRoutingTable) {
  struct Case {
    const char* name;
    bool preview;
    bool swallowDown;
    bool swallowChar;
    // The bits A answers to WM_GETDLGCODE. With 0 an X still arrives as a character, since no
    // caption marks it, while a B clicks the button that does.
    UINT dlgCode;
    WORD vk;
    bool alt;
    Log expected;
    // These two come last and default to false, so only the rows that need them have to name them.
    bool childKey = false;
    bool wantSpecial = false;
  };
  // The key-up goes to whoever has the focus by then. After Tab or an arrow that is B, hence "B up
  // 9" and "B up 40", while Enter and Esc leave the focus in A and give "A up 13" and "A up 27".
  const Case cases[] = {
      {"plain key",
       false,
       false,
       false,
       0,
       'X',
       false,
       {"A down 88", "A default down 88", "A press x", "A default char x", "A up 88"}},
      {"key preview: the form first",
       true,
       false,
       false,
       0,
       'X',
       false,
       {"form down 88", "A down 88", "A default down 88", "form press x", "A press x", "A default char x",
        "form up 88", "A up 88"}},
      {"form sets Key 0: only the key-down is gone",
       true,
       true,
       false,
       0,
       'X',
       false,
       {"form down 88", "form press x", "A press x", "A default char x", "form up 88", "A up 88"}},
      {"KeyPress #0 swallows the character",
       false,
       false,
       true,
       0,
       'X',
       false,
       {"A down 88", "A default down 88", "A press x", "A up 88"}},
      {"Tab moves on and is never seen",
       true,
       false,
       false,
       0,
       VK_TAB,
       false,
       {"A WM_KILLFOCUS", "B WM_SETFOCUS", "A exit", "B enter", "form up 9", "B up 9"}},
      {"a control that wants Tab gets it",
       false,
       false,
       false,
       DLGC_WANTTAB,
       VK_TAB,
       false,
       {"A down 9", "A default down 9", "A press \\t", "A default char \\t", "A up 9"}},
      {"arrows move within the parent",
       false,
       false,
       false,
       0,
       VK_DOWN,
       false,
       {"A WM_KILLFOCUS", "B WM_SETFOCUS", "A exit", "B enter", "B up 40"}},
      {"a control that wants arrows keeps them",
       false,
       false,
       false,
       DLGC_WANTARROWS,
       VK_DOWN,
       false,
       {"A down 40", "A default down 40", "A up 40"}},
      {"Enter clicks the default button", false, false, false, 0, VK_RETURN, false, {"click OK", "A up 13"}},
      {"Esc clicks the cancel button",
       false,
       false,
       false,
       0,
       VK_ESCAPE,
       false,
       {"click Abbrechen", "A up 27"}},
      {"a control that wants all keys gets Enter",
       false,
       false,
       false,
       DLGC_WANTALLKEYS,
       VK_RETURN,
       false,
       {"A down 13", "A default down 13", "A press \\r", "A default char \\r", "A up 13"}},
      {"Alt plus the marked letter clicks",
       false,
       false,
       false,
       0,
       'B',
       true,
       {"A down 66", "click &Bestätigen", "A up 66"}},
      {"without DLGC_WANTCHARS the marked letter alone clicks",
       false,
       false,
       false,
       0,
       'B',
       false,
       {"A down 66", "A default down 66", "click &Bestätigen", "A up 66"}},
      {"a control that wants characters keeps the marked letter",
       false,
       false,
       false,
       DLGC_WANTCHARS,
       'B',
       false,
       {"A down 66", "A default down 66", "A press b", "A default char b", "A up 66"}},
      {"a parent that takes CM_CHILDKEY ends the key-down and its character",
       false,
       false,
       false,
       DLGC_WANTCHARS,
       'X',
       false,
       {"form childkey 88", "A up 88"},
       true},
      {"CM_CHILDKEY comes before the dialog keys",
       false,
       false,
       false,
       0,
       VK_TAB,
       false,
       {"form childkey 9", "A up 9"},
       true},
      {"CM_WANTSPECIALKEY claims Enter as WM_GETDLGCODE would",
       false,
       false,
       false,
       0,
       VK_RETURN,
       false,
       {"A down 13", "A default down 13", "A press \\r", "A default char \\r", "A up 13"},
       false,
       true},
      {"CM_WANTSPECIALKEY claims arrows",
       false,
       false,
       false,
       0,
       VK_DOWN,
       false,
       {"A down 40", "A default down 40", "A up 40"},
       false,
       true},
  };
  for (const auto& c : cases) {
    // The row before may have moved the focus to B. It is brought back and the log emptied before
    // the new switches are set, so nothing of this shows in the comparison.
    a_->SetFocus();
    Pump();
    log_.clear();
    form_->SetKeyPreview(c.preview);
    formSwallowsDown = c.swallowDown;
    fieldSwallowsChar = c.swallowChar;
    formTakesChildKey = c.childKey;
    a_->wantSpecial = c.wantSpecial;
    a_->dlgCode = c.dlgCode;
    HWND target = a_->Handle();
    if (c.alt)
      vcltest::PressAltKey(target, c.vk);
    else
      vcltest::PressKey(target, c.vk);
    EXPECT_EQ(log_, c.expected) << c.name;
  }
}

TEST_F(KeyForm, ShiftTabGoesBackAndWraps) {
  {
    // Shift is held only until the end of this block, so the checks that follow run without it. A
    // is the first tab stop, so going back from it wraps to the last one.
    vcltest::KeyHeld shift(VK_SHIFT);
    vcltest::PressKey(a_->Handle(), VK_TAB);
  }
  EXPECT_EQ(Screen->ActiveControl(), accel_);
  EXPECT_EQ(Focus(), accel_->Handle());
  // Disabled, hidden and non-tab-stop controls are skipped going forward.
  b_->SetEnabled(false);
  ok_->SetVisible(false);
  cancel_->SetTabStop(false);
  // B is disabled, OK is hidden and Abbrechen has no tab stop, so the third button is the next
  // stop after A, and from there the search wraps to A.
  EXPECT_EQ(form_->FindNextControl(a_, true, true, false), accel_);
  EXPECT_EQ(form_->FindNextControl(accel_, true, true, false), a_);
  // Moving the last button to place 0 pushes the others back by one, so A goes from 0 to 1.
  accel_->SetTabOrder(0);
  std::vector<TWinControl*> order;
  form_->GetTabOrderList(order);
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front(), accel_);
  EXPECT_EQ(a_->TabOrder(), 1);
}

TEST_F(KeyForm, KeysReportTheModifiersAndMouseButtonsHeld) {
  std::vector<TShiftState> seen;
  form_->SetKeyPreview(true);
  // This replaces the logging handler of the fixture. With the key preview on, the form sees every
  // key pressed in A, so seen gets one entry per press.
  form_->OnKeyDown = [&](TObject*, Word&, TShiftState shift) { seen.push_back(shift); };
  vcltest::PressKey(a_->Handle(), 'X');
  {
    vcltest::KeyHeld left(VK_LBUTTON);
    vcltest::KeyHeld ctrl(VK_CONTROL);
    vcltest::PressKey(a_->Handle(), 'X');
  }
  {
    vcltest::KeyHeld right(VK_RBUTTON);
    vcltest::KeyHeld middle(VK_MBUTTON);
    vcltest::PressKey(a_->Handle(), 'X');
  }
  // Stops the test here if a press is missing, because the checks below index all three entries.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[0].Empty());
  EXPECT_TRUE(seen[1].Contains(ssLeft));
  EXPECT_TRUE(seen[1].Contains(ssCtrl));
  EXPECT_FALSE(seen[1].Contains(ssRight));
  EXPECT_TRUE(seen[2].Contains(ssRight));
  EXPECT_TRUE(seen[2].Contains(ssMiddle));
  EXPECT_FALSE(seen[2].Contains(ssLeft));
}

TEST_F(KeyForm, FocusMessagesComeInThePlatformsOrder) {
  b_->SetFocus();
  Pump();
  // Both window messages come before either event: OnExit and OnEnter run only after the system
  // has finished moving the focus.
  EXPECT_EQ(log_, (Log{"A WM_KILLFOCUS", "B WM_SETFOCUS", "A exit", "B enter"}));
  EXPECT_EQ(form_->ActiveControl(), b_);
  EXPECT_EQ(Screen->ActiveControl(), b_);
  EXPECT_EQ(Screen->ActiveForm(), form_);
}

TEST_F(KeyForm, SetFocusBackFromExitDoesNotRecurse) {
  int exits = 0;
  a_->OnExit = [&](TObject*) {
    log_.push_back("A exit");
    // Only the first exit takes the focus back. If the control kept being left and entered again,
    // exits would rise above 1 and the log would outgrow its limit of 12 below.
    if (++exits == 1) a_->SetFocus();
  };
  b_->SetFocus();
  Pump();
  EXPECT_EQ(Focus(), a_->Handle());
  EXPECT_EQ(form_->ActiveControl(), a_);
  EXPECT_EQ(exits, 1);
  EXPECT_LT(log_.size(), 12u);
  // B never got CM_ENTER: A took the focus back inside its exit.
  for (const auto& l : log_) EXPECT_NE(l, "B enter");
}

// A window of another library (a plain dialog of the system) takes its Tab and arrow keys
// through the loop's IsDlgMsg step only while it is the application's DialogHandle.
TEST(MessageLoop, IsDlgMsgServesTheDialogHandle) {
  // Made with the system's own classes and not by the class library, so nothing but the loop's
  // dialog step can turn Tab into a move of the focus.
  HWND dlg = CreateWindowExW(WS_EX_CONTROLPARENT, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 20, 20, 200, 100,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(dlg, nullptr);
  HWND first = CreateWindowExW(0, L"BUTTON", L"Eins", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 80, 24, dlg,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  HWND second = CreateWindowExW(0, L"BUTTON", L"Zwei", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 40, 80, 24, dlg,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  struct Case {
    const char* name;
    bool dialogHandle;
    HWND expectedFocus;
  } cases[] = {
      {"no dialog handle: Tab is an ordinary key", false, first},
      {"dialog handle: Tab moves to the next tab stop", true, second},
  };
  for (const auto& c : cases) {
    SetForegroundWindow(dlg);
    // Both rounds start on the first button. Without this the second round would depend on where
    // the first one left the focus.
    SetFocus(first);
    Pump();
    ASSERT_EQ(GetFocus(), first) << c.name;
    Application->SetDialogHandle(c.dialogHandle ? dlg : nullptr);
    vcltest::PressKey(first, VK_TAB);
    EXPECT_EQ(GetFocus(), c.expectedFocus) << c.name;
  }
  // The handle is withdrawn before the window is destroyed, so the loop never works with a window
  // that is gone.
  Application->SetDialogHandle(nullptr);
  DestroyWindow(dlg);
  Pump();
}

// A hint window of another look, made through HintWindowClass.
class FramedHint : public THintWindow {
 public:
  using THintWindow::THintWindow;
  // A fixed size whatever the text is, so the test can tell this window from the standard one by
  // its 150 x 40 pixels.
  TRect CalcHintRect(int, const AnsiString&) override { return Rect(0, 0, 150, 40); }
};

// The hint comes up after HintPause over a control with ShowHint, placed below the cursor,
// with what OnShowHint made of it, and goes after HintHidePause.
TEST(Hints, PauseShowHideAndOnShowHint) {
  auto* f = NewForm<TForm>(nullptr);
  f->SetBorderStyle(bsNone);
  f->SetBounds(100, 100, 240, 120);
  auto* panel = new TPanel(f);
  panel->SetParent(f);
  panel->SetBounds(10, 10, 120, 60);
  // Only the part before the bar reaches OnShowHint and the hint window; the log and the caption
  // below show "Glasdicke" alone.
  panel->SetHint("Glasdicke|Die Dicke des Glases in mm");
  f->Show();
  Pump();
  // The loop waits for messages when idle; a steady timer keeps it turning.
  TTimer heartbeat(nullptr);
  heartbeat.SetInterval(20);
  Application->SetHintPause(150);
  Application->SetHintHidePause(400);
  // The hint window may not exist yet, or exist without a system window, so both are checked
  // before its visibility is asked for.
  auto hintUp = [] {
    THintWindow* w = Application->HintWindow();
    return w && w->HandleAllocated() && IsWindowVisible(w->Handle());
  };
  // Handles messages one at a time until the condition holds or the time is over, and returns the
  // milliseconds spent. HandleMessage waits when the queue is empty, so without the heartbeat
  // timer this could hang past its limit.
  auto runFor = [](DWORD ms, const std::function<bool()>& until) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < ms && !until()) Application->HandleMessage();
    return GetTickCount() - start;
  };
  struct Case {
    const char* name;
    bool showHint;
    bool canShow;
    bool expectHint;
    std::vector<std::string> expectedLog;
    bool framed = false;
  } cases[] = {
      {"ShowHint off: no hint, nobody asked", false, true, false, {}},
      {"OnShowHint refuses", true, false, false, {"asked Glasdicke"}},
      {"shown with the changed text", true, true, true, {"asked Glasdicke"}},
      {"another hint window class", true, true, true, {"asked Glasdicke"}, true},
  };
  for (const auto& c : cases) {
    if (c.framed) {
      HintWindowClass = [](TComponent* owner) -> THintWindow* { return new FramedHint(owner); };
      // Replacing HintWindowClass does not change a hint window already made. Switching ShowHint
      // off and on makes the application create a new one with the new class.
      Application->SetShowHint(false);
      Application->SetShowHint(true);
    }
    std::vector<std::string> log;
    bool canShow = c.canShow;
    // The handler refers to variables of this round only. It is replaced at the start of the next
    // round and cleared after the loop, before any of them could be used too late.
    Application->OnShowHint = [&](AnsiString& text, bool& can, THintInfo& info) {
      log.push_back("asked " + text);
      EXPECT_EQ(info.HintControl, panel);
      // The addition has to show up in the caption: "Glasdicke" becomes "Glasdicke (mm)".
      text += " (mm)";
      can = canShow;
    };
    panel->SetShowHint(c.showHint);
    // Leave the control first, so that coming back starts the pause again.
    SetCursorPos(0, 0);
    runFor(100, [] { return false; });
    TPoint at = panel->ClientToScreen(Point(30, 20));
    SetCursorPos(at.x, at.y);
    // 1200 ms is only the upper limit. A hint that comes ends the wait early, and a case without
    // one uses all of it to show that nothing appears.
    DWORD waited = runFor(1200, hintUp);
    EXPECT_EQ(hintUp(), c.expectHint) << c.name;
    EXPECT_EQ(log, c.expectedLog) << c.name;
    if (!c.expectHint) continue;
    // A little less than the pause of 150 ms is accepted, because the tick count moves in coarse
    // steps. The limit of 380 for the hide pause of 400 below has the same reason.
    EXPECT_GE(waited, 140u) << c.name;
    EXPECT_EQ(Application->HintWindow()->Caption(), "Glasdicke (mm)");
    TRect r{};
    GetWindowRect(Application->HintWindow()->Handle(), &r);
    EXPECT_EQ(r.left, at.x);
    EXPECT_GT(r.top, at.y);
    EXPECT_EQ(dynamic_cast<FramedHint*>(Application->HintWindow()) != nullptr, c.framed) << c.name;
    if (c.framed) {
      EXPECT_EQ(RectWidth(r), 150);
      EXPECT_EQ(RectHeight(r), 40);
    }
    DWORD shown = runFor(2000, [&] { return !hintUp(); });
    EXPECT_FALSE(hintUp()) << c.name;
    EXPECT_GE(shown, 380u) << c.name;
  }
  Application->OnShowHint = nullptr;
  // The standard class returns first, and switching ShowHint off and on then replaces the framed
  // window, so later tests do not get it.
  HintWindowClass = [](TComponent* owner) { return new THintWindow(owner); };
  Application->SetShowHint(false);
  Application->SetShowHint(true);
  Application->SetHintPause(500);
  Application->SetHintHidePause(2500);
  delete f;
  Pump();
}

// A control without a Hint of its own that answers CM_HINTSHOW per half: a text for the left
// half, none for the right one, each valid only in its half (as a grid's cells).
class HalvesHint : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  // Answers the question for a hint in place of the inherited code. CursorRect says where the
  // answer holds: with a width of 240, x = 30 gets the rectangle from 0 to 120 and x = 200 the one
  // from 120 to 240, so crossing the middle leads to a new question.
  void Dispatch(TMessage& m) override {
    if (m.Msg != CM_HINTSHOW) {
      TCustomControl::Dispatch(m);
      return;
    }
    auto* info = reinterpret_cast<THintInfo*>(m.LParam);
    const bool left = info->CursorPos.x < Width() / 2;
    info->CursorRect = left ? Rect(0, 0, Width() / 2, Height()) : Rect(Width() / 2, 0, Width(), Height());
    info->HintStr = left ? texts.first : texts.second;
    // Counted for both halves, so the test can tell an empty answer from a question that was never
    // asked.
    ++asked;
  }
  std::pair<AnsiString, AnsiString> texts;
  int asked = 0;
};

// Resting the mouse over a control with ShowHint shows what its CM_HINTSHOW answers, though
// its own Hint is empty; moving to another part of it asks again.
TEST(Hints, ComeFromCmHintShowAloneAndPerPart) {
  auto* f = NewForm<TForm>(nullptr);
  f->SetBorderStyle(bsNone);
  f->SetBounds(100, 100, 300, 120);
  auto* sheet = new HalvesHint(f);
  sheet->SetParent(f);
  sheet->SetBounds(0, 0, 240, 60);
  sheet->SetShowHint(true);
  f->Show();
  Pump();
  TTimer heartbeat(nullptr);
  heartbeat.SetInterval(20);
  Application->SetHintPause(100);
  // Gives an empty text when no hint window is visible, so a case that expects no hint can be
  // compared like the others.
  auto shownText = []() -> AnsiString {
    THintWindow* w = Application->HintWindow();
    return w && w->HandleAllocated() && IsWindowVisible(w->Handle()) ? w->Caption() : AnsiString();
  };
  // The mouse rests until the control was asked and the answer is up (or the time is over).
  auto rest = [&](DWORD ms, const AnsiString& expected) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < ms && !(sheet->asked > 0 && shownText() == expected))
      Application->HandleMessage();
  };
  struct Case {
    const char* name;
    std::pair<AnsiString, AnsiString> texts;
    TPoint at;
    AnsiString expected;
  } cases[] = {
      {"the left half answers a text", {"120 x 80 cm", ""}, {30, 30}, "120 x 80 cm"},
      {"the right half answers none", {"120 x 80 cm", ""}, {200, 30}, ""},
      {"back to the left half", {"Glasdicke 4 mm", ""}, {40, 30}, "Glasdicke 4 mm"},
      {"the other half, moved to directly", {"links", "rechts"}, {210, 20}, "rechts"},
  };
  for (const auto& c : cases) {
    sheet->texts = c.texts;
    // Reset before the mouse moves, because the wait below ends only once this case's own question
    // has come. Otherwise an empty expected text would match at once.
    sheet->asked = 0;
    vcltest::MouseMoveTo(sheet->ClientToScreen(c.at));
    rest(1000, c.expected);
    EXPECT_EQ(shownText(), c.expected) << c.name;
    // Exactly one question per stop: while the mouse rests inside the rectangle given, the control
    // is not asked again.
    EXPECT_EQ(sheet->asked, 1) << c.name;
  }
  Application->CancelHint();
  // The mouse leaves the form's area, so it does not rest over whatever the next tests show there.
  vcltest::MouseMoveTo(Point(1500, 950));
  Application->SetHintPause(500);
  delete f;
  Pump();
}

// Makes forms whose events each add one word to the log. The handlers read allowClose_ and action_
// when the event comes, so a test can change the answers of a form already made.
class FormEvents : public testing::Test {
 protected:
  TForm* Make() {
    auto* f = NewForm<TForm>(nullptr);
    f->OnShow = [this](TObject*) { log_.push_back("show"); };
    f->OnHide = [this](TObject*) { log_.push_back("hide"); };
    f->OnActivate = [this](TObject*) { log_.push_back("activate"); };
    f->OnDeactivate = [this](TObject*) { log_.push_back("deactivate"); };
    f->OnCloseQuery = [this](TObject*, bool& can) {
      log_.push_back("closequery");
      can = allowClose_;
    };
    f->OnClose = [this](TObject*, TCloseAction& a) {
      log_.push_back("close");
      a = action_;
    };
    f->OnDestroy = [this](TObject*) { log_.push_back("destroy"); };
    return f;
  }
  Log log_;
  bool allowClose_ = true;
  TCloseAction action_ = caHide;
};

// OnCreate runs once the object is whole, so a descendant's override of DoCreate runs.
class DerivedForm : public TForm {
 public:
  DerivedForm(TComponent* owner, Log* log) : TForm(owner), log_(log) {
    // Made in the constructor, so the text logged by DoCreate tells whether it ran after the
    // constructor's work was done.
    label = new TLabel(this);
    label->SetParent(this);
  }
  TLabel* label;

 protected:
  void DoCreate() override { log_->push_back(label ? "derived create with label" : "derived create"); }

 private:
  Log* log_;
};

TEST_F(FormEvents, CreateRunsTheDescendantsHandlerAfterItsComponents) {
  auto* f = NewForm<DerivedForm>(nullptr, &log_);
  EXPECT_EQ(log_, (Log{"derived create with label"}));
  delete f;
}

TEST_F(FormEvents, ShowCloseAndReleaseInOrder) {
  TForm* f = Make();
  f->Show();
  Pump();
  EXPECT_EQ(log_, (Log{"show", "activate"}));
  log_.clear();
  // A refusal in OnCloseQuery ends the closing there: OnClose is not asked and the form stays
  // visible.
  allowClose_ = false;
  f->Close();
  EXPECT_EQ(log_, (Log{"closequery"}));
  EXPECT_TRUE(f->Visible());
  log_.clear();
  allowClose_ = true;
  f->Close();
  Pump();
  EXPECT_FALSE(f->Visible());
  EXPECT_EQ(log_, (Log{"closequery", "close", "hide", "deactivate"}));
  log_.clear();
  f->Show();
  Pump();
  // With caFree the form frees itself, so this test must not delete it. The log goes from "close"
  // straight to "destroy", without the "hide" of the caHide case.
  action_ = caFree;
  f->Close();
  Pump();  // Release posts; the form goes with the next messages
  EXPECT_EQ(log_, (Log{"show", "activate", "closequery", "close", "destroy"}));
  EXPECT_EQ(Screen->FormCount(), 0);
}

TEST_F(FormEvents, ActivationMovesBetweenForms) {
  TForm* first = Make();
  first->Show();
  Pump();
  TForm* second = NewForm<TForm>(nullptr);
  second->OnActivate = [this](TObject*) { log_.push_back("second activate"); };
  // Drops the first form's own "show" and "activate", leaving only what the change between the
  // forms causes.
  log_.clear();
  second->Show();
  Pump();
  EXPECT_EQ(log_, (Log{"deactivate", "second activate"}));
  EXPECT_EQ(Screen->ActiveForm(), second);
  EXPECT_EQ(Screen->Forms(0), second);  // z-order: the active form first
  EXPECT_EQ(Screen->Forms(1), first);
  delete second;
  delete first;
}

TEST_F(FormEvents, ClosingTheMainFormTerminates) {
  TForm* f = Make();
  Application->SetMainForm(f);
  f->Show();
  Pump();
  f->Close();
  Pump();
  EXPECT_TRUE(Application->Terminated());
  // The flag and the main form belong to the shared application. Both are put back so that later
  // tests do not start with a terminated one. The form was only hidden, so it is deleted here.
  Application->ResetTerminated();
  Application->SetMainForm(nullptr);
  delete f;
}

// The form is made but not shown, because ShowModal refuses one that is already visible.
class Modal : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(100, 100, 300, 200);
    ok_ = new TButton(form_);
    ok_->SetParent(form_);
    ok_->SetModalResult(mrOk);
    cancel_ = new TButton(form_);
    cancel_->SetParent(form_);
    cancel_->SetTop(40);
    cancel_->SetCancel(true);
    cancel_->SetModalResult(mrCancel);
  }
  void TearDown() override { delete form_; }
  TForm* form_;
  TButton *ok_, *cancel_;
};

TEST_F(Modal, ButtonsKeysCloseAndTimersEndTheLoop) {
  TTimer timer(nullptr);
  // Off until the last case needs it, since a tick would end any earlier modal loop with mrYes.
  timer.SetEnabled(false);
  timer.SetInterval(10);
  timer.OnTimer = [this](TObject*) { form_->SetModalResult(mrYes); };
  struct Case {
    const char* name;
    std::function<void()> before;
    TModalResult expected;
  } cases[] = {
      {"button with a modal result", [this] { PostMessageW(ok_->Handle(), BM_CLICK, 0, 0); }, mrOk},
      {"Esc clicks the cancel button", [this] { PostMessageW(ok_->Handle(), WM_KEYDOWN, VK_ESCAPE, 1); },
       mrCancel},
      {"closing the window", [this] { PostMessageW(form_->Handle(), WM_CLOSE, 0, 0); }, mrCancel},
      {"a timer's handler sets ModalResult", [&timer] { timer.SetEnabled(true); }, mrYes},
  };
  for (auto& c : cases) {
    // ShowModal returns only when the form is done, so the action that ends it must be waiting
    // before the call. The messages are posted, not sent, and are therefore handled inside the
    // modal loop.
    c.before();
    EXPECT_EQ(form_->ShowModal(), c.expected) << c.name;
    // Stops the ticking before the form is used again or deleted.
    timer.SetEnabled(false);
    EXPECT_FALSE(form_->Visible()) << c.name;
    EXPECT_FALSE(form_->FormState().Contains(fsModal)) << c.name;
    Pump();
  }
}

TEST_F(Modal, CloseQueryCanKeepTheFormOpenAndOthersAreDisabled) {
  TForm* other = NewForm<TForm>(nullptr);
  other->Show();
  Pump();
  int asked = 0;
  bool otherEnabledInside = true;
  form_->OnCloseQuery = [&](TObject*, bool& can) {
    // The first question gets a no and the second a yes, which makes asked 2 at the end.
    can = ++asked > 1;
    // Read while the modal loop runs, the only time the other form is disabled. The check after
    // ShowModal shows it enabled again.
    otherEnabledInside = IsWindowEnabled(other->Handle());
    // Without a second click the loop would wait for ever, because the refusal has used up the
    // first one.
    if (!can) PostMessageW(ok_->Handle(), BM_CLICK, 0, 0);  // the user tries again
  };
  PostMessageW(ok_->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(form_->ShowModal(), mrOk);
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(otherEnabledInside);
  EXPECT_TRUE(IsWindowEnabled(other->Handle()));
  // A visible form cannot go modal.
  form_->Show();
  EXPECT_THROW(form_->ShowModal(), EInvalidOperation);
  delete other;
}

// The kept reference was looked at by eye: a grey form, a raised panel with its centred
// caption, a label and a check box with its mark.
TEST(Screenshot, FormWithPanelLabelAndCheckBox) {
  auto* f = NewForm<TForm>(nullptr);
  f->SetBorderStyle(bsNone);
  f->SetBounds(0, 0, 240, 120);
  // Font name and height are fixed, so the picture does not depend on a default font and can be
  // compared with the stored one.
  f->Font()->SetName("Tahoma");
  f->Font()->SetHeight(-11);
  auto* panel = new TPanel(f);
  panel->SetParent(f);
  panel->SetBounds(8, 8, 224, 40);
  panel->SetCaption("Glasberechnung");
  auto* label = new TLabel(f);
  label->SetParent(f);
  label->SetBounds(8, 60, 100, 14);
  label->SetCaption("&Breite (mm):");
  auto* check = new TCheckBox(f);
  check->SetParent(f);
  check->SetBounds(8, 84, 150, 17);
  check->SetCaption("Mit Facette");
  check->SetChecked(true);
  f->Show();
  Pump();
  auto shot = vcltest::PaintToBitmap(f);
  EXPECT_TRUE(vcltest::MatchesReference(*shot, "vcl/form_panel_label_checkbox.bmp"));
  delete f;
}

// A form paints itself on every WM_PAINT, whether graphic controls sit on it or not.
TEST(FormPaint, PaintRunsOnEveryPaintOfTheForm) {
  for (bool withLabel : {false, true}) {
    std::unique_ptr<TForm> f(NewForm<TForm>(nullptr));
    f->SetBounds(30, 30, 200, 150);
    if (withLabel) {
      auto* l = new TLabel(f.get());
      l->SetParent(f.get());
      l->SetCaption("Text");
      l->SetLeft(100);  // away from the square that OnPaint draws
      l->SetTop(80);
    }
    int paints = 0;
    f->OnPaint = [&](TObject*) {
      ++paints;
      f->Canvas()->Brush()->SetColor(clRed);
      f->Canvas()->FillRect(Rect(0, 0, 10, 10));
    };
    f->Show();
    Pump();
    EXPECT_GE(paints, 1) << withLabel;
    // How many paints showing the form takes is left open, so the later counts are measured from
    // here.
    const int shown = paints;
    InvalidateRect(f->Handle(), nullptr, TRUE);
    // UpdateWindow has the invalid area painted before it returns, so the count rises by exactly
    // one without pumping messages.
    UpdateWindow(f->Handle());
    EXPECT_EQ(paints, shown + 1) << withLabel;
    // A paint into a device context handed over (a copy, a print) paints the form too.
    TBitmap copy(200, 150);
    // The bitmap's device context travels in WParam. OnPaint must then draw into the copy, where
    // pixel (5, 5) lies in the red 10 x 10 square.
    f->Perform(WM_PAINT, reinterpret_cast<WPARAM>(copy.Canvas()->Handle()), 0);
    EXPECT_EQ(paints, shown + 2) << withLabel;
    EXPECT_EQ(copy.Pixel(5, 5), clRed) << withLabel;
  }
}

// Properties that make the window anew leave the focus where it was, and the form never
// sees it leave (no OnExit, no OnEnter).
TEST(FormFocus, RecreatingTheFocusedWindowKeepsTheFocusSilently) {
  std::unique_ptr<TForm> f(NewForm<TForm>(nullptr));
  f->SetBounds(30, 30, 300, 200);
  auto* a = new TEdit(f.get());
  a->SetParent(f.get());
  auto* b = new TEdit(f.get());
  b->SetParent(f.get());
  b->SetTop(40);
  Log log;
  for (TEdit* e : {a, b}) {
    // The name is captured by value, as this variable ends with each turn of the loop while the
    // handlers stay.
    std::string name = e == a ? "a" : "b";
    e->OnEnter = [&log, name](TObject*) { log.push_back(name + " enter"); };
    e->OnExit = [&log, name](TObject*) { log.push_back(name + " exit"); };
  }
  f->Show();
  a->SetFocus();
  Pump();
  log.clear();
  struct Case {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"CharCase", [&] { a->SetCharCase(ecUpperCase); }},
      {"HideSelection", [&] { a->SetHideSelection(false); }},
      {"BorderStyle of the edit", [&] { a->SetBorderStyle(bsNone); }},
      {"BorderStyle of the form", [&] { f->SetBorderStyle(bsDialog); }},
      {"BorderIcons of the form", [&] { f->SetBorderIcons({biSystemMenu}); }},
  };
  for (const Case& c : cases) {
    // Kept to show that the edit really got a new window. Without that check a property that
    // changed nothing would pass as well.
    HWND before = a->Handle();
    c.change();
    Pump();
    EXPECT_TRUE(a->Focused()) << c.name;
    EXPECT_EQ(f->ActiveControl(), a) << c.name;
    EXPECT_EQ(log, Log{}) << c.name;
    // The case's name decides here: the new handle is required only where the name lacks "form",
    // that is, where the edit itself was changed. Renaming a case can switch this check on or off.
    if (std::string(c.name).find("form") == std::string::npos) {
      EXPECT_NE(a->Handle(), before) << c.name;
    }
  }
  // And the focus still moves as before.
  b->SetFocus();
  Pump();
  EXPECT_EQ(log, (Log{"a exit", "b enter"}));
}

// The usual pattern: the form picks its first control in OnCreate, before it is shown.
class PicksItsControl : public TForm {
 public:
  explicit PicksItsControl(TComponent* owner) : TForm(owner) {
    first = new TEdit(this);
    first->SetParent(this);
    second = new TEdit(this);
    second->SetParent(this);
    second->SetTop(40);
  }
  TEdit *first, *second;

 protected:
  void DoCreate() override {
    // The second edit is chosen because the first would get the focus by default, so the result
    // shows that the choice was kept.
    SetActiveControl(second);
    TForm::DoCreate();
  }
};

TEST(FormFocus, ActiveControlSetBeforeTheFormIsShownGetsTheFocusWhenItIs) {
  std::unique_ptr<PicksItsControl> f(new PicksItsControl(nullptr));
  // True although the form is not shown yet: a hidden form does not keep its controls from being
  // chosen.
  EXPECT_TRUE(f->second->CanFocus());
  f->Show();
  Pump();
  EXPECT_EQ(f->ActiveControl(), f->second);
  EXPECT_TRUE(f->second->Focused());
  // A hidden or disabled control still cannot be chosen.
  f->first->Hide();
  EXPECT_FALSE(f->first->CanFocus());
  // first is hidden itself, which does count: choosing it raises an error instead of being
  // ignored.
  EXPECT_THROW(f->SetActiveControl(f->first), EInvalidOperation);
}

}  // namespace

TEST(ScreenTest, SizeIsThePrimaryMonitorsFromTheProvider) {
  // The first monitor in the list is a smaller one left of the origin, and only the second carries
  // the true flag. The expected 1280 x 1024 therefore shows that the size comes from the primary
  // one and not from the first entry or both together.
  vcltest::InstallMonitors({vcltest::MakeMonitor(0, Rect(-1024, 0, 0, 768), 0, false),
                            vcltest::MakeMonitor(1, Rect(0, 0, 1280, 1024), 40, true)});
  EXPECT_EQ(Screen->Width(), 1280);
  EXPECT_EQ(Screen->Height(), 1024);
  vcltest::RestoreMonitors();
  // With the real monitors back, the width must agree with the system's again, so Screen has not
  // kept the 1280 from before.
  EXPECT_EQ(Screen->Width(), GetSystemMetrics(SM_CXSCREEN));
}
