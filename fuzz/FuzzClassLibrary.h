// Start-up of the class library for the targets on units built only for Windows (forms,
// graphics, edit buttons). The programs that run targets start the runtime only; the first
// of these targets starts the rest, once, as the module's start-up does, and leaves what a
// program started itself alone.
#pragma once

#include <windows.h>

#include <cstdint>

#include "editctrls/UEditButtons.h"
#include "editctrls/UMarkupWin.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/TypInfo.h"

// What an input made the code do, told to the Windows fuzz driver, which counts the kinds;
// a build without the driver has nobody listening.
#if __has_include("fuzz/windriver/FuzzBehaviour.h")
#include "fuzz/windriver/FuzzBehaviour.h"
#else
inline void FuzzBehaviour(uint64_t) {}
inline uint64_t FuzzBehaviourOf(uint32_t, uint32_t, uint32_t = 0) { return 0; }
#endif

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
