// The grid's in-place editors: the routing of keys to the grid, the editors on the class
// library's edit and memo, the I family's choice, ellipsis, pick-list and number editors, and
// the pick list's and the number's pure helpers.
#include <algorithm>

#include "grids/_sgrids.h"

namespace _sgrids {

namespace {

// Goes through AnsiLowerCase so that a typed character is folded the same way as the items
// PickListNextMatch compares it with.
char LowerCp1252(char ch) {
  AnsiString s = AnsiLowerCase(AnsiString(1, ch));
  return s.empty() ? ch : s[0];
}

}  // namespace

// ---- Pure helpers --------------------------------------------------------------------------------

int PickListNextMatch(const std::vector<AnsiString>& items, int current, char ch) {
  // Searches once round the list, starting after the current item and testing that one last. With
  // 3 items and current 1 the order is 2, 0, 1, so repeating a character steps through the
  // matches. The result is -1 for an empty list or no match.
  const int n = static_cast<int>(items.size());
  if (n == 0) return -1;
  const char lower = LowerCp1252(ch);
  // An index outside the list becomes -1, which makes the first step test item 0.
  if (current < -1 || current >= n) current = -1;
  for (int step = 1; step <= n; ++step) {
    int i = (current + step) % n;
    const AnsiString& item = items[i];
    // A space also picks an empty item, which the text search below could not find.
    if (ch == ' ' && item.empty()) return i;
    // The character may stand anywhere in the item, not just at its start.
    if (AnsiLowerCase(item).find(lower) != AnsiString::npos) return i;
  }
  return -1;
}

AnsiString InplaceNumberText(long double value, const AnsiString& mask, bool canEmpty,
                             const AnsiString& plain) {
  // A mask wins over the empty display of zero: 0 with the mask "0.00" is formatted, while 0
  // without a mask becomes empty text if canEmpty is set. Other values without a mask take the
  // plain text.
  if (!mask.empty()) return FormatFloat(mask, value);
  if (canEmpty && value == 0) return AnsiString();
  return plain;
}

// ---- TInplaceGridEditor --------------------------------------------------------------------------

int TInplaceGridEditor::TextLength() {
  // Before the window exists the length comes from the control's own text.
  TWinControl* c = Control();
  return c->HandleAllocated() ? GetWindowTextLengthW(c->Handle()) : static_cast<int>(c->GetText().size());
}

// Decides whether a key belongs to the grid or to the edit. True means it has been dealt with and
// the caller must stop; false leaves it to the edit.
bool TInplaceGridEditor::RouteFirstLineKey(Word& key, TShiftState shift) {
  T_CustomGrid* g = grid_;
  if (!g) return false;
  // The grid's KeyDown may move the cursor and hide this editor, so nothing but the key is touched
  // afterwards. Clearing it keeps the edit from using it too.
  auto toGrid = [&] {
    g->KeyDown(key, shift);
    key = 0;
    return true;
  };
  int start = 0, end = 0;
  GetSelection(start, end);
  const int len = TextLength();
  // Both tests need a collapsed selection. With all of a 5-character text selected (0 to 5)
  // neither holds, so an arrow first acts in the edit; in an empty text both hold.
  const bool atStart = start == 0 && end == 0;
  const bool atEnd = start == len && end == len;
  const bool ctrl = shift.Contains(ssCtrl);
  switch (key) {
    case VK_TAB:
      if (shift.Contains(ssAlt)) return false;
      return toGrid();
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
      return toGrid();
    case VK_LEFT:
      // A plain Left leaves the cell only when the caret has no text before it; with Ctrl it goes
      // to the grid from any position. Right mirrors this at the end of the text.
      if (ctrl || atStart) return toGrid();
      return false;
    case VK_RIGHT:
      if (ctrl || atEnd) return toGrid();
      return false;
    case VK_HOME:
      // Ctrl+Home and Ctrl+End stay within the text here, whereas the plain keys go to the grid
      // once the caret is already at that end.
      if (ctrl) {
        SetSelection(0, 0);
        key = 0;
        return true;
      }
      if (atStart) return toGrid();
      return false;
    case VK_END:
      if (ctrl) {
        SetSelection(len, len);
        key = 0;
        return true;
      }
      if (atEnd) return toGrid();
      return false;
    case VK_INSERT:
      // Plain Insert and Ctrl+Insert go to the grid. Shift+Insert would paste, so it is dropped
      // when the grid cannot be modified.
      if (shift.Empty()) return toGrid();
      if (shift == TShiftState{ssCtrl}) return toGrid();
      if (shift == TShiftState{ssShift} && !g->CanEditModify()) {
        key = 0;
        return true;
      }
      return false;
    case VK_DELETE:
      // Ctrl+Delete is the grid's key; plain Delete reaches the edit only if the grid can be
      // modified.
      if (ctrl) return toGrid();
      if (!g->CanEditModify()) {
        key = 0;
        return true;
      }
      return false;
    case VK_F2: {
      TWinControl* c = Control();
      // The handler is called here because TInplaceFirstLineEdit::KeyDown uses up F2 before the
      // inherited KeyDown could call it. If the handler changes the key, F2 counts as done;
      // otherwise false lets the caller go on to F2Pressed.
      if (c->OnKeyDown) c->OnKeyDown(c, key, shift);
      if (key != VK_F2) return true;
      SetSelection(len, len);
      return false;
    }
    case VK_F4:
      if (!g->UseSecondLine()) return false;
      // A locked layout still uses up F4 but opens nothing. The row is read before EnterSecondLine
      // moves the cursor.
      if (!g->LayoutLocked()) {
        int row = g->Row();
        // The row must hold its first line plus one line of the second font: a digit height of 13
        // and a default row height of 20 ask for at least 38.
        g->EnterSecondLine(GetTextHeightOf(g->SecondFont(), "9", nullptr) + g->DefaultRowHeight() + 5);
        g->OpenLongTextEditor(row);
      }
      key = 0;
      return true;
    case VK_F8:
      if (!g->UseSecondLine()) return false;
      g->EnterSecondLine(GetTextHeightOf(g->SecondFont(), "9", nullptr) + g->DefaultRowHeight() + 5);
      key = 0;
      return true;
    default:
      return false;
  }
}

// True lets the edit process the character, false stops it there. A false result does not always
// clear the key, as backspace shows.
bool TInplaceGridEditor::RouteKeyPress(char& key, const TKeyPressRoute& route) {
  // The grid sees the character first and may change or clear it, and the switch then judges what
  // is left. An open pop-up keeps characters from the grid, except Enter when the route passes it
  // on.
  if (grid_ && (!route.PopupOpen || (key == '\r' && route.PassEnter))) grid_->KeyPress(key);
  switch (static_cast<unsigned char>(key)) {
    case 0:
    case 8:
      return false;  // Backspace still deletes in the window
    case 27:
      // Escape reaches the edit if the route asks for it or a pop-up is open; otherwise it is
      // dropped.
      if (route.EscToEdit || route.PopupOpen) return true;
      key = 0;
      return false;
    case 9:
    case 10:
    case 13:
      // Tab and Enter went to the grid as keys; in the second line, and to close an open
      // pop-up, they reach the edit.
      if (IsSecondLineEditor() || route.PopupOpen) return true;
      key = 0;
      return false;
    default:
      return true;
  }
}

// Without AlwaysEditorMenu the menu needs Ctrl held down; GetKeyState is negative while the key is
// down.
bool TInplaceGridEditor::ContextMenuAllowed() {
  return (grid_ && grid_->AlwaysEditorMenu) || GetKeyState(VK_CONTROL) < 0;
}

// ---- The editors on edit windows -----------------------------------------------------------------

template <class E>
TInplaceEditOn<E>::TInplaceEditOn(TComponent* AOwner, T_CustomGrid* Grid)
    : E(AOwner), TInplaceGridEditor(Grid) {
  // The editor starts hidden, without border or tab stop, because the grid shows and focuses it.
  // Automatic sizing is off so that the height PlaceEditor sets is kept.
  this->SetBorderStyle(bsNone);
  this->tabStop_ = false;
  this->autoSize_ = false;
  this->visible_ = false;
}

template <class E>
void TInplaceEditOn<E>::GetSelection(int& start, int& end) {
  // The end is exclusive: a caret at 2 with 3 characters selected gives 2 and 5.
  start = this->SelStart();
  end = start + this->SelLength();
}

template <class E>
void TInplaceEditOn<E>::SetSelection(int start, int end) {
  // Without a window the request is lost. A start of 0 with an end of -1 selects the whole text.
  if (this->HandleAllocated()) SendMessageW(this->handle_, EM_SETSEL, start, end);
}

template <class E>
void TInplaceEditOn<E>::SetTextRect(const TRect& r) {
  // This message does not redraw, so PlaceEditor invalidates the window afterwards. Only
  // multi-line edits act on it, which is why TInplaceTextEdit asks for that style.
  if (this->HandleAllocated()) SendMessageW(this->handle_, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
}

template <class E>
void TInplaceEditOn<E>::KeyUp(Word& key, TShiftState shift) {
  // With a grid attached, a key release goes to the grid and the control's inherited handling is
  // skipped.
  if (Grid())
    Grid()->KeyUp(key, shift);
  else
    E::KeyUp(key, shift);
}

template <class E>
bool TInplaceEditOn<E>::DoMouseWheel(TShiftState shift, int delta, TPoint pos) {
  // The wheel moves the grid's cursor by a row, and the grid stores and reopens the editor as it
  // does so.
  return Grid() ? Grid()->DoMouseWheel(shift, delta, pos) : E::DoMouseWheel(shift, delta, pos);
}

template <class E>
void TInplaceEditOn<E>::DblClick() {
  if (Grid() && Grid()->OnEditorDblClick) Grid()->OnEditorDblClick(this);
}

template <class E>
TAlignment TInplaceEditOn<E>::Alignment() const {
  // A base class with an alignment of its own keeps the value; for the others it lives in
  // alignment_.
  if constexpr (kEditAligns)
    return E::Alignment();
  else
    return alignment_;
}

template <class E>
void TInplaceEditOn<E>::SetAlignment(TAlignment v) {
  if constexpr (kEditAligns) {
    E::SetAlignment(v);
  } else {
    if (v == alignment_) return;
    alignment_ = v;
    // Alignment is a style given when the window is created, so an existing window has to be made
    // again.
    if (this->HandleAllocated()) this->RecreateWnd();
  }
}

template <class E>
void TInplaceFirstLineEdit<E>::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      // The edit claims arrows and all other keys so that the form's dialog navigation does not
      // take them. Tab is claimed only when the grid has goTabs.
      m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
      if (this->Grid() && this->Grid()->Options().Contains(goTabs)) m.Result |= DLGC_WANTTAB;
      return;
    case WM_CONTEXTMENU:
      if (!this->ContextMenuAllowed()) return;
      break;
    default:
      break;
  }
  E::WndProc(m);
}

