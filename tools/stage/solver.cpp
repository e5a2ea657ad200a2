#include "tools/stage/solver.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <stdexcept>
#include <tuple>

#include "motion/motion.h"
#include "tools/stage/state_set.h"

std::string VerdictText(TVerdict verdict) {
  switch (verdict) {
    case TVerdict::Solved: return "solved";
    case TVerdict::Unwinnable: return "proven unwinnable: the search was exhausted";
    case TVerdict::FrameLimit: return "gave up at the frame limit: no win found, but some paths were still in play";
    case TVerdict::StateLimit: return "gave up at the state limit: no win found before the state set was full";
    case TVerdict::PressLimit: return "gave up at the press limit: no win found with that many presses";
  }
  return "?";
}

namespace {

// How a path came to be: the press that started it, after the path it was
// made on. Entry 0 is the path from the stage's start, with no press.
struct TPathStart {
  std::uint32_t parent = 0;
  std::int32_t pressFrame = -1;
  std::uint16_t flipSet = 0;
};

constexpr std::uint16_t NoPress = 0xFFFF;

// A state on a path at some frame.
struct TPathHead {
  std::uint64_t key;
  std::uint32_t path;
};

// A state where a press is allowed, kept for the next number of presses.
struct TPressChance {
  std::uint64_t key;
  std::uint32_t path;
  std::int32_t frame;
};

// The state after one step, before it is looked up: on the same path, or on
// a new one that the press flipSet starts.
struct TCandidate {
  std::uint64_t key;
  std::uint32_t path;
  std::uint16_t flipSet;
};

// A path that reached the goal, possibly with one more press at its end.
struct TWin {
  std::uint32_t path;
  std::int32_t pressFrame;  // -1: the last step needed no press
  std::uint16_t flipSet;
  int goalFrame;
};

class TSearch {
 public:
  TSearch(const TStageModel& model, const TSolveOptions& options)
      : model_(model), options_(options), sets_(model.FlipSets()) {}

  // The search; Solved when it found wins with the fewest presses.
  TSolveResult Run();
  // Of those wins, the plan to show (see below).
  std::vector<TPlanPress> Choose() const;
  std::uint64_t Stored() const { return states_.Size(); }
  std::uint64_t Expanded() const { return expanded_; }
  std::uint64_t Steps() const { return steps_; }
  const std::vector<std::uint64_t>& Layers() const { return layers_; }

 private:
  bool RunLayer(int presses);
  void StepFront(int frame, int presses);
  void StepPresses(const TPressChance& chance);
  void Admit();
  void CutAtFrameLimit();
  std::vector<TPlanPress> PlanOf(const TWin& win) const;
  bool Full() const { return states_.Size() >= options_.maxStates; }
  // Enough wins to choose from: later ones take longer but may give the
  // player more time.
  bool Enough() const { return wins_.size() >= static_cast<std::size_t>(options_.candidates); }

  // The pull table is larger than the caches; a few states ahead, their
  // rows are already on their way.
  static constexpr std::size_t PullsAhead = 16;
  void PrefetchPulls(std::uint64_t key) const {
    const char* row = reinterpret_cast<const char*>(model_.PullsAt(StateX(key), StateY(key)));
    const std::size_t bytes = sizeof(std::uint16_t) * model_.RowSize();
    for (std::size_t at = 0; at < bytes; at += 64) __builtin_prefetch(row + at);
    __builtin_prefetch(row + bytes - 1);
  }

