// Tables and records the library declares for HTML export and clipboard settings. This
// module fills them and frees them but reads none of them.
#pragma once

#include <array>

#include "platform/rtl/System.h"

struct THtmlCharEntry {
  char Char;
  const char* Named;
  const char* Numeric;
  bool Flag;
};

// The Latin-1 characters from the non-breaking blank to y with diaeresis.
extern const std::array<THtmlCharEntry, 96> HtmlCharTable;
// Bullet, CR and LF as the export writes them.
extern const std::array<THtmlCharEntry, 3> HtmlSpecialTable;

// The converter-hook record for exporting rich text as HTML; this module registers no
// converter, so the record stays empty.
struct TRV2HTMLConverterFuncRC {};
extern TRV2HTMLConverterFuncRC RV2HTMLConverterFuncs;

// The clipboard settings record of the library; nothing in this module sets or reads one.
struct TQXClipBrdSetup {};
extern TQXClipBrdSetup QXClipBrdSetup;
