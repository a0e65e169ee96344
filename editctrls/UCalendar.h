// The month calendar the date edit drops down: a month grid from Monday with a column of
// ISO week numbers, buttons for the previous and next month and year, a confirm button that
// picks today and a cancel button. It never closes itself: a clicked day, confirm or cancel
// is reported through OnCloseUp and the date edit closes it. The arithmetic is
// UCalendarModel's; this unit paints, clicks and repeats.
#pragma once

#include <memory>

#include "editctrls/UCalendarModel.h"
#include "editctrls/UEditButtons.h"
#include "editctrls/UPopupWindows.h"
#include "platform/vcl/ExtCtrls.h"

// The platform's string entry of the confirm button's caption, filled with today's date.
constexpr int SCalendarConfirm = 59999;

enum TCalendarButton { cbNextYear, cbPrevYear, cbNextMonth, cbPrevMonth, cbConfirm, cbCancel };

class TDCCustomCalendar : public TDCPopupWindow {
 public:
  explicit TDCCustomCalendar(TComponent* AOwner);
  ~TDCCustomCalendar() override;
  AnsiString ClassName() const override { return "TDCCustomCalendar"; }

  // ---- Properties
  TDateTime Date() const { return date_; }
  void SetDate(TDateTime Value);
  TColor BrushColor() const { return brushColor_; }
  void SetBrushColor(TColor Value) { brushColor_ = Value; }  // the next paint shows it
  TCloseUpEvent OnCloseUp;

  // 100 no decision yet, 1 accept, 0 cancel.
  Byte CloseResult() const { return closeResult_; }
  TCalendarCell SelectedCell() const { return selectedCell_; }
  TCalendarCell HotCell() const { return hotCell_; }
  int FirstColumn() const { return month_.FirstColumn; }
  bool MouseHeld() const { return mouseDown_; }
  bool Repeating() const { return repeating_; }
  TTimer* RepeatTimer() const { return repeatTimer_.get(); }
  int Margin() const { return layout_.Margin; }
  int HeaderHeight() const { return layout_.HeaderHeight(); }
  int FooterHeight() const { return layout_.FooterHeight(); }
  int WeekColumnWidth() const { return layout_.Metrics.WeekColumnWidth; }
  const TCalendarLayout& Layout() const { return layout_; }
  TI_EditButton* Button(TCalendarButton Which) const { return buttons_[Which].get(); }

  // The keys the date edit forwards: PgUp/PgDn a month, Home/End a year, the arrows a day
  // or a week. A handled key becomes 0.
  void KeyDown(Word& Key, TShiftState Shift) override;

  // ---- Virtual operations, in slot order
  // Tells OnCloseUp (State 1 accept, 0 cancel); the calendar stays as it is.
  virtual void DoCloseUp(Byte State);
  virtual void DrawDayNames();
  virtual void DrawMonth();
  // Measures the font and sizes the window.
  virtual void UpdateLayout();
  virtual void GetCellRect(int Column, int Row, TRect& Rect);
  virtual void GetGridSize(TPoint& Size);
  // State 0 normal, 1 hot, 2 selected. Answers the day drawn, or -1 for a cell without one.
  virtual int DrawDayCell(const TRect& Rect, int Column, Byte State, int Row);

  void Dispatch(TMessage& Message) override;
  // Hidden, the parent's hints come back.
  void HidePopup() override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  void CMFontChanged(TMessage& m) override;
  // The calendar floats above the form: its wheel is its own, never the form's.
  void MouseWheelHandler(TMessage& Message) override;

 private:
  void PlaceButtons();
  void PrepareCanvas();
  void DrawTitle();
  void DrawCell(TCalendarCell Cell, Byte State);
  // Picks the hot and the selected cell and draws them.
  void SelectCurrent();
  void RedrawCells(TCalendarCell Old, TCalendarCell New);
  // Date moved by a key, the wheel or a navigation button; beyond the calendar nothing.
  void Step(TCalendarStep Step);
  void ShowDate(TDateTime Value);
  void ButtonsMouse(int X, int Y, bool IsMove, bool ButtonDown);
  void StartRepeat(Cardinal Interval);
  void RepeatTick();
  void UpdateConfirmCaption();
  void RestoreParentHints();

  TDateTime date_;
  TColor brushColor_;
  TCalendarMonth month_;
  TCalendarLayout layout_;
  Byte closeResult_ = 100;
  TCalendarCell selectedCell_, hotCell_;
  bool mouseDown_ = false, repeating_ = false;
  std::unique_ptr<TI_EditButton> buttons_[6];
  std::unique_ptr<TTimer> repeatTimer_;
  TWinControl* hintParent_ = nullptr;
  bool parentShowHint_ = false, parentParentShowHint_ = false;
};
