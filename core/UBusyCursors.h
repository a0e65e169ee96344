// The system's own animated busy cursors: four animations stored as resources of the
// program, entered into the screen's cursor table on first use.
#pragma once

#include "platform/rtl/SysUtils.h"

constexpr int crCursor_ajax01 = -4997;
constexpr int crCursor_ajax02 = -4996;
constexpr int crCursor_ajax03 = -4995;
constexpr int crCursor_ajax04 = -4994;
constexpr int crBusyCursor = crCursor_ajax03;

// Once per process: the four cursors from the resources into the cursor table.
void LoadBusyCursors();
// The resource Name of type "RT_ANICURSOR" (German) as cursor Id: written to a new file
// below the temporary folder "XCURSOR", loaded from there, and the file deleted again.
// Nothing is reported; a cursor that cannot be loaded leaves Id unset.
void LoadAniCursorResource(const AnsiString& Name, int Id);
void ShowBusyCursor();
void HideBusyCursor();
bool BusyCursorsLoaded();

namespace UBusyCursors {
// Finalize clears the four ids again when they were loaded.
void Finalize();
}  // namespace UBusyCursors
