// The choice edit: a one-line edit with a button drawn inside its right edge, an optional
// check glyph at its left edge, frame styles of its own and a grey cue while it is empty;
// in the DC family also Enter moving to the next field and dragging the selected text onto
// other fields. Written once over the family's traits; the DC classes are
// TDCCustomChoiceEdit and TDCChoiceEdit.
#pragma once

#include <functional>
#include <memory>

#include "editctrls/UEditBase.h"
#include "platform/vcl/ImgList.h"

using UEditTools::fcsNormal;
using UEditTools::fsFlat;
using UEditTools::fsNone;
using UEditTools::fsSingle;
using TChoiceDrawStyle = UEditTools::TControlStyle;

// (Accept, AControl, Data, ScreenPoints): a data drag over the form, and its drop.
using TDataDragOverEvent =
    std::function<void(bool& Accept, TControl*& AControl, AnsiString& Data, const TPoint& ScreenPoints)>;
using TDragOverCancelEvent = std::function<void(TControl*& AControl)>;
using TSelectNext =
    std::function<void(TWinControl*& SourceControl, TWinControl*& DestControl, Word CharCode, bool& Accept)>;

class TDCCustomChoiceEdit;
class TI_CustomChoiceEdit;

// The DC family's choice edits: their button glyphs, Enter navigation, data dragging and
// the empty-text cue.
struct TDCChoiceFamily : TDCEditFamily {
  using ParentEdit = TDCParentEdit;
  using ChoiceEdit = TDCCustomChoiceEdit;
  using PopupListBox = TDCPopupListBox;
  static constexpr const char* FormGlyph = "DC_FLATCHOICE";
  static constexpr const char* ComboGlyph = "DC_BTNCOMBO";
  static constexpr const char* EllipsisGlyph = "DC_BTNELLIPSIS";
};

// The I family's choice edits: a gradient button face always, F2 with any shift, no Enter
// navigation, no data dragging and no cue.
struct TIChoiceFamily : TIEditFamily {
  using ParentEdit = TI_ParentEdit;
  using ChoiceEdit = TI_CustomChoiceEdit;
  using PopupListBox = TI_PopupListBox;
  static constexpr const char* FormGlyph = "I_FLATCHOICE";
  static constexpr const char* ComboGlyph = "I_BTNCOMBO";
  static constexpr const char* EllipsisGlyph = "I_BTNELLIPSIS";
};

template <class F>
class TCustomChoiceEditT : public F::ParentEdit {
  using Base = typename F::ParentEdit;

 public:
  explicit TCustomChoiceEditT(TComponent* AOwner);
  ~TCustomChoiceEditT() override;

  // ---- Properties
  bool ButtonGradient = false;
  // Replaces the empty-text cue when assigned.
  std::function<void(TObject*)> OnEmptyPaint;
  TDataDragOverEvent OnDragOverData, OnDragDropData;
  TDragOverCancelEvent OnDragOverCancel;
  const AnsiString& EmptyText() const { return emptyText_; }
  void SetEmptyText(const AnsiString& v);
  bool ShowEmptyTextAfterText = false;
  // The cue's font size on the screen's resolution: 8 at 96 dpi, never below 7 elsewhere.
  static int EmptyTextFontSize();
  TI_EditButton* ChoiceButton() const { return button_.get(); }
  TChoiceBtnStyle ButtonChoiceStyle() const { return buttonChoiceStyle_; }
  void SetButtonChoiceStyle(TChoiceBtnStyle v);
  std::function<void(TObject*)> OnButtonClick;
  bool ButtonExist() const { return buttonExist_; }
  TChoiceDrawStyle DrawStyle() const { return drawStyle_; }
  void SetDrawStyle(TChoiceDrawStyle v);
  bool Hot() const { return hot_; }
  int ChoiceButtonWidth() const { return choiceButtonWidth_; }
  void SetChoiceButtonWidth(int v);
  TBitmap* CheckGlyph() { return &checkGlyph_; }
  void SetCheckGlyph(TBitmap* v);
  int CheckTag = 0;
  std::function<void(TObject*)> OnCheckClick;
  bool ShowCheckBox() const { return showCheckBox_; }
  void SetShowCheckBox(bool v);
  bool ButtonsLocked() const { return buttonsLocked_; }
  TWinControl* LinkControl() const { return linkControl_; }
  void SetLinkControl(TWinControl* v);
  bool MultiLine = false;
  // The choice button's glyph (btsCustom).
  TBitmap* Glyph();
  void SetGlyph(TBitmap* v);
  // The button's event style; esNormal without a button.
  TEventStyle ButtonStyle() const;
  void SetButtonStyle(TEventStyle v);
  // The check-area width and the formatting rectangle of the last layout.
  int CheckWidth() const { return checkWidth_; }
  TRect EditRect() const { return editRect_; }

  // ---- Data dragging
  bool DataDraggingEnabled = false;
  bool DataDragging() const { return dragging_; }
  bool DataDragStarted() const { return dragStarted_; }
  TControl* DragControl = nullptr;
  bool DragAccept = false;
  AnsiString DragData;
  typename F::ChoiceEdit* DropTargetEdit() const { return dropTarget_; }
  const AnsiString& DragText() const { return dragText_; }
  TDragImageList* DataDragImages() const { return dragImages_.get(); }
  TSelectNext OnSelectNext;

  // Presses a drop-down button as the mouse would.
  void DropDown();
  void StartDataDrag();
  void BuildDataDragImage();
  // (X, Y) in client coordinates.
  void DataDragMove(int X, int Y);
  void EndDataDrag();
  TWinControl* FindNextEditControl(TWinControl* CurControl, bool GoForward, bool CheckParent,
                                   bool CheckTabStop);
  // Repaints the frame, the button and the hot look for the mouse or the focus.
  void SetHot(bool Hot);

