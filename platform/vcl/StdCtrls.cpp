/*
 * Implements labels, buttons, check boxes, edits, list boxes and memos, mostly by wrapping native
 * window classes. Settings live in fields, so they can change before a window exists: CreateParams
 * turns them into styles and CreateWnd sends the rest as messages. Edits and list boxes read
 * window state back in DestroyWnd, so that a recreated window can take it up again. Notifications
 * arrive through Dispatch and lead to Click, Change or the drawing methods. The label measures and
 * paints its own text. The list box's strings are mirrored into its window, while the memo's are
 * split from its text.
 */
#include "platform/vcl/StdCtrls.h"

#include <windowsx.h>

#include <algorithm>

#include "platform/vcl/Forms.h"

// ---- TCustomLabel ---------------------------------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  // A new label is opaque until SetTransparent takes csOpaque away.
  controlStyle_ = controlStyle_ + TControlStyle{csReplicatable, csOpaque};
  width_ = 65;
  height_ = 17;
  autoSize_ = true;
}

// Draws the text, or with DT_CALCRECT only measures it into r. Paint and AdjustBounds both come
// through here, so that measured and painted text agree.
void TCustomLabel::DoDrawText(TRect& r, UINT flags) {
  AnsiString text = GetText();
  // An empty text, or a lone & read as a prefix, shows no character to measure; the added blank
  // gives the label the height of one line.
  if ((flags & DT_CALCRECT) && (text.empty() || (showAccelChar_ && text.size() == 1 && text[0] == '&')))
    text += ' ';
  if (!showAccelChar_) flags |= DT_NOPREFIX;
  TCanvas* c = Canvas();
  c->SetFont(font_);
  if (!enabled_) {
    // A disabled text is drawn twice for an etched look: a light copy one pixel right and down,
    // then the shadow copy over it. The rectangle is moved back in between, so a measuring caller
    // gets it at its own place.
    OffsetRect(&r, 1, 1);
    c->Font()->SetColor(clBtnHighlight);
    c->DrawText(text, r, flags);
    OffsetRect(&r, -1, -1);
    c->Font()->SetColor(clBtnShadow);
    c->DrawText(text, r, flags);
  } else {
    c->DrawText(text, r, flags);
  }
}

void TCustomLabel::Paint() {
  // Indexed by alignment_ and wordWrap_, so the entries must keep the order of the enum values.
  static const UINT kAlign[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  static const UINT kWrap[] = {0, DT_WORDBREAK};
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  if (!Transparent()) {
    c->Brush()->SetColor(color_);
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(r);
  }
  c->Brush()->SetStyle(bsClear);
  UINT flags = DT_EXPANDTABS | kWrap[wordWrap_] | kAlign[alignment_];
  // DrawText places only single lines vertically, so the text is measured in a copy and r is moved
  // down. A text 16 high in a label of 40 moves by 24 for tlBottom and by 12 for the centre.
  if (layout_ != tlTop) {
    TRect calc = r;
    DoDrawText(calc, flags | DT_CALCRECT);
    int offset =
        layout_ == tlBottom ? RectHeight(r) - RectHeight(calc) : (RectHeight(r) - RectHeight(calc)) / 2;
    OffsetRect(&r, 0, offset);
  }
  DoDrawText(r, flags);
}

// Fits the label to its text. The present width goes in as the wrapping width: with word wrap the
// height follows from it, without word wrap the width follows the text.
void TCustomLabel::AdjustBounds() {
  if (ComponentState().Contains(csLoading) || !autoSize_) return;
  static const UINT kWrap[] = {0, DT_WORDBREAK};
  TRect r = ClientRect();
  // The canvas borrows the screen's context for measuring. It has to be detached before ReleaseDC,
  // or the canvas would keep a dead handle.
  HDC dc = GetDC(nullptr);
  Canvas()->SetHandle(dc);
  DoDrawText(r, DT_EXPANDTABS | DT_CALCRECT | kWrap[wordWrap_]);
  Canvas()->SetHandle(nullptr);
  ReleaseDC(nullptr, dc);
  // The edge or centre the text is aligned to stays in place. With left 10 and width 100, a text
  // 60 wide moves the label to 50 when right-justified and to 30 when centred.
  int x = left_;
  if (alignment_ == taRightJustify)
    x += width_ - RectWidth(r);
  else if (alignment_ == taCenter)
    x += (width_ - RectWidth(r)) / 2;
  SetBounds(x, top_, RectWidth(r), RectHeight(r));
}

void TCustomLabel::SetAutoSize(bool v) {
  TGraphicControl::SetAutoSize(v);
  AdjustBounds();
}

// Alignment and layout move the text without changing its size, so a repaint is enough; word wrap
// and the accelerator prefix change the measured size and need AdjustBounds too.
void TCustomLabel::SetAlignment(TAlignment v) {
  if (v != alignment_) {
    alignment_ = v;
    Invalidate();
  }
}
void TCustomLabel::SetLayout(TTextLayout v) {
  if (v != layout_) {
    layout_ = v;
    Invalidate();
  }
}
void TCustomLabel::SetWordWrap(bool v) {
  if (v != wordWrap_) {
    wordWrap_ = v;
    AdjustBounds();
    Invalidate();
  }
}
void TCustomLabel::SetShowAccelChar(bool v) {
  if (v != showAccelChar_) {
    showAccelChar_ = v;
    AdjustBounds();
    Invalidate();
  }
}
void TCustomLabel::SetTransparent(bool v) {
  if (v == Transparent()) return;
  if (v)
    controlStyle_.Exclude(csOpaque);
  else
    controlStyle_.Include(csOpaque);
  Invalidate();
}

// Asks the new control to report its end, which Notification waits for; the old one is
// unsubscribed first.
void TCustomLabel::SetFocusControl(TWinControl* v) {
  if (focusControl_) focusControl_->RemoveFreeNotification(this);
  focusControl_ = v;
  if (v) v->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* c, TOperation op) {
  TGraphicControl::Notification(c, op);
  // Without this the next accelerator key would go to a destroyed control.
  if (op == opRemove && c == focusControl_) focusControl_ = nullptr;
}

void TCustomLabel::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
      Invalidate();
      AdjustBounds();
      return;
    // The label passes its accelerator on to focusControl_. Result becomes 1 only when the focus
    // was sent there, which marks the character as used.
    case CM_DIALOGCHAR:
      if (focusControl_ && enabled_ && showAccelChar_ && IsAccel(static_cast<WORD>(m.WParam), GetText()) &&
          focusControl_->CanFocus()) {
        focusControl_->SetFocus();
        m.Result = 1;
      }
      return;
    default:
      TGraphicControl::Dispatch(m);
  }
}

