// One fuzz target: GLAS_FUZZ_TARGET(name) { ... } defines the function that libFuzzer calls
// with each input. In the fuzz build it is LLVMFuzzerTestOneInput of the target's own
// program; in the unit-test builds every target registers itself, so that the replay test
// runs each target's seeds and regression inputs through the same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/rtl/System.h"

using TFuzzTarget = int (*)(const uint8_t* data, size_t size);

#ifdef GLAS_FUZZ_REPLAY
bool RegisterFuzzTarget(const char* name, TFuzzTarget target);
#define GLAS_FUZZ_TARGET(name)                                      \
  static int FuzzTarget_##name(const uint8_t* data, size_t size);   \
  [[maybe_unused]] static const bool kFuzzTargetRegistered_##name = \
      RegisterFuzzTarget(#name, FuzzTarget_##name);                 \
  static int FuzzTarget_##name(const uint8_t* data, size_t size)
#else
#define GLAS_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
#endif

// A broken promise of the code under test (a round trip that does not come back, a result
// that must not be): a finding like a crash.
#define FUZZ_CHECK(cond)                                                                   \
  do {                                                                                     \
    if (!(cond)) {                                                                         \
      std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (0)

// Takes an input apart: leading bytes as small numbers, the rest as text.
class TFuzzInput {
 public:
  TFuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Empty() const { return pos_ >= size_; }
  size_t Left() const { return size_ - pos_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // Up to the next 0 byte (or the end): a text of several in one input.
  AnsiString Text() {
    size_t start = pos_;
    while (pos_ < size_ && data_[pos_] != 0) ++pos_;
    AnsiString t(reinterpret_cast<const char*>(data_ + start), pos_ - start);
    if (pos_ < size_) ++pos_;
    return t;
  }
  AnsiString Rest() {
    AnsiString t(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
    pos_ = size_;
    return t;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};
