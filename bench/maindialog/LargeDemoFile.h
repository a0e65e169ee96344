// The demo order's calculation file made the largest the module lets a document grow: 100
// pages of 100 rows, priced as the demo database prices them.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/calcfile/LargeDocument.h"
#include "core/UParts.h"
#include "glasscalc/ULocalSetup.h"
#include "tools/demodata/DemoData.h"

// Writes the file into the demo database folder Folder and answers its bytes.
inline AnsiString WriteLargeDemoCalcFile(const std::filesystem::path& Folder) {
  TLocalSetup setup;
  TPartsGroup groups;
  setup.PartsGroup = &groups;
  setup.SettingsFolder = Folder.string() + "\\Glass.Setup";
  LoadLocalSetup(setup);
  TLocalSetup* former = LocalSetup;
  LocalSetup = &setup;
  TPlainPageOwner owner;
  TSheetPages pages(&owner);
  MakeLargeDocumentPages(pages);
  TCalcFileTable file;
  file.WritePages(pages, {"Glaserei Muster GmbH", DemoAdressID});
  const AnsiString bytes = file.CalcTableBytes();
  LocalSetup = former;
  std::ofstream out(Folder / CalcFilesFolderName / (std::to_string(DemoCPID) + ".CALC"),
                    std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}