// ---- Buttons ----------------------------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {}

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  // Assigned whole, not added to, so style flags set by the base classes do not carry over.
  controlStyle_ = TControlStyle{csSetCaption, csDoubleClicks};
  width_ = 75;
  height_ = 25;
  tabStop_ = true;
}

void TButton::CreateParams(TCreateParams& p) {
  TButtonControl::CreateParams(p);
  CreateSubClass(p, L"BUTTON");
  // active_ and not default_ decides: the default button loses the thick frame while another
  // button has the focus.
  p.Style |= WS_TABSTOP | (active_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

// Restyles the live window without recreating it. The low four bits of the style hold the button
// type; when it already fits, nothing is sent and nothing is redrawn.
void TButton::SetButtonStyle(bool def) {
  if (!handle_) return;
  LONG style = def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  if ((GetWindowLongW(handle_, GWL_STYLE) & 0xF) != style) SendMessageW(handle_, BM_SETSTYLE, style, 1);
}

// default_ is the lasting setting, active_ says whether Enter presses this button now. Without a
// window both are the same; with one, active_ is left to the CM_FOCUSCHANGED handling, which
// depends on the control that has the focus.
void TButton::SetDefault(bool v) {
  default_ = v;
  if (!handle_) {
    active_ = v;
    return;
  }
  TCustomForm* form = GetParentForm(this);
  if (form) form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
}

// The form gets the modal result before the inherited Click, so code run by the click can still
// change it.
void TButton::Click() {
  TCustomForm* form = GetParentForm(this);
  if (form && modalResult_ != 0) form->SetModalResult(modalResult_);
  TButtonControl::Click();
}

void TButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND:
      if (HIWORD(m.WParam) == BN_CLICKED) Click();
      return;
    case CM_DIALOGKEY:
      // Enter presses the button that is active at the moment, Escape the one marked as cancel.
      // With Shift, Ctrl or Alt held neither counts, and the key goes on to the base class.
      if (((m.WParam == VK_RETURN && active_) || (m.WParam == VK_ESCAPE && cancel_)) &&
          KeyDataToShiftState(m.LParam).Empty() && CanFocus()) {
        Click();
        m.Result = 1;
        return;
      }
      TButtonControl::Dispatch(m);
      return;
    case CM_DIALOGCHAR:
      if (IsAccel(static_cast<WORD>(m.WParam), GetText()) && CanFocus()) {
        Click();
        m.Result = 1;
        return;
      }
      TButtonControl::Dispatch(m);
      return;
    case CM_FOCUSCHANGED: {
      // LParam names the control that has the focus. If it is a button, only that button is
      // active; otherwise, also for null, the default button is. So tabbing from an edit to a
      // second button takes Enter away from the default one, and going back returns it.
      TControl* sender = reinterpret_cast<TControl*>(m.LParam);
      active_ = dynamic_cast<TButton*>(sender) ? sender == this : default_;
      SetButtonStyle(active_);
      return;
    }
    default:
      TButtonControl::Dispatch(m);
  }
}

