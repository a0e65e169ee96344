// The order-position grid's editing: which editor serves a cell and how it is prepared, the
// external editor, the keys that walk the columns taking input and add, insert and delete
// rows, focus and its messages.
#include <algorithm>

#include "editctrls/UEditToolsWin.h"
#include "grids/DataGrid.h"
#include "platform/db/DB.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace DataGrid {

using _sgrids::glFirst;
using _sgrids::goAlwaysShowEditor;
using _sgrids::goEditing;
using _sgrids::iekChoice;
using _sgrids::iekCombo;
using _sgrids::iekFloat;
using _sgrids::iekGrid;
using _sgrids::iekSecond;

namespace {

// Picks and prepares the in-place editor for the current cell, runs the external editor and steers
// the cursor through the columns that take input. ChooseInplaceEditor combines row kind, column
// settings and the grid lock through ChooseEditorFor, then applies the result to an editor object.
// A click on the ellipsis button stores text and screen position in the grid and posts
// WM_EXTERNALEDITOR; Dispatch later runs RunExternalEditor with those stored values. KeyDown
// relies on NearestEnterable for its moves and hands the keys it does not consume to T_StringGrid.
constexpr TColor kEditorColor = static_cast<TColor>(0x00D5D5D5);

// Kind "t" gets the plain editor like the free-text kinds, but it does not share their exemption
// from a read-only column.
bool IsPlainTextKind(const AnsiString& Kind) { return IsFreeTextKind(Kind) || Kind == "t"; }

}  // namespace

// ---- Pure editing rules -------------------------------------------------------------------------
AnsiString NumberEditorText(const AnsiString& CellText, const AnsiString& EditMask) {
  long double v = 0;
  // Empty or non-numeric cell text is edited as 0.
  if (!TryStrToFloat(Trim(CellText), v)) v = 0;
  try {
    return FormatFloat(EditMask, v);
  } catch (const Exception&) {
    // If the value cannot be formatted, 0 is shown in the same mask. A mask that fails for 0 as
    // well lets the exception out to the caller.
    return FormatFloat(EditMask, 0);
  }
}

TEditorChoice ChooseEditorFor(const AnsiString& RowKind, TColumnFormat Format, TEditDataType_ NumericKind,
                              bool ColumnReadOnly, bool GridLocked, bool ButtonExists, int PickListCount) {
  TEditorChoice c;
  c.Hint = "Beliebige Daten";
  // Plain-text rows ignore the column's format, and they and the remaining formats keep the
  // defaults of TEditorChoice.
  if (!IsPlainTextKind(RowKind)) {
    switch (Format) {
      case cfNumber:
        c.Kind = iekFloat;
        c.Hint = "Numerische Daten";
        c.MaxLength = NumericKind == deInteger ? 4 : 13;
        c.ButtonShown = ButtonExists;
        break;
      case cfdblocate:
        c.Kind = iekGrid;
        c.Hint = "F2 F3";
        // Shown whatever ButtonExists says, because this button is the way to the external editor.
        c.ButtonShown = true;
        break;
      case cfcombo:
        c.Kind = iekCombo;
        c.Hint = "F2";
        // One row more than the list has, up to 25: 3 entries give 4 rows, 40 entries give 25.
        c.DropDownRows = std::min(25, PickListCount + 1);
        c.ButtonShown = ButtonExists;
        break;
      default:
        break;
    }
  }
  // A free-text row can be edited in a read-only column, but a locked grid overrides that. So a
  // read-only column is writable on a free-text row, read-only on a "t" row, and read-only on both
  // once the grid is locked.
  c.ReadOnly = (ColumnReadOnly && !IsFreeTextKind(RowKind)) || GridLocked;
  return c;
}

// ---- Editing -------------------------------------------------------------------------------------

bool TDataGrid::CanShowEditor() { return !offscreen_ && !paintSuppressed_ && T_StringGrid::CanShowEditor(); }

