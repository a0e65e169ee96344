/*
 * Checks how forms are matched to monitors and moved onto them, using simulated monitors whose
 * sizes make each expected rectangle easy to work out. The fixture installs the monitors before
 * each test and restores the previous ones afterwards; some tests install a different set halfway.
 * The preferred monitor is state of the whole process which ChooseMonitor and PlaceFormOnMonitor
 * read, so a test sets it before calling them and the fixture puts it back to -1. Without a valid
 * preference the choice depends on the active form, which is why some tests show their form and
 * others keep it hidden.
 */
#include <gtest/gtest.h>

#include "core/UMonitors.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using vcltest::MakeMonitor;

// Monitor 0: 1920 x 1080 with a 40-pixel taskbar, primary; monitor 1 to its right:
// 1280 x 1024 without taskbar.
class Monitors : public testing::Test {
 protected:
  void SetUp() override {
    vcltest::InstallMonitors({MakeMonitor(0, Rect(0, 0, 1920, 1080), 40, true),
                              MakeMonitor(1, Rect(1920, 0, 3200, 1024), 0, false)});
    SetPreferredMonitor(-1);
  }
  void TearDown() override {
    // The forms go first and their pending messages are handled while the simulated monitors are
    // still installed; the monitors are restored last.
    for (TForm* f : forms_) delete f;
    vcltest::Pump();
    SetPreferredMonitor(-1);
    vcltest::RestoreMonitors();
  }
  // The fixture owns the form and deletes it in TearDown, so a test must not delete it. Showing it
  // and handling the messages lets it become the active form, which ChooseMonitor falls back on.
  TForm* Form(TRect bounds, bool show = true) {
    TForm* f = NewForm<TForm>(nullptr);
    f->SetBoundsRect(bounds);
    if (show) {
      f->Show();
      vcltest::Pump();
    }
    forms_.push_back(f);
    return f;
  }
  TMonitor* M(int i) { return Screen->Monitors(i); }
  std::vector<TForm*> forms_;
};

// The measure is the share of b that lies in a, not the reverse: in the first case b covers just
// 16% of a and still counts as inside.
TEST_F(Monitors, RectMostlyInsideNeedsMoreThanHalfEachWay) {
  struct Case {
    TRect a, b;
    bool inside;
  } cases[] = {
      {Rect(0, 0, 100, 100), Rect(10, 10, 50, 50), true},
      {Rect(0, 0, 100, 100), Rect(50, 0, 150, 100), false},   // exactly half wide
      {Rect(0, 0, 100, 100), Rect(49, 0, 149, 100), true},    // 51 of 100
      {Rect(0, 0, 100, 100), Rect(0, 49, 100, 149), true},
      {Rect(0, 0, 100, 100), Rect(0, 50, 100, 150), false},   // exactly half high
      {Rect(0, 0, 100, 100), Rect(200, 200, 300, 300), false},
  };
  for (const auto& c : cases) EXPECT_EQ(RectMostlyInside(c.a, c.b), c.inside) << c.b.left << "," << c.b.top;
}

TEST_F(Monitors, MonitorFactsComeFromTheScreen) {
  TRect r;
  MonitorRect(1, r);
  EXPECT_EQ(r, Rect(1920, 0, 3200, 1024));
  // The rectangle still holds monitor 1 from the call before, so this shows that an index beyond
  // the list empties it instead of leaving it alone.
  MonitorRect(5, r);
  EXPECT_EQ(r, TRect{});
  EXPECT_TRUE(MonitorHasTaskbar(Rect(0, 0, 10, 10)));
  EXPECT_FALSE(MonitorHasTaskbar(Rect(2000, 0, 2010, 10)));
  EXPECT_EQ(FindPrimaryMonitor(), M(0));
  EXPECT_TRUE(IsPrimaryMonitor(M(0)));
  EXPECT_FALSE(IsPrimaryMonitor(M(1)));
  TMonitorInfoEx info;
  MonitorInfoAtPoint(Point(5000, 10), info);  // nearest: monitor 1
  // The size of the ANSI structure: 4 for the size field, two rectangles of 16, 4 for the flags
  // and 32 for the device name make 72.
  EXPECT_EQ(info.cbSize, 72u);
  EXPECT_EQ(info.rcMonitor, Rect(1920, 0, 3200, 1024));
  EXPECT_EQ(info.dwFlags, 0u);
  GetWorkArea(r);
  EXPECT_EQ(r, Rect(0, 0, 1920, 1040));
  // Without a primary flag the first monitor stands in.
  vcltest::InstallMonitors({MakeMonitor(0, Rect(0, 0, 800, 600), 0, false)});
  EXPECT_EQ(FindPrimaryMonitor(), nullptr);
  EXPECT_EQ(PrimaryMonitor(), M(0));
}

