// The edit base: change lock, the check on leaving with its balloon, the one balloon of the
// family, what closes it, entering, masked editing and undo, on real windows.
#include <gtest/gtest.h>

#include "EditFamilies.h"
#include "editctrls/UEditBase.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using namespace vcltest;

// A form that may answer WM_EDIT_CANLEAVE.
class CheckForm : public TForm {
 public:
  using TForm::TForm;
  LRESULT canLeave = 0;
  int asked = 0;
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_EDIT_CANLEAVE) {
      ++asked;
      m.Result = canLeave;
      return;
    }
    TForm::Dispatch(m);
  }
};

template <class Fam>
class EditBaseTest : public testing::Test {
 protected:
  using Edit = typename Fam::ParentEdit;
  using Custom = typename Fam::CustomEdit;
  void SetUp() override {
    form_ = NewForm<CheckForm>(nullptr);
    form_->SetBounds(100, 100, 360, 160);
    for (int i = 0; i < 3; ++i) {
      edits_[i] = new Edit(form_);
      edits_[i]->SetParent(form_);
      edits_[i]->SetBounds(10, 10 + 35 * i, 150, 24);
      edits_[i]->SetText("Text " + IntToStr(i));
      edits_[i]->OnExit = [this, i](TObject*) { exits_ += static_cast<char>('A' + i); };
      edits_[i]->OnEnter = [this, i](TObject*) { enters_ += static_cast<char>('A' + i); };
    }
    form_->Show();
    a()->SetFocus();
    Pump();
    exits_.clear();
    enters_.clear();
  }
  void TearDown() override {
    delete form_;
    Pump();
    EXPECT_EQ(Custom::ErrorBalloon, nullptr);
    EXPECT_EQ(Custom::CloseEditPopupsHookHandle, nullptr);
  }
  Edit* a() { return edits_[0]; }
  Edit* b() { return edits_[1]; }
  Edit* c() { return edits_[2]; }
  TPoint At(TWinControl* e, int x = 20) { return e->ClientToScreen(Point(x, 8)); }
  typename Fam::Balloon* Balloon() { return Custom::ErrorBalloon; }
  TCustomEdit* BalloonEdit() { return Custom::ErrorBalloonEdit; }
  // Shows the balloon of e with Text through the message, as a failed check does.
  void ShowText(Edit* e, const AnsiString& text) {
    e->OnGetErrorHint = [text](TObject*, int, AnsiString& hint) { hint = text; };
    e->Perform(WM_EDIT_ERROR, 1, 4711);
    Pump();
  }
  CheckForm* form_;
  Edit* edits_[3];
  AnsiString exits_, enters_;
};
TYPED_TEST_SUITE(EditBaseTest, editfamilies::Both, editfamilies::Names);

template <class Fam>
class EditChangeLock : public testing::Test {};
TYPED_TEST_SUITE(EditChangeLock, editfamilies::Both, editfamilies::Names);

TYPED_TEST(EditChangeLock, FiresOnceAtTheOutermostEndWhenAsked) {
  auto* form = NewForm<TForm>(nullptr);
  auto* e = new typename TypeParam::ParentEdit(form);
  e->SetParent(form);
  form->Show();
  int changes = 0;
  e->OnChange = [&](TObject*) { ++changes; };
  auto three = [&] {
    e->SetText("x");
    e->SetText("xy");
    e->SetText("xyz");
  };
  struct Case {
    std::vector<bool> begins;  // nested BeginChangeLock calls; the last one's flag counts
    int expected;
  } cases[] = {{{true}, 1}, {{false}, 0}, {{true, true}, 1}, {{true, false}, 0}, {{false, true}, 1}};
  for (const auto& k : cases) {
    changes = 0;
    for (bool fire : k.begins) e->BeginChangeLock(fire);
    three();
    for (size_t i = 0; i + 1 < k.begins.size(); ++i) {
      e->EndChangeLock();
      EXPECT_EQ(changes, 0);  // only the outermost end fires
    }
    e->EndChangeLock();
    EXPECT_EQ(changes, k.expected);
    EXPECT_EQ(e->ChangeLockCount(), 0);
    e->SetText("");
  }
  changes = 0;
  e->EndChangeLock();  // without a Begin: nothing
  EXPECT_EQ(e->ChangeLockCount(), 0);
  e->SetText("frei");
  EXPECT_EQ(changes, 1);
  // Locked, but nothing changed: no event at the end.
  e->BeginChangeLock(true);
  e->EndChangeLock();
  EXPECT_EQ(changes, 1);
  delete form;
}