template <class E>
void TInplaceFirstLineEdit<E>::KeyDown(Word& key, TShiftState shift) {
  // While a pop-up is open the keys bypass the grid and go straight to the inherited control.
  if (!PopupOpen()) {
    if (this->RouteFirstLineKey(key, shift) || key == 0) return;
    // F2 gets here when the routing let it through; it is used up after the editor's own action.
    if (key == VK_F2) {
      F2Pressed(shift);
      key = 0;
      return;
    }
  }
  E::KeyDown(key, shift);
}

template <class E>
void TInplaceFirstLineEdit<E>::KeyPress(char& key) {
  if (!this->RouteKeyPress(key, KeyPressRoute())) return;
  E::KeyPress(key);
}

void TInplaceTextEdit::CreateParams(TCreateParams& p) {
  TCustomEdit::CreateParams(p);
  // Multi-line for a text rectangle of our own; no EN_CHANGE for text set from code.
  p.Style |= ES_MULTILINE;
  if (alignment_ == taRightJustify) p.Style |= ES_RIGHT;
  if (alignment_ == taCenter) p.Style |= ES_CENTER;
  // Without WS_VISIBLE the window made in ShowEditor stays hidden until PlaceEditor has given it
  // its position.
  p.Style &= ~static_cast<DWORD>(WS_VISIBLE | WS_TABSTOP | ES_AUTOVSCROLL | WS_VSCROLL | ES_WANTRETURN);
}

