#include "tools/stage/stage_model.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <limits>
#include <map>

#include "motion/motion.h"
#include "tools/stage/workers.h"

namespace {

// A bare record holding the stage's live planets and goal, for asking the
// game's own functions about one position or one press at a time.
TGameRecord ProbeOf(const TGameRecord& start) {
  TGameRecord probe = CopyOfBodies(start);
  probe.State = gsPlay;
  probe.Ball = TBody{};
  probe.Ball.Radius = BallRadius;
  return probe;
}

int LivePlanets(const TGameRecord& start) { return std::clamp(start.PlanetHigh + 1, 0, PlanetSlots); }

// Runs rows(first, end) over bands of the rows [low, high) on the workers.
void ByRows(TWorkers& workers, int low, int high, const std::function<void(int, int)>& rows) {
  const std::size_t count = static_cast<std::size_t>(high - low);
  const std::size_t bands = std::min<std::size_t>(count, 4 * static_cast<std::size_t>(workers.Threads()));
  workers.Run(bands, [&](std::size_t k) {
    rows(low + static_cast<int>(count * k / bands), low + static_cast<int>(count * (k + 1) / bands));
  });
}

}  // namespace

TStageModel::TStageModel(const TGameRecord& start, int threads)
    : start_(CopyOfBodies(start)), planets_(LivePlanets(start)) {
  for (int i = 0; i < planets_; ++i) startMask_ |= std::uint32_t{start.Planets[i].Attract & 1u} << i;
  TWorkers workers(std::max(threads, 1));
  AskPulls(start, workers);
  AskArrivals(start, workers);
  AskFlipSets(start);
}

// StepBall with the planet alone gives its term: the ball moves by exactly
// that much. An Attract byte above 1 keeps its high bits, so both of its
// flips attract, as in the game.
void TStageModel::AskPulls(const TGameRecord& start, TWorkers& workers) {
  pulls_ = TBigArray<std::uint16_t>(static_cast<std::size_t>(PlaySpan) * PlaySpan * RowSize());
  ByRows(workers, PlayLow, PlayHigh + 1, [&](int firstY, int endY) {
    TGameRecord probe = ProbeOf(start);
    probe.PlanetHigh = 0;
    auto term = [&](int i, unsigned bit, int x, int y, int& dx, int& dy) {
      probe.Planets[0] = start.Planets[i];
      probe.Planets[0].Attract = static_cast<std::uint8_t>((start.Planets[i].Attract & ~1u) | bit);
      probe.Ball.X = x, probe.Ball.Y = y, probe.State = gsPlay;
      StepBall(probe, FieldWidth, FieldHeight);
      dx = probe.Ball.X - x, dy = probe.Ball.Y - y;
    };
    for (int y = firstY; y < endY; ++y) {
      for (int x = PlayLow; x <= PlayHigh; ++x) {
        std::uint16_t* row = pulls_.data() + RowAt(x, y);
        int baseX = 0, baseY = 0;
        for (int i = 0; i < planets_; ++i) {
          int dx0, dy0, dx1, dy1;
          term(i, 0, x, y, dx0, dy0);
          term(i, 1, x, y, dx1, dy1);
          baseX += dx0, baseY += dy0;
          row[1 + i] = static_cast<std::uint16_t>((dx1 - dx0 + FlipOffset) | (dy1 - dy0 + FlipOffset) << 8);
        }
        row[0] = static_cast<std::uint16_t>((baseX + BaseOffset) | (baseY + BaseOffset) << 8);
      }
    }
  });
}

// The goal test wins over the crash test, as at the end of StepBall.
void TStageModel::AskArrivals(const TGameRecord& start, TWorkers& workers) {
  arrival_.assign(static_cast<std::size_t>(ArrivalSpan) * ArrivalSpan, TArrival::InPlay);
  ByRows(workers, ArrivalLow, ArrivalLow + ArrivalSpan, [&](int firstY, int endY) {
    TGameRecord probe = ProbeOf(start);
    for (int y = firstY; y < endY; ++y) {
      for (int x = ArrivalLow; x < ArrivalLow + ArrivalSpan; ++x) {
        probe.Ball.X = x, probe.Ball.Y = y;
        TArrival arrival = TArrival::InPlay;
        if (HitTest(probe, FieldWidth, FieldHeight) != -1) arrival = TArrival::Crash;
        if (GoalReached(probe)) arrival = TArrival::Goal;
        arrival_[static_cast<std::size_t>(y - ArrivalLow) * ArrivalSpan + (x - ArrivalLow)] = arrival;
      }
    }
  });
}

