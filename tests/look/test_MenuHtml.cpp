// The HTML menu painter and the settings of owner-drawn menus: captions measured and drawn
// through the markup's engine, the accessors and the menu refresh on a real form's menu bar.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "look/MenuHtml.h"
#include "look/ZQ_htmlabel.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using vcltest::Pump;

// Records the engine's text pieces; every character 5 pixels wide, a line 12 high.
class RecordingCanvas : public THtmlCanvas {
 public:
  // The colour is the font's at the moment of drawing, so a test can tell how each piece of one
  // caption was coloured.
  struct Piece {
    AnsiString text;
    THtmlColor color;
    THtmlRect rect;
  };
  // Nothing empties this list, so a test that wants a fresh record makes a new canvas.
  std::vector<Piece> pieces;
  THtmlFont Font() override { return font_; }
  void SetFont(const THtmlFont& font) override { font_ = font; }
  THtmlColor BrushColor() override { return brush_; }
  void SetBrushColor(THtmlColor color) override { brush_ = color; }
  // A fixed width per character makes expected sizes plain arithmetic, independent of installed
  // fonts: "Neu" is 15 wide.
  int TextWidth(const AnsiString& text) override { return 5 * static_cast<int>(text.size()); }
  int TextHeight(const AnsiString&) override { return 12; }
  void DrawTextLine(const AnsiString& text, const THtmlRect& r, THtmlEllipsis) override {
    pieces.push_back({text, font_.Color, r});
  }
  void FillRect(const THtmlRect&, THtmlColor) override {}
  void Line(int, int, int, int, THtmlColor) override {}
  int PixelsPerInch() override { return 96; }
  void DrawSystemIcon(const AnsiString&, int, bool, const THtmlRect&, bool) override {}
  THtmlColor BackgroundColor() override { return 0xFFFFFF; }
  // Joins the pieces in drawing order with nothing between them, so blanks show up only if the
  // engine drew them.
  AnsiString Text() const {
    AnsiString all;
    for (const Piece& p : pieces) all += p.text;
    return all;
  }

 private:
  THtmlFont font_{"Tahoma", 8, htmlBlack};
  THtmlColor brush_ = htmlNone;
};

// The two owner-drawn menu classes of the look's table, as small as the settings need.
class ToxMenu : public TMainMenu, public TOwnerDrawMenuHolder {
 public:
  using TMainMenu::TMainMenu;
  AnsiString ClassName() const override { return "ToxMenu"; }
  // Hands out a reference to the public member, so a test can write settings.DrawMode directly,
  // past the accessors and without a refresh.
  TOwnerDrawMenuSettings& MenuSettings() override { return settings; }
  TOwnerDrawMenuSettings settings;
};

class ToxPopupMenu : public TPopupMenu, public TOwnerDrawMenuHolder {
 public:
  using TPopupMenu::TPopupMenu;
  AnsiString ClassName() const override { return "ToxPopupMenu"; }
  TOwnerDrawMenuSettings& MenuSettings() override { return settings; }
  TOwnerDrawMenuSettings settings;
};

// The item has no owner component; it is tied to the menu through its parent alone.
TMenuItem* AddItem(TMenuItem* parent, const AnsiString& caption) {
  auto* item = new TMenuItem(nullptr);
  item->SetCaption(caption);
  parent->Add(item);
  return item;
}

}  // namespace

// A single "&" goes, "&&" becomes one "&", and entities such as "&euro;" keep theirs for the
// engine to decode later. The lower rows fix the exceptions where a lone "&" stays.
TEST(MenuHtmlCaption, AcceleratorPrefixesGoEntitiesStay) {
  struct Case {
    const char* caption;
    const char* drawn;
  } cases[] = {
      {"&Datei", "Datei"},
      {"Sp&eichern && schlie&ßen", "Speichern & schließen"},
      {"A &amp; B &Neu", "A &amp; B Neu"},
      {"&Preis in &euro;", "Preis in &euro;"},
      {"Kosten & Nutzen", "Kosten & Nutzen"},  // the first "&" before a blank: as it is
      {"Zeile&x", "Zeile&x"},                  // among the last two characters
      {"Ende&", "Ende&"},
      {"ohne", "ohne"},
  };
  for (const Case& c : cases) EXPECT_EQ(StripMenuAccelerators(c.caption), c.drawn) << c.caption;
}

