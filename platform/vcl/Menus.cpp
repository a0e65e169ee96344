/*
 * Holds menus as trees of items and builds native Windows menus from them. A change to an item
 * climbs the parent_ links to the root, whose menu_ leads to the owning menu. AppendTo walks the
 * tree downwards and gives each native entry the item's command number and address; FindCommand
 * turns the number back into the item for clicks, and DispatchOwnerDraw does so with the address
 * for measuring and drawing. A popup menu is built afresh for every showing, while a main menu
 * keeps its handle and is refilled in place.
 */
#include "platform/vcl/Menus.h"

#include <algorithm>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

namespace {
// Starts at 1 because 0 is TrackPopupMenu's answer when nothing was chosen, and DispatchCommand
// turns it away.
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
  // A change that is let through can refill a whole native menu, so equal values stop here, as in
  // the setters below.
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

void TMenuItem::SetDefault(bool v) {
  if (v == default_) return;
  default_ = v;
  Changed();
}

TBitmap* TMenuItem::Bitmap() {
  if (!bitmap_) {
    bitmap_ = std::make_unique<TBitmap>();
    // Lets edits made directly on the returned bitmap reach the menu without a call to SetBitmap.
    bitmap_->OnChange = [this](TObject*) { Changed(); };
  }
  return bitmap_.get();
}

void TMenuItem::SetBitmap(TBitmap* v) {
  if (v)
    Bitmap()->Assign(v);
  else if (bitmap_ && !bitmap_->Empty())
    bitmap_->SetSize(0, 0);
  Changed();
}

void TMenuItem::DrawPicture(HDC DC, const TRect& R) {
  if (!bitmap_ || bitmap_->Empty()) return;
  const int w = bitmap_->Width(), h = bitmap_->Height();
  const int left = R.left + (R.right - R.left - w) / 2, top = R.top + (R.bottom - R.top - h) / 2;
  const bool wasTransparent = bitmap_->Transparent();
  bitmap_->SetTransparent(true);
  bitmap_->DrawOn(DC, Rect(left, top, left + w, top + h));
  bitmap_->SetTransparent(wasTransparent);
}

TMenu* TMenuItem::GetParentMenu() const {
  // Only the root's menu_ is read. Items in a tree without a menu get null, and their changes are
  // reported to nobody.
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

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item) return;
  // Checked first: a refused item stays where it was.
  const int limit = Count() - (item->parent_ == this ? 1 : 0);
  // The index counts the places left once the item is taken out. For the first of three children
  // the limit is 2, and index 2 puts it last.
  if (index < 0 || index > limit) throw EMenuError("Menüindex liegt außerhalb des gültigen Bereichs");
  if (item->parent_) item->parent_->Remove(item);
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  Changed();
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  // Changed runs on this item, not on the removed one, so the menu the child has left still hears
  // of it. The child is not freed here.
  item->parent_ = nullptr;
  Changed();
}

