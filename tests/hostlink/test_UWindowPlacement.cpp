#include <gtest/gtest.h>

#include "core/FastIniFile.h"
#include "core/UFileTools.h"
#include "core/UMonitors.h"
#include "core/UUserMode.h"
#include "hostlink/UWindowPlacement.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using vcltest::MakeMonitor;

// Monitor 0: 1920 x 1080 with a 40-pixel taskbar; monitor 1 to its right: 1280 x 1024.
class Placement : public testing::Test {
 protected:
  void SetUp() override {
    vcltest::InstallMonitors({MakeMonitor(0, Rect(0, 0, 1920, 1080), 40, true),
                              MakeMonitor(1, Rect(1920, 0, 3200, 1024), 0, false)});
    SetPreferredMonitor(-1);
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    dir_ = AnsiString(tmp) + "placement_" + IntToStr(GetCurrentProcessId());
    CreateDirectoryA(dir_.c_str(), nullptr);
    form_ = NewForm<TForm>(nullptr);
    form_->SetName("FGlas");
    form_->SetBounds(0, 0, 600, 400);
  }
  void TearDown() override {
    delete form_;
    vcltest::Pump();
    DeleteFolderTree(dir_, true);
    SetPreferredMonitor(-1);
    vcltest::RestoreMonitors();
  }
  int Stored(const AnsiString& key) { return ReadUserMode(key, -999, dir_, false); }
  AnsiString dir_;
  TForm* form_;
};

TEST_F(Placement, DefaultsByModeWithoutAFile) {
  struct Case {
    Byte mode;
    TRect expected;  // work area 0,0,1920,1040; form 600 x 400
  } cases[] = {
      {0, Bounds(660, 320, 600, 400)},  // half the right and bottom edges
      {1, Bounds(0, 0, 600, 400)},
      {2, Bounds(1320, 0, 600, 400)},
      {3, Bounds(1320, 640, 600, 400)},
      {4, Bounds(77, 66, 600, 400)},  // position neither read nor set
  };
  for (const auto& c : cases) {
    form_->SetBounds(77, 66, 600, 400);
    EXPECT_EQ(RestoreFormPlacement(form_, dir_, "Glas", 12, c.mode), 12);
    EXPECT_EQ(form_->BoundsRect(), c.expected) << int(c.mode);
  }
  // Nothing was written by restoring.
  EXPECT_EQ(GetFileAttributesA((dir_ + "\\UserMode.INI").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Placement, RoundTripRelativeToTheSecondMonitor) {
  form_->SetBounds(2020, 150, 500, 300);
  SaveFormPlacement(form_, dir_, "Glas", 3, false);
  EXPECT_EQ(Stored("Glas.Left"), 100);
  EXPECT_EQ(Stored("Glas.Top"), 150);
  EXPECT_EQ(Stored("Glas.Width"), 500);
  EXPECT_EQ(Stored("Glas.Height"), 300);
  EXPECT_EQ(Stored("Glas.Add0"), 3);
  // Reopened on the preferred monitor 1: the same place.
  form_->SetBounds(0, 0, 600, 400);
  SetPreferredMonitor(1);
  EXPECT_EQ(RestoreFormPlacement(form_, dir_, "Glas", -1, 0), 3);
  EXPECT_EQ(form_->BoundsRect(), Bounds(2020, 150, 500, 300));
  // On monitor 0 positions stay absolute; Add0 -1 keeps the stored 3; no prefix: Name.
  form_->SetBounds(300, 200, 500, 300);
  SaveFormPlacement(form_, dir_, "Glas", -1, false);
  SaveFormPlacement(form_, dir_, "", 5, true);
  EXPECT_EQ(Stored("Glas.Left"), 300);
  EXPECT_EQ(Stored("Glas.Add0"), 3);
  EXPECT_EQ(Stored("FGlas.Left"), 350);  // shifted by 50
  EXPECT_EQ(Stored("FGlas.Top"), 250);
  EXPECT_EQ(Stored("FGlas.Add0"), 5);
}

TEST_F(Placement, ConstraintsAndMonitorCorrectStoredValues) {
  WriteUserMode("Glas.Width", 100, dir_);
  WriteUserMode("Glas.Height", 5000, dir_);
  WriteUserMode("Glas.Left", 1500, dir_);
  WriteUserMode("Glas.Top", 900, dir_);
  form_->Constraints()->SetMinWidth(300);
  form_->Constraints()->SetMaxHeight(700);
  RestoreFormPlacement(form_, dir_, "Glas", -1, 0);
  EXPECT_EQ(form_->Width(), 300);
  EXPECT_EQ(form_->Height(), 700);
  // Top 900 + 700 reaches below monitor 0's work area: moved up into it.
  EXPECT_EQ(form_->Left(), 1500);
  EXPECT_EQ(form_->Top(), 1040 - 700);
}

TEST_F(Placement, MaximisedFormsStoreReducedSizeAndTheOrigin) {
  vcltest::RestoreMonitors();  // a real window state needs the real screen
  form_->Show();
  form_->SetWindowState(wsMaximized);
  vcltest::Pump();
  ASSERT_EQ(form_->WindowState(), wsMaximized);
  int w = form_->Width(), h = form_->Height();
  SaveFormPlacement(form_, dir_, "Glas", -1, false);
  EXPECT_EQ(Stored("Glas.Width"), w - 4 * GetSystemMetrics(SM_CXEDGE));
  EXPECT_EQ(Stored("Glas.Height"), h - 4 * GetSystemMetrics(SM_CYEDGE));
  EXPECT_EQ(Stored("Glas.Left"), 0);
  EXPECT_EQ(Stored("Glas.Top"), 0);
  EXPECT_EQ(Stored("Glas.Add0"), -999);
  // Back to normal and hidden, with the display's answers processed, before the window goes:
  // destroyed while still maximised, its unmapping could reach a window the display had
  // already dropped.
  form_->SetWindowState(wsNormal);
  form_->Hide();
  vcltest::Pump();
}

}  // namespace
