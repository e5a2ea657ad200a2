#include "tools/stage/forgiveness.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>

const char* const ForgivingFamily =
    "plans reached from the plans it starts from by one move at a time (a press shifted up to the shift reach, "
    "two neighbouring presses or the whole plan shifted together, a press's planets swapped for another press "
    "set's, a press dropped or added), each move the one that raised the chance most (by the first hand ranked, "
    "on a tie by the next), or kept the chances and widened the narrowest window; no plan off that path is ruled out";

namespace {

// base^n, or nothing when it does not fit in 64 bits.
std::optional<std::uint64_t> PowerOf(std::uint64_t base, std::size_t n) {
  std::uint64_t power = 1;
  for (std::size_t i = 0; i < n; ++i) {
    if (power > UINT64_MAX / base) return std::nullopt;
    power *= base;
  }
  return power;
}

// A ball path shared by `weight` landings of the presses that have landed.
struct TBranch {
  int x = 0, y = 0;
  std::uint32_t mask = 0;
  std::uint64_t landed = 0;  // bit i: press i has landed
  std::uint64_t weight = 0;
};

bool SameBall(const TBranch& a, const TBranch& b) {
  return a.x == b.x && a.y == b.y && a.mask == b.mask && a.landed == b.landed;
}

// Landings that put the ball at the same place with the same flags and the
// same presses still to land go on alike from there, so their paths are
// followed once.
void MergeBranches(std::vector<TBranch>& branches) {
  std::sort(branches.begin(), branches.end(), [](const TBranch& a, const TBranch& b) {
    return std::tie(a.x, a.y, a.mask, a.landed) < std::tie(b.x, b.y, b.mask, b.landed);
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < branches.size(); ++i) {
    if (kept > 0 && SameBall(branches[kept - 1], branches[i])) {
      branches[kept - 1].weight += branches[i].weight;
    } else {
      branches[kept++] = branches[i];
    }
  }
  branches.resize(kept);
}

// Counts the landings that clear the stage, frame by frame. Where no press
// can land, each ball path goes on alone; in a frame where some can, every
// path splits by which of its presses still to land do so now (those on the
// last frame they can land in must), and the equal paths merge. A path that
// ends early stands for every landing of the presses that had not landed.
class TExactCount {
 public:
  TExactCount(const TStageModel& model, int jitter, int maxFrames, std::uint64_t limit)
      : model_(model), jitter_(jitter), maxFrames_(maxFrames), limit_(limit) {}

  // The presses in frame order. False when more paths than the limit had to
  // be followed at once, or the landings are too many to count.
  bool Run(const std::vector<TPlanPress>& presses, TChance& chance);

 private:
  int First(std::size_t i) const { return (*presses_)[i].frame - jitter_; }
  int Last(std::size_t i) const { return (*presses_)[i].frame + jitter_; }
  // The landings of the presses not yet landed in a path that ends with the
  // step of `frame`.
  std::uint64_t LandingsLeft(std::uint64_t landed, int frame) const;
  void Ended(const TBranch& branch, TArrival end, int frame);
  // Steps every path alone from frame_ up to `to` (not included).
  void BringTo(int to);
  bool StepLandingFrame(std::size_t low, std::size_t high);
  // With no press left: on to the goal, a crash, the frame limit or a loop,
  // which never ends (Brent's cycle test: the ball has no velocity, so a
  // position seen again under the same flags repeats for ever).
  bool ClearsWithoutPress(TBranch branch, int from) const;

  const TStageModel& model_;
  int jitter_, maxFrames_;
  std::uint64_t limit_;
  const std::vector<TPlanPress>* presses_ = nullptr;
  std::vector<TBranch> branches_, next_;
  int frame_ = 0;
  std::uint64_t wins_ = 0;
};

std::uint64_t TExactCount::LandingsLeft(std::uint64_t landed, int frame) const {
  std::uint64_t left = 1;
  for (std::size_t i = 0; i < presses_->size(); ++i) {
    if ((landed >> i & 1u) != 0) continue;
    left *= static_cast<std::uint64_t>(First(i) > frame ? 2 * jitter_ + 1 : Last(i) - frame);
  }
  return left;
}

void TExactCount::Ended(const TBranch& branch, TArrival end, int frame) {
  if (end == TArrival::Goal) wins_ += branch.weight * LandingsLeft(branch.landed, frame);
}

void TExactCount::BringTo(int to) {
  to = std::min(to, maxFrames_);
  if (frame_ < 0) frame_ = std::min(to, 0);  // the countdown: the ball waits
  std::size_t kept = 0;
  for (TBranch& branch : branches_) {
    TArrival end = TArrival::InPlay;
    for (int frame = frame_; frame < to && end == TArrival::InPlay; ++frame) {
      const TStageModel::TStep step = model_.Step(branch.x, branch.y, branch.mask);
      end = step.arrival;
      if (end == TArrival::InPlay) branch.x = step.x, branch.y = step.y;
      Ended(branch, end, frame);
    }
    if (end == TArrival::InPlay) branches_[kept++] = branch;
  }
  branches_.resize(kept);
  frame_ = std::max(frame_, to);
}

// Presses low to high (not included) can land in frame_: every path takes
// each way its presses still to land can do so, then its step.
bool TExactCount::StepLandingFrame(std::size_t low, std::size_t high) {
  constexpr std::size_t MaxOpen = 16;  // presses that may land in one frame, free to wait
  next_.clear();
  for (const TBranch& branch : branches_) {
    std::uint64_t must = 0;
    std::size_t free[MaxOpen], frees = 0;
    for (std::size_t i = low; i < high; ++i) {
      if ((branch.landed >> i & 1u) != 0) continue;
      if (Last(i) == frame_) {
        must |= std::uint64_t{1} << i;
      } else {
        if (frees == MaxOpen) return false;
        free[frees++] = i;
      }
    }
    for (std::uint64_t choice = 0; choice < (std::uint64_t{1} << frees); ++choice) {
      std::uint64_t now = must;
      for (std::size_t k = 0; k < frees; ++k) {
        if ((choice >> k & 1u) != 0) now |= std::uint64_t{1} << free[k];
      }
      TBranch child = branch;
      child.landed |= now;
      if (frame_ >= 0) {  // in the countdown a press does nothing
        for (std::size_t i = low; i < high; ++i) {
          if ((now >> i & 1u) != 0) child.mask ^= (*presses_)[i].mask;
        }
        const TStageModel::TStep step = model_.Step(child.x, child.y, child.mask);
        if (step.arrival != TArrival::InPlay) {
          Ended(child, step.arrival, frame_);
          continue;
        }
        child.x = step.x, child.y = step.y;
      }
      next_.push_back(child);
      if (next_.size() >= 2 * limit_) {
        MergeBranches(next_);
        if (next_.size() > limit_) return false;
      }
    }
  }
  MergeBranches(next_);
  if (next_.size() > limit_) return false;
  branches_.swap(next_);
  ++frame_;
  return true;
}

bool TExactCount::ClearsWithoutPress(TBranch branch, int from) const {
  int seenX = branch.x, seenY = branch.y;
  for (int frame = std::max(from, 0), power = 1, length = 0; frame < maxFrames_; ++frame) {
    const TStageModel::TStep step = model_.Step(branch.x, branch.y, branch.mask);
    if (step.arrival != TArrival::InPlay) return step.arrival == TArrival::Goal;
    branch.x = step.x, branch.y = step.y;
    if (branch.x == seenX && branch.y == seenY) return false;
    if (++length == power) seenX = branch.x, seenY = branch.y, power *= 2, length = 0;
  }
  return false;
}

bool TExactCount::Run(const std::vector<TPlanPress>& presses, TChance& chance) {
  const std::optional<std::uint64_t> landings = PowerOf(static_cast<std::uint64_t>(2 * jitter_ + 1), presses.size());
  if (!landings || presses.size() > 64) return false;
  presses_ = &presses;
  const std::size_t n = presses.size();
  branches_ = {{0, 0, model_.StartMask(), 0, 1}};
  frame_ = n > 0 ? std::min(0, First(0)) : 0;
  std::size_t low = 0, high = 0;  // the presses that can land in frame_
  while (!branches_.empty() && frame_ < maxFrames_) {
    while (low < n && Last(low) < frame_) ++low;
    while (high < n && First(high) <= frame_) ++high;
    if (low == n) break;
    if (low == high) {
      BringTo(First(high));
    } else if (!StepLandingFrame(low, high)) {
      return false;
    }
  }
  while (low < n && Last(low) < frame_) ++low;
  if (low == n) {
    for (const TBranch& branch : branches_) {
      if (ClearsWithoutPress(branch, frame_)) wins_ += branch.weight;
    }
  }
  chance.exact = true;
  chance.wins = wins_;
  chance.trials = *landings;
  return true;
}

TChance SampledChance(const TStageModel& model, const std::vector<TPlanPress>& presses, const TChanceOptions& options) {
  std::mt19937_64 draw(options.seed);
  std::vector<TPlanPress> landed = presses;
  const std::uint64_t landings = static_cast<std::uint64_t>(2 * options.jitter + 1);
  TChance chance;
  chance.exact = false;
  chance.trials = options.samples;
  for (std::uint64_t sample = 0; sample < options.samples; ++sample) {
    for (std::size_t i = 0; i < presses.size(); ++i) {
      // A landing before play frame 0 is in the countdown: no frame matches it.
      landed[i].frame = std::max(presses[i].frame + static_cast<int>(draw() % landings) - options.jitter, -1);
    }
    if (PlayPlan(model, landed, options.maxFrames) >= 0) ++chance.wins;
  }
  return chance;
}

// a × b as its high and low 64 bits.
std::pair<std::uint64_t, std::uint64_t> WideProduct(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32, bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
  const std::uint64_t low = aLow * bLow, middle1 = aHigh * bLow, middle2 = aLow * bHigh;
  const std::uint64_t carry = ((low >> 32) + (middle1 & 0xFFFFFFFFu) + (middle2 & 0xFFFFFFFFu)) >> 32;
  return {aHigh * bHigh + (middle1 >> 32) + (middle2 >> 32) + carry, a * b};
}

}  // namespace

double TChance::ErrorBar() const {
  if (exact || trials == 0) return 0;
  const double p = Value();
  return std::sqrt(p * (1 - p) / static_cast<double>(trials));
}

void CheckJitter(int jitter) {
  if (jitter < 1 || jitter > MaxJitter) {
    throw std::invalid_argument("a press lands 1 to " + std::to_string(MaxJitter) +
                                " frames early or late at most, not " + std::to_string(jitter));
  }
}

TChance ChanceOf(const TStageModel& model, const std::vector<TPlanPress>& presses, const TChanceOptions& options) {
  CheckJitter(options.jitter);
  if (options.maxFrames < 1) throw std::invalid_argument("the frame limit must be at least 1");
  if (options.samples < 1) throw std::invalid_argument("at least one landing must be drawn");
  if (options.exactLimit < 1) throw std::invalid_argument("the exact count must be allowed at least one path");
  if (!options.sample) {
    std::vector<TPlanPress> inOrder = presses;
    std::stable_sort(inOrder.begin(), inOrder.end(),
                     [](const TPlanPress& a, const TPlanPress& b) { return a.frame < b.frame; });
    TChance chance;
    if (TExactCount(model, options.jitter, options.maxFrames, options.exactLimit).Run(inOrder, chance)) return chance;
  }
  return SampledChance(model, presses, options);
}

int CompareChances(const TChance& a, const TChance& b) {
  if (a.exact && b.exact) {
    const auto left = WideProduct(a.wins, b.trials), right = WideProduct(b.wins, a.trials);
    return left < right ? -1 : left > right ? 1 : 0;
  }
  return a.Value() < b.Value() ? -1 : a.Value() > b.Value() ? 1 : 0;
}

std::string ChanceText(const TChance& chance) {
  char text[160];
  if (chance.exact) {
    std::snprintf(text, sizeof text, "%.2f %% (exact: %llu of %llu landings)", 100 * chance.Value(),
                  static_cast<unsigned long long>(chance.wins), static_cast<unsigned long long>(chance.trials));
  } else {
    std::snprintf(text, sizeof text, "%.2f %% ± %.2f (sampled: %llu of %llu seeded draws clear; one standard error)",
                  100 * chance.Value(), 100 * chance.ErrorBar(), static_cast<unsigned long long>(chance.wins),
                  static_cast<unsigned long long>(chance.trials));
  }
  return text;
}

std::string HandText(int jitter) { return "±" + std::to_string(jitter) + (jitter == 1 ? " frame" : " frames"); }

int NarrowestWindow(const std::vector<TPlanPress>& presses) {
  int narrowest = 0;
  for (std::size_t i = 0; i < presses.size(); ++i)
    narrowest = i == 0 ? presses[i].Window() : std::min(narrowest, presses[i].Window());
  return narrowest;
}

namespace {

// What the search compares: the chance with each hand in turn, then the
// narrowest window, then fewer presses, more slack in all and an earlier
// goal. A hand's chance is worked out only when those before it tie, and the
// windows (on the model) only when all of them do.
struct TJudged {
  std::vector<TPlanPress> presses;
  std::vector<std::optional<TChance>> chances;  // by the hands of the search's jitters
  int goalFrame = 0;
  bool windowsMeasured = false;
};

class TForgivingSearch {
 public:
  TForgivingSearch(const TStageModel& model, const TForgivingOptions& options) : model_(model), options_(options) {}

