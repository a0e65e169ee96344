// Printing into a file-backed device: jobs and pages recorded as enhanced metafiles, the
// texts drawn read back from their records.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/vcl/Printers.h"

namespace {

class PrintersTest : public testing::Test {
 protected:
  void SetUp() override {
    auto target = std::make_unique<TMetafilePrintTarget>(stem_);
    target_ = target.get();
    printer_.SetTarget(std::move(target));
  }
  void TearDown() override {
    for (int job = 1; job <= 2; ++job)
      for (int page = 1; page <= 3; ++page)
        std::remove(("/tmp/glas_printers_test-" + std::to_string(job) + "-" + std::to_string(page) + ".emf").c_str());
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
  printer_.Canvas()->TextOut(100, 100, "Gr\xF6\xDF" "e 1");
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
  EXPECT_EQ(EnhMetafileTexts(docs[0].Pages[0]), (std::vector<AnsiString>{"Gr\xF6\xDF" "e 1"}));
  EXPECT_EQ(EnhMetafileTexts(docs[0].Pages[1]), (std::vector<AnsiString>{"Seite 2", "Ende"}));
  EXPECT_EQ(docs[1].Title, "Zweiter");
  ASSERT_EQ(docs[1].Pages.size(), 1u);
  // The pages were written to disk as well.
  HENHMETAFILE fromDisk = GetEnhMetaFileW(L"Z:\\tmp\\glas_printers_test-1-2.emf");
  ASSERT_NE(fromDisk, nullptr);
  EXPECT_EQ(EnhMetafileTexts(fromDisk), (std::vector<AnsiString>{"Seite 2", "Ende"}));
  DeleteEnhMetaFile(fromDisk);
}

TEST_F(PrintersTest, AnAbortedJobLeavesNothingAndStateErrorsAreRaised) {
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
  EXPECT_EQ(printer_.PageWidth(), MulDiv(210, printer_.PixelsPerInchX() * 10, 254));
  EXPECT_EQ(printer_.PageHeight(), MulDiv(297, printer_.PixelsPerInchY() * 10, 254));
  printer_.BeginDoc();
  printer_.Canvas()->Font()->SetSize(12);
  EXPECT_EQ(printer_.Canvas()->Font()->Height(), -MulDiv(12, printer_.PixelsPerInchY(), 72));
  printer_.EndDoc();
  TMetafilePrintTarget landscape(AnsiString(), poLandscape);
  EXPECT_GT(landscape.PageWidth(), landscape.PageHeight());
}

TEST(Printer, AnUnknownPrinterIsRefusedByName) {
  TPrinter printer;
  try {
    printer.SetPrinterName("Gibt es nicht");
    FAIL();
  } catch (const EPrinter& e) {
    EXPECT_EQ(e.Message(), "Der Drucker \"Gibt es nicht\" ist nicht installiert.");
  }
  EXPECT_THROW(printer.SetPrinterIndex(static_cast<int>(printer.Printers().size())), EPrinter);
}

TEST(PrintDialog, AnInstalledRunnerAnswersInsteadOfTheSystemDialog) {
  int asked = 0;
  TPrintDialogRunner old = SetPrintDialogRunner([&asked](TPrintDialog* d) {
    ++asked;
    d->SetCopies(3);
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
