// The stage solver: its model of a stage agrees with the game's own pull
// step and presses, it proves a hopeless stage unwinnable, its windows are
// what the real game form gives, it keeps the human pace, and it says which
// limit stopped it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

#include "fixtures.h"
#include "motion/motion.h"
#include "replay/replay.h"
#include "tools/stage/sample_stages.h"
#include "tools/stage/solver.h"
#include "tools/stage/stage_game.h"
#include "tools/stage/stage_replay.h"
#include "tools/stage/stage_text.h"
#include "tools/stage/state_set.h"
#include "tools/stage/workers.h"

namespace {

namespace fs = std::filesystem;

TGameRecord StartOf(const std::string& text) { return GameAtStageStart(EncodeStageImage(ParseStageText(text))); }

// One attracting planet on the diagonal from the start, the goal far off it:
// flipping the planet only sends the ball back and forth along the diagonal.
const char* const Hopeless = R"(
planet 0  200 200 20 1
goal      380  20 10
)";

// Two attractors; the ball clears the stage only if planet 0 is flipped in
// a window of a few frames around play frame 38.
const char* const OnePress = R"(
planet 0   91 289 18 1
planet 1  325 368 23 1
goal      218 172 10
)";

const char* const Twelve = TwelvePlanetsStage;

// What a model must get right beyond plain stages: Attract bytes above 1, a
// planet in the ball's start column, overlapping planets, planets outside the
// field, a goal at the field's edge (the goal wins over leaving the field),
// and all twenty slots live.
const char* const Awkward = R"(
planet 0    0 200 30 1
planet 1  150 150 25 2
planet 2  170 160 25 3
planet 3  420 300 20 0
planet 4  300 -40 20 1
planet 5  250 330 15 0
goal      399 200 14
)";

std::string TwentyPlanets() {
  std::string text;
  for (int i = 0; i < PlanetSlots; ++i) {
    text += "planet " + std::to_string(i) + " " + std::to_string(40 + (i * 83) % 330) + " " +
            std::to_string(60 + (i * 59) % 320) + " " + std::to_string(10 + i % 7) + " " + std::to_string(i % 2) + "\n";
  }
  return text + "goal 380 380 12\n";
}

std::vector<std::pair<std::string, TGameRecord>> ModelStages() {
  std::vector<std::pair<std::string, TGameRecord>> stages;
  for (const auto& [name, text] : {std::pair<std::string, std::string>{"hopeless", Hopeless},
                                   {"one press", OnePress},
                                   {"twelve", Twelve},
                                   {"awkward", Awkward},
                                   {"twenty", TwentyPlanets()}}) {
    stages.emplace_back(name, StartOf(text));
  }
  const fs::path data = fs::path(KELVARO_SOURCE_DIR) / "data";
  for (int i = 0; i <= LastStageIndex; ++i) {
    const fs::path file = data / StageFileNames[i];
    if (fs::exists(file)) stages.emplace_back(StageFileNames[i], GameAtStageStart(ReadStageBytes(file.string())));
  }
  return stages;
}

TArrival ArrivalOfState(std::int32_t state) {
  return state == gsComplete ? TArrival::Goal : state == gsBomb ? TArrival::Crash : TArrival::InPlay;
}

// Every position in play, each with its own mix of Attract bits: the model's
// step is StepBall's, to the pixel and to the state it ends in.
TEST(StageModel, StepsAsTheGameDoes) {
  for (const auto& [name, start] : ModelStages()) {
    const TStageModel model(start);
    TGameRecord game = CopyOfBodies(start);
    int mismatches = 0;
    for (int y = PlayLow; y <= PlayHigh && mismatches < 5; ++y) {
      for (int x = PlayLow; x <= PlayHigh && mismatches < 5; ++x) {
        const std::uint32_t mask = static_cast<std::uint32_t>((x * 7919 + y * 104729) * 2654435761u) >> 12;
        for (int i = 0; i < model.PlanetCount(); ++i) {
          game.Planets[i].Attract = static_cast<std::uint8_t>((start.Planets[i].Attract & ~1u) | (mask >> i & 1u));
        }
        game.Ball.X = x, game.Ball.Y = y, game.State = gsPlay;
        StepBall(game, FieldWidth, FieldHeight);
        const TStageModel::TStep step = model.Step(x, y, mask & ((1u << model.PlanetCount()) - 1));
        if (step.x != game.Ball.X || step.y != game.Ball.Y || step.arrival != ArrivalOfState(game.State)) {
          ++mismatches;
          ADD_FAILURE() << name << ": from (" << x << ", " << y << ") mask " << mask << " the model goes to (" << step.x
                        << ", " << step.y << "), the game to (" << game.Ball.X << ", " << game.Ball.Y << ") in "
                        << StateName(game.State);
        }
      }
    }
  }
}

