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

void TMenuItem::SetCaption(const AnsiString& v) {
  if (v == caption_) return;
  caption_ = v;
  Changed();
}

void TMenuItem::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Changed();
}

void TMenuItem::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  Changed();
}

void TMenuItem::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  Changed();
}

TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* root = this;
  while (root->parent_) root = root->parent_;
  return root->menu_;
}

void TMenuItem::MenuChanged(bool rebuild) {
  if (TMenu* menu = GetParentMenu()) menu->MenuChanged(this, rebuild);
}

void TMenuItem::Changed() {
  MenuChanged(true);
  if (TMenu* menu = GetParentMenu()) menu->ItemsChanged();
}

void TMenuItem::Add(TMenuItem* item) {
  if (!item || item->parent_ == this) return;
  if (item->parent_) item->parent_->Remove(item);
  items_.push_back(item);
  item->parent_ = this;
  Changed();
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->parent_ = nullptr;
  Changed();
}

bool TMenuItem::Contains(const TMenuItem* item) const {
  if (item == this) return true;
  for (TMenuItem* child : items_)
    if (child->Contains(item)) return true;
  return false;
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

void TMenuItem::MeasureItem(TCanvas* canvas, int& width, int& height) {
  if (OnMeasureItem) {
    OnMeasureItem(this, canvas, width, height);
    return;
  }
  const SIZE text = canvas->TextExtent(caption_);
  width = text.cx + 2 * GetSystemMetrics(SM_CXMENUCHECK);
  height = std::max<int>(text.cy + 4, GetSystemMetrics(SM_CYMENUCHECK));
}

void TMenuItem::DrawItem(TCanvas* canvas, TRect r, bool selected) {
  if (OnDrawItem) {
    OnDrawItem(this, canvas, r, selected);
    return;
  }
  canvas->FillRect(r);
  TRect text = r;
  text.left += GetSystemMetrics(SM_CXMENUCHECK);
  canvas->Brush()->SetStyle(bsClear);
  if (!enabled_) canvas->Font()->SetColor(clGrayText);
  canvas->DrawText(caption_, text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
}

void TMenuItem::AppendTo(HMENU menu, bool ownerDraw) {
  for (TMenuItem* item : items_) {
    if (!item->visible_) continue;
    WideString text = AnsiToWide(item->caption_);
    UINT flags = (item->enabled_ ? MF_ENABLED : MF_GRAYED) | (item->checked_ ? MF_CHECKED : MF_UNCHECKED);
    // An owner-drawn item carries the item itself where the text would be.
    auto content = reinterpret_cast<LPCWSTR>(text.c_str());
    if (ownerDraw) {
      flags |= MF_OWNERDRAW;
      content = reinterpret_cast<LPCWSTR>(item);
    }
    if (item->caption_ == "-") {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else if (!item->items_.empty()) {
      HMENU sub = CreatePopupMenu();
      item->AppendTo(sub, ownerDraw);
      AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), content);
    } else {
      AppendMenuW(menu, flags | (ownerDraw ? 0 : MF_STRING), item->command_, content);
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

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), items_(std::make_unique<TMenuItem>(nullptr)) {
  items_->menu_ = this;
}

TMenu::~TMenu() {
  items_->menu_ = nullptr;
  DestroyHandle();
}

void TMenu::DestroyHandle() {
  if (handle_) DestroyMenu(handle_);
  handle_ = nullptr;
}

HMENU TMenu::Handle() {
  DestroyHandle();
  handle_ = CreatePopupMenu();
  items_->AppendTo(handle_, ownerDraw_);
  return handle_;
}

void TMenu::UpdateItems() {
  if (!handle_) return;
  while (GetMenuItemCount(handle_) > 0) DeleteMenu(handle_, 0, MF_BYPOSITION);
  items_->AppendTo(handle_, ownerDraw_);
}

void TMenu::MenuChanged(TMenuItem* source, bool rebuild) {
  if (OnChange) OnChange(this, source, rebuild);
}

bool TMenu::DispatchOwnerDraw(TMessage& m) {
  UINT type = 0;
  ULONG_PTR data = 0;
  if (m.Msg == WM_MEASUREITEM) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
    type = mis->CtlType;
    data = mis->itemData;
  } else if (m.Msg == WM_DRAWITEM) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
    type = dis->CtlType;
    data = dis->itemData;
  } else {
    return false;
  }
  auto* item = reinterpret_cast<TMenuItem*>(data);
  if (type != ODT_MENU || !item || !items_->Contains(item) || item == items_.get()) return false;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  HFONT font = CreateFontIndirectW(&metrics.lfMenuFont);
  TCanvas canvas;
  canvas.Font()->SetHandle(font);
  DeleteObject(font);
  if (m.Msg == WM_MEASUREITEM) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
    HDC dc = GetDC(nullptr);
    canvas.SetHandle(dc);
    int width = static_cast<int>(mis->itemWidth), height = static_cast<int>(mis->itemHeight);
    try {
      item->MeasureItem(&canvas, width, height);
    } catch (...) {
      canvas.SetHandle(nullptr);
      ReleaseDC(nullptr, dc);
      throw;
    }
    canvas.SetHandle(nullptr);
    ReleaseDC(nullptr, dc);
    mis->itemWidth = static_cast<UINT>(std::max(0, width));
    mis->itemHeight = static_cast<UINT>(std::max(0, height));
  } else {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    const int saved = SaveDC(dis->hDC);
    canvas.SetHandle(dis->hDC);
    canvas.Brush()->SetColor(selected ? clHighlight : clMenu);
    canvas.Font()->SetColor(selected ? clHighlightText : clMenuText);
    try {
      item->DrawItem(&canvas, dis->rcItem, selected);
    } catch (...) {
      canvas.SetHandle(nullptr);
      RestoreDC(dis->hDC, saved);
      throw;
    }
    canvas.SetHandle(nullptr);
    RestoreDC(dis->hDC, saved);
  }
  m.Result = 1;
  return true;
}

// ---- TMainMenu ------------------------------------------------------------------------------------

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}

HMENU TMainMenu::Handle() {
  if (!handle_) {
    handle_ = CreateMenu();
    items_->AppendTo(handle_, ownerDraw_);
  }
  return handle_;
}

TMainMenu::~TMainMenu() {
  // The form lets go of the bar before the handle goes.
  if (form_) form_->SetMenu(nullptr);
}

void TMainMenu::DrawMenuBar() {
  if (form_ && form_ == Owner() && form_->HandleAllocated()) ::DrawMenuBar(form_->Handle());
}

void TMainMenu::ItemsChanged() {
  if (!handle_) return;
  UpdateItems();
  if (form_ && form_->HandleAllocated()) ::DrawMenuBar(form_->Handle());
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
    window_ = AllocateHWnd([this](TMessage& m) {
      if (!DispatchOwnerDraw(m)) m.Result = DefWindowProcW(window_, m.Msg, m.WParam, m.LParam);
    });
  if (OnPopup) OnPopup(this);
  HMENU menu = Handle();
  UINT command = static_cast<UINT>(TrackPopupMenu(
      menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, window_, nullptr));
  DestroyHandle();
  if (command) DispatchCommand(command);
}
