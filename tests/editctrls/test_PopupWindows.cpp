// Pop-up windows, drop-down lists and message balloons of both families: placement on fake
// monitors, sizes and layouts, and real windows under real input.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "editctrls/UPopupWindows.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using namespace vcltest;

// ---- Placement -----------------------------------------------------------------------------------

class PlacementTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallMonitors(
        {MakeMonitor(0, Rect(0, 0, 800, 600), 40, true), MakeMonitor(1, Rect(800, 0, 1600, 600), 0, false)});
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(100, 100, 300, 100);
    edit_ = new TEdit(form_);
    edit_->SetParent(form_);
    edit_->SetBounds(10, 10, 121, 25);
    form_->Show();
    Pump();
  }
  void TearDown() override {
    delete form_;
    RestoreMonitors();
    Pump();
  }
  // The edit's outer rectangle on the screen.
  TRect Outer() {
    RECT r;
    GetWindowRect(edit_->Handle(), &r);
    return r;
  }
  TForm* form_;
  TEdit* edit_;
};

TEST_F(PlacementTest, EachPlacementAroundTheOwner) {
  TRect o = Outer();
  TPoint client = edit_->ClientToScreen(Point(0, 0));
  ASSERT_GT(client.x, o.left);  // the edit has a border: outer and client edges differ
  struct Case {
    Byte placement;
    TRect popup;
    TPoint expected;
    int result;
  } cases[] = {
      {0, Bounds(700, 50, 100, 50), {700, 50}, -1},
      {1, Bounds(0, 0, 100, 50), {o.left, o.bottom}, 0},
      {2, Bounds(0, 0, 100, 50), {o.right - 100, o.bottom}, 0},
      {3, Bounds(5, 9, 100, 50), {client.x + 5, client.y + 9}, 0},
      {4, Bounds(0, 0, 100, 50), {client.x + edit_->ClientWidth(), o.top}, 0},
  };
  for (const auto& c : cases) {
    TPoint pos;
    EXPECT_EQ(CalcPopupPosition(c.placement, c.popup, edit_, true, false, pos), c.result) << int(c.placement);
    EXPECT_EQ(pos, c.expected) << int(c.placement);
  }
}

TEST_F(PlacementTest, FlipsToTheOtherSideOnTheOwnersMonitor) {
  // Near the bottom of the work area (560): a list opens above the edit.
  form_->SetBounds(100, 500, 300, 100);
  Pump();
  TRect o = Outer();
  TPoint pos;
  EXPECT_EQ(CalcPopupPosition(1, Bounds(0, 0, 100, 80), edit_, true, false, pos), 1);
  EXPECT_EQ(pos, Point(o.left, o.top - 80));
  // Without keeping, it goes below regardless.
  EXPECT_EQ(CalcPopupPosition(1, Bounds(0, 0, 100, 80), edit_, false, false, pos), 0);
  EXPECT_EQ(pos, Point(o.left, o.bottom));
  // At the right edge of the first monitor: right of the edit does not fit, so left of it,
  // on the owner's monitor even though most of the pop-up would be on the second.
  form_->SetBounds(640, 100, 300, 100);
  Pump();
  o = Outer();
  EXPECT_EQ(CalcPopupPosition(4, Bounds(0, 0, 100, 50), edit_, true, false, pos), 2);
  EXPECT_EQ(pos, Point(o.left - 100, o.top));
  EXPECT_EQ(CalcPopupPosition(1, Bounds(0, 0, 100, 50), edit_, true, false, pos), 0);
  EXPECT_EQ(pos.x, o.left);  // fits: 650 + 100 <= 800
  form_->SetBounds(720, 100, 300, 100);
  Pump();
  EXPECT_EQ(CalcPopupPosition(1, Bounds(0, 0, 100, 50), edit_, true, false, pos), 2);
  EXPECT_EQ(pos.x, 700);
}

TEST_F(PlacementTest, OwnerlessPopupsClampToTheirNearestMonitor) {
  TPoint pos;
  // DC: both axes into the second monitor's bounds (not the primary screen's).
  EXPECT_EQ(CalcPopupPosition(1, Bounds(1550, 580, 100, 50), nullptr, true, false, pos), -1);
  EXPECT_EQ(pos, Point(1500, 550));
  EXPECT_EQ(CalcPopupPosition(1, Bounds(780, -20, 100, 50), nullptr, true, false, pos), -1);
  EXPECT_EQ(pos, Point(800, 0));  // nearest is the second monitor, most of it is there
  // I: only the bottom edge.
  EXPECT_EQ(CalcPopupPosition(1, Bounds(1550, 580, 100, 50), nullptr, true, true, pos), -1);
  EXPECT_EQ(pos, Point(1550, 550));
  EXPECT_EQ(CalcPopupPosition(1, Bounds(1550, 580, 100, 50), nullptr, false, false, pos), -1);
  EXPECT_EQ(pos, Point(1550, 580));
}

