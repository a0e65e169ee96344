// The order-position grid with real windows and messages: columns that take input and the
// keyboard's row operations, the editor each cell gets and its opening text, the external
// editor's round trip, and the painting (row kinds and marks, odd rows, second lines that
// grow and are cut, drag pictures).
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "grids/DataGrid.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclTestSupport.h"

namespace DataGrid {
using vcltest::KeyHeld;
using vcltest::PressKey;
using vcltest::Pump;

namespace {

// Counts the help key the grid sends to its number editor.
class RecordingNumberEdit : public _sgrids::TI_InplaceFloatEdit {
 public:
  using TI_InplaceFloatEdit::TI_InplaceFloatEdit;
  // The count goes up before the message is passed on, so the base class still handles the key as
  // usual and the editor behaves like an ordinary number editor.
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_KEYDOWN && m.WParam == VK_HELP) ++helpKeys;
    TI_InplaceFloatEdit::WndProc(m);
  }
  // Never reset, so it counts help keys over the editor's whole life and a test can tell one
  // wake-up from one per opening.
  int helpKeys = 0;
};

// The using-declaration makes InstallInplaceEditor callable from the tests, which use it to put
// their own editor into a grid before a cell opens one.
class TestGrid : public TDataGrid {
 public:
  using _sgrids::T_CustomGrid::InstallInplaceEditor;
  using TDataGrid::TDataGrid;
};

// The pixels in which two pictures differ, or -1 when their sizes do.
int DifferingPixels(const TBitmap& a, const TBitmap& b) {
  // Checked first because the loop below uses a's size for both pictures. The result -1 can't be
  // taken for a count, so a test that expects 0 also fails on different sizes.
  if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
  return n;
}

// Columns: 0 row state, 1 "Pos." (64), 2 "Schmal" (15 pixels), 3 "Stueck" read-only,
// 4 "Bezeichnung1", 5 "Einzelbetrag" read-only; rows 1..4.
class DataGridWindow : public testing::Test {
 protected:
  // Builds the form before the grid and shows it last, so that columns, widths and texts are in
  // place when the first messages are pumped.
  void SetUp() override {
    // The separator is global state. It is kept here and put back in TearDown, so texts such as
    // "3,5" and "12,5" mean the same under any regional setting and other tests are not affected.
    keepSeparator_ = DecimalSeparator;
    DecimalSeparator = ',';
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(20, 20, 520, 320);
    // The form is passed as owner, so the tests don't delete the grid; it goes with the form in
    // TearDown.
    grid_ = new TestGrid(form_);
    grid_->SetBorderStyle(bsNone);
    grid_->SetParent(form_);
    grid_->SetBounds(0, 0, 500, 200);
    // The column count must be set before the loop below, which addresses columns 0 to 5 by index.
    grid_->SetColCount(6);
    grid_->SetRowCount(5);
    const char* names[] = {"TColumn-1", "Pos.", "Schmal", "Stueck", "Bezeichnung1", "Einzelbetrag"};
    for (int i = 0; i < 6; ++i) Col(i)->SetFieldName(names[i]);
    Col(0)->SetWidth(20);
    Col(2)->SetWidth(15);
    Col(3)->SetReadOnly(true);
    Col(5)->SetReadOnly(true);
    // Each data row carries its own number in column 1. Tests that insert or delete rows read
    // these numbers to see which row has moved where.
    for (int r = 1; r < 5; ++r) grid_->SetCell(1, r, IntToStr(r));
    form_->Show();
    Pump();
  }
  void TearDown() override {
    // The grid goes with its form. A test that has already deleted the form must set form_ to
    // nullptr, which makes this delete do nothing.
    delete form_;
    Pump();
    DecimalSeparator = keepSeparator_;
  }
  TColumn* Col(int i) { return grid_->Columns()->Items(i); }
  void FocusGrid() {
    grid_->SetFocus();
    Pump();
  }
  // Sends the key to the grid's own window wherever the focus is. Keys meant for an open editor
  // have to go to the focused window instead.
  void Key(WORD vk) {
    PressKey(grid_->Handle(), vk);
    Pump();
  }
  // Moves in two steps, row first: going from (4, 1) to (1, 2) passes through (4, 2). Handlers
  // that count calls may therefore see the cell in between as well.
  void Go(int col, int row) {
    grid_->SetRow(row);
    grid_->SetCol(col);
    Pump();
  }
  // A grid without an editor gives "(none)", so a missing editor can't be mistaken for one with an
  // empty text.
  AnsiString EditorText() { return grid_->Editor() ? grid_->Editor()->EditorText() : AnsiString("(none)"); }
  TForm* form_;
  TestGrid* grid_;
  char keepSeparator_ = ',';
};

}  // namespace

// ---- Columns that take input and the keyboard ----------------------------------------------------

TEST_F(DataGridWindow, ArrowsEndAndEnterVisitOnlyColumnsThatTakeInput) {
  // The kind is the text in column 0 of the row. On an ordinary row Right from 1 passes the
  // read-only column 3 and lands on 4; on an "a" row it lands on 3, and End reaches 5. On a "t"
  // row End still stops at 4. Column 2 is not read-only, yet at 15 pixels wide no case lands on
  // it.
  struct Case {
    const char* kind;
    int from;
    WORD key;
    int to;
  } cases[] = {
      {"", 1, VK_RIGHT, 4},   {"", 4, VK_RIGHT, 4},  {"", 1, VK_END, 4},    {"", 4, VK_LEFT, 1},
      {"", 1, VK_LEFT, 1},    {"", 1, VK_RETURN, 4}, {"a", 1, VK_RIGHT, 3}, {"a", 3, VK_RIGHT, 4},
      {"a", 4, VK_RIGHT, 5},  {"a", 1, VK_END, 5},   {"a", 5, VK_LEFT, 4},  {"a", 3, VK_RETURN, 4},
      {"\x81", 1, VK_END, 5}, {"t", 1, VK_END, 4},   {"-", 4, VK_RIGHT, 5},
  };
  FocusGrid();
  for (const Case& c : cases) {
    // The row's kind is set before the key is pressed, because it decides which columns the key
    // may reach.
    grid_->SetCell(0, 2, c.kind);
    Go(c.from, 2);
    Key(c.key);
    EXPECT_EQ(grid_->Col(), c.to) << "kind '" << c.kind << "' from " << c.from << " key " << c.key;
    EXPECT_EQ(grid_->Row(), 2) << "kind '" << c.kind << "' from " << c.from << " key " << c.key;
  }
  // Without any column that takes input, End goes to column 1.
  for (int i = 1; i < 6; ++i) Col(i)->SetReadOnly(true);
  // The last case left the kind "-", under which Right reached the read-only column 5. The row has
  // to be ordinary again for the read-only flags to shut every column.
  grid_->SetCell(0, 2, "");
  Go(4, 2);
  Key(VK_END);
  EXPECT_EQ(grid_->Col(), 1);
}

