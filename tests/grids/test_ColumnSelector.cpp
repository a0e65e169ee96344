// The column-selector opener with a test selector registered under the selector's class
// name, shown modally and closed by a real click (SendInput), and with the class missing or
// of another kind.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "grids/ColSelectorBase.h"
#include "grids/IDBGrids.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VclTestSupport.h"
#include "platform/win/UtilWindow.h"

namespace {

using vcltest::Pump;

// The tests hand a registered class to the opener, which builds the selector itself, so the
// selector reports back through these globals. Its overrides append one text per stage, and a test
// compares the whole list, which checks the order of the stages as well as the state seen in each.
// SetUp resets them all, and the flag loop resets steps and counters again for each pass.
std::vector<std::string> g_steps;
int g_made = 0, g_freed = 0;
bool g_prepareRaises = false;
IDBGrids::TI_CustomDBGrid* g_grid = nullptr;

std::string YesNo(bool v) { return v ? "ja" : "nein"; }

class TTestSelector : public TColSelectBase {
 public:
  explicit TTestSelector(TComponent* AOwner) : TColSelectBase(AOwner) {
    ++g_made;
    SetBounds(150, 120, 260, 140);
    Ok = new TButton(this);
    Ok->SetParent(this);
    Ok->SetBounds(20, 20, 90, 28);
    Ok->SetCaption("OK");
    // The modal result lets the click end the modal run without a click handler.
    Ok->SetModalResult(mrOk);
    OnShow = [this](TObject*) {
      g_steps.push_back("show key=" + ColumnFileKey + " open=" + YesNo(CurrentColumnSelector == this));
      // Created at the first show and shared by later selectors, so the handler captures nothing
      // and takes the current selector from LParam.
      static HWND runner = AllocateHWnd([](TUtilMessage& m) {
        if (m.Msg != WM_USER) return;
        auto* self = reinterpret_cast<TTestSelector*>(m.LParam);
        // The middle of the 90 by 28 button, in its client coordinates.
        POINT p{45, 14};
        ::ClientToScreen(self->Ok->Handle(), &p);
        vcltest::MouseClickAt(TPoint(p.x, p.y));
      });
      // Posted rather than sent, so the click comes from the message loop after this handler has
      // returned.
      PostMessageW(runner, WM_USER, 0, reinterpret_cast<LPARAM>(this));
    };
  }
  ~TTestSelector() override { ++g_freed; }
  AnsiString ClassName() const override { return "TTestSelector"; }
  void FormCreate(TObject* Sender) override {
    // The base runs first, so the step records CurrentColumnSelector as the base handler leaves
    // it.
    TColSelectBase::FormCreate(Sender);
    g_steps.push_back("create open=" + YesNo(CurrentColumnSelector == this));
  }
  void Prepare() override {
    // The key is still empty here and reads "Artikel" in the show step: the opener sets it between
    // the two.
    g_steps.push_back("prepare grid=" + YesNo(Grid == g_grid) + " key=" + ColumnFileKey);
    // Thrown after the step is recorded, so the list still proves that Prepare was reached.
    if (g_prepareRaises) throw Exception("Vorbereitung gescheitert");
  }
  void FormClose(TObject* Sender, TCloseAction& Action) override {
    TColSelectBase::FormClose(Sender, Action);
    g_steps.push_back("close open=" + YesNo(CurrentColumnSelector == this));
  }
  TButton* Ok = nullptr;
};

class TPlainForm : public TForm {
 public:
  // Counting in the constructor shows whether an unsuitable form gets built at all, even if it is
  // freed at once.
  explicit TPlainForm(TComponent* AOwner) : TForm(AOwner) { ++g_made; }
  AnsiString ClassName() const override { return "TPlainForm"; }
};

class ColumnSelectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_steps.clear();
    g_made = g_freed = 0;
    g_prepareRaises = false;
    grid_ = new IDBGrids::TI_DBGrid(nullptr);
    g_grid = grid_;
    // The handler captures the fixture, so TearDown has to clear it before the fixture goes.
    ShowMessageProc = [this](const AnsiString& msg) { messages_.push_back(msg); };
  }
  void TearDown() override {
    ShowMessageProc = nullptr;
    // The registration outlives a test, so it is removed here to keep it from reaching the next
    // one.
    UnRegisterClass(ColumnSelectorClassName);
    delete grid_;
    Pump();
  }
  void RegisterSelector() {
    TClassBuilder<TTestSelector>(ColumnSelectorClassName, "TColSelectBase").Creatable();
  }
  IDBGrids::TI_DBGrid* grid_ = nullptr;
  std::vector<AnsiString> messages_;
};

TEST_F(ColumnSelectorTest, TheRegisteredSelectorGetsGridAndKeyIsShownModallyAndFreed) {
  RegisterSelector();
  struct Case {
    bool flag;
    std::vector<std::string> steps;
  } cases[] = {
      {true, {"create open=ja", "prepare grid=ja key=", "show key=Artikel open=ja", "close open=nein"}},
      {false, {"create open=ja", "show key=Artikel open=ja", "close open=nein"}},
  };
  for (const Case& c : cases) {
    g_steps.clear();
    g_made = g_freed = 0;
    OpenColumnSelectorDialog(grid_, "Artikel", c.flag);
    EXPECT_EQ(g_steps, c.steps) << "flag " << c.flag;
    EXPECT_EQ(g_freed, g_made) << "flag " << c.flag;
    EXPECT_EQ(CurrentColumnSelector, nullptr);
    EXPECT_TRUE(messages_.empty());
  }
}

TEST_F(ColumnSelectorTest, AnErrorBeforeShowingFreesTheSelectorAndReachesTheCaller) {
  RegisterSelector();
  g_prepareRaises = true;
  EXPECT_THROW(OpenColumnSelectorDialog(grid_, "Artikel", true), Exception);
  // The list ends at prepare, so neither show nor close ran and the cleanup cannot have relied on
  // FormClose.
  EXPECT_EQ(g_steps, (std::vector<std::string>{"create open=ja", "prepare grid=ja key="}));
  EXPECT_EQ(g_freed, g_made);
  EXPECT_EQ(CurrentColumnSelector, nullptr) << "a selector freed without closing is not the open one";
}

TEST_F(ColumnSelectorTest, AMissingOrUnsuitableClassIsReportedOnEveryCall) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
  } cases[] = {
      {"no class of the name", [] {}},
      {"a form of another kind under the name",
       [] { TClassBuilder<TPlainForm>(ColumnSelectorClassName, "TForm").Creatable(); }},
      {"the base itself, which cannot be made under the name",
       [] { TClassBuilder<TColSelectBase>(ColumnSelectorClassName, "TForm"); }},
  };
  for (const Case& c : cases) {
    // Clears what the previous case registered under the same name.
    UnRegisterClass(ColumnSelectorClassName);
    c.setUp();
    messages_.clear();
    OpenColumnSelectorDialog(grid_, "", false);
    // The second call, with the other flag, must report again, hence two equal messages per case.
    OpenColumnSelectorDialog(grid_, "", true);
    EXPECT_EQ(messages_, (std::vector<AnsiString>{"Missing Class \"TFColSelectFrm\"",
                                                  "Missing Class \"TFColSelectFrm\""}))
        << c.name;
    EXPECT_EQ(g_made, 0) << c.name << ": nothing of the class runs";
    EXPECT_EQ(CurrentColumnSelector, nullptr) << c.name;
  }
}

}  // namespace