// The answer depends on the current row, since free-text rows open read-only columns. The minimum
// width of 16 also rules out hidden columns, whose width is -1.
bool TDataGrid::ColumnEnterable(int ACol) const {
  if (ACol < 0 || ACol >= ColumnCount() || ColWidths(ACol) < 16) return false;
  return !columns_->Items(ACol)->ReadOnly() || IsFreeTextKind(GetRowType(Row()));
}

// The search starts beside From, not at it, and never returns column 0. Step must not be 0, or the
// loop could fail to end. -1 means that no column was found.
int TDataGrid::NearestEnterable(int From, int Step) const {
  for (int c = From + Step; c >= 1 && c < ColCount(); c += Step)
    if (ColumnEnterable(c)) return c;
  return -1;
}

int TDataGrid::FirstEnterable() const { return NearestEnterable(0, 1); }
// Starting at ColCount() makes the last column the first one tested.
int TDataGrid::LastEnterable() const { return NearestEnterable(ColCount(), -1); }

namespace {

// The editor of a column's format made ready for the column: the number's data type and
// calculator button, the ellipsis button calling the external editor, the pick list's items
// and button, the plain editor without button.
void PrepareKindEditor(TDataGrid* grid, TInplaceGridEditor* ed, const TEditorChoice& choice,
                       TColumn* column) {
  if (auto* combo = dynamic_cast<_sgrids::TI_InplaceComboEdit*>(ed)) {
    combo->Items()->Assign(column->PickList());
    combo->SetButtonsLocked(false);
    combo->SetButtonExist(choice.ButtonShown);
    combo->DropDownCount = choice.DropDownRows;
  } else if (auto* ellipsis = dynamic_cast<_sgrids::TI_InplaceGridEdit*>(ed)) {
    ellipsis->SetButtonExist(true);
    ellipsis->SetButtonChoiceStyle(UEditTools::btsEllipsis);
    ellipsis->SetButtonEnabled(true);
    // The handler holds a plain pointer to the grid, so it is valid only while the grid lives.
    ellipsis->OnGridAction = [grid](TObject* Sender) { grid->ExternalEditorClick(Sender); };
  } else if (auto* number = dynamic_cast<_sgrids::TI_InplaceFloatEdit*>(ed)) {
    number->DataType()->SetKind(column->NumericKind());
    number->DataType()->SetPrecision(column->NumericPrecision());
    number->DataType()->SetDigits(column->NumericDigits());
    number->SetButtonExist(choice.ButtonShown);
    number->LimitCheck = true;
  } else if (auto* plain = dynamic_cast<_sgrids::TI_InplaceChoiceEdit*>(ed)) {
    plain->SetButtonExist(false);
    plain->MultiLine = false;
  }
}

}  // namespace

