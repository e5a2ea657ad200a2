// How forgiving a plan is: the exact count of the landings that clear agrees
// with playing every landing through the game form and the game's record,
// a sampled chance agrees with the exact one within its error bar, the
// search never ends below the plan it starts from, and the shipped stages'
// plans make the difficulty curve the stage table shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "fixtures.h"
#include "replay/replay.h"
#include "tools/stage/forgiveness.h"
#include "tools/stage/game_log.h"
#include "tools/stage/sample_stages.h"
#include "tools/stage/stage_game.h"
#include "tools/stage/stage_text.h"

namespace {

namespace fs = std::filesystem;

TGameRecord StartOf(const std::string& text) { return GameAtStageStart(EncodeStageImage(ParseStageText(text))); }

// The ball waits in its corner until the guard at the top right is turned
// red; the fewest presses turn it on the very first play frame, so a press
// one frame early falls in the countdown and is lost.
const char* const CornerWait = R"(
planet 0    315    58    16  0
planet 1    254   210    23  1
planet 2    192   290    20  1
planet 3     47   202    16  0
goal        354    67    12
)";

constexpr int ShortPlay = 400;  // play frames a landing has to clear these stages

TForgivingOptions ShortOptions() {
  TForgivingOptions options;
  options.solve.maxFrames = ShortPlay;
  options.chance.maxFrames = ShortPlay;
  return options;
}

// Each landing of the plan in turn: press i moved by offset[i] - 1 frames.
void ForEachLanding(const std::vector<TPlanPress>& plan, const std::function<void(const std::vector<TPlanPress>&)>& play) {
  std::uint64_t landings = 1;
  for (std::size_t i = 0; i < plan.size(); ++i) landings *= 3;
  for (std::uint64_t code = 0; code < landings; ++code) {
    std::vector<TPlanPress> landed = plan;
    std::uint64_t rest = code;
    for (TPlanPress& press : landed) press.frame += static_cast<int>(rest % 3) - 1, rest /= 3;
    play(landed);
  }
}

class ForgivenessInTheForm : public ::testing::Test {
 protected:
  fixtures::ScratchDir dir;

  void SetUp() override {
    fixtures::WriteStage("St2.txt", ParseStageText(CornerWait).record);
    fixtures::WriteBytes("Bk.bmp", fixtures::Bmp24(449, 449, [](int, int) { return TColor{0x101010}; }));
  }

  // Plays every landing through the game form from the title, a press on
  // frame -1 of play landing in the last frame of the countdown, and counts
  // those in which the first stage is cleared.
  std::uint64_t ClearingLandings(const std::vector<TPlanPress>& plan) {
    std::uint64_t clears = 0;
    ForEachLanding(plan, [&](const std::vector<TPlanPress>& landed) {
      TReplay replay;
      replay.dataDir = dir.Path();
      replay.presses = {{0, 200, 200, TMouseButton::mbLeft}};
      for (const TPlanPress& press : landed) replay.presses.push_back({CountdownFrames + press.frame, press.x, press.y, TMouseButton::mbLeft});
      replay.frames = CountdownFrames + ShortPlay;
      const TGameLog log = PlayAndLog(replay);
      EXPECT_TRUE(log.errorBoxes.empty());
      for (const TFrameEntry& frame : log.frames) {
        if (frame.stateAfter == gsComplete && frame.stageIndex == 0) {
          ++clears;
          break;
        }
      }
    });
    return clears;
  }
};

TEST_F(ForgivenessInTheForm, CountsTheLandingsThatClearTheStage) {
  const TStageModel model(GameAtStageStart(std::string("St2.txt")));
  const TForgivingResult result = FindForgivingPlan(model, ShortOptions());
  ASSERT_EQ(result.verdict, TVerdict::Solved);
  ASSERT_EQ(result.fewest.presses.size(), 2u);
  ASSERT_EQ(result.fewest.presses[0].frame, 0);

  // The fewest presses lose every landing of the first press on frame -1.
  EXPECT_TRUE(result.fewestChance.exact);
  EXPECT_EQ(result.fewestChance.wins, 6u);
  EXPECT_EQ(result.fewestChance.trials, 9u);
  EXPECT_EQ(ClearingLandings(result.fewest.presses), result.fewestChance.wins);

  // The most forgiving plan waits for the ball to settle and clears with
  // every landing.
  EXPECT_EQ(result.chance.wins, result.chance.trials);
  EXPECT_EQ(ClearingLandings(result.presses), result.chance.wins);
}