// Runs the same caption through measuring and drawing, enabled and disabled, on a canvas that
// records instead of painting.
TEST(MenuHtmlCaption, MeasuredAndDrawnThroughTheEngineGreyWhenDisabled) {
  for (bool enabled : {true, false}) {
    RecordingCanvas canvas;
    // An empty rectangle away from the origin shows that measuring keeps left and top and sets
    // right and bottom relative to them.
    THtmlRect r{10, 20, 10, 20};
    MeasureMenuHtml(canvas, enabled, "<B>Neu</B> &Auftrag", r, 0);
    EXPECT_TRUE(canvas.pieces.empty()) << "measuring draws nothing";
    EXPECT_EQ(r.left, 10);
    // The tags take no room but the "&" does: measuring leaves the accelerator in. "Neu &Auftrag"
    // has 12 characters, so right is 10 + 60 = 70.
    EXPECT_EQ(r.right, 10 + 5 * static_cast<int>(AnsiString("Neu &Auftrag").size()));
    EXPECT_EQ(r.bottom, 20 + 12);

    DrawMenuHtml(canvas, enabled, "<B>Neu</B> &Auftrag", THtmlRect{0, 0, 200, 16}, false);
    // Drawing strips the accelerator, so the text is one character shorter than the measured one.
    EXPECT_EQ(canvas.Text(), "Neu Auftrag");
    for (const auto& p : canvas.pieces) EXPECT_EQ(p.color, enabled ? htmlBlack : 0x808080) << p.text;
  }
  // Without a maximum the width is 2000: a long caption is measured whole, on one line.
  RecordingCanvas canvas;
  THtmlRect r{0, 0, 0, 0};
  // 300 characters of 5 pixels make 1500, which still fits in 2000, so the height stays that of
  // one line.
  MeasureMenuHtml(canvas, true, AnsiString(300, 'x'), r, 0);
  EXPECT_EQ(r.right, 1500);
  EXPECT_EQ(r.bottom, 12);
  // A link in blue, unless the item is selected.
  RecordingCanvas link, selected;
  DrawMenuHtml(link, true, "<A HREF=\"x\">Hilfe</A>", THtmlRect{0, 0, 200, 16}, false);
  DrawMenuHtml(selected, true, "<A HREF=\"x\">Hilfe</A>", THtmlRect{0, 0, 200, 16}, true);
  // at() throws when nothing was drawn, which fails the test instead of reading past an empty
  // list.
  EXPECT_EQ(link.pieces.at(0).color, htmlBlue);
  EXPECT_NE(selected.pieces.at(0).color, htmlBlue);
}

// Goes through the registered factory and a real bitmap, so that the disabled state has to come
// from the menu item and not from a flag passed in.
TEST(MenuHtmlPainter, IsTheRegisteredPainterAndUsesTheItemsState) {
  // The next line calls the factory, so the test must stop here if none is registered.
  ASSERT_TRUE(MenuPainterClass());
  std::unique_ptr<TAbstractMenuHtml> painter = MenuPainterClass()();
  EXPECT_EQ(painter->ClassName(), "TMenuHtml");
  TBitmap shot(120, 20);
  TCanvas* canvas = shot.Canvas();
  canvas->Font()->SetName("Tahoma");
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect(Rect(0, 0, 120, 20));
  TMenuItem item(nullptr);
  item.SetEnabled(false);
  TRect r = Rect(2, 2, 2, 2);
  painter->MeasureItem(&item, canvas, "Grau", r);
  // Measuring began with an empty rectangle at 2, 2; a larger right and bottom prove that the text
  // got a size.
  EXPECT_GT(r.right, 2);
  EXPECT_GT(r.bottom, 2);
  painter->DrawItem(&item, canvas, Rect(2, 2, 118, 18), "Grau", false);
  bool grey = false, black = false;
  for (int x = 0; x < 120; ++x)
    for (int y = 0; y < 20; ++y) {
      // Looks for the exact colour anywhere in the picture, since the place of the letters depends
      // on the font.
      grey |= canvas->Pixel(x, y) == TColor(0x808080);
      black |= canvas->Pixel(x, y) == clBlack;
    }
  EXPECT_TRUE(grey);
  EXPECT_FALSE(black) << "a disabled item draws no black";
  const auto& resources = OwnerDrawMenuResources();
  EXPECT_NE(resources.CheckMark, nullptr);
  EXPECT_NE(resources.Bullet, nullptr);
}

// ---- Settings and the menu refresh ---------------------------------------------------------------

