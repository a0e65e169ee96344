// The data-aware grid's mouse and keyboard: title presses and clicks with their sort
// markers, the delayed start of a column move, the current record by keys and wheel with
// Shift selections over marks, the mark strip under the corner cell, and the typed search
// with its balloon.
#include <algorithm>
#include <cstdlib>

#include "editctrls/UEditTools.h"
#include "editctrls/UMarkup.h"
#include "editctrls/UPopupWindows.h"
#include "grids/ColSelectorBase.h"
#include "grids/IDBGrids.h"
#include "grids/UCustomGridFinderClass.h"
#include "grids/UDBClipPopup.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace IDBGrids {

// Turns mouse and keyboard input into record moves, marks, title clicks and a typed search. Up,
// Down and the wheel go through NextRow and PriorRow to DoSelection, which settles the marks
// around one MoveBy. MouseDown remembers a press on a title, MouseMove may turn it into a column
// drag, and MouseUp decides whether it was a click. KeyPress feeds IncrementalSearch, which
// extends searchText_, looks for the record and shows a balloon; HideSearchHint ends the search by
// clearing that text. Typed cell text is written with UpdateCellData before the record changes.
int SearchHintDelay = 5000;

namespace {

// The window timer that ends a shown search.
constexpr UINT_PTR kSearchTimer = 174;
// A press on a title starts the column move once the mouse went further than this.
constexpr int kColumnMoveSlack = 5;
// The balloon's pointer sits this far below the top of the current cell.
constexpr int kHintBelowTop = 17;
// The balloon's room for the text grows in steps of this many pixels (at 96 dots per inch):
// while typing it keeps its window for a few characters instead of a new size and outline
// for each one.
constexpr int kHintWidthStep = 24;
// A pasted search text keeps at most this many characters.
constexpr size_t kPastedSearchLength = 20;
// Column comments: over a title of a data column, and anywhere else.
constexpr int kCommentTitle = 160, kCommentNone = 161;

// One value shared by all grids: the grid column of the last search key, or -1 before the first.
int g_lastSearchColumn = -1;

// The hour glass while a search runs; the cursor before comes back however it ends.
class TBusyCursor {
 public:
  TBusyCursor() : saved_(Screen ? Screen->Cursor() : crDefault) {
    if (Screen) Screen->SetCursor(crHourGlass);
  }
  ~TBusyCursor() {
    if (Screen) Screen->SetCursor(saved_);
  }
  // A copy would put the saved cursor back a second time.
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

