#include "tools/stage/solver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <tuple>

#include "motion/motion.h"
#include "tools/stage/big_array.h"
#include "tools/stage/state_set.h"
#include "tools/stage/workers.h"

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

constexpr std::uint16_t NoPress = 0xFFFF;

// A state on a path at some frame. Packed: there are tens of millions.
#pragma pack(push, 4)
struct TPathHead {
  std::uint64_t key;
  std::uint32_t path;
};
#pragma pack(pop)
static_assert(sizeof(TPathHead) == 12);

// A press chance: a state on a path where a press is allowed, kept for the
// next number of presses; its frame is that of the group of chances it lies
// in. Such a state waits for nothing, so only the ball and the flags (38
// bits) are kept with the path: 9 bytes, for the most numerous of the
// search's lists.
#pragma pack(push, 1)
struct TChance {
  std::uint32_t path;
  std::uint32_t low;  // bits 0-31 of the state
  std::uint8_t high;  // bits 32-37

  static TChance Of(const TPathHead& head) {
    return {head.path, static_cast<std::uint32_t>(head.key), static_cast<std::uint8_t>((head.key >> 32) & 0x3F)};
  }
  std::uint64_t Key() const { return PackState(PlayLow, PlayLow, 0, 0) | low | std::uint64_t{high} << 32; }
  TPathHead Head() const { return {Key(), path}; }
};
#pragma pack(pop)
static_assert(sizeof(TChance) == 9);

// The press chances of one number of presses, frame by frame.
struct TChances {
  TBlockArray<TChance> heads;
  struct TGroup {
    int frame;
    std::size_t first;
  };
  std::vector<TGroup> groups;

  std::size_t End(std::size_t group) const {
    return group + 1 < groups.size() ? groups[group + 1].first : heads.size();
  }
  void clear() {
    heads.clear();
    groups.clear();
  }
};

// The state after one step, before it is looked up: on the same path, or on
// a new one that the press flipSet starts. Its shard is kept for the
// look-ups.
struct TCandidate {
  std::uint64_t key;
  std::uint32_t path;
  std::uint16_t flipSet;
  std::uint8_t shard;
};
static_assert(StateShards <= 256, "a candidate keeps its shard in a byte");

// A candidate as its shard meets it: the state as the shard's slot would
// hold it (39 bits), whether a press made it, and once looked up whether it
// was new.
constexpr std::uint64_t AfterPress = std::uint64_t{1} << 62, Admitted = std::uint64_t{1} << 63;

// A path that reached the goal, possibly with one more press at its end.
struct TWin {
  std::uint32_t path;
  std::int32_t pressFrame;  // -1: the last step needed no press
  std::uint16_t flipSet;
  int goalFrame;
};

// One piece of a frame's steps: a run of paths and a run of press chances,
// in the order one thread would take them, and all the piece makes. Pieces
// are worked on by different threads at once, so none shares a cache line
// with another.
struct alignas(64) TPiece {
  std::size_t headFirst = 0, headEnd = 0, chanceFirst = 0, chanceEnd = 0;
  TScratchList<TCandidate> candidates;
  TScratchList<std::uint64_t> byShard;                      // the candidates, shard by shard, each shard in order
  std::array<std::uint32_t, StateShards + 1> shardFirst{};  // where each shard begins in byShard
  TScratchList<TChance> chances;
  std::vector<TWin> wins;
  std::uint64_t expanded = 0, steps = 0;
  bool pressesCut = false;
  // Where this piece's new states, new paths and chances go.
  std::size_t nextFirst = 0, startFirst = 0, chanceOut = 0;
};

class TSearch {
 public:
  TSearch(const TStageModel& model, const TSolveOptions& options)
      : model_(model),
        options_(options),
        sets_(model.FlipSets()),
        workers_(options.threads > 0 ? options.threads : CoreCount()),
        states_(TStateCode(model.PlanetCount(), options.gap)) {}

  // The search; Solved when it found wins with the fewest presses.
  TSolveResult Run();
  // Of those wins, the plan to show (see below).
  std::vector<TPlanPress> Choose();
  std::uint64_t Stored() const { return stored_; }
  std::uint64_t Expanded() const { return expanded_; }
  std::uint64_t Steps() const { return steps_; }
  const std::vector<std::uint64_t>& Layers() const { return layers_; }