  TJudged Run(const std::vector<TPlanPress>& first, int& rounds);
  std::uint64_t Judged() const { return judged_; }
  bool Better(TJudged& candidate, TJudged& best) const;
  // The plan's chance with the hand-th hand of the ranking, worked out once.
  const TChance& ChanceWith(TJudged& judged, std::size_t hand) const;

 private:
  TJudged Judge(std::vector<TPlanPress> presses, int goalFrame);
  std::vector<std::vector<TPlanPress>> Moves(const std::vector<TPlanPress>& plan, int goalFrame) const;
  bool Fits(std::vector<TPlanPress>& plan) const;
  void MeasureOnModel(TJudged& judged) const;
  TPlanPress PressOf(int frame, const TFlipSet& set) const;

  const TStageModel& model_;
  const TForgivingOptions& options_;
  std::uint64_t judged_ = 0;
};

TPlanPress TForgivingSearch::PressOf(int frame, const TFlipSet& set) const {
  TPlanPress press;
  press.frame = frame, press.x = set.x, press.y = set.y, press.mask = set.mask, press.margin = set.margin;
  return press;
}

// In frame order, from the first play frame on, the gap apart.
bool TForgivingSearch::Fits(std::vector<TPlanPress>& plan) const {
  std::sort(plan.begin(), plan.end(), [](const TPlanPress& a, const TPlanPress& b) { return a.frame < b.frame; });
  for (std::size_t i = 0; i < plan.size(); ++i) {
    if (plan[i].frame < 0 || plan[i].frame >= options_.solve.maxFrames) return false;
    if (i > 0 && plan[i].frame - plan[i - 1].frame < options_.solve.gap) return false;
  }
  return plan.size() <= static_cast<std::size_t>(options_.solve.maxPresses);
}

void TForgivingSearch::MeasureOnModel(TJudged& judged) const {
  if (judged.windowsMeasured) return;
  MeasureWith(judged.presses, options_.solve.maxFrames, options_.solve.windowReach, options_.solve.gap,
              [&](const std::vector<TPlanPress>& p) { return PlayPlan(model_, p, options_.solve.maxFrames); });
  judged.windowsMeasured = true;
}

// A plan must clear the stage when every press is on time, and every press
// must come before the ball reaches the goal: one after it would move the
// game on to the next stage.
bool ClearsBeforeLastPress(const std::vector<TPlanPress>& plan, int goalFrame) {
  return goalFrame >= 0 && (plan.empty() || plan.back().frame < goalFrame);
}

int WindowSum(const std::vector<TPlanPress>& presses) {
  int sum = 0;
  for (const TPlanPress& press : presses) sum += press.Window();
  return sum;
}

const TChance& TForgivingSearch::ChanceWith(TJudged& judged, std::size_t hand) const {
  std::optional<TChance>& chance = judged.chances[hand];
  if (!chance) {
    TChanceOptions options = options_.chance;
    options.jitter = options_.jitters[hand];
    chance = ChanceOf(model_, judged.presses, options);
  }
  return *chance;
}

TJudged TForgivingSearch::Judge(std::vector<TPlanPress> presses, int goalFrame) {
  ++judged_;
  TJudged judged{std::move(presses), std::vector<std::optional<TChance>>(options_.jitters.size()), goalFrame, false};
  ChanceWith(judged, 0);
  return judged;
}

bool TForgivingSearch::Better(TJudged& candidate, TJudged& best) const {
  for (std::size_t hand = 0; hand < options_.jitters.size(); ++hand) {
    const int chance = CompareChances(ChanceWith(candidate, hand), ChanceWith(best, hand));
    if (chance != 0) return chance > 0;
  }
  MeasureOnModel(candidate);
  MeasureOnModel(best);
  const auto key = [](const TJudged& j) {
    return std::make_tuple(NarrowestWindow(j.presses), -static_cast<int>(j.presses.size()), WindowSum(j.presses),
                           -j.goalFrame);
  };
  return key(candidate) > key(best);
}

// Every plan one move away, those that break the gap left out.
std::vector<std::vector<TPlanPress>> TForgivingSearch::Moves(const std::vector<TPlanPress>& plan, int goalFrame) const {
  std::vector<std::vector<TPlanPress>> moves;
  auto offer = [&](std::vector<TPlanPress> moved) {
    if (Fits(moved)) moves.push_back(std::move(moved));
  };
  const int reach = options_.shiftReach;
  const std::size_t n = plan.size();
  for (int shift = -reach; shift <= reach; ++shift) {
    if (shift == 0) continue;
    for (std::size_t i = 0; i < n; ++i) {
      std::vector<TPlanPress> one = plan, two = plan;
      one[i].frame += shift;
      offer(one);
      if (i + 1 < n) two[i].frame += shift, two[i + 1].frame += shift, offer(two);
    }
    std::vector<TPlanPress> all = plan;
    for (TPlanPress& press : all) press.frame += shift;
    offer(all);
  }
  const std::vector<TFlipSet>& sets = model_.FlipSets();
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<TPlanPress> dropped = plan;
    dropped.erase(dropped.begin() + static_cast<std::ptrdiff_t>(i));
    offer(dropped);
    for (const TFlipSet& set : sets) {
      if (set.mask == plan[i].mask) continue;
      for (int shift = -2; shift <= 2; ++shift) {
        std::vector<TPlanPress> swapped = plan;
        swapped[i] = PressOf(plan[i].frame + shift, set);
        offer(swapped);
      }
    }
  }
  for (int frame = 0; frame < goalFrame; ++frame) {
    for (const TFlipSet& set : sets) {
      std::vector<TPlanPress> added = plan;
      added.push_back(PressOf(frame, set));
      offer(added);
    }
  }
  return moves;
}

TJudged TForgivingSearch::Run(const std::vector<TPlanPress>& first, int& rounds) {
  TJudged best = Judge(first, PlayPlan(model_, first, options_.solve.maxFrames));
  for (rounds = 0; rounds < options_.maxRounds; ++rounds) {
    TJudged chosen;
    bool found = false;
    for (std::vector<TPlanPress>& plan : Moves(best.presses, best.goalFrame)) {
      const int goal = PlayPlan(model_, plan, options_.solve.maxFrames);
      if (!ClearsBeforeLastPress(plan, goal)) continue;
      TJudged candidate = Judge(std::move(plan), goal);
      TJudged& against = found ? chosen : best;
      if (Better(candidate, against)) chosen = std::move(candidate), found = true;
    }
    if (!found) break;
    best = std::move(chosen);
  }
  return best;
}

}  // namespace

