// The runtime's pseudo-random generator. The game seeds it once from the clock
// at start-up; tests seed it with a fixed value to predict a crash screen.
#pragma once

#include <cstdint>

class TRandom {
 public:
  void Randomize();                 // seed from the time of day
  void SetSeed(std::uint64_t seed);
  // A whole number uniform over 0 .. range - 1 (range >= 1).
  std::uint32_t Next(std::uint32_t range);

 private:
  std::uint64_t state_ = 0x853c49e6748fea9bULL;
  std::uint64_t NextRaw();
};
