// Size limits a control sets while it is resized, the process-wide scratch bitmap of the
// grids, and the system locale's language as tests replace it.
#include <gtest/gtest.h>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SharedBitmap.h"
#include "platform/vcl/VclTestSupport.h"
#include "platform/win/Locale.h"

namespace {

using namespace vcltest;

// A panel that never gets narrower than the sum of its parts, whatever its Constraints say.
class PartsPanel : public TPanel {
 public:
  using TPanel::TPanel;
  // Zero leaves the inherited minimum as it is, because only a larger value replaces it below.
  int partsWidth = 0;

 protected:
  // The inherited call goes first because it applies the Constraints and runs the event, and the
  // sum of the parts is laid over that result. With parts of 200 and an event maximum of 180, a
  // width of 20 or 100 therefore still ends at 200: the raised minimum beats the maximum.
  void ConstrainedResize(int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight) override {
    TPanel::ConstrainedResize(MinWidth, MinHeight, MaxWidth, MaxHeight);
    if (partsWidth > MinWidth) MinWidth = partsWidth;
  }
};

class ConstrainedResizeTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    // Without a border the form's width is also its client width, so the alignment test can
    // compare the panel with 380 directly.
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(30, 30, 400, 200);
    panel_ = new PartsPanel(form_);
    panel_->SetParent(form_);
    panel_->SetBounds(0, 0, 300, 100);
    form_->Show();
    Pump();
  }
  void TearDown() override {
    delete form_;
    Pump();
  }
  int WindowWidth() {
    RECT r{};
    GetWindowRect(panel_->Handle(), &r);
    return r.right - r.left;
  }
  TForm* form_;
  PartsPanel* panel_;
};

TEST_F(ConstrainedResizeTest, TheControlAndItsEventSetTheLimitsOfEveryNewSize) {
  panel_->Constraints()->SetMinWidth(50);
  panel_->Constraints()->SetMaxHeight(150);
  struct Case {
    const char* name;
    int partsWidth;
    int eventMaxWidth;  // -1: no event
    int askedWidth, askedHeight;
    int width, height;
  } cases[] = {
      {"the Constraints alone", 0, -1, 20, 400, 50, 150},
      {"the control raises the minimum", 120, -1, 60, 80, 120, 80},
      {"a wide enough size passes", 120, -1, 200, 80, 200, 80},
      {"the event caps the width", 120, 180, 250, 80, 180, 80},
      {"the event sees the control's minimum", 200, 180, 100, 80, 200, 80},
  };
  // One panel serves every case, so both the parts and the event are set anew each time. A null
  // event is what takes the previous case's limit away.
  for (const auto& c : cases) {
    panel_->partsWidth = c.partsWidth;
    if (c.eventMaxWidth >= 0)
      panel_->OnConstrainedResize = [&](TObject* sender, int& minW, int&, int& maxW, int&) {
        EXPECT_EQ(sender, panel_);
        EXPECT_EQ(minW, 50) << "the event runs before the control's own limits";
        maxW = c.eventMaxWidth;
      };
    else
      panel_->OnConstrainedResize = nullptr;
    panel_->SetBounds(0, 0, c.askedWidth, c.askedHeight);
    Pump();
    EXPECT_EQ(panel_->Width(), c.width) << c.name;
    EXPECT_EQ(panel_->Height(), c.height) << c.name;
    EXPECT_EQ(WindowWidth(), c.width) << c.name;
  }
}

TEST_F(ConstrainedResizeTest, AlignmentHonoursTheLimitsWhenTheParentShrinks) {
  panel_->partsWidth = 250;
  panel_->SetAlign(alClient);
  form_->SetWidth(380);
  Pump();
  EXPECT_EQ(panel_->Width(), 380);
  // The client area is now 180 wide, yet the panel's minimum of 250 wins over the alignment, so
  // the panel reaches beyond its parent.
  form_->SetWidth(180);
  Pump();
  EXPECT_EQ(panel_->Width(), 250) << "the client-aligned panel keeps the width of its parts";
  EXPECT_EQ(WindowWidth(), 250);
}

TEST(SharedBitmap, TheFirstHolderMakesItAndTheLastFreesIt) {
  TSharedBitmap shared;
  EXPECT_EQ(shared.Bitmap(), nullptr);
  shared.Release();  // without holders: nothing
  EXPECT_EQ(shared.Users(), 0);
  TBitmap* first = shared.Acquire();
  ASSERT_NE(first, nullptr);
  // The size marks this bitmap: the second holder must see the width of 20, and the fresh bitmap
  // at the end must not.
  first->SetSize(20, 10);
  TBitmap* second = shared.Acquire();
  EXPECT_EQ(second, first) << "one bitmap for every holder";
  EXPECT_EQ(second->Width(), 20);
  shared.Release();
  EXPECT_EQ(shared.Bitmap(), first) << "still held by one";
  shared.Release();
  EXPECT_EQ(shared.Bitmap(), nullptr);
  TBitmap* again = shared.Acquire();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->Empty()) << "a new holder after the last gets a fresh bitmap";
  shared.Release();
}

TEST(SystemLocale, TestsReplaceTheLanguageAndRestoreTheSystems) {
  const LANGID system = GetSystemDefaultLangID();
  EXPECT_EQ(SystemDefaultLangID(), system);
  SetSystemDefaultLangIDSource([] { return MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN); });
  EXPECT_EQ(SystemPrimaryLanguage(), LANG_KOREAN);
  // The primary language is the low ten bits of the identifier, so the sublanguage must be gone
  // from the result.
  EXPECT_EQ(SystemPrimaryLanguage(), 18);
  // The replacement holds for the whole process, so it has to be taken back before other tests ask
  // for the language.
  SetSystemDefaultLangIDSource(nullptr);
  EXPECT_EQ(SystemDefaultLangID(), system);
}

}  // namespace
