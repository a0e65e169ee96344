// Forms, the application object, the screen with its monitors.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/Controls.h"

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSmallSet<TBorderIcon>;
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormStateItem { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = TSmallSet<TFormStateItem>;

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL, mrAbort = IDABORT, mrRetry = IDRETRY,
                       mrIgnore = IDIGNORE, mrYes = IDYES, mrNo = IDNO, mrAll = mrNo + 1,
                       mrNoToAll = mrAll + 1, mrYesToAll = mrNoToAll + 1;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TMonitor;
class TMainMenu;

class TCustomForm : public TWinControl {
 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;
  AnsiString ClassName() const override { return "TCustomForm"; }

  // Runs OnCreate once, when the object is whole: at once from the factories below;
  // for a form made by its constructor when it is first shown, when the message loop
  // runs next, or at the latest before it is freed.
  void AfterConstruction() override;
  // Runs OnDestroy while the object is still whole (delete calls it before any
  // destructor), then the removal notices.
  void BeforeDestruction() override;

  // A form given a parent becomes a child window of it (and a pop-up again without one):
  // a window made before is made anew in its new kind.
  void SetParent(TWinControl* AParent) override;
  void Show();
  void Hide() { SetVisible(false); }
  void Close();
  void Release();
  virtual TModalResult ShowModal();
  virtual bool CloseQuery();
  void SetVisible(bool v) override;

  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult v) { modalResult_ = v; }
  TWinControl* ActiveControl() const { return activeControl_; }
  void SetActiveControl(TWinControl* c);
  bool Active() const { return active_; }
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool v) { keyPreview_ = v; }
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle v);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons v);
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle v);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition v) { position_ = v; }
  TWindowState WindowState() const;
  void SetWindowState(TWindowState v);
  TFormState FormState() const { return formState_; }
  TMonitor* Monitor();
  int PixelsPerInch() const { return pixelsPerInch_; }
  int HelpContext() const { return helpContext_; }
  void SetHelpContext(int v) { helpContext_ = v; }
  // The form's menu bar; its commands and owner-drawn items reach it through the form.
  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* v);

  void FocusControl(TWinControl* c);
  bool SetFocusedControl(TWinControl* c);
  void DefocusControl(TWinControl* c, bool removing);
  void SetFocus() override;
  void SendCancelMode(TControl* Sender);
  // The form's own wheel events first, then the focused control and its parents.
  void MouseWheelHandler(TMessage& Message) override;
  bool DoKeyDown(TMessage& m) { return TWinControl::DoKeyDown(m); }
  bool DoKeyUp(TMessage& m) { return TWinControl::DoKeyUp(m); }
  bool DoKeyPress(TMessage& m) { return TWinControl::DoKeyPress(m); }

  std::function<void(TObject*)> OnCreate, OnDestroy, OnShow, OnHide, OnActivate, OnDeactivate, OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  void Dispatch(TMessage& Message) override;

 protected:
  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& Action);
  virtual void Activate();
  virtual void Deactivate();
  virtual void Paint();
  void CreateParams(TCreateParams& Params) override;
  // The owner window of the look's behaviours (see PopupParentFor).
  void ChooseOwnerWindow(TCreateParams& Params);
  void CreateWnd() override;
  void DestroyWindowHandle() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void PaintWindow(HDC DC) override;
  void CMShowingChanged(TMessage& m) override;
  void CMDialogKey(TMessage& m) override;
  void CMMouseWheel(TMessage& m) override;
  void SetActive(bool v);
  void SetWindowFocus();
  void CloseModal();

  TWinControl* activeControl_ = nullptr;
  TWinControl* focusedControl_ = nullptr;
  TModalResult modalResult_ = mrNone;
  bool active_ = false, keyPreview_ = false, created_ = false, destroyed_ = false, wheelAsked_ = false;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_{biSystemMenu, biMinimize, biMaximize};
  TFormStyle formStyle_ = fsNormal;
  TPosition position_ = poDesigned;
  TWindowState windowState_ = wsNormal;
  TFormState formState_;
  int pixelsPerInch_;
  int helpContext_ = 0;
  TMainMenu* menu_ = nullptr;
  std::unique_ptr<TControlCanvas> canvas_;

 public:
  TCanvas* Canvas() { return canvas_.get(); }
};

