// The look-and-feel pass: the table, the pass over a form's components, the form hooks and
// the DPI steps (built, switched off in the hook).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/UFormHooks.h"
#include "core/UMonitors.h"
#include "look/OwnerDrawMenu.h"
#include "look/TFlatButtonUnit.h"
#include "look/UDefaultFormHook.h"
#include "look/ULookAndFeel.h"
#include "look/sCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Pictures.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VclTestSupport.h"

using vcltest::Pump;

namespace {

// ---- fixture classes, registered by the names the table knows ----------------------------

// Stands for the data grid: its font name goes through GlobalFontName, its scale through
// AdjustGrid.
class FakeGrid : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  // The table's entries are found by this text and not by the C++ class, so the fake takes the
  // entry "TDataGrid" and serves as the owner in "TDataGrid.Title".
  AnsiString ClassName() const override { return "TDataGrid"; }
  // Filled only by the write-only properties that RegisterFixtures publishes. An empty string
  // means that no such property was written.
  AnsiString globalFontName, adjustGrid;
};

// Its name has no key in the table although its parent's name has one. A colour that stays as set
// therefore shows that a control's entry is matched by the exact class name.
class MyFlatButton : public TFlatButton {
 public:
  using TFlatButton::TFlatButton;
  AnsiString ClassName() const override { return "TMyFlatButton"; }
};

// Spelled with a capital E, while the table's key is "TRichedit". The one letter keeps the entry
// from matching, which the form test relies on.
class FakeRichEdit : public TWinControl {
 public:
  using TWinControl::TWinControl;
  AnsiString ClassName() const override { return "TRichEdit"; }
};

// A menu of the owner-drawn pop-up class: a colour and a gradient, no background object.
class FakeOxPopupMenu : public TPopupMenu {
 public:
  using TPopupMenu::TPopupMenu;
  AnsiString ClassName() const override { return "ToxPopupMenu"; }
  TColor color = clNone, gradient = clNone;
};

// Has no key of its own, like MyFlatButton, but for menus the parent "ToxPopupMenu" named at its
// registration is followed, and that entry applies.
class MyOxPopupMenu : public FakeOxPopupMenu {
 public:
  using FakeOxPopupMenu::FakeOxPopupMenu;
  AnsiString ClassName() const override { return "TMyOxPopupMenu"; }
};

// Its colour refuses every value.
class FakeTaskButton : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  AnsiString ClassName() const override { return "TTaskButton"; }
};

// Start values choose the branch in ScaleControlProps: itemHeight and dropDownWidth at 0 are
// derived from the font and the control's width, while choiceButtonWidth and dropDownCount are
// scaled from the values they hold.
class ScaleProbe : public TWinControl {
 public:
  using TWinControl::TWinControl;
  AnsiString ClassName() const override { return "TScaleProbe"; }
  int itemHeight = 0, dropDownWidth = 0, choiceButtonWidth = 20, dropDownCount = 8;
};

// The list is static because the hook calls "SetProperties" on an object that the test never gets
// hold of; the forms passed must be readable without an instance.
class ColorWrapper : public TComponent {
 public:
  using TComponent::TComponent;
  AnsiString ClassName() const override { return "TColorWrapper"; }
  static std::vector<TObject*> styled;
};
std::vector<TObject*> ColorWrapper::styled;

