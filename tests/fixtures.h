// Shared test fixtures: the harness's scratch folder and file writers, and
// the real game form on the headless backend.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/kelvaro.h"
#include "harness/headless_game.h"
#include "harness/scratch_folder.h"
#include "harness/writers.h"
#include "stage/stage_file.h"

namespace fixtures {

namespace fs = std::filesystem;

// A fresh folder that is the current directory for the test's life, since
// the game finds its files by relative name.
class ScratchDir : public harness::TScratchDir {
 public:
  ScratchDir() : harness::TScratchDir("kelvaro-test") {}
};

using harness::Bmp24;
using harness::WriteBytes;
using harness::WriteStage;

// Takes every write permission away; on Windows that sets the read-only
// attribute.
inline void MakeReadOnly(const std::string& name) {
  fs::permissions(name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// A planet as a stage file holds it; by default one a reset would make, at (x, y).
inline TBody Planet(int x, int y, int radius = PlanetStartRadius, std::uint8_t attract = 1) {
  TBody body;
  body.X = x, body.Y = y, body.Radius = radius, body.Attract = attract;
  return body;
}

inline TBody Circle(int x, int y, int radius) { return Planet(x, y, radius, 0); }

// The game form on the headless backend, in a scratch folder. A test writes
// the data files it wants, then calls Start().
class GameTest : public ::testing::Test {
 public:
  // The playfield as shown, for helpers outside the test body.
  TColor ShownPixel(int x, int y) { return Shown(x, y); }

 protected:
  ScratchDir dir;
  harness::THeadlessGame run;
  THeadlessBackend& backend = run.Backend();

  void WriteBackground(TColor colour = 0x203040) { harness::WriteBackground("Bk.bmp", colour); }

  TKelvaro& Start() { return run.Start(); }
  TKelvaro& Game() { return run.Game(); }

  // One turn with nothing queued: one frame.
  void Frames(int count = 1) { run.Frames(count); }
  // A press at a playfield position, handled as the next turns.
  void Press(int x, int y, TMouseButton button = TMouseButton::mbLeft) { run.Press(x, y, button); }
  // The playfield as shown: the client area's pixel at playfield (x, y).
  TColor Shown(int x, int y) { return Game().ClientArea().Pixel(run.ClientX(x), run.ClientY(y)); }
  // How many shown playfield pixels of the box x1 <= x < x2, y1 <= y < y2
  // have the colour.
  int CountShown(TColor colour, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y < y2; ++y) {
      for (int x = x1; x < x2; ++x) n += Shown(x, y) == colour;
    }
    return n;
  }
};

}  // namespace fixtures