namespace {

// A shown form with a two-item menu bar. It records the menu's change notifications in sources_
// and the recalculations of the window frame in frames_, which together show whether a setting
// caused a refresh.
class MenuRefresh : public ::testing::Test {
 protected:
  // The recorders are attached last, after the form is shown and its messages are handled, so that
  // building the menu is not counted and each test starts from zero.
  void SetUp() override {
    form_.reset(NewForm<TForm>(nullptr));
    form_->SetBounds(0, 0, 300, 200);
    menu_ = new ToxMenu(form_.get());
    first_ = AddItem(menu_->Items(), "&Datei");
    AddItem(first_, "&Neu");
    AddItem(menu_->Items(), "&Hilfe");
    form_->SetMenu(menu_);
    form_->Show();
    Pump();
    menu_->OnChange = [this](TObject*, TMenuItem* source, bool) { sources_.push_back(source); };
    // The previous window procedure is kept and called for every message; without that the form
    // would stop working.
    const auto inner = form_->WindowProc;
    form_->WindowProc = [this, inner](TMessage& m) {
      // Windows sends this message with a true WParam when the frame has to be laid out anew, as
      // when the menu bar is redrawn.
      if (m.Msg == WM_NCCALCSIZE && m.WParam) ++frames_;
      inner(m);
    };
  }
  // form_ is declared first and would be destroyed last, after sources_. Freeing it here keeps its
  // handlers, which write to this fixture, from running on destroyed members.
  void TearDown() override { form_.reset(); }
  // Asks Windows about the first item of the bar itself, not the menu object, so it shows whether
  // the native menu was really rebuilt.
  bool BarOwnerDrawn() {
    MENUITEMINFOW info{};
    // Windows reads the structure's size first and rejects the call if it is not set.
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE;
    // TRUE makes the 0 a position instead of a command id.
    GetMenuItemInfoW(GetMenu(form_->Handle()), 0, TRUE, &info);
    return (info.fType & MFT_OWNERDRAW) != 0;
  }
  std::unique_ptr<TForm> form_;
  ToxMenu* menu_ = nullptr;
  TMenuItem* first_ = nullptr;
  std::vector<TMenuItem*> sources_;
  int frames_ = 0;
};

}  // namespace

TEST_F(MenuRefresh, ChangedOptionRefreshesOnceEqualOneNot) {
  menu_->settings.DrawMode = 1;
  // A new menu's options are already 0, so this is an equal value: the draw mode written above
  // takes no effect until an option really changes.
  SetMenuOptions(menu_, 0);
  EXPECT_TRUE(sources_.empty());
  EXPECT_EQ(frames_, 0);
  EXPECT_FALSE(BarOwnerDrawn());

  SetMenuOptions(menu_, MenuOptions(menu_) | 4);
  EXPECT_EQ(MenuOptions(menu_), 4);
  EXPECT_EQ(sources_, std::vector<TMenuItem*>{first_}) << "the first item's change notification";
  EXPECT_TRUE(menu_->OwnerDraw());
  EXPECT_TRUE(BarOwnerDrawn()) << "the bar's items made anew";
  // The form's window must hold the menu's present handle, also after the items were rebuilt.
  EXPECT_EQ(GetMenu(form_->Handle()), menu_->Handle());
  EXPECT_EQ(frames_, 1) << "the menu bar redrawn";
  EXPECT_TRUE(menu_->settings.Changed);

  sources_.clear();
  frames_ = 0;
  // The options are 4 already, so neither a notification nor a frame change may follow.
  SetMenuOptions(menu_, 4);
  EXPECT_TRUE(sources_.empty());
  EXPECT_EQ(frames_, 0);

  // Draw mode 2 ends owner-drawn too, after one notification.
  menu_->settings.DrawMode = 2;
  // From 4 to 6, because the new draw mode is looked at only when the options change.
  SetMenuOptions(menu_, 6);
  EXPECT_EQ(sources_.size(), 1u);
  EXPECT_TRUE(BarOwnerDrawn());
  menu_->settings.DrawMode = 0;
  // Back from 6 to 4, again a real change; with draw mode 0 the bar returns to ordinary items.
  SetMenuOptions(menu_, 4);
  EXPECT_FALSE(BarOwnerDrawn());
}

