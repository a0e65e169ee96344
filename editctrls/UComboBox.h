// The combo box of the edit families: a choice edit with a string list whose button drops
// down a pop-up list, in the five styles of the platform's combo box, with completion of
// typed text, selection by first letter, owner-drawn items and an item glyph in the check
// area. A drop-down list is no edit window but a window class of its own that paints the
// chosen item. Written once over the family's traits; the DC classes are
// TDCCustomComboBox and TDCComboBox.
#pragma once

#include "editctrls/UChoiceEdit.h"

// (ACanvas, Control, Index, Rect, State): paints the text of a drop-down list combo.
using TDCDrawItemEvent = std::function<void(TCanvas* ACanvas, TWinControl* Control, int Index,
                                            const TRect& Rect, TOwnerDrawState State)>;
using TDrawBitmapEvent =
    std::function<void(TWinControl* Control, const TRect& R, int Index, TBitmap* Bitmap)>;
using TItemSelectingEvent = std::function<void(TObject* Sender, const AnsiString& Text, int Index)>;

// Error code of a drop-down list left with a text that is none of its items.
constexpr int ERR_EDIT_NOTINLIST = 60674;
// String-table entry of its text.
constexpr int SEditNotInList = 59991;  // "Bitte wählen Sie einen Eintrag aus der Liste."

template <class F>
class TCustomComboBoxT : public F::ChoiceEdit {
  using Base = typename F::ChoiceEdit;

 public:
  using TList = typename F::PopupListBox;

  explicit TCustomComboBoxT(TComponent* AOwner);
  ~TCustomComboBoxT() override;

  // ---- Properties
  // False makes FindItem answer -1 and switches completion off (not in the I family, which
  // always completes).
  bool AutoCompleteEnabled = true;
  TList* List() const { return listShown_ ? list_ : nullptr; }
  bool ListShown() const { return listShown_; }
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle v);
  TStrings* Items() { return &items_; }
  void SetItems(TStrings* v);
  TDrawItemEvent OnDrawItem;
  TDCDrawItemEvent OnDrawText;
  TMeasureItemEvent OnMeasureItem;
  // 0: the list's own height for its font.
  int ItemHeight = 0;
  AnsiString SavedText;
  int SavedIndex = -1;
  TDrawBitmapEvent OnDrawBitmap;
  // -1 for none; may lie outside the items, which counts as none.
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int v) { SelectItem(v); }
  std::function<void(TObject*)> OnIndexChange;
  // Fired before an item is shown (DC family).
  TItemSelectingEvent OnItemSelecting;
  int DropDownWidth = 0;
  std::function<void(TObject*)> OnDropDown;
  // Replaces the built-in completion when assigned (DC family).
  std::function<void(TObject*)> OnAutoComplete;
  int DropDownCount = 8;

  // Empties the items; the text stays.
  void Clear();
  bool IsDropDownList() const { return style_ == csDropDownList && !listEdit_; }
  // The first item that starts with (Prefix) or equals the text, compared in upper case;
  // -1 when none or while completion is off.
  int FindItem(bool Prefix);
  void SetTextAndIndex(const AnsiString& Text, int Index, int SelStart, int SelEnd);
  // The item's text; empty for an index that names no item.
  AnsiString ItemText(int Index);

  // ---- Virtual operations, in slot order after the choice edit's
  virtual void AutoComplete();
  // Shows the next item starting with Ch; true when one was found.
  virtual bool SelectByChar(char Ch);
  virtual void SelectItem(int Index);
  virtual void DrawItemGlyph(int Index);
  // The I family's new list, sized and still without items.
  virtual void ListCreated(TList*) {}

  void CloseUp(Byte State, bool bPerform) override;
  int GetMinWidth() override;
  bool IsPopupVisible() override { return listShown_; }
  void DoCheckClick(TObject* Sender) override;
  void SetupChoiceButton() override;
  void UpdatePopupPosition() override;
  void ButtonClick(TObject* Sender) override;
  void DoGetErrorHint() override;
  void ValidateOnExit(bool& StayOnControl) override;
  bool TakeDroppedText(const AnsiString& Text) override;
  void SetName(const AnsiString& NewName) override;
  void WndProc(TMessage& Message) override;

 protected:
  virtual void DoDropDown();
  void CreateParams(TCreateParams& Params) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  // The DC combo offers no menu while its list is shown (the I combo keeps the inherited one).
  TPopupMenu* GetPopupMenu() override {
    return !F::IFamily && listShown_ ? nullptr : F::ChoiceEdit::GetPopupMenu();
  }

  void OpenList();
  void CloseList();
  // The height of "WQ" in the combo's font, measured on a scratch bitmap.
  int TextRowHeight();
  void PaintListText(bool Highlight);
  void CharTyped(TMessage& m);
  // The first item equal to the text (case ignored), whatever completion says.
  int FindEqualItem();
  int FindItemFrom(const AnsiString& Text, bool Prefix);
  void ListFollowsIndex();

 private:
  TList* list_ = nullptr;
  bool listShown_ = false, listEdit_ = false, savedShowHint_ = false;
  TComboBoxStyle style_ = csDropDown;
  TStringList items_;
  int itemIndex_ = -1;
};

class TDCCustomComboBox : public TCustomComboBoxT<TDCChoiceFamily> {
 public:
  using TCustomComboBoxT::TCustomComboBoxT;
  AnsiString ClassName() const override { return "TDCCustomComboBox"; }
};

// Publishes the combo box (see the property registry).
class TDCComboBox : public TDCCustomComboBox {
 public:
  using TDCCustomComboBox::TDCCustomComboBox;
  AnsiString ClassName() const override { return "TDCComboBox"; }
};

// The I family's combo box; the grids' combo editor derives from it. Its properties are
// fields its users set, none is published.
class TI_CustomComboBox : public TCustomComboBoxT<TIChoiceFamily> {
 public:
  using TCustomComboBoxT::TCustomComboBoxT;
  AnsiString ClassName() const override { return "TI_CustomComboBox"; }
};

namespace ucombobox {
// Registers the combo box classes and their published properties.
void Initialize();
void Finalize();
}  // namespace ucombobox
