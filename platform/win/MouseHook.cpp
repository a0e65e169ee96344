#include "platform/win/MouseHook.h"

#include <algorithm>
#include <vector>

#include "platform/win/UtilWindow.h"

namespace {

// One system hook per thread serves all its filters.
struct ThreadHooks {
  HHOOK hook = nullptr;
  std::vector<TThreadMouseHook*> filters;  // oldest first
};
thread_local ThreadHooks t_hooks;

LRESULT CALLBACK MouseProc(int code, WPARAM wParam, LPARAM lParam) {
  // HC_NOREMOVE only peeks: the message comes again with HC_ACTION when it is taken.
  if (code == HC_ACTION && lParam != 0) {
    const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
    TMouseHookMessage m;
    m.Msg = static_cast<UINT>(wParam);
    m.Pt = info->pt;
    m.Wnd = info->hwnd;
    m.HitTest = info->wHitTestCode;
    if (TThreadMouseHook::Dispatch(m)) return 1;
  }
  return CallNextHookEx(t_hooks.hook, code, wParam, lParam);
}

}  // namespace

TThreadMouseHook::TThreadMouseHook(TMouseHookFilter Filter) : filter_(std::move(Filter)) {
  if (!t_hooks.hook) t_hooks.hook = SetWindowsHookExW(WH_MOUSE, MouseProc, nullptr, GetCurrentThreadId());
  t_hooks.filters.push_back(this);
}

TThreadMouseHook::~TThreadMouseHook() {
  auto& list = t_hooks.filters;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (list.empty() && t_hooks.hook) {
    UnhookWindowsHookEx(t_hooks.hook);
    t_hooks.hook = nullptr;
  }
}

bool TThreadMouseHook::Installed() const { return t_hooks.hook != nullptr; }

bool TThreadMouseHook::Dispatch(const TMouseHookMessage& Message) {
  // A filter may free its own hook or others while it runs: walk a copy and ask only those
  // still there.
  const std::vector<TThreadMouseHook*> filters = t_hooks.filters;
  for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
    const auto& live = t_hooks.filters;
    if (std::find(live.begin(), live.end(), *it) == live.end() || !(*it)->filter_) continue;
    bool swallow = false;
    TMouseHookFilter filter = (*it)->filter_;
    CallGuarded([&] { swallow = filter(Message); });
    if (swallow) return true;
  }
  return false;
}
