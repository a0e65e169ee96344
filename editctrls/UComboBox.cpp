#include "editctrls/UComboBox.h"

#include <windowsx.h>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Resources.h"

template <class F>
TCustomComboBoxT<F>::TCustomComboBoxT(TComponent* owner) : Base(owner) {}

template <class F>
TCustomComboBoxT<F>::~TCustomComboBoxT() {
  // CloseList is not used here, since it would restore the hint setting and repaint a control that
  // is being destroyed. Without an open list the pointer is null and the delete does nothing.
  listShown_ = false;
  delete list_;
  list_ = nullptr;
}

// ---- Items ----------------------------------------------------------------------------------------

template <class F>
AnsiString TCustomComboBoxT<F>::ItemText(int index) {
  // Index -1 means no item and gives an empty text; callers pass it without checking.
  if (index < 0 || index >= items_.Count()) return AnsiString();
  return items_[index];
}

template <class F>
void TCustomComboBoxT<F>::SetItems(TStrings* v) {
  // itemIndex_ is left as it was and may now lie past the end, which is why its users compare it
  // with Count first.
  items_.Assign(v);
}

template <class F>
void TCustomComboBoxT<F>::Clear() {
  // The text in the control stays; only the items and the link to them go.
  items_.Clear();
  itemIndex_ = -1;
}

// The first match wins, so a later duplicate is not found. With items Paris and Parma, "par" gives
// 0 as a prefix and -1 as a whole text. An empty text is a prefix of the first item.
template <class F>
int TCustomComboBoxT<F>::FindItemFrom(const AnsiString& text, bool prefix) {
  const AnsiString wanted = AnsiUpperCase(text);
  for (int i = 0; i < items_.Count(); ++i) {
    const AnsiString item = AnsiUpperCase(items_[i]);
    if (prefix ? item.compare(0, wanted.size(), wanted) == 0 && item.size() >= wanted.size() : item == wanted)
      return i;
  }
  return -1;
}

template <class F>
int TCustomComboBoxT<F>::FindItem(bool prefix) {
  // The I family always completes.
  if (!F::IFamily && !AutoCompleteEnabled) return -1;
  // The arrow keys also start from this lookup, so a DC combo without completion does not find its
  // typed text there either.
  return FindItemFrom(this->GetText(), prefix);
}

template <class F>
int TCustomComboBoxT<F>::FindEqualItem() {
  return FindItemFrom(this->GetText(), false);
}

// Nothing happens, and no event fires, when both index and text already agree. Index -1 empties
// the text. The event comes after both are set, so a handler reads the new state.
template <class F>
void TCustomComboBoxT<F>::SelectItem(int index) {
  const AnsiString text = ItemText(index);
  if (index == itemIndex_ && text == this->GetText()) return;
  itemIndex_ = index;
  this->SetText(text);
  if (OnIndexChange) OnIndexChange(this);
  this->Invalidate();
}

template <class F>
void TCustomComboBoxT<F>::SetTextAndIndex(const AnsiString& text, int index, int selStart, int selEnd) {
  if constexpr (!F::IFamily) {
    // The event comes before the test for a change, so choosing the current item again fires it
    // too.
    if (OnItemSelecting) OnItemSelecting(this, text, index);
  }
  if (this->GetText() == text && index == itemIndex_) return;
  SelectItem(index);
  // SelectItem has just written the item's own text, or an empty one for -1. Setting the text
  // again keeps a value that is not in the list.
  this->SetText(text);
  // By the edit control's rules, start -1 removes the selection, while 0 to -1 selects the whole
  // text; callers use both forms.
  if (this->HandleAllocated()) SendMessageW(this->handle_, EM_SETSEL, static_cast<WPARAM>(selStart), selEnd);
  // The drop-down list's plain window sends no change notification as an edit does, so Change is
  // called by hand.
  if (style_ == csDropDownList) this->Change();
}

template <class F>
void TCustomComboBoxT<F>::SetStyle(TComboBoxStyle v) {
  if (v == style_) return;
  style_ = v;
  switch (v) {
    case csSimple:
      this->SetButtonExist(false);
      break;
    case csDropDownList:
      this->SetButtonExist(true);
      // A list can show only its items, so typed text gives way to the current item, or to nothing
      // when the index is -1.
      this->SetText(ItemText(itemIndex_));
      break;
    default:
      this->SetButtonExist(true);
      break;
  }
  // The new window may be of the other class: the edit's or the drop-down list's own.
  this->RecreateWnd();
  this->UpdateEditRect();
}

