// The combo box on real windows: completion, item keys, the wheel, selection by letter,
// the list opening and closing by every way, Enter and Esc with the list open, the check
// on leaving, the item kept on leaving, the drop-down list's own window class.
#include <gtest/gtest.h>

#include "editctrls/UComboBox.h"
#include "editctrls/UEditToolsWin.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VclTestSupport.h"
#include "platform/win/Resources.h"

namespace {

using namespace vcltest;

class ComboTest : public testing::Test {
 protected:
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
  TDCComboBox* Combo(TComboBoxStyle style, std::vector<AnsiString> items, int y = 10) {
    auto* c = new TDCComboBox(form_);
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
  void Type(TWinControl* c, const char* keys) {
    for (const char* k = keys; *k; ++k) {
      PressKey(c->Handle(), static_cast<WORD>(toupper(*k)));
      Pump();
    }
  }
  void Char(TWinControl* c, char ch) {
    PostMessageW(c->Handle(), WM_CHAR, Cp1252ToUtf16(static_cast<uint8_t>(ch)), 0);
    Pump();
  }
  TForm* form_;
  TEdit* other_;
  TButton *ok_, *cancel_;
  TDCComboBox* combo_;
  int defaults_ = 0, cancels_ = 0;
};

TEST_F(ComboTest, TypedTextCompletesFromTheThirdLetter) {
  Focus(combo_);
  combo_->SetText("");
  Type(combo_, "be");
  EXPECT_EQ(combo_->GetText(), "be");
  EXPECT_EQ(combo_->ItemIndex(), -1);
  Type(combo_, "t");
  EXPECT_EQ(combo_->GetText(), "Beta");
  EXPECT_EQ(combo_->ItemIndex(), 1);
  EXPECT_EQ(combo_->SelStart(), 3);
  EXPECT_EQ(combo_->SelLength(), 1);
  // Without completion the typed text stays as it is.
  combo_->AutoCompleteEnabled = false;
  combo_->SetText("");
  Type(combo_, "alp");
  EXPECT_EQ(combo_->GetText(), "alp");
}

TEST_F(ComboTest, FindItemComparesInUpperCase) {
  combo_->Items()->Clear();
  for (const char* i : {"Alpha", "alphabet", "Beta", "", "Ähre"}) combo_->Items()->Add(i);
  struct Case {
    const char* text;
    bool prefix;
    int found;
  } cases[] = {{"alp", true, 0}, {"ALPHABET", false, 1}, {"alph", false, -1}, {"Gamma", true, -1},
               {"äh", true, 4},  {"", false, 3},         {"BETA", false, 2},  {"Betamax", true, -1}};
  for (const Case& c : cases) {
    combo_->SetText(c.text);
    EXPECT_EQ(combo_->FindItem(c.prefix), c.found) << c.text << " prefix " << c.prefix;
  }
  combo_->AutoCompleteEnabled = false;
  combo_->SetText("Beta");
  EXPECT_EQ(combo_->FindItem(false), -1);
}

TEST_F(ComboTest, ArrowsStepThroughTheItemsFromTheTextsItem) {
  Focus(combo_);
  combo_->SetText("Alpha");
  ASSERT_EQ(combo_->ItemIndex(), -1);
  PressKey(combo_->Handle(), VK_DOWN);
  Pump();
  EXPECT_EQ(combo_->GetText(), "Beta");
  EXPECT_EQ(combo_->ItemIndex(), 1);
  PressKey(combo_->Handle(), VK_DOWN);  // past the last item: nothing
  Pump();
  EXPECT_EQ(combo_->ItemIndex(), 1);
  PressKey(combo_->Handle(), VK_UP);
  Pump();
  EXPECT_EQ(combo_->GetText(), "Alpha");
  combo_->SetReadOnly(true);
  PressKey(combo_->Handle(), VK_DOWN);
  Pump();
  EXPECT_EQ(combo_->GetText(), "Alpha");
}

TEST_F(ComboTest, ItemGlyphAndSelectingEventsFollowTheItem) {
  TBitmap glyph(12, 12);
  combo_->SetCheckGlyph(&glyph);
  std::vector<int> drawn;
  combo_->OnDrawBitmap = [&](TWinControl* control, const TRect& r, int index, TBitmap* bitmap) {
    EXPECT_EQ(control, combo_);
    EXPECT_EQ(r, Rect(0, 0, bitmap->Width(), bitmap->Height()));
    EXPECT_EQ(bitmap, combo_->CheckGlyph());
    drawn.push_back(index);
    if (index == 1) bitmap->SetSize(16, 12);  // a wider glyph makes the text move
  };
  std::vector<AnsiString> selecting;
  combo_->OnItemSelecting = [&](TObject*, const AnsiString& text, int index) {
    selecting.push_back(text + ":" + IntToStr(index));
  };
  Focus(combo_);
  combo_->SetItemIndex(0);
  PressKey(combo_->Handle(), VK_DOWN);
  combo_->Repaint();
  Pump();
  EXPECT_EQ(selecting, std::vector<AnsiString>{"Beta:1"});
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back(), 1);
  const int c = GetFontCharWidth(combo_->Handle(), combo_->Font());
  EXPECT_EQ(combo_->CheckWidth(), 16 < c ? c + 5 : 18);
}

TEST_F(ComboTest, WheelMovesOneItemPerNotchWithinTheItems) {
  combo_->SetItemIndex(0);
  struct Case {
    int delta, index;
  } cases[] = {{-120, 1}, {-120, 1}, {120, 0}, {120, 0}};
  for (const Case& c : cases) {
    combo_->Perform(CM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(c.delta)), 0);
    EXPECT_EQ(combo_->ItemIndex(), c.index);
    EXPECT_EQ(combo_->GetText(), combo_->Items()->Strings(c.index));
  }
}

