/*
 * Runs a one-line edit with an optional button at its right and an optional check glyph at its
 * left, as one template for two families that F::IFamily tells apart at compile time.
 * CreateChoiceButton builds and places the button, then UpdateEditRect confines the text to the
 * space left; a change of size, font, style or glyph has to pass through this layout again.
 * WndProc feeds the mouse to the button in window coordinates, and paints the text first, then
 * cue, frame, button and marks. Many calls can run handlers or drop the button, so button_ is
 * tested again after them.
 */
#include "editctrls/UChoiceEdit.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "editctrls/UMarkupWin.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TypInfo.h"

namespace {
// A device context of the whole window, released on every way out.
class WindowDC {
 public:
  // GetWindowDC can fail and leave dc_ null, so users test DC() before they draw and the
  // destructor tests it before the release.
  explicit WindowDC(HWND wnd) : wnd_(wnd), dc_(GetWindowDC(wnd)) {}
  ~WindowDC() {
    if (dc_) ReleaseDC(wnd_, dc_);
  }
  // A copy would release the same device context a second time.
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC DC() const { return dc_; }

 private:
  HWND wnd_;
  HDC dc_;
};

void FillWith(HDC dc, const TRect& r, TColor color) {
  // ColorToRGB resolves system colours such as clBtnFace first, because CreateSolidBrush takes
  // plain RGB values.
  HBRUSH b = CreateSolidBrush(ColorToRGB(color));
  ::FillRect(dc, &r, b);
  DeleteObject(b);
}

void FrameWith(HDC dc, const TRect& r, TColor color) {
  HBRUSH b = CreateSolidBrush(ColorToRGB(color));
  ::FrameRect(dc, &r, b);
  DeleteObject(b);
}

// The brush belongs to the system, so unlike the brushes above it is not deleted.
void FillFace(HDC dc, const TRect& r) { ::FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE)); }

bool ShiftHeld() {
  // GetKeyState sets the top bit of a held key, which makes the value negative. Ctrl and Alt count
  // here as well as Shift.
  return GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
}
}  // namespace

// ---- Construction ------------------------------------------------------------------------------

template <class F>
TCustomChoiceEditT<F>::TCustomChoiceEditT(TComponent* owner) : Base(owner) {
  this->controlStyle_ = this->controlStyle_ + TControlStyle{csCaptureMouse, csClickEvents, csSetCaption};
  if constexpr (!F::IFamily) this->controlStyle_.Include(csReplicatable);
  this->SetCanEmpty(true);
  checkGlyph_.SetTransparent(true);
  checkBitmap_.SetTransparent(true);
}

template <class F>
TCustomChoiceEditT<F>::~TCustomChoiceEditT() {
  // The window leaves the screen before the parts it paints are taken down.
  if (this->HandleAllocated()) ShowWindow(this->handle_, SW_HIDE);
  // The edit can be destroyed in the middle of a drag; the image must not stay on the screen then.
  if (dragImages_) dragImages_->EndDrag();
  // Released here in the body, while the edit the button was created with is still a complete
  // object.
  button_.reset();
}

template <class F>
void TCustomChoiceEditT<F>::CreateParams(TCreateParams& p) {
  Base::CreateParams(p);
  // Multi-line only so that the formatting rectangle can be set; the text stays one line.
  p.Style |= WS_CLIPCHILDREN | ES_MULTILINE;
  // Without this style a multi-line edit does not scroll down to further lines, which keeps the
  // text to the visible line.
  p.Style &= ~static_cast<DWORD>(ES_AUTOVSCROLL);
  // These border bits are read when the window is created, which is why SetDrawStyle ends by
  // recreating it.
  if (drawStyle_ == fsNone) p.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
  if (drawStyle_ == fsSingle) p.Style |= WS_BORDER;
}

template <class F>
void TCustomChoiceEditT<F>::CreateWnd() {
  Base::CreateWnd();
  // The formatting rectangle lives in the window and is lost with it, so a newly created window
  // needs it set again.
  UpdateEditRect();
}

template <class F>
void TCustomChoiceEditT<F>::Loaded() {
  Base::Loaded();
  UpdateEditRect();
}

template <class F>
void TCustomChoiceEditT<F>::SetParent(TWinControl* parent) {
  Base::SetParent(parent);
  if (!parent) return;
  // CreateChoiceButton does nothing without a parent, so a button asked for earlier comes into
  // being here.
  if (buttonExist_) CreateChoiceButton(buttonChoiceStyle_);
  UpdateEditRect();
  if (button_) button_->Repaint();
}

template <class F>
void TCustomChoiceEditT<F>::Notification(TComponent* c, TOperation op) {
  Base::Notification(c, op);
  // LinkControl, DragControl and the drop target belong to others. Each pointer is cleared when
  // its component is freed, so that later code finds null and not a dead object.
  if (op == opRemove && c == linkControl_) linkControl_ = nullptr;
  if (op == opRemove && c == DragControl) DragControl = nullptr;
  if (op == opRemove && c == dropTarget_) dropTarget_ = nullptr;
}

template <class F>
void TCustomChoiceEditT<F>::AdjustClientRect(TRect& r) {
  Base::AdjustClientRect(r);
  if (button_) r.right -= button_->Width();
}

// ---- Properties ------------------------------------------------------------------------------

template <class F>
void TCustomChoiceEditT<F>::SetButtonExist(bool v) {
  if (v == buttonExist_) return;
  // The flag must be set before the call below, because CreateChoiceButton returns at once while
  // it is false.
  buttonExist_ = v;
  if (v)
    CreateChoiceButton(buttonChoiceStyle_);
  else
    button_.reset();
  this->Update();
  UpdateEditRect();
  this->Invalidate();
}

template <class F>
void TCustomChoiceEditT<F>::SetButtonChoiceStyle(TChoiceBtnStyle v) {
  if (v == buttonChoiceStyle_) return;
  buttonChoiceStyle_ = v;
  if (this->parent_) CreateChoiceButton(v);
  UpdateEditRect();
}

template <class F>
void TCustomChoiceEditT<F>::SetChoiceButtonWidth(int v) {
  if (v == choiceButtonWidth_) return;
  // The stored width applies to btsCustom; the resource glyph styles use a fixed 16. This call may
  // still place the button with the old width, so CreateChoiceButton runs again once the new one
  // is stored.
  SetButtonChoiceStyle(UEditTools::btsCustom);
  choiceButtonWidth_ = v;
  PaintFrame(true, nullptr);
  CreateChoiceButton(buttonChoiceStyle_);
  UpdateEditRect();
  if (button_) button_->Repaint();
}

template <class F>
TBitmap* TCustomChoiceEditT<F>::Glyph() {
  return button_ ? button_->GetGlyph() : nullptr;
}