  // ---- Virtual operations, in slot order after the edit base's
  virtual void SetButtonExist(bool Value);
  virtual Word GetDropDownKey() { return VK_F2; }
  virtual void SelectNextControl(TWinControl* CurControl, bool GoForward, Word CharCode, bool CheckTabStop);
  virtual bool IsCheckBoxVisible();
  virtual void CalcButtonAreas(int& CheckWidth, int& ButtonAreaWidth);
  virtual void CreateChoiceButton(TChoiceBtnStyle Style);
  virtual void PaintFrame(bool DrawFrame, HRGN ClipRegion);
  virtual void PaintExtra(HDC) {}
  virtual int GetMinWidth();
  virtual bool IsPopupVisible() { return false; }
  virtual void DoCheckClick(TObject* Sender);
  virtual void SetupChoiceButton() {}
  virtual bool FocusStaysInPopup(TMessage&) { return false; }
  virtual void UpdatePopupPosition() {}
  virtual void ButtonClick(TObject* Sender);
  // A dropped text enters through the target's own rules: false refuses it and leaves
  // the edit as it was. A masked edit takes it when the mask accepts it.
  virtual bool TakeDroppedText(const AnsiString& Text);
  // True when the edit is unmasked or its mask accepts Text (which becomes the converted text).
  bool MaskAccepts(AnsiString& Text);

  void UpdateEditRect() override;
  bool IsEditable() override;
  void CloseUp(Byte State, bool bPerform) override;
  void ValidateOnExit(bool& StayOnControl) override;
  void SetParent(TWinControl* AParent) override;
  void Loaded() override;
  void WndProc(TMessage& Message) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void AdjustClientRect(TRect& Rect) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void CMExit(TMessage& m) override;

  // The press of a button at the client point; true when the button took it.
  bool ButtonMouse(int X, int Y, bool IsMove, bool Down);
  // The client point in the window coordinates the button lives in.
  TPoint ClientToWindowPoint(int X, int Y);
  // Focuses the edit for a click (the I family only when it can take the focus); true
  // when it has the focus.
  bool TakeFocus();
  // A one-pixel caret of the font's height.
  void ShowFontCaret();
  // The I family's red marks over the window, drawn last by PaintFrame.
  void PaintMarks();
  void PaintCue();
  void EraseBackground(TMessage& m);
  // The press of the drop-down button at one pixel inside it.
  void PressButton();
  void UpdateHitFlags(TPoint Client);
  // The first edit of the family below the screen point that takes dropped data.
  typename F::ChoiceEdit* FindDropTarget(TPoint Screen);

  std::unique_ptr<TI_EditButton> button_;
  bool mouseDown_ = false, overCheck_ = false, overButton_ = false;
  int checkWidth_ = 0;
  TRect editRect_{0, 0, 0, 0};
  bool buttonsLocked_ = false;

 private:
  AnsiString emptyText_;
  TChoiceBtnStyle buttonChoiceStyle_ = UEditTools::btsForm;
  bool buttonExist_ = true;
  TChoiceDrawStyle drawStyle_ = fcsNormal;
  bool hot_ = false;
  int choiceButtonWidth_ = 16;
  TBitmap checkGlyph_, checkBitmap_;
  bool showCheckBox_ = true;
  TWinControl* linkControl_ = nullptr;
  bool dragging_ = false, dragStarted_ = false;
  std::unique_ptr<TDragImageList> dragImages_;
  typename F::ChoiceEdit* dropTarget_ = nullptr;
  AnsiString dragText_;
};

class TDCCustomChoiceEdit : public TCustomChoiceEditT<TDCChoiceFamily> {
 public:
  using TCustomChoiceEditT::TCustomChoiceEditT;
  AnsiString ClassName() const override { return "TDCCustomChoiceEdit"; }
};

// Publishes the choice edit (see the property registry).
class TDCChoiceEdit : public TDCCustomChoiceEdit {
 public:
  using TDCCustomChoiceEdit::TDCCustomChoiceEdit;
  AnsiString ClassName() const override { return "TDCChoiceEdit"; }
};

class TI_CustomChoiceEdit : public TCustomChoiceEditT<TIChoiceFamily> {
 public:
  using TCustomChoiceEditT::TCustomChoiceEditT;
  AnsiString ClassName() const override { return "TI_CustomChoiceEdit"; }

  // Enter reaches the form while a pop-up is open (set by the grids' editors and the price
  // scripts' number field).
  bool PassEnter = false;
  // Red marks drawn over the edit after each paint; nothing in the system sets them.
  bool CornerMark = false, EdgeMark = false;
  // The fsNone frame draws its sunken and raised edges while this is false.
  bool Ctl3D = false;

  // Enables or disables the choice button (no button: nothing).
  void SetButtonEnabled(bool Enabled);
  // A locked edit's button is disabled and its check box takes no clicks.
  void SetButtonsLocked(bool Locked);
};

// Puts the caret behind the text of an edit control, with nothing selected.
void EditMoveCaretToEnd(TWinControl* Control);

// Publishes the I choice edit (see the property registry).
class TI_ChoiceEdit : public TI_CustomChoiceEdit {
 public:
  using TI_CustomChoiceEdit::TI_CustomChoiceEdit;
  AnsiString ClassName() const override { return "TI_ChoiceEdit"; }
};

namespace uchoiceedit {
// Registers the choice edit classes and their published properties.
void Initialize();
void Finalize();
}  // namespace uchoiceedit
