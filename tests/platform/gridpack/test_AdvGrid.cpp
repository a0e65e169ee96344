// The sheet on a real form: the editing events in their order through real key messages,
// the editor kinds, Enter advancing left to right, merged blocks on screen, hints, a
// screenshot against a kept reference, and a print into enhanced metafiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/gridpack/AdvGrid.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using vcltest::Pump;

// Fixture with a live form and a grid of six columns by five rows. Column 0 is fixed and column 5
// hidden, so the cursor travels over columns 1 to 4. Tests place the cursor, send keys to the
// focused window, pump the messages and then look at cells, cursor and log. The logging handlers
// are wired by a separate call because they also change editor types and cell values; a test
// without WireLog sees the grid's plain behaviour.
class AdvGridTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(30, 30, 420, 200);
    form_->Font()->SetName("Tahoma");
    form_->Font()->SetHeight(-11);
    grid_ = new TAdvStringGrid(form_);
    grid_->SetParent(form_);
    grid_->SetBounds(0, 0, 400, 180);
    grid_->SetDefaultRowHeight(21);
    grid_->SetColCount(6);
    grid_->SetRowCount(5);
    grid_->SetFixedRows(0);
    grid_->SetFixedCols(1);
    // With the editor shown at all times, a test can type as soon as a cell has the focus, without
    // a key that opens the editor first.
    grid_->SetOptions(grid_->Options() + TGridOptions{goEditing, goAlwaysShowEditor});
    grid_->SetAdvanceOnEnter(true);
    grid_->HideColumn(5);
    // A window must be visible to take the keyboard focus, so the form is shown and its messages
    // handled before the grid asks for the focus. Type and Key both depend on what GetFocus finds
    // afterwards.
    form_->Show();
    Pump();
    grid_->SetFocus();
    Pump();
  }
  void TearDown() override {
    // The grid was created with the form as its owner, so deleting the form frees the grid too. A
    // separate delete of grid_ would free it twice.
    delete form_;
    Pump();
  }
  void Log(const AnsiString& s) { log_.push_back(s); }
  void WireLog() {
    // This event passes the row before the column, while the editor type and validate events pass
    // the column first. The log writes the column first throughout, so "can-edit 1,2" and "editor
    // 1,2" name the same cell.
    grid_->OnCanEditCell = [this](TObject*, int r, int c, bool&) {
      Log("can-edit " + IntToStr(c) + "," + IntToStr(r));
    };
    grid_->OnGetEditorType = [this](TObject*, int c, int r, TEditorType& t) {
      Log("editor " + IntToStr(c) + "," + IntToStr(r));
      // The type is passed by reference, and columns other than 2 and 3 keep the one the grid
      // handed in.
      if (c == 2) t = edFloat;
      if (c == 3) {
        t = edComboList;
        // Clearing before adding keeps the list at these three items however often the event fires
        // and whatever an earlier call left behind.
        grid_->ClearComboString();
        grid_->AddComboString("19.00");
        grid_->AddComboString("07.00");
        grid_->AddComboString("");
      }
    };
    // The value comes by reference, and what the handler leaves in it is what the cell gets: "42"
    // in column 1 becomes "[42]". The log line is written before that change, so it shows the
    // value as typed. A lone "x" is the one text refused.
    grid_->OnCellValidate = [this](TObject*, int c, int r, AnsiString& v, bool& valid) {
      Log("validate " + IntToStr(c) + "," + IntToStr(r) + " " + v);
      if (v == "x") valid = false;
      if (c == 1) v = "[" + v + "]";  // normalised as a page does
    };
    grid_->OnEditingDone = [this](TObject*) { Log("done"); };
  }
  // Characters as the keyboard sends them to the focused window.
  void Type(const char* text) {
    for (const char* p = text; *p; ++p) {
      // GetFocus is asked again for each character, since handling one may move the focus. The
      // cast to unsigned char stops bytes above 0x7F from being sign-extended in the message
      // parameter.
      PostMessageW(GetFocus(), WM_CHAR, static_cast<unsigned char>(*p), 1);
      Pump();
    }
  }
  // The key goes to whichever window has the focus, so a test that wants to drive the drop-down
  // list must focus the combo first.
  void Key(WORD vk) { vcltest::PressKey(GetFocus(), vk); }
  TForm* form_ = nullptr;
  TAdvStringGrid* grid_ = nullptr;
  std::vector<AnsiString> log_;
};