 private:
  TCursor saved_;
};

// Cuts characters up to the space from both ends, so tabs and line breaks go too. The unsigned
// casts keep characters from 128 up, which can be negative as char, from being cut.
AnsiString Trimmed(const AnsiString& s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

}  // namespace

// ---- Rules ----------------------------------------------------------------------------------------

AnsiString NextSearchText(const AnsiString& current, char key) {
  const unsigned char k = static_cast<unsigned char>(key);
  if (k == VK_BACK) return current.empty() ? current : current.substr(0, current.size() - 1);
  // Space and everything from '*' up extend the text, which covers digits, letters, signs and
  // decimal marks: "Ab" and 'c' give "Abc". Characters from '!' to ')' and control keys leave it
  // unchanged.
  if (k == ' ' || k >= '*') return current + key;
  return current;
}

// Turns the search text into a value of the field's type. Null means the text is no such value
// yet; IncrementalSearch then skips the search but keeps the text, so a lone "-" can still grow
// into "-5".
Variant SearchValueFor(TFieldType type, const AnsiString& text, bool firstCharUpper) {
  switch (type) {
    case ftString:
    case ftWideString:
    case ftFixedChar: {
      if (!firstCharUpper || text.empty()) return Variant(text);
      AnsiString s = text.substr(0, 51);
      // Only a to z are raised: "abc" becomes "Abc", while a leading umlaut stays as typed.
      if (s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
      return Variant(s);
    }
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
      int64_t v = 0;
      if (IsIntegerText(text) && TryStrToInt64(text, v)) return Variant(v);
      return Variant::MakeNull();
    }
    // When this raises, IncrementalSearch goes back to the text before the key.
    case ftBoolean:
      // The variant's own reading: a text that is no Boolean raises.
      return Variant(Variant(text).AsBoolean());
    case ftFloat: {
      long double v = 0;
      if (IsFloatText(text, -1) && TryStrToFloat(text, v)) return Variant(static_cast<double>(v));
      return Variant::MakeNull();
    }
    case ftCurrency: {
      long double v = 0;
      // The value is held as whole ten-thousandths, so 12.34 becomes 123400. Half a unit is added
      // away from zero because the cast cuts off the fraction.
      if (IsFloatText(text, CurrencyDecimals) && TryStrToFloat(text, v))
        return Variant(VarCurrency{static_cast<int64_t>(v * 10000.0L + (v < 0 ? -0.5L : 0.5L))});
      return Variant::MakeNull();
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
      // The normalized text serves only as a test; the result carries the text as typed.
      AnsiString normal;
      if (NormalizeDateText(text, normal, type == ftDate ? UEditTools::dkDate : UEditTools::dkDateTime))
        return Variant(text);
      return Variant::MakeNull();
    }
    default:
      return Variant::MakeNull();
  }
}

// With cycling, a column without an order starts ascending and then alternates. Without it, the
// answer is descending whatever the column had.
TColumnIndexStyle NextIndexStyle(TColumnIndexStyle current, bool cycle) {
  if (!cycle) return idxDescending;
  return current == idxAscending ? idxDescending : idxAscending;
}

// Tells whether a Shift step goes on widening the selection. The comparison is the current record
// against the anchor, and direction is 1 or -1. Above the anchor (-1) a step down (1) gives -1 ==
// -1, so the answer is false and the record being left loses its mark; on the anchor itself (0)
// either step keeps it.
bool SelectionKeepsRecord(int compare, int direction) {
  const int c = compare < 0 ? -1 : (compare > 0 ? 1 : 0);
  return c != -direction;
}

int TI_CustomDBGrid::LastSearchColumn() { return g_lastSearchColumn; }

// ---- Scroll position ------------------------------------------------------------------------------

void TI_CustomDBGrid::KeepScrollPosition(const std::function<void()>& change) {
  TDataSet* ds = dataLink_->DataSet();
  // Without a browsing data set there is no position to keep, but the change still has to run.
  if (!ds || !dataLink_->Active() || ds->State() != dsBrowse) {
    change();
    return;
  }
  // Row and bookmarks are taken before the change. The record above is the second choice in case
  // the current one is gone afterwards.
  const int row = dataLink_->ActiveRecord();
  const TBookmark current = ds->GetBookmark();
  TBookmark above = 0;
  if (row > 0) {
    dataLink_->SetActiveRecord(row - 1);
    above = ds->GetBookmark();
    dataLink_->SetActiveRecord(-1);
  }
  change();
  // The change itself may have closed the data set or begun an edit; the cursor is then left
  // alone.
  if (!ds->Active() || ds->State() != dsBrowse) return;
  ds->DisableControls();
  try {
    int target = row;
    if (ds->BookmarkValid(current)) {
      ds->GotoBookmark(current);
    } else if (ds->BookmarkValid(above)) {
      ds->GotoBookmark(above);
      // The record above stood one row higher and goes back to that row.
      target = row - 1;
    } else {
      ds->First();
      target = 0;
    }
    // The window moves as little as keeps the record in it: stepping past its far edge and
    // back puts the record on the wanted row.
    const int size = std::max(1, dataLink_->BufferCount());
    const int now = dataLink_->ActiveRecord();
    // With 10 rows, the record on row 7 and row 2 wanted, moving 7 down puts the cursor on the
    // last row and the record 7 above it, on row 2; moving back 7 returns to it. MoveBy reports
    // the steps really made, so the way back is right even if the data ends sooner.
    if (now > target) {
      const int out = ds->MoveBy(size - 1 - target);
      ds->MoveBy(-out);
    } else if (now < target) {
      // The mirror case: from row 2 to row 7, moving 7 up puts the cursor on row 0 and the record
      // on row 7.
      const int out = ds->MoveBy(-target);
      ds->MoveBy(-out);
    }
  } catch (...) {
    // Without this the controls of the data set would stay disabled after an error.
    ds->EnableControls();
    throw;
  }
  ds->EnableControls();
}

// ---- Selection ------------------------------------------------------------------------------------

void TI_CustomDBGrid::ClearSelection() {
  // Marks made without dgMultiSelect stay; then only the running Shift selection ends.
  if (options_.Contains(dgMultiSelect)) bookmarks_->Clear();
  selecting_ = false;
}

// Settles the mark of the record being left, moves one step and, where the selection grows, marks
// the record reached. Shift+Down twice from record 5 marks 5, 6 and 7 with 5 as the anchor;
// Shift+Up then unmarks 7 and goes to 6. selecting_ tells whether such a run is under way.
void TI_CustomDBGrid::DoSelection(bool select, int direction, TShiftState shift) {
  TDataSet* ds = dataLink_->DataSet();
  const bool active = dataLink_->Active() && ds;
  bool addAfter = false;
  if (!options_.Contains(dgMultiSelect) || !active) {
    // The marker column: Shift marks (or unmarks) the record being left.
    if (options_.Contains(dgMarker) && active && select && shift.Contains(ssShift)) {
      bookmarks_->SetCurrentRowSelected(!bookmarks_->CurrentRowSelected());
      selectionAnchor_ = ds->GetBookmark();
    }
  } else if (!select || !shift.Contains(ssShift)) {
    ClearSelection();
  } else if (!selecting_) {
    selectionAnchor_ = ds->GetBookmark();
    bookmarks_->SetCurrentRowSelected(true);
    selecting_ = true;
    addAfter = true;
  } else {
    addAfter = SelectionKeepsRecord(ds->CompareBookmarks(ds->GetBookmark(), selectionAnchor_), direction);
    if (!addAfter) bookmarks_->SetCurrentRowSelected(false);
  }
  if (!active) return;
  bool handled = false;
  // Positions count from 0, so with 10 records the edges are 0 and 9. A handler that sets handled
  // takes the place of the move.
  if (OnDataEdge) {
    const int pos = ds->ViewPosition();
    if ((direction > 0 && pos >= ds->ViewCount() - 1) || (direction < 0 && pos <= 0))
      OnDataEdge(this, ds->Eof(), handled);
  }
  if (!handled) MoveBy(direction);
  if (addAfter) bookmarks_->SetCurrentRowSelected(true);
}

void TI_CustomDBGrid::NextRow(bool select, TShiftState shift, bool mayAppend) {
  TDataSet* ds = dataLink_->DataSet();
  if (!ds || !dataLink_->Active()) return;
  if (ds->State() == dsInsert && !ds->Modified() && !dataLink_->IsModified()) {
    // An untouched new record at the end stays; elsewhere it goes.
    if (ds->ViewPosition() >= ds->ViewCount() - 1) return;
    // Dropping the record is the whole step; no move follows.
    ds->Cancel();
  } else {
    UpdateCellData();
    DoSelection(select, 1, shift);
  }
  // Eof comes with a step past the last record, not with arriving on it, so Down on the last
  // record is what appends.
  if (mayAppend && ds->Eof() && ds->CanModify() && !readOnly_ && !dataLink_->ReadOnly() &&
      options_.Contains(dgEditing))
    ds->Append();
}

void TI_CustomDBGrid::PriorRow(bool select, TShiftState shift) {
  TDataSet* ds = dataLink_->DataSet();
  if (!ds || !dataLink_->Active()) return;
  // Dropping the untouched record at the end already is the step up. Elsewhere MoveBy cancels it
  // and then goes on.
  if (ds->State() == dsInsert && !ds->Modified() && !dataLink_->IsModified() &&
      ds->ViewPosition() >= ds->ViewCount() - 1) {
    ds->Cancel();
    return;
  }
  UpdateCellData();
  DoSelection(select, -1, shift);
}

// ---- Keys -----------------------------------------------------------------------------------------

void TI_CustomDBGrid::DeleteMarkedOrCurrent() {
  TDataSet* ds = dataLink_->DataSet();
  // The data set is used without a null test: the caller must have made sure there is one, as
  // CanGridAcceptKey does.
  if (readOnly_ || dataLink_->ReadOnly() || !ds->CanModify() || ds->IsEmpty()) return;
  if (options_.Contains(dgConfirmDelete)) {
    // Marks come before the current record: as soon as there is one, the marked records are
    // deleted and not the current one.
    const AnsiString question =
        bookmarks_->Count() > 1 ? "Alle markierten Datensätze löschen?" : "Datensatz löschen?";
    if (MessageDlg(question, mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}, 0) != mrOk) return;
  }
  // Marks whose records are gone are only dropped (the marks' own checked delete).
  if (bookmarks_->Count() > 0)
    bookmarks_->Delete();
  else
    ds->Delete();
}

