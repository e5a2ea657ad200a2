// The game form on the headless backend: start-up, the frame, and every
// state transition with the order of its steps.
#include <gtest/gtest.h>

#include "draw/draw.h"
#include "fixtures.h"
#include "motion/motion.h"

namespace {

using fixtures::Circle;
using fixtures::GameTest;
using fixtures::Planet;
using fixtures::WriteBytes;
using fixtures::WriteStage;

// A first stage whose ball is pulled straight to a goal near the start: one
// attracting planet below-right, goal on the way.
TStageRecord QuickStage() {
  TStageRecord record;
  record.PlanetHigh = 0;
  record.Planets[0] = Planet(300, 300, 20, 1);
  record.Goal = Circle(30, 30, 10);
  return record;
}

TEST_F(GameTest, StartUpFillsTheRecordAndLoadsTheFirstStage) {
  WriteBackground();
  WriteStage("St2.txt", QuickStage());
  TKelvaro& game = Start();
  EXPECT_EQ(game.State, gsTitle);
  EXPECT_EQ(game.StageIndex, 0);
  EXPECT_EQ(game.StageFiles[0], "St2.txt");
  EXPECT_EQ(game.StageFiles[10], "St11.txt");
  EXPECT_EQ(game.StageFiles[11], "");
  EXPECT_EQ(game.PlanetHigh, 0);
  EXPECT_EQ(game.Goal, Circle(30, 30, 10));
  EXPECT_EQ(game.Countdown, 0);
  ASSERT_TRUE(game.Buffer);
  EXPECT_EQ(game.Buffer->Width(), backend.outerSize.cx);
  EXPECT_EQ(game.Buffer->Height(), backend.outerSize.cy);
  EXPECT_TRUE(backend.errorBoxes.empty());
  EXPECT_EQ(backend.window.caption, "Kelvaro");
  EXPECT_EQ(backend.window.clientWidth, 450);
  EXPECT_EQ(backend.window.left, 292);
  EXPECT_EQ(backend.window.top, 120);
}

TEST_F(GameTest, MissingBackgroundStopsStartUpAfterTheBuffer) {
  WriteStage("St2.txt", QuickStage());
  TKelvaro& game = Start();
  ASSERT_EQ(backend.errorBoxes.size(), 1u);
  EXPECT_EQ(backend.errorBoxes[0].text, "ファイル Bk.bmp は開けません.");
  EXPECT_FALSE(backend.errorBoxes[0].windowShown) << "the box comes before the window";
  EXPECT_EQ(game.State, gsPlay);
  EXPECT_EQ(game.StageFiles[0], "");
  EXPECT_EQ(game.PlanetHigh, 0);
  EXPECT_EQ(game.Ball.Radius, 0);
  ASSERT_TRUE(game.Buffer);
  // Frames run but nothing ever happens, and presses flip nothing.
  Frames(5);
  Press(0, 0);
  Frames(5);
  EXPECT_EQ(game.State, gsPlay);
  EXPECT_EQ(game.Ball.X, 0);
  EXPECT_EQ(game.Planets[0].Attract, 0);
  EXPECT_EQ(backend.sleptMilliseconds, 500);
}

TEST_F(GameTest, InvalidBackgroundShowsItsOwnText) {
  WriteBytes("Bk.bmp", {'X', 'Y', 0, 0});
  Start();
  ASSERT_EQ(backend.errorBoxes.size(), 1u);
  EXPECT_EQ(backend.errorBoxes[0].text, "ビットマップイメージが不正です.");
}

TEST_F(GameTest, FirstStageFileFailures) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool readOnly;
    const char* box;  // nullptr: no box
  } cases[] = {
      {"missing", {}, false, nullptr},
      {"short", std::vector<std::uint8_t>(100, 0), false, "ファイルの末尾以降を読み込みました."},
      {"empty", std::vector<std::uint8_t>{}, false, "ファイルの末尾以降を読み込みました."},
      {"read-only", {}, true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures::ScratchDir caseDir;
    THeadlessBackend caseBackend;
    WriteBackground();
    if (std::string(c.name) == "read-only") {
      WriteStage("St2.txt", QuickStage());
      fixtures::MakeReadOnly("St2.txt");
    } else if (std::string(c.name) != "missing") {
      WriteBytes("St2.txt", c.bytes);
    }
    TApplication app(caseBackend);
    TKelvaro* game = nullptr;
    app.CreateForm(game);
    EXPECT_EQ(game->State, gsTitle) << "a stage error comes after every other step";
    if (c.box) {
      ASSERT_EQ(caseBackend.errorBoxes.size(), 1u);
      EXPECT_EQ(caseBackend.errorBoxes[0].text, c.box);
    } else {
      EXPECT_TRUE(caseBackend.errorBoxes.empty());
    }
    const bool loaded = std::string(c.name) == "read-only";
    EXPECT_EQ(game->PlanetHigh, loaded ? 0 : 4);
  }
}