// ---- The I family's editors -----------------------------------------------------------------------

template <class E>
TInplaceIEdit<E>::TInplaceIEdit(TComponent* AOwner, T_CustomGrid* Grid)
    : TInplaceFirstLineEdit<E>(AOwner, Grid) {
  this->SetDrawStyle(fsNone);
  // A button needs the window: the grid's user gives it one when it prepares the editor
  // (a grid's model works without windows).
  this->SetButtonExist(false);
}

template <class E>
void TInplaceIEdit<E>::CreateParams(TCreateParams& p) {
  E::CreateParams(p);
  p.Style &= ~static_cast<DWORD>(WS_VISIBLE | WS_TABSTOP);
}

template <class E>
void TInplaceIEdit<E>::AdjustTextRect(TRect& r) {
  // The flat and framed styles draw into the band: the text starts further left.
  if (this->DrawStyle() != fsNone) {
    // Together the two steps move the left edge by 4: (2, 2, 98, 18) becomes (-2, 1, 99, 19).
    InflateRect(&r, 1, 1);
    r.left -= 3;
  }
  // The text ends before the button: a width of 17 moves a right edge of 98 to 81.
  if (TI_EditButton* b = this->ChoiceButton()) r.right -= b->Width();
}

template <class E>
bool TInplaceIEdit<E>::GridLocked() {
  // An editor without a grid counts as locked, so its button and drop-down do nothing.
  return !this->Grid() || this->Grid()->LayoutLocked();
}

