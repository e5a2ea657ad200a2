// The monkey: random frames and presses over random, damaged and hostile
// stage files, played through the real game form on the headless backend.
// After every frame and every press the game record must hold its
// invariants (harness/game_driver.h says which). Seeded, so a failure names the
// seed and the frame that shows it.
//
// KELVARO_MONKEY_FRAMES sets the number of frames over all seeds together
// (default 200000); ./scripts/test runs a million in the plain build.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures.h"
#include "harness/game_driver.h"
#include "stage/stage_file.h"

namespace {

using fixtures::ScratchDir;
using fixtures::WriteBytes;
using harness::FieldLeft;
using harness::FieldSize;
using harness::FieldTop;
using harness::TGameDriver;

constexpr int SeedCount = 8;  // the frames are shared out over this many tests

long FramesPerSeed() {
  long total = 200000;
  if (const char* text = std::getenv("KELVARO_MONKEY_FRAMES")) total = std::strtol(text, nullptr, 10);
  return std::max(1L, total / SeedCount);
}

// A small generator of our own, so every platform draws the same numbers.
class TMonkeyRandom {
 public:
  explicit TMonkeyRandom(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  std::uint64_t Next() {
    state_ ^= state_ << 13, state_ ^= state_ >> 7, state_ ^= state_ << 17;
    return state_;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  int Between(int low, int high) { return low + Below(high - low + 1); }
  bool Percent(int p) { return Below(100) < p; }
  std::int32_t AnyInt() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(Next())); }

 private:
  std::uint64_t state_;
};

// Values where arithmetic on positions and radii goes wrong if it can.
std::int32_t Extreme(TMonkeyRandom& random) {
  const std::int32_t values[] = {INT_MIN, INT_MIN + 1, -65536, -401,  -1,          0,      1,
                                 5,       399,         400,    65536, INT_MAX - 1, INT_MAX};
  return random.Percent(80) ? values[random.Below(std::size(values))] : random.AnyInt();
}

TBody FieldBody(TMonkeyRandom& random, int smallest, int largest) {
  return TBody{random.Between(0, FieldSize - 1),
               random.Between(0, FieldSize - 1),
               0,
               0,
               random.Between(smallest, largest),
               0,
               static_cast<std::uint8_t>(random.Below(2))};
}

// A stage that follows the format and plays: planets and goal on the field.
TStageRecord PlayableStage(TMonkeyRandom& random) {
  TStageRecord record;
  record.PlanetHigh = random.Between(-1, PlanetSlots - 1);
  for (TBody& planet : record.Planets) planet = FieldBody(random, 5, 40);
  record.Goal = FieldBody(random, 5, 30);
  return record;
}

// A playable stage whose goal lies over the ball's start, large enough that
// the first step clears it however far the planets pull (60 pixels on each
// axis at most; the goal wins over any crash): with these the monkey gets through
// all eleven stages to the closing screen.
TStageRecord EasyStage(TMonkeyRandom& random) {
  TStageRecord record = PlayableStage(random);
  record.Goal = TBody{random.Between(0, 10), random.Between(0, 10), 0, 0, 100, 0, 0};
  return record;
}

TStageRecord ExtremeStage(TMonkeyRandom& random) {
  TStageRecord record;
  record.PlanetHigh = random.Percent(50) ? Extreme(random) : random.Between(-3, 25);
  for (TBody& planet : record.Planets) {
    planet = TBody{Extreme(random),
                   Extreme(random),
                   Extreme(random),
                   Extreme(random),
                   Extreme(random),
                   Extreme(random),
                   static_cast<std::uint8_t>(random.Below(256))};
  }
  record.Goal = TBody{Extreme(random), Extreme(random), 0, 0, Extreme(random), 0, 0};
  return record;
}

std::vector<std::uint8_t> Bytes(const TStageBytes& bytes) { return {bytes.begin(), bytes.end()}; }

// One stage file of a randomly chosen kind, or none, or a folder of its
// name. `easy` makes most of them stages that clear at once.
void WriteRandomStage(TMonkeyRandom& random, const std::string& name, bool easy) {
  std::error_code ignored;
  std::filesystem::remove_all(name, ignored);
  std::vector<std::uint8_t> bytes = Bytes(EncodeStageRecord(easy ? EasyStage(random) : PlayableStage(random)));
  switch (random.Below(easy ? 60 : 10)) {
    case 0: return;  // missing
    case 1: std::filesystem::create_directory(name); return;
    case 2: bytes.resize(static_cast<std::size_t>(random.Below(StageRecordSize))); break;  // short
    case 3: bytes = Bytes(EncodeStageRecord(ExtremeStage(random))); break;
    case 4:  // random bytes of any length, usually long enough to load
      bytes.resize(static_cast<std::size_t>(random.Between(500, 1200)));
      for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random.Next());
      break;
    case 5:  // a playable stage with a few bytes damaged
      for (int i = random.Between(1, 8); i > 0; --i)
        bytes[random.Below(StageRecordSize)] = static_cast<std::uint8_t>(random.Next());
      break;
    case 6: bytes.resize(bytes.size() + static_cast<std::size_t>(random.Between(1, 500)), 0xEE); break;  // long
    default: break;  // playable as it is
  }
  WriteBytes(name, bytes);
}

