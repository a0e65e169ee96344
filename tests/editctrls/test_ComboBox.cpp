// The combo box on real windows: completion, item keys, the wheel, selection by letter,
// the list opening and closing by every way, Enter and Esc with the list open, the check
// on leaving, the item kept on leaving, the drop-down list's own window class.
#include <gtest/gtest.h>

#include "EditFamilies.h"
#include "editctrls/UComboBox.h"
#include "editctrls/UEditToolsWin.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VclTestSupport.h"
#include "platform/win/Resources.h"

namespace {

using namespace vcltest;

// Form and helpers for one family of combo boxes. Fam names the combo class and carries the flags
// by which the tests choose their expected values. The second edit gives the focus somewhere to
// go, and the two buttons count the Enter and Esc keys that get past the combo to the form.
template <class Fam>
class ComboFixture : public testing::Test {
 protected:
  using Box = typename Fam::Combo;
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(60, 60, 420, 300);
    form_->Font()->SetName("Tahoma");
    form_->Font()->SetSize(8);
    other_ = new TEdit(form_);
    other_->SetParent(form_);
    other_->SetBounds(220, 10, 100, 21);
    ok_ = new TButton(form_);
    ok_->SetParent(form_);
    ok_->SetBounds(220, 250, 80, 25);
    // As the default button it is clicked by an Enter that the focused control does not keep, so
    // defaults_ tells whether one got through. The cancel button does the same for Esc.
    ok_->SetDefault(true);
    ok_->OnClick = [this](TObject*) { ++defaults_; };
    cancel_ = new TButton(form_);
    cancel_->SetParent(form_);
    cancel_->SetBounds(310, 250, 80, 25);
    cancel_->SetCancel(true);
    cancel_->OnClick = [this](TObject*) { ++cancels_; };
    combo_ = Combo(csDropDown, {"Alpha", "Beta"});
    form_->Show();
    Pump();
  }
  void TearDown() override {
    delete form_;
    Pump();
  }
  // The form owns the new combo, so a test never deletes it. The y values used, 10, 50 and 90,
  // keep several combos from overlapping.
  Box* Combo(TComboBoxStyle style, std::vector<AnsiString> items, int y = 10) {
    auto* c = new Box(form_);
    c->SetParent(form_);
    c->SetBounds(10, y, 150, 21);
    c->SetStyle(style);
    for (const auto& i : items) c->Items()->Add(i);
    return c;
  }
  void Focus(TWinControl* c) {
    c->SetFocus();
    Pump();
  }
  // Takes letters only as they are used here: the key code of a letter is its capital, so 'b'
  // presses the B key and, without Shift, arrives as "b". Pump after each key lets completion run
  // before the next one.
  void Type(TWinControl* c, const char* keys) {
    for (const char* k = keys; *k; ++k) {
      PressKey(c->Handle(), static_cast<WORD>(toupper(*k)));
      Pump();
    }
  }
  // Posts the character itself, for letters such as "ä" that not every keyboard layout has on a
  // key. The cast to uint8_t matters where char is signed: '\xE4' would otherwise be negative
  // instead of 0xE4.
  void Char(TWinControl* c, char ch) {
    PostMessageW(c->Handle(), WM_CHAR, Cp1252ToUtf16(static_cast<uint8_t>(ch)), 0);
    Pump();
  }
  TForm* form_;
  TEdit* other_;
  TButton *ok_, *cancel_;
  Box* combo_;
  int defaults_ = 0, cancels_ = 0;
};

// The behaviour both families share, and where they differ by the table of differences.
template <class Fam>
class ComboTest : public ComboFixture<Fam> {};
// Each TYPED_TEST of this suite runs once per family. The base depends on the template argument
// there, which is why the tests reach the fixture's members through this.
TYPED_TEST_SUITE(ComboTest, editfamilies::Both, editfamilies::Names);

using IComboTest = ComboFixture<editfamilies::I>;

// "be" is left alone; "bet" becomes "Beta" with the added "a" selected from position 3, so that
// the next letter typed replaces it.
TYPED_TEST(ComboTest, TypedTextCompletesFromTheThirdLetter) {
  this->Focus(this->combo_);
  this->combo_->SetText("");
  this->Type(this->combo_, "be");
  EXPECT_EQ(this->combo_->GetText(), "be");
  EXPECT_EQ(this->combo_->ItemIndex(), -1);
  this->Type(this->combo_, "t");
  EXPECT_EQ(this->combo_->GetText(), "Beta");
  EXPECT_EQ(this->combo_->ItemIndex(), 1);
  EXPECT_EQ(this->combo_->SelStart(), 3);
  EXPECT_EQ(this->combo_->SelLength(), 1);
  // Without completion (or with a handler of its own) the typed text stays as it is in the
  // DC family; the I family always completes.
  const AnsiString completed = TypeParam::CompletionSwitchable ? "alp" : "Alpha";
  this->combo_->AutoCompleteEnabled = false;
  this->combo_->SetText("");
  this->Type(this->combo_, "alp");
  EXPECT_EQ(this->combo_->GetText(), completed);
  this->combo_->AutoCompleteEnabled = true;
  int handled = 0;
  this->combo_->OnAutoComplete = [&](TObject*) { ++handled; };
  this->combo_->SetText("");
  this->Type(this->combo_, "alp");
  EXPECT_EQ(this->combo_->GetText(), completed);
  EXPECT_EQ(handled, TypeParam::CompletionSwitchable ? 3 : 0);
}

