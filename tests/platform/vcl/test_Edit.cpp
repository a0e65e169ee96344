/*
 * Tests the one-line edit control through a real window: its text, selection, typing, focus and
 * size. Each test gets a fresh form with two edits, where edit_ is the one tested and first_ is
 * another place for the focus to come from or go to. Typing is sent as key presses to the window
 * of edit_, and its OnChange records every text it reports. Results are read both from the
 * control's properties and from the system's edit messages and window styles, so a property that
 * never reached the window is noticed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using vcltest::Pump;
using vcltest::KeyHeld;
using vcltest::PressKey;

class EditTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(10, 10, 300, 200);
    // first_ is made before edit_, which also makes it the first in the tab order. The Tab tests
    // rely on that.
    first_ = new TEdit(form_);
    first_->SetParent(form_);
    first_->SetBounds(10, 10, 150, 24);
    edit_ = new TEdit(form_);
    edit_->SetParent(form_);
    edit_->SetBounds(10, 50, 150, 24);
    edit_->OnChange = [this](TObject*) { changes_.push_back(std::string(edit_->GetText())); };
    form_->Show();
    Pump();
  }
  void TearDown() override {
    delete form_;
    Pump();
  }
  void Focus(TWinControl* c) {
    c->SetFocus();
    Pump();
  }
  // Each character is sent as a virtual key code, which equals the character only for capitals and
  // digits. Without Shift the keys "AB" therefore type "ab".
  void Type(const char* keys) {
    for (const char* k = keys; *k; ++k) PressKey(edit_->Handle(), static_cast<WORD>(*k));
  }

  TForm* form_;
  TEdit *first_, *edit_;
  std::vector<std::string> changes_;
};

TEST_F(EditTest, TextFromCodeAndTypingReportEachChangeOnce) {
  edit_->SetText("Preis");
  EXPECT_EQ(edit_->GetText(), "Preis");
  EXPECT_EQ(changes_, std::vector<std::string>{"Preis"});
  EXPECT_FALSE(edit_->Modified()) << "text set from code is not a modification";
  Focus(edit_);
  // The caret goes behind the five characters of "Preis" once the edit has the focus, so the typed
  // letters are appended.
  edit_->SetSelStart(5);
  Type("AB");
  EXPECT_EQ(edit_->GetText(), "Preisab");
  EXPECT_EQ(changes_, (std::vector<std::string>{"Preis", "Preisa", "Preisab"}));
  EXPECT_TRUE(edit_->Modified());
  edit_->SetModified(false);
  EXPECT_FALSE(edit_->Modified());
}

TEST_F(EditTest, TextSetBeforeTheWindowExistsReachesIt) {
  // Without a parent the edit has no window yet. It has to keep the settings itself and hand them
  // over when SetParent makes the window.
  auto* late = new TEdit(form_);
  std::vector<std::string> seen;
  late->OnChange = [&](TObject*) { seen.push_back(std::string(late->GetText())); };
  late->SetText("früh");
  // The limit of 3 is shorter than the four characters already set. It holds for typing and does
  // not cut text set from code.
  late->SetMaxLength(3);
  late->SetReadOnly(true);
  EXPECT_FALSE(late->HandleAllocated());
  late->SetParent(form_);
  ASSERT_TRUE(late->HandleAllocated());
  EXPECT_EQ(late->GetText(), "früh");
  EXPECT_EQ(SendMessageW(late->Handle(), EM_GETLIMITTEXT, 0, 0), 3);
  EXPECT_NE(GetWindowLongW(late->Handle(), GWL_STYLE) & ES_READONLY, 0);
  EXPECT_EQ(seen, std::vector<std::string>{"früh"});
}

TEST_F(EditTest, SelectionPropertiesWorkOnCharacterPositions) {
  edit_->SetText("Grundpreis netto");
  struct Case {
    // Position 16 is the end of the text, behind its last character: a valid place for the caret
    // with nothing selected.
    int start, length;
    const char* selText;
  } cases[] = {{0, 5, "Grund"}, {5, 5, "preis"}, {11, 5, "netto"}, {16, 0, ""}, {3, 0, ""}};
  for (const auto& c : cases) {
    edit_->SetSelStart(c.start);
    edit_->SetSelLength(c.length);
    EXPECT_EQ(edit_->SelStart(), c.start) << c.selText;
    EXPECT_EQ(edit_->SelLength(), c.length) << c.selText;
    EXPECT_EQ(edit_->SelText(), c.selText);
  }
  edit_->SetSelStart(5);
  edit_->SetSelLength(5);
  // The five characters from position 5 are replaced by one, so the caret moves to 5 + 1 = 6 and
  // the text shrinks from 16 to 12 characters.
  edit_->SetSelText("-");
  EXPECT_EQ(edit_->GetText(), "Grund- netto");
  EXPECT_EQ(edit_->SelStart(), 6) << "the caret stands behind the inserted text";
  edit_->SelectAll();
  EXPECT_EQ(edit_->SelLength(), 12);
  edit_->ClearSelection();
  EXPECT_EQ(edit_->GetText(), "");
}

TEST_F(EditTest, TypingObeysMaxLengthReadOnlyAndCharCase) {
  struct Case {
    const char* name;
    // A maximum length of 0 means no limit, as the plain case shows by keeping all four letters.
    int maxLength;
    bool readOnly;
    TEditCharCase charCase;
    const char* expected;
  } cases[] = {
      {"plain", 0, false, ecNormal, "ABCD"},
      {"limited", 2, false, ecNormal, "AB"},
      {"read-only", 0, true, ecNormal, ""},
      {"upper case", 0, false, ecUpperCase, "ABCD"},
      {"lower case", 0, false, ecLowerCase, "abcd"},
  };
  for (const auto& c : cases) {
    edit_->SetText("");
    edit_->SetMaxLength(c.maxLength);
    edit_->SetReadOnly(c.readOnly);
    edit_->SetCharCase(c.charCase);
    Focus(edit_);
    KeyHeld shift(VK_SHIFT);  // typed as capitals
    Type("ABCD");
    EXPECT_EQ(edit_->GetText(), c.expected) << c.name;
    EXPECT_EQ(edit_->MaxLength(), c.maxLength);
    EXPECT_EQ(edit_->ReadOnly(), c.readOnly);
    EXPECT_EQ(edit_->CharCase(), c.charCase);
  }
}

TEST_F(EditTest, CharCaseConvertsTheTextAlreadyThere) {
  edit_->SetText("Größe");
  // The conversion goes character by character and keeps the length, so ß stays as it is while ö
  // becomes Ö.
  edit_->SetCharCase(ecUpperCase);
  EXPECT_EQ(edit_->GetText(), "GRÖßE");
  edit_->SetCharCase(ecLowerCase);
  EXPECT_EQ(edit_->GetText(), "größe");
}

TEST_F(EditTest, PasswordCharHidesTheTextOnScreenOnly) {
  edit_->SetText("geheim");
  edit_->SetPasswordChar('*');
  EXPECT_EQ(SendMessageW(edit_->Handle(), EM_GETPASSWORDCHAR, 0, 0), '*');
  EXPECT_EQ(edit_->GetText(), "geheim");
  edit_->SetPasswordChar(0);
  EXPECT_EQ(SendMessageW(edit_->Handle(), EM_GETPASSWORDCHAR, 0, 0), 0);
}

TEST_F(EditTest, AutoSelectMarksTheWholeTextWhenTabbedInto) {
  for (bool autoSelect : {true, false}) {
    edit_->SetText("Rabatt");
    edit_->SetAutoSelect(autoSelect);
    // The caret stands at 2 with nothing selected, so a selection of all 6 characters can only
    // come from entering by Tab.
    edit_->SetSelStart(2);
    Focus(first_);
    PressKey(first_->Handle(), VK_TAB);
    ASSERT_EQ(GetFocus(), edit_->Handle());
    EXPECT_EQ(edit_->SelLength(), autoSelect ? 6 : 0) << autoSelect;
  }
  edit_->SetAutoSelect(true);
  Focus(first_);
  vcltest::Click(edit_->Handle(), 3, 5);
  ASSERT_EQ(GetFocus(), edit_->Handle());
  EXPECT_EQ(edit_->SelLength(), 0) << "entered by a click: the caret goes where the click was";
}

// The edit keeps arrows and characters for itself and leaves Tab and Enter to the form.
TEST_F(EditTest, DialogCodeKeepsArrowsAndCharactersOnly) {
  LRESULT code = SendMessageW(edit_->Handle(), WM_GETDLGCODE, 0, 0);
  EXPECT_NE(code & DLGC_WANTARROWS, 0);
  EXPECT_NE(code & DLGC_WANTCHARS, 0);
  EXPECT_EQ(code & DLGC_WANTTAB, 0);
  EXPECT_EQ(code & DLGC_WANTALLKEYS, 0);
  edit_->SetText("abc");
  Focus(edit_);
  edit_->SetSelStart(3);
  PressKey(edit_->Handle(), VK_LEFT);
  EXPECT_EQ(GetFocus(), edit_->Handle()) << "Left stays in the edit";
  EXPECT_EQ(edit_->SelStart(), 2);
  // edit_ is the last tab stop of the form, so Tab wraps round to first_.
  PressKey(edit_->Handle(), VK_TAB);
  EXPECT_EQ(GetFocus(), first_->Handle()) << "Tab moves on";
}

TEST_F(EditTest, StylesFollowBorderAndSelectionSettings) {
  HWND before = edit_->Handle();
  EXPECT_NE(GetWindowLongW(before, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
  EXPECT_EQ(GetWindowLongW(before, GWL_STYLE) & ES_NOHIDESEL, 0);
  edit_->SetText("bleibt");
  // Both settings are window styles, and changing them makes the window anew. The handle is
  // therefore asked for again below instead of using the one in before.
  edit_->SetBorderStyle(bsNone);
  edit_->SetHideSelection(false);
  EXPECT_EQ(GetWindowLongW(edit_->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
  EXPECT_NE(GetWindowLongW(edit_->Handle(), GWL_STYLE) & ES_NOHIDESEL, 0);
  EXPECT_EQ(edit_->GetText(), "bleibt") << "the text survives the new window";
}

TEST_F(EditTest, AutoSizeFollowsTheFont) {
  edit_->Font()->SetSize(8);
  int small = edit_->Height();
  edit_->Font()->SetSize(20);
  int large = edit_->Height();
  EXPECT_GT(large, small + 4);
  // AutoSize goes off first, so that the height of 60 is kept when the font shrinks from 20 to 8.
  edit_->SetAutoSize(false);
  edit_->SetHeight(60);
  edit_->Font()->SetSize(8);
  EXPECT_EQ(edit_->Height(), 60);
}

}  // namespace