// Each case presses Enter in column 4, the last column that takes input on an ordinary row, and
// checks the row count and where the cursor ends up.
TEST_F(DataGridWindow, EnterAtTheLastInputColumnAppendsOrInsertsRows) {
  // Counts WM_SETFOCUS messages whose WParam is 0, that is, those naming no window that lost the
  // focus. The handler stays installed for the whole table.
  int focusPosts = 0;
  grid_->OnCellWindowMessage = [&](TDataGrid*, TInplaceGridEditor*, TMessage& m) {
    if (m.Msg == WM_SETFOCUS && m.WParam == 0) ++focusPosts;
  };
  FocusGrid();
  // The counts include the title row: five rows are four data rows, and an append or insert gives
  // six. Without the append option, Enter on the last row moves on to column 5; on a middle row
  // without insert it goes back to column 1 of the same row.
  struct Case {
    const char* name;
    TDataGridOptions options;
    int row;
    bool locked;
    int rows, toCol, toRow;
    bool emptyRowBelow;
  } cases[] = {
      {"last row appends", TDataGridOptions{dgoAppendRow}, 4, false, 6, 1, 5, false},
      {"middle row inserts", TDataGridOptions{dgoAppendRow, dgoInsertRow}, 2, false, 6, 1, 3, true},
      {"middle row without insert", TDataGridOptions{dgoAppendRow}, 2, false, 5, 1, 2, false},
      {"last row without append", TDataGridOptions{}, 4, false, 5, 5, 4, false},
      {"locked", TDataGridOptions{dgoAppendRow}, 3, true, 5, 1, 1, false},
  };
  for (const Case& c : cases) {
    // A case may leave six rows and shifted numbers behind, so the row count and the numbers in
    // column 1 are set anew each time.
    grid_->SetRowCount(5);
    for (int r = 1; r < 5; ++r) grid_->SetCell(1, r, IntToStr(r));
    grid_->SetDataGridOptions(c.options);
    grid_->SetLayoutLocked(c.locked);
    Go(4, c.row);
    Key(VK_RETURN);
    EXPECT_EQ(grid_->RowCount(), c.rows) << c.name;
    EXPECT_EQ(grid_->Col(), c.toCol) << c.name;
    EXPECT_EQ(grid_->Row(), c.toRow) << c.name;
    // Enter on row 2 puts the new row at 3, so row 3 is empty and row 4 now holds "3", the number
    // that stood in row 3 before.
    if (c.emptyRowBelow) {
      EXPECT_EQ(grid_->GetCell(1, c.row + 1), "") << c.name;
      EXPECT_EQ(grid_->GetCell(1, c.row + 2), IntToStr(c.row + 1)) << c.name;
    }
    // The lock is released after the checks, so that it doesn't reach the next case or the Down
    // key test after the loop.
    grid_->SetLayoutLocked(false);
  }
  // The count covers the five cases together, so appending, the locked grid and the plain moves
  // must add nothing to it.
  EXPECT_EQ(focusPosts, 1) << "the insert posts focus back to the grid";
  // Down on the last row appends and moves into the new row.
  grid_->SetRowCount(5);
  grid_->SetDataGridOptions(TDataGridOptions{dgoAppendRow});
  Go(1, 4);
  Key(VK_DOWN);
  EXPECT_EQ(grid_->RowCount(), 6);
  EXPECT_EQ(grid_->Row(), 5);
}

TEST_F(DataGridWindow, CtrlInsertAndCtrlDeleteFollowTheirOptions) {
  FocusGrid();
  Go(1, 2);
  {
    // The braces limit the life of this object, so Ctrl counts as held just for the Insert and
    // Delete presses inside them.
    KeyHeld ctrl(VK_CONTROL);
    grid_->SetDataGridOptions(TDataGridOptions{dgoInsertRow});
    Key(VK_INSERT);
    EXPECT_EQ(grid_->RowCount(), 5) << "inserting needs the append option too";
    // With both options the insert at row 2 turns 1, 2, 3, 4 into 1, empty, 2, 3, 4. Deleting row
    // 3, which now holds "2", leaves 1, empty, 3, 4, and the cursor goes up to row 2.
    grid_->SetDataGridOptions(TDataGridOptions{dgoInsertRow, dgoAppendRow, dgoDeleteRow});
    Key(VK_INSERT);
    EXPECT_EQ(grid_->RowCount(), 6);
    EXPECT_EQ(grid_->GetCell(1, 2), "");
    EXPECT_EQ(grid_->GetCell(1, 3), "2");
    Go(1, 3);
    Key(VK_DELETE);
    EXPECT_EQ(grid_->RowCount(), 5);
    EXPECT_EQ(grid_->GetCell(1, 3), "3");
    EXPECT_EQ(grid_->Row(), 2);
    // Two rows are the title row and a single data row. Deleting that one keeps the row and its
    // state "a" in column 0 and empties the text in column 1.
    grid_->SetRowCount(2);
    grid_->SetCell(0, 1, "a");
    grid_->SetCell(1, 1, "x");
    Go(1, 1);
    Key(VK_DELETE);
  }
  EXPECT_EQ(grid_->RowCount(), 2);
  EXPECT_EQ(grid_->GetCell(1, 1), "");
  EXPECT_EQ(grid_->GetCell(0, 1), "a");
}

TEST_F(DataGridWindow, FocusAvoidsAHiddenColumnAndLeavingHidesTheEditor) {
  // A second control below the grid, there to take the focus away from it.
  auto* other = new TEdit(form_);
  other->SetParent(form_);
  other->SetBounds(0, 210, 100, 24);
  Go(4, 2);
  // A width of -1 hides the column while the cursor still stands in it. The grid corrects this
  // when it gets the focus: the cursor goes to column 1 and the row stays.
  Col(4)->SetWidth(-1);
  FocusGrid();
  EXPECT_EQ(grid_->Col(), 1);
  EXPECT_EQ(grid_->Row(), 2);
  ASSERT_NE(grid_->Editor(), nullptr);
  grid_->SetCell(1, 2, "vorher");
  other->SetFocus();
  Pump();
  EXPECT_EQ(grid_->Editor(), nullptr);
  // A visible column keeps the cursor.
  Col(4)->SetWidth(64);
  Go(4, 2);
  FocusGrid();
  EXPECT_EQ(grid_->Col(), 4);
}