// With prefix true the item must begin with the text, otherwise the two must be equal, and the
// first match wins: "alp" gives 0 although item 1 fits too. "Betamax" finds nothing, since an item
// that begins the text does not count. An empty text finds the empty item at 3.
TYPED_TEST(ComboTest, FindItemComparesInUpperCase) {
  this->combo_->Items()->Clear();
  for (const char* i : {"Alpha", "alphabet", "Beta", "", "Ähre"}) this->combo_->Items()->Add(i);
  struct Case {
    const char* text;
    bool prefix;
    int found;
  } cases[] = {{"alp", true, 0}, {"ALPHABET", false, 1}, {"alph", false, -1}, {"Gamma", true, -1},
               {"äh", true, 4},  {"", false, 3},         {"BETA", false, 2},  {"Betamax", true, -1}};
  for (const Case& c : cases) {
    this->combo_->SetText(c.text);
    EXPECT_EQ(this->combo_->FindItem(c.prefix), c.found) << c.text << " prefix " << c.prefix;
  }
  this->combo_->AutoCompleteEnabled = false;
  this->combo_->SetText("Beta");
  EXPECT_EQ(this->combo_->FindItem(false), TypeParam::CompletionSwitchable ? -1 : 2);
}

// Setting the text chooses no item, so the index is still -1. Down nevertheless goes to "Beta":
// the step starts from the item that matches the text, 0 + 1 = 1. Counting from -1 would give
// "Alpha" again.
TYPED_TEST(ComboTest, ArrowsStepThroughTheItemsFromTheTextsItem) {
  this->Focus(this->combo_);
  this->combo_->SetText("Alpha");
  ASSERT_EQ(this->combo_->ItemIndex(), -1);
  PressKey(this->combo_->Handle(), VK_DOWN);
  Pump();
  EXPECT_EQ(this->combo_->GetText(), "Beta");
  EXPECT_EQ(this->combo_->ItemIndex(), 1);
  PressKey(this->combo_->Handle(), VK_DOWN);  // past the last item: nothing
  Pump();
  EXPECT_EQ(this->combo_->ItemIndex(), 1);
  PressKey(this->combo_->Handle(), VK_UP);
  Pump();
  EXPECT_EQ(this->combo_->GetText(), "Alpha");
  // Down would lead back to "Beta" here, so the unchanged "Alpha" shows that a read-only combo
  // ignores the key.
  this->combo_->SetReadOnly(true);
  PressKey(this->combo_->Handle(), VK_DOWN);
  Pump();
  EXPECT_EQ(this->combo_->GetText(), "Alpha");
}

TYPED_TEST(ComboTest, ItemGlyphAndSelectingEventsFollowTheItem) {
  TBitmap glyph(12, 12);
  this->combo_->SetCheckGlyph(&glyph);
  std::vector<int> drawn;
  // Called with the combo's own glyph before it is drawn, so the handler may change it for each
  // item. The rectangle is that of the bitmap and not a place in the combo.
  this->combo_->OnDrawBitmap = [&](TWinControl* control, const TRect& r, int index, TBitmap* bitmap) {
    EXPECT_EQ(control, this->combo_);
    EXPECT_EQ(r, Rect(0, 0, bitmap->Width(), bitmap->Height()));
    EXPECT_EQ(bitmap, this->combo_->CheckGlyph());
    drawn.push_back(index);
    if (index == 1) bitmap->SetSize(16, 12);  // a wider glyph makes the text move
  };
  std::vector<AnsiString> selecting;
  this->combo_->OnItemSelecting = [&](TObject*, const AnsiString& text, int index) {
    selecting.push_back(text + ":" + IntToStr(index));
  };
  this->Focus(this->combo_);
  // The selecting handler is already set, yet this leaves no entry: only the item reached by the
  // key, "Beta:1", is reported, and only in the family that has the event.
  this->combo_->SetItemIndex(0);
  PressKey(this->combo_->Handle(), VK_DOWN);
  this->combo_->Repaint();
  Pump();
  EXPECT_EQ(selecting,
            TypeParam::SelectingEvent ? std::vector<AnsiString>{"Beta:1"} : std::vector<AnsiString>{});
  // Must stop the test when nothing was drawn, as back() on an empty vector is undefined.
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back(), 1);
  const int c = GetFontCharWidth(this->combo_->Handle(), this->combo_->Font());
  // The glyph was widened to 16 for item 1, which gives 18. Only if one character of the font is
  // wider than 16 does the width follow the font instead, as c + 5.
  EXPECT_EQ(this->combo_->CheckWidth(), 16 < c ? c + 5 : 18);
}