// Goes to the next column that is a tab stop, past the row's end into the neighbouring record. At
// the first or last record it returns false and the current column stays.
bool TI_CustomDBGrid::HandleTab(bool back) {
  const int start = Col();
  int col = start;
  const int first = indicatorOffset_, last = ColCount() - 1;
  if (first > last) return false;
  do {
    if (back) {
      if (--col < first) {
        col = last;
        if (dataLink_->DataSet()->ViewPosition() <= 0) return false;
        MoveBy(-1);
      }
    } else if (++col > last) {
      col = first;
      TDataSet* ds = dataLink_->DataSet();
      if (ds->ViewPosition() >= ds->ViewCount() - 1) return false;
      MoveBy(1);
    }
  } while (!TabStops(col) && col != start);
  // If no other column is a tab stop, the loop has come round to the starting column, by then one
  // record further, and nothing needs setting.
  if (col != Col()) SetCol(col);
  return true;
}

// False tells the base grid that the key has been dealt with here; true leaves the cell move to
// it.
bool TI_CustomDBGrid::CanGridAcceptKey(Word key, TShiftState shift) {
  TDataSet* ds = dataLink_->DataSet();
  if (!dataLink_->Active() || !ds) return TI_CustomGrid::CanGridAcceptKey(key, shift);
  const bool ctrl = shift.Contains(ssCtrl);
  // Home and End that go to the first or last record.
  auto toEnd = [&] {
    ClearSelection();
    // First and Last are called on the data set directly, past the grid's MoveBy, so the cell has
    // to be written here.
    UpdateCellData();
    if (key == VK_HOME)
      ds->First();
    else
      ds->Last();
    return false;
  };
  if (ctrl) {
    switch (key) {
      case VK_UP:
      case VK_PRIOR:
        ClearSelection();
        // Goes to the top row of the window, not to the first record: from row 4 this is
        // MoveBy(-4).
        MoveBy(-dataLink_->ActiveRecord());
        return false;
      case VK_DOWN:
      case VK_NEXT:
        ClearSelection();
        // The link's record count is that of the window: with 10 rows filled and row 4 current,
        // this moves 5 down to row 9.
        MoveBy(dataLink_->RecordCount() - 1 - dataLink_->ActiveRecord());
        return false;
      case VK_HOME:
      case VK_END:
        return toEnd();
      case VK_LEFT:
        MoveCol(FixedCols(), -1);
        return false;
      case VK_RIGHT:
        MoveCol(ColCount() - 1, 1);
        return false;
      case VK_DELETE:
        DeleteMarkedOrCurrent();
        return false;
      default:
        return TI_CustomGrid::CanGridAcceptKey(key, shift);
    }
  }
  // A grid too low to show a full row still pages by one record.
  const int page = std::max(1, VisibleRowCount());
  switch (key) {
    case VK_UP:
      PriorRow(true, shift);
      return false;
    case VK_DOWN:
      NextRow(true, shift);
      return false;
    case VK_LEFT:
    case VK_RIGHT:
      // With whole rows selected there is no cell to step to, so these keys change the record and
      // end a Shift selection.
      if (!options_.Contains(dgRowSelect)) return true;
      if (key == VK_LEFT)
        PriorRow(false, {});
      else
        NextRow(false, {});
      return false;
    case VK_HOME:
    case VK_END:
      // With several columns and no row selection, Home and End stay within the row and are left
      // to the base grid.
      if (!options_.Contains(dgRowSelect) && columns_->Count() > 1) return true;
      return toEnd();
    case VK_PRIOR:
      ClearSelection();
      MoveBy(-page);
      return false;
    case VK_NEXT:
      ClearSelection();
      MoveBy(page);
      return false;
    case VK_INSERT:
      if (ds->CanModify() && !readOnly_ && !dataLink_->ReadOnly() && options_.Contains(dgEditing)) {
        ClearSelection();
        UpdateCellData();
        ds->Insert();
      }
      return false;
    case VK_TAB:
      if (shift.Contains(ssAlt)) return true;
      // The result is not needed: at either end of the data the key counts as handled as well.
      HandleTab(shift.Contains(ssShift));
      return false;
    case VK_ESCAPE:
      // The editor goes first: hiding it hands its text to the cell.
      if (!options_.Contains(dgAlwaysShowEditor)) HideEditor();
      dataLink_->Reset();
      ClearSelection();
      return false;
    default:
      return TI_CustomGrid::CanGridAcceptKey(key, shift);
  }
}

