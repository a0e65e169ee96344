// Label, push button, check box and edit.
#pragma once

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

enum TTextLayout { tlTop, tlCenter, tlBottom };

class TCustomLabel : public TGraphicControl {
 public:
  explicit TCustomLabel(TComponent* AOwner);
  AnsiString ClassName() const override { return "TCustomLabel"; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout v);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool v);
  bool Transparent() const { return !controlStyle_.Contains(csOpaque); }
  void SetTransparent(bool v);
  TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* v);
  void SetAutoSize(bool v) override;
  void Dispatch(TMessage& m) override;

 protected:
  void Paint() override;
  void AdjustSize() override { AdjustBounds(); }
  void AdjustBounds();
  virtual void DoDrawText(TRect& Rect, UINT Flags);
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool wordWrap_ = false, showAccelChar_ = true;
  TWinControl* focusControl_ = nullptr;
};

class TLabel : public TCustomLabel {
 public:
  using TCustomLabel::TCustomLabel;
  AnsiString ClassName() const override { return "TLabel"; }
};

class TButtonControl : public TWinControl {
 public:
  explicit TButtonControl(TComponent* AOwner);
  AnsiString ClassName() const override { return "TButtonControl"; }
};

class TButton : public TButtonControl {
 public:
  explicit TButton(TComponent* AOwner);
  AnsiString ClassName() const override { return "TButton"; }
  bool Default() const { return default_; }
  void SetDefault(bool v);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool v) { cancel_ = v; }
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int v) { modalResult_ = v; }
  void Click() override;
  void Dispatch(TMessage& m) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void SetButtonStyle(bool ADefault);

 private:
  bool default_ = false, cancel_ = false, active_ = false;
  int modalResult_ = 0;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCustomCheckBox : public TButtonControl {
 public:
  explicit TCustomCheckBox(TComponent* AOwner);
  AnsiString ClassName() const override { return "TCustomCheckBox"; }
  TCheckBoxState State() const { return state_; }
  // Every change of the state runs Click (OnClick), also from code, as on the platform.
  void SetState(TCheckBoxState v);
  bool Checked() const { return state_ == cbChecked; }
  void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool v) { allowGrayed_ = v; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);
  virtual void Toggle();
  void Dispatch(TMessage& m) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;

 private:
  TCheckBoxState state_ = cbUnchecked;
  bool allowGrayed_ = false;
  TAlignment alignment_ = taRightJustify;
};

class TCheckBox : public TCustomCheckBox {
 public:
  using TCustomCheckBox::TCustomCheckBox;
  AnsiString ClassName() const override { return "TCheckBox"; }
};

// ---- Edit ----------------------------------------------------------------------------------------
// A single-line edit on the system's EDIT window; text, selection and the modified flag
// live in the window once it exists.

using TBorderStyle = TFormBorderStyle;
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
// The five kinds of combo box: an edit with a list, an edit with a list always shown, a
// list only, and the two owner-drawn lists.
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TCustomEdit : public TWinControl {
 public:
  explicit TCustomEdit(TComponent* AOwner);
  AnsiString ClassName() const override { return "TCustomEdit"; }

  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int v);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v);
  bool Modified();
  void SetModified(bool v);
  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool v) { autoSelect_ = v; }
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase v);
  char PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char v);
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool v);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle v);
  void SetAutoSize(bool v) override;

  // Positions count characters from 0, as the window does.
  int SelStart();
  void SetSelStart(int v);
  int SelLength();
  void SetSelLength(int v);
  virtual AnsiString SelText();
  void SetSelText(const AnsiString& v);
  void SelectAll();
  void ClearSelection();
  void Clear();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void Undo();
  bool CanUndo();

  void Dispatch(TMessage& Message) override;

  std::function<void(TObject*)> OnChange;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void DoEnter() override;
  virtual void Change();
  void AdjustHeight();

 private:
  int maxLength_ = 0;
  bool readOnly_ = false, autoSelect_ = true, hideSelection_ = true, modified_ = false;
  bool creating_ = false;
  TEditCharCase charCase_ = ecNormal;
  char passwordChar_ = 0;
  TBorderStyle borderStyle_ = bsSingle;
};

class TEdit : public TCustomEdit {
 public:
  using TCustomEdit::TCustomEdit;
  AnsiString ClassName() const override { return "TEdit"; }
};

// ---- List box ------------------------------------------------------------------------------------
// A list on the system's LISTBOX window; the items live in the object, the window shows them.

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
enum TOwnerDrawStateItem {
  odSelected,
  odGrayed,
  odDisabled,
  odChecked,
  odFocused,
  odDefault,
  odHotLight,
  odInactive,
  odNoAccel,
  odNoFocusRect,
  odReserved1,
  odReserved2,
  odComboBoxEdit
};
using TOwnerDrawState = TSmallSet<TOwnerDrawStateItem>;
using TDrawItemEvent =
    std::function<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;

class TCustomListBox;

// The items of a list box, which the window follows.
class TListBoxStrings : public TStrings {
 public:
  explicit TListBoxStrings(TCustomListBox* ListBox) : listBox_(ListBox) {}
  AnsiString ClassName() const override { return "TListBoxStrings"; }
  void Insert(int Index, const AnsiString& S) override;
  void InsertObject(int Index, const AnsiString& S, TObject* AObject) override;
  void Delete(int Index) override;
  void Clear() override;

