/*
 * Runs the program's windows: the life, styles, focus, modal loop and closing of forms, the scroll
 * box, the screen with its monitors, cursors and fonts, and the application's message loop with
 * its hints. Run repeats HandleMessage, which processes one message or, with an empty queue, goes
 * to Idle for hints and waiting. Forms enter themselves in Screen when constructed;
 * SetFocusedControl and ShowModal keep its record of the focused form and control, which the
 * closing and hiding of forms clear. Initialize must run before the loop, and Finalize deletes
 * Application before Screen because dying forms still use Screen.
 */
#include "platform/vcl/Forms.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <climits>

#include "platform/vcl/Menus.h"
#include "platform/win/FaultPlan.h"
#include "platform/win/UtilWindow.h"

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

std::function<void(const AnsiString&)> ShowMessageProc;
std::function<void(UINT)> MessageBeepProc;
std::function<void(const AnsiString&, const AnsiString&)> ShowErrorProc;
// Called when a hint is due and no hint window exists, so a replacement takes effect after the
// present window is deleted, as SetShowHint(false) does.
THintWindowClass HintWindowClass = [](TComponent* owner) { return new THintWindow(owner); };

namespace {

// Grows with each call of SetFocusedControl, which lets SendFocusMessage notice a change of focus
// made inside a handler.
int g_focusCount = 0;

// Forms made by their constructor whose OnCreate has not run yet. C++ cannot run code
// after the most derived constructor of a plain new; the form completes its creation at
// the first moment its own code can no longer be running: when it is shown, when the
// message loop turns, or before it is freed.
std::vector<TCustomForm*>& PendingCreation() {
  static std::vector<TCustomForm*> list;
  return list;
}

// Does nothing for a form that is not waiting, so creation and destruction may both call it.
void ForgetPendingCreation(TCustomForm* form) {
  auto& list = PendingCreation();
  list.erase(std::remove(list.begin(), list.end(), form), list.end());
}

void CompletePendingCreation() {
  // Starts from the front each time because an OnCreate may construct further forms.
  // AfterConstruction takes its form off the list before the event, so an OnCreate that raises is
  // not run again.
  auto& list = PendingCreation();
  while (!list.empty()) list.front()->AfterConstruction();
}

// Both timers run on the application's window, where AppWndProc tells them apart by these ids.
const UINT_PTR kHintShowTimer = 1;
const UINT_PTR kHintHideTimer = 2;

void MessageBoxAnsi(HWND owner, const AnsiString& text, const AnsiString& caption, UINT flags) {
#ifdef GLAS_FAULTS
  // An answer other than 0 stands for the box, which is then not shown.
  if (faults::MessageBoxAnswer(caption, text, flags) != 0) return;
#endif
  WideString t = AnsiToWide(text), c = AnsiToWide(caption);
  MessageBoxW(owner, reinterpret_cast<LPCWSTR>(t.c_str()), reinterpret_cast<LPCWSTR>(c.c_str()), flags);
}

// Returns false when the handler of msg moved the focus itself. With the counter at 7 before the
// call and 8 after it, a newer change has taken over and the caller must give up its own.
bool SendFocusMessage(HWND wnd, UINT msg) {
  int count = g_focusCount;
  SendMessageW(wnd, msg, 0, 0);
  return g_focusCount == count;
}

}  // namespace

void ShowMessage(const AnsiString& msg) {
  if (ShowMessageProc) {
    ShowMessageProc(msg);
    return;
  }
  HWND owner = Screen && Screen->ActiveForm() && Screen->ActiveForm()->HandleAllocated()
                   ? Screen->ActiveForm()->Handle()
                   : nullptr;
  MessageBoxAnsi(owner, msg, Application ? Application->Title() : AnsiString(), MB_OK);
}

AnsiString ExceptionText(const std::exception& E) {
  if (dynamic_cast<const std::bad_alloc*>(&E)) return "Zu wenig Arbeitsspeicher";
  return E.what();
}

void DoMessageBeep(UINT type) {
  if (MessageBeepProc)
    MessageBeepProc(type);
  else
    ::MessageBeep(type);
}

// "Open|Opens a file" gives "Open" here and "Opens a file" in GetLongHint; without a bar both
// return the whole text.
AnsiString GetShortHint(const AnsiString& hint) {
  size_t p = hint.find('|');
  return p == AnsiString::npos ? hint : hint.substr(0, p);
}

AnsiString GetLongHint(const AnsiString& hint) {
  size_t p = hint.find('|');
  return p == AnsiString::npos ? hint : hint.substr(p + 1);
}

// Climbs to the topmost parent rather than to the nearest form: for a control on a form embedded
// in another form the outer form is returned. The result is null when the topmost control is no
// form.
TCustomForm* GetParentForm(TControl* c) {
  if (!c) return nullptr;
  while (c->Parent()) c = c->Parent();
  return dynamic_cast<TCustomForm*>(c);
}

// For callers that cannot go on without a form: raises instead of returning null, also for a null
// control.
TCustomForm* ValidParentForm(TControl* c) {
  TCustomForm* f = GetParentForm(c);
  if (!f)
    throw EInvalidOperation("Element '" + (c ? c->Name() : AnsiString()) +
                            "' hat kein übergeordnetes Formular");
  return f;
}

// ---- TCustomForm ---------------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner)
    : TWinControl(AOwner), pixelsPerInch_(graphics::ScreenPixelsPerInch()) {
  // Until AfterConstruction clears this, SetVisible does not go straight to the window.
  formState_.Include(fsCreating);
  visible_ = false;
  controlStyle_ =
      TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  left_ = 0;
  top_ = 0;
  width_ = 320;
  height_ = 240;
  parentFont_ = false;
  SetColor(clBtnFace);
  canvas_ = std::make_unique<TControlCanvas>(this);
  if (Screen) Screen->AddForm(this);
  // Puts OnCreate off, since the constructors of derived forms have yet to run.
  PendingCreation().push_back(this);
}

// Takes the form apart in a fixed order: events and links to the outside first, then the window,
// then the remaining children.
TCustomForm::~TCustomForm() {
  // Only delete runs OnCreate of a form still waiting for it; a destructor is too late.
  ForgetPendingCreation(this);
  // Keeps BeforeDestruction from running OnCreate now that the derived part of the object is gone.
  created_ = true;
  // Returns at once if it already ran before the destructor, so OnDestroy is not called twice.
  BeforeDestruction();
  SetMenu(nullptr);
  canvas_->FreeHandle();
  if (Screen) Screen->RemoveForm(this);
  if (Application && Application->mainForm_ == this) Application->mainForm_ = nullptr;
  // Children go while this is still a form, so that focus bookkeeping finds it.
  Destroying();
  if (handle_) DestroyWindowHandle();
  // Taken from the end, and removed before being deleted, so the count falls with each round.
  while (ControlCount() > 0) {
    TControl* c = Controls(ControlCount() - 1);
    RemoveControl(c);
    delete c;
  }
}

// Completes creation once, whoever calls first: the message loop, SetVisible or BeforeDestruction.
void TCustomForm::AfterConstruction() {
  ForgetPendingCreation(this);
  if (created_) return;
  // Set before the event, so a nested call from OnCreate returns above.
  created_ = true;
  // From here on SetVisible acts at once, also when OnCreate calls it.
  formState_.Exclude(fsCreating);
  DoCreate();
  // Shown while it was being made: shown now that it is whole.
  if (formState_.Contains(fsVisible) && !visible_) SetVisible(true);
}

// Ends the form's public life while the object is still whole. destroyed_ lets it run once only.
void TCustomForm::BeforeDestruction() {
  if (destroyed_) return;
  // OnDestroy may rely on what OnCreate set up, so a form that is still waiting gets its OnCreate
  // first.
  if (!created_) AfterConstruction();
  destroyed_ = true;
  Destroying();
  if (Screen) {
    // A destroyed form is no longer anyone's focus.
    if (Screen->focusedForm_ == this) Screen->focusedForm_ = nullptr;
    if (Screen->activeForm_ == this) Screen->activeForm_ = nullptr;
    // The control's parents are still linked at this point; GetParentForm needs them to tell whose
    // control it is.
    if (Screen->activeControl_ && GetParentForm(Screen->activeControl_) == this)
      Screen->activeControl_ = nullptr;
  }
  try {
    DoDestroy();
  } catch (...) {
    // Reported and not passed on: destruction has to continue whatever OnDestroy raises.
    if (Application) Application->HandleException(this);
  }
  TWinControl::BeforeDestruction();
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}
void TCustomForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}
void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}
void TCustomForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}
void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}
void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}
void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