void TI_CustomDBGrid::KeyDown(Word& key, TShiftState shift) {
  if (!IsOperational()) {
    key = 0;
    return;
  }
  // Going to another row ends the search; the next character begins a new text instead of
  // extending the old one.
  if (key == VK_UP || key == VK_DOWN) HideSearchHint();
  if (ClipPopupOpen()) {
    // The open strip takes every key; Esc closes it.
    if (key == VK_ESCAPE)
      CloseClipPopup();
    else
      clipPopup_->KeyDown(key, shift);
    key = 0;
    return;
  }
  TI_CustomGrid::KeyDown(key, shift);
}

void TI_CustomDBGrid::KeyPress(char& key) {
  if (!IsOperational()) {
    key = 0;
    return;
  }
  if (DragState() != dsNone) {
    TI_CustomGrid::KeyPress(key);
    return;
  }
  // The handlers below may change or clear the key, but the search needs it as typed.
  const char typed = key;
  if (key == '\r' && !options_.Contains(dgAlwaysShowEditor)) {
    // Enter writes the cell and posts the record.
    if (OnKeyPress) OnKeyPress(this, key);
    // A handler that changed the key has taken Enter over: nothing is posted.
    if (key != '\r') return;
    key = 0;
    // Posting comes before hiding, since UpdateCellData takes the text from the open editor.
    PostCell();
    HideEditor();
  } else {
    TI_CustomGrid::KeyPress(key);
  }
  if (!autoSearch_) return;
  // The text so far was meant for another column's field, so a new column starts from nothing.
  if (Col() != g_lastSearchColumn) HideSearchHint();
  g_lastSearchColumn = Col();
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  // Copying and selecting all are no search.
  if (ctrl && (typed == 3 || typed == 1)) return;
  AnsiString pasted;
  if (ctrl) {
    // Text found here replaces the search text whole instead of extending it by the typed key.
    pasted = Trimmed(Clipboard()->AsText());
    if (pasted.size() > kPastedSearchLength) pasted.resize(kPastedSearchLength);
  }
  IncrementalSearch(typed, pasted);
}

// ---- Typed search ---------------------------------------------------------------------------------

// The balloon is hidden, not freed: the next search shows the same window again, which
// costs a move instead of a new window.
void TI_CustomDBGrid::HideSearchHint() {
  if (searchTimer_ && HandleAllocated()) KillTimer(handle_, kSearchTimer);
  searchTimer_ = false;
  // Every end of a search passes through here, so the next key starts with an empty text.
  searchText_.clear();
  if (searchHint_) searchHint_->HidePopup();
}

void TI_CustomDBGrid::FreeSearchHint() {
  HideSearchHint();
  if (!searchHint_) return;
  TI_MessageWindow* hint = searchHint_;
  // Cleared before the release, so a later search creates a new balloon instead of reaching for
  // this one.
  searchHint_ = nullptr;
  // Freed once the message at work is over: the balloon may be inside one of its own.
  hint->Release();
}

void TI_CustomDBGrid::ShowSearchHintAt(const AnsiString& text) {
  // Asked before anything is set, because a visible balloon and a hidden one are treated
  // differently below.
  const bool shown = searchHint_ && searchHint_->HandleAllocated() && IsWindowVisible(searchHint_->Handle());
  if (!searchHint_) {
    searchHint_ = new TI_MessageWindow(this);
    searchHint_->SetParent(this);
    searchHint_->SetAutoHide(true);
    searchHint_->SetPlacement(0);
    searchHint_->SetFrameShape(2);
    // At 144 dots per inch the step of 24 becomes 36 pixels.
    searchHint_->WidthStep = MulDiv(kHintWidthStep, Screen->PixelsPerInch(), 96);
  }
  if (!shown) {
    // What may have changed while the balloon was hidden: the delay and the images.
    searchHint_->SetHideDelay(SearchHintDelay);
    if (images_ && images_->Count() > 0) {
      TBitmap glyph;
      images_->GetBitmap(0, &glyph);
      searchHint_->SetGlyph(&glyph);
      searchHint_->SetGlyphKind(2);
    } else {
      searchHint_->SetGlyphKind(0);
    }
  }
  // Escaped so that typed markup characters show as themselves. The caption is set before the
  // height and width are read for placing the balloon.
  searchHint_->SetCaption(MarkupEscape(text));
  const TRect cell = CellRect(Col(), Row());
  const TPoint at = ClientToScreen(Point((cell.left + cell.right) / 2, cell.top + kHintBelowTop));
  // A shown balloon is placed there at once (a balloon in place stays as it is); a hidden
  // one is moved and shown in one step.
  searchHint_->SetPopupRect(at.x, at.y, searchHint_->Height(), searchHint_->Width());
  if (!shown) searchHint_->Popup();
}

