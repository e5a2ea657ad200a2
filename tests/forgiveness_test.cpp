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

TChanceOptions HandOf(int jitter) {
  TChanceOptions options = ShortOptions().chance;
  options.jitter = jitter;
  return options;
}

// Each landing of the plan in turn, each press up to `jitter` frames off,
// the presses put in the order they land.
void ForEachLanding(const std::vector<TPlanPress>& plan, int jitter,
                    const std::function<void(const std::vector<TPlanPress>&)>& play) {
  const std::uint64_t each = static_cast<std::uint64_t>(2 * jitter + 1);
  std::uint64_t landings = 1;
  for (std::size_t i = 0; i < plan.size(); ++i) landings *= each;
  for (std::uint64_t code = 0; code < landings; ++code) {
    std::vector<TPlanPress> landed = plan;
    std::uint64_t rest = code;
    for (TPlanPress& press : landed) press.frame += static_cast<int>(rest % each) - jitter, rest /= each;
    std::stable_sort(landed.begin(), landed.end(),
                     [](const TPlanPress& a, const TPlanPress& b) { return a.frame < b.frame; });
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
  // frame -1 or -2 of play landing in the countdown, and counts those in
  // which the first stage is cleared.
  std::uint64_t ClearingLandings(const std::vector<TPlanPress>& plan, int jitter) {
    std::uint64_t clears = 0;
    ForEachLanding(plan, jitter, [&](const std::vector<TPlanPress>& landed) {
      TReplay replay;
      replay.dataDir = dir.Path();
      replay.presses = {{0, 200, 200, TMouseButton::mbLeft}};
      for (const TPlanPress& press : landed)
        replay.presses.push_back({CountdownFrames + press.frame, press.x, press.y, TMouseButton::mbLeft});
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
  const TChance& fewest = result.fewestChances[0];
  EXPECT_TRUE(fewest.exact);
  EXPECT_EQ(fewest.wins, 6u);
  EXPECT_EQ(fewest.trials, 9u);
  EXPECT_EQ(ClearingLandings(result.fewest.presses, 1), fewest.wins);

  // The most forgiving plan waits for the ball to settle and clears with
  // every landing.
  EXPECT_EQ(result.chances[0].wins, result.chances[0].trials);
  EXPECT_EQ(ClearingLandings(result.presses, 1), result.chances[0].wins);
}

// A novice hand: the first press's landings on frames -2 and -1 both fall in
// the countdown.
TEST_F(ForgivenessInTheForm, CountsANoviceHandsLandingsThatClearTheStage) {
  const TStageModel model(GameAtStageStart(std::string("St2.txt")));
  const TForgivingResult result = FindForgivingPlan(model, ShortOptions());
  ASSERT_EQ(result.verdict, TVerdict::Solved);
  for (const auto& plan : {result.fewest.presses, result.presses}) {
    const TChance chance = ChanceOf(model, plan, HandOf(2));
    EXPECT_TRUE(chance.exact);
    EXPECT_EQ(chance.trials, 25u);
    EXPECT_EQ(ClearingLandings(plan, 2), chance.wins) << "first press on play frame " << plan[0].frame;
  }
  EXPECT_EQ(ChanceOf(model, result.fewest.presses, HandOf(2)).wins, 15u) << "landings on frames -2 and -1 are lost";
}

// The game's own record (StepBall and FlipPlanetsUnderPointer) for every
// landing, against the exact count, on plans that are not all forgiving,
// with hands whose landings of neighbouring presses meet and change places.
TEST(Forgiveness, ExactCountIsEveryLandingPlayedInTheGame) {
  const TGameRecord start = StartOf(TwelvePlanetsStage);
  const TStageModel model(start);
  const TForgivingResult result = FindForgivingPlan(model, ShortOptions());
  ASSERT_EQ(result.verdict, TVerdict::Solved);
  ASSERT_LE(result.presses[1].frame - result.presses[0].frame, 4) << "the first two presses' landings meet from ±2 on";
  std::vector<TPlanPress> tight = result.fewest.presses;
  tight.back().frame = tight.back().windowLast;  // on the edge of its window: some landings miss
  for (int jitter = 1; jitter <= 3; ++jitter) {
    for (const auto& [name, plan] : {std::pair<std::string, std::vector<TPlanPress>>{"fewest", result.fewest.presses},
                                     {"forgiving", result.presses},
                                     {"on an edge", tight}}) {
      std::uint64_t clears = 0, landings = 0;
      ForEachLanding(plan, jitter, [&](const std::vector<TPlanPress>& landed) {
        TGameRecord game = CopyOfBodies(start);
        int x = 0, y = 0;
        clears += PlayPlanInGame(game, landed, ShortPlay, x, y) >= 0;
        ++landings;
      });
      const TChance chance = ChanceOf(model, plan, HandOf(jitter));
      EXPECT_TRUE(chance.exact) << name << " at ±" << jitter;
      EXPECT_EQ(chance.wins, clears) << name << " at ±" << jitter;
      EXPECT_EQ(chance.trials, landings) << name << " at ±" << jitter;
    }
    const TChance edge = ChanceOf(model, tight, HandOf(jitter));
    EXPECT_LT(edge.wins, edge.trials) << "a press on the edge of its window loses some landings at ±" << jitter;
  }
}

TEST(Forgiveness, SampledChanceAgreesWithTheExactOneWithinItsErrorBar) {
  const TStageModel model(StartOf(TwelvePlanetsStage));
  const TSolveResult fewest = Solve(model, ShortOptions().solve);
  ASSERT_EQ(fewest.verdict, TVerdict::Solved);
  std::vector<TPlanPress> plan = fewest.presses;
  plan.back().frame = plan.back().windowLast;
  for (int jitter : {1, 2}) {
    TChanceOptions options = HandOf(jitter);
    const TChance exact = ChanceOf(model, plan, options);
    ASSERT_TRUE(exact.exact);
    ASSERT_GT(exact.wins, 0u);
    ASSERT_LT(exact.wins, exact.trials);
    options.sample = true, options.samples = 20000, options.seed = 7;
    const TChance sampled = ChanceOf(model, plan, options);
    EXPECT_FALSE(sampled.exact);
    EXPECT_EQ(sampled.trials, 20000u);
    EXPECT_GT(sampled.ErrorBar(), 0);
    EXPECT_LE(std::abs(sampled.Value() - exact.Value()), 4 * sampled.ErrorBar()) << "at ±" << jitter;
    EXPECT_EQ(ChanceOf(model, plan, options).wins, sampled.wins) << "the same seed draws the same landings";
  }
}

// The count is exact until its ball paths pass the limit or its landings no
// longer fit in 64 bits (5^27 do, 5^28 do not); then it samples.
TEST(Forgiveness, SamplesWhereTheExactCountIsTooDear) {
  const TStageModel model(StartOf(TwelvePlanetsStage));
  const TSolveResult fewest = Solve(model, ShortOptions().solve);
  ASSERT_EQ(fewest.verdict, TVerdict::Solved);
  TChanceOptions options = HandOf(2);
  EXPECT_TRUE(ChanceOf(model, fewest.presses, options).exact);
  options.exactLimit = 1;
  EXPECT_FALSE(ChanceOf(model, fewest.presses, options).exact) << "the landings split the ball's path";

  std::vector<TPlanPress> late(27);  // long after the stage is lost
  for (std::size_t i = 0; i < late.size(); ++i)
    late[i].frame = ShortPlay + 10 + 5 * static_cast<int>(i), late[i].mask = 1;
  const TChance counted = ChanceOf(model, late, HandOf(2));
  EXPECT_TRUE(counted.exact);
  EXPECT_EQ(counted.trials, 7'450'580'596'923'828'125u);
  late.push_back(late.back());
  late.back().frame += 5;
  TChanceOptions few = HandOf(2);
  few.samples = 200;
  EXPECT_FALSE(ChanceOf(model, late, few).exact);
}

TEST(Forgiveness, ComparesExactChancesAsFractions) {
  struct TCase {
    TChance a, b;
    int expected;
  };
  const TCase cases[] = {
      {{true, 2, 3}, {true, 6, 9}, 0},
      {{true, 26, 27}, {true, 8, 9}, 1},
      {{true, 0, 1}, {true, 0, 729}, 0},
      {{true, 728, 729}, {true, 1, 1}, -1},
      {{false, 50, 100}, {true, 1, 3}, 1},
      {{true, 3, 3}, {false, 999, 1000}, 1},
      {{true, 3, 5}, {true, 5, 9}, 1},
      {{true, 125, 125}, {true, 3, 3}, 0},
      {{true, 10, 25}, {true, 6, 15}, 0},
      // 5^27 and 3^40 landings: the cross products need more than 64 bits.
      {{true, 7'450'580'596'923'828'124u, 7'450'580'596'923'828'125u},
       {true, 12'157'665'459'056'928'800u, 12'157'665'459'056'928'801u},
       -1},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(CompareChances(c.a, c.b), c.expected)
        << c.a.wins << "/" << c.a.trials << " against " << c.b.wins << "/" << c.b.trials;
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
    EXPECT_GE(CompareChances(result.chances[0], result.fewestChances[0]), 0);
    EXPECT_EQ(CompareChances(result.chances[0], ChanceOf(model, result.presses, options.chance)), 0);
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

// Ranked by a novice hand and then a practised one, the plan found is no
// worse than the fewest-press plan by the first and, on a tie, by the second,
// and each figure is that hand's chance of the plan.
TEST(ForgivingSearch, RanksByEachHandInTurn) {
  for (const char* text : {TwelvePlanetsStage, CornerWait}) {
    const TStageModel model(StartOf(text));
    TForgivingOptions options = ShortOptions();
    options.jitters = {2, 1};
    const TForgivingResult result = FindForgivingPlan(model, options);
    ASSERT_EQ(result.verdict, TVerdict::Solved);
    ASSERT_EQ(result.chances.size(), 2u);
    ASSERT_EQ(result.fewestChances.size(), 2u);
    for (std::size_t hand = 0; hand < 2; ++hand) {
      EXPECT_EQ(CompareChances(result.chances[hand], ChanceOf(model, result.presses, HandOf(options.jitters[hand]))),
                0);
      EXPECT_EQ(CompareChances(result.fewestChances[hand],
                               ChanceOf(model, result.fewest.presses, HandOf(options.jitters[hand]))),
                0);
    }
    const int novice = CompareChances(result.chances[0], result.fewestChances[0]);
    EXPECT_TRUE(novice > 0 || (novice == 0 && CompareChances(result.chances[1], result.fewestChances[1]) >= 0));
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
    EXPECT_EQ(std::make_pair(taken.presses[i].x, taken.presses[i].y),
              std::make_pair(first.presses[i].x, first.presses[i].y));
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
      [](TForgivingOptions& o) { o.shiftReach = 0; },
      [](TForgivingOptions& o) { o.maxRounds = -1; },
      [](TForgivingOptions& o) { o.chance.samples = 0; },
      [](TForgivingOptions& o) { o.chance.exactLimit = 0; },
      [](TForgivingOptions& o) { o.fromFewest = false; },
      [](TForgivingOptions& o) { o.solve.gap = 0; },
      [](TForgivingOptions& o) { o.jitters = {}; },
      [](TForgivingOptions& o) {
        o.jitters = {2, 0};
      },
      [](TForgivingOptions& o) { o.jitters = {MaxJitter + 1}; },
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

// The hands the shipped stages are judged for: a practised hand, whose
// presses land up to a frame off, and a novice's, up to two.
constexpr int Hands[] = {1, 2};

// Each stage's row of docs/stages/stages.md: the chance at each hand and the
// narrowest window, by the columns named so.
struct TDocumentedRow {
  std::string chances[2], narrowest;
};

std::vector<TDocumentedRow> DocumentedFigures() {
  std::ifstream in(fs::path(KELVARO_SOURCE_DIR) / "docs/stages/stages.md");
  std::vector<TDocumentedRow> rows;
  std::vector<int> columns;  // the chance at each hand, then the window
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| ", 0) != 0) continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell.substr(1, cell.size() - 2));
    const auto at = [&](const std::string& name) {
      return static_cast<int>(std::find(cells.begin(), cells.end(), name) - cells.begin());
    };
    if (columns.empty()) {
      for (int jitter : Hands) columns.push_back(at("chance at " + HandText(jitter)));
      columns.push_back(at("narrowest window"));
    } else if (cells[0] != "---" &&
               *std::max_element(columns.begin(), columns.end()) < static_cast<int>(cells.size())) {
      rows.push_back({{cells[columns[0]], cells[columns[1]]}, cells[columns[2]]});
    }
  }
  return rows;
}

struct TStageFigures {
  double chances[2] = {0, 0};  // at each of Hands
  bool exact = false;
  int narrowest = 0;
};

// Every shipped stage's chances and narrowest window with the plan its
// replay plays, worked out once for the tests below.
const std::vector<TStageFigures>& ShippedFigures() {
  static const std::vector<TStageFigures> figures = [] {
    std::vector<TStageFigures> all;
    for (int i = 0; i <= LastStageIndex; ++i) {
      const TGameRecord start = GameAtStageStart((fs::path(KELVARO_SOURCE_DIR) / "data" / StageFileNames[i]).string());
      const TStageModel model(start);
      std::vector<TPlanPress> plan = ShippedPlan(i, start);
      TStageFigures stage;
      stage.exact = true;
      for (std::size_t hand = 0; hand < std::size(Hands); ++hand) {
        TChanceOptions options;
        options.jitter = Hands[hand];
        const TChance chance = ChanceOf(model, plan, options);
        stage.chances[hand] = chance.Value();
        stage.exact = stage.exact && chance.exact;
      }
      const TSolveOptions solve;
      MeasureWindows(start, plan, solve.maxFrames, solve.windowReach, solve.gap);
      stage.narrowest = NarrowestWindow(plan);
      all.push_back(stage);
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
    for (std::size_t hand = 0; hand < std::size(Hands); ++hand) {
      char shown[32];
      std::snprintf(shown, sizeof shown, "%.2f %%", 100 * figures.chances[hand]);
      EXPECT_EQ(documented[i].chances[hand], shown) << "stage " << i + 1 << " at " << HandText(Hands[hand]);
    }
    EXPECT_EQ(documented[i].narrowest, std::to_string(figures.narrowest)) << "stage " << i + 1;
  }
}

// How the chances of the stages must fall for one hand.
struct TFairCurve {
  double first, second, last;  // at least, for stages 1, 2 and the last
  double easier;               // how much easier than the one before a stage may be
};

// The stages get harder one after another with either hand: the first
// nearly sure, the last still a fair chance, no stage easier than the one
// before it (by more than a little for a novice's hand), and no drop
// between neighbours above twice the average drop with 4 points to spare,
// so no stage stands out as a wall.
void ExpectFairCurve(std::size_t hand, const TFairCurve& rule) {
  const std::vector<TStageFigures>& figures = ShippedFigures();
  const auto chance = [&](int i) { return figures[i].chances[hand]; };
  const std::string with = " at " + HandText(Hands[hand]);
  EXPECT_GE(chance(0), rule.first) << "stage 1" << with;
  EXPECT_GE(chance(1), rule.second) << "stage 2" << with;
  EXPECT_GE(chance(LastStageIndex), rule.last) << "the last stage" << with;
  const double averageDrop = (chance(0) - chance(LastStageIndex)) / LastStageIndex;
  for (int i = 1; i <= LastStageIndex; ++i) {
    EXPECT_LE(chance(i) - chance(i - 1), rule.easier + 1e-9)
        << "stage " << i + 1 << " is easier than stage " << i << with;
    EXPECT_LE(chance(i - 1) - chance(i), 2 * averageDrop + 0.04)
        << "the step from stage " << i << " to " << i + 1 << with;
  }
}

// A practised hand: stage 1 at least 99 %, stage 11 at least 25 %, never
// easier. Every press has a window of at least 3 frames.
TEST(ShippedStages, PlansMakeAFairCurve) {
  for (int i = 0; i <= LastStageIndex; ++i) {
    EXPECT_GE(ShippedFigures()[i].narrowest, 3) << StageFileNames[i] << ": a press needs a window of at least 3 frames";
  }
  ExpectFairCurve(0, {0.99, 0, 0.25, 0});
}

// A novice hand: stage 1 at least 99 %, stage 2 at least 90 % and stage 11
// at least 15 %, and no stage more than 5 points easier than the one before.
TEST(ShippedStages, PlansMakeAFairCurveForANoviceHand) { ExpectFairCurve(1, {0.99, 0.90, 0.15, 0.05}); }

}  // namespace