// Lends the canvas the given device context for the length of Paint; called from PaintHandler,
// which has set its clipping.
void TCustomForm::PaintWindow(HDC dc) {
  canvas_->PaintOn(dc, [this] { Paint(); });
}

// Sets Style and ExStyle afresh instead of adding to the base's choice. The parts build on each
// other: border, icons, stay-on-top, then the changes for an embedded form, which must come after
// those they undo.
void TCustomForm::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  p.ExStyle = 0;
  // A top-level form is owned by the given window or else by the application's hidden one.
  p.WndParent = parentWindow_ ? parentWindow_ : (Application ? Application->Handle() : nullptr);
  if (!enabled_) p.Style |= WS_DISABLED;
  switch (borderStyle_) {
    case bsNone:
      p.Style |= WS_POPUP;
      break;
    case bsSingle:
      p.Style |= WS_CAPTION | WS_BORDER;
      break;
    case bsToolWindow:
      p.Style |= WS_CAPTION | WS_BORDER;
      p.ExStyle |= WS_EX_TOOLWINDOW;
      break;
    case bsSizeable:
      p.Style |= WS_CAPTION | WS_THICKFRAME;
      break;
    case bsSizeToolWin:
      p.Style |= WS_CAPTION | WS_THICKFRAME;
      p.ExStyle |= WS_EX_TOOLWINDOW;
      break;
    case bsDialog:
      p.Style |= WS_POPUP | WS_CAPTION;
      p.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      break;
  }
  // Icons live in the caption, so a borderless form gets none. The help button goes to dialogs
  // only; Windows does not show it beside minimize and maximize boxes.
  if (borderStyle_ != bsNone) {
    if (borderIcons_.Contains(biSystemMenu)) p.Style |= WS_SYSMENU;
    if (borderStyle_ == bsSingle || borderStyle_ == bsSizeable) {
      if (borderIcons_.Contains(biMinimize)) p.Style |= WS_MINIMIZEBOX;
      if (borderIcons_.Contains(biMaximize)) p.Style |= WS_MAXIMIZEBOX;
    }
    if (borderIcons_.Contains(biHelp) && borderStyle_ == bsDialog) p.ExStyle |= WS_EX_CONTEXTHELP;
  }
  if (formStyle_ == fsStayOnTop) p.ExStyle |= WS_EX_TOPMOST;
  if (parent_) {
    // A form placed into another control is a child window of it (a page in a tab, a
    // hidden preview): no pop-up, no owner of its own, never above the others.
    p.Style = (p.Style & ~WS_POPUP) | WS_CHILD;
    p.ExStyle &= ~WS_EX_TOPMOST;
    p.WndParent = parent_->Handle();
  }
  // Without CS_DBLCLKS Windows sends no double-click messages. Replacing the whole style also
  // drops redrawing on every change of size.
  p.WindowClass.style = CS_DBLCLKS;
  if (controls::LookBehaviours()) ChooseOwnerWindow(p);
}

// Replaces the application's window as owner for sizeable and dialog forms, so that they stay
// above the window they belong to. Wherever a condition fails, the owner chosen by CreateParams
// remains.
void TCustomForm::ChooseOwnerWindow(TCreateParams& p) {
  if (!dynamic_cast<TForm*>(this) || (borderStyle_ != bsSizeable && borderStyle_ != bsDialog)) return;
  if (ComponentState().Contains(csDestroying) || !Application) return;
  TCustomForm* mainForm = Application->MainForm();
  // Forms owned by the application itself, and those made while no main form is visible, keep the
  // application's window.
  if (!mainForm || !mainForm->Visible() || Owner() == Application) return;
  if (parent_ || parentWindow_) return;
  // A windowed Owner decides; the search among the screen's forms is only for forms without one.
  if (auto* owner = dynamic_cast<TWinControl*>(Owner())) {
    p.WndParent = owner->Handle();
  } else if (TCustomForm* above = PopupParentFor(this)) {
    p.WndParent = above->Handle();
  }
}

// ---- TScrollBox ------------------------------------------------------------------------------------

TScrollBox::TScrollBox(TComponent* AOwner) : TWinControl(AOwner) {
  controlStyle_ =
      TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  width_ = 185;
  height_ = 41;
}

void TScrollBox::SetBorderStyle(TFormBorderStyle v) {
  // The box knows only with and without a border, so every other style counts as bsSingle.
  if (v != bsNone) v = bsSingle;
  if (v == borderStyle_) return;
  borderStyle_ = v;
  RecreateWnd();
}

void TScrollBox::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.Style |= WS_CLIPCHILDREN;
  if (borderStyle_ == bsSingle) p.ExStyle |= WS_EX_CLIENTEDGE;
  p.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
}

void TScrollBox::CreateWnd() {
  TWinControl::CreateWnd();
  UpdateScrollBars();
}

// Moving or resizing children can change the extent of the content, so the bars are computed anew
// after each alignment.
void TScrollBox::AlignControls(TControl* control, TRect& rect) {
  TWinControl::AlignControls(control, rect);
  UpdateScrollBars();
}

// Gives the size of the content independently of scrolling, by adding back what ScrollTo took off.
// A child 100 wide at Left 50 reaches 150; scrolled by 30 it stands at 20, and 20 + 100 + 30 is
// 150 again. Hidden children do not count.
TPoint TScrollBox::ContentExtent() const {
  TPoint extent{0, 0};
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible()) continue;
    extent.x = std::max(extent.x, c->Left() + c->Width() + pos_.x);
    extent.y = std::max(extent.y, c->Top() + c->Height() + pos_.y);
  }
  return extent;
}

void TScrollBox::UpdateScrollBars() {
  // While ScrollTo moves the children, each SetBounds can come back here through AlignControls
  // with only some of them moved.
  if (!handle_ || scrolling_) return;
  const TPoint extent = ContentExtent();
  // Showing one bar narrows the client area, which may call for the other: twice settles it.
  for (int pass = 0; pass < 2; ++pass) {
    RECT client;
    GetClientRect(handle_, &client);
    const int size[] = {extent.x, extent.y}, page[] = {client.right, client.bottom}, pos[] = {pos_.x, pos_.y};
    const int bars[] = {SB_HORZ, SB_VERT};
    for (int b = 0; b < 2; ++b) {
      // Windows lets the position go up to maximum - page + 1. Content of 300 in a client area of
      // 100 gives the range 0 to 299 with page 100, hence a last position of 200. Content that
      // fits has its bar hidden by Windows.
      SCROLLINFO si{sizeof(si),
                    SIF_RANGE | SIF_PAGE | SIF_POS,
                    0,
                    std::max(0, size[b] - 1),
                    static_cast<UINT>(std::max(0, page[b])),
                    pos[b],
                    0};
      SetScrollInfo(handle_, bars[b], &si, TRUE);
    }
  }
  // A grown client area may leave the content scrolled further than it reaches now.
  RECT client;
  GetClientRect(handle_, &client);
  ScrollTo(std::min<int>(pos_.x, std::max<int>(0, extent.x - client.right)),
           std::min<int>(pos_.y, std::max<int>(0, extent.y - client.bottom)));
}

// Sets the offset and moves the children against it. The target is limited first, so callers may
// pass positions beyond either end.
void TScrollBox::ScrollTo(int x, int y) {
  RECT client{};
  if (handle_) GetClientRect(handle_, &client);
  const TPoint extent = ContentExtent();
  x = std::clamp<int>(x, 0, std::max<int>(0, extent.x - client.right));
  y = std::clamp<int>(y, 0, std::max<int>(0, extent.y - client.bottom));
  // Differences, not absolute places: scrolling from 30 to 50 gives 20, and each child goes 20 to
  // the left.
  const int dx = x - pos_.x, dy = y - pos_.y;
  if (dx == 0 && dy == 0) return;
  pos_ = Point(x, y);
  // Holds back UpdateScrollBars until all children have moved; the catch below clears it too, or
  // the bars would never be updated again.
  scrolling_ = true;
  try {
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      c->SetBounds(c->Left() - dx, c->Top() - dy, c->Width(), c->Height());
    }
  } catch (...) {
    scrolling_ = false;
    throw;
  }
  scrolling_ = false;
  if (handle_) {
    SetScrollPos(handle_, SB_HORZ, x, TRUE);
    SetScrollPos(handle_, SB_VERT, y, TRUE);
    Invalidate();
  }
}

