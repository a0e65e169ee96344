/*
 * Shows the program's message, question and input boxes, all as one form with three alternative
 * button strips. Each call builds a fresh box through PrepareBox, which turns the text into markup
 * lines and makes one strip visible; that strip is from then on the only record of the mode.
 * FormShow fits the form's height to the text, the handlers answer by setting the modal result,
 * and the calling function translates it and frees the box. Initialize also routes the program's
 * error reports into such a box.
 */
#include "look/zq.h"

#include <cmath>
#include <memory>
#include <vector>

#include "core/UFormHooks.h"
#include "core/UMonitors.h"
#include "look/HtmlMiniMarkup.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/FaultPlan.h"

namespace {

// How many lines of a long text are shown before the rest is cut; the last line is added after
// them.
const int kMaxLines = 21;

AnsiString ReplaceNoCase(const AnsiString& text, const AnsiString& from, const AnsiString& to) {
  return StringReplace(text, from, to, rfReplaceAll | rfIgnoreCase);
}

// A picture of the program's resources; an executable without them shows none.
template <typename G>
void LoadPicture(G* Graphic, const char* Name) {
  try {
    Graphic->LoadFromResourceName(GetModuleHandleW(nullptr), Name);
  } catch (const EResNotFound&) {
  }
}

// Counts held mouse buttons as well as modifier keys. FormKeyDown uses it so that a key pressed
// together with one of these does not dismiss a message.
bool AnyShiftHeld(TShiftState Shift) {
  for (TShiftStateItem s : {ssShift, ssCtrl, ssAlt, ssLeft, ssRight, ssMiddle})
    if (Shift.Contains(s)) return true;
  return false;
}

}  // namespace

// ---- The form ----------------------------------------------------------------------------------

TFlatPanel* TFZQ_BOX::Strip(int Top, int Height) {
  // The form owns the strip and frees it. The bounds are only a starting position, since the
  // alignment to the bottom sets the final place and width.
  auto* p = new TFlatPanel(this);
  p->SetParent(this);
  p->SetBounds(0, Top, 406, Height);
  p->SetAlign(alBottom);
  return p;
}

TPanel* TFZQ_BOX::ButtonPanel(TWinControl* Parent, int Left, int Width, int Height) {
  auto* p = new TPanel(this);
  p->SetParent(Parent);
  p->SetBounds(Left, 1, Width, Height);
  // Aligned right, so the buttons inside keep their distance from the strip's right edge.
  p->SetAlign(alRight);
  p->SetBevelOuter(bvNone);
  return p;
}

TFlatButton* TFZQ_BOX::Button(TWinControl* Parent, int Left, int Top, int Width, const AnsiString& Caption,
                              const char* Glyph, int NumGlyphs) {
  auto* b = new TFlatButton(this);
  b->SetParent(Parent);
  b->SetBounds(Left, Top, Width, 25);
  b->SetCaption(Caption);
  b->SetColor(clBtnFace);
  b->SetColorBorder(clBtnFace);
  b->SetLayout(blGlyphLeft);
  b->SetRound(0);
  LoadPicture(b->Glyph(), Glyph);
  b->SetNumGlyphs(NumGlyphs);
  return b;
}

TImage* TFZQ_BOX::Icon(TWinControl* Parent, const char* Name) {
  auto* i = new TImage(this);
  i->SetParent(Parent);
  i->SetBounds(5, 5, 24, 24);
  i->SetAutoSize(true);
  i->SetTransparent(true);
  LoadPicture(i->Picture()->Icon(), Name);
  return i;
}

