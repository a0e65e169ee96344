// Printing the pages of the main dialog on the demo document into the metafile device: one
// job per page with its title, header and sheets; what reaches paper of the page (its units,
// no hidden columns, no bands, no amounts when asked); a cancelled dialog and a failing
// device.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "glasscalc/UGlassCalc.h"
#include "platform/vcl/VclTestSupport.h"
#include "platform/vcl/test_PrintersSupport.h"
#include "tests/glasscalc/DemoDatabaseCopies.h"
#include "tests/glasscalc/test_CalcSupport.h"
#include "tools/demodata/DemoData.h"
#include "tools/glashost/UHostSimulator.h"

namespace {

using calctest::Mode;
using calctest::ScopedMode;
using printtest::FailingPrintTarget;
using printtest::ScopedPrinting;
using vcltest::Pump;

// Replaces two hooks of the real dialog for the tests: failure texts are collected in failures
// instead of being shown, and PostClose does nothing, so a dialog stays usable until the fixture
// destroys it.
class PrintDialogUnderTest : public TFGlassCalc {
 public:
  using TFGlassCalc::TFGlassCalc;
  void ShowFailure(const AnsiString& Text) override { failures.push_back(Text); }
  void PostClose() override {}
  std::vector<AnsiString> failures;
};

// Compares whole runs, so a text that is drawn split into two runs, or with anything added, does
// not count as found.
bool HasRun(const std::vector<TEnhTextRun>& runs, const AnsiString& text) {
  return std::any_of(runs.begin(), runs.end(), [&](const TEnhTextRun& r) { return r.Text == text; });
}

// Returns the first match as a pointer into runs, or null if there is none. The vector must
// outlive the pointer and stay unchanged, and callers assert on null before they read a place or
// font.
const TEnhTextRun* RunOf(const std::vector<TEnhTextRun>& runs, const AnsiString& text) {
  auto it = std::find_if(runs.begin(), runs.end(), [&](const TEnhTextRun& r) { return r.Text == text; });
  return it == runs.end() ? nullptr : &*it;
}

// Joins the runs of a job's sheets in sheet order. Places are relative to their own sheet, so the
// joined list is good for looking up texts but not for comparing positions across sheets.
std::vector<TEnhTextRun> AllRuns(const TPrintedDocument& doc) {
  std::vector<TEnhTextRun> all;
  for (HENHMETAFILE page : doc.Pages) {
    auto runs = EnhMetafileTextRuns(page);
    all.insert(all.end(), runs.begin(), runs.end());
  }
  return all;
}

// Every cell's text of every page, to see that printing changed nothing.
std::vector<AnsiString> Snapshot(TFGlassCalc* d) {
  std::vector<AnsiString> cells;
  for (int i = 0; i < d->PageCount(); ++i) {
    TAdvStringGrid* g = d->PageForm(i)->ADVC;
    for (int r = 0; r < g->RowCount(); ++r)
      for (int c = 0; c < g->ColCount(); ++c) cells.push_back(g->Cells(c, r));
  }
  return cells;
}

// Keeps everything a started dialog depends on alive for the length of a test: the demo folder,
// the host document and its areas, the fixed clock and the exception handler that fills errors_.
class GlassCalcPrint : public testing::Test {
 protected:
  GlassCalcPrint() : mode_(Mode::Euro) {}

