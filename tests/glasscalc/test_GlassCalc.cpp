// The main dialog on a real demo database and a real shared order map: the start-up (the
// connection, the settings, the number mode, the placement beside the host, the gross
// document, the calculation file), the pages (adding up to the limit, deleting, walking),
// the options and keys as real window messages, and the take-over into the preview grid with
// its write-back and its failure.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "core/UQXCurrencySetup.h"
#include "glasscalc/UGlassCalc.h"
#include "glasscalc/ULocalSetup.h"
#include "grids/DataGrid.h"
#include "look/zq.h"
#include "platform/vcl/VclTestSupport.h"
#include "platform/vcl/test_PrintersSupport.h"
#include "platform/win/Files.h"
#include "tests/glasscalc/DemoDatabaseCopies.h"
#include "tests/glasscalc/test_CalcSupport.h"
#include "tools/demodata/DemoData.h"
#include "tools/glashost/UHostSimulator.h"

namespace {

using calctest::Mode;
using calctest::ScopedMode;
using vcltest::Pump;

std::wstring Wide(const AnsiString& s) {
  const WideString w = AnsiToWide(s);
  return std::wstring(w.begin(), w.end());
}

AnsiString ReadFileBytes(const AnsiString& path) {
  TMemoryStream m;
  if (!FileExists(path)) return AnsiString();
  m.LoadFromFile(path);
  return AnsiString(static_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
}

// The preview grid in memory: the position rows the take-over writes, with the update
// state counted and its rows saved and loaded in a form of its own (the host's rows are put
// in by the tests, the document brings none).
class MemoryOrderGrid : public calctest::RowGrid, public IPositionGrid {
 public:
  int ColumnCount() const override { return RowGrid::ColumnCount(); }
  AnsiString ColumnFieldName(int C) const override { return RowGrid::ColumnFieldName(C); }
  void SetColumnTitleFontColor(int, Integer) override {}
  void SetColumnDisplayMask(int, const AnsiString&) override {}
  void SetColumnNumericDigits(int, int) override {}
  void SetColumnEditMask(int C, const AnsiString& M) override { RowGrid::SetColumnEditMask(C, M); }
  void BeginUpdate() override { ++updating; }
  void EndUpdate(bool) override { --updating; }
  void SetUseSecondLine(bool V) override { secondLine = V; }
  bool SaveToStream(TStream* S, int, int) override {
    const AnsiString text = Text();
    S->WriteBuffer(text.data(), static_cast<Integer>(text.size()));
    return true;
  }
  bool LoadFromStream(TStream* S, const AnsiString&, const AnsiString&) override {
    AnsiString bytes(static_cast<size_t>(S->Size() - S->Position()), '\0');
    if (!bytes.empty()) S->ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    std::istringstream in(bytes);
    rows.clear();
    std::string line;
    while (std::getline(in, line)) {
      Row r;
      std::istringstream fields(line);
      std::string item;
      std::getline(fields, r.state, '\t');
      std::getline(fields, r.longText, '\t');
      while (std::getline(fields, item, '\t')) {
        const size_t eq = item.find('=');
        r.fields[item.substr(0, eq)] = item.substr(eq + 1);
      }
      rows.push_back(r);
    }
    return true;
  }
  // One line a row: state, long text, then field=value in name order.
  AnsiString Text() const {
    AnsiString text;
    for (const Row& r : rows) {
      text += r.state + "\t" + r.longText;
      for (const auto& [name, value] : r.fields) text += "\t" + name + "=" + value;
      text += "\n";
    }
    return text;
  }
  int updating = 0;
  bool secondLine = false;
};

// The dialog with what reaches the user written down instead of shown.
class TestDialog : public TFGlassCalc {
 public:
  using TFGlassCalc::TFGlassCalc;
  void FormCreate(TObject* Sender) override {
    TFGlassCalc::FormCreate(Sender);
    DataGridView->DataGridOrder = &grid;
  }
  void ShowFailure(const AnsiString& Text) override { failures.push_back(Text); }
  void PostClose() override { ++closeRequests; }
  bool AskCancel() override {
    ++questions;
    return answer;
  }
  void CloseDialog() override {
    ++closes;
    if (AtClose) AtClose();
  }
  std::function<void()> AtClose;
  MemoryOrderGrid grid;
  std::vector<AnsiString> failures;
  int closeRequests = 0, questions = 0, closes = 0;
  bool answer = true;
};

class GlassCalc : public testing::Test {
 protected:
  GlassCalc() : mode_(Mode::Euro) {}

  static void SetUpTestSuite() { demo_ = std::make_unique<TDemoDatabaseCopies>("glas-dialog-"); }
  static void TearDownTestSuite() { demo_.reset(); }

  void SetUp() override {
    folder_ = demo_->NewCase();
    path_ = folder_.string() + "\\";
    document_ = DemoDocument(path_);
    // The rows of the host are put into the grid by the tests.
    std::erase_if(document_.Rows, [](const THostMapRow& r) { return r.Ident == "DATA"; });
  }
  void TearDown() override { dialogs_.clear(); }

  // A new dialog made as the program makes it.
  TestDialog* NewDialog() {
    dialogs_.emplace_back(NewForm<TestDialog>(nullptr));
    return dialogs_.back().get();
  }
  // A dialog that has received the document.
  TestDialog* Started() {
    TestDialog* d = NewDialog();
    areas_.push_back(std::make_unique<THostArea>(document_));
    d->HostDataList->SetText(areas_.back()->Name());
    d->ProcessHostData(2);
    return d;
  }
  // A dialog as the program has it: shown first, then the document arrives; in front at the
  // top left of the screen.
  TestDialog* ShownThenStarted() {
    TestDialog* d = NewDialog();
    d->SetBounds(0, 0, d->Width(), d->Height());
    d->Show();
    Pump();
    areas_.push_back(std::make_unique<THostArea>(document_));
    d->HostDataList->SetText(areas_.back()->Name());
    d->ProcessHostData(2);
    Pump();
    return d;
  }
  // The middle of a cell of a page's sheet on the screen.
  static TPoint CellOnScreen(TFCaclFrm* Page, int Col, int Row) {
    const TRect r = Page->ADVC->CellRect(Col, Row);
    return Page->ADVC->ClientToScreen(TPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  // The rectangle of one column's part of a cell (a block's cells each have their own).
  static TRect TCustomGridCell(TFCaclFrm* Page, int Col, int Row) {
    return Page->ADVC->TCustomGrid::CellRect(Col, Row);  // column 0 to 10 are shown ones
  }
  static TPoint ControlOnScreen(TControl* C) {
    return C->ClientToScreen(TPoint{C->Width() / 2, C->Height() / 2});
  }
  static void Type(const char* Keys) {
    // Digits and letters by their key codes (a letter's is its capital).
    for (const char* k = Keys; *k; ++k)
      vcltest::SendKey(*k == ',' ? VK_OEM_COMMA
                                 : static_cast<WORD>(std::toupper(static_cast<unsigned char>(*k))));
  }
  // A document without a calculation file of its own.
  void WithoutCalcFile() {
    document_.Set("CPID", "0");
    std::erase_if(document_.Rows, [](const THostMapRow& r) { return r.Ident == "AddInfoLines"; });
  }
  void SetNumberModeRecord(const char* Text) {
    TAdsConnection c(nullptr);
    c.SetConnectPath(path_);
    c.Connect();
    TAdsTable t(nullptr);
    t.SetAdsConnection(&c);
    t.SetTableName("Setup");
    t.Open();
    t.SetIndexName("IDENT");
    ASSERT_TRUE(t.FindKey({"12"}));
    if (Text) {
      t.Edit();
      t.FieldByName("StringItem")->SetAsString(Text);
      t.Post();
    } else {
      t.Delete();
    }
  }
  AnsiString CalcFile() const { return path_ + "GLASERCALCMODULEFILES\\4711.CALC"; }
  AnsiString SettingsFile() const { return path_ + "Glass.Setup\\Zepta1.INI"; }
  static std::vector<AnsiString> TabCaptions(TFGlassCalc* d) {
    std::vector<AnsiString> captions;
    for (int i = 0; i < d->PGC->PageCount(); ++i) captions.push_back(d->PGC->Pages(i)->Caption());
    return captions;
  }

  ScopedMode mode_;
  std::filesystem::path folder_;
  AnsiString path_;
  THostDocument document_;
  std::vector<std::unique_ptr<THostArea>> areas_;
  std::vector<std::unique_ptr<TestDialog>> dialogs_;
  static inline std::unique_ptr<TDemoDatabaseCopies> demo_;
};

TEST_F(GlassCalc, StartUpBringsThePagesOfTheDocumentsFile) {
  TestDialog* d = NewDialog();
  EXPECT_EQ(d->Caption(), "Glaser-Kalkulation");
  EXPECT_EQ(d->PGC->PageCount(), 0);
  areas_.push_back(std::make_unique<THostArea>(document_));
  d->HostDataList->SetText(areas_.back()->Name());
  d->ProcessHostData(2);

  EXPECT_TRUE(d->failures.empty()) << d->failures.front();
  EXPECT_EQ(d->Caption(), "Zuvize-Zude:  Glaserei Muster GmbH");
  EXPECT_EQ(TabCaptions(d), (std::vector<AnsiString>{"Seite: 1", "Seite: 2"}));
  EXPECT_EQ(d->ActivePage(), d->PageForm(0));
  // Each page is a window inside its tab.
  for (int i = 0; i < 2; ++i) {
    TFCaclFrm* page = d->PageForm(i);
    EXPECT_EQ(page->Parent(), d->PGC->Pages(i));
    EXPECT_EQ(GetParent(page->Handle()), d->PGC->Pages(i)->Handle());
    EXPECT_FALSE(page->IsPopupWindow());
  }
  EXPECT_TRUE(d->Panel1->Enabled());
  EXPECT_FALSE(d->Ppogress->Visible());
  EXPECT_TRUE(d->fca->Enabled());
  // The demo database keeps its documents in euro: decimal comma.
  EXPECT_FALSE(SwissMode);
  TAdvGridModel& first = *d->PageForm(0)->Sheet;
  EXPECT_EQ(first.Cells(1, 0), "Floatglas klar 4 mm");
  EXPECT_EQ(first.Cells(10, 1), "44,00");
  EXPECT_EQ(first.Cells(10, 2), "18,00");
  TAdvGridModel& second = *d->PageForm(1)->Sheet;
  EXPECT_EQ(second.Cells(1, 0), "ESG klar 4 mm");
  EXPECT_EQ(second.Cells(9, second.RowCount() - 2), "19,00");
  // The options from the settings file; the price groups from the database.
  EXPECT_EQ(d->sc_fullreplace->Checked(), LocalSetup->sc_fullreplace);
  EXPECT_TRUE(LocalSetup->Loaded);
  EXPECT_EQ(LocalSetup->PartsGroup->Count(), 9);
  EXPECT_TRUE(d->Table_ART->Active());

  // A second host data message changes the context, not the pages.
  d->PageForm(1)->Sheet->SetCells(1, 0, "von Hand");
  d->ProcessHostData(2);
  EXPECT_EQ(d->PGC->PageCount(), 2);
  EXPECT_EQ(d->PageForm(1)->Sheet->Cells(1, 0), "von Hand");
}

TEST_F(GlassCalc, NumberModeFromTheSettingsRecord) {
  struct Case {
    const char* record;  // nullptr: no record 12
    bool swiss;
    bool exempt;
    Integer decimals;
    char decimal;
    const char* currency;
  } cases[] = {
      {"1", false, false, 0, ',', " \x80"},
      {"012", true, true, 2, '.', " CHF"},
      {nullptr, true, false, 0, '.', " CHF"},
      // An unknown mode digit keeps the separators and the currency texts of the mode before.
      {"7", false, false, 0, ',', " \x80"},
  };
  TestDialog* d = Started();
  ASSERT_TRUE(d->failures.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record ? c.record : "none");
    // From euro mode with another decimals mode, so that every case changes something.
    SwissMode = false;
    DecimalsMode = 4;
    DecimalSeparator = ',';
    ThousandSeparator = '.';
    CurrencyString = CurrencySign();
    SetNumberModeRecord(c.record);
    d->AdsTableSettings->Refresh();
    d->ApplyCountrySettings();
    EXPECT_EQ(SwissMode, c.swiss);
    EXPECT_EQ(CurrencySetup.SingleAmountsExempt, c.exempt);
    EXPECT_EQ(DecimalsMode, c.decimals);
    EXPECT_EQ(DecimalSeparator, c.decimal);
    EXPECT_EQ(CurrencyString, c.currency);
    EXPECT_EQ(SecondCurrencyText, c.currency);
    if (!c.record) break;  // the record is gone for the cases after
  }
}

TEST_F(GlassCalc, NumberModeThatIsAlreadySetChangesNothing) {
  SwissMode = true;
  CurrencySetup.SingleAmountsExempt = true;
  DecimalsMode = 1;
  CurrencyString = "Fr.";
  ApplyCountryText("011");
  // Nothing was touched, not even the currency text without its blank.
  EXPECT_EQ(CurrencyString, "Fr.");
  ApplyCountryText("012");
  EXPECT_EQ(DecimalsMode, 2);
  EXPECT_EQ(CurrencyString, " CHF");
}

TEST_F(GlassCalc, PlacedBesideTheHostWindow) {
  struct Case {
    const char* value;  // nullptr: no row
    bool moved;
  } cases[] = {
      {"100,50,800,600", true},
      {"100,50,800,600,9", true},  // the fourth part takes the rest, which reads as
                                   // 0
      {"100,50,,600", false},
      {"100,50,800", false},
      {nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "none");
    std::erase_if(document_.Rows, [](const THostMapRow& r) { return r.Ident == "RIVIVUZAZUREV"; });
    if (c.value) document_.Set("RIVIVUZAZUREV", c.value);
    TestDialog* d = NewDialog();
    d->SetBounds(33, 44, d->Width(), d->Height());
    areas_.push_back(std::make_unique<THostArea>(document_));
    d->HostDataList->SetText(areas_.back()->Name());
    d->ProcessHostData(2);
    ASSERT_TRUE(d->failures.empty());
    if (c.moved) {
      EXPECT_EQ(d->Left(), 100 + 800 - d->Width() - 20);
      EXPECT_EQ(d->Top(), 70);
    } else {
      EXPECT_EQ(d->Left(), 33);
      EXPECT_EQ(d->Top(), 44);
    }
  }
}

TEST_F(GlassCalc, GrossDocumentIsRefused) {
  document_.Set("Netto", "0");
  const AnsiString before = ReadFileBytes(CalcFile());
  TestDialog* d = Started();
  EXPECT_EQ(d->failures, std::vector<AnsiString>{"<B>Auftrag muss in Netto vorliegen!"});
  EXPECT_EQ(d->closeRequests, 1);
  EXPECT_EQ(d->PGC->PageCount(), 0);
  EXPECT_EQ(d->Caption(), "Glaser-Kalkulation");
  EXPECT_EQ(ReadFileBytes(CalcFile()), before);
  EXPECT_FALSE(areas_.back()->Result().HasAction);
}

TEST_F(GlassCalc, DatabaseThatIsNotThereClosesWithTheReason) {
  const AnsiString missing = path_ + "fehlt\\";
  for (const AnsiString& connectPath : {missing, AnsiString("relativ\\ordner"), AnsiString()}) {
    SCOPED_TRACE(connectPath);
    document_.Set("ConnectPath", connectPath);
    TestDialog* d = Started();
    ASSERT_EQ(d->failures.size(), 1u);
    EXPECT_EQ(d->failures[0].rfind("<B>M\xF6glicher Fehler:</B><BR>", 0), 0u) << d->failures[0];
    EXPECT_EQ(d->closeRequests, 1);
    EXPECT_EQ(d->PGC->PageCount(), 0);
    EXPECT_FALSE(d->AdsConnectionMain->IsConnected());
  }
  // Nothing was made where the database was looked for.
  EXPECT_EQ(GetFileAttributesW(Wide(missing).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(GlassCalc, NewPagesGetTheTaxRateAndTheDefaultArticles) {
  struct Case {
    const char* record;
    const char* high;
    const char* low;
    const char* tax;
  } cases[] = {
      {"100", "19", "7", "19,00"},
      {"000", "19", "7", "19.00"},
      {"100", "7", "7", "07,00"},
      {"000", "7", "16", "16.00"},
  };
  WithoutCalcFile();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.record) + " " + c.high + "/" + c.low);
    SetNumberModeRecord(c.record);
    document_.Set("CPSTEUERHIGH", c.high);
    document_.Set("CPSTEUERLOW", c.low);
    TestDialog* d = Started();
    ASSERT_EQ(d->PGC->PageCount(), 1);
    TAdvGridModel& g = *d->PageForm(0)->Sheet;
    EXPECT_EQ(g.Cells(9, g.RowCount() - 2), c.tax);
    d->AddPage();
    TAdvGridModel& added = *d->PageForm(1)->Sheet;
    EXPECT_EQ(added.Cells(9, added.RowCount() - 2), c.tax);
  }
  // The demo's default articles: the polished edge all round in row 2, the assembly in
  // row 10.
  TestDialog* d = dialogs_.back().get();
  TAdvGridModel& g = *d->PageForm(0)->Sheet;
  EXPECT_EQ(g.Cells(11, 2), "KA-P6");
  EXPECT_EQ(g.Cells(1, 2), "Kante poliert 6 mm");
  EXPECT_EQ(g.Cells(14, 2), "Kante poliert 6 mm");
  EXPECT_EQ(g.Cells(13, 10), "Std");
  EXPECT_EQ(g.Cells(11, 10), "MO-STD");
  EXPECT_FALSE(g.Cells(7, 10).empty());
  EXPECT_FALSE(g.Cells(15, 10).empty());
}

TEST_F(GlassCalc, PagesAreAddedUpToAHundredDeletedAndWalkedRound) {
  WithoutCalcFile();
  TestDialog* d = Started();
  ASSERT_EQ(d->PGC->PageCount(), 1);
  // Deleting the only page does nothing.
  d->fdeletecalcfrm->Click();
  EXPECT_EQ(d->PGC->PageCount(), 1);

  d->fnewcalcfrm->Click();
  d->fnewcalcfrm->Click();
  ASSERT_EQ(d->PGC->PageCount(), 3);
  EXPECT_EQ(d->ActivePage(), d->PageForm(2));
  // Next from the last goes round to the first, previous from the first to the last.
  d->FlatButton2->Click();
  EXPECT_EQ(d->ActivePage(), d->PageForm(0));
  d->FlatButton1->Click();
  EXPECT_EQ(d->ActivePage(), d->PageForm(2));
  d->FlatButton1->Click();
  EXPECT_EQ(d->ActivePage(), d->PageForm(1));

  // Deleting page 2 of 3 numbers the rest 1 and 2.
  TFCaclFrm* third = d->PageForm(2);
  d->fdeletecalcfrm->Click();
  EXPECT_EQ(TabCaptions(d), (std::vector<AnsiString>{"Seite: 1", "Seite: 2"}));
  EXPECT_EQ(d->PageForm(1), third);
  // Deleting the last page makes the new last one active.
  d->PGC->SetActivePage(d->PGC->Pages(1));
  d->fdeletecalcfrm->Click();
  EXPECT_EQ(d->PGC->PageCount(), 1);
  EXPECT_EQ(d->ActivePage(), d->PageForm(0));

  while (d->PGC->PageCount() < 100) ASSERT_NE(d->AddPage(), nullptr);
  EXPECT_EQ(d->PGC->Pages(99)->Caption(), "Seite: 100");
  EXPECT_EQ(d->AddPage(), nullptr);
  d->fnewcalcfrm->Click();
  EXPECT_EQ(d->PGC->PageCount(), 100);
}

// In the look's font every option caption shows whole ("[F7]" too), and a click on its last
// characters switches its own box and no other.
TEST_F(GlassCalc, OptionCaptionsShowWholeAndAClickOnTheirEndSwitchesTheirBox) {
  TestDialog* d = Started();
  d->Show();
  Pump();
  TsCheckBox* boxes[] = {d->sc_nosummeprint, d->sc_fullreplace, d->SfullMod};
  for (TsCheckBox* box : boxes) {
    SCOPED_TRACE(box->Caption());
    TBitmap measure(10, 10);
    measure.Canvas()->Font()->Assign(*box->Font());
    TRect text = Rect(0, 0, 1000, 100);
    measure.Canvas()->DrawText(box->Caption(), text, DT_EXPANDTABS | DT_CALCRECT);
    // The caption's room: right of the box, 21 pixels in all.
    EXPECT_LE(RectWidth(text), box->Width() - 21);
    bool was[3];
    for (int i = 0; i < 3; ++i) was[i] = boxes[i]->Checked();
    vcltest::MouseClickAt(box->ClientToScreen(TPoint{19 + RectWidth(text) - 3, box->Height() / 2}));
    Pump();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(boxes[i]->Checked(), boxes[i] == box ? !was[i] : was[i]) << i;
  }
}

TEST_F(GlassCalc, OptionKeysSwitchTheBoxesAndAreSavedOnlyOnceLoaded) {
  // Before the document: the settings are not loaded and nothing is written.
  const AnsiString settingsBefore = ReadFileBytes(SettingsFile());
  {
    TestDialog* d = NewDialog();
    d->Show();
    Pump();
    const bool was = d->sc_fullreplace->Checked();
    vcltest::PressKey(d->Handle(), VK_F7);
    EXPECT_NE(d->sc_fullreplace->Checked(), was);
    EXPECT_EQ(ReadFileBytes(SettingsFile()), settingsBefore);
  }

  TestDialog* d = Started();
  d->Show();
  Pump();
  struct Case {
    WORD key;
    TsCheckBox* box;
    bool TLocalSetup::*field;
  } cases[] = {
      {VK_F7, d->sc_fullreplace, &TLocalSetup::sc_fullreplace},
      {VK_F8, d->sc_nosummeprint, &TLocalSetup::sc_nosummeprint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    for (int turn = 0; turn < 2; ++turn) {
      const bool was = c.box->Checked();
      vcltest::PressKey(d->Handle(), c.key);
      EXPECT_EQ(c.box->Checked(), !was);
      // Written at once: a settings object read afresh sees it.
      TLocalSetup reread;
      reread.SettingsFolder = LocalSetup->SettingsFolder;
      LoadLocalSetup(reread);
      EXPECT_EQ(reread.*c.field, !was);
    }
  }
  // F6 switches cm/3 and prices every page again: 1000 x 500 mm become 1.02 x 0.51 m.
  TAdvGridModel& g = *d->PageForm(0)->Sheet;
  const AnsiString before = g.Cells(10, 1);
  const bool cm3 = d->SfullMod->Checked();
  vcltest::PressKey(d->Handle(), VK_F6);
  EXPECT_NE(d->SfullMod->Checked(), cm3);
  EXPECT_NE(g.Cells(10, 1), before);
  vcltest::PressKey(d->Handle(), VK_F6);
  EXPECT_EQ(g.Cells(10, 1), before);
}

TEST_F(GlassCalc, KeysReachTheSheetBeforeAnyClick) {
  TestDialog* d = ShownThenStarted();
  EXPECT_EQ(GetForegroundWindow(), d->Handle());
  TFCaclFrm* page = d->ActivePage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->ADVC->Col(), 1);
  EXPECT_EQ(page->ADVC->Row(), 0);
  ASSERT_NE(page->ADVC->InplaceEditor(), nullptr);
  EXPECT_TRUE(page->ADVC->InplaceEditor()->EditorVisible());
  Type("48");
  vcltest::SendKey(VK_RETURN);
  EXPECT_EQ(page->Sheet->Cells(1, 0), "48");
  EXPECT_EQ(page->ADVC->Row(), 1);
}

TEST_F(GlassCalc, EscTakesAChangedCellBackThenAsks) {
  TestDialog* d = ShownThenStarted();
  TFCaclFrm* page = d->ActivePage();
  ASSERT_NE(page, nullptr);
  vcltest::MouseClickAt(CellOnScreen(page, 1, 1));
  Type("5");
  ASSERT_EQ(page->Sheet->Cells(1, 1), "5");
  // The first Esc is the editor's: the cell's text comes back, no question.
  vcltest::SendKey(VK_ESCAPE);
  EXPECT_EQ(page->Sheet->Cells(1, 1), "2");
  EXPECT_EQ(d->questions, 0);
  // On the unchanged cell Esc asks; no keeps the dialog, yes closes it.
  d->answer = false;
  vcltest::SendKey(VK_ESCAPE);
  EXPECT_EQ(d->questions, 1);
  EXPECT_EQ(d->closes, 0);
  d->answer = true;
  vcltest::SendKey(VK_ESCAPE);
  EXPECT_EQ(d->questions, 2);
  EXPECT_EQ(d->closes, 1);
  // The tax cell's open list closes with Esc, without a question.
  const int rc = page->ADVC->RowCount();
  vcltest::MouseClickAt(CellOnScreen(page, 9, rc - 2));
  TAdvComboEditor* list = page->ADVC->ComboEditor();
  ASSERT_NE(list, nullptr);
  vcltest::SendKey(VK_F4);
  ASSERT_TRUE(list->DroppedDown());
  vcltest::SendKey(VK_ESCAPE);
  EXPECT_FALSE(list->DroppedDown());
  EXPECT_EQ(d->questions, 2);
}

TEST_F(GlassCalc, EveryWayOnEndsTheOpenCellEditFirst) {
  // 7,4 panes typed into the first page's open editor of 2 panes of 1000 x 500 mm at
  // 40,00 per m² and 10 %: stored as 7, priced 154,00 (160,22 with cm/3).
  printtest::ScopedPrinting printing;
  struct Case {
    const char* name;
    std::function<void(TestDialog*)> act;
    const char* amount;
  } cases[] = {
      {"F3", [](TestDialog*) { vcltest::SendKey(VK_F3); }, "154,00"},
      {"next page", [](TestDialog* d) { vcltest::MouseClickAt(ControlOnScreen(d->FlatButton2)); }, "154,00"},
      {"new page", [](TestDialog* d) { vcltest::MouseClickAt(ControlOnScreen(d->fnewcalcfrm)); }, "154,00"},
      {"F6", [](TestDialog*) { vcltest::SendKey(VK_F6); }, "160,22"},
      {"F7", [](TestDialog*) { vcltest::SendKey(VK_F7); }, "154,00"},
      {"F8", [](TestDialog*) { vcltest::SendKey(VK_F8); }, "154,00"},
      {"F9", [](TestDialog*) { vcltest::SendKey(VK_F9); }, "154,00"},
      {"cancel", [](TestDialog* d) { vcltest::MouseClickAt(ControlOnScreen(d->fca_abort)); }, "154,00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDialog* d = ShownThenStarted();
    ASSERT_FALSE(d->SfullMod->Checked());
    TFCaclFrm* page = d->PageForm(0);
    AnsiString atClose;
    d->AtClose = [&] { atClose = page->Sheet->Cells(10, 1); };
    if (c.name == std::string("F9")) d->sc_nosummeprint->SetChecked(false);  // the amounts on paper
    vcltest::MouseClickAt(CellOnScreen(page, 1, 1));
    Type("7,4");
    const size_t jobsBefore = printing.Documents().size();
    c.act(d);
    EXPECT_EQ(page->Sheet->Cells(1, 1), "7");
    EXPECT_EQ(page->Sheet->Cells(10, 1), c.amount);
    if (c.name == std::string("F9")) {
      // The first page's job carries the new amount.
      ASSERT_GT(printing.Documents().size(), jobsBefore);
      const auto texts = EnhMetafileTexts(printing.Documents()[jobsBefore].Pages.at(0));
      for (const char* shown : {"7", c.amount})
        EXPECT_NE(std::find(texts.begin(), texts.end(), AnsiString(shown)), texts.end()) << shown;
    }
    if (d->closes > 0) {
      EXPECT_EQ(atClose, c.amount);
    }
    if (c.name == std::string("F3")) {
      // The glass row went over with the new panes: 7 x 22,00.
      ASSERT_GE(d->grid.RowCount(), 2);
      EXPECT_EQ(d->grid.FieldText(1, "Stueck"), "7");
      EXPECT_EQ(d->grid.FieldText(1, "Einzelbetrag"), "22,00");
    }
    dialogs_.clear();
    Pump();
  }
}

TEST_F(GlassCalc, AmountsTheHostCannotHoldAreNotTakenOver) {
  TestDialog* d = ShownThenStarted();
  ASSERT_EQ(d->PGC->PageCount(), 2);
  const AnsiString rows = d->grid.Text();
  const AnsiString file = ReadFileBytes(CalcFile());
  // A price per m² far beyond any amount, typed into the second page.
  d->FlatButton2->Click();
  Pump();
  TFCaclFrm* page = d->PageForm(1);
  ASSERT_EQ(d->ActivePage(), page);
  vcltest::MouseClickAt(CellOnScreen(page, 7, 1));
  Type("1e3998");
  vcltest::SendKey(VK_F3);
  ASSERT_EQ(d->failures.size(), 1u);
  EXPECT_EQ(d->failures[0].rfind("Seite 2:", 0), 0u) << d->failures[0];
  EXPECT_EQ(d->grid.Text(), rows);
  EXPECT_EQ(ReadFileBytes(CalcFile()), file);
  EXPECT_EQ(d->closes, 0);
  EXPECT_FALSE(d->WrittenBack());
  EXPECT_FALSE(areas_.back()->Result().HasAction);
}

TEST_F(GlassCalc, PagesShowScrollBarsOnlyWhenTheirCellsDoNotFit) {
  TestDialog* d = ShownThenStarted();
  ASSERT_EQ(d->PGC->PageCount(), 2);
  d->fnewcalcfrm->Click();
  Pump();
  for (int i = 0; i < d->PGC->PageCount(); ++i) {
    SCOPED_TRACE(i);
    d->PGC->SetActivePage(d->PGC->Pages(i));
    Pump();
    const LONG style = GetWindowLongW(d->PageForm(i)->ADVC->Handle(), GWL_STYLE);
    EXPECT_FALSE(style & WS_VSCROLL);
    EXPECT_FALSE(style & WS_HSCROLL);
  }
  // Rows beyond the height bring the vertical bar, and with it the horizontal one, as the
  // bar leaves the sheet's columns too little width.
  TFCaclFrm* page = d->PageForm(1);
  d->PGC->SetActivePage(d->PGC->Pages(1));
  page->ADVC->MoveToCell(7, page->sons_begin);
  for (int i = 0; i < 3; ++i) page->InsertRangeRow(page->sons_begin);
  Pump();
  const LONG style = GetWindowLongW(page->ADVC->Handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_VSCROLL);
  EXPECT_TRUE(style & WS_HSCROLL);
}

TEST_F(GlassCalc, ALeftBlockIsRepaintedWhole) {
  WithoutCalcFile();
  TestDialog* d = ShownThenStarted();
  TFCaclFrm* page = d->PageForm(0);
  // Row 4's text block, keypad minus, a new page, back to the first, then the discount.
  vcltest::MouseClickAt(CellOnScreen(page, 1, 4));
  vcltest::SendKey(VK_SUBTRACT);
  vcltest::MouseClickAt(ControlOnScreen(d->fnewcalcfrm));
  vcltest::MouseClickAt(ControlOnScreen(d->FlatButton1));
  ASSERT_EQ(d->ActivePage(), page);
  const int rc = page->ADVC->RowCount();
  vcltest::MouseClickAt(CellOnScreen(page, 9, rc - 3));
  ASSERT_EQ(page->ADVC->Row(), rc - 3);
  UpdateWindow(page->ADVC->Handle());
  Pump();
  // What is on the screen: every part of the block in its row's colour, no active grey.
  HDC dc = GetDC(page->ADVC->Handle());
  for (int col = 1; col <= 5; ++col) {
    const TRect r = TCustomGridCell(page, col, 4);
    EXPECT_EQ(static_cast<unsigned>(GetPixel(dc, r.right - 3, r.bottom - 3)),
              static_cast<unsigned>(ColorToRGB(page->ADVC->RowBandColor(4))))
        << col;
  }
  ReleaseDC(page->ADVC->Handle(), dc);
}

// The rows of the demo pages as the take-over writes them in euro mode.
struct ExpectedRow {
  const char* state;
  const char* name;
  const char* quantity;
  const char* unit;
  const char* amount;
  const char* tax;
};

// The rows from First on; State gives a row's state text.
void ExpectRows(const IPositionRows& grid, const std::function<AnsiString(int)>& State, int first,
                const std::vector<ExpectedRow>& expected) {
  ASSERT_EQ(grid.RowCount(), first + static_cast<int>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const int r = first + static_cast<int>(i);
    const ExpectedRow& e = expected[i];
    const AnsiString state = State(r);
    EXPECT_EQ(state.empty() ? ' ' : state[0], e.state[0]);
    EXPECT_EQ(grid.FieldText(r, "Bezeichnung1"), e.name);
    EXPECT_EQ(grid.FieldText(r, "Stueck"), e.quantity);
    EXPECT_EQ(grid.FieldText(r, "Einheit"), e.unit);
    EXPECT_EQ(grid.FieldText(r, "Einzelbetrag"), e.amount);
    EXPECT_EQ(grid.FieldText(r, "Steuer"), e.tax);
  }
}

void ExpectRows(const MemoryOrderGrid& grid, int first, const std::vector<ExpectedRow>& expected) {
  ExpectRows(
      grid, [&grid](int r) { return grid.rows[r].state; }, first, expected);
}

const std::vector<ExpectedRow> kDemoRows = {
    {"*", "Floatglas klar 4 mm", "2",
     "St\xFC"
     "ck",
     "22,00", "19,00"},
    {"*", "Kante poliert 6 mm", "1",
     "St\xFC"
     "ck",
     "18,00", "19,00"},
    {"t", "Nicht festgelegt", "2", "", "", ""},
    {"*", "ESG klar 4 mm", "1",
     "St\xFC"
     "ck",
     "70,00", "19,00"},
    {"*", "Silikon transparent", "2", "Stk", "15,00", "19,00"},
    {" ", "Rabatt", "1", " ", "-10,00", "19,00"},
    {"t", "Nicht festgelegt", "1", "", "", ""},
    {" ", "Energiekostenzuschu\xDF", "1", "", "6,40", "19,00"},
};

TEST_F(GlassCalc, TakeOverWritesTheRowsTheFileAndTheMap) {
  TestDialog* d = Started();
  ASSERT_TRUE(d->failures.empty());
  // A host row that is kept: the rows come after it.
  d->grid.rows[1].fields["Bezeichnung1"] = "Verglasung Wintergarten";
  d->sc_fullreplace->SetChecked(false);
  // An article's long text changed on the first page: the file takes it along.
  d->PageForm(0)->Sheet->SetCells(12, 2, "Kante neu");

  d->fca->Click();
  EXPECT_TRUE(d->failures.empty()) << d->failures.front();
  EXPECT_EQ(d->closes, 1);
  EXPECT_EQ(d->ModalResult(), mrOk);
  EXPECT_EQ(d->grid.updating, 0);
  EXPECT_EQ(d->grid.FieldText(1, "Bezeichnung1"), "Verglasung Wintergarten");
  ExpectRows(d->grid, 2, kDemoRows);
  // Long texts only with the settings' long text option; the subtotal gets the template.
  EXPECT_EQ(d->grid.LongText(2), "");

  // The file rewritten with the pages, its name and the rows in the map.
  TCalcFileTable reread;
  ASSERT_EQ(reread.ReadCalcTable(ReadFileBytes(CalcFile())), cfsLoaded);
  EXPECT_EQ(reread.GetCalcValue("XCalcCount"), "2");
  EXPECT_EQ(reread.GetCalcValue("ADVC12ADVR2"), "Kante neu");
  const TMapResult map = areas_.back()->Result();
  EXPECT_EQ(map.Action, "WRITE");
  EXPECT_EQ(UpperCase(map.CalcFileName), UpperCase(CalcFile()));
  EXPECT_EQ(map.Rows, d->grid.Text());

  // Never a second time, by button or key.
  d->fca->Click();
  Word f3 = VK_F3;
  d->FormKeyDown(d, f3, TShiftState());
  EXPECT_EQ(d->grid.RowCount(), 2 + static_cast<int>(kDemoRows.size()));
  EXPECT_EQ(d->closes, 1);
}

// A file over the limits loads what fits and says once what was left out.
TEST_F(GlassCalc, AFileOverTheLimitsIsCutWithOneMessage) {
  TCalcFileTable file;
  file.PutCalcValue("YES", CalcFileMarkerKey);
  file.PutCalcValue("2", "XCalcCount");
  file.PutCalcValue("110", "ADVROWCOUNT-1");
  file.PutCalcValue("104", "halt_end-1");
  for (int r = 0; r < 110; ++r) file.PutCalcValue("R" + IntToStr(r), "ADVC12ADVR" + IntToStr(r) + "-1");
  file.PutCalcValue("15", "ADVROWCOUNT-100");  // a page beyond the hundredth
  {
    TMemoryStream m;
    const AnsiString bytes = file.CalcTableBytes();
    m.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    m.SaveToFile(CalcFile());
  }
  TestDialog* d = Started();
  ASSERT_EQ(d->failures.size(), 1u);
  EXPECT_NE(d->failures[0].find("Sie enthält 101 Seiten; geladen wurden die ersten 2."), AnsiString::npos);
  EXPECT_NE(d->failures[0].find("Seite 2: 10 Zeilen am Ende der Bereiche nicht geladen"), AnsiString::npos);
  ASSERT_EQ(d->PGC->PageCount(), 2);
  TFCaclFrm* page = d->PageForm(1);
  EXPECT_EQ(page->Sheet->RowCount(), 100);
  EXPECT_EQ(page->halt_end, 94);
  EXPECT_EQ(page->Sheet->Cells(12, 94), "R94");
  EXPECT_EQ(page->Sheet->Cells(12, 95), "R105");
}

// The dialog with its own order-position grid, which reads the host's rows from the map.
class OwnGridDialog : public TFGlassCalc {
 public:
  using TFGlassCalc::TFGlassCalc;
  void ShowFailure(const AnsiString& Text) override { failures.push_back(Text); }
  void CloseDialog() override { ++closes; }
  std::vector<AnsiString> failures;
  int closes = 0;
};

TEST_F(GlassCalc, TakeOverThroughTheOrderGridAfterTheHostsRows) {
  const THostDocument withRows = DemoDocument(path_);
  THostArea area(withRows);
  std::unique_ptr<OwnGridDialog> d(NewForm<OwnGridDialog>(nullptr));
  d->HostDataList->SetText(area.Name());
  d->ProcessHostData(2);
  ASSERT_TRUE(d->failures.empty()) << d->failures.front();
  DataGrid::TDataGrid* grid = d->DataGridView->OwnGrid();
  ASSERT_EQ(d->OrderGrid(), grid);
  TOrderGridRows rows(grid);
  ASSERT_EQ(rows.RowCount(), 3);
  d->sc_fullreplace->SetChecked(false);
  d->fca->Click();
  ASSERT_TRUE(d->failures.empty()) << d->failures.front();
  EXPECT_EQ(d->closes, 1);
  // The host's text row and pane row stay in front, the pane with its long text.
  EXPECT_EQ(rows.FieldText(1, "Bezeichnung1"), "Verglasung Wintergarten");
  EXPECT_EQ(rows.FieldText(2, "Bezeichnung1"), "Floatglas 4 mm");
  EXPECT_EQ(rows.LongText(2), "Kanten geschliffen\r\nbruchsicher verpackt");
  ExpectRows(
      rows, [grid](int r) { return grid->Cells(0, r); }, 3, kDemoRows);
  // What the map holds is the grid's text.
  TMemoryStream text;
  ASSERT_TRUE(grid->SaveToStream(&text, 0, 0));
  const TMapResult map = area.Result();
  EXPECT_EQ(map.Action, "WRITE");
  EXPECT_EQ(map.Rows, AnsiString(static_cast<const char*>(text.Memory()), static_cast<size_t>(text.Size())));
  EXPECT_NE(map.Rows.find("\"Energiekostenzuschu\xDF\""), AnsiString::npos);
}

TEST_F(GlassCalc, FullReplaceTakesOverIntoAnEmptiedGrid) {
  TestDialog* d = Started();
  d->grid.AppendRow();
  d->grid.rows[1].fields["Bezeichnung1"] = "alt";
  d->grid.rows[2].fields["Bezeichnung1"] = "auch alt";
  d->sc_fullreplace->SetChecked(true);
  d->fca->Click();
  // The first row of the emptied document is filled, the others follow.
  ExpectRows(d->grid, 1, kDemoRows);
}

TEST_F(GlassCalc, FailedTakeOverPutsTheGridBackAndCanBeRepeated) {
  TestDialog* d = Started();
  d->grid.rows[1].fields["Bezeichnung1"] = "Verglasung";
  d->sc_fullreplace->SetChecked(false);
  const AnsiString rowsBefore = d->grid.Text();
  d->PageForm(0)->Sheet->SetCells(12, 2, "Kante neu");
  // The calculation file cannot be written: its folder is not there.
  d->TCalcFileTable::CalcFileName = path_ + "fehlt\\4711.CALC";
  EXPECT_ANY_THROW(d->fcaClick(d->fca));
  EXPECT_EQ(d->grid.Text(), rowsBefore);
  EXPECT_EQ(d->grid.updating, 0);
  EXPECT_EQ(d->closes, 0);
  EXPECT_FALSE(d->WrittenBack());
  EXPECT_FALSE(areas_.back()->Result().HasAction);

  // Once the file can be written the take-over adds each row once.
  d->TCalcFileTable::CalcFileName = CalcFile();
  d->fcaClick(d->fca);
  ExpectRows(d->grid, 2, kDemoRows);
  EXPECT_EQ(d->closes, 1);
  TCalcFileTable reread;
  ASSERT_EQ(reread.ReadCalcTable(ReadFileBytes(CalcFile())), cfsLoaded);
  EXPECT_EQ(reread.GetCalcValue("ADVC12ADVR2"), "Kante neu");
}

TEST_F(GlassCalc, ReadOnlyDocumentTakesNothingOver) {
  document_.Set("Browse", "1");
  TestDialog* d = Started();
  d->Show();
  Pump();
  EXPECT_FALSE(d->fca->Enabled());
  const AnsiString rows = d->grid.Text();
  vcltest::PressKey(d->Handle(), VK_F3);
  EXPECT_EQ(d->grid.Text(), rows);
  EXPECT_EQ(d->closes, 0);
  EXPECT_FALSE(areas_.back()->Result().HasAction);
}

TEST_F(GlassCalc, NothingActsOnceTheCloseHasBegun) {
  TestDialog* d = Started();
  d->Show();
  Pump();
  bool canClose = true;
  d->FormCloseQuery(d, canClose);
  const int pages = d->PGC->PageCount();
  d->fnewcalcfrm->Click();
  d->fca->Click();
  vcltest::PressKey(d->Handle(), VK_F3);
  vcltest::PressKey(d->Handle(), VK_ESCAPE);
  EXPECT_EQ(d->PGC->PageCount(), pages);
  EXPECT_EQ(d->grid.RowCount(), 2);
  EXPECT_EQ(d->questions, 0);
  EXPECT_FALSE(areas_.back()->Result().HasAction);
}

TEST_F(GlassCalc, ThePicturesTheModuleShowsAreInItsResources) {
  TestDialog* d = NewDialog();
  EXPECT_EQ(d->fb_pint->Glyph()->Width(), 16) << "the printer on \"Drucken\"";
  EXPECT_EQ(d->fb_pint->Glyph()->Height(), 16);
  std::unique_ptr<DataGrid::TDataGrid> grid(new DataGrid::TDataGrid(nullptr));
  EXPECT_NE(grid->ClipPicture(), nullptr) << "the marker of a cut second line";
  std::unique_ptr<TFZQ_BOX> box(CreateMessageBoxForm());
  for (TFlatButton* b :
       {box->FB_OK, box->FB_BREAK1, box->FB_BREAK2, box->FB_ICANCEL, box->FB_IOK, box->FB_HELPI})
    EXPECT_FALSE(b->Glyph()->Empty()) << b->Caption();
  EXPECT_FALSE(box->Image1->Picture()->Icon()->Empty());
}

TEST_F(GlassCalc, TheKeyHintShowsWholeBesideThePageButtons) {
  TestDialog* d = NewDialog();
  d->Show();
  Pump();
  THTMLabel* hint = d->HTMLabel1;
  EXPECT_LE(hint->Layout().Height(), hint->Height()) << hint->Layout().LineCount() << " lines";
  EXPECT_GE(d->Panel3->Left(), d->FlatButton2->Left() + d->FlatButton2->Width());
  TBitmap measure(1, 1);
  measure.Canvas()->SetFont(*d->Font());
  int left = 0;
  for (TFlatButton* b : {d->fnewcalcfrm, d->fdeletecalcfrm, d->FlatButton1, d->FlatButton2}) {
    EXPECT_GT(b->Width(), measure.Canvas()->TextExtent(b->Caption()).cx + 8) << b->Caption();
    EXPECT_GT(b->Left(), left) << b->Caption();
    left = b->Left() + b->Width();
  }
}

TEST_F(GlassCalc, DialogWithTheDemoDocument) {
  TestDialog* d = Started();
  d->SetBounds(0, 0, d->Width(), d->Height());
  d->Show();
  Pump();
  std::unique_ptr<TBitmap> shot = vcltest::PaintToBitmap(d);
  // Check boxes paint nothing as a copy: each is painted as its window paints itself.
  for (TsCheckBox* box : {d->sc_nosummeprint, d->sc_fullreplace, d->SfullMod}) {
    TBitmap part(box->Width(), box->Height());
    box->Perform(WM_PAINT, reinterpret_cast<WPARAM>(part.Canvas()->Handle()), 0);
    POINT at{0, 0};
    MapWindowPoints(box->Handle(), d->Handle(), &at, 1);
    BitBlt(shot->Canvas()->Handle(), at.x, at.y, box->Width(), box->Height(), part.Canvas()->Handle(), 0, 0,
           SRCCOPY);
  }
  EXPECT_TRUE(vcltest::MatchesReference(*shot, "glasscalc/dialog_demo_document.bmp"));
}

}  // namespace