template <class E>
void TInplaceIEdit<E>::NotifyGrid(WORD code) {
  T_CustomGrid* g = this->Grid();
  // Only the grid's current editor may report, and both windows must exist, since the message
  // carries their handles.
  if (!g || g->Editor() != this || !this->HandleAllocated() || !g->HandleAllocated()) return;
  HWND wnd = this->Handle();
  // Takes the form of an edit window's own notice. SendMessage returns after the grid has handled
  // it, so the caller knows the value has been passed on.
  SendMessageW(g->Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(wnd), code), reinterpret_cast<LPARAM>(wnd));
}

TI_InplaceChoiceEdit::TI_InplaceChoiceEdit(TComponent* AOwner, T_CustomGrid* Grid)
    : TInplaceIEdit(AOwner, Grid) {}

void TI_InplaceChoiceEdit::ButtonClick(TObject* sender) {
  if (!GridLocked()) TInplaceIEdit::ButtonClick(sender);
}

void TI_InplaceChoiceEdit::F2Pressed(TShiftState) {
  if (!GridLocked()) DropDown();
}

TI_InplaceGridEdit::TI_InplaceGridEdit(TComponent* AOwner, T_CustomGrid* Grid) : TInplaceIEdit(AOwner, Grid) {
  escToEdit_ = true;
  SetButtonChoiceStyle(UEditTools::btsEllipsis);
}

void TI_InplaceGridEdit::ButtonClick(TObject*) {
  // The click raises the grid's action and does not call the inherited click. A locked layout
  // ignores it, and an error still on display is hidden before the handler runs.
  if (GridLocked()) return;
  HideError();
  if (OnGridAction) OnGridAction(this);
}

