// The memo on the system's multi-line EDIT window: its lines before and after the window,
// the window's styles, selections and the caret across line ends, and paging.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using vcltest::PressKey;
using vcltest::Pump;

class MemoTest : public testing::Test {
 protected:
  // The memo gets no parent here and so has no window yet; tests can work on it in that state
  // until they call ShowMemo.
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(10, 10, 300, 240);
    memo_ = new TMemo(form_);
    memo_->SetBounds(10, 10, 200, 120);
    memo_->OnChange = [this](TObject*) { ++changes_; };
  }
  void TearDown() override {
    // The form owns the memo and takes it along. Pump then handles what the closed windows left in
    // the queue.
    delete form_;
    Pump();
  }
  void ShowMemo() {
    memo_->SetParent(form_);
    form_->Show();
    Pump();
  }
  // Read line by line through Count and Strings, so a comparison checks that both agree on where
  // the lines end.
  std::vector<std::string> Lines() {
    std::vector<std::string> r;
    for (int i = 0; i < memo_->Lines()->Count(); ++i) r.push_back(memo_->Lines()->Strings(i));
    return r;
  }
  // The handle is fetched on each call, because some settings replace the window.
  LONG Style() { return GetWindowLongW(memo_->Handle(), GWL_STYLE); }

  TForm* form_;
  TMemo* memo_;
  int changes_ = 0;
};

using Strings = std::vector<std::string>;

// A line end closes a line and does not open another: "eins\r\n" is one line, and the last \r\n of
// the fifth case closes its empty fourth line. A lone \n or \r also ends a line.
TEST_F(MemoTest, LinesAreTheTextSplitAtLineEnds) {
  struct Case {
    const char* text;
    Strings lines;
  } cases[] = {
      {"", {}},
      {"eins", {"eins"}},
      {"eins\r\n", {"eins"}},
      {"eins\r\nzwei", {"eins", "zwei"}},
      {"eins\r\n\r\nzwei\r\n\r\n", {"eins", "", "zwei", ""}},
      {"a\nb\rc", {"a", "b", "c"}},
  };
  // Without a window first: once ShowMemo has run, the memo keeps its window for the rest of the
  // test.
  for (bool window : {false, true}) {
    if (window) ShowMemo();
    for (const Case& c : cases) {
      memo_->SetText(c.text);
      EXPECT_EQ(Lines(), c.lines) << c.text << (window ? " (window)" : "");
    }
  }
}

TEST_F(MemoTest, LineEditsBeforeTheWindowReachIt) {
  // The list goes from Scheibe, Rahmen to Kopf, Scheibe, Rahmen; then index 2 is replaced and
  // index 1 deleted, which leaves Kopf and Flügel.
  TStrings* lines = memo_->Lines();
  lines->Add("Scheibe");
  lines->Add("Rahmen");
  lines->Insert(0, "Kopf");
  lines->SetStrings(2, "Fl\xFCgel");
  lines->Delete(1);
  EXPECT_EQ(memo_->GetText(), "Kopf\r\nFl\xFCgel\r\n");
  // None of the edits, nor reading the text, may create the window; otherwise the test would not
  // cover the stored lines.
  EXPECT_FALSE(memo_->HandleAllocated());
  // Two lines are left, so 2 is the first index that cannot be deleted. Insert accepts one more,
  // the end of the list, and refuses from 3 on.
  EXPECT_THROW(lines->Delete(2), EStringListError);
  EXPECT_THROW(lines->Insert(3, "x"), EStringListError);
  EXPECT_THROW(lines->Strings(-1), EStringListError);

  ShowMemo();
  ASSERT_TRUE(memo_->HandleAllocated());
  EXPECT_EQ(Lines(), (Strings{"Kopf", "Fl\xFCgel"}));
  // Return in the window breaks the line where the caret is.
  memo_->SetFocus();
  Pump();
  // Position 2 lies between "Ko" and "pf", where Return must break the line.
  memo_->SetSelStart(2);
  PressKey(memo_->Handle(), VK_RETURN);
  EXPECT_EQ(Lines(), (Strings{"Ko", "pf", "Fl\xFCgel"}));
  // The lines survive a new window.
  memo_->SetWordWrap(false);
  EXPECT_EQ(Lines(), (Strings{"Ko", "pf", "Fl\xFCgel"}));
}

