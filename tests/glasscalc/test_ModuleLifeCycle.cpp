// The module's process and its main dialog's end: the units the module stands on are started
// with it, closing frees every page without work that grows with the pages left, and a host
// data message that arrives while the dialog closes does nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <memory>

#include "core/uShellEx.h"
#include "glasscalc/UGlassCalc.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VclTestSupport.h"
#include "tools/demodata/DemoData.h"
#include "tools/glashost/UHostSimulator.h"

namespace {

using vcltest::Pump;

// The dialog with failures written down instead of shown.
class EndingDialog : public TFGlassCalc {
 public:
  using TFGlassCalc::TFGlassCalc;
  void ShowFailure(const AnsiString& Text) override { failures.push_back(Text); }
  std::vector<AnsiString> failures;
};

TEST(ModuleProcess, StartsTheGridClassesAndTheShellPool) {
  // Links open on the pool; the order-position grid's columns are read from the registry.
  EXPECT_NE(ShellPool(), nullptr);
  for (const char* name : {"T_StringGrid", "TDataGrid"}) EXPECT_NE(GetClass(name), nullptr) << name;
}

// Counts every message sent to a window of this thread while it lives.
class SentMessages {
 public:
  SentMessages() {
    count_ = 0;
    hook_ = SetWindowsHookExW(WH_CALLWNDPROC, &Count, nullptr, GetCurrentThreadId());
  }
  ~SentMessages() { UnhookWindowsHookEx(hook_); }
  long Count() const { return count_; }

 private:
  static LRESULT CALLBACK Count(int Code, WPARAM W, LPARAM L) {
    if (Code == HC_ACTION) ++count_;
    return CallNextHookEx(nullptr, Code, W, L);
  }
  static inline long count_ = 0;
  HHOOK hook_ = nullptr;
};

// The messages that closing a shown dialog of Pages pages sends.
long MessagesToClose(int Pages) {
  std::unique_ptr<EndingDialog> d(NewForm<EndingDialog>(nullptr));
  for (int i = 0; i < Pages; ++i) d->AddPage();
  d->PGC->SetActivePage(d->PGC->Pages(0));
  d->Show();
  d->Update();
  Pump();
  SentMessages sent;
  d->Close();
  EXPECT_EQ(d->PGC->PageCount(), 0);
  return sent.Count();
}

TEST(GlassCalcEnding, ClosingFreesEachPageAtTheSameCostHoweverManyAreLeft) {
  // Ten times the pages may cost ten times the messages, not a hundred times.
  const long few = MessagesToClose(5);
  const long many = MessagesToClose(50);
  EXPECT_LT(many, 15 * few) << few << " messages for 5 pages, " << many << " for 50";
}

TEST(GlassCalcEnding, HostDataWhileClosingAreLeftAlone) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::filesystem::path folder =
      std::filesystem::path(temp) / ("glas-closing-" + std::to_string(GetCurrentProcessId()));
  MakeDemoData(folder, 0);
  THostArea area(DemoDocument(folder.string() + "\\"));
  std::unique_ptr<EndingDialog> d(NewForm<EndingDialog>(nullptr));
  d->Close();
  d->HostMessage(6066, 0, 0, 0, area.Name(), d->HostWnd, 0);
  EXPECT_EQ(d->BasisParameter.MapName, "");
  EXPECT_EQ(d->MapKM->RecordCount(), 0);
  EXPECT_FALSE(d->AdsConnectionMain->IsConnected());
  EXPECT_EQ(d->PGC->PageCount(), 0);
  EXPECT_TRUE(d->failures.empty());
  d.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