// ---- Check box ------------------------------------------------------------------------------------------

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  controlStyle_ = TControlStyle{csSetCaption, csDoubleClicks};
  width_ = 97;
  height_ = 17;
  tabStop_ = true;
}

void TCustomCheckBox::CreateParams(TCreateParams& p) {
  TButtonControl::CreateParams(p);
  CreateSubClass(p, L"BUTTON");
  // BS_3STATE is not the automatic kind: Windows reports the click but leaves the mark alone.
  // Toggle picks the next state and SetState shows it.
  p.Style |= WS_TABSTOP | BS_3STATE;
  if (alignment_ == taLeftJustify) p.Style |= BS_LEFTTEXT;
}

// A new window starts unchecked, so the state is sent again after each creation. It goes out as a
// plain number, so the enum values must equal BST_UNCHECKED, BST_CHECKED and BST_INDETERMINATE (0,
// 1, 2).
void TCustomCheckBox::CreateWnd() {
  TButtonControl::CreateWnd();
  SendMessageW(handle_, BM_SETCHECK, static_cast<WPARAM>(state_), 0);
}

// A change from code runs Click just as the user's does. The state is stored first, so a handler
// reads the new value, and setting the same value again ends here without another Click.
void TCustomCheckBox::SetState(TCheckBoxState v) {
  if (v == state_) return;
  state_ = v;
  if (handle_) SendMessageW(handle_, BM_SETCHECK, static_cast<WPARAM>(state_), 0);
  Click();
}

void TCustomCheckBox::SetAlignment(TAlignment v) {
  if (v == alignment_) return;
  alignment_ = v;
  // The side of the text is a window style set in CreateParams; CreateWnd brings the mark back.
  RecreateWnd();
}

// With allowGrayed_ the cycle is unchecked, grayed, checked, unchecked. Without it grayed is
// skipped, but a grayed state set from code still moves on to checked.
void TCustomCheckBox::Toggle() {
  switch (state_) {
    case cbUnchecked:
      SetState(allowGrayed_ ? cbGrayed : cbChecked);
      break;
    case cbChecked:
      SetState(cbUnchecked);
      break;
    case cbGrayed:
      SetState(cbChecked);
      break;
  }
}

void TCustomCheckBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND:
      if (HIWORD(m.WParam) == BN_CLICKED) Toggle();
      return;
    case CM_DIALOGCHAR:
      if (IsAccel(static_cast<WORD>(m.WParam), GetText()) && CanFocus()) {
        SetFocus();
        // The state changes only if the focus really arrived here; the key counts as used either
        // way.
        if (Focused()) Toggle();
        m.Result = 1;
        return;
      }
      TButtonControl::Dispatch(m);
      return;
    default:
      TButtonControl::Dispatch(m);
  }
}

// ---- Edit --------------------------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  controlStyle_ = TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight};
  width_ = 121;
  height_ = 25;
  tabStop_ = true;
  parentColor_ = false;
  color_ = clWindow;
  // color_ is assigned directly, so the brush has to be brought into line by hand.
  brush_.SetColor(color_);
  autoSize_ = true;
}

void TCustomEdit::CreateParams(TCreateParams& p) {
  static const DWORD kCase[] = {0, ES_UPPERCASE, ES_LOWERCASE};
  TWinControl::CreateParams(p);
  CreateSubClass(p, L"EDIT");
  p.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL | kCase[charCase_];
  if (!hideSelection_) p.Style |= ES_NOHIDESEL;
  if (readOnly_) p.Style |= ES_READONLY;
  if (borderStyle_ == bsSingle) p.ExStyle |= WS_EX_CLIENTEDGE;
  // Without these class styles a resize does not repaint the whole window, which avoids flicker.
  p.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
}

