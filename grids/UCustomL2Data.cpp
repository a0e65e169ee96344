#include "grids/UCustomL2Data.h"

// Out of line: the class's virtual table lives in this unit.
TCustomL2Data::~TCustomL2Data() = default;