  // One set of demo copies serves the whole suite, and SetUp takes a new case folder from it for
  // each test.
  static void SetUpTestSuite() { demo_ = std::make_unique<TDemoDatabaseCopies>("glas-print-"); }
  static void TearDownTestSuite() { demo_.reset(); }
  void SetUp() override {
    folder_ = demo_->NewCase();
    document_ = DemoDocument(folder_.string() + "\\");
    // Freezes the time at 5 March 2026, 14:07, which is what makes the expected header texts
    // "14:07  1/1" and "05.03.2026" constant.
    SetClock([] { return EncodeDate(2026, 3, 5) + EncodeTime(14, 7, 0, 0); });
    formerException_ = Application->OnException;
    // Errors that reach the application's handler land in errors_ and can be compared as text. The
    // lambda holds this, so TearDown must put the former handler back before the fixture is gone.
    Application->OnException = [this](TObject*, const std::exception& e) { errors_.push_back(e.what()); };
  }
  void TearDown() override {
    // The dialogs go first, while the handler and the fixed clock they were started with are still
    // in place.
    dialogs_.clear();
    Application->OnException = formerException_;
    SetClock(nullptr);
  }
  // A shown dialog with the demo document (two pages) for the customer Name.
  PrintDialogUnderTest* Started(const AnsiString& Name) {
    document_.Set("ADRESSNAME", Name);
    dialogs_.emplace_back(NewForm<PrintDialogUnderTest>(nullptr));
    PrintDialogUnderTest* d = dialogs_.back().get();
    d->SetBounds(0, 0, d->Width(), d->Height());
    d->Show();
    Pump();
    // The area stays in areas_ because the dialog only receives its name, through HostDataList,
    // before ProcessHostData is called. It has to exist by then.
    areas_.push_back(std::make_unique<THostArea>(document_));
    d->HostDataList->SetText(areas_.back()->Name());
    d->ProcessHostData(2);
    Pump();
    return d;
  }

