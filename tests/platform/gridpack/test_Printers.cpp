// Printing into a file-backed device: jobs and pages recorded as enhanced metafiles, the
// texts drawn read back from their records.
#include <cderr.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

#include "platform/vcl/Printers.h"
#include "platform/vcl/test_PrintersSupport.h"

namespace {

// The printer owns the target, while target_ is a plain pointer for reading the recorded
// documents. It is valid only as long as the printer keeps this target.
class PrintersTest : public testing::Test {
 protected:
  void SetUp() override {
    auto target = std::make_unique<TMetafilePrintTarget>(stem_);
    // The address has to be taken before the move, which leaves the unique_ptr empty.
    target_ = target.get();
    printer_.SetTarget(std::move(target));
  }
  void TearDown() override {
    // Covers two jobs of three pages each, more than the tests print. Removing a file that is not
    // there merely returns an error, which is ignored. The device writes below Z:\tmp and the
    // cleanup deletes below /tmp, so both meet only where drive Z: stands for the root directory,
    // as Wine sets it up by default.
    for (int job = 1; job <= 2; ++job)
      for (int page = 1; page <= 3; ++page)
        std::remove(
            ("/tmp/glas_printers_test-" + std::to_string(job) + "-" + std::to_string(page) + ".emf").c_str());
  }
  TPrinter printer_;
  TMetafilePrintTarget* target_ = nullptr;
  AnsiString stem_ = "Z:\\tmp\\glas_printers_test";
};

TEST_F(PrintersTest, EveryJobKeepsItsPagesAndTheirTexts) {
  printer_.SetTitle("ZEPTA");
  printer_.BeginDoc();
  EXPECT_TRUE(printer_.Printing());
  EXPECT_EQ(printer_.PageNumber(), 1);
  printer_.Canvas()->TextOut(100, 100,
                             "Gr\xF6\xDF"
                             "e 1");
  printer_.NewPage();
  EXPECT_EQ(printer_.PageNumber(), 2);
  printer_.Canvas()->TextOut(100, 100, "Seite 2");
  printer_.Canvas()->TextOut(100, 140, "Ende");
  printer_.EndDoc();
  EXPECT_FALSE(printer_.Printing());
  printer_.SetTitle("Zweiter");
  printer_.BeginDoc();
  printer_.Canvas()->TextOut(10, 10, "B");
  printer_.EndDoc();

  const auto& docs = target_->Documents();
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(docs[0].Title, "ZEPTA");
  ASSERT_EQ(docs[0].Pages.size(), 2u);
  // Texts are read back in drawing order, one entry for each TextOut call, which is why page 2
  // gives two strings.
  EXPECT_EQ(EnhMetafileTexts(docs[0].Pages[0]), (std::vector<AnsiString>{"Gr\xF6\xDF"
                                                                         "e 1"}));
  EXPECT_EQ(EnhMetafileTexts(docs[0].Pages[1]), (std::vector<AnsiString>{"Seite 2", "Ende"}));
  EXPECT_EQ(docs[1].Title, "Zweiter");
  ASSERT_EQ(docs[1].Pages.size(), 1u);
  // The pages were written to disk as well.
  HENHMETAFILE fromDisk = GetEnhMetaFileW(L"Z:\\tmp\\glas_printers_test-1-2.emf");
  // The stem is followed by the job and then the page, so "-1-2" is the second page of the first
  // job.
  ASSERT_NE(fromDisk, nullptr);
  EXPECT_EQ(EnhMetafileTexts(fromDisk), (std::vector<AnsiString>{"Seite 2", "Ende"}));
  // A handle from GetEnhMetaFileW belongs to the caller and has to be deleted here, unlike the
  // page handles, which are only borrowed from the target.
  DeleteEnhMetaFile(fromDisk);
}

TEST_F(PrintersTest, AnAbortedJobLeavesNothingAndStateErrorsAreRaised) {
  // Without an open job there is no page to end and nothing to finish, so both calls raise. Once
  // BeginDoc has run, a second BeginDoc and a change of orientation are refused instead.
  EXPECT_THROW(printer_.NewPage(), EPrinter);
  EXPECT_THROW(printer_.EndDoc(), EPrinter);
  printer_.BeginDoc();
  EXPECT_THROW(printer_.BeginDoc(), EPrinter);
  EXPECT_THROW(printer_.SetOrientation(poLandscape), EPrinter);
  printer_.Canvas()->TextOut(1, 1, "weg");
  printer_.Abort();
  EXPECT_TRUE(printer_.Aborted());
  EXPECT_FALSE(printer_.Printing());
  EXPECT_TRUE(target_->Documents().empty());
}

TEST_F(PrintersTest, TheMetafilePageIsA4AndFontsCountInItsResolution) {
  // 210 mm are 210 / 25.4 inches. Multiplying both sides by ten keeps the sum in integers: at 600
  // dots per inch, 210 * 6000 / 254 gives 4961 after MulDiv has rounded.
  EXPECT_EQ(printer_.PageWidth(), MulDiv(210, printer_.PixelsPerInchX() * 10, 254));
  EXPECT_EQ(printer_.PageHeight(), MulDiv(297, printer_.PixelsPerInchY() * 10, 254));
  printer_.BeginDoc();
  printer_.Canvas()->Font()->SetSize(12);
  // A point is 1/72 inch, so size 12 at 600 dots per inch is a height of -100. The minus sign asks
  // for the height of the characters instead of the whole cell.
  EXPECT_EQ(printer_.Canvas()->Font()->Height(), -MulDiv(12, printer_.PixelsPerInchY(), 72));
  printer_.EndDoc();
  TMetafilePrintTarget landscape(AnsiString(), poLandscape);
  EXPECT_GT(landscape.PageWidth(), landscape.PageHeight());
}

TEST(Printer, ADeviceFailingAtAnyStepLeavesNoJobOpen) {
  using printtest::FailingPrintTarget;
  // A start that fails has no job to abort, hence 0. Both later failures meet an open job, which
  // has to be aborted exactly once.
  struct Case {
    const char* name;
    FailingPrintTarget::Step step;
    int page;  // the page that fails
    int aborts;
  } cases[] = {
      {"start", FailingPrintTarget::Step::BeginDoc, 1, 0},
      {"end of page 1, going on to page 2", FailingPrintTarget::Step::EndPage, 1, 1},
      {"end of the last page, ending the job", FailingPrintTarget::Step::EndPage, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPrinter printer;
    auto owned = std::make_unique<FailingPrintTarget>();
    FailingPrintTarget* target = owned.get();
    printer.SetTarget(std::move(owned));
    target->FailAt(c.step, 1, c.page);
    try {
      printer.BeginDoc();
      printer.Canvas()->TextOut(1, 1, "eins");
      // NewPage ends page 1, so the second case fails here and the test aborts the job itself. In
      // the third case NewPage succeeds and EndDoc fails on page 2. The test does not call Abort
      // there, yet one abort is still expected.
      try {
        printer.NewPage();
      } catch (const EPrinter&) {
        // As the sheet's print does: the open job is aborted.
        printer.Abort();
        throw;
      }
      printer.Canvas()->TextOut(1, 1, "zwei");
      printer.EndDoc();
      // FAIL records the failure and returns from the test. It throws nothing, so the handler
      // below does not catch it.
      FAIL() << "no failure";
    } catch (const EPrinter& e) {
      EXPECT_EQ(e.Message(), "Der Drucker antwortet nicht.");
    }
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(target->Aborts(), c.aborts);
    EXPECT_TRUE(target->Documents().empty());
    // The printer takes the next job.
    target->FailAt(FailingPrintTarget::Step::None, 0);
    printer.BeginDoc();
    printer.EndDoc();
    EXPECT_EQ(target->Documents().size(), 1u);
  }
}

TEST(Printer, TextRunsTellPlaceFontAndColourAndThePagePlaysIntoABitmap) {
  TPrinter printer;
  auto owned = std::make_unique<TMetafilePrintTarget>();
  TMetafilePrintTarget* target = owned.get();
  printer.SetTarget(std::move(owned));
  printer.BeginDoc();
  TCanvas* cv = printer.Canvas();
  cv->Font()->SetName("Tahoma");
  cv->Font()->SetHeight(-20);
  cv->Font()->SetStyle(TFontStyles{fsBold, fsItalic});
  cv->Font()->SetColor(clRed);
  // With a clear brush the text is drawn without a filled background behind its letters.
  cv->Brush()->SetStyle(bsClear);
  cv->TextOut(40, 30, "Dicke 4 mm");
  cv->Font()->SetStyle(TFontStyles{});
  cv->Font()->SetColor(clBlack);
  cv->TextOut(40, 80,
              "M\xFC"
              "ller & <B>");
  printer.EndDoc();
  HENHMETAFILE page = target->Documents().at(0).Pages.at(0);
  // The bitmap has the size of the page in pixels, so the coordinates passed to TextOut can be
  // looked up in it unchanged.
  TBitmap shot(target->PageWidth(), target->PageHeight());
  const std::vector<TEnhTextRun> runs = EnhMetafileTextRuns(page, &shot);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].Text, "Dicke 4 mm");
  EXPECT_EQ(runs[0].Place.x, 40);
  EXPECT_EQ(runs[0].Place.y, 30);
  EXPECT_EQ(runs[0].FontName, "Tahoma");
  EXPECT_EQ(runs[0].FontHeight, -20);
  EXPECT_TRUE(runs[0].Bold && runs[0].Italic);
  EXPECT_EQ(runs[0].Color, clRed);
  EXPECT_EQ(runs[1].Text,
            "M\xFC"
            "ller & <B>");
  EXPECT_FALSE(runs[1].Bold || runs[1].Italic);
  EXPECT_EQ(runs[1].Color, clBlack);
  // Red ink where the first run stands, white paper elsewhere.
  int red = 0;
  // Looks at 25 rows of 120 pixels from the run's origin, 3000 in all. Only pure red counts, so
  // edge pixels blended by font smoothing are left out.
  for (int y = 30; y < 55; ++y)
    for (int x = 40; x < 160; ++x) red += shot.Pixel(x, y) == clRed;
  EXPECT_GT(red, 50);
  EXPECT_EQ(shot.Pixel(400, 600), clWhite);
}

