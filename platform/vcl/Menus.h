// Menus: items, the main menu of a form and the pop-up menu on real menu handles; items
// may be drawn by the program (OwnerDraw).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/Controls.h"

class TMenu;
class TCanvas;
class TBitmap;

GLAS_DECLARE_EXCEPTION(EMenuError, Exception);

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;
  AnsiString ClassName() const override { return "TMenuItem"; }

  // A changed caption, state or sub-item list tells the menu (MenuChanged) and a shown main
  // menu shows it at once.
  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool Checked() const { return checked_; }
  void SetChecked(bool v);
  // The item the menu shows in bold and a double click on its parent would choose; a
  // menu has at most one (the first marked one counts).
  bool Default() const { return default_; }
  void SetDefault(bool v);
  // The picture shown beside the caption, made on first use; its bottom-left pixel's
  // colour (or the colour set as transparent) lets the menu show through. Empty: none.
  TBitmap* Bitmap();
  void SetBitmap(TBitmap* Value);

  // Sub-items; the item owns what is added and frees it.
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int Index) const { return items_.at(static_cast<size_t>(Index)); }
  void Add(TMenuItem* Item);
  // Puts the item at Index of the sub-items (0 first; Count appends); EMenuError outside.
  void Insert(int Index, TMenuItem* Item);
  int IndexOf(const TMenuItem* Item) const;
  void Remove(TMenuItem* Item);
  void Clear();
  TMenuItem* Parent() const { return parent_; }
  // The menu's command number of this item (unique in the process).
  UINT Command() const { return command_; }

  // The menu the item belongs to, through its parents; nullptr when it is in none.
  TMenu* GetParentMenu() const;
  // The change notification: the menu's OnChange hears of it with this item as the source
  // (Rebuild: the menu's handle must be made anew).
  void MenuChanged(bool Rebuild);

  virtual void Click();
  // Of an owner-drawn menu: the item's size (Width and Height come with the caption's size
  // on the canvas's font) and its drawing in ARect; the events, when set, do either instead.
  virtual void MeasureItem(TCanvas* ACanvas, int& Width, int& Height);
  virtual void DrawItem(TCanvas* ACanvas, TRect ARect, bool Selected);
  std::function<void(TObject*)> OnClick;
  std::function<void(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height)> OnMeasureItem;
  std::function<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, bool Selected)> OnDrawItem;

 private:
  friend class TMenu;
  friend class TMainMenu;
  // Appends the visible items to menu; sub-items become pop-up menus.
  void AppendTo(HMENU menu, bool ownerDraw);
  // The picture centred in R, its transparent colour left out.
  void DrawPicture(HDC DC, const TRect& R);
  TMenuItem* FindCommand(UINT command);
  bool Contains(const TMenuItem* item) const;
  // A change the menu must show: the notification, then a shown main menu is updated.
  void Changed();
  AnsiString caption_;
  bool enabled_ = true, visible_ = true, checked_ = false, default_ = false;
  std::unique_ptr<TBitmap> bitmap_;
  std::vector<TMenuItem*> items_;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;  // of the menu's root item
  UINT command_;
};

class TMenu : public TComponent {
 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  AnsiString ClassName() const override { return "TMenu"; }
  TMenuItem* Items() const { return items_.get(); }
  // A pop-up menu: a handle made anew from the items. The main menu keeps its handle and
  // updates it (UpdateItems).
  virtual HMENU Handle();
  // Runs the click of the item with the command number; false when it is not in this menu.
  bool DispatchCommand(UINT Command);
  // The items are drawn by the program: their MeasureItem and DrawItem. Shown from the next
  // UpdateItems on (a pop-up menu at its next pop-up).
  bool OwnerDraw() const { return ownerDraw_; }
  void SetOwnerDraw(bool v) { ownerDraw_ = v; }
  // Makes a kept handle's items anew from the items; nothing without one.
  virtual void UpdateItems();
  // WM_MEASUREITEM and WM_DRAWITEM of the window that shows the menu: an owner-drawn item
  // of this menu is measured or drawn, on the menu's font and colours; false for others.
  bool DispatchOwnerDraw(TMessage& Message);
  // An item's change notification (MenuChanged) arrives here: OnChange.
  virtual void MenuChanged(TMenuItem* Source, bool Rebuild);
  std::function<void(TObject* Sender, TMenuItem* Source, bool Rebuild)> OnChange;

 protected:
  friend class TMenuItem;
  // A change of an item that a shown menu must show (the main menu updates itself).
  virtual void ItemsChanged() {}
  void DestroyHandle();
  bool ownerDraw_ = false;
  std::unique_ptr<TMenuItem> items_;
  HMENU handle_ = nullptr;
};

class TCustomForm;

// The menu bar of a form (TCustomForm::SetMenu): its handle lives with the menu, and a
// change of an item shows in the bar at once.
class TMainMenu : public TMenu {
 public:
  explicit TMainMenu(TComponent* AOwner);
  AnsiString ClassName() const override { return "TMainMenu"; }
  ~TMainMenu() override;
  HMENU Handle() override;
  // The form that shows the menu as its menu bar; nullptr when none does.
  TCustomForm* Form() const { return form_; }
  // Redraws the menu bar of the form that owns the menu, when that form shows it.
  void DrawMenuBar();

 protected:
  void ItemsChanged() override;

 private:
  friend class TCustomForm;
  TCustomForm* form_ = nullptr;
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