// Made on several threads, a band of rows each, the model holds at every
// position the pulls and arrivals it holds when one thread makes it (five
// threads make twenty bands, where one makes four).
TEST(StageModel, IsTheSameOnAnyNumberOfThreads) {
  for (const auto& [name, start] : ModelStages()) {
    const TStageModel alone(start), shared(start, 5);
    int mismatches = 0;
    for (int y = PlayLow - MaxStep; y <= PlayHigh + MaxStep && mismatches < 5; ++y) {
      for (int x = PlayLow - MaxStep; x <= PlayHigh + MaxStep && mismatches < 5; ++x) {
        bool same = shared.ArrivalAt(x, y) == alone.ArrivalAt(x, y);
        if (x >= PlayLow && x <= PlayHigh && y >= PlayLow && y <= PlayHigh) {
          same = same && std::equal(alone.PullsAt(x, y), alone.PullsAt(x, y) + alone.RowSize(), shared.PullsAt(x, y));
        }
        if (!same) {
          ADD_FAILURE() << name << ": made on five threads, the model differs at (" << x << ", " << y << ")";
          ++mismatches;
        }
      }
    }
  }
}

// The press sets are exactly the sets some playfield point flips, and each
// one's point flips exactly it in the game.
TEST(StageModel, PressSetsAreWhatPointsFlip) {
  for (const auto& [name, start] : ModelStages()) {
    const TStageModel model(start);
    const std::vector<std::uint32_t> map = FlipMap(start);
    std::set<std::uint32_t> fromMap(map.begin(), map.end());
    fromMap.erase(0);
    std::set<std::uint32_t> fromSets;
    for (const TFlipSet& set : model.FlipSets()) {
      EXPECT_TRUE(fromSets.insert(set.mask).second) << name << ": set " << set.mask << " twice";
      TGameRecord game = CopyOfBodies(start);
      FlipPlanetsUnderPointer(game, set.x, set.y);
      std::uint32_t flipped = 0;
      for (int i = 0; i <= game.PlanetHigh; ++i)
        flipped |= std::uint32_t{game.Planets[i].Attract != start.Planets[i].Attract} << i;
      EXPECT_EQ(flipped, set.mask) << name << ": a press at (" << set.x << ", " << set.y << ")";
      EXPECT_GE(set.margin, 1) << name << ": set " << set.mask << " has its point on a border";
    }
    EXPECT_EQ(fromSets, fromMap) << name;
  }
}

TEST(Solver, ProvesAHopelessStageUnwinnable) {
  const TStageModel model(StartOf(Hopeless));
  for (const int frames : {600, 6000}) {
    TSolveOptions options;
    options.maxFrames = frames;
    const TSolveResult result = Solve(model, options);
    EXPECT_EQ(result.verdict, TVerdict::Unwinnable) << VerdictText(result.verdict);
    EXPECT_TRUE(result.presses.empty());
    EXPECT_GT(result.statesSearched, 100u) << "the ball's paths were hardly searched";
  }
}

struct TLimitCase {
  const char* what;
  std::function<void(TSolveOptions&)> set;
  TVerdict verdict;
};

