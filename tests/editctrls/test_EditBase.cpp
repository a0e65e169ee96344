// The edit base: change lock, the check on leaving with its balloon, the one balloon of the
// family, what closes it, entering, masked editing and undo, on real windows.
#include <gtest/gtest.h>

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

class EditBaseTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<CheckForm>(nullptr);
    form_->SetBounds(100, 100, 360, 160);
    for (int i = 0; i < 3; ++i) {
      edits_[i] = new TDCParentEdit(form_);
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
    EXPECT_EQ(TDCCustomEdit::ErrorBalloon, nullptr);
    EXPECT_EQ(TDCCustomEdit::CloseEditPopupsHookHandle, nullptr);
  }
  TDCParentEdit* a() { return edits_[0]; }
  TDCParentEdit* b() { return edits_[1]; }
  TDCParentEdit* c() { return edits_[2]; }
  TPoint At(TWinControl* e, int x = 20) { return e->ClientToScreen(Point(x, 8)); }
  TDCMessageWindow* Balloon() { return TDCCustomEdit::ErrorBalloon; }
  // Shows the balloon of e with Text through the message, as a failed check does.
  void ShowText(TDCParentEdit* e, const AnsiString& text) {
    e->OnGetErrorHint = [text](TObject*, int, AnsiString& hint) { hint = text; };
    e->Perform(WM_EDIT_ERROR, 1, 4711);
    Pump();
  }
  CheckForm* form_;
  TDCParentEdit* edits_[3];
  AnsiString exits_, enters_;
};

TEST(EditChangeLock, FiresOnceAtTheOutermostEndWhenAsked) {
  auto* form = NewForm<TForm>(nullptr);
  auto* e = new TDCParentEdit(form);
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

TEST_F(EditBaseTest, ARequiredEmptyEditKeepsTheFocusAndSaysWhy) {
  a()->SetCanEmpty(false);
  a()->SetText("   ");
  SendKey(VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), a()->Handle());
  EXPECT_EQ(exits_, "");
  EXPECT_EQ(enters_.find('B'), AnsiString::npos);
  EXPECT_TRUE(a()->ErrorShown());
  EXPECT_EQ(a()->ErrorCode, ERR_EDIT_EMPTY);
  ASSERT_NE(Balloon(), nullptr);
  EXPECT_EQ(TDCCustomEdit::ErrorBalloonEdit, a());
  EXPECT_EQ(Balloon()->Caption(), "Bitte geben Sie einen Wert ein.");
  EXPECT_EQ(Balloon()->HideDelay(), 2500);
  EXPECT_EQ(Balloon()->GlyphKind(), 1);
  EXPECT_EQ(Balloon()->FrameShape(), 2);
  EXPECT_TRUE(IsWindowVisible(Balloon()->Handle()));
  EXPECT_EQ(GetActiveWindow(), form_->Handle());
  // A hint handler that empties the text: no balloon, the focus is kept all the same.
  a()->Perform(WM_EDIT_ERROR, 0, 0);
  a()->OnGetErrorHint = [](TObject*, int, AnsiString& hint) { hint = ""; };
  a()->ErrorText = "";
  SendKey(VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), a()->Handle());
  EXPECT_EQ(Balloon(), nullptr);
  EXPECT_TRUE(a()->ErrorShown());
  // Filled in: it may be left, the caret goes behind the first character.
  a()->SetText("Wert");
  SendKey(VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), b()->Handle());
  EXPECT_EQ(exits_, "A");
  EXPECT_FALSE(a()->ErrorShown());
  EXPECT_EQ(a()->SelStart(), 1);
  EXPECT_EQ(a()->SelLength(), 0);
}

TEST_F(EditBaseTest, KillFocusHandlerAndTheFormDecide) {
  // OnKillFocus keeps a valid edit: the code stays 0, the balloon shows the current text.
  bool keep = true;
  a()->OnKillFocus = [&](TObject*, bool& stay) { stay = keep; };
  a()->ErrorText = "Noch nicht fertig";
  SendKey(VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), a()->Handle());
  EXPECT_EQ(a()->ErrorCode, 0);
  ASSERT_NE(Balloon(), nullptr);
  EXPECT_EQ(Balloon()->Caption(), "Noch nicht fertig");
  EXPECT_EQ(form_->asked, 1);
  // The form answers: the edit may be left, the balloon goes at once.
  form_->canLeave = 1;
  SendKey(VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), b()->Handle());
  EXPECT_EQ(Balloon(), nullptr);
  EXPECT_EQ(exits_, "A");
  // OnKillFocus releases an invalid edit.
  form_->canLeave = 0;
  b()->SetCanEmpty(false);
  b()->SetText("");
  b()->OnKillFocus = [](TObject*, bool& stay) { stay = false; };
  SendKey(VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), c()->Handle());
  EXPECT_EQ(exits_, "AB");
}