 private:
  bool RunLayer(int presses);
  bool StepFrame(int presses, std::size_t chanceFirst, std::size_t chanceEnd);
  void SharePieces(std::size_t heads, std::size_t chanceFirst, std::size_t chanceEnd, std::size_t first,
                   std::size_t end);
  std::size_t PerChance() const { return std::max<std::size_t>(sets_.size(), 1); }
  void StepPiece(TPiece& piece, int presses, bool keepChances);
  void StepHead(TPiece& piece, const TPathHead& head, int presses, bool keepChances);
  void StepPresses(TPiece& piece, const TPathHead& chance);
  void Take(TPiece& piece, std::uint64_t key, std::uint32_t path, std::uint16_t flipSet);
  void SortByShard(TPiece& piece);
  void GatherSteps(bool keepChances);
  void LookUpShard(int shard, std::size_t incoming);
  template <class TShard>
  void LookUpIn(TShard& set, std::size_t shard, std::size_t incoming);
  void LookUpBatch();
  void Admit();
  void KeepChances(const TPiece& piece);
  void WriteNext(TPiece& piece);
  void CutAtFrameLimit();
  void Report(int presses, bool now);
  std::size_t Bytes() const;
  std::vector<TPlanPress> PlanOf(const TWin& win) const;
  int PressFrameOf(std::uint32_t path) const;
  bool Full() const { return stored_ >= options_.maxStates; }
  // Enough wins to choose from: later ones take longer but may give the
  // player more time.
  bool Enough() const { return wins_.size() >= static_cast<std::size_t>(options_.candidates); }
  // Pieces of a batch: for several threads, a few per thread so that a slow
  // thread holds no one up, none so small that sharing it costs more than
  // it saves. One thread takes a batch in one piece.
  std::size_t PiecesFor(std::size_t work) const {
    if (workers_.Threads() == 1) return 1;
    constexpr std::size_t LeastWork = 4096;
    return std::clamp<std::size_t>(work / LeastWork, 1, 4 * static_cast<std::size_t>(workers_.Threads()));
  }

  // The pull table is larger than the caches; a few states ahead, their
  // rows are already on their way (inlined always, see PrefetchLine).
  static constexpr std::size_t PullsAhead = 16;
  [[gnu::always_inline]] void PrefetchPulls(std::uint64_t key) const {
    const char* row = reinterpret_cast<const char*>(model_.PullsAt(StateX(key), StateY(key)));
    const std::size_t bytes = sizeof(std::uint16_t) * model_.RowSize();
    for (std::size_t at = 0; at < bytes; at += 64) PrefetchLine(row + at);
    PrefetchLine(row + bytes - 1);
  }

  const TStageModel& model_;
  const TSolveOptions& options_;
  const std::vector<TFlipSet>& sets_;
  TWorkers workers_;
  TStateSet states_;
  std::uint64_t stored_ = 0;
  // How each path came to be: the path it branched from and the press set
  // that started it; entry 0 is the path from the stage's start. The frame
  // of the press is that of the group of paths started together.
  TBlockArray<std::uint32_t> parents_;
  TBlockArray<std::uint16_t> flipSets_;
  struct TStartGroup {
    std::uint32_t first;
    int frame;
  };
  std::vector<TStartGroup> startGroups_;
  TBlockArray<TPathHead> front_, next_;
  TChances chances_, nextChances_;
  bool chancesKept_ = false;  // this frame's chances go on to the next number of presses
  std::vector<TPiece> pieces_;
  std::size_t pieceCount_ = 0;
  // What each shard admitted from each piece of a batch, shard by shard: a
  // shard's looks write only their own row, never a line another thread's
  // shard writes.
  struct TAdmitted {
    std::uint32_t states, paths;
  };
  std::vector<TAdmitted> admitted_;
  std::vector<TWin> wins_;
  int frame_ = 0;
  bool framesCut_ = false, pressesCut_ = false;
  std::uint64_t expanded_ = 0, steps_ = 0, framesSearched_ = 0;
  std::vector<std::uint64_t> layers_;
  std::chrono::steady_clock::time_point lastReport_{};
};

