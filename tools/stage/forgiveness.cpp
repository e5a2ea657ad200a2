#include "tools/stage/forgiveness.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <stdexcept>
#include <tuple>

const char* const ForgivingFamily =
    "plans reached from the plans it starts from by one move at a time (a press shifted up to the shift reach, "
    "two neighbouring presses or the whole plan shifted together, a press's planets swapped for another press "
    "set's, a press dropped or added), each move the one that raised the chance most, or kept it and widened "
    "the narrowest window; no plan off that path is ruled out";

namespace {

constexpr int MaxExactPresses = 40;  // 3^40 landings still fit in 64 bits

std::uint64_t PowerOfThree(int n) {
  std::uint64_t power = 1;
  for (int i = 0; i < n; ++i) power *= 3;
  return power;
}

// A ball path shared by `weight` of the landings counted so far.
struct TBranch {
  int x = 0, y = 0;
  std::uint32_t mask = 0;
  std::uint64_t weight = 0;
};

bool SameBall(const TBranch& a, const TBranch& b) { return a.x == b.x && a.y == b.y && a.mask == b.mask; }

// Landings that put the ball at the same place with the same flags go on
// alike from there, so their paths are followed once.
void MergeBranches(std::vector<TBranch>& branches) {
  std::sort(branches.begin(), branches.end(), [](const TBranch& a, const TBranch& b) {
    return std::tie(a.x, a.y, a.mask) < std::tie(b.x, b.y, b.mask);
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

// Counts the landings that clear the stage, press by press: the three
// landings of one press all lie before the earliest landing of the next, so
// after each press the paths meet again at one frame and the equal ones
// merge.
class TExactCount {
 public:
  TExactCount(const TStageModel& model, int maxFrames, std::uint64_t limit) : model_(model), maxFrames_(maxFrames), limit_(limit) {}

  // False when more paths than the limit had to be followed at once.
  bool Run(const std::vector<TPlanPress>& presses, TChance& chance);

 private:
  // Steps the ball from frame `from` up to `to` (not included), flipping
  // `flips` before the step of frame `at`.
  TArrival Follow(TBranch& branch, int from, int to, int at, std::uint32_t flips) const;
  // With no press left: on to the goal, a crash, the frame limit or a loop,
  // which never ends (Brent's cycle test: the ball has no velocity, so a
  // position seen again under the same flags repeats for ever).
  bool ClearsWithoutPress(TBranch branch, int from) const;
  void BringTo(int frame);

  const TStageModel& model_;
  int maxFrames_;
  std::uint64_t limit_;
  std::vector<TBranch> branches_, next_;
  int frame_ = 0;
  std::uint64_t wins_ = 0;
};

TArrival TExactCount::Follow(TBranch& branch, int from, int to, int at, std::uint32_t flips) const {
  for (int frame = from; frame < to; ++frame) {
    if (frame == at) branch.mask ^= flips;
    const TStageModel::TStep step = model_.Step(branch.x, branch.y, branch.mask);
    if (step.arrival != TArrival::InPlay) return step.arrival;
    branch.x = step.x, branch.y = step.y;
  }
  return TArrival::InPlay;
}

bool TExactCount::ClearsWithoutPress(TBranch branch, int from) const {
  int seenX = branch.x, seenY = branch.y;
  for (int frame = from, power = 1, length = 0; frame < maxFrames_; ++frame) {
    const TStageModel::TStep step = model_.Step(branch.x, branch.y, branch.mask);
    if (step.arrival != TArrival::InPlay) return step.arrival == TArrival::Goal;
    branch.x = step.x, branch.y = step.y;
    if (branch.x == seenX && branch.y == seenY) return false;
    if (++length == power) seenX = branch.x, seenY = branch.y, power *= 2, length = 0;
  }
  return false;
}

void TExactCount::BringTo(int frame) {
  std::size_t kept = 0;
  for (TBranch& branch : branches_) {
    const TArrival end = Follow(branch, frame_, frame, -1, 0);
    if (end == TArrival::Goal) wins_ += branch.weight;
    if (end == TArrival::InPlay) branches_[kept++] = branch;
  }
  branches_.resize(kept);
  frame_ = frame;
}

bool TExactCount::Run(const std::vector<TPlanPress>& presses, TChance& chance) {
  branches_ = {{0, 0, model_.StartMask(), PowerOfThree(static_cast<int>(presses.size()))}};
  for (const TPlanPress& press : presses) {
    BringTo(std::clamp(press.frame - 1, frame_, maxFrames_));
    const int to = std::clamp(press.frame + 2, frame_, maxFrames_);
    next_.clear();
    for (const TBranch& branch : branches_) {
      for (int landing = press.frame - 1; landing <= press.frame + 1; ++landing) {
        TBranch child = branch;
        child.weight /= 3;
        const TArrival end = Follow(child, frame_, to, landing, press.mask);
        if (end == TArrival::Goal) wins_ += child.weight;
        if (end == TArrival::InPlay) next_.push_back(child);
      }
    }
    MergeBranches(next_);
    if (next_.size() > limit_) return false;
    branches_.swap(next_);
    frame_ = to;
  }
  for (const TBranch& branch : branches_) {
    if (ClearsWithoutPress(branch, frame_)) wins_ += branch.weight;
  }
  chance.exact = true;
  chance.wins = wins_;
  chance.trials = PowerOfThree(static_cast<int>(presses.size()));
  return true;
}

// The exact count needs the presses in order, each landing window clear of
// the next one's.
bool WindowsApart(const std::vector<TPlanPress>& presses) {
  if (presses.size() > static_cast<std::size_t>(MaxExactPresses)) return false;
  for (std::size_t i = 1; i < presses.size(); ++i) {
    if (presses[i].frame - presses[i - 1].frame < 3) return false;
  }
  return true;
}

TChance SampledChance(const TStageModel& model, const std::vector<TPlanPress>& presses, const TChanceOptions& options) {
  std::mt19937_64 draw(options.seed);
  std::vector<TPlanPress> landed = presses;
  TChance chance;
  chance.exact = false;
  chance.trials = options.samples;
  for (std::uint64_t sample = 0; sample < options.samples; ++sample) {
    for (std::size_t i = 0; i < presses.size(); ++i) {
      // A landing before play frame 0 is in the countdown: no frame matches it.
      landed[i].frame = std::max(presses[i].frame + static_cast<int>(draw() % 3) - 1, -1);
    }
    if (PlayPlan(model, landed, options.maxFrames) >= 0) ++chance.wins;
  }
  return chance;
}

}  // namespace

double TChance::ErrorBar() const {
  if (exact || trials == 0) return 0;
  const double p = Value();
  return std::sqrt(p * (1 - p) / static_cast<double>(trials));
}

TChance ChanceOf(const TStageModel& model, const std::vector<TPlanPress>& presses, const TChanceOptions& options) {
  if (options.maxFrames < 1) throw std::invalid_argument("the frame limit must be at least 1");
  if (options.samples < 1) throw std::invalid_argument("at least one landing must be drawn");
  if (options.exactLimit < 1) throw std::invalid_argument("the exact count must be allowed at least one path");
  if (!options.sample && WindowsApart(presses)) {
    TChance chance;
    if (TExactCount(model, options.maxFrames, options.exactLimit).Run(presses, chance)) return chance;
  }
  return SampledChance(model, presses, options);
}

int CompareChances(const TChance& a, const TChance& b) {
  if (a.exact && b.exact) {
    // Both count landings out of a power of three: over the larger one, the
    // other's wins scale by a whole factor and still fit.
    std::uint64_t left = a.wins, right = b.wins;
    if (a.trials < b.trials) left *= b.trials / a.trials;
    if (b.trials < a.trials) right *= a.trials / b.trials;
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

int NarrowestWindow(const std::vector<TPlanPress>& presses) {
  int narrowest = 0;
  for (std::size_t i = 0; i < presses.size(); ++i) narrowest = i == 0 ? presses[i].Window() : std::min(narrowest, presses[i].Window());
  return narrowest;
}

namespace {

// What the search compares: the chance first, then the narrowest window,
// then fewer presses, more slack in all and an earlier goal. Windows are
// worked out on the model, and only when the chances tie.
struct TJudged {
  std::vector<TPlanPress> presses;
  TChance chance;
  int goalFrame = 0;
  bool windowsMeasured = false;
};

class TForgivingSearch {
 public:
  TForgivingSearch(const TStageModel& model, const TForgivingOptions& options) : model_(model), options_(options) {}

  TJudged Run(const std::vector<TPlanPress>& first, int& rounds);
  std::uint64_t Judged() const { return judged_; }
  bool Better(TJudged& candidate, TJudged& best) const;

 private:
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

bool TForgivingSearch::Better(TJudged& candidate, TJudged& best) const {
  const int chance = CompareChances(candidate.chance, best.chance);
  if (chance != 0) return chance > 0;
  MeasureOnModel(candidate);
  MeasureOnModel(best);
  const auto key = [](const TJudged& j) {
    return std::make_tuple(NarrowestWindow(j.presses), -static_cast<int>(j.presses.size()), WindowSum(j.presses), -j.goalFrame);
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
  TJudged best{first, ChanceOf(model_, first, options_.chance), PlayPlan(model_, first, options_.solve.maxFrames), false};
  ++judged_;
  for (rounds = 0; rounds < options_.maxRounds; ++rounds) {
    TJudged chosen;
    bool found = false;
    for (std::vector<TPlanPress>& plan : Moves(best.presses, best.goalFrame)) {
      const int goal = PlayPlan(model_, plan, options_.solve.maxFrames);
      if (!ClearsBeforeLastPress(plan, goal)) continue;
      TJudged candidate;
      candidate.chance = ChanceOf(model_, plan, options_.chance);
      candidate.presses = std::move(plan);
      candidate.goalFrame = goal;
      ++judged_;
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

std::vector<std::vector<TPlanPress>> StartsOf(const TStageModel& model, const TForgivingOptions& options, const TSolveResult& fewest) {
  std::vector<std::vector<TPlanPress>> starts;
  if (fewest.verdict == TVerdict::Solved) starts.push_back(fewest.presses);
  for (const std::vector<TPlanPress>& given : options.startPlans) {
    std::optional<std::vector<TPlanPress>> plan = OnThisStage(model, given);
    if (plan && ClearsBeforeLastPress(*plan, PlayPlan(model, *plan, options.solve.maxFrames))) starts.push_back(std::move(*plan));
  }
  return starts;
}

}  // namespace

TForgivingResult FindForgivingPlan(const TStageModel& model, const TForgivingOptions& options) {
  if (options.shiftReach < 1) throw std::invalid_argument("a move must shift a press at least one frame");
  if (options.maxRounds < 0) throw std::invalid_argument("the number of moves cannot be negative");
  if (!options.fromFewest && options.startPlans.empty()) throw std::invalid_argument("the search needs a plan to start from");
  const auto started = std::chrono::steady_clock::now();
  TForgivingResult result;
  TForgivingOptions judged = options;
  judged.chance.maxFrames = options.solve.maxFrames;
  if (options.fromFewest) {
    result.fewest = Solve(model, options.solve);
    if (result.fewest.verdict == TVerdict::Solved) result.fewestChance = ChanceOf(model, result.fewest.presses, judged.chance);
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
  result.chance = best.chance;
  // The figures a designer reads come from the game itself.
  MeasureWindows(model.Start(), result.presses, options.solve.maxFrames, options.solve.windowReach, options.solve.gap);
  TGameRecord game = CopyOfBodies(model.Start());
  result.framesToGoal = PlayPlanInGame(game, result.presses, options.solve.maxFrames, result.endX, result.endY);
  if (result.framesToGoal < 0) throw std::logic_error("the model and the game disagree: the forgiving plan does not clear the stage in the game");
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return result;
}
