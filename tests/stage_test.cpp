// Stage files: the record layout, reset values, and loading real files.
#include <gtest/gtest.h>
#ifndef _WIN32  // pipes, links and a second user: see the tests fenced below
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <climits>
#include <optional>
#include <set>
#include <thread>

#include "fixtures.h"
#include "platform/errors.h"
#include "stage/stage_file.h"

namespace {

using fixtures::Planet;
using fixtures::ScratchDir;
using fixtures::WriteBytes;
using fixtures::WriteStage;
namespace fs = std::filesystem;

TEST(StageRecord, DecodesFieldsAtTheirOffsets) {
  TStageBytes bytes{};
  bytes[0] = 4;                                                                // PlanetHigh
  bytes[20] = 0x2C, bytes[21] = 0x01;                                          // planet 0's Radius: 300
  bytes[28] = 1;                                                               // planet 0's Attract
  bytes[116] = 0xFF, bytes[117] = 0xFF, bytes[118] = 0xFF, bytes[119] = 0xFF;  // planet 4's X: -1
  bytes[144] = 7;                                                              // planet 5's X
  bytes[536] = 9;                                                              // planet 19's X
  bytes[564] = 0x90, bytes[565] = 0x01;                                        // goal X: 400
  bytes[580] = 12;                                                             // goal Radius
  bytes[29] = 0xAB;                                                            // fill after an Attract: ignored
  const TStageRecord record = DecodeStageRecord(bytes);
  EXPECT_EQ(record.PlanetHigh, 4);
  EXPECT_EQ(record.Planets[0].Radius, 300);
  EXPECT_EQ(record.Planets[0].Attract, 1);
  EXPECT_EQ(record.Planets[4].X, -1);
  EXPECT_EQ(record.Planets[5].X, 7);
  EXPECT_EQ(record.Planets[19].X, 9);
  EXPECT_EQ(record.Goal.X, 400);
  EXPECT_EQ(record.Goal.Radius, 12);
}

TEST(StageRecord, EncodeThenDecodeKeepsEveryField) {
  TStageRecord record;
  record.PlanetHigh = -7;
  for (int i = 0; i < PlanetSlots; ++i) {
    record.Planets[i] =
        TBody{i * 1000 - 5, -i, INT_MIN + i, INT_MAX - i, i * 3, -i * 11, static_cast<std::uint8_t>(i * 13)};
  }
  record.Goal = TBody{1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(DecodeStageRecord(EncodeStageRecord(record)), record);
}

// Start-up copies the stage table into the record: every stage's file in
// its slot, none named twice, and the slot after the last stage empty. (The
// replays of tests/replays/stages/ play the shipped files in this order.)
TEST(StageTable, FillsEveryStageSlotAndLeavesTheOneAfterTheLastEmpty) {
  TGameRecord game;
  FillStageFiles(game);
  std::set<std::string> names;
  for (int i = 0; i <= LastStageIndex; ++i) {
    EXPECT_EQ(game.StageFiles[i], StageFileNames[i]) << i;
    EXPECT_NE(game.StageFiles[i], "") << i;
    names.insert(game.StageFiles[i]);
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(LastStageIndex) + 1) << "a stage file named twice";
  EXPECT_EQ(game.StageFiles[StageSlots - 1], "");
}

TEST(ResetStage, PutsBodiesToStartValuesAndKeepsTheRest) {
  ScratchDir dir;
  TGameRecord game;
  game.Ball = TBody{9, 9, 9, 9, 9, 77, 3};
  game.Goal = TBody{9, 9, 9, 9, 9, 78, 4};
  for (auto& planet : game.Planets) planet = TBody{9, 9, 9, 9, 9, 79, 0};
  game.StageFiles[0] = "missing.txt";
  ResetStage(game);
  EXPECT_EQ(game.Ball, (TBody{0, 0, 0, 0, 5, 77, 3}));
  EXPECT_EQ(game.Goal, (TBody{50, 50, 0, 0, 10, 78, 4}));
  EXPECT_EQ(game.PlanetHigh, 4);
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(game.Planets[i], (TBody{0, 0, 0, 0, 20, 79, 1})) << i;
  for (int i = 5; i < PlanetSlots; ++i) EXPECT_EQ(game.Planets[i], (TBody{9, 9, 9, 9, 9, 79, 0})) << i;
}

// What one load leaves: the error code it raised (if any), the record's
// PlanetHigh and the first planet and goal.
struct LoadOutcome {
  std::optional<int> errorCode;
  std::string message;
  TGameRecord game;
};

LoadOutcome LoadAfterReset(const std::string& name) {
  LoadOutcome outcome;
  outcome.game.Planets[7] = Planet(70, 70, 7, 1);  // a slot no load should touch unless told
  outcome.game.StageFiles[0] = name;
  try {
    ResetStage(outcome.game);
  } catch (const EInOutError& error) {
    outcome.errorCode = error.ErrorCode;
    outcome.message = error.what();
  }
  return outcome;
}

TStageRecord SampleStage(std::int32_t planetHigh) {
  TStageRecord record;
  record.PlanetHigh = planetHigh;
  for (int i = 0; i < PlanetSlots; ++i) record.Planets[i] = Planet(100 + i, 200 + i, 10 + i, 0);
  record.Goal = Planet(350, 360, 15, 0);
  return record;
}

std::vector<std::uint8_t> SampleBytes(std::size_t size) {
  const TStageBytes bytes = EncodeStageRecord(SampleStage(4));
  std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
  out.resize(size, 0xEE);
  return out;
}

void ExpectResetValues(const TGameRecord& game) {
  EXPECT_EQ(game.PlanetHigh, 4);
  EXPECT_EQ(game.Planets[0], (TBody{0, 0, 0, 0, 20, 0, 1}));
  EXPECT_EQ(game.Goal, (TBody{50, 50, 0, 0, 10, 0, 0}));
}

TEST(LoadStage, FileSizes) {
  ScratchDir dir;
  struct Case {
    std::size_t size;
    std::optional<int> error;
  } cases[] = {{592, std::nullopt}, {591, 100}, {0, 100}, {1, 100}, {1000, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    WriteBytes("St2.txt", SampleBytes(c.size));
    const LoadOutcome outcome = LoadAfterReset("St2.txt");
    EXPECT_EQ(outcome.errorCode, c.error);
    if (c.error) {
      EXPECT_EQ(outcome.message, "ファイルの末尾以降を読み込みました");
      ExpectResetValues(outcome.game);
    } else {
      EXPECT_EQ(outcome.game.Planets[0], Planet(100, 200, 10, 0));
      EXPECT_EQ(outcome.game.Goal, Planet(350, 360, 15, 0));
    }
  }
}

TEST(LoadStage, MissingFolderAndEmptyNameAreSilent) {
  ScratchDir dir;
  fs::create_directory("St2.txt");
  for (const char* name : {"St2.txt", "nothing.txt", ""}) {
    SCOPED_TRACE(name);
    const LoadOutcome outcome = LoadAfterReset(name);
    EXPECT_FALSE(outcome.errorCode);
    ExpectResetValues(outcome.game);
  }
}

#ifndef _WIN32  // named pipes and symbolic links in a folder are POSIX things
// A pipe is read without waiting, whoever holds its other end: what waits in
// it is a short record, or a whole one when enough was written.
TEST(LoadStage, PipeReadsAsWhatWaitsInIt) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo("St2.txt", 0600), 0);
  {
    SCOPED_TRACE("no writer");
    const LoadOutcome outcome = LoadAfterReset("St2.txt");
    EXPECT_EQ(outcome.errorCode, 100);
    ExpectResetValues(outcome.game);
  }
  const int writer = open("St2.txt", O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  struct Case {
    std::size_t written;
    std::optional<int> error;
  } cases[] = {{0, 100}, {591, 100}, {592, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    const std::vector<std::uint8_t> bytes = SampleBytes(c.written);
    ASSERT_EQ(write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    const LoadOutcome outcome = LoadAfterReset("St2.txt");
    EXPECT_EQ(outcome.errorCode, c.error);
    if (c.error) {
      ExpectResetValues(outcome.game);
    } else {
      EXPECT_EQ(outcome.game.Goal, Planet(350, 360, 15, 0));
    }
  }
  close(writer);
}

// The name flips between a stage file and a folder while the game loads it
// again and again, so some loads find a folder where the existence test saw
// a file. Each load either reads the file or, finding the folder, is silent.
TEST(LoadStage, FolderSwappedInAfterTheExistenceTestIsSilent) {
  ScratchDir dir;
  WriteBytes("file", SampleBytes(592));
  fs::create_directory("folder");
  fs::create_symlink("file", "St2.txt");
  std::atomic<bool> stop{false};
  std::thread swapper([&stop] {
    for (long turn = 0; !stop; ++turn) {
      std::error_code ignored;
      fs::create_symlink(turn % 2 ? "file" : "folder", "next", ignored);
      fs::rename("next", "St2.txt", ignored);  // replaces the link in one step
    }
  });
  int loaded = 0, silent = 0;
  std::vector<int> codes;
  for (int i = 0; i < 20000; ++i) {
    const LoadOutcome outcome = LoadAfterReset("St2.txt");
    if (outcome.errorCode) {
      codes.push_back(*outcome.errorCode);
    } else {
      ++(outcome.game.Goal.X == 350 ? loaded : silent);
    }
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(codes, std::vector<int>{});
  EXPECT_GT(loaded, 0);
  EXPECT_GT(silent, 0);
}

#endif

TEST(LoadStage, ReadOnlyFileLoads) {
  ScratchDir dir;
  WriteBytes("St2.txt", SampleBytes(592));
  fixtures::MakeReadOnly("St2.txt");
  const LoadOutcome outcome = LoadAfterReset("St2.txt");
  EXPECT_FALSE(outcome.errorCode);
  EXPECT_EQ(outcome.game.Planets[0], Planet(100, 200, 10, 0));
}

#ifndef _WIN32  // file modes and a second user
// Permissions do not bind root, so the load runs in a child process that has
// given up root for the unprivileged "nobody" user.
TEST(LoadStage, UnreadableFileRaisesAccessDenied) {
  ScratchDir dir;
  WriteBytes("St2.txt", SampleBytes(592));
  chmod("St2.txt", 0000);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    const LoadOutcome outcome = LoadAfterReset("St2.txt");
    const int code = outcome.errorCode.value_or(0);
    const bool resetKept = outcome.game.PlanetHigh == 4 && outcome.game.Planets[0].Radius == 20;
    const bool messageRight = outcome.message == "ファイルへのアクセスが拒否されました";
    const int report[3] = {code, resetKept, messageRight};
    (void)!write(pipeEnds[1], report, sizeof report);
    _exit(0);
  }
  close(pipeEnds[1]);
  int report[3] = {-1, 0, 0};
  ASSERT_EQ(read(pipeEnds[0], report, sizeof report), static_cast<ssize_t>(sizeof report));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(report[0], 5);
  EXPECT_TRUE(report[1]);
  EXPECT_TRUE(report[2]);
}
#endif

TEST(LoadStage, PlanetHighDecidesTheLivePlanets) {
  ScratchDir dir;
  struct Case {
    std::int32_t stored, expected;
  } cases[] = {{-1, -1}, {4, 4}, {19, 19}, {20, 19}, {INT_MAX, 19}, {INT_MIN, INT_MIN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    WriteStage("St2.txt", SampleStage(c.stored));
    const LoadOutcome outcome = LoadAfterReset("St2.txt");
    ASSERT_FALSE(outcome.errorCode);
    EXPECT_EQ(outcome.game.PlanetHigh, c.expected);
    // Entries up to the live ones are loaded; slots above keep what they held.
    for (int i = 0; i < PlanetSlots; ++i) {
      if (i <= c.expected) {
        EXPECT_EQ(outcome.game.Planets[i], Planet(100 + i, 200 + i, 10 + i, 0)) << i;
      } else if (i == 7) {
        EXPECT_EQ(outcome.game.Planets[i], Planet(70, 70, 7, 1));
      } else if (i <= 4) {
        EXPECT_EQ(outcome.game.Planets[i], (TBody{0, 0, 0, 0, 20, 0, 1})) << i;
      }
    }
  }
}

TEST(LoadStage, ReadsTheFileAgainAtEveryReset) {
  ScratchDir dir;
  TGameRecord game;
  game.StageFiles[0] = "St2.txt";
  WriteStage("St2.txt", SampleStage(2));
  ResetStage(game);
  EXPECT_EQ(game.PlanetHigh, 2);
  WriteStage("St2.txt", SampleStage(6));
  ResetStage(game);
  EXPECT_EQ(game.PlanetHigh, 6);
}

TEST(InOutError, MessagesByCode) {
  const std::pair<int, const char*> cases[] = {
      {2, "ファイルが見つかりません"},
      {3, "不正なファイル名です"},
      {4, "オープンしたファイルが多すぎます"},
      {5, "ファイルへのアクセスが拒否されました"},
      {100, "ファイルの末尾以降を読み込みました"},
      {101, "ディスクがいっぱいです"},
      {106, "入力値が数値ではありません"},
      {32, "I/O エラー (32)"},
      {1, "I/O エラー (1)"},
  };
  for (auto [code, message] : cases) {
    EXPECT_EQ(EInOutError(code).Message(), message);
    EXPECT_EQ(EInOutError(code).ErrorCode, code);
  }
}

}  // namespace