TEST_F(DataGridWindow, RightClickPopsUpTheColumnsMenuForTheGrid) {
  // The menu needs an item to have something to show. OnPopup records where it opened, and
  // shown.size() counts how often.
  auto* menu = new TPopupMenu(form_);
  auto* item = new TMenuItem(menu);
  item->SetCaption("Eintrag");
  menu->Items()->Add(item);
  std::vector<TPoint> shown;
  // The closing message is posted rather than sent because this handler runs before the menu's own
  // message loop. Without it the menu would stay open and hold up the test.
  menu->OnPopup = [&](TObject*) {
    shown.push_back(menu->PopupPoint());
    // Closes the menu as soon as its loop runs.
    PostMessageW(menu->WindowHandle(), WM_CANCELMODE, 0, 0);
  };
  Col(4)->SetPopupMenu(menu);
  TRect cell = grid_->CellRect(4, 2);
  const int x = cell.left + 5, y = cell.top + 5;
  // The message carries client coordinates of the grid, while the menu opens at screen
  // coordinates, hence the conversion before the comparison.
  SendMessageW(grid_->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(x, y));
  Pump();
  ASSERT_EQ(shown.size(), 1u);
  TPoint screen = grid_->ClientToScreen(Point(x, y));
  EXPECT_EQ(shown[0].x, screen.x);
  EXPECT_EQ(shown[0].y, screen.y);
  EXPECT_EQ(menu->PopupComponent(), grid_);
  // Another column, or a menu that does not pop up by itself: nothing.
  TRect other = grid_->CellRect(1, 2);
  // Column 1 has no menu assigned. The third click hits column 4 again, this time with AutoPopup
  // off, so the count must stay at 1.
  SendMessageW(grid_->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(other.left + 5, other.top + 5));
  menu->SetAutoPopup(false);
  SendMessageW(grid_->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(x, y));
  Pump();
  EXPECT_EQ(shown.size(), 1u);
}

// ---- Editors -------------------------------------------------------------------------------------

TEST_F(DataGridWindow, NumberCellsOpenFormattedAndSendTheHelpKeyOncePerGrid) {
  // A number editor in the grid's own place, seen from inside.
  auto* number = new RecordingNumberEdit(grid_, grid_);
  // Takes the grid's place for number editors before any cell is opened, so that the first wake-up
  // is already counted.
  grid_->InstallInplaceEditor(_sgrids::iekFloat, number);
  Col(1)->SetFormat(cfNumber);
  Col(1)->SetNumericKind(deCurrency);
  Col(1)->SetEditMask("0.00");
  FocusGrid();
  // The mask "0.00" turns "3,5" into "3,50", and "x", which is no number, into "0,00". A "d" row
  // formats as well, while a "t" row opens with the cell's raw text.
  struct Case {
    const char* kind;
    const char* cell;
    const char* opened;
  } cases[] = {{"", "3,5", "3,50"}, {"", "x", "0,00"}, {"d", "12", "12,00"}, {"t", "3,5", "3,5"}};
  for (const Case& c : cases) {
    grid_->SetCell(0, 2, c.kind);
    grid_->SetCell(1, 2, c.cell);
    // The cursor leaves the cell first, so that coming back opens the editor anew with the text
    // and kind just set.
    Go(4, 1);
    Go(1, 2);
    EXPECT_EQ(EditorText(), c.opened) << c.kind << " " << c.cell;
  }
  // A text column shows the cell as it is, aligned as the column.
  grid_->SetCell(4, 2, "3,5");
  Col(4)->SetAlignment(taRightJustify);
  Go(4, 2);
  EXPECT_EQ(EditorText(), "3,5");
  // Alignment is read from the window style of the edit control, which shows what Windows really
  // applies and not just the property.
  const LONG style = GetWindowLongW(grid_->Editor()->Control()->Handle(), GWL_STYLE);
  EXPECT_TRUE(style & ES_RIGHT);
  // Row 2 still has the kind "t" from the last case. The right alignment belongs to column 4 and
  // must not carry over to the editor of column 1.
  Go(1, 2);
  EXPECT_FALSE(GetWindowLongW(grid_->Editor()->Control()->Handle(), GWL_STYLE) & ES_RIGHT);

  // The grid chooses its number editor and wakes it once.
  grid_->SetCell(0, 2, "");
  for (int i = 0; i < 3; ++i) {
    Go(4, 2);
    Go(1, 2);
    EXPECT_EQ(grid_->Editor(), number);
  }
  // This includes the openings in the case table above, not just the three in the loop.
  EXPECT_EQ(number->helpKeys, 1);
  EXPECT_EQ(number->MaxLength(), 13);
  EXPECT_EQ(number->Hint(), "Numerische Daten");
  EXPECT_TRUE(number->ShowHint());
  // Read-only on this row: no hint shown.
  grid_->SetCell(0, 2, "d");
  Col(1)->SetReadOnly(true);
  Go(4, 2);
  Go(1, 2);
  EXPECT_TRUE(number->ReadOnly());
  EXPECT_FALSE(number->ShowHint());

  // Another grid wakes its own editor once.
  auto* second = new TestGrid(form_);
  second->SetParent(form_);
  second->SetBounds(0, 200, 300, 60);
  second->Columns()->Items(1)->SetFormat(cfNumber);
  // The second grid needs its own recording editor: its count shows that it is woken although the
  // first grid has had its help key, and the first count shows that it isn't woken again.
  auto* otherNumber = new RecordingNumberEdit(second, second);
  second->InstallInplaceEditor(_sgrids::iekFloat, otherNumber);
  second->SetFocus();
  Pump();
  second->SetCol(1);
  second->SetRow(1);
  Pump();
  EXPECT_EQ(otherNumber->helpKeys, 1);
  EXPECT_EQ(number->helpKeys, 1);
}

// The handler answers for column 4 alone. Elsewhere it leaves handled untouched, and the grid goes
// on to choose an editor itself.
TEST_F(DataGridWindow, ACustomEditorIsAskedBeforeTheFormatOnOrdinaryRows) {
  auto* custom = new RecordingNumberEdit(grid_, grid_);
  // A hint left over from other use. The grid must clear it when it takes the editor, which the
  // empty hint below checks.
  custom->SetHint("alt");
  int asked = 0;
  grid_->OnChooseCustomEditor = [&](TDataGrid*, int col, bool& handled, TInplaceGridEditor*& editor, TColumn*,
                                    int) {
    ++asked;
    if (col != 4) return;
    handled = true;
    editor = custom;
  };
  Col(4)->SetFormat(cfNumber);
  FocusGrid();
  Go(4, 2);
  EXPECT_EQ(grid_->Editor(), custom);
  EXPECT_EQ(custom->Hint(), "");
  EXPECT_TRUE(custom->ShowHint());
  EXPECT_EQ(custom->Parent(), grid_);
  Go(1, 2);
  EXPECT_NE(grid_->Editor(), custom) << "not handled: the column's own editor";
  // Taken after the moves above, because each of them may ask the handler; just the move onto the
  // "t" row is then measured.
  const int before = asked;
  grid_->SetCell(0, 3, "t");
  Go(4, 3);
  EXPECT_EQ(asked, before) << "rows of plain text are not asked";
  EXPECT_NE(grid_->Editor(), custom);
}