// Builds all three strips, each hidden, and connects the handlers. The two markup labels are not
// made here but in FormCreate, which must have run before MessageLabel or HelpLabel is used.
TFZQ_BOX::TFZQ_BOX(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetBorderWidth(2);
  SetColor(clWhite);
  Font()->SetName("Tahoma");
  Font()->SetHeight(-11);
  SetFormStyle(fsStayOnTop);
  // Lets FormKeyDown and FormKeyPress see keys before the focused control does.
  SetKeyPreview(true);
  SetPosition(poScreenCenter);
  SetClientWidth(406);
  SetClientHeight(187);

  Pquestion = Strip(94, 35);
  Pquestion->SetVisible(false);
  Image2 = Icon(Pquestion, "BOX_QUESTION");
  Panel1 = ButtonPanel(Pquestion, 232, 173, 33);
  FB_OK = Button(Panel1, 8, 4, 77, "Ja", "BOX_YES", 1);
  FB_OK->SetTabStop(true);
  FB_BREAK1 = Button(Panel1, 91, 4, 77, "Nein", "BOX_NO", 1);
  FB_BREAK1->SetTag(50);
  FB_BREAK1->SetTabStop(true);
  FBhelpQ = Button(Pquestion, 93, 4, 94, "Hilfe", "BOX_HELP", 2);

  Pmsg = Strip(129, 35);
  Pmsg->SetVisible(false);
  Image1 = Icon(Pmsg, "BOX_INFO");
  Panel2 = ButtonPanel(Pmsg, 316, 89, 33);
  Panel2->SetCaption("Panel1");
  FB_BREAK2 = Button(Panel2, 7, 4, 77, "Schließen", "BOX_CLOSE", 1);
  FB_BREAK2->SetTabStop(true);
  FBhelpS = Button(Pmsg, 93, 4, 94, "Hilfe", "BOX_HELP", 2);

  FP_help = new TFlatPanel(this);
  FP_help->SetParent(this);
  FP_help->SetBounds(0, 164, 406, 23);
  FP_help->SetAlign(alBottom);

  Pinput = Strip(33, 61);
  Pinput->SetVisible(false);
  Panel3 = ButtonPanel(Pinput, 220, 185, 59);
  FB_ICANCEL = Button(Panel3, 7, 30, 82, "Abbrechen", "BOX_NO", 1);
  FB_ICANCEL->SetTag(50);
  FB_ICANCEL->SetTabStop(true);
  FB_IOK = Button(Panel3, 92, 30, 89, "Übernehmen", "BOX_YES", 1);
  FB_IOK->SetTabStop(true);
  FB_HELPI = Button(Pinput, 93, 28, 94, "Hilfe", "BOX_HELP", 2);
  FlatPanel1 = new TFlatPanel(this);
  FlatPanel1->SetParent(Pinput);
  FlatPanel1->SetBounds(0, 0, 406, 25);
  Label1 = new TLabel(this);
  Label1->SetParent(FlatPanel1);
  Label1->SetBounds(72, 6, 41, 14);
  // It sizes itself to its text: growing to the left keeps it off the combo where "Arial" is
  // missing and a wider face stands in.
  Label1->SetAlignment(taRightJustify);
  Label1->SetCaption("Eingabe:");
  Label1->Font()->SetName("Arial");
  Label1->Font()->SetSize(8);
  FINPE = new TDCComboBox(this);
  FINPE->SetParent(FlatPanel1);
  FINPE->SetBounds(116, 2, 289, 21);
  FINPE->SetStyle(csDropDown);
  FINPE->SetEmptyText("Eingabe");
  FINPE->SetDrawStyle(fsFlat);
  FINPE->DataDraggingEnabled = false;
  FINPE->ItemHeight = 19;
  FINPE->DropDownWidth = 0;
  FINPE->SetShowCheckBox(true);

  using namespace std::placeholders;
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnDeactivate = [this](TObject* s) { FormDeactivate(s); };
  OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { FormKeyDown(s, k, sh); };
  OnKeyPress = [this](TObject* s, char& k) { FormKeyPress(s, k); };
  FB_OK->OnClick = [this](TObject* s) { FB_OKClick(s); };
  FB_BREAK1->OnClick = FB_BREAK2->OnClick = [this](TObject* s) { FB_BREAK1Click(s); };
  FB_IOK->OnClick = [this](TObject* s) { FB_IOKClick(s); };
  FB_ICANCEL->OnClick = [this](TObject* s) { FB_ICANCELClick(s); };
  FBhelpQ->OnClick = FBhelpS->OnClick = FB_HELPI->OnClick = [this](TObject* s) { FBhelpQClick(s); };
  FINPE->OnKeyPress = [this](TObject* s, char& k) { FINPEKeyPress(s, k); };
  FINPE->OnDrawItem = std::bind(&TFZQ_BOX::FINPEDrawItem, this, _1, _2, _3, _4);
  FB_OK->OnSelectNext = FB_IOK->OnSelectNext = std::bind(&TFZQ_BOX::FB_OKSelectNext, this, _1, _2, _3, _4);
  FB_BREAK1->OnSelectNext = FB_ICANCEL->OnSelectNext =
      std::bind(&TFZQ_BOX::FB_BREAK1SelectNext, this, _1, _2, _3, _4);
  FB_BREAK2->OnSelectNext = std::bind(&TFZQ_BOX::FB_BREAK2SelectNext, this, _1, _2, _3, _4);
}