void TDataGrid::ChooseInplaceEditor(bool SecondLineMode, TInplaceGridEditor*& Editor, bool& Show) {
  // The results are cleared first, so every early return below means that no editor is shown.
  Editor = nullptr;
  Show = false;
  numberText_ = false;
  try {
    // A grid with more columns than the collection, or a cursor beyond it, gets no editor, because
    // Items(col) needs an existing column.
    if (Destroying() || paintSuppressed_ || !columns_ || columns_->Count() == 0 ||
        columns_->Count() < ColCount() || Col() >= columns_->Count())
      return;
    const int col = Col(), row = Row();
    TColumn* column = columns_->Items(col);
    const AnsiString kind = GetRowType(row);
    const bool locked = LayoutLocked();
    TInplaceGridEditor* ed = nullptr;
    bool readOnly = false, customHint = false;
    AnsiString hint;
    // The second line has its own editor, font and read-only state; the column's format and the
    // row kind play no part in it.
    if (SecondLineMode) {
      ed = InplaceEditor(iekSecond);
      if (!ed) return;
      readOnly = SecondReadOnly() || locked;
      ed->Control()->Font()->Assign(*SecondFont());
      ed->Control()->SetColor(clWhite);
      hint = "F8, F2/F4 bearbeiten";
    } else {
      TEditorChoice choice =
          ChooseEditorFor(kind, column->Format(), column->NumericKind(), column->ReadOnly(), locked,
                          column->ButtonExists(), column->PickList()->Count());
      bool handled = false;
      // A handler may supply its own editor, but not for plain-text rows. Handled without an
      // editor means that the cell gets none; if not handled, whatever the handler put into ed is
      // overwritten below.
      if (!IsPlainTextKind(kind) && OnChooseCustomEditor) {
        OnChooseCustomEditor(this, col, handled, ed, column, row);
        if (handled && !ed) return;
      }
      if (handled) {
        hint.clear();
      } else {
        // A kind whose editor was taken out (InstallInplaceEditor with none) gets the plain one.
        ed = InplaceEditor(choice.Kind);
        if (!ed) ed = InplaceEditor(iekChoice);
        if (!ed) return;
        hint = choice.Hint;
        if (choice.Kind == iekFloat) {
          // Set for deFloat and deCurrency but not for deInteger, and cleared at the start of each
          // call.
          numberText_ = column->NumericKind() == deFloat || column->NumericKind() == deCurrency;
          if (InplaceEditor(iekFloat) && !numericKeySent_) {
            // The flag is set before sending so the key message goes out only once. HandleNeeded
            // comes first because SendMessageW needs an existing window.
            numericKeySent_ = true;
            ed->Control()->HandleNeeded();
            SendMessageW(ed->Control()->Handle(), WM_KEYDOWN, VK_HELP, 0);
          }
        }
        // Editors are reused between cells, so a limit left by an earlier cell must be reset; 0
        // means no limit.
        if (auto* edit = dynamic_cast<TCustomEdit*>(ed->Control()))
          edit->SetMaxLength(choice.Kind == iekFloat ? choice.MaxLength : 0);
        ed->SetEditorAlignment(column->Alignment());
        PrepareKindEditor(this, ed, choice, column);
      }
      readOnly = choice.ReadOnly;
      TFont* font = ed->Control()->Font();
      // Starts from the column's font each time, since the reused editor may still carry the style
      // and color of another row kind. "t" and "-" add bold to the column's style, while "\x81"
      // replaces the style with bold alone.
      font->Assign(*column->Font());
      if (kind == "t" || kind == "-") font->SetStyle(font->Style() + BoldStyle);
      if (kind == "\x81") font->SetStyle(TFontStyles{fsBold});
      if (kind == "t") font->SetColor(clRed);
      if (kind == "a") font->SetColor(clGray);
      if (kind == "\x81") font->SetColor(clBlue);
      ed->Control()->SetColor(kEditorColor);
      if (auto* choiceEdit = dynamic_cast<TI_CustomChoiceEdit*>(ed->Control())) {
        // Enter that closes a pop-up goes on to the grid.
        choiceEdit->SetCanEmpty(true);
        choiceEdit->PassEnter = true;
      }
      // Both settings events run after the standard preparation, so they can override it. A custom
      // editor gets neither.
      if (!handled && choice.Kind == iekCombo && OnBeforeComboEditorSettings)
        OnBeforeComboEditorSettings(this, col, row, ed);
      if (!handled && (choice.Kind == iekChoice || choice.Kind == iekGrid) && OnChoiceEditorSettings)
        OnChoiceEditorSettings(ed, column, row, col);
      customHint = handled;
    }
    TWinControl* control = ed->Control();
    // The control is moved to this grid only if it belongs elsewhere, then hidden; Show tells the
    // caller whether to display it.
    if (control->Parent() != this) control->SetParent(this);
    control->Hide();
    if (auto* edit = dynamic_cast<TCustomEdit*>(control)) edit->SetReadOnly(readOnly);
    control->SetHint(hint);
    // A custom editor brings its own hint, shown while the grid is not locked.
    control->SetShowHint(customHint ? !locked : !readOnly && !hint.empty());
    // Remembered because the external editor runs later from a posted message, when the cursor may
    // be in another column.
    editedColumn_ = col;
    Editor = ed;
    Show = true;
  } catch (...) {
    // A failure half way, for instance in an event handler, ends with no editor instead of a
    // partly prepared one.
    Editor = nullptr;
    Show = false;
    numberText_ = false;
  }
}