// creating_ silences EN_CHANGE while the window is made, since receiving its first text is no
// change. It is cleared on an exception too, or OnChange would stay mute.
void TCustomEdit::CreateWnd() {
  creating_ = true;
  try {
    TWinControl::CreateWnd();
  } catch (...) {
    creating_ = false;
    throw;
  }
  creating_ = false;
  // These settings are messages, not styles, so each new window needs them again. A limit of 0
  // means the largest length Windows allows.
  SendMessageW(handle_, EM_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
  SendMessageW(handle_, EM_SETMODIFY, modified_ ? 1 : 0, 0);
  if (passwordChar_ != 0) {
    // The detour over uint8_t keeps characters above 127 from turning negative: byte 0x95 becomes
    // the bullet U+2022.
    SendMessageW(handle_, EM_SETPASSWORDCHAR, Cp1252ToUtf16(static_cast<uint8_t>(passwordChar_)), 0);
  }
  AdjustHeight();
}

void TCustomEdit::DestroyWnd() {
  // Must be read before the window goes, because typing sets the flag only there; CreateWnd passes
  // it to the next window.
  modified_ = Modified();
  TWinControl::DestroyWnd();
}

// The limit holds for what the user types or pastes; text already present is not cut. Negative
// values count as 0.
void TCustomEdit::SetMaxLength(int v) {
  if (v < 0) v = 0;
  maxLength_ = v;
  if (handle_) SendMessageW(handle_, EM_LIMITTEXT, static_cast<WPARAM>(v), 0);
}

void TCustomEdit::SetReadOnly(bool v) {
  if (v == readOnly_) return;
  readOnly_ = v;
  if (handle_) SendMessageW(handle_, EM_SETREADONLY, v ? 1 : 0, 0);
}

// While a window exists its own flag counts, and modified_ may be out of date.
bool TCustomEdit::Modified() {
  if (handle_) return SendMessageW(handle_, EM_GETMODIFY, 0, 0) != 0;
  return modified_;
}

void TCustomEdit::SetModified(bool v) {
  modified_ = v;
  if (handle_) SendMessageW(handle_, EM_SETMODIFY, v ? 1 : 0, 0);
}

void TCustomEdit::SetCharCase(TEditCharCase v) {
  if (v == charCase_) return;
  charCase_ = v;
  // The new window converts the text it is created with.
  RecreateWnd();
}

void TCustomEdit::SetPasswordChar(char v) {
  if (v == passwordChar_) return;
  passwordChar_ = v;
  if (handle_) {
    SendMessageW(handle_, EM_SETPASSWORDCHAR, v ? Cp1252ToUtf16(static_cast<uint8_t>(v)) : 0, 0);
    ::InvalidateRect(handle_, nullptr, TRUE);
  }
}

// ES_NOHIDESEL takes effect only at creation, so the window is made anew; read-only has a message
// of its own and is switched in place.
void TCustomEdit::SetHideSelection(bool v) {
  if (v == hideSelection_) return;
  hideSelection_ = v;
  RecreateWnd();
}

void TCustomEdit::SetBorderStyle(TBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  RecreateWnd();
  AdjustHeight();
}

void TCustomEdit::SetAutoSize(bool v) {
  TWinControl::SetAutoSize(v);
  if (v) AdjustHeight();
}

// The height of one text line plus the frame, as the platform sizes its edits.
void TCustomEdit::AdjustHeight() {
  // Without a window nothing is set; CreateWnd calls again once there is one.
  if (!autoSize_ || !handle_) return;
  HDC dc = GetDC(nullptr);
  TEXTMETRICW sys{}, metrics{};
  // Measured before font_ is selected, so sys describes the system font of the fresh screen
  // context.
  GetTextMetricsW(dc, &sys);
  HGDIOBJ old = SelectObject(dc, font_.Handle());
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  int extra = 0;
  if (borderStyle_ == bsSingle) {
    // The frame takes a quarter of the smaller font height plus four border widths. With both
    // fonts 16 high and a border of 1, the edit becomes 16 + 4 + 4 = 24 high.
    int i = std::min(sys.tmHeight, metrics.tmHeight);
    extra = i / 4 + GetSystemMetrics(SM_CYBORDER) * 4;
  }
  SetHeight(metrics.tmHeight + extra);
}

int TCustomEdit::SelStart() {
  DWORD start = 0, end = 0;
  SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(start);
}

// Start and end are equal, so any selection collapses to a caret at v. SetSelLength therefore has
// to come after this call, not before it.
void TCustomEdit::SetSelStart(int v) { SendMessageW(Handle(), EM_SETSEL, v, v); }

int TCustomEdit::SelLength() {
  DWORD start = 0, end = 0;
  SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(end - start);
}

// Keeps the start and moves the end: start 3 and length 4 select the characters 3 to 6.
void TCustomEdit::SetSelLength(int v) {
  DWORD start = 0, end = 0;
  SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  SendMessageW(Handle(), EM_SETSEL, start, static_cast<LPARAM>(start) + v);
  // EM_SETSEL does not scroll, so the caret is brought into view separately.
  SendMessageW(handle_, EM_SCROLLCARET, 0, 0);
}

// The window's positions index the ANSI text directly, which holds as long as one byte there is
// one UTF-16 unit. Both ends are checked against the text, since substr throws for a start beyond
// it.
AnsiString TCustomEdit::SelText() {
  DWORD start = 0, end = 0;
  SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  AnsiString text = GetText();
  if (start > text.size()) return AnsiString();
  return text.substr(start, std::min<size_t>(end, text.size()) - start);
}

// Replaces the selection, or inserts at the caret when nothing is selected. The 0 in wParam means
// that the user cannot undo it.
void TCustomEdit::SetSelText(const AnsiString& v) {
  WideString w = AnsiToWide(v);
  SendMessageW(Handle(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(w.c_str()));
}

// Windows reads 0 to -1 as the whole text.
void TCustomEdit::SelectAll() { SendMessageW(Handle(), EM_SETSEL, 0, -1); }
void TCustomEdit::ClearSelection() { SendMessageW(Handle(), WM_CLEAR, 0, 0); }
void TCustomEdit::Clear() { SetText(AnsiString()); }
void TCustomEdit::CopyToClipboard() { SendMessageW(Handle(), WM_COPY, 0, 0); }
void TCustomEdit::CutToClipboard() { SendMessageW(Handle(), WM_CUT, 0, 0); }
void TCustomEdit::PasteFromClipboard() { SendMessageW(Handle(), WM_PASTE, 0, 0); }
void TCustomEdit::Undo() { SendMessageW(Handle(), WM_UNDO, 0, 0); }
bool TCustomEdit::CanUndo() { return SendMessageW(Handle(), EM_CANUNDO, 0, 0) != 0; }

// OnChange stays silent during teardown, when a handler could reach objects that are already gone.
void TCustomEdit::Change() {
  TWinControl::Changed();
  if (OnChange && !TearingDown()) OnChange(this);
}

// Dispatch sets csLButtonDown for the length of a mouse press, which is how a click is told from
// Tab here. Selecting everything on a click would spoil the caret position the user aimed at.
void TCustomEdit::DoEnter() {
  // Entered by keyboard (not by a click into the text): the whole text is selected.
  if (autoSelect_ && !controlState_.Contains(csLButtonDown) && handle_ &&
      (GetWindowLongW(handle_, GWL_STYLE) & ES_MULTILINE) == 0)
    SelectAll();
  TWinControl::DoEnter();
}

void TCustomEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND:
      if (HIWORD(m.WParam) == EN_CHANGE && !creating_) Change();
      return;
    case CM_TEXTCHANGED:
      TWinControl::Dispatch(m);
      // The window reports its own changes by EN_CHANGE; a multi-line window does not
      // do so for text set from code, and without a window only this message tells.
      if (!handle_ || (GetWindowLongW(handle_, GWL_STYLE) & ES_MULTILINE) != 0) Change();
      return;
    case CM_FONTCHANGED:
      TWinControl::Dispatch(m);
      AdjustHeight();
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The flag has to span the inherited handling, because a click can bring the focus, and with
      // it DoEnter, within that call. Were it left set after an exception, later entries by
      // keyboard would pass for clicks.
      controlState_.Include(csLButtonDown);
      try {
        TWinControl::Dispatch(m);
      } catch (...) {
        controlState_.Exclude(csLButtonDown);
        throw;
      }
      controlState_.Exclude(csLButtonDown);
      return;
    default:
      TWinControl::Dispatch(m);
  }
}