template <class F>
void TCustomChoiceEditT<F>::SetGlyph(TBitmap* v) {
  // The glyph is kept in the button, so without a button the bitmap is not remembered.
  if (!button_) return;
  // For btsCustom CreateChoiceButton loads no resource, so the glyph set here survives later
  // layouts.
  buttonChoiceStyle_ = UEditTools::btsCustom;
  button_->SetGlyph(v);
  // Leaves six pixels around the glyph: one 12 wide gives a button of 18. A null or empty bitmap
  // gives 16.
  choiceButtonWidth_ = v && !v->Empty() ? v->Width() + 6 : 16;
  button_->SetWidth(choiceButtonWidth_);
  // The wider or narrower button is placed anew inside the right edge, and the text makes
  // room for it at once.
  CreateChoiceButton(buttonChoiceStyle_);
  UpdateEditRect();
}

template <class F>
void TCustomChoiceEditT<F>::SetDrawStyle(TChoiceDrawStyle v) {
  if (v == drawStyle_) return;
  drawStyle_ = v;
  CreateChoiceButton(buttonChoiceStyle_);
  UpdateEditRect();
  // The border styles are chosen in CreateParams, so a new look needs a new window; its CreateWnd
  // sets the text rectangle again.
  this->RecreateWnd();
}

template <class F>
void TCustomChoiceEditT<F>::SetCheckGlyph(TBitmap* v) {
  // Null clears the glyph, and without a glyph IsCheckBoxVisible hides the check box whatever
  // ShowCheckBox says.
  if (v)
    checkGlyph_.Assign(v);
  else
    checkGlyph_.SetSize(0, 0);
  checkGlyph_.SetTransparent(true);
  UpdateEditRect();
  this->Invalidate();
}

template <class F>
void TCustomChoiceEditT<F>::SetShowCheckBox(bool v) {
  showCheckBox_ = v;
  UpdateEditRect();
  this->Invalidate();
}

template <class F>
void TCustomChoiceEditT<F>::SetEmptyText(const AnsiString& v) {
  emptyText_ = v;
  this->Invalidate();
}

template <class F>
TEventStyle TCustomChoiceEditT<F>::ButtonStyle() const {
  return button_ ? button_->EventStyle : UEditTools::esNormal;
}

template <class F>
void TCustomChoiceEditT<F>::SetButtonStyle(TEventStyle v) {
  // The style is held by the button: without one the value is dropped, and ButtonStyle answers
  // esNormal.
  if (!button_ || button_->EventStyle == v) return;
  button_->EventStyle = v;
  if (button_->Width() > 0) button_->Repaint();
}

template <class F>
void TCustomChoiceEditT<F>::SetLinkControl(TWinControl* v) {
  // The notification moves from the old control to the new one; Notification relies on it to clear
  // linkControl_ when the control is freed.
  if (linkControl_) linkControl_->RemoveFreeNotification(this);
  linkControl_ = v;
  if (v) v->FreeNotification(this);
}

// ---- Button and layout --------------------------------------------------------------------------

template <class F>
void TCustomChoiceEditT<F>::CreateChoiceButton(TChoiceBtnStyle style) {
  // Safe to call repeatedly: the button is built once, and later calls refresh its glyph, width
  // and place. Without a parent or with ButtonExist false nothing happens.
  if (!this->parent_ || !buttonExist_) return;
  const int ch = this->ClientHeight();
  if (!button_) {
    button_ = std::make_unique<TI_EditButton>(this);
    button_->GradientFace = F::IFamily || ButtonGradient;
    button_->SetBoundsRect(Rect(0, 2, ch, ch + 2));
    button_->Color = clBtnFace;
    button_->SetLayout(2);
    // The lambda keeps a bare this, which holds because the edit owns the button and outlives it.
    button_->OnClick = [this](TObject* sender) { ButtonClick(sender); };
  }
  // A button that was disabled on its own stays so through a new layout; it is enabled again by
  // CM_ENABLEDCHANGED or the calls made for it.
  button_->SetEnabled(this->Enabled() && button_->Enabled());
  // Top and height start from fixed values on each call, because the styles below change them by
  // two pixels and repeated calls would otherwise add up.
  button_->Top = 2;
  button_->Height = ch;
  const char* glyph = nullptr;
  switch (style) {
    case UEditTools::btsForm:
      glyph = F::FormGlyph;
      break;
    case UEditTools::btsCombo:
      glyph = F::ComboGlyph;
      break;
    case UEditTools::btsEllipsis:
      glyph = F::EllipsisGlyph;
      break;
    default:
      break;
  }
  if (glyph) {
    TBitmap b;
    try {
      b.LoadFromResourceName(GetModuleHandleW(nullptr), glyph);
    } catch (const EResNotFound&) {
      // A missing glyph leaves the button without one.
    }
    button_->SetGlyph(&b);
    button_->SetWidth(16);
  } else {
    // A custom button keeps the glyph it has and takes the stored width.
    button_->SetWidth(choiceButtonWidth_);
  }
  // The two pixels leave room for the frame: an edit 120 wide with a button of 16 puts it at 102.
  button_->Left = this->Width() - button_->GetWidth() - 2;
  switch (drawStyle_) {
    case fcsNormal:
      button_->SetButtonStyle(0);
      break;
    case fsFlat:
      button_->SetButtonStyle(2);
      break;
    case fsNone:
      button_->SetButtonStyle(0);
      // There is no frame here, so the inset is taken back: the button moves from 102 to 104 and
      // ends flush with the edge at 120.
      button_->Top -= 2;
      button_->Left += 2;
      break;
    case fsSingle:
      button_->SetButtonStyle(0);
      button_->Height += 2;
      break;
  }
  if (button_->Width() > 0) button_->Repaint();
  this->Invalidate();
}

template <class F>
bool TCustomChoiceEditT<F>::IsCheckBoxVisible() {
  // The glyph gives way when the edit is too narrow: with a minimum of 31, a glyph of 13 needs an
  // edit at least 44 wide.
  return showCheckBox_ && !checkGlyph_.Empty() && this->Width() - checkGlyph_.Width() >= GetMinWidth();
}

template <class F>
int TCustomChoiceEditT<F>::GetMinWidth() {
  // One character, seven pixels and the button must fit. With a character of 8 and a button of 16
  // that is 31; before the window exists the character counts as 0.
  const int c = this->HandleAllocated() ? GetFontCharWidth(this->handle_, this->Font()) : 0;
  return c + 7 + (button_ ? button_->Width() : 0);
}