// Turns a scroll bar's code into a new position. The horizontal codes have the same numbers as the
// vertical ones, so one switch serves both bars.
void TScrollBox::Scroll(int bar, int code) {
  SCROLLINFO si{sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(handle_, bar, &si);
  int pos = si.nPos;
  const int page = static_cast<int>(si.nPage);
  switch (code) {
    case SB_LINEUP:
      pos -= 8;
      break;
    case SB_LINEDOWN:
      pos += 8;
      break;
    case SB_PAGEUP:
      pos -= page;
      break;
    case SB_PAGEDOWN:
      pos += page;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      // Read from the bar as a full 32-bit value; the message itself carries only 16 bits.
      pos = si.nTrackPos;
      break;
    case SB_TOP:
      pos = 0;
      break;
    case SB_BOTTOM:
      // Beyond the last reachable position, but ScrollTo cuts it back.
      pos = si.nMax;
      break;
    default:
      return;
  }
  if (bar == SB_HORZ)
    ScrollTo(pos, pos_.y);
  else
    ScrollTo(pos_.x, pos);
}

void TScrollBox::Dispatch(TMessage& m) {
  // LParam is 0 for the window's own bars. A scroll bar control sends its handle there and is left
  // to the base class.
  if ((m.Msg == WM_HSCROLL || m.Msg == WM_VSCROLL) && m.LParam == 0) {
    Scroll(m.Msg == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(m.WParam));
    m.Result = 0;
    return;
  }
  TWinControl::Dispatch(m);
}

// Picks the form to stand behind a new window: the first modal one that qualifies, or else the
// first that qualifies at all. A visible plain form at 0 and a modal dialog at 1 give 1; without a
// candidate the result is -1.
int PopupParentIndex(const std::vector<TPopupCandidate>& forms) {
  int first = -1;
  for (size_t i = 0; i < forms.size(); ++i) {
    const TPopupCandidate& f = forms[i];
    if (f.Self || (f.BorderStyle != bsSizeable && f.BorderStyle != bsDialog) || !f.Visible || f.Minimized)
      continue;
    if (f.Modal) return static_cast<int>(i);
    if (first < 0) first = static_cast<int>(i);
  }
  return first;
}

// The candidates are listed in the order of Screen's forms, so the index found is valid in both
// lists. That order starts with the form focused last, as ToFront keeps it.
TCustomForm* PopupParentFor(TCustomForm* form) {
  if (!Screen) return nullptr;
  std::vector<TPopupCandidate> candidates;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* f = Screen->Forms(i);
    candidates.push_back({f == form, f->FormState().Contains(fsModal), f->BorderStyle(), f->Visible(),
                          f->WindowState() == wsMinimized});
  }
  const int index = PopupParentIndex(candidates);
  return index < 0 ? nullptr : Screen->Forms(index);
}

void TCustomForm::CreateWnd() {
  TWinControl::CreateWnd();
  // The menu belongs to the window, so each newly made window needs it attached again.
  if (menu_) ::SetMenu(handle_, menu_->Handle());
}

void TCustomForm::DestroyWindowHandle() {
  // The system would destroy the bar's menu with the window; the menu keeps it.
  if (menu_ && handle_) ::SetMenu(handle_, nullptr);
  TWinControl::DestroyWindowHandle();
}

// Links form and menu in both directions. A menu serves one form at a time, so a menu taken over
// is first detached from its former form.
void TCustomForm::SetMenu(TMainMenu* v) {
  if (v == menu_) return;
  if (menu_) {
    menu_->form_ = nullptr;
    menu_->RemoveFreeNotification(this);
  }
  if (v && v->form_) v->form_->SetMenu(nullptr);
  menu_ = v;
  if (v) {
    v->form_ = this;
    // Asks to be told when the menu is freed; Notification then clears menu_ before it can dangle.
    v->FreeNotification(this);
  }
  if (handle_) ::SetMenu(handle_, v ? v->Handle() : nullptr);
}

void TCustomForm::Notification(TComponent* c, TOperation op) {
  TWinControl::Notification(c, op);
  if (op == opRemove && c == menu_) SetMenu(nullptr);
}

