// Enter navigation between the fields of a form and dragging selected text from a choice
// edit onto other fields, on real windows.
#include <gtest/gtest.h>

#include "editctrls/UComboBox.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using namespace vcltest;

// Counts the Enter keys the form is asked to handle as dialog keys.
class KeyForm : public TForm {
 public:
  using TForm::TForm;
  // Keeps counting for the life of the form, so the NavigationTest cases that check it set it back
  // to 0 just before the key they want counted.
  int dialogEnters = 0;
  // Counts before the base class sees the message, so an Enter is counted whether or not a control
  // of the form then handles it. Other dialog keys pass uncounted.
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_DIALOGKEY && m.WParam == VK_RETURN) ++dialogEnters;
    TForm::Dispatch(m);
  }
};

// Five fields on one borderless form, mixed so that a move through them has something to skip: B
// is read-only and D is disabled, which leaves A, C and E as places to land. The form owns the
// controls; the pointers here only refer to them.
class NavigationTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<KeyForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(60, 60, 400, 260);
    // Tab order: A, B (read-only), C (plain edit), D (disabled), E.
    a_ = Choice(10);
    b_ = Choice(45);
    b_->SetReadOnly(true);
    c_ = new TEdit(form_);
    c_->SetParent(form_);
    c_->SetBounds(10, 80, 150, 21);
    d_ = new TEdit(form_);
    d_->SetParent(form_);
    d_->SetBounds(10, 115, 150, 21);
    d_->SetEnabled(false);
    e_ = Choice(150);
    form_->Show();
    Pump();
  }
  // Deleting the form frees every control made with it as owner, also those a derived fixture
  // adds. Pump then works off what is still queued, before the next test starts.
  void TearDown() override {
    delete form_;
    Pump();
  }
  TDCChoiceEdit* Choice(int y) {
    auto* e = new TDCChoiceEdit(form_);
    e->SetParent(form_);
    e->SetBounds(10, y, 150, 21);
    e->SetText("Feld");
    return e;
  }
  // Turns the focused window into its control, or into null when no window of this thread has the
  // focus, so that a test can compare it with the fixture's pointers.
  TWinControl* Focused() { return FindControl(GetFocus()); }
  KeyForm* form_;
  TDCChoiceEdit *a_, *b_, *e_;
  TEdit *c_, *d_;
};

// Start and expected are indexes into controls, 0 for A up to 4 for E. From 0 the forward move
// passes B at 1 and lands on 2; with Shift held the move from 4 passes D at 3 and also lands on 2.
// Past either end it goes on at the other.
TEST_F(NavigationTest, EnterMovesThroughTheTabOrderSkippingWhatCannotTakeIt) {
  enum Redirect { none, toE, cancel };
  struct Case {
    const char* name;
    int start;
    BYTE shift;
    Redirect redirect;
    int expected;
  } cases[] = {
      {"forward skips the read-only edit", 0, 0, none, 2},
      {"forward wraps round", 4, 0, none, 0},
      {"left shift goes back past the disabled edit", 4, VK_LSHIFT, none, 2},
      {"right shift wraps back", 0, VK_RSHIFT, none, 4},
      {"the handler redirects", 0, 0, toE, 4},
      {"the handler cancels", 0, 0, cancel, 0},
  };
  TWinControl* controls[] = {a_, b_, c_, d_, e_};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The cast holds only because each start in the table is 0 or 4. Index 2 or 3 is a plain
    // TEdit, which has no OnSelectNext.
    auto* start = static_cast<TDCChoiceEdit*>(controls[k.start]);
    int asked = 0;
    // The arguments are references, and the handler steers the move by writing to them: a new dest
    // redirects it, accept set to false leaves the focus where it is.
    start->OnSelectNext = [&](TWinControl*& source, TWinControl*& dest, Word code, bool& accept) {
      ++asked;
      EXPECT_EQ(source, start);
      EXPECT_EQ(code, 13);
      if (k.redirect == toE) dest = e_;
      if (k.redirect == cancel) accept = false;
    };
    start->SetFocus();
    Pump();
    form_->dialogEnters = 0;
    {
      // Shift stays down until this block ends. The Pump has to be inside it, so that the key is
      // handled while Shift still counts as held.
      std::unique_ptr<KeyHeld> held;
      if (k.shift) held = std::make_unique<KeyHeld>(k.shift);
      PressKey(start->Handle(), VK_RETURN);
      Pump();
    }
    EXPECT_EQ(Focused(), controls[k.expected]);
    EXPECT_EQ(asked, 1);
    // The Enter character still reaches the form's dialog keys, once.
    EXPECT_EQ(form_->dialogEnters, 1);
    EXPECT_EQ(start->GetText(), "Feld");
    // The handler refers to locals of this loop pass, while the edit lives on, so it is taken off
    // before they go.
    start->OnSelectNext = nullptr;
  }
}

