/*
 * Wraps the system's tab, progress and rich edit windows as controls. The tab and progress
 * controls keep their own copy of the state and send it to the window when one exists, so it
 * survives a recreated window. A click on a tab arrives in Dispatch, which stores the new tab
 * index and calls Change; the page control turns that index into a page and then runs OnChange.
 * SetActivePage goes the other way, from page to tab, without OnChange. Page and tab indices count
 * differently once a tab is hidden, so they must be converted through TabIndex and PageForTab.
 */
#include "platform/vcl/ComCtrls.h"

#include <richedit.h>

#include <algorithm>

#include "platform/vcl/Forms.h"

namespace {

// Registers the tab and the progress classes together, so either control's CreateParams may call
// it first; later calls return at once.
void EnsureTabClass() {
  static bool done = false;
  if (done) return;
  INITCOMMONCONTROLSEX tabs{sizeof(tabs), ICC_TAB_CLASSES};
  InitCommonControlsEx(&tabs);
  INITCOMMONCONTROLSEX progress{sizeof(progress), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&progress);
  done = true;
}

}  // namespace

// ---- TCustomTabControl -----------------------------------------------------------------------------

TCustomTabControl::TCustomTabControl(TComponent* AOwner) : TWinControl(AOwner) {
  controlStyle_ = TControlStyle{csAcceptsControls, csDoubleClicks};
  width_ = 289;
  height_ = 193;
  tabStop_ = true;
}