TEST_F(ComboTest, EscRestoresTheTextAndItemOfTheFocusEntry) {
  combo_->SetItemIndex(0);
  Focus(combo_);
  Type(combo_, "xy");
  EXPECT_EQ(combo_->ItemIndex(), -1);
  PressKey(combo_->Handle(), VK_ESCAPE);
  Pump();
  EXPECT_EQ(combo_->GetText(), "Alpha");
  EXPECT_EQ(combo_->ItemIndex(), 0);
  EXPECT_EQ(cancels_, 1);  // no list open: Esc is the form's too
}

TEST_F(ComboTest, DropDownListSelectsByFirstLetterWrappingAndSkippingEmptyItems) {
  auto* list = Combo(csDropDownList, {"", "Äpfel", "Birne", "äther", "Apfel"}, 50);
  Pump();
  Focus(list);
  struct Step {
    char ch;
    int index;
  } steps[] = {{'\xE4', 1}, {'\xE4', 3}, {'\xE4', 1}, {'b', 2}, {'a', 4}, {'z', 4}};
  for (const Step& s : steps) {
    Char(list, s.ch);
    EXPECT_EQ(list->ItemIndex(), s.index) << s.ch;
    EXPECT_EQ(list->GetText(), list->Items()->Strings(s.index));
  }
}

TEST_F(ComboTest, SimpleStyleHasNoButtonAndNoList) {
  auto* simple = Combo(csSimple, {"Alpha"}, 50);
  Pump();
  EXPECT_EQ(simple->ChoiceButton(), nullptr);
  Focus(simple);
  PressAltKey(simple->Handle(), VK_DOWN);
  Pump();
  EXPECT_FALSE(simple->ListShown());
}

TEST_F(ComboTest, ClearEmptiesTheItemsButKeepsTheText) {
  combo_->SetItemIndex(1);
  combo_->Clear();
  EXPECT_EQ(combo_->Items()->Count(), 0);
  EXPECT_EQ(combo_->ItemIndex(), -1);
  EXPECT_EQ(combo_->GetText(), "Beta");
}

