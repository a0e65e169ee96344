// Size and position of a form kept in "UserMode.INI" (section "MODE", keys P.Width,
// P.Height, P.Left, P.Top, P.Add0) and restored when the form is made.
#pragma once

#include "platform/vcl/Forms.h"

void GetDesktopWorkArea(TRect& Rect);
void PlaceFormOnPreferredMonitor(TCustomForm* Form);
// Mode chooses the default position: 0 centred on half the work area's right and bottom
// edges, 1 top left, 2 top right, 3 bottom right, any other neither reads nor sets it.
// Answers the stored ".Add0" or DefaultAdd0.
Integer RestoreFormPlacement(TCustomForm* Form, const AnsiString& Folder, const AnsiString& Prefix,
                             Integer DefaultAdd0, Byte Mode);
// Add0 -1 leaves ".Add0" as it is; Shifted stores the position 50 pixels further.
void SaveFormPlacement(TCustomForm* Form, const AnsiString& Folder, const AnsiString& Prefix, Integer Add0,
                       bool Shifted);