TYPED_TEST(EditBaseTest, ARequiredEmptyEditKeepsTheFocusAndSaysWhy) {
  this->a()->SetCanEmpty(false);
  this->a()->SetText("   ");
  SendKey(VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), this->a()->Handle());
  EXPECT_EQ(this->exits_, "");
  EXPECT_EQ(this->enters_.find('B'), AnsiString::npos);
  EXPECT_TRUE(this->a()->ErrorShown());
  EXPECT_EQ(this->a()->ErrorCode, ERR_EDIT_EMPTY);
  ASSERT_NE(this->Balloon(), nullptr);
  EXPECT_EQ(this->BalloonEdit(), this->a());
  EXPECT_EQ(this->Balloon()->Caption(), "Bitte geben Sie einen Wert ein.");
  EXPECT_EQ(this->Balloon()->HideDelay(), 2500);
  EXPECT_EQ(this->Balloon()->GlyphKind(), 1);
  EXPECT_EQ(this->Balloon()->FrameShape(), 2);
  EXPECT_TRUE(IsWindowVisible(this->Balloon()->Handle()));
  EXPECT_EQ(GetActiveWindow(), this->form_->Handle());
  // A hint handler that empties the text: no balloon, the focus is kept all the same.
  this->a()->Perform(WM_EDIT_ERROR, 0, 0);
  this->a()->OnGetErrorHint = [](TObject*, int, AnsiString& hint) { hint = ""; };
  this->a()->ErrorText = "";
  SendKey(VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), this->a()->Handle());
  EXPECT_EQ(this->Balloon(), nullptr);
  EXPECT_TRUE(this->a()->ErrorShown());
  // Filled in: it may be left, the caret goes behind the first character.
  this->a()->SetText("Wert");
  SendKey(VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), this->b()->Handle());
  EXPECT_EQ(this->exits_, "A");
  EXPECT_FALSE(this->a()->ErrorShown());
  EXPECT_EQ(this->a()->SelStart(), 1);
  EXPECT_EQ(this->a()->SelLength(), 0);
}

TYPED_TEST(EditBaseTest, KillFocusHandlerAndTheFormDecide) {
  // OnKillFocus keeps a valid edit: the code stays 0, the balloon shows the current text.
  bool keep = true;
  this->a()->OnKillFocus = [&](TObject*, bool& stay) { stay = keep; };
  this->a()->ErrorText = "Noch nicht fertig";
  SendKey(VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), this->a()->Handle());
  EXPECT_EQ(this->a()->ErrorCode, 0);
  ASSERT_NE(this->Balloon(), nullptr);
  EXPECT_EQ(this->Balloon()->Caption(), "Noch nicht fertig");
  EXPECT_EQ(this->form_->asked, 1);
  // The form answers: the edit may be left, the balloon goes at once.
  this->form_->canLeave = 1;
  SendKey(VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), this->b()->Handle());
  EXPECT_EQ(this->Balloon(), nullptr);
  EXPECT_EQ(this->exits_, "A");
  // OnKillFocus releases an invalid edit.
  this->form_->canLeave = 0;
  this->b()->SetCanEmpty(false);
  this->b()->SetText("");
  this->b()->OnKillFocus = [](TObject*, bool& stay) { stay = false; };
  SendKey(VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), this->c()->Handle());
  EXPECT_EQ(this->exits_, "AB");
}

TYPED_TEST(EditBaseTest, TwoRequiredEmptyEditsNeverPingPong) {
  this->a()->SetCanEmpty(false);
  this->b()->SetCanEmpty(false);
  this->a()->SetText("");
  this->b()->SetText("");
  SendKey(VK_TAB);
  MouseClickAt(this->At(this->b()));
  MouseClickAt(this->At(this->b()));
  SendKey(VK_TAB);
  for (int i = 0; i < 5; ++i) {
    Sleep(20);
    Pump();
  }
  EXPECT_EQ(GetFocus(), this->a()->Handle());
  EXPECT_EQ(this->enters_.find('B'), AnsiString::npos);  // B is never entered, so never checked
  EXPECT_EQ(this->exits_, "");
  EXPECT_FALSE(this->b()->ErrorShown());
  ASSERT_NE(this->Balloon(), nullptr);
  EXPECT_EQ(this->BalloonEdit(), this->a());
}