template <class F>
void TCustomChoiceEditT<F>::CalcButtonAreas(int& checkWidth, int& buttonAreaWidth) {
  checkWidth = 0;
  if (IsCheckBoxVisible()) {
    const int w = checkGlyph_.Width(), c = GetFontCharWidth(this->handle_, this->Font());
    // A glyph narrower than a character gets the character's width plus 5. With characters of 8, a
    // glyph of 13 takes 15 pixels and one of 6 takes 13.
    checkWidth = w < c ? c + 5 : w + 2;
  }
  const int margin = drawStyle_ == fsNone ? 0 : 4;
  buttonAreaWidth = 0;
  if (button_) {
    if (this->Width() < button_->Width()) {
      // An edit narrower than its button loses it, while buttonExist_ stays true, so the next
      // WM_SIZE builds one again. Code that has run a layout must therefore test button_ before
      // using it.
      button_.reset();
    } else {
      buttonAreaWidth = button_->Width();
      // Right-aligned and centred text would otherwise end directly at the button.
      if (this->Alignment() == taRightJustify || this->Alignment() == taCenter) buttonAreaWidth += 4;
    }
  }
  // The frame's margin counts with or without a button: the text never runs into the frame.
  buttonAreaWidth += margin;
}

template <class F>
void TCustomChoiceEditT<F>::UpdateEditRect() {
  if (!this->HandleAllocated()) return;
  int check = 0, area = 0;
  CalcButtonAreas(check, area);
  int left = 0, top = 0;
  if (drawStyle_ == fsNone) left = 2, top = 1;
  if (drawStyle_ == fsSingle) left = -1, top = -1;
  // A visible check glyph replaces the offset of the draw style, so the text starts right after
  // the check area.
  if (IsCheckBoxVisible()) left = 0;
  // In fcsNormal, an edit 120 wide with left-aligned text and a button of 16 has an area of 20, so
  // the text ends at 100.
  TRect r = Rect(check + left, top, this->Width() - area, this->Height() + 1);
  // The margins are read before the rectangle changes and put back after it. The packed result of
  // EM_GETMARGINS has the form that EM_SETMARGINS takes.
  const LRESULT margins = SendMessageW(this->handle_, EM_GETMARGINS, 0, 0);
  SendMessageW(this->handle_, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
  SendMessageW(this->handle_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, margins);
  // The caret may now lie outside the smaller rectangle and is brought back into view.
  SendMessageW(this->handle_, EM_SCROLLCARET, 0, 0);
  // PaintFrame uses the cached check width to see whether a layout has been done for a visible
  // glyph.
  editRect_ = r;
  checkWidth_ = check;
  SetupChoiceButton();
}

// ---- Painting -------------------------------------------------------------------------------------

template <class F>
void TCustomChoiceEditT<F>::PaintFrame(bool drawFrame, HRGN clipRegion) {
  // Paints the check glyph, the extras and, with drawFrame, the edges. The button and the marks
  // are repainted in either case, so a caller can refresh those without the frame.
  if (!this->HandleAllocated()) return;
  {
    // The inner block ends the life of this device context before the button and the marks paint
    // with their own.
    WindowDC wdc(this->handle_);
    HDC dc = wdc.DC();
    if (!dc) return;
    // Clipping set below, by clipRegion and around the button, is undone by RestoreDC.
    const int saved = SaveDC(dc);
    if (clipRegion) SelectClipRgn(dc, clipRegion);
    TRect r = Rect(0, 0, this->Width(), this->Height());
    if (IsCheckBoxVisible()) {
      // A width of 0 with a visible glyph means the text rectangle has not yet made room for it.
      if (checkWidth_ == 0) UpdateEditRect();
      const int ch = this->ClientHeight(), gw = checkGlyph_.Width(), gh = checkGlyph_.Height();
      // The glyph and its background are composed in a bitmap and copied in one go, so the bare
      // background is not seen in between.
      checkBitmap_.SetSize(gw + 2, std::max(1, ch));
      TCanvas* c = checkBitmap_.Canvas();
      c->Brush()->SetColor(this->Color());
      c->FillRect(Rect(0, 0, gw + 2, std::max(1, ch)));
      // Centres the glyph: a height of 13 in a client area of 17 starts at 2. A taller glyph
      // starts at the top.
      const int t = gh < ch ? (ch - gh) / 2 : 0;
      TBitmap shown;
      if (this->Enabled()) {
        shown.Assign(&checkGlyph_);
      } else {
        RecolorGlyph(&checkGlyph_, &shown, 0, static_cast<TColor>(0xFFFFFF));
      }
      DrawTransparentBitmap(c->Handle(), &shown, Rect(1, t, gw + 1, t + gh), static_cast<TColor>(0xFFFFFF),
                            true);
      // Half the difference between window and client size is the border, taken as equal on both
      // sides. It moves client positions into the window's coordinates.
      const int x = (this->Width() - this->ClientWidth()) / 2,
                y = (this->Height() - this->ClientHeight()) / 2;
      BitBlt(dc, x, y, gw + 2, std::min(ch, this->Height() - y), c->Handle(), 0, 0, SRCCOPY);
    }
    PaintExtra(dc);
    if (drawFrame) {
      if (button_) {
        const TRect b = button_->GetBoundsRect();
        // The edges run around the whole window and would otherwise cross the button.
        ExcludeClipRect(dc, b.left, b.top, b.right, b.bottom);
      }
      const bool designing = this->ComponentState().Contains(csDesigning);
      // At design time there is no real focus or hovering, so an enabled edit shows its lit look.
      const bool lit = designing ? this->Enabled() : (this->Focused() || hot_);
      switch (drawStyle_) {
        case fcsNormal:
          // Two nested one-pixel edges make up the sunken three-dimensional frame.
          DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
          InflateRect(&r, -1, -1);
          DrawEdge(dc, &r, BDR_SUNKENINNER, BF_RECT);
          break;
        case fsFlat:
          // Under the mouse or with the focus the flat frame looks sunken; at rest it falls
          // through to the plain look of fsSingle.
          if (lit) {
            DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
            FillFace(dc, Rect(r.left, r.top, r.left + 1, r.bottom));
            FillFace(dc, Rect(r.left, r.top, r.right, r.top + 1));
            DrawEdge(dc, &r, BDR_SUNKENINNER, BF_BOTTOMRIGHT);
            InflateRect(&r, -1, -1);
            if (button_) {
              const int x = button_->Left - 1;
              FillFace(dc, Rect(x, r.top - 1, x + 1, r.bottom + 1));
            }
            break;
          }
          if (button_) {
            const int x = button_->Left - 1;
            // Covers, in the edit's colour, the separating line that the lit state draws just left
            // of the button.
            FillWith(dc, Rect(x, r.top + 1, x + 1, r.bottom - 1), this->Color());
          }
          [[fallthrough]];
        case fsSingle:
          DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_TOPLEFT);
          DrawEdge(dc, &r, BDR_RAISEDINNER, BF_BOTTOMRIGHT);
          InflateRect(&r, -1, -1);
          // Two rings in the edit's colour fill the rest of the border inside the thin outer edge.
          FrameWith(dc, r, this->Color());
          InflateRect(&r, -1, -1);
          FrameWith(dc, r, this->Color());
          break;
        case fsNone:
          // The I family frames a flat edit itself unless it is three-dimensional.
          if constexpr (F::IFamily) {
            if (!static_cast<typename F::ChoiceEdit*>(this)->Ctl3D) {
              DrawEdge(dc, &r, BDR_SUNKENINNER, BF_TOPLEFT);
              DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
            }
          }
          break;
      }
    }
    RestoreDC(dc, saved);
  }
  if (button_) button_->Repaint();
  // The marks lie over the button's left edge: they come last.
  PaintMarks();
}

