// Helpers shared by the edit controls' window tests.
#pragma once

#include "editctrls/UPopupWindows.h"
#include "platform/vcl/VclTestSupport.h"  // tests/platform/vcl

namespace edittest {
// Lets the display answer: input and window changes arrive a little later under Wine.
inline void Settle() {
  for (int i = 0; i < 3; ++i) {
    PopupProcessPaintMessages();
    vcltest::Pump();
    Sleep(20);
  }
}
}  // namespace edittest
