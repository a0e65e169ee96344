// The grid's list editor (ellipsis button, drop-down pick list) and the press a descendant
// passes on without column moving, by real mouse and keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using namespace vcltest;

// Each pair is a virtual key and whether it goes down. SendInput feeds the system's own input
// queue, so the keys reach whichever window has the focus: a test sets the focus first. The
// messages are handled by the one Pump at the end, after the last key.
void SendKeys(std::initializer_list<std::pair<WORD, bool>> keys) {
  for (const auto& [vk, down] : keys) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &in, sizeof(in));
  }
  Pump();
}
// The modifier goes down first and comes up last, so the key is seen with it held in both its
// press and its release.
void AltKey(WORD vk) { SendKeys({{VK_MENU, true}, {vk, true}, {vk, false}, {VK_MENU, false}}); }
void CtrlKey(WORD vk) { SendKeys({{VK_CONTROL, true}, {vk, true}, {vk, false}, {VK_CONTROL, false}}); }
void Key(WORD vk) { SendKeys({{vk, true}, {vk, false}}); }

// Column 1 edits plainly, column 2 with an ellipsis button, column 3 with a pick list; a
// test may pass presses on without column moving.
class StyledGrid : public TStringGrid {
 public:
  using TStringGrid::TStringGrid;
  // The column alone decides; the row is ignored. Columns other than 2 and 3 fall through to
  // esSimple.
  TEditStyle GetEditStyle(int ACol, int) override {
    return ACol == 2 ? esEllipsis : ACol == 3 ? esPickList : esSimple;
  }
  bool passOn = false;
  int ellipsisClicks = 0;
  TObject* clickSender = nullptr;
  int pickListLoads = 0;

 protected:
  // The handlers count into the grid rather than into the editor, so a test reads the totals from
  // grid_ whichever cell the editor stands in.
  TInplaceEdit* CreateEditor() override {
    auto* e = new TInplaceEditList(this);
    e->OnEditButtonClick = [this](TObject* sender) {
      ++ellipsisClicks;
      clickSender = sender;
    };
    // The list is emptied before it is filled, so a second load would give three items again, not
    // six; pickListLoads tells whether there was one.
    e->OnGetPickListItems = [this](int, int, TStrings* items) {
      ++pickListLoads;
      items->Clear();
      for (const char* s : {"Alpha", "Beta", "Gamma"}) items->Add(s);
    };
    return e;
  }
  void MouseDown(TMouseButton b, TShiftState s, int X, int Y) override {
    if (passOn)
      PassMouseDown(b, s, X, Y);
    else
      TStringGrid::MouseDown(b, s, X, Y);
  }
};