TEST_F(Monitors, ChooseMonitorFallsBackInOrder) {
  bool taskbar = false;
  SetPreferredMonitor(1);
  EXPECT_EQ(ChooseMonitor(taskbar), M(1));
  EXPECT_FALSE(taskbar);
  SetPreferredMonitor(0);
  EXPECT_EQ(ChooseMonitor(taskbar), M(0));
  EXPECT_TRUE(taskbar);
  // Invalid preferences: the monitor holding most of the active form.
  Form(Bounds(2000, 100, 400, 300));
  // With two monitors, 2 is the first index past the end. The form lies wholly on monitor 1, so
  // falling back on the primary monitor instead would be noticed.
  for (int invalid : {2, 300, -5}) {
    SetPreferredMonitor(invalid);
    EXPECT_EQ(ChooseMonitor(taskbar), M(1)) << invalid;
    EXPECT_FALSE(taskbar);
  }
}

TEST_F(Monitors, ChooseMonitorWithAFormThatNoMonitorHoldsMostly) {
  // 70% on monitor 1 across but only 46% down: no monitor holds most of it, so the
  // active form's own monitor (the larger share), not the primary.
  Form(Bounds(1800, 700, 400, 700));
  SetPreferredMonitor(5);
  bool taskbar = true;
  // Monitor 1 holds 280 x 324 = 90720 pixels of the form, monitor 0 just 120 x 380 = 45600.
  EXPECT_EQ(ChooseMonitor(taskbar), M(1));
  // One monitor only and preference 1: the monitor that holds the form.
  vcltest::InstallMonitors({MakeMonitor(0, Rect(0, 0, 1920, 1080), 0, true)});
  SetPreferredMonitor(1);
  // The form is moved because its old place reached past the single monitor that is left. Index 1
  // no longer exists there and counts as an invalid preference.
  forms_.back()->SetBounds(100, 100, 400, 300);
  EXPECT_EQ(ChooseMonitor(taskbar), M(0));
  EXPECT_FALSE(taskbar);
}

