// Targets with a fault planted behind a four-byte word, for the test of the Windows fuzz
// driver only: the driver must reach each word from a seed one bit away and report the
// fault. planted_clean has none; it writes each input it gets, in hex, to the file named by
// GLAS_PLANTED_LOG, so that the test can compare two runs.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "fuzz/FuzzTarget.h"
#include "fuzz/windriver/FuzzBehaviour.h"

namespace {

bool Starts(const uint8_t* data, size_t size, const char* word) {
  return size >= 4 && std::memcmp(data, word, 4) == 0;
}

}  // namespace

GLAS_FUZZ_TARGET(planted_crash) {
  if (Starts(data, size, "BOOM")) *static_cast<volatile int*>(nullptr) = 1;
  return 0;
}

GLAS_FUZZ_TARGET(planted_check) {
  FUZZ_CHECK(!Starts(data, size, "FAIL"));
  return 0;
}

GLAS_FUZZ_TARGET(planted_throw) {
  if (Starts(data, size, "THRW")) throw std::runtime_error("planted");
  return 0;
}

GLAS_FUZZ_TARGET(planted_hang) {
  while (Starts(data, size, "HANG")) Sleep(10);
  return 0;
}

// The planted fault is in another thread than the driver's.
GLAS_FUZZ_TARGET(planted_thread_crash) {
  if (!Starts(data, size, "TBOM")) return 0;
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void*) -> DWORD {
        *static_cast<volatile int*>(nullptr) = 1;
        return 0;
      },
      nullptr, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return 0;
}

GLAS_FUZZ_TARGET(planted_clean) {
  FuzzBehaviour(size ? data[0] : 256);
  if (const char* log = std::getenv("GLAS_PLANTED_LOG")) {
    if (FILE* f = std::fopen(log, "ab")) {
      for (size_t i = 0; i < size; ++i) std::fprintf(f, "%02x", data[i]);
      std::fprintf(f, "\n");
      std::fclose(f);
    }
  }
  return 0;
}

// Slow on every input, but each is given the time it takes.
GLAS_FUZZ_TARGET(planted_allowed) {
  (void)data;
  (void)size;
  FuzzAllowTime(5000);
  Sleep(700);
  return 0;
}