// Mostly a tiny valid picture; sometimes none, or one that is not a bitmap,
// which stops start-up before any stage is loaded.
void WriteRandomBackground(TMonkeyRandom& random) {
  std::error_code ignored;
  std::filesystem::remove("Bk.bmp", ignored);
  const int kind = random.Below(20);
  if (kind == 0) return;
  if (kind == 1) {
    WriteBytes("Bk.bmp", {'B', 'M', 1, 2, 3});
    return;
  }
  WriteBytes("Bk.bmp",
             fixtures::Bmp24(2, 2, [](int x, int y) { return TColor(0x102030u * static_cast<unsigned>(x + y + 1)); }));
}

// One random action; returns after it, the driver having checked the record.
void MonkeyStep(TMonkeyRandom& random, TGameDriver& driver) {
  const TMouseButton button = static_cast<TMouseButton>(random.Below(3));
  const int roll = random.Below(100);
  if (roll < 45) {
    driver.Frames(random.Percent(10) ? CountdownFrames : random.Between(1, 64));
  } else if (roll < 70) {  // on, at the edge of or just off a planet
    const int slot = random.Below(std::max(1, driver.Game().PlanetHigh + 1));
    const int spread = std::clamp(driver.Game().Planets[slot].Radius, 1, 60) + 2;
    const auto [x, y] = driver.PlanetPoint(slot, random.Between(-spread, spread), random.Between(-spread, spread));
    driver.Click(x, y, button);
  } else if (roll < 85) {
    driver.Click(FieldLeft + random.Below(FieldSize), FieldTop + random.Below(FieldSize), button);
  } else if (roll < 91) {  // anywhere on the window, its band and edges, and just beyond it
    driver.Click(random.Between(-40, 490), random.Between(-40, 490), button);
  } else if (roll < 96) {  // held and released separately, so the playfield keeps the pointer
    const int x = random.Between(-2000, 2000), y = random.Between(-2000, 2000);
    if (random.Percent(50)) {
      driver.Down(x, y, button);
    } else {
      driver.Up(x, y, button);
    }
  } else if (roll < 98) {
    driver.Expose();
  } else {
    driver.Click(random.Between(-32768, 32767), random.Between(-32768, 32767), button);
  }
}

class Monkey : public ::testing::TestWithParam<int> {};