TEST(Solver, SaysWhichLimitStoppedIt) {
  const TStageModel model(StartOf(OnePress));
  const TLimitCase cases[] = {
      {"no limit reached", [](TSolveOptions&) {}, TVerdict::Solved},
      {"too few frames", [](TSolveOptions& o) { o.maxFrames = 30; }, TVerdict::FrameLimit},
      {"no presses allowed", [](TSolveOptions& o) { o.maxPresses = 0; }, TVerdict::PressLimit},
      {"too few states", [](TSolveOptions& o) { o.maxStates = 50; }, TVerdict::StateLimit},
  };
  for (const TLimitCase& limit : cases) {
    TSolveOptions options;
    limit.set(options);
    const TSolveResult result = Solve(model, options);
    EXPECT_EQ(result.verdict, limit.verdict) << limit.what << ": " << VerdictText(result.verdict);
  }
}

// The fewest presses, checked by playing every plan in the game: all
// press sets at all frames, at most two presses, at least the gap apart.
int FewestPressesByTryingEveryPlan(const TStageModel& model, int frames, int gap) {
  const std::vector<TFlipSet>& sets = model.FlipSets();
  auto wins = [&](const std::vector<TPlanPress>& plan) {
    TGameRecord game = CopyOfBodies(model.Start());
    int x = 0, y = 0;
    return PlayPlanInGame(game, plan, frames, x, y) >= 0;
  };
  auto press = [&](int frame, const TFlipSet& set) {
    TPlanPress p;
    p.frame = frame, p.x = set.x, p.y = set.y, p.mask = set.mask;
    return p;
  };
  if (wins({})) return 0;
  for (int f = 0; f < frames; ++f) {
    for (const TFlipSet& set : sets) {
      if (wins({press(f, set)})) return 1;
    }
  }
  for (int f = 0; f < frames; ++f) {
    for (int g = f + gap; g < frames; ++g) {
      for (const TFlipSet& a : sets) {
        for (const TFlipSet& b : sets) {
          if (wins({press(f, a), press(g, b)})) return 2;
        }
      }
    }
  }
  return -1;
}

TEST(Solver, FewestPressesAgreeWithTryingEveryPlan) {
  const char* const stages[] = {
      "planet 0 300 300 20 1\ngoal 150 150 10\n",                        // none
      OnePress,                                                          // one
      "planet 0 289 298 21 1\nplanet 1 360 79 15 1\ngoal 283 251 14\n",  // one, late
      "planet 0 315 58 16 0\nplanet 1 254 210 23 1\nplanet 2 192 290 20 1\nplanet 3 47 202 16 0\ngoal 354 67 "
      "12\n",                                                                                  // two
      "planet 0 315 58 16 0\nplanet 1 254 210 23 1\nplanet 2 192 290 20 1\ngoal 354 67 12\n",  // not in time
      Hopeless,                                                                                // never
  };
  for (const char* text : stages) {
    const TStageModel model(StartOf(text));
    TSolveOptions options;
    options.maxFrames = 110;
    options.maxPresses = 2;
    const TSolveResult result = Solve(model, options);
    const int fewest = FewestPressesByTryingEveryPlan(model, options.maxFrames, options.gap);
    if (fewest < 0) {
      EXPECT_NE(result.verdict, TVerdict::Solved) << text;
    } else {
      ASSERT_EQ(result.verdict, TVerdict::Solved) << text;
      EXPECT_EQ(static_cast<int>(result.presses.size()), fewest) << text;
    }
  }
}

TEST(Solver, RefusesOptionsOutOfRange) {
  const TStageModel model(StartOf(OnePress));
  const std::function<void(TSolveOptions&)> bad[] = {
      [](TSolveOptions& o) { o.gap = 0; },
      [](TSolveOptions& o) { o.gap = 257; },
      [](TSolveOptions& o) { o.maxFrames = 0; },
      [](TSolveOptions& o) { o.maxPresses = -1; },
      [](TSolveOptions& o) { o.maxPresses = 64; },
      [](TSolveOptions& o) { o.candidates = 0; },
      [](TSolveOptions& o) { o.windowReach = 0; },
      [](TSolveOptions& o) { o.threads = -1; },
      [](TSolveOptions& o) { o.threads = MaxThreads + 1; },
      [](TSolveOptions& o) { o.batchSteps = 0; },
  };
  for (const auto& set : bad) {
    TSolveOptions options;
    set(options);
    EXPECT_THROW(Solve(model, options), std::invalid_argument);
  }
}

