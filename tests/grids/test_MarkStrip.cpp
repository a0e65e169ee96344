// The mark strip of the data-aware grid: its layout, its buttons clicked by the real mouse,
// the hint in its status line, and how it looks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "grids/UDBClipPopup.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using namespace vcltest;

// Written as "left,top-right,bottom", so the tables can hold rectangles as text and a failure
// prints them readably.
std::string RectText(const TRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

TEST(MarkStripLayout, ButtonsStatusLineAndSizeFollowTheHighestColumnAndRow) {
  // Buttons are 26 pixels square and start at 3, so column 20 begins at 3 + 20 * 26 = 523. The
  // width is 32 + 26 * highCol, giving 552. Each further row adds 26 to the height and the caption
  // band its own height: 52 + 26 + 14 = 92.
  struct Case {
    int highCol, highRow, topBand;
    const char* size;        // width x height
    const char* lastButton;  // the button at (highCol, highRow)
    const char* status;      // client coordinates
    const char* statusText;
  } cases[] = {
      {0, 0, 0, "32x52", "3,3-29,29", "2,31-26,46", "4,31-26,46"},         // no marks
      {20, 0, 0, "552x52", "523,3-549,29", "2,31-546,46", "4,31-546,46"},  // 20 marks
      {3, 0, 0, "110x52", "81,3-107,29", "2,31-104,46", "4,31-104,46"},    // 3 marks
      {2, 1, 14, "84x92", "55,43-81,69", "2,57-78,72", "4,71-78,86"},      // a caption band, two rows
  };
  for (const auto& c : cases) {
    const TPoint size = dbclip::StripSize(c.highCol, c.highRow, c.topBand);
    EXPECT_EQ(std::to_string(size.x) + "x" + std::to_string(size.y), c.size) << c.highCol;
    EXPECT_EQ(RectText(dbclip::ButtonRect(c.highCol, c.highRow, c.topBand)), c.lastButton) << c.highCol;
    // StatusRect takes no caption band; only the text's rectangle moves down by it. In the last
    // case they start at 57 and at 57 + 14 = 71.
    EXPECT_EQ(RectText(dbclip::StatusRect(c.highRow, size.x)), c.status) << c.highCol;
    EXPECT_EQ(RectText(dbclip::StatusTextRect(c.highRow, size.x, c.topBand)), c.statusText) << c.highCol;
  }
}

// A string grid on a form with its strip, the way the data-aware grid holds it.
class MarkStripTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetColor(clWhite);
    form_->SetBounds(kLeft, kTop, 400, 240);
    // A fixed font and size keep the drawn hints comparable with measured words and with the
    // stored picture.
    form_->Font()->SetName("Tahoma");
    form_->Font()->SetSize(8);
    grid_ = new TStringGrid(form_);
    grid_->SetParent(form_);
    grid_->SetBounds(10, 10, 360, 200);
    strip_ = new TDBClipPopup(grid_);
    // Notes the mark of each clicked button in order: -1 for the clearing button, 0 and up for the
    // marks.
    strip_->OnButtonClick = [this](TObject* button) {
      clicked_.push_back(TDBClipPopup::MarkOfButton(button));
    };
    form_->Show();
    MouseMoveTo(Point(kLeft + 399, kTop + 239));  // out of the way
    Pump();
  }
  void TearDown() override {
    // A test that stopped early may have left the button down, and that would disturb the tests
    // after it.
    MouseButton(false);
    delete form_;
    Pump();
  }
  void Open(std::vector<AnsiString> labels) {
    TStringList list;
    for (const auto& l : labels) list.Add(l);
    // The second argument is the highest mark index and not the count, so an empty list passes -1.
    strip_->SetEntries(&list, list.Count() - 1);
    strip_->Popup();
    Pump();
  }
  // The centre of the button of mark k on the screen (-1: the clearing button).
  TPoint ButtonCentre(int mark) {
    TI_EditButton* b = strip_->ButtonOfMark(mark);
    // EXPECT and not ASSERT, because ASSERT can only be used in functions returning void. The line
    // below gives a harmless point instead.
    EXPECT_NE(b, nullptr) << mark;
    if (!b) return Point(0, 0);
    RECT wr{};
    GetWindowRect(strip_->Handle(), &wr);
    // Button positions count from the strip's corner. Mark 0 sits in column 1, from 29 to 55, so
    // its centre is 42 pixels to the right of the window's edge.
    return Point(wr.left + b->Left + b->Width() / 2, wr.top + b->Top + b->Height / 2);
  }
  TRect StatusOnScreen() {
    TRect r = dbclip::StatusRect(strip_->HighestRow(), strip_->Width());
    TPoint o = strip_->ClientToScreen(Point(0, 0));
    OffsetRect(&r, o.x, o.y);
    return r;
  }
  std::unique_ptr<TBitmap> ShootScreen(const TRect& r) {
    // Three rounds of pumping and waiting, about 60 ms, give the painting time to reach the screen
    // before it is copied.
    for (int i = 0; i < 3; ++i) {
      Pump();
      Sleep(20);
    }
    auto b = std::make_unique<TBitmap>(RectWidth(r), RectHeight(r));
    // Copies from the screen and not from the strip's own canvas, so the tests see what is really
    // shown there.
    HDC screen = GetDC(nullptr);
    BitBlt(b->Canvas()->Handle(), 0, 0, RectWidth(r), RectHeight(r), screen, r.left, r.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    // GDI may hold calls back in a batch; the flush makes sure the copy is done before its pixels
    // are read.
    GdiFlush();
    return b;
  }
  // The words written in the status line.
  std::vector<InkWord> StatusWords() {
    auto shot = ShootScreen(StatusOnScreen());
    auto lines = InkLines(*shot, Rect(0, 0, shot->Width(), shot->Height()));
    // No ink gives an empty list, which is how the tests recognise a cleared status line.
    return lines.empty() ? std::vector<InkWord>() : lines[0];
  }

  static constexpr int kLeft = 60, kTop = 60;
  TForm* form_;
  TStringGrid* grid_;
  TDBClipPopup* strip_;
  std::vector<int> clicked_;
};

