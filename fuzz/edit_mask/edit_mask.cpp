// The edit mask engine: the first byte says how much of the rest is the mask text, the
// rest is typed or pasted into it; compiling, matching, inserting and deleting.
//
// The mask is the program's own, what is typed or pasted is outside input. Masks of any
// length and any repeat are taken: the engine keeps at most MaxEditMaskItems positions,
// which bounds the time of each trial.
#include "editctrls/UEditMask.h"
#include "fuzz/FuzzTarget.h"

GLAS_FUZZ_TARGET(edit_mask) {
  if (size == 0) return 0;
  const size_t maskLen = std::min<size_t>(data[0], size - 1);
  TEditMask mask;
  CompileEditMask(AnsiString(reinterpret_cast<const char*>(data + 1), maskLen), mask);
  FUZZ_CHECK(mask.Count >= 0 && mask.Count <= MaxEditMaskItems);
  FuzzEditMask(data, size);
  return 0;
}
