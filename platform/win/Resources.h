// Resources linked into the executable: its string table. Bitmaps load by name through
// TBitmap::LoadFromResourceName.
#pragma once

#include "platform/rtl/System.h"

// Entry Ident of the executable's string table, "" when there is none.
AnsiString LoadStr(int Ident);
