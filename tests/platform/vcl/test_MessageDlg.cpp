// The message dialog on the system's message box, answered by real keys and clicks
// (SendInput) from inside its own loop.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using vcltest::Pump;

// What the shown box held, and how it is answered (queued input only: the box's own loop
// must take it).
struct Seen {
  std::wstring caption, text;
  std::vector<int> buttons;  // their dialog ids, which are the modal results
  bool ownerDisabled = false;
};
// A timer callback has no parameter for data of its own, so the answer, the findings and the owner
// are handed over in globals.
std::function<void(HWND box)> g_answer;
Seen g_seen;
HWND g_owner = nullptr;

std::wstring Wide(const AnsiString& s) {
  const WideString w = AnsiToWide(s);
  return std::wstring(w.begin(), w.end());
}

// Only this thread's windows are searched, as the box runs in its caller's thread. #32770 is the
// system's dialog class. The result is null while no such window is visible.
HWND FindBox() {
  HWND found = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM l) -> BOOL {
        wchar_t cls[16] = {};
        GetClassNameW(w, cls, 16);
        if (std::wstring(cls) == L"#32770" && IsWindowVisible(w)) {
          *reinterpret_cast<HWND*>(l) = w;
          // FALSE ends the enumeration at the first match.
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::wstring TextOf(HWND w) {
  wchar_t buf[256] = {};
  GetWindowTextW(w, buf, 256);
  return buf;
}

// Called from the box's own message loop, which dispatches the timer. Until the box is visible it
// returns and leaves the timer running for another try.
void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = FindBox();
  if (!box) return;
  // Stopped before the answer is given, so that a box is read and answered only once.
  KillTimer(nullptr, id);
  g_seen.caption = TextOf(box);
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t cls[16] = {};
    GetClassNameW(c, cls, 16);
    const std::wstring kind(cls);
    if (kind == L"Button") g_seen.buttons.push_back(GetDlgCtrlID(c));
    // The icon is a Static too but has no text, so empty ones are passed over.
    if (kind == L"Static" && !TextOf(c).empty()) g_seen.text = TextOf(c);
  }
  // Has to be read now: the owner is disabled only while the box is open.
  g_seen.ownerDisabled = g_owner && !IsWindowEnabled(g_owner);
  g_answer(box);
}

void QueueKey(WORD vk) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  // Press and release go in as one call, so no other input can come between them.
  SendInput(2, in, sizeof(INPUT));
}

void QueueClick(HWND button) {
  RECT r;
  GetWindowRect(button, &r);
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  INPUT in[3]{};
  for (INPUT& i : in) i.type = INPUT_MOUSE;
  // Absolute mouse input runs from 0 to 65535 across the primary screen. Half the divisor is added
  // to round to the nearest step: on a screen 1920 wide, x = 960 gives (960 * 65535 + 959) / 1919
  // = 32785.
  in[0].mi.dx = ((r.left + r.right) / 2 * 65535LL + (w - 1) / 2) / (w - 1);
  in[0].mi.dy = ((r.top + r.bottom) / 2 * 65535LL + (h - 1) / 2) / (h - 1);
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(3, in, sizeof(INPUT));
}

int Ask(const char* msg, TMsgDlgType type, TMsgDlgButtons buttons, std::function<void(HWND)> answer) {
  g_seen = Seen();
  g_answer = std::move(answer);
  // Set before the call below, which blocks until the box is answered. Without a window the system
  // picks the timer's id and passes it to OnTimer, which needs it to stop the timer.
  SetTimer(nullptr, 0, 20, OnTimer);
  return MessageDlg(msg, type, buttons, 0);
}

class MessageDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(50, 50, 300, 200);
    form_->Show();
    // Makes the form the active one, which is the window the tests expect the box to disable.
    form_->SetFocus();
    Pump();
    g_owner = form_->Handle();
  }
  void TearDown() override {
    g_owner = nullptr;
    // Cleared here as well, so a test that fails halfway does not leave its replacement to the
    // next one.
    MessageDlgProc = nullptr;
    delete form_;
    Pump();
  }
  TForm* form_ = nullptr;
};

