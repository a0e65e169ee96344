#include "core/UInstallModule.h"

#include "core/UColorSchemes.h"
#include "core/UProcessTools.h"

void InstallModule(const AnsiString& FolderWord) { InstallModuleFrom(ModuleExeFolder(), FolderWord); }

namespace {

AnsiString SchemeFolderOf(const AnsiString& ModuleFolder, const AnsiString& FolderWord) {
  // Only the module's own folder counts: a folder of that name higher up in the path, or
  // one that merely ends in it ("MyCalcIni\"), belongs to something else.
  const size_t n = FolderWord.size();
  if (n == 0 || ModuleFolder.size() < n) return ModuleFolder;
  const size_t start = ModuleFolder.size() - n;
  if (!AnsiSameText(ModuleFolder.substr(start), FolderWord)) return ModuleFolder;
  if (start > 0 && ModuleFolder[start - 1] != '\\' && FolderWord.front() != '\\') return ModuleFolder;
  return ModuleFolder.substr(0, start);
}

}  // namespace

void InstallModuleFrom(const AnsiString& ModuleFolder, const AnsiString& FolderWord) {
  InstallColorScheme(SchemeFolderOf(ModuleFolder, FolderWord), AddTrailingBackslash(ModuleFolder));
}
