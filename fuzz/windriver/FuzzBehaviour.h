// What an input made the code under test do, told by a target to the Windows fuzz driver
// (fuzz_wine): a number per behaviour (a length class, an outcome, a path taken). The driver
// counts the distinct behaviours of a run and, in a run by hand, keeps an input that showed a
// new one for further mutation. Elsewhere (the replay test) nobody listens.
#pragma once

#include <cstdint>

using TFuzzBehaviourHook = void (*)(uint64_t behaviour);
inline TFuzzBehaviourHook FuzzBehaviourHook = nullptr;

inline void FuzzBehaviour(uint64_t behaviour) {
  if (FuzzBehaviourHook) FuzzBehaviourHook(behaviour);
}

// An input that moves many megabytes through Wine's pipes (which pass every byte through the
// Wine server) may take longer than the driver's limit of 2 s: the target gives such an input
// a longer limit before it runs it. Every other input keeps the limit.
using TFuzzTimeHook = void (*)(unsigned ms);
inline TFuzzTimeHook FuzzTimeHook = nullptr;

inline void FuzzAllowTime(unsigned ms) {
  if (FuzzTimeHook) FuzzTimeHook(ms);
}

// A behaviour of a few small parts: the target's own tag first.
inline uint64_t FuzzBehaviourOf(uint32_t tag, uint32_t a, uint32_t b = 0) {
  return (static_cast<uint64_t>(tag) << 48) ^ (static_cast<uint64_t>(a) << 24) ^ b;
}