// A negative delta goes to the next item, a positive one back. With two items the indexes run 1,
// 1, 0, 0: at either end the wheel stops and does not wrap.
TYPED_TEST(ComboTest, WheelMovesOneItemPerNotchWithinTheItems) {
  this->combo_->SetItemIndex(0);
  struct Case {
    int delta, index;
  } cases[] = {{-120, 1}, {-120, 1}, {120, 0}, {120, 0}};
  for (const Case& c : cases) {
    // The delta sits in the high word. The cast to WORD keeps the bits of -120 as 0xFF88, which
    // reads as -120 again when taken as signed.
    this->combo_->Perform(CM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(c.delta)), 0);
    EXPECT_EQ(this->combo_->ItemIndex(), c.index);
    EXPECT_EQ(this->combo_->GetText(), this->combo_->Items()->Strings(c.index));
  }
}

TYPED_TEST(ComboTest, WheelOverTheOpenListScrollsTheListAndLeavesTheText) {
  // Makes 32 items, enough that the open list cannot show them all and has something to scroll.
  for (int i = 0; i < 30; ++i) this->combo_->Items()->Add("Eintrag " + IntToStr(i));
  this->combo_->SetItemIndex(0);
  this->Focus(this->combo_);
  this->combo_->Perform(WM_EDIT_POPUP, 1, 0);
  Pump();
  ASSERT_NE(this->combo_->List(), nullptr);
  const int top = this->combo_->List()->TopIndex();
  // Turned towards the user, as a real wheel message reaches the focused combo.
  SendMessageW(this->combo_->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  Pump();
  ASSERT_TRUE(this->combo_->ListShown());
  // Checks only that the list went down, not by how many rows. The notch back must then end
  // exactly at the old top row.
  EXPECT_GT(this->combo_->List()->TopIndex(), top);
  this->combo_->Perform(CM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(120)), 0);
  Pump();
  EXPECT_EQ(this->combo_->List()->TopIndex(), top);
  EXPECT_EQ(this->combo_->ItemIndex(), 0);
  EXPECT_EQ(this->combo_->GetText(), "Alpha");
}

// Typing drops the index to -1 at once. Esc brings back the pair from the moment of focus entry,
// the text as well as index 0, so the item must be chosen before the focus comes.
TYPED_TEST(ComboTest, EscRestoresTheTextAndItemOfTheFocusEntry) {
  this->combo_->SetItemIndex(0);
  this->Focus(this->combo_);
  this->Type(this->combo_, "xy");
  EXPECT_EQ(this->combo_->ItemIndex(), -1);
  PressKey(this->combo_->Handle(), VK_ESCAPE);
  Pump();
  EXPECT_EQ(this->combo_->GetText(), "Alpha");
  EXPECT_EQ(this->combo_->ItemIndex(), 0);
  EXPECT_EQ(this->cancels_, 1);  // no list open: Esc is the form's too
}

// The search starts behind the current item and goes round. In the DC family "ä" finds 1, then 3,
// then 1 again, and never the empty item 0.
TYPED_TEST(ComboTest, DropDownListSelectsByFirstLetterWrappingAndSkippingEmptyItems) {
  auto* list = this->Combo(csDropDownList, {"", "Äpfel", "Birne", "äther", "Apfel"}, 50);
  Pump();
  this->Focus(list);
  // The DC family finds "Ä" for "ä" (the code page's upper case); the I family compares in
  // ASCII and opens the list when no item starts with the letter.
  struct Step {
    char ch;
    int dcIndex, iIndex;
    bool iListShown;
  } steps[] = {{'\xE4', 1, 3, false}, {'\xE4', 3, 3, true}, {'\xE4', 1, 3, true},
               {'b', 2, 2, true},     {'a', 4, 4, true},    {'z', 4, 4, true}};
  for (const Step& s : steps) {
    this->Char(list, s.ch);
    const int index = TypeParam::CodePageUpperCase ? s.dcIndex : s.iIndex;
    EXPECT_EQ(list->ItemIndex(), index) << s.ch;
    EXPECT_EQ(list->GetText(), list->Items()->Strings(index));
    EXPECT_EQ(list->ListShown(), TypeParam::IFamily && s.iListShown) << s.ch;
    // An open list has a selection of its own, which must follow the combo's index with each
    // letter.
    if (list->ListShown()) {
      EXPECT_EQ(list->List()->ItemIndex(), index);
    }
  }
}