void TCustomForm::SetParent(TWinControl* AParent) {
  if (AParent == parent_) return;
  // CreateParams makes a pop-up or overlapped window without a parent and a child window with one.
  // The old window cannot serve for the other kind; a move from one parent to another keeps it.
  if (handle_ && (AParent == nullptr) != (parent_ == nullptr)) DestroyHandle();
  TWinControl::SetParent(AParent);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  // Border and icons reach the window only through CreateParams, so it has to be made again.
  RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons v) {
  if (v == borderIcons_) return;
  borderIcons_ = v;
  RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle v) {
  if (v == formStyle_) return;
  formStyle_ = v;
  if (handle_)
    SetWindowPos(handle_, v == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The user can minimize or maximize the window without SetWindowState, so a live window is asked
// first. The stored state answers while the form is hidden and not yet iconic or zoomed.
TWindowState TCustomForm::WindowState() const {
  if (handle_) {
    if (IsIconic(handle_)) return wsMinimized;
    if (IsZoomed(handle_)) return wsMaximized;
    if (showing_) return wsNormal;
  }
  return windowState_;
}

void TCustomForm::SetWindowState(TWindowState v) {
  windowState_ = v;
  // A hidden form only remembers the state; CMShowingChanged applies it when the form is shown.
  if (handle_ && showing_) {
    // Indexed by TWindowState: normal, minimized, maximized.
    static const int kCmd[] = {SW_SHOWNORMAL, SW_MINIMIZE, SW_SHOWMAXIMIZED};
    ShowWindow(handle_, kCmd[v]);
  }
}

TMonitor* TCustomForm::Monitor() {
  if (!Screen) return nullptr;
  // Asking for the monitor reads the monitor list again, as monitors come and go.
  Screen->RefreshMonitors();
  return Screen->MonitorFromRect(BoundsRect());
}

// Notes the wish in fsVisible before anything else, so that it survives a creation still under
// way.
void TCustomForm::SetVisible(bool v) {
  if (v)
    formState_.Include(fsVisible);
  else
    formState_.Exclude(fsVisible);
  // Shown inside OnCreate or its own constructor: shown once creation is complete.
  if (formState_.Contains(fsCreating)) {
    // Hiding needs no more than the note. The first request to show completes the creation
    // instead: AfterConstruction clears fsCreating, runs OnCreate and then calls back here because
    // fsVisible is set.
    if (!v || created_) return;
    AfterConstruction();
    return;
  }
  TWinControl::SetVisible(v);
}

void TCustomForm::Show() {
  SetVisible(true);
  BringToFront();
}

// Carries out showing and hiding on the window. OnShow runs before the form is placed and made
// visible, so it may still change size, position or window state.
void TCustomForm::CMShowingChanged(TMessage&) {
  if (showing_) {
    formState_.Include(fsShowing);
    try {
      DoShow();
    } catch (...) {
      // An OnShow that raises is reported and the form still appears.
      if (Application) Application->HandleException(this);
    }
    formState_.Exclude(fsShowing);
    TRect area{};
    bool centre = false;
    if (position_ == poScreenCenter) {
      area = Rect(0, 0, Screen ? Screen->Width() : GetSystemMetrics(SM_CXSCREEN),
                  Screen ? Screen->Height() : GetSystemMetrics(SM_CYSCREEN));
      centre = true;
    } else if (position_ == poDesktopCenter) {
      area = Screen ? Screen->DesktopRect()
                    : Rect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
      centre = true;
    } else if (position_ == poMainFormCenter || position_ == poOwnerFormCenter) {
      TCustomForm* other = position_ == poMainFormCenter ? (Application ? Application->MainForm() : nullptr)
                                                         : dynamic_cast<TCustomForm*>(Owner());
      // Without another form to centre on, the form keeps its own position.
      if (other && other != this) {
        area = other->BoundsRect();
        centre = true;
      }
    }
    if (centre) {
      // A form 320 wide in an area from 0 to 1920 starts at (1920 - 320) / 2 = 800.
      int x = area.left + (RectWidth(area) - width_) / 2;
      int y = area.top + (RectHeight(area) - height_) / 2;
      // For a form larger than the area the computed corner lies outside it; the limit keeps the
      // top left corner and the caption reachable.
      SetBounds(std::max<int>(area.left, x), std::max<int>(area.top, y), width_, height_);
    }
    static const int kCmd[] = {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
    ShowWindow(handle_, kCmd[windowState_]);
    if (formStyle_ == fsStayOnTop)
      SetWindowPos(handle_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  } else {
    try {
      DoHide();
    } catch (...) {
      if (Application) Application->HandleException(this);
    }
    // Hiding an active window lets Windows activate another one, so the focus records are checked
    // only after this.
    ShowWindow(handle_, SW_HIDE);
    if (active_) SetActive(false);
    // No other form of ours took over: the hidden form is deactivated now.
    if (Screen && Screen->focusedForm_ == this && !formState_.Contains(fsModal)) {
      // Cleared before the message, so that a focus change from OnDeactivate does not deactivate
      // this form a second time. A modal form is left out because ShowModal sends the message
      // itself.
      Screen->focusedForm_ = nullptr;
      Perform(CM_DEACTIVATE, 0, 0);
    }
  }
}

// Follows WM_ACTIVATE. A form activated without an active control looks for one, and the focus
// then goes to it or to the form.
void TCustomForm::SetActive(bool v) {
  active_ = v;
  if (v) {
    if (!activeControl_) activeControl_ = FindNextControl(nullptr, true, true, false);
    SetWindowFocus();
  }
}

void TCustomForm::SetWindowFocus() {
  // The active control may have been hidden or disabled since it was chosen; the form's own window
  // takes the focus then.
  TWinControl* c = activeControl_ && activeControl_->CanFocus() ? activeControl_ : this;
  if (c->HandleAllocated() || c == this) ::SetFocus(c->Handle());
}

// Null is allowed and clears the choice. Anything else must be another control of this form and,
// except during loading, able to take the focus.
void TCustomForm::SetActiveControl(TWinControl* c) {
  if (c == activeControl_) return;
  if (c &&
      (c == this || GetParentForm(c) != this || (!ComponentState().Contains(csLoading) && !c->CanFocus())))
    throw EInvalidOperation("Ein deaktiviertes oder unsichtbares Fenster kann nicht den Fokus erhalten");
  activeControl_ = c;
  // An inactive form only remembers the control; SetActive moves the focus there later.
  if (!ComponentState().Contains(csLoading) && active_) SetWindowFocus();
}

void TCustomForm::FocusControl(TWinControl* c) {
  // Remembered beforehand because in an active form SetActiveControl has already moved the focus.
  bool wasActive = active_;
  SetActiveControl(c);
  if (!wasActive) SetFocus();
}

void TCustomForm::SetFocus() {
  if (active_) return;
  if (!visible_ || !enabled_)
    throw EInvalidOperation("Ein deaktiviertes oder unsichtbares Fenster kann nicht den Fokus erhalten");
  SetWindowFocus();
}

// Called for a control that can no longer hold the focus; what it contains is covered too. When it
// is being removed, focusedControl_ moves to its parent, so the next CM_EXIT climb starts from a
// control that stays.
void TCustomForm::DefocusControl(TWinControl* c, bool removing) {
  if (removing && focusedControl_ && c->ContainsControl(focusedControl_)) focusedControl_ = c->Parent();
  if (activeControl_ && c->ContainsControl(activeControl_)) {
    // Cleared first, so SetWindowFocus chooses the form's window and not the departing control.
    activeControl_ = nullptr;
    if (active_ && !ComponentState().Contains(csDestroying) && handle_) SetWindowFocus();
  }
  if (Screen && Screen->activeControl_ && c->ContainsControl(Screen->activeControl_))
    Screen->activeControl_ = nullptr;
}

// Records control as focused and sends the messages between the old place and the new. False means
// that a handler moved the focus meanwhile, or that this control is already being focused.
bool TCustomForm::SetFocusedControl(TWinControl* control) {
  ++g_focusCount;
  // The form itself is never its own active control; focus on its window counts as none.
  activeControl_ = control != this ? control : nullptr;
  if (Screen) {
    Screen->activeControl_ = control;
    Screen->activeForm_ = this;
    Screen->ToFront(this);
  }
  // A handler may focus the same control again; the outer call is still at work and finishes the
  // job.
  if (control->controlState_.Contains(csFocusing)) return false;
  control->controlState_.Include(csFocusing);
  bool ok = false;
  // Runs once; break is the common way out to the clean-up of csFocusing below.
  do {
    if (Screen && Screen->focusedForm_ != this) {
      if (Screen->focusedForm_) {
        HWND h = Screen->focusedForm_->handle_;
        // Each record is changed before its message goes out, so a nested call sees the step as
        // done and does not send it twice.
        Screen->focusedForm_ = nullptr;
        if (h && !SendFocusMessage(h, CM_DEACTIVATE)) break;
      }
      Screen->focusedForm_ = this;
      if (!SendFocusMessage(handle_, CM_ACTIVATE)) break;
    }
    if (!focusedControl_) focusedControl_ = this;
    if (focusedControl_ != control) {
      bool aborted = false;
      // Leaves controls from the inside out until one contains the new control. From an edit on
      // panel A to an edit on panel B, the first edit and A get CM_EXIT, and the climb stops at
      // the form.
      while (focusedControl_ && !focusedControl_->ContainsControl(control)) {
        HWND h = focusedControl_->handle_;
        focusedControl_ = focusedControl_->Parent();
        if (h && !SendFocusMessage(h, CM_EXIT)) {
          aborted = true;
          break;
        }
      }
      if (aborted) break;
      // Enters from the outside in: in the same example first B, then its edit. The inner loop
      // climbs from the target to find the next step down.
      while (focusedControl_ != control) {
        TWinControl* c = control;
        while (c->Parent() != focusedControl_) c = c->Parent();
        focusedControl_ = c;
        if (!SendFocusMessage(c->Handle(), CM_ENTER)) {
          aborted = true;
          break;
        }
      }
      if (aborted) break;
      // Sent once the whole path is walked, and not when focusedControl_ already was this control.
      Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
    }
    ok = true;
  } while (false);
  control->controlState_.Exclude(csFocusing);
  if (ok && Screen && Screen->OnActiveControlChange) Screen->OnActiveControlChange(Screen);
  return ok;
}

// Gives the form's own events the first turn, then starts the climb at the focused control.
// wheelAsked_ marks that the form has been asked; without it the climb would ask again and count
// the same notch twice.
void TCustomForm::MouseWheelHandler(TMessage& m) {
  m.Result = 0;
  wheelAsked_ = true;
  try {
    if (DoMouseWheel(KeysToShiftState(GET_KEYSTATE_WPARAM(m.WParam)), GET_WHEEL_DELTA_WPARAM(m.WParam),
                     Point(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam))))
      m.Result = 1;
    else if (focusedControl_ && focusedControl_ != this)
      m.Result = focusedControl_->Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
  } catch (...) {
    wheelAsked_ = false;
    throw;
  }
  wheelAsked_ = false;
}

void TCustomForm::CMMouseWheel(TMessage& m) {
  // The form had its turn first; the climb from the focused control ends here.
  if (wheelAsked_)
    m.Result = 0;
  else
    TWinControl::CMMouseWheel(m);
}

void TCustomForm::SendCancelMode(TControl* sender) {
  // A form without activation has no drop-down to close, so nothing is sent.
  if (active_ && activeControl_) activeControl_->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(sender));
}

void TCustomForm::CMDialogKey(TMessage& m) {
  // GetKeyState is negative while a key is held, so >= 0 means Alt is up.
  if (GetKeyState(VK_MENU) >= 0) {
    switch (m.WParam) {
      case VK_TAB:
        if (GetKeyState(VK_CONTROL) >= 0) {
          // Tab goes forward and Shift+Tab back. With Ctrl held the key is left to the base class.
          SelectNext(activeControl_, GetKeyState(VK_SHIFT) >= 0, true);
          m.Result = 1;
          return;
        }
        break;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
        if (activeControl_ && activeControl_->Parent()) {
          // The arrows move among the controls of the active control's parent, right and down
          // going forward.
          activeControl_->Parent()->SelectNext(activeControl_, m.WParam == VK_RIGHT || m.WParam == VK_DOWN,
                                               false);
          m.Result = 1;
        }
        return;
    }
  }
  TWinControl::CMDialogKey(m);
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

// Asks OnCloseQuery, then lets OnClose choose what closing means; caHide is the default. For the
// main form every action but caNone ends the program.
void TCustomForm::Close() {
  if (formState_.Contains(fsModal)) {
    // Only sets the result: the loop in ShowModal sees it and asks the questions through
    // CloseModal.
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  if (Application && Application->MainForm() == this)
    Application->Terminate();
  else if (action == caHide)
    Hide();
  else if (action == caMinimize)
    SetWindowState(wsMinimized);
  else
    Release();
}

// Posted rather than done at once, so the handlers now running on the form can return before it is
// deleted.
void TCustomForm::Release() { PostMessageW(Handle(), CM_RELEASE, 0, 0); }

void TCustomForm::CloseModal() {
  // A refused CloseQuery is treated like an OnClose that answered caNone.
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  switch (action) {
    case caNone:
      // Puts the result back to none, which keeps the loop of ShowModal running.
      modalResult_ = mrNone;
      break;
    case caFree:
      // The message waits in the queue; the loop still reads its result from a living form.
      Release();
      break;
    default:
      break;
  }
}

// Shows the form and runs a message loop of its own until modalResult_ is set and CloseModal
// accepts it. Everything changed for the time being is undone by restore, also when something
// raises.
TModalResult TCustomForm::ShowModal() {
  if (visible_ || !enabled_ || formState_.Contains(fsModal) || formStyle_ == fsMDIChild)
    throw EInvalidOperation("Ein sichtbares Fenster kann nicht modal gemacht werden");
  // Ends a drag or an open drop-down elsewhere, which would otherwise keep receiving the mouse.
  if (GetCapture()) SendMessageW(GetCapture(), WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  formState_.Include(fsModal);
  HWND activeWindow = GetActiveWindow();
  if (Screen) {
    // A stack with its top in front: nested modal forms each give back the focused form they
    // found.
    Screen->saveFocusedList_.insert(Screen->saveFocusedList_.begin(), Screen->focusedForm_);
    Screen->focusedForm_ = this;
  }
  // The other windows of this thread stay disabled while the form is modal.
  std::vector<HWND> disabled;
  HWND self = Handle();
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM l) -> BOOL {
        auto* list = reinterpret_cast<std::vector<HWND>*>(l);
        // Windows that are already disabled are left out. They stay disabled afterwards, and a
        // nested modal form enables only what it disabled itself.
        if (IsWindowVisible(w) && IsWindowEnabled(w)) list->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&disabled));
  // Handle may already be visible to the enumeration; the modal form must not disable itself.
  disabled.erase(std::remove(disabled.begin(), disabled.end(), self), disabled.end());
  for (HWND w : disabled) EnableWindow(w, FALSE);
  if (Application) ++Application->modalLevel_;
  TModalResult result = mrNone;
  auto restore = [&]() {
    if (Application) --Application->modalLevel_;
    // Windows may have been destroyed during the loop. Enabling comes before SetActiveWindow, so
    // that the former window can take input again.
    for (HWND w : disabled)
      if (IsWindow(w)) EnableWindow(w, TRUE);
    if (Screen && !Screen->saveFocusedList_.empty()) {
      Screen->focusedForm_ = Screen->saveFocusedList_.front();
      Screen->saveFocusedList_.erase(Screen->saveFocusedList_.begin());
    }
    formState_.Exclude(fsModal);
    if (activeWindow && IsWindow(activeWindow)) SetActiveWindow(activeWindow);
  };
  try {
    Show();
    // Sent by hand because focusedForm_ was set to this form above, so SetFocusedControl sees no
    // change of form.
    SendMessageW(handle_, CM_ACTIVATE, 0, 0);
    // A result set while the form was being shown does not count.
    modalResult_ = mrNone;
    do {
      Application->HandleMessage();
      // The end of the program closes the form as cancelled without asking CloseQuery; each outer
      // modal loop ends the same way.
      if (Application->Terminated())
        modalResult_ = mrCancel;
      else if (modalResult_ != mrNone)
        CloseModal();
    } while (modalResult_ == mrNone);
    result = modalResult_;
    SendMessageW(handle_, CM_DEACTIVATE, 0, 0);
    Hide();
  } catch (...) {
    if (handle_) Hide();
    restore();
    throw;
  }
  restore();
  return result;
}

void TCustomForm::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_ACTIVATE:
      // A form losing activation ends the modes of its active control (drop-downs, balloons).
      if (LOWORD(m.WParam) == WA_INACTIVE) SendCancelMode(nullptr);
      // Comes after SendCancelMode, which does nothing once the form is inactive. The message is
      // not passed on, as the default handling would put the focus on the form's window instead of
      // its active control.
      SetActive(LOWORD(m.WParam) != WA_INACTIVE);
      return;
    case WM_CLOSE:
      // Not passed on either: the default handling would destroy the window whatever Close
      // decided.
      Close();
      return;
    case CM_ACTIVATE:
      formState_.Include(fsActivated);
      Activate();
      return;
    case CM_DEACTIVATE:
      Deactivate();
      return;
    case CM_RELEASE:
      // Nothing may touch the form after this; hence the immediate return.
      delete this;
      return;
    case WM_GETMINMAXINFO: {
      DefaultHandler(m);
      auto* mm = reinterpret_cast<MINMAXINFO*>(m.LParam);
      // A constraint of 0 means no limit and leaves the value filled in by the default handling.
      if (constraints_.MinWidth() > 0) mm->ptMinTrackSize.x = constraints_.MinWidth();
      if (constraints_.MinHeight() > 0) mm->ptMinTrackSize.y = constraints_.MinHeight();
      if (constraints_.MaxWidth() > 0) mm->ptMaxTrackSize.x = constraints_.MaxWidth();
      if (constraints_.MaxHeight() > 0) mm->ptMaxTrackSize.y = constraints_.MaxHeight();
      return;
    }
    case WM_COMMAND:
      // A command of the menu bar (no control, not an accelerator).
      if (m.LParam == 0 && HIWORD(m.WParam) == 0 && menu_ && menu_->DispatchCommand(LOWORD(m.WParam))) {
        m.Result = 0;
        return;
      }
      TWinControl::Dispatch(m);
      return;
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
      // Items of the menu bar are tried first; what the menu does not know belongs to an
      // owner-drawn control.
      if (menu_ && menu_->DispatchOwnerDraw(m)) return;
      TWinControl::Dispatch(m);
      return;
    case WM_SETTEXT:
      TWinControl::Dispatch(m);
      return;
    case WM_PAINT:
      // A form paints itself (Paint, OnPaint) as a custom control does.
      CustomPaint(m);
      return;
    default:
      TWinControl::Dispatch(m);
  }
}

// ---- Monitors ------------------------------------------------------------------------------------

TRect TMonitorProvider::DesktopWorkArea() {
  for (const auto& m : Enumerate())
    if (m.Primary) return m.WorkArea;
  return TRect{};
}

// Lists the monitors in the order Windows reports them. The callback cannot capture, so the list
// travels through its LPARAM.
std::vector<TMonitorData> TSystemMonitorProvider::Enumerate() {
  std::vector<TMonitorData> list;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR h, HDC, LPRECT, LPARAM l) -> BOOL {
        auto* out = reinterpret_cast<std::vector<TMonitorData>*>(l);
        MONITORINFOEXW mi{};
        mi.cbSize = sizeof(mi);
        TMonitorData d;
        d.Handle = h;
        // A monitor whose data cannot be read is still listed, with its handle alone.
        if (GetMonitorInfoW(h, &mi)) {
          d.Bounds = mi.rcMonitor;
          d.WorkArea = mi.rcWork;
          d.Primary = (mi.dwFlags & MONITORINFOF_PRIMARY) != 0;
          d.DeviceName = WideToAnsi(WideString(reinterpret_cast<const char16_t*>(mi.szDevice)));
        }
        out->push_back(d);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&list));
  return list;
}

