// Owner-drawn menus: the process-wide drawing resources (background caches, check-mark and
// bullet bitmaps), the settings a menu of this kind holds with their accessors and the menu
// refresh, and the pluggable painter of item captions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/Graphics.h"
#include "platform/vcl/Menus.h"

// A cached background: a bitmap and whether it still shows the menu as it is.
class TBackgroundBits : public TObject {
 public:
  AnsiString ClassName() const override { return "TBackgroundBits"; }
  TBitmap Bitmap;
  bool Valid = false;
};

// The background of an owner-drawn menu: a style and the notification of its change.
class TMenuBackground : public TObject {
 public:
  AnsiString ClassName() const override { return "TMenuBackground"; }
  uint8_t Style() const { return style_; }
  // Stores the style; a different one tells OnChange.
  void SetStyle(uint8_t v);
  std::function<void(TObject* Sender)> OnChange;

 private:
  uint8_t style_ = 0;
};

// The settings an owner-drawn menu holds. DrawMode 0 draws by the system, 1 by the program,
// 2 by the program with its items measured anew at every refresh.
struct TOwnerDrawMenuSettings {
  bool Changed = false;
  uint8_t DrawMode = 0;
  uint8_t Options = 0;
  TMenuBackground Background;
};

// A menu (main or pop-up) that is drawn by the program holds its settings through this.
class TOwnerDrawMenuHolder {
 public:
  virtual ~TOwnerDrawMenuHolder() = default;
  virtual TOwnerDrawMenuSettings& MenuSettings() = 0;
};

// The settings of Menu; nullptr when it holds none.
TOwnerDrawMenuSettings* OwnerDrawSettings(TMenu* Menu);

// The accessors serve any menu that holds settings; for another menu they read 0 / nullptr
// and write nothing.
uint8_t MenuOptions(TMenu* Menu);
// Stores a different option byte and refreshes the menu.
void SetMenuOptions(TMenu* Menu, uint8_t Value);
TMenuBackground* MenuBackground(TMenu* Menu);
// Stores a different style and tells the background's OnChange.
void SetMenuBackgroundStyle(TMenu* Menu, uint8_t Style);

// Marks the settings changed (both background caches go invalid); owner drawing follows the
// draw mode (mode 2: off, the first item's change notification, on; else on for a non-zero
// mode and the notification); the menu updates its items, and a main menu shown by the form
// that owns it redraws that form's menu bar.
void RefreshOwnerDrawMenu(TMenu* Menu, TOwnerDrawMenuSettings& Settings);

// Paints the captions of owner-drawn items.
class TAbstractMenuHtml : public TObject {
 public:
  AnsiString ClassName() const override { return "TAbstractMenuHtml"; }
  virtual void DrawItem(TMenuItem* Item, TCanvas* Canvas, const TRect& Rect, const AnsiString& Caption,
                        bool Selected) = 0;
  virtual void MeasureItem(TMenuItem* Item, TCanvas* Canvas, const AnsiString& Caption, TRect& Rect) = 0;
};
using TMenuPainterClass = std::function<std::unique_ptr<TAbstractMenuHtml>()>;

// The process-wide resources, from Initialize to Finalize.
struct TOwnerDrawMenuResources {
  TBackgroundBits Backgrounds[2];
  std::vector<TObject*> List;
  HBITMAP CheckMark = nullptr;  // the system's check bitmap
  HBITMAP Bullet = nullptr;     // monochrome, of the menu check-mark size
};
TOwnerDrawMenuResources& OwnerDrawMenuResources();
// The painter class; empty until the HTML menu unit sets it.
TMenuPainterClass& MenuPainterClass();

namespace OwnerDrawMenu {
void Initialize();
void Finalize();
}  // namespace OwnerDrawMenu
