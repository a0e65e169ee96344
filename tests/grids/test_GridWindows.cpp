// The grid with real windows and messages: the editor's life cycle and live write-back, the
// keyboard, second-line mode, sizing, dragging rows and columns, the hooks, and one picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grids/_sgrids.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclTestSupport.h"

// Inside the unit's namespace: its option names shadow the platform grid's.
namespace _sgrids {
using vcltest::KeyHeld;
using vcltest::PressKey;
using vcltest::Pump;

namespace {

// Turning a rectangle into one string lets a single EXPECT_EQ compare all four edges and print
// both rectangles when they differ, e.g. "130,50-194,74".
std::string RectText(const TRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// A string grid of 5 x 6 cells (columns of 64, rows of 24 pixels) without border, editing.
class GridWindow : public testing::Test {
 protected:
  // Builds the form before each test and shows it with the cells already filled. The expected
  // positions in the tests follow from the sizes set here: a row takes 24 pixels plus a 1-pixel
  // line, so row 3 starts at 3 * 25 = 75. Changing a size or the row count shifts those numbers.
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(20, 20, 460, 320);
    grid_ = new T_StringGrid(form_);
    grid_->SetBorderStyle(bsNone);
    grid_->SetParent(form_);
    grid_->SetBounds(0, 0, 400, 220);
    grid_->SetRowCount(6);
    grid_->SetOptions(grid_->Options() + TGridOptions{goEditing});
    // A second control that can take the focus; the test for focus loss during a drag needs
    // somewhere else for it to go. It sits at y = 260, below the grid's 220 pixels.
    other_ = new TEdit(form_);
    other_->SetParent(form_);
    other_->SetBounds(0, 260, 100, 24);
    // Each cell names its own place, column digit first: "32" is column 3, row 2. The fixed row
    // and column are filled too, so the title of column 1 is "10". This is how the drag tests
    // recognise a row or column that has moved.
    for (int r = 0; r < grid_->RowCount(); ++r)
      for (int c = 0; c < grid_->ColCount(); ++c)
        grid_->SetCells(c, r, std::to_string(c) + std::to_string(r));
    form_->Show();
    Pump();
  }
  // The form owns the grid and the edit through their constructor argument, so deleting it frees
  // both. A test may delete grid_ itself beforehand, because a VCL component takes itself off its
  // owner's list when it is destroyed.
  void TearDown() override {
    delete form_;
    Pump();
  }
  void FocusGrid() {
    grid_->SetFocus();
    Pump();
  }
  // Null as long as the grid has no editor. EditorRect and Caret use the result without a check,
  // so a test has to assert EditorVisible before calling them.
  TWinControl* EditorControl() { return grid_->Editor() ? grid_->Editor()->Control() : nullptr; }
  // HandleAllocated is asked first because Handle() would create the window as a side effect of
  // the question. IsWindowVisible also requires every parent to be visible, so this works only
  // after the form has been shown.
  bool EditorVisible() {
    TWinControl* c = EditorControl();
    return c && c->HandleAllocated() && IsWindowVisible(c->Handle());
  }
  std::string EditorText() { return EditorControl() ? EditorControl()->GetText() : "(none)"; }
  // The editor's place in the grid's client coordinates, which makes it comparable with CellRect.
  // With a count of 2, MapWindowPoints takes the RECT as its two corner points.
  TRect EditorRect() {
    TRect r{};
    GetWindowRect(EditorControl()->Handle(), &r);
    MapWindowPoints(HWND_DESKTOP, grid_->Handle(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // The key goes to whichever window has the focus at that moment, the editor or the grid. Tests
  // that must reach one particular window call PressKey with its handle instead.
  void Key(WORD vk) { PressKey(GetFocus(), vk); }
  void Type(const std::string& s) {
    // VkKeyScanW returns the virtual key in the low byte and the shift state in the high byte. The
    // mask drops the shift state, so "A" would be typed as "a"; keep the strings to characters
    // that need no Shift.
    for (char ch : s) Key(VkKeyScanW(static_cast<wchar_t>(ch)) & 0xFF);
  }
  // Posts the message straight to the grid in its client coordinates. The position may lie outside
  // the window, as the sizing and column-drag tests use it, since no hit test chooses the
  // receiver.
  void Mouse(UINT msg, int x, int y, WPARAM keys) {
    PostMessageW(grid_->Handle(), msg, keys, MAKELPARAM(x, y));
    Pump();
  }
  void Drag(int x1, int y1, int x2, int y2) {
    Mouse(WM_LBUTTONDOWN, x1, y1, MK_LBUTTON);
    // A stop halfway gives the grid an intermediate move as a real drag would. A drag from y = 49
    // to y = 449 passes y = 249 first.
    Mouse(WM_MOUSEMOVE, (x1 + x2) / 2, (y1 + y2) / 2, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, x2, y2, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x2, y2, 0);
  }
  // Returns the end of the selection, which is the caret position when nothing is selected. With a
  // selection the two may differ, so a test that cares compares start and end itself.
  int Caret() {
    DWORD s = 0, e = 0;
    SendMessageW(EditorControl()->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&s),
                 reinterpret_cast<LPARAM>(&e));
    return static_cast<int>(e);
  }

  // The three pointers are set anew in SetUp. Only form_ is deleted in TearDown, as it owns the
  // other two.
  TForm* form_;
  T_StringGrid* grid_;
  TEdit* other_;
};

}  // namespace

// ---- Editor life cycle ---------------------------------------------------------------------------

TEST_F(GridWindow, EditorOverTheFirstLineBandWritesBackEveryKeystroke) {
  // The row is made far taller than one line so that the editor's height can be told from the
  // row's: the editor must cover only the top 24 of the 60 pixels.
  grid_->SetRowHeights(2, 60);
  grid_->SetUseSecondLine(true);
  FocusGrid();
  grid_->SetRow(2);
  grid_->SetCol(2);
  Pump();
  ASSERT_TRUE(EditorVisible());
  TRect cell = grid_->CellRect(2, 2);
  EXPECT_EQ(RectText(EditorRect()), RectText(Rect(cell.left, cell.top, cell.right, cell.top + 24)));
  EXPECT_EQ(GetFocus(), EditorControl()->Handle());
  EXPECT_EQ(EditorText(), "22");
  int inputs = 0;
  grid_->OnAfterCellInput = [&](TObject*) { ++inputs; };
  // Puts the caret behind "22" and removes any selection, which the first typed character would
  // otherwise replace.
  SendMessageW(EditorControl()->Handle(), EM_SETSEL, 2, 2);
  Type("ab");
  EXPECT_EQ(grid_->Cells(2, 2), "22ab");
  EXPECT_EQ(inputs, 2);
  EXPECT_EQ(Caret(), 4) << "the live write-back keeps the caret";
  // Left takes the caret from 4 to 3, so the next character lands between "a" and "b". Writing
  // each keystroke back must not have moved the caret, or "x" would end up elsewhere.
  Key(VK_LEFT);
  Type("x");
  EXPECT_EQ(grid_->Cells(2, 2), "22axb");
  EXPECT_EQ(inputs, 3);
}

TEST_F(GridWindow, HideEditorStoresReturnsFocusTellsThenParks) {
  FocusGrid();
  grid_->SetCol(3);
  Pump();
  ASSERT_TRUE(EditorVisible());
  // Kept from before the hiding so that the same control can still be examined afterwards, both
  // inside the event and once it is parked.
  TWinControl* editor = EditorControl();
  std::vector<std::string> seen;
  // The handler records the state at the moment it is called, which fixes the order: the cell
  // already holds the new text and the grid has the focus, while the editor window is still
  // visible. Cell 3,1 held "31" before, hence equal=0.
  grid_->OnAfterCellEdit = [&](TObject*, int c, int r, const AnsiString&, bool equal) {
    seen.push_back(std::to_string(c) + "," + std::to_string(r) + " equal=" + (equal ? "1" : "0"));
    seen.push_back("cell=" + grid_->Cells(3, 1));
    seen.push_back(std::string("focus on grid=") + (GetFocus() == grid_->Handle() ? "1" : "0"));
    seen.push_back(std::string("editor visible=") + (IsWindowVisible(editor->Handle()) ? "1" : "0"));
  };
  // Text set in the window from code sends no change: the store on hiding does the work.
  SetWindowTextW(editor->Handle(), L"neu");
  grid_->HideEditor();
  Pump();
  EXPECT_EQ(seen,
            (std::vector<std::string>{"3,1 equal=0", "cell=neu", "focus on grid=1", "editor visible=1"}));
  EXPECT_FALSE(IsWindowVisible(editor->Handle()));
  // The parked editor sits left of the client area with no height, besides being hidden, and the
  // grid no longer names an edited cell.
  EXPECT_EQ(editor->Left(), -1000);
  EXPECT_EQ(editor->Height(), 0);
  EXPECT_EQ(grid_->EditedCell().X, -1);
  EXPECT_FALSE(grid_->EditorMode());
}

TEST_F(GridWindow, AGridGoingStoresNothingAndTellsNothing) {
  FocusGrid();
  grid_->SetCol(2);
  Pump();
  ASSERT_TRUE(EditorVisible());
  int events = 0;
  // Both events are counted, because a late store would show in the write event even if the edit
  // event stayed quiet.
  grid_->OnAfterCellEdit = [&](TObject*, int, int, const AnsiString&, bool) { ++events; };
  grid_->OnAfterCellWrite = [&](TObject*, int, int, const AnsiString&) { ++events; };
  // Leaves the window's text different from the cell's "21", so there is something that hiding the
  // editor in the usual way would store.
  SetWindowTextW(EditorControl()->Handle(), L"unsaved");
  // From here on grid_ dangles; the rest of the test and TearDown must not use it.
  delete grid_;
  Pump();
  EXPECT_EQ(events, 0);
}

TEST_F(GridWindow, EditorIsPlacedAgainAfterScrollingAndRowHeights) {
  // Thirty rows of 25 pixels are far more than the 220 pixels of the grid, so there is something
  // to scroll.
  grid_->SetRowCount(30);
  FocusGrid();
  grid_->SetRow(3);
  Pump();
  ASSERT_TRUE(EditorVisible());
  int top = EditorRect().top;
  grid_->SetRowHeights(1, 50);
  Pump();
  // Row 1 grew from 24 to 50 pixels, which pushes row 3 down by 26: from 75 to 101.
  EXPECT_EQ(EditorRect().top, top + 26);
  grid_->SetTopRow(2);
  Pump();
  // Row 1 now takes 50 pixels plus its line. Counted from the first position that is 26 down and
  // 51 up, so 25 above it: row 3 is at 50, below the title row and row 2.
  EXPECT_EQ(EditorRect().top, top - 25) << "row 1 of 51 pixels scrolled away";
  // The scroll bar hides the editor.
  SendMessageW(grid_->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  Pump();
  EXPECT_FALSE(EditorVisible());
  EXPECT_EQ(grid_->TopRow(), 3);
}

TEST_F(GridWindow, WritesFromCodeReachTheEditorButTheLiveWriteBackDoesNotReshowIt) {
  FocusGrid();
  grid_->SetCol(2);
  Pump();
  ASSERT_TRUE(EditorVisible());
  grid_->SetCells(2, 1, "from code");
  Pump();
  // A write to the edited cell must show in the open editor, otherwise the old text there would
  // overwrite it at the next keystroke.
  EXPECT_EQ(EditorText(), "from code");
  // Another cell written from code leaves the editor alone.
  grid_->SetCells(3, 1, "elsewhere");
  EXPECT_EQ(EditorText(), "from code");
  // Caret behind "from". The typed "z" turns the text into "fromz code" and moves the caret to 5;
  // showing the editor anew for its own write would lose that position.
  SendMessageW(EditorControl()->Handle(), EM_SETSEL, 4, 4);
  Type("z");
  EXPECT_EQ(grid_->Cells(2, 1), "fromz code");
  EXPECT_EQ(Caret(), 5) << "not shown anew: the caret stays";
}

TEST_F(GridWindow, APickListChoiceWritesBackByTheCloseUpCommand) {
  FocusGrid();
  grid_->SetCol(2);
  Pump();
  int inputs = 0;
  grid_->OnAfterCellInput = [&](TObject*) { ++inputs; };
  HWND edit = EditorControl()->Handle();
  SetWindowTextW(edit, L"gew\u00E4hlt");  // no change notice from a multi-line edit
  // Still the old text: setting the window's text alone has not reached the cell, so the command
  // that follows must do it.
  EXPECT_EQ(grid_->Cells(2, 1), "21");
  // Built like a control's notification: the code in the high word, control id 0 in the low word
  // and the sending window in lParam.
  SendMessageW(grid_->Handle(), WM_COMMAND, MAKEWPARAM(0, kCloseUpCommand), reinterpret_cast<LPARAM>(edit));
  // The window takes the umlaut as the UTF-16 unit U+00E4, while the cell holds it as the single
  // byte 0xE4, so this also checks the conversion.
  EXPECT_EQ(grid_->Cells(2, 1), "gew\xE4hlt");
  EXPECT_EQ(inputs, 1);
}

// ---- Keyboard ------------------------------------------------------------------------------------

TEST_F(GridWindow, EnterMovesLikeRightAndKeysOpenTheEditor) {
  // Editing is off at first so that the keys reach the grid itself and not a cell editor.
  grid_->SetOptions(grid_->Options() - TGridOptions{goEditing});
  FocusGrid();
  Key(VK_RETURN);
  EXPECT_EQ(grid_->Col(), 2);
  {
    KeyHeld ctrl(VK_CONTROL);
    Key(VK_RETURN);  // like Ctrl+Right: a page to the right
  }
  // From column 2 plain Right would give 3; 4 is the last of the five columns and shows that Ctrl
  // was taken into account.
  EXPECT_EQ(grid_->Col(), 4);
  grid_->SetOptions(grid_->Options() + TGridOptions{goRowSelect});
  Key(VK_RETURN);
  EXPECT_EQ(grid_->Row(), 2) << "with row selection Enter goes down";
  grid_->SetOptions(grid_->Options() - TGridOptions{goRowSelect} + TGridOptions{goEditing});
  // With editing back on the grid may already have its editor open. Hiding it and focusing the
  // grid sets up the state the following keys are about: cursor on a cell, no editor.
  grid_->HideEditor();
  FocusGrid();
  ASSERT_FALSE(grid_->EditorMode());
  // A character opens the editor with that character, once, in place of the text.
  int presses = 0;
  // Counts the character on its way through the grid's own event. The key that opens the editor is
  // passed on to it, and a second pass through the grid would make this 2.
  grid_->OnKeyPress = [&](TObject*, char& k) {
    if (k == 'q') ++presses;
  };
  // Sent to the grid's handle on purpose. Key 'Q' without Shift arrives as the character "q".
  PressKey(grid_->Handle(), 'Q');
  EXPECT_TRUE(EditorVisible());
  EXPECT_EQ(EditorText(), "q");
  EXPECT_EQ(grid_->Cells(grid_->Col(), grid_->Row()), "q");
  EXPECT_EQ(presses, 1);
  grid_->HideEditor();
  // Backspace opens it too and deletes the selected text.
  PressKey(grid_->Handle(), VK_BACK);
  EXPECT_TRUE(EditorVisible());
  EXPECT_EQ(EditorText(), "");
  grid_->HideEditor();
  // F2 puts the caret behind the text without selection.
  grid_->SetCells(grid_->Col(), grid_->Row(), "abc");
  PressKey(grid_->Handle(), VK_F2);
  ASSERT_TRUE(EditorVisible());
  EXPECT_EQ(Caret(), 3);
  // Start values that differ from the expected 3, so that the selection has to come from the edit.
  DWORD s = 9, e = 9;
  SendMessageW(EditorControl()->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&s),
               reinterpret_cast<LPARAM>(&e));
  // Equal start and end mean that nothing is selected; Caret alone reads the end and would also
  // give 3 with the whole text selected.
  EXPECT_EQ(s, e);
}

TEST_F(GridWindow, TheWheelMovesTheCursorAndShowsTheEditorAgain) {
  FocusGrid();
  grid_->SetCol(2);
  Pump();
  POINT p{10, 10};
  ClientToScreen(grid_->Handle(), &p);
  // Wheel messages carry screen coordinates, hence the conversion above. The negative delta is cut
  // to a 16-bit word, from which the receiver reads the signed value again. The first turn goes to
  // the editor, the second to the grid, and both must move the row.
  SendMessageW(EditorControl()->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
               MAKELPARAM(p.x, p.y));
  Pump();
  EXPECT_EQ(grid_->Row(), 2);
  EXPECT_TRUE(EditorVisible());
  EXPECT_EQ(EditorText(), "22");
  SendMessageW(grid_->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(p.x, p.y));
  Pump();
  EXPECT_EQ(grid_->Row(), 1);
}

TEST_F(GridWindow, CaretBoundariesDecideWhetherTheGridMoves) {
  // One key pressed at a chosen caret position in cell 2,2, whose text "22" has the boundaries 0
  // and 2. Away from a boundary the key belongs to the editor; at it the grid cursor moves.
  struct Case {
    const char* name;
    int caret;  // -1: at the end
    WORD vk;
    bool ctrl;
    int col, row;    // grid cursor after the key
    int caretAfter;  // -1: not checked (another cell's editor)
  };
  const std::vector<Case> cases = {
      {"Left inside moves the caret", 1, VK_LEFT, false, 2, 2, 0},
      {"Left at the start moves the grid", 0, VK_LEFT, false, 1, 2, -1},
      {"Home at the start moves the grid", 0, VK_HOME, false, 1, 2, -1},
      {"Home inside moves the caret", 2, VK_HOME, false, 2, 2, 0},
      {"Right inside moves the caret", 0, VK_RIGHT, false, 2, 2, 1},
      {"Right at the end moves the grid", -1, VK_RIGHT, false, 3, 2, -1},
      {"End at the end moves the grid", -1, VK_END, false, 4, 2, -1},
      {"Ctrl+Home puts the caret first", 1, VK_HOME, true, 2, 2, 0},
      {"Ctrl+End puts the caret last", 0, VK_END, true, 2, 2, 2},
      {"Tab goes to the grid", 1, VK_TAB, false, 3, 2, -1},
      {"Enter goes to the grid", 1, VK_RETURN, false, 3, 2, -1},
      {"Up goes to the grid", 1, VK_UP, false, 2, 1, -1},
      {"Down goes to the grid", 1, VK_DOWN, false, 2, 3, -1},
  };
  // Without goTabs the grid does not use Tab to step through its cells, and the Tab case could not
  // pass.
  grid_->SetOptions(grid_->Options() + TGridOptions{goTabs});
  FocusGrid();
  for (const Case& c : cases) {
    // Every case starts again from cell 2,2, as the one before may have left the cursor elsewhere.
    grid_->MoveCursor(2, 2, glFirst, true, true);
    grid_->ShowEditor();
    Pump();
    ASSERT_TRUE(EditorVisible()) << c.name;
    HWND edit = EditorControl()->Handle();
    // For -1 the text length is used, so here the caret goes to 2.
    int caret = c.caret < 0 ? GetWindowTextLengthW(edit) : c.caret;
    SendMessageW(edit, EM_SETSEL, caret, caret);
    if (c.ctrl) {
      KeyHeld ctrl(VK_CONTROL);
      PressKey(edit, c.vk);
    } else {
      PressKey(edit, c.vk);
    }
    // Column and row are joined into one string, so a failure shows the whole cursor position
    // together with the case's name.
    EXPECT_EQ(std::to_string(grid_->Col()) + "," + std::to_string(grid_->Row()),
              std::to_string(c.col) + "," + std::to_string(c.row))
        << c.name;
    if (c.caretAfter >= 0) {
      // Checked only where the key stays within the cell. After a move, Caret would read the
      // editor of another cell.
      EXPECT_EQ(Caret(), c.caretAfter) << c.name;
    }
    EXPECT_TRUE(EditorVisible()) << c.name;
    EXPECT_EQ(grid_->Cells(2, 2), "22") << c.name << ": no key reached the text";
  }
}

namespace {

// A grid that may refuse changes of its cells.
struct RefusingGrid : public T_StringGrid {
  using T_StringGrid::T_StringGrid;
  // Set afresh for each case by the test, so one grid serves both the refusing and the permitting
  // cases.
  bool refuse = true;

 protected:
  bool CanEditModify() override { return !refuse; }
};

}  // namespace

// Uses its own form in place of the fixture, because the grid must be of the derived class for its
// override to be called.
TEST(GridRefusingChanges, DeleteIsDroppedAndCtrlDeleteGoesToTheGrid) {
  TForm* form = NewForm<TForm>(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(20, 20, 400, 200);
  auto* grid = new RefusingGrid(form);
  grid->SetParent(form);
  grid->SetBounds(0, 0, 380, 150);
  grid->SetOptions(grid->Options() + TGridOptions{goEditing});
  grid->SetCells(2, 1, "ab");
  form->Show();
  Pump();
  grid->SetFocus();
  grid->SetCol(2);
  Pump();
  ASSERT_TRUE(grid->Editor());
  HWND edit = grid->Editor()->Control()->Handle();
  struct Case {
    bool refuse, ctrl;
    const char* after;
  };
  // The cases share one cell and its text is not reset, so the case that really deletes has to be
  // last. With the caret at 0, refused Delete and Ctrl+Delete leave "ab"; plain permitted Delete
  // removes the "a" and leaves "b".
  for (const Case& c : std::vector<Case>{{true, false, "ab"}, {false, true, "ab"}, {false, false, "b"}}) {
    grid->refuse = c.refuse;
    SendMessageW(edit, EM_SETSEL, 0, 0);
    if (c.ctrl) {
      KeyHeld ctrl(VK_CONTROL);
      PressKey(edit, VK_DELETE);
    } else {
      PressKey(edit, VK_DELETE);
    }
    EXPECT_EQ(grid->Cells(2, 1), c.after) << c.refuse << c.ctrl;
  }
  delete form;
  Pump();
}

// ---- Second-line mode ----

TEST_F(GridWindow, SecondLineByClickAndItsWaysOut) {
  grid_->SetUseSecondLine(true);
  // A default height of 17 sets the border between the lines. The click at 20 pixels lies beyond
  // it yet inside the row of 30, so it belongs to the second line.
  grid_->SetDefaultRowHeight(17);
  grid_->SetRowHeights(2, 30);
  FocusGrid();
  TRect cell = grid_->CellRect(2, 2);
  // More than DefaultRowHeight below the top: the second line, the row grows to two lines.
  Mouse(WM_LBUTTONDOWN, cell.left + 5, cell.top + 20, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, cell.left + 5, cell.top + 20, 0);
  // Two lines of the default height: 2 * 17 = 34, up from 30.
  EXPECT_EQ(grid_->RowHeights(2), 34);
  EXPECT_TRUE(grid_->SecondLineMode());
  ASSERT_TRUE(EditorVisible());
  EXPECT_TRUE(grid_->Editor()->IsSecondLineEditor());
  TRect line;
  grid_->SecondLineRect(2, true, line);
  EXPECT_EQ(RectText(EditorRect()), RectText(line));
  // The second line starts after the 17 pixels of the first and one more pixel. The cell's top,
  // read before the click, still holds because only the row's height changed.
  EXPECT_EQ(line.top, cell.top + 18);
  Type("ab");
  // Column -2 addresses the second-line text of a row.
  EXPECT_EQ(grid_->GetCell(-2, 2), "ab");
  // Esc leaves and gives back the text the line opened with: empty, so the row is single again.
  Key(VK_ESCAPE);
  EXPECT_FALSE(grid_->SecondLineMode());
  EXPECT_EQ(grid_->Col(), 2);
  EXPECT_EQ(grid_->GetCell(-2, 2), "");
  // The row falls back to the default 17, not to the 30 it was given before the click.
  EXPECT_EQ(grid_->RowHeights(2), 17);
  EXPECT_FALSE(grid_->Editor()->IsSecondLineEditor());
}

TEST_F(GridWindow, ASecondLineOpensWithTheCaretAtTheStartAndEscGivesItsTextBack) {
  grid_->SetUseSecondLine(true);
  const std::string text = "Langtext der Position\r\nmit einer zweiten Zeile";
  // SendKey, used below, names no window, so its keys go wherever the keyboard input goes; the
  // form has to be in front to receive them.
  SetForegroundWindow(form_->Handle());
  FocusGrid();
  grid_->SetRow(2);
  grid_->SetCol(3);
  Pump();
  struct Case {
    const char* name;
    WORD leave;
    std::string after;
  };
  const std::vector<Case> cases = {{"F8 keeps what was typed", VK_F8, "x" + text},
                                   {"Esc gives back the opening text", VK_ESCAPE, text}};
  for (const Case& c : cases) {
    // Resets the text for each case, since the first one leaves an "x" in front of it.
    grid_->SetCell(-2, 2, text);
    Pump();
    ASSERT_TRUE(EditorVisible()) << c.name;
    vcltest::SendKey(VK_F8);
    Pump();
    ASSERT_TRUE(grid_->SecondLineMode()) << c.name;
    // Neither value is a plausible result, so a query that wrote nothing could not pass as caret
    // 0.
    DWORD start = 99, end = 99;
    SendMessageW(EditorControl()->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u) << c.name;
    EXPECT_EQ(end, 0u) << c.name << ": nothing selected";
    vcltest::SendKey('X');
    Pump();
    // If the text had been selected on opening, the one key would have replaced all of it, leaving
    // just "x".
    EXPECT_EQ(grid_->GetCell(-2, 2), "x" + text) << c.name << ": one key adds, replaces nothing";
    vcltest::SendKey(c.leave);
    Pump();
    EXPECT_FALSE(grid_->SecondLineMode()) << c.name;
    EXPECT_EQ(grid_->GetCell(-2, 2), c.after) << c.name;
    EXPECT_GT(grid_->RowHeights(2), 24) << c.name << ": a row with a second line keeps it";
  }
}

TEST_F(GridWindow, SecondLineByF4AndF8AndLeftOnEmptyText) {
  grid_->SetUseSecondLine(true);
  FocusGrid();
  grid_->SetCol(3);
  Pump();
  struct Case {
    const char* name;
    WORD enter, leave;
  };
  const std::vector<Case> cases = {{"F8 then F8", VK_F8, VK_F8},
                                   {"F4 then Esc", VK_F4, VK_ESCAPE},
                                   {"F8 then Backspace on empty", VK_F8, VK_BACK},
                                   {"F4 then Delete on empty", VK_F4, VK_DELETE}};
  int longTextEdits = 0;
  // Only counts the calls. F4 starts two of the four cases and F8 the other two, which gives the 2
  // expected after the loop.
  grid_->OnLongTextEdit = [&](T_CustomGrid*, TLongTextObject2*) { ++longTextEdits; };
  for (const Case& c : cases) {
    // Each case relies on the one before having returned to the open editor of column 3 in row 1;
    // the grid is not set up again between them.
    ASSERT_TRUE(EditorVisible()) << c.name;
    Key(c.enter);
    EXPECT_TRUE(grid_->SecondLineMode()) << c.name;
    // Clearly more than one line. The exact height is left open here, unlike in the click test.
    EXPECT_GT(grid_->RowHeights(1), 24 + 5) << c.name;
    ASSERT_TRUE(EditorVisible()) << c.name;
    EXPECT_TRUE(grid_->Editor()->IsSecondLineEditor()) << c.name;
    Key(c.leave);
    EXPECT_FALSE(grid_->SecondLineMode()) << c.name;
    EXPECT_EQ(grid_->RowHeights(1), 24) << c.name << ": empty text gives the row back";
    EXPECT_EQ(grid_->Col(), 3) << c.name;
    EXPECT_TRUE(EditorVisible()) << c.name;
  }
  EXPECT_EQ(longTextEdits, 2) << "F4 also opens the long-text editor";
  // The wheel pages the memo.
  grid_->SetCell(-2, 1, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9");
  Key(VK_F8);
  ASSERT_TRUE(grid_->SecondLineMode());
  HWND memo = EditorControl()->Handle();
  // Caret and view go to the top first, so the starting line is known to be 0 and every later
  // value is a result of the wheel.
  SendMessageW(memo, EM_SETSEL, 0, 0);
  SendMessageW(memo, EM_SCROLLCARET, 0, 0);
  ASSERT_EQ(SendMessageW(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  POINT p{5, 5};
  ClientToScreen(memo, &p);
  // Turns the wheel over the memo by the given amount and returns the index of the first line then
  // visible.
  auto wheel = [&](int delta) {
    SendMessageW(memo, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), MAKELPARAM(p.x, p.y));
    Pump();
    return SendMessageW(memo, EM_GETFIRSTVISIBLELINE, 0, 0);
  };
  LRESULT down = wheel(-WHEEL_DELTA);  // towards the user
  EXPECT_GT(down, 0);
  // Turning back must bring the view up again; how many lines a notch covers is not assumed.
  EXPECT_LT(wheel(WHEEL_DELTA), down);
  // The same messages over a first-line editor move the grid's row, as the wheel test above shows.
  EXPECT_EQ(grid_->Row(), 1) << "the memo keeps the wheel";
  // Leaves the mode with F8 before clearing, so that the empty text is not yet a reason to leave
  // and the next F8 opens a line without text.
  Key(VK_F8);
  grid_->SetCell(-2, 1, "");
  // Text that becomes empty ends the mode as well.
  Key(VK_F8);
  Type("x");
  EXPECT_EQ(grid_->GetCell(-2, 1), "x");
  // Backspace removes the last character here, whereas in the table above it was pressed on text
  // that was already empty. Both end the mode.
  Key(VK_BACK);
  EXPECT_FALSE(grid_->SecondLineMode());
  EXPECT_EQ(grid_->GetCell(-2, 1), "");
}

// ---- Mouse ---------------------------------------------------------------------------------------

TEST_F(GridWindow, ClicksMoveTheCursorOnlyWithEditing) {
  FocusGrid();
  int clicks = 0;
  grid_->OnClick = [&](TObject*) { ++clicks; };
  TRect cell = grid_->CellRect(3, 4);
  Mouse(WM_LBUTTONDOWN, cell.left + 5, cell.top + 5, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, cell.left + 5, cell.top + 5, 0);
  EXPECT_EQ(grid_->Col(), 3);
  EXPECT_EQ(grid_->Row(), 4);
  EXPECT_TRUE(EditorVisible());
  EXPECT_EQ(clicks, 1);
  // The same kind of click with editing off must leave the cursor at column 3, row 4.
  grid_->SetOptions(grid_->Options() - TGridOptions{goEditing});
  cell = grid_->CellRect(1, 2);
  Mouse(WM_LBUTTONDOWN, cell.left + 5, cell.top + 5, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, cell.left + 5, cell.top + 5, 0);
  EXPECT_EQ(grid_->Col(), 3);
  EXPECT_EQ(grid_->Row(), 4);
  EXPECT_FALSE(EditorVisible());
}

TEST_F(GridWindow, SizingRowsIsClampedAndWideningAColumnRefitsOrIsRefused) {
  grid_->SetOptions(grid_->Options() + TGridOptions{goRowSizing, goColSizing});
  FocusGrid();
  // Row 1's bottom line in the fixed column, dragged far down: at most 300.
  TRect row1 = grid_->CellRect(0, 1);
  // The press is on the line just under row 1, in the fixed column. Growing by the full 400 would
  // give 424, so 300 shows the limit.
  Drag(10, row1.bottom, 10, row1.bottom + 400);
  EXPECT_EQ(grid_->RowHeights(1), 300);
  grid_->SetRowHeights(1, 24);
  // Column 2 widened by 20: the columns after it share what is left of the client width.
  TRect col2 = grid_->CellRect(2, 0);
  int client = grid_->ClientWidth();
  Drag(col2.right, 5, col2.right + 20, 5);
  EXPECT_EQ(grid_->ColWidths(2), 84);
  int total = 0;
  // Each column counts with its 1-pixel line. In a client area 400 wide, columns 0 to 2 take 65 +
  // 65 + 85 = 215, which leaves 185 for the last two with their lines.
  for (int c = 0; c < grid_->ColCount(); ++c) total += grid_->ColWidths(c) + 1;
  EXPECT_EQ(total, client);
  // Columns after it averaging 12 pixels: refused.
  grid_->SetColWidths(3, 12);
  // Two columns of 12 have nothing to give up, so the attempt to widen column 2 by 30 must leave
  // it at 84.
  grid_->SetColWidths(4, 12);
  col2 = grid_->CellRect(2, 0);
  Drag(col2.right, 5, col2.right + 30, 5);
  EXPECT_EQ(grid_->ColWidths(2), 84);
  // Narrowing is always taken.
  Drag(col2.right, 5, col2.right - 30, 5);
  // 84 - 30 = 54. The rectangle read before the refused drag is still right, because that drag
  // changed nothing.
  EXPECT_EQ(grid_->ColWidths(2), 54);
}

TEST_F(GridWindow, RowsAndColumnsAreDraggedAndDropped) {
  grid_->SetOptions(grid_->Options() + TGridOptions{goRowMoving, goColMoving});
  FocusGrid();
  // Puts the cursor on the row about to be dragged, so that the test can see it travel along.
  grid_->MoveCursor(2, 2, glFirst, true, true);
  TRect r2 = grid_->CellRect(0, 2), r4 = grid_->CellRect(0, 4);
  // The steps are sent one by one instead of through Drag, because the state between press and
  // release is what is checked.
  Mouse(WM_LBUTTONDOWN, 10, r2.top + 5, MK_LBUTTON);
  EXPECT_EQ(grid_->DragState(), gdRow);
  Mouse(WM_MOUSEMOVE, 10, r4.top + 5, MK_LBUTTON);
  EXPECT_EQ(grid_->DropIndex(), 4);
  EXPECT_TRUE(grid_->DropArrowsShown());
  Mouse(WM_LBUTTONUP, 10, r4.top + 5, 0);
  EXPECT_EQ(grid_->DragState(), gdNone);
  EXPECT_FALSE(grid_->DropArrowsShown());
  // Row 2 is taken out and put in at 4, and the rows between close up: 2, 3, 4 become 3, 4, 2. So
  // row 2 now shows the old row 3, "13".
  EXPECT_EQ(grid_->Cells(1, 4), "12");
  EXPECT_EQ(grid_->Cells(1, 2), "13");
  EXPECT_EQ(grid_->Row(), 4) << "the cursor stays on its row";
  EXPECT_EQ(GetFocus(), grid_->Handle());
  // A column along the title row.
  TRect c1 = grid_->CellRect(1, 0), c3 = grid_->CellRect(3, 0);
  Drag(c1.left + 5, 5, c3.left + 5, 5);
  // Column 1 goes to place 3 and columns 2 and 3 move one to the left, so place 1 shows the title
  // "20".
  EXPECT_EQ(grid_->Cells(3, 0), "10");
  EXPECT_EQ(grid_->Cells(1, 0), "20");
}

TEST_F(GridWindow, ADraggedColumnScrollsAtTheEdgesAndNeedsTheTitleRow) {
  grid_->SetColCount(12);
  // Columns from 5 on have no text from SetUp, so this title alone tells where the dragged column
  // ends up.
  grid_->SetCells(5, 0, "marker");
  grid_->SetOptions(grid_->Options() + TGridOptions{goColMoving});
  FocusGrid();
  // Scrolled away from the start so that the drag has room to scroll left, with column 5 still in
  // view as the one to pick up.
  grid_->SetLeftCol(4);
  ASSERT_EQ(grid_->LeftCol(), 4);
  TRect c5 = grid_->CellRect(5, 0);
  Mouse(WM_LBUTTONDOWN, c5.left + 5, 5, MK_LBUTTON);
  ASSERT_EQ(grid_->DragState(), gdColumn);
  Mouse(WM_MOUSEMOVE, 10, 5, MK_LBUTTON);  // over the fixed column: one to the left
  EXPECT_EQ(grid_->LeftCol(), 3);
  // Over the fixed column the drop position is the first column after it, even though the view has
  // scrolled by just one column.
  EXPECT_EQ(grid_->DropIndex(), 1);
  Mouse(WM_MOUSEMOVE, c5.left + 5, 100, MK_LBUTTON);  // below the title row: no drop position
  EXPECT_EQ(grid_->DropIndex(), -1);
  EXPECT_FALSE(grid_->DropArrowsShown());
  Mouse(WM_MOUSEMOVE, grid_->ClientWidth() - 2, -5, MK_LBUTTON);  // right edge, just above
  EXPECT_EQ(grid_->LeftCol(), 4);
  EXPECT_GE(grid_->DropIndex(), 4);
  PressKey(grid_->Handle(), VK_ESCAPE);
  // The release after Esc comes at a place where a drag still running would drop the column; it
  // must do nothing.
  Mouse(WM_LBUTTONUP, 10, 5, 0);
  EXPECT_EQ(grid_->Cells(5, 0), "marker") << "Esc ended the drag without moving";
}

TEST_F(GridWindow, ADragEndsWithoutMovingOnEscAndOnFocusLoss) {
  grid_->SetOptions(grid_->Options() + TGridOptions{goRowMoving});
  FocusGrid();
  TRect r2 = grid_->CellRect(0, 2), r4 = grid_->CellRect(0, 4);
  Mouse(WM_LBUTTONDOWN, 10, r2.top + 5, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 10, r4.top + 5, MK_LBUTTON);
  ASSERT_EQ(grid_->DragState(), gdRow);
  PressKey(grid_->Handle(), VK_ESCAPE);
  EXPECT_EQ(grid_->DragState(), gdNone);
  EXPECT_FALSE(grid_->DropArrowsShown());
  Mouse(WM_LBUTTONUP, 10, r4.top + 5, 0);
  EXPECT_EQ(grid_->Cells(1, 2), "12");
  // A second drag from the same rectangles. They still fit because the first drag moved no row.
  Mouse(WM_LBUTTONDOWN, 10, r2.top + 5, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 10, r4.top + 5, MK_LBUTTON);
  ASSERT_EQ(grid_->DragState(), gdRow);
  // Takes the focus away in the middle of the drag. The button is released later, and that must
  // not finish the move.
  other_->SetFocus();
  Pump();
  EXPECT_EQ(grid_->DragState(), gdNone);
  Mouse(WM_LBUTTONUP, 10, r4.top + 5, 0);
  EXPECT_EQ(grid_->Cells(1, 2), "12");
}

// ---- Hooks nothing in the system sets ------------------------------------------------------------

TEST_F(GridWindow, RowChangeQueryAndNotification) {
  std::vector<std::string> told;
  // Returning false refuses the change. Only the step from row 1 to 2 is refused, so the same grid
  // shows a refusal and, with 1 to 3, a change that goes through.
  grid_->OnRowChangeQuery = [&](TObject*, int from, int to) { return !(from == 1 && to == 2); };
  grid_->OnRowChanged = [&](TObject*, int from, int to) {
    told.push_back(std::to_string(from) + ">" + std::to_string(to));
  };
  FocusGrid();
  grid_->SetRow(2);
  EXPECT_EQ(grid_->Row(), 1);
  grid_->SetRow(3);
  EXPECT_EQ(grid_->Row(), 3);
  // The refused attempt must leave no entry: the notification is for changes that took place.
  EXPECT_EQ(told, std::vector<std::string>{"1>3"});
}

TEST_F(GridWindow, EditorHooksAndSwitches) {
  grid_->SetUseSecondLine(true);
  FocusGrid();
  grid_->SetCol(2);
  Pump();
  int dbl = 0, f2 = 0;
  grid_->OnEditorDblClick = [&](TInplaceGridEditor*) { ++dbl; };
  grid_->OnSecondEditF2 = [&](TInplaceGridEditor* e, TShiftState) {
    if (e->IsSecondLineEditor()) ++f2;
  };
  HWND edit = EditorControl()->Handle();
  PostMessageW(edit, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
  // Completes the double click, so the edit does not stay in the state of a pressed button for the
  // keys that follow.
  PostMessageW(edit, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  Pump();
  EXPECT_EQ(dbl, 1);
  // F2 is counted only if the editor passed to the event is a second-line one, so the mode has to
  // be entered first.
  Key(VK_F8);
  Key(VK_F2);
  EXPECT_EQ(f2, 1);
  // The long-text dialog class, when no event is set, opens from F4 of a writable editor.
  int dialogs = 0;
  grid_->LongTextDialogClass = [&](T_CustomGrid*, TLongTextObject2* lt, int row, bool locked) {
    if (lt && row == 1 && !locked) ++dialogs;
  };
  // OnLongTextEdit is not set in this test, which leaves the dialog class to answer F4. The
  // handler also checks that it gets the row's object, row 1 and no lock.
  Key(VK_F4);
  EXPECT_EQ(dialogs, 1);
  grid_->SetSecondReadOnly(true);
  // Hiding and showing again between the switch and the next F4 means the key meets an editor
  // opened after the change.
  grid_->HideEditor();
  grid_->ShowEditor();
  Key(VK_F4);
  EXPECT_EQ(dialogs, 1) << "a read-only second line opens no long-text editor";
}

namespace {

// The editor's menu rule, seen from inside.
struct MenuProbe : public TInplaceTextEdit {
  using TInplaceTextEdit::TInplaceTextEdit;
  // Makes the inherited rule callable from a test, without opening a menu.
  bool Allowed() { return ContextMenuAllowed(); }
};

// A painter that claims 30 pixels at the start of every second line with content.
struct BoxPainter : public TLongTextPainter {
  // Counts the paint calls, so the test can tell that the grid uses this painter at all.
  int cells = 0;
  void PaintCell(TCanvas* c, const TRect& r, int, TLongTextObject2*) override {
    ++cells;
    c->Brush()->SetColor(clYellow);
    c->FillRect(Rect(r.left, r.top, r.left + 30, r.top + 10));
  }
  void PaintEditor(TCanvas*, const TRect&, int, TLongTextObject2*) override {}
  // Height and Indent describe the same 30 x 10 box that PaintCell fills. The hover test derives
  // its expected area from them, so all three must agree.
  int Height(TLongTextObject2*) override { return 10; }
  int Indent(TLongTextObject2*) override { return 30; }
};

struct ContentData : public TCustomL2Data {
  using TCustomL2Data::TCustomL2Data;
  // Reports content for every row regardless of its data, so that the painter has something to be
  // called for.
  bool HasContent() override { return true; }
};

}  // namespace

TEST_F(GridWindow, ContextMenuOnlyWithCtrlUnlessSwitchedOn) {
  MenuProbe probe(nullptr, grid_);
  EXPECT_FALSE(probe.Allowed());
  {
    KeyHeld ctrl(VK_CONTROL);
    EXPECT_TRUE(probe.Allowed());
  }
  grid_->AlwaysEditorMenu = true;
  EXPECT_TRUE(probe.Allowed());
}

TEST_F(GridWindow, PainterAreaGivesHoverAndOpensTheLongTextEditor) {
  // Set before the second-line text is stored below, so the row's data can be made from this
  // class.
  grid_->L2DataClass = [](TComponent* o) { return std::make_unique<ContentData>(o); };
  auto painter = std::make_unique<BoxPainter>();
  // The grid takes over the painter, so this plain pointer serves only to read the counter while
  // the grid holds it.
  BoxPainter* p = painter.get();
  grid_->SetLongTextPainter(std::move(painter));
  grid_->SetUseSecondLine(true);
  grid_->SetRowHeights(2, 48);
  grid_->SetCell(-2, 2, "long");
  grid_->Repaint();
  Pump();
  EXPECT_GT(p->cells, 0);
  int hovers = 0;
  TRect hoverArea{};
  grid_->HoverClass = [&](T_CustomGrid*, const TRect& area,
                          TLongTextObject2* lt) -> std::unique_ptr<TObject> {
    if (lt) ++hovers;
    hoverArea = area;
    // The test needs no real hover window; any object will do as the result.
    return std::make_unique<TObject>();
  };
  TRect line;
  grid_->SecondLineRect(2, false, line);
  SendMessageW(grid_->Handle(), WM_MOUSEHOVER, 0, MAKELPARAM(line.left + 5, line.top + 3));
  EXPECT_EQ(hovers, 1);
  TPoint origin = grid_->ClientToScreen(Point(line.left + 1, line.top));
  // The handler gets the area in screen coordinates, starting one pixel right of the line's left
  // edge. The hover point, 5 right and 3 down, lies inside the 30 x 10 area; the next one, 50 to
  // the right, does not.
  EXPECT_EQ(RectText(hoverArea), RectText(Rect(origin.x, origin.y, origin.x + 30, origin.y + 10)));
  SendMessageW(grid_->Handle(), WM_MOUSEHOVER, 0, MAKELPARAM(line.left + 50, line.top + 3));
  EXPECT_EQ(hovers, 1) << "outside the painter's area";
  // In the second-line editor the same area opens the long-text editor and hovers too.
  int edits = 0;
  grid_->OnLongTextEdit = [&](T_CustomGrid*, TLongTextObject2* lt) {
    // Compares the object itself, so the event must bring row 2's own data and not a copy.
    if (lt == grid_->RowLongText(2)) ++edits;
  };
  grid_->SetOptions(grid_->Options() + TGridOptions{goEditing});
  FocusGrid();
  grid_->SetRow(2);
  Key(VK_F8);
  ASSERT_TRUE(grid_->SecondLineMode());
  HWND memo = EditorControl()->Handle();
  // The point is now in the memo's client coordinates, where the painter's area begins at the
  // memo's own corner.
  SendMessageW(memo, WM_MOUSEHOVER, 0, MAKELPARAM(5, 3));
  EXPECT_EQ(hovers, 2);
  PostMessageW(memo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 3));
  PostMessageW(memo, WM_LBUTTONUP, 0, MAKELPARAM(5, 3));
  Pump();
  EXPECT_EQ(edits, 1);
}

// ---- Picture -------------------------------------------------------------------------------------

TEST_F(GridWindow, LooksAsItShouldWithASecondLineAndAnOpenEditor) {
  grid_->SetUseSecondLine(true);
  grid_->SetRowHeights(2, 48);
  grid_->SetCell(-2, 2, "Zweite Zeile mit Langtext");
  grid_->SetCells(1, 0, "Titel");
  FocusGrid();
  // The editor is opened on row 3, so the second line in row 2 is shown as painted by the grid and
  // not covered by the editor.
  grid_->SetRow(3);
  grid_->SetCol(2);
  Pump();
  ASSERT_TRUE(EditorVisible());
  grid_->Repaint();
  Pump();
  auto shot = vcltest::PaintToBitmap(form_);
  // The picture shows the whole form, including the cell texts, sizes and second control from
  // SetUp. A change there alters the picture, and the reference must then be made again.
  EXPECT_TRUE(vcltest::MatchesReference(*shot, "grids/string_grid_second_line.bmp"));
}

}  // namespace _sgrids