void TI_InplaceGridEdit::F2Pressed(TShiftState shift) {
  // F2 does the same as a click, lock included; Shift+F2 does nothing here.
  if (!shift.Contains(ssShift)) ButtonClick(this);
}

TI_InplaceComboEdit::TI_InplaceComboEdit(TComponent* AOwner, T_CustomGrid* Grid)
    : TInplaceIEdit(AOwner, Grid) {
  escToEdit_ = true;
}

void TI_InplaceComboEdit::SetEditorText(const AnsiString& text) {
  // The index is looked up along with the text, so that the next typed character starts its search
  // from the matching item.
  SetTextAndIndex(text, FindItemFrom(text, false), -1, 0);
}

void TI_InplaceComboEdit::CloseUp(Byte state, bool perform) {
  TInplaceIEdit::CloseUp(state, perform);
  // The notice comes after the inherited close-up, so the grid reads the text as that left it.
  // States other than 1 are not reported.
  if (state == 1) NotifyGrid(kCloseUpCommand);
}

// Picks the next item after from that contains the character. With Alpha, Beta and Gamma and from
// at 0, an m passes Beta and picks Gamma at index 2. A read-only or empty list picks nothing.
void TI_InplaceComboEdit::PickByChar(char ch, int from) {
  if (ReadOnly() || Items()->Count() == 0) return;
  std::vector<AnsiString> items;
  for (int i = 0; i < Items()->Count(); ++i) items.push_back(Items()->Strings(i));
  const int found = PickListNextMatch(items, from, ch);
  // Without a match the list opens so that the user can choose, unless it is already open. The
  // text is left alone.
  if (found < 0) {
    if (ListShown()) return;
    // The list selects the text when it opens; free text goes on where the caret was.
    int start = 0, end = 0;
    GetSelection(start, end);
    Perform(WM_EDIT_POPUP, 1, 0);
    if (!PurePickList()) SetSelection(start, end);
    return;
  }
  SetTextAndIndex(items[found], found, 0, -1);
  // The inherited CloseUp is called directly, which passes over the override above; the grid gets
  // its notice from the line below, whether or not the list was open.
  if (ListShown()) TInplaceIEdit::CloseUp(0, true);
  NotifyGrid(kCloseUpCommand);
}

void TI_InplaceComboEdit::KeyDown(Word& key, TShiftState shift) {
  // A pure pick list neither deletes nor cuts (Delete, Shift+Delete) nor pastes (Shift+Insert).
  if (PurePickList() && !shift.Contains(ssCtrl) &&
      (key == VK_DELETE || (key == VK_INSERT && shift.Contains(ssShift)))) {
    // With Ctrl held these keys skip this branch and reach the routing, which sends Ctrl+Delete to
    // the grid.
    key = 0;
    return;
  }
  TInplaceIEdit::KeyDown(key, shift);
}

void TI_InplaceComboEdit::KeyPress(char& key) {
  if (!RouteKeyPress(key, KeyPressRoute())) {
    // RouteKeyPress leaves backspace in the key for the window to delete with; a pure pick list
    // clears it so that its text stays whole.
    if (PurePickList() && key == 8) key = 0;
    return;
  }
  const auto c = static_cast<unsigned char>(key);
  // Ctrl+T and Ctrl+Z stay with the edit in both modes.
  const bool editKey = c == '\r' || c == 27 || c == 0x14 || c == 0x1A;
  if (PurePickList() && !editKey) {
    // Printable characters pick an item, control characters do nothing, and neither is typed into
    // the text.
    if (c >= 32) PickByChar(key, pickFrom_);
    key = 0;
    return;
  }
  TI_CustomComboBox::KeyPress(key);
  // Remembers a printable character that the inherited handling let through. WndProc reads it
  // after the window has taken the character in.
  if (key != 0 && static_cast<unsigned char>(key) >= 32) typed_ = key;
}