// The window is worked out again here, through the real game form: the
// press is replayed at each frame outward from the solver's until the stage
// is no longer cleared.
class SolverInTheGame : public ::testing::Test {
 protected:
  fixtures::ScratchDir dir;

  bool Clears(int playFrame, int x, int y, int frames = 300) {
    TReplay replay;
    replay.dataDir = dir.Path();
    replay.presses = {{0, 200, 200, TMouseButton::mbLeft}, {CountdownFrames + playFrame, x, y, TMouseButton::mbLeft}};
    replay.frames = CountdownFrames + frames;
    const TReplayOutcome outcome = PlayReplay(replay);
    EXPECT_TRUE(outcome.errorBoxes.empty());
    return outcome.state == gsComplete;
  }
};

TEST_F(SolverInTheGame, OnePressAndItsWindow) {
  fixtures::WriteStage("St2.txt", ParseStageText(OnePress).record);
  fixtures::WriteBytes("Bk.bmp", fixtures::Bmp24(449, 449, [](int, int) { return TColor{0x101010}; }));
  const TStageModel model(GameAtStageStart(std::string("St2.txt")));
  const TSolveResult result = Solve(model, TSolveOptions{});
  ASSERT_EQ(result.verdict, TVerdict::Solved);
  ASSERT_EQ(result.presses.size(), 1u);
  const TPlanPress& press = result.presses[0];

  TReplay none;
  none.dataDir = dir.Path();
  none.presses = {{0, 200, 200, TMouseButton::mbLeft}};
  none.frames = CountdownFrames + 300;
  EXPECT_NE(PlayReplay(none).state, gsComplete) << "the stage clears without a press";

  ASSERT_TRUE(Clears(press.frame, press.x, press.y));
  int first = press.frame, last = press.frame;
  while (first > 0 && Clears(first - 1, press.x, press.y)) --first;
  while (last < press.frame + 100 && Clears(last + 1, press.x, press.y)) ++last;
  EXPECT_EQ(press.windowFirst, first);
  EXPECT_EQ(press.windowLast, last);
  EXPECT_GE(press.Window(), 2);
  EXPECT_FALSE(press.windowCut);

  // The goal is reached in exactly the frame the solver says, no earlier.
  EXPECT_TRUE(Clears(press.frame, press.x, press.y, result.framesToGoal));
  EXPECT_FALSE(Clears(press.frame, press.x, press.y, result.framesToGoal - 1));
}

// Whatever the gap, a plan's presses and their windows are that far apart,
// each press at a point flipping the planets it names, and the plan clears
// the stage in the game.
TEST(Solver, KeepsTheGapBetweenPresses) {
  const TGameRecord start = StartOf(Twelve);
  const TStageModel model(start);
  const std::vector<std::uint32_t> map = FlipMap(start);
  for (const int gap : {4, 9}) {
    TSolveOptions options;
    options.gap = gap;
    const TSolveResult result = Solve(model, options);
    ASSERT_EQ(result.verdict, TVerdict::Solved) << "gap " << gap;
    ASSERT_FALSE(result.presses.empty());
    for (std::size_t i = 0; i < result.presses.size(); ++i) {
      const TPlanPress& press = result.presses[i];
      EXPECT_EQ(map[static_cast<std::size_t>(press.y) * FieldWidth + press.x], press.mask);
      if (i > 0) {
        EXPECT_GE(press.frame - result.presses[i - 1].frame, gap) << "gap " << gap << ", press " << i + 1;
        EXPECT_GE(press.windowFirst - result.presses[i - 1].frame, gap)
            << "gap " << gap << ", press " << i + 1 << "'s window";
      }
      if (i + 1 < result.presses.size()) {
        EXPECT_GE(result.presses[i + 1].frame - press.windowLast, gap)
            << "gap " << gap << ", press " << i + 1 << "'s window";
      }
    }
    TGameRecord game = CopyOfBodies(start);
    int x = 0, y = 0;
    EXPECT_EQ(PlayPlanInGame(game, result.presses, options.maxFrames, x, y), result.framesToGoal) << "gap " << gap;
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(result.endX, result.endY));
  }
}