// Publishes the fakes under the names their ClassName returns, with the parent's name as second
// argument. ColorWrapper is left out on purpose: DefaultFormHook reacts to its registration, so
// the one test that needs it registers and unregisters it itself.
void RegisterFixtures() {
  TClassBuilder<FakeGrid>("TDataGrid", "TCustomControl")
      .WriteOnlyStr("GlobalFontName", [](FakeGrid* g, const AnsiString& v) { g->globalFontName = v; })
      .WriteOnlyStr("AdjustGrid", [](FakeGrid* g, const AnsiString& v) { g->adjustGrid = v; });
  TClassBuilder<MyFlatButton>("TMyFlatButton", "TFlatButton");
  TClassBuilder<FakeRichEdit>("TRichEdit", "TWinControl");
  TClassBuilder<FakeOxPopupMenu>("ToxPopupMenu", "TPopupMenu")
      .Color(
          "Color", [](FakeOxPopupMenu* m) { return m->color; },
          [](FakeOxPopupMenu* m, TColor v) { m->color = v; })
      .Color(
          "Gradient", [](FakeOxPopupMenu* m) { return m->gradient; },
          [](FakeOxPopupMenu* m, TColor v) { m->gradient = v; });
  TClassBuilder<MyOxPopupMenu>("TMyOxPopupMenu", "ToxPopupMenu");
  // Reading the colour works and writing it throws, so an entry with a Color line meets an
  // exception halfway through. The lines after it must still be applied.
  TClassBuilder<FakeTaskButton>("TTaskButton", "TCustomControl")
      .Color(
          "Color", [](FakeTaskButton* b) { return b->Color(); },
          [](FakeTaskButton*, TColor) { throw EPropertyError("Farbe abgelehnt"); });
  TClassBuilder<ScaleProbe>("TScaleProbe", "TWinControl")
      .Int(
          "ItemHeight", [](ScaleProbe* p) { return p->itemHeight; },
          [](ScaleProbe* p, int v) { p->itemHeight = v; })
      .Int(
          "DropDownWidth", [](ScaleProbe* p) { return p->dropDownWidth; },
          [](ScaleProbe* p, int v) { p->dropDownWidth = v; })
      .Int(
          "ChoiceButtonWidth", [](ScaleProbe* p) { return p->choiceButtonWidth; },
          [](ScaleProbe* p, int v) { p->choiceButtonWidth = v; })
      .Int(
          "DropDownCount", [](ScaleProbe* p) { return p->dropDownCount; },
          [](ScaleProbe* p, int v) { p->dropDownCount = v; });
}

// Gives each test a new form of 300 x 200 at (40, 40). Class registrations, the form hook and the
// menu slot belong to the process and not to the fixture, so a test that changes one of them must
// put it back itself.
class LookAndFeel : public testing::Test {
 protected:
  // Runs once before the suite's first test and not per test, so the fakes are registered a single
  // time.
  static void SetUpTestSuite() { RegisterFixtures(); }
  void SetUp() override {
    form_.reset(NewForm<TForm>(nullptr));
    form_->SetBounds(40, 40, 300, 200);
  }
  // The form goes first and takes the components it owns along; the pump then handles messages
  // still queued, so that none of them runs inside the next test.
  void TearDown() override {
    form_.reset();
    Pump();
  }
  // Owner and parent are separate: the owner frees the component, the parent shows it. A component
  // that is no TControl, such as a menu, gets no parent. Callers that pass nullptr as parent must
  // name P themselves, as in Add<TPopupMenu, TWinControl>, because it cannot be deduced from
  // nullptr. The returned pointer must not be deleted while its owner lives.
  template <typename C, typename P>
  C* Add(TComponent* owner, P* parent, const char* name) {
    auto* c = new C(owner);
    c->SetName(name);
    if constexpr (std::is_base_of_v<TControl, C>)
      if (parent) c->SetParent(parent);
    return c;
  }
  std::unique_ptr<TForm> form_;
};

// ---- the table -----------------------------------------------------------------------------

std::vector<AnsiString> KeysOf(TRBTObjectDictionary& d) {
  // Walks the tree from its leftmost node by Successor, so the keys come out in the tree's own
  // sort order and the tests can compare that order too. A null first node gives an empty list.
  std::vector<AnsiString> keys;
  for (TRBNode* n = d.Tree()->Leftmost(); n; n = Successor(n))
    keys.push_back(static_cast<TObjectString*>(n->Key)->Key);
  return keys;
}