TEST_F(DataGridWindow, EditorsOfSpecialRowsAreReadOnlyOnlyWhereTheRowSaysSo) {
  FocusGrid();
  // Column 3 is read-only. The kinds "a", "-" and "\x81" lift that for their row, in step with the
  // keyboard, which also stops at read-only columns on such rows.
  struct Case {
    const char* kind;
    bool readOnly;
  } cases[] = {{"", true}, {"t", true}, {"d", true}, {"a", false}, {"-", false}, {"\x81", false}};
  for (const Case& c : cases) {
    grid_->SetCell(0, 3, c.kind);
    grid_->SetCell(3, 3, "5");
    // The previous case ended in this very cell. Stepping out to column 4 and back makes the grid
    // ready the editor again for the new kind.
    Go(4, 3);
    Go(3, 3);
    ASSERT_NE(grid_->Editor(), nullptr) << c.kind;
    auto* edit = dynamic_cast<TCustomEdit*>(grid_->Editor()->Control());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->ReadOnly(), c.readOnly) << "kind '" << c.kind << "'";
    EXPECT_EQ(edit->ShowHint(), !c.readOnly) << "kind '" << c.kind << "'";
    EXPECT_EQ(edit->Color(), static_cast<TColor>(0x00D5D5D5));
    // The kinds are wrapped in std::string so that texts are compared and not pointers. Colours
    // are fixed here for "t", "a" and "\x81"; the other kinds take whatever colour the editor has.
    const TColor text = c.kind == std::string("t")      ? clRed
                        : c.kind == std::string("a")    ? clGray
                        : c.kind == std::string("\x81") ? clBlue
                                                        : edit->Font()->Color();
    EXPECT_EQ(edit->Font()->Color(), text) << c.kind;
    EXPECT_EQ(edit->Font()->Style().Contains(fsBold),
              c.kind == std::string("t") || c.kind == std::string("-") || c.kind == std::string("\x81"))
        << c.kind;
  }
}

TEST_F(DataGridWindow, TheEllipsisHandsTheCellToTheExternalEditorByMessage) {
  Col(4)->SetFormat(cfdblocate);
  TDataSet* const dataSet = nullptr;
  // Keeps the arguments of one call, together with the append callback, so that the test can call
  // it after the handler has returned.
  struct Call {
    AnsiString text, field;
    int col = -1, row = -1;
    TPoint p{};
    TDOnAppendRecord append;
  };
  std::vector<Call> calls;
  grid_->OnExternalDBGridEditor = [&](const AnsiString& text, const AnsiString& field, int col, int row,
                                      TPoint p, const TDOnAppendRecord& append, TDataSet*) {
    calls.push_back({text, field, col, row, p, append});
  };
  std::vector<std::string> appended;
  // Each call becomes one string of column, row, text and a verdict on sender and data set. An
  // empty text therefore shows as two slashes in a row, as in "4/3//ok".
  grid_->OnAppendRecord = [&](TObject* sender, int col, int row, const AnsiString& text, TDataSet* ds) {
    appended.push_back(std::to_string(col) + "/" + std::to_string(row) + "/" + text +
                       (sender == nullptr && ds == dataSet ? "/ok" : "/wrong"));
  };
  grid_->SetCell(4, 3, "Floatglas");
  FocusGrid();
  Go(4, 3);
  ASSERT_NE(grid_->Editor(), nullptr);
  EXPECT_EQ(grid_->Editor()->Control()->Hint(), "F2 F3");
  // The click just posts a message, so nothing may have been called until Pump has delivered it.
  grid_->ExternalEditorClick(grid_->Editor()->Control());
  EXPECT_TRUE(calls.empty()) << "the editor runs from the posted message";
  Pump();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, "Floatglas");
  EXPECT_EQ(calls[0].field, "Bezeichnung1");
  EXPECT_EQ(calls[0].col, 4);
  EXPECT_EQ(calls[0].row, 3);
  TRect cell = grid_->CellRect(4, 3);
  // The point handed on is the cell's left edge, one default row height below its top, in screen
  // coordinates.
  TPoint corner = grid_->ClientToScreen(Point(cell.left, cell.top + grid_->DefaultRowHeight()));
  EXPECT_EQ(calls[0].p.x, corner.x);
  EXPECT_EQ(calls[0].p.y, corner.y);
  calls[0].append(4, 3, dataSet);
  EXPECT_EQ(appended, std::vector<std::string>{"4/3//ok"});

  // The hook before it may stop it; a failing handler is swallowed.
  grid_->OnBeforeExternalEditor = [](const AnsiString&, const AnsiString&, int, int, TPoint, bool& go) {
    go = false;
  };
  grid_->ExternalEditorClick(grid_->Editor()->Control());
  Pump();
  EXPECT_EQ(calls.size(), 1u);
  // The hook has to go first; with go set to false the failing handler below would never be
  // reached.
  grid_->OnBeforeExternalEditor = nullptr;
  grid_->OnExternalDBGridEditor = [](const AnsiString&, const AnsiString&, int, int, TPoint,
                                     const TDOnAppendRecord&, TDataSet*) { throw Exception("Suche kaputt"); };
  // The handler runs inside Pump, so an exception that the grid didn't catch would come out there.
  grid_->ExternalEditorClick(grid_->Editor()->Control());
  EXPECT_NO_THROW(Pump());
}

