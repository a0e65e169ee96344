// The settings dialog over the main dialog on a copy of the demo database: what it shows of
// the settings file, what "&Übernehmen" writes into it (and what it refuses to write), the
// default articles, the further costs, the placeholders dragged with the mouse, and the main
// dialog's link "Einstellen" clicked as the glazier clicks it.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "core/FastIniFile.h"
#include "glasscalc/UArtFinder.h"
#include "glasscalc/UCalcFrm.h"
#include "glasscalc/UGlassCalc.h"
#include "glasscalc/ULocalSetup.h"
#include "glasscalc/USetupGlassCalc.h"
#include "grids/DataGrid.h"
#include "platform/vcl/VclTestSupport.h"
#include "platform/win/FileStream.h"
#include "platform/win/Files.h"
#include "tests/glasscalc/DemoDatabaseCopies.h"
#include "tools/glashost/UHostSimulator.h"

namespace {

using vcltest::Pump;

AnsiString ReadFileBytes(const std::filesystem::path& Path) {
  TMemoryStream m;
  m.LoadFromFile(Path.string());
  return AnsiString(static_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
}

// The value of Key as the file holds it, from its line "Key=..." (empty when missing).
AnsiString StoredLine(const AnsiString& Bytes, const AnsiString& Key) {
  const AnsiString start = "\r\n" + Key + "=";
  const size_t at = ("\r\n" + Bytes).find(start);
  if (at == AnsiString::npos) return AnsiString();
  const size_t from = at + start.size() - 2;
  return Bytes.substr(from, Bytes.find("\r\n", from) - from);
}

class MainDialog : public TFGlassCalc {
 public:
  using TFGlassCalc::TFGlassCalc;
  void ShowFailure(const AnsiString& Text) override { failures.push_back(Text); }
  void PostClose() override {}
  void CloseDialog() override {}
  std::vector<AnsiString> failures;
};

// The settings dialog with its failures written down instead of shown.
class SetupDialog : public TSetupGlassCalc {
 public:
  using TSetupGlassCalc::TSetupGlassCalc;
  void ShowFailure(const AnsiString& Text) override { failures.push_back(Text); }
  std::vector<AnsiString> failures;
};

// Runs Act once a form of class F is the active form of a modal loop.
template <class F>
class WhenShown {
 public:
  explicit WhenShown(std::function<void(F*)> Act) : act_(std::move(Act)) {
    timer_.SetInterval(20);
    timer_.OnTimer = [this](TObject*) {
      auto* form = dynamic_cast<F*>(Screen->ActiveForm());
      if (!form || !form->Visible()) return;
      timer_.SetEnabled(false);
      seen_ = true;
      act_(form);
    };
    timer_.SetEnabled(true);
  }
  bool Seen() const { return seen_; }

 private:
  std::function<void(F*)> act_;
  TTimer timer_{nullptr};
  bool seen_ = false;
};
using WhenSettingsShow = WhenShown<TSetupGlassCalc>;

// Another workstation holding a file open without sharing it.
class ExclusiveHolder {
 public:
  explicit ExclusiveHolder(const std::filesystem::path& File) {
    handle_ = CreateFileW(File.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ~ExclusiveHolder() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

class SetupGlassCalc : public testing::Test {
 protected:
  static void SetUpTestSuite() { demo_ = std::make_unique<TDemoDatabaseCopies>("glas-setup-"); }
  static void TearDownTestSuite() { demo_.reset(); }

  void SetUp() override {
    savedTimeout_ = TFileStreamEx::RetryTimeout;
    TFileStreamEx::RetryTimeout = 100;
    folder_ = demo_->NewCase();
    document_ = DemoDocument(folder_.string() + "\\");
    main_.reset(NewForm<MainDialog>(nullptr));
    // The module's main form, as the program makes it.
    Application->SetMainForm(main_.get());
    main_->SetBounds(0, 0, main_->Width(), main_->Height());
    main_->Show();
    Pump();
    area_ = std::make_unique<THostArea>(document_);
    main_->HostDataList->SetText(area_->Name());
    main_->ProcessHostData(2);
    Pump();
    ASSERT_TRUE(LocalSetup && LocalSetup->Loaded);
  }
  void TearDown() override {
    setup_.reset();
    Application->SetMainForm(nullptr);
    main_.reset();
    Pump();
    TFileStreamEx::RetryTimeout = savedTimeout_;
  }

  std::filesystem::path SettingsFile() const { return folder_ / "Glass.Setup" / "Zepta1.INI"; }
  // Writes a key of the settings file as another workstation would.
  void StoreValue(const char* Section, const char* Key, const AnsiString& Value) {
    TFastIniFile ini(SettingsFile().string());
    ini.WriteString(Section, Key, Value);
    ini.UpdateFile();
  }
  // The settings dialog shown over the main dialog, not modal, filled from the file.
  SetupDialog* Open() {
    setup_.reset(NewForm<SetupDialog>(main_.get()));
    setup_->ArticleTable = main_->Table_ART;
    setup_->Context = main_->BasisParameter;
    setup_->Show();
    Pump();
    return setup_.get();
  }
  static TPoint OnScreen(TControl* C, TPoint Client) { return C->ClientToScreen(Client); }
  static TPoint Centre(TControl* C) { return OnScreen(C, TPoint{C->Width() / 2, C->Height() / 2}); }
  // The further-cost grid's rows as text and factor.
  std::vector<std::pair<AnsiString, AnsiString>> CostRows() const {
    std::vector<std::pair<AnsiString, AnsiString>> rows;
    DataGrid::TDataGrid* g = setup_->DG;
    for (int r = g->FixedRows(); r < g->RowCount(); ++r)
      rows.emplace_back(g->Cells(g->ColumnIndexByFieldName("Text"), r),
                        g->Cells(g->ColumnIndexByFieldName("Factor"), r));
    return rows;
  }
  void SetCostRows(const std::vector<std::pair<AnsiString, AnsiString>>& Rows) {
    DataGrid::TDataGrid* g = setup_->DG;
    g->SetRowCount(g->FixedRows() + static_cast<int>(std::max<size_t>(Rows.size(), 1)));
    for (int r = g->FixedRows(); r < g->RowCount(); ++r) {
      const size_t i = static_cast<size_t>(r - g->FixedRows());
      g->SetCells(g->ColumnIndexByFieldName("Text"), r, i < Rows.size() ? Rows[i].first : AnsiString());
      g->SetCells(g->ColumnIndexByFieldName("Factor"), r, i < Rows.size() ? Rows[i].second : AnsiString());
    }
  }

  static inline std::unique_ptr<TDemoDatabaseCopies> demo_;
  std::filesystem::path folder_;
  THostDocument document_;
  std::unique_ptr<THostArea> area_;
  std::unique_ptr<MainDialog> main_;
  std::unique_ptr<SetupDialog> setup_;
  Cardinal savedTimeout_ = 0;
};

// ---- Further costs as text ------------------------------------------------------------------

TEST(FurtherCostText, EveryLineIsACostAndOnlyRealCostsAreWritten) {
  struct Case {
    std::vector<TFurtherCost> Costs;
    const char* Text;
  };
  const Case cases[] = {
      {{{"Energiekostenzuschuß", "0,32"}, {"Maut", "0,04"}},
       "\"Energiekostenzuschuß\",\"0,32\"\r\n\"Maut\",\"0,04\"\r\n"},
      {{{"Zoll \"EU\"", "1,5"}}, "\"Zoll \"\"EU\"\"\",\"1,5\"\r\n"},
      {{}, "\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FurtherCostsToText(c.Costs), c.Text);
    const std::vector<TFurtherCost> back = FurtherCostsFromText(c.Text);
    ASSERT_EQ(back.size(), c.Costs.size()) << c.Text;
    for (size_t i = 0; i < back.size(); ++i) {
      EXPECT_EQ(back[i].Text, c.Costs[i].Text);
      EXPECT_EQ(back[i].Factor, c.Costs[i].Factor);
    }
  }
  // Without a text or with a factor of 0 (or none) a row is no cost.
  EXPECT_EQ(FurtherCostsToText({{"", "2"}, {"Maut", "0"}, {"Maut", "abc"}, {"Fracht", "0,5"}}),
            "\"Fracht\",\"0,5\"\r\n");
  // Empty lines between costs give no rows; the first line is a cost like the others.
  const std::vector<TFurtherCost> read = FurtherCostsFromText("\"A\",\"1\"\r\n\r\n\"B\",\"2\"\r\n\r\n");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].Text, "A");
  EXPECT_EQ(read[1].Text, "B");
}

// ---- The dialog by messages -----------------------------------------------------------------

TEST_F(SetupGlassCalc, ShowsTheSettingsFileAsItIsNow) {
  // Changed by another workstation after the main dialog read the file.
  StoreValue("C", "dcc_zs_caption", "Spiegel");
  StoreValue("C", "us_zs", "1");
  StoreValue("C", "PH", "Erste Zeile@@[MONTAGE]");
  StoreValue("C", "dca_kante", "3");
  SetupDialog* d = Open();

  EXPECT_EQ(d->dcc_zs_caption->GetText(), "Spiegel");
  EXPECT_TRUE(d->us_zs->Checked());
  EXPECT_EQ(d->PH->GetText(), "Erste Zeile\r\n[MONTAGE]");
  EXPECT_EQ(d->PH2->GetText(), DefaultPH2Template());
  // "Keine Gruppe", then the groups in list order; each list on its slot.
  for (int i = 0; i < 6; ++i) {
    TDCComboBox* list = d->GroupList(i);
    ASSERT_EQ(list->Items()->Count(), 10) << i;
    EXPECT_EQ(list->Items()->Strings(0), "Keine Gruppe");
    EXPECT_EQ(list->Items()->Strings(1), "Floatglas");
    EXPECT_EQ(list->Items()->Strings(9), "Zubehör");
  }
  EXPECT_EQ(d->dcc_a_glas->ItemText(d->dcc_a_glas->ItemIndex()), "Floatglas");
  EXPECT_EQ(d->dca_kante->ItemText(d->dca_kante->ItemIndex()), "Verbundglas");
  EXPECT_EQ(d->dcc_a_work->ItemText(d->dcc_a_work->ItemIndex()), "Montage");
  for (int n = FirstDefaultArticle; n <= LastDefaultArticle; ++n) {
    EXPECT_FALSE(LocalSetup->DefaultArticle(n).BZK.empty()) << n;
    EXPECT_EQ(d->DefaultArticleEdit(n)->GetText(), LocalSetup->DefaultArticle(n).BZK) << n;
  }
  // The demo's one further cost is a row, not a header.
  using Rows = std::vector<std::pair<AnsiString, AnsiString>>;
  EXPECT_EQ(CostRows(), (Rows{{"Energiekostenzuschuß", "0,32"}}));
}

TEST_F(SetupGlassCalc, TakingOverWritesTheFileAndTheMainDialogKeepsIt) {
  SetupDialog* d = Open();
  d->dcc_zs_caption->SetText("Spiegel");
  d->us_glasaszstext->SetChecked(true);
  d->us_longtext->SetChecked(true);
  d->dcc_a_glas->SetItemIndex(0);
  d->dca_kante->SetItemIndex(3);
  // Line breaks of the rich edits reach the file as "@@", blanks around the text go.
  d->PH->SetText("  [MONTAGE]\r\nzweite Zeile\r\n\r\n");
  d->PH2->SetText("Fläche: [F_FLÄCHE]\r\n[F_BREIT]");
  SetCostRows({{"Energiekostenzuschuß", "0,32"}, {"Zoll \"EU\"", "1,5"}, {"", "3"}, {"Maut", "0"}});
  d->fcaClick(d->fca);
  EXPECT_TRUE(d->failures.empty());
  EXPECT_EQ(d->ModalResult(), mrOk);

  const AnsiString bytes = ReadFileBytes(SettingsFile());
  const std::pair<const char*, const char*> stored[] = {
      {"dcc_zs_caption", "Spiegel"},
      {"us_glasaszstext", "1"},
      {"us_longtext", "1"},
      {"dcc_a_glas", "0"},
      {"dca_kante", "3"},
      {"PH", "[MONTAGE]@@zweite Zeile"},
      {"PH2", "Fläche: [F_FLÄCHE]@@[F_BREIT]"},
      {"FEE", "\"Energiekostenzuschuß\",\"0,32\"%c%n\"Zoll \"\"EU\"\"\",\"1,5\"%c%n"},
  };
  for (const auto& [key, value] : stored) EXPECT_EQ(StoredLine(bytes, key), value) << key;

  // The main dialog's save and re-read after the dialog keep what was taken over.
  main_->SaveOptions();
  main_->LoadOptions();
  EXPECT_EQ(LocalSetup->dca_kante, 3);
  EXPECT_EQ(LocalSetup->PH, "[MONTAGE]\r\nzweite Zeile");
  // A second look shows the same, the quote included.
  setup_.reset();
  d = Open();
  using Rows = std::vector<std::pair<AnsiString, AnsiString>>;
  EXPECT_EQ(CostRows(), (Rows{{"Energiekostenzuschuß", "0,32"}, {"Zoll \"EU\"", "1,5"}}));
  EXPECT_EQ(d->PH2->GetText(), "Fläche: [F_FLÄCHE]\r\n[F_BREIT]");
}

TEST_F(SetupGlassCalc, FurtherCostsStartWithTwoRowsAndAnEmptiedTableStaysEmpty) {
  StoreValue("DEFAULT", "FEE", "");
  SetupDialog* d = Open();
  using Rows = std::vector<std::pair<AnsiString, AnsiString>>;
  // The factors in the current number format (euro: decimal comma).
  EXPECT_EQ(CostRows(), (Rows{{"Energiekostenzuschuß", "0,32"}, {"Maut", "0,04"}}));
  d->fcaClick(d->fca);
  EXPECT_EQ(StoredLine(ReadFileBytes(SettingsFile()), "FEE"),
            "\"Energiekostenzuschuß\",\"0,32\"%c%n\"Maut\",\"0,04\"%c%n");

  setup_.reset();
  d = Open();
  SetCostRows({});
  d->fcaClick(d->fca);
  EXPECT_EQ(StoredLine(ReadFileBytes(SettingsFile()), "FEE"), "%c%n");
  setup_.reset();
  Open();
  EXPECT_EQ(CostRows(), (Rows{{"", ""}}));
}

TEST_F(SetupGlassCalc, AFurtherCostTypedIntoANewRowIsStored) {
  SetupDialog* d = Open();
  d->PageControl2->SetActivePage(d->TabCosts);
  Pump();
  DataGrid::TDataGrid* g = d->DG;
  const int text = g->ColumnIndexByFieldName("Text"), factor = g->ColumnIndexByFieldName("Factor");
  const TRect cell = g->CellRect(text, 1);
  vcltest::MouseClickAt(
      g->ClientToScreen(TPoint{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2}));
  Pump();
  // Down on the last row appends one; the text, then the factor.
  for (WORD key : {WORD(VK_DOWN), WORD('M'), WORD('A'), WORD('U'), WORD('T'), WORD(VK_RETURN), WORD('0'),
                   WORD(VK_OEM_COMMA), WORD('0'), WORD('4'), WORD(VK_RETURN)})
    vcltest::SendKey(key);
  Pump();
  EXPECT_EQ(g->Cells(text, 2), "maut");
  EXPECT_EQ(g->Cells(factor, 2), "0,04");
  d->fcaClick(d->fca);
  EXPECT_EQ(StoredLine(ReadFileBytes(SettingsFile()), "FEE"),
            "\"Energiekostenzuschuß\",\"0,32\"%c%n\"maut\",\"0,04\"%c%n");
}

TEST_F(SetupGlassCalc, AGroupSlotBeyondTheListShowsAndStoresNoGroup) {
  StoreValue("C", "dcc_a_sonst", "42");
  SetupDialog* d = Open();
  EXPECT_EQ(d->dcc_a_sonst->ItemIndex(), 0);
  EXPECT_EQ(d->dcc_a_sonst->GetText(), "Keine Gruppe");
  d->fcaClick(d->fca);
  EXPECT_EQ(StoredLine(ReadFileBytes(SettingsFile()), "dcc_a_sonst"), "0");
}

TEST_F(SetupGlassCalc, OnlySubtotalsDisablesTheDetailOptions) {
  SetupDialog* d = Open();
  d->PageControl2->SetActivePage(d->TabGeneral);
  Pump();
  ASSERT_FALSE(d->us_zs->Checked());
  for (bool only : {true, false, true}) {
    // As the user clicks it.
    vcltest::MouseClickAt(OnScreen(d->us_zs, TPoint{6, d->us_zs->Height() / 2}));
    Pump();
    ASSERT_EQ(d->us_zs->Checked(), only);
    EXPECT_EQ(d->us_zsnot->Enabled(), !only);
    EXPECT_EQ(d->us_longtext->Enabled(), !only);
    EXPECT_TRUE(d->us_glasaszstext->Enabled());
  }
  // The file's value when the dialog opens.
  d->fcaClick(d->fca);
  setup_.reset();
  d = Open();
  EXPECT_TRUE(d->us_zs->Checked());
  EXPECT_FALSE(d->us_zsnot->Enabled());
  EXPECT_FALSE(d->us_longtext->Enabled());
}

TEST_F(SetupGlassCalc, TakingOverRefusesWhatCannotBeSavedAndStaysOpen) {
  const AnsiString before = ReadFileBytes(SettingsFile());
  {
    // Unreadable when the dialog reads it: the settings are not loaded.
    ExclusiveHolder holder(SettingsFile());
    ASSERT_TRUE(holder.Valid());
    Open();
  }
  setup_->dcc_zs_caption->SetText("Spiegel");
  setup_->fcaClick(setup_->fca);
  ASSERT_EQ(setup_->failures.size(), 1u);
  EXPECT_NE(setup_->failures[0].find("nicht gelesen"), AnsiString::npos) << setup_->failures[0];
  EXPECT_EQ(setup_->ModalResult(), mrNone);
  EXPECT_TRUE(setup_->Visible());
  EXPECT_EQ(setup_->dcc_zs_caption->GetText(), "Spiegel");
  EXPECT_EQ(ReadFileBytes(SettingsFile()), before);

  // Read, but held while saving: the reason shown, the input and the settings kept as they were.
  setup_.reset();
  SetupDialog* d = Open();
  const AnsiString caption = LocalSetup->dcc_zs_caption;
  d->dcc_zs_caption->SetText("Spiegel");
  {
    ExclusiveHolder holder(SettingsFile());
    ASSERT_TRUE(holder.Valid());
    d->fcaClick(d->fca);
  }
  ASSERT_EQ(d->failures.size(), 1u);
  EXPECT_NE(d->failures[0].find("nicht gespeichert"), AnsiString::npos) << d->failures[0];
  EXPECT_EQ(d->ModalResult(), mrNone);
  EXPECT_EQ(d->dcc_zs_caption->GetText(), "Spiegel");
  EXPECT_EQ(LocalSetup->dcc_zs_caption, caption);
  EXPECT_EQ(ReadFileBytes(SettingsFile()), before);
  // Once free, the same click saves.
  d->fcaClick(d->fca);
  EXPECT_EQ(d->ModalResult(), mrOk);
  EXPECT_EQ(StoredLine(ReadFileBytes(SettingsFile()), "dcc_zs_caption"), "Spiegel");
}

TEST_F(SetupGlassCalc, RemovingADefaultArticleEmptiesItForTheNextPage) {
  SetupDialog* d = Open();
  d->PageControl2->SetActivePage(d->TabArticles);
  Pump();
  ASSERT_FALSE(LocalSetup->DefaultArticle(7).ARTN.empty());
  vcltest::MouseClickAt(Centre(d->RemoveButton(7)));
  Pump();
  const TDefaultArticle& a = LocalSetup->DefaultArticle(7);
  for (const AnsiString* field : {&a.ARTN, &a.MEM, &a.EINH, &a.BZK, &a.ID, &a.VKEU}) EXPECT_EQ(*field, "");
  EXPECT_EQ(d->s7->GetText(), "");
  EXPECT_FALSE(LocalSetup->DefaultArticle(8).ARTN.empty());
  // Typing into an edit names the article.
  d->s9->SetText("Halter rund");
  EXPECT_EQ(LocalSetup->DefaultArticle(9).BZK, "Halter rund");

  // Closed without "&Übernehmen": the main dialog's save keeps the articles all the same.
  setup_.reset();
  main_->SaveOptions();
  main_->LoadOptions();
  EXPECT_EQ(LocalSetup->DefaultArticle(7).ARTN, "");
  EXPECT_EQ(LocalSetup->DefaultArticle(9).BZK, "Halter rund");
  TFCaclFrm* page = main_->AddPage();
  ASSERT_NE(page, nullptr);
  for (int col : {1, 7, 11, 12, 13, 14, 15}) EXPECT_EQ(page->ADVC->Cells(col, 7), "") << col;
  EXPECT_EQ(page->ADVC->Cells(14, 9), "Halter rund");
}

TEST_F(SetupGlassCalc, OptionCaptionsShowWhole) {
  SetupDialog* d = Open();
  d->PageControl2->SetActivePage(d->TabGeneral);
  Pump();
  for (TsCheckBox* box : {d->us_zs, d->us_zsnot, d->us_longtext, d->us_glasaszstext}) {
    SCOPED_TRACE(box->Caption());
    TBitmap measure(10, 10);
    measure.Canvas()->Font()->Assign(*box->Font());
    // The caption's room: right of the box, 21 pixels in all.
    TRect text = Rect(0, 0, box->Width() - 21, 1000);
    measure.Canvas()->DrawText(
        box->Caption(), text, DT_EXPANDTABS | DT_CALCRECT | (box->WordWrap() ? DT_WORDBREAK : DT_SINGLELINE));
    EXPECT_LE(RectWidth(text), box->Width() - 21);
    EXPECT_LE(RectHeight(text), box->Height());
    EXPECT_LE(box->Left() + box->Width(), box->Parent()->ClientWidth());
  }
}

TEST_F(SetupGlassCalc, ADefaultArticleIsPickedInTheFinder) {
  SetupDialog* d = Open();
  d->PageControl2->SetActivePage(d->TabArticles);
  Pump();
  const TDefaultArticle before = LocalSetup->DefaultArticle(8);
  // Article 9 of the demo is the holder "HA-1".
  const TDefaultArticle holder = LocalSetup->DefaultArticle(9);
  ASSERT_EQ(holder.ARTN, "HA-1");
  RECT button;
  GetWindowRect(d->s8->Handle(), &button);
  const TPoint ellipsis{button.right - 10, (button.top + button.bottom) / 2};
  // Closed without taking first: nothing changes. Then the holder taken with the finder's button.
  for (bool take : {false, true}) {
    SCOPED_TRACE(take ? "taken" : "closed");
    WhenShown<TFArtFinder> act([&](TFArtFinder* f) {
      // On the default's own article, at the edit's corner.
      EXPECT_EQ(f->Table()->FieldByName("ID")->AsString(), before.ID);
      const TPoint corner = d->s8->Parent()->ClientToScreen(TPoint{d->s8->Left(), d->s8->Top()});
      EXPECT_EQ(f->Top(), corner.y);
      ASSERT_TRUE(f->Table()->Locate("ARTN", "HA-1"));
      Pump();
      vcltest::MouseClickAt(Centre(take ? f->flOk : f->fclose));
      Pump();
    });
    vcltest::MouseClickAt(ellipsis);
    Pump();
    ASSERT_TRUE(act.Seen());
    const TDefaultArticle& a = LocalSetup->DefaultArticle(8);
    const TDefaultArticle& expected = take ? holder : before;
    EXPECT_EQ(a.ARTN, expected.ARTN);
    EXPECT_EQ(a.MEM, expected.MEM);
    EXPECT_EQ(a.EINH, expected.EINH);
    EXPECT_EQ(a.BZK, expected.BZK);
    EXPECT_EQ(a.ID, expected.ID);
    EXPECT_EQ(a.VKEU, expected.VKEU);
    EXPECT_EQ(d->s8->GetText(), expected.BZK);
  }
  // Without "&Übernehmen" the main dialog's save keeps the article.
  setup_.reset();
  main_->SaveOptions();
  main_->LoadOptions();
  EXPECT_EQ(LocalSetup->DefaultArticle(8).ARTN, "HA-1");
  EXPECT_EQ(LocalSetup->DefaultArticle(8).ID, holder.ID);
}

// ---- Placeholders ---------------------------------------------------------------------------

TEST_F(SetupGlassCalc, APlaceholderDroppedReplacesTheSelection) {
  SetupDialog* d = Open();
  d->PH->SetText("Langtext ALT Ende");
  d->PH->SetSelStart(9);
  d->PH->SetSelLength(3);
  ASSERT_TRUE(d->KMSHEADER->Locate("Caption", "[MONTAGE]", {}));
  AnsiString text;
  d->I_DBGrid2GetDragText(text);
  EXPECT_EQ(text, "[MONTAGE]");
  bool accept = true;
  TControl* control = d->PH;
  AnsiString data = "PH";
  d->I_DBGrid2DragDropData(accept, control, data, TPoint{0, 0});
  EXPECT_EQ(d->PH->GetText(), "Langtext [MONTAGE] Ende");
  // Data meant for another control leaves the text alone.
  data = "PH2";
  d->I_DBGrid2DragDropData(accept, control, data, TPoint{0, 0});
  EXPECT_EQ(d->PH->GetText(), "Langtext [MONTAGE] Ende");
}

// Drags the placeholder of row Row of Grid with the real mouse to Screen and lets it go.
void DragPlaceholder(IDBGrids::TI_DBGrid* Grid, int Row, TPoint Screen) {
  const TRect cell = Grid->CellRect(0, Row + 1);
  const TPoint from = Grid->ClientToScreen(TPoint{cell.left + 20, (cell.top + cell.bottom) / 2});
  vcltest::MouseMoveTo(from);
  Pump();
  vcltest::MouseButton(true);
  Pump();
  for (int step = 1; step <= 4; ++step) {
    vcltest::MouseMoveTo(
        TPoint{from.x + (Screen.x - from.x) * step / 4, from.y + (Screen.y - from.y) * step / 4});
    Pump();
  }
  vcltest::MouseButton(false);
  Pump();
}

TEST_F(SetupGlassCalc, APlaceholderDraggedWithTheMouseLandsWhereItIsDropped) {
  struct Case {
    bool Summary;  // the summary's list and edit, else the long text's
    int Row;       // of the placeholder in its list
    const char* Expected;
  };
  const Case cases[] = {
      {false, 9, "Anfang[MONTAGE]\r\nEnde"},
      {true, 2, "Anfang[F_FLÄCHE]\r\nEnde"},
  };
  SetupDialog* d = Open();
  for (const Case& c : cases) {
    d->PageControl2->SetActivePage(c.Summary ? d->TabGeneral : d->TabTexts);
    Pump();
    TRichEdit* target = c.Summary ? d->PH2 : d->PH;
    IDBGrids::TI_DBGrid* list = c.Summary ? d->I_DBGrid1 : d->I_DBGrid2;
    target->SetText("Anfang\r\nEnde");
    // Let go right of the first line's end: the caret followed the mouse there.
    DragPlaceholder(list, c.Row, OnScreen(target, TPoint{target->ClientWidth() - 30, 8}));
    EXPECT_EQ(target->GetText(), c.Expected);
    EXPECT_TRUE(target->Focused());
    // Let go beside the edit: nothing changes.
    DragPlaceholder(list, 0, OnScreen(list, TPoint{list->Width() / 2, -12}));
    EXPECT_EQ(target->GetText(), c.Expected);
  }
}

// ---- The main dialog's link -----------------------------------------------------------------


TEST_F(SetupGlassCalc, TheLinkOpensTheDialogAndTakingOverIsSavedAndReadBack) {
  ASSERT_TRUE(main_->HTMLabel2->Enabled());
  WhenSettingsShow act([](TSetupGlassCalc* d) {
    // Above the main dialog, which stays on top of the host.
    EXPECT_EQ(GetWindow(d->Handle(), GW_OWNER),
              d->Owner() ? static_cast<TWinControl*>(d->Owner())->Handle() : nullptr);
    d->PageControl2->SetActivePage(d->TabGeneral);
    Pump();
    vcltest::MouseClickAt(OnScreen(d->us_glasaszstext, TPoint{6, d->us_glasaszstext->Height() / 2}));
    Pump();
    d->PageControl2->SetActivePage(d->TabGroups);
    d->dca_kante->SetItemIndex(2);
    vcltest::MouseClickAt(Centre(d->fca));
    Pump();
  });
  vcltest::MouseClickAt(OnScreen(main_->HTMLabel2, TPoint{20, main_->HTMLabel2->Height() / 2}));
  Pump();
  ASSERT_TRUE(act.Seen());
  const AnsiString bytes = ReadFileBytes(SettingsFile());
  EXPECT_EQ(StoredLine(bytes, "us_glasaszstext"), "1");
  EXPECT_EQ(StoredLine(bytes, "dca_kante"), "2");
  EXPECT_TRUE(LocalSetup->Loaded);
  EXPECT_TRUE(LocalSetup->us_glasaszstext);
  EXPECT_EQ(LocalSetup->dca_kante, 2);
}

TEST_F(SetupGlassCalc, ClosingWithoutTakingOverLeavesTheFile) {
  // The main dialog saves its own options after the dialog; the file as that save leaves it.
  main_->SaveOptions();
  const AnsiString before = ReadFileBytes(SettingsFile());
  WhenSettingsShow act([](TSetupGlassCalc* d) {
    d->PageControl2->SetActivePage(d->TabGeneral);
    Pump();
    vcltest::MouseClickAt(OnScreen(d->us_glasaszstext, TPoint{6, d->us_glasaszstext->Height() / 2}));
    Pump();
    EXPECT_TRUE(d->us_glasaszstext->Checked());
    // Alt+F4, the window's close.
    INPUT keys[4] = {};
    const WORD order[4][2] = {{VK_MENU, 0}, {VK_F4, 0}, {VK_F4, KEYEVENTF_KEYUP}, {VK_MENU, KEYEVENTF_KEYUP}};
    for (int i = 0; i < 4; ++i) {
      keys[i].type = INPUT_KEYBOARD;
      keys[i].ki.wVk = order[i][0];
      keys[i].ki.dwFlags = order[i][1];
    }
    SendInput(4, keys, sizeof(INPUT));
    Pump();
  });
  vcltest::MouseClickAt(OnScreen(main_->HTMLabel2, TPoint{20, main_->HTMLabel2->Height() / 2}));
  Pump();
  ASSERT_TRUE(act.Seen());
  EXPECT_FALSE(LocalSetup->us_glasaszstext);
  EXPECT_EQ(ReadFileBytes(SettingsFile()), before);
}

// ---- The look -------------------------------------------------------------------------------

TEST_F(SetupGlassCalc, EachTabLooksAsKept) {
  SetupDialog* d = Open();
  const std::pair<TTabSheet*, const char*> tabs[] = {
      {d->TabTexts, "glasscalc/setup_texts.bmp"},       {d->TabGroups, "glasscalc/setup_groups.bmp"},
      {d->TabArticles, "glasscalc/setup_articles.bmp"}, {d->TabGeneral, "glasscalc/setup_general.bmp"},
      {d->TabCosts, "glasscalc/setup_costs.bmp"},
  };
  for (const auto& [tab, name] : tabs) {
    d->PageControl2->SetActivePage(tab);
    d->Update();
    Pump();
    EXPECT_TRUE(vcltest::MatchesReference(*vcltest::ScreenShot(d), name)) << name;
  }
}

}  // namespace
