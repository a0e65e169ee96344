// Start-up of the class library for the targets on units built only for Windows (forms,
// graphics, edit buttons). The programs that run targets start the runtime only; the first
// of these targets starts the rest, once, as the module's start-up does, and leaves what a
// program started itself alone.
#pragma once

#include <windows.h>

#include <cstdint>

#include "editctrls/UEditButtons.h"
#include "editctrls/UMarkupWin.h"
#include "fuzz/windriver/FuzzBehaviour.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/TypInfo.h"

inline void StartFuzzClassLibrary() {
  static const bool started = [] {
    if (!Application) {
      graphics::Initialize();
      controls::Initialize();
      forms::Initialize();
      extctrls::Initialize();
      typinfo::Initialize();
    }
    // The edit buttons' start-up also sets the process's date format; the other targets
    // read dates under the runtime's own.
    if (!MarkupImageBitmap) umarkup::Initialize();
    if (!ButtonPaintBitmap) {
      const AnsiString dateFormat = ShortDateFormat;
      ueditbuttons::Initialize();
      ShortDateFormat = dateFormat;
    }
    return true;
  }();
  (void)started;
}
