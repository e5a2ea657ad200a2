// How forgiving a press plan is for a human hand, and the search for the
// most forgiving plan of a stage.
//
// A player does not press on an exact frame. Here each press of a plan lands
// on its own frame or one frame early or late, each of the three equally
// likely and independent of the other presses; the plan's chance is the share
// of those landings that still clear the stage. Every landing is judged by
// the stage's model (TStageModel), the one the solver checks against the
// game's own StepBall and FlipPlanetsUnderPointer. A press that lands before
// the first play frame falls in the countdown, where the game ignores it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/stage/solver.h"

struct TChanceOptions {
  int maxFrames = 3000;                      // play frames a landing may take to clear the stage
  std::uint64_t exactLimit = 2'000'000;      // ball paths the exact count may follow at once
  std::uint64_t samples = 100'000;           // landings drawn when it is not exact
  std::uint64_t seed = 1;
  bool sample = false;                       // draw landings even where the exact count is cheap
};

struct TChance {
  bool exact = true;
  // Exact: the landings that clear, of all 3^n. Sampled: the draws that
  // clear, of all draws.
  std::uint64_t wins = 0, trials = 1;
  double Value() const { return static_cast<double>(wins) / static_cast<double>(trials); }
  // One standard error of a sampled chance; 0 when exact.
  double ErrorBar() const;
};

// Raises std::invalid_argument for options out of range.
TChance ChanceOf(const TStageModel& model, const std::vector<TPlanPress>& presses, const TChanceOptions& options);

// Orders chances: exact ones by their fractions, without rounding.
int CompareChances(const TChance& a, const TChance& b);

// "99.61 % (exact: 726 of 729 landings)" or "41.20 % ± 0.16 (sampled: ...)".
std::string ChanceText(const TChance& chance);

struct TForgivingOptions {
  TSolveOptions solve;       // the fewest-press search that gives the first plan, and the gap
  TChanceOptions chance;
  int shiftReach = 8;        // frames one move shifts a press each way
  int maxRounds = 400;       // moves taken before the search stops
  bool fromFewest = true;    // start from the fewest-press plan
  // Further plans to start from, each press by its frame and the planets it
  // flips; a plan whose planets no press can flip on this stage, or that does
  // not clear it on time, is passed over.
  std::vector<std::vector<TPlanPress>> startPlans;
};

struct TForgivingResult {
  TVerdict verdict = TVerdict::Unwinnable;  // Solved when some plan to start from clears the stage
  TSolveResult fewest;       // the fewest-press plan the search starts from, its windows measured
  TChance fewestChance;
  std::vector<TPlanPress> presses;  // the most forgiving plan found; windows measured in the game
  TChance chance;
  int framesToGoal = 0, endX = 0, endY = 0;
  std::uint64_t plansJudged = 0;    // plans whose chance was worked out
  int rounds = 0;                   // moves taken, from all starts
  int starts = 0;                   // plans the search started from
  double seconds = 0;
};

// The family of plans the search covers, in words, for the tool's report.
extern const char* const ForgivingFamily;

// Starts from the fewest-press plan and takes, one at a time, the move that
// raises the chance most (or keeps it and widens the narrowest window): a
// press shifted up to shiftReach frames, two neighbouring presses shifted
// together, a press's planets swapped for another press set's, a press
// dropped or one added. Every plan it takes clears the stage when pressed on
// time and keeps its presses the gap apart. It does so from every plan to
// start from and keeps the best. When no plan clears the stage, presses is
// empty and fewest says why; without the fewest-press search it raises
// std::invalid_argument when no plan to start from is given and
// std::runtime_error when none of them clears the stage.
TForgivingResult FindForgivingPlan(const TStageModel& model, const TForgivingOptions& options);

// The narrowest window of a plan whose windows are measured.
int NarrowestWindow(const std::vector<TPlanPress>& presses);
