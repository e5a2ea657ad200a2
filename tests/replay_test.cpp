// Every recorded game in tests/replays, played through the real game form:
// each must end where its file says.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "replay/replay.h"
#include "stage/game_record.h"

namespace {

namespace fs = std::filesystem;

// The suite below calls this when its cases are registered, so the folder is read before any test
// body runs, and each file found becomes its own test case.
std::vector<fs::path> ReplayFiles() {
  std::vector<fs::path> files;
  // The walk goes into subfolders, so replays under stages/ are found too.
  for (const auto& entry : fs::recursive_directory_iterator(KELVARO_SOURCE_DIR "/tests/replays")) {
    if (entry.path().extension() == ".replay") files.push_back(entry.path());
  }
  // Directory iteration comes in no specified order; sorting keeps the order of the cases the same
  // from run to run.
  std::sort(files.begin(), files.end());
  return files;
}

class ReplayTest : public ::testing::TestWithParam<fs::path> {};

TEST_P(ReplayTest, EndsWhereRecorded) {
  const TReplay replay = LoadReplay(GetParam());
  // Each expectation is optional and skipped below when absent, so a replay with none would pass
  // without its end being checked.
  ASSERT_TRUE(replay.expectState || replay.expectStage || replay.expectBall) << "a replay must expect something";
  const TReplayOutcome outcome = PlayReplay(replay);
  // The message is evaluated only when the check fails, so front() is not reached on an empty
  // list.
  EXPECT_TRUE(outcome.errorBoxes.empty()) << outcome.errorBoxes.front();
  if (replay.expectState) {
    EXPECT_EQ(StateName(outcome.state), StateName(*replay.expectState));
  }
  if (replay.expectStage) {
    EXPECT_EQ(outcome.stageIndex, *replay.expectStage);
  }
  if (replay.expectBall) {
    EXPECT_EQ(outcome.ballX, replay.expectBall->first);
    EXPECT_EQ(outcome.ballY, replay.expectBall->second);
  }
}

INSTANTIATE_TEST_SUITE_P(Recorded, ReplayTest, ::testing::ValuesIn(ReplayFiles()),
                         [](const ::testing::TestParamInfo<fs::path>& param) {
                           // Test names may hold only letters, digits and underscores, and must be
                           // unique in the suite. The stem drops folder and extension, so replays
                           // in different folders still need different file names.
                           std::string name = param.param.stem().string();
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return name;
                         });

// A game played a stretch at a time ends where the whole replay ends, with
// its crashes and stage loads in between, and the data folder is the
// current directory only while a stretch plays.
TEST(ReplayRun, StretchesEndWhereTheWholeReplayEnds) {
  for (const char* name : {"crash_and_retry.replay", "stages/whole_game.replay"}) {
    const TReplay replay = LoadReplay(fs::path(KELVARO_SOURCE_DIR "/tests/replays") / name);
    const TReplayOutcome whole = PlayReplay(replay);
    const fs::path here = fs::current_path();
    TReplayRun run(replay.dataDir);
    EXPECT_EQ(fs::current_path(), here) << name;
    TReplayOutcome outcome;
    // With 100 frames the stretches end at 33, 66 and 100.
    for (const int end : {replay.frames / 3, 2 * replay.frames / 3, replay.frames}) {
      std::vector<TReplayPress> presses;
      for (const TReplayPress& press : replay.presses) {
        // A stretch takes the presses from the first unplayed frame up to, but not including, its
        // end: a press at frame 33 of 100 falls in the second stretch. The last stretch also takes
        // any press at or past the end, so none is left out.
        if (press.frame >= run.FramesPlayed() && (press.frame < end || end == replay.frames)) presses.push_back(press);
      }
      outcome = run.Play(presses, end);
      EXPECT_EQ(fs::current_path(), here) << name;
      EXPECT_EQ(run.FramesPlayed(), end);
    }
    EXPECT_EQ(StateName(outcome.state), StateName(whole.state)) << name;
    EXPECT_EQ(outcome.stageIndex, whole.stageIndex) << name;
    EXPECT_EQ(std::make_pair(outcome.ballX, outcome.ballY), std::make_pair(whole.ballX, whole.ballY)) << name;
    EXPECT_EQ(outcome.errorBoxes, whole.errorBoxes) << name;
    // All frames are played by now, so a press at the last one comes too late and must be refused.
    EXPECT_THROW(run.Play({{replay.frames - 1, 200, 200, TMouseButton::mbLeft}}, replay.frames), std::logic_error)
        << name;
  }
}

TEST(ReplayFormat, RejectsWhatItCannotRead) {
  const char* bad[] = {"press 1 2", "press 5 0 0\npress 4 0 0", "press 0 0 0 sideways",
                       "frames -3", "expect state gsNowhere",   "jump 3"};
  for (const char* text : bad) EXPECT_THROW(ParseReplay(text, "."), std::runtime_error) << text;
}

TEST(ReplayFormat, FormatThenParseKeepsEverything) {
  const TReplay replay = ParseReplay(
      "data d\npress 0 1 2\npress 7 -3 400 middle\nframes 9\nexpect state gsBomb\nexpect stage 3\nexpect ball 4 5\n",
      "base");
  const TReplay again = ParseReplay(FormatReplay(replay), "");
  EXPECT_EQ(again.dataDir, replay.dataDir);
  // The size must hold before presses[1] is read below.
  ASSERT_EQ(again.presses.size(), 2u);
  EXPECT_EQ(again.presses[1].button, TMouseButton::mbMiddle);
  EXPECT_EQ(again.presses[1].y, 400);
  EXPECT_EQ(again.frames, 9);
  // Comparing an optional with a plain value also fails when the optional is empty, so a lost
  // expectation is caught here.
  EXPECT_EQ(again.expectState, gsBomb);
  EXPECT_EQ(again.expectStage, 3);
  EXPECT_EQ(again.expectBall, std::make_pair(4, 5));
}

}  // namespace
