// The form hook that stands in the registry before the look-and-feel unit starts: it hands
// over to the look-and-feel pass once that is there, else it gives forms their help context,
// places them on the monitor and lets a registered colour wrapper style them.
#pragma once

#include "platform/vcl/Forms.h"

// 1. With a class TLookAndFeelWrapper registered: the registered hook, nothing else (never
//    this hook itself). 2. Otherwise HelpContext 1; with a non-zero Mode a TForm with a
//    border goes on the monitor (not forced). 3. A registered TColorWrapper is made and its
//    published method "SetProperties" called with the form.
void DefaultFormHook(TCustomForm* Form, int Mode);

namespace UDefaultFormHook {
// Registers DefaultFormHook (unless a locked hook is in place); Finalize clears the hook.
void Initialize();
void Finalize();
}  // namespace UDefaultFormHook