TEST(LookAndFeelTable, SchemeZeroHoldsOneEntryPerLine) {
  TLookAndFeelWrapper wrapper;
  TStringStream table(LookAndFeelTable(0));
  wrapper.LoadTable(&table);
  // Byte order: upper case first.
  const std::vector<AnsiString> keys = {"TDCChoiceEdit",
                                        "TDataGrid",
                                        "TDataGrid.Columns",
                                        "TDataGrid.SecondFont",
                                        "TDataGrid.Title",
                                        "TFlatButton",
                                        "TFlatPanel",
                                        "TFlatSpeedButton",
                                        "TI_DBGrid",
                                        "TI_DBGrid.Columns",
                                        "TI_DBGrid.Title",
                                        "TListBox",
                                        "TMenu",
                                        "TPanel",
                                        "TPopupMenu",
                                        "TRichEditWithLinks",
                                        "TRichedit",
                                        "TTaskButton",
                                        "TVirtualStringTree",
                                        "ToxMenu",
                                        "ToxPopupMenu"};
  // Compares content and order at once. "TDCChoiceEdit" stands before "TDataGrid" because 'C'
  // sorts below 'a', "TRichEditWithLinks" before "TRichedit" because 'E' sorts below 'e', and the
  // "Tox" names come last because 'o' is above every upper-case letter.
  EXPECT_EQ(KeysOf(wrapper.Dictionary()), keys);
  TStringListEx* button = wrapper.Dictionary().Find("TFlatButton");
  ASSERT_NE(button, nullptr);
  // The lines keep the order of the table, and values keep their spelling: "clwhite" below is
  // stored as written and turned into a colour only when it is applied.
  EXPECT_EQ(button->Text(), "Color=clGold\r\nFont.Name=Tahoma\r\nRound=0\r\n");
  EXPECT_EQ(wrapper.Dictionary().Find("TDCChoiceEdit")->Text(),
            "Color=clwhite\r\nFont.Name=Tahoma\r\nFont.Color=clblack\r\n");
  // The other schemes differ in the background of the panels and the text of the choice edit.
  for (int scheme = 1; scheme < LookAndFeelSchemeCount; ++scheme) {
    // Each scheme is loaded into a wrapper of its own. Since the first key wins, loading a second
    // scheme into the same wrapper would leave the entries of scheme 0 in place.
    TLookAndFeelWrapper other;
    TStringStream text(LookAndFeelTable(scheme));
    other.LoadTable(&text);
    EXPECT_EQ(KeysOf(other.Dictionary()), keys);
    EXPECT_NE(other.Dictionary().Find("TPanel")->Text(), wrapper.Dictionary().Find("TPanel")->Text());
    EXPECT_EQ(other.Dictionary().Find("TFlatPanel")->Text(), wrapper.Dictionary().Find("TFlatPanel")->Text());
  }
}

TEST(LookAndFeelTable, FirstKeyWinsAndOnlyPartsWithOneEqualSignCount) {
  TLookAndFeelWrapper wrapper;
  // "<>" separates the parts and the first part is the key. In the first line A=1 stays, B has no
  // equal sign, C=1=2 splits into three pieces, and "=E" stays as an empty name with the value E.
  // CR LF, LF and CR each end a line, the blank line makes no entry, and M is an entry without
  // lines.
  TStringStream text(
      "K<>A=1<>B<>C=1=2<>D=<>=E\r\n"
      "K<>A=2\n"
      "L<>X=y\r"
      "\r\n"
      "M");
  wrapper.LoadTable(&text);
  // The second K is dropped as a whole and not merged: its A=2 appears nowhere in the text of K
  // below.
  EXPECT_EQ(KeysOf(wrapper.Dictionary()), (std::vector<AnsiString>{"K", "L", "M"}));
  // "D=" splits into one piece: dropped.
  EXPECT_EQ(wrapper.Dictionary().Find("K")->Text(), "A=1\r\n=E\r\n");
  EXPECT_EQ(wrapper.Dictionary().Find("L")->Text(), "X=y\r\n");
  EXPECT_EQ(wrapper.Dictionary().Find("M")->Count(), 0);
}