TEST_F(DataGridWindow, TheExternalEditorOpensBelowTheWholeCellOfARowWithASecondLine) {
  Col(4)->SetFormat(cfdblocate);
  grid_->SetUseSecondLine(true);
  // Column index -2 addresses the row's second line and not a real column. The line break in the
  // text makes the row taller than two default rows.
  grid_->SetCell(-2, 3, "zweite Zeile\r\nund noch eine");
  TPoint got{-1, -1};
  grid_->OnExternalDBGridEditor = [&](const AnsiString&, const AnsiString&, int, int, TPoint p,
                                      const TDOnAppendRecord&, TDataSet*) { got = p; };
  // The click below is meant to behave like a real one at a screen position, so the form should be
  // in front to receive it.
  SetForegroundWindow(form_->Handle());
  FocusGrid();
  Go(4, 3);
  // Makes sure the case is a real one: in a row this tall the cell's bottom lies well below one
  // default row height, where the editor opens for a plain row.
  ASSERT_GT(grid_->RowHeights(3), 2 * grid_->DefaultRowHeight());
  ASSERT_NE(grid_->Editor(), nullptr);
  TWinControl* editor = grid_->Editor()->Control();
  // Aims four pixels from the editor's right edge at half its height, where the ellipsis button
  // sits.
  vcltest::MouseClickAt(editor->ClientToScreen(Point(editor->ClientWidth() - 4, editor->ClientHeight() / 2)));
  Pump();
  const TRect cell = grid_->CellRect(4, 3);
  const TPoint corner = grid_->ClientToScreen(Point(cell.left, cell.bottom));
  EXPECT_EQ(got.x, corner.x);
  EXPECT_EQ(got.y, corner.y);
}

TEST_F(DataGridWindow, EachFormatGetsItsIEditorReadiedFromTheColumn) {
  // The format counts on ordinary rows; "t" and "a" rows get the plain editor instead, while "d"
  // keeps the combo. ButtonExists matters to the combo but not to cfdblocate, which has its button
  // either way. A list of 40 items drops down 25 rows, one of 3 items drops down 4.
  struct Case {
    const char* kind;
    TColumnFormat format;
    bool buttonExists;
    int items;
    const char* editor;
    bool button;
    int dropDownRows;  // pick list only
  } cases[] = {
      {"", cfString, true, 0, "TI_InplaceChoiceEdit", false, 0},
      {"", cfdblocate, true, 0, "TI_InplaceGridEdit", true, 0},
      {"", cfdblocate, false, 0, "TI_InplaceGridEdit", true, 0},
      {"", cfcombo, true, 40, "TI_InplaceComboEdit", true, 25},
      {"d", cfcombo, false, 3, "TI_InplaceComboEdit", false, 4},
      {"t", cfcombo, true, 3, "TI_InplaceChoiceEdit", false, 0},
      {"a", cfdblocate, true, 0, "TI_InplaceChoiceEdit", false, 0},
  };
  FocusGrid();
  for (const Case& c : cases) {
    grid_->SetCell(0, 2, c.kind);
    Col(4)->SetFormat(c.format);
    Col(4)->SetButtonExists(c.buttonExists);
    Col(4)->PickList()->Clear();
    for (int i = 0; i < c.items; ++i) Col(4)->PickList()->Add("Eintrag " + IntToStr(i));
    // Leaving and re-entering the cell after the column has been changed makes the grid ready the
    // editor from the new settings.
    Go(1, 2);
    Go(4, 2);
    ASSERT_NE(grid_->Editor(), nullptr) << c.editor;
    auto* edit = dynamic_cast<TI_CustomChoiceEdit*>(grid_->Editor()->Control());
    ASSERT_NE(edit, nullptr) << c.editor;
    const std::string what = std::string(c.editor) + " on kind '" + c.kind + "'";
    EXPECT_EQ(edit->ClassName(), c.editor) << what;
    EXPECT_EQ(edit->ChoiceButton() != nullptr, c.button) << what;
    EXPECT_TRUE(edit->PassEnter) << what;
    EXPECT_TRUE(edit->CanEmpty()) << what;
    EXPECT_EQ(edit->DrawStyle(), fsNone) << what;
    EXPECT_FALSE(edit->MultiLine) << what;
    if (auto* combo = dynamic_cast<_sgrids::TI_InplaceComboEdit*>(edit)) {
      EXPECT_EQ(combo->Items()->Count(), c.items) << what;
      EXPECT_EQ(combo->DropDownCount, c.dropDownRows) << what;
      // A combo with a button accepts just items of its list; without the button it takes free
      // text.
      EXPECT_EQ(combo->PurePickList(), c.button) << what;
    }
    if (c.button && c.format == cfdblocate) {
      EXPECT_EQ(edit->ButtonChoiceStyle(), UEditTools::btsEllipsis) << what;
      EXPECT_TRUE(edit->ChoiceButton()->Enabled()) << what;
    }
  }
  // The number editor takes the column's data type, calculator button and length.
  Col(4)->SetFormat(cfNumber);
  grid_->SetCell(0, 2, "");
  // The digits set a maximum length of 4 for the whole number, while the currency with 9 digits
  // and the float with -1 both expect 13. The button follows the column for each kind.
  struct NumberCase {
    TEditDataType_ kind;
    int precision, digits;
    bool button;
    int maxLength;
  } numbers[] = {{deCurrency, 2, 9, false, 13}, {deInteger, 0, 4, true, 4}, {deFloat, 3, -1, true, 13}};
  for (const NumberCase& n : numbers) {
    // The settings go to the column and not to the editor, which must pick them up when the cell
    // is entered again.
    Col(4)->SetNumericKind(n.kind);
    Col(4)->SetNumericPrecision(n.precision);
    Col(4)->SetNumericDigits(n.digits);
    Col(4)->SetButtonExists(n.button);
    Go(1, 2);
    Go(4, 2);
    auto* number = dynamic_cast<_sgrids::TI_InplaceFloatEdit*>(grid_->Editor());
    ASSERT_NE(number, nullptr) << n.kind;
    EXPECT_EQ(number->DataType()->Kind(), n.kind);
    EXPECT_EQ(number->DataType()->Precision(), n.precision) << n.kind;
    EXPECT_EQ(number->DataType()->Digits(), n.digits) << n.kind;
    EXPECT_EQ(number->ChoiceButton() != nullptr, n.button) << n.kind;
    EXPECT_EQ(number->MaxLength(), n.maxLength) << n.kind;
    EXPECT_TRUE(number->LimitCheck) << n.kind;
    EXPECT_TRUE(number->PassEnter) << n.kind;
    EXPECT_EQ(number->Hint(), "Numerische Daten") << n.kind;
  }
}