// For a key other than Enter the handler starts with no target and with accept true, so the focus
// moves only if it names one. F6 names C but refuses, F5 names C and lets it stand. F6 comes first
// because it must leave the focus on A for the second key.
TEST_F(NavigationTest, OtherKeysOfferTheHandlerATarget) {
  a_->OnSelectNext = [&](TWinControl*& source, TWinControl*& dest, Word code, bool& accept) {
    EXPECT_EQ(source, a_);
    EXPECT_EQ(dest, nullptr);
    EXPECT_TRUE(accept);
    if (code == VK_F5) dest = c_;
    if (code == VK_F6) {
      dest = c_;
      accept = false;
    }
  };
  a_->SetFocus();
  Pump();
  PressKey(a_->Handle(), VK_F6);
  Pump();
  EXPECT_EQ(Focused(), a_);
  PressKey(a_->Handle(), VK_F5);
  Pump();
  EXPECT_EQ(Focused(), c_);
}

// The focus still goes from A past the read-only B to C, but here the form counts 0 dialog Enters,
// where a single-line edit gives 1. The unchanged text shows that no line break was put in either.
TEST_F(NavigationTest, MultiLineSwallowsTheEnterAfterTheMove) {
  a_->MultiLine = true;
  a_->SetFocus();
  Pump();
  form_->dialogEnters = 0;
  PressKey(a_->Handle(), VK_RETURN);
  Pump();
  EXPECT_EQ(Focused(), c_);
  EXPECT_EQ(a_->GetText(), "Feld");
  EXPECT_EQ(form_->dialogEnters, 0);
}

// Enter leaves the focus on the first edit although a second one follows in the tab order, and the
// form gets the key once.
TEST(INavigation, TheIFamilyNeitherMovesByEnterNorDragsData) {
  auto* form = NewForm<KeyForm>(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(60, 60, 400, 200);
  TI_ChoiceEdit* edits[2];
  for (int i = 0; i < 2; ++i) {
    edits[i] = new TI_ChoiceEdit(form);
    edits[i]->SetParent(form);
    edits[i]->SetBounds(10, 10 + 35 * i, 150, 21);
    edits[i]->SetText("Hallo Welt");
    // Switched on for both edits, so that a missing drag below cannot be put down to this setting.
    edits[i]->DataDraggingEnabled = true;
  }
  form->Show();
  edits[0]->SetFocus();
  Pump();
  PressKey(edits[0]->Handle(), VK_RETURN);
  Pump();
  EXPECT_EQ(FindControl(GetFocus()), edits[0]);
  EXPECT_EQ(form->dialogEnters, 1);
  // A press on the selection starts no drag, whatever the system says.
  controls::SetDragDetect([](HWND, TPoint) { return true; });
  edits[0]->SetSelStart(0);
  edits[0]->SetSelLength(5);
  PostMessageW(edits[0]->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 8));
  Pump();
  EXPECT_FALSE(edits[0]->DataDragging());
  EXPECT_FALSE(edits[0]->DataDragStarted());
  PostMessageW(edits[0]->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(20, 8));
  Pump();
  // The replacement is set by a free function and not on the form, so it would outlast this test
  // if it were not taken back.
  controls::SetDragDetect(nullptr);
  EXPECT_EQ(edits[1]->GetText(), "Hallo Welt");
  delete form;
  Pump();
}

// ---- Data dragging ----------------------------------------------------------------------------