TEST_F(MemoTest, AWholeListIsWrittenOnce) {
  ShowMemo();
  TStringList source;
  for (int i = 0; i < 200; ++i) source.Add("Zeile " + IntToStr(i));
  // Changes counted while the memo was set up or shown must not enter the count below.
  changes_ = 0;
  memo_->SetLines(&source);
  // One notification for the whole list, not one for each of its 200 lines.
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(memo_->Lines()->Count(), 200);
  EXPECT_EQ(memo_->Lines()->Strings(199), "Zeile 199");
  memo_->Lines()->SetText("a\r\nb");
  EXPECT_EQ(changes_, 2);
  // Text set through the lines comes back with a line end after the last line too, though none was
  // given.
  EXPECT_EQ(memo_->GetText(), "a\r\nb\r\n");
  // An update that changes nothing leaves the text alone.
  memo_->Lines()->BeginUpdate();
  memo_->Lines()->EndUpdate();
  EXPECT_EQ(changes_, 2);
}

TEST_F(MemoTest, WindowStylesFollowTheSettings) {
  // Set before the window exists, so it has to be part of the window's creation; the later
  // settings have to reach a window that is already there.
  memo_->SetScrollBars(ssVertical);
  ShowMemo();
  EXPECT_TRUE(Style() & ES_MULTILINE);
  EXPECT_TRUE(Style() & WS_VSCROLL);
  EXPECT_FALSE(Style() & WS_HSCROLL);
  EXPECT_FALSE(Style() & ES_AUTOHSCROLL) << "wrapped lines do not scroll sideways";
  EXPECT_EQ(memo_->Height(), 120) << "a memo keeps its height";
  memo_->SetScrollBars(ssBoth);
  memo_->SetWordWrap(false);
  EXPECT_TRUE(Style() & WS_HSCROLL);
  EXPECT_TRUE(Style() & ES_AUTOHSCROLL);
  memo_->SetScrollBars(ssNone);
  EXPECT_FALSE(Style() & (WS_VSCROLL | WS_HSCROLL));
}

TEST_F(MemoTest, SelectionAndCaretCountLineEnds) {
  ShowMemo();
  // The positions are a 0, b 1, \r 2, \n 3, c 4 to e 6, \r 7, \n 8 and f 9: unlike in the rich
  // edit, a line end counts two.
  memo_->SetText("ab\r\ncde\r\nf");
  struct Case {
    int start, length;
    const char* selected;
    int caretX, caretY;
  } cases[] = {
      {0, 0, "", 0, 0}, {4, 3, "cde", 3, 1}, {1, 4, "b\r\nc", 1, 1}, {9, 1, "f", 1, 2}, {7, 3, "\r\nf", 1, 2},
  };
  for (const Case& c : cases) {
    memo_->SetSelStart(c.start);
    memo_->SetSelLength(c.length);
    EXPECT_EQ(memo_->SelStart(), c.start);
    EXPECT_EQ(memo_->SelLength(), c.length);
    EXPECT_EQ(memo_->SelText(), c.selected);
    EXPECT_EQ(memo_->CaretPos().x, c.caretX) << c.start;
    EXPECT_EQ(memo_->CaretPos().y, c.caretY) << c.start;
  }
}

TEST_F(MemoTest, PagesDownAndUpWithinTheText) {
  memo_->SetScrollBars(ssVertical);
  ShowMemo();
  for (int i = 0; i < 60; ++i) memo_->Lines()->Add(IntToStr(i));
  ASSERT_EQ(memo_->TopLine(), 0);
  // ScrollPage returns the number of lines actually moved, negative when going up, so the results
  // can be checked against TopLine and added up.
  const int page = memo_->ScrollPage(true);
  EXPECT_GT(page, 1);
  EXPECT_EQ(memo_->TopLine(), page);
  EXPECT_EQ(memo_->ScrollPage(false), -page);
  EXPECT_EQ(memo_->ScrollPage(false), 0) << "nothing above the first line";
  int moved = 0;
  // Far more calls than needed; those made after the end is reached add 0, so the sum is the
  // distance from the first line to the last possible top line.
  for (int i = 0; i < 60; ++i) moved += memo_->ScrollPage(true);
  EXPECT_LT(moved, 60) << "paging stops at the last lines";
  EXPECT_EQ(memo_->ScrollPage(true), 0);
}

}  // namespace
