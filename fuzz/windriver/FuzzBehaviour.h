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

// A behaviour of a few small parts: the target's own tag first.
inline uint64_t FuzzBehaviourOf(uint32_t tag, uint32_t a, uint32_t b = 0) {
  return (static_cast<uint64_t>(tag) << 48) ^ (static_cast<uint64_t>(a) << 24) ^ b;
}