template <class F>
void TCustomComboBoxT<F>::SetName(const AnsiString& name) {
  // A drop-down list shows only its items, never the component's name.
  const AnsiString text = this->GetText();
  Base::SetName(name);
  if (IsDropDownList() && this->GetText() != text) this->SetText(text);
}

// ---- Window -----------------------------------------------------------------------------------------

template <class F>
void TCustomComboBoxT<F>::CreateParams(TCreateParams& p) {
  Base::CreateParams(p);
  if (!IsDropDownList()) {
    // The edit window has a class name of its own: the drop-down list's class, without
    // the edit's extra bytes, carries the control's class name.
    p.WinClassName += L"Edit";
    return;
  }
  p.Caption = ItemText(itemIndex_);
  // The style is assigned, not added to, which drops the edit's style bits from the base. Those
  // still wanted must be put back one by one below, whereas ExStyle keeps its other bits.
  p.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (this->ControlStyle().Contains(csAcceptsControls)) {
    p.Style |= WS_CLIPCHILDREN;
    p.ExStyle |= WS_EX_CONTROLPARENT;
  }
  if (this->DrawStyle() == fsNone) p.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
  if (this->DrawStyle() == fsSingle) p.Style |= WS_BORDER;
  if (!this->Enabled() && !this->ComponentState().Contains(csDesigning)) p.Style |= WS_DISABLED;
  if (this->TabStop()) p.Style |= WS_TABSTOP;
  p.WindowClass = WNDCLASSW{};
  p.WindowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  p.WindowClass.lpfnWndProc = DefWindowProcW;
  p.WindowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // No background brush: the list's own painting fills the area.
  p.WindowClass.hbrBackground = nullptr;
  p.WindowClass.hInstance = GetModuleHandleW(nullptr);
}

template <class F>
int TCustomComboBoxT<F>::GetMinWidth() {
  return style_ == csDropDownList ? 2 : Base::GetMinWidth();
}

template <class F>
void TCustomComboBoxT<F>::SetupChoiceButton() {
  if (!this->ChoiceButton()) return;
  this->SetButtonChoiceStyle(UEditTools::btsCombo);
  this->SetButtonStyle(UEditTools::esDropDown);
}

template <class F>
void TCustomComboBoxT<F>::DoCheckClick(TObject* sender) {
  Base::DoCheckClick(sender);
  if (IsDropDownList() && this->HandleAllocated()) HideCaret(this->handle_);
}

template <class F>
void TCustomComboBoxT<F>::DoDropDown() {
  if (OnDropDown) OnDropDown(this);
}

// ---- The list -----------------------------------------------------------------------------------------

template <class F>
void TCustomComboBoxT<F>::OpenList() {
  if (listShown_) return;
  // The I family opens nothing while the right button is held (a context menu is on its way).
  if (F::IFamily && AsyncKeyState(VK_RBUTTON) < 0) return;
  if (IsDropDownList()) PaintListText(false);
  savedShowHint_ = this->ShowHint();
  this->SetShowHint(false);
  // The handler runs before the items are copied into the list, so it can still fill or change
  // them for this opening.
  DoDropDown();
  auto* l = new TList(this);
  list_ = l;
  l->SetParent(this);
  l->SetPlacement(1);
  l->SetDropDownCount(DropDownCount);
  l->SetBorderKind(this->DrawStyle() == fsFlat || this->DrawStyle() == fsSingle ? 2 : 1);
  // The font has to be in place before the row height is worked out.
  l->Font()->Assign(*this->Font());
  l->SetWidth(DropDownWidth > 0 ? DropDownWidth : this->Width());
  l->OnMeasureItem = OnMeasureItem;
  if (ItemHeight > 0)
    l->SetItemHeight(ItemHeight);
  else
    l->UpdateItemHeight();
  if constexpr (F::IFamily) {
    // The I family's rows are as high as the text in the combo's font.
    l->SetItemHeight(TextRowHeight());
    ListCreated(l);
  }
  l->Items()->Assign(&items_);
  l->OnDrawItem = OnDrawItem;
  l->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, int, int) {
    if (button == mbLeft) CloseUp(1, true);
  };
  // An index left over from a longer item list would be out of range, so it becomes no selection.
  l->SetItemIndex(itemIndex_ >= 0 && itemIndex_ < items_.Count() ? itemIndex_ : -1);
  if (this->HandleAllocated()) SendMessageW(this->handle_, EM_SETSEL, 0, -1);
  UpdatePopupPosition();
  // Set last: until the list is filled and placed, the other methods treat it as closed.
  listShown_ = true;
}