// Asks Windows directly for the primary monitor's work area instead of going through the list.
TRect TSystemMonitorProvider::DesktopWorkArea() {
  TRect r{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

TScreen::TScreen(TComponent* AOwner)
    : TComponent(AOwner), provider_(std::make_unique<TSystemMonitorProvider>()) {}

// Only handles given to SetCursors are destroyed. Those in systemCursors_ are shared with the
// system and stay.
TScreen::~TScreen() {
  for (auto& c : cursors_)
    if (c.second) DestroyCursor(c.second);
}

void TScreen::AddForm(TCustomForm* f) { forms_.push_back(f); }

void TScreen::RemoveForm(TCustomForm* f) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), f), forms_.end());
  saveFocusedList_.erase(std::remove(saveFocusedList_.begin(), saveFocusedList_.end(), f),
                         saveFocusedList_.end());
  std::replace(saveFocusedList_.begin(), saveFocusedList_.end(), f, static_cast<TCustomForm*>(nullptr));
  if (activeForm_ == f) activeForm_ = nullptr;
  if (focusedForm_ == f) focusedForm_ = nullptr;
}

// Keeps the most recently focused form at the front. A form already there changes nothing and
// raises no event.
void TScreen::ToFront(TCustomForm* f) {
  auto it = std::find(forms_.begin(), forms_.end(), f);
  if (it == forms_.end() || it == forms_.begin()) return;
  forms_.erase(it);
  forms_.insert(forms_.begin(), f);
  if (OnActiveFormChange) OnActiveFormChange(this);
}