// The plan shown is chosen among many wins; the choice must not depend on
// anything but the stage, so the replays it writes can be made again.
TEST(Solver, ChoosesTheSamePlanEveryTime) {
  const TStageModel model(StartOf(Twelve));
  const TSolveResult first = Solve(model, TSolveOptions{});
  const TSolveResult again = Solve(model, TSolveOptions{});
  ASSERT_EQ(first.verdict, TVerdict::Solved);
  ASSERT_EQ(first.presses.size(), again.presses.size());
  for (std::size_t i = 0; i < first.presses.size(); ++i) {
    EXPECT_EQ(first.presses[i].frame, again.presses[i].frame) << i;
    EXPECT_EQ(first.presses[i].mask, again.presses[i].mask) << i;
  }
  EXPECT_EQ(first.statesSearched, again.statesSearched);
}

std::string TextOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of a replay's comments that give the figures of the search that
// made it.
std::vector<std::string> SearchFigures(const TSolveResult& result) {
  std::ostringstream states, layers;
  states << "# " << result.statesSearched << " states searched (" << result.stepsTaken << " steps worked out, "
         << result.statesStored << " states stored)\n";
  layers << "# states searched by number of presses:";
  for (std::size_t p = 0; p < result.statesByPresses.size(); ++p)
    layers << (p == 0 ? " " : ", ") << p << ": " << result.statesByPresses[p];
  layers << "\n";
  return {states.str(), layers.str()};
}

// With any number of threads the search finds the plan a single thread
// finds, press for press, after searching exactly the same states; and the
// single thread searches as many states as the shipped replays record for
// their fewest-press search. The fourth and fifth stages are large enough
// for frames to be shared out.
TEST(Solver, FindsTheSamePlanWithAnyNumberOfThreads) {
  const fs::path replays = fs::path(KELVARO_SOURCE_DIR) / "tests" / "replays" / "stages";
  std::optional<TReplay> previous;
  for (int stage = 1; stage <= 5; ++stage) {
    const fs::path file = replays / ("stage0" + std::to_string(stage) + ".replay");
    const TReplay recorded = LoadReplay(file);
    const TStageStart start = previous ? StartAfter(*previous) : StartAtTitle(recorded.dataDir);
    const TStageModel model(GameAtStageStart(ReadStageBytes((recorded.dataDir / StageFileNames[stage - 1]).string())));
    TSolveOptions options;
    options.threads = 1;
    const TSolveResult alone = Solve(model, options);
    ASSERT_EQ(alone.verdict, TVerdict::Solved) << "stage " << stage;
    const std::string recordedFigure =
        "# " + std::to_string(alone.statesSearched) + " states searched for the fewest presses";
    EXPECT_NE(TextOf(file).find(recordedFigure), std::string::npos) << "stage " << stage << ": " << recordedFigure;
    for (const int threads : {2, 3, 16}) {
      options.threads = threads;
      const TSolveResult shared = Solve(model, options);
      ASSERT_EQ(shared.verdict, TVerdict::Solved) << "stage " << stage << ", " << threads << " threads";
      EXPECT_EQ(FormatReplay(ReplayOfPlan(start, shared)), FormatReplay(ReplayOfPlan(start, alone)))
          << "stage " << stage << ", " << threads << " threads";
      EXPECT_EQ(SearchFigures(shared), SearchFigures(alone)) << "stage " << stage << ", " << threads << " threads";
    }
    previous = recorded;
  }
}