template <class F>
int TCustomComboBoxT<F>::TextRowHeight() {
  // Measuring on a bitmap's canvas needs no window handle.
  TBitmap scratch(100, 100);
  scratch.Canvas()->Font()->Assign(*this->Font());
  return scratch.Canvas()->TextHeight("WQ");
}

template <class F>
void TCustomComboBoxT<F>::CloseList() {
  if (!listShown_) return;
  // Cleared first, so that a nested call returns at the test above instead of releasing the list
  // twice.
  listShown_ = false;
  // The close may run inside the list's own message (a release on an item).
  list_->Release();
  list_ = nullptr;
  this->SetShowHint(savedShowHint_);
  if (IsDropDownList()) PaintListText(this->Focused());
}

template <class F>
void TCustomComboBoxT<F>::UpdatePopupPosition() {
  if (list_) list_->Popup();
}

template <class F>
void TCustomComboBoxT<F>::ListFollowsIndex() {
  if (listShown_ && list_)
    list_->SetItemIndex(itemIndex_ >= 0 && itemIndex_ < items_.Count() ? itemIndex_ : -1);
}

// State 0 cancels and keeps the text, state 1 accepts the list's row; another value does nothing,
// not even in the base.
template <class F>
void TCustomComboBoxT<F>::CloseUp(Byte state, bool perform) {
  if (state == 0) {
    if (this->HandleAllocated() && !IsDropDownList()) this->SetSelLength(0);
    Base::CloseUp(state, perform);
  } else if (state == 1) {
    if (F::IFamily && this->ReadOnly()) {
      // A read-only I combo closes its list and keeps its text and item.
      Base::CloseUp(state, perform);
      return;
    }
    // The choice is read out before the base closes the list, because closing sets list_ to null.
    // Without a selected row the text stays and the index becomes -1.
    AnsiString text = this->GetText();
    int index = -1;
    if (listShown_ && list_ && list_->ItemIndex() >= 0) {
      index = list_->ItemIndex();
      text = list_->Items()->Strings(index);
    }
    Base::CloseUp(state, perform);
    SetTextAndIndex(text, index, -1, 0);
    // The accepted value becomes the one a later Escape returns to.
    SavedText = this->GetText();
    SavedIndex = itemIndex_;
  }
}

template <class F>
void TCustomComboBoxT<F>::ButtonClick(TObject* sender) {
  Base::ButtonClick(sender);
  // The same button opens and closes; closing this way counts as a cancel.
  if (listShown_)
    CloseUp(0, true);
  else
    this->Perform(WM_EDIT_POPUP, 1, 0);
}

// ---- Typing --------------------------------------------------------------------------------------------

template <class F>
void TCustomComboBoxT<F>::AutoComplete() {
  if constexpr (!F::IFamily) {
    // A handler replaces the built-in completion entirely, including its length and read-only
    // tests.
    if (OnAutoComplete) {
      OnAutoComplete(this);
      return;
    }
  }
  const AnsiString text = this->GetText();
  if (text.size() <= 2 || this->ReadOnly()) return;
  const int length = static_cast<int>(text.size());
  const int i = FindItem(true);
  if (i < 0) return;
  const AnsiString item = items_[i];
  // With Berlin in the list, "ber" turns into Berlin with positions 3 to 6 selected, so the next
  // typed character replaces "lin". The item's spelling replaces the typed one. Texts of one or
  // two characters are not completed.
  SetTextAndIndex(item, i, length, static_cast<int>(item.size()));
  this->Invalidate();
}