// ---- List box ------------------------------------------------------------------------------------

void TListBoxStrings::Check(int index) const {
  if (index < 0 || index >= GetCount()) Error("Listenindex überschreitet das Maximum (%d)", index);
}

AnsiString TListBoxStrings::Get(int index) const {
  Check(index);
  return items_[static_cast<size_t>(index)].first;
}

TObject* TListBoxStrings::GetObject(int index) const {
  Check(index);
  return items_[static_cast<size_t>(index)].second;
}

void TListBoxStrings::Insert(int index, const AnsiString& s) { InsertObject(index, s, nullptr); }

void TListBoxStrings::InsertObject(int index, const AnsiString& s, TObject* object) {
  // Unlike in Check, an index equal to the count is valid here and appends.
  if (index < 0 || index > GetCount()) Error("Listenindex überschreitet das Maximum (%d)", index);
  // items_ comes first, because AddToWindow reads the text back from it.
  items_.insert(items_.begin() + index, {s, object});
  listBox_->AddToWindow(index);
}

// items_ and the window must hold the same rows in the same order, as indexes pass between them
// unchanged. Without a window only items_ changes, and CreateWnd fills the window later.
void TListBoxStrings::Delete(int index) {
  Check(index);
  items_.erase(items_.begin() + index);
  if (listBox_->HandleAllocated())
    SendMessageW(listBox_->Handle(), LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void TListBoxStrings::Clear() {
  items_.clear();
  // The kept positions are reset too, or a window made later would try to restore them for rows
  // that are gone.
  listBox_->itemIndex_ = -1;
  listBox_->topIndex_ = 0;
  if (listBox_->HandleAllocated()) SendMessageW(listBox_->Handle(), LB_RESETCONTENT, 0, 0);
}

void TListBoxStrings::Put(int index, const AnsiString& s) {
  Check(index);
  // The window's item is made anew, so that a variable height is measured again.
  const int selected = listBox_->ItemIndex();
  // Fetched before Delete, which erases the text and the object together.
  TObject* object = items_[static_cast<size_t>(index)].second;
  Delete(index);
  InsertObject(index, s, object);
  // Deleting the selected row drops the window's selection, so it is set again.
  listBox_->SetItemIndex(selected);
}

void TListBoxStrings::PutObject(int index, TObject* object) {
  Check(index);
  // The window gets only the texts, so there is nothing to update in it.
  items_[static_cast<size_t>(index)].second = object;
}

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner), canvas_(std::make_unique<TControlCanvas>(this)), items_(this) {
  controlStyle_ = TControlStyle{csSetCaption, csDoubleClicks};
  width_ = 121;
  height_ = 97;
  tabStop_ = true;
  parentColor_ = false;
  color_ = clWindow;
  brush_.SetColor(color_);
}

TCustomListBox::~TCustomListBox() { canvas_->FreeHandle(); }

void TCustomListBox::CreateParams(TCreateParams& p) {
  static const DWORD kStyle[] = {0, LBS_OWNERDRAWFIXED, LBS_OWNERDRAWVARIABLE};
  TWinControl::CreateParams(p);
  CreateSubClass(p, L"LISTBOX");
  // LBS_NOTIFY brings the selection messages that Click relies on, LBS_HASSTRINGS keeps the texts
  // in owner-drawn lists too, and LBS_NOINTEGRALHEIGHT stops Windows from shrinking the box to
  // whole rows.
  p.Style |= WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | kStyle[style_];
  if (borderStyle_ == bsSingle) p.ExStyle |= WS_EX_CLIENTEDGE;
  p.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
}

// The rows must be in before a selection can be set. The top row comes last, because selecting a
// row may scroll the list to it.
void TCustomListBox::CreateWnd() {
  TWinControl::CreateWnd();
  for (int i = 0; i < items_.Count(); ++i) AddToWindow(i);
  SendMessageW(handle_, LB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
  SendMessageW(handle_, LB_SETTOPINDEX, static_cast<WPARAM>(topIndex_), 0);
}

void TCustomListBox::DestroyWnd() {
  // The user moves selection and scroll position in the window only, so both are read before it
  // goes.
  itemIndex_ = ItemIndex();
  topIndex_ = TopIndex();
  canvas_->FreeHandle();
  TWinControl::DestroyWnd();
}

void TCustomListBox::AddToWindow(int index) {
  if (!handle_) return;
  WideString w = AnsiToWide(items_[index]);
  // LB_INSERTSTRING puts the row exactly at index and never sorts, which keeps the window in step
  // with items_.
  SendMessageW(handle_, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(w.c_str()));
}

void TCustomListBox::SetStyle(TListBoxStyle v) {
  if (v == style_) return;
  style_ = v;
  RecreateWnd();
}

void TCustomListBox::SetBorderStyle(TBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  RecreateWnd();
}

// For a standard list with a window Windows knows the real height. With variable rows itemHeight_
// is only the starting value that MeasureItem may change.
int TCustomListBox::ItemHeight() const {
  if (style_ == lbStandard && handle_) return static_cast<int>(SendMessageW(handle_, LB_GETITEMHEIGHT, 0, 0));
  return itemHeight_;
}

void TCustomListBox::SetItemHeight(int v) {
  if (v <= 0 || v == itemHeight_) return;
  itemHeight_ = v;
  // A standard list measures its rows by its font; owner-drawn ones are measured in a new window.
  if (style_ != lbStandard) RecreateWnd();
}

int TCustomListBox::ItemIndex() {
  if (!handle_) return itemIndex_;
  return static_cast<int>(SendMessageW(handle_, LB_GETCURSEL, 0, 0));
}

// An index outside the list becomes -1, no selection: 5 in a list of three rows deselects.
void TCustomListBox::SetItemIndex(int v) {
  if (v < -1 || v >= items_.Count()) v = -1;
  itemIndex_ = v;
  if (handle_) SendMessageW(handle_, LB_SETCURSEL, static_cast<WPARAM>(v), 0);
}

int TCustomListBox::TopIndex() {
  if (!handle_) return topIndex_;
  return static_cast<int>(SendMessageW(handle_, LB_GETTOPINDEX, 0, 0));
}

void TCustomListBox::SetTopIndex(int v) {
  topIndex_ = std::max(0, v);
  if (handle_) SendMessageW(handle_, LB_SETTOPINDEX, static_cast<WPARAM>(topIndex_), 0);
}

// Walks from the top visible row to the first one below the client area, so rows of different
// heights work. A point on no row gives -1 when existing is asked for, otherwise the count, which
// is the index for appending.
int TCustomListBox::ItemAtPos(TPoint pos, bool existing) {
  const int count = items_.Count();
  TRect client = ClientRect();
  if (PtInRect(&client, pos)) {
    for (int i = std::max(0, TopIndex()); i < count; ++i) {
      TRect r = ItemRect(i);
      if (r.top >= client.bottom) break;
      if (PtInRect(&r, pos)) return i;
    }
  }
  return existing ? -1 : count;
}

TRect TCustomListBox::ItemRect(int index) {
  TRect r{0, 0, 0, 0};
  if (index >= 0 && index < items_.Count())
    SendMessageW(Handle(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  return r;
}

void TCustomListBox::MeasureItem(int index, int& height) {
  if (OnMeasureItem && !TearingDown()) OnMeasureItem(this, index, height);
}

// A handler takes over the whole row, background included; PaintItem has already set font and
// brush for it.
void TCustomListBox::DrawItem(int index, TRect rect, TOwnerDrawState state) {
  if (OnDrawItem && !TearingDown()) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  canvas_->FillRect(rect);
  if (index >= 0 && index < items_.Count()) canvas_->TextOut(rect.left + 2, rect.top, items_[index]);
}

// Rows a handler leaves alone keep itemHeight_. The lower bound of 1 also catches negative
// heights, which would turn into huge unsigned ones.
void TCustomListBox::CNMeasureItem(TMessage& m) {
  auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
  int height = itemHeight_;
  if (style_ == lbOwnerDrawVariable) MeasureItem(static_cast<int>(mis->itemID), height);
  mis->itemHeight = static_cast<UINT>(std::max(1, height));
  m.Result = 1;
}

void TCustomListBox::CNDrawItem(TMessage& m) {
  PaintItem(reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam), true);
  m.Result = 1;
}

void TCustomListBox::PaintItem(DRAWITEMSTRUCT* dis, bool focusRect) {
  TOwnerDrawState state;
  if (dis->itemState & ODS_SELECTED) state.Include(odSelected);
  if (dis->itemState & ODS_FOCUS) state.Include(odFocused);
  if (dis->itemState & ODS_DISABLED) state.Include(odDisabled);
  if (dis->itemState & ODS_GRAYED) state.Include(odGrayed);
  TRect rect = dis->rcItem;
  canvas_->PaintOn(dis->hDC, [&] {
    // Font and brush are set afresh for each row, so the highlight colours of a selected one do
    // not reach the next.
    canvas_->Font()->Assign(*Font());
    canvas_->Brush()->Assign(*Brush());
    if (state.Contains(odSelected)) {
      canvas_->Brush()->SetColor(clHighlight);
      canvas_->Font()->SetColor(clHighlightText);
    }
    // Windows asks with item -1 when an empty list has the focus; then there is only background to
    // fill.
    if (static_cast<int>(dis->itemID) >= 0)
      DrawItem(static_cast<int>(dis->itemID), rect, state);
    else
      canvas_->FillRect(rect);
    // DrawFocusRect inverts pixels, so it comes after the row is painted, and a second call on the
    // same place would remove the frame.
    if (focusRect && state.Contains(odFocused)) DrawFocusRect(dis->hDC, &rect);
  });
}

bool TCustomListBox::ListWheel(int) { return false; }

// Prints by running the control's own erase and paint on the given context. SaveDC and RestoreDC
// keep the changes made to it from reaching the caller.
void TCustomListBox::WMPrintClient(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  m.Result = 0;
  // Asked to check: a hidden list prints nothing.
  if ((m.LParam & PRF_CHECKVISIBLE) && !IsWindowVisible(handle_)) return;
  const int saved = SaveDC(dc);
  if (m.LParam & PRF_ERASEBKGND) Perform(WM_ERASEBKGND, m.WParam, m.WParam);
  Perform(WM_PAINT, m.WParam, 0);
  RestoreDC(dc, saved);
}

void TCustomListBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_PRINTCLIENT:
      if (controls::LookBehaviours() && handle_ && m.Result != 1) {
        WMPrintClient(m);
        return;
      }
      TWinControl::Dispatch(m);
      return;
    case CN_DRAWITEM:
      CNDrawItem(m);
      return;
    case CN_MEASUREITEM:
      CNMeasureItem(m);
      return;
    case CN_COMMAND:
      // The user's selection changes arrive here, by mouse or keyboard. Windows sends no
      // LBN_SELCHANGE for LB_SETCURSEL, so SetItemIndex causes no Click.
      if (HIWORD(m.WParam) == LBN_SELCHANGE || HIWORD(m.WParam) == LBN_DBLCLK) {
        if (HIWORD(m.WParam) == LBN_DBLCLK)
          DblClick();
        else
          Click();
      }
      return;
    default:
      TWinControl::Dispatch(m);
  }
}

void TCustomListBox::DefaultHandler(TMessage& m) {
  if (m.Msg == WM_MOUSEWHEEL && ListWheel(GET_WHEEL_DELTA_WPARAM(m.WParam))) {
    m.Result = 0;
    return;
  }
  TWinControl::DefaultHandler(m);
}

// ---- Memo ----------------------------------------------------------------------------------------

std::vector<AnsiString> TMemoStrings::Read() const {
  // Outside an update the memo's text is the only store and is split anew on each access, so
  // walking n lines by index splits it n times. During an update kept_ stands in for it.
  if (batching_) return kept_;
  // A string list splits a text as every list does.
  TStringList split;
  split.SetText(memo_->GetText());
  std::vector<AnsiString> lines;
  lines.reserve(static_cast<size_t>(split.Count()));
  for (int i = 0; i < split.Count(); ++i) lines.push_back(split[i]);
  return lines;
}

void TMemoStrings::Write(std::vector<AnsiString> lines) {
  if (batching_) {
    kept_ = std::move(lines);
    return;
  }
  AnsiString text;
  // Each line is closed with CR LF, the last one too: the lines a and b make six characters.
  for (const AnsiString& line : lines) text += line + "\r\n";
  memo_->SetText(text);
}

void TMemoStrings::Check(int index, int count) const {
  if (index < 0 || index >= count) Error("Listenindex überschreitet das Maximum (%d)", index);
}

AnsiString TMemoStrings::Get(int index) const {
  const std::vector<AnsiString> lines = Read();
  Check(index, static_cast<int>(lines.size()));
  return lines[static_cast<size_t>(index)];
}

int TMemoStrings::GetCount() const { return static_cast<int>(Read().size()); }

// Put, Insert and Delete read all lines, change one and write the whole text back. Within an
// update the change stays in kept_, and the text is set at most once at its end.
void TMemoStrings::Put(int index, const AnsiString& s) {
  std::vector<AnsiString> lines = Read();
  Check(index, static_cast<int>(lines.size()));
  lines[static_cast<size_t>(index)] = s;
  Write(std::move(lines));
}

void TMemoStrings::Insert(int index, const AnsiString& s) {
  std::vector<AnsiString> lines = Read();
  // One more than the count, so that with three lines index 3 appends.
  Check(index, static_cast<int>(lines.size()) + 1);
  lines.insert(lines.begin() + index, s);
  Write(std::move(lines));
}

void TMemoStrings::Delete(int index) {
  std::vector<AnsiString> lines = Read();
  Check(index, static_cast<int>(lines.size()));
  lines.erase(lines.begin() + index);
  Write(std::move(lines));
}

void TMemoStrings::Clear() { Write({}); }

void TMemoStrings::SetUpdateState(bool updating) {
  if (updating) {
    // Read must come before batching_ is set, as it would answer the old kept_ afterwards.
    kept_ = Read();
    batching_ = true;
  } else {
    // Cleared first, so that Read and Write below reach the memo again and not kept_.
    batching_ = false;
    std::vector<AnsiString> lines = std::move(kept_);
    kept_.clear();
    // An update that changed nothing changes not the text.
    if (lines != Read()) Write(std::move(lines));
  }
}

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner), lines_(this) {
  // Any height: the edit's one-line height does not apply.
  controlStyle_.Exclude(csFixedHeight);
  autoSize_ = false;
  width_ = 185;
  height_ = 89;
}

