// The edit mask engine: the first byte says how much of the rest is the mask text, the
// rest is typed or pasted into it; compiling, matching, inserting and deleting.
#include "editctrls/UEditMask.h"
#include "fuzz/FuzzTarget.h"

GLAS_FUZZ_TARGET(edit_mask) {
  FuzzEditMask(data, size);
  return 0;
}