template <class F>
void TCustomChoiceEditT<F>::PaintMarks() {
  if constexpr (F::IFamily) {
    const auto* self = static_cast<typename F::ChoiceEdit*>(this);
    if (!(self->CornerMark || self->EdgeMark) || !this->HandleAllocated()) return;
    WindowDC wdc(this->handle_);
    HDC dc = wdc.DC();
    if (!dc) return;
    // The marks stop before the button: at width 120 with a button of 16 the right edge is 103.
    const TRect r = Rect(0, 0, this->Width() - (button_ ? button_->Width() + 1 : 1), this->Height());
    HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(clRed));
    HBRUSH brush = CreateSolidBrush(ColorToRGB(clWindow));
    HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
    if (self->CornerMark) {
      // A triangle in the lower right corner: with right edge 103 and height 21 its points are
      // (97, 20), (103, 14) and (103, 20).
      const POINT corner[3] = {{r.right - 6, r.bottom - 1}, {r.right, r.bottom - 7}, {r.right, r.bottom - 1}};
      Polygon(dc, corner, 3);
    }
    if (self->EdgeMark) {
      MoveToEx(dc, r.right, r.bottom, nullptr);
      LineTo(dc, r.right, r.top);
    }
    // The old pen and brush go back first, because GDI objects must not be deleted while selected.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
  }
}

template <class F>
void TCustomChoiceEditT<F>::EraseBackground(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  TRect r = this->ClientRect();
  // The button and the check glyph are cut out of the fill, since PaintFrame draws them and
  // erasing them first would flicker.
  const int saved = SaveDC(dc);
  if (button_) {
    // The button's left edge in client coordinates.
    const int border = (this->Width() - this->ClientWidth()) / 2;
    // Left counts from the window's edge and this device context from the client's: 102 less a
    // border of 2 and the gap of 2 gives 98.
    const int x = button_->Left - border - (drawStyle_ == fsNone ? 0 : 2);
    ExcludeClipRect(dc, x, r.top, r.right, r.bottom);
  }
  if (IsCheckBoxVisible()) ExcludeClipRect(dc, r.left, r.top, checkGlyph_.Width(), r.bottom);
  ::FillRect(dc, &r, this->Brush()->Handle());
  RestoreDC(dc, saved);
  m.Result = 0;
}

template <class F>
int TCustomChoiceEditT<F>::EmptyTextFontSize() {
  // The size shrinks as the screen's resolution grows: 96 pixels per inch give 8, while 120 give
  // 6.4, rounded to 6 and raised to 7. The max guards the division against 0.
  int size = static_cast<int>(std::lround(8.0 * 96 / std::max(1, Screen->PixelsPerInch())));
  if (size < 8) ++size;
  return size;
}

template <class F>
void TCustomChoiceEditT<F>::PaintCue() {
  if constexpr (!F::IFamily) {
    const AnsiString text = this->GetText();
    if (text.empty() && OnEmptyPaint) {
      // With an empty text the handler replaces the cue altogether, even when EmptyText is set.
      OnEmptyPaint(this);
      return;
    }
    // Behind a text the cue is shown for left alignment, where the end of the text can be worked
    // out from its width.
    const bool after = !text.empty() && this->Alignment() == taLeftJustify && ShowEmptyTextAfterText;
    if (emptyText_.empty() || !(text.empty() || after)) return;
    HDC dc = GetDC(this->handle_);
    if (!dc) return;
    {
      // The canvases borrow the device context: they are detached and gone before ReleaseDC gives
      // it back.
      TCanvas c;
      c.SetHandle(dc);
      const int size = EmptyTextFontSize();
      c.Brush()->SetStyle(bsClear);
      c.Font()->Assign(*this->Font());
      c.Font()->SetSize(size);
      if (text.empty()) {
        c.Font()->SetColor(clGray);
        const int x = checkGlyph_.Empty() ? 2 : checkGlyph_.Width() + 16;
        const int y = (this->Height() - c.TextHeight(emptyText_)) / 2 - 3;
        c.TextOut(x, y, emptyText_);
      } else {
        // The text is measured in the edit's own font, since the cue's canvas may already carry
        // another size. A text 40 wide without a glyph puts the cue at 45.
        TCanvas measure;
        measure.SetHandle(dc);
        measure.Font()->Assign(*this->Font());
        TRect r = this->ClientRect();
        r.left += measure.TextWidth(text) + 5 + (checkGlyph_.Empty() ? 0 : checkGlyph_.Width() + 20);
        r.right -= choiceButtonWidth_;
        measure.SetHandle(nullptr);
        c.Font()->SetColor(clSilver);
        c.Font()->SetStyle({});
        c.DrawText(emptyText_, r, DT_END_ELLIPSIS | DT_EDITCONTROL | DT_NOPREFIX);
      }
      c.SetHandle(nullptr);
    }
    ReleaseDC(this->handle_, dc);
  }
}

template <class F>
void TCustomChoiceEditT<F>::SetHot(bool hot) {
  // WM_MOUSEMOVE calls this for each move, so an unchanged state must return before any painting.
  if (hot == hot_) return;
  hot_ = hot;
  if (button_) button_->SetShowFrame(hot);
  // Of the draw styles it is fsFlat whose frame depends on hot_; the others need no repaint.
  if (drawStyle_ == fsFlat) PaintFrame(true, nullptr);
}

template <class F>
void TCustomChoiceEditT<F>::ShowFontCaret() {
  // The caret is shared by the windows of a thread, so an edit without the focus must leave it
  // alone.
  if (!this->HandleAllocated() || !this->Focused()) return;
  CreateCaret(this->handle_, nullptr, 1, GetFontHeight(this->handle_, this->Font()));
  ShowCaret(this->handle_);
}

// ---- Mouse and keys --------------------------------------------------------------------------------

template <class F>
TPoint TCustomChoiceEditT<F>::ClientToWindowPoint(int x, int y) {
  // Mouse messages count from the client area, the button's bounds from the window. With a border
  // of 2, client (100, 5) becomes (102, 7).
  const int bx = (this->Width() - this->ClientWidth()) / 2, by = (this->Height() - this->ClientHeight()) / 2;
  return Point(x + bx, y + by);
}