TEST_F(LookAndFeel, ColourNamesInAnyCaseNumbersAndOtherText) {
  auto* panel = Add<TPanel>(form_.get(), form_.get(), "Panel1");
  const struct {
    const char* value;
    TColor expected;
  } cases[] = {
      {"clwhite", clWhite},
      {"CLGOLD", 7987711},
      {"ecDarkKaki", 13882323},
      {"ECLIGHTKAKI", 14739951},
      {"clBtnShadow", clBtnShadow},
      {"cl3DLight", cl3DLight},
      {"12", 12},
      {"-7", -7},
      {"abc", 0},
      {"12abc", 0},
      {"", 0},
      {"clGold ", 0},
  };
  // Colour names match in any case and whole decimal numbers are taken as they are. Other text
  // gives 0 instead of leaving the old colour, and blanks are not trimmed, so "clGold " gives 0 as
  // well.
  for (const auto& c : cases) {
    // Red is the result of none of the cases, so a value that was silently skipped would show up
    // as red rather than pass by chance.
    panel->SetColor(clRed);
    // The entry is built by hand and given straight to ApplyPropLines, so the case depends on the
    // reading of one value and not on what the table holds.
    TObjectString entry{"TPanel", nullptr};
    TStringListEx lines;
    lines.Add(AnsiString("Color=") + c.value);
    entry.Value = &lines;
    ApplyPropLines(panel, &entry);
    EXPECT_EQ(panel->Color(), c.expected) << c.value;
  }
  TColor gold = 0;
  EXPECT_TRUE(LookAndFeelColorByName("ClGoLd", gold));
  EXPECT_EQ(gold, 7987711);
  // The lookup knows only its own list of names; its false result is what tells an unknown name
  // from a colour whose value is 0.
  EXPECT_FALSE(LookAndFeelColorByName("clTransparent", gold));
}

// ---- the pass over a form ------------------------------------------------------------------

struct MenuLookCall {
  TComponent* menu;
  bool mainMenu;
};