bool TMenuItem::Contains(const TMenuItem* item) const {
  // Addresses are compared and item is never read, so DispatchOwnerDraw can test a pointer from a
  // message before using it.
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
  // The caption gets a check mark's width on either side: text of 60 with a check mark of 15 makes
  // 90.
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
  if (bitmap_ && !bitmap_->Empty()) {
    // The picture stands in the check mark's place, left of the caption.
    const int w = bitmap_->Width();
    DrawPicture(canvas->Handle(), Rect(r.left + 2, r.top, r.left + 2 + w, r.bottom));
    // A picture 16 wide covers r.left + 2 to r.left + 18, and the caption starts at r.left + 22 or
    // further right, so at least 4 pixels stay between them.
    text.left = std::max<int>(text.left, r.left + w + 6);
  }
  // Comes after FillRect, which needs the solid brush; the caption must then not paint a box of
  // its own.
  canvas->Brush()->SetStyle(bsClear);
  if (!enabled_) canvas->Font()->SetColor(clGrayText);
  if (default_) canvas->Font()->SetStyle(canvas->Font()->Style() + TFontStyles{fsBold});
  canvas->DrawText(caption_, text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
}

void TMenuItem::AppendTo(HMENU menu, bool ownerDraw) {
  // Local to one call, so each submenu can show a default item of its own.
  bool defaultGiven = false;
  for (TMenuItem* item : items_) {
    if (!item->visible_) continue;
    // A separator carries neither command number nor item address, and children of such an item
    // are not appended.
    if (item->caption_ == "-") {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    WideString text = AnsiToWide(item->caption_);
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_STATE | MIIM_DATA;
    info.wID = item->command_;
    info.dwItemData = reinterpret_cast<ULONG_PTR>(item);
    info.fState =
        (item->enabled_ ? MFS_ENABLED : MFS_GRAYED) | (item->checked_ ? MFS_CHECKED : MFS_UNCHECKED);
    // A menu shows one default item.
    if (item->default_ && !defaultGiven) {
      info.fState |= MFS_DEFAULT;
      defaultGiven = true;
    }
    if (ownerDraw) {
      // An owner-drawn item carries the item itself; it draws its picture on its own.
      info.fMask |= MIIM_FTYPE;
      info.fType = MFT_OWNERDRAW;
    } else {
      info.fMask |= MIIM_STRING;
      info.dwTypeData = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(text.c_str()));
      // The system asks the menu's window to measure and draw the picture, so it is drawn
      // on the row's own background, highlighted or not.
      if (item->bitmap_ && !item->bitmap_->Empty()) {
        info.fMask |= MIIM_BITMAP;
        info.hbmpItem = HBMMENU_CALLBACK;
      }
    }
    if (!item->items_.empty()) {
      HMENU sub = CreatePopupMenu();
      item->AppendTo(sub, ownerDraw);
      info.fMask |= MIIM_SUBMENU;
      // Once inserted, the submenu belongs to the menu above it and is destroyed with it.
      info.hSubMenu = sub;
    }
    InsertMenuItemW(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info);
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
  // Cut first: items_ is destroyed after this body, and clearing its children would otherwise
  // report to a menu that is already going.
  items_->menu_ = nullptr;
  DestroyHandle();
}

void TMenu::DestroyHandle() {
  if (handle_) DestroyMenu(handle_);
  handle_ = nullptr;
}

HMENU TMenu::Handle() {
  // Built anew on each call, so it shows the items as they are now. An HMENU from an earlier call
  // is no longer valid afterwards.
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
  // Controls, items of other menus and the root give false, which leaves the message to the
  // caller. Contains has to run before any field of item is read, as data is just a number from
  // the message.
  if (type != ODT_MENU || !item || !items_->Contains(item) || item == items_.get()) return false;
  if (!ownerDraw_) {
    // A system-drawn item asks for its picture alone.
    if (m.Msg == WM_MEASUREITEM) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
      const bool has = item->bitmap_ && !item->bitmap_->Empty();
      // A little room either side, so the caption does not touch the picture.
      mis->itemWidth = has ? static_cast<UINT>(item->bitmap_->Width() + 4) : 0;
      mis->itemHeight = has ? static_cast<UINT>(item->bitmap_->Height()) : 0;
    } else {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
      item->DrawPicture(dis->hDC, dis->rcItem);
    }
    m.Result = 1;
    return true;
  }
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  // Measuring and drawing both use the system's menu font, so the measured width fits the text
  // drawn later.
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
    // A negative size from a handler would turn into a huge unsigned one, -1 into 4294967295.
    mis->itemWidth = static_cast<UINT>(std::max(0, width));
    mis->itemHeight = static_cast<UINT>(std::max(0, height));
  } else {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    // The DC belongs to the system, so its font, colours and brush are put back afterwards, on an
    // exception too. The canvas lets go of the DC before it is restored.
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
  // Unlike the base class this keeps the handle, because a bar stays on its window between calls.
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
  // Windows does not repaint a bar by itself when its menu changes.
  if (form_ && form_->HandleAllocated()) ::DrawMenuBar(form_->Handle());
}

bool TMenu::DispatchCommand(UINT command) {
  TMenuItem* item = command ? items_->FindCommand(command) : nullptr;
  // The root has a number too but stands in no native menu, so it is no valid choice. True means
  // that the item was found: Click still runs nothing for a disabled one.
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
  // Asks to be told when the component is freed, so that Notification can clear the pointer.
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
  // Runs before Handle() builds the native menu, so items changed by the handler already show.
  if (OnPopup) OnPopup(this);
  HMENU menu = Handle();
  UINT command = static_cast<UINT>(TrackPopupMenu(
      menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, window_, nullptr));
  // The native menu goes before the chosen item's handler runs, which may change the items or open
  // the popup again.
  DestroyHandle();
  if (command) DispatchCommand(command);
}
