/*
 * Runs a TZQHTM label on a real form and checks its sizing, link hits, hints and drawing. Posted
 * mouse messages go to the form's window and reach the label through the message loop, while a
 * recorder in place of the shell notes what a click opens or selects. Beeps and link clicks are
 * collected in lists of the fixture. Links are opened in the background, so a test has to wait
 * before it reads the recorder.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "core/uShellEx.h"
#include "look/ShellRecorder.h"
#include "look/ZQ_htmlabel.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"
#include "platform/win/Shell.h"

namespace {

class HtmlLabelTest : public testing::Test {
 protected:
  void SetUp() override {
    // The recorder has to be in place before uShellEx starts, so that no test opens a real page.
    // TearDown goes backwards: it stops uShellEx first and only then takes the recorder away.
    SetShellFace(&shell_);
    uShellEx::Initialize();
    MessageBeepProc = [this](UINT type) { beeps_.push_back(type); };
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(100, 100, 400, 300);
    label_ = new TZQHTM(form_);
    label_->SetParent(form_);
    label_->Font()->SetName("Tahoma");
    // A negative height sets the character height in pixels, so the line height does not follow
    // the display's resolution.
    label_->Font()->SetHeight(-11);
    label_->SetAlign(alTop);
    label_->SetAutoSizing(true);
    label_->OnLinkClick = [this](TObject*, const AnsiString& anchor) { clicked_.push_back(anchor); };
  }
  void TearDown() override {
    delete form_;
    uShellEx::Finalize();
    SetShellFace(nullptr);
    MessageBeepProc = nullptr;
  }
  void SetText(const AnsiString& html) {
    TStringList lines;
    lines.SetText(html);
    label_->SetHTMLText(&lines);
  }
  // A point on the first link of the label, found by its own hit test.
  TPoint LinkPoint() {
    TRect r;
    // Probes every second pixel in reading order. AnchorAt fills r with the link's rectangle,
    // whose middle is returned, so a click does not land on the edge.
    for (int y = 0; y < label_->Height(); y += 2)
      for (int x = 0; x < label_->Width(); x += 2)
        if (!label_->AnchorAt(x, y, r).empty()) return Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ADD_FAILURE() << "no link found";
    return Point(0, 0);
  }
  void Move(int x, int y) {
    // The message goes to the form's window, so the label's position is added to its own
    // coordinates. The pump then delivers it before the caller checks.
    PostMessageW(form_->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(x + label_->Left(), y + label_->Top()));
    vcltest::Pump();
  }
  void ClickAt(TPoint p) { vcltest::Click(form_->Handle(), p.x + label_->Left(), p.y + label_->Top()); }
  void WaitOpened(size_t n) {
    // Gives up after 20 seconds without reporting it; the caller's comparison of the opened links
    // then fails.
    const ULONGLONG end = GetTickCount64() + 20000;
    while (shell_.Opened().size() < n && GetTickCount64() < end) Sleep(5);
  }

  looktest::ShellRecorder shell_;
  TForm* form_ = nullptr;
  TZQHTM* label_ = nullptr;
  std::vector<UINT> beeps_;
  std::vector<AnsiString> clicked_;
};

}  // namespace

TEST_F(HtmlLabelTest, AutoSizesToItsTextAndKeepsItsCaptionEmpty) {
  SetText("<B>Möglicher Fehler:</B><BR>Datei\r\nfehlt<BR>dritte Zeile");
  // The line end inside the text is dropped without a blank in its place, so "Datei" and "fehlt"
  // become one word; only <BR> breaks a line.
  EXPECT_EQ(label_->HTMLText()->Count(), 1) << "line ends removed";
  EXPECT_EQ(label_->GetHTMLString(), "<B>Möglicher Fehler:</B><BR>Dateifehlt<BR>dritte Zeile");
  EXPECT_EQ(label_->Height(), 6) << "autosizing starts from 6";
  form_->Show();
  vcltest::Pump();
  // Three lines of Tahoma at 11 pixels, plus 6.
  TBitmap bitmap(10, 10);
  bitmap.Canvas()->SetFont(*label_->Font());
  const int line = bitmap.Canvas()->TextHeight("gh");
  // With a line height of 13 this makes 45, and 19 for the single line below: the label shrinks as
  // well as grows.
  EXPECT_EQ(label_->Height(), 3 * line + 6);
  EXPECT_EQ(label_->Caption(), "");
  SetText("eins");
  vcltest::Pump();
  EXPECT_EQ(label_->Height(), line + 6);
}

TEST_F(HtmlLabelTest, TheMouseOverALinkShowsTheHandAndAClickOpensIt) {
  SetText("Siehe <A HREF=\"http://example.com/a b\">die Seite</A> hier");
  form_->Show();
  vcltest::Pump();
  const TPoint link = LinkPoint();
  Move(link.x, link.y);
  EXPECT_EQ(label_->Cursor(), crHandPoint);
  // Links are counted from 1.
  EXPECT_EQ(label_->HoverLink(), 1);
  Move(1, 1);
  EXPECT_EQ(label_->Cursor(), crDefault);
  ClickAt(link);
  WaitOpened(1);
  EXPECT_EQ(shell_.Opened(), std::vector<AnsiString>{"http://example.com/a b"});
  EXPECT_EQ(clicked_, std::vector<AnsiString>{"http://example.com/a b"});
  EXPECT_TRUE(beeps_.empty());
  // Beside the link nothing happens.
  ClickAt(Point(1, 1));
  EXPECT_EQ(clicked_.size(), 1u);
}

TEST_F(HtmlLabelTest, RefusedLinksBeepAndSelectLinksShowTheFileInItsFolder) {
  form_->Show();
  const struct {
    const char* target;
    bool opens;
  } refused[] = {{"ftp://example.com/x", false}, {"file://C:\\Daten\\tool.exe", false}, {"notepad", false}};
  for (const auto& r : refused) {
    SetText(AnsiString("<A HREF=\"") + r.target + "\">Ziel</A>");
    vcltest::Pump();
    beeps_.clear();
    clicked_.clear();
    ClickAt(LinkPoint());
    // Only a target with "://" is taken for a link and refused with a warning sound; "notepad"
    // stays silent. OnLinkClick is called for neither.
    if (Pos("://", r.target) > 0) {
      EXPECT_EQ(beeps_, std::vector<UINT>{MB_ICONWARNING}) << r.target;
    } else {
      EXPECT_TRUE(beeps_.empty()) << "not a link target at all: " << r.target;
    }
    EXPECT_TRUE(clicked_.empty()) << r.target;
  }
  SetText("<A HREF=\"FileSelect://C:\\Daten\\Brief.doc\">zeigen</A>");
  vcltest::Pump();
  ClickAt(LinkPoint());
  EXPECT_EQ(shell_.selected, std::vector<AnsiString>{"C:\\Daten\\Brief.doc"});
  EXPECT_EQ(clicked_, std::vector<AnsiString>{"C:\\Daten\\Brief.doc"});
  EXPECT_TRUE(shell_.Opened().empty());
}

TEST_F(HtmlLabelTest, HintsShowTheLinkOrThePlainText) {
  SetText("<B>Kopf</B><BR>mit <A HREF=\"mailto:a@b.de\">Mail</A>");
  form_->Show();
  vcltest::Pump();
  const TPoint link = LinkPoint();
  auto hint = [&](TPoint at) {
    THintInfo info;
    info.CursorPos = at;
    info.HintStr = "eigener";
    // The control's own hint text is preset, so a result of "eigener" means that the label left
    // the hint alone.
    label_->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    return info;
  };
  EXPECT_EQ(hint(link).HintStr, "eigener") << "nothing asked for";
  label_->AnchorHint = true;
  const THintInfo onLink = hint(link);
  EXPECT_EQ(onLink.HintStr, "mailto:a@b.de");
  const TPoint screen = label_->ClientToScreen(link);
  EXPECT_EQ(onLink.HintPos.x, screen.x + 10);
  EXPECT_EQ(onLink.HintPos.y, screen.y - 10);
  label_->HTMLHint = true;
  // Away from a link the whole text is shown: tags are dropped and <BR> becomes a line end. With
  // HTMLHintRaw the markup stays.
  EXPECT_EQ(hint(Point(1, 1)).HintStr, "Kopf\r\nmit Mail");
  label_->HTMLHintRaw = true;
  EXPECT_EQ(hint(Point(1, 1)).HintStr, "<B>Kopf</B><BR>mit <A HREF=\"mailto:a@b.de\">Mail</A>");
}

TEST_F(HtmlLabelTest, ScreenshotOfStylesColoursLinksListsRulesAndMarks) {
  // No border and fixed bounds keep the picture the same size as the reference; autosizing is off
  // because the label fills the form.
  form_->SetBorderStyle(bsNone);
  form_->SetColor(clWhite);
  form_->SetBounds(10, 10, 320, 200);
  label_->SetAlign(alClient);
  label_->SetAutoSizing(false);
  SetText(
      "<B>Fett</B> <I>kursiv</I> <U>unter</U> <S>durch</S> <FONT COLOR=\"clRed\" SIZE=\"3\">rot</FONT> "
      "<FONT BGCOLOR=\"#FFFF80\">gelb</FONT><BR>"
      "Ein <A HREF=\"http://example.com\">Link</A> und <E>Fehlr</E> H<SUB>2</SUB>O m<SUP>3</SUP><HR>"
      "<UL><LI>eins<LI>zwei<UL><LI>drei</UL></UL><BR>"
      "<P ALIGN=\"CENTER\">mittig</P>");
  form_->Show();
  vcltest::Pump();
  auto shot = vcltest::PaintToBitmap(form_);
  EXPECT_TRUE(vcltest::MatchesReference(*shot, "look/htmlabel_styles.bmp"));
}
