// Named clipboard formats: the id the system gives a format name, the same for every
// process of the session.
#pragma once

#include "platform/rtl/System.h"

// Registers the format (or finds it when registered already); 0 when the system refuses.
unsigned RegisterClipboardFormatName(const AnsiString& Name);
// The name of a registered format; "" for a predefined or unknown one.
AnsiString ClipboardFormatName(unsigned Format);