TEST_F(AdvGridTest, EditingAskCanEditThenEditorTypeThenValidatesAndEndsOnEnter) {
  WireLog();
  // The cursor first settles on row 1 and the log is emptied, so that the step to row 2 is a real
  // cell change and the log holds just what arriving at (1,2) causes. The column stays the same,
  // which makes it one step, not two.
  grid_->SetCol(1);
  grid_->SetRow(1);
  Pump();
  log_.clear();
  grid_->SetCol(1);
  grid_->SetRow(2);
  Pump();
  ASSERT_NE(grid_->InplaceEditor(), nullptr);
  Type("42");
  // Enter closes the edit first and moves afterwards: validate and done belong to (1,2), and then
  // the next cell, (2,2), is asked about and gets its editor.
  Key(VK_RETURN);
  EXPECT_EQ(grid_->Cells(1, 2), "[42]");
  // Enter moved on to the next column of the row.
  EXPECT_EQ(grid_->Col(), 2);
  EXPECT_EQ(grid_->Row(), 2);
  std::vector<AnsiString> expected = {"can-edit 1,2", "editor 1,2",   "validate 1,2 42",
                                      "done",         "can-edit 2,2", "editor 2,2"};
  EXPECT_EQ(log_, expected);
}

TEST_F(AdvGridTest, ARefusedValueGoesBackAndAnUntouchedCellFiresNothing) {
  WireLog();
  // The old text is in place before the cell is entered, so it is what a refusal has to bring
  // back.
  grid_->SetCells(4, 1, "alt");
  grid_->SetCol(4);
  grid_->SetRow(1);
  Pump();
  // The cell is expected to hold "x" and not "altx": the first typed character replaces the whole
  // old text.
  Type("x");
  EXPECT_EQ(grid_->Cells(4, 1), "x");  // the model follows the editor while typing
  // Leaving the cell triggers the validation, which refuses "x". The text goes back, but the move
  // itself is not held up, hence row 2 below.
  Key(VK_DOWN);
  EXPECT_EQ(grid_->Cells(4, 1), "alt");
  EXPECT_EQ(grid_->Row(), 2);
  log_.clear();
  // Up and Down visit (4,1) again without typing. Entries about asking and editor types may appear
  // in the log; a validate entry may not.
  Key(VK_UP);
  Key(VK_DOWN);
  for (const AnsiString& s : log_) EXPECT_EQ(s.find("validate"), AnsiString::npos) << s;
}

TEST_F(AdvGridTest, EditorKinds) {
  WireLog();
  // Float: letters are refused.
  grid_->SetCol(2);
  grid_->SetRow(1);
  Pump();
  // The letters are dropped one by one while the digits and the comma pass, so "1a,5b" leaves
  // "1,5".
  Type("1a,5b");
  Key(VK_RETURN);
  EXPECT_EQ(grid_->Cells(2, 1), "1,5");
  // Drop-down list: the items given in OnGetEditorType; a choice by key lands in the cell.
  grid_->SetCol(3);
  grid_->SetRow(1);
  Pump();
  TAdvComboEditor* combo = grid_->ComboEditor();
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(grid_->EditorType(), edComboList);
  EXPECT_EQ(grid_->ComboItems(), (std::vector<AnsiString>{"19.00", "07.00", ""}));
  // The count is asked of the native control, which shows that the items reached the window and
  // not just the grid's own list.
  EXPECT_EQ(SendMessageW(combo->Handle(), CB_GETCOUNT, 0, 0), 3);
  // The empty cell stands on the empty item.
  EXPECT_EQ(combo->ItemIndex(), 2);
  combo->SetFocus();
  Pump();
  // Up moves from index 2 to index 1, "07.00". The cell follows the choice at once, before Enter
  // has validated anything.
  Key(VK_UP);
  EXPECT_EQ(grid_->Cells(3, 1), "07.00");
  log_.clear();
  Key(VK_RETURN);
  // The size check keeps an empty log from being indexed; the empty string then fails as an
  // ordinary mismatch. Validation must be the first thing Enter causes.
  EXPECT_EQ(log_.size() >= 2 ? log_[0] : AnsiString(), "validate 3,1 07.00");
  // Enter has closed the list, and column 4, where the cursor lands, keeps its default editor, so
  // there is no combo any more.
  EXPECT_EQ(grid_->ComboEditor(), nullptr);
  EXPECT_EQ(grid_->Col(), 4);
}