// Takes one typed key, or a text that replaces the search text whole. A finder form named by
// OnEditorGetConvert has the first say; otherwise the text is extended, turned into a value and
// located, and the balloon shows it.
void TI_CustomDBGrid::IncrementalSearch(char key, const AnsiString& text) {
  TDataSet* ds = dataLink_->DataSet();
  if (key == 0 || key == '\t' || key == '\r' || !ds) return;
  // Stopped now and started again at the end, so the delay counts from the last key.
  if (searchTimer_ && HandleAllocated()) KillTimer(handle_, kSearchTimer);
  searchTimer_ = false;
  if (key == VK_ESCAPE) {
    HideSearchHint();
    return;
  }
  TField* field = SelectedField();
  // The finder path: a finder form named by the event picks the value.
  bool fromFinder = false;
  AnsiString finderText;
  if (field && OnEditorGetConvert) {
    AnsiString show, keys;
    OnEditorGetConvert(ds, show, keys, field);
    if (!show.empty()) {
      // The first line of each text is split off: in show it is the finder's class name, in keys
      // the key field. Keys of "ID" and "NAME" search ID and hand NAME to the finder; an empty
      // first line means the column's own field.
      TStringList keyLines, showLines;
      keyLines.SetText(keys);
      showLines.SetText(show);
      const AnsiString keyField =
          keyLines.Count() > 0 && !keyLines.Strings(0).empty() ? keyLines.Strings(0) : field->FieldName();
      if (keyLines.Count() > 0) keyLines.Delete(0);
      const AnsiString className = showLines.Count() > 0 ? showLines.Strings(0) : AnsiString();
      if (showLines.Count() > 0) showLines.Delete(0);
      char resultKey = 0;
      AnsiString caption;
      try {
        if (TFCustomGridFinder* finder = CreateGridFinder(className)) {
          // This clears searchText_ too, so if the finder returns nothing, the typed key starts a
          // new text.
          HideSearchHint();
          std::unique_ptr<TFCustomGridFinder> owned(finder);
          // MouseDown opens the finder with a space, which is not passed on as typed input.
          finder->ResultKey = key == ' ' ? 0 : key;
          finder->FieldName = field->FieldName();
          const TRect cell = CellRect(Col(), Row());
          finder->Position = ClientToScreen(Point(cell.left, cell.top));
          finder->ShowText = showLines.Text();
          finder->KeyText = keyLines.Text();
          finder->ShowModal();
          resultKey = finder->TakeResultKey();
          finderText = finder->ResultText;
          caption = finder->CaptionText;
          // Set last, so that an exception anywhere before it leaves the typed search in charge.
          fromFinder = true;
        }
      } catch (...) {
        // A finder that fails is as none.
      }
      if (fromFinder) {
        if (resultKey == VK_ESCAPE) {
          HideSearchHint();
          return;
        }
        // Here true ends the search, also when there is no handler or it fails. A handler sets
        // false to let the finder's text go through the search below.
        bool locate = true;
        try {
          if (OnLocate)
            OnLocate(ds, keyField, Variant(finderText), loCaseInsensitivePartial, locate, caption);
        } catch (...) {
          locate = true;
        }
        if (locate) return;
        // A finder closed without a text falls back on the typed key.
        if (finderText.empty()) fromFinder = false;
      }
    }
  }
  AnsiString search;
  {
    // The hour glass ends with this block, before the balloon is shown.
    TBusyCursor busy;
    // Kept for the case that the search raises, and read before HideSearchHint can clear it.
    const AnsiString before = searchText_;
    if (fromFinder) {
      HideSearchHint();
      search = finderText;
    } else {
      search = !text.empty() ? text : NextSearchText(before, key);
    }
    if (search.empty()) {
      HideSearchHint();
      return;
    }
    try {
      // A selected row names no single field, so the search is left wholly to OnLocate, with an
      // empty field name.
      if (options_.Contains(dgRowSelect)) {
        bool locate = false;
        AnsiString caption = search;
        if (OnLocate) OnLocate(ds, AnsiString(), Variant(search), loNone, locate, caption);
      } else if (field) {
        const Variant value = SearchValueFor(field->DataType(), search, firstCharUpper_);
        // A text that is no value yet is not searched but stays in the balloon, ready for more
        // keys.
        if (!value.IsNull()) {
          bool locate = false;
          AnsiString caption = search;
          if (OnLocate) OnLocate(ds, field->FieldName(), value, loCaseInsensitivePartial, locate, caption);
          // The data set searches only if the handler has not. A miss is not treated as a failure,
          // so the text stays as typed.
          if (!locate) ds->Locate(field->FieldName(), value.AsString(), loCaseInsensitivePartial);
        }
      }
    } catch (...) {
      // A failed search keeps the text before it.
      search = before;
    }
  }
  // Reached when the very first key raised: the text before it was empty.
  if (search.empty()) {
    HideSearchHint();
    return;
  }
  searchText_ = search;
  ShowSearchHintAt(search);
  // At least one millisecond is passed, whatever SearchHintDelay is set to.
  if (HandleAllocated() &&
      SetTimer(handle_, kSearchTimer, static_cast<UINT>(std::max(1, SearchHintDelay)), nullptr))
    searchTimer_ = true;
}

// ---- Mark strip -----------------------------------------------------------------------------------

bool TI_CustomDBGrid::ClipPopupOpen() const {
  return clipPopup_ && clipPopup_->HandleAllocated() && IsWindowVisible(clipPopup_->Handle());
}

void TI_CustomDBGrid::FillClipPopup() {
  if (!clipPopup_) return;
  const std::vector<AnsiString>& labels = bookmarks_->Labels();
  TStringList list;
  // The strip takes the first 20 labels; the index of the last one goes along, -1 when there are
  // none.
  for (size_t k = 0; k < labels.size() && k < 20; ++k) list.Add(labels[k]);
  clipPopup_->SetEntries(&list, list.Count() - 1);
}