// In this style ChoiceButton is null, so code that uses the button has to allow for that.
TYPED_TEST(ComboTest, SimpleStyleHasNoButtonAndNoList) {
  auto* simple = this->Combo(csSimple, {"Alpha"}, 50);
  Pump();
  EXPECT_EQ(simple->ChoiceButton(), nullptr);
  this->Focus(simple);
  PressAltKey(simple->Handle(), VK_DOWN);
  Pump();
  EXPECT_FALSE(simple->ListShown());
}

// Unlike Clear of a plain edit, this removes the items and with them the index, but leaves the
// text.
TYPED_TEST(ComboTest, ClearEmptiesTheItemsButKeepsTheText) {
  this->combo_->SetItemIndex(1);
  this->combo_->Clear();
  EXPECT_EQ(this->combo_->Items()->Count(), 0);
  EXPECT_EQ(this->combo_->ItemIndex(), -1);
  EXPECT_EQ(this->combo_->GetText(), "Beta");
}

TYPED_TEST(ComboTest, ListOpensByButtonKeysAndAClickOnADropDownList) {
  auto* list = this->Combo(csDropDownList, {"Eins", "Zwei"}, 50);
  Pump();
  // Gives a screen point on the button. Left is taken as counted from the outer edge, while
  // ClientOrigin lies inside the border, so one border is subtracted: with a width of 150 and a
  // client width of 146 that is 2.
  auto buttonPoint = [](auto* c) {
    const TPoint o = c->ClientOrigin();
    const int bx = (c->Width() - c->ClientWidth()) / 2;
    return Point(o.x - bx + c->ChoiceButton()->Left + 5, o.y + 6);
  };
  struct Way {
    const char* name;
    typename TypeParam::Combo* combo;
    std::function<void()> open;
  } ways[] = {
      {"button", this->combo_, [&] { MouseClickAt(buttonPoint(this->combo_)); }},
      {"F2", this->combo_, [&] { PressKey(this->combo_->Handle(), VK_F2); }},
      {"Alt+Down", this->combo_, [&] { PressAltKey(this->combo_->Handle(), VK_DOWN); }},
      {"click on a drop-down list", list, [&] { MouseClickAt(list->ClientToScreen(Point(20, 8))); }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    int dropDowns = 0;
    w.combo->OnDropDown = [&](TObject*) { ++dropDowns; };
    this->Focus(w.combo);
    w.open();
    Pump();
    EXPECT_TRUE(w.combo->ListShown());
    EXPECT_EQ(dropDowns, 1);
    ASSERT_NE(w.combo->List(), nullptr);
    EXPECT_TRUE(IsWindowVisible(w.combo->List()->Handle()));
    // The list never takes the focus.
    EXPECT_TRUE(w.combo->Focused());
    EXPECT_EQ(w.combo->List()->Items()->Count(), w.combo->Items()->Count());
    w.combo->CloseUp(0, true);
    Pump();
    EXPECT_FALSE(w.combo->ListShown());
  }
  // Closed and opened again before the close's messages ran: the new list stays.
  this->Focus(this->combo_);
  this->combo_->Perform(WM_EDIT_POPUP, 1, 0);
  this->combo_->CloseUp(0, true);
  this->combo_->Perform(WM_EDIT_POPUP, 1, 0);
  Pump();
  EXPECT_TRUE(this->combo_->ListShown());
  ASSERT_NE(this->combo_->List(), nullptr);
  EXPECT_TRUE(IsWindowVisible(this->combo_->List()->Handle()));
}

// With no item chosen the two Down keys go from -1 to 0 and on to 1. Enter and Esc then each close
// the list, and both button counters stay at 0, so neither key reaches the form while it is used
// up for the list.
TYPED_TEST(ComboTest, EnterAndEscWithTheListOpenStayInTheCombo) {
  this->Focus(this->combo_);
  PressKey(this->combo_->Handle(), VK_F2);
  Pump();
  ASSERT_TRUE(this->combo_->ListShown());
  PressKey(this->combo_->Handle(), VK_DOWN);
  PressKey(this->combo_->Handle(), VK_DOWN);
  Pump();
  EXPECT_EQ(this->combo_->GetText(), "Beta");
  PressKey(this->combo_->Handle(), VK_RETURN);
  Pump();
  EXPECT_FALSE(this->combo_->ListShown());
  EXPECT_EQ(this->combo_->ItemIndex(), 1);
  EXPECT_TRUE(this->combo_->Focused());
  EXPECT_EQ(this->defaults_, 0);
  PressKey(this->combo_->Handle(), VK_F2);
  Pump();
  ASSERT_TRUE(this->combo_->ListShown());
  PressKey(this->combo_->Handle(), VK_ESCAPE);
  Pump();
  EXPECT_FALSE(this->combo_->ListShown());
  EXPECT_EQ(this->cancels_, 0);
  EXPECT_TRUE(this->combo_->Focused());
  EXPECT_EQ(this->combo_->Perform(WM_GETDLGCODE, 0, 0), 133);
  // Tab stays the form's.
  PressKey(this->combo_->Handle(), VK_TAB);
  Pump();
  EXPECT_TRUE(this->other_->Focused());
}

// Only the release over a row accepts it, so the button is pressed and let go in two steps with a
// check between them.
TYPED_TEST(ComboTest, AReleaseOnAnItemAcceptsItAndAClickElsewhereCancels) {
  this->Focus(this->combo_);
  PressKey(this->combo_->Handle(), VK_F2);
  Pump();
  ASSERT_TRUE(this->combo_->ListShown());
  auto* list = this->combo_->List();
  // The rectangle is in the list's client coordinates and has to be turned into a screen point for
  // the mouse.
  const TRect second = list->ItemRect(1);
  MouseMoveTo(list->ClientToScreen(Point(second.left + 10, second.top + 3)));
  MouseButton(true);
  Pump();
  EXPECT_TRUE(this->combo_->ListShown());  // the press alone keeps it open
  MouseButton(false);
  Pump();
  EXPECT_FALSE(this->combo_->ListShown());
  EXPECT_EQ(this->combo_->GetText(), "Beta");
  EXPECT_EQ(this->combo_->ItemIndex(), 1);
  EXPECT_EQ(this->combo_->SavedIndex, 1);
  EXPECT_TRUE(this->combo_->Focused());
  // Open again and click another field: the list goes, the item stays.
  PressKey(this->combo_->Handle(), VK_F2);
  Pump();
  ASSERT_TRUE(this->combo_->ListShown());
  // The click lands outside both the combo and its list. It closes the list without choosing
  // anything, so index 1 from the release above remains.
  MouseClickAt(this->other_->ClientToScreen(Point(10, 8)));
  Pump();
  EXPECT_FALSE(this->combo_->ListShown());
  EXPECT_EQ(this->combo_->ItemIndex(), 1);
}

// Items 0 and 2 carry the same text. A lookup by text on leaving would turn the chosen 2 into 0,
// so the index may only be looked up when none is set.
TYPED_TEST(ComboTest, LeavingKeepsAChosenDuplicateAndLooksUpTypedText) {
  this->combo_->Items()->Add("Alpha");  // Alpha, Beta, Alpha
  // Both settings are needed because FindItem answers -1 in the DC family once completion is off,
  // yet leaving must still find the item.
  for (bool completion : {true, false}) {
    SCOPED_TRACE(completion);
    this->combo_->AutoCompleteEnabled = completion;
    this->combo_->SetItemIndex(2);
    this->Focus(this->combo_);
    this->Focus(this->other_);
    EXPECT_EQ(this->combo_->ItemIndex(), 2);
    // Typed text that names an item finds it on leaving, with completion or without.
    this->Focus(this->combo_);
    this->combo_->SetText("beta");
    this->combo_->SetItemIndex(-1);
    // Set again in case dropping the index changed the text. The combo is now left with "beta" and
    // index -1, and the lookup, which ignores case, gives 1.
    this->combo_->SetText("beta");
    this->Focus(this->other_);
    EXPECT_EQ(this->combo_->ItemIndex(), 1);
  }
}

// "Drei" is no item, so leaving is refused: the focus stays in the list, and ErrorCode and
// ErrorText tell why.
TYPED_TEST(ComboTest, DropDownListWithATextOutsideTheItemsKeepsTheFocus) {
  auto* list = this->Combo(csDropDownList, {"Eins", "Zwei"}, 50);
  Pump();
  this->Focus(list);
  list->SetText("Drei");
  this->Focus(this->other_);
  EXPECT_TRUE(list->Focused());
  EXPECT_EQ(list->ErrorCode, ERR_EDIT_NOTINLIST);
  // \xE4 is "ä" in the code page. The escape ends there because the "h" after it is no hex digit;
  // a letter from a to f would be read as part of it.
  EXPECT_EQ(list->ErrorText, "Bitte w\xE4hlen Sie einen Eintrag aus der Liste.");
  EXPECT_EQ(LoadStr(SEditNotInList), list->ErrorText);
  // A chosen item lets it go, also with completion off.
  list->AutoCompleteEnabled = false;
  list->SetItemIndex(1);
  this->Focus(this->other_);
  EXPECT_TRUE(this->other_->Focused());
  EXPECT_EQ(list->ItemIndex(), 1);
}

TYPED_TEST(ComboTest, DropDownListShowsItsItemNeverItsNameAndHasNoSelection) {
  auto* list = new typename TypeParam::Combo(this->form_);
  list->Items()->Add("Eins");
  list->Items()->Add("Zwei");
  // Item, style and name are all set before the combo has a parent, so the window made later has
  // to take them over. A control without a text of its own would normally show its name.
  list->SetItemIndex(1);
  list->SetStyle(csDropDownList);
  list->SetName("Kombi");
  list->SetParent(this->form_);
  list->SetBounds(10, 50, 150, 21);
  Pump();
  EXPECT_EQ(list->GetText(), "Zwei");
  auto* empty = this->Combo(csDropDownList, {"Eins"}, 90);
  empty->SetName("Leer");
  Pump();
  EXPECT_EQ(empty->GetText(), "");
  // Both start at 5, so that a window that does not answer the message is noticed too.
  DWORD start = 5, end = 5;
  SendMessageW(list->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 0u);
  // An index outside the items counts as none.
  list->SetItemIndex(7);
  // The index is kept as it was set, 7 with only two items. Whoever reads it must check it against
  // the item count before using it; the text is empty, and the repaint has to cope with it as
  // well.
  EXPECT_EQ(list->ItemIndex(), 7);
  EXPECT_EQ(list->GetText(), "");
  list->Repaint();
  Pump();
}

// A drop-down list gets a window class that begins with the control's class name and has no "Edit"
// in it; the other style gets that name followed by "Edit". Both kinds are made side by side here
// and then turned into each other.
TYPED_TEST(ComboTest, EditAndListWindowsOfTheirOwnClassesInEitherOrder) {
  wchar_t name[64];
  auto* list = this->Combo(csDropDownList, {"Eins", "Zwei"}, 50);
  auto* edit = this->Combo(csDropDown, {"Eins"}, 90);
  Pump();
  const AnsiString cls = list->ClassName();
  // Widens byte by byte, which is right only because a class name is plain ASCII.
  const std::wstring own(cls.begin(), cls.end());
  GetClassNameW(list->Handle(), name, 64);
  // rfind with start 0 can match only at the very beginning, so a result of 0 means the name
  // starts with it.
  EXPECT_EQ(std::wstring(name).rfind(own, 0), 0u);
  EXPECT_EQ(std::wstring(name).find(L"Edit"), std::wstring::npos);
  GetClassNameW(edit->Handle(), name, 64);
  EXPECT_EQ(std::wstring(name).rfind(own + L"Edit", 0), 0u);
  // The edit window is a real edit: typing reaches it.
  this->Focus(edit);
  edit->SetText("");
  this->Type(edit, "xy");
  EXPECT_EQ(edit->GetText(), "xy");
  // Changing the style makes the other window and keeps the chosen item.
  edit->SetItemIndex(0);
  edit->SetStyle(csDropDownList);
  Pump();
  EXPECT_EQ(edit->GetText(), "Eins");
  GetClassNameW(edit->Handle(), name, 64);
  EXPECT_EQ(std::wstring(name).find(L"Edit"), std::wstring::npos);
  // The way back matters as well: the new window must be a real edit again, which the typed "ab"
  // proves.
  list->SetStyle(csDropDown);
  Pump();
  this->Focus(list);
  list->SetText("");
  this->Type(list, "ab");
  EXPECT_EQ(list->GetText(), "ab");
}

TYPED_TEST(ComboTest, ListRowsAreAsHighAsTheTextInTheIFamily) {
  // The height of "WQ" in the combo's font, measured on the screen.
  auto textHeight = [](TFont* font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font->Handle());
    SIZE size{};
    GetTextExtentPoint32W(dc, L"WQ", 2, &size);
    // The old font goes back before the DC is released, as the selected one still belongs to the
    // TFont.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return static_cast<int>(size.cy);
  };
  struct Case {
    int fontSize, itemHeight;
  } cases[] = {{8, 0}, {8, 40}, {16, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "font " << c.fontSize << " item height " << c.itemHeight);
    this->combo_->Font()->SetSize(c.fontSize);
    this->combo_->ItemHeight = c.itemHeight;
    this->Focus(this->combo_);
    this->combo_->Perform(WM_EDIT_POPUP, 1, 0);
    ASSERT_NE(this->combo_->List(), nullptr);
    // Read while the list is open, since it belongs to this opening only and the next case changes
    // font and height.
    const int rows = this->combo_->List()->ItemHeight();
    if (TypeParam::IFamily) {
      EXPECT_EQ(rows, textHeight(this->combo_->Font()));
    } else if (c.itemHeight > 0) {
      EXPECT_EQ(rows, c.itemHeight);
    }
    this->combo_->CloseUp(0, true);
    Pump();
  }
}