TEST_F(AdvGridTest, EscTakesTheEditBackInEveryEditor) {
  WireLog();
  grid_->SetCells(1, 1, "alt");
  grid_->SetCells(3, 1, "19.00");
  grid_->SetCol(1);
  grid_->SetRow(1);
  Pump();
  Type("neu");
  EXPECT_EQ(grid_->Cells(1, 1), "neu");
  // The cell already holds "neu" because the model follows the typing, so Esc has to restore a
  // text remembered from before the edit.
  Key(VK_ESCAPE);
  EXPECT_EQ(grid_->Cells(1, 1), "alt");
  // The text editor stays open and shows the old text again, whereas Esc in the drop-down list
  // further down closes the combo.
  EXPECT_EQ(grid_->InplaceEditor()->GetText(), "alt");
  grid_->SetCol(3);
  Pump();
  TAdvComboEditor* combo = grid_->ComboEditor();
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->ItemIndex(), 0);
  combo->SetFocus();
  Pump();
  // The cell's "19.00" put the list on index 0, so one step down chooses "07.00", which Esc must
  // undo again.
  Key(VK_DOWN);
  EXPECT_EQ(grid_->Cells(3, 1), "07.00");
  Key(VK_ESCAPE);
  EXPECT_EQ(grid_->Cells(3, 1), "19.00");
  EXPECT_EQ(grid_->ComboEditor(), nullptr);
  // The log is not cleared anywhere in this test, so this covers both cancelled edits and the move
  // from column 1 to column 3: none of them may count as an edit to validate.
  for (const AnsiString& s : log_) EXPECT_EQ(s.find("validate"), AnsiString::npos) << s;
}

TEST_F(AdvGridTest, EnterAdvancesLeftToRightOverBlocksAndHiddenColumnsIntoTheNextRow) {
  // The block covers columns 1 and 2 of row 3, so Enter on it must go to column 3, not into its
  // second half.
  grid_->MergeCells(1, 3, 2, 1);
  struct Case {
    int col, row;
    int toCol, toRow;
  };
  const Case cases[] = {
      {1, 0, 2, 0},  // next column
      {4, 0, 1, 1},  // last shown column (5 is hidden): next row, first column
      {1, 3, 3, 3},  // over the block
      {4, 4, 4, 4},  // last cell stays
  };
  // The cases run on one grid in turn. Each sets both column and row, so where the previous one
  // ended does not matter.
  for (const Case& c : cases) {
    grid_->SetCol(c.col);
    grid_->SetRow(c.row);
    Pump();
    Key(VK_RETURN);
    EXPECT_EQ(grid_->Col(), c.toCol) << c.col << "," << c.row;
    EXPECT_EQ(grid_->Row(), c.toRow) << c.col << "," << c.row;
  }
}

TEST_F(AdvGridTest, KeyEventsComeFirstAndASwallowedKeyStaysThere) {
  // With this option Home and End are expected to move within the row: to column 4, since 5 is
  // hidden, and to column 1, since 0 is fixed.
  grid_->SetHomeEndColumns(true);
  grid_->SetCol(2);
  grid_->SetRow(1);
  Pump();
  // Setting the key to 0 swallows it, so the grid must not act on the right arrow and the cursor
  // stays in column 2.
  grid_->OnKeyDown = [](TObject*, Word& k, TShiftState) {
    if (k == VK_RIGHT) k = 0;
  };
  // The handler moves the cursor itself and then swallows Enter. If the grid still advanced
  // afterwards, the cursor would end on (2,0) instead of (1,0).
  grid_->OnKeyPress = [this](TObject*, char& k) {
    if (k == '\r' && grid_->Row() == 1) {
      grid_->SetCol(1);
      grid_->SetRow(0);
      k = 0;
    }
  };
  Key(VK_RIGHT);
  EXPECT_EQ(grid_->Col(), 2);
  Key(VK_END);
  EXPECT_EQ(grid_->Col(), 4);
  Key(VK_HOME);
  EXPECT_EQ(grid_->Col(), 1);
  Key(VK_RETURN);
  EXPECT_EQ(grid_->Row(), 0);
  EXPECT_EQ(grid_->Col(), 1);
}