void TI_CustomDBGrid::OpenClipPopup() {
  if (!clipPopup_) return;
  clipPopup_->HidePopup();
  FillClipPopup();
  const TRect corner = CellRect(0, 0);
  clipPopup_->SetBounds(corner.left, corner.bottom, clipPopup_->Width(), clipPopup_->Height());
  bool show = true;
  // The strip is filled and placed by now, so the handler sees its final position and can still
  // refuse it.
  if (OnClipClick) OnClipClick(clipPopup_, clipPopup_->Left(), clipPopup_->Top(), show);
  if (!show) {
    CloseClipPopup();
    return;
  }
  // Stays set while the strip is open; CloseClipPopup clears it and repaints the corner.
  cornerPressed_ = true;
  if (HandleAllocated()) InvalidateCell(0, 0);
  clipPopup_->Popup();
}

void TI_CustomDBGrid::CloseClipPopup() {
  if (clipPopup_) clipPopup_->HidePopup();
  // Read before it is reset, as the cell to repaint is known only from it.
  const int pressed = PressedTitle();
  SetPressedTitle(-1);
  if (HandleAllocated()) {
    if (pressed >= 0) InvalidateCell(pressed, 0);
    if (cornerPressed_) InvalidateCell(0, 0);
  }
  cornerPressed_ = false;
}

void TI_CustomDBGrid::DoClipButtonClick(int button) {
  try {
    // Fetched before the strip closes. Buttons count from 1 and marks from 0, so button 3 stands
    // for mark 2; button 0 clears all marks.
    TObject* sender = clipPopup_ ? clipPopup_->ButtonOfMark(button - 1) : nullptr;
    CloseClipPopup();
    if (OnClipButtonClick) OnClipButtonClick(sender);
    if (button == 0) {
      // OnMarksChanged may change what the data set shows; the wrapper puts the record back on its
      // row afterwards.
      KeepScrollPosition([this] {
        bookmarks_->Clear();
        selecting_ = false;
        if (OnMarksChanged) OnMarksChanged(this);
      });
      return;
    }
    TDataSet* ds = dataLink_->DataSet();
    const int i = button - 1;
    if (ds && i >= 0 && i < bookmarks_->Count() && ds->BookmarkValid(bookmarks_->Items(i)))
      ds->GotoBookmark(bookmarks_->Items(i));
  } catch (...) {
    // A mark that cannot be reached is left alone.
  }
}

// ---- Mouse ----------------------------------------------------------------------------------------