TStageModel::TStep TStageModel::Step(int x, int y, std::uint32_t mask) const {
  const TPullRow row = PullsAt(x, y);
  const TPullSum sum = SumPulls(row, mask);
  const int nx = x + PullX(row, sum), ny = y + PullY(row, sum);
  return {nx, ny, ArrivalAt(nx, ny)};
}

std::vector<std::uint32_t> FlipMap(const TGameRecord& start) {
  TGameRecord probe = ProbeOf(start);
  const int planets = LivePlanets(start);
  for (int i = 0; i < planets; ++i) probe.Planets[i].Attract = 0;
  std::vector<std::uint32_t> map(static_cast<std::size_t>(FieldWidth) * FieldHeight, 0);
  for (int y = 0; y < FieldHeight; ++y) {
    for (int x = 0; x < FieldWidth; ++x) {
      FlipPlanetsUnderPointer(probe, x, y);
      std::uint32_t mask = 0;
      for (int i = 0; i < planets; ++i) {
        mask |= std::uint32_t{probe.Planets[i].Attract & 1u} << i;
        probe.Planets[i].Attract = 0;
      }
      map[static_cast<std::size_t>(y) * FieldWidth + x] = mask;
    }
  }
  return map;
}

namespace {

// Chamfer distance (3 along an axis, 4 along a diagonal) from every point to
// the nearest point where the flipped set changes or the field ends.
std::vector<int> DistanceToBorders(const std::vector<std::uint32_t>& map) {
  const int w = FieldWidth, h = FieldHeight;
  auto at = [&](int x, int y) { return map[static_cast<std::size_t>(y) * w + x]; };
  std::vector<int> d(map.size(), std::numeric_limits<int>::max() / 2);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      if (edge || at(x - 1, y) != at(x, y) || at(x + 1, y) != at(x, y) || at(x, y - 1) != at(x, y) ||
          at(x, y + 1) != at(x, y)) {
        d[static_cast<std::size_t>(y) * w + x] = 3;
      }
    }
  }
  auto relax = [&](int x, int y, int nx, int ny, int weight) {
    if (nx < 0 || ny < 0 || nx >= w || ny >= h) return;
    int& here = d[static_cast<std::size_t>(y) * w + x];
    here = std::min(here, d[static_cast<std::size_t>(ny) * w + nx] + weight);
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      relax(x, y, x - 1, y, 3), relax(x, y, x, y - 1, 3), relax(x, y, x - 1, y - 1, 4), relax(x, y, x + 1, y - 1, 4);
  }
  for (int y = h - 1; y >= 0; --y) {
    for (int x = w - 1; x >= 0; --x)
      relax(x, y, x + 1, y, 3), relax(x, y, x, y + 1, 3), relax(x, y, x + 1, y + 1, 4), relax(x, y, x - 1, y + 1, 4);
  }
  return d;
}

}  // namespace

// One set per distinct non-empty region, fewest planets first.
void TStageModel::AskFlipSets(const TGameRecord& start) {
  const std::vector<std::uint32_t> map = FlipMap(start);
  const std::vector<int> depth = DistanceToBorders(map);
  std::map<std::uint32_t, std::size_t> deepest;  // set -> index of its deepest point
  for (std::size_t p = 0; p < map.size(); ++p) {
    if (map[p] == 0) continue;
    const auto [it, fresh] = deepest.emplace(map[p], p);
    if (!fresh && depth[p] > depth[it->second]) it->second = p;
  }
  for (const auto& [mask, p] : deepest) {
    flipSets_.push_back({mask, static_cast<int>(p % FieldWidth), static_cast<int>(p / FieldWidth), depth[p] / 3});
  }
  std::stable_sort(flipSets_.begin(), flipSets_.end(),
                   [](const TFlipSet& a, const TFlipSet& b) { return std::popcount(a.mask) < std::popcount(b.mask); });
}
