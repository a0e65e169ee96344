// Demo data: a database folder with the suite's settings table "Setup" (price groups and
// the number mode), an article table of a glazier's articles and the module's settings
// file "Glass.Setup/Zepta1.INI" with default articles.
//
//   demodata <folder> [--articles N]
//
// The output depends only on N: names, prices and stock come from a fixed seed. Without
// --articles the table holds the hand-made article list; a larger N adds generated variants
// of it (for the benchmarks, 100000).
#include "tools/demodata/DemoData.h"

#include <cstdio>
#include <cstring>

#include "platform/rtl/SysUtils.h"

namespace {

int Usage() {
  std::fprintf(stderr, "Aufruf: demodata <Ordner> [--articles N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  rtl::Initialize();
  if (argc < 2) return Usage();
  std::filesystem::path folder = argv[1];
  int count = 0;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--articles") == 0 && i + 1 < argc) {
      int64_t n = 0;
      if (!TryStrToInt64(argv[++i], n) || n < 1 || n > 10000000) return Usage();
      count = static_cast<int>(n);
    } else {
      return Usage();
    }
  }
  try {
    int made = MakeDemoData(folder, count);
    std::printf(
        "%s: Setup, Artikelmain (%d Artikel), Glass.Setup/Zepta1.INI, GLASERCALCMODULEFILES/%d.CALC\n",
        folder.string().c_str(), made, DemoCPID);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demodata: %s\n", e.what());
    return 1;
  }
}