void TI_CustomDBGrid::WaitForDoubleClickRelease() {
  // The next mouse message (normally the release) is handled before the double click is
  // told. The wait ends as well when the button is up with no mouse message left, on a
  // lost capture, and at the end of the program (the quit message is posted again).
  MSG msg;
  for (;;) {
    if (PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      return;
    }
    if (!HandleAllocated() || GetCapture() != handle_) return;
    // A result that is not negative means the button is up.
    if (GetAsyncKeyState(VK_LBUTTON) >= 0) {
      // Released since the look into the queue: the release is queued by now and comes first.
      if (PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      return;
    }
    // The wait ends after 50 ms even without a message, so a lost capture or a released button is
    // noticed by the tests above.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    // Other messages are handled in their order until a mouse message is next, which the outer
    // loop then takes.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) &&
           !(msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST)) {
      PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

void TI_CustomDBGrid::MouseDown(TMouseButton button, TShiftState shift, int X, int Y) {
  if (!ComponentState().Contains(csDesigning) && CanFocus()) {
    SetFocus();
    // Another control may refuse to give up the focus, for instance when its record cannot be
    // posted. The press is then dropped; focus in the grid's own editor counts as focus in the
    // grid.
    const HWND focus = GetFocus();
    const bool editorFocused =
        InplaceEditor() && InplaceEditor()->HandleAllocated() && focus == InplaceEditor()->Handle();
    if (focus != handle_ && !editorFocused) {
      SetMouseCapture(false);
      return;
    }
  }
  if (!IsOperational()) return;
  // A point on the very edge counts as the corner's column above the titles.
  const TGridCoord cell = X < 1 || Y < 1 ? TGridCoord{0, -1} : MouseCoord(X, Y);
  const bool active = dataLink_->Active();
  const bool dataCell = cell.X >= indicatorOffset_ && cell.Y >= titleOffset_ && ColumnAt(cell.X);
  if (button == mbLeft && shift.Contains(ssDouble) && dataCell) {
    // A handler that opens a window would otherwise keep the release from the grid.
    WaitForDoubleClickRelease();
    if (OnDoubleClick2) OnDoubleClick2(X, Y);
    DblClick();
    return;
  }
  pressPoint_ = Point(X, Y);
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TGridState sizing = gsNormal;
  int index = 0, pos = 0, ofs = 0;
  CalcSizingState(X, Y, sizing, index, pos, ofs, info);
  // A press on a column's edge is for sizing and must not count as a press on the title.
  const bool onEdge = sizing != gsNormal;
  const bool onTitle = cell.Y >= 0 && cell.Y < titleOffset_;
  if (options_.Contains(dgTitleClicked) && cell.Y == 0 && onTitle && !onEdge && button == mbLeft && active &&
      cell.X >= indicatorOffset_ && ColumnAt(cell.X)) {
    SetPressedTitle(cell.X);
    InvalidateCell(cell.X, 0);
  }
  if (options_.Contains(dgTitles) && options_.Contains(dgMarker) && showCornerButton_ && button == mbLeft &&
      cell.X == 0 && cell.Y == 0) {
    if (ClipPopupOpen())
      CloseClipPopup();
    else
      OpenClipPopup();
    return;
  }
  if (ClipPopupOpen()) CloseClipPopup();
  if (onEdge) {
    // Sizing shifts the cells under the editor, so its text is written and it is hidden first, in
    // this order.
    UpdateCellData();
    HideEditor();
    TI_CustomGrid::MouseDown(button, shift, X, Y);
    return;
  }
  if (cell.X == -1 && cell.Y == -1) {
    TI_CustomGrid::MouseDown(button, shift, X, Y);
    return;
  }
  const bool designing = ComponentState().Contains(csDesigning);
  if (onTitle && (designing || options_.Contains(dgColumnResize))) {
    UpdateCellData();
    HideEditor();
    if (options_.Contains(dgTitleClicked) && active && button == mbLeft && ColumnAt(cell.X)) {
      // A press alone never moves the column: the move starts once the mouse goes on.
      RememberPress(button, X, Y);
      // The base grid's own MouseDown is not called yet, as it would begin the column drag;
      // MouseMove calls it later.
      PassMouseDown(button, shift, X, Y);
    } else {
      TI_CustomGrid::MouseDown(button, shift, X, Y);
    }
    return;
  }
  if (!active) {
    TI_CustomGrid::MouseDown(button, shift, X, Y);
    return;
  }
  RememberPress(button, X, Y);
  // Taken before the cell moves below: the first click on a cell selects it, and a click on the
  // cell already current opens the editor.
  const bool wasCurrent = cell.X == Col() && cell.Y == Row();
  UpdateCellData();
  HideEditor();
  // A click on row 6 while row 4 is current moves the record by 2.
  if (cell.Y >= titleOffset_ && cell.Y != Row()) MoveBy(cell.Y - Row());
  if (cell.X >= FixedCols() && cell.X < ColCount() && cell.X != Col()) SetCol(cell.X);
  if (cell.Y >= titleOffset_) {
    if (options_.Contains(dgMultiSelect)) {
      if (shift.Contains(ssCtrl)) {
        bookmarks_->SetCurrentRowSelected(!bookmarks_->CurrentRowSelected());
      } else {
        bookmarks_->Clear();
        bookmarks_->SetCurrentRowSelected(true);
      }
    }
    // The marker column follows the indicator: column 1 with it, column 0 without.
    const int markerCol = options_.Contains(dgIndicator) ? 1 : 0;
    if (options_.Contains(dgMarker) && button == mbLeft && cell.X == markerCol) {
      bookmarks_->SetCurrentRowSelected(!bookmarks_->CurrentRowSelected());
      InvalidateCell(cell.X, Row());
    }
  }
  if (button == mbLeft && dataCell && (wasCurrent || options_.Contains(dgAlwaysShowEditor))) ShowEditor();
  // The base grid's MouseDown is passed over, since the cell has already been moved here.
  TCustomControl::MouseDown(button, shift, X, Y);
  // A right click opens the finder. The event is asked first so that a column without one does not
  // start a search; an event that raises counts as no finder.
  if (button == mbRight && OnEditorGetConvert) {
    TField* field = SelectedField();
    AnsiString show, keys;
    try {
      OnEditorGetConvert(dataLink_->DataSet(), show, keys, field);
    } catch (...) {
      show.clear();
    }
    if (!show.empty()) IncrementalSearch(' ', AnsiString());
  }
}

void TI_CustomDBGrid::MouseMove(TShiftState shift, int X, int Y) {
  if (!IsOperational()) return;
  const TGridCoord cell = MouseCoord(X, Y);
  const int oldHot = hotTitle_;
  // -1 stands for no title under the mouse.
  hotTitle_ = titleOffset_ > 0 && cell.Y == 0 ? cell.X : -1;
  const int pressed = PressedTitle();
  if (DragState() == dsNone && pressed >= FixedCols() && hotTitle_ == pressed && GridState() != gsColMoving &&
      shift.Contains(ssLeft) &&
      (std::abs(X - pressPoint_.x) > kColumnMoveSlack || std::abs(Y - pressPoint_.y) > kColumnMoveSlack)) {
    // The press is handed on now, at its own point: the column drag starts from there.
    TI_CustomGrid::MouseDown(mbLeft, TShiftState{ssLeft}, pressPoint_.x, pressPoint_.y);
    // This mouse move only begins the drag; the next one is passed to the base grid and carries
    // the column.
    return;
  }
  TI_CustomGrid::MouseMove(shift, X, Y);
  // The pressed title is repainted only when the mouse enters or leaves it, not on every move.
  if (hotTitle_ != oldHot && pressed >= 0 && (oldHot == pressed || hotTitle_ == pressed))
    InvalidateCell(pressed, 0);
  TColumn* column = cell.Y >= 0 && cell.Y < titleOffset_ ? ColumnAt(cell.X) : nullptr;
  commentShown_ = column != nullptr;
  DoColumnComment(column ? kCommentTitle : kCommentNone, column);
}

void TI_CustomDBGrid::MouseUp(TMouseButton button, TShiftState shift, int X, int Y) {
  // A title carried back onto itself moved nothing: its release is still a click.
  const TDragKindState drag = DragState();
  // Read before the base grid handles the release, which ends sizing and dragging and with them
  // these states.
  const TGridState before = GridState();
  const bool sized = before == gsColSizing || before == gsRowSizing;
  TI_CustomGrid::MouseUp(button, shift, X, Y);
  const bool endedDrag = TitleDragJustMoved() || drag == dsData || drag == dsPlatform;
  const int pressed = PressedTitle();
  if (button == mbLeft && pressed >= 0) {
    SetPressedTitle(-1);
    InvalidateCell(pressed, 0);
  }
  if (!IsOperational() || sized || endedDrag || before == gsColMoving) return;
  if (EditorMode() && InplaceEditor() && InplaceEditor()->HandleAllocated() &&
      IsWindowVisible(InplaceEditor()->Handle())) {
    const TPoint p = ClientToScreen(Point(X, Y));
    RECT r{};
    GetWindowRect(InplaceEditor()->Handle(), &r);
    // A release over the visible editor belongs to the editor and is not told as a cell click.
    if (PtInRect(&r, p)) return;
  }
  const TGridCoord cell = MouseCoord(X, Y);
  TColumn* c = ColumnAt(cell.X);
  if (!c) return;
  const bool onTitle = cell.Y >= 0 && cell.Y < titleOffset_;
  if (button == mbLeft) {
    // A title click needs press and release on the same title; the pressed column was read above
    // before its reset.
    if (onTitle && cell.X == pressed)
      TitleClicked(shift, cell.X);
    else if (OnCellClick)
      OnCellClick(SelectedColumn());
  } else if (button == mbRight && onTitle && useCustomizeDialog_) {
    OpenColumnSelector();
  }
}

void TI_CustomDBGrid::TitleClicked(TShiftState shift, int col) {
  TColumn* clicked = ColumnAt(col);
  if (!clicked) return;
  // Columns without an index keep their markers, but OnTitleClick still comes. With cycling, a
  // click on B while A is ascending makes B ascending and clears A; with Shift, A keeps its marker
  // too.
  if (clicked->Indexed()) {
    for (int i = 0; i < columns_->Count(); ++i) {
      TColumn* c = columns_->Items(i);
      const TColumnIndexStyle old = c->IndexStyle();
      if (c == clicked)
        c->SetIndexStyle(NextIndexStyle(old, cycleIndexStyle_));
      else if (c->Indexed() && old != idxNone && !shift.Contains(ssShift))
        c->SetIndexStyle(idxNone);
      if (c->IndexStyle() != old && HandleAllocated()) InvalidateCell(i + indicatorOffset_, 0);
    }
  }
  // Told after the markers have changed, so a handler that sorts reads the new styles.
  if (OnTitleClick) OnTitleClick(clicked);
}

bool TI_CustomDBGrid::DoMouseWheelDown(TShiftState shift, TPoint pos) {
  // TControl is named directly to pass over the base grid's wheel handling, which moves the cell
  // and not the record.
  if (TControl::DoMouseWheelDown(shift, pos)) return true;
  TDataSet* ds = dataLink_->DataSet();
  if (DragState() != dsNone || !ds || !ds->Active() || !IsOperational()) return false;
  // Wheel messages can arrive while the pointer is outside the grid; those are not used.
  const TPoint p = ScreenToClient(pos);
  const TRect client = ClientRect();
  if (!PtInRect(&client, p)) return false;
  // The wheel never adds a record.
  NextRow(true, {}, false);
  return true;
}

bool TI_CustomDBGrid::DoMouseWheelUp(TShiftState shift, TPoint pos) {
  if (TControl::DoMouseWheelUp(shift, pos)) return true;
  TDataSet* ds = dataLink_->DataSet();
  if (DragState() != dsNone || !ds || !ds->Active() || !IsOperational()) return false;
  const TPoint p = ScreenToClient(pos);
  const TRect client = ClientRect();
  if (!PtInRect(&client, p)) return false;
  // The empty shift state makes the wheel end a Shift selection, even with the key held.
  PriorRow(true, {});
  return true;
}

TPopupMenu* TI_CustomDBGrid::GetPopupMenu() {
  if (HandleAllocated() && IsOperational()) {
    // The position packs two signed 16-bit values; the casts keep coordinates negative on screens
    // left of or above the main one.
    const DWORD at = GetMessagePos();
    const TPoint p = ScreenToClient(Point(static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))));
    const TGridCoord cell = MouseCoord(p.x, p.y);
    if (TColumn* c = ColumnAt(cell.X)) {
      if (cell.Y >= 0 && cell.Y < titleOffset_) {
        if (popupTitle_ && cell.X != 0) return popupTitle_;
      } else if (cell.Y >= titleOffset_ && c->PopupMenu() && c->PopupMenu()->AutoPopup()) {
        return c->PopupMenu();
      }
    }
  }
  return TI_CustomGrid::GetPopupMenu();
}

void TI_CustomDBGrid::OpenColumnSelector() {
  OpenColumnSelectorDialog(this, columnFileKey_, false);
  // The chosen columns may need another scroll range, which has to be right before the position is
  // set within it.
  UpdateScrollRange();
  UpdateScrollPos();
  Invalidate();
  if (OnAfterCustomizeDialog) OnAfterCustomizeDialog(this);
}

void TI_CustomDBGrid::DoCellHover(int X, int Y) {
  if (!OnCellHover || !dataLink_->Active()) return;
  const TGridCoord cell = MouseCoord(X, Y);
  // In data coordinates: the titles and the fixed leading columns do not count.
  const int row = cell.Y - titleOffset_, col = cell.X - indicatorOffset_;
  // Rows below the last record in the window have nothing to report.
  if (row < 0 || col < 0 || col >= columns_->Count() || row >= dataLink_->RecordCount()) return;
  // The row's record is the active one for the call, the current one again afterwards.
  dataLink_->SetActiveRecord(row);
  try {
    OnCellHover(this, dataLink_.get(), columns_->Items(col)->GetField(), CellRect(cell.X, cell.Y));
  } catch (...) {
    // Without this, a handler that raises would leave the link reading the hovered row as its
    // current record.
    dataLink_->SetActiveRecord(-1);
    throw;
  }
  dataLink_->SetActiveRecord(-1);
}

void TI_CustomDBGrid::DoColumnComment(int mode, TColumn* column) {
  if (OnColumnComment) OnColumnComment(this, mode, column);
}

}  // namespace IDBGrids