// The game's own record (StepBall and FlipPlanetsUnderPointer) for every
// landing, against the exact count, on plans that are not all forgiving.
TEST(Forgiveness, ExactCountIsEveryLandingPlayedInTheGame) {
  const TGameRecord start = StartOf(TwelvePlanetsStage);
  const TStageModel model(start);
  const TForgivingResult result = FindForgivingPlan(model, ShortOptions());
  ASSERT_EQ(result.verdict, TVerdict::Solved);
  std::vector<TPlanPress> tight = result.fewest.presses;
  tight.back().frame = tight.back().windowLast;  // on the edge of its window: some landings miss
  for (const auto& [name, plan] : {std::pair<std::string, std::vector<TPlanPress>>{"fewest", result.fewest.presses},
                                   {"forgiving", result.presses}, {"on an edge", tight}}) {
    std::uint64_t clears = 0, landings = 0;
    ForEachLanding(plan, [&](const std::vector<TPlanPress>& landed) {
      TGameRecord game = CopyOfBodies(start);
      int x = 0, y = 0;
      clears += PlayPlanInGame(game, landed, ShortPlay, x, y) >= 0;
      ++landings;
    });
    const TChance chance = ChanceOf(model, plan, ShortOptions().chance);
    EXPECT_TRUE(chance.exact) << name;
    EXPECT_EQ(chance.wins, clears) << name;
    EXPECT_EQ(chance.trials, landings) << name;
  }
  const TChance edge = ChanceOf(model, tight, ShortOptions().chance);
  EXPECT_LT(edge.wins, edge.trials) << "a press on the edge of its window loses some landings";
}

TEST(Forgiveness, SampledChanceAgreesWithTheExactOneWithinItsErrorBar) {
  const TStageModel model(StartOf(TwelvePlanetsStage));
  const TSolveResult fewest = Solve(model, ShortOptions().solve);
  ASSERT_EQ(fewest.verdict, TVerdict::Solved);
  std::vector<TPlanPress> plan = fewest.presses;
  plan.back().frame = plan.back().windowLast;
  TChanceOptions options = ShortOptions().chance;
  const TChance exact = ChanceOf(model, plan, options);
  ASSERT_TRUE(exact.exact);
  ASSERT_GT(exact.wins, 0u);
  ASSERT_LT(exact.wins, exact.trials);
  options.sample = true, options.samples = 20000, options.seed = 7;
  const TChance sampled = ChanceOf(model, plan, options);
  EXPECT_FALSE(sampled.exact);
  EXPECT_EQ(sampled.trials, 20000u);
  EXPECT_GT(sampled.ErrorBar(), 0);
  EXPECT_LE(std::abs(sampled.Value() - exact.Value()), 4 * sampled.ErrorBar());
  EXPECT_EQ(ChanceOf(model, plan, options).wins, sampled.wins) << "the same seed draws the same landings";
}

// Presses closer than three frames apart have landing windows that overlap,
// which the press-by-press count does not cover: they are sampled.
TEST(Forgiveness, SamplesPressesTooCloseToCountExactly) {
  TForgivingOptions options = ShortOptions();
  options.solve.gap = 1;
  const TStageModel model(StartOf(TwelvePlanetsStage));
  const TSolveResult fewest = Solve(model, options.solve);
  ASSERT_EQ(fewest.verdict, TVerdict::Solved);
  std::vector<TPlanPress> plan = fewest.presses;
  ASSERT_GE(plan.size(), 2u);
  plan[1].frame = plan[0].frame + 2;
  EXPECT_FALSE(ChanceOf(model, plan, options.chance).exact);
  plan[1].frame = plan[0].frame + 3;
  EXPECT_TRUE(ChanceOf(model, plan, options.chance).exact);
}

TEST(Forgiveness, ComparesExactChancesAsFractions) {
  struct TCase {
    TChance a, b;
    int expected;
  };
  const TCase cases[] = {
      {{true, 2, 3}, {true, 6, 9}, 0},        {{true, 26, 27}, {true, 8, 9}, 1},  {{true, 0, 1}, {true, 0, 729}, 0},
      {{true, 728, 729}, {true, 1, 1}, -1},   {{false, 50, 100}, {true, 1, 3}, 1}, {{true, 3, 3}, {false, 999, 1000}, 1},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(CompareChances(c.a, c.b), c.expected) << c.a.wins << "/" << c.a.trials << " against " << c.b.wins << "/" << c.b.trials;
    EXPECT_EQ(CompareChances(c.b, c.a), -c.expected);
  }
}