// The look is fixed in the style bits when the window is made, which is why the setters of these
// properties call RecreateWnd.
void TCustomTabControl::CreateParams(TCreateParams& p) {
  EnsureTabClass();
  TWinControl::CreateParams(p);
  CreateSubClass(p, WC_TABCONTROLW);
  p.Style |= WS_CLIPCHILDREN;
  if (multiLine_) p.Style |= TCS_MULTILINE;
  if (hotTrack_) p.Style |= TCS_HOTTRACK;
  switch (tabPosition_) {
    case tpTop: break;
    case tpBottom: p.Style |= TCS_BOTTOM; break;
    // Vertical tabs work only together with TCS_MULTILINE, so the style is added here even when
    // multiLine_ is false.
    case tpLeft: p.Style |= TCS_VERTICAL | TCS_MULTILINE; break;
    case tpRight: p.Style |= TCS_VERTICAL | TCS_RIGHT | TCS_MULTILINE; break;
  }
  if (style_ == tsButtons) p.Style |= TCS_BUTTONS;
  else if (style_ == tsFlatButtons) p.Style |= TCS_BUTTONS | TCS_FLATBUTTONS;
  // The tab strip redraws what changes itself; a full redraw on every size flickers.
  p.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCustomTabControl::CreateWnd() {
  TWinControl::CreateWnd();
  SyncTabs();
}

// Rebuilds the whole strip from tabs_. Before the window exists there is nothing to do, as
// CreateWnd calls this again.
void TCustomTabControl::SyncTabs() {
  if (!handle_) return;
  SendMessageW(handle_, TCM_DELETEALLITEMS, 0, 0);
  for (size_t i = 0; i < tabs_.size(); ++i) {
    WideString w = AnsiToWide(tabs_[i]);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = reinterpret_cast<LPWSTR>(const_cast<char16_t*>(w.c_str()));
    SendMessageW(handle_, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  SendMessageW(handle_, TCM_SETCURSEL, static_cast<WPARAM>(tabIndex_), 0);
  // More or fewer rows of tabs change the display area.
  Realign();
}

void TCustomTabControl::SetTabs(const std::vector<AnsiString>& captions, int selected) {
  tabs_ = captions;
  // An index without a tab becomes -1: with three captions, 2 selects the last one and 3 selects
  // none.
  tabIndex_ = selected >= 0 && selected < TabCount() ? selected : -1;
  SyncTabs();
}

void TCustomTabControl::SetTabText(int index, const AnsiString& caption) {
  if (index < 0 || index >= TabCount()) return;
  tabs_[index] = caption;
  if (!handle_) return;
  WideString w = AnsiToWide(caption);
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = reinterpret_cast<LPWSTR>(const_cast<char16_t*>(w.c_str()));
  SendMessageW(handle_, TCM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  Realign();
}

AnsiString TCustomTabControl::TabCaption(int index) const {
  if (index < 0 || index >= TabCount()) throw EListError("Listenindex überschreitet das Maximum (" + IntToStr(index) + ")");
  return tabs_[index];
}

int TCustomTabControl::TabIndex() const { return tabIndex_; }

void TCustomTabControl::SetTabIndex(int v) {
  // Out of range leaves the selection as it is, as the tab control itself does.
  if (v < -1 || v >= TabCount()) return;
  tabIndex_ = v;
  if (handle_) SendMessageW(handle_, TCM_SETCURSEL, static_cast<WPARAM>(v), 0);
}

void TCustomTabControl::SetMultiLine(bool v) {
  if (v == multiLine_) return;
  multiLine_ = v;
  RecreateWnd();
}

void TCustomTabControl::SetTabPosition(TTabPosition v) {
  if (v == tabPosition_) return;
  tabPosition_ = v;
  RecreateWnd();
}

void TCustomTabControl::SetStyle(TTabStyle v) {
  if (v == style_) return;
  style_ = v;
  RecreateWnd();
}

void TCustomTabControl::SetHotTrack(bool v) {
  if (v == hotTrack_) return;
  hotTrack_ = v;
  RecreateWnd();
}

int TCustomTabControl::IndexOfTabAt(int x, int y) {
  if (!handle_) return -1;
  TCHITTESTINFO hit{};
  hit.pt = Point(x, y);
  return static_cast<int>(SendMessageW(handle_, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
}

TRect TCustomTabControl::DisplayRect() {
  TRect r = ClientRect();
  // FALSE asks for the step from the window's rectangle to the display area; TRUE would compute
  // the reverse.
  SendMessageW(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  return r;
}

void TCustomTabControl::AdjustClientRect(TRect& r) {
  // The rectangle passed in is replaced, not narrowed, so aligned children are laid out beside the
  // tabs and not over them.
  r = DisplayRect();
  TWinControl::AdjustClientRect(r);
}

bool TCustomTabControl::CanChange() {
  // Starts as true, so without a handler the change goes ahead.
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TCustomTabControl::Change() {
  if (OnChange && !TearingDown()) OnChange(this);
}

void TCustomTabControl::Dispatch(TMessage& m) {
  if (m.Msg == CN_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
    switch (hdr->code) {
      case TCN_SELCHANGING:
        // A result of 1 makes the tab control keep its old selection, and then no TCN_SELCHANGE
        // follows.
        m.Result = CanChange() ? 0 : 1;
        return;
      case TCN_SELCHANGE:
        // The window has already moved its selection. tabIndex_ must follow before Change, because
        // the page control's Change looks the page up by TabIndex().
        tabIndex_ = static_cast<int>(SendMessageW(handle_, TCM_GETCURSEL, 0, 0));
        Change();
        m.Result = 0;
        return;
      default:
        break;
    }
  }
  TWinControl::Dispatch(m);
}

// ---- TTabSheet ---------------------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
  align_ = alClient;
  controlStyle_ = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  // A sheet starts hidden; ChangeActivePage shows it when it becomes the active page.
  visible_ = false;
}

TTabSheet::~TTabSheet() {
  Destroying();
  if (pageControl_) pageControl_->RemovePage(this);
}

void TTabSheet::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TTabSheet::SetPageControl(TPageControl* v) {
  if (v == pageControl_) return;
  if (pageControl_) pageControl_->RemovePage(this);
  // The base method is named explicitly: the sheet's own SetParent would call back into
  // SetPageControl, and as pageControl_ is set only later by InsertPage, the two would call each
  // other without end.
  TWinControl::SetParent(v);
  if (v) v->InsertPage(this);
}

void TTabSheet::SetParent(TWinControl* p) {
  if (auto* pc = dynamic_cast<TPageControl*>(p)) {
    SetPageControl(pc);
    return;
  }
  if (pageControl_) pageControl_->RemovePage(this);
  TWinControl::SetParent(p);
}

int TTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  auto& l = pageControl_->pages_;
  return static_cast<int>(std::find(l.begin(), l.end(), this) - l.begin());
}

void TTabSheet::SetPageIndex(int v) {
  if (pageControl_) pageControl_->MovePage(this, v);
}

// Counts the shown tabs before this page. With pages A, B, C and B's tab hidden, C has PageIndex 2
// but TabIndex 1, and B has -1.
int TTabSheet::TabIndex() const {
  if (!pageControl_ || !tabVisible_) return -1;
  int n = 0;
  for (TTabSheet* p : pageControl_->pages_) {
    if (p == this) return n;
    if (p->tabVisible_) ++n;
  }
  return -1;
}

void TTabSheet::SetTabVisible(bool v) {
  if (v == tabVisible_) return;
  // Must be read before the flag changes, since a page with a hidden tab reports -1.
  int oldTab = TabIndex();
  tabVisible_ = v;
  if (!pageControl_) return;
  TPageControl* pc = pageControl_;
  if (!v && pc->activePage_ == this) {
    // The tab that moves into the hidden one's place becomes active (the last when none).
    pc->UpdateTabs();
    // Needs the strip already rebuilt. With tabs A, B, C, hiding active B gives min(1, 1) = 1, now
    // C; hiding active C gives min(2, 1) = 1, which is B. Hiding a lone tab gives -1, and
    // PageForTab turns that into no page.
    int next = std::min(oldTab, pc->TabCount() - 1);
    pc->SetActivePage(pc->PageForTab(next));
  } else {
    pc->UpdateTabs();
    // When no page is active, for instance after the last tab was hidden, the tab shown again
    // brings its page up.
    if (v && !pc->activePage_) pc->SetActivePage(this);
  }
}

void TTabSheet::CMTextChanged(TMessage& m) {
  TWinControl::CMTextChanged(m);
  // A page with a hidden tab has no entry in the strip; its new caption is picked up by UpdateTabs
  // when the tab is shown.
  if (pageControl_ && tabVisible_) pageControl_->SetTabText(TabIndex(), Caption());
}

void TTabSheet::CMShowingChanged(TMessage& m) {
  TWinControl::CMShowingChanged(m);
  if (showing_) {
    if (OnShow) OnShow(this);
  } else {
    if (OnHide) OnHide(this);
  }
}

// ---- TPageControl --------------------------------------------------------------------------------------

TPageControl::TPageControl(TComponent* AOwner) : TCustomTabControl(AOwner) {
  controlStyle_ = TControlStyle{csDoubleClicks, csOpaque};
}

TPageControl::~TPageControl() {
  // The sheets are child controls and go with the window tree; they no longer report back.
  Destroying();
  for (TTabSheet* p : pages_) p->pageControl_ = nullptr;
  pages_.clear();
  activePage_ = nullptr;
}

TTabSheet* TPageControl::Pages(int index) const {
  if (index < 0 || index >= PageCount()) throw EListError("Listenindex überschreitet das Maximum (" + IntToStr(index) + ")");
  return pages_[index];
}

// The reverse of TTabSheet::TabIndex: skips pages with hidden tabs and gives nullptr for an index
// beyond the shown ones.
TTabSheet* TPageControl::PageForTab(int tabIndex) const {
  if (tabIndex < 0) return nullptr;
  int n = 0;
  for (TTabSheet* p : pages_) {
    if (!p->tabVisible_) continue;
    if (n++ == tabIndex) return p;
  }
  return nullptr;
}

void TPageControl::UpdateTabs() {
  std::vector<AnsiString> captions;
  for (TTabSheet* p : pages_)
    if (p->tabVisible_) captions.push_back(p->Caption());
  // Tabs are matched to pages by position alone, so any change of order or visibility needs this
  // rebuild. An active page whose tab is hidden gives -1 and leaves no tab selected.
  SetTabs(captions, activePage_ ? activePage_->TabIndex() : -1);
}

void TPageControl::InsertPage(TTabSheet* page) {
  pages_.push_back(page);
  // Has to precede SetActivePage, which ignores a page that belongs to another control.
  page->pageControl_ = this;
  UpdateTabs();
  // The first shown tab is selected as soon as it exists.
  if (!activePage_ && page->tabVisible_) SetActivePage(page);
}

void TPageControl::RemovePage(TTabSheet* page) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  TTabSheet* next = nullptr;
  bool wasActive = page == activePage_;
  if (wasActive) {
    // The successor is sought while the page is still in pages_, because the search starts from
    // its place. Getting the page itself back means there is no other candidate.
    next = FindNextPage(page, true, true);
    if (next == page) next = nullptr;
  }
  if (wasActive && !ComponentState().Contains(csDestroying)) {
    ChangeActivePage(next);
    if (activePage_ == page) activePage_ = nullptr;  // the focus could not leave it
  } else if (wasActive) {
    activePage_ = nullptr;
  }
  // Searched anew, since ChangeActivePage can run handlers that add or move pages and so
  // invalidate the first iterator.
  pages_.erase(std::find(pages_.begin(), pages_.end(), page));
  page->pageControl_ = nullptr;
  if (!ComponentState().Contains(csDestroying)) UpdateTabs();
}

void TPageControl::MovePage(TTabSheet* page, int newIndex) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  pages_.erase(it);
  // Clamped against the list without the page, so newIndex is the page's final place. In A, B, C,
  // D, moving A to 2 gives B, C, A, D; moving it to 9 is held at 3, the end.
  newIndex = std::clamp(newIndex, 0, static_cast<int>(pages_.size()));
  pages_.insert(pages_.begin() + newIndex, page);
  UpdateTabs();
}

// Swaps the visible page and carries the focus along. It may return with activePage_ unchanged, so
// callers compare the two afterwards instead of assuming success.
void TPageControl::ChangeActivePage(TTabSheet* page) {
  if (activePage_ == page) return;
  TCustomForm* form = GetParentForm(this);
  if (form && activePage_ && form->ActiveControl() && activePage_->ContainsControl(form->ActiveControl())) {
    // The focus leaves the old page first; when an exit handler keeps it there, nothing changes.
    if (activePage_->CanFocus()) form->SetActiveControl(activePage_);
    else form->DefocusControl(activePage_, false);
    if (form->ActiveControl() != activePage_ && form->ActiveControl() != nullptr) {
      // After a click the strip already shows the new tab; this puts the selection back on the
      // page that stays.
      SetTabIndex(activePage_->TabIndex());
      return;
    }
  }
  if (page) {
    // The new page is raised, shown and given the focus before the old one is hidden, so the focus
    // need not leave a page that has already vanished.
    page->BringToFront();
    page->SetVisible(true);
    if (form && activePage_ && form->ActiveControl() == activePage_) {
      if (page->CanFocus()) form->SetActiveControl(page);
      else form->SetActiveControl(this);
    }
  }
  if (activePage_) activePage_->SetVisible(false);
  activePage_ = page;
  // Focus that landed on the sheet itself moves on to a control inside it. The test works only
  // after activePage_ has been updated.
  if (form && activePage_ && form->ActiveControl() == activePage_) activePage_->SelectFirst();
}

void TPageControl::SetActivePage(TTabSheet* page) {
  if (page && page->pageControl_ != this) return;
  ChangeActivePage(page);
  if (!page) SetTabIndex(-1);
  else if (page == activePage_) SetTabIndex(page->TabIndex());
}

void TPageControl::SetActivePageIndex(int v) {
  // An index out of range deactivates the current page, unlike SetTabIndex, which ignores it.
  SetActivePage(v >= 0 && v < PageCount() ? pages_[v] : nullptr);
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* cur, bool forward, bool checkTabVisible) {
  return FindNextInCycle(pages_, cur, forward, [&](TTabSheet* p) { return !checkTabVisible || p->tabVisible_; });
}

void TPageControl::SelectNextPage(bool forward, bool checkTabVisible) {
  TTabSheet* page = FindNextPage(activePage_, forward, checkTabVisible);
  // OnChanging is asked only once a different page is found, so a lone page raises no question.
  if (!page || page == activePage_ || !CanChange()) return;
  SetActivePage(page);
  Change();
}

void TPageControl::Change() {
  // Comes before the inherited call, so an OnChange handler already finds the new page in
  // ActivePage(). After SelectNextPage the page is active by then and the call changes nothing.
  if (TTabSheet* p = PageForTab(TabIndex())) SetActivePage(p);
  TCustomTabControl::Change();
}

void TPageControl::CreateWnd() {
  TCustomTabControl::CreateWnd();
  if (activePage_) SetTabIndex(activePage_->TabIndex());
}

void TPageControl::CMDialogKey(TMessage& m) {
  // Ctrl+Tab and Ctrl+Shift+Tab turn the pages while the focus is on or inside the control.
  if (handle_ && (Focused() || IsChild(handle_, GetFocus())) && m.WParam == VK_TAB && GetKeyState(VK_CONTROL) < 0) {
    // GetKeyState is negative while a key is down, so Shift not held means forward.
    SelectNextPage(GetKeyState(VK_SHIFT) >= 0);
    m.Result = 1;
    return;
  }
  TCustomTabControl::CMDialogKey(m);
}

// ---- TProgressBar -----------------------------------------------------------------------------------

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
  width_ = 150;
  height_ = 16;
}

void TProgressBar::CreateParams(TCreateParams& p) {
  EnsureTabClass();
  TWinControl::CreateParams(p);
  CreateSubClass(p, PROGRESS_CLASSW);
}

void TProgressBar::CreateWnd() {
  TWinControl::CreateWnd();
  Sync();
}

void TProgressBar::Sync() {
  if (!handle_) return;
  // The range goes first: the window cuts a position to its current range, so 300 sent while that
  // is still 0 to 100 would end as 100.
  SendMessageW(handle_, PBM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
  SendMessageW(handle_, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

void TProgressBar::SetRange(int AMin, int AMax) {
  min_ = AMin;
  // Keeps min_ <= max_, which std::clamp requires. SetRange(10, 5) gives the bounds 10 and 10, and
  // the position becomes 10.
  max_ = std::max(AMin, AMax);
  position_ = std::clamp(position_, min_, max_);
  Sync();
}

void TProgressBar::SetPosition(int v) {
  position_ = std::clamp(v, min_, max_);
  if (handle_) SendMessageW(handle_, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

// ---- Rich edit ----------------------------------------------------------------------------------

namespace {
// The rich edit's window class comes with its library, loaded once for the process.
void EnsureRichEditClass() {
  // The handle is kept and not released, as the window class exists only while the library is
  // loaded. A failed load is remembered too, so later calls throw again without a new try.
  static const HMODULE lib = LoadLibraryW(L"riched20.dll");
  if (!lib) throw EOutOfResources("Die Bibliothek des Textfelds (riched20.dll) fehlt");
}

// The window's lone CRs as CR LF.
AnsiString WithCrLf(const AnsiString& text) {
  AnsiString out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    // Adds LF only where none follows: "a\rb" becomes "a\r\nb", "a\r\nb" stays as it is, and a CR
    // at the very end also gets its LF.
    if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) out += '\n';
  }
  return out;
}
}  // namespace

TCustomRichEdit::TCustomRichEdit(TComponent* AOwner) : TCustomMemo(AOwner) {}

void TCustomRichEdit::CreateParams(TCreateParams& p) {
  // Must come before the window is created, or its class would be unknown.
  EnsureRichEditClass();
  TCustomMemo::CreateParams(p);
  CreateSubClass(p, RICHEDIT_CLASSW);
}

void TCustomRichEdit::CreateWindowHandle(const TCreateParams& p) {
  // Plain text is chosen while the window is empty; the text follows, straight to the
  // window, which is no change of the control's text.
  TCreateParams empty = p;
  empty.Caption.clear();
  TCustomMemo::CreateWindowHandle(empty);
  if (!handle_) return;
  SendMessageW(handle_, EM_SETTEXTMODE, TM_PLAINTEXT | TM_MULTILEVELUNDO | TM_MULTICODEPAGE, 0);
  if (!p.Caption.empty()) {
    WideString w = AnsiToWide(p.Caption);
    CallWindowProcW(defWndProc_, handle_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(w.c_str()));
  }
}

void TCustomRichEdit::CreateWnd() {
  TCustomMemo::CreateWnd();
  // A rich edit tells its changes only when asked; no limit but the window's own.
  SendMessageW(handle_, EM_SETEVENTMASK, 0, ENM_CHANGE);
  // Without this the window keeps its own default limit, which is far smaller.
  if (MaxLength() == 0) SendMessageW(handle_, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
}

AnsiString TCustomRichEdit::SelText() {
  CHARRANGE range{};
  SendMessageW(Handle(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
  if (range.cpMax <= range.cpMin) return AnsiString();
  // One unit more for the NUL that EM_GETSELTEXT writes. A selection from 3 to 8 needs 6 units;
  // the returned count leaves the NUL out, and resize cuts the buffer to it.
  std::u16string w(static_cast<size_t>(range.cpMax - range.cpMin) + 1, u'\0');
  const LRESULT n = SendMessageW(handle_, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(w.data()));
  w.resize(static_cast<size_t>(std::max<LRESULT>(0, n)));
  return WithCrLf(WideToAnsi(w));
}

int TCustomRichEdit::CharFromPos(TPoint pos) {
  // A rich edit takes a pointer to the point and returns a plain index, whereas a simple edit
  // packs both into 16-bit halves.
  POINTL p{pos.x, pos.y};
  return static_cast<int>(SendMessageW(Handle(), EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&p)));
}

namespace comctrls {
void Initialize() { EnsureTabClass(); }
void Finalize() {}
}  // namespace comctrls
