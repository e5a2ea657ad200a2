// How forgiving a press plan is for a human hand, and the search for the
// most forgiving plan of a stage.
//
// A player does not press on an exact frame. A hand that is off by up to J
// frames (its jitter) lands each press of a plan on one of the 2J + 1 frames
// from J early to J late, each equally likely and independent of the other
// presses; the plan's chance is the share of those landings that still clear
// the stage. J = 1 is a practised hand (50 ms either way), J = 2 a novice's,
// a touch screen's or a tired one's (100 ms). Landings of neighbouring
// presses may meet on one frame or change places: a press flips the planets
// under its point, so presses in one frame flip what each flips, in any
// order. Every landing is judged by the stage's model (TStageModel), the one
// the solver checks against the game's own StepBall and
// FlipPlanetsUnderPointer. A press that lands before the first play frame
// falls in the countdown, where the game ignores it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/stage/solver.h"

// A press lands at most this many frames early, so always within the
// countdown's 30 frames (a press before it would leave the title or the
// "Complete!!" screen).
constexpr int MaxJitter = 10;

struct TChanceOptions {
  int jitter = 1;                        // frames a press lands early or late at most, 1 to MaxJitter
  int maxFrames = 3000;                  // play frames a landing may take to clear the stage
  std::uint64_t exactLimit = 2'000'000;  // ball paths the exact count may follow at once
  std::uint64_t samples = 100'000;       // landings drawn when it is not exact
  std::uint64_t seed = 1;
  bool sample = false;  // draw landings even where the exact count is cheap
};

struct TChance {
  bool exact = true;
  // Exact: the landings that clear, of all (2J + 1)^n. Sampled: the draws
  // that clear, of all draws.
  std::uint64_t wins = 0, trials = 1;
  double Value() const { return static_cast<double>(wins) / static_cast<double>(trials); }
  // One standard error of a sampled chance; 0 when exact.
  double ErrorBar() const;
};

// Raises std::invalid_argument for a jitter outside 1 to MaxJitter.
void CheckJitter(int jitter);

// Exact where the landings' ball paths stay within exactLimit at once and
// their number fits in 64 bits; seeded draws otherwise, or when asked.
// Raises std::invalid_argument for options out of range.
TChance ChanceOf(const TStageModel& model, const std::vector<TPlanPress>& presses, const TChanceOptions& options);

// Orders chances: exact ones by their fractions, without rounding, whatever
// the number of landings of each.
int CompareChances(const TChance& a, const TChance& b);

// "99.61 % (exact: 726 of 729 landings)" or "41.20 % ± 0.16 (sampled: ...)".
std::string ChanceText(const TChance& chance);

// "±1 frame", "±2 frames": a hand of that jitter, as the figures name it.
std::string HandText(int jitter);

struct TForgivingOptions {
  TSolveOptions solve;    // the fewest-press search that gives the first plan, and the gap
  TChanceOptions chance;  // the landings; its jitter is set from jitters below
  // The hands the search ranks plans by: the chance with the first jitter,
  // on a tie the chance with the next, and so on. {2, 1} puts the novice
  // hand first and the practised one after it.
  std::vector<int> jitters = {1};
  int shiftReach = 8;      // frames one move shifts a press each way
  int maxRounds = 400;     // moves taken before the search stops
  bool fromFewest = true;  // start from the fewest-press plan
  // Further plans to start from, each press by its frame and the planets it
  // flips; a plan whose planets no press can flip on this stage, or that does
  // not clear it on time, is passed over.
  std::vector<std::vector<TPlanPress>> startPlans;
};

struct TForgivingResult {
  TVerdict verdict = TVerdict::Unwinnable;  // Solved when some plan to start from clears the stage
  TSolveResult fewest;                      // the fewest-press plan the search starts from, its windows measured
  std::vector<TChance> fewestChances;       // its chance with each hand of jitters, in that order
  std::vector<TPlanPress> presses;          // the most forgiving plan found; windows measured in the game
  std::vector<TChance> chances;             // its chance with each hand of jitters
  int framesToGoal = 0, endX = 0, endY = 0;
  std::uint64_t plansJudged = 0;  // plans whose chance was worked out
  int rounds = 0;                 // moves taken, from all starts
  int starts = 0;                 // plans the search started from
  double seconds = 0;
};

// The family of plans the search covers, in words, for the tool's report.
extern const char* const ForgivingFamily;

// Starts from the fewest-press plan and takes, one at a time, the move that
// raises the chance most, hand by hand in the order of jitters (or keeps
// them all and widens the narrowest window): a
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
