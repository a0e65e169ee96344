// The look's built-in behaviours of the class library (owner windows of dialogs, list boxes
// printed by WM_PRINTCLIENT, the themed border), the scroll box and the rich edit, on real
// windows.
#include <gtest/gtest.h>
#include <richedit.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclTestSupport.h"
#include "platform/win/Theme.h"

namespace {

using vcltest::Pump;

// The behaviours on for the test's life, off again after it.
class LookBehavioursOn {
 public:
  // The switch is global, so it is tied to a scope: the destructor puts it off even when a failed
  // ASSERT leaves the test early, and the next test starts with the behaviours off.
  LookBehavioursOn() { controls::SetLookBehaviours(true); }
  ~LookBehavioursOn() { controls::SetLookBehaviours(false); }
};

// GW_OWNER asks for the owner window, not the parent. Many of the forms passed in are never shown,
// so the answer depends on Handle() giving them a window.
HWND OwnerOf(TWinControl* c) { return GetWindow(c->Handle(), GW_OWNER); }

// A visible main form for the test's life.
class MainFormShown {
 public:
  MainFormShown() : form_(NewForm<TForm>(nullptr)) {
    form_->SetBounds(10, 10, 200, 150);
    Application->SetMainForm(form_.get());
    form_->Show();
    Pump();
  }
  // The application's pointer is cleared in the destructor's body, while form_ still lives;
  // members are destroyed only after the body, so Application never points to a dead form.
  ~MainFormShown() { Application->SetMainForm(nullptr); }
  TForm* operator->() { return form_.get(); }
  TForm* get() { return form_.get(); }

 private:
  std::unique_ptr<TForm> form_;
};

// Runs Body while Form is shown modally, then closes it.
void WhileModal(TForm* form, const std::function<void()>& body) {
  // The runner is a window whose only use is to receive one posted message. The lambda captures
  // body and form by reference, which holds because ShowModal does not return before the message
  // has been handled.
  HWND runner = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_USER + 1) {
      body();
      form->SetModalResult(mrOk);
    }
  });
  // Posted, not sent: sending would run the body here, before the form is modal. The posted
  // message waits in the queue until the modal loop takes it.
  PostMessageW(runner, WM_USER + 1, 0, 0);
  form->ShowModal();
  DeallocateHWnd(runner);
}

// The form belongs to the returned pointer even when it also has an owner, so callers declare it
// after the owner and it goes first. The border style is set before anything asks for the window.
std::unique_ptr<TForm> DialogForm(TComponent* owner, TFormBorderStyle style = bsDialog) {
  std::unique_ptr<TForm> f(NewForm<TForm>(owner));
  f->SetBorderStyle(style);
  f->SetBounds(40, 40, 120, 80);
  return f;
}

}  // namespace

// ---- Owner windows -----------------------------------------------------------------------------

TEST(PopupParent, ChoosesTheModalFormElseTheFirstFittingOne) {
  // The values are, in order: the form itself, modal, border style, visible, minimised. Each
  // candidate below differs from a fitting one in what its name says, so a case fails for one
  // reason.
  const TPopupCandidate modal{false, true, bsDialog, true, false};
  const TPopupCandidate plain{false, false, bsSizeable, true, false};
  const TPopupCandidate self{true, true, bsDialog, true, false};
  const TPopupCandidate tool{false, true, bsToolWindow, true, false};
  // Visible and not minimised, yet unfit: the border style alone rules it out, as it does for the
  // tool window.
  const TPopupCandidate single{false, false, bsSingle, true, false};
  const TPopupCandidate hidden{false, true, bsSizeable, false, false};
  const TPopupCandidate minimised{false, true, bsDialog, true, true};
  struct Case {
    const char* what;
    std::vector<TPopupCandidate> forms;
    // An index into forms, or -1 when no candidate fits.
    int expected;
  } cases[] = {
      {"no forms", {}, -1},
      {"a modal form after a plain one wins", {plain, modal}, 1},
      {"without a modal form the first fitting one", {single, plain, plain}, 1},
      {"the form itself never", {self}, -1},
      {"a modal tool window does not count", {tool, plain}, 1},
      {"hidden and minimised forms do not count", {hidden, minimised}, -1},
      {"a hidden modal form gives way to a plain one", {hidden, plain, modal}, 2},
      {"only unfit forms", {single, tool, self}, -1},
  };
  // For {hidden, plain, modal}, the hidden form is modal but not visible and drops out, plain at 1
  // would be the fallback, and modal at 2 wins over it. For {single, plain, plain} nothing is
  // modal, 0 does not fit, and 1 is the first that does.
  for (const Case& c : cases) EXPECT_EQ(PopupParentIndex(c.forms), c.expected) << c.what;
}