// Cuts a stretch [first, end) of the frame's work into pieces in the order
// of a single thread: the paths first, each one step, then the press
// chances, each a step per press set.
void TSearch::SharePieces(std::size_t heads, std::size_t chanceFirst, std::size_t chanceEnd, std::size_t first,
                          std::size_t end) {
  const std::size_t perChance = PerChance();
  pieceCount_ = PiecesFor(end - first);
  if (pieces_.size() < pieceCount_) pieces_.resize(pieceCount_);
  auto headAt = [&](std::size_t w) { return std::min(w, heads); };
  auto chanceAt = [&](std::size_t w) {
    return chanceFirst + std::min(w <= heads ? 0 : (w - heads + perChance - 1) / perChance, chanceEnd - chanceFirst);
  };
  for (std::size_t k = 0; k < pieceCount_; ++k) {
    const std::size_t from = first + (end - first) * k / pieceCount_,
                      to = first + (end - first) * (k + 1) / pieceCount_;
    TPiece& piece = pieces_[k];
    piece.headFirst = headAt(from), piece.headEnd = headAt(to);
    piece.chanceFirst = chanceAt(from), piece.chanceEnd = chanceAt(to);
  }
}

void TSearch::Take(TPiece& piece, std::uint64_t key, std::uint32_t path, std::uint16_t flipSet) {
  piece.candidates.push_back({key, path, flipSet, static_cast<std::uint8_t>(states_.Code().PlaceOf(key).shard)});
}

// One step of a path at this frame. Where a press is allowed the state is
// kept as a chance for the next number of presses, which branches only if
// this number of presses finds no win.
void TSearch::StepHead(TPiece& piece, const TPathHead& head, int presses, bool keepChances) {
  ++piece.expanded, ++piece.steps;
  if (StateWait(head.key) == 0 && !sets_.empty()) {
    if (presses >= options_.maxPresses) {
      piece.pressesCut = true;
    } else if (keepChances) {
      piece.chances.push_back(TChance::Of(head));
    }
  }
  const TPullRow row = model_.PullsAt(StateX(head.key), StateY(head.key));
  const TPullSum sum = SumPulls(row, StateMask(head.key));
  const int x = StateX(head.key) + PullX(row, sum), y = StateY(head.key) + PullY(row, sum);
  switch (model_.ArrivalAt(x, y)) {
    case TArrival::Goal: piece.wins.push_back({head.path, -1, 0, frame_ + 1}); break;
    case TArrival::Crash: break;
    case TArrival::InPlay:
      Take(piece, PackState(x, y, StateMask(head.key), std::max(StateWait(head.key) - 1, 0)), head.path, NoPress);
      break;
  }
}

// Every press allowed in a state kept by the previous number of presses: a
// press flips a set of planets, so only the flipped planets' terms change.
void TSearch::StepPresses(TPiece& piece, const TPathHead& chance) {
  const int x = StateX(chance.key), y = StateY(chance.key);
  const std::uint32_t mask = StateMask(chance.key);
  const TPullRow row = model_.PullsAt(x, y);
  const TPullSum before = SumPulls(row, mask);
  for (std::size_t s = 0; s < sets_.size(); ++s) {
    const TPullSum after = FlipPulls(row, before, mask, sets_[s].mask);
    const int nx = x + PullX(row, after), ny = y + PullY(row, after);
    ++piece.steps;
    const auto set = static_cast<std::uint16_t>(s);
    switch (model_.ArrivalAt(nx, ny)) {
      case TArrival::Goal: piece.wins.push_back({chance.path, frame_, set, frame_ + 1}); break;
      case TArrival::Crash: break;
      case TArrival::InPlay:
        Take(piece, PackState(nx, ny, mask ^ sets_[s].mask, options_.gap - 1), chance.path, set);
        break;
    }
  }
}

// Lists the piece's candidates shard by shard, each shard's in their order.
void TSearch::SortByShard(TPiece& piece) {
  piece.shardFirst.fill(0);
  for (const TCandidate& candidate : piece.candidates) ++piece.shardFirst[candidate.shard + 1u];
  for (int s = 0; s < StateShards; ++s) piece.shardFirst[s + 1u] += piece.shardFirst[static_cast<std::size_t>(s)];
  std::array<std::uint32_t, StateShards> at;
  std::copy_n(piece.shardFirst.begin(), StateShards, at.begin());
  piece.byShard.Lengthen(piece.candidates.size());
  for (const TCandidate& candidate : piece.candidates) {
    piece.byShard[at[candidate.shard]++] =
        states_.Code().PlaceOf(candidate.key).value | (candidate.flipSet != NoPress ? AfterPress : 0);
  }
}