TEST_F(AdvGridTest, ABlockShowsAsOneCellAndItsClickNamesTheClickedCell) {
  // The arguments are first column, first row, columns and rows: the block covers columns 1 to 3
  // and rows 2 to 3, and (2,3) lies inside it.
  grid_->MergeCells(1, 2, 3, 2);
  TRect block = grid_->CellRect(2, 3);
  // Naming the base class bypasses the sheet's own CellRect and gives the rectangles of single
  // cells. The block must reach from the top left of its first cell to the bottom right of its
  // last.
  TRect first = grid_->TCustomGrid::CellRect(1, 2);
  TRect last = grid_->TCustomGrid::CellRect(3, 3);
  EXPECT_EQ(block.left, first.left);
  EXPECT_EQ(block.top, first.top);
  EXPECT_EQ(block.right, last.right);
  EXPECT_EQ(block.bottom, last.bottom);
  EXPECT_TRUE(IsRectEmpty(&static_cast<const TRect&>(grid_->CellRect(5, 1))));  // hidden
  // The editor over a block covers the whole block and edits its first cell.
  grid_->SetCol(2);
  grid_->SetRow(3);
  Pump();
  ASSERT_NE(grid_->InplaceEditor(), nullptr);
  EXPECT_EQ(grid_->InplaceEditor()->BoundsRect(), block);
  Type("Glas");
  // OwnCell reads what is stored in that very cell, without following the block. It shows that the
  // typing went to (1,2) although the cursor was set to (2,3).
  EXPECT_EQ(grid_->Model()->OwnCell(1, 2), "Glas");
  std::vector<std::pair<int, int>> clicks;
  // The event passes the row first; the pairs are turned round to column, row, so {4, 1} below is
  // column 4, row 1.
  grid_->OnClickCell = [&clicks](TObject*, int r, int c) { clicks.emplace_back(c, r); };
  TRect cell = grid_->TCustomGrid::CellRect(4, 1);
  vcltest::Click(grid_->Handle(), cell.left + 3, cell.top + 3);
  EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{4, 1}}));
}

TEST_F(AdvGridTest, ABlockScrolledPartlyOutOfViewStaysOffTheFixedColumn) {
  // Four columns of 150 pixels need 600 in a grid 400 wide, which makes room to scroll sideways.
  for (int c = 1; c < 5; ++c) grid_->SetColWidths(c, 150);
  grid_->SetColor(clWhite);
  grid_->MergeCells(1, 1, 3, 1);
  // Column 2 becomes the first scrolled column, so the block over columns 1 to 3 starts under the
  // fixed column. Its painting has to be clipped there.
  grid_->SetLeftCol(2);
  Pump();
  auto shot = vcltest::PaintToBitmap(grid_);
  TRect fixed = grid_->CellRect(0, 1);
  TRect block = grid_->CellRect(2, 1);
  EXPECT_LT(block.left, fixed.right);  // the block begins left of the view
  // One sample lies inside the fixed column and must keep the button colour; the next lies just
  // right of it and must show the block's white.
  EXPECT_EQ(shot->Pixel(fixed.left + 5, fixed.top + 5), static_cast<TColor>(ColorToRGB(clBtnFace)));
  EXPECT_EQ(shot->Pixel(fixed.right + 5, fixed.top + 5), clWhite);
}