// The offset from the old monitor is kept and then limited by the work area: 100 becomes 1920 +
// 100 = 2020, a left edge of 3000 becomes 3200 - 400 = 2800, and a top of 900 becomes 1040 - 300 =
// 740. The size stays as it is, even for a form larger than the work area.
TEST_F(Monitors, PlaceFormOnMonitorMovesIntoTheWorkArea) {
  struct Case {
    const char* name;
    TFormBorderStyle border;
    bool force;
    TPosition position;
    int preferred;
    TRect before, after;
  } cases[] = {
      {"relative position onto monitor 1", bsSizeable, false, poDesigned, 1, Bounds(100, 100, 400, 300),
       Bounds(2020, 100, 400, 300)},
      {"beyond the right edge moves left", bsSizeable, false, poDesigned, 1, Bounds(3000, 100, 400, 300),
       Bounds(2800, 100, 400, 300)},
      {"below the taskbar moves up", bsSizeable, false, poDesigned, 0, Bounds(100, 900, 400, 300),
       Bounds(100, 740, 400, 300)},
      {"larger than the work area starts at its corner", bsSizeable, false, poDesigned, 0,
       Bounds(-50, -50, 2500, 1500), Bounds(0, 0, 2500, 1500)},
      {"centred on the work area", bsSizeable, false, poScreenCenter, 0, Bounds(0, 0, 400, 300),
       Bounds(760, 370, 400, 300)},
      {"borderless stays without force", bsNone, false, poDesigned, 1, Bounds(100, 100, 400, 300),
       Bounds(100, 100, 400, 300)},
      {"borderless moves with force", bsNone, true, poDesigned, 1, Bounds(100, 100, 400, 300),
       Bounds(2020, 100, 400, 300)},
  };
  for (const auto& c : cases) {
    TForm* f = Form(c.before, false);
    f->SetBorderStyle(c.border);
    f->SetPosition(c.position);
    // The bounds are set once more after border style and position, so the case starts from them
    // whatever those two setters did.
    f->SetBoundsRect(c.before);
    SetPreferredMonitor(c.preferred);
    PlaceFormOnMonitor(f, c.force);
    EXPECT_EQ(f->BoundsRect(), c.after) << c.name;
    // The centred case has to end as poDesigned too; a form still marked poScreenCenter would be
    // centred anew by the VCL when shown.
    EXPECT_EQ(f->Position(), poDesigned) << c.name;
  }
}

// Limits in numbers: 1024 - 300 = 724 at the bottom of monitor 1 and 1920 - 500 = 1420 at the
// right of monitor 0. In that second case the left edge of 3000 does not turn into its offset of
// 1080 on monitor 1. A designed form keeps its height of 1200, while a centred one is cut to the
// work area's 1040.
TEST_F(Monitors, MoveFormToMonitor) {
  struct Case {
    const char* name;
    TPosition position;
    int target;
    TRect before, after;
  } cases[] = {
      {"left 100 onto the monitor at 1920", poDesigned, 1, Bounds(100, 100, 400, 300), Bounds(2020, 100, 400, 300)},
      {"reaching below ends at the bottom", poDesigned, 1, Bounds(100, 900, 400, 300), Bounds(2020, 724, 400, 300)},
      {"beyond the right edge never further right", poDesigned, 0, Bounds(3000, 100, 500, 300),
       Bounds(1420, 100, 500, 300)},
      {"taller than the monitor starts at its top", poDesigned, 1, Bounds(2000, 0, 400, 1200),
       Bounds(2000, 0, 400, 1200)},
      {"taskbar: kept in the target's work area", poDesigned, 0, Bounds(100, 900, 400, 300),
       Bounds(100, 740, 400, 300)},
      {"centred in the target's work area", poScreenCenter, 0, Bounds(0, 0, 400, 300), Bounds(760, 370, 400, 300)},
      {"centred and cut to the work area", poScreenCenter, 0, Bounds(0, 0, 400, 1200), Bounds(760, 0, 400, 1040)},
  };
  for (const auto& c : cases) {
    TForm* f = Form(c.before, false);
    f->SetPosition(c.position);
    f->SetBoundsRect(c.before);
    MoveFormToMonitor(f, M(c.target));
    EXPECT_EQ(f->BoundsRect(), c.after) << c.name;
  }
}

TEST_F(Monitors, RelativePositionsAndCentring) {
  TForm* onSecond = Form(Bounds(2020, 150, 400, 300), false);
  // The last argument selects the axis: true subtracts the monitor's left edge, 2020 - 1920 = 100,
  // and false its top edge.
  EXPECT_EQ(MonitorRelativePos(onSecond, onSecond->Left(), true), 100);
  EXPECT_EQ(MonitorRelativePos(onSecond, onSecond->Top(), false), 150);
  TForm* onFirst = Form(Bounds(300, 200, 400, 300), false);
  EXPECT_EQ(MonitorRelativePos(onFirst, 300, true), 300);
  CenterOnWorkArea(onFirst);
  // The top is (1040 - 300) / 2 = 370; centring on the full height of 1080 would give 390.
  EXPECT_EQ(onFirst->BoundsRect(), Bounds(760, 370, 400, 300));
}

}  // namespace
