/*
 * Drives controls with input and reads back what they draw. Posted messages go straight to a given
 * window, while SendInput events pass through the system, which finds the target itself; both are
 * followed by Pump, so handlers have had their turn when a helper returns. Drawing is copied into
 * bitmaps, from a control's own painting or from the screen, then split into words or compared
 * with a stored image. Frame changes are counted by a thread hook that writes to file globals.
 */
#include "platform/vcl/VclTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace vcltest {

void Pump() {
  // Posted messages may post more; a few rounds settle them.
  for (int i = 0; i < 5; ++i) Application->ProcessMessages();
}

void PressKey(HWND wnd, WORD vk) {
  UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
  // Bit 0 is a repeat count of 1 and bits 16 to 23 hold the scan code: Tab, with scan code 0x0F,
  // gives 0x000F0001.
  PostMessageW(wnd, WM_KEYDOWN, vk, 1 | (scan << 16));
  Pump();
  // The key comes up wherever the focus is by then.
  HWND up = GetFocus() ? GetFocus() : wnd;
  // Bits 30 and 31 mark a key that was down and is now released.
  PostMessageW(up, WM_KEYUP, vk, 1 | (scan << 16) | 0xC0000000);
  Pump();
}

void PressAltKey(HWND wnd, WORD vk) {
  UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
  LPARAM data = 1 | (scan << 16) | 0x20000000;
  PostMessageW(wnd, WM_SYSKEYDOWN, vk, data);  // the loop's TranslateMessage makes WM_SYSCHAR
  Pump();
  PostMessageW(wnd, WM_SYSKEYUP, vk, data | 0xC0000000);
  Pump();
}

// Sets the down bit of one entry in the calling thread's key table, so objects for different keys
// can live side by side.
KeyHeld::KeyHeld(BYTE vk) : vk_(vk) {
  BYTE state[256];
  GetKeyboardState(state);
  state[vk] |= 0x80;
  SetKeyboardState(state);
}

KeyHeld::~KeyHeld() {
  BYTE state[256];
  GetKeyboardState(state);
  state[vk_] &= 0x7F;
  SetKeyboardState(state);
}

// Takes client coordinates. Both messages are queued before the loop runs, so a handler that runs
// its own message loop on the press finds the release waiting.
void Click(HWND wnd, int x, int y) {
  PostMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostMessageW(wnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  Pump();
}

namespace {
void Send(INPUT in) {
  SendInput(1, &in, sizeof(in));
  // The input goes through the system's queue (and Wine's X server) before it arrives.
  for (int i = 0; i < 4; ++i) {
    Sleep(10);
    Pump();
  }
}
}  // namespace

void MouseMoveTo(TPoint screen) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  INPUT in{};
  in.type = INPUT_MOUSE;
  // Absolute coordinates run from 0 to 65535 across the primary screen. Half the divisor is added
  // to round to the nearest: x = 960 on a width of 1920 gives 32785, where plain division gives
  // 32784.
  in.mi.dx = static_cast<LONG>((screen.x * 65535LL + (w - 1) / 2) / std::max(1, w - 1));
  in.mi.dy = static_cast<LONG>((screen.y * 65535LL + (h - 1) / 2) / std::max(1, h - 1));
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  Send(in);
}

void MouseButton(bool down, bool right) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = right ? (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP)
                        : (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
  Send(in);
}

void DoubleClickReleasedFromOutside() {
  MouseButton(true);
  MouseButton(false);
  // The thread must exist before the second press, because MouseButton pumps and may not return
  // until the release arrives. The first release is already sent, so the thread waits for the
  // second press.
  std::thread hand([] {
    while (GetAsyncKeyState(VK_LBUTTON) >= 0) Sleep(1);
    INPUT up{};
    up.type = INPUT_MOUSE;
    up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &up, sizeof(up));
  });
  MouseButton(true);
  hand.join();
  Pump();
}

void MouseWheel(int delta) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = MOUSEEVENTF_WHEEL;
  // The field is unsigned, so a negative turn keeps its bit pattern: -120 becomes 0xFFFFFF88.
  in.mi.mouseData = static_cast<DWORD>(delta);
  Send(in);
}

void MouseClickAt(TPoint screen) {
  MouseMoveTo(screen);
  MouseButton(true);
  MouseButton(false);
}

void MouseClickQueued(TPoint screen, bool right) {
  MouseMoveTo(screen);
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof(INPUT));
  for (int i = 0; i < 4; ++i) {
    Sleep(10);
    Pump();
  }
}

void SendKey(WORD vk) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  Send(in);
  in.ki.dwFlags = KEYEVENTF_KEYUP;
  Send(in);
}

void SendChord(WORD modifier, WORD vk) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = modifier;
  if (modifier) Send(in);
  SendKey(vk);
  in.ki.dwFlags = KEYEVENTF_KEYUP;
  if (modifier) Send(in);
}

std::unique_ptr<TBitmap> PaintToBitmap(TWinControl* control) {
  auto bmp = std::make_unique<TBitmap>(control->Width(), control->Height());
  control->PaintTo(bmp->Canvas()->Handle(), 0, 0);
  GdiFlush();
  return bmp;
}