TEST_F(AdvGridTest, SelectedCellsTakeTheSelectionColourAndTheCellColourEventComesFirst) {
  // An editor window would cover the active cell and hide its colour, so it is switched off, and
  // range selection lets several cells be selected.
  grid_->SetOptions(grid_->Options() - TGridOptions{goAlwaysShowEditor, goEditing} +
                    TGridOptions{goRangeSelect});
  grid_->SetSelectionColor(static_cast<TColor>(15387318));
  grid_->SetActiveCellShow(true);
  grid_->SetActiveCellColor(clGray);
  // The event colours column 4 and row 4, which overlaps the selection set below in column 4. That
  // overlap shows which colour wins.
  grid_->OnGetCellColor = [](TObject*, int r, int c, TGridDrawState, TBrush* b, TFont*) {
    if (c == 4 || r == 4) b->SetColor(clLime);
  };
  grid_->SetCol(1);
  grid_->SetRow(1);
  TGridRect sel;
  sel.Left = 1;
  sel.Top = 1;
  sel.Right = 4;
  sel.Bottom = 2;
  grid_->SetSelection(sel);
  Pump();
  auto shot = vcltest::PaintToBitmap(grid_);
  // The sample lies three pixels in from the corner, clear of the grid lines. The cells are empty,
  // so it meets background and not text.
  auto at = [&](int c, int r) {
    TRect rc = grid_->CellRect(c, r);
    return shot->Pixel(rc.left + 3, rc.top + 3);
  };
  // The test leaves open which corner of the selection becomes the active cell and reads it back.
  // At (4,2) the active colour would also have to win over the event's lime.
  int ac = grid_->Col(), ar = grid_->Row();
  ASSERT_TRUE((ac == 1 && ar == 1) || (ac == 4 && ar == 2)) << ac << "," << ar;  // a corner of the selection
  EXPECT_EQ(at(ac, ar), clGray);                                                 // the active cell
  EXPECT_EQ(at(3, 2), static_cast<TColor>(15387318));                            // selected
  EXPECT_EQ(at(4, 1), static_cast<TColor>(15387318));  // selected wins over the event
  EXPECT_EQ(at(4, 3), clLime);                         // the event's colour outside
  EXPECT_EQ(at(2, 4), clLime);
}

TEST_F(AdvGridTest, LongTextsAreHintsAndTheHintEventHasTheLastWord) {
  grid_->SetHintShowLargeText(true);
  grid_->SetCells(1, 1, "kurz");
  grid_->SetCells(2, 1, "ein sehr langer Text, der nicht in die Zelle passt");
  EXPECT_EQ(grid_->CellHint(1, 1), "");
  EXPECT_EQ(grid_->CellHint(2, 1), "ein sehr langer Text, der nicht in die Zelle passt");
  // The handler gets the hint already worked out and may replace it; for cells it does not touch,
  // the large-text hint stands.
  grid_->OnGridHint = [](TObject*, int r, int c, AnsiString& h) {
    if (r == 1 && c == 1) h = "1020";
  };
  EXPECT_EQ(grid_->CellHint(1, 1), "1020");
  // The hint the application asks for is the one of the cell under the mouse.
  struct Case {
    int col, row;
    bool shown;
    AnsiString hint;
  };
  const Case cases[] = {{1, 1, true, "1020"},
                        {2, 1, true, "ein sehr langer Text, der nicht in die Zelle passt"},
                        {3, 1, false, ""}};
  for (const Case& c : cases) {
    TRect r = grid_->CellRect(c.col, c.row);
    THintInfo info;
    info.HintControl = grid_;
    info.CursorPos = Point(r.left + 3, r.top + 3);
    // The result of CM_HINTSHOW is a refusal: 0 lets the hint appear, anything else suppresses it.
    // Hence the comparison with 0 against shown.
    LRESULT refused = grid_->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(refused == 0, c.shown) << c.col;
    if (c.shown) {
      EXPECT_EQ(info.HintStr, c.hint);
      // The rectangle must be that of the cell, since the application keeps the hint only while
      // the mouse stays inside it.
      EXPECT_EQ(info.CursorRect, r);
    }
  }
}

