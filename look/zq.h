// The system's message box: texts in the HTML mini-markup, shown modally with "Schließen"
// or asked with "Ja" and "Nein". Callers use ShowMessageBox and AskYesNo.
#pragma once

#include <windows.h>

#include "platform/rtl/SysUtils.h"

// "<B>Möglicher Fehler:</B><BR>", the headline put before an exception's message (which
// goes through EscapeHtmlText).
AnsiString PossibleErrorHeader();
// Any mix of CR LF and "<BR>" (any case) as "<br>" between lines; leading empty lines go;
// after 21 lines a dotted line and the last line.
AnsiString TextToHtmlLines(const AnsiString& Text);
// Brings the window to the foreground, also from a thread that is not in the foreground.
bool ForceForegroundWindow(HWND Wnd);
