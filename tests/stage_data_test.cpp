// The shipped stages and the stage text they are built from: every data/St*.txt
// is what its text source builds, every stage file goes to text and back byte
// for byte (odd records too), the shipped stages keep to the values that make
// sense, and bad text is refused with its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "tools/stage/stage_game.h"
#include "tools/stage/stage_text.h"

namespace {

namespace fs = std::filesystem;

const fs::path DataDir = fs::path(KELVARO_SOURCE_DIR) / "data";

// Reads in binary, so line ends reach the parser as stored. A file that cannot be opened gives an
// empty string and no error, so the caller has to check first that it exists.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text source beside a stage file: St2.txt is built from St2.stage.
fs::path SourceOf(const std::string& stageName) { return DataDir / fs::path(stageName).replace_extension(".stage"); }

// The title given to the dump must leave no trace in the bytes, since callers compare the result
// with what they passed in.
TStageBytes RoundTrip(const TStageBytes& bytes) {
  return EncodeStageImage(ParseStageText(DumpStage(bytes, "round trip")));
}

TEST(ShippedStages, AreTheElevenOfTheTableEachBuiltFromItsText) {
  std::set<std::string> shipped;
  for (const auto& entry : fs::directory_iterator(DataDir)) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 can match only at the start, so this is a prefix test. The .stage
    // sources in the same directory drop out by their extension.
    if (name.rfind("St", 0) == 0 && entry.path().extension() == ".txt") shipped.insert(name);
  }
  std::set<std::string> table;
  for (int i = 0; i <= LastStageIndex; ++i) table.insert(StageFileNames[i]);
  // Comparing the sets catches both a stage file the table does not name and a table entry without
  // a file.
  EXPECT_EQ(shipped, table);
  for (const std::string& name : table) {
    // Stops at a missing source: ReadText would give "", and the parser would then complain of a
    // missing goal line without naming the file.
    ASSERT_TRUE(fs::exists(SourceOf(name))) << SourceOf(name);
    const TStageBytes built = EncodeStageImage(ParseStageText(ReadText(SourceOf(name))));
    EXPECT_EQ(built, ReadStageBytes((DataDir / name).string()))
        << name << " is not what " << SourceOf(name).filename() << " builds";
  }
}

TEST(ShippedStages, DumpBuildsBackByteForByte) {
  for (int i = 0; i <= LastStageIndex; ++i) {
    const TStageBytes bytes = ReadStageBytes((DataDir / StageFileNames[i]).string());
    EXPECT_EQ(RoundTrip(bytes), bytes) << StageFileNames[i];
  }
}

TEST(ShippedStages, KeepToTheValuesThatMakeSense) {
  for (int i = 0; i <= LastStageIndex; ++i) {
    const TStageImage image = DecodeStageImage(ReadStageBytes((DataDir / StageFileNames[i]).string()));
    const std::vector<std::string> oddities = StageOddities(image);
    // front() is evaluated only when the expectation fails, which is when the list has an entry.
    EXPECT_TRUE(oddities.empty()) << StageFileNames[i] << ": " << oddities.front();
    // PlanetHigh is the index of the last live planet, not a count, so 1 means two planets.
    EXPECT_GE(image.record.PlanetHigh, 1) << StageFileNames[i] << " has too few planets to be a stage";
  }
}

// A plain stage to change one thing at a time in.
TStageImage PlainStage() {
  TStageImage image;
  image.record.PlanetHigh = 2;
  // Values go by position: X and Y first, Radius fifth, Attract last, with DX, DY and Spare as the
  // zeros. This planet sits at 200, 120 with radius 20 and pulls.
  image.record.Planets[0] = {200, 120, 0, 0, 20, 0, 1};
  image.record.Planets[1] = {90, 300, 0, 0, 18, 0, 0};
  image.record.Planets[2] = {330, 260, 0, 0, 16, 0, 1};
  image.record.Goal = {360, 360, 0, 0, 12, 0, 0};
  return image;
}