// Each block uses a row of its own, so a text typed through one editor can't influence the next.
TEST_F(DataGridWindow, TypingReachesTheCellThroughEachEditor) {
  int external = 0;
  AnsiString handed;
  grid_->OnExternalDBGridEditor = [&](const AnsiString& text, const AnsiString&, int, int, TPoint,
                                      const TDOnAppendRecord&, TDataSet*) {
    ++external;
    handed = text;
  };
  FocusGrid();
  // Keys to the focused window: the editor once it shows.
  auto press = [](WORD vk) {
    PressKey(GetFocus(), vk);
    Pump();
  };
  // Hides the editor after each move and gives the focus back to the grid, so that the first key
  // reaches the grid and has to open the editor. The keys are virtual-key codes, which for letters
  // equal the capitals; with no Shift held, "GLAS" arrives as "glas".
  auto typeInto = [&](int row, const char* keys) {
    Go(1, row);
    grid_->HideEditor();
    grid_->SetCol(4);
    grid_->HideEditor();
    FocusGrid();
    for (const char* k = keys; *k; ++k) press(static_cast<WORD>(*k));
  };
  // The ellipsis: each letter once, the button's F2 hands the text on.
  Col(4)->SetFormat(cfdblocate);
  typeInto(1, "GLAS");
  EXPECT_EQ(EditorText(), "glas");
  EXPECT_EQ(grid_->GetCell(4, 1), "glas");
  press(VK_F2);
  EXPECT_EQ(external, 1);
  EXPECT_EQ(handed, "glas");
  // A pure pick list: a letter picks the next item containing it.
  Col(4)->SetFormat(cfcombo);
  // All three items contain a "g", so pressing G repeatedly walks through them in list order.
  Col(4)->PickList()->SetText("Floatglas\r\nKlarglas\r\nSpiegel\r\n");
  typeInto(2, "G");
  EXPECT_EQ(grid_->GetCell(4, 2), "Floatglas");
  press('G');
  EXPECT_EQ(grid_->GetCell(4, 2), "Klarglas");
  press('G');
  EXPECT_EQ(grid_->GetCell(4, 2), "Spiegel");
  // A number: the keys its kind allows, then values shown in the column's mask.
  Col(4)->SetFormat(cfNumber);
  Col(4)->SetNumericKind(deCurrency);
  Col(4)->SetEditMask("0.00");
  typeInto(4, "12");
  // The comma is a key of its own and has no letter code. It is accepted as the decimal separator,
  // and Q is dropped, which leaves "12,5".
  press(VK_OEM_COMMA);
  press('5');
  press('Q');  // no number
  EXPECT_EQ(grid_->GetCell(4, 4), "12,5");
  auto* number = dynamic_cast<_sgrids::TI_InplaceFloatEdit*>(grid_->Editor());
  ASSERT_NE(number, nullptr);
  // Setting the value from code goes through the column's mask, unlike typing, which left "12,5"
  // as typed.
  number->SetValue(7.25L);
  EXPECT_EQ(EditorText(), "7,25");
  number->SetValue(0);
  EXPECT_EQ(EditorText(), "0,00") << "the mask wins over the empty text";
  // The changed mask acts on the open editor at once, without leaving the cell. The change of kind
  // below is followed by a move away and back.
  Col(4)->SetEditMask("");
  number->SetValue(0);
  EXPECT_EQ(EditorText(), "") << "no mask: 0 is empty";
  Col(4)->SetNumericKind(deInteger);
  Go(1, 4);
  Go(4, 4);
  number->SetValue(0);
  EXPECT_EQ(EditorText(), "0") << "whole numbers as the float edit writes them";
  // Free text: the letters go in; the first that no item contains opened the list.
  Col(4)->SetFormat(cfcombo);
  // Without the button the combo is no longer a pure pick list, so letters found in no item stay
  // in the text.
  Col(4)->SetButtonExists(false);
  typeInto(3, "XY");
  EXPECT_EQ(grid_->GetCell(4, 3), "xy");
  auto* combo = dynamic_cast<_sgrids::TI_InplaceComboEdit*>(grid_->Editor());
  ASSERT_NE(combo, nullptr);
  EXPECT_TRUE(combo->ListShown());
  // The first Esc just closes the list and keeps "xy". It takes a second one to undo the typing.
  press(VK_ESCAPE);
  EXPECT_FALSE(combo->ListShown());
  EXPECT_EQ(grid_->GetCell(4, 3), "xy");
  // Esc with the list closed gives back the text the editor came with.
  press(VK_ESCAPE);
  // The editor is closed before the cell is read. Column 4 of row 3 had no text before, so an
  // empty cell is the text to come back.
  grid_->HideEditor();
  EXPECT_EQ(grid_->GetCell(4, 3), "");
}

// ---- Painting ------------------------------------------------------------------------------------

namespace {

// ColorToRGB resolves system colours to real ones, so expected values such as clWindow must be
// passed through it too.
TColor PixelAt(TBitmap& b, int x, int y) { return ColorToRGB(b.Canvas()->Pixel(x, y)); }

// Stops at the first difference, and compares sizes first so that no pixel outside b is read.
bool SamePictures(TBitmap& a, TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Canvas()->Pixel(x, y) != b.Canvas()->Pixel(x, y)) return false;
  return true;
}

}  // namespace

TEST_F(DataGridWindow, OddRowsAreShadedAndMarksColourTheirRow) {
  for (int r = 1; r < 5; ++r) grid_->SetCell(1, r, "");
  Col(0)->SetWidth(40);
  // In these state texts h stands second, p third and j fourth. The first character, which carries
  // the row kind in other tests, stays blank, so the rows count as ordinary.
  grid_->SetCell(0, 2, "  p");
  grid_->SetCell(0, 3, " h");
  grid_->SetCell(0, 4, "   j");
  // Parks the cursor in row 1, so that neither it nor an editor covers the pixels probed in rows 2
  // to 4.
  Go(1, 1);
  auto shot = vcltest::PaintToBitmap(grid_);
  // Half the cell's width and eight pixels down, which in the empty cells of column 4 hits plain
  // background.
  auto mid = [&](int col, int row) {
    TRect r = grid_->CellRect(col, row);
    return Point((r.left + r.right) / 2, r.top + 8);
  };
  TPoint p2 = mid(4, 2), p3 = mid(4, 3);
  EXPECT_EQ(PixelAt(*shot, p3.x, p3.y), static_cast<TColor>(0x00EAFBFD)) << "odd data row";
  EXPECT_EQ(PixelAt(*shot, p2.x, p2.y), ColorToRGB(clWindow)) << "even data row";
  TRect cell2 = grid_->CellRect(4, 2);
  // The line lies one pixel above the cell, so the check reads at top - 1. Row 3, which has no p,
  // must not show red there.
  EXPECT_EQ(PixelAt(*shot, p2.x, cell2.top - 1), ColorToRGB(clRed)) << "the p line on the row's top edge";
  TRect cell3 = grid_->CellRect(4, 3);
  EXPECT_NE(PixelAt(*shot, p3.x, cell3.top - 1), ColorToRGB(clRed));
  TRect ind3 = grid_->CellRect(0, 3), ind4 = grid_->CellRect(0, 4);
  EXPECT_EQ(PixelAt(*shot, ind3.left + 5, ind3.top + 5), ColorToRGB(clLime)) << "h mark";
  EXPECT_EQ(PixelAt(*shot, ind4.left + 5, ind4.top + 5), ColorToRGB(clYellow)) << "j mark";
  TRect ind2 = grid_->CellRect(0, 2);
  EXPECT_NE(PixelAt(*shot, ind2.left + 5, ind2.top + 5), ColorToRGB(clLime));
}