std::vector<std::vector<InkWord>> InkLines(TBitmap& shot, const TRect& r) {
  // Dark means that the three channels add up to less than 384, an average under 128.
  auto dark = [&](int x, int y) {
    const TColor c = shot.Canvas()->Pixel(x, y);
    return (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 3 * 128;
  };
  auto rowInked = [&](int y) {
    for (int x = r.left; x < r.right; ++x)
      if (dark(x, y)) return true;
    return false;
  };
  std::vector<std::vector<InkWord>> lines;
  for (int y = r.top; y < r.bottom;) {
    if (!rowInked(y)) {
      ++y;
      continue;
    }
    const int top = y;
    while (y < r.bottom && rowInked(y)) ++y;
    std::vector<InkWord> words;
    int first = -1, blank = 0;
    for (int x = r.left; x < r.right; ++x) {
      int count = 0;
      for (int row = top; row < y; ++row) count += dark(x, row);
      if (count == 0) {
        ++blank;
        continue;
      }
      if (first < 0) first = x;
      // Up to three blank columns stay inside a word: ink at columns 10 to 12 and again at 16
      // gives one word with left 0 and right 7, right being exclusive. A fourth blank starts a new
      // word.
      if (words.empty() || blank > 3)
        words.push_back({x - first, x - first + 1, count});
      else
        words.back() = {words.back().left, x - first + 1, words.back().dark + count};
      blank = 0;
    }
    lines.push_back(words);
  }
  return lines;
}

std::vector<InkWord> DrawnWords(TFont* font, const AnsiString& text) {
  TBitmap bitmap(600, 40);
  TCanvas* c = bitmap.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 600, 40));
  c->Brush()->SetStyle(bsClear);
  c->Font()->Assign(*font);
  // Colour and style are set after Assign, which would otherwise overwrite them.
  c->Font()->SetColor(clBlack);
  c->Font()->SetStyle(TFontStyles{});
  TRect r = Rect(5, 5, 595, 35);
  c->DrawText(text, r, DT_SINGLELINE | DT_NOPREFIX);
  const auto lines = InkLines(bitmap, Rect(0, 0, 600, 40));
  // A blank row inside the text, as in a lone colon, makes two bands and so an empty result.
  return lines.size() == 1 ? lines[0] : std::vector<InkWord>();
}

TMonitorData MakeMonitor(int index, TRect bounds, int taskbarHeight, bool primary) {
  TMonitorData d;
  d.Handle = reinterpret_cast<HMONITOR>(static_cast<intptr_t>(0x1000 + index));
  d.Bounds = bounds;
  d.WorkArea = bounds;
  d.WorkArea.bottom -= taskbarHeight;
  d.Primary = primary;
  return d;
}

void InstallMonitors(std::vector<TMonitorData> list) {
  Screen->SetMonitorProvider(new FakeMonitors(std::move(list)));
}

void RestoreMonitors() { Screen->SetMonitorProvider(nullptr); }

}  // namespace vcltest

namespace vcltest {

std::unique_ptr<TBitmap> ScreenShot(TWinControl* control) {
  RECT r;
  GetWindowRect(control->Handle(), &r);
  auto shot = std::make_unique<TBitmap>(r.right - r.left, r.bottom - r.top);
  HDC screen = GetDC(nullptr);
  BitBlt(shot->Canvas()->Handle(), 0, 0, shot->Width(), shot->Height(), screen, r.left, r.top, SRCCOPY);
  ReleaseDC(nullptr, screen);
  GdiFlush();
  return shot;
}

::testing::AssertionResult MatchesReference(const TBitmap& shot, const AnsiString& name) {
  const AnsiString reference = AnsiString(GLAS_TEST_DATA_DIR) + "/" + name;
  // Setting the variable to any value counts; the shot is then compared with its own saved copy.
  if (std::getenv("GLAS_WRITE_REFERENCE")) const_cast<TBitmap&>(shot).SaveToFile(reference);
  TBitmap ref;
  ref.LoadFromFile(reference);
  if (ref.Width() != shot.Width() || ref.Height() != shot.Height())
    return ::testing::AssertionFailure() << name << " is " << ref.Width() << "x" << ref.Height()
                                         << ", the shot " << shot.Width() << "x" << shot.Height();
  int differing = 0;
  for (int y = 0; y < ref.Height(); ++y)
    for (int x = 0; x < ref.Width(); ++x) {
      const TColor a = ref.Pixel(x, y), b = shot.Pixel(x, y);
      const int d = std::abs((a & 0xFF) - (b & 0xFF)) + std::abs(((a >> 8) & 0xFF) - ((b >> 8) & 0xFF)) +
                    std::abs(((a >> 16) & 0xFF) - ((b >> 16) & 0xFF));
      // Greys 200 and 184 differ by 3 * 16 = 48 and still match; 200 and 183 give 51 and count.
      if (d > 48) ++differing;
    }
  if (differing >= ref.Width() * ref.Height() / 200)
    return ::testing::AssertionFailure() << differing << " pixels differ from " << name;
  return ::testing::AssertionSuccess();
}

namespace {
// A hook procedure gets no user pointer, so the window and the count are globals.
HWND g_frameWindow = nullptr;
int g_frameChanges = 0;

LRESULT CALLBACK FrameChangeHook(int code, WPARAM w, LPARAM l) {
  const auto* m = reinterpret_cast<const CWPSTRUCT*>(l);
  if (code == HC_ACTION && m->hwnd == g_frameWindow && m->message == WM_NCCALCSIZE && m->wParam)
    ++g_frameChanges;
  return CallNextHookEx(nullptr, code, w, l);
}
}  // namespace

// The hook sees messages sent to windows of the calling thread, so the window must belong to it.
// The globals are set first, so that counting starts from zero.
FrameChanges::FrameChanges(HWND window) {
  g_frameWindow = window;
  g_frameChanges = 0;
  hook_ = SetWindowsHookExW(WH_CALLWNDPROC, &FrameChangeHook, nullptr, GetCurrentThreadId());
}

FrameChanges::~FrameChanges() {
  UnhookWindowsHookEx(hook_);
  g_frameWindow = nullptr;
}

int FrameChanges::Count() const { return g_frameChanges; }

}  // namespace vcltest