void TI_InplaceComboEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_CONTEXTMENU:
      // The pick list offers its menu without Ctrl (what it would cut or paste it drops).
      TI_CustomComboBox::WndProc(m);
      return;
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
      // A pure pick list changes its text by picking alone, so cut, paste and clear end here.
      if (PurePickList()) return;
      break;
    case WM_CHAR: {
      // The pick starts after the item current before the character.
      pickFrom_ = ItemIndex();
      if (PurePickList()) {
        // The combo's own typing (which forgets the current item) stays out: the key
        // press decides, and only what it leaves reaches the window.
        if (!DoKeyPress(m)) DefaultHandler(m);
        return;
      }
      // Cleared first so that a value other than 0 afterwards must come from this message. The
      // character is then in the text, and PickByChar may replace that text with a whole item.
      typed_ = 0;
      TInplaceIEdit::WndProc(m);
      const char ch = typed_;
      // Cleared before the pick, which changes the text and may send further messages.
      typed_ = 0;
      if (ch != 0) PickByChar(ch, pickFrom_);
      return;
    }
    default:
      break;
  }
  TInplaceIEdit::WndProc(m);
}

bool TI_InplaceComboEdit::DoMouseWheel(TShiftState shift, int delta, TPoint pos) {
  // An open list of a writable editor scrolls (its window's own wheel handling); else the
  // grid moves.
  if (ListShown() && !ReadOnly()) {
    // The turn is cast to a WORD, which keeps its sign for the receiver: -120 travels as 65416 and
    // is read back as -120. The wheel counts as used even if the list has no window, so the grid
    // stays put.
    if (List() && List()->HandleAllocated())
      SendMessageW(List()->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)),
                   MAKELPARAM(pos.x, pos.y));
    return true;
  }
  return TInplaceIEdit::DoMouseWheel(shift, delta, pos);
}

void TI_InplaceComboEdit::F2Pressed(TShiftState) { DropDown(); }

void TI_InplaceFloatEdit::SetValueText(double value) {
  T_CustomGrid* g = Grid();
  const TEditDataType_ kind = DataType()->Kind();
  // Masks and the empty display of zero apply to these two kinds; all others take the inherited
  // text.
  if (g && (kind == UEditTools::deFloat || kind == UEditTools::deCurrency)) {
    // ShowEditor records the edited cell before it loads the text, so the mask belongs to the cell
    // being opened.
    const TGridCursor cell = g->EditedCell();
    const AnsiString mask = g->GetEditorMask(cell.X, cell.Y);
    if (!mask.empty() || (CanEmpty() && value == 0)) {
      // The plain text can be passed empty because the condition above guarantees that the mask or
      // the empty zero decides.
      SetText(InplaceNumberText(value, mask, CanEmpty(), AnsiString()));
      return;
    }
  }
  TInplaceIEdit::SetValueText(value);
}

void TI_InplaceFloatEdit::F2Pressed(TShiftState) { DropDown(); }

// The template bodies stand in this source file, so each base class in use has to be listed here;
// a new one left out would fail to link.
template class TInplaceEditOn<TCustomEdit>;
template class TInplaceEditOn<TCustomMemo>;
template class TInplaceEditOn<TI_ChoiceEdit>;
template class TInplaceEditOn<TI_CustomComboBox>;
template class TInplaceEditOn<TI_FloatEdit>;
template class TInplaceFirstLineEdit<TCustomEdit>;
template class TInplaceFirstLineEdit<TI_ChoiceEdit>;
template class TInplaceFirstLineEdit<TI_CustomComboBox>;
template class TInplaceFirstLineEdit<TI_FloatEdit>;
template class TInplaceIEdit<TI_ChoiceEdit>;
template class TInplaceIEdit<TI_CustomComboBox>;
template class TInplaceIEdit<TI_FloatEdit>;

