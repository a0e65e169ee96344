/*
 * Tests the text preparation of the message box and then the box itself as message, question and
 * input. The calls under test block in a modal loop, so a BoxScript is set up first, and its timer
 * works inside that loop: it finds the box, runs one step per tick and records the modal result.
 * Steps post keys and clicks or check the open box; after the call returns, the test compares the
 * recorded result with the returned answer. Monitors, scale and form hook are process-wide, so
 * tests that change them put them back, partly in TearDown.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/UFormHooks.h"
#include "core/UMonitors.h"
#include "core/uShellEx.h"
#include "look/HtmlMiniMarkup.h"
#include "look/ShellRecorder.h"
#include "look/ULookAndFeel.h"
#include "look/zq.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

// Drives a box that a call shows modally: one step per tick of a timer, each once the box is
// up and the messages of the step before are handled (a timer ticks only on an empty queue).
// A box still open a good while after the last step is closed and reported.
class BoxScript {
 public:
  using Step = std::function<void(TFZQ_BOX* Box)>;
  // Must be constructed before the call that shows the box, since that call does not return until
  // the box closes. The timer is enabled here, but its ticks arrive only once the modal loop
  // handles messages.
  explicit BoxScript(std::vector<Step> steps) : steps_(std::move(steps)) {
    timer_.SetInterval(20);
    timer_.OnTimer = [this](TObject*) { Tick(); };
    timer_.SetEnabled(true);
  }
  // The box's modal result when it closed (mrNone: it never closed by itself).
  TModalResult result = mrNone;
  // The box last found. Tests only compare it with null after the call, to make sure that a box
  // was shown at all, and do not read through it.
  TFZQ_BOX* seen = nullptr;

 private:
  // Asks for visible and modal together, so a form that exists but is not in its modal loop is
  // passed over; null means wait for the next tick.
  static TFZQ_BOX* ShownBox() {
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (auto* box = dynamic_cast<TFZQ_BOX*>(Screen->Forms(i)))
        if (box->Visible() && box->FormState().Contains(fsModal)) return box;
    return nullptr;
  }
  void Tick() {
    TFZQ_BOX* box = ShownBox();
    if (!box) return;
    if (box != seen) {
      seen = box;
      // Hooked on the first tick that sees the box, before its first step runs, so that a step
      // which closes the box at once is recorded too.
      box->OnClose = [this, box](TObject*, TCloseAction&) { result = box->ModalResult(); };
    }
    if (next_ < steps_.size()) {
      // The index moves on before the step runs. If a step handles messages itself and the timer
      // ticks inside it, the next step is taken and not the same one again.
      steps_[next_++](box);
    } else if (++idle_ == 250) {
      ADD_FAILURE() << "the box is still open after its last step";
      // Reached after 250 idle ticks of 20 ms, about five seconds. The handler is removed first,
      // so the forced mrAbort is not recorded and result stays mrNone.
      box->OnClose = nullptr;
      box->SetModalResult(mrAbort);
    }
  }
  std::vector<Step> steps_;
  size_t next_ = 0;
  int idle_ = 0;
  // Without an owner and declared last, so it is destroyed first and cannot tick into steps that
  // are already gone.
  TTimer timer_{nullptr};
};

// A key at the focused control, as the keyboard sends it.
BoxScript::Step Key(WORD vk) {
  // The focus is read when the step runs, not when the script is written. The messages are posted,
  // so they pass through the message loop like real input. Their parameter holds repeat count 1
  // and the scan code from bit 16 on; the two top bits mark the release of a key that was down.
  return [vk](TFZQ_BOX* box) {
    HWND focus = GetFocus() ? GetFocus() : box->Handle();
    const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    PostMessageW(focus, WM_KEYDOWN, vk, 1 | (scan << 16));
    PostMessageW(focus, WM_KEYUP, vk, 1 | (scan << 16) | 0xC0000000);
  };
}

// Holds a key (Ctrl, Shift) for the steps between Hold and Release.
BoxScript::Step Hold(BYTE vk, bool down) {
  return [vk, down](TFZQ_BOX*) {
    BYTE state[256];
    GetKeyboardState(state);
    // Bit 0x80 of an entry means pressed, and the lowest bit, the toggle state, is kept. The state
    // lasts beyond the step, so every Hold(vk, true) needs a Hold(vk, false) later in the script.
    state[vk] = down ? state[vk] | 0x80 : state[vk] & 0x7F;
    SetKeyboardState(state);
  };
}

// Characters typed at the focused control.
BoxScript::Step Type(const char* text) {
  return [text](TFZQ_BOX* box) {
    HWND focus = GetFocus() ? GetFocus() : box->Handle();
    // Sends finished characters without a key press, so their case stays as written whatever the
    // state of Shift. The cast keeps characters above 127 from turning into negative values. The
    // text is read only when the step runs, so it has to live until then, as string literals do.
    for (const char* c = text; *c; ++c) PostMessageW(focus, WM_CHAR, static_cast<unsigned char>(*c), 1);
  };
}

BoxScript::Step FocusOn(std::function<TWinControl*(TFZQ_BOX*)> which) {
  // The control is asked for through a function because the box does not exist yet when the script
  // is written.
  return [which](TFZQ_BOX* box) { which(box)->SetFocus(); };
}

BoxScript::Step StillOpen(const char* why) {
  return [why](TFZQ_BOX* box) { EXPECT_TRUE(box->Visible()) << why; };
}

BoxScript::Step ClickOn(std::function<TControl*(TFZQ_BOX*)> which) {
  return [which](TFZQ_BOX* box) {
    TControl* c = which(box);
    const TPoint at = c->ClientToScreen(Point(c->Width() / 2, c->Height() / 2));
    // A windowed control gets the click at its own window, a graphic one at the box's window. The
    // middle of the control goes through screen coordinates, so the same conversion serves both.
    HWND wnd = dynamic_cast<TWinControl*>(c) ? static_cast<TWinControl*>(c)->Handle() : box->Handle();
    POINT p{at.x, at.y};
    ScreenToClient(wnd, &p);
    PostMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PostMessageW(wnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  };
}

class MessageBoxTest : public testing::Test {
 protected:
  // Takes back what a case may have set for the whole process, so the next box sees the real
  // monitors and scale again. The pump clears messages left over from the closed box.
  void TearDown() override {
    vcltest::RestoreMonitors();
    SetScalePercentProvider(nullptr);
    ClearFormHook();
    vcltest::Pump();
  }
  // A screen of the given size, one monitor with a taskbar of 40 pixels.
  static void ScreenOf(int width, int height) {
    // The taskbar is taken off the work area, not off the screen: 1280 x 900 leaves a work area
    // 860 high, while limits in percent count from 900.
    vcltest::InstallMonitors({vcltest::MakeMonitor(0, Rect(0, 0, width, height), 40, true)});
  }
};

}  // namespace

TEST(MessageBoxTextTest, LinesFromBreaksInAnyForm) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"eins<br>zwei", "eins<br>zwei"},
      {"eins<BR>zwei", "eins<br>zwei"},
      {"eins\r\nzwei", "eins<br>zwei"},
      {"eins<Br>\r\nzwei\ndrei\rvier", "eins<br><br>zwei<br>drei<br>vier"},
      {"\r\n<br>\r\nText", "Text"},
      {"<B>Kopf</B><BR>", "<B>Kopf</B>"},
      {"", ""},
  };
  // A tag and a line end count as one break each, even side by side: "eins<Br>\r\nzwei" gets two.
  // Breaks at the start and the end are dropped, other tags stay as they are.
  for (const auto& c : cases) EXPECT_EQ(TextToHtmlLines(c.in), c.out) << c.in;
}

TEST(MessageBoxTextTest, AtMostTwentyOneLinesThenDotsAndTheLast) {
  AnsiString text;
  for (int i = 1; i <= 30; ++i) text += "Zeile " + IntToStr(i) + "\r\n";
  AnsiString expected = "Zeile 1";
  for (int i = 2; i <= 21; ++i) expected += "<br>Zeile " + IntToStr(i);
  expected += "<br>................<br>Zeile 30";
  // Of the 30 lines, 22 to 29 are replaced by the dots; the last one is kept.
  EXPECT_EQ(TextToHtmlLines(text), expected);

  // Leading empty lines count as they come.
  AnsiString padded = "\r\n\r\n";
  // Two empty lines and twenty full ones make 22, one too many. The first 21 are the two empty
  // ones and Z1 to Z19, then come the dots and Z20. The empty ones are removed only after
  // counting, so the result begins with Z1.
  for (int i = 1; i <= 20; ++i) padded += "Z" + IntToStr(i) + "\r\n";
  EXPECT_EQ(TextToHtmlLines(padded).substr(0, 6), "Z1<br>");
  EXPECT_NE(Pos("Z19<br>................<br>Z20", TextToHtmlLines(padded)), 0);

  AnsiString exactly;
  // The break after Z21 does not count as a further line, so 21 lines pass without dots.
  for (int i = 1; i <= 21; ++i) exactly += "Z" + IntToStr(i) + "<br>";
  EXPECT_EQ(Pos("....", TextToHtmlLines(exactly)), 0);
}

TEST(MessageBoxTextTest, TheErrorHeadlineAndAnEscapedMessage) {
  EXPECT_EQ(PossibleErrorHeader(), "<B>Möglicher Fehler:</B><BR>");
  // Only the message is escaped, before it is joined to the headline; escaping the joined text
  // would show the headline's tags as text. The line end survives the escaping and becomes a
  // break.
  EXPECT_EQ(TextToHtmlLines(PossibleErrorHeader() + EscapeHtmlText("Datei <a.txt> & b\r\nfehlt")),
            "<B>Möglicher Fehler:</B><br>Datei &lt;a.txt&gt; &amp; b<br>fehlt");
}

TEST_F(MessageBoxTest, KeysThroughTheFlatButtonsAnswer) {
  // Closing a message has two results: Enter on the focused button gives mrOk, while a click on
  // the same button, Esc or a letter gives mrCancel. A question closes by Enter, a click or Esc,
  // and a letter leaves it open. Where a key must do nothing, StillOpen checks that on a later
  // tick, and another key then ends the box.
  const struct {
    const char* name;
    bool question;
    std::vector<BoxScript::Step> steps;
    TModalResult expected;
  } cases[] = {
      {"Enter on Schliessen", false, {Key(VK_RETURN)}, mrOk},
      {"Esc in a message", false, {Key(VK_ESCAPE)}, mrCancel},
      {"any letter closes a message", false, {Key('X')}, mrCancel},
      {"F1 is swallowed", false, {Key(VK_F1), StillOpen("F1"), Key(VK_ESCAPE)}, mrCancel},
      {"a letter with Ctrl held leaves a message open",
       false,
       {Hold(VK_CONTROL, true), Key('X'), StillOpen("Ctrl+X"), Hold(VK_CONTROL, false), Key(VK_RETURN)},
       mrOk},
      {"Enter on Ja", true, {Key(VK_RETURN)}, mrOk},
      {"right arrow, then Enter on Nein", true, {Key(VK_RIGHT), Key(VK_RETURN)}, mrCancel},
      {"right and left arrow back to Ja", true, {Key(VK_RIGHT), Key(VK_LEFT), Key(VK_RETURN)}, mrOk},
      {"a letter on Ja answers nothing", true, {Key('J'), StillOpen("J on Ja"), Key(VK_ESCAPE)}, mrCancel},
      {"Esc in a question", true, {Key(VK_ESCAPE)}, mrCancel},
      {"F1 in a question", true, {Key(VK_F1), StillOpen("F1"), Key(VK_RETURN)}, mrOk},
      {"a click on Nein", true, {ClickOn([](TFZQ_BOX* b) { return b->FB_BREAK1; })}, mrCancel},
      {"a click on Ja", true, {ClickOn([](TFZQ_BOX* b) { return b->FB_OK; })}, mrOk},
      {"a click on Schliessen", false, {ClickOn([](TFZQ_BOX* b) { return b->FB_BREAK2; })}, mrCancel},
  };
  for (const auto& c : cases) {
    // A new script per case, living until the end of the round, because result and seen are read
    // after the call has returned.
    BoxScript script(c.steps);
    if (c.question) {
      // The answer is true for mrOk only, so Esc counts as no.
      EXPECT_EQ(AskYesNo("<B>Kalkulation abbrechen?", "", ""), c.expected == mrOk) << c.name;
    } else {
      ShowMessageBox("<B>Auftrag muss in Netto vorliegen!", "", "");
    }
    EXPECT_EQ(script.result, c.expected) << c.name;
    ASSERT_NE(script.seen, nullptr) << c.name;
  }
}

TEST_F(MessageBoxTest, StripsCaptionFocusAndOwner) {
  // An empty caption argument falls back to this title; the question further down passes "Frage",
  // which wins over it.
  Application->SetTitle("Glaser");
  BoxScript message({[](TFZQ_BOX* box) {
    EXPECT_TRUE(box->Pmsg->Visible());
    EXPECT_FALSE(box->Pquestion->Visible());
    EXPECT_FALSE(box->FP_help->Visible());
    EXPECT_FALSE(box->FBhelpS->Visible()) << "no help text, no Hilfe";
    EXPECT_EQ(box->Caption(), "Glaser");
    EXPECT_EQ(Screen->ActiveControl(), box->FB_BREAK2);
    // The look-and-feel pass holds the form hook locked: the box has no owner.
    EXPECT_TRUE(FormHookLocked());
    EXPECT_EQ(box->Owner(), nullptr);
    EXPECT_EQ(box->MessageLabel->GetHTMLString(), "eins<br>zwei");
    // The label, 2 pixels, the strip (35), all within the form's border of 2.
    EXPECT_EQ(box->MessageLabel->Top(), 2);
    EXPECT_EQ(box->Pmsg->Top(), box->MessageLabel->Top() + box->MessageLabel->Height() + 2);
    // 37 is the gap of 2 and the strip of 35. The client height below adds the form's border of 2
    // at the top and at the bottom.
    EXPECT_EQ(box->InnerHeight(), box->MessageLabel->Height() + 37);
    EXPECT_EQ(box->ClientHeight(), box->InnerHeight() + 4);
    EXPECT_EQ(box->FormStyle(), fsStayOnTop);
    EXPECT_FALSE(box->Image1->Picture()->Icon()->Empty()) << "the icon from the resources";
    EXPECT_EQ(box->Image1->Width(), 24);
    // Ends the modal loop from inside the step; without it the script would run into its time
    // limit.
    box->SetModalResult(mrOk);
  }});
  ShowMessageBox("eins\r\nzwei", "", "");
  BoxScript question({[](TFZQ_BOX* box) {
    EXPECT_TRUE(box->Pquestion->Visible());
    EXPECT_FALSE(box->Pmsg->Visible());
    EXPECT_EQ(box->Caption(), "Frage");
    EXPECT_EQ(Screen->ActiveControl(), box->FB_OK);
    EXPECT_TRUE(box->FBhelpQ->Visible());
    EXPECT_EQ(box->Pquestion->Top(), box->MessageLabel->Top() + box->MessageLabel->Height() + 2);
    box->SetModalResult(mrOk);
  }});
  EXPECT_TRUE(AskYesNo("Weiter?", "Hilfe dazu", "Frage"));
}

TEST_F(MessageBoxTest, HelpGrowsTheBoxOnceAndDisablesItsButton) {
  int before = 0;
  BoxScript script({[&](TFZQ_BOX* box) {
                      EXPECT_TRUE(box->FBhelpS->Visible());
                      // Stored in the first step, because the click in the second one already
                      // makes the box taller.
                      before = box->InnerHeight();
                    },
                    ClickOn([](TFZQ_BOX* b) { return b->FBhelpS; }),
                    [&](TFZQ_BOX* box) {
                      EXPECT_TRUE(box->FP_help->Visible());
                      EXPECT_FALSE(box->FBhelpS->Enabled());
                      EXPECT_EQ(box->HelpLabel->GetHTMLString(), "Erste Zeile<br>zweite Zeile");
                      EXPECT_EQ(box->FP_help->Height(), box->HelpLabel->Height() + 5);
                      // The box grows by exactly the help panel's height, so message and strip
                      // keep their space, and the panel ends at the lower border.
                      EXPECT_EQ(box->InnerHeight(), before + box->FP_help->Height());
                      EXPECT_EQ(box->FP_help->Top() + box->FP_help->Height(), box->ClientHeight() - 2);
                      EXPECT_GT(box->HelpLabel->Height(), 6);
                    },
                    StillOpen("help shown"), Key(VK_RETURN)});
  ShowMessageBox("Nachricht", "Erste Zeile<BR>zweite Zeile", "");
  // The disabled "Hilfe" had the focus: Enter reaches the form, which closes a message with
  // any key as cancelled.
  EXPECT_EQ(script.result, mrCancel);
}

TEST_F(MessageBoxTest, WideScreensTakeLargerFontsAndWiderButtons) {
  const struct {
    int width;
    int labelSize, formSize, panel, buttonLeft, buttonWidth;
    int inputPanel, cancelLeft, cancelWidth, okLeft, okWidth;
  } cases[] = {{1280, 10, 9, 97, 2, 93, 222, 7, 98, 109, 106}, {800, 8, 8, 89, 7, 77, 185, 7, 82, 92, 89}};
  for (const auto& c : cases) {
    ScreenOf(c.width, 700);
    // The form is only created and never shown, so no script is needed. It has no owner that would
    // free it, hence the delete at the end of the round.
    TFZQ_BOX* box = CreateMessageBoxForm();
    EXPECT_EQ(box->MessageLabel->Font()->Size(), c.labelSize) << c.width;
    EXPECT_EQ(box->HelpLabel->Font()->Size(), c.labelSize) << c.width;
    EXPECT_EQ(box->Font()->Size(), c.formSize) << c.width;
    EXPECT_EQ(box->Panel2->Width(), c.panel) << c.width;
    EXPECT_EQ(box->FB_BREAK2->Left(), c.buttonLeft) << c.width;
    EXPECT_EQ(box->FB_BREAK2->Width(), c.buttonWidth) << c.width;
    EXPECT_EQ(box->Panel3->Width(), c.inputPanel) << c.width;
    EXPECT_EQ(box->FB_ICANCEL->Left(), c.cancelLeft) << c.width;
    EXPECT_EQ(box->FB_ICANCEL->Width(), c.cancelWidth) << c.width;
    EXPECT_EQ(box->FB_IOK->Left(), c.okLeft) << c.width;
    EXPECT_EQ(box->FB_IOK->Width(), c.okWidth) << c.width;
    // The frame follows the combo's own height, 2 pixels above and below, instead of a fixed
    // number, since that height depends on the font.
    EXPECT_EQ(box->FlatPanel1->Height(), box->FINPE->Height() + 4) << c.width;
    EXPECT_EQ(box->Constraints()->MaxHeight(), 490) << "70 % of the screen height";
    EXPECT_EQ(box->Color(), clWhite);
    delete box;
  }
}

TEST_F(MessageBoxTest, TheInputStripTakesOverTheTextOrCancels) {
  auto hideCancel = [](TFZQ_BOX* box) { box->FB_ICANCEL->SetVisible(false); };
  auto onOk = [](TFZQ_BOX* b) -> TWinControl* { return b->FB_IOK; };
  auto onCancel = [](TFZQ_BOX* b) -> TWinControl* { return b->FB_ICANCEL; };
  // VK_END puts the caret behind the start text, so "neu" makes "Vorgabeneu". Key('X') sends a key
  // without Shift and gives a small x, while Type("X") sends the character and gives a capital
  // one. With Abbrechen hidden, Esc has no cancel to fall back on and takes the text over like
  // Enter.
  const struct {
    const char* name;
    std::vector<BoxScript::Step> steps;
    TModalResult expected;
    const char* value;  // the caller's text afterwards
  } cases[] = {
      {"Enter in the combo takes the start text", {Key(VK_RETURN)}, mrOk, "Vorgabe"},
      {"typed text, then Enter", {Key(VK_END), Type("neu"), Key(VK_RETURN)}, mrOk, "Vorgabeneu"},
      {"a letter leaves the input open",
       {Key(VK_END), Key('X'), StillOpen("X in the combo"), Key(VK_RETURN)},
       mrOk,
       "Vorgabex"},
      {"arrows stay in the combo",
       {Key(VK_LEFT), Key(VK_RIGHT), StillOpen("arrows"), Key(VK_RETURN)},
       mrOk,
       "Vorgabe"},
      {"Esc cancels and keeps the caller's text",
       {Key(VK_END), Type("weg"), Key(VK_ESCAPE)},
       mrCancel,
       "Vorgabe"},
      {"F1 is swallowed", {Key(VK_F1), StillOpen("F1"), Key(VK_ESCAPE)}, mrCancel, "Vorgabe"},
      {"Esc without Abbrechen takes the text",
       {hideCancel, Key(VK_END), Type("X"), Key(VK_ESCAPE)},
       mrOk,
       "VorgabeX"},
      {"Enter on Uebernehmen", {FocusOn(onOk), Key(VK_RETURN)}, mrOk, "Vorgabe"},
      {"Enter on Abbrechen", {FocusOn(onCancel), Key(VK_RETURN)}, mrCancel, "Vorgabe"},
      {"left arrow from Uebernehmen to Abbrechen",
       {FocusOn(onOk), Key(VK_LEFT), Key(VK_RETURN)},
       mrCancel,
       "Vorgabe"},
      {"right arrow from Abbrechen to Uebernehmen",
       {FocusOn(onCancel), Key(VK_RIGHT), Key(VK_RETURN)},
       mrOk,
       "Vorgabe"},
      {"no arrow to a hidden Abbrechen",
       {hideCancel, FocusOn(onOk), Key(VK_LEFT), Key(VK_RETURN)},
       mrOk,
       "Vorgabe"},
      {"a letter on Uebernehmen answers nothing",
       {FocusOn(onOk), Key('J'), StillOpen("J on Uebernehmen"), Key(VK_ESCAPE)},
       mrCancel,
       "Vorgabe"},
      {"a click on Uebernehmen",
       {Key(VK_END), Type("!"), ClickOn([](TFZQ_BOX* b) { return b->FB_IOK; })},
       mrOk,
       "Vorgabe!"},
      {"a click on Abbrechen",
       {Key(VK_END), Type("!"), ClickOn([](TFZQ_BOX* b) { return b->FB_ICANCEL; })},
       mrCancel,
       "Vorgabe"},
  };
  for (const auto& c : cases) {
    BoxScript script(c.steps);
    // Start text and result in one variable. It is set anew each round, and after a cancelled
    // input it must still hold "Vorgabe", whatever was typed.
    AnsiString value = "Vorgabe";
    EXPECT_EQ(AskText("Neuer Name:", "", "", value), c.expected == mrOk) << c.name;
    EXPECT_EQ(script.result, c.expected) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
    ASSERT_NE(script.seen, nullptr) << c.name;
  }
}

TEST_F(MessageBoxTest, EscClosesTheOpenListOfTheInputFirst) {
  TStringList choices;
  choices.Add("Floatglas");
  choices.Add("Isolierglas");
  // The message opens the combo's list. That it is open is checked in a step of its own, because
  // otherwise the first Esc would close the box and the test would not show why.
  BoxScript script({[](TFZQ_BOX* box) { box->FINPE->Perform(WM_EDIT_POPUP, 1, 0); },
                    [](TFZQ_BOX* box) { ASSERT_TRUE(box->FINPE->ListShown()); }, Key(VK_ESCAPE),
                    [](TFZQ_BOX* box) {
                      EXPECT_TRUE(box->Visible()) << "Esc closed only the list";
                      EXPECT_FALSE(box->FINPE->ListShown());
                    },
                    Key(VK_ESCAPE)});
  // The first Esc must not leave the box, so the result comes from the second one alone.
  AnsiString value = "Floatglas";
  EXPECT_FALSE(AskText("Glasart:", "", "", value, &choices));
  EXPECT_EQ(script.result, mrCancel);
}

TEST_F(MessageBoxTest, TheInputStripsLayoutFocusAndHelp) {
  TStringList choices;
  for (const char* c : {"Floatglas", "Isolierglas", "Sicherheitsglas"}) choices.Add(c);
  int before = 0;
  // The last two steps set the focus on Uebernehmen before Enter, because the click on the help
  // button disables that button and Enter should meet an enabled one.
  BoxScript script({[&](TFZQ_BOX* box) {
                      EXPECT_TRUE(box->Pinput->Visible());
                      EXPECT_FALSE(box->Pmsg->Visible());
                      EXPECT_FALSE(box->Pquestion->Visible());
                      EXPECT_EQ(Screen->ActiveControl(), box->FINPE);
                      EXPECT_EQ(box->FINPE->GetText(), "Isolierglas");
                      EXPECT_EQ(box->FINPE->Items()->Count(), 3);
                      EXPECT_EQ(box->FINPE->EmptyText(), "Eingabe");
                      EXPECT_EQ(box->Label1->Caption(), "Eingabe:");
                      {
                        // The whole label shows: as wide as its text, left of the combo.
                        TBitmap measure(1, 1);
                        measure.Canvas()->SetFont(*box->Label1->Font());
                        // Measured in the label's own font rather than compared with a fixed
                        // width, so the check also holds where the font comes out wider.
                        EXPECT_GE(box->Label1->Width(), measure.Canvas()->TextExtent("Eingabe:").cx);
                        EXPECT_LE(box->Label1->Left() + box->Label1->Width(), box->FINPE->Left());
                        EXPECT_GE(box->Label1->Left(), 0);
                      }
                      EXPECT_TRUE(box->FB_HELPI->Visible());
                      // Aligned to the bottom within the form's border of 2.
                      EXPECT_EQ(box->Pinput->Top() + box->Pinput->Height(), box->ClientHeight() - 2);
                      EXPECT_EQ(box->InnerHeight(), box->MessageLabel->Height() + 70);
                      before = box->InnerHeight();
                    },
                    ClickOn([](TFZQ_BOX* b) { return b->FB_HELPI; }),
                    [&](TFZQ_BOX* box) {
                      EXPECT_TRUE(box->FP_help->Visible());
                      EXPECT_FALSE(box->FB_HELPI->Enabled());
                      EXPECT_EQ(box->InnerHeight(), before + box->FP_help->Height());
                    },
                    FocusOn([](TFZQ_BOX* b) { return b->FB_IOK; }), Key(VK_RETURN)});
  AnsiString value = "Isolierglas";
  EXPECT_TRUE(AskText("Glasart:", "Eine der Glasarten", "", value, &choices));
  EXPECT_EQ(value, "Isolierglas");
}

TEST_F(MessageBoxTest, TheInputListsItemsInAlternatingColours) {
  TFZQ_BOX* box = CreateMessageBoxForm();
  // Owned by the box, which frees it.
  TListBox& list = *new TListBox(box);
  list.SetParent(box);
  list.SetBounds(0, 0, 60, 40);
  list.Items()->Add("Ein sehr langer Eintrag, der nicht hineinpasst");
  TBitmap bmp;
  bmp.SetWidth(60);
  bmp.SetHeight(20);
  const struct {
    int index;
    TOwnerDrawState state;
    TColor fill, text;
  } cases[] = {
      {0, {}, clWhite, clWindowText},
      {1, {}, TColor(12383742), clWindowText},
      {2, {odSelected}, clHighlight, clHighlightText},
      {3, {odFocused}, clHighlight, clHighlightText},
  };
  // Even rows are white and odd ones tinted, but selection or focus wins over both: rows 2 and 3
  // differ in parity and still get the same highlight colours.
  for (const auto& c : cases) {
    // Adds rows until the index exists, since the handler is called directly for a row of the
    // list.
    while (list.Items()->Count() <= c.index)
      list.Items()->Add("Ein sehr langer Eintrag, der nicht hineinpasst");
    // The list's canvas draws into the bitmap.
    list.Canvas()->SetHandle(bmp.Canvas()->Handle());
    box->FINPEDrawItem(&list, c.index, Rect(0, 0, 60, 20), c.state);
    list.Canvas()->SetHandle(nullptr);
    // System colours such as clHighlight are only indexes; GetPixel returns real colour values, so
    // both sides are compared as RGB.
    const COLORREF fill = ColorToRGB(c.fill);
    EXPECT_EQ(GetPixel(bmp.Canvas()->Handle(), 1, 10), fill) << c.index << ": left margin filled";
    EXPECT_EQ(GetPixel(bmp.Canvas()->Handle(), 30, 0), fill) << c.index << ": top line filled";
    bool text = false;
    // Where the glyphs fall depends on the font, so any one pixel in the exact text colour is
    // enough. The search stays inside the margins.
    for (int x = 5; x < 59 && !text; ++x)
      for (int y = 1; y < 20 && !text; ++y)
        text = GetPixel(bmp.Canvas()->Handle(), x, y) == ColorToRGB(c.text);
    EXPECT_TRUE(text) << c.index << ": the text in its colour";
  }
  delete box;
}

TEST_F(MessageBoxTest, NeverTallerThanSeventyPercentOfTheScreen) {
  ScreenOf(1024, 400);
  AnsiString text;
  for (int i = 1; i <= 30; ++i) text += "Zeile " + IntToStr(i) + "<BR>";
  BoxScript script({[](TFZQ_BOX* box) {
                      // 70 percent of 400. The screen is made low and the text long, so the limit
                      // and not the text decides the height.
                      EXPECT_EQ(box->Constraints()->MaxHeight(), 280);
                      EXPECT_LE(box->Height(), 280);
                      EXPECT_GT(box->MessageLabel->Height() + 37, box->InnerHeight())
                          << "the text would need more";
                    },
                    Key(VK_ESCAPE)});
  ShowMessageBox(text, "", "");
  EXPECT_EQ(script.result, mrCancel);
}

TEST_F(MessageBoxTest, AScaledDisplayGrowsTheHeightRunsTheHookAndCentresOnTheWorkArea) {
  ScreenOf(1280, 900);
  // From here on the box takes the scaled path: its inner height is multiplied by 125 / 100, the
  // form hook runs, and the position is worked out from the work area.
  SetScalePercentProvider([] { return 125; });
  std::vector<int> hooked;
  // In place of the locked look-and-feel pass for this case.
  SetFormHookLocked([&](TCustomForm* form, int mode) {
    // Other forms are ignored, so the single entry expected at the end means that the hook ran
    // once for the box, with mode 1.
    if (dynamic_cast<TFZQ_BOX*>(form)) hooked.push_back(mode);
  });
  BoxScript script({[](TFZQ_BOX* box) {
                      EXPECT_EQ(box->InnerHeight(), (box->MessageLabel->Height() + 37) * 125 / 100);
                      TRect work;
                      GetWorkArea(work);
                      EXPECT_EQ(work.bottom, 860) << "the fake monitor's";
                      // Both coordinates are halved before they are subtracted, in whole numbers:
                      // 1280 / 2 less half the width, and 860 / 2 less half the height. One common
                      // division could differ by a pixel.
                      EXPECT_EQ(box->Left(), work.right / 2 - box->Width() / 2);
                      EXPECT_EQ(box->Top(), work.bottom / 2 - box->Height() / 2);
                    },
                    Key(VK_RETURN)});
  ShowMessageBox("Skaliert", "", "");
  // Put back before the checks, because the lambda refers to the local list and the following
  // tests expect the look's hook.
  SetFormHookLocked(ScaleFormToDpi);
  EXPECT_EQ(hooked, std::vector<int>{1});
}

TEST_F(MessageBoxTest, ALinkClickOpensTheTargetAndAnswersNo) {
  looktest::ShellRecorder shell;
  SetShellFace(&shell);
  uShellEx::Initialize();
  BoxScript script({[](TFZQ_BOX* box) {
    TZQHTM* label = box->MessageLabel;
    TRect r;
    for (int y = 0; y < label->Height(); y += 2)
      for (int x = 0; x < label->Width(); x += 2)
        if (!label->AnchorAt(x, y, r).empty()) {
          const int cx = (r.left + r.right) / 2 + label->Left(), cy = (r.top + r.bottom) / 2 + label->Top();
          // The label is hit through the box's window, so its position is added to the link's
          // middle. The return leaves both loops after the first link.
          PostMessageW(box->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cx, cy));
          PostMessageW(box->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(cx, cy));
          return;
        }
    ADD_FAILURE() << "no link in the box";
  }});
  // Following a link closes the box without an answer, and a question treats that as no.
  EXPECT_FALSE(AskYesNo("Siehe <A HREF=\"https://example.invalid/hilfe\">die Hilfe</A>.", "", ""));
  EXPECT_EQ(script.result, mrCancel);
  ASSERT_NE(script.seen, nullptr);
  // The shell opens it in the background.
  const ULONGLONG end = GetTickCount64() + 20000;
  while (shell.Opened().empty() && GetTickCount64() < end) Sleep(5);
  // Called only after the wait above, and before the recorder is taken away, which lives on this
  // test's stack.
  uShellEx::Finalize();
  SetShellFace(nullptr);
  EXPECT_EQ(shell.Opened(), std::vector<AnsiString>{"https://example.invalid/hilfe"});
}

TEST_F(MessageBoxTest, HandleExceptionShowsTheEscapedMessageBehindTheHeadline) {
  AnsiString shown;
  BoxScript script({[&](TFZQ_BOX* box) {
                      shown = box->MessageLabel->GetHTMLString();
                      EXPECT_TRUE(box->Pmsg->Visible());
                    },
                    Key(VK_RETURN)});
  try {
    throw Exception("Datei <a href=\"x\">a.txt</a> & b fehlt");
  } catch (...) {
    // Called inside the catch block, while the exception is still the current one.
    Application->HandleException(nullptr);
  }
  // Angle brackets and the ampersand are escaped, quotes stay. The message came without a full
  // stop, and one has been added at its end.
  EXPECT_EQ(shown, "<B>Möglicher Fehler:</B><br>Datei &lt;a href=\"x\"&gt;a.txt&lt;/a&gt; &amp; b fehlt.");
}

TEST_F(MessageBoxTest, AScreenshotOfTheInput) {
  ScreenOf(1280, 900);
  BoxScript script({[](TFZQ_BOX* box) {
    // Painted within the step because the box exists only while its modal loop runs. The screen
    // set above fixes the font sizes and button widths that the reference shows.
    std::unique_ptr<TBitmap> shot = vcltest::PaintToBitmap(box);
    EXPECT_TRUE(vcltest::MatchesReference(*shot, "look/message_box_input.bmp"));
    box->SetModalResult(mrCancel);
  }});
  AnsiString value = "Isolierglas 4/16/4";
  AskText("<B>Neue Glasart</B><BR>Bitte den Namen eingeben.", "Hilfe", "Eingabe", value);
}

TEST_F(MessageBoxTest, ScreenshotsOfTheMessageAndTheQuestion) {
  ScreenOf(1280, 900);
  const char* text = "<B>Möglicher Fehler:</B><BR>Die Datei <FONT COLOR=\"clred\">Preise.dat</FONT> fehlt.";
  for (bool question : {false, true}) {
    // A new script for each kind of box; question is captured by value to choose the reference
    // picture.
    BoxScript script({[question](TFZQ_BOX* box) {
                        std::unique_ptr<TBitmap> shot = vcltest::PaintToBitmap(box);
                        EXPECT_TRUE(vcltest::MatchesReference(*shot, question
                                                                         ? "look/message_box_question.bmp"
                                                                         : "look/message_box_message.bmp"));
                      },
                      Key(VK_ESCAPE)});
    if (question)
      AskYesNo("<B>Kalkulation abbrechen?", "Hilfe", "Frage");
    else
      ShowMessageBox(text, "", "Glaser");
  }
}

// Each line of the box against the same words drawn regular by DrawText: a bold word is
// heavier, a regular one as heavy, and words stand one blank apart as there.
TEST_F(MessageBoxTest, BoldIsDrawnBoldAndWordsStandOneBlankApart) {
  // One letter per word: "bb" expects two bold words. An unclosed <B> runs to the end of the text,
  // and </B> ends it in the middle of a line.
  const struct {
    const char* html;
    std::vector<std::pair<const char*, const char*>> lines;  // plain text, b or r per word
  } cases[] = {
      {"<B>Kalkulation abbrechen?", {{"Kalkulation abbrechen?", "bb"}}},
      {"<B>Auftrag muss in Netto vorliegen!", {{"Auftrag muss in Netto vorliegen!", "bbbbb"}}},
      {"<B>Möglicher Fehler:</B><BR>Die Datei Preise.dat fehlt.",
       {{"Möglicher Fehler:", "bb"}, {"Die Datei Preise.dat fehlt.", "rrrr"}}},
      {"Ein <B>fettes</B> Wort", {{"Ein fettes Wort", "rbr"}}},
  };
  // Wide screens show the text in 10 pt, others in 8 pt.
  for (int screen : {1280, 800})
    for (const auto& c : cases) {
      ScreenOf(screen, 900);
      SCOPED_TRACE(testing::Message() << "screen " << screen << " wide");
      BoxScript script({[&c](TFZQ_BOX* box) {
                          std::unique_ptr<TBitmap> shot = vcltest::PaintToBitmap(box);
                          TZQHTM* label = box->MessageLabel;
                          const TRect area = Rect(label->Left(), label->Top(), label->Left() + label->Width(),
                                                  label->Top() + label->Height());
                          // Finds lines and words in the painted picture by their ink, so the
                          // check sees what was really drawn and not what the label reports about
                          // itself.
                          const auto shown = vcltest::InkLines(*shot, area);
                          ASSERT_EQ(shown.size(), c.lines.size()) << c.html;
                          for (size_t i = 0; i < c.lines.size(); ++i) {
                            const auto drawn = vcltest::DrawnWords(label->Font(), c.lines[i].first);
                            const AnsiString weights = c.lines[i].second;
                            // The counts have to agree before words are compared by index. A word
                            // split in two or two run together stops here.
                            ASSERT_EQ(drawn.size(), weights.size()) << c.lines[i].first;
                            ASSERT_EQ(shown[i].size(), drawn.size()) << c.html << ", line " << i;
                            for (size_t k = 0; k < drawn.size(); ++k) {
                              const vcltest::InkWord &is = shown[i][k], &regular = drawn[k];
                              if (weights[k] == 'b') {
                                // Bold has to be more than 30 percent darker: with 100 for the
                                // regular word the shown one needs at least 131. Width is checked
                                // as well, while regular words may differ by 2 at most.
                                EXPECT_GT(is.dark, regular.dark * 13 / 10) << c.html << ", word " << k;
                                EXPECT_GT(is.right - is.left, regular.right - regular.left)
                                    << c.html << ", word " << k;
                              } else {
                                EXPECT_NEAR(is.dark, regular.dark, 2) << c.html << ", word " << k;
                              }
                              if (k == 0) continue;
                              const int gap = is.left - shown[i][k - 1].right;
                              // Compares the free space before a word with the same space in the
                              // regular drawing; one pixel either way allows for rounding. The
                              // first word of a line has no gap and was skipped above.
                              EXPECT_NEAR(gap, regular.left - drawn[k - 1].right, 1)
                                  << c.html << ", gap " << k;
                            }
                          }
                        },
                        Key(VK_ESCAPE)});
      ShowMessageBox(c.html, "", "");
    }
}

TEST(MessageBoxRegistry, TheBoxAndTheLabelArePublished) {
  // Made by its registered name, so the test fails if the registration is gone, and without an
  // owner, so it is deleted at the end.
  TComponent* made = CreateComponent("TFZQ_BOX", nullptr);
  auto* box = dynamic_cast<TFZQ_BOX*>(made);
  ASSERT_NE(box, nullptr);
  box->AfterConstruction();  // its OnCreate makes the labels
  EXPECT_TRUE(InheritsFrom(box, "TForm"));
  EXPECT_EQ(GetObjectProp(box, "FB_OK"), box->FB_OK);
  EXPECT_EQ(GetObjectProp(box, "Image1"), box->Image1);
  EXPECT_EQ(GetObjectProp(box, "FP_help"), box->FP_help);
  EXPECT_EQ(GetObjectProp(box, "FINPE"), box->FINPE);
  EXPECT_EQ(GetObjectProp(box, "FB_IOK"), box->FB_IOK);
  EXPECT_EQ(GetObjectProp(box->MessageLabel, "HTMLText"), box->MessageLabel->HTMLText());
  // Enumerations are set by the name of their value as text, while the getter has to return the
  // matching C++ value.
  SetPropValue(box->MessageLabel, "AutoSizeType", "asBoth");
  EXPECT_EQ(box->MessageLabel->AutoSizeType(), asBoth);
  SetPropValue(box->MessageLabel, "BevelOuter", "bvLowered");
  EXPECT_EQ(box->MessageLabel->BevelOuter(), bvLowered);
  SetPropValue(box->MessageLabel, "BevelWidth", 3);
  EXPECT_EQ(box->MessageLabel->BevelWidth(), 3);
  for (const char* name : {"AutoSizing", "BevelInner", "BorderWidth", "Align", "Font"})
    EXPECT_TRUE(IsPublishedProp(box->MessageLabel, name)) << name;
  EXPECT_EQ(ClassInfoOf(box->MessageLabel)->Name, "TZQHTM");
  delete box;
}

// Last: the lock of the form hook cannot be undone in this process.
TEST_F(MessageBoxTest, ZLastALockedFormHookMakesBoxesWithoutOwner) {
  // Even with no hook behind it the lock alone makes the box come without an owner. The order of
  // definition matters: the test below builds on the lock set here.
  SetFormHookLocked(nullptr);
  TFZQ_BOX* box = CreateMessageBoxForm();
  EXPECT_EQ(box->Owner(), nullptr);
  delete box;
}

// After the locked form hook's test (the lock stays): the box has no owner component, as the
// module's boxes once the look has locked the hook.
TEST_F(MessageBoxTest, ZAfterTheLockABoxOverAModalFormGoesAboveIt) {
  // The look's owner windows on, with a main form shown, as in the module.
  std::unique_ptr<TForm> mainForm(NewForm<TForm>(nullptr));
  mainForm->SetBounds(0, 0, 200, 150);
  // Kept as a raw pointer while the unique_ptr owns the form, so it is taken back with nullptr
  // below, before the form is freed.
  Application->SetMainForm(mainForm.get());
  mainForm->Show();
  controls::SetLookBehaviours(true);
  std::unique_ptr<TForm> modal(NewForm<TForm>(nullptr));
  modal->SetBorderStyle(bsDialog);
  modal->SetBounds(30, 30, 300, 200);
  bool above = false, modalDisabled = false;
  HWND boxOwner = nullptr;
  bool ownedByApplication = false;
  BoxScript script({[&](TFZQ_BOX* box) {
    // Owner window, order and enabled state are read inside the step, since these hold only while
    // both modal loops run.
    boxOwner = GetWindow(box->Handle(), GW_OWNER);
    ownedByApplication = box->Owner() == Application;
    // GW_HWNDNEXT goes downwards in the window order, so meeting the modal form on the way from
    // the box means that the box lies above it.
    for (HWND w = GetWindow(box->Handle(), GW_HWNDNEXT); w && !above; w = GetWindow(w, GW_HWNDNEXT))
      above = w == modal->Handle();
    modalDisabled = !IsWindowEnabled(modal->Handle());
    box->SetModalResult(mrOk);
  }});
  TTimer start(nullptr);
  start.SetInterval(20);
  start.OnTimer = [&](TObject*) {
    // Switched off before the box is shown: the box runs its own message loop, in which a further
    // tick would open a second box.
    start.SetEnabled(false);
    ShowMessageBox("Über dem Dialog", "", "");
    // Reached once the box has closed; it ends the outer ShowModal, which would otherwise wait
    // forever.
    modal->SetModalResult(mrOk);
  };
  start.SetEnabled(true);
  modal->ShowModal();
  // The look's behaviours and the main form are taken back before the checks, so that nothing
  // process-wide is left behind.
  controls::SetLookBehaviours(false);
  Application->SetMainForm(nullptr);
  EXPECT_FALSE(ownedByApplication);
  EXPECT_EQ(boxOwner, modal->Handle()) << "a box without owner is owned by the modal form's window";
  EXPECT_TRUE(above);
  EXPECT_TRUE(modalDisabled) << "the box is modal over the modal form";
  EXPECT_EQ(script.result, mrOk);
}
