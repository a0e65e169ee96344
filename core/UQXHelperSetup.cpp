/*
 * Creates the helper record on the first Initialize and frees it in Finalize; repeated calls
 * change nothing.
 */
#include "core/UQXHelperSetup.h"

TQXHelperSetup* QXHelperSetup = nullptr;

namespace UQXHelperSetup {

void Initialize() {
  if (QXHelperSetup == nullptr) QXHelperSetup = new TQXHelperSetup();
}

void Finalize() {
  delete QXHelperSetup;
  QXHelperSetup = nullptr;
}

}  // namespace UQXHelperSetup