// ---- TCustomInplaceSecondEdit --------------------------------------------------------------------

TCustomInplaceSecondEdit::TCustomInplaceSecondEdit(TComponent* AOwner, T_CustomGrid* Grid)
    : TInplaceEditOn<TCustomMemo>(AOwner, Grid) {
  SetScrollBars(ssVertical);
}

void TCustomInplaceSecondEdit::CreateParams(TCreateParams& p) {
  TCustomMemo::CreateParams(p);
  p.Style &= ~static_cast<DWORD>(WS_VISIBLE | WS_TABSTOP);
}

void TCustomInplaceSecondEdit::AdjustTextRect(TRect& r) {
  T_CustomGrid* g = Grid();
  if (!g || EditedRow < 0) return;
  TLongTextPainter* painter = g->LongTextPainter();
  TLongTextObject2* lt = g->LongTextOf(EditedRow);
  // Moves the text clear of the painter's picture, which stands at the left edge of the client
  // area: an indent of 18 moves a left edge of 2 to 20. Without content there is no shift.
  if (painter && lt && lt->L2Data()->HasContent()) r.left += painter->Indent(lt);
}

void TCustomInplaceSecondEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
      // Tab is claimed while Ctrl is down; plain Tab is left to the form.
      if (GetKeyState(VK_CONTROL) < 0) m.Result |= DLGC_WANTTAB;
      return;
    case WM_CONTEXTMENU:
      if (!ContextMenuAllowed()) return;
      break;
    case WM_LBUTTONDOWN:
      // A press on the picture opens the long text and is not passed on, so the memo's caret and
      // selection stay as they were.
      if (InPainterArea(m.LParam)) {
        Grid()->OpenLongTextEditor(EditedRow);
        return;
      }
      break;
    case WM_MOUSEMOVE:
      // Resting over the painter's area of a row with content for a second counts as hover.
      if (!hoverTracking_ && InPainterArea(m.LParam, true)) {
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_HOVER;
        tme.hwndTrack = handle_;
        tme.dwHoverTime = 1000;
        hoverTracking_ = TrackMouseEvent(&tme) != FALSE;
      }
      break;
    case WM_MOUSEHOVER:
      hoverTracking_ = false;
      // Content and position are tested again, since the row may have changed during the wait. A
      // true result also guarantees the grid, painter and row object used below.
      if (InPainterArea(m.LParam, true)) {
        TLongTextPainter* painter = Grid()->LongTextPainter();
        TLongTextObject2* lt = Grid()->LongTextOf(EditedRow);
        // The hover gets its rectangle in screen coordinates.
        TPoint tl = ClientToScreen(Point(0, 0));
        Grid()->LongTextHover(EditedRow,
                              Rect(tl.x, tl.y, tl.x + painter->Indent(lt), tl.y + painter->Height(lt)));
      }
      return;
    case WM_PAINT:
      // The memo paints first; in the opposite order it would draw over the picture and the
      // placeholder.
      TCustomMemo::Dispatch(m);
      PaintOverlay();
      return;
    default:
      break;
  }
  TCustomMemo::Dispatch(m);
}

