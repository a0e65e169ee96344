// The "INSTALL" start mode: copy the suite's selected colour scheme next to the module.
#pragma once

#include "platform/rtl/SysUtils.h"

// Schemes come from the module's folder without its last folder when that is FolderWord
// (any letter case), the copy goes to the module's folder. The main program calls it with
// "CalcIni\".
void InstallModule(const AnsiString& FolderWord);
// The same for a module living in ModuleFolder (ends in '\').
void InstallModuleFrom(const AnsiString& ModuleFolder, const AnsiString& FolderWord);