class DragTest : public NavigationTest {
 protected:
  // The base comes first because it creates the edits set up here. Drag detection is replaced
  // since the system's own follows the physical mouse, which posted messages do not move.
  void SetUp() override {
    NavigationTest::SetUp();
    controls::SetDragDetect([](HWND, TPoint) { return true; });
    for (TDCChoiceEdit* e : {a_, b_, e_}) e->DataDraggingEnabled = true;
    a_->SetText("Hallo Welt");
    e_->SetText("alt");
    b_->SetText("fest");
    // Its DataDraggingEnabled is left alone, which makes it the target that refuses for want of
    // the setting.
    plain_ = Choice(185);
    plain_->SetText("ohne");
    masked_ = Choice(220);
    masked_->DataDraggingEnabled = true;
    // The mask asks for three digits, so "Welt" does not fit it and "123" does.
    masked_->SetEditMask("000");
    Pump();
  }
  void TearDown() override {
    controls::SetDragDetect(nullptr);
    NavigationTest::TearDown();
  }
  // A point of Target in A's client coordinates.
  TPoint Over(TWinControl* target) { return a_->ScreenToClient(target->ClientToScreen(Point(20, 8))); }
  // The focus comes first, because entering an edit can select its whole text and would undo the
  // range. Start counts from 0: in "Hallo Welt" the pair 6, 4 is "Welt".
  void SelectInA(int start, int length) {
    a_->SetFocus();
    Pump();
    a_->SetSelStart(start);
    a_->SetSelLength(length);
  }
  // The drag by the mouse: a press on the selection, a move and a release over Target.
  void DragTo(TWinControl* target) {
    PostMessageW(a_->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 8));
    Pump();
    // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
    ASSERT_TRUE(a_->DataDragging());
    // A gets the move and the release even over another field, so the point is in A's coordinates.
    // E lies 140 pixels below A at the same left edge, so its point (20, 8) becomes (20, 148).
    const TPoint p = Over(target);
    PostMessageW(a_->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    Pump();
    PostMessageW(a_->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    Pump();
  }
  TDCChoiceEdit *plain_, *masked_;
};

// The drop replaces the whole of "alt" and copies, so the source keeps its text. Afterwards A has
// neither a running drag nor a drag text.
TEST_F(DragTest, DroppedTextReplacesOnlyATargetThatTakesData) {
  SelectInA(6, 4);
  DragTo(e_);
  EXPECT_EQ(e_->GetText(), "Welt");
  EXPECT_FALSE(a_->DataDragging());
  EXPECT_EQ(a_->DragText(), "");
  EXPECT_EQ(a_->GetText(), "Hallo Welt");

  struct Refused {
    const char* name;
    TDCChoiceEdit* target;
    AnsiString before;
  } refused[] = {
      {"read-only", b_, "fest"}, {"no data dragging", plain_, "ohne"}, {"mask refuses", masked_, ""}};
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    // Selected anew for each target, so that no case depends on what the drop before it left in A.
    SelectInA(6, 4);
    DragTo(r.target);
    EXPECT_EQ(r.target->GetText(), r.before);
    EXPECT_FALSE(a_->DataDragging());
  }
  // A text the mask accepts is taken.
  a_->SetText("Nr 123");
  SelectInA(3, 3);
  DragTo(masked_);
  EXPECT_EQ(masked_->GetText(), "123");
}

// The control and the data set in the over handler come back in the drop handler. One cancel comes
// before the drop, with no control yet, and one after it with C. C itself stays empty, since
// nothing but the handlers deals with it here.
TEST_F(DragTest, EventsFireInOrderAndTheAcceptanceEndsWithTheDrop) {
  std::vector<AnsiString> log;
  TControl* named = c_;
  a_->OnDragOverData = [&](bool& accept, TControl*& control, AnsiString& data, const TPoint& screen) {
    log.push_back("over");
    EXPECT_EQ(screen, c_->ClientToScreen(Point(20, 8)));
    accept = true;
    control = named;
    data = "Daten";
  };
  a_->OnDragOverCancel = [&](TControl*& control) {
    log.push_back(control == nullptr ? "cancel none" : control == c_ ? "cancel C" : "cancel other");
  };
  a_->OnDragDropData = [&](bool& accept, TControl*& control, AnsiString& data, const TPoint&) {
    log.push_back("drop");
    EXPECT_TRUE(accept);
    EXPECT_EQ(control, c_);
    EXPECT_EQ(data, "Daten");
  };
  SelectInA(0, 5);
  DragTo(c_);
  const std::vector<AnsiString> expected{"over", "cancel none", "drop", "cancel C"};
  EXPECT_EQ(log, expected);
  EXPECT_FALSE(a_->DragAccept);
  EXPECT_EQ(c_->GetText(), "");
}