TEST(ForgivingSearch, EndsNoWorseThanTheFewestPressesAndKeepsThePace) {
  for (const char* text : {TwelvePlanetsStage, CornerWait}) {
    const TGameRecord start = StartOf(text);
    const TStageModel model(start);
    const TForgivingOptions options = ShortOptions();
    const TForgivingResult result = FindForgivingPlan(model, options);
    ASSERT_EQ(result.verdict, TVerdict::Solved);
    EXPECT_GE(CompareChances(result.chance, result.fewestChance), 0);
    EXPECT_EQ(CompareChances(result.chance, ChanceOf(model, result.presses, options.chance)), 0);
    for (std::size_t i = 1; i < result.presses.size(); ++i) {
      EXPECT_GE(result.presses[i].frame - result.presses[i - 1].frame, options.solve.gap);
    }
    TGameRecord game = CopyOfBodies(start);
    int x = 0, y = 0;
    EXPECT_EQ(PlayPlanInGame(game, result.presses, ShortPlay, x, y), result.framesToGoal);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(result.endX, result.endY));

    const TForgivingResult again = FindForgivingPlan(model, options);
    ASSERT_EQ(again.presses.size(), result.presses.size());
    for (std::size_t i = 0; i < again.presses.size(); ++i) EXPECT_EQ(again.presses[i].frame, result.presses[i].frame);
  }
}

// A plan to start from is taken by the planets it flips, wherever their
// press points lie, and one that does not clear the stage is passed over.
TEST(ForgivingSearch, StartsFromTheGivenPlans) {
  const TStageModel model(StartOf(CornerWait));
  TForgivingOptions options = ShortOptions();
  const TForgivingResult first = FindForgivingPlan(model, options);
  ASSERT_EQ(first.verdict, TVerdict::Solved);
  std::vector<TPlanPress> byPlanets = first.presses;
  for (TPlanPress& press : byPlanets) press.x = press.y = 0;
  options.fromFewest = false;
  options.startPlans = {byPlanets};
  options.maxRounds = 0;
  const TForgivingResult taken = FindForgivingPlan(model, options);
  ASSERT_EQ(taken.presses.size(), first.presses.size());
  for (std::size_t i = 0; i < taken.presses.size(); ++i) {
    EXPECT_EQ(taken.presses[i].frame, first.presses[i].frame);
    EXPECT_EQ(std::make_pair(taken.presses[i].x, taken.presses[i].y), std::make_pair(first.presses[i].x, first.presses[i].y));
  }
  options.startPlans = {{}};  // no press: the ball never leaves its corner
  EXPECT_THROW(FindForgivingPlan(model, options), std::runtime_error);
  TPlanPress nowhere;
  nowhere.mask = 1u << 7;  // the stage has no planet 7
  options.startPlans = {{nowhere}};
  EXPECT_THROW(FindForgivingPlan(model, options), std::runtime_error);
}

TEST(ForgivingSearch, ReportsAStageItCannotClear) {
  const TStageModel model(StartOf("planet 0 200 200 20 1\ngoal 380 20 10\n"));
  TForgivingOptions options = ShortOptions();
  const TForgivingResult result = FindForgivingPlan(model, options);
  EXPECT_EQ(result.verdict, TVerdict::Unwinnable);
  EXPECT_TRUE(result.presses.empty());
  // A plan given to start from that does not clear it changes nothing.
  TPlanPress press;
  press.frame = 10, press.mask = 1;
  options.startPlans = {{press}};
  EXPECT_EQ(FindForgivingPlan(model, options).verdict, TVerdict::Unwinnable);
}

TEST(ForgivingSearch, RefusesOptionsOutOfRange) {
  const TStageModel model(StartOf(CornerWait));
  const std::function<void(TForgivingOptions&)> bad[] = {
      [](TForgivingOptions& o) { o.shiftReach = 0; },      [](TForgivingOptions& o) { o.maxRounds = -1; },
      [](TForgivingOptions& o) { o.chance.samples = 0; },  [](TForgivingOptions& o) { o.chance.exactLimit = 0; },
      [](TForgivingOptions& o) { o.fromFewest = false; },  [](TForgivingOptions& o) { o.solve.gap = 0; },
  };
  for (const auto& set : bad) {
    TForgivingOptions options = ShortOptions();
    set(options);
    EXPECT_THROW(FindForgivingPlan(model, options), std::invalid_argument);
  }
}