TYPED_TEST(EditBaseTest, AMaskMismatchShowsTheMaskForFourSeconds) {
  this->a()->SetEditMask("00!.00!.0000");
  EXPECT_TRUE(this->a()->IsMasked());
  EXPECT_EQ(this->a()->GetText(), "");
  PressKey(this->a()->Handle(), '1');
  EXPECT_EQ(this->a()->GetText(), "1");
  SendKey(VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), this->a()->Handle());
  EXPECT_EQ(this->a()->ErrorCode, ERR_EDIT_MASK);
  ASSERT_NE(this->Balloon(), nullptr);
  EXPECT_EQ(this->Balloon()->Caption(), "Erwartetes Format: 00!.00!.0000");
  EXPECT_EQ(this->Balloon()->HideDelay(), 4000);
  // An empty masked edit that may be empty passes.
  this->a()->ClearValue();
  SendKey(VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), this->b()->Handle());
}

TYPED_TEST(EditBaseTest, OneBalloonReTextedAndFreedByAnyEdit) {
  this->ShowText(this->a(), "Erster Fehler");
  auto* first = this->Balloon();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Caption(), "Erster Fehler");
  EXPECT_EQ(this->a()->ErrorCode, 4711);
  this->ShowText(this->a(), "Zweiter Fehler");
  EXPECT_EQ(this->Balloon(), first);  // the same window, new text
  EXPECT_EQ(first->Caption(), "Zweiter Fehler");
  EXPECT_TRUE(first->PopupShown());
  // Another edit's error: the old balloon goes, the new one is under the new edit.
  this->ShowText(this->b(), "Fehler von B");
  ASSERT_NE(this->Balloon(), nullptr);
  EXPECT_EQ(this->BalloonEdit(), this->b());
  EXPECT_EQ(this->Balloon()->Parent(), this->b());
  EXPECT_FALSE(this->a()->ErrorShown());
  EXPECT_TRUE(this->b()->ErrorShown());
  // A hide sent to another edit frees it.
  this->c()->Perform(WM_EDIT_ERROR, 0, 0);
  EXPECT_EQ(this->Balloon(), nullptr);
  EXPECT_FALSE(this->b()->ErrorShown());
  // Destroying any edit frees it.
  this->ShowText(this->a(), "Noch einer");
  ASSERT_NE(this->Balloon(), nullptr);
  delete this->c();
  EXPECT_EQ(this->Balloon(), nullptr);
  EXPECT_FALSE(this->a()->ErrorShown());
  // So does making the showing edit's window anew, in the DC family; the I family's balloon
  // waits for a hide or the edit's end.
  this->ShowText(this->a(), "Und noch einer");
  auto* shown = this->Balloon();
  ASSERT_NE(shown, nullptr);
  this->a()->SetAlignment(taRightJustify);
  EXPECT_EQ(this->Balloon(), TypeParam::DestroyFreesBalloon ? nullptr : shown);
  EXPECT_EQ(this->a()->GetText(), "Text 0");
  EXPECT_NE(GetWindowLongW(this->a()->Handle(), GWL_STYLE) & ES_RIGHT, 0);
  this->b()->Perform(WM_EDIT_ERROR, 0, 0);
  EXPECT_EQ(this->Balloon(), nullptr);
}