// The refusal holds back only the drop event. E takes dragged data by itself, so it still ends up
// with "Hallo".
TEST_F(DragTest, RefusedDataFiresTheCancelAndNoDrop) {
  std::vector<AnsiString> log;
  a_->OnDragOverData = [&](bool& accept, TControl*&, AnsiString&, const TPoint&) {
    log.push_back("over");
    accept = false;
  };
  a_->OnDragOverCancel = [&](TControl*&) { log.push_back("cancel"); };
  a_->OnDragDropData = [&](bool&, TControl*&, AnsiString&, const TPoint&) { log.push_back("drop"); };
  SelectInA(0, 5);
  DragTo(e_);
  const std::vector<AnsiString> expected{"over", "cancel", "cancel"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(e_->GetText(), "Hallo");
}

// Drives the drag by the edit's own methods instead of a press. "Hallo" is no item, so the list
// stays empty at index -1; "Welt" is the second item and gives index 1. The refused text goes
// first, while the combo has nothing chosen.
TEST_F(DragTest, StepsByNameDropIntoADropDownListOnlyAnItem) {
  auto* combo = new TDCComboBox(form_);
  combo->SetParent(form_);
  combo->SetBounds(200, 10, 150, 21);
  combo->SetStyle(csDropDownList);
  combo->Items()->Add("Alpha");
  combo->Items()->Add("Welt");
  combo->DataDraggingEnabled = true;
  Pump();
  struct Case {
    int start, length;
    AnsiString text;
    int index;
  } cases[] = {{0, 5, "", -1}, {6, 4, "Welt", 1}};
  for (const Case& k : cases) {
    SelectInA(k.start, k.length);
    a_->StartDataDrag();
    ASSERT_TRUE(a_->DataDragging());
    const TPoint p = Over(combo);
    a_->DataDragMove(p.x, p.y);
    EXPECT_EQ(a_->DropTargetEdit(), combo);
    EXPECT_EQ(a_->Cursor(), crHandPoint);
    a_->Perform(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    Pump();
    EXPECT_EQ(combo->GetText(), k.text);
    EXPECT_EQ(combo->ItemIndex(), k.index);
    EXPECT_EQ(a_->Cursor(), crDefault);
  }
}

// 120 times "W" is far wider than the limit, so the image stops at 200 pixels, while "ab" stays
// under 60. The height is 20 for both.
TEST_F(DragTest, ImageIsAtMost200By20AndShowsMarkupCodesLiterally) {
  struct Case {
    AnsiString text;
    bool capped;
  } cases[] = {{"ab", false}, {AnsiString(120, 'W'), true}};
  for (const Case& k : cases) {
    a_->SetText(k.text);
    SelectInA(0, static_cast<int>(k.text.size()));
    a_->BuildDataDragImage();
    TDragImageList* images = a_->DataDragImages();
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->Height(), 20);
    if (k.capped)
      EXPECT_EQ(images->Width(), 200);
    else
      EXPECT_LT(images->Width(), 60);
  }
  // A colour code in the selection is shown as text: nothing is drawn in red.
  a_->SetText("/c{clRed}rot rot rot");
  // The code "/c{clRed}" has 9 characters and the words after it 11, so 20 selects the whole text.
  SelectInA(0, 20);
  a_->BuildDataDragImage();
  TBitmap shot;
  ASSERT_TRUE(a_->DataDragImages()->GetBitmap(0, &shot));
  int red = 0, dark = 0;
  for (int y = 0; y < shot.Height(); ++y)
    for (int x = 0; x < shot.Width(); ++x) {
      const COLORREF p = GetPixel(shot.Canvas()->Handle(), x, y);
      if (GetRValue(p) > 180 && GetGValue(p) < 80 && GetBValue(p) < 80) ++red;
      if (GetRValue(p) < 60 && GetGValue(p) < 60 && GetBValue(p) < 60) ++dark;
    }
  EXPECT_EQ(red, 0);
  // Without this the check for red would also pass on an empty image; enough dark pixels show that
  // the text was really drawn.
  EXPECT_GT(dark, 20);
}

}  // namespace
