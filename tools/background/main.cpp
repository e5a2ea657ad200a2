// kelvaro-background: writes the game's background picture.
//
//   kelvaro-background OUT.bmp [SEED]     (the game's own seed by default)
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/background/background.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: kelvaro-background OUT.bmp [SEED]\n";
    return 1;
  }
  std::uint64_t seed = BackgroundSeed;
  if (argc == 3) {
    char* end = nullptr;
    // strtoull sets errno on overflow but never clears it, so an old value would reject a good
    // seed.
    errno = 0;
    // Base 0 goes by the prefix: 16, 0x10 and 020 all give the same seed.
    seed = std::strtoull(argv[2], &end, 0);
    // An empty argument leaves end on its terminator, so it needs its own test.
    if (*argv[2] == '\0' || *end != '\0' || errno != 0) {
      std::cerr << "kelvaro-background: the seed '" << argv[2] << "' is not a whole number\n";
      return 1;
    }
  }
  const std::vector<std::uint8_t> file = MakeBackground(seed);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // Closing flushes what is still buffered, so the one test below covers opening, writing and
  // flushing.
  out.close();
  if (!out) {
    std::cerr << "kelvaro-background: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
