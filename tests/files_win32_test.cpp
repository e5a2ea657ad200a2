// The file services on Windows: binary reads, Windows' own error numbers for
// each cause, and a file that another holder keeps without sharing.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "fixtures.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "stage/stage_file.h"

namespace {

using fixtures::ScratchDir;
using fixtures::WriteBytes;
namespace fs = std::filesystem;

std::optional<int> OpenErrorOf(const std::string& name) {
  try {
    TFileReader file(name);
    file.Close();
  } catch (const EInOutError& error) {
    return error.ErrorCode;
  }
  return std::nullopt;
}

std::vector<std::uint8_t> ReadAll(const std::string& name) {
  TFileReader file(name);
  std::vector<std::uint8_t> bytes(100);
  bytes.resize(file.Read(bytes.data(), bytes.size()));
  file.Close();
  return bytes;
}

// Opened as another program would, sharing nothing, until it goes out of scope.
class THeldWithoutSharing {
 public:
  explicit THeldWithoutSharing(const char* name)
      : file_(CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~THeldWithoutSharing() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  bool Held() const { return file_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE file_;
};

// A text-mode read would drop the CR before the LF and stop at the 0x1A.
TEST(WindowsFiles, ReadsEveryByteInBinary) {
  ScratchDir dir;
  const std::vector<std::uint8_t> bytes{0x0D, 0x0A, 0x1A, 0x00, 'a', 0x0D, 0x1A, 0xFF};
  WriteBytes("St2.txt", bytes);
  EXPECT_EQ(ReadAll("St2.txt"), bytes);
}

TEST(WindowsFiles, EachCauseHasWindowsErrorNumber) {
  ScratchDir dir;
  WriteBytes("seven", {1, 2, 3, 4, 5, 6, 7});
  fs::create_directory("folder");
  struct Case {
    std::string name;
    bool exists;
    std::optional<int> errorCode;
  } cases[] = {
      {"seven", true, std::nullopt},
      {"SEVEN", true, std::nullopt},  // names do not differ by case on Windows
      {"missing", false, 2},
      {"no-folder\\seven", false, 3},
      {"no-folder/seven", false, 3},
      {"", false, 2},
      {std::string("seven\0.txt", 10), false, 3},
      {"folder", false, std::nullopt},  // opens as a folder, which reads nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileExists(c.name), c.exists);
    EXPECT_EQ(OpenErrorOf(c.name), c.errorCode);
  }
  TFileReader folder("folder");
  EXPECT_EQ(folder.Kind(), TFileKind::Folder);
}

// The game only reads: a read-only file loads, and so does one that another
// program has open for reading and writing with sharing.
TEST(WindowsFiles, ReadOnlyAndSharedFilesLoad) {
  ScratchDir dir;
  WriteBytes("seven", {1, 2, 3, 4, 5, 6, 7});
  fixtures::MakeReadOnly("seven");
  EXPECT_EQ(ReadAll("seven").size(), 7u);
  HANDLE shared =
      CreateFileA("seven", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(shared, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll("seven").size(), 7u);
  CloseHandle(shared);
  SetFileAttributesA("seven", FILE_ATTRIBUTE_NORMAL);  // so the scratch folder can go
}

TEST(WindowsFiles, StageHeldWithoutSharingGivesSharingViolation) {
  ScratchDir dir;
  WriteBytes("St2.txt", std::vector<std::uint8_t>(592, 0));
  TGameRecord game{};
  ResetStage(game);
  {
    THeldWithoutSharing held("St2.txt");
    ASSERT_TRUE(held.Held());
    try {
      LoadStage(game, "St2.txt");
      ADD_FAILURE() << "the load did not fail";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.ErrorCode, 32);
      EXPECT_EQ(error.Message(), "I/O エラー (32)");
    }
    EXPECT_EQ(game.PlanetHigh, 4) << "a failed load keeps the reset values";
  }
  EXPECT_FALSE(OpenErrorOf("St2.txt")) << "released again";
}

}  // namespace