template <class F>
void TCustomChoiceEditT<F>::UpdateHitFlags(TPoint p) {
  // Takes client coordinates. The flags are kept because WM_SETCURSOR carries no position and
  // reads them later.
  const int gw = checkGlyph_.Width();
  overCheck_ = showCheckBox_ && !checkGlyph_.Empty() && p.x < gw && this->Width() - gw >= GetMinWidth();
  overButton_ = button_ && ClientToWindowPoint(p.x, p.y).x >= this->Width() - button_->Width() - 2;
}

template <class F>
bool TCustomChoiceEditT<F>::TakeFocus() {
  // The I family asks first: an edit that cannot take the focus is left as it is.
  if (!this->Focused() && (!F::IFamily || this->CanFocus())) this->SetFocus();
  // The answer is the real focus and not the attempt, because moving the focus runs handlers that
  // can send it elsewhere.
  return this->Focused();
}

template <class F>
bool TCustomChoiceEditT<F>::ButtonMouse(int x, int y, bool isMove, bool down) {
  if (!button_) return false;
  // Answers whether the button took the mouse; the caller then keeps the message from the text.
  // Positions left of the button return before the focus is touched.
  const TPoint w = ClientToWindowPoint(x, y);
  if (w.x < this->Width() - button_->Width() - 2) return false;
  // Taking the focus runs handlers that may remove the button, hence the second test; the click in
  // HandleMouse may do so too, hence the third.
  if (!TakeFocus() || !button_) return false;
  button_->HandleMouse(w.x, w.y, isMove, down);
  return button_ && button_->HitTest(w.x, w.y);
}

template <class F>
void TCustomChoiceEditT<F>::PressButton() {
  if (!button_) return;
  // Stands in for a real press, one pixel inside the button's corner, so keys and double clicks
  // take the same path as the mouse.
  button_->HandleMouse(button_->Left + 1, button_->Top + 1, false, true);
}

template <class F>
void TCustomChoiceEditT<F>::DropDown() {
  if (button_ && button_->EventStyle == UEditTools::esDropDown) PressButton();
}

template <class F>
void TCustomChoiceEditT<F>::DoCheckClick(TObject*) {
  if (this->HandleAllocated()) HideCaret(this->handle_);
  this->HideError();
  if (buttonsLocked_) return;
  // The handler runs once the edit really has the focus; if another control keeps it, the click is
  // dropped.
  if (TakeFocus() && OnCheckClick) OnCheckClick(this);
  ShowFontCaret();
}

template <class F>
void TCustomChoiceEditT<F>::ButtonClick(TObject* sender) {
  // The button's own click fires OnButtonClick. A call from elsewhere on a drop-down button goes
  // through DropDown instead, so that the button itself is pressed.
  if (dynamic_cast<TI_EditButton*>(sender) || !button_ || button_->EventStyle != UEditTools::esDropDown) {
    this->HideError();
    if (OnButtonClick) OnButtonClick(this);
  } else {
    DropDown();
  }
}

template <class F>
void TCustomChoiceEditT<F>::KeyDown(Word& key, TShiftState shift) {
  Base::KeyDown(key, shift);
  // A handler has used the key up by setting it to 0, so it must not open the drop-down as well.
  if (key == 0) return;
  // The DC family opens only without a shift key held; the I family with any.
  if (key == GetDropDownKey() && (F::IFamily || !ShiftHeld())) DropDown();
}

template <class F>
void TCustomChoiceEditT<F>::KeyPress(char& key) {
  if (key != '\r' && key != 27) {
    Base::KeyPress(key);
    return;
  }
  // A balloon with buttons takes the first Enter or Esc for itself: it closes, and neither the
  // edit nor the form sees the key.
  auto* balloon = Base::ErrorBalloon;
  if (balloon && balloon->Buttons()->GetCount() > 0) {
    this->HideError();
    key = 0;
    return;
  }
  Base::KeyPress(key);
  if (key == 0) return;
  if (MultiLine) {
    // The DC family swallows Enter; the I family's window breaks the line.
    if (key == '\r' && !F::IFamily) key = 0;
    return;
  }
  // The edit itself, then the form's default and cancel buttons.
  if (this->Perform(CM_WANTSPECIALKEY, static_cast<WPARAM>(key == '\r' ? VK_RETURN : VK_ESCAPE), 0) == 0) {
    if (TCustomForm* form = GetParentForm(this))
      form->Perform(CM_DIALOGKEY, static_cast<WPARAM>(key == '\r' ? VK_RETURN : VK_ESCAPE), 0);
  }
  // The key is used up whoever took it, so the edit's window gets neither a line break nor an Esc.
  key = 0;
}

template <class F>
bool TCustomChoiceEditT<F>::IsEditable() {
  // A text that cannot be typed into still counts as editable while its button works, so
  // ValidateOnExit checks it for emptiness too.
  return Base::IsEditable() || (buttonExist_ && button_ && button_->Enabled());
}

template <class F>
void TCustomChoiceEditT<F>::ValidateOnExit(bool& stay) {
  // An earlier refusal keeps its own error code. The empty test comes before the base so that the
  // base already sees its result.
  if (!stay && IsEditable() && !this->CanEmpty() && this->TrimmedEmpty()) {
    stay = true;
    this->ErrorCode = ERR_EDIT_EMPTY;
  }
  Base::ValidateOnExit(stay);
}

template <class F>
void TCustomChoiceEditT<F>::CloseUp(Byte state, bool perform) {
  auto steps = [&] {
    // The pop-up closes first, then the form repaints what it covered without waiting for the
    // message loop, and last the button loses its pressed look.
    Base::CloseUp(state, perform);
    if (TCustomForm* form = GetParentForm(this))
      if (form->HandleAllocated()) UpdateWindow(form->Handle());
    if (button_) button_->ResetState();
  };
  if constexpr (F::IFamily) {
    // A failing close (a pop-up's handler, a painting error) never reaches the I family's
    // callers: the grids close their editors from everywhere.
    try {
      steps();
    } catch (...) {
    }
  } else {
    steps();
  }
}

template <class F>
void TCustomChoiceEditT<F>::CMExit(TMessage& m) {
  // The pop-up closes without accepting before the base handles the exit.
  CloseUp(0, true);
  // While an error is shown the flat frame stays lit, although the focus is leaving.
  if (drawStyle_ == fsFlat && !this->ComponentState().Contains(csDesigning) && !this->ErrorShown())
    SetHot(false);
  Base::CMExit(m);
}

// ---- Navigation ------------------------------------------------------------------------------------

