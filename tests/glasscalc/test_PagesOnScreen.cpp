// The main dialog on the display with a document of 100 pages of 100 rows: the pages are
// filled without anything of them drawn before the end, the document is drawn once they are
// all there, and a page's windows are made when the page is first shown.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "bench/maindialog/LargeDemoFile.h"
#include "glasscalc/UGlassCalc.h"
#include "platform/vcl/VclTestSupport.h"
#include "tests/glasscalc/test_CalcSupport.h"
#include "tools/demodata/DemoData.h"
#include "tools/glashost/UHostSimulator.h"

namespace {

class PagesDialog : public TFGlassCalc {
 public:
  using TFGlassCalc::TFGlassCalc;
  void ShowFailure(const AnsiString& Text) override { failures.push_back(Text); }
  void PostClose() override {}
  void CloseDialog() override {}
  std::vector<AnsiString> failures;
};

// Paints, erasing and frames of the page control and everything in it, counted as they
// reach the window procedures, sent or taken from the queue; those before Done answers true
// are counted apart.
class PaintCounter {
 public:
  PaintCounter(TPageControl* Pages, std::function<bool()> Done) : pages_(Pages), done_(std::move(Done)) {
    current_ = this;
    sent_ = SetWindowsHookExW(WH_CALLWNDPROC, Sent, nullptr, GetCurrentThreadId());
    queued_ = SetWindowsHookExW(WH_GETMESSAGE, Queued, nullptr, GetCurrentThreadId());
  }
  ~PaintCounter() {
    UnhookWindowsHookEx(sent_);
    UnhookWindowsHookEx(queued_);
    current_ = nullptr;
  }
  bool Hooked() const { return sent_ && queued_; }
  int Count() const { return count_; }
  int CountBeforeDone() const { return early_; }

 private:
  static LRESULT CALLBACK Sent(int Code, WPARAM W, LPARAM L) {
    if (Code == HC_ACTION && current_) {
      const auto* m = reinterpret_cast<const CWPSTRUCT*>(L);
      current_->Note(m->hwnd, m->message);
    }
    return CallNextHookEx(nullptr, Code, W, L);
  }
  static LRESULT CALLBACK Queued(int Code, WPARAM W, LPARAM L) {
    if (Code == HC_ACTION && W == PM_REMOVE && current_) {
      const auto* m = reinterpret_cast<const MSG*>(L);
      current_->Note(m->hwnd, m->message);
    }
    return CallNextHookEx(nullptr, Code, W, L);
  }
  void Note(HWND Window, UINT Message) {
    if (Message != WM_PAINT && Message != WM_NCPAINT && Message != WM_ERASEBKGND) return;
    if (!pages_->HandleAllocated()) return;
    const HWND pages = pages_->Handle();
    if (Window != pages && !IsChild(pages, Window)) return;
    ++count_;
    if (!done_()) ++early_;
  }

  static inline PaintCounter* current_ = nullptr;
  TPageControl* pages_;
  std::function<bool()> done_;
  HHOOK sent_ = nullptr, queued_ = nullptr;
  int count_ = 0, early_ = 0;
};

class PagesOnScreen : public testing::Test {
 protected:
  PagesOnScreen() : mode_(calctest::Mode::Euro) {}
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::filesystem::path(temp) / ("glas-pages-" + std::to_string(GetCurrentProcessId()));
    MakeDemoData(folder_, 0);
    path_ = folder_.string() + "\\";
    // The demo order's calculation file with the largest document the module lets grow.
    WriteLargeDemoCalcFile(folder_);
  }
  void TearDown() override {
    dialog_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  calctest::ScopedMode mode_;
  std::filesystem::path folder_;
  AnsiString path_;
  std::unique_ptr<PagesDialog> dialog_;
};

TEST_F(PagesOnScreen, HundredPagesAreFilledWithoutAPaintAndDrawnAtTheEnd) {
  dialog_.reset(NewForm<PagesDialog>(nullptr));
  PagesDialog* d = dialog_.get();
  d->SetBounds(0, 0, d->Width(), d->Height());
  d->Show();
  vcltest::Pump();
  THostArea area(DemoDocument(path_));
  d->HostDataList->SetText(area.Name());

  {
    // Filled: all pages there and the last one holds its values.
    PaintCounter paints(d->PGC, [d] {
      return d->PageCount() == CalcMaxPages && d->PageForm(CalcMaxPages - 1)->Sheet->Cells(3, 1) == "899";
    });
    ASSERT_TRUE(paints.Hooked());
    d->ProcessHostData(2);
    EXPECT_EQ(paints.CountBeforeDone(), 0);
    ASSERT_TRUE(d->failures.empty()) << d->failures.front();
    ASSERT_EQ(d->PageCount(), CalcMaxPages);
    // At the end the document is drawn.
    vcltest::Pump();
    EXPECT_GT(paints.Count(), 0);
  }

  // Order, captions and the active page as ever; the first page alone has its windows.
  EXPECT_EQ(d->PGC->Pages(0)->Caption(), "Seite: 1");
  EXPECT_EQ(d->PGC->Pages(99)->Caption(), "Seite: 100");
  EXPECT_EQ(d->ActivePage(), d->PageForm(0));
  EXPECT_TRUE(d->PageForm(0)->ADVC->HandleAllocated());
  for (int i : {1, 50, 99}) {
    EXPECT_FALSE(d->PGC->Pages(i)->HandleAllocated()) << i;
    EXPECT_FALSE(d->PageForm(i)->HandleAllocated()) << i;
    EXPECT_FALSE(d->PageForm(i)->ADVC->HandleAllocated()) << i;
  }
  // Every page is filled all the same, and shown it gets its windows.
  EXPECT_EQ(d->PageForm(99)->Sheet->Cells(3, 1), "899");
  EXPECT_EQ(d->PageForm(99)->Sheet->RowCount(), d->PageForm(0)->Sheet->RowCount());
  d->FlatButton1->Click();
  vcltest::Pump();
  EXPECT_EQ(d->ActivePage(), d->PageForm(99));
  EXPECT_TRUE(d->PageForm(99)->ADVC->HandleAllocated());
  EXPECT_TRUE(IsWindowVisible(d->PageForm(99)->ADVC->Handle()));
}

}  // namespace
