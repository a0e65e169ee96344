// The grid's editors of the I edit family with real windows and messages: the keys each hands
// to the grid, characters reaching the text once, the pick list's selection by a contained
// letter, its open list keeping its keys, and the buttons that act only while unlocked.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "grids/_sgrids.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"

namespace _sgrids {
using vcltest::KeyHeld;
using vcltest::PressKey;
using vcltest::Pump;

namespace {

// A string grid of seven columns whose columns 2 to 5 are served by the choice, ellipsis,
// pick-list and number editors.
class EditorGrid : public T_StringGrid {
 public:
  using T_StringGrid::T_StringGrid;
  // Columns without an entry, such as 1 and 6, keep the editor the base class chooses. The tests
  // read the map too, to know which editor a column must come back to.
  std::map<int, TInplaceEditorKind> kinds{{2, iekChoice}, {3, iekGrid}, {4, iekCombo}, {5, iekFloat}};

 protected:
  // The base class decides first whether an editor is shown at all. The override only exchanges
  // the editor of a shown first line, so the second line keeps the editor the base gave it.
  void ChooseInplaceEditor(bool second, TInplaceGridEditor*& editor, bool& show) override {
    T_StringGrid::ChooseInplaceEditor(second, editor, show);
    auto it = kinds.find(Col());
    if (show && !second && it != kinds.end()) editor = InplaceEditor(it->second);
  }
};

// Each test gets its own form and grid. The editors belong to the grid and are fetched by kind, so
// a test can set one up before the cursor ever reaches its column.
class IEditorWindow : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(20, 20, 500, 300);
    grid_ = new EditorGrid(form_);
    grid_->SetBorderStyle(bsNone);
    grid_->SetParent(form_);
    grid_->SetBounds(0, 0, 480, 200);
    grid_->SetDefaultColWidth(60);
    grid_->SetColCount(7);
    grid_->SetOptions(grid_->Options() + TGridOptions{goEditing});
    // Row 0 and column 0 are left out as title cells. "ab" has a caret position inside it, 1,
    // between the start 0 and the end 2; column 5 gets a number text for its number editor.
    for (int r = 1; r < grid_->RowCount(); ++r)
      for (int c = 1; c < grid_->ColCount(); ++c) grid_->SetCells(c, r, c == 5 ? "12,00" : "ab");
    form_->Show();
    Pump();
    // Five items, 0 to 4: the doubled line break at the end makes the last one empty, and that is
    // the item Space picks.
    Combo()->Items()->SetText("Alpha\r\nkilo\r\nBank\r\nMark\r\n\r\n");
    Ellipsis()->SetButtonExist(true);
    Number()->DataType()->SetKind(UEditTools::deCurrency);
    // Key() sends to the window that has the focus, so the grid must have it before a test begins.
    grid_->SetFocus();
    Pump();
  }
  // The form owns the grid, so deleting it takes the grid and its editors along. The pump
  // afterwards clears messages still waiting, before the next test makes its windows.
  void TearDown() override {
    delete form_;
    Pump();
  }
  // The cast gives null when the grid made an editor of another class for this kind. The three
  // getters below work the same way.
  TI_InplaceComboEdit* Combo() { return dynamic_cast<TI_InplaceComboEdit*>(grid_->InplaceEditor(iekCombo)); }
  TI_InplaceGridEdit* Ellipsis() { return dynamic_cast<TI_InplaceGridEdit*>(grid_->InplaceEditor(iekGrid)); }
  TI_InplaceFloatEdit* Number() { return dynamic_cast<TI_InplaceFloatEdit*>(grid_->InplaceEditor(iekFloat)); }
  TI_InplaceChoiceEdit* Choice() {
    return dynamic_cast<TI_InplaceChoiceEdit*>(grid_->InplaceEditor(iekChoice));
  }
  // Asked anew at each use, because another cell can mean another editor and so another window.
  HWND Edit() { return grid_->Editor() ? grid_->Editor()->Control()->Handle() : nullptr; }
  // "(none)" keeps a missing editor apart from an empty text, which is a valid result after the
  // blank item is picked.
  std::string Text() { return grid_->Editor() ? grid_->Editor()->EditorText() : "(none)"; }
  // MoveCursor alone does not promise an open editor, so ShowEditor follows. The pump lets the
  // messages of both run before the test looks at the result.
  void Go(int col, int row = 1) {
    grid_->MoveCursor(col, row, glFirst, true, true);
    grid_->ShowEditor();
    Pump();
  }
  // The key goes to the focused window and not to Edit(), so an open list, a calculator or the
  // grid itself gets it whenever it holds the focus.
  void Key(WORD vk) {
    PressKey(GetFocus(), vk);
    Pump();
  }
  // EM_GETSEL gives both ends of the selection. With nothing selected they are equal, and the end
  // is the caret's position.
  int Caret() {
    DWORD s = 0, e = 0;
    SendMessageW(Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    return static_cast<int>(e);
  }
  std::string Where() { return std::to_string(grid_->Col()) + "," + std::to_string(grid_->Row()); }
  // A click on the editor's button, as the mouse gives it.
  void ClickButton() {
    // The point lies 4 pixels from the right edge at half height, in client coordinates, so it
    // meets a button at the right end of the editor.
    TWinControl* c = grid_->Editor()->Control();
    vcltest::Click(c->Handle(), c->ClientWidth() - 4, c->ClientHeight() / 2);
    Pump();
  }

  TForm* form_;
  EditorGrid* grid_;
};

}  // namespace

