// The edit mask engine: the first byte says how much of the rest is the mask text, the
// rest is typed or pasted into it; compiling, matching, inserting and deleting.
//
// The mask is the program's own, what is typed or pasted is outside input. Masks of more
// than 256 positions (and repeats above 99, which make them) are left out: matching takes
// time in the square of the positions for each trial, and a mask of thousands of positions
// makes one paste take minutes.
#include <algorithm>

#include "editctrls/UEditMask.h"
#include "fuzz/FuzzTarget.h"

namespace {

constexpr int kMaxPositions = 256;

bool HasLongNumber(const uint8_t* text, size_t size) {
  size_t run = 0;
  for (size_t i = 0; i < size; ++i) {
    run = text[i] >= '0' && text[i] <= '9' ? run + 1 : 0;
    if (run > 2) return true;
  }
  return false;
}

}  // namespace

GLAS_FUZZ_TARGET(edit_mask) {
  if (size == 0) return 0;
  const size_t maskLen = std::min<size_t>(data[0], size - 1);
  if (HasLongNumber(data + 1, maskLen)) return 0;
  TEditMask mask;
  CompileEditMask(AnsiString(reinterpret_cast<const char*>(data + 1), maskLen), mask);
  if (mask.Count > kMaxPositions) return 0;
  FuzzEditMask(data, size);
  return 0;
}