// ---- Drop-down list ------------------------------------------------------------------------------

template <class L>
struct ListFixture {
  ListFixture() {
    form = NewForm<TForm>(nullptr);
    form->SetBounds(100, 100, 300, 200);
    edit = new TEdit(form);
    edit->SetParent(form);
    list = new L(edit);
    list->SetParent(edit);
    list->SetBounds(0, 0, 150, 100);
    form->Show();
    Pump();
  }
  ~ListFixture() {
    delete form;
    Pump();
  }
  void Fill(int n) {
    list->Items()->Clear();
    for (int i = 0; i < n; ++i) list->Items()->Add("Zeile " + IntToStr(i));
  }
  TForm* form;
  TEdit* edit;
  L* list;
};

template <class L>
void CheckRows(bool capped) {
  ListFixture<L> f;
  L* l = f.list;
  l->SetBorderKind(1);
  l->UpdateItemHeight();
  const int ih = l->ItemHeight();
  EXPECT_EQ(ih, GetFontHeight(l->Handle(), l->Font()) + 3);
  struct Case {
    int items, dropDown, extra, rows;
  } cases[] = {{3, 8, 0, 3}, {3, 8, 2, 5}, {0, 8, 0, 1}, {12, 8, 0, 8}, {12, 8, 3, 8}};
  for (const auto& c : cases) {
    f.Fill(c.items);
    l->SetDropDownCount(c.dropDown);
    l->SizeToRows(c.extra);
    EXPECT_EQ(l->Height(), c.rows * ih + 2) << c.items << " " << c.extra;
    EXPECT_EQ(l->PopupRect().bottom - l->PopupRect().top, l->Height());
    EXPECT_EQ(l->Width(), 150);
  }
  // Many rows: the DC list stops at half the screen, the I list does not.
  const int many = Screen->Height() / ih + 2;
  f.Fill(many);
  l->SetDropDownCount(many);
  l->SizeToRows(0);
  EXPECT_EQ(l->Height(), capped ? Screen->Height() / 2 : many * ih + 2);
}

TEST(PopupListBox, SizeToRowsOfBothFamilies) {
  CheckRows<TDCPopupListBox>(true);
  CheckRows<TI_PopupListBox>(false);
}

TEST(PopupListBox, WheelPagesWithinTheItems) {
  ListFixture<TDCPopupListBox> f;
  f.Fill(20);
  f.list->Popup();
  Pump();
  auto wheel = [&](int delta) {
    SendMessageW(f.list->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(10, 10));
    return f.list->TopIndex();
  };
  EXPECT_EQ(wheel(-120), 1);
  EXPECT_EQ(wheel(-360), 4);
  EXPECT_EQ(wheel(120), 3);
  EXPECT_EQ(wheel(240), 1);
  EXPECT_EQ(wheel(360), 1);  // would go above the first row
  f.list->SetTopIndex(12);
  EXPECT_EQ(wheel(-120), 12);  // the last page is shown already
  f.list->HidePopup();
}

// Hears when a watched component goes.
class GoneWatcher : public TComponent {
 public:
  explicit GoneWatcher(TComponent* watched) : TComponent(nullptr) { watched->FreeNotification(this); }
  bool gone = false;

 protected:
  void Notification(TComponent* c, TOperation op) override {
    if (op == opRemove && c != this) gone = true;
    TComponent::Notification(c, op);
  }
};

TEST(PopupListBox, ReleaseHidesAtOnceAndFreesAfterTheCurrentMessage) {
  {
    ListFixture<TI_PopupListBox> f;
    f.Fill(3);
    f.list->Popup();
    Pump();
    GoneWatcher watcher(f.list);
    const HWND wnd = f.list->Handle();
    f.list->Release();
    EXPECT_FALSE(IsWindowVisible(wnd));
    EXPECT_FALSE(watcher.gone);
    Pump();
    EXPECT_TRUE(watcher.gone);
    EXPECT_FALSE(IsWindow(wnd));
  }
  {
    // The owner goes before the release's message: it frees the pop-up once, and the
    // message finds no window any more.
    ListFixture<TDCPopupListBox> f;
    f.list->Popup();
    Pump();
    GoneWatcher watcher(f.list);
    f.list->Release();
    delete f.form;
    EXPECT_TRUE(watcher.gone);
    f.form = NewForm<TForm>(nullptr);
    Pump();
  }
}