// Each component stands for one matching rule: exact class, subclass, nested owner, "owner
// class.component name", differing case, refused value and menu. Red and "Courier New" are markers
// that the expected entries do not produce, so a marker left in place means that no entry was
// applied.
TEST_F(LookAndFeel, FixtureFormTakesTheTableByExactClassAndByOwnerAndName) {
  TForm* f = form_.get();
  auto* button = Add<TFlatButton>(f, f, "Button1");
  auto* mine = Add<MyFlatButton>(f, f, "Button2");
  mine->SetColor(clRed);
  auto* panel = Add<TPanel>(f, f, "Panel1");
  panel->SetColor(clRed);
  // Owned by the panel, not by the form.
  auto* inner = Add<TPanel>(panel, panel, "Inner");
  inner->SetColor(clRed);
  auto* grid = Add<FakeGrid>(f, f, "Grid");
  // Remembered before the pass, because the grid's entry must stop at the line that goes to
  // GlobalFontName; a size line after it must not reach the grid's own font.
  const int gridSize = grid->Font()->Size();
  auto* title = Add<TPanel>(grid, grid, "Title");  // "TDataGrid.Title"
  title->Font()->SetName("Courier New");
  auto* strayTitle = Add<TLabel>(f, f, "Title");  // owned by the form: no grid's title
  strayTitle->Font()->SetName("Courier New");
  auto* rich = Add<FakeRichEdit>(f, f, "Rich");  // the table says "TRichedit"
  rich->SetColor(clRed);
  auto* task = Add<FakeTaskButton>(f, f, "Task");
  auto* plainMenu = Add<TPopupMenu, TWinControl>(f, nullptr, "Popup1");
  auto* oxMenu = Add<MyOxPopupMenu, TWinControl>(f, nullptr, "OxMenu");

  std::vector<MenuLookCall> menuCalls;
  // The slot is process-wide and the lambda refers to the local menuCalls. It is put back straight
  // after the pass and before the checks, since a failing ASSERT leaves the function early, and
  // the next test expects the real ApplyOwnerDrawMenuLook there.
  SetOwnerDrawMenuLook([&](TComponent* m, bool main) { menuCalls.push_back({m, main}); });
  ApplyLookAndFeel(f);
  SetOwnerDrawMenuLook(ApplyOwnerDrawMenuLook);

  EXPECT_EQ(button->Color(), 7987711);
  EXPECT_EQ(button->Font()->Name(), "Tahoma");
  EXPECT_EQ(mine->Color(), clRed) << "a subclass gets no entry of its parent";
  EXPECT_EQ(panel->Color(), clWhite);
  EXPECT_EQ(panel->Font()->Name(), "Tahoma");
  EXPECT_EQ(inner->Color(), clWhite) << "owned by an owned component";
  EXPECT_EQ(grid->globalFontName, "Tahoma");
  EXPECT_EQ(grid->Font()->Size(), gridSize) << "GlobalFontName ends the entry";
  EXPECT_EQ(title->Font()->Name(), "Tahoma");
  EXPECT_EQ(title->Font()->Size(), 10);
  EXPECT_EQ(strayTitle->Font()->Name(), "Courier New");
  EXPECT_EQ(rich->Color(), clRed) << "keys are case-sensitive";
  EXPECT_EQ(task->Font()->Name(), "Verdana") << "a refused colour skips only its line";
  EXPECT_EQ(task->Font()->Size(), 8);
  // The menu of the owner-drawn class: its entry through the class chain, the gradient of
  // the missing background on the menu itself, its name kept.
  EXPECT_EQ(oxMenu->color, clWhite);
  EXPECT_EQ(oxMenu->gradient, clBtnShadow);
  EXPECT_EQ(oxMenu->Name(), "OxMenu");
  EXPECT_EQ(plainMenu->Name(), "Popup1");
  // One call only: the plain TPopupMenu does not reach the slot. The ASSERT also guards the index
  // 0 below.
  ASSERT_EQ(menuCalls.size(), 1u);
  EXPECT_EQ(menuCalls[0].menu, oxMenu);
  EXPECT_FALSE(menuCalls[0].mainMenu);
}

// A menu of the table's pop-up class that holds owner-draw settings.
class HeldOxPopupMenu : public FakeOxPopupMenu, public TOwnerDrawMenuHolder {
 public:
  using FakeOxPopupMenu::FakeOxPopupMenu;
  AnsiString ClassName() const override { return "ToxPopupMenu"; }
  // OwnerDrawSettings reaches the settings through this interface. A menu that does not implement
  // it, such as the plain pop-up in the test below, yields null.
  TOwnerDrawMenuSettings& MenuSettings() override { return settings; }
  TOwnerDrawMenuSettings settings;
};

TEST_F(LookAndFeel, OwnerDrawnMenusTakeTheOptionBitAndBackgroundStyleFromTheStartUp) {
  auto* menu = Add<HeldOxPopupMenu, TWinControl>(form_.get(), nullptr, "OxMenu");
  // Starts with another bit set, so the result 5 (1 together with 4) shows that the look adds its
  // bit and keeps those already there; a plain assignment would give 4.
  menu->settings.Options = 1;
  auto* plain = Add<TPopupMenu, TWinControl>(form_.get(), nullptr, "Popup1");
  ApplyLookAndFeel(form_.get());  // through the slot the look's start-up filled
  EXPECT_EQ(menu->settings.Options, 5);
  EXPECT_EQ(menu->settings.Background.Style(), 4);
  EXPECT_EQ(OwnerDrawSettings(plain), nullptr);
}

// ---- the hooks ---------------------------------------------------------------------------------