template <class F>
TWinControl* TCustomChoiceEditT<F>::FindNextEditControl(TWinControl* cur, bool forward, bool checkParent,
                                                        bool checkTabStop) {
  auto* owner = dynamic_cast<TWinControl*>(this->Owner());
  // The candidates come from the owner's tab order, so an edit whose owner is not a window control
  // finds none.
  if (!owner) return nullptr;
  std::vector<TWinControl*> list;
  owner->GetTabOrderList(list);
  return FindNextInCycle(list, cur, forward, [&](TWinControl* c) {
    // With checkParent the search is limited to this edit's own children. Read-only choice edits
    // of the same family are skipped; other controls need to be able to take the focus.
    if (!c->CanFocus() || (checkTabStop && !c->TabStop()) || (checkParent && c->Parent() != this))
      return false;
    auto* edit = dynamic_cast<typename F::ChoiceEdit*>(c);
    return !(edit && edit->ReadOnly());
  });
}

template <class F>
void TCustomChoiceEditT<F>::SelectNextControl(TWinControl* cur, bool forward, Word charCode,
                                              bool checkTabStop) {
  // With checkTabStop the tab stops of the whole owner are searched; without it the children of
  // this edit.
  TWinControl* target = FindNextEditControl(cur, forward, !checkTabStop, checkTabStop);
  if (!target) return;
  bool accept = true;
  if (OnSelectNext) OnSelectNext(cur, target, charCode, accept);
  // The handler can refuse the move or put another control, even none, in place of target, so it
  // is tested once more.
  if (accept && target && target->CanFocus()) target->SetFocus();
}

// ---- Data dragging -----------------------------------------------------------------------------------

template <class F>
void TCustomChoiceEditT<F>::StartDataDrag() {
  dragStarted_ = true;
  if (Application) Application->CancelHint();
  dragImages_.reset();
  BuildDataDragImage();
  POINT p;
  GetCursorPos(&p);
  // dragging_ is set after the image has really begun to move. If any of these steps fails, the
  // image and dragStarted_ are reset and a later press can try again.
  if (dragImages_ && dragImages_->Count() > 0 && dragImages_->SetDragImage(0, 2, 8) &&
      dragImages_->BeginDrag(p.x, p.y)) {
    dragging_ = true;
    return;
  }
  dragImages_.reset();
  dragStarted_ = false;
}

template <class F>
void TCustomChoiceEditT<F>::BuildDataDragImage() {
  if (Application) Application->CancelHint();
  dragText_ = this->SelText();
  // One pixel is enough to have a canvas for measuring before the real size is known.
  TBitmap b(1, 1);
  b.Canvas()->Font()->Assign(*this->Font());
  // A text 100 wide gives an image of 127; from 173 on the width stays at 200 and the text ends in
  // an ellipsis.
  const int w = std::min(b.Canvas()->TextWidth(dragText_) + 27, 200), h = 20;
  b.SetSize(w, h);
  TCanvas* c = b.Canvas();
  c->Font()->Assign(*this->Font());
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(Rect(0, 0, w, h));
  TRect edge = Rect(0, 0, w, h);
  DrawEdge(c->Handle(), &edge, BDR_RAISEDINNER, BF_RECT);
  c->Brush()->SetStyle(bsClear);
  TPoint extent;
  // The user's text is shown as it is: markup codes in it are not obeyed.
  DrawMarkupText(c, MarkupEscape(dragText_), Rect(5, 0, w - 5, h), extent, nullptr,
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX, true);
  this->Refresh();
  dragImages_ = std::make_unique<TDragImageList>(nullptr);
  dragImages_->SetSize(w, h);
  dragImages_->AddMasked(&b, clNone);
}

template <class F>
typename F::ChoiceEdit* TCustomChoiceEditT<F>::FindDropTarget(TPoint screen) {
  auto* edit = dynamic_cast<typename F::ChoiceEdit*>(FindDragTarget(screen, false));
  // The edit itself, read-only edits and those without DataDraggingEnabled are no targets; an edit
  // of the other family fails the cast above.
  if (!edit || edit == static_cast<TControl*>(this) || !edit->DataDraggingEnabled || edit->ReadOnly())
    return nullptr;
  return edit;
}

template <class F>
void TCustomChoiceEditT<F>::DataDragMove(int x, int y) {
  if (Application) Application->CancelHint();
  const TPoint screen = this->ClientToScreen(Point(x, y));
  if (dragImages_) dragImages_->DragMove(screen.x, screen.y);
  // The notification follows the target from move to move, so a target freed during the drag is
  // cleared by Notification.
  if (dropTarget_) dropTarget_->RemoveFreeNotification(this);
  dropTarget_ = FindDropTarget(screen);
  if (dropTarget_) dropTarget_->FreeNotification(this);
  this->SetCursor(dropTarget_ ? crHandPoint : crDefault);
  if (!OnDragOverData) {
    // Without a handler the drag accepts nothing on its own account, but dropping the text on
    // another choice edit still works through dropTarget_.
    DragAccept = false;
    return;
  }
  // The handler may name a new control under the mouse; the previous one is then told that the
  // drag has left it.
  TControl* before = DragControl;
  OnDragOverData(DragAccept, DragControl, DragData, screen);
  if (DragControl != before && OnDragOverCancel) OnDragOverCancel(before);
  if (DragAccept) {
    this->SetCursor(crHandPoint);
  } else {
    if (OnDragOverCancel) OnDragOverCancel(DragControl);
    this->SetCursor(crDefault);
  }
}

template <class F>
void TCustomChoiceEditT<F>::EndDataDrag() {
  dragging_ = false;
  dragStarted_ = false;
  dragText_.clear();
  if (dropTarget_) dropTarget_->RemoveFreeNotification(this);
  dropTarget_ = nullptr;
  if (dragImages_) dragImages_->EndDrag();
  dragImages_.reset();
  if (drawStyle_ == fsFlat) SetHot(true);
}

template <class F>
bool TCustomChoiceEditT<F>::MaskAccepts(AnsiString& text) {
  if (!this->IsMasked()) return true;
  int skipped = 0, end = 0;
  // ApplyMask answers -1 for a text that does not fit; an edit without a mask accepts any text.
  return ApplyMask(text, this->CompiledMask(), false, skipped, true, end) != -1;
}

template <class F>
bool TCustomChoiceEditT<F>::TakeDroppedText(const AnsiString& text) {
  // A copy, because MaskAccepts takes its text by reference, and what it leaves there is what the
  // edit receives.
  AnsiString value = text;
  if (!MaskAccepts(value)) return false;
  this->SetText(value);
  return true;
}

template <class F>
void TCustomChoiceEditT<F>::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  Base::MouseUp(button, shift, x, y);
  if (!dragging_) return;
  // This comes before EndDataDrag, which clears both the target and the text.
  if (dropTarget_) dropTarget_->TakeDroppedText(dragText_);
  EndDataDrag();
  if (DragAccept && OnDragDropData) {
    const TPoint screen = this->ClientToScreen(Point(x, y));
    // The handler runs after the drag image is gone and before DragAccept is reset, so it can
    // still read the last answer.
    OnDragDropData(DragAccept, DragControl, DragData, screen);
  }
  DragAccept = false;
  if (OnDragOverCancel) OnDragOverCancel(DragControl);
  this->SetCursor(crDefault);
}

