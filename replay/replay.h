// Replays: a recorded game as a small text file of presses, played through
// the real game form on the headless backend, frame by frame.
//
//   # one comment line or more
//   data ../../data          folder with Bk.bmp and the stage files,
//                            relative to the replay file's folder
//   press 0 200 200          after 0 frames, press at playfield (200, 200)
//   press 52 120 80 right    button: left (default), right or middle
//   frames 400               frames to run in all
//   expect state gsComplete  checked after the last frame
//   expect stage 0           StageIndex
//   expect ball 123 45       the ball's centre
//
// Presses are in frame order; several may share a frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"

struct TReplayPress {
  int frame = 0;
  int x = 0, y = 0;
  TMouseButton button = TMouseButton::mbLeft;
};

struct TReplay {
  std::filesystem::path dataDir;
  std::vector<TReplayPress> presses;
  int frames = 0;
  std::optional<std::int32_t> expectState, expectStage;
  std::optional<std::pair<int, int>> expectBall;
};

struct TReplayOutcome {
  std::int32_t state = 0, stageIndex = 0;
  int ballX = 0, ballY = 0;
  std::vector<std::string> errorBoxes;
};

// Raises std::runtime_error naming the line for anything it cannot read.
TReplay ParseReplay(const std::string& text, const std::filesystem::path& replayDir);
TReplay LoadReplay(const std::filesystem::path& file);
std::string FormatReplay(const TReplay& replay);

class TKelvaro;
class THeadlessBackend;

// Looks on while a replay plays, for tools that want more than where it ended.
class TReplayWatcher {
 public:
  virtual ~TReplayWatcher() = default;
  virtual void BeforePress(const TReplayPress&, const TKelvaro&) {}
  virtual void AfterFrame(int /*frame*/, std::int32_t /*stateBefore*/, const TKelvaro&) {}
  // The game and its backend as the replay leaves them, before they go.
  virtual void AtEnd(const TKelvaro&, const THeadlessBackend&) {}
};

struct TReplayOptions {
  std::uint64_t seed = 1;          // the crash screen's generator
  std::optional<TSize> outerSize;  // the window's outer size, if not the headless default
  TReplayWatcher* watcher = nullptr;
  bool drawErrorBoxes = false;  // keep each error box's picture in the backend
};

// Starts the game in the replay's data folder, shows its window as the real
// loop does, plays the presses in their frames and reports where it ended.
TReplayOutcome PlayReplay(const TReplay& replay, const TReplayOptions& options = {});

// A replay played a stretch at a time, for a tool that must know where a
// game stands before it knows how it goes on: the game starts as PlayReplay
// starts it, and each Play goes on with the same game as though the
// stretches were one replay. The game reads its stage files by relative
// name, so the data folder is the process's current directory while the
// game starts and while a stretch plays, and only then. Raises
// std::runtime_error when the folder cannot be entered.
class TReplayRun {
 public:
  explicit TReplayRun(const std::filesystem::path& dataDir, const TReplayOptions& options = {});
  ~TReplayRun();
  TReplayRun(const TReplayRun&) = delete;
  TReplayRun& operator=(const TReplayRun&) = delete;

  // Plays on up to `frames` frames in all, counted from the game's start,
  // with presses in frame order, none before the frames already played
  // (std::logic_error); presses from the last frame on are made after it,
  // as PlayReplay makes them. The outcome is that of the whole game so far.
  TReplayOutcome Play(const std::vector<TReplayPress>& presses, int frames);
  int FramesPlayed() const { return played_; }

 private:
  struct TGame;
  std::filesystem::path dataDir_;
  TReplayOptions options_;
  std::unique_ptr<TGame> game_;
  int played_ = 0;
};

// The name of a state value ("gsPlay" ...) and back; -1 for an unknown name.
std::string StateName(std::int32_t state);
std::int32_t StateValue(const std::string& name);