struct TOddCase {
  const char* what;
  std::function<void(TStageImage&)> change;
  const char* oddity;  // part of the line StageOddities gives
};

// With 20 slots the last usable PlanetHigh is 19, and -1 means no planet. Positions are chosen
// against the other bodies of PlainStage: planet 2 at 345, 340 is 25 from the goal's centre at
// 360, 360, less than the radii 16 + 12 = 28, so they overlap. Moving a body there can break cases
// here.
const TOddCase OddCases[] = {
    {"PlanetHigh above the slots", [](TStageImage& s) { s.record.PlanetHigh = 25; }, "PlanetHigh 25"},
    {"PlanetHigh below -1", [](TStageImage& s) { s.record.PlanetHigh = -7; }, "PlanetHigh -7"},
    {"Attract 2", [](TStageImage& s) { s.record.Planets[1].Attract = 2; }, "Attract 2 attracts"},
    {"fill bytes",
     [](TStageImage& s) {
       s.fill[0] = {1, 0, 255};
     },
     "planet 0: carries"},
    {"DX, DY and Spare",
     [](TStageImage& s) { s.record.Planets[2].DX = -4, s.record.Planets[2].DY = 9, s.record.Planets[2].Spare = 77; },
     "planet 2: carries"},
    {"planet on the start", [](TStageImage& s) { s.record.Planets[1].X = 15, s.record.Planets[1].Y = 10; },
     "planet 1 touches the ball's start"},
    {"a stored slot above PlanetHigh", [](TStageImage& s) { s.record.Planets[7] = {50, 60, 0, 0, 10, 0, 1}; },
     "slot 7 holds"},
    {"goal with Attract", [](TStageImage& s) { s.record.Goal.Attract = 1; }, "goal: carries"},
    {"goal of radius 0", [](TStageImage& s) { s.record.Goal.Radius = 0; }, "goal: radius 0"},
    {"negative radius", [](TStageImage& s) { s.record.Planets[0].Radius = -3; }, "radius -3 is not positive"},
    {"planet off the field", [](TStageImage& s) { s.record.Planets[2].X = 500; }, "lies outside the playfield"},
    {"planet out of reach", [](TStageImage& s) { s.record.Planets[2].X = 460; }, "no press flips it"},
    {"planet over the goal", [](TStageImage& s) { s.record.Planets[2].X = 345, s.record.Planets[2].Y = 340; },
     "planet 2 overlaps the goal"},
    {"ball starts on the goal", [](TStageImage& s) { s.record.Goal.X = 8, s.record.Goal.Y = 6; }, "starts on the goal"},
    {"crash in the first second", [](TStageImage& s) { s.record.Planets[0] = {45, 15, 0, 0, 12, 0, 1}; },
     "within the first second"},
};

TEST(StageText, OddRecordsGoToTextAndBackAndSayWhatIsOdd) {
  // The base must be free of oddities, or a case could pass on a line its change did not cause.
  EXPECT_TRUE(StageOddities(PlainStage()).empty()) << StageOddities(PlainStage()).front();
  for (const TOddCase& odd : OddCases) {
    TStageImage image = PlainStage();
    odd.change(image);
    const TStageBytes bytes = EncodeStageImage(image);
    EXPECT_EQ(RoundTrip(bytes), bytes) << odd.what;
    const std::vector<std::string> oddities = StageOddities(image);
    // One matching line is enough, so a case still passes when its change causes further oddities.
    const bool said = std::any_of(oddities.begin(), oddities.end(),
                                  [&](const std::string& line) { return line.find(odd.oddity) != std::string::npos; });
    EXPECT_TRUE(said) << odd.what << ": no line with \"" << odd.oddity << "\"";
  }
}