// Only the high bit, 0x8000, means that the button is down now. The low bit alone, 1, reports an
// earlier press and must not keep the list closed, and neither must 0. The DC family opens in all
// three steps.
TYPED_TEST(ComboTest, AHeldRightButtonKeepsTheIFamilysListClosed) {
  SHORT right = 0;
  SetAsyncKeyStateFunc([&](int key) -> SHORT { return key == VK_RBUTTON ? right : 0; });
  int dropDowns = 0;
  this->combo_->OnDropDown = [&](TObject*) { ++dropDowns; };
  this->Focus(this->combo_);
  struct Step {
    SHORT right;
    bool iOpens;
  } steps[] = {{static_cast<SHORT>(0x8000), false}, {1, true}, {0, true}};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.right);
    right = st.right;
    dropDowns = 0;
    PressKey(this->combo_->Handle(), VK_F2);
    Pump();
    const bool opens = !TypeParam::IFamily || st.iOpens;
    EXPECT_EQ(this->combo_->ListShown(), opens);
    // The event goes with the opening: where the list stays closed, it must not fire.
    EXPECT_EQ(dropDowns, opens ? 1 : 0);
    // A held button never keeps a list from closing.
    right = static_cast<SHORT>(0x8000);
    this->combo_->CloseUp(0, true);
    Pump();
    EXPECT_FALSE(this->combo_->ListShown());
  }
  // The replacement refers to the local right, so it has to go before this test returns.
  SetAsyncKeyStateFunc(nullptr);
}