TEST_F(IEditorWindow, TheGridMadeItsEditorsOfTheIFamily) {
  EXPECT_EQ(grid_->InplaceEditor(iekSecond)->Control()->ClassName(), "TI_InplaceSecondEdit");
  const std::map<TInplaceEditorKind, std::string> names{{iekChoice, "TI_InplaceChoiceEdit"},
                                                        {iekGrid, "TI_InplaceGridEdit"},
                                                        {iekCombo, "TI_InplaceComboEdit"},
                                                        {iekFloat, "TI_InplaceFloatEdit"}};
  for (const auto& [kind, name] : names) {
    TWinControl* c = grid_->InplaceEditor(kind)->Control();
    EXPECT_EQ(c->ClassName(), name);
    EXPECT_EQ(c->Owner(), grid_) << name;
    EXPECT_EQ(c->Parent(), grid_) << name;
    // All four kinds share this base class, so a single cast is enough to reach the draw style.
    // ASSERT stops the test on null, before the pointer is used.
    auto* choice = dynamic_cast<TI_CustomChoiceEdit*>(c);
    ASSERT_NE(choice, nullptr) << name;
    EXPECT_EQ(choice->DrawStyle(), fsNone) << name;
  }
}

TEST_F(IEditorWindow, CaretKeysMoveTheCaretInsideAndTheGridAtTheEnds) {
  constexpr int kEnd = 99;  // behind the text
  struct Case {
    const char* name;
    int caret;
    WORD vk;
    bool ctrl;
    int colStep;     // the grid's column after the key, relative (9: the first column)
    int caretAfter;  // -1: another cell's editor
  };
  // For column 3 in row 2, Left at the start must give "2,2", Right at the end "4,2" and Home at
  // the start "1,2". The cases that stay inside keep "3,2" and are judged by the caret as well.
  const std::vector<Case> cases = {
      {"Ctrl+Home puts the caret first", 1, VK_HOME, true, 0, 0},
      {"Ctrl+End puts the caret last", 0, VK_END, true, 0, kEnd},
      {"Left inside moves the caret", 1, VK_LEFT, false, 0, 0},
      {"Left at the start moves the grid", 0, VK_LEFT, false, -1, -1},
      {"Right inside moves the caret", 1, VK_RIGHT, false, 0, 2},
      {"Right at the end moves the grid", kEnd, VK_RIGHT, false, 1, -1},
      {"Home at the start moves the grid", 0, VK_HOME, false, 9, -1},
  };
  for (int col : {2, 3, 4, 5}) {
    for (const Case& c : cases) {
      // Every case goes back to its cell, since the one before may have left the grid in another
      // column.
      Go(col, 2);
      ASSERT_NE(Edit(), nullptr) << col << " " << c.name;
      const int length = GetWindowTextLengthW(Edit());
      const int caret = c.caret == kEnd ? length : c.caret;
      // Equal ends place the caret and select nothing, so the arrow keys start from a known
      // position.
      SendMessageW(Edit(), EM_SETSEL, caret, caret);
      if (c.ctrl) {
        // Ctrl is held for as long as this object lives; the block ends right after the key.
        KeyHeld ctrl(VK_CONTROL);
        Key(c.vk);
      } else {
        Key(c.vk);
      }
      const int colAfter = c.colStep == 9 ? 1 : col + c.colStep;
      EXPECT_EQ(Where(), std::to_string(colAfter) + ",2") << "column " << col << ": " << c.name;
      if (c.caretAfter >= 0) {
        EXPECT_EQ(Caret(), c.caretAfter == kEnd ? length : c.caretAfter)
            << "column " << col << ": " << c.name;
      }
      // None of these keys may change the text, whether it moved the caret or the grid.
      EXPECT_EQ(grid_->Cells(col, 2), col == 5 ? "12,00" : "ab") << "column " << col << ": " << c.name;
    }
  }
}

