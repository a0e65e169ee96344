// The demo order's calculation file of PageCount pages of 100 rows (by default the largest
// the module lets a document grow), priced as the demo database prices them.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/calcfile/LargeDocument.h"
#include "tools/demodata/DemoData.h"

// Writes the file into the demo database folder Folder and answers its bytes.
inline AnsiString WriteLargeDemoCalcFile(const std::filesystem::path& Folder, int PageCount = CalcMaxPages) {
  AnsiString bytes;
  WithLargeDocumentPages(Folder.string() + "\\", PageCount, [&](TSheetPages& pages) {
    TCalcFileTable file;
    file.WritePages(pages, {"Glaserei Muster GmbH", DemoAdressID});
    bytes = file.CalcTableBytes();
  });
  std::ofstream out(Folder / CalcFilesFolderName / (std::to_string(DemoCPID) + ".CALC"),
                    std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}
