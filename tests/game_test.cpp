// The game form on the headless backend: start-up, the frame, and every
// state transition with the order of its steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/draw.h"
#include "fixtures.h"
#include "motion/motion.h"

namespace {

using fixtures::Circle;
using fixtures::GameTest;
using fixtures::Planet;
using fixtures::WriteBytes;
using fixtures::WriteStage;
namespace fs = std::filesystem;

// A first stage whose ball is pulled straight to a goal near the start: one
// attracting planet below-right, goal on the way.
TStageRecord QuickStage() {
  TStageRecord record;
  record.PlanetHigh = 0;
  record.Planets[0] = Planet(300, 300, 20, 1);
  record.Goal = Circle(30, 30, 10);
  return record;
}

// The ways a stage file can be there when a reset reads it.
enum class StageFile { Good, Short, Empty, Missing, Folder, ReadOnly };

// Puts the stage file of that name as `kind` says: a good stage (the quick
// one), 100 bytes, no bytes, nothing, a folder, or a good read-only stage.
void PutStageFile(const std::string& name, StageFile kind) {
  std::error_code ignored;
  fs::remove_all(name, ignored);
  switch (kind) {
    case StageFile::Good: WriteStage(name, QuickStage()); break;
    case StageFile::Short: WriteBytes(name, std::vector<std::uint8_t>(100, 0)); break;
    case StageFile::Empty: WriteBytes(name, {}); break;
    case StageFile::Missing: break;
    case StageFile::Folder: fs::create_directory(name); break;
    case StageFile::ReadOnly:
      WriteStage(name, QuickStage());
      fs::permissions(name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      break;
  }
}

std::vector<std::string> BoxTexts(const harness::THeadlessGame& run) {
  std::vector<std::string> texts;
  for (const auto& box : run.Backend().errorBoxes) texts.push_back(box.text);
  return texts;
}

TEST_F(GameTest, StartUpFillsTheRecordAndLoadsTheFirstStage) {
  WriteBackground();
  WriteStage("St2.txt", QuickStage());
  TKelvaro& game = Start();
  EXPECT_EQ(game.State, gsTitle);
  EXPECT_EQ(game.StageIndex, 0);
  EXPECT_EQ(game.StageFiles[0], "St2.txt");
  EXPECT_EQ(game.StageFiles[LastStageIndex], StageFileNames[LastStageIndex]);
  EXPECT_EQ(game.StageFiles[StageSlots - 1], "");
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

TEST(GameStart, FirstStageFileFailures) {
  struct Case {
    StageFile file;
    std::int32_t planetHigh;
    const char* box;  // nullptr: no box
  } cases[] = {
      {StageFile::Missing, 4, nullptr},
      {StageFile::Folder, 4, nullptr},
      {StageFile::Short, 4, "ファイルの末尾以降を読み込みました."},
      {StageFile::Empty, 4, "ファイルの末尾以降を読み込みました."},
      {StageFile::ReadOnly, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.file));
    fixtures::ScratchDir caseDir;
    harness::WriteBackground("Bk.bmp", 0x203040);
    PutStageFile("St2.txt", c.file);
    harness::THeadlessGame run;
    const TKelvaro& game = run.Start();
    EXPECT_EQ(game.State, gsTitle) << "a stage error comes after every other step";
    EXPECT_EQ(BoxTexts(run), c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    EXPECT_EQ(game.PlanetHigh, c.planetHigh);
  }
}

// The client pixels of a body's box, cut to the playfield.
TRect ShownBox(const TBody& body) {
  const TRect box{25 + body.X - body.Radius, 25 + body.Y - body.Radius, 25 + body.X + body.Radius,
                  25 + body.Y + body.Radius};
  return {std::max<std::int64_t>(box.Left, 25), std::max<std::int64_t>(box.Top, 25),
          std::min<std::int64_t>(box.Right, 425), std::min<std::int64_t>(box.Bottom, 425)};
}

bool Inside(const TRect& inner, const TRect& outer) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

// Every frame sleeps once, but only what changed reaches the screen: the
// title's first frame shows the playfield and the frames after it nothing,
// an exposure repaints at once and the next frame shows the playfield
// again, the countdown shows "Ready?" once, and each play frame presents
// once, no more than the ball's old and new boxes.
TEST_F(GameTest, EveryFrameSleepsOnceAndPresentsOnlyWhatChanged) {
  WriteBackground();
  WriteStage("St2.txt", QuickStage());
  TKelvaro& game = Start();
  const TRect field{25, 25, 425, 425}, whole{0, 0, 450, 450};
  const auto presentsIn = [this](int frames) {
    const int before = backend.presents;
    Frames(frames);
    return backend.presents - before;
  };
  EXPECT_EQ(presentsIn(1), 1);
  EXPECT_EQ(backend.lastPresentBox, field) << "the first frame shows the playfield";
  EXPECT_EQ(presentsIn(20), 0) << "the title does not change";
  EXPECT_EQ(backend.sleeps, 21);
  EXPECT_EQ(backend.sleptMilliseconds, 1050);

  backend.events.push_back({TPlatformEvent::Kind::Expose});
  run.Turn();
  EXPECT_EQ(backend.lastPresentBox, whole) << "an exposure repaints at once";
  EXPECT_EQ(presentsIn(1), 1);
  EXPECT_EQ(backend.lastPresentBox, field) << "and the next frame shows the playfield again";

  Press(200, 200);
  EXPECT_EQ(presentsIn(1), 1) << "\"Ready?\" replaces the title";
  EXPECT_TRUE(Inside(backend.lastPresentBox, field));
  EXPECT_EQ(presentsIn(CountdownFrames - 1), 0) << "the countdown shows one picture";
  ASSERT_EQ(game.State, gsPlay);
  EXPECT_EQ(presentsIn(1), 1) << "\"Ready?\" goes as the ball moves first";
  for (int step = 0; step < 5; ++step) {
    SCOPED_TRACE(step);
    const TBody before = game.Ball;
    EXPECT_EQ(presentsIn(1), 1);
    ASSERT_EQ(game.State, gsPlay);
    ASSERT_NE(game.Ball, before) << "the ball moves in every play frame";
    for (const TRect& box : backend.lastPresentBoxes) {
      TRegion around;
      around.Add(ShownBox(before));
      around.Add(ShownBox(game.Ball));
      EXPECT_TRUE(Inside(box, around.Bounds()));
    }
    EXPECT_TRUE(Inside(ShownBox(game.Ball), backend.lastPresentBox));
  }
}

// A present the window could not take (no surface for a moment) is made on
// the next turn, though the still title draws nothing new.
TEST_F(GameTest, APresentTheWindowRefusedIsMadeOnTheNextTurn) {
  WriteBackground();
  WriteStage("St2.txt", QuickStage());
  Start();
  backend.presentsToRefuse = 1;
  const int before = backend.presents;
  Frames(1);
  EXPECT_EQ(backend.presents, before);
  Frames(1);
  EXPECT_EQ(backend.presents, before + 1);
  EXPECT_EQ(backend.lastPresentBox, (TRect{25, 25, 425, 425})) << "the first frame's playfield, at last";
  Frames(3);
  EXPECT_EQ(backend.presents, before + 1);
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

// Every press row of the transition table, with the stage file that the
// press's reset reads in each of the ways it can be: what the press leaves
// follows from where in the row's steps the reset comes. The game starts on
// a good first stage; the row then puts the game in its state and the stage
// file as it says, and presses once.
TEST(GameTransitions, PressesWithEveryKindOfStageFile) {
  constexpr const char* kShort = "ファイルの末尾以降を読み込みました.";
  struct Row {
    std::int32_t state, stageIndex;
    const char* fileName;  // the file the press's reset would read, put as `file`
    StageFile file;
    std::int32_t toState, toStageIndex, toCountdown, toPlanetHigh;
    const char* box;
  } rows[] = {
      {gsTitle, 0, "St2.txt", StageFile::Short, gsReady, 0, 30, 0, nullptr},  // no reset: nothing is read
      {gsBomb, 0, "St2.txt", StageFile::Good, gsReady, 0, 30, 0, nullptr},
      {gsBomb, 0, "St2.txt", StageFile::Short, gsBomb, 0, 7, 4, kShort},  // the reset comes first
      {gsBomb, 0, "St2.txt", StageFile::Missing, gsReady, 0, 30, 4, nullptr},
      {gsBomb, 0, "St2.txt", StageFile::Folder, gsReady, 0, 30, 4, nullptr},
      {gsComplete, 0, "St3.txt", StageFile::Good, gsReady, 1, 30, 0, nullptr},
      {gsComplete, 0, "St3.txt", StageFile::Short, gsReady, 1, 30, 4, kShort},  // the reset comes last
      {gsComplete, 0, "St3.txt", StageFile::Empty, gsReady, 1, 30, 4, kShort},
      {gsComplete, 0, "St3.txt", StageFile::Missing, gsReady, 1, 30, 4, nullptr},
      {gsComplete, 10, "", StageFile::Missing, gsAllClear, 11, 30, 4, nullptr},  // the empty name reads nothing
      {gsReady, 0, "St2.txt", StageFile::Short, gsReady, 0, 7, 0, nullptr},
      {gsAllClear, 11, "St2.txt", StageFile::Short, gsAllClear, 11, 7, 0, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("state ") + std::to_string(row.state) + ", stage " + std::to_string(row.stageIndex) +
                 ", " + row.fileName + " as " + std::to_string(static_cast<int>(row.file)));
    fixtures::ScratchDir caseDir;
    harness::WriteBackground("Bk.bmp", 0x203040);
    WriteStage("St2.txt", QuickStage());
    harness::THeadlessGame run;
    TKelvaro& game = run.Start();
    game.State = row.state, game.StageIndex = row.stageIndex, game.Countdown = 7;
    if (*row.fileName != '\0') PutStageFile(row.fileName, row.file);
    run.Press(5, 5);
    EXPECT_EQ(game.State, row.toState);
    EXPECT_EQ(game.StageIndex, row.toStageIndex);
    EXPECT_EQ(game.Countdown, row.toCountdown);
    EXPECT_EQ(game.PlanetHigh, row.toPlanetHigh);
    EXPECT_EQ(BoxTexts(run), row.box ? std::vector<std::string>{row.box} : std::vector<std::string>{});
    if (row.toState == gsReady && row.toPlanetHigh == 4) {
      run.Frames(row.toCountdown + 1);
      EXPECT_EQ(game.State, gsBomb) << "the reset values put the ball inside the planets";
    }
  }
}

// A frame hands Done back false in every state, even one that no
// transition leads to: left true, the real loop would wait for input and
// the game would stand still until the player moved the mouse.
TEST_F(GameTest, NoFrameLeavesDoneTrue) {
  WriteBackground();
  WriteStage("St2.txt", QuickStage());
  TKelvaro& game = Start();
  for (std::int32_t state : {gsPlay, gsTitle, gsReady, gsBomb, gsComplete, gsAllClear, 17, -1}) {
    SCOPED_TRACE(state);
    game.State = state;
    game.Countdown = 5;
    bool done = true;
    game.IdleTick(&game, done);
    EXPECT_FALSE(done);
  }
  Frames(40);
  EXPECT_EQ(backend.waits, 0) << "the loop never waited for an event";
}

// A repaint request between frames composes the whole client area again:
// the window colour, the background picture, and over the playfield the
// picture too, until the next frame copies the back buffer there again.
TEST_F(GameTest, ExposeRepaintsTheWindowUntilTheNextFrame) {
  const TColor background = 0x00336699;
  WriteBackground(background);
  WriteStage("St2.txt", QuickStage());
  TKelvaro& game = Start();
  Frames(2);
  ASSERT_EQ(Shown(200, 200), clBlack) << "the title frame's playfield";
  backend.events.push_back({TPlatformEvent::Kind::Expose});
  run.Turn();
  const TBitmap& client = game.ClientArea();
  EXPECT_EQ(backend.lastPresentBox, (TRect{0, 0, client.Width(), client.Height()}));
  EXPECT_EQ(CountShown(background, 0, 0, 400, 400), 400 * 400) << "the playfield shows the picture";
  EXPECT_EQ(client.Pixel(0, 0), background);
  EXPECT_EQ(client.Pixel(448, 448), background);
  EXPECT_EQ(client.Pixel(449, 10), clBtnFace) << "the window colour beyond the picture";
  EXPECT_EQ(client.Pixel(10, 449), clBtnFace);
  Frames(1);
  EXPECT_EQ(Shown(200, 200), clBlack);
  EXPECT_EQ(client.Pixel(10, 10), background);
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
