// The settings record of the suite's helper programs. The shared library makes one at
// start-up and frees it at exit; this module keeps no helper settings in it.
#pragma once

#include "platform/rtl/Classes.h"

class TQXHelperSetup : public TPersistent {
 public:
  AnsiString ClassName() const override { return "TQXHelperSetup"; }
};

// The process's instance between Initialize and Finalize, else nullptr.
extern TQXHelperSetup* QXHelperSetup;

namespace UQXHelperSetup {
void Initialize();
void Finalize();
}  // namespace UQXHelperSetup