void TCustomMemo::CreateParams(TCreateParams& p) {
  static const DWORD kScrollBars[] = {0, WS_HSCROLL, WS_VSCROLL, WS_HSCROLL | WS_VSCROLL};
  TCustomEdit::CreateParams(p);
  p.Style |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | kScrollBars[scrollBars_];
  // Wrapping lines never scroll sideways.
  if (wordWrap_) p.Style &= ~static_cast<DWORD>(ES_AUTOHSCROLL | WS_HSCROLL);
}

void TCustomMemo::SetScrollBars(TScrollStyle v) {
  if (v == scrollBars_) return;
  scrollBars_ = v;
  RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool v) {
  if (v == wordWrap_) return;
  wordWrap_ = v;
  RecreateWnd();
}

// Column and line, both from 0: position 12 in a line that starts at 10 gives column 2. With word
// wrap the window counts displayed lines, so the line need not match an index into the memo's
// strings.
TPoint TCustomMemo::CaretPos() {
  DWORD start = 0, end = 0;
  SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // The selection's end: the caret, when nothing is selected.
  const LRESULT line = SendMessageW(handle_, EM_LINEFROMCHAR, end, 0);
  const LRESULT first = SendMessageW(handle_, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
  return TPoint{static_cast<int>(end) - static_cast<int>(first), static_cast<int>(line)};
}

int TCustomMemo::TopLine() { return static_cast<int>(SendMessageW(Handle(), EM_GETFIRSTVISIBLELINE, 0, 0)); }

int TCustomMemo::ScrollPage(bool down) {
  const int before = TopLine();
  SendMessageW(handle_, EM_SCROLL, down ? SB_PAGEDOWN : SB_PAGEUP, 0);
  return TopLine() - before;
}