TEST(OwnerWindows, DialogFormsStayAboveTheFormThatOpenedThem) {
  MainFormShown mainForm;
  LookBehavioursOn on;
  // The application's window is the owner a form gets where the rule does not step in, so it is
  // the value to compare with.
  const HWND app = Application->Handle();

  // Owned by a form: that form's window; owned by the application: the application's.
  auto byForm = DialogForm(mainForm.get(), bsSizeable);
  EXPECT_EQ(OwnerOf(byForm.get()), mainForm->Handle());
  auto byApp = DialogForm(Application);
  EXPECT_EQ(OwnerOf(byApp.get()), app);

  auto modal = DialogForm(nullptr);
  // The owners are collected as plain handles inside the modal loop and compared after it. The
  // inner forms are gone by then, but the handles name the windows of modal and the application,
  // which still exist.
  HWND ownerless = nullptr, tool = nullptr, ownedWhileModal = nullptr;
  WhileModal(modal.get(), [&] {
    auto dialog = DialogForm(nullptr);
    ownerless = OwnerOf(dialog.get());
    auto toolWindow = DialogForm(nullptr, bsToolWindow);
    tool = OwnerOf(toolWindow.get());
    // With an owner given, the open modal form is not considered: only a form made with a null
    // owner is placed above it.
    auto byApplication = DialogForm(Application);
    ownedWhileModal = OwnerOf(byApplication.get());
  });
  EXPECT_EQ(ownerless, modal->Handle()) << "a form without owner goes above the modal form";
  EXPECT_EQ(tool, app) << "a tool window is left as the class library makes it";
  EXPECT_EQ(ownedWhileModal, app);
}

TEST(OwnerWindows, PlatformOwnerWhenTheRuleDoesNotApply) {
  auto modal = DialogForm(nullptr);
  {
    // The main form not yet visible.
    std::unique_ptr<TForm> hiddenMain(NewForm<TForm>(nullptr));
    // This form is set as the main form but never shown, which is the one condition that differs
    // from the test above.
    Application->SetMainForm(hiddenMain.get());
    LookBehavioursOn on;
    HWND owner = nullptr;
    // The temporary form lives until the end of the full expression, so its window still exists
    // when its owner is asked for.
    WhileModal(modal.get(), [&] { owner = OwnerOf(DialogForm(nullptr).get()); });
    // Cleared before the block ends, because hiddenMain is destroyed there.
    Application->SetMainForm(nullptr);
    EXPECT_EQ(owner, Application->Handle());
  }
  {
    // The switch off.
    MainFormShown mainForm;
    // The main form is visible and a modal form is open, so only the switch is missing; the scope
    // of the block above has already put it off again.
    HWND owner = nullptr;
    WhileModal(modal.get(), [&] { owner = OwnerOf(DialogForm(nullptr).get()); });
    EXPECT_EQ(owner, Application->Handle());
  }
}

// ---- List box printed ----------------------------------------------------------------------------

namespace {

class PrintedList : public ::testing::Test {
 protected:
  void SetUp() override {
    form_.reset(NewForm<TForm>(nullptr));
    form_->SetBounds(0, 0, 200, 200);
    // The form owns the list, so list_ is a plain pointer that is valid as long as form_ is.
    list_ = new TListBox(form_.get());
    list_->SetParent(form_.get());
    list_->SetStyle(lbOwnerDrawFixed);
    // Two items of 16 pixels fill the rows from y = 0 to 31 and leave the rest of the list as bare
    // background, which the tests rely on for their sample points.
    list_->SetItemHeight(16);
    list_->SetBounds(5, 5, 100, 100);
    list_->SetColor(clYellow);
    list_->Items()->Add("eins");
    list_->Items()->Add("zwei");
    form_->Show();
    Pump();
  }
  // The list printed into a memory bitmap filled with magenta first.
  std::unique_ptr<TBitmap> Print(LPARAM flags) {
    auto shot = std::make_unique<TBitmap>(list_->ClientWidth(), list_->ClientHeight());
    // Magenta is not a colour of the list, so a pixel that is still magenta afterwards was not
    // painted.
    shot->Canvas()->Brush()->SetColor(clFuchsia);
    shot->Canvas()->FillRect(Rect(0, 0, shot->Width(), shot->Height()));
    SendMessageW(list_->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(shot->Canvas()->Handle()), flags);
    return shot;
  }
  std::unique_ptr<TForm> form_;
  TListBox* list_ = nullptr;
};

}  // namespace

