/*
 * Finds the colour scheme selected for a folder and installs its file for the running module.
 * InstallColorScheme drives the other two routines: one fills a list, the next turns the name in
 * SHEMA.INI into an index, and the text at that index gives the file to copy. Item 0 doubles as
 * the fallback for a missing or unknown selection.
 */
#include "core/UColorSchemes.h"

#include "core/FastIniFile.h"
#include "core/UFileTools.h"
#include "core/UProcessTools.h"

const char* const NoColorSchemeText = "Kein Farbschema";

namespace {
AnsiString FolderOrModule(const AnsiString& Folder) { return Folder.empty() ? ModuleExeFolder() : Folder; }
}  // namespace

void ListColorSchemes(TStrings* List, const AnsiString& Folder) {
  try {
    const AnsiString folder = Folder.empty() ? ExeFolder() : Folder;
    List->Add(NoColorSchemeText);
    TSearchRec f;
    if (FindFirst(folder + "COLORSHEMA*.DAT", faAnyFile & ~faDirectory, f) == 0) {
      // "COLORSHEMA_" in front, ".DAT" behind.
      do List->Add(Copy(f.Name, 12, static_cast<int>(f.Name.size()) - 15));
      while (FindNext(f) == 0);
      FindClose(f);
    }
  } catch (const std::exception&) {
    // The list keeps what was added.
  }
}

int CurrentColorSchemeIndex(TStrings* List, const AnsiString& Folder) {
  try {
    AnsiString name;
    {
      TFastIniFile ini(FolderOrModule(Folder) + "SHEMA.INI");
      name = ini.ReadString("ASHEMA", "VALUE", "");
    }
    const int index = List->IndexOf(name);
    return index < 0 ? 0 : index;
  } catch (const std::exception&) {
    return 0;
  }
}

bool InstallColorScheme(const AnsiString& SchemeFolder, const AnsiString& TargetFolder) {
  try {
    // Resolved before the calls below, because ListColorSchemes takes an empty folder as ExeFolder
    // and not as ModuleExeFolder.
    const AnsiString schemes = FolderOrModule(SchemeFolder);
    const AnsiString target = FolderOrModule(TargetFolder);
    TStringList list;
    ListColorSchemes(&list, schemes);
    // Index 0 yields the "Kein Farbschema" text, for which normally no file exists, so the check
    // below ends with false.
    const AnsiString name = list[CurrentColorSchemeIndex(&list, schemes)];
    const AnsiString source = schemes + "COLORSHEMA_" + name + ".DAT";
    if (!FileExistsEx(source)) return false;
    return CopyFileOver(source, target + ExtractFileName(ModuleFileName()) + ".SKM");
  } catch (const std::exception&) {
    return false;
  }
}
