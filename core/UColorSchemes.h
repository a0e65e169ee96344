// The suite's colour-scheme files: "SHEMA.INI" names the selected scheme (section
// "ASHEMA", key "VALUE"), "COLORSHEMA_<name>.DAT" holds each scheme; a module keeps its
// copy as "<exe file name>.SKM". None of these routines raises.
#pragma once

#include "platform/rtl/Classes.h"

// The text of item 0 of every scheme list.
extern const char* const NoColorSchemeText;  // "Kein Farbschema"

// Adds "Kein Farbschema" and the name of every scheme file in Folder (ends in '\'; empty
// means the program's folder).
void ListColorSchemes(TStrings* List, const AnsiString& Folder);
// Index in List of the scheme that SHEMA.INI in Folder selects; 0 when it is not listed.
int CurrentColorSchemeIndex(TStrings* List, const AnsiString& Folder);
// Copies the selected scheme of SchemeFolder to TargetFolder as "<exe file name>.SKM"
// (empty folders mean the module's folder). True when a scheme was copied.
bool InstallColorScheme(const AnsiString& SchemeFolder, const AnsiString& TargetFolder);