TEST_F(IEditorWindow, ACharacterOpeningOrTypedReachesTheTextOnce) {
  Combo()->Items()->Clear();  // free text that picks nothing
  int presses = 0;
  grid_->OnKeyPress = [&](TObject*, char& k) {
    if (k == 'q') ++presses;
  };
  for (int col : {2, 3, 4}) {
    presses = 0;
    Go(col, 3);
    // With the editor hidden, the next key goes to the grid's own window. This is the path where a
    // character opens the editor and could be lost or entered twice.
    grid_->HideEditor();
    Pump();
    PressKey(grid_->Handle(), 'Q');
    Pump();
    ASSERT_TRUE(grid_->EditorMode()) << col;
    EXPECT_EQ(Text(), "q") << col;
    EXPECT_EQ(grid_->Cells(col, 3), "q") << col;
    EXPECT_EQ(presses, 1) << col << ": the grid's key press once";
    // Only 'q' is counted: the opening Q makes one, X adds nothing and the second Q makes two. A
    // character reported by both editor and grid would show as a higher count.
    Key('X');
    Key('Q');
    EXPECT_EQ(Text(), "qxq") << col;
    EXPECT_EQ(grid_->Cells(col, 3), "qxq") << col;
    EXPECT_EQ(presses, 2) << col;
    Key(VK_BACK);
    EXPECT_EQ(grid_->Cells(col, 3), "qx") << col;
    EXPECT_EQ(Where(), std::to_string(col) + ",3") << col;
  }
}

TEST_F(IEditorWindow, APurePickListPicksTheNextItemContainingTheLetter) {
  // With its button the editor only picks from the list. Without it, as in the free-text test
  // further down, typed characters enter the text as well.
  Combo()->SetButtonExist(true);
  grid_->SetCells(4, 1, "kilo");
  int inputs = 0;
  grid_->OnAfterCellInput = [&](TObject*) { ++inputs; };
  Go(4);
  ASSERT_EQ(grid_->Editor(), Combo());
  EXPECT_EQ(Combo()->ItemIndex(), 1) << "the cell's text names its item";
  // The search starts behind the present item, wraps round and ignores case. From kilo (1), K
  // finds Bank (2), then Mark (3), then passes the blank item and Alpha and comes back to kilo. A
  // finds Bank, Space the blank item (4), and L wraps to Alpha (0).
  struct Step {
    WORD vk;
    bool shift;
    const char* text;
  } steps[] = {{'K', false, "Bank"}, {'K', true, "Mark"},   {'K', false, "kilo"},
               {'A', false, "Bank"}, {VK_SPACE, false, ""}, {'L', false, "Alpha"}};
  int expectedInputs = 0;
  for (const Step& s : steps) {
    if (s.shift) {
      KeyHeld shift(VK_SHIFT);
      Key(s.vk);
    } else {
      Key(s.vk);
    }
    EXPECT_EQ(Text(), s.text) << "after " << static_cast<char>(s.vk);
    EXPECT_EQ(grid_->Cells(4, 1), s.text) << "after " << static_cast<char>(s.vk);
    // EXPECT_EQ evaluates its arguments once, so the counter rises by exactly one per step. The
    // total is compared again after the keys that must change nothing.
    EXPECT_EQ(inputs, ++expectedInputs) << "the choice reaches the cell once";
    EXPECT_FALSE(Combo()->ListShown());
  }
  // Nothing deletes, cuts, pastes or clears.
  Clipboard()->SetAsText("Zwischenablage");
  Key(VK_DELETE);
  Key(VK_BACK);
  {
    // Shift+Insert and Shift+Delete are the older keys for paste and cut, a separate way in beside
    // the window messages below.
    KeyHeld shift(VK_SHIFT);
    Key(VK_INSERT);
    Key(VK_DELETE);
  }
  // All the text is selected first, so that a cut or clear that got through would visibly remove
  // something.
  SendMessageW(Edit(), EM_SETSEL, 0, -1);
  SendMessageW(Edit(), WM_PASTE, 0, 0);
  SendMessageW(Edit(), WM_CUT, 0, 0);
  SendMessageW(Edit(), WM_CLEAR, 0, 0);
  Pump();
  EXPECT_EQ(Text(), "Alpha");
  EXPECT_EQ(grid_->Cells(4, 1), "Alpha");
  EXPECT_EQ(inputs, expectedInputs);
  // A letter no item contains opens the list and changes nothing; Esc closes it.
  Key('Q');
  EXPECT_TRUE(Combo()->ListShown());
  EXPECT_EQ(Text(), "Alpha");
  Key(VK_ESCAPE);
  EXPECT_FALSE(Combo()->ListShown());
  EXPECT_EQ(Text(), "Alpha");
  EXPECT_EQ(Where(), "4,1");
  // Read-only: the letter picks nothing.
  Combo()->SetReadOnly(true);
  // From Alpha, K would otherwise go on to kilo, so an unchanged text shows that the read-only
  // state held.
  Key('K');
  EXPECT_EQ(Text(), "Alpha");
}