// The reference was looked at by eye: a fixed first column drawn as buttons, a block over
// three columns and two rows holding "Block" once, yellowish bands on every other row, the
// active cell grey with bold text, a right-aligned number, a red border around one cell.
TEST(AdvGridScreenshot, SheetWithABlockAndBands) {
  auto* f = NewForm<TForm>(nullptr);
  f->SetBorderStyle(bsNone);
  f->SetBounds(0, 0, 300, 130);
  f->Font()->SetName("Tahoma");
  f->Font()->SetHeight(-11);
  auto* g = new TAdvStringGrid(f);
  g->SetParent(f);
  g->SetBounds(0, 0, 300, 130);
  g->SetScrollBars(ssNone);
  g->SetBorderStyle(bsNone);
  g->SetDefaultRowHeight(21);
  g->SetColCount(5);
  g->SetRowCount(5);
  g->SetFixedRows(0);
  g->SetColWidths(0, 70);
  // The columns take 70 + 4 * 52 = 278 of 300 pixels and the five rows of 21 take 105 of 130, so
  // the whole sheet fits into the shot without scrolling.
  for (int c = 1; c < 5; ++c) g->SetColWidths(c, 52);
  g->SetFixedAsButtons(true);
  g->SetBands(true);
  // A TColor holds blue, green, red from the top byte down: 0xB0F0FF is red 255, green 240, blue
  // 176, the yellowish band.
  g->SetBandPrimaryColor(static_cast<TColor>(0xB0F0FF));
  g->SetBandSecondaryColor(clWindow);
  g->SetActiveCellShow(true);
  g->SetActiveCellColor(clGray);
  g->SetSelectionColor(static_cast<TColor>(15387318));
  g->SetSelectionTextColor(clBlack);
  for (int r = 0; r < 5; ++r) g->SetCells(0, r, "Zeile " + IntToStr(r));
  g->MergeCells(1, 1, 3, 2);
  // Written through the block's last cell, the text belongs to its first, (1,1), and is drawn once
  // for the whole block.
  g->SetCells(3, 2, "Block");
  g->SetCells(4, 0, "12,50");
  // The colour in the mark-up is in HTML order, red first, so #0000FF is blue; the same digits as
  // a TColor would be red.
  g->SetCells(1, 4, "<B>fett</B> <FONT color=\"#0000FF\">blau</FONT>");
  g->OnGetAlignment = [](TObject*, int, int c, TAlignment& h, TVAlignment&) {
    if (c == 4) h = taRightJustify;
  };
  g->OnGetCellBorder = [](TObject*, int r, int c, TPen* pen, TCellBorders& b) {
    if (r == 4 && c == 4) {
      pen->SetColor(clRed);
      b = TCellBorders{cbLeft, cbTop, cbRight, cbBottom};
    }
  };
  g->SetCol(1);
  g->SetRow(0);
  f->Show();
  Pump();
  auto shot = vcltest::PaintToBitmap(f);
  // Bands by row, the active cell in its own colour, the block in the colour of its first row.
  TRect band0 = g->CellRect(3, 0), band3 = g->CellRect(3, 3), active = g->CellRect(1, 0),
        block = g->CellRect(2, 2);
  EXPECT_EQ(shot->Pixel(band0.left + 2, band0.top + 2), 0xB0F0FF);
  // clWindow is an index into the system colours, while a pixel holds a real colour, so it is
  // resolved before comparing.
  EXPECT_EQ(shot->Pixel(band3.left + 2, band3.top + 2), static_cast<TColor>(ColorToRGB(clWindow)));
  EXPECT_EQ(shot->Pixel(active.left + 2, active.top + 2), clGray);
  // The sample lies in row 2, which on its own would have the primary band. The block starts in
  // row 1 and takes the secondary one.
  EXPECT_EQ(shot->Pixel(block.right - 3, block.bottom - 3), static_cast<TColor>(ColorToRGB(clWindow)));
  EXPECT_TRUE(vcltest::MatchesReference(*shot, "gridpack/sheet_block_bands.bmp"));
  delete f;
}

// ---- Printing ----------------------------------------------------------------------------------

