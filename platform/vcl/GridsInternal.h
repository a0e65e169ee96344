// What the parts of the grid unit (Grids.cpp and Grids<Concern>.cpp) share; callers include
// Grids.h only.
#pragma once

#include "platform/vcl/Grids.h"

namespace gridsunit {

// The timer that scrolls while the mouse button is held beyond the cells.
constexpr UINT_PTR kScrollTimer = 1;

[[noreturn]] void GridIndexError(int ACol, int ARow);

}  // namespace gridsunit