TEST_F(IEditorWindow, AFreeTextPickListTakesTheCharacterThenPicks) {
  Go(4);
  // The caret goes behind "ab", so the typed character is appended and gives "abx".
  SendMessageW(Edit(), EM_SETSEL, 2, 2);
  Key('X');
  EXPECT_EQ(Text(), "abx");
  EXPECT_EQ(grid_->Cells(4, 1), "abx");
  EXPECT_TRUE(Combo()->ListShown()) << "no item contains x";
  Key(VK_ESCAPE);
  EXPECT_FALSE(Combo()->ListShown());
  // "abx" is no item, so the search finds the first one with a k, kilo. The pick replaces the
  // whole text instead of adding the letter to it.
  Key('K');
  EXPECT_EQ(Text(), "kilo");
  EXPECT_EQ(grid_->Cells(4, 1), "kilo");
  // Delete and Backspace edit the free text.
  SendMessageW(Edit(), EM_SETSEL, 0, 0);
  Key(VK_DELETE);
  EXPECT_EQ(grid_->Cells(4, 1), "ilo");
}

TEST_F(IEditorWindow, AnOpenListKeepsItsKeysAndPassesEnterOnlyWhenAsked) {
  Combo()->SetButtonExist(true);
  int enters = 0;
  grid_->OnKeyPress = [&](TObject*, char& k) {
    if (k == '\r') ++enters;
  };
  for (bool pass : {false, true}) {
    // The pass before left another item in the cell. Starting from Alpha again lets two presses of
    // Down end on Bank both times: 0, 1, 2.
    grid_->SetCells(4, 2, "Alpha");
    Combo()->PassEnter = pass;
    enters = 0;
    Go(4, 2);
    Key(VK_F2);
    ASSERT_TRUE(Combo()->ListShown()) << pass;
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(Where(), "4,2") << "the list takes Down";
    EXPECT_EQ(Text(), "Bank") << pass;
    // The wheel turns the open list, not the grid.
    POINT p{5, 5};
    ClientToScreen(Edit(), &p);
    // The wheel message carries screen coordinates, hence the conversion above. The negative delta
    // in the high word is one notch downwards.
    SendMessageW(Edit(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(p.x, p.y));
    Pump();
    EXPECT_EQ(Where(), "4,2");
    Key(VK_RETURN);
    EXPECT_FALSE(Combo()->ListShown()) << pass;
    EXPECT_EQ(Where(), "4,2") << "Enter closed the list";
    // Compared with the editor's text and not with a fixed item, because the wheel may have moved
    // the selection on from Bank.
    EXPECT_EQ(grid_->Cells(4, 2), Text()) << pass;
    EXPECT_EQ(enters, pass ? 1 : 0) << "the grid hears the Enter that closed the list only when passed on";
    // Closed, the wheel goes to the grid.
    SendMessageW(Edit(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(p.x, p.y));
    Pump();
    EXPECT_EQ(Where(), "4,3") << pass;
  }
}

TEST_F(IEditorWindow, AnOpenCalculatorKeepsTheKeysTheGridWouldTake) {
  Number()->SetButtonExist(true);
  // The mouse away from the calculator: a press beside it would close it.
  vcltest::MouseMoveTo(form_->ClientToScreen(Point(470, 280)));
  Go(5, 2);
  ASSERT_EQ(grid_->Editor(), Number());
  ASSERT_NE(Number()->ChoiceButton(), nullptr);
  EXPECT_EQ(Number()->ButtonStyle(), UEditTools::esDropDown);
  Key(VK_F2);
  ASSERT_NE(Number()->Calculator(), nullptr);
  // These four keys would move the grid's cursor if the calculator let them through, so the cell
  // and the calculator are checked after each.
  for (WORD vk : {VK_DOWN, VK_UP, VK_NEXT, VK_PRIOR}) {
    Key(vk);
    EXPECT_EQ(Where(), "5,2") << vk;
    EXPECT_NE(Number()->Calculator(), nullptr) << vk;
  }
  // Esc closes the calculator only: the editor stays open on the same cell and the number is as it
  // was.
  Key(VK_ESCAPE);
  EXPECT_EQ(Number()->Calculator(), nullptr);
  EXPECT_EQ(Where(), "5,2");
  EXPECT_EQ(grid_->Editor(), Number());
  EXPECT_EQ(grid_->Cells(5, 2), "12,00");
  // Closed, Down is the grid's again.
  Key(VK_DOWN);
  EXPECT_EQ(Where(), "5,3");
}

TEST_F(IEditorWindow, ButtonsActOnlyWhileTheGridIsUnlocked) {
  int actions = 0, clicks = 0;
  Ellipsis()->OnGridAction = [&](TObject* sender) {
    // The sender is compared, so an action reported for any other object is not counted.
    if (sender == Ellipsis()) ++actions;
  };
  Choice()->SetButtonExist(true);
  Choice()->OnButtonClick = [&](TObject*) { ++clicks; };
  for (bool locked : {false, true}) {
    grid_->SetLayoutLocked(locked);
    // The counters run on through both passes, so each is judged against its own start. Unlocked,
    // F2 gives before + 1 and the click before + 2; locked, the count stays at before.
    const int before = actions;
    Go(3);
    ASSERT_EQ(grid_->Editor(), Ellipsis());
    Key(VK_F2);
    EXPECT_EQ(actions, before + (locked ? 0 : 1)) << "F2, locked " << locked;
    {
      KeyHeld shift(VK_SHIFT);
      Key(VK_F2);
    }
    EXPECT_EQ(actions, before + (locked ? 0 : 1)) << "Shift+F2 calls nothing";
    ClickButton();
    EXPECT_EQ(actions, before + (locked ? 0 : 2)) << "the button, locked " << locked;
    const int clicksBefore = clicks;
    Go(2);
    ASSERT_EQ(grid_->Editor(), Choice());
    ClickButton();
    EXPECT_EQ(clicks, clicksBefore + (locked ? 0 : 1)) << "the choice button, locked " << locked;
  }
}

TEST_F(IEditorWindow, ReleasesWheelDoubleClicksAndSecondLinesGoThroughTheGrid) {
  grid_->SetUseSecondLine(true);
  Combo()->Items()->Clear();  // a typed letter opens no list
  int ups = 0, doubles = 0;
  grid_->OnKeyUp = [&](TObject*, Word&, TShiftState) { ++ups; };
  grid_->OnEditorDblClick = [&](TInplaceGridEditor*) { ++doubles; };
  for (int col : {2, 3, 4, 5}) {
    ups = doubles = 0;
    Go(col, 2);
    Key('Z');
    EXPECT_EQ(ups, 1) << col;
    // Both messages are posted, so the editor's message loop handles them in this order, as it
    // would those of a real mouse.
    PostMessageW(Edit(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
    PostMessageW(Edit(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    Pump();
    EXPECT_EQ(doubles, 1) << col;
    POINT p{3, 3};
    ClientToScreen(Edit(), &p);
    SendMessageW(Edit(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(p.x, p.y));
    Pump();
    // One notch takes the grid from row 2 to row 3 while it stays in edit mode, which the F8 steps
    // below rely on.
    EXPECT_EQ(Where(), std::to_string(col) + ",3") << col;
    ASSERT_TRUE(grid_->EditorMode()) << col;
    // F8 switches to the second line's editor and back again. It needs the second line turned on,
    // as done at the start of the test.
    Key(VK_F8);
    EXPECT_TRUE(grid_->SecondLineMode()) << col;
    EXPECT_TRUE(grid_->Editor()->IsSecondLineEditor()) << col;
    Key(VK_F8);
    EXPECT_FALSE(grid_->SecondLineMode()) << col;
    // Back on the first line, the column must have its own kind of editor again and not the base
    // class's choice.
    EXPECT_EQ(grid_->Editor(), grid_->InplaceEditor(grid_->kinds[col])) << col;
  }
}

}  // namespace _sgrids
