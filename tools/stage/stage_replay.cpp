/*
 * Chains replays by frame number: a TStageStart holds the replay so far and the frame of the press
 * that moves on, ReplayOfPlan appends a plan to it, and the result can be the prefix of the next
 * StartAfter. StartAfter and ClosingReplay play their prefix first, so one that ends in the wrong
 * state throws before anything is built on it. CheckReplay later compares the expectations stored
 * in a replay with its played outcome.
 */
#include "tools/stage/stage_replay.h"

#include <sstream>
#include <stdexcept>

#include "tools/stage/game_log.h"

TStageStart StartAtTitle(const std::filesystem::path& dataDir) {
  TStageStart start;
  start.prefix.dataDir = dataDir;
  start.pressFrame = 0;
  start.stageIndex = 0;
  return start;
}

TStageStart StartAfter(const TReplay& prefix) {
  const TGameLog log = PlayAndLog(prefix);
  if (!log.errorBoxes.empty()) throw std::runtime_error("the replay before the stage shows an error box: " + log.errorBoxes.front());
  if (log.state != gsComplete) {
    throw std::runtime_error("the replay before the stage ends in " + StateName(log.state) + ", not with a cleared stage (gsComplete)");
  }
  // No stage follows the last one; ClosingReplay continues from there.
  if (log.stageIndex >= LastStageIndex) throw std::runtime_error("the replay before the stage ends with the last stage cleared");
  TStageStart start;
  start.prefix = prefix;
  // The expectations describe the prefix's own end, which is no longer the end once presses
  // follow.
  start.prefix.expectState.reset(), start.prefix.expectStage.reset(), start.prefix.expectBall.reset();
  // Frames count from 0: a prefix of 120 frames covers 0 to 119, so the next press falls on frame
  // 120.
  start.pressFrame = prefix.frames;
  start.stageIndex = log.stageIndex + 1;
  return start;
}

TReplay ReplayOfPlan(const TStageStart& start, const TSolveResult& result) {
  TReplay replay = start.prefix;
  replay.expectState.reset(), replay.expectStage.reset(), replay.expectBall.reset();
  replay.presses.push_back({start.pressFrame, MoveOnX, MoveOnY, TMouseButton::mbLeft});
  for (const TPlanPress& press : result.presses) {
    // Plan frames count from the first play frame: with pressFrame 120, plan frame 5 becomes 125 +
    // CountdownFrames.
    replay.presses.push_back({start.FirstPlayFrame() + press.frame, press.x, press.y, TMouseButton::mbLeft});
  }
  replay.frames = start.FirstPlayFrame() + result.framesToGoal;
  replay.expectState = gsComplete;
  replay.expectStage = start.stageIndex;
  replay.expectBall = std::make_pair(result.endX, result.endY);
  return replay;
}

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

std::string CheckReplay(const TReplay& replay) {
  const TReplayOutcome outcome = PlayReplay(replay);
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

std::string ReplayText(const TReplay& replay, const std::string& dataLine, const std::string& comments) {
  // Only this copy gets the new folder; the caller's replay can still be played from its own.
  TReplay named = replay;
  named.dataDir = dataLine;
  return comments + FormatReplay(named);
}
