// The plug-in base of part-list functions of the suite's bookings; this module ships none.
#pragma once

#include "platform/rtl/Classes.h"

class TPartListFunction : public TPersistent {
 public:
  AnsiString ClassName() const override { return "TPartListFunction"; }
};
