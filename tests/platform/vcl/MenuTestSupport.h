// Work inside an open pop-up menu: the system's menu loop runs the menu, so the test acts from
// a timer that loop dispatches, finds the menu's window, looks at it as drawn on the screen
// and closes it with real input.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/vcl/Graphics.h"
#include "platform/vcl/Menus.h"

namespace menutest {

// The open menu as the test sees it: its window and menu handle (the top one, or the
// sub-menu shown last when Submenu is set).
struct OpenMenu {
  HWND Window = nullptr;
  HMENU Menu = nullptr;
};

inline std::function<void(const OpenMenu&)>& PendingAction() {
  static std::function<void(const OpenMenu&)> action;
  return action;
}
inline int& TicksLeft() {
  static int ticks = 0;
  return ticks;
}
inline int& WantedWindows() {
  static int windows = 1;
  return windows;
}

inline void QueueKey(WORD vk) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

inline void QueueMouse(POINT at, bool click) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  INPUT in[3]{};
  in[0].type = in[1].type = in[2].type = INPUT_MOUSE;
  in[0].mi.dx = static_cast<LONG>(at.x * 65535LL / std::max(1, w - 1));
  in[0].mi.dy = static_cast<LONG>(at.y * 65535LL / std::max(1, h - 1));
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(click ? 3 : 1, in, sizeof(INPUT));
}

// The caption the system shows at Pos of the menu (Windows-1252 letters).
inline AnsiString MenuText(HMENU menu, int pos) {
  wchar_t text[128] = {};
  GetMenuStringW(menu, static_cast<UINT>(pos), text, 128, MF_BYPOSITION);
  AnsiString result;
  for (const wchar_t* p = text; *p; ++p) result += static_cast<char>(*p);
  return result;
}

// The centre of the item at Pos of the shown menu, in screen points.
inline POINT ItemCentre(HMENU menu, int pos) {
  RECT r{};
  GetMenuItemRect(nullptr, menu, static_cast<UINT>(pos), &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

inline BOOL CALLBACK CollectMenuWindow(HWND wnd, LPARAM data) {
  wchar_t cls[16] = {};
  GetClassNameW(wnd, cls, 16);
  if (IsWindowVisible(wnd) && lstrcmpW(cls, L"#32768") == 0) {
    auto* found = reinterpret_cast<std::pair<int, HWND>*>(data);
    ++found->first;
    // The newest menu window is the top of the z-order: the first one met.
    if (!found->second) found->second = wnd;
  }
  return TRUE;
}

// A digest of what the screen shows inside the window; 0 while it shows nothing but one
// colour (the system may show a menu's frame before its items reach the display, and the
// items in more than one go).
inline uint64_t ScreenDigest(HWND wnd) {
  RECT r{};
  GetWindowRect(wnd, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w < 8 || h < 8) return 0;
  TBitmap copy(w, h);
  HDC screen = GetDC(nullptr);
  BitBlt(copy.Canvas()->Handle(), 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  ReleaseDC(nullptr, screen);
  GdiFlush();
  const TColor ground = copy.Pixel(3, 3);
  uint64_t digest = 1469598103934665603ull;
  bool drawn = false;
  for (int y = 3; y < h - 3; ++y)
    for (int x = 3; x < w - 3; ++x) {
      const TColor c = copy.Pixel(x, y);
      drawn = drawn || c != ground;
      digest = (digest ^ static_cast<uint32_t>(c)) * 1099511628211ull;
    }
  return drawn ? digest : 0;
}

inline uint64_t& LastDigest() {
  static uint64_t digest = 0;
  return digest;
}

inline void CALLBACK MenuTimer(HWND, UINT, UINT_PTR id, DWORD) {
  std::pair<int, HWND> found{0, nullptr};
  EnumWindows(CollectMenuWindow, reinterpret_cast<LPARAM>(&found));
  if (found.second) UpdateWindow(found.second);
  // Acted on once the menu shows the same drawing on two ticks in a row.
  const uint64_t digest = found.first >= WantedWindows() ? ScreenDigest(found.second) : 0;
  const bool ready = digest != 0 && digest == LastDigest();
  LastDigest() = digest;
  if (!ready && --TicksLeft() > 0) return;
  KillTimer(nullptr, id);
  auto action = std::move(PendingAction());
  PendingAction() = nullptr;
  if (!ready) {
    ADD_FAILURE() << "the menu did not open";
    QueueKey(VK_ESCAPE);
    QueueKey(VK_ESCAPE);
    return;
  }
  OpenMenu open;
  open.Window = found.second;
  open.Menu = reinterpret_cast<HMENU>(SendMessageW(found.second, MN_GETHMENU, 0, 0));
  if (action) action(open);
}

// Runs Action once Windows menu windows are shown (the menu, and one per opened sub-menu);
// Action must close the menu with queued input (QueueKey, QueueMouse).
inline void WhenMenuOpen(std::function<void(const OpenMenu&)> action, int windows = 1) {
  PendingAction() = std::move(action);
  TicksLeft() = 100;
  LastDigest() = 0;
  WantedWindows() = windows;
  SetTimer(nullptr, 0, 30, MenuTimer);
}

// The screen inside the window, as a bitmap of its size.
inline std::unique_ptr<TBitmap> ShootWindow(HWND wnd) {
  RECT r{};
  GetWindowRect(wnd, &r);
  auto shot = std::make_unique<TBitmap>(r.right - r.left, r.bottom - r.top);
  HDC screen = GetDC(nullptr);
  BitBlt(shot->Canvas()->Handle(), 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY);
  ReleaseDC(nullptr, screen);
  GdiFlush();
  return shot;
}

// Pixels of colour C inside R (window coordinates of the shot).
inline int CountColour(TBitmap& shot, const RECT& r, TColor c) {
  int n = 0;
  for (int y = std::max<LONG>(0, r.top); y < std::min<LONG>(shot.Height(), r.bottom); ++y)
    for (int x = std::max<LONG>(0, r.left); x < std::min<LONG>(shot.Width(), r.right); ++x)
      if (ColorToRGB(shot.Pixel(x, y)) == ColorToRGB(c)) ++n;
  return n;
}

// The item's rectangle in the coordinates of the menu window's shot.
inline RECT ItemRectInWindow(HWND wnd, HMENU menu, int pos) {
  RECT item{}, window{};
  GetMenuItemRect(nullptr, menu, static_cast<UINT>(pos), &item);
  GetWindowRect(wnd, &window);
  OffsetRect(&item, -window.left, -window.top);
  return item;
}

// Saves the shot as Name.bmp into the folder GLAS_SHOT_DIR names, when set (for looking).
inline void KeepShot(TBitmap& shot, const char* name) {
  if (const char* dir = std::getenv("GLAS_SHOT_DIR")) shot.SaveToFile(AnsiString(dir) + "\\" + name + ".bmp");
}

}  // namespace menutest
