// A replay played through the real game form on the headless backend, as
// PlayReplay plays it, with a log of every frame and press: the stage tool
// reads where a stage's play begins and which path the ball took.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "replay/replay.h"

struct TFrameEntry {
  int frame = 0;
  std::int32_t stateBefore = 0, stateAfter = 0;
  std::int32_t stageIndex = 0;  // after the frame
  int ballX = 0, ballY = 0;     // after the frame
};

struct TPressEntry {
  int frame = 0;
  int x = 0, y = 0;
  std::int32_t stateBefore = 0;
  std::int32_t stageIndex = 0;  // when it was made
};

struct TGameLog {
  std::vector<TFrameEntry> frames;
  std::vector<TPressEntry> presses;
  std::vector<std::string> errorBoxes;
  std::int32_t state = 0, stageIndex = 0;  // at the end
};

// Starts the game in the replay's data folder and plays it; raises
// std::runtime_error when the folder cannot be entered.
TGameLog PlayAndLog(const TReplay& replay);

// The last stretch of play of one stage in a log: the ball from its start at
// (0, 0) after every play frame, and the presses made during it.
struct TStagePlay {
  bool found = false;
  int firstFrame = 0;  // the replay frame of its first pull step
  std::vector<std::pair<int, int>> path;
  std::vector<TPressEntry> presses;
  std::int32_t endState = 0;
};
TStagePlay LastPlayOfStage(const TGameLog& log, std::int32_t stageIndex);
