// Menu items on a real pop-up menu under the system's menu loop: items put in at an index
// show and answer in that order, the default item is the system's default and drawn bold,
// an item's picture stands beside its caption with its background left out.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/MenuTestSupport.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using menutest::OpenMenu;
using vcltest::Pump;

TMenuItem* NewItem(const AnsiString& caption) {
  auto* item = new TMenuItem(nullptr);
  item->SetCaption(caption);
  return item;
}

class MenuItems : public testing::Test {
 protected:
  void SetUp() override {
    vcltest::MouseMoveTo(Point(1500, 950));
    form_.reset(NewForm<TForm>(nullptr));
    form_->SetBounds(100, 100, 300, 200);
    form_->Show();
    Pump();
    menu_ = new TPopupMenu(form_.get());
  }
  void TearDown() override {
    form_.reset();
    Pump();
  }
  // Pops the menu up at a fixed point and runs Action while it is open.
  void PopupAndRun(std::function<void(const OpenMenu&)> action) {
    menutest::WhenMenuOpen(std::move(action));
    menu_->Popup(200, 150);
    Pump();
  }
  std::unique_ptr<TForm> form_;
  TPopupMenu* menu_ = nullptr;
};

TEST_F(MenuItems, InsertedItemsShowAndAnswerInTheirOrder) {
  std::vector<AnsiString> clicked;
  auto add = [&](TMenuItem* item) {
    item->OnClick = [&clicked, item](TObject*) { clicked.push_back(item->Caption()); };
    return item;
  };
  TMenuItem* root = menu_->Items();
  root->Add(add(NewItem("Bremen")));
  root->Add(add(NewItem("Dortmund")));
  struct Step {
    int index;
    const char* caption;
  } steps[] = {{0, "Aachen"}, {2, "Celle"}, {4, "Essen"}};
  for (const Step& s : steps) root->Insert(s.index, add(NewItem(s.caption)));
  const char* expected[] = {"Aachen", "Bremen", "Celle", "Dortmund", "Essen"};
  for (int i = 0; i < root->Count(); ++i) {
    EXPECT_EQ(root->Items(i)->Caption(), expected[i]);
    EXPECT_EQ(root->IndexOf(root->Items(i)), i);
  }
  // Outside the list: refused, and the item stays where it was.
  for (int bad : {-1, root->Count() + 1}) {
    std::unique_ptr<TMenuItem> stray(NewItem("Fulda"));
    EXPECT_THROW(root->Insert(bad, stray.get()), EMenuError);
    EXPECT_EQ(stray->Parent(), nullptr);
    EXPECT_THROW(root->Insert(bad - (bad > 0 ? 1 : 0), root->Items(4)), EMenuError);
    EXPECT_EQ(root->Items(4)->Caption(), "Essen");
  }
  // Moved within its own list.
  root->Insert(0, root->Items(4));
  root->Insert(4, root->Items(0));

  std::vector<AnsiString> shown;
  PopupAndRun([&](const OpenMenu& open) {
    for (int i = 0; i < GetMenuItemCount(open.Menu); ++i) shown.push_back(menutest::MenuText(open.Menu, i));
    // A real click on the third line.
    menutest::QueueMouse(menutest::ItemCentre(open.Menu, 2), true);
  });
  ASSERT_EQ(shown.size(), std::size(expected));
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], expected[i]);
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0], "Celle");
}

TEST_F(MenuItems, TheDefaultItemIsTheMenusDefaultAndDrawnBold) {
  TMenuItem* root = menu_->Items();
  for (int i = 0; i < 3; ++i) root->Add(NewItem("Eintrag"));
  root->Items(1)->SetDefault(true);
  // A second mark changes nothing: a menu has one default item.
  root->Items(2)->SetDefault(true);
  int defaultPos = -2;
  UINT state1 = 0, state2 = 0;
  int ink[3] = {};
  PopupAndRun([&](const OpenMenu& open) {
    defaultPos = static_cast<int>(GetMenuDefaultItem(open.Menu, TRUE, 0));
    state1 = GetMenuState(open.Menu, 1, MF_BYPOSITION);
    state2 = GetMenuState(open.Menu, 2, MF_BYPOSITION);
    auto shot = menutest::ShootWindow(open.Window);
    menutest::KeepShot(*shot, "menu_default");
    for (int i = 0; i < 3; ++i)
      ink[i] = menutest::CountColour(*shot, menutest::ItemRectInWindow(open.Window, open.Menu, i),
                                     GetSysColor(COLOR_MENUTEXT));
    menutest::QueueKey(VK_ESCAPE);
  });
  EXPECT_EQ(defaultPos, 1);
  EXPECT_NE(state1 & MFS_DEFAULT, 0u);
  EXPECT_EQ(state2 & MFS_DEFAULT, 0u);
  // The same caption, heavier where it is the default.
  EXPECT_GT(ink[0], 0);
  EXPECT_EQ(ink[0], ink[2]);
  EXPECT_GT(ink[1], ink[0] + ink[0] / 10);
}

