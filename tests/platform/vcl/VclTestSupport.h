// Helpers of the class-library tests: real input messages, painting into bitmaps, the words
// of drawn text, fake monitors.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/vcl/Forms.h"

namespace vcltest {

// Runs the message loop until nothing is left.
void Pump();
// A key as the keyboard sends it: WM_KEYDOWN (translated into WM_CHAR by the loop), WM_KEYUP.
void PressKey(HWND wnd, WORD vk);
// Alt+character: WM_SYSKEYDOWN with the Alt bit in the key data, then WM_SYSKEYUP.
void PressAltKey(HWND wnd, WORD vk);
// Holds Shift or Ctrl down for GetKeyState while it lives.
class KeyHeld {
 public:
  explicit KeyHeld(BYTE vk);
  ~KeyHeld();

 private:
  BYTE vk_;
};
void Click(HWND wnd, int x, int y);
// Real input through SendInput at screen points, pumped: the system hit-tests
// (WM_NCHITTEST), activates (WM_MOUSEACTIVATE) and captures as for a user.
void MouseMoveTo(TPoint screen);
void MouseButton(bool down, bool right = false);
void MouseClickAt(TPoint screen);
// A double click of the left button at the cursor, for a control that waits inside its double
// click for the second release: that release comes from another thread once the second press
// is down, as a hand lets go.
void DoubleClickReleasedFromOutside();
// Moves there, then queues press and release in one go and pumps: a press that is passed on to
// a caption starts the system's move loop, which the waiting release ends at once.
void MouseClickQueued(TPoint screen, bool right = false);
// A turn of the wheel (WHEEL_DELTA a notch, negative towards the user) at the cursor.
void MouseWheel(int delta);
void SendKey(WORD vk);
// A key with a modifier key (VK_CONTROL, VK_SHIFT, VK_MENU; 0 none) held around it.
void SendChord(WORD modifier, WORD vk);
// The control painted into a new bitmap of its size.
std::unique_ptr<TBitmap> PaintToBitmap(TWinControl* control);
// The window as the screen shows it now (its frame included): what a control draws through
// its parent or outside its paint (a rich edit's text, an edit's buttons) is on it too.
std::unique_ptr<TBitmap> ScreenShot(TWinControl* control);
// Compares shot with the kept reference image Name (a path below tests/data). A pixel
// differs when its three channels differ by more than 48 together; fewer than one pixel in
// 200 may differ (anti-aliased edges vary between Wine builds, the layout may not). With
// GLAS_WRITE_REFERENCE set, the shot is written as the new reference first.
::testing::AssertionResult MatchesReference(const TBitmap& shot, const AnsiString& name);

// A word as the eye sees it: a run of inked columns with at most three blank ones inside, and
// the count of its dark pixels (how heavy it is).
struct InkWord {
  int left, right, dark;
};
// The words of each band of rows with ink in r, one list per text line, columns counted from
// the line's first inked one.
std::vector<std::vector<InkWord>> InkLines(TBitmap& shot, const TRect& r);
// The words of a line of plain text drawn by DrawText in the font, regular.
std::vector<InkWord> DrawnWords(TFont* font, const AnsiString& text);

// Fixed monitors for placement tests; installed into Screen for the fixture's life.
class FakeMonitors : public TMonitorProvider {
 public:
  explicit FakeMonitors(std::vector<TMonitorData> list) : list_(std::move(list)) {}
  std::vector<TMonitorData> Enumerate() override { return list_; }

 private:
  std::vector<TMonitorData> list_;
};
// A monitor at Bounds with a taskbar of TaskbarHeight at its bottom (0: none).
TMonitorData MakeMonitor(int index, TRect bounds, int taskbarHeight, bool primary);
void InstallMonitors(std::vector<TMonitorData> list);
void RestoreMonitors();

// Counts the frame changes of one window while it lives (WM_NCCALCSIZE asking for the client
// area anew, as a scroll bar shown or hidden does); one counter at a time.
class FrameChanges {
 public:
  explicit FrameChanges(HWND window);
  ~FrameChanges();
  FrameChanges(const FrameChanges&) = delete;
  FrameChanges& operator=(const FrameChanges&) = delete;
  int Count() const;

 private:
  HHOOK hook_ = nullptr;
};

}  // namespace vcltest