void TScreen::SetCursor(TCursor v) {
  if (v == cursor_) return;
  cursor_ = v;
  if (v == crDefault) {
    // Moving the cursor onto itself makes the window under it set its own cursor again.
    TPoint p = MouseCursorPos();
    SetCursorPos(p.x, p.y);
  } else {
    ::SetCursor(Cursors(v));
  }
}

HCURSOR TScreen::Cursors(int index) {
  // Cursors set by the program come first, so they can replace a standard look under the same id.
  for (auto& c : cursors_)
    if (c.first == index) return c.second;
  // The system's cursors are shared: each is loaded once.
  for (auto& c : systemCursors_)
    if (c.first == index) return c.second;
  HCURSOR h = SystemCursor(index);
  systemCursors_.emplace_back(index, h);
  return h;
}

HCURSOR TScreen::SystemCursor(int index) {
  static const struct {
    int id;
    LPCWSTR res;
  } kStd[] = {{crArrow, IDC_ARROW},          {crCross, IDC_CROSS},
              {crIBeam, IDC_IBEAM},          {crSizeNESW, IDC_SIZENESW},
              {crSizeNS, IDC_SIZENS},        {crSizeNWSE, IDC_SIZENWSE},
              {crSizeWE, IDC_SIZEWE},        {crUpArrow, IDC_UPARROW},
              {crHourGlass, IDC_WAIT},       {crNo, IDC_NO},
              {crAppStart, IDC_APPSTARTING}, {crHelp, IDC_HELP},
              {crHandPoint, IDC_HAND},       {crSizeAll, IDC_SIZEALL},
              {crSize, IDC_SIZEALL},         {crSQLWait, IDC_WAIT},
              {crDrag, IDC_ARROW},           {crNoDrop, IDC_NO},
              {crHSplit, IDC_SIZEWE},        {crVSplit, IDC_SIZENS},
              {crMultiDrag, IDC_ARROW}};
  // No handle means no pointer on the screen. An id missing from the table gets the arrow.
  if (index == crNone) return nullptr;
  for (const auto& s : kStd)
    if (s.id == index) return LoadCursorW(nullptr, s.res);
  return LoadCursorW(nullptr, IDC_ARROW);
}

int TScreen::Width() {
  TMonitor* primary = PrimaryMonitor();
  return primary ? primary->Width() : GetSystemMetrics(SM_CXSCREEN);
}

int TScreen::Height() {
  TMonitor* primary = PrimaryMonitor();
  return primary ? primary->Height() : GetSystemMetrics(SM_CYSCREEN);
}

// Takes over the handle: it is destroyed when replaced, when removed or with the screen.
void TScreen::SetCursors(int index, HCURSOR h) {
  for (auto it = cursors_.begin(); it != cursors_.end(); ++it) {
    if (it->first == index) {
      if (it->second) DestroyCursor(it->second);
      // No handle removes the entry: the id falls back to its default look.
      if (h)
        it->second = h;
      else
        cursors_.erase(it);
      return;
    }
  }
  if (h) cursors_.emplace_back(index, h);
}