// ---- Window procedure ---------------------------------------------------------------------------------

template <class F>
void TCustomChoiceEditT<F>::WndProc(TMessage& m) {
  const bool designing = this->ComponentState().Contains(csDesigning);
  switch (m.Msg) {
    case WM_NCPAINT:
      // The base is not called, so the system's own border never covers the frame drawn here.
      PaintFrame(true, nullptr);
      m.Result = 0;
      return;
    case WM_ERASEBKGND:
      EraseBackground(m);
      return;
    case WM_PAINT:
      Base::WndProc(m);
      // The text is drawn first, and the cue and the frame go over it. The handle is tested since
      // painting can run handlers.
      if (this->HandleAllocated()) {
        PaintCue();
        PaintFrame(true, nullptr);
      }
      return;
    case CM_COLORCHANGED:
      Base::WndProc(m);
      if (this->HandleAllocated())
        RedrawWindow(this->handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
      return;
    case CM_FONTCHANGED:
      Base::WndProc(m);
      // The minimum width and the check area are measured in characters of the font.
      UpdateEditRect();
      return;
    case WM_SIZE:
      Base::WndProc(m);
      if (buttonExist_) {
        // The button's place depends on the edit's width and height, so it moves first and the
        // text rectangle follows.
        CreateChoiceButton(buttonChoiceStyle_);
        UpdateEditRect();
      }
      return;
    case WM_SETFOCUS:
      SetHot(true);
      Base::WndProc(m);
      // The edit window makes its own caret when it gets the focus, so the replacement must come
      // after the base.
      ShowFontCaret();
      return;
    case WM_KILLFOCUS:
      // Focus that moves into the edit's own pop-up must not close it.
      if (!FocusStaysInPopup(m) && !(F::IFamily && PopupTrackingActive)) CloseUp(0, true);
      // During a drag the loss of focus leaves the text and the target alone, since MouseUp still
      // needs them.
      if (!dragging_) {
        dragStarted_ = false;
        dragText_.clear();
        dropTarget_ = nullptr;
      }
      Base::WndProc(m);
      return;
    case CM_MOUSEENTER:
      Base::WndProc(m);
      if (IsAnyControlDragging()) return;
      // The button may have been released outside the edit, which then saw no WM_LBUTTONUP.
      // GetAsyncKeyState reads the physical button, hence the check for swapped buttons; the
      // release is passed on late.
      if (mouseDown_ && GetAsyncKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) >= 0) {
        mouseDown_ = false;
        if (button_) {
          POINT p;
          GetCursorPos(&p);
          const TPoint c = this->ScreenToClient(Point(p.x, p.y));
          const TPoint w = ClientToWindowPoint(c.x, c.y);
          button_->HandleMouse(w.x, w.y, false, false);
        }
      }
      if (drawStyle_ == fsFlat && !designing) SetHot(true);
      return;
    case CM_MOUSELEAVE:
      Base::WndProc(m);
      if (IsAnyControlDragging()) return;
      // A position outside the button takes its highlight away; the pressed state is passed on as
      // it is.
      if (button_) button_->HandleMouse(-1, -1, true, mouseDown_);
      if (!this->Focused()) SetHot(false);
      return;
    case CM_CANCELMODE:
      Base::WndProc(m);
      // LParam is the control that caused the message; a click in the edit itself must not close
      // its pop-up.
      if (reinterpret_cast<TControl*>(m.LParam) != static_cast<TControl*>(this)) {
        CloseUp(0, true);
        mouseDown_ = false;
      }
      return;
    case CM_ENABLEDCHANGED:
      if (button_) {
        button_->SetEnabled(this->Enabled());
        button_->Repaint();
      }
      this->Invalidate();
      Base::WndProc(m);
      return;
    case WM_NCHITTEST:
      // The hit test comes before WM_SETCURSOR, so the flags are current when the cursor is
      // chosen.
      UpdateHitFlags(this->ScreenToClient(Point(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam))));
      Base::WndProc(m);
      return;
    case WM_SETCURSOR:
      // The arrow marks the button and the check glyph as clickable; the rest keeps the edit's own
      // cursor.
      if ((overButton_ || overCheck_) && LOWORD(m.LParam) == HTCLIENT) {
        ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        m.Result = 1;
        return;
      }
      Base::WndProc(m);
      return;
    case WM_MOUSEMOVE: {
      if constexpr (!F::IFamily) {
        if (DataDraggingEnabled) {
          if (dragging_) {
            DataDragMove(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
            m.Result = 0;
            return;
          }
          if (m.WParam != MK_LBUTTON && GetCapture() == this->handle_) ReleaseCapture();
        }
      }
      Base::WndProc(m);
      if (drawStyle_ == fsFlat && !designing) SetHot(true);
      if (button_) {
        const TPoint w = ClientToWindowPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
        button_->HandleMouse(w.x, w.y, true, mouseDown_);
      }
      return;
    }
    case WM_LBUTTONDOWN: {
      mouseDown_ = true;
      const int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
      UpdateHitFlags(Point(x, y));
      // The order decides who gets the press: check glyph, button, text drag, and last the edit's
      // own caret and selection.
      if (overCheck_) {
        if (TakeFocus()) DoCheckClick(this);
        Base::WndProc(m);
        return;
      }
      if (ButtonMouse(x, y, false, true)) return;
      if constexpr (!F::IFamily) {
        // DetectDrag waits until the mouse moves far enough or the button is released. If it
        // answers false, the press goes on to the base.
        if (DataDraggingEnabled && !dragStarted_ && !overButton_ && this->HandleAllocated() &&
            this->SelLength() > 0 && DetectDrag(this->handle_, this->ClientToScreen(Point(x, y)))) {
          ReleaseCapture();
          // With the capture the moves and the release reach this edit even when the mouse is over
          // another window.
          SetCapture(this->handle_);
          StartDataDrag();
          return;
        }
      }
      Base::WndProc(m);
      return;
    }
    case WM_LBUTTONDBLCLK: {
      // The second of two quick presses arrives as this message instead of WM_LBUTTONDOWN, so the
      // button must get it here or it would miss that click.
      mouseDown_ = true;
      const int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
      UpdateHitFlags(Point(x, y));
      if (overCheck_) {
        if (TakeFocus() && !buttonsLocked_) DoCheckClick(this);
        return;
      }
      if (!ButtonMouse(x, y, false, true) && this->Focused() && button_ && button_->Enabled() &&
          !overButton_ && button_->EventStyle == UEditTools::esDropDown) {
        // A double click in the text opens the drop-down. With Result preset to 174 it does not:
        // Result is cleared and the base gets an ordinary double click.
        if (m.Result != 174) {
          PressButton();
          return;
        }
        m.Result = 0;
      }
      Base::WndProc(m);
      return;
    }
    case WM_LBUTTONUP:
      mouseDown_ = false;
      // ButtonMouse would take the focus, so a release in an edit without it is not passed to the
      // button.
      if (this->Focused()) ButtonMouse(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam), false, false);
      Base::WndProc(m);
      return;
    case WM_KEYDOWN:
      if constexpr (!F::IFamily) {
        // The key's own handlers first; an Enter that is left moves the focus and never
        // reaches the window.
        if (this->DoKeyDown(m)) return;
        const Word key = static_cast<Word>(m.WParam);
        if (key == VK_RETURN) {
          const bool back =
              GetKeyState(VK_LSHIFT) < 0 || GetKeyState(VK_RSHIFT) < 0 || GetKeyState(VK_SHIFT) < 0;
          // Enter moves like Tab, and backwards with Shift held.
          SelectNextControl(this, !back, 13, true);
          m.Result = 0;
          return;
        }
        if (OnSelectNext) {
          TWinControl* source = this;
          // For other keys there is no suggested target: the focus moves when the handler names
          // one and accepts.
          TWinControl* dest = nullptr;
          bool accept = true;
          OnSelectNext(source, dest, key, accept);
          if (accept && dest && dest->CanFocus()) dest->SetFocus();
        }
        // DoKeyDown has already run the key handlers, so the key goes straight to the window's
        // default handling.
        this->DefaultHandler(m);
        return;
      }
      break;
    default:
      break;
  }
  Base::WndProc(m);
}

