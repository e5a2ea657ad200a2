// The real game form on the headless backend, started in a scratch folder
// that holds a background picture and a first stage made here. The frame
// benchmarks and the start-up probe share it. Sleeping is instant on the
// headless backend, so a turn of the loop costs only the frame's own work.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "app/kelvaro.h"
#include "harness/headless_game.h"
#include "harness/scratch_folder.h"
#include "harness/writers.h"
#include "stage/stage_file.h"

namespace bench {

// A first stage of `planets` attracting planets (1 to 20) spread over the
// lower right of the field, radius 12, clear of the ball's start in the
// corner, with the goal in the far corner. Every planet pulls the ball the
// same way, so one pull step from the start moves it inwards and never
// crashes it: a play frame started from the stage's start stays a play frame.
inline TStageRecord SpreadStage(int planets) {
  TStageRecord record;
  record.PlanetHigh = planets - 1;
  for (int i = 0; i < planets; ++i) {
    TBody& planet = record.Planets[i];
    planet.X = 100 + 60 * (i % 5);
    planet.Y = 100 + 60 * (i / 5);
    planet.Radius = 12;
    planet.Attract = 1;
  }
  record.Goal.X = 385, record.Goal.Y = 385, record.Goal.Radius = 10;
  return record;
}

// The game started as the program starts it: CreateForm (FormCreate loads
// Bk.bmp and the first stage) and the window shown, on the headless backend.
class TBenchGame {
 public:
  explicit TBenchGame(const TStageRecord& firstStage) {
    harness::WriteBackground("Bk.bmp", 0x503010);
    harness::WriteStage(StageFileNames[0], firstStage);
    run_.Start(1);
    if (!run_.Backend().errorBoxes.empty()) throw std::runtime_error(run_.Backend().errorBoxes[0].text);
  }

  TKelvaro& Game() { return run_.Game(); }
  THeadlessBackend& Backend() { return run_.Backend(); }
  // One turn of the loop with no event waiting: exactly one frame, IdleTick
  // and the present of what it changed.
  void Frame() { run_.Turn(); }

 private:
  harness::THeadlessGame run_;
};

// The folder the benchmarks run the game in.
using TScratchDir = harness::TScratchDir;

}  // namespace bench
