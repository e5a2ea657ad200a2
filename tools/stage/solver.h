// The stage solver: the fewest presses that clear a stage under a human's
// pace, and how much slack each press has.
//
// A player may press at most once a frame and at least `gap` frames after
// the last press, each time at a point that flips one of the stage's press
// sets (TStageModel::FlipSets). The search runs from the first play frame.
// A search state is the ball's position, the planets' Attract bits and the
// frames left before the next press is allowed, packed into 64 bits; a
// sharded open-addressing set remembers every state once. The search goes by
// the number of presses: all that can happen with no press, then with one,
// and so on. Within one number of presses the ball's paths run side by side,
// frame by frame, so the first path to a state is also the earliest.
//
// Each frame is shared out among threads: first the steps, in pieces of the
// paths in their order; then the look-ups, one shard of the state set at a
// time, each shard taking its states in the paths' order. So every state
// meets the set exactly as it would with one thread, and the plans, the
// figures and the replays are the same whatever the number of threads.
//
// A state seen again is not searched again, so when every path has ended in
// a crash, a goal or a state seen before, the stage is proven unwinnable at
// that gap; a path stopped by the frame limit or a full state set only means
// that the search gave up.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tools/stage/stage_model.h"

// How far a search has come.
struct TSolveProgress {
  int presses = 0;                   // the number of presses being searched
  int frame = 0;                     // the play frame reached with that many
  std::uint64_t framesSearched = 0;  // frames stepped, over every number of presses
  std::uint64_t statesSearched = 0;
  std::uint64_t statesStored = 0;
  std::size_t bytes = 0;  // what the search's own tables hold
};

struct TSolveOptions {
  int gap = 4;           // frames between two presses, at least 1
  int maxFrames = 3000;  // play frames a path may last
  int maxPresses = 20;
  std::uint64_t maxStates = 100'000'000;
  int candidates = 10000;  // winning press plans whose windows are compared
  int windowReach = 60;    // frames a window is measured each way from its press
  int threads = 0;         // threads that search; 0: one per core
  // The most steps of a frame taken at once: each batch's candidates take
  // about 30 bytes a step, and each batch costs the threads a few pauses.
  std::size_t batchSteps = std::size_t{1} << 20;
  // Called now and then while searching, on the searching thread.
  std::function<void(const TSolveProgress&)> progress;
  // Called after every frame searched, on the searching thread: an exception
  // it raises ends the search and leaves Solve.
  std::function<void()> poll;
};

// A press during play: before play frame `frame` (0 is the first pull step),
// at (x, y), flipping the planets of `mask`.
struct TPlanPress {
  int frame = 0;
  int x = 0, y = 0;
  std::uint32_t mask = 0;
  int margin = 0;  // pixels of slack around (x, y)
  // The consecutive play frames this press could be made in, the other
  // presses kept where they are and at least the gap away, and the stage
  // still cleared.
  // A window that reaches windowReach frames on a side is measured no further.
  int windowFirst = 0, windowLast = 0;
  bool windowCut = false;
  int Window() const { return windowLast - windowFirst + 1; }
};

enum class TVerdict { Solved, Unwinnable, FrameLimit, StateLimit, PressLimit };
std::string VerdictText(TVerdict verdict);

struct TSolveResult {
  TVerdict verdict = TVerdict::Unwinnable;
  std::vector<TPlanPress> presses;
  int framesToGoal = 0;  // play frames up to and including the one that reaches the goal
  int endX = 0, endY = 0;
  std::uint64_t statesSearched = 0;  // distinct states whose steps were worked out
  std::uint64_t statesStored = 0;    // distinct states remembered, those still waiting included
  std::uint64_t stepsTaken = 0;      // steps worked out, with or without a press
  // States searched with each number of presses, from none on.
  std::vector<std::uint64_t> statesByPresses;
  double searchSeconds = 0;  // the search alone, without measuring windows
  double seconds = 0;        // everything
};

// Searches the stage. Raises std::invalid_argument for options out of range.
TSolveResult Solve(const TStageModel& model, const TSolveOptions& options);

// Moves each press one frame at a time away from where it is, the others
// kept, up to reach frames each way, for as long as the plan still wins and
// the press stays gap frames from every other one, as a player's would.
// play(presses) gives the frame of the goal or -1.
inline bool KeepsGap(const std::vector<TPlanPress>& presses, const TPlanPress& moved, int gap) {
  for (const TPlanPress& other : presses) {
    if (&other != &moved && std::abs(other.frame - moved.frame) < gap) return false;
  }
  return true;
}

template <class TPlay>
void MeasureWith(std::vector<TPlanPress>& presses, int maxFrames, int reach, int gap, TPlay&& play) {
  for (TPlanPress& press : presses) {
    const int home = press.frame;
    const int low = std::max(0, home - reach), high = std::min(maxFrames - 1, home + reach);
    auto fits = [&] { return KeepsGap(presses, press, gap) && play(presses) >= 0; };
    press.windowFirst = press.windowLast = home;
    for (press.frame = home - 1; press.frame >= low && fits(); --press.frame) press.windowFirst = press.frame;
    for (press.frame = home + 1; press.frame <= high && fits(); ++press.frame) press.windowLast = press.frame;
    press.windowCut = (press.windowFirst == low && low > 0) || press.windowLast == high;
    press.frame = home;
  }
}

// Plays a press plan on the model from the first play frame: the frame in
// which the ball reaches the goal (counted from 1), or -1 when it crashes or
// is still in play after maxFrames.
int PlayPlan(const TStageModel& model, const std::vector<TPlanPress>& presses, int maxFrames);

// The same through the game's own record: FlipPlanetsUnderPointer at each
// press point, then StepBall, from the stage's start record (the record is
// changed). Returns the frame of the goal, or -1; the ball's last position
// goes to endX, endY.
int PlayPlanInGame(TGameRecord& game, const std::vector<TPlanPress>& presses, int maxFrames, int& endX, int& endY);

// Works out each press's window by playing the plan in the game itself with
// that press moved one frame at a time.
void MeasureWindows(const TGameRecord& start, std::vector<TPlanPress>& presses, int maxFrames, int reach, int gap);