void TSearch::StepPiece(TPiece& piece, int presses, bool keepChances) {
  const std::size_t heads = piece.headEnd - piece.headFirst, chances = piece.chanceEnd - piece.chanceFirst;
  piece.candidates.Reset(heads + chances * sets_.size());
  piece.chances.Reset(keepChances ? heads : 0);
  piece.wins.clear();
  piece.expanded = piece.steps = 0;
  piece.pressesCut = false;
  for (std::size_t h = piece.headFirst; h < piece.headEnd; ++h) {
    if (h + PullsAhead < piece.headEnd) PrefetchPulls(front_[h + PullsAhead].key);
    StepHead(piece, front_[h], presses, keepChances);
  }
  for (std::size_t c = piece.chanceFirst; c < piece.chanceEnd; ++c) {
    if (c + PullsAhead < piece.chanceEnd) PrefetchPulls(chances_.heads[c + PullsAhead].Key());
    StepPresses(piece, chances_.heads[c].Head());
  }
  SortByShard(piece);
}

// The pieces' wins and counts in their order, and room for their chances
// unless a win was found: then no further number of presses is searched.
void TSearch::GatherSteps(bool keepChances) {
  for (std::size_t k = 0; k < pieceCount_; ++k) {
    const TPiece& piece = pieces_[k];
    wins_.insert(wins_.end(), piece.wins.begin(), piece.wins.end());
    expanded_ += piece.expanded, steps_ += piece.steps;
    pressesCut_ = pressesCut_ || piece.pressesCut;
  }
  chancesKept_ = keepChances && wins_.empty();
  if (!chancesKept_) {
    nextChances_.clear();
    return;
  }
  const std::size_t first = nextChances_.heads.size();
  std::size_t end = first;
  for (std::size_t k = 0; k < pieceCount_; ++k) {
    pieces_[k].chanceOut = end;
    end += pieces_[k].chances.size();
  }
  if (end == first) return;
  if (nextChances_.groups.empty() || nextChances_.groups.back().frame != frame_) {
    nextChances_.groups.push_back({frame_, first});
  }
  nextChances_.heads.resize(end);
}

void TSearch::KeepChances(const TPiece& piece) {
  if (!chancesKept_) return;
  for (std::size_t c = 0; c < piece.chances.size(); ++c) nextChances_.heads[piece.chanceOut + c] = piece.chances[c];
}

void TSearch::LookUpShard(int shard, std::size_t incoming) {
  states_.WithShard(shard, [&](auto& set) { LookUpIn(set, static_cast<std::size_t>(shard), incoming); });
}

// Looks one shard's incoming candidates up, piece after piece, so the shard
// meets them in the order one thread would: the first path to a state keeps
// it. The shard first makes room for all of them, so it does not grow while
// they come. The slots of the candidate Ahead places on, in this piece or a
// later one, are already on their way from memory. A state that must still
// wait is dropped when the same ball and flags are known with less waiting.
template <class TShard>
void TSearch::LookUpIn(TShard& set, std::size_t shard, std::size_t incoming) {
  using TValue = typename TShard::TValue;
  constexpr std::size_t Ahead = 16;
  set.Reserve(incoming);
  // The lead: the candidate whose slots are fetched next, as a piece and a
  // place in it; past the end once the piece is pieceCount_.
  std::size_t leadPiece = 0;
  std::uint32_t lead = pieces_[0].shardFirst[shard];
  auto moveLead = [&] {
    while (leadPiece < pieceCount_ && lead >= pieces_[leadPiece].shardFirst[shard + 1]) {
      if (++leadPiece < pieceCount_) lead = pieces_[leadPiece].shardFirst[shard];
    }
  };
  auto fetchLead = [&] {
    moveLead();
    if (leadPiece < pieceCount_) {
      set.Prefetch(static_cast<TValue>(pieces_[leadPiece].byShard[lead++] & ~(AfterPress | Admitted)));
    }
  };
  for (std::size_t a = 0; a < Ahead; ++a) fetchLead();
  for (std::size_t k = 0; k < pieceCount_; ++k) {
    TPiece& piece = pieces_[k];
    std::uint32_t newStates = 0, newPaths = 0;
    for (std::uint32_t j = piece.shardFirst[shard], end = piece.shardFirst[shard + 1]; j < end; ++j) {
      fetchLead();
      std::uint64_t& entry = piece.byShard[j];
      if (!set.InsertUnlessWaitedLess(static_cast<TValue>(entry & ~(AfterPress | Admitted)))) continue;
      entry |= Admitted;
      ++newStates;
      newPaths += (entry & AfterPress) != 0 ? 1 : 0;
    }
    admitted_[shard * pieceCount_ + k] = {newStates, newPaths};
  }
}