class GridEditorTest : public testing::Test {
 protected:
  // Without borders the grid's client area starts at the form's own corner and is 400 by 200
  // pixels. Columns are 90 wide plus a line of 1 pixel, so column 2 starts at 182 and column 3 at
  // 273; the mouse positions in the tests rest on that.
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(60, 60, 420, 300);
    grid_ = new StyledGrid(form_);
    grid_->SetBorderStyle(bsNone);
    grid_->SetScrollBars(ssNone);
    grid_->SetParent(form_);
    grid_->SetBounds(0, 0, 400, 200);
    grid_->SetDefaultColWidth(90);
    grid_->SetOptions(grid_->Options() + TGridOptions{goEditing});
    for (int c = 1; c < 5; ++c) grid_->SetCells(c, 1, "Text" + std::to_string(c));
    form_->Show();
    grid_->SetFocus();
    Pump();
  }
  void TearDown() override {
    // A test that stops at a failed assertion may leave the button down; releasing it here keeps
    // that from reaching the next test. The form owns the grid, so deleting it frees both.
    MouseButton(false);
    delete form_;
    Pump();
  }
  TInplaceEditList* OpenEditorAt(int col) {
    // The cell is chosen before the editor is switched on. The cast gives null when the grid has
    // no editor or one of another class, which the callers check before going on.
    grid_->SetCol(col);
    grid_->SetRow(1);
    grid_->SetEditorMode(true);
    Pump();
    return dynamic_cast<TInplaceEditList*>(grid_->InplaceEditor());
  }
  TPoint ButtonCentre(TInplaceEditList* e) {
    TRect r = e->ButtonRect();
    return e->ClientToScreen(Point((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }
  bool ListShownOnScreen(TInplaceEditList* e) {
    // HandleAllocated comes before Handle, since asking a control for its handle would make the
    // window that is being looked for.
    return e->ListVisible() && e->PickList()->HandleAllocated() && IsWindowVisible(e->PickList()->Handle());
  }

  TForm* form_;
  StyledGrid* grid_;
};

TEST_F(GridEditorTest, EachCellGetsItsStyleAndTheTextLeavesRoomForTheButton) {
  struct Case {
    int col;
    TEditStyle style;
  } cases[] = {{1, esSimple}, {2, esEllipsis}, {3, esPickList}, {4, esSimple}};
  for (const auto& c : cases) {
    TInplaceEditList* e = OpenEditorAt(c.col);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->EditStyle(), c.style) << c.col;
    EXPECT_EQ(e->ActiveList() != nullptr, c.style == esPickList) << c.col;
    RECT text{};
    // EM_GETRECT gives the area the edit control writes in. Its right edge must lie within the
    // last 4 pixels before the button: an editor 64 wide with a button of 16 passes with 45 to 48.
    SendMessageW(e->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
    const int room = c.style == esSimple ? 0 : e->ButtonWidth();
    EXPECT_LE(text.right, e->Width() - room) << c.col;
    EXPECT_GT(text.right, e->Width() - room - 4) << c.col;
  }
}

TEST_F(GridEditorTest, EllipsisButtonClicksOnReleaseOverItAndOnCtrlEnter) {
  TInplaceEditList* e = OpenEditorAt(2);
  ASSERT_NE(e, nullptr);
  const TPoint button = ButtonCentre(e);
  MouseMoveTo(button);
  MouseButton(true);
  EXPECT_TRUE(e->Pressed());
  EXPECT_EQ(grid_->ellipsisClicks, 0) << "the press alone does not click";
  MouseButton(false);
  EXPECT_EQ(grid_->ellipsisClicks, 1);
  EXPECT_EQ(grid_->clickSender, grid_);
  EXPECT_FALSE(e->Pressed());

  // Pressed, dragged off and released elsewhere: no click.
  MouseButton(true);
  // Point (5, 5) lies in the text, left of the button, and the mouse button is still down.
  MouseMoveTo(e->ClientToScreen(Point(5, 5)));
  EXPECT_FALSE(e->Pressed());
  MouseButton(false);
  EXPECT_EQ(grid_->ellipsisClicks, 1);

  e->SetFocus();
  Pump();
  CtrlKey(VK_RETURN);
  EXPECT_EQ(grid_->ellipsisClicks, 2);
  EXPECT_EQ(grid_->Cells(2, 1), "Text2") << "Ctrl+Enter types no line break";
}

TEST_F(GridEditorTest, PickListOpensAndClosesByKeys) {
  // Text3 is no item of the list, so the first Down marks Alpha and a second one Beta. Enter, F4
  // and Alt+Up take the marked item; Esc leaves the cell as it was.
  struct Case {
    const char* name;
    WORD open;
    bool openWithAlt;
    std::vector<WORD> moves;
    WORD close;
    bool closeWithAlt;
    const char* text;
  } cases[] = {
      {"Alt+Down, Down, Enter", VK_DOWN, true, {VK_DOWN}, VK_RETURN, false, "Alpha"},
      {"F4, Down twice, F4", VK_F4, false, {VK_DOWN, VK_DOWN}, VK_F4, false, "Beta"},
      {"Alt+Down, Down, Alt+Up", VK_DOWN, true, {VK_DOWN}, VK_UP, true, "Alpha"},
      {"F4, Down, Esc", VK_F4, false, {VK_DOWN}, VK_ESCAPE, false, "Text3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier case may have written an item into the cell; putting the text back makes each
    // case start with nothing marked.
    grid_->SetCells(3, 1, "Text3");
    grid_->SetOptions(grid_->Options() + TGridOptions{goAlwaysShowEditor});
    TInplaceEditList* e = OpenEditorAt(3);
    ASSERT_NE(e, nullptr);
    e->SetFocus();
    Pump();
    ASSERT_EQ(GetFocus(), e->Handle());
    c.openWithAlt ? AltKey(c.open) : Key(c.open);
    ASSERT_TRUE(ListShownOnScreen(e));
    EXPECT_EQ(GetFocus(), e->Handle()) << "the focus stays in the editor";
    EXPECT_EQ(e->PickList()->Items()->Count(), 3);
    RECT list{};
    GetWindowRect(e->PickList()->Handle(), &list);
    const TPoint below = e->ClientToScreen(Point(0, e->Height()));
    EXPECT_EQ(list.left, below.x);
    EXPECT_EQ(list.top, below.y) << "the list hangs under the cell";
    EXPECT_GE(list.right - list.left, e->Width());
    for (WORD m : c.moves) Key(m);
    c.closeWithAlt ? AltKey(c.close) : Key(c.close);
    EXPECT_FALSE(ListShownOnScreen(e));
    EXPECT_EQ(grid_->Cells(3, 1), c.text);
    grid_->SetOptions(grid_->Options() - TGridOptions{goAlwaysShowEditor});
    grid_->SetEditorMode(false);
  }
}

TEST_F(GridEditorTest, PickListByMouseTakesTheClickedItemAndTheButtonClosesIt) {
  TInplaceEditList* e = OpenEditorAt(3);
  ASSERT_NE(e, nullptr);
  const TPoint button = ButtonCentre(e);
  MouseClickAt(button);
  ASSERT_TRUE(ListShownOnScreen(e));
  EXPECT_EQ(e->PickList()->ItemIndex(), -1) << "the text is no item of the list";
  // A second press on the button closes without taking anything.
  MouseClickAt(button);
  EXPECT_FALSE(ListShownOnScreen(e));
  EXPECT_EQ(grid_->Cells(3, 1), "Text3");

  MouseClickAt(button);
  ASSERT_TRUE(ListShownOnScreen(e));
  TCustomListBox* list = e->PickList();
  TRect item = list->ItemRect(2);
  MouseClickAt(list->ClientToScreen(Point(item.left + 5, (item.top + item.bottom) / 2)));
  EXPECT_FALSE(ListShownOnScreen(e));
  EXPECT_EQ(grid_->Cells(3, 1), "Gamma");
  EXPECT_EQ(e->GetText(), "Gamma");
  EXPECT_TRUE(e->Modified());

  // Open again: the list marks the current text; leaving the cell closes it.
  MouseClickAt(button);
  ASSERT_TRUE(ListShownOnScreen(e));
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(grid_->pickListLoads, 1) << "the items are asked for once per cell";
  MouseClickAt(grid_->ClientToScreen(Point(40, 60)));
  EXPECT_FALSE(ListShownOnScreen(e));
  EXPECT_EQ(grid_->Cells(3, 1), "Gamma");
}

TEST_F(GridEditorTest, DoubleClickInTheTextStepsThroughThePickListOrClicksTheEllipsis) {
  auto doubleClickText = [&](TInplaceEditList* e) {
    // Two clicks at one point in quick succession count as a double click.
    const TPoint p = e->ClientToScreen(Point(8, e->Height() / 2));
    MouseClickAt(p);
    MouseClickAt(p);
  };
  TInplaceEditList* e = OpenEditorAt(3);
  ASSERT_NE(e, nullptr);
  // From Text3, which is no item, the first step gives Alpha; after Gamma it wraps round to Alpha.
  for (const char* expected : {"Alpha", "Beta", "Gamma", "Alpha"}) {
    doubleClickText(e);
    EXPECT_EQ(grid_->Cells(3, 1), expected);
    EXPECT_FALSE(e->ListVisible());
  }
  e = OpenEditorAt(2);
  ASSERT_NE(e, nullptr);
  doubleClickText(e);
  EXPECT_EQ(grid_->ellipsisClicks, 1);
  // A grid that handles double clicks itself gets them instead.
  int gridDoubles = 0;
  grid_->OnDblClick = [&](TObject*) { ++gridDoubles; };
  doubleClickText(e);
  EXPECT_EQ(grid_->ellipsisClicks, 1);
  EXPECT_EQ(gridDoubles, 1);
}

TEST_F(GridEditorTest, PressPassedOnLeavesColumnMovingToTheDescendant) {
  grid_->SetOptions(grid_->Options() + TGridOptions{goColMoving});
  int presses = 0;
  grid_->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++presses; };
  struct Case {
    bool passOn;
    TGridState whileHeld;
  } cases[] = {{false, gsColMoving}, {true, gsNormal}};
  for (const auto& c : cases) {
    grid_->passOn = c.passOn;
    // The counter is not reset between the cases, so each one compares with the count at its own
    // start.
    const int before = presses;
    MouseMoveTo(grid_->ClientToScreen(Point(230, 10)));  // the title of column 2
    MouseButton(true);
    EXPECT_EQ(grid_->GridState(), c.whileHeld) << c.passOn;
    EXPECT_EQ(presses, before + 1) << "OnMouseDown is told either way";
    EXPECT_TRUE(grid_->Options().Contains(goColMoving)) << "the option is back at once";
    // With columns of 90 and lines of 1, x = 230 is in column 2 (182 to 271) and x = 330 in column
    // 3 (273 to 362). The state is read before this move, with the button still held.
    MouseMoveTo(grid_->ClientToScreen(Point(330, 10)));
    MouseButton(false);
    EXPECT_EQ(grid_->GridState(), gsNormal);
    EXPECT_EQ(grid_->Cells(2, 1), c.passOn ? "Text2" : "Text3") << "a moved title moves its column";
    // Put the columns back for the next case.
    if (!c.passOn) grid_->MoveColumn(3, 2);
  }
}

}  // namespace
