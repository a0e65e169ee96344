#include "look/LookUnits.h"

#include "look/TFlatButtonUnit.h"

namespace look {

void Initialize() { TFlatButtonUnit::Initialize(); }

void Finalize() { TFlatButtonUnit::Finalize(); }

}  // namespace look