TEST_F(MarkStripTest, StripHoldsTheClearingButtonAndOneButtonPerMark) {
  struct Case {
    int marks;
    int width;
    const char* clearHint;
  } cases[] = {{0, 32, "Leer"}, {20, 552, "Löschen"}, {3, 110, "Löschen"}};
  for (const auto& c : cases) {
    std::vector<AnsiString> labels;
    for (int k = 0; k < c.marks; ++k) labels.push_back("Merker " + std::to_string(k + 1));
    Open(labels);
    EXPECT_EQ(strip_->Buttons()->GetCount(), c.marks + 1);
    EXPECT_EQ(strip_->Width(), c.width);
    EXPECT_EQ(strip_->Height(), 52);
    RECT wr{};
    GetWindowRect(strip_->Handle(), &wr);
    EXPECT_EQ(wr.right - wr.left, c.width) << "the window has the strip's size";
    TI_EditButton* clear = strip_->ButtonOfMark(-1);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->Hint, c.clearHint);
    EXPECT_EQ(RectText(clear->GetBoundsRect()), "3,3-29,29");
    for (int k = 0; k < c.marks; ++k) {
      TI_EditButton* b = strip_->ButtonOfMark(k);
      ASSERT_NE(b, nullptr) << k;
      EXPECT_EQ(b->Hint, labels[k]);
      // Mark k stands in column k + 1, because the clearing button takes column 0.
      EXPECT_EQ(RectText(b->GetBoundsRect()), RectText(dbclip::ButtonRect(k + 1, 0, 0))) << k;
    }
    // Below the top-left title cell of the grid.
    const TRect cell = grid_->CellRect(0, 0);
    const TPoint at = grid_->ClientToScreen(Point(cell.left, cell.bottom));
    EXPECT_EQ(wr.left, at.x);
    EXPECT_EQ(wr.top, at.y);
    // Closed after each case, so the next one pops up afresh with its own number of buttons.
    strip_->HidePopup();
  }
}

TEST_F(MarkStripTest, ClickOnAButtonReachesTheEventWithItsMark) {
  Open({"Erster", "Zweiter", "Dritter"});
  // A window holding the mouse capture would get all mouse input; after the release it goes to the
  // window under the cursor.
  ReleaseCapture();
  for (int mark : {1, -1, 2, 0}) MouseClickAt(ButtonCentre(mark));
  EXPECT_EQ(clicked_, (std::vector<int>{1, -1, 2, 0}));
  // Pressed on a button, dragged off the strip and released there: no click.
  MouseMoveTo(ButtonCentre(0));
  MouseButton(true);
  // With three marks the strip is 110 by 52 pixels, so this point of the grid lies well outside
  // it.
  MouseMoveTo(grid_->ClientToScreen(Point(300, 150)));
  MouseButton(false);
  EXPECT_EQ(clicked_, (std::vector<int>{1, -1, 2, 0}));
}

