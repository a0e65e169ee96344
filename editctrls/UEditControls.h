// Registers the edit controls' units with the class library, in the order they stand on each
// other, and takes them out again in reverse.
#pragma once

namespace ueditcontrols {
void Initialize();
void Finalize();
}  // namespace ueditcontrols