// Spans all monitors. Left and top are negative when a monitor stands to the left of or above the
// primary one.
TRect TScreen::DesktopRect() {
  return Bounds(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

TRect TScreen::WorkAreaRect() { return provider_->DesktopWorkArea(); }

const std::vector<AnsiString>& TScreen::Fonts() {
  // Read once and then kept; fonts installed later do not appear.
  if (fonts_.empty()) {
    HDC dc = GetDC(nullptr);
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(
        dc, &lf,
        [](const LOGFONTW* f, const TEXTMETRICW*, DWORD, LPARAM l) -> int {
          auto* out = reinterpret_cast<std::vector<AnsiString>*>(l);
          // Names beginning with '@' are the variants for vertical writing of fonts listed anyway.
          if (f->lfFaceName[0] != L'@')
            out->push_back(WideToAnsi(WideString(reinterpret_cast<const char16_t*>(f->lfFaceName))));
          return 1;
        },
        reinterpret_cast<LPARAM>(&fonts_), 0);
    ReleaseDC(nullptr, dc);
    // A family is reported once per character set. std::unique drops only neighbours, so the list
    // is sorted first, by the same comparison without case.
    std::sort(fonts_.begin(), fonts_.end(),
              [](const AnsiString& a, const AnsiString& b) { return AnsiCompareText(a, b) < 0; });
    fonts_.erase(std::unique(fonts_.begin(), fonts_.end(),
                             [](const AnsiString& a, const AnsiString& b) { return AnsiSameText(a, b); }),
                 fonts_.end());
  }
  return fonts_;
}

void TScreen::RefreshMonitors() {
  // Monitor objects are reused by position, so pointers that callers hold stay valid
  // as long as that monitor exists.
  std::vector<TMonitorData> list = provider_->Enumerate();
  // Shrinking frees the monitors at the end, and their pointers with them; new places are null
  // until filled below.
  monitors_.resize(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    if (!monitors_[i]) monitors_[i] = std::make_unique<TMonitor>();
    monitors_[i]->data_ = list[i];
    monitors_[i]->num_ = static_cast<int>(i);
  }
  monitorsRead_ = true;
}

// Takes ownership of the provider; null brings back the system's. The list is read at once, so no
// answer comes from the former provider.
void TScreen::SetMonitorProvider(TMonitorProvider* p) {
  provider_.reset(p ? p : new TSystemMonitorProvider());
  RefreshMonitors();
}

int TScreen::MonitorCount() {
  // The list is read at first use; the other queries do the same.
  if (!monitorsRead_) RefreshMonitors();
  return static_cast<int>(monitors_.size());
}

TMonitor* TScreen::Monitors(int i) {
  if (!monitorsRead_) RefreshMonitors();
  if (i < 0 || i >= static_cast<int>(monitors_.size()))
    throw EListError("Listenindex überschreitet das Maximum (" + IntToStr(i) + ")");
  return monitors_[i].get();
}

TMonitor* TScreen::PrimaryMonitor() {
  if (!monitorsRead_) RefreshMonitors();
  for (auto& m : monitors_)
    if (m->Primary()) return m.get();
  // Without a primary monitor the first one stands in; null means there are none.
  return monitors_.empty() ? nullptr : monitors_[0].get();
}

namespace {
// Square of the distance from a point to the rectangle, 0 inside it. Right and bottom lie just
// outside: for a range from 0 to 100, x = 99 gives 0 and x = 103 gives 103 - 100 + 1 = 4, so 16.
// 64 bits hold the squares.
int64_t DistanceSq(const TRect& r, TPoint p) {
  int64_t dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
  int64_t dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
  return dx * dx + dy * dy;
}
}  // namespace

TMonitor* TScreen::MonitorFromPoint(TPoint p, TMonitorDefaultTo def) {
  if (!monitorsRead_) RefreshMonitors();
  for (auto& m : monitors_) {
    TRect b = m->BoundsRect();
    if (PtInRect(&b, p)) return m.get();
  }
  if (def == mdNull) return nullptr;
  if (def == mdPrimary) return PrimaryMonitor();
  TMonitor* best = nullptr;
  int64_t bestD = INT64_MAX;
  for (auto& m : monitors_) {
    int64_t d = DistanceSq(m->BoundsRect(), p);
    // Strictly smaller, so of two monitors equally near the first one wins.
    if (d < bestD) {
      bestD = d;
      best = m.get();
    }
  }
  return best;
}

// Chooses the monitor with the largest overlap. A window of 400 by 300 with 100 columns on the
// left monitor has 30000 pixels there and 90000 on the right, so the right one is returned.
TMonitor* TScreen::MonitorFromRect(const TRect& r, TMonitorDefaultTo def) {
  if (!monitorsRead_) RefreshMonitors();
  TMonitor* best = nullptr;
  int64_t bestArea = 0;
  for (auto& m : monitors_) {
    TRect b = m->BoundsRect(), i{};
    if (IntersectRect(&i, &b, &r)) {
      int64_t a = int64_t(RectWidth(i)) * RectHeight(i);
      if (a > bestArea) {
        bestArea = a;
        best = m.get();
      }
    }
  }
  if (best || def == mdNull) return best;
  if (def == mdPrimary) return PrimaryMonitor();
  // No overlap, which includes an empty rectangle: the centre decides by distance.
  return MonitorFromPoint(Point(r.left + RectWidth(r) / 2, r.top + RectHeight(r) / 2), mdNearest);
}

TMonitor* TScreen::MonitorFromWindow(HWND h, TMonitorDefaultTo def) {
  TRect r{};
  // Without a usable window there is no place to compare, so the primary monitor answers unless
  // the caller prefers null.
  if (!h || !GetWindowRect(h, &r)) return def == mdNull ? nullptr : PrimaryMonitor();
  // A window asking for its monitor refreshes the list, as monitors come and go.
  RefreshMonitors();
  return MonitorFromRect(r, def);
}

// ---- Application ---------------------------------------------------------------------------------

LRESULT CALLBACK TApplication::AppWndProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // Null for the messages sent during CreateWindowExW, since the pointer is stored afterwards;
  // these go to the default handling.
  auto* app = reinterpret_cast<TApplication*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  if (app && msg == WM_TIMER) {
    try {
      if (w == kHintShowTimer)
        app->DoHintTimer();
      else if (w == kHintHideTimer)
        app->CancelHint();
    } catch (...) {
      // An exception must not leave a window procedure, so it is reported here.
      app->HandleException(app);
    }
    return 0;
  }
  if (app && msg == WM_ACTIVATEAPP) {
    app->active_ = w != 0;
    // Through the queue, where the thread's message hooks see the switch of programs.
    PostMessageW(h, w ? CM_ACTIVATE : CM_DEACTIVATE, 0, 0);
  }
  return DefWindowProcW(h, msg, w, l);
}

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = AppWndProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TApplication";
  RegisterClassW(&wc);
  // Made without size and without WS_VISIBLE. It owns the forms that have no other owner and
  // receives the hint timers.
  handle_ = CreateWindowExW(0, L"TApplication", L"",
                            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                            GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (handle_) SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The title starts as the program's file name: "C:\Apps\Demo.exe" gives "Demo".
  AnsiString exe = ExeName();
  size_t slash = exe.find_last_of("\\/");
  title_ = slash == AnsiString::npos ? exe : exe.substr(slash + 1);
  size_t dot = title_.rfind('.');
  if (dot != AnsiString::npos) title_.resize(dot);
}

TApplication::~TApplication() {
  // Stops the timers while the window they run on still exists.
  CancelHint();
  delete hintWindow_;
  hintWindow_ = nullptr;
  // Forms owned by the application go before its window.
  Destroying();
  DestroyComponents();
  if (handle_) DestroyWindow(handle_);
}

AnsiString TApplication::ExeName() const {
  std::u16string w(MAX_PATH, u'\0');
  DWORD n = GetModuleFileNameW(nullptr, reinterpret_cast<LPWSTR>(w.data()), MAX_PATH);
  w.resize(n);
  return WideToAnsi(w);
}

void TApplication::SetTitle(const AnsiString& v) {
  title_ = v;
  WideString w = AnsiToWide(v);
  if (handle_) SetWindowTextW(handle_, reinterpret_cast<LPCWSTR>(w.c_str()));
}

// Turning hints on needs nothing more: Idle picks up the control under the mouse.
void TApplication::SetShowHint(bool v) {
  showHint_ = v;
  if (v) return;
  // The window goes too: the next one is made with the HintWindowClass of then.
  CancelHint();
  delete hintWindow_;
  hintWindow_ = nullptr;
  hintControl_ = nullptr;
}

// Offers a key to our controls before it is translated. True means the control answered with
// something other than 0 and has used it up.
bool TApplication::IsKeyMsg(MSG& msg) {
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
  // While the mouse is captured, keys go to the capturing window, provided it is one of our
  // controls.
  HWND wnd = GetCapture();
  if (!wnd) {
    wnd = msg.hwnd;
    // The nearest of our controls; other windows do not know the reflected messages.
    while (wnd && !TWinControl::FromHandle(wnd)) wnd = GetParent(wnd);
    if (!wnd) wnd = msg.hwnd;
    return SendMessageW(wnd, CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
  }
  if (TWinControl::FromHandle(wnd))
    return SendMessageW(wnd, CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
  return false;
}

// Takes at most one message off the queue and returns false only when there was none. The message
// passes OnMessage, the control's own keys and the dialog, and is dispatched if nobody took it.
bool TApplication::ProcessMessage(MSG& msg) {
  CompletePendingCreation();
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    terminated_ = true;
    return true;
  }
  bool handled = false;
  if (OnMessage) {
    try {
      OnMessage(msg, handled);
    } catch (...) {
      HandleException(this);
      // A message whose handler raised counts as handled, so it is not acted on halfway twice.
      handled = true;
    }
  }
  if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN || msg.message == WM_LBUTTONDOWN ||
       msg.message == WM_RBUTTONDOWN || msg.message == WM_MBUTTONDOWN) &&
      hintActive_)
    CancelHint();
  // Stops at the first taker. A key used up here is not translated either, so no WM_CHAR follows
  // it.
  if (!handled && !IsKeyMsg(msg) && !(dialogHandle_ && IsDialogMessageW(dialogHandle_, &msg))) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

// Empties the queue and returns; it neither waits nor calls Idle.
void TApplication::ProcessMessages() {
  MSG msg;
  while (ProcessMessage(msg)) {
  }
}

void TApplication::Idle(const MSG&) {
  // Hints follow the control under the mouse, and the part of it (a grid's cell) that its
  // last CM_HINTSHOW answered for. Any control with ShowHint is asked when the pause is over:
  // its text may come from CM_HINTSHOW alone.
  if (showHint_) {
    const TPoint cursor = MouseCursorPos();
    TControl* c = FindDragTarget(cursor, true);
    // The same control, but the mouse is outside the rectangle of the last answer. An empty
    // rectangle means that no answer has come yet.
    const bool leftPart =
        c == hintControl_ && !IsRectEmpty(&hintCursorRect_) && !PtInRect(&hintCursorRect_, cursor);
    if (c != hintControl_ || leftPart) {
      // Read before CancelHint, which clears it: moving on from a visible hint uses the short
      // pause.
      const bool wasShown = hintActive_;
      CancelHint();
      hintControl_ = c;
      hintCursorRect_ = TRect{};
      const int pause = wasShown ? hintShortPause_ : hintPause_;
      if (c && c->ShowHint() && handle_)
        hintTimer_ = SetTimer(handle_, kHintShowTimer, static_cast<UINT>(pause), nullptr);
    }
  }
  // OnIdle keeps the loop turning by setting this to false. Otherwise the thread sleeps until the
  // next message arrives.
  bool done = true;
  if (OnIdle) {
    try {
      OnIdle(this, done);
    } catch (...) {
      HandleException(this);
    }
  }
  if (done) WaitMessage();
}

void TApplication::HandleMessage() {
  MSG msg;
  if (!ProcessMessage(msg)) Idle(msg);
}

void TApplication::Run() {
  if (mainForm_) mainForm_->Show();
  do {
    try {
      // Errors of a single message are reported and the loop goes on.
      HandleMessage();
    } catch (...) {
      HandleException(this);
    }
  } while (!terminated_);
}

// Only posts the request; Terminated turns true when ProcessMessage takes WM_QUIT off the queue.
void TApplication::Terminate() { PostQuitMessage(0); }

// Call it from within a catch block: it takes up the exception being handled and returns at once
// if there is none. The catch clauses go from special to general, because EAbort and
// std::bad_alloc must be caught before std::exception.
void TApplication::HandleException(TObject* sender) {
  std::exception_ptr p = std::current_exception();
  if (!p) return;
  try {
    std::rethrow_exception(p);
  } catch (const EAbort&) {
    // Silent by design.
  } catch (const std::bad_alloc& out) {
    // Wrapped so that OnException and the message box get the readable text instead of the
    // library's.
    Exception e(ExceptionText(out));
    if (OnException)
      OnException(sender, e);
    else
      ShowException(e);
  } catch (const std::exception& e) {
    if (OnException)
      OnException(sender, e);
    else
      ShowException(e);
  } catch (...) {
    Exception e("Unbekannter Fehler");
    if (OnException)
      OnException(sender, e);
    else
      ShowException(e);
  }
}

void TApplication::ShowException(const std::exception& e) {
  AnsiString msg = e.what();
  // Adds a full stop after a character that sorts above it, such as a letter or digit: "Datei
  // fehlt" becomes "Datei fehlt.".
  if (!msg.empty() && msg.back() > '.') msg += '.';
  if (ShowErrorProc)
    ShowErrorProc(title_, msg);
  else
    MessageBoxAnsi(nullptr, msg, title_, MB_OK | MB_ICONSTOP);
}

// Hides the window but keeps it for the next hint. hintControl_ stays as well, so a hint dismissed
// by a key or click does not return while the mouse rests in the same part.
void TApplication::CancelHint() {
  if (handle_) {
    KillTimer(handle_, kHintShowTimer);
    KillTimer(handle_, kHintHideTimer);
  }
  hintTimer_ = 0;
  if (hintWindow_ && hintWindow_->HandleAllocated()) ShowWindow(hintWindow_->Handle(), SW_HIDE);
  hintActive_ = false;
}

void TApplication::DoHintTimer() {
  // System timers repeat, and the pause is to end only once.
  KillTimer(handle_, kHintShowTimer);
  // Only a control still under the mouse is asked (one freed meanwhile is not).
  const TPoint cursor = MouseCursorPos();
  if (hintControl_ && FindDragTarget(cursor, true) == hintControl_) ActivateHint(hintControl_, cursor);
}

// Collects the defaults in info, lets the control change or refuse them through CM_HINTSHOW and
// then OnShowHint, and shows the result.
void TApplication::ActivateHint(TControl* control, TPoint cursorPos) {
  THintInfo info;
  info.HintControl = control;
  info.CursorPos = control->ScreenToClient(cursorPos);
  // Below the pointer: with a cursor height of 32 the hint starts 32 / 2 + 4 = 20 pixels lower
  // than the mouse.
  info.HintPos = Point(cursorPos.x, cursorPos.y + GetSystemMetrics(SM_CYCURSOR) / 2 + 4);
  info.HintMaxWidth = Screen ? Screen->Width() : 640;
  info.HintColor = hintColor_;
  info.CursorRect = control->ClientRect();
  info.HideTimeout = hintHidePause_;
  info.HintStr = GetShortHint(control->Hint());
  bool canShow = control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
  if (canShow && OnShowHint) OnShowHint(info.HintStr, canShow, info);
  // Answered for this part of the control: the next part asks again.
  const TPoint topLeft = control->ClientToScreen(Point(info.CursorRect.left, info.CursorRect.top));
  const TPoint bottomRight = control->ClientToScreen(Point(info.CursorRect.right, info.CursorRect.bottom));
  // Kept in screen coordinates for Idle, and also when no hint is shown, so a refusal holds until
  // the mouse leaves this part.
  hintCursorRect_ = TRect{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  if (!canShow || info.HintStr.empty()) return;
  if (!hintWindow_) {
    hintWindow_ = HintWindowClass ? HintWindowClass(nullptr) : nullptr;
    // Covers a missing factory as well as one that returned nothing.
    if (!hintWindow_) hintWindow_ = new THintWindow(nullptr);
  }
  hintWindow_->SetColor(info.HintColor);
  TRect r = hintWindow_->CalcHintRect(info.HintMaxWidth, info.HintStr);
  OffsetRect(&r, info.HintPos.x, info.HintPos.y);
  hintWindow_->ActivateHint(r, info.HintStr);
  hintActive_ = true;
  // A timeout of 0 leaves the hint up until something cancels it.
  if (info.HideTimeout > 0) SetTimer(handle_, kHintHideTimer, static_cast<UINT>(info.HideTimeout), nullptr);
}

// ---- Hint window ---------------------------------------------------------------------------------

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  visible_ = false;
  parentColor_ = false;
  parentFont_ = false;
  SetColor(clInfoBk);
  font_.SetColor(clInfoText);
}

void THintWindow::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  p.Style = WS_POPUP | WS_BORDER;
  p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  p.WndParent = Application ? Application->Handle() : nullptr;
  p.WindowClass.style = CS_SAVEBITS;
}

