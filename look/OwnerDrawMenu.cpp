/*
 * Keeps the drawing resources and the painter factory that owner-drawn menus share, and gives
 * access to the settings a menu carries. Setting new options runs the refresh, which invalidates
 * the shared background caches and makes the menu measure and draw again. The resources exist only
 * between Initialize and Finalize.
 */
#include "look/OwnerDrawMenu.h"

#include "platform/vcl/Forms.h"

namespace {
std::unique_ptr<TOwnerDrawMenuResources> g_resources;
TMenuPainterClass g_painterClass;

HBITMAP MakeBulletBitmap() {
  const int cx = GetSystemMetrics(SM_CXMENUCHECK), cy = GetSystemMetrics(SM_CYMENUCHECK);
  HBITMAP bitmap = CreateBitmap(cx, cy, 1, 1, nullptr);
  if (!bitmap) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  RECT r{0, 0, cx, cy};
  DrawFrameControl(dc, &r, DFC_MENU, DFCS_MENUBULLET);
  // The old objects go back in before the DC is deleted, which leaves the bitmap free of any DC so
  // that others can select it and Finalize can delete it.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldBitmap);
  DeleteDC(dc);
  return bitmap;
}
}  // namespace

void TMenuBackground::SetStyle(uint8_t v) {
  if (v == style_) return;
  style_ = v;
  if (OnChange) OnChange(this);
}

TOwnerDrawMenuSettings* OwnerDrawSettings(TMenu* menu) {
  // A cast across to the holder interface: it succeeds only when the menu's class also derives
  // from the holder, and a null menu gives nullptr as well.
  auto* holder = dynamic_cast<TOwnerDrawMenuHolder*>(menu);
  return holder ? &holder->MenuSettings() : nullptr;
}

uint8_t MenuOptions(TMenu* menu) {
  TOwnerDrawMenuSettings* s = OwnerDrawSettings(menu);
  return s ? s->Options : 0;
}

void SetMenuOptions(TMenu* menu, uint8_t value) {
  TOwnerDrawMenuSettings* s = OwnerDrawSettings(menu);
  if (!s || s->Options == value) return;
  s->Options = value;
  RefreshOwnerDrawMenu(menu, *s);
}

TMenuBackground* MenuBackground(TMenu* menu) {
  TOwnerDrawMenuSettings* s = OwnerDrawSettings(menu);
  return s ? &s->Background : nullptr;
}

void SetMenuBackgroundStyle(TMenu* menu, uint8_t style) {
  // No refresh starts here; a new style has an effect on the menu only through the background's
  // OnChange.
  if (TMenuBackground* b = MenuBackground(menu)) b->SetStyle(style);
}

void RefreshOwnerDrawMenu(TMenu* menu, TOwnerDrawMenuSettings& settings) {
  settings.Changed = true;
  if (g_resources)
    for (TBackgroundBits& bits : g_resources->Backgrounds) bits.Valid = false;
  // An empty menu has no item to send the notification, so only the owner-draw flag changes.
  TMenuItem* first = menu->Items()->Count() > 0 ? menu->Items()->Items(0) : nullptr;
  if (settings.DrawMode == 2) {
    menu->SetOwnerDraw(false);
    if (first) first->MenuChanged(true);
    menu->SetOwnerDraw(true);
  } else {
    menu->SetOwnerDraw(settings.DrawMode != 0);
    if (first) first->MenuChanged(true);
  }
  menu->UpdateItems();
  if (auto* main = dynamic_cast<TMainMenu*>(menu)) main->DrawMenuBar();
}

TOwnerDrawMenuResources& OwnerDrawMenuResources() {
  // Using the resources before Initialize or after Finalize throws instead of handing out a
  // dangling reference.
  if (!g_resources) throw EInvalidOperation("Die Menüzeichnung ist nicht gestartet");
  return *g_resources;
}

TMenuPainterClass& MenuPainterClass() { return g_painterClass; }

namespace OwnerDrawMenu {

void Initialize() {
  g_resources = std::make_unique<TOwnerDrawMenuResources>();
  g_resources->CheckMark = LoadBitmapW(nullptr, MAKEINTRESOURCEW(32760));  // OBM_CHECK
  g_resources->Bullet = MakeBulletBitmap();
}

void Finalize() {
  // The factory goes even when the resources were never created, hence before the early return.
  g_painterClass = nullptr;
  if (!g_resources) return;
  if (g_resources->CheckMark) DeleteObject(g_resources->CheckMark);
  if (g_resources->Bullet) DeleteObject(g_resources->Bullet);
  g_resources.reset();
}

}  // namespace OwnerDrawMenu