TEST_F(LookAndFeel, LockedHookAppliesTheLookToEveryFormAndKeepsItsPlace) {
  auto* panel = Add<TPanel>(form_.get(), form_.get(), "Panel1");
  panel->SetColor(clRed);
  int replaced = 0;
  // While the hook is locked this registration has no effect: the counter stays 0, and the white
  // panel shows that the look ran instead.
  SetFormHook([&](TCustomForm*, int) { ++replaced; });
  EXPECT_TRUE(FormHookLocked());
  CallFormHook(form_.get(), 1);
  EXPECT_EQ(replaced, 0);
  EXPECT_EQ(panel->Color(), clWhite);
  EXPECT_EQ(UIScalePercent(), ScreenDpiPercent());
  // The look's start-up also switched the class library's built-in look behaviours on.
  EXPECT_TRUE(controls::LookBehaviours());
}

TEST_F(LookAndFeel, DefaultHookHandsOverButNeverToItself) {
  auto* panel = Add<TPanel>(form_.get(), form_.get(), "Panel1");
  panel->SetColor(clRed);
  // Registered itself while the look's class is there: its own steps instead of recursion.
  SetFormHookLocked(DefaultFormHook);
  CallFormHook(form_.get(), 0);
  EXPECT_EQ(form_->HelpContext(), 1);
  EXPECT_EQ(panel->Color(), clRed);

  // Another registered hook gets the form, and nothing else happens.
  form_->SetHelpContext(0);
  // HelpContext was set back to 0 just before, so that it can show whether the own steps ran
  // again. Form and mode must reach the other hook unchanged, hence the unusual mode 7.
  std::vector<int> modes;
  SetFormHookLocked([&](TCustomForm* f, int mode) {
    EXPECT_EQ(f, form_.get());
    modes.push_back(mode);
  });
  DefaultFormHook(form_.get(), 7);
  EXPECT_EQ(modes, std::vector<int>{7});
  EXPECT_EQ(form_->HelpContext(), 0);

  // Without the look: its own steps and a registered colour wrapper's "SetProperties".
  UnRegisterClass("TLookAndFeelWrapper");
  TClassBuilder<ColorWrapper>("TColorWrapper", "TComponent")
      .Creatable()
      .Method("SetProperties", [](ColorWrapper*, TObject* form) { ColorWrapper::styled.push_back(form); });
  DefaultFormHook(form_.get(), 0);
  // Class list and hook are restored before the checks. The hook still set refers to the local
  // modes, and later tests need the look's class and ScaleFormToDpi back in place.
  UnRegisterClass("TColorWrapper");
  TClassBuilder<TLookAndFeelWrapper>("TLookAndFeelWrapper", "TObject");
  SetFormHookLocked(ScaleFormToDpi);
  EXPECT_EQ(modes.size(), 1u);
  EXPECT_EQ(form_->HelpContext(), 1);
  EXPECT_EQ(ColorWrapper::styled, std::vector<TObject*>{form_.get()});
}

TEST_F(LookAndFeel, At144DpiThePercentIs150AndTheFormKeepsItsSize) {
  auto* panel = Add<TPanel>(form_.get(), form_.get(), "Panel1");
  panel->SetBounds(10, 10, 100, 50);
  // 144 pixels per inch against the usual 96 gives 150 percent. The override is taken back right
  // after the hook call, so that later tests do not run at 144.
  graphics::SetScreenPixelsPerInch(144);
  EXPECT_EQ(ScreenDpiPercent(), 150);
  EXPECT_EQ(UIScalePercent(), 150);
  EXPECT_EQ(ScaledBaseFontSize(UIScalePercent()), 13);
  CallFormHook(form_.get(), 1);
  graphics::SetScreenPixelsPerInch(0);
  // The percentages follow the display while size and double buffering stay as they were, so the
  // hook applies the table but leaves the scaling and painting steps out.
  EXPECT_EQ(form_->Width(), 300);
  EXPECT_EQ(form_->Height(), 200);
  EXPECT_EQ(panel->BoundsRect(), Bounds(10, 10, 100, 50));
  EXPECT_FALSE(panel->DoubleBuffered());
  EXPECT_EQ(panel->Color(), clWhite);
}