// Any 592 bytes at all, the dump and the build keep them.
TEST(StageText, RandomRecordsGoToTextAndBack) {
  std::mt19937 random(592);
  for (int round = 0; round < 12; ++round) {
    TStageBytes bytes;
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    // Rounds 0, 3, 6 and 9 overwrite the first four bytes, which hold PlanetHigh low byte first.
    // Four random bytes would almost never give 0 to 19, so live planets with odd contents would
    // hardly be tried.
    if (round % 3 == 0)
      bytes[3] = 0, bytes[2] = 0, bytes[1] = 0, bytes[0] = static_cast<std::uint8_t>(round);  // PlanetHigh 0 to 9
    EXPECT_EQ(RoundTrip(bytes), bytes) << "round " << round;
  }
}

TEST(StageText, PlainStagesNeedOnlyPlainLines) {
  const std::string text = DumpStage(EncodeStageImage(PlainStage()), "plain");
  // A planet's attract is its last bare number. On the goal line the word is written only for a
  // value other than 0, so a plain stage never needs it.
  for (const char* extra : {"high", "slot", "dx", "dy", "spare", "fill", "attract "}) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() || line[0] == '#') continue;
      EXPECT_EQ(line.find(extra), std::string::npos) << "'" << extra << "' in: " << line;
    }
  }
}

struct TBadText {
  const char* text;
  int line;
  const char* message;
};

const TBadText BadTexts[] = {
    {"planet 0 1 2\ngoal 9 9 9", 1, "missing radius"},
    {"goal 1 2 3\nplanet x 1 2 3 0", 2, "slot number 'x' is not a whole number"},
    {"planet 20 1 2 3 0\ngoal 1 2 3", 1, "slot number 20 lies outside 0 to 19"},
    {"planet 0 1 2 3 256\ngoal 1 2 3", 1, "attract 256 lies outside 0 to 255"},
    {"planet 0 99999999999 2 3 1\ngoal 1 2 3", 1, "x 99999999999 lies outside"},
    {"planet 0 1 2 3 1 colour 5\ngoal 1 2 3", 1, "unknown column 'colour'"},
    {"planet 0 1 2 3 1 dx 5 dx 6\ngoal 1 2 3", 1, "'dx' given twice"},
    {"planet 0 1 2 3 1 attract 1\ngoal 1 2 3", 1, "unknown column 'attract'"},
    {"planet 0 1 2 3 1\n# a comment\nplanet 0 4 5 6 0\ngoal 1 2 3", 3, "slot 0 is given twice"},
    {"planet 1 1 2 3 1\ngoal 1 2 3", 1, "planet 0 is missing"},
    {"goal 1 2 3\n\ngoal 4 5 6", 3, "a second goal"},
    {"planet 0 1 2 3 1\n", 1, "no goal line"},
    {"", 1, "no goal line"},
    {"high 1\nplanet 0 1 2 3 1\nplanet 1 1 2 3 1\nplanet 3 1 2 3 1\ngoal 1 2 3", 4, "planet 3 lies above high 1"},
    {"high 0\nslot 0 1 2 3 1\ngoal 1 2 3", 2, "slot 0 is live"},
    {"high 3 4\ngoal 1 2 3", 1, "high takes one number"},
    {"fly 1 2\ngoal 1 2 3", 1, "unknown word 'fly'"},
};

TEST(StageText, BadTextIsRefusedWithItsLine) {
  for (const TBadText& bad : BadTexts) {
    try {
      ParseStageText(bad.text);
      ADD_FAILURE() << "accepted: " << bad.text;
    } catch (const TStageTextError& error) {
      EXPECT_EQ(error.Line, bad.line) << bad.text;
      EXPECT_NE(std::string(error.what()).find(bad.message), std::string::npos) << error.what();
      EXPECT_EQ(std::string(error.what()).rfind("line " + std::to_string(bad.line) + ": ", 0), 0u) << error.what();
    }
  }
}

}  // namespace
