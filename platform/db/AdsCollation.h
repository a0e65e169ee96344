// The order of Windows-1252 texts in the database: the collations "ANSI" and "ANSI_NOCASE"
// and the filter's matching functions, which RegisterAdsSqlFunctions (AdsTable.h) puts on
// every connection. Used by the database table alone.
#pragma once

#include "platform/rtl/SysUtils.h"

namespace adscollation {

// Text with every character replaced by its first-level weight (letter case and accents
// gone): the lowest text the collation orders among those that start like Text.
AnsiString PrimaryText(const AnsiString& Text);
// A UTF-8 suffix that orders above every Windows-1252 text: PrimaryText(p) + TopUtf8 is
// the upper end of the range of texts starting like p.
extern const char TopUtf8[];

}  // namespace adscollation
