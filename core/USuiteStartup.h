// The start-up and exit of the suite's shared library in this process: the vocabulary, the
// clipboard formats, the plug-in bases in the class registry, the helper setup and the
// settings object's owner; at exit the process-wide objects go again.
#pragma once

#include "platform/rtl/System.h"

// The clipboard formats of the suite, registered at start-up ("HTML Format", "Rich Text
// Format", "CSV", "QXAnyData", "CF_DATAGRIDDATA"); 0 before it or when the system refused.
extern unsigned CF_HTML;
extern unsigned CF_RTF;
extern unsigned CF_CSV;
extern unsigned CF_QXANYDATA;
extern unsigned CF_DATAGRIDDATA;

namespace USuiteStartup {
// After the class library's start (the settings object belongs to the application).
void Initialize();
void Finalize();
}  // namespace USuiteStartup
