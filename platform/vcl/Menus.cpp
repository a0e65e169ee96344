#include "platform/vcl/Menus.h"

#include <algorithm>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

namespace {
UINT g_nextCommand = 1;
}  // namespace

// ---- TMenuItem ------------------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), command_(g_nextCommand++) {
  if (g_nextCommand > 0xEFFF) g_nextCommand = 1;  // command numbers stay below the system's
}

TMenuItem::~TMenuItem() {
  Clear();
  if (parent_) parent_->Remove(this);
}

void TMenuItem::Add(TMenuItem* item) {
  if (!item || item->parent_ == this) return;
  if (item->parent_) item->parent_->Remove(item);
  items_.push_back(item);
  item->parent_ = this;
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->parent_ = nullptr;
}

void TMenuItem::Clear() {
  while (!items_.empty()) {
    TMenuItem* item = items_.back();
    Remove(item);
    // Items owned by a component are freed by their owner.
    if (!item->Owner()) delete item;
  }
}

void TMenuItem::Click() {
  if (enabled_ && OnClick) OnClick(this);
}

void TMenuItem::AppendTo(HMENU menu) {
  for (TMenuItem* item : items_) {
    if (!item->visible_) continue;
    WideString text = AnsiToWide(item->caption_);
    UINT flags = (item->enabled_ ? MF_ENABLED : MF_GRAYED) | (item->checked_ ? MF_CHECKED : MF_UNCHECKED);
    if (item->caption_ == "-") {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else if (!item->items_.empty()) {
      HMENU sub = CreatePopupMenu();
      item->AppendTo(sub);
      AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub),
                  reinterpret_cast<LPCWSTR>(text.c_str()));
    } else {
      AppendMenuW(menu, flags | MF_STRING, item->command_, reinterpret_cast<LPCWSTR>(text.c_str()));
    }
  }
}

TMenuItem* TMenuItem::FindCommand(UINT command) {
  if (command_ == command) return this;
  for (TMenuItem* item : items_)
    if (TMenuItem* found = item->FindCommand(command)) return found;
  return nullptr;
}

// ---- TMenu / TPopupMenu ---------------------------------------------------------------------------

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), items_(std::make_unique<TMenuItem>(nullptr)) {}

TMenu::~TMenu() { DestroyHandle(); }

void TMenu::DestroyHandle() {
  if (handle_) DestroyMenu(handle_);
  handle_ = nullptr;
}

HMENU TMenu::Handle() {
  DestroyHandle();
  handle_ = CreatePopupMenu();
  items_->AppendTo(handle_);
  return handle_;
}

bool TMenu::DispatchCommand(UINT command) {
  TMenuItem* item = command ? items_->FindCommand(command) : nullptr;
  if (!item || item == items_.get()) return false;
  item->Click();
  return true;
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

TPopupMenu::~TPopupMenu() {
  if (popupComponent_) popupComponent_->RemoveFreeNotification(this);
  if (window_) DeallocateHWnd(window_);
}

void TPopupMenu::SetPopupComponent(TComponent* v) {
  if (v == popupComponent_) return;
  if (popupComponent_) popupComponent_->RemoveFreeNotification(this);
  popupComponent_ = v;
  if (v) v->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TMenu::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == popupComponent_) popupComponent_ = nullptr;
}

void TPopupMenu::Popup(int x, int y) {
  popupPoint_ = Point(x, y);
  if (!window_)
    window_ =
        AllocateHWnd([this](TMessage& m) { m.Result = DefWindowProcW(window_, m.Msg, m.WParam, m.LParam); });
  if (OnPopup) OnPopup(this);
  HMENU menu = Handle();
  UINT command = static_cast<UINT>(TrackPopupMenu(
      menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, window_, nullptr));
  DestroyHandle();
  if (command) DispatchCommand(command);
}
