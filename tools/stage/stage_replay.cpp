/*
 * Joins replays to the solver's plans: it finds which stage follows a replay, appends a plan's
 * presses to it, and checks a replay by playing it and comparing the end with its expectations.
 * TPrefixPlay plays the earlier replay once, normally on its own thread, and keeps that run so
 * Check can go on from it. Its results are read only after a join or after ended_ is seen set.
 */
#include "tools/stage/stage_replay.h"

#include <sstream>
#include <stdexcept>
#include <system_error>

#include "tools/stage/game_log.h"

TStageStart StartAtTitle(const std::filesystem::path& dataDir) {
  TStageStart start;
  start.prefix.dataDir = dataDir;
  start.pressFrame = 0;
  start.stageIndex = 0;
  return start;
}

namespace {

// What follows a replay that ends as it did; raises std::runtime_error when
// it does not end with a stage cleared before the last.
TStageStart StartFrom(const TReplay& prefix, const TReplayOutcome& outcome) {
  if (!outcome.errorBoxes.empty()) {
    throw std::runtime_error("the replay before the stage shows an error box: " + outcome.errorBoxes.front());
  }
  if (outcome.state != gsComplete) {
    throw std::runtime_error("the replay before the stage ends in " + StateName(outcome.state) +
                             ", not with a cleared stage (gsComplete)");
  }
  // A start names the next stage, and after the last one there is none.
  if (outcome.stageIndex >= LastStageIndex) {
    throw std::runtime_error("the replay before the stage ends with the last stage cleared");
  }
  TStageStart start;
  start.prefix = prefix;
  // These describe the end of the prefix, and a replay continued from it ends elsewhere.
  start.prefix.expectState.reset(), start.prefix.expectStage.reset(), start.prefix.expectBall.reset();
  // Frames count from 0, so a prefix of 600 frames uses 0 to 599 and the next press falls on frame
  // 600.
  start.pressFrame = prefix.frames;
  start.stageIndex = outcome.stageIndex + 1;
  return start;
}

// How an outcome differs from what a replay expects; empty when it does not.
std::string Differences(const TReplay& replay, const TReplayOutcome& outcome) {
  // Collects every expectation that fails, not just the first; one that is unset is not compared.
  std::ostringstream out;
  if (!outcome.errorBoxes.empty()) out << "error box: " << outcome.errorBoxes.front() << "; ";
  if (replay.expectState && outcome.state != *replay.expectState) {
    out << "ends in " << StateName(outcome.state) << ", not " << StateName(*replay.expectState) << "; ";
  }
  if (replay.expectStage && outcome.stageIndex != *replay.expectStage) {
    out << "ends at stage index " << outcome.stageIndex << ", not " << *replay.expectStage << "; ";
  }
  if (replay.expectBall && std::make_pair(outcome.ballX, outcome.ballY) != *replay.expectBall) {
    out << "ball ends at (" << outcome.ballX << ", " << outcome.ballY << "), not (" << replay.expectBall->first << ", "
        << replay.expectBall->second << "); ";
  }
  return out.str();
}

}  // namespace

TStageStart StartAfter(const TReplay& prefix) { return StartFrom(prefix, PlayReplay(prefix)); }

// The thread holds this object's address, so the object must stay in place until the join. When no
// thread can be started, the prefix is played here and the constructor returns only once it has
// ended.
TPrefixPlay::TPrefixPlay(const TReplay& prefix) : prefix_(prefix) {
  try {
    thread_ = std::thread([this] { Play(); });
  } catch (const std::system_error&) {
    Play();
  }
}

// Waits for the prefix to finish, since destroying a thread that is still joinable ends the
// program.
TPrefixPlay::~TPrefixPlay() {
  if (thread_.joinable()) thread_.join();
}