void TFZQ_BOX::FormCreate(TObject*) {
  LinkClicked = false;
  auto label = [this](TWinControl* parent) {
    auto* l = new TZQHTM(this);
    l->SetParent(parent);
    // The alignment to the top gives the label its width, and the text then decides the height.
    l->SetAutoSizeType(asVertical);
    l->SetAutoSizing(true);
    l->SetTop(0);
    l->SetAlign(alTop);
    l->OnLinkClick = [this](TObject* s, const AnsiString& a) { LabelLinkClicked(s, a); };
    return l;
  };
  MessageLabel = label(this);
  HelpLabel = label(FP_help);
  if (Screen->Width() > 800) {
    MessageLabel->Font()->SetSize(10);
    HelpLabel->Font()->SetSize(10);
    Font()->SetSize(9);
    // The buttons need more room for the larger font. Panel2 goes from 89 to 97 and its button to
    // 93. Panel3 goes from 185 to 222, FB_ICANCEL from 82 to 98, and FB_IOK starts at 7 + 98 + 4 =
    // 109 with width 106, ending at 215. FB_ICANCEL has to be widened before FB_IOK is placed by
    // it.
    Panel2->SetWidth(Panel2->Width() * 11 / 10);
    FB_BREAK2->SetLeft(2);
    FB_BREAK2->SetWidth(Panel2->Width() - 4);
    Panel3->SetWidth(Panel3->Width() * 12 / 10);
    FB_ICANCEL->SetLeft(7);
    FB_ICANCEL->SetWidth(FB_ICANCEL->Width() * 12 / 10);
    FB_IOK->SetLeft(FB_ICANCEL->Left() + FB_ICANCEL->Width() + 4);
    FB_IOK->SetWidth(FB_IOK->Width() * 12 / 10);
  }
  // The combo starts 2 pixels down, so 4 more than its height leaves the same gap below it.
  FlatPanel1->SetHeight(FINPE->Height() + 4);
  Pmsg->SetColor(clBtnFace);
  Pinput->SetColor(clBtnFace);
  Pquestion->SetColor(clBtnFace);
  // A long text can make the form at most 70 percent of the screen's height, for example 756 of
  // 1080.
  Constraints()->SetMaxHeight(static_cast<int>(std::lround(Screen->Height() * 0.7)));
  if (UIScalePercent() != 100) CallFormHookForForm(this, 1);
}

void TFZQ_BOX::FormShow(TObject*) {
  SetColor(clWhite);
  // Everything below is derived from the label's height, which without this call would be settled
  // only by its first paint.
  MessageLabel->FitToText();
  const int height = MessageLabel->Height();
  (Pquestion->Visible() ? Pquestion : Pinput->Visible() ? Pinput : Pmsg)->SetTop(BorderWidth() + height + 2);
  // The allowance covers the strip and a gap: 61 + 9 for input, 35 + 2 for the others. A label 40
  // high gives 77 inside the border, which SetInnerHeight turns into a client height of 81.
  SetInnerHeight(height + (Pinput->Visible() ? 70 : 37));
  const int percent = UIScalePercent();
  if (percent != 100) {
    // At 150 percent a height of 77 becomes 115. The form is centred again because its height has
    // changed since it was placed.
    SetInnerHeight(InnerHeight() * percent / 100);
    CenterOnWorkArea(this);
  }
  ForceForegroundWindow(Handle());
}