namespace {

// The plan with each press at the point of this stage's press set that flips
// the same planets; none when one has no such set.
std::optional<std::vector<TPlanPress>> OnThisStage(const TStageModel& model, std::vector<TPlanPress> plan) {
  for (TPlanPress& press : plan) {
    const auto& sets = model.FlipSets();
    const auto set = std::find_if(sets.begin(), sets.end(), [&](const TFlipSet& s) { return s.mask == press.mask; });
    if (set == sets.end()) return std::nullopt;
    press.x = set->x, press.y = set->y, press.margin = set->margin;
  }
  return plan;
}

std::vector<TChance> ChancesWith(const TStageModel& model, const std::vector<TPlanPress>& presses,
                                 const TForgivingOptions& options) {
  std::vector<TChance> chances;
  TChanceOptions chance = options.chance;
  for (int jitter : options.jitters) {
    chance.jitter = jitter;
    chances.push_back(ChanceOf(model, presses, chance));
  }
  return chances;
}

std::vector<std::vector<TPlanPress>> StartsOf(const TStageModel& model, const TForgivingOptions& options,
                                              const TSolveResult& fewest) {
  std::vector<std::vector<TPlanPress>> starts;
  if (fewest.verdict == TVerdict::Solved) starts.push_back(fewest.presses);
  for (const std::vector<TPlanPress>& given : options.startPlans) {
    std::optional<std::vector<TPlanPress>> plan = OnThisStage(model, given);
    if (plan && ClearsBeforeLastPress(*plan, PlayPlan(model, *plan, options.solve.maxFrames)))
      starts.push_back(std::move(*plan));
  }
  return starts;
}

}  // namespace