TEST(PrintDialog, AFailingDialogNamesItsReason) {
  struct Case {
    unsigned long code;
    const char* message;
  } cases[] = {
      {PDERR_NODEFAULTPRN,
       "Der Druckdialog kann nicht angezeigt werden: Es ist kein Drucker installiert. (Fehlercode $1008)"},
      {PDERR_PRINTERNOTFOUND,
       "Der Druckdialog kann nicht angezeigt werden: Der gew\xE4hlte Drucker ist nicht installiert. "
       "(Fehlercode "
       "$100B)"},
      {0x7777, "Der Druckdialog kann nicht angezeigt werden: Unbekannter Fehler. (Fehlercode $7777)"},
  };
  // The code appears in the message in hexadecimal after a dollar sign, also when no reason is
  // known for it, as with 0x7777.
  for (const Case& c : cases) EXPECT_EQ(PrintDialogFailure(c.code), c.message);
}

TEST(Printer, AnUnknownPrinterIsRefusedByName) {
  TPrinter printer;
  try {
    printer.SetPrinterName("Gibt es nicht");
    FAIL();
  } catch (const EPrinter& e) {
    EXPECT_EQ(e.Message(), "Der Drucker \"Gibt es nicht\" ist nicht installiert.");
  }
  // The number of printers is one past the last valid index. With no printer installed this is
  // index 0, which has to be refused too.
  EXPECT_THROW(printer.SetPrinterIndex(static_cast<int>(printer.Printers().size())), EPrinter);
}

TEST(PrintDialog, AnInstalledRunnerAnswersInsteadOfTheSystemDialog) {
  int asked = 0;
  // The runner replaces the system dialog until it is exchanged again, and the call returns the
  // one that was in place. The lambda holds a reference to the local counter, so it must not stay
  // installed after this test.
  TPrintDialogRunner old = SetPrintDialogRunner([&asked](TPrintDialog* d) {
    ++asked;
    d->SetCopies(3);
    // The runner's result becomes the result of Execute: true on the first call, false on the
    // second.
    return asked == 1;
  });
  TPrintDialog dialog(nullptr);
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Copies(), 3);
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(asked, 2);
  SetPrintDialogRunner(old);
}

}  // namespace