// A frame taken in many batches, a batch's end falling anywhere among the
// paths and the presses of a chance, searches the same states and finds
// the same plan as a frame taken at once.
TEST(Solver, FindsTheSamePlanInBatchesOfAnySize) {
  const fs::path file = fs::path(KELVARO_SOURCE_DIR) / "data" / StageFileNames[4];
  const TStageModel model(GameAtStageStart(ReadStageBytes(file.string())));
  TSolveOptions options;
  options.threads = 1;
  const TSolveResult whole = Solve(model, options);
  ASSERT_EQ(whole.verdict, TVerdict::Solved);
  const TStageStart start = StartAtTitle(file.parent_path());
  for (const auto& [batch, threads] : {std::pair<std::size_t, int>{4099, 1}, {4099, 3}, {7, 2}, {30'000, 4}}) {
    options.batchSteps = batch, options.threads = threads;
    const TSolveResult batched = Solve(model, options);
    ASSERT_EQ(batched.verdict, TVerdict::Solved) << batch << " steps a batch, " << threads << " threads";
    EXPECT_EQ(SearchFigures(batched), SearchFigures(whole)) << batch << " steps a batch, " << threads << " threads";
    EXPECT_EQ(FormatReplay(ReplayOfPlan(start, batched)), FormatReplay(ReplayOfPlan(start, whole)))
        << batch << " steps a batch, " << threads << " threads";
  }
}

// A search stopped by the state limit stops after the same frame, with the
// same states, however many threads share it.
TEST(Solver, StopsAtTheStateLimitWithAnyNumberOfThreads) {
  const fs::path file = fs::path(KELVARO_SOURCE_DIR) / "data" / StageFileNames[3];
  const TStageModel model(GameAtStageStart(ReadStageBytes(file.string())));
  TSolveOptions options;
  options.maxStates = 400'000;
  options.threads = 1;
  const TSolveResult alone = Solve(model, options);
  ASSERT_EQ(alone.verdict, TVerdict::StateLimit);
  for (const int threads : {2, 7}) {
    options.threads = threads;
    const TSolveResult shared = Solve(model, options);
    EXPECT_EQ(shared.verdict, TVerdict::StateLimit) << threads << " threads";
    EXPECT_EQ(SearchFigures(shared), SearchFigures(alone)) << threads << " threads";
  }
}

// Reports come while the search goes on, and the last one tells where it
// ended.
TEST(Solver, ReportsItsProgress) {
  const TStageModel model(StartOf(Twelve));
  std::vector<TSolveProgress> reports;
  TSolveOptions options;
  options.progress = [&](const TSolveProgress& progress) { reports.push_back(progress); };
  const TSolveResult result = Solve(model, options);
  ASSERT_EQ(result.verdict, TVerdict::Solved);
  ASSERT_GE(reports.size(), result.presses.size() + 1) << "a report after each number of presses at least";
  for (std::size_t i = 1; i < reports.size(); ++i) {
    EXPECT_GE(reports[i].statesSearched, reports[i - 1].statesSearched);
    EXPECT_GE(reports[i].framesSearched, reports[i - 1].framesSearched);
  }
  EXPECT_EQ(reports.back().presses, static_cast<int>(result.presses.size()));
  EXPECT_EQ(reports.back().statesSearched, result.statesSearched);
  EXPECT_EQ(reports.back().statesStored, result.statesStored);
  EXPECT_GT(reports.back().bytes, 0u);
}

// Every task runs exactly once, whatever the crew and the number of tasks,
// and a failing task's error reaches the caller after the others ended.
TEST(Workers, RunEveryTaskOnce) {
  for (const int threads : {1, 2, 5}) {
    TWorkers workers(threads);
    for (const std::size_t tasks : {0, 1, 3, 200}) {
      std::vector<std::atomic<int>> runs(tasks);
      workers.Run(tasks, [&](std::size_t i) { ++runs[i]; });
      for (std::size_t i = 0; i < tasks; ++i)
        EXPECT_EQ(runs[i], 1) << threads << " threads, task " << i << " of " << tasks;
    }
    std::atomic<int> ended{0};
    EXPECT_THROW(workers.Run(50,
                             [&](std::size_t i) {
                               if (i == 7) throw std::runtime_error("task 7");
                               ++ended;
                             }),
                 std::runtime_error);
    EXPECT_EQ(ended, 49) << threads << " threads";
    int after = 0;
    workers.Run(1, [&](std::size_t) { ++after; });
    EXPECT_EQ(after, 1) << "the crew works on after a failure";
  }
}

// Random states of every field a code keeps, each added once, through the
// growth of every shard, in 32-bit values (13 planets, a gap of 4) and in
// 64-bit ones (20 planets, the longest gap).
TEST(StateSet, KeepsEveryStateThroughItsGrowth) {
  const struct {
    int planets, gap;
    bool narrow;
  } codes[] = {{13, 4, true}, {20, MaxWait + 1, false}};
  for (const auto& c : codes) {
    const TStateCode code(c.planets, c.gap);
    ASSERT_EQ(code.Narrow(), c.narrow) << c.planets << " planets";
    TStateSet set(code);
    std::mt19937_64 random(46);
    auto randomKey = [&] {
      return PackState(PlayLow + static_cast<int>(random() % PlaySpan), PlayLow + static_cast<int>(random() % PlaySpan),
                       static_cast<std::uint32_t>(random() & ((1u << c.planets) - 1)),
                       static_cast<int>(random() % c.gap));
    };
    std::vector<std::uint64_t> keys(3'000'000);
    for (std::uint64_t& key : keys) key = randomKey();
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (const std::uint64_t key : keys) ASSERT_TRUE(set.Insert(key)) << c.planets << " planets";
    EXPECT_EQ(set.Size(), keys.size());
    for (const std::uint64_t key : keys) ASSERT_TRUE(set.Contains(key)) << c.planets << " planets";
    for (std::size_t i = 0; i < keys.size(); i += 97) EXPECT_FALSE(set.Insert(keys[i]));
    int strangers = 0;
    for (int i = 0; i < 10000; ++i) {
      const std::uint64_t key = randomKey();
      if (!std::binary_search(keys.begin(), keys.end(), key)) strangers += set.Contains(key) ? 1 : 0;
    }
    EXPECT_EQ(strangers, 0) << c.planets << " planets";
  }
}

// Two states share a shard and a remainder only when their ball and flags
// are the same: with two planets every ball and flags is tried.
TEST(StateSet, TellsEveryBallAndFlagsApart) {
  const TStateCode code(2, 4);
  std::vector<bool> seen(std::size_t{1} << (code.RemainderBits() + ShardBits), false);
  int twice = 0;
  for (int y = PlayLow; y <= PlayHigh; ++y) {
    for (int x = PlayLow; x <= PlayHigh; ++x) {
      for (std::uint32_t mask = 0; mask < 4; ++mask) {
        const TStatePlace place = code.PlaceOf(PackState(x, y, mask, 3));
        EXPECT_EQ(place.value & 3u, 3u);
        const std::uint64_t remainder =
            (place.value >> code.WaitBits()) & ((std::uint64_t{1} << code.RemainderBits()) - 1);
        const std::size_t at = static_cast<std::size_t>(place.shard) << code.RemainderBits() | remainder;
        twice += seen[at] ? 1 : 0;
        seen[at] = true;
      }
    }
  }
  EXPECT_EQ(twice, 0);
}

// One shard grown far past its small steps keeps every state, and its
// table is never fuller than 85 % nor, once it has grown by half, emptier
// than 85 % of two thirds: about 5 to 7 bytes a state in 32-bit slots.
TEST(StateSet, AShardGrowsByHalfAndStaysFull) {
  const TStateCode code(13, 4);
  TStateShard<std::uint32_t> shard(code, 5);
  std::mt19937_64 random(47);
  // Remainders come scrambled, so they are taken in random order.
  std::set<std::uint64_t> seen;
  std::vector<std::uint32_t> values;
  while (values.size() < 700'000) {
    const std::uint64_t remainder = random() & ((std::uint64_t{1} << code.RemainderBits()) - 1);
    if (seen.insert(remainder).second) values.push_back(static_cast<std::uint32_t>(code.ValueOf(remainder, 2)));
  }
  std::size_t most = 0, least = 1000;
  for (const std::uint32_t value : values) {
    shard.Reserve(1);
    ASSERT_TRUE(shard.InsertUnlessWaitedLess(value));
    ASSERT_LE(static_cast<double>(shard.Size()), 0.85 * static_cast<double>(shard.Capacity()));
    if (shard.Size() > 250'000) {
      const std::size_t tenths = shard.Bytes() * 10 / shard.Size();
      most = std::max(most, tenths), least = std::min(least, tenths);
    }
  }
  EXPECT_EQ(shard.Size(), values.size());
  EXPECT_LE(most, 72u) << "tenths of a byte a state";
  EXPECT_GE(least, 47u) << "tenths of a byte a state";
  for (const std::uint32_t value : values) {
    ASSERT_TRUE(shard.Contains(value));
    ASSERT_FALSE(shard.Contains(value - 1));  // the same ball and flags, one frame less to wait
    ASSERT_FALSE(shard.InsertUnlessWaitedLess(value + 1));
  }
}

// Every wait of the last few balls and flags of a shard: their run goes on
// past the table's last home, beyond its spare slots, and nothing is lost.
TEST(StateSet, KeepsARunPastTheLastHome) {
  const TStateCode code(0, MaxWait + 1);
  TStateShard<std::uint32_t> shard(code, 0);
  const std::uint64_t last = (std::uint64_t{1} << code.RemainderBits()) - 1;
  std::vector<std::uint32_t> values;
  for (std::uint64_t remainder = last - 2; remainder <= last; ++remainder) {
    for (int wait = MaxWait; wait >= 0; --wait) {
      values.push_back(static_cast<std::uint32_t>(code.ValueOf(remainder, wait)));
    }
  }
  for (const std::uint32_t value : values) ASSERT_TRUE(shard.InsertUnlessWaitedLess(value));
  EXPECT_EQ(shard.Size(), values.size());
  for (const std::uint32_t value : values) EXPECT_TRUE(shard.Contains(value));
  EXPECT_FALSE(shard.InsertUnlessWaitedLess(values.back()));
}

// A state is dropped only when the same ball and flags are known with as
// much waiting or less.
TEST(StateSet, DropsAStateOnlyWhenOneThatWaitsLessIsKnown) {
  const struct {
    std::vector<int> known;
    int wait;
    bool added;
  } cases[] = {{{}, 3, true},   {{1}, 3, false},   {{3}, 1, true},    {{2}, 2, false},
               {{0}, 0, false}, {{2, 3}, 1, true}, {{0, 3}, 2, false}};
  for (const auto& c : cases) {
    TStateSet set(TStateCode(3, 4));
    for (const int wait : c.known) ASSERT_TRUE(set.Insert(PackState(120, 45, 0x5, wait)));
    EXPECT_EQ(set.InsertUnlessWaitedLess(PackState(120, 45, 0x5, c.wait)), c.added) << "wait " << c.wait;
    // Another ball position or other flags are never dropped for these.
    EXPECT_TRUE(set.InsertUnlessWaitedLess(PackState(121, 45, 0x5, c.wait)));
    EXPECT_TRUE(set.InsertUnlessWaitedLess(PackState(120, 45, 0x4, c.wait)));
  }
}

TEST(StateSet, PacksTheExtremesOfEveryField) {
  const struct {
    int x, y;
    std::uint32_t mask;
    int wait;
  } cases[] = {
      {PlayLow, PlayLow, 0, 0}, {PlayHigh, PlayHigh, 0xFFFFF, MaxWait}, {0, 0, 1, 3}, {PlayHigh, PlayLow, 0x80000, 1}};
  std::set<std::uint64_t> keys;
  for (const auto& c : cases) {
    const std::uint64_t key = PackState(c.x, c.y, c.mask, c.wait);
    EXPECT_EQ(StateX(key), c.x);
    EXPECT_EQ(StateY(key), c.y);
    EXPECT_EQ(StateMask(key), c.mask);
    EXPECT_EQ(StateWait(key), c.wait);
    EXPECT_NE(key, 0u);
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), std::size(cases));
}

}  // namespace