TEST_F(MessageDlgTest, AConfirmationAnswersWithTheButtonTheUserChose) {
  struct Case {
    const char* name;
    TMsgDlgButtons buttons;
    // Sorted by value, not by place in the box: Cancel is 2, Yes 6 and No 7, so Cancel comes
    // first.
    std::vector<int> ids;  // ascending
    std::function<void(HWND)> answer;
    int expected;
  } cases[] = {
      {"Enter takes the first button",
       {mbOK, mbCancel},
       {mrOk, mrCancel},
       [](HWND) { QueueKey(VK_RETURN); },
       mrOk},
      {"Esc cancels", {mbOK, mbCancel}, {mrOk, mrCancel}, [](HWND) { QueueKey(VK_ESCAPE); }, mrCancel},
      {"a click on Cancel",
       {mbOK, mbCancel},
       {mrOk, mrCancel},
       [](HWND box) { QueueClick(GetDlgItem(box, IDCANCEL)); },
       mrCancel},
      {"a click on OK",
       {mbOK, mbCancel},
       {mrOk, mrCancel},
       [](HWND box) { QueueClick(GetDlgItem(box, IDOK)); },
       mrOk},
      {"closing the box",
       {mbOK, mbCancel},
       {mrOk, mrCancel},
       [](HWND box) { PostMessageW(box, WM_CLOSE, 0, 0); },
       mrCancel},
      {"a click on No",
       {mbYes, mbNo},
       {mrYes, mrNo},
       [](HWND box) { QueueClick(GetDlgItem(box, IDNO)); },
       mrNo},
      {"Enter on Yes, No, Cancel",
       {mbYes, mbNo, mbCancel},
       {mrCancel, mrYes, mrNo},
       [](HWND) { QueueKey(VK_RETURN); },
       mrYes},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ask("Datensatz löschen?", mtConfirmation, c.buttons, c.answer), c.expected) << c.name;
    EXPECT_EQ(g_seen.caption, Wide("Bestätigen")) << c.name;
    EXPECT_EQ(g_seen.text, Wide("Datensatz löschen?")) << c.name;
    // The buttons were collected in the order of the box's child windows, which the test does not
    // want to depend on.
    std::sort(g_seen.buttons.begin(), g_seen.buttons.end());
    EXPECT_EQ(g_seen.buttons, c.ids) << c.name;
    EXPECT_TRUE(g_seen.ownerDisabled) << c.name << ": the active form waits for the answer";
    // The form must take input again once the box has closed.
    EXPECT_TRUE(IsWindowEnabled(form_->Handle())) << c.name;
    // Handles what is left in the queue, so that input from this case does not reach the next box.
    Pump();
  }
}

TEST_F(MessageDlgTest, TheCaptionNamesTheKindOfMessage) {
  // A custom message has no caption of its own and shows the application's title, so a known one
  // is set.
  Application->SetTitle("Glasrechner");
  const struct {
    TMsgDlgType type;
    const char* caption;
  } cases[] = {{mtWarning, "Warnung"},
               {mtError, "Fehler"},
               {mtInformation, "Information"},
               {mtConfirmation, "Bestätigen"},
               {mtCustom, "Glasrechner"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Ask("Hinweis", c.type, {mbOK}, [](HWND) { QueueKey(VK_RETURN); }), mrOk) << c.caption;
    EXPECT_EQ(g_seen.caption, Wide(c.caption));
  }
}

TEST_F(MessageDlgTest, ATestAnswerReplacesTheBoxAndAnUnofferedSetIsRefused) {
  std::vector<std::string> asked;
  MessageDlgProc = [&](const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int help) {
    // Joined into one string, so a single comparison covers all four arguments: message, type 3, 1
    // for the set containing Cancel, and help context 7.
    asked.push_back(msg + "|" + IntToStr(type) + "|" + IntToStr(buttons.Contains(mbCancel)) + "|" +
                    IntToStr(help));
    return mrCancel;
  };
  EXPECT_EQ(MessageDlg("Alle markierten Datensätze löschen?", mtConfirmation, {mbOK, mbCancel}, 7), mrCancel);
  EXPECT_EQ(asked, std::vector<std::string>{"Alle markierten Datensätze löschen?|3|1|7"});
  // The replacement alone gave the answer; no box may be open beside it.
  EXPECT_EQ(FindBox(), nullptr);
  // Without the replacement the call takes the real path, where the set of buttons is checked.
  MessageDlgProc = nullptr;
  // The system's message box has no layout with just OK and No, so the call must throw rather than
  // show other buttons than those asked for.
  EXPECT_THROW(MessageDlg("?", mtConfirmation, {mbOK, mbNo}, 0), EInvalidOperation);
  EXPECT_EQ(FindBox(), nullptr);
}

}  // namespace
