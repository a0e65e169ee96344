/*
 * Checks that a page control keeps its own properties, the tabs of the native window and the
 * visible sheets in step. The Pages fixture shows a form with three sheets, each holding a button,
 * and logs focus and page-change events in one list, so their order can be compared. The tests
 * change pages from code, by clicks and keys, by hiding or freeing sheets and through properties
 * set by name. A separate test steps a progress bar and compares its position with the native one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using vcltest::Pump;
using Log = std::vector<std::string>;

// The captions the tab control's own window holds.
std::vector<AnsiString> WindowTabs(TPageControl* pc) {
  // Asks the native control instead of the page objects, so a tab that was not updated shows up.
  // The buffer holds 63 characters and the terminator; longer captions are cut.
  std::vector<AnsiString> list;
  int n = static_cast<int>(SendMessageW(pc->Handle(), TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    wchar_t buf[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = buf;
    item.cchTextMax = 64;
    SendMessageW(pc->Handle(), TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
    // wchar_t has 16 bits on Windows, so the buffer can be read as UTF-16.
    list.push_back(WideToAnsi(std::u16string(reinterpret_cast<const char16_t*>(buf))));
  }
  return list;
}

// The form owns the sheets and buttons, so the vectors hold plain pointers that dangle once the
// form is deleted. A test that rebuilds the form clears them before SetUp fills them again.
class Pages : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(40, 40, 420, 320);
    pc_ = new TPageControl(form_);
    pc_->SetParent(form_);
    pc_->SetBounds(10, 10, 380, 260);
    for (const char* caption : {"Allgemein", "Maße", "Preise"}) {
      auto* sheet = new TTabSheet(form_);
      sheet->SetCaption(caption);
      sheet->SetPageControl(pc_);
      auto* button = new TButton(form_);
      button->SetParent(sheet);
      button->SetCaption(AnsiString("Knopf ") + caption);
      button->SetBounds(10, 10, 120, 24);
      // The caption pointer is captured by value and points to a string literal, so it stays valid
      // after the loop.
      button->OnEnter = [this, caption](TObject*) { log_.push_back(std::string("enter ") + caption); };
      button->OnExit = [this, caption](TObject*) { log_.push_back(std::string("exit ") + caption); };
      sheets_.push_back(sheet);
      buttons_.push_back(button);
    }
    pc_->OnChanging = [this](TObject*, bool& allow) {
      // The index logged here is still that of the page being left.
      log_.push_back("changing from " + std::to_string(pc_->ActivePageIndex()));
      allow = allowChange_;
    };
    pc_->OnChange = [this](TObject*) {
      log_.push_back("change to " + std::to_string(pc_->ActivePageIndex()));
    };
    form_->Show();
    Pump();
  }
  void TearDown() override {
    // Deleting the form frees the components it owns. A test that calls this by hand must call
    // SetUp afterwards, because the framework runs TearDown once more at the end.
    delete form_;
    Pump();
  }
  void ClickTab(int tab) {
    RECT r{};
    // A failed ASSERT_TRUE leaves just this function; the calling test goes on.
    ASSERT_TRUE(SendMessageW(pc_->Handle(), TCM_GETITEMRECT, tab, reinterpret_cast<LPARAM>(&r)));
    vcltest::Click(pc_->Handle(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // Which sheets are shown, as "100" for the first only.
  std::string ShownPages() {
    std::string s;
    // A page counts as shown when its property, its Showing state and its real window agree;
    // otherwise it gives 0.
    for (TTabSheet* p : sheets_)
      s += p->Visible() && p->Showing() && IsWindowVisible(p->Handle()) ? '1' : '0';
    return s;
  }

  TForm* form_;
  TPageControl* pc_;
  std::vector<TTabSheet*> sheets_;
  std::vector<TButton*> buttons_;
  Log log_;
  bool allowChange_ = true;
};

TEST_F(Pages, FirstPageIsActiveAndSheetsFillTheDisplayArea) {
  EXPECT_EQ(pc_->PageCount(), 3);
  EXPECT_EQ(pc_->ActivePage(), sheets_[0]);
  EXPECT_EQ(pc_->TabIndex(), 0);
  EXPECT_EQ(ShownPages(), "100");
  EXPECT_EQ(WindowTabs(pc_), (std::vector<AnsiString>{"Allgemein", "Maße", "Preise"}));
  EXPECT_EQ(SendMessageW(pc_->Handle(), TCM_GETCURSEL, 0, 0), 0);
  TRect display = pc_->DisplayRect();
  EXPECT_GT(display.top, 0);  // below the tabs
  EXPECT_EQ(sheets_[0]->BoundsRect(), display);
  // A new caption reaches the tab; a larger control lays its sheets out again.
  sheets_[1]->SetCaption("Glasmaße");
  EXPECT_EQ(WindowTabs(pc_)[1], "Glasmaße");
  EXPECT_EQ(pc_->TabCaption(1), "Glasmaße");
  // The control shrinks from 380 by 260 to 300 by 200, so the sheet must take the new display
  // area.
  pc_->SetBounds(10, 10, 300, 200);
  Pump();
  EXPECT_EQ(sheets_[0]->BoundsRect(), pc_->DisplayRect());
  EXPECT_EQ(sheets_[0]->Width(), RectWidth(pc_->DisplayRect()));
  EXPECT_TRUE(log_.empty());  // nothing of this is a user's change
}

// Each case starts on page 0 with the focus in its button. The first case sets allow to false and
// still expects page 2, which proves that OnChanging is not asked for a change from code. For the
// key cases target is not read; Ctrl+Shift+Tab steps back from page 0 and wraps to page 2.
TEST_F(Pages, CodeAndUserChangeThePageDifferently) {
  struct Case {
    const char* name;
    bool allow;
    int action;  // 0: ActivePage from code, 1: a click on the tab, 2: Ctrl+Tab, 3: Ctrl+Shift+Tab
    int target;
    int expectedPage;
    Log expected;
  };
  const Case cases[] = {
      {"ActivePage from code asks nobody", false, 0, 2, 2, {"exit Allgemein", "enter Preise"}},
      // The tab strip takes the focus on the button-down, before it asks.
      {"a click asks, then changes", true, 1, 1, 1, {"exit Allgemein", "changing from 0", "change to 1"}},
      {"a refused click keeps the page", false, 1, 2, 0, {"exit Allgemein", "changing from 0"}},
      {"Ctrl+Tab goes to the next page",
       true,
       2,
       0,
       1,
       {"changing from 0", "exit Allgemein", "enter Maße", "change to 1"}},
      {"Ctrl+Shift+Tab goes round to the last",
       true,
       3,
       0,
       2,
       {"changing from 0", "exit Allgemein", "enter Preise", "change to 2"}},
      {"a refused Ctrl+Tab keeps page and focus", false, 2, 0, 0, {"changing from 0"}},
  };
  for (const auto& c : cases) {
    pc_->SetActivePage(sheets_[0]);
    buttons_[0]->SetFocus();
    Pump();
    // Going back to page 0 can log events of its own, so the log is cleared after the pump.
    log_.clear();
    allowChange_ = c.allow;
    switch (c.action) {
      case 0:
        pc_->SetActivePage(sheets_[c.target]);
        break;
      case 1:
        ClickTab(c.target);
        break;
      case 2: {
        // The posted Tab message says nothing about Ctrl, so the key table must show it as down
        // while PressKey pumps. The braces release it before the checks.
        vcltest::KeyHeld ctrl(VK_CONTROL);
        vcltest::PressKey(buttons_[0]->Handle(), VK_TAB);
        break;
      }
      case 3: {
        vcltest::KeyHeld ctrl(VK_CONTROL);
        vcltest::KeyHeld shift(VK_SHIFT);
        vcltest::PressKey(buttons_[0]->Handle(), VK_TAB);
        break;
      }
    }
    Pump();
    EXPECT_EQ(pc_->ActivePageIndex(), c.expectedPage) << c.name;
    EXPECT_EQ(pc_->TabIndex(), c.expectedPage) << c.name;
    EXPECT_EQ(SendMessageW(pc_->Handle(), TCM_GETCURSEL, 0, 0), c.expectedPage) << c.name;
    // Page 2 gives "001".
    std::string shown(3, '0');
    shown[c.expectedPage] = '1';
    EXPECT_EQ(ShownPages(), shown) << c.name;
    EXPECT_EQ(log_, c.expected) << c.name;
  }
}

TEST_F(Pages, TheFocusLeavesAHiddenPageForTheFirstControlOfTheNewOne) {
  buttons_[0]->SetFocus();
  Pump();
  log_.clear();
  pc_->SetActivePage(sheets_[2]);
  Pump();
  EXPECT_EQ(log_, (Log{"exit Allgemein", "enter Preise"}));
  EXPECT_EQ(form_->ActiveControl(), buttons_[2]);
  EXPECT_EQ(GetFocus(), buttons_[2]->Handle());
  // An exit handler that takes the focus back keeps the old page.
  buttons_[2]->OnExit = [this](TObject*) { buttons_[2]->SetFocus(); };
  // The change has to take the focus off the old page first. The handler puts it back, so the
  // change is dropped and page and tab both stay at 2.
  pc_->SetActivePage(sheets_[1]);
  Pump();
  EXPECT_EQ(pc_->ActivePage(), sheets_[2]);
  EXPECT_EQ(pc_->TabIndex(), 2);
  EXPECT_EQ(ShownPages(), "001");
}

// Shows how the next page is chosen when the active one goes. Both ways take the following page if
// there is one: with page 1 active, "Preise" comes up. At the end they differ: hiding the tab of
// page 2 steps back to "Maße", while freeing page 2 wraps to "Allgemein".
TEST_F(Pages, HiddenTabsAndRemovedPages) {
  // Pages are made fresh for every row; the expected page is named by its caption.
  struct Row {
    const char* name;
    int active;
    int change;  // 0: hide the tab of page 1, 1: hide the tab of the active page, 2: free page 1, 3: free the
                 // active page
    std::vector<AnsiString> tabs;
    // Expected TabIndex of the third sheet; -1 when its tab is hidden.
    int tabOfLast;
    const char* activeCaption;
  };
  const Row rows[] = {
      {"hiding another tab keeps the page", 0, 0, {"Allgemein", "Preise"}, 1, "Allgemein"},
      {"hiding the active tab moves to the next", 1, 1, {"Allgemein", "Preise"}, 1, "Preise"},
      {"hiding the last active tab moves to the one before", 2, 1, {"Allgemein", "Maße"}, -1, "Maße"},
      {"freeing another page keeps the page", 2, 2, {"Allgemein", "Preise"}, 1, "Preise"},
      {"freeing the active page moves to the next", 1, 3, {"Allgemein", "Preise"}, 1, "Preise"},
      {"freeing the last active page goes round to the first", 2, 3, {"Allgemein", "Maße"}, -1, "Allgemein"},
  };
  for (const auto& r : rows) {
    // The form built by the framework or by the previous row is dropped, so no row inherits hidden
    // or freed pages.
    TearDown();
    sheets_.clear();
    buttons_.clear();
    SetUp();
    pc_->SetActivePageIndex(r.active);
    TTabSheet* active = sheets_[r.active];
    TTabSheet* last = sheets_[2];
    switch (r.change) {
      case 0:
        sheets_[1]->SetTabVisible(false);
        break;
      case 1:
        active->SetTabVisible(false);
        break;
      case 2:
        // The entry in sheets_ dangles from here on, so the checks below go through pc_ and last.
        delete sheets_[1];
        break;
      case 3:
        delete active;
        break;
    }
    Pump();
    EXPECT_EQ(WindowTabs(pc_), r.tabs) << r.name;
    ASSERT_NE(pc_->ActivePage(), nullptr) << r.name;
    EXPECT_EQ(pc_->ActivePage()->Caption(), r.activeCaption) << r.name;
    EXPECT_EQ(pc_->TabIndex(), pc_->ActivePage()->TabIndex()) << r.name;
    EXPECT_TRUE(pc_->ActivePage()->Showing()) << r.name;
    // In this one row the third sheet itself was freed, so last must not be read.
    if (!(r.change == 3 && r.active == 2)) {
      EXPECT_EQ(last->TabIndex(), r.tabOfLast) << r.name;
    }
    EXPECT_TRUE(log_.empty()) << r.name;
  }
  // Ctrl+Tab passes over a page without a tab.
  TearDown();
  sheets_.clear();
  buttons_.clear();
  SetUp();
  sheets_[1]->SetTabVisible(false);
  // The second argument is the direction, the third whether pages without a tab are skipped. With
  // the tab of page 1 hidden, forward from page 0 gives page 2, or page 1 when tabs are ignored;
  // backward wraps to page 2.
  EXPECT_EQ(pc_->FindNextPage(sheets_[0], true, true), sheets_[2]);
  EXPECT_EQ(pc_->FindNextPage(sheets_[0], true, false), sheets_[1]);
  EXPECT_EQ(pc_->FindNextPage(sheets_[0], false, true), sheets_[2]);
}

TEST_F(Pages, OwnerAndParentFreeInEitherOrder) {
  // The page control goes first: its sheets go with it and leave the form's component list.
  int before = form_->ComponentCount();
  delete pc_;
  EXPECT_EQ(form_->ComponentCount(), before - 7);  // the control, three sheets, three buttons
  // A sheet moved to another page control leaves the first one's pages.
  auto* a = new TPageControl(form_);
  auto* b = new TPageControl(form_);
  a->SetParent(form_);
  b->SetParent(form_);
  auto* s = new TTabSheet(form_);
  s->SetParent(a);
  EXPECT_EQ(s->PageControl(), a);
  // The sheet leaves a, which is then empty and has no active page, and becomes the active page of
  // b as its only one.
  s->SetPageControl(b);
  EXPECT_EQ(a->PageCount(), 0);
  EXPECT_EQ(a->ActivePage(), nullptr);
  EXPECT_EQ(b->ActivePage(), s);
  s->SetParent(form_);
  EXPECT_EQ(b->PageCount(), 0);
  EXPECT_EQ(s->PageControl(), nullptr);
  sheets_.clear();
}

// Reaches the controls through class and property names. Once the new sheet is at index 0 the
// order is Rahmen, Allgemein, Maße, Preise, so TabIndex 2 means sheets_[1]. ShownPages covers just
// the three sheets of the fixture and therefore gives "010".
TEST_F(Pages, PublishedByName) {
  EXPECT_EQ(ClassAncestry("TPageControl").at(1), "TCustomTabControl");
  auto* sheet = static_cast<TTabSheet*>(CreateComponent("TTabSheet", form_));
  SetPropValue(sheet, "Caption", Variant("Rahmen"));
  sheet->SetPageControl(pc_);
  SetPropValue(sheet, "PageIndex", Variant(int32_t(0)));
  EXPECT_EQ(pc_->Pages(0), sheet);
  EXPECT_EQ(WindowTabs(pc_).front(), "Rahmen");
  SetPropValue(pc_, "ActivePageIndex", Variant(int32_t(0)));
  EXPECT_EQ(GetObjectProp(pc_, "ActivePage"), sheet);
  EXPECT_EQ(GetPropValue(pc_, "TabIndex").AsInteger(), 0);
  SetPropValue(pc_, "TabIndex", Variant(int32_t(2)));
  EXPECT_EQ(pc_->ActivePage(), sheets_[1]);
  EXPECT_EQ(ShownPages(), "010");
  SetPropValue(pc_, "TabIndex", Variant(int32_t(0)));
  // The text "False" is converted to the property's type. Rahmen is the active page here, so
  // hiding its tab moves on to Allgemein and leaves three tabs.
  SetPropValue(sheet, "TabVisible", Variant("False"));
  EXPECT_EQ(WindowTabs(pc_).size(), 3u);
  EXPECT_EQ(GetPropValue(pc_, "ActivePage.Caption").AsString(), "Allgemein");
}

}  // namespace

namespace {

// StepIt moves by the platform's default step of 10, held within the bounds, in the window too.
TEST(ProgressBar, StepItMovesByTenUntilTheEnd) {
  auto* form = NewForm<TForm>(nullptr);
  auto* bar = new TProgressBar(form);
  bar->SetParent(form);
  bar->SetRange(0, 25);
  EXPECT_EQ(bar->Step(), 10);
  // The third step would reach 30 and is held at the upper bound of 25; the native bar must report
  // the same value after each step.
  for (int expected : {10, 20, 25}) {
    bar->StepIt();
    EXPECT_EQ(bar->Position(), expected);
    EXPECT_EQ(SendMessageW(bar->Handle(), PBM_GETPOS, 0, 0), expected);
  }
  delete form;
}

}  // namespace
