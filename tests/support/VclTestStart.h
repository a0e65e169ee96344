// Start-up and exit of the class library for test mains: Wine's fonts, unmanaged test
// windows, then the runtime, graphics, controls, forms, panels and the property registry.
#pragma once

namespace vcltest {
void StartClassLibrary();
void StopClassLibrary();
}  // namespace vcltest
