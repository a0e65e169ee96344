/*
 * Implements a base whose assignment copies just the name and leaves Tag alone.
 */
#include "core/UPattern.h"

void TCustomExtraCalcProvider::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TCustomExtraCalcProvider*>(Source)) {
    Name = other->Name;
    return;
  }
  TPersistent::Assign(Source);
}

double TCustomExtraCalcProvider::Value(int) const { return 0; }