void TDataGrid::ExternalEditorClick(TObject* Sender) {
  if (!OnExternalDBGridEditor) return;
  auto* ed = dynamic_cast<TInplaceGridEditor*>(Sender);
  // Takes what is in the editor now, which may not have reached the cell yet. Any other sender
  // gets the cell's text.
  externalText_ = ed ? ed->EditorText() : GetCell(Col(), Row());
  // Below the whole cell: a second line is not covered by the external editor.
  TRect r = CellRect(Col(), Row());
  externalPoint_ = ClientToScreen(Point(r.left, r.bottom));
  // Posted instead of called, so the button's click handler finishes before the external editor
  // opens. Text and position wait in members because the message carries neither.
  if (HandleAllocated()) PostMessageW(Handle(), WM_EXTERNALEDITOR, 0, 0);
}

void TDataGrid::RunExternalEditor() {
  try {
    // editedColumn_ can be negative, in which case the cursor's column is used. It decides only
    // the field name; the events receive Col().
    const int col = editedColumn_ >= 0 ? editedColumn_ : Col();
    const AnsiString field = col < ColumnCount() ? columns_->Items(col)->FieldName() : AnsiString();
    bool proceed = true;
    if (OnBeforeExternalEditor)
      OnBeforeExternalEditor(externalText_, field, Col(), Row(), externalPoint_, proceed);
    // The first handler can veto by clearing proceed. The editor event is tested again because it
    // may have been removed since the message was posted.
    if (!proceed || !OnExternalDBGridEditor) return;
    // Adapts the external editor's append call to the grid's own event, adding an empty sender and
    // an empty text.
    TDOnAppendRecord append = [this](int ACol, int ARow, TDataSet* DataSet) {
      if (OnAppendRecord) OnAppendRecord(nullptr, ACol, ARow, AnsiString(), DataSet);
    };
    OnExternalDBGridEditor(externalText_, field, Col(), Row(), externalPoint_, append, editorDataSet_);
  } catch (...) {
  }
}

// ---- Keyboard, focus, messages -------------------------------------------------------------------

void TDataGrid::KeyDown(Word& Key, TShiftState Shift) {
  // Setting Key to 0 below marks a key as consumed; a key left as it is goes on to the base class.
  const bool locked = LayoutLocked();
  switch (Key) {
    case VK_LEFT: {
      int n = NearestEnterable(Col(), -1);
      // Nothing enterable to the left: the key is swallowed and the cursor stays.
      if (n < 0) {
        Key = 0;
        return;
      }
      // Only a jump is done here; a step to the direct neighbour is left to the base class. From
      // column 5 with 4 read-only and 3 enterable, the cursor goes to 3.
      if (n != Col() - 1) {
        SetCol(n);
        Key = 0;
        return;
      }
      break;
    }
    case VK_RIGHT: {
      // In the last column the key passes to the base class. Elsewhere it is consumed even if no
      // enterable column follows.
      if (Col() >= ColCount() - 1) break;
      int n = NearestEnterable(Col(), 1);
      if (n >= 0) SetCol(n);
      Key = 0;
      return;
    }
    case VK_END: {
      int n = LastEnterable();
      // Falls back to column 1 when the row has no enterable column.
      SetCol(n < 0 ? 1 : n);
      Key = 0;
      return;
    }
    case VK_RETURN: {
      int n = NearestEnterable(Col(), 1);
      if (n >= 0) {
        SetCol(n);
        Key = 0;
        return;
      }
      // With no enterable column left, Enter in a locked grid returns to the first cell instead of
      // adding rows. Unlocked, it goes on to the row handling below.
      if (locked) {
        SetCol(1);
        SetRow(1);
        Key = 0;
        return;
      }
      break;
    }
    default:
      break;
  }
  if (!locked) {
    const bool enter = Key == VK_RETURN;
    const bool atLastEnterable = NearestEnterable(Col(), 1) < 0;
    const bool append = dataGridOptions_.Contains(dgoAppendRow);
    // Enter past the last enterable column of the last row appends a row and moves into it. With 5
    // rows this happens at Row() 4.
    if (enter && append && atLastEnterable && Row() == RowCount() - 1) {
      AppendRow();
      SetRow(Row() + 1);
      int first = FirstEnterable();
      // When the first enterable column is the next one or the last one, no jump is made and Enter
      // goes on to the base class from the new row.
      if (first >= 0 && first != Col() + 1 && first != ColCount() - 1) {
        SetCol(first);
        Key = 0;
        return;
      }
    } else if (Key == VK_DOWN && append && Row() == RowCount() - 1) {
      // The key is not consumed, so the base class can move the cursor down into the row just
      // added.
      AppendRow();
    } else if (Key == VK_INSERT && Shift.Contains(ssCtrl) && dataGridOptions_.Contains(dgoInsertRow)) {
      InsertRow(Row(), true);
      Key = 0;
      return;
    } else if (Key == VK_DELETE && Shift.Contains(ssCtrl) && dataGridOptions_.Contains(dgoDeleteRow)) {
      DeleteCurrentRow(Row(), true);
      Key = 0;
      return;
    }
    // Enter in a row further up inserts a row below instead: with 5 rows and Row() 2 the new one
    // gets index 3. Row() is read again here, so a cursor already moved to the appended last row
    // does not cause a second insertion.
    if (enter && append && atLastEnterable && Row() < RowCount() - 1) {
      InsertRow(Row() + 1, true);
      SetCol(1);
      Key = 0;
      return;
    }
  }
  T_StringGrid::KeyDown(Key, Shift);
}