// Games one after the other in one scratch folder, each with fresh files
// (in a quarter of them nearly all stages clear at once); now and then a
// stage file is replaced while the game runs, as a player might do between
// two tries.
TEST_P(Monkey, GameRecordHoldsItsRulesThroughRandomPlay) {
  const int seed = GetParam();
  TMonkeyRandom random(static_cast<std::uint64_t>(seed));
  ScratchDir dir;
  const long budget = FramesPerSeed();
  long frames = 0;
  int games = 0;
  std::array<long, gsAllClear + 1> seen{};  // actions that ended in each state
  std::string broken;
  while (frames < budget && broken.empty()) {
    WriteRandomBackground(random);
    const bool easy = random.Percent(25);
    for (int i = 0; i < StageSlots - 1; ++i) WriteRandomStage(random, StageFileNames[i], easy);
    TGameDriver driver([&broken](const std::string& what) { broken = what; }, static_cast<std::uint64_t>(seed));
    const long gameFrames = std::min<long>(budget - frames, random.Between(500, 20000));
    while (driver.FramesRun() < gameFrames && !driver.Broken()) {
      if (random.Percent(1)) WriteRandomStage(random, StageFileNames[random.Below(StageSlots - 1)], easy);
      MonkeyStep(random, driver);
      ++seen[static_cast<std::size_t>(std::clamp(driver.Game().State, gsPlay, gsAllClear))];
    }
    frames += driver.FramesRun();
    ++games;
  }
  EXPECT_EQ(broken, "") << "seed " << seed << ", game " << games;
  std::cout << "monkey seed " << seed << ": " << frames << " frames in " << games << " games; actions ending in"
            << " play/title/ready/bomb/complete/allclear: " << seen[0] << '/' << seen[1] << '/' << seen[2] << '/'
            << seen[3] << '/' << seen[4] << '/' << seen[5] << "\n";
}

INSTANTIATE_TEST_SUITE_P(Seeds, Monkey, ::testing::Range(1, SeedCount + 1));

// The monkey and the game fuzz target only find what these checks report:
// each broken rule, on a record that otherwise holds them all, is named.
TEST(MonkeyRules, EachBrokenRuleIsReported) {
  struct Case {
    const char* rule;
    void (*breakIt)(TKelvaro&);
    const char* reported;
  } cases[] = {
      {"PlanetHigh past the slots", [](TKelvaro& g) { g.PlanetHigh = PlanetSlots; }, "PlanetHigh = 20"},
      {"no such state", [](TKelvaro& g) { g.State = gsAllClear + 1; }, "not a game state"},
      {"stage below 0", [](TKelvaro& g) { g.StageIndex = -1; }, "StageIndex = -1"},
      {"stage 11 in play", [](TKelvaro& g) { g.StageIndex = 11; }, "stage 11 comes only"},
      {"closing screen at stage 3", [](TKelvaro& g) { g.State = gsAllClear, g.StageIndex = 3; }, "stage 11 comes only"},
      {"DX left over", [](TKelvaro& g) { g.Ball.DX = 2; }, "DX, DY are 2, 0"},
      {"countdown past 30", [](TKelvaro& g) { g.Countdown = 31; }, "Countdown = 31"},
      {"countdown below 0", [](TKelvaro& g) { g.Countdown = -1; }, "Countdown = -1"},
      {"ball far off", [](TKelvaro& g) { g.Ball.X = 400 + 5 + 61; }, "strayed"},
  };
  for (const Case& c : cases) {
    TKelvaro game;
    game.State = gsPlay, game.Ball.Radius = 5, game.Ball.X = 405, game.Ball.Y = -65, game.Countdown = 30;
    EXPECT_EQ(harness::BrokenInvariant(game), "") << "the untouched record, for " << c.rule;
    c.breakIt(game);
    const std::string reported = harness::BrokenInvariant(game);
    EXPECT_NE(reported.find(c.reported), std::string::npos) << c.rule << ": " << reported;
  }
  EXPECT_FALSE(harness::FrameMayMove(gsTitle, gsReady)) << "only a press leaves the title";
  EXPECT_FALSE(harness::FrameMayMove(gsBomb, gsReady)) << "only a press retries";
  EXPECT_FALSE(harness::PressMayMove(gsPlay, gsBomb)) << "a press never crashes the ball";
  EXPECT_FALSE(harness::PressMayMove(gsComplete, gsComplete)) << "moving on leaves the cleared stage";
  EXPECT_TRUE(harness::PressMayMove(gsBomb, gsBomb)) << "a retry whose load fails stays";
}

}  // namespace
