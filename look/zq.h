// The system's message box: texts in the HTML mini-markup, shown modally with "Schließen",
// asked with "Ja" and "Nein", or with a text to enter and "Übernehmen" / "Abbrechen".
// Callers use ShowMessageBox, AskYesNo and AskText.
#pragma once

#include <windows.h>

#include "editctrls/UComboBox.h"
#include "look/TFlatButtonUnit.h"
#include "look/TFlatPanelUnit.h"
#include "look/ZQ_htmlabel.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Pictures.h"

// The box itself; made by CreateMessageBoxForm, in the message strip (Pmsg), the question
// strip (Pquestion) or the input strip (Pinput), with a help panel (FP_help) that the "Hilfe" buttons open.
class TFZQ_BOX : public TForm {
 public:
  explicit TFZQ_BOX(TComponent* AOwner);
  AnsiString ClassName() const override { return "TFZQ_BOX"; }

  // The question strip: "Ja", "Nein", "Hilfe".
  TFlatPanel* Pquestion;
  TImage* Image2;
  TPanel* Panel1;
  TFlatButton* FB_OK;
  TFlatButton* FB_BREAK1;
  TFlatButton* FBhelpQ;
  // The message strip: "Schließen", "Hilfe".
  TFlatPanel* Pmsg;
  TImage* Image1;
  TPanel* Panel2;
  TFlatButton* FB_BREAK2;
  TFlatButton* FBhelpS;
  // The help panel below the strips.
  TFlatPanel* FP_help;
  // The input strip: "Eingabe:" and its combo above "Abbrechen", "Übernehmen", "Hilfe".
  TFlatPanel* Pinput;
  TPanel* Panel3;
  TFlatButton* FB_ICANCEL;
  TFlatButton* FB_IOK;
  TFlatButton* FB_HELPI;
  TFlatPanel* FlatPanel1;
  TLabel* Label1;
  TDCComboBox* FINPE;

  // Made in FormCreate: the message and the help text.
  TZQHTM* MessageLabel = nullptr;
  TZQHTM* HelpLabel = nullptr;
  // The help text as the caller gave it; empty: no help.
  AnsiString HelpText;
  // A link in either label was clicked (the box then closes with mrCancel).
  bool LinkClicked = false;

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormDeactivate(TObject* Sender);
  void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void FormKeyPress(TObject* Sender, char& Key);
  void FB_OKClick(TObject* Sender);
  void FB_BREAK1Click(TObject* Sender);
  void FB_IOKClick(TObject* Sender);
  void FB_ICANCELClick(TObject* Sender);
  void FINPEKeyPress(TObject* Sender, char& Key);
  void FINPEDrawItem(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State);
  void FBhelpQClick(TObject* Sender);
  void FB_OKSelectNext(TWinControl*& SourceControl, TWinControl*& DestControl, Word CharCode, bool& Accept);
  void FB_BREAK1SelectNext(TWinControl*& SourceControl, TWinControl*& DestControl, Word CharCode,
                           bool& Accept);
  void FB_BREAK2SelectNext(TWinControl*& SourceControl, TWinControl*& DestControl, Word CharCode,
                           bool& Accept);
  void LabelLinkClicked(TObject* Sender, const AnsiString& Anchor);

  // The client height within the form's border (the platform keeps the border inside the
  // client area).
  int InnerHeight();
  void SetInnerHeight(int Value);

 private:
  TFlatPanel* Strip(int Top, int Height);
  TFlatButton* Button(TWinControl* Parent, int Left, int Top, int Width, const AnsiString& Caption,
                      const char* Glyph, int NumGlyphs);
  TImage* Icon(TWinControl* Parent, const char* Name);
  TPanel* ButtonPanel(TWinControl* Parent, int Left, int Width, int Height);
};

// Shows the message with "Schließen"; an empty caption is the application's title, an empty
// help text shows no "Hilfe".
void ShowMessageBox(const AnsiString& Text, const AnsiString& Help, const AnsiString& Caption);
// Asks with "Ja" and "Nein"; true exactly when answered with "Ja" (mrOk).
bool AskYesNo(const AnsiString& Text, const AnsiString& Help, const AnsiString& Caption);
// Asks for a text with "Übernehmen" and "Abbrechen"; the combo starts with Value and offers
// Choices in its list. True exactly when taken over (mrOk); only then Value is the text entered.
bool AskText(const AnsiString& Text, const AnsiString& Help, const AnsiString& Caption, AnsiString& Value,
             TStrings* Choices = nullptr);
// "<B>Möglicher Fehler:</B><BR>", the headline put before an exception's message (which
// goes through EscapeHtmlText).
AnsiString PossibleErrorHeader();
// Any mix of CR LF and "<BR>" (any case) as "<br>" between lines; leading empty lines go;
// after 21 lines a dotted line and the last line.
AnsiString TextToHtmlLines(const AnsiString& Text);
// A new box, white, placed on the preferred monitor; owned by the application unless the
// form hook is locked.
TFZQ_BOX* CreateMessageBoxForm();
// Brings the window to the foreground, also from a thread that is not in the foreground.
bool ForceForegroundWindow(HWND Wnd);

namespace zq {
// The application's error display becomes the box: the error headline and the escaped
// message. Finalize gives the display back.
void Initialize();
void Finalize();
}  // namespace zq
