// Scratch folders for everything that runs the game without a window. The
// game reads Bk.bmp and its stage files by relative name from the current
// directory, so a test, a benchmark or a fuzz target makes a private folder,
// writes the files it wants there, and runs the game inside it.
#pragma once

#include <filesystem>
#include <string>

namespace harness {

// A fresh, empty folder under the system's temporary folder, removed with
// everything in it when the object goes. Others may read and enter it, so a
// test that gives up its privileges still reaches the files. Raises
// std::runtime_error when no folder can be made.
class TScratchFolder {
 public:
  explicit TScratchFolder(const std::string& prefix = "kelvaro");
  ~TScratchFolder();
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Makes `folder` the current directory while it lives, and the one before
// it again afterwards. Raises std::runtime_error when the folder cannot be
// entered; a way back that has gone ends the process with a message, since
// nothing after it could trust its own current directory.
class TInsideFolder {
 public:
  explicit TInsideFolder(const std::filesystem::path& folder);
  ~TInsideFolder();
  TInsideFolder(const TInsideFolder&) = delete;
  TInsideFolder& operator=(const TInsideFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

// One folder for the whole process, made by the first call (with that
// call's prefix) and removed when the process ends normally. A fuzz target
// makes it at start-up, and works inside it for each input; between inputs
// the process is back where libFuzzer keeps its corpus.
const TScratchFolder& ProcessScratchFolder(const std::string& prefix = "kelvaro");

// A scratch folder that is the current directory for its whole life: one
// test's or one benchmark's.
class TScratchDir {
 public:
  explicit TScratchDir(const std::string& prefix = "kelvaro");
  const std::filesystem::path& Path() const { return folder_.Path(); }

 private:
  TScratchFolder folder_;  // made first, removed last
  TInsideFolder inside_;
};

}  // namespace harness