TEST(PopupListBox, ClickingKeepsTheFocusInTheEditAndSelects) {
  ListFixture<TDCPopupListBox> f;
  f.Fill(10);
  f.list->SetPlacement(1);
  f.edit->SetFocus();
  f.list->Popup();
  Pump();
  HWND lh = f.list->Handle();
  ASSERT_TRUE(IsWindowVisible(lh));
  EXPECT_EQ(GetAncestor(lh, GA_PARENT), GetDesktopWindow());  // top-level, yet its Parent stays
  EXPECT_EQ(f.list->Parent(), f.edit);
  EXPECT_TRUE(f.list->PopupShown());
  RECT r;
  GetWindowRect(lh, &r);
  RECT er;
  GetWindowRect(f.edit->Handle(), &er);
  EXPECT_EQ(r.top, er.bottom);
  const TRect item = f.list->ItemRect(2);
  TPoint at = f.list->ClientToScreen(Point(item.left + 5, item.top + 3));
  MouseMoveTo(at);
  EXPECT_EQ(f.list->ItemIndex(), 2);  // hot tracking
  MouseClickAt(at);
  EXPECT_EQ(GetFocus(), f.edit->Handle());
  EXPECT_EQ(GetActiveWindow(), f.form->Handle());
  EXPECT_EQ(f.list->ItemIndex(), 2);
  f.list->HidePopup();
  EXPECT_FALSE(IsWindowVisible(lh));
  EXPECT_FALSE(f.list->PopupShown());
}

// ---- Balloon layout ------------------------------------------------------------------------------

struct BalloonFixture {
  BalloonFixture() {
    form = NewForm<TForm>(nullptr);
    form->SetBounds(100, 100, 300, 200);
    edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(10, 10, 121, 25);
    form->Show();
    Pump();
  }
  ~BalloonFixture() {
    delete form;
    Pump();
  }
  template <class B>
  B* Make(const AnsiString& text) {
    auto* b = new B(edit);
    b->SetParent(edit);
    b->Font()->SetName("Tahoma");
    b->Font()->SetSize(8);
    b->SetCaption(text);
    return b;
  }
  TForm* form;
  TEdit* edit;
};

TEST(MessageBalloon, LayoutPerShapeGlyphButtonsAndWidth) {
  BalloonFixture f;
  auto* b = f.Make<TDCMessageWindow>("Ein Hinweis im Ballon");
  const int w0 = b->Width(), h0 = b->Height();
  ASSERT_GT(w0, 60);
  const int r = b->CornerRadius, p = b->PointerSize;
  b->SetFrameShape(1);
  EXPECT_EQ(b->Width(), w0 - 2 + 2 * r - 6);
  EXPECT_EQ(b->Height(), h0 - 2 + 2 * r - 6);
  b->SetFrameShape(2);
  EXPECT_EQ(b->Width(), w0 - 2 + 2 * r - 6);
  EXPECT_EQ(b->Height(), h0 - 2 + 2 * r - 6 + p);
  b->SetFrameShape(0);
  // The built-in glyph: 16 x 16, beside the text.
  b->SetGlyphKind(1);
  ASSERT_EQ(b->Glyph()->Width(), 16);
  EXPECT_EQ(b->Width(), w0 + 16 + b->GlyphSpacing);
  EXPECT_EQ(b->Height(), std::max(h0, 16 + b->MarginTop + b->MarginBottom + 2));
  b->SetGlyphKind(0);
  EXPECT_FALSE(b->ShowGlyph());
  EXPECT_EQ(b->Width(), w0);
  // Buttons under the text add their height and 5.
  TI_EditButton* btn = b->Buttons()->Add();
  btn->SetBoundsRect(Rect(4, 20, 200, 22));
  b->Relayout();
  EXPECT_EQ(b->Height(), h0 + 22 + 5);
  EXPECT_EQ(b->Width(), 200 + b->MarginLeft + b->MarginRight + 2);
  // A MaxWidth below the buttons' width moves the buttons left by the excess.
  b->MaxWidth = 150;
  b->Relayout();
  EXPECT_EQ(btn->Left, 4 - (200 - 150));
  b->Buttons()->Clear();
  // A MaxWidth below the text's width wraps the text into several lines.
  b->MaxWidth = 0;
  b->SetCaption("Ein langer Hinweis, der in einem schmalen Ballon umbrochen wird");
  b->Relayout();
  const int wide = b->Width(), low = b->Height();
  b->MaxWidth = 80;
  b->Relayout();
  EXPECT_LT(b->Width(), wide);
  EXPECT_LE(b->Width(), 80 + 4 + b->MarginLeft + b->MarginRight);
  EXPECT_GE(b->Height() - low, 2 * (h0 - b->MarginTop - b->MarginBottom - 2));
  b->SetCaption("Ein Hinweis im Ballon");
  // LayoutLock keeps the size while the text changes.
  b->MaxWidth = 0;
  b->Relayout();
  const int w1 = b->Width();
  ++b->LayoutLock;
  b->SetCaption("Ein viel längerer Hinweis im selben Ballon");
  EXPECT_EQ(b->Width(), w1);
  --b->LayoutLock;
  b->Relayout();
  EXPECT_GT(b->Width(), w1);
}