TEST_F(PrintedList, BackgroundWithEraseItemsAlways) {
  LookBehavioursOn on;
  // The first item's row covers y = 0 to 15, so 8 lies in it, while 80 is well below the last
  // row's end at 32. The x values of 50 and 90 used with them stay clear of the short captions.
  const int belowItems = 80, inItem = 8;
  auto erased = Print(PRF_CLIENT | PRF_ERASEBKGND);
  EXPECT_EQ(erased->Canvas()->Pixel(50, belowItems), clYellow);
  EXPECT_EQ(erased->Canvas()->Pixel(90, inItem), clYellow) << "the item row is drawn";

  auto plain = Print(PRF_CLIENT);
  EXPECT_EQ(plain->Canvas()->Pixel(50, belowItems), clFuchsia) << "no background without PRF_ERASEBKGND";
  // The item fills its own row in the list's colour, so this point is yellow even when no
  // background was erased.
  EXPECT_EQ(plain->Canvas()->Pixel(90, inItem), clYellow);
  // Ink of the first item's text.
  bool ink = false;
  // The search covers the left 40 pixels of the first row and ends at the first black pixel; one
  // is enough to show that text was drawn, not just the row's fill.
  for (int x = 0; x < 40 && !ink; ++x)
    for (int y = 0; y < 16 && !ink; ++y) ink = plain->Canvas()->Pixel(x, y) == clBlack;
  EXPECT_TRUE(ink);
}

TEST_F(PrintedList, HiddenListWithVisibilityCheckPrintsNothing) {
  LookBehavioursOn on;
  list_->SetVisible(false);
  Pump();
  auto checked = Print(PRF_CLIENT | PRF_ERASEBKGND | PRF_CHECKVISIBLE);
  // Both points are tested because background and items are painted separately: the check has to
  // stop both.
  for (TPoint p : {Point(50, 80), Point(90, 8)}) EXPECT_EQ(checked->Canvas()->Pixel(p.x, p.y), clFuchsia);
  auto unchecked = Print(PRF_CLIENT | PRF_ERASEBKGND);
  EXPECT_EQ(unchecked->Canvas()->Pixel(50, 80), clYellow) << "without the check a hidden list prints";
}

// ---- Themed border -----------------------------------------------------------------------------

namespace {

// A theme face that is themed and records its drawing: the rectangle, and at that moment
// which points of the window's device context can be drawn on and the corner's colour.
class FakeTheme : public TThemeFace {
 public:
  // Can be turned off in the middle of a test to act as a system without visual styles.
  bool themed = true;
  struct Draw {
    RECT rect;
    int part, state;
    bool edgeVisible, innerVisible;
    COLORREF corner;
  };
  std::vector<Draw> draws;
  std::vector<std::wstring> opened;
  int closed = 0;

  bool IsAppThemed() override { return themed; }
  HTHEME OpenThemeData(HWND, const wchar_t* classes) override {
    opened.push_back(classes);
    // A non-null value is all that is needed, since null would mean that there is no theme data.
    // The fake never uses the handle it gets back.
    return reinterpret_cast<HTHEME>(this);
  }
  HRESULT DrawThemeBackground(HTHEME, HDC dc, int part, int state, const RECT* r, const RECT*) override {
    // Three pixels in from the right and bottom, for a control 120 wide at x = 117: just inside
    // the usual two-pixel edge, in the square where two scroll bars meet.
    const POINT corner{r->right - 3, r->bottom - 3};
    // The clipping has to be read during the call, as the device context is only lent. GetPixel
    // returns what is there already, so the corner must be painted before the frame is drawn, and
    // it must not be clipped out, or the result is CLR_INVALID.
    draws.push_back({*r, part, state, PtVisible(dc, 1, r->bottom / 2) != 0,
                     PtVisible(dc, r->right / 2, r->bottom / 2) != 0, GetPixel(dc, corner.x, corner.y)});
    return S_OK;
  }
  HRESULT CloseThemeData(HTHEME) override {
    ++closed;
    return S_OK;
  }
};

class ThemedBorder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed before the form exists, so no window of the test is ever painted with another
    // face.
    SetThemeFace(&theme_);
    form_.reset(NewForm<TForm>(nullptr));
    form_->SetBounds(0, 0, 560, 160);
    form_->Show();
    Pump();
  }
  void TearDown() override {
    // The form goes first, while the fake is still installed; its windows may still paint as they
    // close.
    form_.reset();
    SetThemeFace(nullptr);
  }
  // Side by side, so that no control covers another.
  template <typename C>
  C* Add() {
    auto* c = new C(form_.get());
    c->SetParent(form_.get());
    // The controls start at x = 10, 140, 270 and 400; the fourth ends at 520, which still fits the
    // form's width of 560. More controls would need a wider form.
    c->SetBounds(10 + 130 * added_++, 10, 120, 90);
    return c;
  }
  int added_ = 0;
  // The draws of one non-client paint of the control.
  std::vector<FakeTheme::Draw> Paint(TWinControl* c) {
    // Pending paints are handled and their draws thrown away first, so that what is returned comes
    // from the one message sent below.
    Pump();
    theme_.draws.clear();
    // A wParam of 1 stands for the whole frame in place of an update region. The handle is asked
    // for after Pump, so a window made anew is the one painted.
    SendMessageW(c->Handle(), WM_NCPAINT, 1, 0);
    return theme_.draws;
  }
  FakeTheme theme_;
  std::unique_ptr<TForm> form_;
};

}  // namespace

