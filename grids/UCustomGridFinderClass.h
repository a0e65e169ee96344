// Base of the pop-up finders that the data-aware grid opens by class name during its typed
// search. The grid fills the fields below, shows the finder modally and reads the result
// fields after it closed. The base has no layout of its own: descendants registered with
// the class registry bring controls and logic.
//
// While a finder exists, a mouse hook of the thread closes it when the user presses on the
// frame or caption of another window of the program (the other windows are disabled while
// the finder is modal, so every press on them arrives as a non-client one).
#pragma once

#include <memory>

#include "platform/vcl/Forms.h"
#include "platform/win/MouseHook.h"

class TFCustomGridFinder : public TForm {
 public:
  explicit TFCustomGridFinder(TComponent* AOwner);
  ~TFCustomGridFinder() override;
  AnsiString ClassName() const override { return "TFCustomGridFinder"; }

  // The form's handlers (OnCreate, OnDestroy, OnShow, OnKeyDown, OnCloseQuery), for
  // descendants to extend.
  virtual void FormCreate(TObject* Sender);
  virtual void FormDestroy(TObject* Sender);
  virtual void FormShow(TObject* Sender);
  virtual void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  virtual void FormCloseQuery(TObject* Sender, bool& CanClose);

  // The result key, which is cleared.
  char TakeResultKey();

  TRect WorkArea{};                 // the desktop work area when the form was made
  TStringList* KeyLines = nullptr;  // KeyText's lines, filled when the form shows
  // In: the character typed in the grid (0 for a blank). Out: the key that closed the
  // finder; Esc when it was not closed with mrOk.
  char ResultKey = 0;
  AnsiString FieldName;    // the grid's selected field
  TPoint Position{};       // screen point of the grid's current cell (top-left)
  AnsiString KeyText;      // the key lines as one text
  AnsiString ShowText;     // the show lines as one text, without the finder's class name
  AnsiString ResultText;   // the value the user chose
  AnsiString CaptionText;  // the caption the grid hands on with the result

 private:
  void RemoveMouseHook();
  std::unique_ptr<TThreadMouseHook> mouseHook_;
};

// The finder the mouse hook closes; nullptr when none is open or it was closed by a press.
TFCustomGridFinder* OpenGridFinder();
// The finder's mouse hook: a left or right press on the frame or caption of a window that is
// not the open finder (nor one of its child or owned windows), outside a size box and scroll
// bars, posts WM_CLOSE to the finder, forgets it and is swallowed. Everything else passes.
bool FinderMouseHookProc(const TMouseHookMessage& Message);
// Makes Wnd the foreground window, also when another program is in the foreground (its
// thread's input is attached for the step and always detached again).
bool BringFinderToFront(HWND Wnd);
// A finder of the registered class ClassName, made without owner (its OnCreate has run);
// nullptr when no such class is registered, it does not derive from TFCustomGridFinder or
// cannot be made by name.
TFCustomGridFinder* CreateGridFinder(const AnsiString& ClassName);

namespace UCustomGridFinderClass {
// TFCustomGridFinder in the class registry.
void Initialize();
void Finalize();
}  // namespace UCustomGridFinderClass