void TDataGrid::DoEnter() {
  if (Options().Contains(goEditing) && Options().Contains(goAlwaysShowEditor)) ShowEditor();
  T_StringGrid::DoEnter();
  // Skipped during an update so that gaining focus does not repaint a grid still being changed.
  if (FocusFrames && !updating_) InvalidateGrid();
}

void TDataGrid::DoExit() {
  // The base class goes first, so its exit handling runs before the editor is hidden.
  T_StringGrid::DoExit();
  HideEditor();
}

void TDataGrid::TopLeftChanged() {
  T_StringGrid::TopLeftChanged();
  InvalidateGrid();
}

void TDataGrid::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_EXTERNALEDITOR:
      RunExternalEditor();
      break;
    case WM_SETFOCUS: {
      const int col = Col();
      // If the cursor is on a hidden or missing column, it moves to the first visible column from
      // 1 on before the base class handles the focus. If there is none, it stays.
      if (!(col >= 0 && col <= 255 && col < ColumnCount() && ColWidths(col) != -1)) {
        for (int c = 1; c < ColCount(); ++c)
          if (ColWidths(c) != -1) {
            MoveCursor(c, Row(), glFirst, true, true);
            break;
          }
      }
      T_StringGrid::Dispatch(Message);
      break;
    }
    case WM_RBUTTONUP: {
      T_StringGrid::Dispatch(Message);
      // The cast to short keeps the sign of coordinates left of or above the window: 0xFFFB must
      // be read as -5, not 65531.
      const int x = static_cast<short>(LOWORD(Message.LParam)),
                y = static_cast<short>(HIWORD(Message.LParam));
      TGridCoord cell = MouseCoord(x, y);
      // A click outside the cells, or in a column without a TColumn, opens no column menu.
      if (cell.X >= 0 && cell.Y >= 0 && cell.X < ColumnCount()) {
        TPopupMenu* menu = columns_->Items(cell.X)->PopupMenu();
        if (menu && menu->AutoPopup()) {
          // Ends any mouse capture or drag in progress before the menu starts its own message
          // loop.
          SendMessageW(Handle(), WM_CANCELMODE, 0, 0);
          menu->SetPopupComponent(this);
          TPoint p = ClientToScreen(Point(x, y));
          menu->Popup(p.x, p.y);
          Message.Result = 1;
        }
      }
      break;
    }
    default:
      T_StringGrid::Dispatch(Message);
      break;
  }
  // Runs after every handled message, including the grid's own, so the handler sees the final
  // Result. It comes too late to stop the processing.
  if (OnCellWindowMessage) OnCellWindowMessage(this, Editor(), Message);
}

}  // namespace DataGrid