TEST_F(ComboTest, ListOpensByButtonKeysAndAClickOnADropDownList) {
  auto* list = Combo(csDropDownList, {"Eins", "Zwei"}, 50);
  Pump();
  auto buttonPoint = [](TDCComboBox* c) {
    const TPoint o = c->ClientOrigin();
    const int bx = (c->Width() - c->ClientWidth()) / 2;
    return Point(o.x - bx + c->ChoiceButton()->Left + 5, o.y + 6);
  };
  struct Way {
    const char* name;
    TDCComboBox* combo;
    std::function<void()> open;
  } ways[] = {
      {"button", combo_, [&] { MouseClickAt(buttonPoint(combo_)); }},
      {"F2", combo_, [&] { PressKey(combo_->Handle(), VK_F2); }},
      {"Alt+Down", combo_, [&] { PressAltKey(combo_->Handle(), VK_DOWN); }},
      {"click on a drop-down list", list, [&] { MouseClickAt(list->ClientToScreen(Point(20, 8))); }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    int dropDowns = 0;
    w.combo->OnDropDown = [&](TObject*) { ++dropDowns; };
    Focus(w.combo);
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
  Focus(combo_);
  combo_->Perform(WM_EDIT_POPUP, 1, 0);
  combo_->CloseUp(0, true);
  combo_->Perform(WM_EDIT_POPUP, 1, 0);
  Pump();
  EXPECT_TRUE(combo_->ListShown());
  ASSERT_NE(combo_->List(), nullptr);
  EXPECT_TRUE(IsWindowVisible(combo_->List()->Handle()));
}

TEST_F(ComboTest, EnterAndEscWithTheListOpenStayInTheCombo) {
  Focus(combo_);
  PressKey(combo_->Handle(), VK_F2);
  Pump();
  ASSERT_TRUE(combo_->ListShown());
  PressKey(combo_->Handle(), VK_DOWN);
  PressKey(combo_->Handle(), VK_DOWN);
  Pump();
  EXPECT_EQ(combo_->GetText(), "Beta");
  PressKey(combo_->Handle(), VK_RETURN);
  Pump();
  EXPECT_FALSE(combo_->ListShown());
  EXPECT_EQ(combo_->ItemIndex(), 1);
  EXPECT_TRUE(combo_->Focused());
  EXPECT_EQ(defaults_, 0);
  PressKey(combo_->Handle(), VK_F2);
  Pump();
  ASSERT_TRUE(combo_->ListShown());
  PressKey(combo_->Handle(), VK_ESCAPE);
  Pump();
  EXPECT_FALSE(combo_->ListShown());
  EXPECT_EQ(cancels_, 0);
  EXPECT_TRUE(combo_->Focused());
  EXPECT_EQ(combo_->Perform(WM_GETDLGCODE, 0, 0), 133);
  // Tab stays the form's.
  PressKey(combo_->Handle(), VK_TAB);
  Pump();
  EXPECT_TRUE(other_->Focused());
}

TEST_F(ComboTest, AReleaseOnAnItemAcceptsItAndAClickElsewhereCancels) {
  Focus(combo_);
  PressKey(combo_->Handle(), VK_F2);
  Pump();
  ASSERT_TRUE(combo_->ListShown());
  auto* list = combo_->List();
  const TRect second = list->ItemRect(1);
  MouseMoveTo(list->ClientToScreen(Point(second.left + 10, second.top + 3)));
  MouseButton(true);
  Pump();
  EXPECT_TRUE(combo_->ListShown());  // the press alone keeps it open
  MouseButton(false);
  Pump();
  EXPECT_FALSE(combo_->ListShown());
  EXPECT_EQ(combo_->GetText(), "Beta");
  EXPECT_EQ(combo_->ItemIndex(), 1);
  EXPECT_EQ(combo_->SavedIndex, 1);
  EXPECT_TRUE(combo_->Focused());
  // Open again and click another field: the list goes, the item stays.
  PressKey(combo_->Handle(), VK_F2);
  Pump();
  ASSERT_TRUE(combo_->ListShown());
  MouseClickAt(other_->ClientToScreen(Point(10, 8)));
  Pump();
  EXPECT_FALSE(combo_->ListShown());
  EXPECT_EQ(combo_->ItemIndex(), 1);
}

TEST_F(ComboTest, LeavingKeepsAChosenDuplicateAndLooksUpTypedText) {
  combo_->Items()->Add("Alpha");  // Alpha, Beta, Alpha
  for (bool completion : {true, false}) {
    SCOPED_TRACE(completion);
    combo_->AutoCompleteEnabled = completion;
    combo_->SetItemIndex(2);
    Focus(combo_);
    Focus(other_);
    EXPECT_EQ(combo_->ItemIndex(), 2);
    // Typed text that names an item finds it on leaving, with completion or without.
    Focus(combo_);
    combo_->SetText("beta");
    combo_->SetItemIndex(-1);
    combo_->SetText("beta");
    Focus(other_);
    EXPECT_EQ(combo_->ItemIndex(), 1);
  }
}

TEST_F(ComboTest, DropDownListWithATextOutsideTheItemsKeepsTheFocus) {
  auto* list = Combo(csDropDownList, {"Eins", "Zwei"}, 50);
  Pump();
  Focus(list);
  list->SetText("Drei");
  Focus(other_);
  EXPECT_TRUE(list->Focused());
  EXPECT_EQ(list->ErrorCode, ERR_EDIT_NOTINLIST);
  EXPECT_EQ(list->ErrorText, "Bitte w\xE4hlen Sie einen Eintrag aus der Liste.");
  EXPECT_EQ(LoadStr(SEditNotInList), list->ErrorText);
  // A chosen item lets it go, also with completion off.
  list->AutoCompleteEnabled = false;
  list->SetItemIndex(1);
  Focus(other_);
  EXPECT_TRUE(other_->Focused());
  EXPECT_EQ(list->ItemIndex(), 1);
}

TEST_F(ComboTest, DropDownListShowsItsItemNeverItsNameAndHasNoSelection) {
  auto* list = new TDCComboBox(form_);
  list->Items()->Add("Eins");
  list->Items()->Add("Zwei");
  list->SetItemIndex(1);
  list->SetStyle(csDropDownList);
  list->SetName("Kombi");
  list->SetParent(form_);
  list->SetBounds(10, 50, 150, 21);
  Pump();
  EXPECT_EQ(list->GetText(), "Zwei");
  auto* empty = Combo(csDropDownList, {"Eins"}, 90);
  empty->SetName("Leer");
  Pump();
  EXPECT_EQ(empty->GetText(), "");
  DWORD start = 5, end = 5;
  SendMessageW(list->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 0u);
  // An index outside the items counts as none.
  list->SetItemIndex(7);
  EXPECT_EQ(list->ItemIndex(), 7);
  EXPECT_EQ(list->GetText(), "");
  list->Repaint();
  Pump();
}

TEST_F(ComboTest, EditAndListWindowsOfTheirOwnClassesInEitherOrder) {
  wchar_t name[64];
  auto* list = Combo(csDropDownList, {"Eins", "Zwei"}, 50);
  auto* edit = Combo(csDropDown, {"Eins"}, 90);
  Pump();
  GetClassNameW(list->Handle(), name, 64);
  EXPECT_EQ(std::wstring(name).rfind(L"TDCComboBox", 0), 0u);
  EXPECT_EQ(std::wstring(name).find(L"Edit"), std::wstring::npos);
  GetClassNameW(edit->Handle(), name, 64);
  EXPECT_EQ(std::wstring(name).rfind(L"TDCComboBoxEdit", 0), 0u);
  // The edit window is a real edit: typing reaches it.
  Focus(edit);
  edit->SetText("");
  Type(edit, "xy");
  EXPECT_EQ(edit->GetText(), "xy");
  // Changing the style makes the other window and keeps the chosen item.
  edit->SetItemIndex(0);
  edit->SetStyle(csDropDownList);
  Pump();
  EXPECT_EQ(edit->GetText(), "Eins");
  GetClassNameW(edit->Handle(), name, 64);
  EXPECT_EQ(std::wstring(name).find(L"Edit"), std::wstring::npos);
  list->SetStyle(csDropDown);
  Pump();
  Focus(list);
  list->SetText("");
  Type(list, "ab");
  EXPECT_EQ(list->GetText(), "ab");
}

TEST(ComboRegistry, PublishesItsPropertiesWithTheirDefaults) {
  auto* form = NewForm<TForm>(nullptr);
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
  SetEnumProp(c, "Style", "csDropDownList");
  EXPECT_EQ(static_cast<TDCComboBox*>(c)->Style(), csDropDownList);
  delete form;
}

}  // namespace