TYPED_TEST(ComboTest, APopupBeingTrackedKeepsTheIFamilysListOnFocusLoss) {
  this->Focus(this->combo_);
  this->combo_->Perform(WM_EDIT_POPUP, 1, 0);
  ASSERT_TRUE(this->combo_->ListShown());
  // The focus goes to no control of the form, as while a pop-up is dragged.
  PopupTrackingActive = true;
  ::SetFocus(nullptr);
  Pump();
  // The flag is global. It is put back before the checks, so that no failed check can leave it set
  // for later tests.
  PopupTrackingActive = false;
  EXPECT_EQ(this->combo_->ListShown(), TypeParam::IFamily);
  // Without tracking the focus loss closes it.
  ::SetFocus(this->combo_->Handle());
  Pump();
  ASSERT_TRUE(this->combo_->Focused());
  this->combo_->Perform(WM_EDIT_POPUP, 1, 0);
  ASSERT_TRUE(this->combo_->ListShown());
  ::SetFocus(nullptr);
  Pump();
  EXPECT_FALSE(this->combo_->ListShown());
}

// True means an item was found and chosen. "q" finds none, so it answers false, keeps index 1 and
// opens the list; the NUL character also answers false but opens nothing.
TEST_F(IComboTest, SelectByCharAnswersWhetherItFoundAndIgnoresNul) {
  auto* list = Combo(csDropDownList, {"Eins", "Zwei"}, 50);
  Pump();
  Focus(list);
  EXPECT_TRUE(list->SelectByChar('z'));
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_FALSE(list->SelectByChar(0));
  EXPECT_FALSE(list->ListShown());
  EXPECT_FALSE(list->SelectByChar('q'));
  EXPECT_TRUE(list->ListShown());
  EXPECT_EQ(list->ItemIndex(), 1);
  // Read-only: nothing is chosen.
  list->CloseUp(0, true);
  list->SetReadOnly(true);
  // "e" would match "Eins", so the false answer and the unchanged index come from the read-only
  // state alone.
  EXPECT_FALSE(list->SelectByChar('e'));
  EXPECT_EQ(list->ItemIndex(), 1);
}