TEST_F(EditBaseTest, TwoRequiredEmptyEditsNeverPingPong) {
  a()->SetCanEmpty(false);
  b()->SetCanEmpty(false);
  a()->SetText("");
  b()->SetText("");
  SendKey(VK_TAB);
  MouseClickAt(At(b()));
  MouseClickAt(At(b()));
  SendKey(VK_TAB);
  for (int i = 0; i < 5; ++i) {
    Sleep(20);
    Pump();
  }
  EXPECT_EQ(GetFocus(), a()->Handle());
  EXPECT_EQ(enters_.find('B'), AnsiString::npos);  // B is never entered, so never checked
  EXPECT_EQ(exits_, "");
  EXPECT_FALSE(b()->ErrorShown());
  ASSERT_NE(Balloon(), nullptr);
  EXPECT_EQ(TDCCustomEdit::ErrorBalloonEdit, a());
}

TEST_F(EditBaseTest, AMaskMismatchShowsTheMaskForFourSeconds) {
  a()->SetEditMask("00!.00!.0000");
  EXPECT_TRUE(a()->IsMasked());
  EXPECT_EQ(a()->GetText(), "");
  PressKey(a()->Handle(), '1');
  EXPECT_EQ(a()->GetText(), "1");
  SendKey(VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), a()->Handle());
  EXPECT_EQ(a()->ErrorCode, ERR_EDIT_MASK);
  ASSERT_NE(Balloon(), nullptr);
  EXPECT_EQ(Balloon()->Caption(), "Erwartetes Format: 00!.00!.0000");
  EXPECT_EQ(Balloon()->HideDelay(), 4000);
  // An empty masked edit that may be empty passes.
  a()->ClearValue();
  SendKey(VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), b()->Handle());
}

TEST_F(EditBaseTest, OneBalloonReTextedAndFreedByAnyEdit) {
  ShowText(a(), "Erster Fehler");
  TDCMessageWindow* first = Balloon();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Caption(), "Erster Fehler");
  EXPECT_EQ(a()->ErrorCode, 4711);
  ShowText(a(), "Zweiter Fehler");
  EXPECT_EQ(Balloon(), first);  // the same window, new text
  EXPECT_EQ(first->Caption(), "Zweiter Fehler");
  EXPECT_TRUE(first->PopupShown());
  // Another edit's error: the old balloon goes, the new one is under the new edit.
  ShowText(b(), "Fehler von B");
  ASSERT_NE(Balloon(), nullptr);
  EXPECT_EQ(TDCCustomEdit::ErrorBalloonEdit, b());
  EXPECT_EQ(Balloon()->Parent(), b());
  EXPECT_FALSE(a()->ErrorShown());
  EXPECT_TRUE(b()->ErrorShown());
  // A hide sent to another edit frees it.
  c()->Perform(WM_EDIT_ERROR, 0, 0);
  EXPECT_EQ(Balloon(), nullptr);
  EXPECT_FALSE(b()->ErrorShown());
  // Destroying any edit frees it.
  ShowText(a(), "Noch einer");
  ASSERT_NE(Balloon(), nullptr);
  delete c();
  EXPECT_EQ(Balloon(), nullptr);
  EXPECT_FALSE(a()->ErrorShown());
  // So does making the showing edit's window anew.
  ShowText(a(), "Und noch einer");
  ASSERT_NE(Balloon(), nullptr);
  a()->SetAlignment(taRightJustify);
  EXPECT_EQ(Balloon(), nullptr);
  EXPECT_EQ(a()->GetText(), "Text 0");
  EXPECT_NE(GetWindowLongW(a()->Handle(), GWL_STYLE) & ES_RIGHT, 0);
}