class TForm : public TCustomForm {
 public:
  using TCustomForm::TCustomForm;
  AnsiString ClassName() const override { return "TForm"; }
};

// A form created and made whole (OnCreate run), as the platform's constructor does.
template <typename F, typename... Args>
F* NewForm(Args&&... args) {
  F* f = new F(std::forward<Args>(args)...);
  f->AfterConstruction();
  return f;
}

TCustomForm* GetParentForm(TControl* Control);
TCustomForm* ValidParentForm(TControl* Control);

// ---- Scroll box ----------------------------------------------------------------------------------
// A container whose children may reach beyond its client area: the scroll bars appear as
// soon as they do, and scrolling moves the children.
class TScrollBox : public TWinControl {
 public:
  explicit TScrollBox(TComponent* AOwner);
  AnsiString ClassName() const override { return "TScrollBox"; }
  // bsSingle (a client edge, the default) or bsNone.
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle v);
  // How far the content is scrolled, in pixels.
  TPoint ScrollPos() const { return pos_; }
  // Scrolls the content to X, Y (kept inside the content's extent).
  void ScrollTo(int X, int Y);
  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  bool ThemedBorder() const override { return true; }

 private:
  // The children's extent measured from the content's origin.
  TPoint ContentExtent() const;
  void UpdateScrollBars();
  void Scroll(int Bar, int Code);
  TFormBorderStyle borderStyle_ = bsSingle;
  TPoint pos_{0, 0};
  bool scrolling_ = false;
};

// ---- Owner windows of dialogs ------------------------------------------------------------------
// With the look's behaviours on (controls::SetLookBehaviours), a TForm that is sizeable or a
// dialog and is made while the main form shows gets an owner window: a form owned by the
// application keeps the application's window; one without parent owned by a windowed control
// takes that control's window, else the window of PopupParentFor. So it stays above the form
// that opened it.

// What the choice of the owner window sees of one form of the screen.
struct TPopupCandidate {
  bool Self = false;  // the form that is being made
  bool Modal = false;
  TFormBorderStyle BorderStyle = bsSizeable;
  bool Visible = false;
  bool Minimized = false;
};
// Among Forms in the screen's order: the first modal form that is not the form itself, is
// sizeable or a dialog, visible and not minimised; when none is modal the first such form;
// -1 when there is none.
int PopupParentIndex(const std::vector<TPopupCandidate>& Forms);
// The screen's form that PopupParentIndex chooses for Form; nullptr when none.
TCustomForm* PopupParentFor(TCustomForm* Form);

// ---- Monitors ----------------------------------------------------------------------------------

struct TMonitorData {
  HMONITOR Handle = nullptr;
  TRect Bounds{};
  TRect WorkArea{};
  bool Primary = false;
  AnsiString DeviceName;  // "\\.\DISPLAY1" for the system's monitors
};

// Where the screen learns its monitors; replaced in tests by fixed fake monitors.
class TMonitorProvider {
 public:
  virtual ~TMonitorProvider() = default;
  virtual std::vector<TMonitorData> Enumerate() = 0;
  // The desktop work area (SPI_GETWORKAREA): the primary monitor's.
  virtual TRect DesktopWorkArea();
};

class TSystemMonitorProvider : public TMonitorProvider {
 public:
  std::vector<TMonitorData> Enumerate() override;
  TRect DesktopWorkArea() override;
};

class TMonitor : public TObject {
 public:
  AnsiString ClassName() const override { return "TMonitor"; }
  HMONITOR Handle() const { return data_.Handle; }
  int MonitorNum() const { return num_; }
  int Left() const { return data_.Bounds.left; }
  int Top() const { return data_.Bounds.top; }
  int Width() const { return RectWidth(data_.Bounds); }
  int Height() const { return RectHeight(data_.Bounds); }
  TRect BoundsRect() const { return data_.Bounds; }
  TRect WorkareaRect() const { return data_.WorkArea; }
  bool Primary() const { return data_.Primary; }
  const AnsiString& DeviceName() const { return data_.DeviceName; }

 private:
  friend class TScreen;
  TMonitorData data_;
  int num_ = 0;
};