TEST(MessageBalloon, WidthStepRoundsTheRoomForTheTextUpAndDown) {
  BalloonFixture f;
  const int step = 24;
  // The same texts in a balloon of exact size and in one that grows in steps; the stepped
  // one passes through every text in turn, longer and back to shorter.
  auto* exact = f.Make<TI_MessageWindow>("");
  auto* stepped = f.Make<TI_MessageWindow>("");
  for (auto* b : {exact, stepped}) b->SetFrameShape(2);
  stepped->WidthStep = step;
  const int chrome = exact->MarginLeft + exact->MarginRight + 2 * exact->CornerRadius - 6;
  const char* texts[] = {"F", "Fl", "Flo", "Floatglas klar", "Floatglas klar 3 mm, gehärtet", "Flo", "F"};
  std::map<std::string, int> widths;
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    exact->SetCaption(text);
    stepped->SetCaption(text);
    const int room = stepped->Width() - chrome;
    EXPECT_EQ(room % step, 0);
    EXPECT_GE(stepped->Width(), exact->Width());
    EXPECT_LT(stepped->Width() - exact->Width(), step);
    EXPECT_EQ(stepped->Height(), exact->Height());
    // Going back to a text gives its size again.
    if (widths.count(text)) EXPECT_EQ(stepped->Width(), widths[text]);
    widths[text] = stepped->Width();
  }
  EXPECT_EQ(widths["F"], widths["Flo"]) << "a few characters keep the size";
  EXPECT_GT(widths["Floatglas klar 3 mm, gehärtet"], widths["Floatglas klar"]);
  // A MaxWidth caps the steps, never the text.
  exact->SetCaption("Floatglas klar");
  const int exactRoom = exact->Width() - chrome;
  stepped->MaxWidth = exactRoom + 1;
  stepped->SetCaption("Floatglas klar");
  EXPECT_EQ(stepped->Width() - chrome, exactRoom % step == 0 ? exactRoom : exactRoom + 1);
}

TEST(MessageBalloon, TheIBalloonMeasuresAtSizeEight) {
  BalloonFixture f;
  auto* dc = f.Make<TDCMessageWindow>("Gleicher Text");
  auto* i = f.Make<TI_MessageWindow>("Gleicher Text");
  dc->Font()->SetSize(14);
  i->Font()->SetSize(14);
  dc->Relayout();
  i->Relayout();
  EXPECT_GT(dc->Width(), i->Width());
  i->SetGlyphKind(1);
  EXPECT_EQ(i->Glyph()->Width(), 16);  // its own resource name
  const int with = i->Width();
  i->SetShowGlyph(false);
  EXPECT_EQ(i->Width(), with - 16 - i->GlyphSpacing);
  TBitmap own(10, 12);
  i->SetGlyphKind(2);
  i->SetGlyph(&own);
  EXPECT_TRUE(i->ShowGlyph());
  EXPECT_EQ(i->Glyph()->Height(), 12);
}