  ScopedMode mode_;
  std::filesystem::path folder_;
  THostDocument document_;
  std::vector<std::unique_ptr<THostArea>> areas_;
  std::vector<std::unique_ptr<PrintDialogUnderTest>> dialogs_;
  std::vector<AnsiString> errors_;
  std::function<void(TObject*, const std::exception&)> formerException_;
  static inline std::unique_ptr<TDemoDatabaseCopies> demo_;
};

TEST_F(GlassCalcPrint, EveryPageIsAJobWithCustomerPageTitleDateTimeAndSheetNumber) {
  ScopedPrinting printing;
  PrintDialogUnderTest* d = Started("Meier");
  // The demo document brings two pages, so this makes three and the titles must run from "Seite 1
  // von 3" to "Seite 3 von 3".
  d->AddPage();
  ASSERT_EQ(d->PageCount(), 3);
  // Taken after AddPage, since a page added later would itself make the snapshots differ.
  const std::vector<AnsiString> before = Snapshot(d);
  vcltest::SendKey(VK_F9);
  EXPECT_EQ(printing.Asked(), 1);
  ASSERT_EQ(printing.Documents().size(), 3u);
  const int pageWidth = printing.Target()->PageWidth();
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    const TPrintedDocument& doc = printing.Documents()[static_cast<size_t>(n - 1)];
    EXPECT_EQ(doc.Title, "ZEPTA");
    ASSERT_EQ(doc.Pages.size(), 1u);
    const auto runs = EnhMetafileTextRuns(doc.Pages[0]);
    const TEnhTextRun* title =
        RunOf(runs, "QuorraQX-Zuvize-Zude Kunde: Meier    Seite " + IntToStr(n) + " von 3");
    // The 1/1 counts sheets within one job, while "Seite n von 3" in the title counts the dialog's
    // pages. Each job here has a single sheet, so this text is the same for all three.
    const TEnhTextRun* left = RunOf(runs, "14:07  1/1");
    const TEnhTextRun* date = RunOf(runs, "05.03.2026");
    ASSERT_TRUE(title && left && date);
    // Top left, top centre, top right, in the italic header font, above every cell.
    EXPECT_LT(left->Place.x, title->Place.x);
    // Places are the starting points of the runs: a centred title begins left of the middle,
    // whereas the date at the right edge begins beyond it.
    EXPECT_LT(title->Place.x, pageWidth / 2);
    EXPECT_GT(date->Place.x, pageWidth / 2);
    EXPECT_EQ(left->Place.y, title->Place.y);
    EXPECT_EQ(date->Place.y, title->Place.y);
    for (const TEnhTextRun* header : {title, left, date}) {
      EXPECT_EQ(header->FontName, "Tahoma");
      EXPECT_TRUE(header->Italic);
    }
    const TEnhTextRun* label = RunOf(runs, "Glas:");
    ASSERT_NE(label, nullptr);
    EXPECT_GT(label->Place.y, title->Place.y);
    EXPECT_EQ(label->FontName, "MS Sans Serif");  // the fixed column's font
  }
  // Checks that no grid is left in multi-line mode once its page has been printed.
  for (int i = 0; i < d->PageCount(); ++i) EXPECT_FALSE(d->PageForm(i)->ADVC->MultiLineCells());
  EXPECT_EQ(Snapshot(d), before);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(GlassCalcPrint, TheTitleIsTheNameAsTheHostSentIt) {
  ScopedPrinting printing;
  PrintDialogUnderTest* d = Started("M\xFCller & <B>S\xF6hne</B>");
  // Holds an ampersand, tags and two non-ASCII bytes, because each could be altered on the way to
  // paper. The expected title repeats them byte for byte.
  d->fb_pint->Click();
  ASSERT_EQ(printing.Documents().size(), 2u);
  EXPECT_TRUE(HasRun(EnhMetafileTextRuns(printing.Documents()[1].Pages.at(0)),
                     "QuorraQX-Zuvize-Zude Kunde: M\xFCller & <B>S\xF6hne</B>    Seite 2 von 2"));
}

TEST_F(GlassCalcPrint, APagePrintsAsShownWithoutHiddenColumnsAndBands) {
  ScopedPrinting printing;
  PrintDialogUnderTest* d = Started("Meier");
  d->AddPage();  // a new page has no glass yet
  TFCaclFrm* page = d->PageForm(0);
  while (page->ADVC->RowCount() < CalcMaxRowCount) ASSERT_TRUE(page->InsertRangeRow(page->fla_begin));
  // The rows were inserted directly into the page, so its results are brought up to date before
  // cells are read as expected values.
  page->Recalculate();
  TAdvStringGrid* g = page->ADVC;
  const int rc = g->RowCount();
  // A band colour that nothing else has (the system's info colour may equal the fixed cells').
  const TColor band = static_cast<TColor>(0x563412);
  g->SetBandPrimaryColor(band);
  // Marks in the columns behind the rows (article number, long text, unit, short name, ID,
  // group), which never show.
  for (int r = 0; r < rc; r += 7)
    for (int c = 11; c <= 16; ++c) g->SetCells(c, r, "Verborgen " + IntToStr(c) + "/" + IntToStr(r));
  d->fb_pint->Click();
  ASSERT_EQ(printing.Documents().size(), 3u);
  const TPrintedDocument& doc = printing.Documents()[0];
  const int sheets = static_cast<int>(doc.Pages.size());
  // With a single sheet the numbering check below would prove little, so the filled grid must
  // really break across sheets.
  ASSERT_GE(sheets, 2);
  for (int s = 1; s <= sheets; ++s)
    EXPECT_TRUE(HasRun(EnhMetafileTextRuns(doc.Pages[static_cast<size_t>(s - 1)]),
                       "14:07  " + IntToStr(s) + "/" + IntToStr(sheets)));
  // Row 0 and row rc - 2 can stand on different sheets, so the texts are looked up over the whole
  // job.
  const auto runs = AllRuns(doc);
  // The units the page draws itself.
  EXPECT_TRUE(HasRun(runs, g->Cells(0, rc - 2) + " m\xB2"));
  EXPECT_TRUE(HasRun(runs, "Dicke 4 mm"));
  // Document 2 belongs to the page added above, which has no glass and so prints this notice in
  // place of a thickness.
  EXPECT_TRUE(HasRun(AllRuns(printing.Documents()[2]), "Keine Glasdicke!"));
  // The article behind the rows (columns 11 to 16) stays off paper.
  EXPECT_FALSE(std::any_of(runs.begin(), runs.end(), [](const TEnhTextRun& r) {
    // A substring search, so a mark is noticed even if it is printed with other text around it.
    return r.Text.find("Verborgen") != AnsiString::npos;
  }));
  // A block prints once: the glass description over columns 1 to 9 of row 0.
  const AnsiString glass = g->Cells(1, 0);
  // An empty description would make the count below meaningless.
  ASSERT_FALSE(glass.empty());
  EXPECT_EQ(std::count_if(runs.begin(), runs.end(), [&](const TEnhTextRun& r) { return r.Text == glass; }),
            1);
  // No band colour anywhere on paper.
  for (HENHMETAFILE sheet : doc.Pages) {
    TBitmap shot(printing.Target()->PageWidth(), printing.Target()->PageHeight());
    // With a bitmap given, the call also draws the sheet into it, and the pixels can then be
    // searched for the band colour.
    EnhMetafileTextRuns(sheet, &shot);
    bool found = false;
    // Looks at every third pixel in both directions, which is enough to hit any filled area of at
    // least 3 by 3 pixels. Both loops stop at the first hit, so found is not overwritten
    // afterwards.
    for (int y = 0; y < shot.Height() && !found; y += 3)
      for (int x = 0; x < shot.Width() && !found; x += 3) found = shot.Pixel(x, y) == band;
    EXPECT_FALSE(found);
  }
}

TEST_F(GlassCalcPrint, WithoutPricesColumnTenPrintsNoTextAtAll) {
  struct Case {
    bool noPrices;
  } cases[] = {{true}, {false}};
  // The case with prices shown is the counterpart: it proves that the position test below does
  // find text in column 10 when there is some.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.noPrices);
    ScopedPrinting printing;
    PrintDialogUnderTest* d = Started("Meier");
    d->sc_nosummeprint->SetChecked(c.noPrices);
    TAdvStringGrid* g = d->PageForm(0)->ADVC;
    d->fb_pint->Click();
    ASSERT_EQ(printing.Documents().size(), 2u);
    const auto runs = EnhMetafileTextRuns(printing.Documents()[0].Pages.at(0));
    // Prices per unit and percentages always print.
    EXPECT_TRUE(HasRun(runs, g->Cells(7, 1)));
    EXPECT_TRUE(HasRun(runs, g->Cells(9, g->RowCount() - 2)));
    // Column 10 starts where column 9 ends; nothing below the header stands there when hidden.
    const TEnhTextRun* label = RunOf(runs, "Glas:");
    ASSERT_NE(label, nullptr);
    // Sum of the widths of columns 0 to 9, which is the distance from the table's left edge to the
    // start of column 10.
    int x10 = 0;
    for (int col = 0; col < 10; ++col) x10 += g->ColWidths(col);
    // 200 tenths of a millimetre, with 254 of them to the inch, give a 20 mm margin in device
    // pixels: at 600 dpi 200 * 600 / 254 is rounded to 472.
    const int margin = MulDiv(200, printing.Target()->PixelsPerInchX(), 254);
    // The table is centred between the margins. With a page width of 4960, a margin of 472 and a
    // table 3000 wide, 1016 pixels remain, half of them go left, and the table starts at 472 + 508
    // = 980.
    const int tableLeft = margin + (printing.Target()->PageWidth() - 2 * margin - x10 - g->ColWidths(10)) / 2;
    const bool anyInColumn10 = std::any_of(runs.begin(), runs.end(), [&](const TEnhTextRun& r) {
      // The date in the header also stands far to the right, so only runs from the height of the
      // first label downwards are counted.
      return r.Place.y >= label->Place.y && r.Place.x >= tableLeft + x10;
    });
    EXPECT_EQ(anyInColumn10, !c.noPrices);
    EXPECT_EQ(HasRun(runs, g->Cells(10, g->RowCount() - 1)), !c.noPrices);
    // Destroys this case's dialog while its ScopedPrinting still exists, as that object ends with
    // the loop body.
    dialogs_.clear();
  }
}

