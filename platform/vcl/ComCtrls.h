// Controls on the common controls: the tab control and the page control with its sheets.
#pragma once

#include <windows.h>
// after windows.h
#include <commctrl.h>

#include <functional>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

enum TTabPosition { tpTop, tpBottom, tpLeft, tpRight };
enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };

// The system's tab control as a windowed control: the tab strip, the selection and its
// two notifications (TCN_SELCHANGING asks CanChange, TCN_SELCHANGE runs Change).
class TCustomTabControl : public TWinControl {
 public:
  explicit TCustomTabControl(TComponent* AOwner);
  AnsiString ClassName() const override { return "TCustomTabControl"; }

  // The selected tab, -1 for none; setting it runs neither OnChanging nor OnChange.
  int TabIndex() const;
  void SetTabIndex(int v);
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool v);
  TTabPosition TabPosition() const { return tabPosition_; }
  void SetTabPosition(TTabPosition v);
  TTabStyle Style() const { return style_; }
  void SetStyle(TTabStyle v);
  bool HotTrack() const { return hotTrack_; }
  void SetHotTrack(bool v);
  // Number of tabs in the strip.
  int TabCount() const { return static_cast<int>(tabs_.size()); }
  AnsiString TabCaption(int Index) const;
  // The tab under the point (client coordinates), -1 for none.
  int IndexOfTabAt(int X, int Y);
  // The display area below (beside) the tabs, in client coordinates.
  TRect DisplayRect();

  std::function<void(TObject*)> OnChange;
  TTabChangingEvent OnChanging;

  void Dispatch(TMessage& m) override;

 protected:
  virtual bool CanChange();
  virtual void Change();
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void AdjustClientRect(TRect& Rect) override;
  // The strip's captions; the tab control's window mirrors them.
  void SetTabs(const std::vector<AnsiString>& Captions, int Selected);
  void SetTabText(int Index, const AnsiString& Caption);

 private:
  void SyncTabs();
  std::vector<AnsiString> tabs_;
  int tabIndex_ = -1;
  bool multiLine_ = false, hotTrack_ = false;
  TTabPosition tabPosition_ = tpTop;
  TTabStyle style_ = tsTabs;
};

class TPageControl;

// One page of a page control: a windowed container, aligned to the page control's display
// area, visible only while it is the active page.
class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;
  AnsiString ClassName() const override { return "TTabSheet"; }

  TPageControl* PageControl() const { return pageControl_; }
  void SetPageControl(TPageControl* v);
  // A page control as parent makes this one of its pages.
  void SetParent(TWinControl* AParent) override;
  int PageIndex() const;
  void SetPageIndex(int v);
  // Index of the page's tab among the shown tabs; -1 when its tab is hidden.
  int TabIndex() const;
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool v);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v) { imageIndex_ = v; }

  std::function<void(TObject*)> OnShow, OnHide;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CMTextChanged(TMessage& m) override;
  void CMShowingChanged(TMessage& m) override;

 private:
  friend class TPageControl;
  TPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
  int imageIndex_ = -1;
};

class TPageControl : public TCustomTabControl {
 public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;
  AnsiString ClassName() const override { return "TPageControl"; }

  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet* Pages(int Index) const;
  TTabSheet* ActivePage() const { return activePage_; }
  // Shows the page and hides the one before; runs neither OnChanging nor OnChange.
  void SetActivePage(TTabSheet* Page);
  int ActivePageIndex() const { return activePage_ ? activePage_->PageIndex() : -1; }
  void SetActivePageIndex(int v);
  // The next (previous) page after CurPage, round the end; nullptr when there is none.
  TTabSheet* FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible);
  // As a click on the next tab: asks OnChanging, then changes and runs OnChange.
  void SelectNextPage(bool GoForward, bool CheckTabVisible = true);

 protected:
  void Change() override;
  void CreateWnd() override;
  void CMDialogKey(TMessage& m) override;

 private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* Page);
  void RemovePage(TTabSheet* Page);
  void MovePage(TTabSheet* Page, int NewIndex);
  void ChangeActivePage(TTabSheet* Page);
  TTabSheet* PageForTab(int TabIndex) const;
  void UpdateTabs();
  std::vector<TTabSheet*> pages_;
  TTabSheet* activePage_ = nullptr;
};

// The system's progress bar: a position between Min and Max, moved by StepIt.
class TProgressBar : public TWinControl {
 public:
  explicit TProgressBar(TComponent* AOwner);
  AnsiString ClassName() const override { return "TProgressBar"; }

  int Min() const { return min_; }
  int Max() const { return max_; }
  // The bounds; Max below Min is taken as Min. The position stays within them.
  void SetRange(int AMin, int AMax);
  void SetMin(int v) { SetRange(v, max_ < v ? v : max_); }
  void SetMax(int v) { SetRange(min_ > v ? v : min_, v); }
  int Position() const { return position_; }
  // Held within Min and Max.
  void SetPosition(int v);
  int Step() const { return step_; }
  void SetStep(int v) { step_ = v; }
  // Position + Step, held within the bounds.
  void StepIt() { SetPosition(position_ + step_); }
  void StepBy(int Delta) { SetPosition(position_ + Delta); }

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;

 private:
  void Sync();
  int min_ = 0, max_ = 100, position_ = 0, step_ = 10;
};

// ---- Rich edit ----------------------------------------------------------------------------------
// A memo on the system's rich edit window, in plain text: the text and the lines end with
// CR LF as in a memo, while positions (SelStart, SelLength, CharFromPos) count a line break
// as one character, as the window does.
class TCustomRichEdit : public TCustomMemo {
 public:
  explicit TCustomRichEdit(TComponent* AOwner);
  AnsiString ClassName() const override { return "TCustomRichEdit"; }

  // The selected text (through the edit too) with CR LF line ends (SetSelText of the edit replaces the selection).
  AnsiString SelText() override;
  // The character nearest to a client point (EM_CHARFROMPOS with a POINTL).
  int CharFromPos(TPoint ClientPos);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWindowHandle(const TCreateParams& Params) override;
  void CreateWnd() override;
  bool ThemedBorder() const override { return true; }
};

class TRichEdit : public TCustomRichEdit {
 public:
  using TCustomRichEdit::TCustomRichEdit;
  AnsiString ClassName() const override { return "TRichEdit"; }
};

namespace comctrls {
void Initialize();
void Finalize();
}  // namespace comctrls
