// Replays made from solved stages: each one starts at the title and plays
// every stage before it from its own recorded prefix, so a stage's replay is
// the previous stage's replay, one press to move on, and the stage's presses.
#pragma once

#include <atomic>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "replay/replay.h"
#include "tools/stage/solver.h"

// Where a stage's play begins in a replay.
struct TStageStart {
  TReplay prefix;      // presses and frames before the stage (empty at the title)
  int pressFrame = 0;  // the press that leaves the title or the cleared stage before
  std::int32_t stageIndex = 0;
  int FirstPlayFrame() const { return pressFrame + CountdownFrames; }
};

// From the title: the stage is the first. dataDir is the folder the replay
// will name.
TStageStart StartAtTitle(const std::filesystem::path& dataDir);

// After a replay that ends with a cleared stage: plays it through the game to
// find that stage and raises std::runtime_error when it does not end in
// gsComplete (or has error boxes).
TStageStart StartAfter(const TReplay& prefix);

// The stage a replay says it ends with cleared (its expect state gsComplete
// and expect stage lines), if it says so: known before it is played.
std::optional<std::int32_t> StageClearedBy(const TReplay& replay);

// The same replay played once, on a thread of its own, while the stage after
// it is searched: nothing waits for it but what needs its end. The game it
// leaves then plays on into the stage, so the check of the stage's replay
// plays only the stage. Without threads (or when none can be started) the
// replay is played at once, in the constructor.
//
// While the replay plays, the process's current directory is its data
// folder (see TReplayRun): the caller opens no file by a relative name
// until Start has returned. The data folder must therefore be absolute.
class TPrefixPlay {
 public:
  explicit TPrefixPlay(const TReplay& prefix);
  ~TPrefixPlay();
  TPrefixPlay(const TPrefixPlay&) = delete;
  TPrefixPlay& operator=(const TPrefixPlay&) = delete;

  // Raises the replay's failure if it has failed already; never waits.
  void RaiseIfFailed() const;
  // Where the stage's play begins, as StartAfter gives it, once the replay
  // has ended; raises std::runtime_error as StartAfter does, and when the
  // replay clears another stage than the one it says (StageClearedBy).
  TStageStart Start();
  // Plays the replay of a plan on from where this one ended (its presses and
  // frames begin with this replay's) and says how it differs from what it
  // expects, as CheckReplay does.
  std::string Check(const TReplay& replay);

 private:
  void Play();

  TReplay prefix_;
  std::optional<TReplayRun> run_;
  TReplayOutcome outcome_;
  std::exception_ptr failure_;  // what playing raised, or how it ended when not as it must
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

// The point pressed to leave the title or a cleared stage.
constexpr int MoveOnX = 200, MoveOnY = 200;

// The whole replay: the prefix, the press that moves on, the plan's presses
// at their play frames, frames up to the goal, and what to expect there.
TReplay ReplayOfPlan(const TStageStart& start, const TSolveResult& result);

// After the last cleared stage: the press to the closing screen and one frame
// of it, expecting gsAllClear with StageIndex 11.
TReplay ClosingReplay(const TReplay& prefix);

// Plays a replay through the game form and says how it differs from what it
// expects; empty when it ends exactly there.
std::string CheckReplay(const TReplay& replay);

// The replay as text, with dataLine in place of its data folder (the folder as
// seen from where the file will lie) and comment lines before it.
std::string ReplayText(const TReplay& replay, const std::string& dataLine, const std::string& comments);