// The new states in the pieces' order become the next frame's paths; a new
// state after a press starts a new path.
void TSearch::WriteNext(TPiece& piece) {
  std::size_t at = piece.nextFirst;
  std::uint32_t start = static_cast<std::uint32_t>(piece.startFirst);
  std::array<std::uint32_t, StateShards> looked;
  std::copy_n(piece.shardFirst.begin(), StateShards, looked.begin());
  for (const TCandidate& candidate : piece.candidates) {
    if ((piece.byShard[looked[candidate.shard]++] & Admitted) == 0) continue;
    std::uint32_t path = candidate.path;
    if (candidate.flipSet != NoPress) {
      parents_[start] = candidate.path, flipSets_[start] = candidate.flipSet;
      path = start++;
    }
    next_[at++] = {candidate.key, path};
  }
}

// A batch's candidates into the state set, shard by shard. The shards that
// must grow are handed out first: growing takes many times a batch's looks,
// and begun last it would keep every other thread waiting. The shards of a
// small batch go a few to a task, so that handing them out costs less than
// looking them up.
void TSearch::LookUpBatch() {
  std::array<std::size_t, StateShards> incoming{};
  std::array<int, StateShards> order{};
  std::size_t growing = 0, staying = StateShards, candidates = 0;
  for (int s = 0; s < StateShards; ++s) {
    const auto at = static_cast<std::size_t>(s);
    for (std::size_t k = 0; k < pieceCount_; ++k) {
      incoming[at] += pieces_[k].shardFirst[at + 1] - pieces_[k].shardFirst[at];
    }
    candidates += incoming[at];
    const bool grows = states_.WithShard(s, [&](const auto& set) { return set.NeedsRoom(incoming[at]); });
    order[grows ? growing++ : --staying] = s;
  }
  admitted_.resize(StateShards * pieceCount_);
  constexpr std::size_t LeastLooks = 4096;
  const std::size_t tasks = pieceCount_ > 1 ? std::clamp<std::size_t>(candidates / LeastLooks, 1, StateShards) : 1;
  const std::size_t perTask = (StateShards + tasks - 1) / tasks;
  workers_.Run((StateShards + perTask - 1) / perTask, [&](std::size_t task) {
    for (std::size_t k = task * perTask; k < std::min<std::size_t>(StateShards, (task + 1) * perTask); ++k) {
      LookUpShard(order[k], incoming[static_cast<std::size_t>(order[k])]);
    }
  });
}