TEST_F(ThemedBorder, RichEditsAndScrollBoxesOnlyWhileThemedAndSwitchedOn) {
  auto* rich = Add<TRichEdit>();
  rich->SetScrollBars(ssBoth);
  rich->SetWordWrap(false);
  auto* box = Add<TScrollBox>();
  auto* edit = Add<TMemo>();
  EXPECT_TRUE(Paint(rich).empty()) << "switch off";

  LookBehavioursOn on;
  for (TWinControl* c : std::vector<TWinControl*>{rich, box}) {
    const auto draws = Paint(c);
    // An ASSERT, because draws[0] is read next.
    ASSERT_EQ(draws.size(), 1u) << c->ClassName();
    const RECT whole{0, 0, c->Width(), c->Height()};
    EXPECT_TRUE(EqualRect(&draws[0].rect, &whole));
    EXPECT_EQ(draws[0].part, kThemeEditPartText);
    EXPECT_EQ(draws[0].state, kThemeEditStateNormal);
    EXPECT_TRUE(draws[0].edgeVisible);
    EXPECT_FALSE(draws[0].innerVisible) << "only the frame along the edge";
  }
  // Exactly two entries: the paint with the switch off opened nothing, and the two themed ones
  // opened one each. The count of closings below must match, or handles leak.
  EXPECT_EQ(theme_.opened, (std::vector<std::wstring>{L"EDIT", L"EDIT"}));
  EXPECT_EQ(theme_.closed, 2);
  EXPECT_TRUE(Paint(edit).empty()) << "a memo keeps the system's edge";

  // Both scroll bars: the corner between them in the button face.
  auto* both = Add<TRichEdit>();
  both->SetScrollBars(ssBoth);
  both->SetWordWrap(false);
  // 200 characters without word wrap overflow the width, and the 30 lines added below overflow the
  // height of 90, so both scroll bars show and the corner between them exists.
  both->Lines()->SetText(AnsiString(200, 'x'));
  for (int i = 0; i < 30; ++i) both->Lines()->Add("Zeile");
  const auto draws = Paint(both);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].corner, ColorToRGB(clBtnFace));

  rich->SetBorderStyle(bsNone);
  EXPECT_TRUE(Paint(rich).empty()) << "no client edge, no border";
  // The box drew its border above and nothing else about it has changed, so an empty result is due
  // to the theme alone.
  theme_.themed = false;
  EXPECT_TRUE(Paint(box).empty()) << "without visual styles the classic edge stays";
}

// ---- Scroll box ----------------------------------------------------------------------------------