// Searches from the item after the current one to the end, then from the start up to the current
// one, which is itself not tested. With Ann, Bob, Al and index 0, the letter a gives 2, and
// pressed again gives 0. With index -1 the first loop covers the whole list.
template <class F>
bool TCustomComboBoxT<F>::SelectByChar(char ch) {
  if (this->ReadOnly()) return false;
  if (F::IFamily && ch == 0) return false;
  // The DC family compares in the code page's upper case, the I family in ASCII's.
  auto upper = [](const AnsiString& s) { return F::IFamily ? UpperCase(s) : AnsiUpperCase(s); };
  const AnsiString wanted = upper(AnsiString(1, ch));
  auto matches = [&](int i) { return !items_[i].empty() && upper(items_[i].substr(0, 1)) == wanted; };
  int found = -1;
  for (int i = std::max(itemIndex_ + 1, 0); i < items_.Count() && found < 0; ++i)
    if (matches(i)) found = i;
  for (int i = 0; i < std::min(itemIndex_, items_.Count()) && found < 0; ++i)
    if (matches(i)) found = i;
  if (found < 0) {
    // An I combo shows its list to choose from.
    if (F::IFamily && !listShown_) this->Perform(WM_EDIT_POPUP, 1, 0);
    return false;
  }
  SetTextAndIndex(items_[found], found, 0, 0);
  ListFollowsIndex();
  return true;
}

template <class F>
void TCustomComboBoxT<F>::CharTyped(TMessage& m) {
  const auto ch = static_cast<WCHAR>(m.WParam);
  if (IsDropDownList()) {
    uint8_t b = 0;
    // Items are compared in the code page's bytes, so a character without such a byte selects
    // nothing but still goes to the base.
    if (Utf16ToCp1252(static_cast<char16_t>(ch), b)) SelectByChar(static_cast<char>(b));
    Base::WndProc(m);
    return;
  }
  // Typing breaks the link to the chosen item; Enter and Escape do not change the text and leave
  // it.
  if (ch != 0 && ch != '\r' && ch != 27) itemIndex_ = -1;
  Base::WndProc(m);
  // The base has inserted the character by now, so completion sees the new text. Backspace is left
  // out, or the completed tail would come back as soon as it was deleted.
  if (ch != 0 && ch != 8 && ch != '\r' && ch != 27) AutoComplete();
  ListFollowsIndex();
}

template <class F>
void TCustomComboBoxT<F>::KeyDown(Word& key, TShiftState shift) {
  const bool arrow = key == VK_UP || key == VK_DOWN;
  if (listShown_ && (arrow || key == VK_PRIOR || key == VK_NEXT)) {
    if (this->OnKeyDown) this->OnKeyDown(this, key, shift);
    // The handler may have cleared the key or closed the list, so both are tested again.
    if (key != 0 && list_) {
      // Without a selected row the first key press just selects the first one. Otherwise the
      // list's own key handling moves the row, and SendMessageW returns after it has moved.
      if (list_->ItemIndex() < 0)
        list_->SetItemIndex(0);
      else
        SendMessageW(list_->Handle(), WM_KEYDOWN, key, 0);
      const int i = list_->ItemIndex();
      // A read-only I combo only moves the list's selection.
      if (i >= 0 && i < list_->Items()->Count() && !(F::IFamily && this->ReadOnly()))
        SetTextAndIndex(list_->Items()->Strings(i), i, -1, 0);
    }
    key = 0;
    return;
  }
  if (listShown_ && (key == VK_RETURN || key == VK_ESCAPE)) {
    // The character accepts or cancels; the key itself neither moves the focus nor
    // reaches the form.
    key = 0;
    return;
  }
  // csSimple has no button and no list to drop down.
  if (shift.Contains(ssAlt) && key == VK_DOWN && style_ != csSimple) {
    if (this->OnKeyDown) this->OnKeyDown(this, key, shift);
    if (key != 0) this->DropDown();
    key = 0;
    return;
  }
  if (arrow) {
    if (this->OnKeyDown) this->OnKeyDown(this, key, shift);
    if (key != 0 && !this->ReadOnly()) {
      int i = itemIndex_;
      // Typed text may still equal an item, and the step then starts from there.
      if (i == -1) i = FindItem(false);
      // Without a start item both arrows lead to item 0: Down gives -1 + 1, and Up gives -2,
      // raised to 0. Down on the last item gives Count, which the next test rejects, so nothing
      // changes.
      i = std::max(0, i + (key == VK_UP ? -1 : 1));
      if (i < items_.Count()) SetTextAndIndex(items_[i], i, -1, 0);
    }
    key = 0;
    return;
  }
  if (key == VK_DELETE) {
    if (this->OnKeyDown) this->OnKeyDown(this, key, shift);
    // Deleting changes the text, so it no longer stands for the chosen item.
    if (key != 0 && !this->ReadOnly()) itemIndex_ = -1;
  }
  if (key != 0) Base::KeyDown(key, shift);
}