TEST_F(GameTest, EveryFrameSleepsClearsDrawsAndShowsOnce) {
  WriteBackground();
  WriteStage("St2.txt", QuickStage());
  Start();
  const int presentsBefore = backend.presents;
  Frames(3);
  EXPECT_EQ(backend.sleeps, 3);
  EXPECT_EQ(backend.sleptMilliseconds, 150);
  EXPECT_EQ(backend.presents - presentsBefore, 3);
  EXPECT_EQ(backend.lastPresentBox, (TRect{25, 25, 425, 425})) << "only the playfield is updated";
}

// Every row of the transition table, as one scripted walk through a game.
TEST_F(GameTest, TransitionsTitleReadyPlayCompleteNextStage) {
  WriteBackground();
  WriteStage("St2.txt", QuickStage());
  WriteStage("St3.txt", QuickStage());
  TKelvaro& game = Start();
  Frames(3);
  EXPECT_EQ(game.State, gsTitle) << "frames leave the title alone";
  Press(200, 200);
  EXPECT_EQ(game.State, gsReady);
  EXPECT_EQ(game.Countdown, 30);
  Press(300, 300);  // a press in gsReady does nothing, not even a flip
  EXPECT_EQ(game.Countdown, 30);
  EXPECT_EQ(game.Planets[0].Attract, 1);
  Frames(29);
  EXPECT_EQ(game.State, gsReady);
  EXPECT_EQ(game.Countdown, 1);
  EXPECT_EQ(game.Ball.X, 0);
  Frames(1);
  EXPECT_EQ(game.State, gsPlay);
  EXPECT_EQ(game.Countdown, 0);
  EXPECT_EQ(game.Ball.X, 0) << "the ball first moves in the next frame";
  int frames = 0;
  while (game.State == gsPlay && frames < 100) Frames(1), ++frames;
  EXPECT_EQ(game.State, gsComplete);
  Frames(5);
  EXPECT_EQ(game.State, gsComplete);
  Press(10, 10);
  EXPECT_EQ(game.State, gsReady);
  EXPECT_EQ(game.StageIndex, 1);
  EXPECT_EQ(game.Countdown, 30);
  EXPECT_EQ(game.Ball.X, 0);
}

TEST_F(GameTest, CrashThenRetryReloadsTheStage) {
  WriteBackground();
  TStageRecord stage;
  stage.PlanetHigh = 0;
  stage.Planets[0] = Planet(100, 100, 20, 1);  // attracts the ball into itself
  stage.Goal = Circle(390, 10, 5);
  WriteStage("St2.txt", stage);
  TKelvaro& game = Start();
  Press(0, 0);
  Frames(30);
  ASSERT_EQ(game.State, gsPlay);
  Press(100, 100);  // flip: now it repels
  EXPECT_EQ(game.Planets[0].Attract, 0);
  Press(100, 100, TMouseButton::mbRight);  // any button flips back
  EXPECT_EQ(game.Planets[0].Attract, 1);
  int frames = 0;
  while (game.State == gsPlay && frames < 200) Frames(1), ++frames;
  ASSERT_EQ(game.State, gsBomb);
  Press(100, 100);  // flips nothing in gsBomb: retries
  EXPECT_EQ(game.State, gsReady);
  EXPECT_EQ(game.Countdown, 30);
  EXPECT_EQ(game.Ball.X, 0);
  EXPECT_EQ(game.StageIndex, 0);
}