TForgivingResult FindForgivingPlan(const TStageModel& model, const TForgivingOptions& options) {
  if (options.shiftReach < 1) throw std::invalid_argument("a move must shift a press at least one frame");
  if (options.maxRounds < 0) throw std::invalid_argument("the number of moves cannot be negative");
  if (!options.fromFewest && options.startPlans.empty())
    throw std::invalid_argument("the search needs a plan to start from");
  if (options.jitters.empty()) throw std::invalid_argument("the search needs a hand to rank plans by");
  const auto started = std::chrono::steady_clock::now();
  TForgivingResult result;
  TForgivingOptions judged = options;
  judged.chance.maxFrames = options.solve.maxFrames;
  for (int jitter : options.jitters) CheckJitter(jitter);
  if (options.fromFewest) {
    result.fewest = Solve(model, options.solve);
    if (result.fewest.verdict == TVerdict::Solved)
      result.fewestChances = ChancesWith(model, result.fewest.presses, judged);
  }
  const std::vector<std::vector<TPlanPress>> starts = StartsOf(model, judged, result.fewest);
  if (starts.empty()) {
    if (!options.fromFewest) throw std::runtime_error("no plan to start from clears the stage");
    result.verdict = result.fewest.verdict;  // why the fewest-press search found nothing
    return result;
  }
  result.verdict = TVerdict::Solved;
  TForgivingSearch search(model, judged);
  TJudged best;
  for (const std::vector<TPlanPress>& start : starts) {
    int rounds = 0;
    TJudged found = search.Run(start, rounds);
    result.rounds += rounds, ++result.starts;
    if (result.starts == 1 || search.Better(found, best)) best = std::move(found);
  }
  result.presses = best.presses;
  result.plansJudged = search.Judged();
  for (std::size_t hand = 0; hand < options.jitters.size(); ++hand)
    result.chances.push_back(search.ChanceWith(best, hand));
  // The figures a designer reads come from the game itself.
  MeasureWindows(model.Start(), result.presses, options.solve.maxFrames, options.solve.windowReach, options.solve.gap);
  TGameRecord game = CopyOfBodies(model.Start());
  result.framesToGoal = PlayPlanInGame(game, result.presses, options.solve.maxFrames, result.endX, result.endY);
  if (result.framesToGoal < 0)
    throw std::logic_error("the model and the game disagree: the forgiving plan does not clear the stage in the game");
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return result;
}