TEST_F(DataGridWindow, SecondLinesGrowToTheLimitAreCutAndShrinkAgain) {
  grid_->SetUseSecondLine(true);
  grid_->SetLeftStartSecond(1);
  grid_->SetRightEndSecond(2);
  AnsiString longText;
  for (int i = 0; i < 400; ++i) longText += "Wort" + IntToStr(i) + " ";
  grid_->SetCell(-2, 1, longText);
  grid_->SetMaxSecondHeight(100);
  // The first paint measures the text and sets the row height; the second then pictures the row at
  // that height.
  vcltest::PaintToBitmap(grid_);
  auto cut = vcltest::PaintToBitmap(grid_);
  EXPECT_EQ(grid_->RowHeights(1), 100);
  // The cut marker: a navy frame 20 pixels wide, the clip picture at its top-left corner.
  TRect second;
  grid_->SecondLineRect(1, false, second);
  // The marker starts 28 pixels above the end of the 100-pixel limit. Its frame is 20 pixels wide,
  // so offset 19 is its rightmost column.
  const int top = second.top + 100 - 28;
  EXPECT_EQ(PixelAt(*cut, second.left + 19, top + 3), ColorToRGB(clNavy));
  EXPECT_EQ(PixelAt(*cut, second.left + 5, top + 1), ColorToRGB(clNavy)) << "the clip's wire";
  EXPECT_EQ(PixelAt(*cut, second.left + 5, top + 4), ColorToRGB(clWhite)) << "inside the clip";

  // The bitmap serves just to provide a canvas for measuring the second line's font; its size
  // doesn't matter.
  TBitmap measure;
  measure.SetSize(8, 8);
  measure.Canvas()->SetFont(*grid_->SecondFont());
  const int oneLine = measure.Canvas()->TextHeight("Wg");
  // Only the first 500 characters are measured and drawn: here one word on one line.
  const AnsiString word(500, 'W');
  // The word fills the 500 characters exactly, so what follows it must change neither the height
  // nor a single pixel. The picture of the word alone, taken below, is the proof.
  grid_->SetCell(-2, 1, word + " " + longText);
  vcltest::PaintToBitmap(grid_);
  auto all = vcltest::PaintToBitmap(grid_);
  EXPECT_EQ(grid_->RowHeights(1), oneLine + grid_->DefaultRowHeight() + 10);
  grid_->SetCell(-2, 1, word);
  vcltest::PaintToBitmap(grid_);
  auto first500 = vcltest::PaintToBitmap(grid_);
  EXPECT_TRUE(SamePictures(*all, *first500));

  // A short text after a long one: the row shrinks to its height, the first line and ten
  // pixels.
  grid_->SetCell(-2, 1, longText);
  vcltest::PaintToBitmap(grid_);
  vcltest::PaintToBitmap(grid_);
  EXPECT_EQ(grid_->RowHeights(1), 100);
  grid_->SetCell(-2, 1, "kurz");
  vcltest::PaintToBitmap(grid_);
  vcltest::PaintToBitmap(grid_);
  EXPECT_EQ(grid_->RowHeights(1), oneLine + grid_->DefaultRowHeight() + 10);
  // A lower limit cuts it sooner.
  grid_->SetCell(-2, 1, longText);
  grid_->SetMaxSecondHeight(50);
  vcltest::PaintToBitmap(grid_);
  // A single paint is enough here because just the row height is checked, not the picture.
  EXPECT_EQ(grid_->RowHeights(1), 50);
}

TEST_F(DataGridWindow, LooksAsItShouldWithEveryRowKind) {
  grid_->SetBounds(0, 0, 400, 300);
  grid_->SetRowCount(11);
  grid_->SetMaxSecondHeight(60);
  grid_->SetUseSecondLine(true);
  Col(0)->SetWidth(20);
  Col(2)->SetWidth(30);
  Col(1)->Title()->SetCaption("Pos.");
  Col(4)->Title()->SetCaption("Bezeichnung");
  Col(5)->Title()->SetCaption("Betrag");
  Col(5)->Title()->SetAlignment(taRightJustify);
  Col(5)->SetAlignment(taRightJustify);
  Col(5)->SetFormat(cfNumber);
  Col(5)->SetDisplayMask("#,##0.00 EUR");
  // Index 0 stands for the title row and is not used, as the loop starts at 1. The row with index
  // r thus gets state r and word r.
  const char* states[] = {"", " ", "t", "-", "a", "\x81", "d", "*", " hp", "   j", "  g"};
  const char* words[] = {"",       "Floatglas", "Zwischensumme", "Titel",    "Alternative", "Verbund",
                         "Dienst", "Artikel",   "versteckt",     "markiert", "gruen"};
  for (int r = 1; r < 11; ++r) {
    grid_->SetCell(0, r, states[r]);
    grid_->SetCell(4, r, words[r]);
    // Gives each row a different amount, for example "3702,5" in row 3, to be shown through the
    // display mask.
    grid_->SetCell(5, r, IntToStr(r * 1234) + ",5");
  }
  AnsiString longText;
  for (int i = 0; i < 60; ++i) longText += "Langtext" + IntToStr(i) + " ";
  // Row 2, of kind "t", gets far more text than the limit of 60 pixels allows, so the picture
  // includes a cut second line.
  grid_->SetCell(-2, 2, longText);
  // The cursor is part of the picture, so its place must be fixed for the comparison with the
  // reference.
  Go(1, 1);
  vcltest::PaintToBitmap(grid_);
  auto shot = vcltest::PaintToBitmap(grid_);
  EXPECT_TRUE(vcltest::MatchesReference(*shot, "grids/data_grid_rows.bmp"));
}

