#include "platform/random.h"

#include <chrono>

void TRandom::Randomize() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  SetSeed(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}