TEST(MessageBalloon, PointerPerPlacementFlags) {
  const TRect c{0, 0, 100, 40};
  struct Case {
    int flags;
    std::vector<TPoint> pointer;
    TRect body;
  } cases[] = {
      {0, {{8, 8}, {8, 0}, {16, 8}}, {0, 8, 100, 40}},
      {2, {{92, 8}, {92, 0}, {84, 8}}, {0, 8, 100, 40}},
      {4, {{46, 8}, {50, 0}, {54, 8}}, {0, 8, 100, 40}},
      {1, {}, {0, 0, 100, 32}},
      {3, {}, {0, 0, 100, 32}},
      {5, {}, {0, 0, 100, 32}},  // above wins
      {7, {}, {0, 0, 100, 32}},
      {6, {{46, 8}, {50, 0}, {54, 8}}, {0, 8, 100, 40}},
  };
  for (const auto& k : cases) {
    TBalloonOutline o = BalloonOutline(k.flags, c, 8);
    EXPECT_EQ(o.Pointer, k.pointer) << k.flags;
    EXPECT_EQ(o.Body, k.body) << k.flags;
  }
}

// ---- Balloons on the screen ----------------------------------------------------------------------

// An owner that counts the balloon's messages.
class CountingPanel : public TPanel {
 public:
  using TPanel::TPanel;
  int errors = 0;
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_EDIT_ERROR) {
      ++errors;
      return;
    }
    TPanel::Dispatch(m);
  }
};

class BalloonScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(100, 100, 240, 120);
    panel_ = new CountingPanel(form_);
    panel_->SetParent(form_);
    panel_->SetBounds(0, 60, 240, 60);
    edit_ = new TEdit(form_);
    edit_->SetParent(form_);
    edit_->SetBounds(10, 10, 121, 25);
    form_->Show();
    edit_->SetFocus();
    Pump();
  }
  void TearDown() override {
    delete form_;
    Pump();
  }
  TDCMessageWindow* Balloon(TComponent* owner, TWinControl* parent) {
    auto* b = new TDCMessageWindow(owner);
    b->SetParent(parent);
    b->SetFrameShape(2);
    b->SetCaption("Ein langer Hinweis, der über den Rand des Formulars hinausragt");
    b->SetPlacement(3);
    b->SetLeft(5);
    b->SetTop(20);
    return b;
  }
  // Waits (pumping) until done or about five seconds passed.
  template <class P>
  void WaitFor(P done) {
    for (int i = 0; i < 250 && !done(); ++i) {
      Sleep(20);
      Pump();
    }
  }
  TForm* form_;
  CountingPanel* panel_;
  TEdit* edit_;
};

