// The file services: what each kind of name exists as, opens as and reads,
// and the I/O codes of their failures.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "fixtures.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace {

using fixtures::ScratchDir;
using fixtures::WriteBytes;
namespace fs = std::filesystem;

// What opening a name gives: its kind and size, and what a read of up to
// 100 bytes returns; or the code of the error raised.
struct Opened {
  std::optional<int> errorCode;
  TFileKind kind = TFileKind::File;
  std::optional<std::uint64_t> size;
  std::vector<std::uint8_t> read;
};

Opened OpenAndRead(const std::string& name) {
  Opened opened;
  try {
    TFileReader file(name);
    opened.kind = file.Kind();
    opened.size = file.Size();
    opened.read.resize(100);
    opened.read.resize(file.Read(opened.read.data(), opened.read.size()));
    file.Close();
  } catch (const EInOutError& error) {
    opened.errorCode = error.ErrorCode;
  }
  return opened;
}

// A folder holding one of each kind of name the game may meet.
class FileNames : public ::testing::Test {
 protected:
  ScratchDir dir;
  void SetUp() override {
    WriteBytes("seven", {1, 2, 3, 4, 5, 6, 7});
    WriteBytes("empty", {});
    fs::create_directory("folder");
    fs::create_symlink("folder", "link-to-folder");
    fs::create_symlink("seven", "link-to-file");
    fs::create_symlink("nowhere", "dangling");
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
  }
};

TEST_F(FileNames, ExistOpenAndReadByKind) {
  const std::vector<std::uint8_t> seven{1, 2, 3, 4, 5, 6, 7};
  struct Case {
    std::string name;
    bool exists;
    std::optional<int> errorCode;
    TFileKind kind;
    std::optional<std::uint64_t> size;
    std::vector<std::uint8_t> read;
  } cases[] = {
      {"seven", true, std::nullopt, TFileKind::File, 7, seven},
      {"link-to-file", true, std::nullopt, TFileKind::File, 7, seven},
      {"empty", true, std::nullopt, TFileKind::File, 0, {}},
      // No writer: the pipe is at its end at once, and opening did not wait.
      {"pipe", true, std::nullopt, TFileKind::Stream, std::nullopt, {}},
      {"/dev/zero", true, std::nullopt, TFileKind::Stream, std::nullopt, std::vector<std::uint8_t>(100, 0)},
      {"folder", false, std::nullopt, TFileKind::Folder, std::nullopt, {}},
      {"link-to-folder", false, std::nullopt, TFileKind::Folder, std::nullopt, {}},
      {"dangling", false, 2, {}, {}, {}},
      {"missing", false, 2, {}, {}, {}},
      {"", false, 2, {}, {}, {}},
      {std::string("seven\0.txt", 10), false, 3, {}, {}, {}},
      {std::string(5000, 'a'), false, 3, {}, {}, {}},
      {"missing/seven", false, 2, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 40));
    EXPECT_EQ(FileExists(c.name), c.exists);
    const Opened opened = OpenAndRead(c.name);
    EXPECT_EQ(opened.errorCode, c.errorCode);
    if (c.errorCode) continue;
    EXPECT_EQ(opened.kind, c.kind);
    EXPECT_EQ(opened.size, c.size);
    EXPECT_EQ(opened.read, c.read);
  }
}

// Whoever holds the other end, a pipe gives what is waiting in it and then
// ends; the read never waits for more.
TEST_F(FileNames, PipeWithAWriterGivesWhatWaits) {
  const int writer = open("pipe", O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  for (std::size_t waiting : {std::size_t{0}, std::size_t{3}, std::size_t{250}}) {
    SCOPED_TRACE(waiting);
    const std::vector<std::uint8_t> bytes(waiting, 0x5A);
    ASSERT_EQ(write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    TFileReader file("pipe");
    std::vector<std::uint8_t> got(100);
    EXPECT_EQ(file.Read(got.data(), got.size()), std::min<std::size_t>(waiting, 100));
    // What is left over is drained here, so the next case starts empty.
    while (file.Read(got.data(), got.size()) > 0) {
    }
    file.Close();
  }
  close(writer);
}

TEST_F(FileNames, SeekMovesTheReadOfAFile) {
  TFileReader file("seven");
  file.Seek(4);
  std::uint8_t got[10] = {};
  EXPECT_EQ(file.Read(got, sizeof got), 3u);
  EXPECT_EQ(got[0], 5);
  file.Seek(0);
  EXPECT_EQ(file.Read(got, 2), 2u);
  EXPECT_EQ(got[1], 2);
  file.Seek(100);
  EXPECT_EQ(file.Read(got, sizeof got), 0u);
}

// A file that may not be read, or one in a folder that may not be entered,
// raises the runtime's "access denied", code 5. Root may do both, so the
// opens run in a child process that has given up root for the unprivileged
// "nobody" user; its exit status is the code.
TEST_F(FileNames, AccessDeniedIsCodeFive) {
  WriteBytes("unreadable", {1, 2, 3});
  chmod("unreadable", 0000);
  fs::create_directory("closed");
  WriteBytes("closed/seven", {7});
  chmod("closed", 0000);
  for (const char* name : {"unreadable", "closed/seven"}) {
    SCOPED_TRACE(name);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
      _exit(OpenAndRead(name).errorCode.value_or(0));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
  }
  chmod("closed", 0700);  // so that the scratch folder can go
}

TEST_F(FileNames, MisuseRaisesInOutErrors) {
  const auto codeOf = [](auto&& operation) -> std::optional<int> {
    try {
      operation();
    } catch (const EInOutError& error) {
      return error.ErrorCode;
    }
    return std::nullopt;
  };
  std::uint8_t byte = 0;
  TFileReader pipe("pipe");
  EXPECT_TRUE(codeOf([&] { pipe.Seek(1); }).has_value());
  TFileReader file("seven");
  file.Close();
  EXPECT_EQ(codeOf([&] { file.Read(&byte, 1); }), 103);
  EXPECT_EQ(codeOf([&] { file.Seek(0); }), 103);
  EXPECT_EQ(codeOf([&] { file.Close(); }), 103);
  TFileReader folder("folder");
  EXPECT_EQ(folder.Read(&byte, 1), 0u);
  EXPECT_EQ(codeOf([&] { folder.Close(); }), std::nullopt);
}

}  // namespace
