#include "platform/random.h"

#include <chrono>

// splitmix64: tiny, fast, and every seed gives a full-period stream, which is
// all the crash screen needs.
std::uint64_t TRandom::NextRaw() {
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

void TRandom::Randomize() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  SetSeed(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

void TRandom::SetSeed(std::uint64_t seed) { state_ = seed; }

// Lemire's multiply-and-reject: exactly uniform over 0 .. range - 1 without a
// division in the common case.
std::uint32_t TRandom::Next(std::uint32_t range) {
  const std::uint64_t raw = NextRaw() >> 32;
  std::uint64_t product = raw * range;
  auto low = static_cast<std::uint32_t>(product);
  if (low < range) {
    const std::uint32_t threshold = static_cast<std::uint32_t>(-range) % range;
    while (low < threshold) {
      product = (NextRaw() >> 32) * range;
      low = static_cast<std::uint32_t>(product);
    }
  }
  return static_cast<std::uint32_t>(product >> 32);
}