class AdvGridPrintTest : public AdvGridTest {
 protected:
  void SetUp() override {
    AdvGridTest::SetUp();
    auto target = std::make_unique<TMetafilePrintTarget>();
    target_ = target.get();
    Printer()->SetTarget(std::move(target));
    TPrintSettings* ps = grid_->PrintSettings();
    // "Seite 1 von 1" is plain title text. The page number proper is checked separately, in the
    // form "1/1".
    ps->Title = "Kunde: Meier    Seite 1 von 1";
    ps->TitlePosition = ppTopCenter;
    ps->PagePosition = ppTopLeft;
    ps->TimePosition = ppTopLeft;
    ps->DatePosition = ppTopRight;
    ps->JobName = "ZEPTA";
    ps->RepeatFixedRows = true;
    ps->Centered = true;
    // The texts are set while there are five rows, so they end at Z4 and Betrag4. Rows a test adds
    // later have none in these columns.
    for (int r = 0; r < grid_->RowCount(); ++r) {
      grid_->SetCells(0, r, "Z" + IntToStr(r));
      grid_->SetCells(4, r, "Betrag" + IntToStr(r));
      grid_->SetCells(5, r, "GEHEIM" + IntToStr(r));  // the hidden column
      grid_->SetCells(6, r, "JENSEITS");              // beyond ColCount
    }
  }
  void TearDown() override {
    Printer()->SetTarget(nullptr);
    AdvGridTest::TearDown();
  }
  // Matches part of a text, so a short label such as "R1" would also be found in "R10"; tests need
  // labels that are not the start of another one.
  static bool Has(const std::vector<AnsiString>& texts, const AnsiString& part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const AnsiString& t) { return t.find(part) != AnsiString::npos; });
  }
  TMetafilePrintTarget* target_ = nullptr;
};

TEST_F(AdvGridPrintTest, OneJobWithTitlePageNumberAndNoHiddenColumn) {
  grid_->Print();
  ASSERT_EQ(target_->Documents().size(), 1u);
  const TPrintedDocument& doc = target_->Documents()[0];
  EXPECT_EQ(doc.Title, "ZEPTA");
  ASSERT_EQ(doc.Pages.size(), 1u);
  auto texts = EnhMetafileTexts(doc.Pages[0]);
  EXPECT_TRUE(Has(texts, "Kunde: Meier    Seite 1 von 1"));
  EXPECT_TRUE(Has(texts, "1/1"));
  EXPECT_TRUE(Has(texts, "Betrag3"));
  EXPECT_TRUE(Has(texts, "Z4"));
  EXPECT_FALSE(Has(texts, "GEHEIM"));
  EXPECT_FALSE(Has(texts, "JENSEITS"));
  AnsiString today = FormatDateTime("dd/mm/yyyy", Now());
  EXPECT_TRUE(Has(texts, today)) << today;
  // A second print is a second job.
  grid_->Print();
  EXPECT_EQ(target_->Documents().size(), 2u);
}

TEST_F(AdvGridPrintTest, LongSheetsRunOverPagesRepeatingFixedRowsAndThePrintColourHookApplies) {
  grid_->SetFixedRows(1);
  grid_->SetRowCount(120);
  for (int r = 0; r < 120; ++r) grid_->SetCells(1, r, "R" + IntToStr(r));
  // Replaces "R0" in the fixed row by a heading, which must then appear on each page because
  // RepeatFixedRows is on.
  grid_->SetCells(1, 0, "Kopf");
  std::vector<std::pair<int, int>> asked;
  grid_->OnGetCellPrintColor = [&asked](TObject*, int r, int c, TGridDrawState, TBrush*, TFont* font) {
    asked.emplace_back(c, r);
    if (c == 4) font->SetColor(clWhite);
  };
  grid_->SetBands(true);
  grid_->Print();
  ASSERT_EQ(target_->Documents().size(), 1u);
  const auto& pages = target_->Documents()[0].Pages;
  // How many pages there are depends on the page size, so the test asks for at least two. It needs
  // that many to compare the first with the last.
  ASSERT_GE(pages.size(), 2u);
  int n = static_cast<int>(pages.size());
  for (int p = 0; p < n; ++p) {
    auto texts = EnhMetafileTexts(pages[static_cast<size_t>(p)]);
    // The number is page over total: the first of three pages carries "1/3".
    EXPECT_TRUE(Has(texts, IntToStr(p + 1) + "/" + IntToStr(n))) << p;
    EXPECT_TRUE(Has(texts, "Kopf")) << p;
  }
  EXPECT_TRUE(Has(EnhMetafileTexts(pages.back()), "R119"));
  EXPECT_FALSE(Has(EnhMetafileTexts(pages[0]), "R119"));
  EXPECT_NE(std::find(asked.begin(), asked.end(), std::make_pair(4, 7)), asked.end());
  EXPECT_EQ(std::find(asked.begin(), asked.end(), std::make_pair(5, 7)),
            asked.end());  // hidden: never printed
}