// The plan a shipped replay plays on its stage: each press's play frame and
// the planets a press at its point flips.
std::vector<TPlanPress> ShippedPlan(int stageIndex, const TGameRecord& start) {
  char name[32];
  std::snprintf(name, sizeof name, "stage%02d.replay", stageIndex + 1);
  const TGameLog log = PlayAndLog(LoadReplay(fs::path(KELVARO_SOURCE_DIR) / "tests/replays/stages" / name));
  const TStagePlay play = LastPlayOfStage(log, stageIndex);
  EXPECT_TRUE(play.found) << name;
  EXPECT_EQ(play.endState, gsComplete) << name;
  const std::vector<std::uint32_t> flips = FlipMap(start);
  std::vector<TPlanPress> plan;
  for (const TPressEntry& entry : play.presses) {
    TPlanPress press;
    press.frame = entry.frame - play.firstFrame, press.x = entry.x, press.y = entry.y;
    press.mask = flips[static_cast<std::size_t>(entry.y) * FieldWidth + entry.x];
    plan.push_back(press);
  }
  return plan;
}

// The chance and narrowest window of each stage in docs/stages/stages.md,
// by the columns named so.
std::vector<std::pair<std::string, std::string>> DocumentedFigures() {
  std::ifstream in(fs::path(KELVARO_SOURCE_DIR) / "docs/stages/stages.md");
  std::vector<std::pair<std::string, std::string>> figures;
  int chanceColumn = -1, windowColumn = -1;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| ", 0) != 0) continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell.substr(1, cell.size() - 2));
    const auto at = [&](const std::string& name) { return static_cast<int>(std::find(cells.begin(), cells.end(), name) - cells.begin()); };
    if (chanceColumn < 0) {
      chanceColumn = at("chance"), windowColumn = at("narrowest window");
    } else if (chanceColumn < static_cast<int>(cells.size()) && windowColumn < static_cast<int>(cells.size()) && cells[0] != "---") {
      figures.emplace_back(cells[chanceColumn], cells[windowColumn]);
    }
  }
  return figures;
}

struct TStageFigures {
  double chance = 0;
  bool exact = false;
  int narrowest = 0;
};

// Every shipped stage's chance and narrowest window with the plan its replay
// plays, worked out once for the tests below.
const std::vector<TStageFigures>& ShippedFigures() {
  static const std::vector<TStageFigures> figures = [] {
    std::vector<TStageFigures> all;
    for (int i = 0; i <= LastStageIndex; ++i) {
      const TGameRecord start = GameAtStageStart((fs::path(KELVARO_SOURCE_DIR) / "data" / StageFileNames[i]).string());
      const TStageModel model(start);
      std::vector<TPlanPress> plan = ShippedPlan(i, start);
      const TChance chance = ChanceOf(model, plan, TChanceOptions{});
      const TSolveOptions solve;
      MeasureWindows(start, plan, solve.maxFrames, solve.windowReach, solve.gap);
      all.push_back({chance.Value(), chance.exact, NarrowestWindow(plan)});
    }
    return all;
  }();
  return figures;
}

TEST(ShippedStages, TableShowsWhatTheReplaysPlay) {
  const auto documented = DocumentedFigures();
  ASSERT_EQ(documented.size(), static_cast<std::size_t>(LastStageIndex + 1)) << "the stage table has one row per stage";
  for (int i = 0; i <= LastStageIndex; ++i) {
    const TStageFigures& figures = ShippedFigures()[i];
    EXPECT_TRUE(figures.exact) << StageFileNames[i];
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.2f %%", 100 * figures.chance);
    EXPECT_EQ(documented[i].first, shown) << "stage " << i + 1;
    EXPECT_EQ(documented[i].second, std::to_string(figures.narrowest)) << "stage " << i + 1;
  }
}

// The stages get harder one after another: the first at least 99 % and the
// last at least 25 % with its most forgiving plan, no stage easier than the
// one before it, and no drop between neighbours above twice the average drop
// with 4 points to spare, so no stage stands out as a wall. Every press has
// a window of at least 3 frames.
TEST(ShippedStages, PlansMakeAFairCurve) {
  const std::vector<TStageFigures>& figures = ShippedFigures();
  for (int i = 0; i <= LastStageIndex; ++i) {
    EXPECT_GE(figures[i].narrowest, 3) << StageFileNames[i] << ": a press needs a window of at least 3 frames";
  }
  EXPECT_GE(figures.front().chance, 0.99);
  EXPECT_GE(figures.back().chance, 0.25);
  const double averageDrop = (figures.front().chance - figures.back().chance) / LastStageIndex;
  for (int i = 1; i <= LastStageIndex; ++i) {
    EXPECT_LE(figures[i].chance, figures[i - 1].chance) << "stage " << i + 1 << " is easier than stage " << i;
    EXPECT_LE(figures[i - 1].chance - figures[i].chance, 2 * averageDrop + 0.04) << "the step from stage " << i << " to " << i + 1;
  }
}

}  // namespace
