// A second process of the fault-injection build: saves its second argument as the file
// named by its first through the replacing save, under the plan of its environment. Exit
// code 0 when saved, 1 with the error on standard error otherwise.
#include <cstdio>

#include "platform/win/FileStream.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  try {
    SaveFileBytes(FromWidePath(argv[1]), FromWidePath(argv[2]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