 protected:
  AnsiString Get(int Index) const override;
  int GetCount() const override { return static_cast<int>(items_.size()); }
  TObject* GetObject(int Index) const override;
  void Put(int Index, const AnsiString& S) override;
  void PutObject(int Index, TObject* AObject) override;

 private:
  void Check(int Index) const;
  TCustomListBox* listBox_;
  std::vector<std::pair<AnsiString, TObject*>> items_;
};

class TCustomListBox : public TWinControl {
 public:
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;
  AnsiString ClassName() const override { return "TCustomListBox"; }

  TStrings* Items() { return &items_; }
  TListBoxStyle Style() const { return style_; }
  void SetStyle(TListBoxStyle v);
  // A standard list's rows follow its font: ItemHeight reads them from the window; the
  // owner-drawn styles take the height set.
  int ItemHeight() const;
  void SetItemHeight(int v);
  // -1 for no selected item.
  int ItemIndex();
  void SetItemIndex(int v);
  int TopIndex();
  void SetTopIndex(int v);
  // The item at a client point; -1 when none (Existing) or else the index after the last.
  int ItemAtPos(TPoint Pos, bool Existing);
  TRect ItemRect(int Index);
  TCanvas* Canvas() { return canvas_.get(); }
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle v);
  void Clear() { items_.Clear(); }

  void Dispatch(TMessage& Message) override;
  // A wheel turn nobody on the wheel's way took: ListWheel, else the list window scrolls.
  void DefaultHandler(TMessage& Message) override;

  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

 protected:
  friend class TListBoxStrings;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  // The owner-draw hooks: OnDrawItem, else the item's text on the highlight or the brush.
  virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
  virtual void MeasureItem(int Index, int& Height);
  virtual void CNDrawItem(TMessage& m);
  // The item on the list's font and brush (the highlight when selected), then DrawItem.
  void PaintItem(DRAWITEMSTRUCT* Item, bool FocusRect);
  virtual void CNMeasureItem(TMessage& m);
  // With the look's behaviours on: the list printed into the message's device context as
  // a paint draws it, its background first with PRF_ERASEBKGND; nothing for a hidden list
  // with PRF_CHECKVISIBLE.
  void WMPrintClient(TMessage& m);
  // The list's own scrolling of a wheel turn that neither the form, the focused control nor
  // its parents took: true when it was taken.
  virtual bool ListWheel(int WheelDelta);
  void AddToWindow(int Index);

  std::unique_ptr<TControlCanvas> canvas_;

 private:
  TListBoxStrings items_;
  TListBoxStyle style_ = lbStandard;
  int itemHeight_ = 16, itemIndex_ = -1, topIndex_ = 0;
  TBorderStyle borderStyle_ = bsSingle;
};

class TListBox : public TCustomListBox {
 public:
  using TCustomListBox::TCustomListBox;
  AnsiString ClassName() const override { return "TListBox"; }
};

// ---- Memo ----------------------------------------------------------------------------------------
// A multi-line edit on the system's EDIT window; Return breaks the line. Its lines are a
// view over the control's text, which is the window's text while the window exists and
// the kept text before it is made and after it is gone: a line ends at CR LF (or a lone CR
// or LF), and a line break at the end adds no empty line. Written lines end with CR LF.

class TCustomMemo;

class TMemoStrings : public TStrings {
 public:
  explicit TMemoStrings(TCustomMemo* Memo) : memo_(Memo) {}
  AnsiString ClassName() const override { return "TMemoStrings"; }
  void Insert(int Index, const AnsiString& S) override;
  void Delete(int Index) override;
  void Clear() override;

 protected:
  AnsiString Get(int Index) const override;
  int GetCount() const override;
  // Lines carry no objects. Overridden here, so that the slot has the name the system
  // headers give it in this unit, as the list box's does.
  TObject* GetObject(int) const override { return nullptr; }
  void Put(int Index, const AnsiString& S) override;
  // Between BeginUpdate and EndUpdate the lines are kept here and written to the text once.
  void SetUpdateState(bool Updating) override;

 private:
  std::vector<AnsiString> Read() const;
  void Write(std::vector<AnsiString> Lines);
  void Check(int Index, int Count) const;

  TCustomMemo* memo_;
  bool batching_ = false;
  std::vector<AnsiString> kept_;
};

class TCustomMemo : public TCustomEdit {
 public:
  explicit TCustomMemo(TComponent* AOwner);
  AnsiString ClassName() const override { return "TCustomMemo"; }

  TStrings* Lines() { return &lines_; }
  void SetLines(TStrings* Value) { lines_.Assign(Value); }
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle v);
  // Long lines wrap at the window's width; without it they scroll sideways.
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  // The caret's line and column (0-based) in the window's lines.
  TPoint CaretPos();
  // The first line in view (0-based).
  int TopLine();
  // Scrolls one page down (Down) or up as the scroll bar's page area does; answers the lines
  // it moved, negative upwards.
  int ScrollPage(bool Down);

 protected:
  void CreateParams(TCreateParams& Params) override;

 private:
  TMemoStrings lines_;
  TScrollStyle scrollBars_ = ssNone;
  bool wordWrap_ = true;
};

class TMemo : public TCustomMemo {
 public:
  using TCustomMemo::TCustomMemo;
  AnsiString ClassName() const override { return "TMemo"; }
};
