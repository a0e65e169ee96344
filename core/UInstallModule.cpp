#include "core/UInstallModule.h"

#include "core/UColorSchemes.h"
#include "core/UProcessTools.h"

void InstallModule(const AnsiString& FolderWord) { InstallModuleFrom(ModuleExeFolder(), FolderWord); }

void InstallModuleFrom(const AnsiString& ModuleFolder, const AnsiString& FolderWord) {
  // An empty word would match nowhere useful; the scheme folder is then the module's own.
  const AnsiString schemes = FolderWord.empty()
                                 ? ModuleFolder
                                 : StringReplace(ModuleFolder, FolderWord, "", rfReplaceAll | rfIgnoreCase);
  InstallColorScheme(schemes, AddTrailingBackslash(ModuleFolder));
}