TEST_F(AdvGridPrintTest, AWideSheetRunsAcrossPagesUnlessFittedToThePage) {
  for (int c = 1; c < 5; ++c) grid_->SetColWidths(c, 300);
  grid_->PrintSettings()->RepeatFixedCols = true;
  int asked = 0;
  bool allow = false;
  // allow is captured by reference, so changing it later changes the hook's answer without setting
  // the hook again.
  grid_->OnFitToPage = [&](TObject*, bool& a) {
    ++asked;
    a = allow;
  };
  grid_->Print();  // not fitted: nobody asked, pages across
  EXPECT_EQ(asked, 0);
  ASSERT_EQ(target_->Documents().size(), 1u);
  const auto& across = target_->Documents()[0].Pages;
  ASSERT_GE(across.size(), 2u);
  for (HENHMETAFILE page : across)
    EXPECT_TRUE(Has(EnhMetafileTexts(page), "Z3"));  // the fixed column repeats
  // With FitToPage set the grid asks the hook, once per print. While it refuses, the sheet runs
  // over as many pages as before.
  grid_->PrintSettings()->FitToPage = true;
  grid_->Print();  // the hook refuses
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(target_->Documents()[1].Pages.size(), across.size());
  allow = true;
  grid_->Print();
  EXPECT_EQ(asked, 2);
  // Once allowed, the whole width goes on one page, including the last shown column with
  // "Betrag4".
  ASSERT_EQ(target_->Documents()[2].Pages.size(), 1u);
  EXPECT_TRUE(Has(EnhMetafileTexts(target_->Documents()[2].Pages[0]), "Betrag4"));
}

TEST_F(AdvGridPrintTest, ThePrintTextHookDecidesWhatACellPrints) {
  std::vector<std::pair<int, int>> asked;
  grid_->OnGetCellPrintText = [&asked](TObject*, int r, int c, AnsiString& v) {
    asked.emplace_back(c, r);
    // For column 4 the hook blanks row 2 and adds a unit to the others: "Betrag3" prints as
    // "Betrag3 m\xB2".
    if (c == 4) v = r == 2 ? AnsiString() : v + " m\xB2";
  };
  grid_->Print();
  auto texts = EnhMetafileTexts(target_->Documents()[0].Pages[0]);
  EXPECT_TRUE(Has(texts, "Betrag3 m\xB2"));
  // The cell still holds "Betrag2", but the emptied text must not be printed. "Z2" below shows
  // that its row was not skipped.
  EXPECT_FALSE(Has(texts, "Betrag2"));
  EXPECT_TRUE(Has(texts, "Z2"));
  // Hidden columns are never asked; the cells keep their own texts.
  EXPECT_EQ(std::find(asked.begin(), asked.end(), std::make_pair(5, 3)), asked.end());
  EXPECT_EQ(grid_->Cells(4, 3), "Betrag3");
}

TEST_F(AdvGridPrintTest, MultiLineCellsPrintEveryLine) {
  grid_->MergeCells(1, 2, 3, 3);
  // Written to the last row of the block over rows 2 to 4, the text belongs to the first cell,
  // (1,2). The escape \xFC ends before the "n", which is no hex digit.
  grid_->SetCells(1, 4, "erste Zeile\r\nzweite Zeile\r\ndritte Zeile\r\nvierte Zeile\r\nf\xFCnfte Zeile");
  grid_->SetMultiLineCells(true);
  grid_->Print();
  auto texts = EnhMetafileTexts(target_->Documents()[0].Pages[0]);
  for (const char* line : {"erste Zeile", "dritte Zeile", "f\xFCnfte Zeile"})
    EXPECT_TRUE(Has(texts, line)) << line;
}

}  // namespace