TEST_F(EditBaseTest, TypingElsewhereACommandOrAnotherProgramCloseTheBalloon) {
  auto gone = [&] {
    for (int i = 0; i < 5 && Balloon(); ++i) Pump();
    return Balloon() == nullptr;
  };
  ShowText(a(), "Schließt beim Tippen");
  PostMessageW(b()->Handle(), WM_CHAR, 'x', 1);
  EXPECT_TRUE(gone());
  ShowText(a(), "Schließt beim Befehl");
  PostMessageW(form_->Handle(), WM_COMMAND, 4711, 0);
  EXPECT_TRUE(gone());
  ShowText(a(), "Schließt beim Programmwechsel");
  SendMessageW(Application->Handle(), WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_TRUE(gone());
  SendMessageW(Application->Handle(), WM_ACTIVATEAPP, TRUE, 0);
  Pump();
  // A key pressed in the edit reaches the application as well.
  ShowText(a(), "Schließt bei einer Taste");
  SendKey(VK_LEFT);
  EXPECT_TRUE(gone());
  // Nothing of this kind: the balloon stays.
  ShowText(a(), "Bleibt");
  PostMessageW(b()->Handle(), WM_NULL, 0, 0);
  Pump();
  EXPECT_NE(Balloon(), nullptr);
}

TEST_F(EditBaseTest, TabSelectsAllAClickDoesNot) {
  SendKey(VK_TAB);
  Pump();
  ASSERT_EQ(GetFocus(), b()->Handle());
  EXPECT_EQ(b()->SelStart(), 0);
  EXPECT_EQ(b()->SelLength(), 6);
  MouseClickAt(At(c(), 4));
  ASSERT_EQ(GetFocus(), c()->Handle());
  EXPECT_EQ(c()->SelLength(), 0);
  // A click into the focused edit does not spoil the next entry by keyboard.
  MouseClickAt(At(c(), 4));
  SendKey(VK_TAB);
  SendKey(VK_TAB);
  Pump();
  ASSERT_EQ(GetFocus(), b()->Handle());
  EXPECT_EQ(b()->SelLength(), 6);
}

TEST_F(EditBaseTest, MaskedTypingDeletingCutAndPaste) {
  a()->SetEditMask("00!-00");
  a()->SetFocus();
  Pump();
  for (WORD k : {'1', '2', '3', 'x', '4', '5'}) PressKey(a()->Handle(), k);
  EXPECT_EQ(a()->GetText(), "12-34");
  PressKey(a()->Handle(), VK_BACK);
  EXPECT_EQ(a()->GetText(), "12-3");
  PressKey(a()->Handle(), VK_BACK);
  EXPECT_EQ(a()->GetText(), "12-");
  EXPECT_EQ(a()->SelStart(), 3);
  // Behind an added literal: the literal and the character before it go.
  PressKey(a()->Handle(), VK_BACK);
  EXPECT_EQ(a()->GetText(), "1");
  EXPECT_EQ(a()->SelStart(), 1);
  a()->SetSelStart(0);
  PressKey(a()->Handle(), VK_DELETE);
  EXPECT_EQ(a()->GetText(), "");
  // Cut deletes the selection and leaves the clipboard as it was.
  Clipboard()->SetAsText("7788");
  a()->SetText("12-34");
  a()->SetSelStart(3);
  a()->SetSelLength(2);
  SendMessageW(a()->Handle(), WM_CUT, 0, 0);
  EXPECT_EQ(a()->GetText(), "12-");
  EXPECT_EQ(Clipboard()->AsText(), "7788");
  SendMessageW(a()->Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(a()->GetText(), "12-77");
  // Unmasked edits cut and paste as the window does.
  b()->SetText("abc");
  b()->SelectAll();
  SendMessageW(b()->Handle(), WM_CUT, 0, 0);
  EXPECT_EQ(b()->GetText(), "");
  EXPECT_EQ(Clipboard()->AsText(), "abc");
}

TEST_F(EditBaseTest, EscUndoesTheLastChange) {
  a()->SetFocus();
  Pump();
  a()->SelectAll();
  PressKey(a()->Handle(), 'Q');
  EXPECT_EQ(a()->GetText(), "q");
  PressKey(a()->Handle(), VK_ESCAPE);
  EXPECT_EQ(a()->GetText(), "Text 0");
}

TEST_F(EditBaseTest, PublishedProperties) {
  EXPECT_TRUE(IsPublishedProp(a(), "CanEmpty"));
  SetPropValue(a(), "CanEmpty", Variant(false));
  EXPECT_FALSE(a()->CanEmpty());
  SetPropValue(a(), "Alignment", Variant(AnsiString("taCenter")));
  EXPECT_EQ(a()->Alignment(), taCenter);
  EXPECT_TRUE(IsPublishedProp(a(), "MaxLength"));
  EXPECT_TRUE(IsPublishedProp(a(), "Anchors"));
}

}  // namespace
