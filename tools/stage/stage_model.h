// One stage as the solver sees it: what a pull step does at every position
// the ball can stand on, and which planets a press can flip and where.
//
// Everything here is asked of the game's own code once, when the model is
// made. A pull step is the sum of each live planet's term, every term rounded
// by itself and depending only on where the ball stands and on that planet's
// Attract; so the model asks StepBall for each planet's term alone, at every
// position, with either Attract bit, and adds the terms for a given set of
// flags. Whether the ball then crashes or arrives depends on its new position
// alone, which HitTest and GoalReached answer for every position. The press
// sets come from FlipPlanetsUnderPointer at every point of the playfield. The
// solver's test checks the sums against StepBall itself.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "motion/motion.h"
#include "stage/game_record.h"
#include "tools/stage/big_array.h"
#include "tools/stage/stage_game.h"

class TWorkers;

constexpr int BallRadius = BallStartRadius;
// The ball is in play while its centre lies within one radius of the field.
constexpr int PlayLow = -BallRadius;
constexpr int PlayHigh = FieldWidth + BallRadius;  // the field is square
constexpr int PlaySpan = PlayHigh - PlayLow + 1;
// A step moves the ball at most the pull strength per axis per planet.
constexpr int MaxStep = MostPullPerStep;

// The pulls at one position, packed for summing many planets at once: entry
// 0 is the sum of every planet's term with its Attract bit 0, as
// (dx + BaseOffset) | (dy + BaseOffset) << 8; entry 1 + i is what setting
// planet i's bit adds to that, as (dx + FlipOffset) | (dy + FlipOffset) << 8.
// Twenty of those offset bytes stay below 256, so a plain integer sum of
// entries keeps x and y apart.
using TPullRow = const std::uint16_t*;
// A flip turns a term of -PullStrength to PullStrength into its negative, so
// it adds -FlipOffset to FlipOffset; the sum of all the terms lies within
// -MaxStep to MaxStep.
constexpr int FlipOffset = 2 * PullStrength;
constexpr int BaseOffset = 128;
static_assert(PlanetSlots * 2 * FlipOffset < 256, "twenty flips' offset entries sum within a byte");
static_assert(MaxStep < BaseOffset && BaseOffset + MaxStep < 256, "the summed terms' offset entry fits a byte");

// The entries of the planets whose bits are set, summed, and their number.
struct TPullSum {
  std::uint32_t packed = 0;
  int count = 0;
};

inline TPullSum SumPulls(TPullRow row, std::uint32_t mask) {
  TPullSum sum;
  for (; mask != 0; mask &= mask - 1, ++sum.count) sum.packed += row[1 + std::countr_zero(mask)];
  return sum;
}

// A press flips the planets of flips: each one's entry comes in or goes out.
inline TPullSum FlipPulls(TPullRow row, TPullSum sum, std::uint32_t mask, std::uint32_t flips) {
  for (; flips != 0; flips &= flips - 1) {
    const int i = std::countr_zero(flips);
    if ((mask >> i & 1u) != 0) {
      sum.packed -= row[1 + i], --sum.count;
    } else {
      sum.packed += row[1 + i], ++sum.count;
    }
  }
  return sum;
}

// The ball's displacement for the summed entries.
inline int PullX(TPullRow row, TPullSum sum) {
  return (row[0] & 0xFF) - BaseOffset + static_cast<int>(sum.packed & 0xFF) - FlipOffset * sum.count;
}
inline int PullY(TPullRow row, TPullSum sum) {
  return (row[0] >> 8) - BaseOffset + static_cast<int>((sum.packed >> 8) & 0xFF) - FlipOffset * sum.count;
}

enum class TArrival : std::uint8_t { InPlay, Crash, Goal };

// The planets one press flips, and the point where a player should press
// for them: the point of that region farthest from any other region and from
// the field's edge. margin is that distance in pixels.
struct TFlipSet {
  std::uint32_t mask = 0;
  int x = 0, y = 0;
  int margin = 0;
};

class TStageModel {
 public:
  // start: the game record at the start of the stage (GameAtStageStart).
  // The pulls and arrivals at every position are asked on `threads` threads
  // (the calling one among them), a band of rows each: the model is the same
  // on any number of them.
  explicit TStageModel(const TGameRecord& start, int threads = 1);

  // The game record at the stage's start, for playing plans in the game.
  const TGameRecord& Start() const { return start_; }
  int PlanetCount() const { return planets_; }
  // Bit i is the lowest bit of planet i's Attract at the stage's start.
  std::uint32_t StartMask() const { return startMask_; }
  const std::vector<TFlipSet>& FlipSets() const { return flipSets_; }

  // The planets' pulls at a position in play.
  TPullRow PullsAt(int x, int y) const { return pulls_.data() + RowAt(x, y); }
  std::size_t RowSize() const { return static_cast<std::size_t>(planets_) + 1; }
  // What a ball that a step has just put at (x, y) meets. Any position one
  // step from play may be asked.
  TArrival ArrivalAt(int x, int y) const {
    return arrival_[static_cast<std::size_t>(y - ArrivalLow) * ArrivalSpan + (x - ArrivalLow)];
  }

  // One pull step from (x, y) with the planets' Attract bits in mask.
  struct TStep {
    int x, y;
    TArrival arrival;
  };
  TStep Step(int x, int y, std::uint32_t mask) const;

 private:
  std::size_t RowAt(int x, int y) const {
    return (static_cast<std::size_t>(y - PlayLow) * PlaySpan + (x - PlayLow)) * RowSize();
  }

  static constexpr int ArrivalLow = PlayLow - MaxStep;
  static constexpr int ArrivalSpan = PlaySpan + 2 * MaxStep;

  void AskPulls(const TGameRecord& start, TWorkers& workers);
  void AskArrivals(const TGameRecord& start, TWorkers& workers);
  void AskFlipSets(const TGameRecord& start);

  TGameRecord start_;
  int planets_ = 0;
  std::uint32_t startMask_ = 0;
  TBigArray<std::uint16_t> pulls_;
  std::vector<TArrival> arrival_;
  std::vector<TFlipSet> flipSets_;
};

// Every point of the playfield labelled with the planets a press there flips
// (bit i for planet i), row by row, by the game's FlipPlanetsUnderPointer.
std::vector<std::uint32_t> FlipMap(const TGameRecord& start);