void TFZQ_BOX::FormDeactivate(TObject*) {
  // The box stays in front until answered; after a link click the opened program may keep
  // the focus.
  if (!LinkClicked) SetForegroundWindow(Handle());
}

void TFZQ_BOX::FormKeyDown(TObject*, Word& Key, TShiftState Shift) {
  // F1 is swallowed in every mode, so it does not dismiss a message.
  if (Key == VK_F1) {
    Key = 0;
    return;
  }
  // Neither other strip visible means a plain message, which every key without a modifier closes.
  // The result does not matter, as ShowMessageBox ignores it.
  if (!Pquestion->Visible() && !Pinput->Visible() && !AnyShiftHeld(Shift)) {
    SetModalResult(mrCancel);
    return;
  }
  switch (Key) {
    case VK_RETURN:
      SetModalResult(mrOk);
      break;
    case VK_ESCAPE:
      // An open list of the combo closes first; without "Abbrechen" Esc takes the input.
      if (!Pinput->Visible() || FB_ICANCEL->Visible()) {
        if (!FINPE->ListShown()) SetModalResult(mrCancel);
      } else {
        SetModalResult(mrOk);
      }
      break;
    // Moves the focus between the two buttons of the visible strip, in the same way for both
    // arrows. FB_ICANCEL is tested with CanFocus because it may be hidden.
    case VK_LEFT:
    case VK_RIGHT:
      if (FB_OK->Focused())
        FB_BREAK1->SetFocus();
      else if (FB_BREAK1->Focused())
        FB_OK->SetFocus();
      else if (FB_IOK->Focused() && FB_ICANCEL->CanFocus())
        FB_ICANCEL->SetFocus();
      else if (FB_ICANCEL->Focused())
        FB_IOK->SetFocus();
      break;
  }
}

void TFZQ_BOX::FormKeyPress(TObject*, char& Key) {
  // The character of Esc is passed on only while the combo's list is open, as the list needs it to
  // close.
  if (Key == 27 && !FINPE->ListShown()) Key = 0;
}

void TFZQ_BOX::FB_OKClick(TObject*) { SetModalResult(mrOk); }

void TFZQ_BOX::FB_BREAK1Click(TObject*) { SetModalResult(mrCancel); }

void TFZQ_BOX::FB_IOKClick(TObject*) { SetModalResult(mrOk); }

void TFZQ_BOX::FB_ICANCELClick(TObject*) { SetModalResult(mrCancel); }

void TFZQ_BOX::FINPEKeyPress(TObject*, char& Key) {
  if (Key != 13) return;
  // Consumed here, so that the combo does not act on Enter as well.
  Key = 0;
  SetModalResult(mrOk);
}