  const TStageModel& model_;
  const TSolveOptions& options_;
  const std::vector<TFlipSet>& sets_;
  TStateSet states_;
  std::vector<TPathStart> starts_;
  std::vector<TPathHead> front_, next_;
  std::vector<TPressChance> chances_, nextChances_;
  std::vector<TCandidate> candidates_;
  std::vector<TWin> wins_;
  int frame_ = 0;
  bool framesCut_ = false, pressesCut_ = false;
  std::uint64_t expanded_ = 0, steps_ = 0;
  std::vector<std::uint64_t> layers_;
};

// One step of every path at this frame. Where a press is allowed the state
// is kept as a chance for the next number of presses, which branches only
// if this number of presses finds no win.
void TSearch::StepFront(int frame, int presses) {
  for (std::size_t h = 0; h < front_.size(); ++h) {
    if (h + PullsAhead < front_.size()) PrefetchPulls(front_[h + PullsAhead].key);
    const TPathHead& head = front_[h];
    ++expanded_, ++steps_;
    if (StateWait(head.key) == 0 && !sets_.empty()) {
      if (presses < options_.maxPresses) {
        nextChances_.push_back({head.key, head.path, frame});
      } else {
        pressesCut_ = true;
      }
    }
    const TPullRow row = model_.PullsAt(StateX(head.key), StateY(head.key));
    const TPullSum sum = SumPulls(row, StateMask(head.key));
    const int x = StateX(head.key) + PullX(row, sum), y = StateY(head.key) + PullY(row, sum);
    switch (model_.ArrivalAt(x, y)) {
      case TArrival::Goal: wins_.push_back({head.path, -1, 0, frame + 1}); break;
      case TArrival::Crash: break;
      case TArrival::InPlay:
        candidates_.push_back({PackState(x, y, StateMask(head.key), std::max(StateWait(head.key) - 1, 0)), head.path, NoPress});
        break;
    }
  }
}

// Every press allowed in a state kept by the previous number of presses: a
// press flips a set of planets, so only the flipped planets' terms change.
void TSearch::StepPresses(const TPressChance& chance) {
  const int x = StateX(chance.key), y = StateY(chance.key);
  const std::uint32_t mask = StateMask(chance.key);
  const TPullRow row = model_.PullsAt(x, y);
  const TPullSum before = SumPulls(row, mask);
  for (std::size_t s = 0; s < sets_.size(); ++s) {
    const TPullSum after = FlipPulls(row, before, mask, sets_[s].mask);
    const int nx = x + PullX(row, after), ny = y + PullY(row, after);
    ++steps_;
    const auto set = static_cast<std::uint16_t>(s);
    switch (model_.ArrivalAt(nx, ny)) {
      case TArrival::Goal: wins_.push_back({chance.path, chance.frame, set, chance.frame + 1}); break;
      case TArrival::Crash: break;
      case TArrival::InPlay:
        candidates_.push_back({PackState(nx, ny, mask ^ sets_[s].mask, options_.gap - 1), chance.path, set});
        break;
    }
  }
}

// Looks the candidates up, the slots of one a few places ahead already on
// their way from memory; the new ones go on as the next frame's paths. A
// state that must still wait is dropped when the same ball and flags are
// known with less waiting.
void TSearch::Admit() {
  constexpr std::size_t Ahead = 16;
  for (std::size_t i = 0; i < candidates_.size(); ++i) {
    if (i + Ahead < candidates_.size()) states_.Prefetch(candidates_[i + Ahead].key);
    const TCandidate& candidate = candidates_[i];
    if (!states_.InsertUnlessWaitedLess(candidate.key)) continue;
    std::uint32_t path = candidate.path;
    if (candidate.flipSet != NoPress) {
      starts_.push_back({candidate.path, frame_, candidate.flipSet});
      path = static_cast<std::uint32_t>(starts_.size() - 1);
    }
    next_.push_back({candidate.key, path});
  }
}

// The steps of the last frame allowed lead to states that cannot be searched
// any further. They are not stored, so that a path reaching one of them
// sooner, with more presses, is still searched; a new one means the search
// is not complete.
void TSearch::CutAtFrameLimit() {
  for (const TCandidate& candidate : candidates_) {
    if (!states_.Contains(candidate.key)) framesCut_ = true;
  }
}

// The paths of one number of presses, frame by frame; the presses kept by
// the previous number join at their frame. False when there is nothing left
// to search at this number of presses or beyond.
bool TSearch::RunLayer(int presses) {
  std::size_t chance = 0;
  frame_ = front_.empty() && !chances_.empty() ? chances_[0].frame : 0;
  while (!front_.empty() || chance < chances_.size()) {
    if (front_.empty() && chances_[chance].frame > frame_) frame_ = chances_[chance].frame;
    if (frame_ >= options_.maxFrames) {  // only a seed can start this late
      framesCut_ = true;
      break;
    }
    candidates_.clear();
    next_.clear();
    StepFront(frame_, presses);
    for (; chance < chances_.size() && chances_[chance].frame == frame_; ++chance) {
      if (chance + PullsAhead < chances_.size()) PrefetchPulls(chances_[chance + PullsAhead].key);
      StepPresses(chances_[chance]);
    }
    if (frame_ + 1 >= options_.maxFrames) {
      CutAtFrameLimit();
      break;
    }
    Admit();
    front_.swap(next_);
    ++frame_;
    if (Full() || Enough()) return false;
  }
  front_.clear();
  chances_.swap(nextChances_);
  nextChances_.clear();
  return !chances_.empty();
}

std::vector<TPlanPress> TSearch::PlanOf(const TWin& win) const {
  std::vector<TPlanPress> presses;
  auto add = [&](int frame, int set) {
    const TFlipSet& flip = sets_[set];
    TPlanPress press;
    press.frame = frame, press.x = flip.x, press.y = flip.y, press.mask = flip.mask, press.margin = flip.margin;
    presses.push_back(press);
  };
  if (win.pressFrame >= 0) add(win.pressFrame, win.flipSet);
  for (std::uint32_t path = win.path; path != 0; path = starts_[path].parent) add(starts_[path].pressFrame, starts_[path].flipSet);
  std::reverse(presses.begin(), presses.end());
  return presses;
}

TSolveResult TSearch::Run() {
  starts_.push_back({});
  const std::uint64_t start = PackState(0, 0, model_.StartMask(), 0);
  states_.Insert(start);
  front_.push_back({start, 0});
  TSolveResult result;
  for (int presses = 0; presses <= options_.maxPresses; ++presses) {
    const std::uint64_t before = expanded_;
    const bool more = RunLayer(presses);
    layers_.push_back(expanded_ - before);
    if (!wins_.empty()) {
      result.verdict = TVerdict::Solved;
      return result;
    }
    if (Full()) {
      result.verdict = TVerdict::StateLimit;
      return result;
    }
    if (!more) break;
  }
  result.verdict = framesCut_ ? TVerdict::FrameLimit : pressesCut_ ? TVerdict::PressLimit : TVerdict::Unwinnable;
  return result;
}

int SmallestWindow(const std::vector<TPlanPress>& presses) {
  int smallest = 1 << 30;
  for (const TPlanPress& press : presses) smallest = std::min(smallest, press.Window());
  return smallest;
}

int WindowSum(const std::vector<TPlanPress>& presses) {
  int sum = 0;
  for (const TPlanPress& press : presses) sum += press.Window();
  return sum;
}

// Of the wins with the fewest presses, the one whose tightest press has the
// most slack; then the most slack in all; then the earliest goal.
std::vector<TPlanPress> TSearch::Choose() const {
  std::vector<TPlanPress> chosen;
  std::tuple<int, int, int> best{-1, -1, 0};
  for (const TWin& win : wins_) {
    std::vector<TPlanPress> plan = PlanOf(win);
    // For ranking, a moved press must still win soon after the plan itself
    // would; the chosen plan's windows are measured in the game in full.
    const int soon = std::min(options_.maxFrames, 2 * win.goalFrame + 100);
    MeasureWith(plan, options_.maxFrames, options_.windowReach, options_.gap, [&](const std::vector<TPlanPress>& p) { return PlayPlan(model_, p, soon); });
    const std::tuple<int, int, int> score{SmallestWindow(plan), WindowSum(plan), -win.goalFrame};
    if (score > best) best = score, chosen = std::move(plan);
  }
  return chosen;
}

}  // namespace

