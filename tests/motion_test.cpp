// Distance, the contact tests and the pull step.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fixtures.h"
#include "motion/motion.h"
#include "stage/stage_file.h"

namespace {

using fixtures::Planet;

// Checks the rules that move the ball and decide how a step ends. Distance gives a whole-pixel
// length, and the contact, goal and pointer tests compare that rounded length strictly with a
// radius or a sum of radii. StepBall builds on both: it adds a rounded pull per planet to the
// ball's position, then judges crash and goal at the new place and sets State. Most tests build a
// fresh record with Field, set the ball with PlaceBall, and compare exact pixels, so a change in
// rounding or in the order of these stages shows up here.
struct DistanceCase {
  std::int64_t dx, dy, expected;
};

TEST(Distance, RoundsTheRootToTheNearestPixel) {
  const DistanceCase cases[] = {
      {0, 0, 0},         {1, 1, 1},    {2, 1, 2},
      {3, 3, 4},         {3, 4, 5},    {20, 14, 24},
      {24, 5, 25},       {20, 15, 25}, {32767, 32767, 46340},
      {46340, 0, 46340},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "dx " << c.dx << " dy " << c.dy);
    EXPECT_EQ(Distance(0, 0, c.dx, c.dy), c.expected);
    EXPECT_EQ(Distance(c.dx, c.dy, 0, 0), c.expected);                  // order of the points
    EXPECT_EQ(Distance(100, 100, 100 - c.dx, 100 - c.dy), c.expected);  // negated differences
  }
}

// The integer form of the rule: the k with k(k-1) < n <= k(k+1).
TEST(Distance, MatchesTheIntegerRuleAcrossSmallSquares) {
  for (std::int64_t dx = 0; dx <= 60; ++dx) {
    for (std::int64_t dy = 0; dy <= 60; ++dy) {
      const std::int64_t n = dx * dx + dy * dy;
      const std::int64_t k = Distance(0, 0, dx, dy);
      // Zero needs its own branch: with k = 0 the rule would ask for 0 < 0, which is false.
      if (n == 0) {
        EXPECT_EQ(k, 0);
      } else {
        // Pure integer arithmetic, so the check has no rounding of its own. For (20, 14), n = 596
        // lies in 552 < n <= 600 and k is 24; for (24, 5), n = 601 is past 600 and k is 25.
        EXPECT_TRUE(k * (k - 1) < n && n <= k * (k + 1)) << dx << "," << dy << " -> " << k;
      }
    }
  }
}

TEST(Distance, FarPointsDoNotOverflow) {
  EXPECT_EQ(Distance(INT32_MIN, 0, INT32_MAX, 0), 4294967295LL);
  // Each difference is 2^32 - 1. One square still fits an unsigned 64-bit integer, but the sum of
  // two does not, so the sum cannot be formed in 64-bit integers.
  EXPECT_EQ(Distance(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), 6074000999LL);
}

TEST(RoundHalfEven, SendsHalvesToTheEvenNeighbour) {
  // Rounding halves away from zero would give 1, 3 and -3 for 0.5, 2.5 and -2.5. The values beside
  // 2.5 show that only exact ties go to the even side.
  const std::pair<double, std::int64_t> cases[] = {{0.5, 0},  {1.5, 2},    {2.5, 2},    {-1.5, -2},
                                                   {-0.5, 0}, {2.4999, 2}, {2.5001, 3}, {-2.5, -2}};
  for (auto [value, expected] : cases) EXPECT_EQ(RoundHalfEven(value), expected) << value;
}

}  // namespace