// A read-only combo still opens its list, and the selection in it can move, but nothing of this
// reaches the text. Enter only closes the list, and the index stays 0.
TEST_F(IComboTest, ReadOnlyKeepsItsTextWhenTheUserPicksFromTheList) {
  combo_->SetItemIndex(0);
  combo_->SetReadOnly(true);
  Focus(combo_);
  PressKey(combo_->Handle(), VK_F2);
  Pump();
  ASSERT_TRUE(combo_->ListShown());
  PressKey(combo_->Handle(), VK_DOWN);
  Pump();
  EXPECT_EQ(combo_->List()->ItemIndex(), 1);  // the list's selection moves
  EXPECT_EQ(combo_->GetText(), "Alpha");
  PressKey(combo_->Handle(), VK_RETURN);
  Pump();
  EXPECT_FALSE(combo_->ListShown());
  EXPECT_EQ(combo_->GetText(), "Alpha");
  EXPECT_EQ(combo_->ItemIndex(), 0);
  // Editable again: Enter takes the item.
  combo_->SetReadOnly(false);
  PressKey(combo_->Handle(), VK_F2);
  PressKey(combo_->Handle(), VK_DOWN);
  PressKey(combo_->Handle(), VK_RETURN);
  Pump();
  EXPECT_EQ(combo_->GetText(), "Beta");
  EXPECT_EQ(combo_->ItemIndex(), 1);
}

// In both cases Enter closes the list and takes "Beta". PassEnter decides only what comes after:
// without it the key ends in the combo, with it the default button is clicked once.
TEST_F(IComboTest, PassEnterTakesTheItemAndThenReachesTheDefaultButton) {
  struct Case {
    bool passEnter;
    int defaults;
  } cases[] = {{false, 0}, {true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passEnter);
    combo_->PassEnter = c.passEnter;
    combo_->SetItemIndex(0);
    // The counter belongs to the fixture and would carry the clicks of one case into the next.
    defaults_ = 0;
    Focus(combo_);
    PressKey(combo_->Handle(), VK_F2);
    PressKey(combo_->Handle(), VK_DOWN);
    Pump();
    ASSERT_TRUE(combo_->ListShown());
    PressKey(combo_->Handle(), VK_RETURN);
    Pump();
    EXPECT_FALSE(combo_->ListShown());
    EXPECT_EQ(combo_->GetText(), "Beta");
    EXPECT_EQ(combo_->ItemIndex(), 1);
    EXPECT_EQ(defaults_, c.defaults);
  }
}