// A 16 x 16 picture: a red square on magenta, whose bottom-left pixel makes magenta clear.
std::unique_ptr<TBitmap> RedSquareOnMagenta() {
  auto b = std::make_unique<TBitmap>(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      b->SetPixel(x, y, (x >= 4 && x < 12 && y >= 4 && y < 12) ? clRed : clFuchsia);
  return b;
}

class MenuPictures : public MenuItems, public testing::WithParamInterface<bool> {};

TEST_P(MenuPictures, ThePictureStandsLeftOfTheCaptionWithoutItsBackground) {
  menu_->SetOwnerDraw(GetParam());
  TMenuItem* root = menu_->Items();
  root->Add(NewItem("Ohne Bild"));
  TMenuItem* pictured = NewItem("Mit Bild");
  root->Add(pictured);
  auto picture = RedSquareOnMagenta();
  pictured->SetBitmap(picture.get());
  EXPECT_TRUE(root->Items(0)->Bitmap()->Empty());
  int redPlain = -1, redPictured = -1, magenta = -1;
  RECT red{10000, 10000, -1, -1};
  COLORREF besidePicture = 0, rowBackground = 1;
  int textLeft = -1;
  PopupAndRun([&](const OpenMenu& open) {
    auto shot = menutest::ShootWindow(open.Window);
    menutest::KeepShot(*shot, GetParam() ? "menu_picture_ownerdraw" : "menu_picture");
    const RECT plain = menutest::ItemRectInWindow(open.Window, open.Menu, 0);
    const RECT item = menutest::ItemRectInWindow(open.Window, open.Menu, 1);
    redPlain = menutest::CountColour(*shot, plain, clRed);
    redPictured = menutest::CountColour(*shot, item, clRed);
    magenta = menutest::CountColour(*shot, RECT{0, 0, shot->Width(), shot->Height()}, clFuchsia);
    for (int y = item.top; y < item.bottom; ++y)
      for (int x = item.left; x < item.right; ++x)
        if (ColorToRGB(shot->Pixel(x, y)) == ColorToRGB(clRed)) {
          red.left = std::min<LONG>(red.left, x);
          red.top = std::min<LONG>(red.top, y);
          red.right = std::max<LONG>(red.right, x + 1);
          red.bottom = std::max<LONG>(red.bottom, y + 1);
        }
    if (red.right > 0) {
      // Where the picture's magenta was, the row's background shows.
      besidePicture = ColorToRGB(shot->Pixel(red.left - 3, red.top - 3));
      rowBackground = ColorToRGB(shot->Pixel(item.right - 3, item.top + 1));
      const COLORREF text = ColorToRGB(GetSysColor(COLOR_MENUTEXT));
      for (int x = red.right; x < item.right && textLeft < 0; ++x)
        for (int y = item.top; y < item.bottom; ++y)
          if (ColorToRGB(shot->Pixel(x, y)) == text) {
            textLeft = x;
            break;
          }
    }
    menutest::QueueKey(VK_ESCAPE);
  });
  EXPECT_EQ(redPlain, 0);
  EXPECT_EQ(redPictured, 64);
  EXPECT_EQ(red.right - red.left, 8);
  EXPECT_EQ(magenta, 0);
  EXPECT_EQ(besidePicture, rowBackground);
  // The caption starts right of the picture (whose own right edge is 4 pixels past the square).
  EXPECT_GE(textLeft, red.right + 4);
}

INSTANTIATE_TEST_SUITE_P(SystemAndOwnerDrawn, MenuPictures, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) {
                           return i.param ? "OwnerDrawn" : "System";
                         });

}  // namespace