namespace {

// A record with the reset radii: ball 5, goal 10 at (50, 50).
TGameRecord Field(std::initializer_list<TBody> planets) {
  TGameRecord game;
  game.Ball.Radius = BallStartRadius;
  game.Goal = TBody{GoalStartX, GoalStartY, 0, 0, GoalStartRadius, 0, 0};
  // PlanetHigh is the last used index, not a count, so an empty list gives -1. The cast comes
  // before the subtraction to keep it signed.
  game.PlanetHigh = static_cast<std::int32_t>(planets.size()) - 1;
  int i = 0;
  for (const TBody& planet : planets) game.Planets[i++] = planet;
  return game;
}

void PlaceBall(TGameRecord& game, int x, int y) { game.Ball.X = x, game.Ball.Y = y; }

TEST(HitTest, ContactThresholdsAgainstAPlanet) {
  struct Case {
    int dx, dy;
    int expected;
  } cases[] = {{24, 4, 0}, {24, 5, -1}, {20, 15, -1}, {0, 24, 0}, {25, 0, -1}};
  // Contact means rounded distance < 5 + 20. At (24, 4) the root 24.33 rounds to 24 and touches;
  // at (24, 5) 24.52 rounds to 25 and does not.
  for (const auto& c : cases) {
    TGameRecord game = Field({Planet(200, 200)});
    PlaceBall(game, 200 + c.dx, 200 + c.dy);
    EXPECT_EQ(HitTest(game, 400, 400), c.expected) << c.dx << "," << c.dy;
  }
}

TEST(HitTest, KeepsTheHighestIndexAndSaysOutsideAbovePlanets) {
  TGameRecord game = Field({Planet(0, 300), Planet(200, 200), Planet(0, 0), Planet(210, 200)});
  // The ball is 5 pixels from both planet 1 and planet 3, so the answer 3 shows that a later index
  // replaces an earlier one.
  PlaceBall(game, 205, 200);
  EXPECT_EQ(HitTest(game, 400, 400), 3);
  // Both planets now sit exactly under the ball, yet x = 420 is beyond 400 + 5, and the outside
  // code 99 wins over their indices.
  game.Planets[1].X = 420, game.Planets[3].X = 420;
  PlaceBall(game, 420, 200);
  EXPECT_EQ(HitTest(game, 400, 400), 99);
}

TEST(HitTest, FieldEdgesIncludeOneRadiusBeyond) {
  struct Case {
    int x, y, expected;
  } cases[] = {{405, 200, -1}, {406, 200, 99}, {-5, 200, -1}, {-6, 200, 99},
               {200, 405, -1}, {200, 406, 99}, {200, -5, -1}, {200, -6, 99}};
  for (const auto& c : cases) {
    TGameRecord game = Field({});
    PlaceBall(game, c.x, c.y);
    EXPECT_EQ(HitTest(game, 400, 400), c.expected) << c.x << "," << c.y;
  }
  TGameRecord game = Field({});
  PlaceBall(game, 406, 200);
  EXPECT_EQ(HitTest(game, 401, 400), -1) << "the field size is read at each call";
}

TEST(HitTest, ZeroAndNegativeRadii) {
  TGameRecord game = Field({Planet(200, 200, 0, 1)});
  PlaceBall(game, 204, 200);
  EXPECT_EQ(HitTest(game, 400, 400), 0) << "a radius-0 planet still meets the ball's radius";
  PlaceBall(game, 205, 200);
  EXPECT_EQ(HitTest(game, 400, 400), -1);
  TGameRecord unset;  // never reset: everything at the origin with radius 0
  // All distances and radius sums are 0 here, and the strict comparison 0 < 0 reports no contact.
  EXPECT_EQ(HitTest(unset, 400, 400), -1);
  EXPECT_FALSE(GoalReached(unset));
}

TEST(GoalReached, ThresholdIsTheRadiusSum) {
  TGameRecord game = Field({});
  // The offset (14, 2) has length 14.14, rounded to 14, below the sum 5 + 10. Two pixels lower,
  // (14, 4) gives 14.56, rounded to 15, which is not below it.
  PlaceBall(game, 64, 52);
  EXPECT_TRUE(GoalReached(game));
  PlaceBall(game, 64, 54);
  EXPECT_FALSE(GoalReached(game));
}

TEST(PointerTest, IsStrictOnTheRoundedDistance) {
  const TBody planet = Planet(100, 100);
  struct Case {
    int x, y;
    bool under;
  } cases[] = {{119, 100, true}, {120, 100, false}, {114, 114, false}, {113, 113, true},
               {100, 100, true}, {81, 100, true},   {80, 100, false}};
  // The point (114, 114) is 19.8 away, inside a radius of 20 before rounding, but it rounds to 20
  // and so counts as outside.
  for (const auto& c : cases) EXPECT_EQ(PlanetUnderPointer(planet, c.x, c.y), c.under) << c.x << "," << c.y;
  EXPECT_FALSE(PlanetUnderPointer(Planet(100, 100, 0, 1), 100, 100));
  EXPECT_FALSE(PlanetUnderPointer(Planet(100, 100, -5, 1), 100, 100));
}

struct StepCase {
  const char* name;
  int ballX, ballY;
  std::vector<TBody> planets;
  int expectedX, expectedY;
};

// The expected moves fit 3 * difference / rounded distance on each axis, rounded half to even per
// planet before adding. In example A, (100, 66) has distance 120 and gives 2.5 and 1.65, so (2,
// 2); the planet in the ball's column adds nothing; the repeller gives (0, -3). The sum is (2,
// -1). Rounding after adding would turn the two 1.5 terms into 3 instead of 4.
TEST(StepBall, MovesByTheRoundedTermsOfEveryPlanet) {
  const StepCase cases[] = {
      {"example A: tie to even, same-X skip, repeller",
       200,
       200,
       {Planet(300, 266), Planet(200, 100), Planet(220, 318, 20, 0)},
       202,
       199},
      {"(100, 66) attracting gives (2, 2), not (3, 2)", 200, 200, {Planet(300, 266)}, 202, 202},
      {"two 1.5 terms add to 4", 200, 200, {Planet(300, 373), Planet(300, 27)}, 204, 200},
      {"(1, 1) attracting", 200, 200, {Planet(201, 201)}, 203, 203},
      {"(1, 1) repelling", 200, 200, {Planet(201, 201, 20, 0)}, 197, 197},
      {"every planet in the ball's column", 0, 0, {Planet(0, 100), Planet(0, 300, 20, 0)}, 0, 0},
      {"Attract 2 attracts", 200, 200, {Planet(201, 201, 20, 2)}, 203, 203},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TGameRecord game = Field({});
    game.PlanetHigh = static_cast<std::int32_t>(c.planets.size()) - 1;
    for (std::size_t i = 0; i < c.planets.size(); ++i) game.Planets[i] = c.planets[i];
    game.Goal.X = 1000;  // out of the way
    PlaceBall(game, c.ballX, c.ballY);
    StepBall(game, 400, 400);
    EXPECT_EQ(game.Ball.X, c.expectedX);
    EXPECT_EQ(game.Ball.Y, c.expectedY);
    // DX and DY must read 0 after a step, so no pull is left over for the next one.
    EXPECT_EQ(game.Ball.DX, 0);
    EXPECT_EQ(game.Ball.DY, 0);
  }
}

TEST(StepBall, SingleTermRounding) {
  struct Case {
    // Since the distance is rounded first, (1, 1) has length 1 and pulls a full 3 on both axes.
    // For (1, 2) the length is 2, giving 1.5 and 3, hence 2 and 3.
    int dx, dy, termX, termY;
  } cases[] = {{1, 1, 3, 3}, {1, 2, 2, 3}, {-1, 2, -2, 3}, {5, 3, 2, 2}, {100, 173, 2, 3}, {20, 118, 0, 3}};
  for (const auto& c : cases) {
    TGameRecord game = Field({Planet(200 + c.dx, 200 + c.dy)});
    game.Goal.X = 1000;
    PlaceBall(game, 200, 200);
    StepBall(game, 400, 400);
    EXPECT_EQ(game.Ball.X - 200, c.termX) << c.dx << "," << c.dy;
    EXPECT_EQ(game.Ball.Y - 200, c.termY) << c.dx << "," << c.dy;
  }
}

TEST(StepBall, ExampleBFirstThreeStepsOfAStage) {
  TGameRecord game = Field({Planet(100, 200)});
  game.Goal.X = 1000;
  const std::pair<int, int> expected[] = {{1, 3}, {2, 6}, {3, 9}};
  for (auto [x, y] : expected) {
    StepBall(game, 400, 400);
    EXPECT_EQ(game.Ball.X, x);
    EXPECT_EQ(game.Ball.Y, y);
    EXPECT_EQ(game.State, gsPlay);
  }
}

TEST(StepBall, CrashAndGoalInOneStepEndsComplete) {
  TGameRecord game = Field({Planet(70, 35)});
  // The pull of 3 brings the ball to (47, 36), 23 from the planet and 14 from the goal. Both
  // contacts hold at once, and gsComplete must be the state that remains.
  PlaceBall(game, 44, 36);
  StepBall(game, 400, 400);
  EXPECT_EQ(game.Ball.X, 47);
  EXPECT_EQ(game.Ball.Y, 36);
  EXPECT_EQ(HitTest(game, 400, 400), 0);
  EXPECT_EQ(game.State, gsComplete);
}

TEST(StepBall, ExampleDLeavesTheFieldOnTheSecondStep) {
  TGameRecord game = Field({Planet(600, 200)});
  // The first step lands on 405, the last x still inside the field; the second reaches 408.
  PlaceBall(game, 402, 200);
  StepBall(game, 400, 400);
  EXPECT_EQ(game.Ball.X, 405);
  EXPECT_EQ(game.State, gsPlay);
  StepBall(game, 400, 400);
  EXPECT_EQ(game.Ball.X, 408);
  EXPECT_EQ(game.State, gsBomb);
}

TEST(StepBall, MissingStageCrashesOnTheFirstStepWithoutMoving) {
  TGameRecord game;
  ResetStage(game);  // StageFiles are empty: the defaults stay
  StepBall(game, 400, 400);
  EXPECT_EQ(game.Ball.X, 0);
  EXPECT_EQ(game.Ball.Y, 0);
  // The ball has not moved, but the contact test still runs; 4 is a planet index, so the crash
  // comes from a planet and not from the field edge.
  EXPECT_EQ(HitTest(game, 400, 400), 4);
  EXPECT_EQ(game.State, gsBomb);
}

TEST(StepBall, NoPlanetsMeansNoMoveButTheTestsStillRun) {
  TGameRecord game = Field({});
  game.PlanetHigh = -1;
  PlaceBall(game, 406, 0);
  StepBall(game, 400, 400);
  EXPECT_EQ(game.Ball.X, 406);
  EXPECT_EQ(game.State, gsBomb);
}

TEST(StepBall, FarPlanetsPullAtMostThreeAndNeverOverflow) {
  TGameRecord game =
      Field({Planet(INT32_MAX, INT32_MAX), Planet(INT32_MIN, INT32_MAX), Planet(INT32_MAX, INT32_MIN, 20, 0)});
  game.Goal.X = INT32_MIN;
  PlaceBall(game, 200, 200);
  StepBall(game, 400, 400);
  // Three planets at no more than 3 pixels per axis bound the move by 9. Differences such as
  // INT32_MIN - 200 do not fit 32 bits, and a wrapped one could break this bound or the state
  // check below.
  EXPECT_LE(std::abs(game.Ball.X - 200), 9);
  EXPECT_LE(std::abs(game.Ball.Y - 200), 9);
  EXPECT_EQ(game.State, gsPlay);
}

}  // namespace