// Measures the text wrapped to maxWidth and returns a rectangle at the origin, which the caller
// moves into place. A text of 100 by 13 gives 106 by 15; the extra must fit the margins in Paint.
TRect THintWindow::CalcHintRect(int maxWidth, const AnsiString& hint) {
  TRect r = Rect(0, 0, maxWidth, 0);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font_.Handle());
  DrawTextAnsi(dc, hint, r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  // The old font goes back first: the screen's context is shared and must not be released with
  // ours selected.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  r.right += 6;
  r.bottom += 2;
  return r;
}

void THintWindow::ActivateHint(TRect r, const AnsiString& hint) {
  SetText(hint);
  HWND h = Handle();
  SetBounds(r.left, r.top, RectWidth(r), RectHeight(r));
  // Shown without activation, so the form below keeps the focus and its active control.
  SetWindowPos(h, HWND_TOPMOST, r.left, r.top, RectWidth(r), RectHeight(r), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  Invalidate();
}

void THintWindow::Paint() {
  TRect r = ClientRect();
  // Margins of 2 at the sides and 1 above and below, matched by the extra in CalcHintRect.
  InflateRect(&r, -2, -1);
  Canvas()->Brush()->SetStyle(bsClear);
  Canvas()->Font()->Assign(font_);
  Canvas()->DrawText(GetText(), r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

void THintWindow::Dispatch(TMessage& m) {
  if (m.Msg == WM_NCHITTEST) {
    // Lets the mouse through to the window below, so the hint does not become the control under
    // the mouse and cancel itself.
    m.Result = HTTRANSPARENT;
    return;
  }
  TCustomControl::Dispatch(m);
}

namespace forms {
// May be called again: existing objects are kept. Screen comes first, as forms enter themselves
// there when made.
void Initialize() {
  InitCommonControls();
  // Hidden utility windows (timers, pipe clients) report what their handlers raise to the
  // application, as every window of a control does.
  UtilWindowExceptionHook = [](const std::exception*) {
    if (Application) Application->HandleException(nullptr);
  };
  if (!Screen) Screen = new TScreen(nullptr);
  if (!Application) Application = new TApplication(nullptr);
  CursorHandleOf = [](TCursor c) { return Screen ? Screen->Cursors(c) : LoadCursorW(nullptr, IDC_ARROW); };
}
void Finalize() {
  // The hooks go first, since they reach into the two objects deleted next.
  UtilWindowExceptionHook = nullptr;
  CursorHandleOf = nullptr;
  // Frees the forms it owns, whose destructors still need Screen.
  delete Application;
  Application = nullptr;
  delete Screen;
  Screen = nullptr;
}
}  // namespace forms