TEST(EditFamilies, EachFamilyShowsItsOwnBalloonAndHidingOneLeavesTheOther) {
  auto* form = NewForm<TForm>(nullptr);
  form->SetBounds(100, 100, 360, 160);
  auto* dc = new TDCParentEdit(form);
  auto* i = new TI_ParentEdit(form);
  auto* i2 = new TI_ParentEdit(form);
  int y = 10;
  for (TCustomEdit* e : std::initializer_list<TCustomEdit*>{dc, i, i2}) {
    e->SetParent(form);
    e->SetBounds(10, y, 150, 24);
    y += 35;
  }
  form->Show();
  Pump();
  dc->OnGetErrorHint = [](TObject*, int, AnsiString& hint) { hint = "DC-Fehler"; };
  i->OnGetErrorHint = [](TObject*, int, AnsiString& hint) { hint = "I-Fehler"; };
  dc->Perform(WM_EDIT_ERROR, 1, 1);
  i->Perform(WM_EDIT_ERROR, 1, 1);
  Pump();
  ASSERT_NE(TDCCustomEdit::ErrorBalloon, nullptr);
  ASSERT_NE(TI_CustomEdit::ErrorBalloon, nullptr);
  EXPECT_EQ(TDCCustomEdit::ErrorBalloon->Caption(), "DC-Fehler");
  EXPECT_EQ(TI_CustomEdit::ErrorBalloon->Caption(), "I-Fehler");
  EXPECT_EQ(TI_CustomEdit::ErrorBalloon->ClassName(), "TI_MessageWindow");
  EXPECT_EQ(TI_CustomEdit::ErrorBalloon->Font()->Size(), 8);
  EXPECT_TRUE(TDCCustomEdit::ErrorBalloon->PopupShown());
  EXPECT_TRUE(TI_CustomEdit::ErrorBalloon->PopupShown());
  EXPECT_NE(TDCCustomEdit::CloseEditPopupsHookHandle, nullptr);
  EXPECT_NE(TI_CustomEdit::CloseEditPopupsHookHandle, nullptr);
  // A hide of the I family (from another I edit) leaves the DC balloon and its hook.
  i2->Perform(WM_EDIT_ERROR, 0, 0);
  EXPECT_EQ(TI_CustomEdit::ErrorBalloon, nullptr);
  EXPECT_EQ(TI_CustomEdit::CloseEditPopupsHookHandle, nullptr);
  EXPECT_FALSE(i->ErrorShown());
  ASSERT_NE(TDCCustomEdit::ErrorBalloon, nullptr);
  EXPECT_TRUE(TDCCustomEdit::ErrorBalloon->PopupShown());
  EXPECT_TRUE(dc->ErrorShown());
  EXPECT_NE(TDCCustomEdit::CloseEditPopupsHookHandle, nullptr);
  // And the other way round.
  i->Perform(WM_EDIT_ERROR, 1, 1);
  dc->Perform(WM_EDIT_ERROR, 0, 0);
  EXPECT_EQ(TDCCustomEdit::ErrorBalloon, nullptr);
  ASSERT_NE(TI_CustomEdit::ErrorBalloon, nullptr);
  EXPECT_EQ(TI_CustomEdit::ErrorBalloonEdit, i);
  // The I family's hook closes its balloon as the DC one does.
  PostMessageW(i2->Handle(), WM_CHAR, 'x', 1);
  for (int k = 0; k < 5 && TI_CustomEdit::ErrorBalloon; ++k) Pump();
  EXPECT_EQ(TI_CustomEdit::ErrorBalloon, nullptr);
  // The named operations install and remove the I family's hook alone.
  InstallCloseEditPopupsHook();
  EXPECT_NE(TI_CustomEdit::CloseEditPopupsHookHandle, nullptr);
  EXPECT_EQ(TDCCustomEdit::CloseEditPopupsHookHandle, nullptr);
  RemoveCloseEditPopupsHook();
  EXPECT_EQ(TI_CustomEdit::CloseEditPopupsHookHandle, nullptr);
  delete form;
  Pump();
}