TEST_F(BalloonScreenTest, ShowsBeyondTheFormAndLetsClicksThrough) {
  auto* b = Balloon(panel_, panel_);
  int clicks = 0;
  panel_->OnClick = [&](TObject*) { ++clicks; };
  b->Popup();
  Pump();
  RECT r;
  GetWindowRect(b->Handle(), &r);
  EXPECT_TRUE(IsWindowVisible(b->Handle()));
  EXPECT_GT(r.right, 100 + 240);  // beyond the form's right edge
  EXPECT_EQ(GetFocus(), edit_->Handle());
  EXPECT_EQ(GetActiveWindow(), form_->Handle());
  // Without buttons the balloon lets a click through to the panel under it.
  MouseClickAt(Point(r.left + 30, r.top + 20));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(GetFocus(), edit_->Handle());
  // With a button, a click is the balloon's and the focus stays.
  int buttonClicks = 0;
  TI_EditButton* btn = b->Buttons()->Add();
  btn->SetCaption("OK");
  btn->SetBoundsRect(Rect(20, 30, 40, 18));
  btn->OnClick = [&](TObject*) { ++buttonClicks; };
  b->Relayout();
  b->Popup();
  Pump();
  GetWindowRect(b->Handle(), &r);
  MouseClickAt(Point(r.left + 30, r.top + 38));
  EXPECT_EQ(buttonClicks, 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(GetFocus(), edit_->Handle());
  EXPECT_EQ(GetActiveWindow(), form_->Handle());
  b->HidePopup();
}

// Pixels of two shots alike, each one.
bool SamePixels(TBitmap& a, TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

TEST_F(BalloonScreenTest, ANewTextShowsAtOnceAndTheOutlineFollowsTheSize) {
  // A balloon that follows typing, as the data-aware grid shows one.
  auto make = [&](const AnsiString& text) {
    auto* b = new TI_MessageWindow(panel_);
    b->SetParent(panel_);
    b->SetFrameShape(2);
    b->WidthStep = 24;
    b->SetCaption(text);
    b->SetPlacement(0);
    b->SetPopupRect(110, 170, b->Height(), b->Width());
    b->Popup();
    return b;
  };
  auto shot = [&](TI_MessageWindow* b) {
    for (int i = 0; i < 3; ++i) {
      PopupProcessPaintMessages();
      Pump();
      Sleep(20);
    }
    return ScreenShot(b);
  };
  auto region = [](TI_MessageWindow* b) {
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    GetWindowRgn(b->Handle(), r);
    return r;
  };
  TI_MessageWindow* typed = make("Fl");
  // The balloon on the screen and its outline are what a new balloon with its text shows.
  auto expectAsNew = [&](const AnsiString& text) {
    SCOPED_TRACE(text.c_str());
    auto now = shot(typed);
    EXPECT_EQ(now->Width(), typed->Width());
    typed->HidePopup();
    std::unique_ptr<TI_MessageWindow> fresh(make(text));
    auto anew = shot(fresh.get());
    EXPECT_TRUE(SamePixels(*now, *anew));
    HRGN a = region(typed), b = region(fresh.get());
    EXPECT_TRUE(EqualRgn(a, b));
    DeleteObject(a);
    DeleteObject(b);
    fresh->HidePopup();
    typed->Popup();
    return now;
  };
  auto first = expectAsNew("Fl");
  const int width = typed->Width();
  // The same size: only the text is new, and the screen shows it.
  typed->SetCaption("Fo");
  ASSERT_EQ(typed->Width(), width);
  auto same = expectAsNew("Fo");
  EXPECT_FALSE(SamePixels(*first, *same)) << "the old text stays on the screen";
  // Longer, then back: the window and its outline grow and shrink with the text.
  typed->SetCaption("Floatglas klar 3 mm");
  EXPECT_GT(typed->Width(), width + 24);
  expectAsNew("Floatglas klar 3 mm");
  typed->SetCaption("Fo");
  EXPECT_EQ(typed->Width(), width);
  expectAsNew("Fo");
  // A new text of the same size while hidden: shown again, the screen shows it.
  typed->HidePopup();
  typed->SetCaption("Fl");
  ASSERT_EQ(typed->Width(), width);
  typed->Popup();
  expectAsNew("Fl");
  typed->HidePopup();
}

TEST_F(BalloonScreenTest, HideTimerTellsTheOwnerExactlyOnce) {
  auto* b = Balloon(panel_, panel_);
  b->SetAutoHide(true);
  b->SetHideDelay(50);
  b->Popup();
  EXPECT_TRUE(b->HideTimerRunning());
  WaitFor([&] { return panel_->errors > 0; });
  EXPECT_EQ(panel_->errors, 1);
  Sleep(200);
  Pump();
  EXPECT_EQ(panel_->errors, 1);  // one expiry, one message
  EXPECT_FALSE(b->HideTimerRunning());
  // A hide stops the timer silently.
  b->Popup();
  b->HidePopup();
  Sleep(200);
  Pump();
  EXPECT_EQ(panel_->errors, 1);
  // With buttons the balloon never hides by itself.
  b->Buttons()->Add()->SetBoundsRect(Rect(4, 30, 40, 18));
  b->Popup();
  EXPECT_FALSE(b->HideTimerRunning());
  Sleep(200);
  Pump();
  EXPECT_EQ(panel_->errors, 1);
  EXPECT_TRUE(IsWindowVisible(b->Handle()));
  b->HidePopup();
}

TEST_F(BalloonScreenTest, AnOwnerlessBalloonHidesItself) {
  auto* b = Balloon(nullptr, panel_);
  b->SetAutoHide(true);
  b->SetHideDelay(50);
  b->Popup();
  ASSERT_TRUE(IsWindowVisible(b->Handle()));
  WaitFor([&] { return !b->PopupShown(); });
  EXPECT_FALSE(b->PopupShown());
  EXPECT_FALSE(IsWindowVisible(b->Handle()));
  EXPECT_EQ(panel_->errors, 0);
  delete b;
}

TEST_F(BalloonScreenTest, VisibleShowsAndHidesAsPopupDoes) {
  auto* b = Balloon(panel_, panel_);
  b->SetVisible(true);
  Pump();
  EXPECT_TRUE(b->PopupShown());
  EXPECT_TRUE(IsWindowVisible(b->Handle()));
  EXPECT_EQ(GetFocus(), edit_->Handle());
  b->SetVisible(false);
  EXPECT_FALSE(b->PopupShown());
  EXPECT_FALSE(IsWindowVisible(b->Handle()));
}

}  // namespace