// ---- the DPI steps -------------------------------------------------------------------------

TEST_F(LookAndFeel, PrepareFormPaintDoubleBuffersWindowedControlsButListBoxesAndRichEdits) {
  TForm* f = form_.get();
  auto* panel = Add<TPanel>(f, f, "Panel1");
  auto* inner = Add<TPanel>(panel, panel, "Inner");
  auto* list = Add<TListBox>(f, f, "List");
  auto* rich = Add<FakeRichEdit>(f, f, "Rich");
  auto* check = Add<TsCheckBox>(f, f, "Check");
  // Set to a value other than 0 first; otherwise the 0 expected below could not be told from a
  // property that was never touched.
  SetPropValue(check, "TransparentMode", Variant(2));
  PrepareFormPaint(f);
  EXPECT_TRUE(f->DoubleBuffered());
  EXPECT_TRUE(panel->DoubleBuffered());
  EXPECT_TRUE(inner->DoubleBuffered());
  EXPECT_FALSE(list->DoubleBuffered());
  EXPECT_TRUE(rich->DoubleBuffered()) << "a rich edit only by the platform's class name";
  EXPECT_EQ(GetPropValue(check, "TransparentMode").AsInteger(), 0);
  EXPECT_TRUE(check->DoubleBuffered());
}

TEST_F(LookAndFeel, ClipFormToWorkAreaShrinksToTheMonitor) {
  form_->SetPosition(poDesigned);
  // Larger than a usual monitor in both directions, so both sides have to be cut.
  form_->SetBounds(0, 0, 20000, 15000);
  ClipFormToWorkArea(form_.get());
  TMonitorInfoEx info;
  MonitorInfoAtPoint(Point(form_->Left(), form_->Top()), info);
  EXPECT_LE(form_->Width(), RectWidth(info.rcWork) + 1);
  EXPECT_LE(form_->Height(), RectHeight(info.rcWork) + 1);
  // A lower bound, because a form shrunk to almost nothing would also satisfy the two upper
  // limits.
  EXPECT_GT(form_->Width(), RectWidth(info.rcWork) / 2);
}

TEST_F(LookAndFeel, ScaleFormFontsScalesByTheDigitHeight) {
  form_->Font()->SetName("Tahoma");
  form_->Font()->SetSize(9);
  auto* panel = Add<TPanel>(form_.get(), form_.get(), "Panel1");
  panel->SetBounds(10, 20, 100, 40);
  // Font heights are negative here, so a larger font has a smaller number; the check below
  // therefore expects "less than".
  const int fontHeight = form_->Font()->Height();
  const int clientWidth = form_->ClientWidth();
  ScaleFormFonts(form_.get(), 150);
  // About one and a half times, as the digit's height grows.
  EXPECT_GT(panel->Width(), 130);
  EXPECT_LT(panel->Width(), 170);
  EXPECT_GT(panel->Left(), 10);
  EXPECT_GT(form_->ClientWidth(), clientWidth * 13 / 10);
  EXPECT_LT(form_->Font()->Height(), fontHeight) << "a larger character height (negative)";
  EXPECT_EQ(form_->Left(), 40) << "the form keeps its place";
}