template <class F>
void TCustomComboBoxT<F>::KeyPress(char& key) {
  if (listShown_ && (key == '\r' || key == 27)) {
    // KeyDown has swallowed the key itself, but its character still arrives here: Enter accepts
    // with 1, Escape cancels with 0.
    CloseUp(key == '\r' ? 1 : 0, true);
    if constexpr (F::IFamily) {
      // With PassEnter the accepted Enter goes on to the form's default button.
      if (key == '\r' && this->PassEnter) {
        Base::KeyPress(key);
        return;
      }
    }
    key = 0;
    return;
  }
  // With the list closed, Escape goes back to the saved text and item and selects the whole text.
  if (!listShown_ && key == 27) SetTextAndIndex(SavedText, SavedIndex, 0, -1);
  Base::KeyPress(key);
}

template <class F>
bool TCustomComboBoxT<F>::DoMouseWheel(TShiftState shift, int delta, TPoint pos) {
  if (Base::DoMouseWheel(shift, delta, pos)) return true;
  if (listShown_ && list_) {
    // The list window scrolls itself. Its class-library handler would hand the turn back to
    // its parent, this combo, without end; a wheel message sent while one is routed goes
    // straight to the window's own handling.
    SendMessageW(list_->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)),
                 MAKELPARAM(pos.x, pos.y));
  } else {
    // One wheel notch is 120 and turning up is positive, so item 4 with delta -240 becomes 6. A
    // step past either end is dropped, not shortened to the last item.
    const int i = itemIndex_ - delta / 120;
    if (i >= 0 && i < items_.Count()) SelectItem(i);
  }
  return true;
}

// ---- Painting ------------------------------------------------------------------------------------------

template <class F>
void TCustomComboBoxT<F>::DrawItemGlyph(int index) {
  TBitmap* glyph = this->CheckGlyph();
  if (!OnDrawBitmap || glyph->Empty()) return;
  const int w = glyph->Width(), h = glyph->Height();
  // Cleared first, so the previous item's picture does not show through. A handler may also resize
  // the bitmap, and the edit area is then laid out again.
  glyph->Canvas()->FillRect(Rect(0, 0, w, h));
  OnDrawBitmap(this, Rect(0, 0, w, h), index, glyph);
  if (glyph->Width() != w || glyph->Height() != h) this->UpdateEditRect();
}