// The member bodies live in this source, so the two families that can be linked are instantiated
// here.
template class TCustomChoiceEditT<TDCChoiceFamily>;
template class TCustomChoiceEditT<TIChoiceFamily>;

// ---- The I family's own operations -------------------------------------------------------------------

void TI_CustomChoiceEdit::SetButtonEnabled(bool enabled) {
  if (button_ && button_->Enabled() != enabled) button_->SetEnabled(enabled);
}

void TI_CustomChoiceEdit::SetButtonsLocked(bool locked) {
  if (locked == buttonsLocked_) return;
  // The flag also stops DoCheckClick, so a lock covers the check glyph as well as the button.
  buttonsLocked_ = locked;
  if (button_) button_->SetEnabled(!locked);
  PaintFrame(false, nullptr);
}

void EditMoveCaretToEnd(TWinControl* control) {
  if (control && control->HandleAllocated())
    SendMessageW(control->Handle(), EM_SETSEL, static_cast<WPARAM>(2147483647), -1);
}

// ---- Registry ----------------------------------------------------------------------------------------

namespace {
// The registry passes these values as numbers that the setters cast to the enumeration, so the
// names must keep its order.
const std::vector<AnsiString> kBtnStyles{"btsForm", "btsCombo", "btsEllipsis", "btsCustom"};
const std::vector<AnsiString> kDrawStyles{"fcsNormal", "fsFlat", "fsNone", "fsSingle"};
const std::vector<AnsiString> kEventStyles{"esNormal", "esDropDown"};

// The published set of a choice edit: the custom class's and the published class's.
template <class T>
void RegisterCustomChoiceEdit(TClassBuilder<T>& b) {
  b.Object("LinkControl", "TWinControl", [](T* o) { return o->LinkControl(); })
      .Int(
          "ChoiceButtonWidth", [](T* o) { return o->ChoiceButtonWidth(); },
          [](T* o, int v) { o->SetChoiceButtonWidth(v); })
      .Enum(
          "DrawStyle", "TControlStyle", kDrawStyles, [](T* o) { return o->DrawStyle(); },
          [](T* o, int v) { o->SetDrawStyle(static_cast<TChoiceDrawStyle>(v)); });
}

template <class E>
void RegisterChoiceEdit(const char* name, const char* parent) {
  TClassBuilder<E>(name, parent)
      .Creatable()
      .Bool(
          "MultiLine", [](E* o) { return o->MultiLine; }, [](E* o, bool v) { o->MultiLine = v; })
      .Enum(
          "ButtonChoiceStyle", "TChoiceBtnStyle", kBtnStyles, [](E* o) { return o->ButtonChoiceStyle(); },
          [](E* o, int v) { o->SetButtonChoiceStyle(static_cast<TChoiceBtnStyle>(v)); })
      .Object("Glyph", "TBitmap", [](E* o) { return o->Glyph(); })
      .Bool(
          "ButtonExist", [](E* o) { return o->ButtonExist(); }, [](E* o, bool v) { o->SetButtonExist(v); })
      .Enum(
          "ButtonStyle", "TEventStyle", kEventStyles, [](E* o) { return o->ButtonStyle(); },
          [](E* o, int v) { o->SetButtonStyle(static_cast<TEventStyle>(v)); })
      .Object("CheckGlyph", "TBitmap", [](E* o) { return o->CheckGlyph(); })
      .Bool(
          "ReadOnly", [](E* o) { return o->ReadOnly(); }, [](E* o, bool v) { o->SetReadOnly(v); })
      .Str(
          "EditMask", [](E* o) { return o->EditMask(); },
          [](E* o, const AnsiString& v) { o->SetEditMask(v); });
}
}  // namespace

namespace uchoiceedit {
void Initialize() {
  {
    using T = TDCCustomChoiceEdit;
    TClassBuilder<T> b("TDCCustomChoiceEdit", "TDCParentEdit");
    b.Str(
         "EmptyText", [](T* o) { return o->EmptyText(); },
         [](T* o, const AnsiString& v) { o->SetEmptyText(v); })
        .Bool(
            "DataDraggingEnabled", [](T* o) { return o->DataDraggingEnabled; },
            [](T* o, bool v) { o->DataDraggingEnabled = v; });
    // The custom class is set up before the published class that names it as its parent.
    RegisterCustomChoiceEdit(b);
  }
  RegisterChoiceEdit<TDCChoiceEdit>("TDCChoiceEdit", "TDCCustomChoiceEdit");
  {
    TClassBuilder<TI_CustomChoiceEdit> b("TI_CustomChoiceEdit", "TI_ParentEdit");
    RegisterCustomChoiceEdit(b);
  }
  RegisterChoiceEdit<TI_ChoiceEdit>("TI_ChoiceEdit", "TI_CustomChoiceEdit");
}

void Finalize() {
  // Published classes leave the registry before the custom classes they name as parents.
  for (const char* name : {"TDCChoiceEdit", "TDCCustomChoiceEdit", "TI_ChoiceEdit", "TI_CustomChoiceEdit"})
    UnRegisterClass(name);
}
}  // namespace uchoiceedit