TEST_F(GlassCalcPrint, ACancelledDialogPrintsNothing) {
  // The argument false makes the print dialog answer as cancelled. Asked must still be 1, which
  // shows that F9 got as far as the dialog.
  ScopedPrinting printing(false);
  PrintDialogUnderTest* d = Started("Meier");
  const std::vector<AnsiString> before = Snapshot(d);
  vcltest::SendKey(VK_F9);
  EXPECT_EQ(printing.Asked(), 1);
  EXPECT_EQ(printing.Target()->Jobs(), 0);
  EXPECT_EQ(Snapshot(d), before);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(GlassCalcPrint, WithoutAPrinterTheSystemDialogSaysSo) {
  // The system's own dialog would wait for a user where a printer is installed.
  if (!Printer()->Printers().empty()) GTEST_SKIP() << "a printer is installed";
  // No ScopedPrinting here, so the request goes to the real printer object, and its error arrives
  // through the application's exception handler.
  PrintDialogUnderTest* d = Started("Meier");
  const std::vector<AnsiString> before = Snapshot(d);
  vcltest::SendKey(VK_F9);
  EXPECT_EQ(errors_, std::vector<AnsiString>{"Es ist kein Drucker installiert."});
  EXPECT_FALSE(d->PageForm(0)->ADVC->MultiLineCells());
  EXPECT_EQ(Snapshot(d), before);
}

TEST_F(GlassCalcPrint, AFailingDeviceEndsThePrintingWithTheErrorShown) {
  struct Case {
    const char* name;
    FailingPrintTarget::Step step;
  } cases[] = {{"at the start of job 2", FailingPrintTarget::Step::BeginDoc},
               {"at the end of job 2's sheet", FailingPrintTarget::Step::EndPage}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedPrinting printing;
    // Counts occurrences of the step. As each page fills one sheet, the second EndPage belongs to
    // job 2, just like the second BeginDoc.
    printing.Target()->FailAt(c.step, 2);
    PrintDialogUnderTest* d = Started("Meier");
    // A third page is needed to see that printing stops: carrying on after the error would raise
    // Jobs to 3.
    d->AddPage();
    const std::vector<AnsiString> before = Snapshot(d);
    errors_.clear();
    vcltest::SendKey(VK_F9);
    ASSERT_EQ(printing.Documents().size(), 1u);  // job 1 done
    EXPECT_EQ(printing.Target()->Jobs(), 2);     // none after job 2
    // A job that failed in BeginDoc need not be aborted, so the bound there is 0 and accepts any
    // count. A job that failed at its sheet's end had begun and must be aborted at least once.
    EXPECT_GE(printing.Target()->Aborts(), c.step == FailingPrintTarget::Step::EndPage ? 1 : 0);
    EXPECT_EQ(errors_, std::vector<AnsiString>{"Der Drucker antwortet nicht."});
    for (int i = 0; i < d->PageCount(); ++i) EXPECT_FALSE(d->PageForm(i)->ADVC->MultiLineCells());
    EXPECT_EQ(Snapshot(d), before);
    EXPECT_FALSE(Printer()->Printing());
    dialogs_.clear();
  }
}

TEST_F(GlassCalcPrint, AFirstSheetOnPaper) {
  ScopedPrinting printing;
  PrintDialogUnderTest* d = Started("Meier");
  d->sc_nosummeprint->SetChecked(false);
  d->fb_pint->Click();
  ASSERT_EQ(printing.Documents().size(), 2u);
  TBitmap shot(printing.Target()->PageWidth(), printing.Target()->PageHeight() / 2);
  // The upper half of the sheet at the device's size.
  TBitmap full(printing.Target()->PageWidth(), printing.Target()->PageHeight());
  EnhMetafileTextRuns(printing.Documents()[0].Pages[0], &full);
  // Copies pixel for pixel from the top left corner, and the smaller height of shot cuts off the
  // lower half.
  BitBlt(shot.Canvas()->Handle(), 0, 0, shot.Width(), shot.Height(), full.Canvas()->Handle(), 0, 0, SRCCOPY);
  // The comparison with a stored picture relies on the fixed clock, the customer name and the demo
  // data, all of which appear on the sheet.
  EXPECT_TRUE(vcltest::MatchesReference(shot, "glasscalc/printed_demo_page.bmp"));
}

}  // namespace
