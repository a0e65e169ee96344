// Start-up and exit of the look units, in order: their classes in the property registry
// (the class library's registry must be up), the Flat buttons' shared timers, the message box
// as the application's error display.
#pragma once

namespace look {
void Initialize();
void Finalize();
}  // namespace look