TYPED_TEST(EditBaseTest, TypingElsewhereACommandOrAnotherProgramCloseTheBalloon) {
  auto gone = [&] {
    for (int i = 0; i < 5 && this->Balloon(); ++i) Pump();
    return this->Balloon() == nullptr;
  };
  this->ShowText(this->a(), "Schließt beim Tippen");
  PostMessageW(this->b()->Handle(), WM_CHAR, 'x', 1);
  EXPECT_TRUE(gone());
  this->ShowText(this->a(), "Schließt beim Befehl");
  PostMessageW(this->form_->Handle(), WM_COMMAND, 4711, 0);
  EXPECT_TRUE(gone());
  this->ShowText(this->a(), "Schließt beim Programmwechsel");
  SendMessageW(Application->Handle(), WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_TRUE(gone());
  SendMessageW(Application->Handle(), WM_ACTIVATEAPP, TRUE, 0);
  Pump();
  // A key pressed in the edit reaches the application as well.
  this->ShowText(this->a(), "Schließt bei einer Taste");
  SendKey(VK_LEFT);
  EXPECT_TRUE(gone());
  // Nothing of this kind: the balloon stays.
  this->ShowText(this->a(), "Bleibt");
  PostMessageW(this->b()->Handle(), WM_NULL, 0, 0);
  Pump();
  EXPECT_NE(this->Balloon(), nullptr);
}

TYPED_TEST(EditBaseTest, TabSelectsAllAClickDoesNot) {
  SendKey(VK_TAB);
  Pump();
  ASSERT_EQ(GetFocus(), this->b()->Handle());
  EXPECT_EQ(this->b()->SelStart(), 0);
  EXPECT_EQ(this->b()->SelLength(), 6);
  MouseClickAt(this->At(this->c(), 4));
  ASSERT_EQ(GetFocus(), this->c()->Handle());
  EXPECT_EQ(this->c()->SelLength(), 0);
  // A click into the focused edit does not spoil the next entry by keyboard.
  MouseClickAt(this->At(this->c(), 4));
  SendKey(VK_TAB);
  SendKey(VK_TAB);
  Pump();
  ASSERT_EQ(GetFocus(), this->b()->Handle());
  EXPECT_EQ(this->b()->SelLength(), 6);
}

TYPED_TEST(EditBaseTest, MaskedTypingDeletingCutAndPaste) {
  this->a()->SetEditMask("00!-00");
  this->a()->SetFocus();
  Pump();
  for (WORD k : {'1', '2', '3', 'x', '4', '5'}) PressKey(this->a()->Handle(), k);
  EXPECT_EQ(this->a()->GetText(), "12-34");
  PressKey(this->a()->Handle(), VK_BACK);
  EXPECT_EQ(this->a()->GetText(), "12-3");
  PressKey(this->a()->Handle(), VK_BACK);
  EXPECT_EQ(this->a()->GetText(), "12-");
  EXPECT_EQ(this->a()->SelStart(), 3);
  // Behind an added literal: the literal and the character before it go.
  PressKey(this->a()->Handle(), VK_BACK);
  EXPECT_EQ(this->a()->GetText(), "1");
  EXPECT_EQ(this->a()->SelStart(), 1);
  this->a()->SetSelStart(0);
  PressKey(this->a()->Handle(), VK_DELETE);
  EXPECT_EQ(this->a()->GetText(), "");
  // Cut deletes the selection and leaves the clipboard as it was.
  Clipboard()->SetAsText("7788");
  this->a()->SetText("12-34");
  this->a()->SetSelStart(3);
  this->a()->SetSelLength(2);
  SendMessageW(this->a()->Handle(), WM_CUT, 0, 0);
  EXPECT_EQ(this->a()->GetText(), "12-");
  EXPECT_EQ(Clipboard()->AsText(), "7788");
  SendMessageW(this->a()->Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(this->a()->GetText(), "12-77");
  // Unmasked edits cut and paste as the window does.
  this->b()->SetText("abc");
  this->b()->SelectAll();
  SendMessageW(this->b()->Handle(), WM_CUT, 0, 0);
  EXPECT_EQ(this->b()->GetText(), "");
  EXPECT_EQ(Clipboard()->AsText(), "abc");
}

TYPED_TEST(EditBaseTest, EscUndoesTheLastChange) {
  this->a()->SetFocus();
  Pump();
  this->a()->SelectAll();
  PressKey(this->a()->Handle(), 'Q');
  EXPECT_EQ(this->a()->GetText(), "q");
  PressKey(this->a()->Handle(), VK_ESCAPE);
  EXPECT_EQ(this->a()->GetText(), "Text 0");
}

TYPED_TEST(EditBaseTest, PublishedProperties) {
  EXPECT_TRUE(IsPublishedProp(this->a(), "CanEmpty"));
  SetPropValue(this->a(), "CanEmpty", Variant(false));
  EXPECT_FALSE(this->a()->CanEmpty());
  SetPropValue(this->a(), "Alignment", Variant(AnsiString("taCenter")));
  EXPECT_EQ(this->a()->Alignment(), taCenter);
  EXPECT_TRUE(IsPublishedProp(this->a(), "MaxLength"));
  EXPECT_TRUE(IsPublishedProp(this->a(), "Anchors"));
}

}  // namespace