// Tests a mouse position against the picture at the top left of the client area. True implies that
// the grid, the painter and the row's object exist, which the callers rely on.
bool TCustomInplaceSecondEdit::InPainterArea(LPARAM pos, bool withContent) {
  T_CustomGrid* g = Grid();
  if (!g || EditedRow < 0) return false;
  TLongTextPainter* painter = g->LongTextPainter();
  TLongTextObject2* lt = g->LongTextOf(EditedRow);
  if (!painter || !lt || (withContent && !lt->L2Data()->HasContent())) return false;
  TRect area = Rect(0, 0, painter->Indent(lt), painter->Height(lt));
  // The cast keeps the sign, because a position can lie left of or above the window: 0xFFFE must
  // read as -2, not as 65534.
  POINT p{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
  return PtInRect(&area, p) != FALSE;
}

// The painter's picture of the row and, on empty writable text, the placeholder.
void TCustomInplaceSecondEdit::PaintOverlay() {
  T_CustomGrid* g = Grid();
  if (!g || !HandleAllocated() || EditedRow < 0) return;
  TLongTextPainter* painter = g->LongTextPainter();
  if (!painter) return;
  TLongTextObject2* lt = g->LongTextOf(EditedRow);
  // The memo has already finished its own painting, so the overlay draws through a separate device
  // context that has to be released here.
  HDC dc = GetDC(handle_);
  {
    TCanvas c;
    c.SetHandle(dc);
    TRect client{};
    GetClientRect(handle_, &client);
    if (lt) painter->PaintEditor(&c, client, EditedRow, lt);
    if (GetWindowTextLengthW(handle_) == 0 && !ReadOnly()) {
      // The placeholder keeps clear of the picture: it starts at 4, or at 22 when a row with
      // content has an indent of 18.
      int left = 4 + (lt && lt->L2Data()->HasContent() ? painter->Indent(lt) : 0);
      c.Font()->Assign(*g->SecondFont());
      c.Font()->SetColor(clGray);
      c.Font()->SetStyle(TFontStyles{fsItalic});
      c.Brush()->SetStyle(bsClear);
      c.TextOut(left, 2, "Hier schreiben (F4 großer, F2 kleiner Langtext)");
    }
    // The canvas lets go of the handle and is destroyed with the block, before the device context
    // is released.
    c.SetHandle(nullptr);
  }
  ReleaseDC(handle_, dc);
}

void TCustomInplaceSecondEdit::KeyDown(Word& key, TShiftState shift) {
  T_CustomGrid* g = Grid();
  if (!g) {
    TCustomMemo::KeyDown(key, shift);
    return;
  }
  switch (key) {
    case VK_BACK:
    case VK_DELETE:
      // Text that is already empty sends no further change notice, so the key itself leaves the
      // second line, and it also resets the row height.
      if (TextLength() == 0) {
        key = 0;
        g->LeaveSecondLine(true);
        return;
      }
      break;
    case VK_ESCAPE:
      // The key is cleared before the call, because leaving hides this editor and may open
      // another. Escape brings back the opening text, while F8 below keeps what was typed.
      key = 0;
      g->CancelSecondLine();
      return;
    case VK_F8:
      key = 0;
      g->LeaveSecondLine(true);
      return;
    case VK_F2:
      // F2 belongs to the handler alone and is used up even without one.
      if (g->OnSecondEditF2) g->OnSecondEditF2(this, shift);
      key = 0;
      return;
    case VK_F4:
      // Read-only text opens no long text editor, but the key is used up all the same.
      if (!ReadOnly()) g->OpenLongTextEditor(EditedRow);
      key = 0;
      return;
    default:
      break;
  }
  TCustomMemo::KeyDown(key, shift);
}

void TCustomInplaceSecondEdit::KeyPress(char& key) {
  // The routing recognises a second-line editor, so Enter, Tab and line feed reach the memo as
  // text where a first-line editor would drop them.
  if (!RouteKeyPress(key)) return;
  TCustomMemo::KeyPress(key);
}

void TCustomInplaceSecondEdit::KeyUp(Word& key, TShiftState shift) {
  // ShowEditor clears this flag at each opening. Until it is set, key releases go to the grid, so
  // a key pressed before the memo opened is not released into it.
  if (BeganOnSecondLine)
    TCustomMemo::KeyUp(key, shift);
  else
    TInplaceEditOn<TCustomMemo>::KeyUp(key, shift);
}

bool TCustomInplaceSecondEdit::DoMouseWheel(TShiftState, int delta, TPoint) {
  // Towards the user (a negative turn) pages down.
  if (HandleAllocated()) ScrollPage(delta < 0);
  return true;
}

}  // namespace _sgrids