TEST_F(LookAndFeel, ScaleControlPropsAndAdjustGridsScale) {
  auto* panel = Add<TPanel>(form_.get(), form_.get(), "Panel1");
  auto* probe = Add<ScaleProbe>(form_.get(), panel, "Probe");
  probe->SetBounds(0, 0, 80, 20);
  auto* grid = Add<FakeGrid>(form_.get(), panel, "Grid");
  TBitmap measure(1, 1);
  measure.Canvas()->SetFont(*probe->Font());
  // Repeats the measurement behind an ItemHeight of 0: the height of "WQ" in the control's own
  // font. The result is scaled in whole numbers, so a height of 13 would give 19.
  const int wq = measure.Canvas()->TextHeight("WQ");
  ScaleControlProps(form_.get(), 1.5);
  EXPECT_EQ(probe->itemHeight, wq * 3 / 2);
  // A width of 0 is taken from the control: 80 * 1.5 = 120. The button grows from 20 to 30, while
  // the row count shrinks with the factor, 8 / 1.5 = 5.33, cut to 5.
  EXPECT_EQ(probe->dropDownWidth, 120);
  EXPECT_EQ(probe->choiceButtonWidth, 30);
  EXPECT_EQ(probe->dropDownCount, 5);
  // With a value already set the text is not measured: 15 * 1.5 = 22.5 is cut to 22. The drop-down
  // width now scales from its own 120 to 180, so each further call scales again.
  probe->itemHeight = 15;
  ScaleControlProps(form_.get(), 1.5);
  EXPECT_EQ(probe->itemHeight, 22);
  EXPECT_EQ(probe->dropDownWidth, 180);
  AdjustGridsScale(form_.get(), 9, 1.3);
  // Size and factor travel as one text, separated by a blank and with a decimal comma.
  EXPECT_EQ(grid->adjustGrid, "9 1,3");
}

// An image list of Count images of W x H.
std::unique_ptr<TImageList> ListOf(TComponent* owner, int count, int w, int h) {
  // With an owner given, both the owner and the returned unique_ptr would free the list, so the
  // caller has to release() the pointer, as ScaleImageListsTakesTheFormsLists does.
  auto list = std::make_unique<TImageList>(owner);
  list->SetSize(w, h);
  TBitmap image(w, h);
  image.Canvas()->Brush()->SetColor(clRed);
  image.Canvas()->FillRect(Rect(0, 0, w, h));
  for (int i = 0; i < count; ++i) list->Add(&image);
  return list;
}

TEST_F(LookAndFeel, ResizeImageListNeverGrowsBeyondItsImages) {
  const struct {
    int count, w, h, size;
    int expectW, expectH;
  } cases[] = {
      {3, 16, 16, 24, 16, 16},                        // never larger than the images
      {3, 16, 16, 8, 8, 8},    {2, 16, 8, 12, 8, 8},  // the first icon's height bounds the size
      {2, 8, 16, 12, 8, 16},                          // icons narrower than 12: left as it is
      {0, 16, 16, 24, 24, 24},                        // no images: the size asked for
  };
  // Asking for 24 leaves 16 x 16 images alone, 12 on 16 x 8 images comes down to 8 x 8, and
  // without images the asked size is taken as it is. The count must survive each of these.
  for (const auto& c : cases) {
    auto list = ListOf(nullptr, c.count, c.w, c.h);
    ResizeImageList(list.get(), c.size);
    EXPECT_EQ(list->Width(), c.expectW) << c.w << "x" << c.h << " to " << c.size;
    EXPECT_EQ(list->Height(), c.expectH) << c.w << "x" << c.h << " to " << c.size;
    EXPECT_EQ(list->Count(), c.count);
  }
  // The images come through: a red pixel in the middle of the shrunk image.
  auto list = ListOf(nullptr, 1, 16, 16);
  ResizeImageList(list.get(), 8);
  TBitmap shot;
  ASSERT_TRUE(list->GetBitmap(0, &shot));
  EXPECT_EQ(shot.Pixel(4, 4), clRed);
}

TEST_F(LookAndFeel, ScaleImageListsTakesTheFormsLists) {
  TImageList* list = ListOf(form_.get(), 2, 16, 16).release();  // owned by the form
  // 50 percent of 16 is 8. The images themselves are then 8 pixels wide, so the 300 percent below
  // cannot bring the old 16 back.
  ScaleImageLists(form_.get(), 50);
  EXPECT_EQ(list->Width(), 8);
  EXPECT_EQ(list->Count(), 2);
  ScaleImageLists(form_.get(), 300);
  EXPECT_EQ(list->Width(), 8) << "no larger than its images";
}

}  // namespace