int PlayPlan(const TStageModel& model, const std::vector<TPlanPress>& presses, int maxFrames) {
  int x = 0, y = 0;
  std::uint32_t mask = model.StartMask();
  for (int frame = 0; frame < maxFrames; ++frame) {
    for (const TPlanPress& press : presses) {
      if (press.frame == frame) mask ^= press.mask;
    }
    const TStageModel::TStep step = model.Step(x, y, mask);
    if (step.arrival == TArrival::Goal) return frame + 1;
    if (step.arrival == TArrival::Crash) return -1;
    x = step.x, y = step.y;
  }
  return -1;
}

int PlayPlanInGame(TGameRecord& game, const std::vector<TPlanPress>& presses, int maxFrames, int& endX, int& endY) {
  game.State = gsPlay;
  int frame = 0;
  for (; frame < maxFrames && game.State == gsPlay; ++frame) {
    for (const TPlanPress& press : presses) {
      if (press.frame == frame) FlipPlanetsUnderPointer(game, press.x, press.y);
    }
    StepBall(game, FieldWidth, FieldHeight);
  }
  endX = game.Ball.X, endY = game.Ball.Y;
  return game.State == gsComplete ? frame : -1;
}

void MeasureWindows(const TGameRecord& start, std::vector<TPlanPress>& presses, int maxFrames, int reach, int gap) {
  MeasureWith(presses, maxFrames, reach, gap, [&](const std::vector<TPlanPress>& plan) {
    TGameRecord game = CopyOfBodies(start);
    int x = 0, y = 0;
    return PlayPlanInGame(game, plan, maxFrames, x, y);
  });
}