TEST_F(GameTest, PressesFlipEveryPlanetUnderThePointer) {
  WriteBackground();
  TStageRecord stage;
  stage.PlanetHigh = 2;
  stage.Planets[0] = Planet(200, 200, 30, 1);
  stage.Planets[1] = Planet(210, 200, 30, 0);
  stage.Planets[2] = Planet(300, 300, 20, 2);
  stage.Goal = Circle(380, 20, 10);
  WriteStage("St2.txt", stage);
  TKelvaro& game = Start();
  game.State = gsPlay;  // straight into play for the press rules
  Press(205, 200);
  EXPECT_EQ(game.Planets[0].Attract, 0);
  EXPECT_EQ(game.Planets[1].Attract, 1);
  Press(300, 300);
  EXPECT_EQ(game.Planets[2].Attract, 3) << "only the lowest bit flips";
  Press(300, 300);
  EXPECT_EQ(game.Planets[2].Attract, 2);
}

TEST_F(GameTest, FailingRetryKeepsTheCrashScreen) {
  WriteBackground();
  WriteStage("St2.txt", QuickStage());
  TKelvaro& game = Start();
  game.State = gsBomb;
  game.Countdown = 7;
  WriteBytes("St2.txt", std::vector<std::uint8_t>(10, 0));
  Press(5, 5);
  ASSERT_EQ(backend.errorBoxes.size(), 1u);
  EXPECT_EQ(game.State, gsBomb);
  EXPECT_EQ(game.Countdown, 7);
  EXPECT_EQ(game.PlanetHigh, 4) << "the reset values stand";
  EXPECT_EQ(game.Planets[0].X, 0);
}

TEST_F(GameTest, FailingNextStageHasAlreadyMovedOn) {
  WriteBackground();
  WriteStage("St2.txt", QuickStage());
  WriteBytes("St3.txt", std::vector<std::uint8_t>(10, 0));
  TKelvaro& game = Start();
  game.State = gsComplete;
  Press(5, 5);
  ASSERT_EQ(backend.errorBoxes.size(), 1u);
  EXPECT_EQ(game.State, gsReady);
  EXPECT_EQ(game.StageIndex, 1);
  EXPECT_EQ(game.Countdown, 30);
  EXPECT_EQ(game.PlanetHigh, 4);
  Frames(31);
  EXPECT_EQ(game.State, gsBomb) << "the defaults put the ball inside the planets";
}

TEST_F(GameTest, LastStageLeadsToTheEnd) {
  WriteBackground();
  TKelvaro& game = Start();
  game.StageIndex = 10;
  game.State = gsComplete;
  Press(5, 5);
  EXPECT_EQ(game.State, gsAllClear);
  EXPECT_EQ(game.StageIndex, 11);
  EXPECT_EQ(game.Countdown, 30);
  EXPECT_TRUE(backend.errorBoxes.empty()) << "the empty name reads nothing";
  Press(5, 5);
  Frames(3);
  EXPECT_EQ(game.State, gsAllClear);
  EXPECT_EQ(game.StageIndex, 11);
}

TEST_F(GameTest, AnyOtherStateValueDoesNothingButDrawTheField) {
  WriteBackground();
  WriteStage("St2.txt", QuickStage());
  TKelvaro& game = Start();
  game.State = 17;
  Frames(2);
  Press(300, 300);
  EXPECT_EQ(game.State, 17);
  EXPECT_EQ(game.Planets[0].Attract, 1);
  EXPECT_EQ(Shown(300, 280), clRed) << "the planet's top edge is drawn";
}

}  // namespace
