#include "platform/random.h"

#include <atomic>
#include <chrono>

// The time of day alone repeats within one tick of the system clock, which on
// Windows can be a millisecond or more: two generators seeded in that tick
// would draw the same crash screens. The steady clock's finer count and the
// number of seeds taken so far make every seed of a run its own.
void TRandom::Randomize() {
  static std::atomic<std::uint64_t> seedsTaken{0};
  const auto nanoseconds = [](auto duration) {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count());
  };
  const std::uint64_t wall = nanoseconds(std::chrono::system_clock::now().time_since_epoch());
  const std::uint64_t steady = nanoseconds(std::chrono::steady_clock::now().time_since_epoch());
  SetSeed(wall ^ (steady * 0x9e3779b97f4a7c15ULL) ^ (++seedsTaken << 48));
}