TEST(ScrollBox, ScrollBarsFollowTheChildrenAndScrollingMovesThem) {
  std::unique_ptr<TForm> form(NewForm<TForm>(nullptr));
  form->SetBounds(0, 0, 300, 300);
  auto* box = new TScrollBox(form.get());
  box->SetParent(form.get());
  box->SetBounds(0, 0, 150, 150);
  auto* panel = new TPanel(form.get());
  // The form owns the panel, but the box is its parent, and it is the parent that scrolls it.
  panel->SetParent(box);
  panel->SetBounds(0, 0, 100, 100);
  form->Show();
  Pump();
  auto barShown = [&](int bar) {
    SCROLLBARINFO info{};
    info.cbSize = sizeof(info);
    GetScrollBarInfo(box->Handle(), bar == SB_VERT ? OBJID_VSCROLL : OBJID_HSCROLL, &info);
    // The first state entry describes the scroll bar as a whole, the later ones its arrows, thumb
    // and shafts.
    return !(info.rgstate[0] & STATE_SYSTEM_INVISIBLE);
  };
  EXPECT_FALSE(barShown(SB_VERT));
  // 400 is more than the box's height of 150, while the width of 100 still fits beside a vertical
  // bar, so only that bar may appear.
  panel->SetBounds(0, 0, 100, 400);
  Pump();
  EXPECT_TRUE(barShown(SB_VERT));
  EXPECT_FALSE(barShown(SB_HORZ));

  SendMessageW(box->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_GT(box->ScrollPos().y, 0);
  // Scrolling really moves the child: its top is the negated scroll position.
  EXPECT_EQ(panel->Top(), -box->ScrollPos().y);
  SendMessageW(box->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
  // With a client height of 146, say, the panel's top would be -254, as -254 + 400 = 146.
  EXPECT_EQ(panel->Top() + panel->Height(), box->ClientHeight())
      << "scrolled to the content's end, not past it";
  SendMessageW(box->Handle(), WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(panel->Top(), 0);
}

// ---- Rich edit -----------------------------------------------------------------------------------

TEST(RichEdit, PlainTextWithCrLfSelectionAndCharacterAtAPoint) {
  std::unique_ptr<TForm> form(NewForm<TForm>(nullptr));
  form->SetBounds(0, 0, 300, 200);
  auto* rich = new TRichEdit(form.get());
  rich->SetParent(form.get());
  rich->SetBounds(5, 5, 250, 150);
  const AnsiString text = "Sehr geehrte Damen,\r\n\r\nÄnderung {PH}\r\nEnde";
  rich->SetText(text);  // before the window exists
  int changes = 0;
  // Attached after SetText, so up to the first check only changes caused by making the window
  // could be counted.
  rich->OnChange = [&](TObject*) { ++changes; };
  form->Show();
  Pump();
  EXPECT_EQ(rich->GetText(), text) << "the text comes back with CR LF";
  EXPECT_EQ(changes, 0) << "making the window is no change";
  EXPECT_EQ(rich->Lines()->Count(), 4);
  EXPECT_EQ(rich->Lines()->Strings(2), "Änderung {PH}");

  // A line break counts one position, as the window counts.
  rich->SetSelStart(20);
  // The first line has 19 characters, so its break is position 19, the empty line's break 20, and
  // the next line starts at 21. Three positions from 20 are thus one break and two letters, which
  // come out as four characters.
  rich->SetSelLength(3);
  EXPECT_EQ(rich->SelText(), "\r\n\xC4n") << "a CR of the window comes out as CR LF";
  // The same object through its base type: a SelText that merely hid the base's would give a
  // different answer here.
  TCustomEdit* asEdit = rich;
  EXPECT_EQ(asEdit->SelText(), "\r\n\xC4n") << "also through the edit";
  rich->SetSelStart(30);
  // The third line starts at 21 and its first word and space take nine positions, which puts the
  // brace at 30.
  rich->SetSelLength(4);
  EXPECT_EQ(rich->SelText(), "{PH}");
  rich->SetSelText("Name");
  EXPECT_EQ(rich->GetText(), "Sehr geehrte Damen,\r\n\r\nÄnderung Name\r\nEnde");
  EXPECT_EQ(changes, 1);

  rich->SetText("a\r\nb");
  EXPECT_EQ(rich->GetText(), "a\r\nb");

  // The character at a point: the start of the second line lies below the first one's.
  POINTL first{}, second{};
  // A rich edit takes the point in wParam and the character index in lParam. Index 2 is the "b":
  // "a" is 0 and the break is 1.
  SendMessageW(rich->Handle(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&first), 0);
  SendMessageW(rich->Handle(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&second), 2);
  EXPECT_GT(second.y, first.y);
  // A step of one pixel right and two down puts the point inside the character, not on its
  // boundary.
  EXPECT_EQ(rich->CharFromPos(Point(first.x + 1, first.y + 2)), 0);
  EXPECT_EQ(rich->CharFromPos(Point(second.x + 1, second.y + 2)), 2);
}
