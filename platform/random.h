// The runtime's pseudo-random generator. The game seeds it once from the clock
// at start-up; tests seed it with a fixed value to predict a crash screen.
// Inline, since the crash screen makes 3,321 draws a frame.
#pragma once

#include <cstdint>

class TRandom {
 public:
  void Randomize();  // seed from the clocks: each call its own seed
  void SetSeed(std::uint64_t seed) { state_ = seed; }

  // A whole number uniform over 0 .. range - 1 (range >= 1), by Lemire's
  // multiply-and-reject: exact without a division in the common case.
  std::uint32_t Next(std::uint32_t range) {
    std::uint64_t product = (NextRaw() >> 32) * range;
    if (static_cast<std::uint32_t>(product) < range) {
      const std::uint32_t threshold = static_cast<std::uint32_t>(-range) % range;
      while (static_cast<std::uint32_t>(product) < threshold) product = (NextRaw() >> 32) * range;
    }
    return static_cast<std::uint32_t>(product >> 32);
  }

 private:
  std::uint64_t state_ = 0x853c49e6748fea9bULL;

  // splitmix64: tiny, fast, and every seed gives a full-period stream.
  std::uint64_t NextRaw() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
};