void TPrefixPlay::Play() {
  try {
    run_.emplace(prefix_.dataDir);
    outcome_ = run_->Play(prefix_.presses, prefix_.frames);
    // How it ended is judged once, here, so the search's checks between
    // frames only read the verdict.
    const TStageStart start = StartFrom(prefix_, outcome_);
    const std::optional<std::int32_t> expected = StageClearedBy(prefix_);
    // A prefix expected to clear stage index 2 must lead to a start at index 3.
    if (expected && *expected + 1 != start.stageIndex) {
      throw std::runtime_error("the replay before the stage clears stage index " +
                               std::to_string(start.stageIndex - 1) + ", not " + std::to_string(*expected) +
                               " as it expects");
    }
  } catch (...) {
    // An exception leaving a thread's function would end the program, so it is kept for
    // RaiseIfFailed, Start and Check to raise on the caller's thread.
    failure_ = std::current_exception();
  }
  // Comes last, on success and failure alike: the release store makes failure_ visible to a thread
  // that sees the flag set.
  ended_.store(true, std::memory_order_release);
}

std::optional<std::int32_t> StageClearedBy(const TReplay& replay) {
  // An unset expectState compares unequal to gsComplete, so it gives no stage either.
  if (replay.expectState != gsComplete || !replay.expectStage) return std::nullopt;
  return *replay.expectStage;
}

// Never waits: while the prefix is still playing it simply returns. failure_ may be read only
// after the flag, as the playing thread may still be writing it.
void TPrefixPlay::RaiseIfFailed() const {
  if (ended_.load(std::memory_order_acquire) && failure_) std::rethrow_exception(failure_);
}

// Waits for the prefix to end. Later calls find the thread already joined and give the same start
// or raise the same failure.
TStageStart TPrefixPlay::Start() {
  if (thread_.joinable()) thread_.join();
  if (failure_) std::rethrow_exception(failure_);
  return StartFrom(prefix_, outcome_);
}

std::string TPrefixPlay::Check(const TReplay& replay) {
  // Called for its wait and its exceptions; run_ must not be touched before the join.
  Start();
  // The replay must begin with the prefix's own presses: they are skipped by number without being
  // compared, and fewer of them would make this range invalid.
  const std::vector<TReplayPress> rest(replay.presses.begin() + static_cast<std::ptrdiff_t>(prefix_.presses.size()),
                                       replay.presses.end());
  return Differences(replay, run_->Play(rest, replay.frames));
}

// The first added press leaves the cleared stage or the title. The plan's frames count from the
// first frame of play: if that is 101, a press at plan frame 5 goes in at 106, and a goal after 40
// frames makes the replay 141 frames long.
TReplay ReplayOfPlan(const TStageStart& start, const TSolveResult& result) {
  TReplay replay = start.prefix;
  replay.expectState.reset(), replay.expectStage.reset(), replay.expectBall.reset();
  replay.presses.push_back({start.pressFrame, MoveOnX, MoveOnY, TMouseButton::mbLeft});
  for (const TPlanPress& press : result.presses) {
    replay.presses.push_back({start.FirstPlayFrame() + press.frame, press.x, press.y, TMouseButton::mbLeft});
  }
  replay.frames = start.FirstPlayFrame() + result.framesToGoal;
  replay.expectState = gsComplete;
  replay.expectStage = start.stageIndex;
  replay.expectBall = std::make_pair(result.endX, result.endY);
  return replay;
}

// Adds one press and the one frame that handles it: a prefix of 600 frames gets a press at frame
// 600 and becomes 601 long.
TReplay ClosingReplay(const TReplay& prefix) {
  const TGameLog log = PlayAndLog(prefix);
  if (log.state != gsComplete || log.stageIndex != LastStageIndex) {
    throw std::runtime_error("the replay does not end with the last stage cleared (it ends in " + StateName(log.state) +
                             " at stage index " + std::to_string(log.stageIndex) + ")");
  }
  TReplay replay = prefix;
  replay.presses.push_back({prefix.frames, MoveOnX, MoveOnY, TMouseButton::mbLeft});
  replay.frames = prefix.frames + 1;
  replay.expectState = gsAllClear;
  replay.expectStage = LastStageIndex + 1;
  replay.expectBall = std::make_pair(0, 0);  // the reset after the last stage puts the ball back
  return replay;
}

std::string CheckReplay(const TReplay& replay) { return Differences(replay, PlayReplay(replay)); }

std::string ReplayText(const TReplay& replay, const std::string& dataLine, const std::string& comments) {
  // Works on a copy, so the caller's replay keeps the directory it is played from while the text
  // names dataLine.
  TReplay named = replay;
  named.dataDir = dataLine;
  return comments + FormatReplay(named);
}