template <class F>
void TCustomComboBoxT<F>::PaintListText(bool highlight) {
  if (!IsDropDownList() || !this->HandleAllocated()) return;
  // Coordinates count from the window's corner, so the frame, check box and button are taken off
  // by hand. With fcsNormal, 120 by 21, no check box and a button 17 wide, the rectangle goes from
  // 0,0,103,21 to 3,3,100,18.
  TRect r = Rect(0, 0, this->Width(), this->Height());
  if (this->IsCheckBoxVisible()) r.left += this->CheckGlyph()->Width() + 2;
  if (TI_EditButton* b = this->ChoiceButton()) r.right -= b->Width() + (this->DrawStyle() == fsFlat ? 1 : 0);
  switch (this->DrawStyle()) {
    case fcsNormal:
    case fsFlat:
      InflateRect(&r, -3, -3);
      break;
    case fsNone:
      InflateRect(&r, -1, -1);
      --r.left;
      break;
    case fsSingle:
      InflateRect(&r, -2, -2);
      --r.right;
      break;
  }
  HDC dc = GetWindowDC(this->handle_);
  if (!dc) return;
  {
    TCanvas c;
    c.SetHandle(dc);
    c.Font()->Assign(*this->Font());
    c.Brush()->SetColor(this->Color());
    // One pixel more on each side is filled in the control's colour, which clears the surroundings
    // of the highlight.
    TRect outer = r;
    InflateRect(&outer, 1, 1);
    c.FillRect(outer);
    if (highlight) {
      c.Brush()->SetColor(clHighlight);
      c.Font()->SetColor(clHighlightText);
    }
    if (this->DrawStyle() == fsNone) ++r.left;
    c.FillRect(r);
    if (highlight) c.DrawFocusRect(r);
    InflateRect(&r, -1, -1);
    // With a clear brush the text leaves the highlight behind it intact.
    c.Brush()->SetStyle(bsClear);
    if (this->DrawStyle() != fsSingle) --r.top;
    const AnsiString text = ItemText(itemIndex_);
    if (OnDrawText) {
      OnDrawText(&c, this, itemIndex_, r, {});
    } else {
      // Indexed by the alignment, so the order must stay left, right, centre.
      static const UINT kAlign[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
      TRect t = r;
      c.DrawText(text, t, kAlign[this->Alignment()] | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The canvas has to let go of the DC before it is released below.
    c.SetHandle(nullptr);
  }
  ReleaseDC(this->handle_, dc);
}

// ---- Leaving ---------------------------------------------------------------------------------------------

template <class F>
void TCustomComboBoxT<F>::ValidateOnExit(bool& stay) {
  const bool empty = Trim(this->GetText()).empty();
  // An error already found by someone else is kept: both tests are skipped when stay comes in
  // true, and the first one that fires blocks the second.
  if (this->IsEditable() && !stay && !this->CanEmpty() && empty) {
    stay = true;
    this->ErrorCode = ERR_EDIT_EMPTY;
  }
  if (this->IsEditable() && !stay && style_ == csDropDownList && itemIndex_ == -1 && !empty) {
    stay = true;
    this->ErrorCode = ERR_EDIT_NOTINLIST;
  }
  Base::ValidateOnExit(stay);
}

template <class F>
void TCustomComboBoxT<F>::DoGetErrorHint() {
  if (this->ErrorCode == ERR_EDIT_NOTINLIST)
    this->ErrorText = LoadStr(SEditNotInList);
  else
    this->ErrorText.clear();
  Base::DoGetErrorHint();
}

template <class F>
bool TCustomComboBoxT<F>::TakeDroppedText(const AnsiString& text) {
  AnsiString value = text;
  if (!this->MaskAccepts(value)) return false;
  const int index = FindItemFrom(value, false);
  // A list refuses text that is not one of its items and takes over the item's spelling, so a
  // dropped "paris" becomes Paris. An edit accepts other text too, with index -1.
  if (IsDropDownList()) {
    if (index < 0) return false;
    value = items_[index];
  }
  SetTextAndIndex(value, index, -1, 0);
  return true;
}

// ---- Window procedure ------------------------------------------------------------------------------------

template <class F>
void TCustomComboBoxT<F>::WndProc(TMessage& m) {
  const bool designing = this->ComponentState().Contains(csDesigning);
  switch (m.Msg) {
    case WM_EDIT_POPUP:
      if (m.WParam == 1) {
        OpenList();
      } else {
        CloseList();
      }
      return;
    case WM_GETDLGCODE:
      // Claims the arrows, Enter and Escape for the combo, which would otherwise serve dialog
      // navigation.
      m.Result = DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTARROWS;
      return;
    case WM_CHAR:
      CharTyped(m);
      return;
    case EM_GETSEL:
      if (IsDropDownList()) {
        // A list has no selection: both ends are 0.
        if (m.WParam) *reinterpret_cast<DWORD*>(m.WParam) = 0;
        if (m.LParam) *reinterpret_cast<DWORD*>(m.LParam) = 0;
        m.Result = 0;
        return;
      }
      break;
    case WM_PAINT:
      DrawItemGlyph(itemIndex_);
      // A non-zero WParam carries a DC to paint on, and that case is left to the base. BeginPaint
      // marks the window as painted; without it WM_PAINT would keep coming.
      if (IsDropDownList() && m.WParam == 0) {
        PAINTSTRUCT ps;
        BeginPaint(this->handle_, &ps);
        this->PaintFrame(true, nullptr);
        PaintListText(this->Focused() && !listShown_);
        EndPaint(this->handle_, &ps);
        m.Result = 0;
        return;
      }
      break;
    case WM_SETFOCUS:
      SavedText = this->GetText();
      SavedIndex = itemIndex_;
      Base::WndProc(m);
      if (IsDropDownList() && this->HandleAllocated()) HideCaret(this->handle_);
      return;
    case CM_ENTER:
      Base::WndProc(m);
      PaintListText(!listShown_);
      return;
    case WM_KILLFOCUS: {
      // The chosen item stays when the text still names it; else the text is looked up.
      const bool named =
          itemIndex_ >= 0 && itemIndex_ < items_.Count() && AnsiSameText(items_[itemIndex_], this->GetText());
      // Keeping a chosen item that still fits matters with duplicates: of two equal texts the
      // lookup would return the first, even if the second was chosen. An empty item list leaves
      // the index alone.
      if (items_.Count() > 0 && !named) itemIndex_ = FindEqualItem();
      Base::WndProc(m);
      PaintListText(false);
      return;
    }
    case WM_SETCURSOR:
      if (IsDropDownList()) {
        ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        m.Result = 1;
        return;
      }
      break;
    case WM_ERASEBKGND:
      if (IsDropDownList()) {
        m.Result = 0;
        return;
      }
      break;
    case CM_CANCELMODE: {
      // A click on the combo or inside its open list is not passed to the base's cancel handling.
      auto* sender = reinterpret_cast<TControl*>(m.LParam);
      if (sender == static_cast<TControl*>(this) ||
          (list_ && sender && (sender == list_ || list_->ContainsControl(sender))))
        return;
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (designing) break;
      if (m.Msg == WM_LBUTTONDBLCLK && IsDropDownList() && this->ChoiceButton() &&
          this->ChoiceButton()->Enabled())
        m.Result = 174;
      // Read before the base runs, because the click itself may bring the focus.
      const bool wasFocused = this->Focused();
      Base::WndProc(m);
      if (this->overButton_ || this->overCheck_) return;
      if (IsDropDownList()) {
        // In a drop-down list a click anywhere on the text works like the button. In an edit, the
        // click that brings the focus selects the text, and later ones just place the caret.
        if (this->TakeFocus()) this->PressButton();
      } else if (!wasFocused && this->Focused() && this->HandleAllocated()) {
        this->SelectAll();
      }
      return;
    }
    default:
      break;
  }
  Base::WndProc(m);
}

// The method bodies live in this unit, so other units can link to these two families and no
// further ones.
template class TCustomComboBoxT<TDCChoiceFamily>;
template class TCustomComboBoxT<TIChoiceFamily>;

// ---- Registry ---------------------------------------------------------------------------------------------

namespace ucombobox {
void Initialize() {
  // A class names its parent, so the parents are registered before TDCComboBox; Finalize removes
  // them in the opposite direction.
  TClassBuilder<TDCCustomComboBox>("TDCCustomComboBox", "TDCCustomChoiceEdit");
  TClassBuilder<TI_CustomComboBox>("TI_CustomComboBox", "TI_CustomChoiceEdit");
  using T = TDCComboBox;
  // The position of a name in an enumeration is the number cast to the type, so the lists must
  // follow the declared order. ItemHeight, DropDownWidth and DropDownCount are plain fields that
  // OpenList reads, so a change shows at the next opening.
  TClassBuilder<T>("TDCComboBox", "TDCCustomComboBox")
      .Creatable()
      .Enum(
          "Alignment", "TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"},
          [](T* o) { return o->Alignment(); },
          [](T* o, int v) { o->SetAlignment(static_cast<TAlignment>(v)); })
      .Object("CheckGlyph", "TBitmap", [](T* o) { return o->CheckGlyph(); })
      .Int(
          "CheckTag", [](T* o) { return o->CheckTag; }, [](T* o, int v) { o->CheckTag = v; })
      .Object("Items", "TStrings", [](T* o) { return o->Items(); })
      .Int(
          "ItemHeight", [](T* o) { return o->ItemHeight; }, [](T* o, int v) { o->ItemHeight = v; })
      .Int(
          "DropDownWidth", [](T* o) { return o->DropDownWidth; }, [](T* o, int v) { o->DropDownWidth = v; })
      .Enum(
          "Style", "TComboBoxStyle",
          {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"},
          [](T* o) { return o->Style(); }, [](T* o, int v) { o->SetStyle(static_cast<TComboBoxStyle>(v)); })
      .Bool(
          "ShowCheckBox", [](T* o) { return o->ShowCheckBox(); }, [](T* o, bool v) { o->SetShowCheckBox(v); })
      .Bool(
          "ReadOnly", [](T* o) { return o->ReadOnly(); }, [](T* o, bool v) { o->SetReadOnly(v); })
      .Int(
          "DropDownCount", [](T* o) { return o->DropDownCount; }, [](T* o, int v) { o->DropDownCount = v; })
      .Str(
          "EditMask", [](T* o) { return o->EditMask(); },
          [](T* o, const AnsiString& v) { o->SetEditMask(v); });
}

void Finalize() {
  for (const char* name : {"TDCComboBox", "TDCCustomComboBox", "TI_CustomComboBox"}) UnRegisterClass(name);
}
}  // namespace ucombobox