// A batch's candidates into the state set, and the new ones out after those
// of the batches before as the next frame's paths.
void TSearch::Admit() {
  LookUpBatch();
  std::size_t states = next_.size(), paths = parents_.size();
  const std::size_t firstStates = states, firstPath = paths;
  for (std::size_t k = 0; k < pieceCount_; ++k) {
    TPiece& piece = pieces_[k];
    piece.nextFirst = states, piece.startFirst = paths;
    for (std::size_t s = 0; s < StateShards; ++s) {
      states += admitted_[s * pieceCount_ + k].states;
      paths += admitted_[s * pieceCount_ + k].paths;
    }
  }
  if (paths > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("the search started more paths than it can number");
  stored_ += states - firstStates;
  next_.resize(states);
  parents_.resize(paths), flipSets_.resize(paths);
  if (paths > firstPath) startGroups_.push_back({static_cast<std::uint32_t>(firstPath), frame_});
  workers_.Run(pieceCount_, [&](std::size_t k) {
    WriteNext(pieces_[k]);
    KeepChances(pieces_[k]);
  });
}

// One frame: every path's step and every press of this frame's chances, in
// batches of at most batchSteps steps in the order of a single thread. Each
// batch is stepped and looked up before the next, so the shards meet the
// frame's candidates in that same order, and what a batch fills stays small
// however large the frame. The steps of the last frame allowed are not
// stored (see CutAtFrameLimit); false after that frame.
bool TSearch::StepFrame(int presses, std::size_t chanceFirst, std::size_t chanceEnd) {
  const bool keepChances = wins_.empty(), last = frame_ + 1 >= options_.maxFrames;
  const std::size_t heads = front_.size(), work = heads + (chanceEnd - chanceFirst) * PerChance();
  next_.resize(0);
  for (std::size_t first = 0; first < work; first += options_.batchSteps) {
    SharePieces(heads, chanceFirst, chanceEnd, first, std::min(work, first + options_.batchSteps));
    workers_.Run(pieceCount_, [&](std::size_t k) { StepPiece(pieces_[k], presses, keepChances); });
    GatherSteps(keepChances);
    if (!last) {
      Admit();
      continue;
    }
    for (std::size_t k = 0; k < pieceCount_; ++k) KeepChances(pieces_[k]);
    CutAtFrameLimit();
  }
  ++framesSearched_;
  return !last;
}

// The steps of the last frame allowed lead to states that cannot be searched
// any further. They are not stored, so that a path reaching one of them
// sooner, with more presses, is still searched; a new one means the search
// is not complete.
void TSearch::CutAtFrameLimit() {
  for (std::size_t k = 0; k < pieceCount_ && !framesCut_; ++k) {
    for (const TCandidate& candidate : pieces_[k].candidates) {
      if (!states_.Contains(candidate.key)) {
        framesCut_ = true;
        break;
      }
    }
  }
}

// The paths of one number of presses, frame by frame; the presses kept by
// the previous number join at their frame. False when there is nothing left
// to search at this number of presses or beyond.
bool TSearch::RunLayer(int presses) {
  std::size_t group = 0;
  const std::vector<TChances::TGroup>& groups = chances_.groups;
  frame_ = front_.size() == 0 && !groups.empty() ? groups[0].frame : 0;
  while (front_.size() != 0 || group < groups.size()) {
    if (front_.size() == 0 && groups[group].frame > frame_) frame_ = groups[group].frame;
    if (frame_ >= options_.maxFrames) {  // only a seed can start this late
      framesCut_ = true;
      break;
    }
    std::size_t chanceFirst = 0, chanceEnd = 0;
    if (group < groups.size() && groups[group].frame == frame_)
      chanceFirst = groups[group].first, chanceEnd = chances_.End(group), ++group;
    if (!StepFrame(presses, chanceFirst, chanceEnd)) break;
    std::swap(front_, next_);
    next_.Trim();
    ++frame_;
    Report(presses, false);
    if (options_.poll) options_.poll();
    if (Full() || Enough()) return false;
  }
  front_.resize(0);
  std::swap(chances_, nextChances_);
  nextChances_.clear();
  return !chances_.groups.empty();
}

int TSearch::PressFrameOf(std::uint32_t path) const {
  const auto after = std::upper_bound(startGroups_.begin(), startGroups_.end(), path,
                                      [](std::uint32_t p, const TStartGroup& group) { return p < group.first; });
  return std::prev(after)->frame;
}

std::vector<TPlanPress> TSearch::PlanOf(const TWin& win) const {
  std::vector<TPlanPress> presses;
  auto add = [&](int frame, int set) {
    const TFlipSet& flip = sets_[static_cast<std::size_t>(set)];
    TPlanPress press;
    press.frame = frame, press.x = flip.x, press.y = flip.y, press.mask = flip.mask, press.margin = flip.margin;
    presses.push_back(press);
  };
  if (win.pressFrame >= 0) add(win.pressFrame, win.flipSet);
  for (std::uint32_t path = win.path; path != 0; path = parents_[path]) add(PressFrameOf(path), flipSets_[path]);
  std::reverse(presses.begin(), presses.end());
  return presses;
}

std::size_t TSearch::Bytes() const {
  return states_.Bytes() + parents_.Bytes() + flipSets_.Bytes() + chances_.heads.Bytes() + nextChances_.heads.Bytes() +
         front_.Bytes() + next_.Bytes();
}

// Tells the caller how far the search has come, at most a few times a second
// unless now.
void TSearch::Report(int presses, bool now) {
  if (!options_.progress) return;
  const auto time = std::chrono::steady_clock::now();
  if (!now && time - lastReport_ < std::chrono::milliseconds(200)) return;
  lastReport_ = time;
  TSolveProgress progress;
  progress.presses = presses, progress.frame = frame_, progress.framesSearched = framesSearched_;
  progress.statesSearched = expanded_, progress.statesStored = stored_, progress.bytes = Bytes();
  options_.progress(progress);
}

TSolveResult TSearch::Run() {
  parents_.resize(1), flipSets_.resize(1);
  parents_[0] = 0, flipSets_[0] = NoPress;
  startGroups_.push_back({0, -1});
  const std::uint64_t start = PackState(0, 0, model_.StartMask(), 0);
  states_.Insert(start);
  stored_ = 1;
  front_.resize(1);
  front_[0] = {start, 0};
  TSolveResult result;
  for (int presses = 0; presses <= options_.maxPresses; ++presses) {
    const std::uint64_t before = expanded_;
    const bool more = RunLayer(presses);
    layers_.push_back(expanded_ - before);
    Report(presses, true);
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
// most slack; then the most slack in all; then the earliest goal; then the
// first found. The wins are weighed side by side.
std::vector<TPlanPress> TSearch::Choose() {
  std::vector<std::vector<TPlanPress>> plans(wins_.size());
  std::vector<std::tuple<int, int, int>> scores(wins_.size());
  constexpr std::size_t WinsAPiece = 16;
  workers_.Run((wins_.size() + WinsAPiece - 1) / WinsAPiece, [&](std::size_t piece) {
    for (std::size_t w = piece * WinsAPiece; w < std::min(wins_.size(), (piece + 1) * WinsAPiece); ++w) {
      std::vector<TPlanPress> plan = PlanOf(wins_[w]);
      // For ranking, a moved press must still win soon after the plan itself
      // would; the chosen plan's windows are measured in the game in full.
      const int soon = std::min(options_.maxFrames, 2 * wins_[w].goalFrame + 100);
      MeasureWith(plan, options_.maxFrames, options_.windowReach, options_.gap,
                  [&](const std::vector<TPlanPress>& p) { return PlayPlan(model_, p, soon); });
      scores[w] = {SmallestWindow(plan), WindowSum(plan), -wins_[w].goalFrame};
      plans[w] = std::move(plan);
    }
  });
  std::size_t best = 0;
  for (std::size_t w = 1; w < wins_.size(); ++w) {
    if (scores[w] > scores[best]) best = w;
  }
  return wins_.empty() ? std::vector<TPlanPress>{} : std::move(plans[best]);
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
  if (options.gap < 1 || options.gap > MaxWait + 1)
    throw std::invalid_argument("the gap between presses must lie in 1 to 256 frames");
  if (options.maxFrames < 1) throw std::invalid_argument("the frame limit must be at least 1");
  if (options.maxPresses < 0 || options.maxPresses > 63)
    throw std::invalid_argument("the press limit must lie in 0 to 63");
  if (options.candidates < 1) throw std::invalid_argument("at least one winning plan must be compared");
  if (options.windowReach < 1) throw std::invalid_argument("windows must be measured at least one frame each way");
  if (options.threads < 0 || options.threads > MaxThreads)
    throw std::invalid_argument("the search takes 1 to 1024 threads, or 0 for one a core");
  if (options.batchSteps < 1) throw std::invalid_argument("a frame must be taken at least one step at a time");
}

// Press sets are numbered in 16 bits, one number kept for "no press".
void CheckModel(const TStageModel& model) {
  if (model.FlipSets().size() >= NoPress)
    throw std::invalid_argument("the stage has too many press sets for the solver");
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
    if (result.framesToGoal < 0)
      throw std::logic_error("the solver's model and the game disagree: the plan does not clear the stage in the game");
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return result;
}
