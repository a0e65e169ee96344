// The menu bar of a form: the items' changes show in the bar at once, its commands reach the
// items, and the bar lives with the menu across the form's windows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

std::u16string BarText(HWND form, int index) {
  wchar_t text[64] = {};
  GetMenuStringW(GetMenu(form), static_cast<UINT>(index), text, 64, MF_BYPOSITION);
  return std::u16string(reinterpret_cast<const char16_t*>(text));
}

TMenuItem* AddItem(TMenuItem* parent, const AnsiString& caption) {
  auto* item = new TMenuItem(nullptr);
  item->SetCaption(caption);
  parent->Add(item);
  return item;
}

}  // namespace

TEST(MainMenu, TheBarShowsItemChangesAndRunsItsCommands) {
  std::unique_ptr<TForm> form(NewForm<TForm>(nullptr));
  form->SetBounds(0, 0, 300, 200);
  auto* menu = new TMainMenu(form.get());
  TMenuItem* file = AddItem(menu->Items(), "&Datei");
  TMenuItem* create = AddItem(file, "&Neu");
  TMenuItem* help = AddItem(menu->Items(), "&Hilfe");
  int clicks = 0;
  create->OnClick = [&](TObject*) { ++clicks; };
  form->SetMenu(menu);
  form->Show();
  vcltest::Pump();

  const HWND wnd = form->Handle();
  ASSERT_EQ(GetMenu(wnd), menu->Handle());
  EXPECT_EQ(GetMenuItemCount(GetMenu(wnd)), 2);
  help->SetCaption("&Info");
  EXPECT_EQ(BarText(wnd, 1), u"&Info") << "the same bar, its items made anew";
  help->SetVisible(false);
  EXPECT_EQ(GetMenuItemCount(GetMenu(wnd)), 1);

  // A command of the bar as the system sends it after a choice.
  SendMessageW(wnd, WM_COMMAND, MAKEWPARAM(create->Command(), 0), 0);
  EXPECT_EQ(clicks, 1);
  create->SetEnabled(false);
  SendMessageW(wnd, WM_COMMAND, MAKEWPARAM(create->Command(), 0), 0);
  EXPECT_EQ(clicks, 1) << "a disabled item does nothing";

  // A window made anew shows the same bar; a freed menu leaves the form without one.
  form->SetBorderStyle(bsDialog);
  vcltest::Pump();
  EXPECT_NE(form->Handle(), nullptr);
  EXPECT_EQ(GetMenu(form->Handle()), menu->Handle());
  delete menu;
  EXPECT_EQ(form->Menu(), nullptr);
  EXPECT_EQ(GetMenu(form->Handle()), nullptr);
}

TEST(PopupMenu, OwnerDrawnItemsAreMeasuredAndDrawnWhileItShows) {
  TPopupMenu popup(nullptr);
  popup.SetOwnerDraw(true);
  TMenuItem* copy = AddItem(popup.Items(), "&Kopieren");
  AddItem(popup.Items(), "-");
  TMenuItem* paste = AddItem(popup.Items(), "&Einfügen");
  paste->SetEnabled(false);
  std::vector<AnsiString> measured, drawn;
  for (TMenuItem* item : {copy, paste}) {
    item->OnMeasureItem = [&measured, item](TObject*, TCanvas*, int& w, int& h) {
      measured.push_back(item->Caption());
      w = 80;
      h = 20;
    };
    item->OnDrawItem = [&drawn, item](TObject*, TCanvas* canvas, TRect r, bool) {
      drawn.push_back(item->Caption());
      EXPECT_GE(RectWidth(r), 80) << "the measured size";
      EXPECT_EQ(RectHeight(r), 20);
      canvas->FillRect(r);
    };
  }
  // The menu's own loop runs the timer, which closes the menu once it has been drawn (or,
  // failing that, after a good while).
  TTimer closer(nullptr);
  closer.SetInterval(50);
  int ticks = 0;
  closer.OnTimer = [&](TObject*) {
    if (drawn.size() >= 2 || ++ticks > 200) EndMenu();
  };
  closer.SetEnabled(true);
  popup.Popup(40, 40);
  closer.SetEnabled(false);
  EXPECT_EQ(measured, (std::vector<AnsiString>{"&Kopieren", "&Einfügen"}));
  ASSERT_GE(drawn.size(), 2u);
  EXPECT_EQ(drawn[0], "&Kopieren");
}
