/*
 * Gives hidden windows a message handler kept as a heap-allocated std::function, its pointer
 * stored in the window's user data. AllocateHWnd registers the shared class, creates the window
 * and attaches the method; UtilWndProc fetches it per message and runs it under CallGuarded;
 * DeallocateHWnd detaches and frees it. Deallocate on the creating thread, since Windows lets no
 * other thread destroy a window.
 */
#include "platform/win/UtilWindow.h"

#include <memory>

void (*UtilWindowExceptionHook)(const std::exception* e) = nullptr;

namespace {

const wchar_t kUtilWindowClass[] = L"TPUtilWindow";

LRESULT CALLBACK UtilWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* method = reinterpret_cast<TUtilWndMethod*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
  // Messages sent during CreateWindowExW arrive before a method is attached; WM_NCCREATE needs the
  // default answer here or creation fails.
  if (!method || !*method) return DefWindowProcW(wnd, msg, wParam, lParam);
  TUtilMessage message{wnd, msg, wParam, lParam, 0};
  CallGuarded([&] { (*method)(message); });
  // If the method raised, this is whatever Result it had set by then, initially 0.
  return message.Result;
}

void RegisterUtilClass() {
  WNDCLASSW existing{};
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // A class name registers once per module, so later calls stop here.
  if (GetClassInfoW(instance, kUtilWindowClass, &existing)) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = UtilWndProc;
  wc.hInstance = instance;
  wc.lpszClassName = kUtilWindowClass;
  RegisterClassW(&wc);
}

}  // namespace

void CallGuarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    if (UtilWindowExceptionHook) UtilWindowExceptionHook(&e);
  } catch (...) {
    if (UtilWindowExceptionHook) UtilWindowExceptionHook(nullptr);
  }
}

HWND AllocateHWnd(TUtilWndMethod method) {
  RegisterUtilClass();
  HWND wnd = CreateWindowExW(WS_EX_TOOLWINDOW, kUtilWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  if (!wnd) return nullptr;
  if (method) {
    auto holder = std::make_unique<TUtilWndMethod>(std::move(method));
    // The window now owns the method; DeallocateHWnd deletes it.
    SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(holder.release()));
  }
  return wnd;
}

void DeallocateHWnd(HWND wnd) {
  if (!wnd) return;
  auto* method = reinterpret_cast<TUtilWndMethod*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
  // Detached first, so WM_DESTROY and WM_NCDESTROY get default handling and never reach the
  // method.
  SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
  DestroyWindow(wnd);
  delete method;
}

LRESULT DefUtilWindowProc(const TUtilMessage& message) {
  return DefWindowProcW(message.Wnd, message.Msg, message.WParam, message.LParam);
}
