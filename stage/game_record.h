// The bodies on the playfield and the game record that holds them. Every
// part of the game reads and writes these fields directly.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics.h"

// One circle: the ball, the goal or a planet.
struct TBody {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t DX = 0;  // the ball's displacement gathered during one pull step
  std::int32_t DY = 0;
  std::int32_t Radius = 0;
  std::int32_t Spare = 0;    // carried in stage files, never read
  std::uint8_t Attract = 0;  // planets: 0 repels, any other value attracts
  friend bool operator==(const TBody&, const TBody&) = default;
};

// The game states, the values of State.
constexpr std::int32_t gsPlay = 0;
constexpr std::int32_t gsTitle = 1;
constexpr std::int32_t gsReady = 2;
constexpr std::int32_t gsBomb = 3;
constexpr std::int32_t gsComplete = 4;
constexpr std::int32_t gsAllClear = 5;

constexpr int PlanetSlots = 20;      // a stage has at most 20 planets
constexpr int CountdownFrames = 30;  // frames of "Ready?" before the ball moves

// The file of each stage, in playing order, and the empty entry after the
// last: the one list of the game's stage files. The stage tool prints it
// (kelvaro-stage names) for the scripts, the tests and the page.
inline constexpr std::array StageFileNames = {"St2.txt", "St3.txt",  "St4.txt",  "St5.txt",  "St6.txt",  "St7.txt",
                                              "St8.txt", "St13.txt", "St12.txt", "St10.txt", "St11.txt", ""};
constexpr int StageSlots = static_cast<int>(StageFileNames.size());
constexpr int LastStageIndex = StageSlots - 2;  // the last stage with a file
static_assert(LastStageIndex >= 0 && StageFileNames.back()[0] == '\0',
              "at least one stage file, and the empty entry after the last");

// The fields of the main form that hold the game, all but the back buffer:
// plain values, so a copy of the game (a solver's or a preview's) is one
// assignment and takes every field along. All zero until start-up.
struct TGameValues {
  std::int32_t State = 0;
  TBody Ball;
  TBody Goal;
  std::array<TBody, PlanetSlots> Planets{};
  std::int32_t PlanetHigh = 0;  // highest live planet, at most 19; negative for none
  std::array<std::string, StageSlots> StageFiles;
  std::int32_t StageIndex = 0;
  std::int32_t Countdown = 0;
};

// The whole game record: the values and the back buffer the frame draws into.
struct TGameRecord : TGameValues {
  std::unique_ptr<TBitmap> Buffer;
};