enum TMonitorDefaultTo { mdNearest, mdNull, mdPrimary };

class TScreen : public TComponent {
 public:
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;
  AnsiString ClassName() const override { return "TScreen"; }

  int FormCount() const { return static_cast<int>(forms_.size()); }
  TCustomForm* Forms(int i) const { return forms_.at(i); }
  TCustomForm* ActiveForm() const { return activeForm_; }
  TCustomForm* ActiveCustomForm() const { return activeForm_; }
  TWinControl* ActiveControl() const { return activeControl_; }
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor v);
  HCURSOR Cursors(int Index);
  // Enters Handle under Index (any id, negative too); a replaced cursor is destroyed and
  // no handle removes the entry.
  void SetCursors(int Index, HCURSOR Handle);
  int PixelsPerInch() const { return graphics::ScreenPixelsPerInch(); }
  // The primary monitor's size, from the monitor provider (fake monitors in tests).
  int Width();
  int Height();
  TRect DesktopRect();
  TRect WorkAreaRect();
  // Installed font names, sorted.
  const std::vector<AnsiString>& Fonts();

  int MonitorCount();
  TMonitor* Monitors(int Index);
  TMonitor* PrimaryMonitor();
  TMonitor* MonitorFromPoint(TPoint Point, TMonitorDefaultTo Default = mdNearest);
  TMonitor* MonitorFromRect(const TRect& Rect, TMonitorDefaultTo Default = mdNearest);
  TMonitor* MonitorFromWindow(HWND Handle, TMonitorDefaultTo Default = mdNearest);
  // Reads the monitor list again from the provider.
  void RefreshMonitors();
  // Takes ownership; nullptr returns to the system's monitors.
  void SetMonitorProvider(TMonitorProvider* Provider);
  TMonitorProvider* MonitorProvider() { return provider_.get(); }

  std::function<void(TObject*)> OnActiveFormChange, OnActiveControlChange;

 private:
  friend class TCustomForm;
  void AddForm(TCustomForm* f);
  void RemoveForm(TCustomForm* f);
  void ToFront(TCustomForm* f);
  std::vector<TCustomForm*> forms_;
  TCustomForm* activeForm_ = nullptr;
  TCustomForm* focusedForm_ = nullptr;
  TWinControl* activeControl_ = nullptr;
  std::vector<TCustomForm*> saveFocusedList_;
  TCursor cursor_ = crDefault;
  std::vector<std::pair<int, HCURSOR>> cursors_;
  // The system's cursors for the ids without one of cursors_, loaded on first use.
  std::vector<std::pair<int, HCURSOR>> systemCursors_;
  static HCURSOR SystemCursor(int Index);
  std::vector<AnsiString> fonts_;
  std::unique_ptr<TMonitorProvider> provider_;
  std::vector<std::unique_ptr<TMonitor>> monitors_;
  bool monitorsRead_ = false;
};

// ---- Application ---------------------------------------------------------------------------------

class THintWindow;

// What CM_HINTSHOW hands the control and OnShowHint may change.
struct THintInfo {
  TControl* HintControl = nullptr;
  TPoint HintPos{};
  int HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  TRect CursorRect{};
  TPoint CursorPos{};
  int HideTimeout = 0;
  AnsiString HintStr;
};
// The text before "|" of a hint.
AnsiString GetShortHint(const AnsiString& Hint);
AnsiString GetLongHint(const AnsiString& Hint);

class TApplication : public TComponent {
 public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;
  AnsiString ClassName() const override { return "TApplication"; }

  void Initialize() {}
  template <typename F>
  void CreateForm(F*& Reference) {
    F* f = new F(this);
    Reference = f;
    f->AfterConstruction();
    if (!mainForm_) SetMainForm(f);
  }
  void Run();
  void ProcessMessages();
  void HandleMessage();
  bool ProcessMessage(MSG& Msg);
  bool IsKeyMsg(MSG& Msg);
  // Inside a catch block: hands the current exception to OnException or shows it.
  void HandleException(TObject* Sender);
  void ShowException(const std::exception& E);
  void Terminate();
  bool Terminated() const { return terminated_; }
  void ResetTerminated() { terminated_ = false; }