namespace {

void CheckOptions(const TSolveOptions& options) {
  if (options.gap < 1 || options.gap > MaxWait + 1) throw std::invalid_argument("the gap between presses must lie in 1 to 256 frames");
  if (options.maxFrames < 1) throw std::invalid_argument("the frame limit must be at least 1");
  if (options.maxPresses < 0 || options.maxPresses > 63) throw std::invalid_argument("the press limit must lie in 0 to 63");
  if (options.candidates < 1) throw std::invalid_argument("at least one winning plan must be compared");
  if (options.windowReach < 1) throw std::invalid_argument("windows must be measured at least one frame each way");
}

// Press sets are numbered in 16 bits, one number kept for "no press".
void CheckModel(const TStageModel& model) {
  if (model.FlipSets().size() >= NoPress) throw std::invalid_argument("the stage has too many press sets for the solver");
}

}  // namespace

TSolveResult Solve(const TStageModel& model, const TSolveOptions& options) {
  CheckOptions(options);
  CheckModel(model);
  const auto started = std::chrono::steady_clock::now();
  TSearch search(model, options);
  TSolveResult result = search.Run();
  result.searchSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (result.verdict == TVerdict::Solved) result.presses = search.Choose();
  result.statesSearched = search.Expanded();
  result.statesStored = search.Stored();
  result.stepsTaken = search.Steps();
  result.statesByPresses = search.Layers();
  if (result.verdict == TVerdict::Solved) {
    // The figures a designer reads come from the game itself.
    MeasureWindows(model.Start(), result.presses, options.maxFrames, options.windowReach, options.gap);
    TGameRecord game = CopyOfBodies(model.Start());
    result.framesToGoal = PlayPlanInGame(game, result.presses, options.maxFrames, result.endX, result.endY);
    if (result.framesToGoal < 0) throw std::logic_error("the solver's model and the game disagree: the plan does not clear the stage in the game");
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return result;
}