void TFZQ_BOX::FINPEDrawItem(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State) {
  // The control handed over is the drop-down list and not the combo; anything else, or an index
  // outside the items, is left undrawn.
  auto* list = dynamic_cast<TCustomListBox*>(Control);
  if (!list || Index < 0 || Index >= list->Items()->Count()) return;
  TCanvas* canvas = list->Canvas();
  const bool marked = State.Contains(odSelected) || State.Contains(odFocused);
  // Rows alternate between two backgrounds, odd ones tinted and even ones white, unless the row is
  // marked.
  canvas->Brush()->SetColor(marked ? clHighlight : Index % 2 ? TColor(12383742) : clWhite);
  canvas->Font()->SetColor(marked ? clHighlightText : clWindowText);
  canvas->FillRect(Rect);
  TRect text = Rect;
  text.left += 5;
  text.right -= 1;
  text.top += 1;
  // The text goes over the filled row without a background of its own. The brush is set back to
  // solid afterwards, because the same canvas serves the next row.
  canvas->Brush()->SetStyle(bsClear);
  canvas->DrawText(list->Items()->Strings(Index), text,
                   DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  canvas->Brush()->SetStyle(bsSolid);
}

void TFZQ_BOX::FBhelpQClick(TObject* Sender) {
  if (HelpText.empty()) return;
  // Shown first, so that the label is measured in the width the panel gives it.
  FP_help->SetVisible(true);
  HelpLabel->HTMLText()->SetText(TextToHtmlLines(HelpText));
  HelpLabel->FitToText();
  FP_help->SetHeight(HelpLabel->Height() + 5);
  // The form grows by exactly what the panel takes: a help text 30 high makes the panel 35 and the
  // form 35 higher.
  SetInnerHeight(InnerHeight() + FP_help->Height());
  // The button works once. A second click would add the panel's height again.
  if (auto* button = dynamic_cast<TControl*>(Sender)) button->SetEnabled(false);
}

// The form's border lies inside its client area here: the heights of the box's layout are
// those within it.
int TFZQ_BOX::InnerHeight() { return ClientHeight() - 2 * BorderWidth(); }

// Inverse of InnerHeight: with a border of 2, an inner height of 77 is a client height of 81.
void TFZQ_BOX::SetInnerHeight(int Value) { SetClientHeight(Value + 2 * BorderWidth()); }

// The buttons report Enter through their walk (key code 13); other keys come here too and
// are left to the form.
void TFZQ_BOX::FB_OKSelectNext(TWinControl*&, TWinControl*&, Word CharCode, bool& Accept) {
  if (CharCode != VK_RETURN) return;
  Accept = false;
  SetModalResult(mrOk);
}

// Enter on a refusing button has to cancel, whereas Enter handled by FormKeyDown confirms.
void TFZQ_BOX::FB_BREAK1SelectNext(TWinControl*&, TWinControl*&, Word CharCode, bool& Accept) {
  if (CharCode != VK_RETURN) return;
  Accept = false;
  SetModalResult(mrCancel);
}

// Enter gives mrOk here while a click on the same button gives mrCancel; a plain message does not
// use the difference.
void TFZQ_BOX::FB_BREAK2SelectNext(TWinControl*&, TWinControl*&, Word CharCode, bool& Accept) {
  if (CharCode != VK_RETURN) return;
  Accept = false;
  SetModalResult(mrOk);
}

void TFZQ_BOX::LabelLinkClicked(TObject*, const AnsiString&) {
  // Set before the box closes, so that FormDeactivate does not pull the box back in front of the
  // program just opened. To the caller a followed link counts as a cancel: AskYesNo returns false
  // and AskText leaves its value alone.
  LinkClicked = true;
  SetModalResult(mrCancel);
}

// ---- Calls -------------------------------------------------------------------------------------

TFZQ_BOX* CreateMessageBoxForm() {
  // While the form hook is locked the box gets no owner. The caller has to free it in either case,
  // as PrepareBox does through its pointer.
  TComponent* owner = FormHookLocked() ? nullptr : Application;
  auto* box = NewForm<TFZQ_BOX>(owner);
  box->SetColor(clWhite);
  PlaceFormOnMonitor(box, false);
  return box;
}

namespace {

enum class BoxMode { Message, Question, Input };

// A box in the strip of the mode, ready to be shown; the caller's pointer frees it in every
// case.
std::unique_ptr<TFZQ_BOX> PrepareBox(BoxMode Mode, const AnsiString& Text, const AnsiString& Help,
                                     const AnsiString& Caption) {
  std::unique_ptr<TFZQ_BOX> box(CreateMessageBoxForm());
  box->HelpText = "";
  box->FP_help->SetVisible(false);
  // Text is taken as markup, so a caller with plain text has to escape it first, as the error
  // handler in Initialize does.
  box->MessageLabel->HTMLText()->SetText(TextToHtmlLines(Text));
  // The message strip is the default; the two other modes replace strip, help button and first
  // focus together.
  TFlatPanel* strip = box->Pmsg;
  TFlatButton* help = box->FBhelpS;
  TWinControl* focus = box->FB_BREAK2;
  if (Mode == BoxMode::Question) {
    strip = box->Pquestion;
    help = box->FBhelpQ;
    focus = box->FB_OK;
  } else if (Mode == BoxMode::Input) {
    strip = box->Pinput;
    help = box->FB_HELPI;
    focus = box->FINPE;
  }
  // FormShow and FormKeyDown read the mode from this visibility, so exactly one strip may be
  // shown. It also has to be visible before its control becomes the active one.
  strip->SetVisible(true);
  // An empty caption falls back to the application's title; Application is tested because it may
  // be null.
  box->SetCaption(Caption.empty() && Application ? Application->Title() : Caption);
  help->SetVisible(!Help.empty());
  box->HelpText = Help;
  box->SetActiveControl(focus);
  return box;
}

// The box's modal result. The fault-injection build logs it and, unless asked to show it,
// answers with its OK button unseen.
int ShowBox(TFZQ_BOX& box, [[maybe_unused]] const AnsiString& Text,
            [[maybe_unused]] const AnsiString& Caption) {
#ifdef GLAS_FAULTS
  if (faults::MessageBoxAnswer(Caption.empty() && Application ? Application->Title() : Caption, Text, MB_OK))
    return mrOk;
#endif
  return box.ShowModal();
}

}  // namespace

void ShowMessageBox(const AnsiString& Text, const AnsiString& Help, const AnsiString& Caption) {
  // The temporary pointer lives until the end of the whole expression, so the box exists
  // throughout ShowModal and is freed right after it.
  ShowBox(*PrepareBox(BoxMode::Message, Text, Help, Caption), Text, Caption);
}

bool AskYesNo(const AnsiString& Text, const AnsiString& Help, const AnsiString& Caption) {
  // Every way out other than mrOk counts as no, be it Esc, the refusing button or a followed link.
  return ShowBox(*PrepareBox(BoxMode::Question, Text, Help, Caption), Text, Caption) == mrOk;
}

bool AskText(const AnsiString& Text, const AnsiString& Help, const AnsiString& Caption, AnsiString& Value,
             TStrings* Choices) {
  std::unique_ptr<TFZQ_BOX> box = PrepareBox(BoxMode::Input, Text, Help, Caption);
  // Choices may be null, and the combo then offers no list.
  if (Choices) box->FINPE->Items()->Assign(Choices);
  box->FINPE->SetText(Value);
  // On a cancel Value keeps what the caller put in. On mrOk the text is taken as it stands, even
  // if empty.
  if (ShowBox(*box, Text, Caption) != mrOk) return false;
  Value = box->FINPE->GetText();
  return true;
}

AnsiString PossibleErrorHeader() { return "<B>Möglicher Fehler:</B><BR>"; }

AnsiString TextToHtmlLines(const AnsiString& Text) {
  // Brings both kinds of break to one form: CR LF pairs become the tag, then every tag in any case
  // becomes CR LF. A lone CR or LF passes through and is handled by the loop.
  const AnsiString text = ReplaceNoCase(ReplaceNoCase(Text, "\r\n", "<BR>"), "<BR>", "\r\n");
  std::vector<AnsiString> lines;
  AnsiString line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    // A CR LF pair counts as one break. Without this step each pair would add an empty line.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    lines.push_back(line);
    line.clear();
  }
  // A break at the very end adds no empty line: "a" followed by CR LF is one line.
  if (!line.empty()) lines.push_back(line);
  AnsiString result;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (static_cast<int>(i) == kMaxLines) {
      result += "<br>................<br>" + lines.back();
      break;
    }
    // The break is left out while the result is still empty, which also drops blank lines at the
    // start; blank lines further down are kept.
    result += result.empty() ? lines[i] : "<br>" + lines[i];
  }
  return result;
}