  HWND Handle() const { return handle_; }
  const AnsiString& Title() const { return title_; }
  void SetTitle(const AnsiString& v);
  TCustomForm* MainForm() const { return mainForm_; }
  void SetMainForm(TCustomForm* f) { mainForm_ = f; }
  AnsiString ExeName() const;
  bool Active() const { return active_; }
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool v);
  int HintPause() const { return hintPause_; }
  void SetHintPause(int v) { hintPause_ = v; }
  // The pause before the next hint while one is shown (moving from control to control).
  int HintShortPause() const { return hintShortPause_; }
  void SetHintShortPause(int v) { hintShortPause_ = v; }
  int HintHidePause() const { return hintHidePause_; }
  void SetHintHidePause(int v) { hintHidePause_ = v; }
  TColor HintColor() const { return hintColor_; }
  void SetHintColor(TColor v) { hintColor_ = v; }
  int ModalLevel() const { return modalLevel_; }
  HWND DialogHandle() const { return dialogHandle_; }
  void SetDialogHandle(HWND v) { dialogHandle_ = v; }
  void CancelHint();
  // The window the hint is shown in while one is up (nullptr otherwise).
  THintWindow* HintWindow() const { return hintWindow_; }

  std::function<void(TObject* Sender, const std::exception& E)> OnException;
  std::function<void(TObject* Sender, bool& Done)> OnIdle;
  std::function<void(AnsiString& HintStr, bool& CanShow, THintInfo& HintInfo)> OnShowHint;
  std::function<void(MSG& Msg, bool& Handled)> OnMessage;

 private:
  friend class TCustomForm;
  void Idle(const MSG& msg);
  void DoHintTimer();
  void ActivateHint(TControl* control, TPoint cursorPos);
  static LRESULT CALLBACK AppWndProc(HWND, UINT, WPARAM, LPARAM);
  HWND handle_ = nullptr;
  AnsiString title_;
  TCustomForm* mainForm_ = nullptr;
  bool terminated_ = false, active_ = true, showHint_ = true, hintActive_ = false;
  int hintPause_ = 500, hintShortPause_ = 50, hintHidePause_ = 2500, modalLevel_ = 0;
  TColor hintColor_ = clInfoBk;
  HWND dialogHandle_ = nullptr;
  TControl* hintControl_ = nullptr;
  // Screen area of the shown hint (CM_HINTSHOW's CursorRect): leaving it asks again.
  TRect hintCursorRect_{};
  THintWindow* hintWindow_ = nullptr;
  UINT_PTR hintTimer_ = 0;
};

// The tool-tip window of the application's hints.
class THintWindow : public TCustomControl {
 public:
  explicit THintWindow(TComponent* AOwner);
  AnsiString ClassName() const override { return "THintWindow"; }
  virtual TRect CalcHintRect(int MaxWidth, const AnsiString& Hint);
  virtual void ActivateHint(TRect Rect, const AnsiString& Hint);
  void ReleaseHandle() { DestroyHandle(); }

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void Dispatch(TMessage& m) override;
};

// Makes the application's hint window; replace it for hints of another look. The next hint
// window is made with it after ShowHint goes off and on again (or before the first hint).
using THintWindowClass = std::function<THintWindow*(TComponent* Owner)>;
extern THintWindowClass HintWindowClass;

extern TApplication* Application;
extern TScreen* Screen;

// Replaceable in tests: the plain message display and the beep.
extern std::function<void(const AnsiString& Msg)> ShowMessageProc;
extern std::function<void(UINT Type)> MessageBeepProc;
// The error display of HandleException until the system's message box replaces it.
extern std::function<void(const AnsiString& Title, const AnsiString& Msg)> ShowErrorProc;
void ShowMessage(const AnsiString& Msg);
// What the user is told of an error: its message, or "Zu wenig Arbeitsspeicher" where memory
// ran out (the runtime's own text says nothing to a user).
AnsiString ExceptionText(const std::exception& E);
// The platform's MessageBeep through MessageBeepProc (the name itself is the API's).
void DoMessageBeep(UINT Type);

namespace forms {
// Makes Application and Screen; the graphics and controls units must be up first.
void Initialize();
void Finalize();
}  // namespace forms