TEST_F(DataGridWindow, DragPicturesShowTheRowAndTheTitle) {
  grid_->SetCell(1, 2, "12");
  grid_->SetCell(4, 2, "Glas");
  Col(4)->Title()->SetCaption("Bezeichnung");
  Col(4)->Title()->SetAlignment(taCenter);
  // Holds the row's picture on top and the title's below it, with two pixels between them and two
  // beneath.
  TBitmap picture(250, grid_->DefaultRowHeight() + grid_->RowHeights(0) + 4);
  picture.Canvas()->Brush()->SetColor(clWhite);
  // Filled beforehand so that the pixels that neither drawing touches have a known colour when the
  // picture is compared.
  picture.Canvas()->FillRect(Rect(0, 0, picture.Width(), picture.Height()));
  grid_->DrawRowDragImage(picture.Canvas(), 2, Rect(0, 0, 250, grid_->DefaultRowHeight()));
  const int top = grid_->DefaultRowHeight() + 2;
  grid_->DrawColumnDragImage(picture.Canvas(), 4,
                             Rect(0, top, grid_->ColWidths(4), top + grid_->RowHeights(0)));
  AnsiString dragged;
  // Installed after both pictures are drawn. The text arrives ready made, here "Pos.12 Glas", and
  // the handler could change it, since it is passed by reference.
  grid_->OnGetRowDragText = [&](TDataGrid*, AnsiString& text, int row) {
    dragged = text + "@" + IntToStr(row);
  };
  // The second drawing goes into a bitmap of its own, so the picture for the reference stays as it
  // was.
  TBitmap scratch(250, 20);
  grid_->DrawRowDragImage(scratch.Canvas(), 2, Rect(0, 0, 250, 17));
  EXPECT_EQ(dragged, "Pos.12 Glas@2");
  EXPECT_TRUE(vcltest::MatchesReference(picture, "grids/data_grid_drag.bmp"));
}

TEST_F(DataGridWindow, DragPicturesOfAllGridsAreDrawnIntoOneSharedBitmap) {
  // The rest of the test counts from here, so the fixture's grid must be the sole user; a grid
  // left over from elsewhere would stop the test at this point.
  ASSERT_EQ(DragPictureBitmapUsers(), 1);
  TBitmap* shared = SharedDragPictureBitmap();
  ASSERT_NE(shared, nullptr);
  auto* second = new TestGrid(form_);
  EXPECT_EQ(DragPictureBitmapUsers(), 2);
  EXPECT_EQ(SharedDragPictureBitmap(), shared);
  std::unique_ptr<TDataGrid> hidden(TDataGrid::CreateOffscreen());
  EXPECT_EQ(DragPictureBitmapUsers(), 2) << "a grid that is never shown never drags";
  second->SetBorderStyle(bsNone);
  second->SetParent(form_);
  second->SetBounds(0, 205, 500, 110);
  second->SetColCount(3);
  second->SetRowCount(4);
  second->Columns()->Items(1)->SetFieldName("Pos.");
  second->Columns()->Items(2)->SetFieldName("Bezeichnung1");
  second->Columns()->Items(2)->Title()->SetCaption("Text");
  second->SetCell(1, 2, "12");
  second->SetCell(2, 2, "Glas");
  second->SetFixedColor(clSilver);
  // Dragging has to be allowed first. The second grid may move rows and columns, the first just
  // rows, and the table of drags keeps to that.
  second->SetOptions(second->Options() + _sgrids::TGridOptions{_sgrids::goRowMoving, _sgrids::goColMoving});
  grid_->SetCell(4, 3, "Spiegel");
  grid_->SetOptions(grid_->Options() + _sgrids::TGridOptions{_sgrids::goRowMoving});
  Pump();

  // One drag after the other, each picture drawn into the shared bitmap and handed to the drag
  // as the grid draws it, also after the other grid drew a picture of another size there.
  struct Drag {
    TestGrid* grid;
    bool row;
    int index;
  } drags[] = {{second, true, 2}, {grid_, true, 3}, {second, false, 2}, {second, true, 2}};
  for (const Drag& d : drags) {
    SCOPED_TRACE(std::string(d.grid == grid_ ? "first" : "second") + (d.row ? " row " : " column ") +
                 std::to_string(d.index));
    // A row is grabbed by its state cell in column 0, a column by its title in row 0.
    const TRect cell = d.grid->CellRect(d.row ? 0 : d.index, d.row ? d.index : 0);
    const TRect r = d.row ? Rect(0, 0, 250, d.grid->DefaultRowHeight())
                          : Rect(0, 0, d.grid->ColWidths(d.index), d.grid->RowHeights(0));
    // Drawn straight into a fresh bitmap of the size the grid is to use, as the measure for both
    // the shared bitmap and the drag image.
    TBitmap expected(RectWidth(r), RectHeight(r));
    if (d.row)
      d.grid->DrawRowDragImage(expected.Canvas(), d.index, r);
    else
      d.grid->DrawColumnDragImage(expected.Canvas(), d.index, r);
    d.grid->SetFocus();
    Pump();
    const LPARAM at = MAKELPARAM(cell.left + 5, cell.top + 5);
    PostMessageW(d.grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    Pump();
    // If no drag has begun there is no image to fetch, so the test ends here.
    ASSERT_EQ(d.grid->DragState(), d.row ? _sgrids::gdRow : _sgrids::gdColumn);
    TBitmap shown;
    // The image is fetched while the button is still down, because it belongs to the running drag.
    ASSERT_TRUE(d.grid->DragImages()->GetBitmap(0, &shown));
    // Released where it was pressed, so the drag ends without moving a row or column and the next
    // case finds the same grid.
    PostMessageW(d.grid->Handle(), WM_LBUTTONUP, 0, at);
    Pump();
    // The shared bitmap keeps its picture after the drag has ended, so it can be compared now.
    EXPECT_EQ(DifferingPixels(*shared, expected), 0);
    EXPECT_EQ(DifferingPixels(shown, expected), 0);
  }

  // The last grid to go frees it.
  delete second;
  // One user has gone and one is left, so the bitmap must still be the same object.
  EXPECT_EQ(DragPictureBitmapUsers(), 1);
  EXPECT_EQ(SharedDragPictureBitmap(), shared);
  delete form_;
  // TearDown deletes form_ again, which is harmless just because it is null by then.
  form_ = nullptr;
  // The offscreen grid is still alive at this point, and the count reaches 0 all the same.
  EXPECT_EQ(DragPictureBitmapUsers(), 0);
  EXPECT_EQ(SharedDragPictureBitmap(), nullptr);
  // A grid created after the bitmap was freed has to bring a new one into being; its address may
  // be any, so just its presence is checked.
  std::unique_ptr<TDataGrid> again(new TDataGrid(nullptr));
  EXPECT_EQ(DragPictureBitmapUsers(), 1);
  EXPECT_NE(SharedDragPictureBitmap(), nullptr);
}

}  // namespace DataGrid