bool ForceForegroundWindow(HWND Wnd) {
  const DWORD own = GetCurrentThreadId();
  HWND foreground = GetForegroundWindow();
  const DWORD other = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
  // Windows may refuse SetForegroundWindow to a thread that is not in the foreground, so this
  // thread joins the input of the one that is. That is skipped when there is no foreground window
  // or it belongs to this thread.
  const bool attached = other != 0 && other != own && AttachThreadInput(own, other, TRUE);
  const bool result = SetForegroundWindow(Wnd) != FALSE;
  // Undone only if the attach succeeded; otherwise the two threads would go on sharing their input
  // state.
  if (attached) AttachThreadInput(own, other, FALSE);
  return result;
}

namespace zq {

namespace {
template <typename C>
void Publish(TClassBuilder<TFZQ_BOX>& Box, const char* Name, const char* TypeName, C* TFZQ_BOX::*Field) {
  // Captures the member pointer and not the control, so each read returns what that box's field
  // holds at that moment.
  Box.Object(Name, TypeName, [Field](TFZQ_BOX* o) -> TObject* { return o->*Field; });
}
}  // namespace

void Initialize() {
  {
    // The box's controls, published by name as a form's are.
    TClassBuilder<TFZQ_BOX> box("TFZQ_BOX", "TForm");
    box.Creatable();
    Publish(box, "Pquestion", "TFlatPanel", &TFZQ_BOX::Pquestion);
    Publish(box, "Image2", "TImage", &TFZQ_BOX::Image2);
    Publish(box, "Panel1", "TPanel", &TFZQ_BOX::Panel1);
    Publish(box, "FB_OK", "TFlatButton", &TFZQ_BOX::FB_OK);
    Publish(box, "FB_BREAK1", "TFlatButton", &TFZQ_BOX::FB_BREAK1);
    Publish(box, "FBhelpQ", "TFlatButton", &TFZQ_BOX::FBhelpQ);
    Publish(box, "Pmsg", "TFlatPanel", &TFZQ_BOX::Pmsg);
    Publish(box, "Image1", "TImage", &TFZQ_BOX::Image1);
    Publish(box, "Panel2", "TPanel", &TFZQ_BOX::Panel2);
    Publish(box, "FB_BREAK2", "TFlatButton", &TFZQ_BOX::FB_BREAK2);
    Publish(box, "FBhelpS", "TFlatButton", &TFZQ_BOX::FBhelpS);
    Publish(box, "FP_help", "TFlatPanel", &TFZQ_BOX::FP_help);
    Publish(box, "Pinput", "TFlatPanel", &TFZQ_BOX::Pinput);
    Publish(box, "Panel3", "TPanel", &TFZQ_BOX::Panel3);
    Publish(box, "FB_ICANCEL", "TFlatButton", &TFZQ_BOX::FB_ICANCEL);
    Publish(box, "FB_IOK", "TFlatButton", &TFZQ_BOX::FB_IOK);
    Publish(box, "FB_HELPI", "TFlatButton", &TFZQ_BOX::FB_HELPI);
    Publish(box, "FlatPanel1", "TFlatPanel", &TFZQ_BOX::FlatPanel1);
    Publish(box, "Label1", "TLabel", &TFZQ_BOX::Label1);
    Publish(box, "FINPE", "TDCComboBox", &TFZQ_BOX::FINPE);
  }
  // The message is escaped because it may contain characters of the markup; the header is markup
  // itself and must not be. The first argument is ignored, and the empty caption gives the
  // application's title.
  ShowErrorProc = [](const AnsiString&, const AnsiString& Msg) {
    ShowMessageBox(PossibleErrorHeader() + EscapeHtmlText(Msg), "", "");
  };
}

void Finalize() {
  // Cleared first, so that an error reported later no longer opens a box of a class that is being
  // unregistered.
  ShowErrorProc = nullptr;
  UnRegisterClass("TFZQ_BOX");
}

}  // namespace zq