TEST_F(MenuRefresh, BackgroundStyleAndTheCachesAndOtherMenus) {
  int changes = 0;
  MenuBackground(menu_)->OnChange = [&](TObject*) { ++changes; };
  SetMenuBackgroundStyle(menu_, 4);
  // The second, equal call is the point of the test: the counter must stay at one.
  SetMenuBackgroundStyle(menu_, 4);
  EXPECT_EQ(MenuBackground(menu_)->Style(), 4);
  EXPECT_EQ(changes, 1) << "an equal style tells nothing";

  auto& caches = OwnerDrawMenuResources().Backgrounds;
  // Marked valid by hand, so that the loop below proves that the option change dropped every
  // cache.
  for (auto& c : caches) c.Valid = true;
  SetMenuOptions(menu_, 1);
  for (auto& c : caches) EXPECT_FALSE(c.Valid);

  // The pop-up menu holds settings of its own; a plain menu holds none.
  ToxPopupMenu popup(nullptr);
  AddItem(popup.Items(), "&Kopieren");
  SetMenuOptions(&popup, 4);
  SetMenuBackgroundStyle(&popup, 4);
  EXPECT_EQ(MenuOptions(&popup), 4);
  EXPECT_EQ(MenuBackground(&popup)->Style(), 4);
  TPopupMenu plain(nullptr);
  // Setting options on a menu without settings is ignored, and reading them back gives 0.
  SetMenuOptions(&plain, 4);
  EXPECT_EQ(MenuOptions(&plain), 0);
  EXPECT_EQ(MenuBackground(&plain), nullptr);
}

// Lets Windows ask the items for their size and drawing, with the painter doing the work inside
// the items' events.
TEST_F(MenuRefresh, OwnerDrawnBarItemsAreMeasuredAndDrawnByTheirItems) {
  std::vector<AnsiString> measured, drawn;
  for (int i = 0; i < menu_->Items()->Count(); ++i) {
    TMenuItem* item = menu_->Items()->Items(i);
    // The item is captured by value because the loop variable is gone when the event runs; the two
    // lists outlive the loop and are captured by reference.
    item->OnMeasureItem = [&, item](TObject*, TCanvas* canvas, int& w, int& h) {
      measured.push_back(item->Caption());
      TRect r = Rect(0, 0, 0, 0);
      MenuPainterClass()()->MeasureItem(item, canvas, item->Caption(), r);
      // The rectangle started at 0, 0, so its right and bottom are the width and height.
      w = r.right;
      h = r.bottom;
    };
    item->OnDrawItem = [&, item](TObject*, TCanvas* canvas, TRect r, bool selected) {
      drawn.push_back(item->Caption());
      canvas->FillRect(r);
      MenuPainterClass()()->DrawItem(item, canvas, r, item->Caption(), selected);
    };
  }
  menu_->settings.DrawMode = 1;
  // The handlers must be in place before this call, since the change to 4 rebuilds the bar and
  // makes Windows measure it.
  SetMenuOptions(menu_, 4);
  // The menu bar belongs to the window's frame, so RDW_FRAME is needed besides invalidating;
  // RDW_UPDATENOW paints before the call returns.
  RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  // "&Neu" is missing because its submenu is never opened. The extra brackets keep the macro from
  // splitting the list at its comma.
  EXPECT_EQ(measured, (std::vector<AnsiString>{"&Datei", "&Hilfe"}));
  // How often Windows draws the bar is left open, so only the first entry is checked, and front()
  // needs a list that is not empty.
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front(), "&Datei");
}

// ---- Reference image -------------------------------------------------------------------------------

TEST(MenuHtmlScreenshot, CaptionsOfAMenuDrawnThroughThePainter) {
  const char* captions[] = {"&Neu",
                            "<B>Speichern</B> && schließen",
                            "Preis in &euro;",
                            "<FONT COLOR=\"clRed\">Löschen</FONT>",
                            "Kosten & Nutzen",
                            "<A HREF=\"x\">Hilfe</A>"};
  // Six rows of 20 and one more for the last two captions: 140 high.
  TBitmap shot(220, 6 * 20 + 20);
  TCanvas* canvas = shot.Canvas();
  canvas->Font()->SetName("Tahoma");
  canvas->Font()->SetSize(8);
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect(Rect(0, 0, shot.Width(), shot.Height()));
  int y = 2;
  for (const char* c : captions) {
    DrawMenuHtml(canvas, true, c, Rect(4, y, 216, y + 18), false);
    // After the six captions y is 2 + 6 * 20 = 122, so the last row ends at 140, exactly the
    // bitmap's edge.
    y += 20;
  }
  // A disabled one, and a selected one on the highlight.
  DrawMenuHtml(canvas, false, "Rückgängig", Rect(4, y, 108, y + 18), false);
  // Background and font colour are set by the caller; the selected link then keeps the highlight's
  // text colour instead of turning blue.
  canvas->Brush()->SetColor(clHighlight);
  canvas->FillRect(Rect(110, y, 216, y + 18));
  canvas->Font()->SetColor(clHighlightText);
  DrawMenuHtml(canvas, true, "<A HREF=\"x\">Gewählt</A>", Rect(112, y, 216, y + 18), true);
  EXPECT_TRUE(vcltest::MatchesReference(shot, "look/menu_html_captions.bmp"));
}