TEST_F(MarkStripTest, AClickWhoseHandlerClearsTheMarksRebuildsTheStripAfterIt) {
  Open({"Erster", "Zweiter", "Dritter"});
  ReleaseCapture();
  // As the grid does: the clearing button empties the marks and the strip shows none.
  strip_->OnButtonClick = [this](TObject* button) {
    // The mark is read before SetEntries, while the clicked button still belongs to the present
    // entries.
    clicked_.push_back(TDBClipPopup::MarkOfButton(button));
    TStringList none;
    strip_->SetEntries(&none, -1);
  };
  MouseClickAt(ButtonCentre(-1));
  // The rebuild must not remove the button whose click is still running. The pump lets it finish
  // before the strip is checked: from 4 buttons to 1 and from 110 pixels to 32.
  Pump();
  EXPECT_EQ(clicked_, (std::vector<int>{-1}));
  EXPECT_EQ(strip_->Buttons()->GetCount(), 1);
  EXPECT_EQ(strip_->ButtonOfMark(-1)->Hint, "Leer");
  EXPECT_EQ(strip_->Width(), 32);
  MouseClickAt(ButtonCentre(-1));
  EXPECT_EQ(clicked_, (std::vector<int>{-1, -1})) << "the new button works";
}

TEST_F(MarkStripTest, TheGridsNewWindowKeepsItsOneStripWorking) {
  Open({"Erster", "Zweiter"});
  strip_->HidePopup();
  // Recreating the grid's window destroys the windows of its children too, so the strip needs a
  // new one with its buttons attached again.
  grid_->RecreateWnd();
  Pump();
  int strips = 0;
  for (int i = 0; i < grid_->ControlCount(); ++i)
    if (dynamic_cast<TDBClipPopup*>(grid_->Controls(i))) ++strips;
  EXPECT_EQ(strips, 1);
  Open({"Erster", "Zweiter"});
  ReleaseCapture();
  MouseClickAt(ButtonCentre(1));
  EXPECT_EQ(clicked_, (std::vector<int>{1})) << "the buttons are hooked to the strip's new window";
}

TEST_F(MarkStripTest, HintShowsInTheStatusLineAndLeavesWithTheMouse) {
  Open({"Kunde&Co", "Lager"});
  ReleaseCapture();
  EXPECT_TRUE(StatusWords().empty());
  MouseMoveTo(ButtonCentre(0));
  Pump();
  EXPECT_EQ(strip_->StatusText(), "Kunde&Co");
  const auto shown = StatusWords();
  // Only the widths are compared. Text drawn with prefix handling would swallow the ampersand and
  // come out narrower.
  const auto expected = DrawnWords(strip_->Font(), "Kunde&Co");
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_EQ(expected.size(), 1u);
  EXPECT_EQ(shown[0].right - shown[0].left, expected[0].right - expected[0].left)
      << "the label is written as it is, the ampersand included";

  MouseMoveTo(ButtonCentre(-1));
  Pump();
  EXPECT_EQ(strip_->StatusText(), "Löschen");
  // From a button to an empty place of the strip: the line is cleared.
  const TPoint empty = strip_->ClientToScreen(Point(strip_->ClientWidth() - 3, 40));
  // With two marks the strip is 84 wide, so this is x 81, y 40: below the buttons, which end at
  // 29, and right of the status line, which ends at 78.
  MouseMoveTo(empty);
  Pump();
  EXPECT_EQ(strip_->StatusText(), "");
  EXPECT_TRUE(StatusWords().empty());
}

TEST_F(MarkStripTest, KeysChangeNothingInTheStrip) {
  Open({"Erster"});
  for (WORD key : {VK_RETURN, VK_SPACE, VK_ESCAPE, VK_RIGHT}) {
    // KeyDown takes the key by reference and sets it to 0 to show that it is used up, so a copy is
    // passed and the original stays for the message.
    Word k = key;
    strip_->KeyDown(k, {});
    EXPECT_EQ(k, 0) << key;
  }
  EXPECT_TRUE(clicked_.empty());
}

TEST_F(MarkStripTest, ScreenshotWithThreeMarksAndAHotButton) {
  Open({"Erster", "Zweiter", "Dritter"});
  ReleaseCapture();
  // Mark 1 is the middle one, so the picture shows a hot button between two plain ones and
  // "Zweiter" in the status line.
  MouseMoveTo(ButtonCentre(1));
  Pump();
  RECT wr{};
  GetWindowRect(strip_->Handle(), &wr);
  // The cursor itself is not part of the shot; the hot button and its hint are.
  EXPECT_TRUE(MatchesReference(*ShootScreen(Rect(wr.left - 4, wr.top - 4, wr.right + 4, wr.bottom + 4)),
                               "grids/mark_strip.bmp"));
}

}  // namespace
