/*
 * Makes randomly named temporary folders and moves the process in and out of them. The current
 * directory belongs to the whole process, so TInsideFolder objects must nest, each restoring the
 * path it saw on entry. Removal ignores errors, while a failed return aborts.
 */
#include "harness/scratch_folder.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <system_error>

namespace harness {

namespace fs = std::filesystem;

namespace {

// A name nobody else picked: create_directory fails for a name that exists,
// so a clash is seen and another name tried.
fs::path MakeFreshFolder(const std::string& prefix) {
  const fs::path base = fs::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 names(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = base / (prefix + "-" + std::to_string(names() % 1000000000000ull));
    std::error_code error;
    if (fs::create_directory(candidate, error)) return candidate;
    // An existing folder gives false with no error, so the loop goes on; a real error, such as a
    // missing parent, would recur for other names and ends the search.
    if (error) throw std::runtime_error("cannot make a scratch folder in " + base.string() + ": " + error.message());
  }
  throw std::runtime_error("cannot find a free scratch folder name in " + base.string());
}

}  // namespace

TScratchFolder::TScratchFolder(const std::string& prefix) : path_(MakeFreshFolder(prefix)) {
  // Set explicitly, because the process umask may have masked out some of these bits at creation.
  fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
}

TScratchFolder::~TScratchFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

TInsideFolder::TInsideFolder(const fs::path& folder) : previous_(fs::current_path()) {
  std::error_code error;
  fs::current_path(folder, error);
  if (error) throw std::runtime_error("cannot enter " + folder.string() + ": " + error.message());
}

TInsideFolder::~TInsideFolder() {
  std::error_code error;
  fs::current_path(previous_, error);
  if (error) {
    std::fprintf(stderr, "cannot go back to %s: %s\n", previous_.string().c_str(), error.message().c_str());
    std::abort();
  }
}

const TScratchFolder& ProcessScratchFolder(const std::string& prefix) {
  static const TScratchFolder folder(prefix);
  return folder;
}

// inside_ is destroyed first, so the process is back in its earlier directory before this folder
// is deleted.
TScratchDir::TScratchDir(const std::string& prefix) : folder_(prefix), inside_(folder_.Path()) {}

}  // namespace harness