// Records what the new list holds when the combo hands it over.
class WatchingCombo : public TI_CustomComboBox {
 public:
  using TI_CustomComboBox::TI_CustomComboBox;
  // Runs when the list has its width and row height but no items yet. An override can set up the
  // list here, but an item it adds is lost when the combo fills the list.
  void ListCreated(TList* list) override {
    ++created;
    itemsThen = list->Items()->Count();
    rowHeightThen = list->ItemHeight();
    widthThen = list->Width();
    list->Items()->Add("vom Erben");  // replaced by the combo's items
  }
  // The -1 keeps a hook that never ran apart from one that ran and saw 0 items.
  int created = 0, itemsThen = -1, rowHeightThen = 0, widthThen = 0;
};

TEST_F(IComboTest, ListCreatedSeesTheSizedListBeforeItsItems) {
  auto* c = new WatchingCombo(form_);
  c->SetParent(form_);
  c->SetBounds(10, 50, 150, 21);
  // Differs from the combo's own width of 150, so that a list simply as wide as the combo would be
  // noticed.
  c->DropDownWidth = 190;
  for (const char* i : {"Eins", "Zwei", "Drei"}) c->Items()->Add(i);
  Focus(c);
  c->Perform(WM_EDIT_POPUP, 1, 0);
  ASSERT_TRUE(c->ListShown());
  EXPECT_EQ(c->created, 1);
  EXPECT_EQ(c->itemsThen, 0);
  EXPECT_EQ(c->widthThen, 190);
  EXPECT_EQ(c->rowHeightThen, c->List()->ItemHeight());
  EXPECT_GT(c->rowHeightThen, 0);
  // Three and not four: the item added by the hook is gone, and "Eins" is the first.
  EXPECT_EQ(c->List()->Items()->Count(), 3);
  EXPECT_EQ(c->List()->Items()->Strings(0), "Eins");
}

// Windows sends no mouse input to a disabled window, so Perform hands the messages over directly.
// Giving the focus to a disabled control raises an exception in the VCL, and the click must not
// let that happen.
TEST_F(IComboTest, AClickOnADropDownListThatCannotTakeTheFocusDoesNothing) {
  auto* list = Combo(csDropDownList, {"Eins", "Zwei"}, 50);
  Pump();
  list->SetEnabled(false);
  EXPECT_NO_THROW(list->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 8)));
  EXPECT_NO_THROW(list->Perform(WM_LBUTTONUP, 0, MAKELPARAM(20, 8)));
  Pump();
  EXPECT_FALSE(list->ListShown());
}

TEST(ComboRegistry, PublishesItsPropertiesWithTheirDefaults) {
  auto* form = NewForm<TForm>(nullptr);
  // Made by its class name, so the class must be registered under it. The ASSERT on its type comes
  // first because the later casts and property reads depend on it.
  TComponent* c = CreateComponent("TDCComboBox", form);
  ASSERT_NE(dynamic_cast<TDCComboBox*>(c), nullptr);
  struct Case {
    const char* name;
    int value;
  } cases[] = {{"Style", 0},     {"DropDownCount", 8}, {"DropDownWidth", 0},
               {"Alignment", 0}, {"CheckTag", 0},      {"DrawStyle", 0}};
  for (const Case& k : cases) EXPECT_EQ(GetPropValue(c, k.name).AsInteger(), k.value) << k.name;
  for (const char* name : {"ShowCheckBox", "CanEmpty"})
    EXPECT_TRUE(GetPropValue(c, name).AsBoolean()) << name;
  EXPECT_FALSE(GetPropValue(c, "ReadOnly").AsBoolean());
  for (const char* name : {"Items", "CheckGlyph", "EditMask", "EmptyText", "ItemHeight"})
    EXPECT_TRUE(IsPublishedProp(c, name)) << name;
  // Goes through the published property with the name of the value, and the typed getter then
  // confirms that it reached the control.
  SetEnumProp(c, "Style", "csDropDownList");
  EXPECT_EQ(static_cast<TDCComboBox*>(c)->Style(), csDropDownList);
  // The I combo's properties are fields its users set.
  auto* i = new TI_CustomComboBox(form);
  for (const char* name : {"Items", "Style", "ItemHeight", "DropDownCount", "ShowCheckBox", "CheckGlyph"})
    EXPECT_FALSE(IsPublishedProp(i, name)) << name;
  // DrawStyle is the exception among the properties tested here: it is published in both families.
  EXPECT_TRUE(IsPublishedProp(i, "DrawStyle"));
  delete form;
}

}  // namespace
