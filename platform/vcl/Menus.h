// Menus: items and the pop-up menu on real menu handles.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/Controls.h"

class TMenu;

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;
  AnsiString ClassName() const override { return "TMenuItem"; }

  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& v) { caption_ = v; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  bool Checked() const { return checked_; }
  void SetChecked(bool v) { checked_ = v; }

  // Sub-items; the item owns what is added and frees it.
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int Index) const { return items_.at(static_cast<size_t>(Index)); }
  void Add(TMenuItem* Item);
  void Remove(TMenuItem* Item);
  void Clear();
  TMenuItem* Parent() const { return parent_; }
  // The menu's command number of this item (unique in the process).
  UINT Command() const { return command_; }

  virtual void Click();
  std::function<void(TObject*)> OnClick;

 private:
  friend class TMenu;
  // Appends the visible items to menu; sub-items become pop-up menus.
  void AppendTo(HMENU menu);
  TMenuItem* FindCommand(UINT command);
  AnsiString caption_;
  bool enabled_ = true, visible_ = true, checked_ = false;
  std::vector<TMenuItem*> items_;
  TMenuItem* parent_ = nullptr;
  UINT command_;
};

class TMenu : public TComponent {
 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  AnsiString ClassName() const override { return "TMenu"; }
  TMenuItem* Items() const { return items_.get(); }
  // A menu handle made anew from the items.
  HMENU Handle();
  // Runs the click of the item with the command number; false when it is not in this menu.
  bool DispatchCommand(UINT Command);

 protected:
  void DestroyHandle();
  std::unique_ptr<TMenuItem> items_;
  HMENU handle_ = nullptr;
};

class TPopupMenu : public TMenu {
 public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;
  AnsiString ClassName() const override { return "TPopupMenu"; }
  // Shows the menu at the screen point and runs the chosen item's click after it closed.
  virtual void Popup(int X, int Y);
  TPoint PopupPoint() const { return popupPoint_; }
  // The window that owns the menu while it is open.
  HWND WindowHandle() const { return window_; }
  // Whether a control's right click pops the menu up by itself (default True).
  bool AutoPopup() const { return autoPopup_; }
  void SetAutoPopup(bool v) { autoPopup_ = v; }
  // The component the menu was last popped up for.
  TComponent* PopupComponent() const { return popupComponent_; }
  // Forgotten when that component goes.
  void SetPopupComponent(TComponent* v);
  std::function<void(TObject*)> OnPopup;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  bool autoPopup_ = true;
  TComponent* popupComponent_ = nullptr;
  TPoint popupPoint_{-1, -1};
  HWND window_ = nullptr;
};
