// A private folder for one fuzzing process. The game reads its files by
// relative name from the current directory, so each target makes a folder
// of its own once and works in it for each input, writing the input there as
// a real file. Between inputs the process is back in the directory it
// started in, where libFuzzer reads its corpus and writes what it finds.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace scratch_folder {

inline std::filesystem::path& Made() {
  static std::filesystem::path path;
  return path;
}

inline void RemoveMade() {
  std::error_code ignored;
  std::filesystem::remove_all(Made(), ignored);
}

[[noreturn]] inline void Fatal(const std::string& what) {
  std::fprintf(stderr, "fuzz set-up: %s\n", what.c_str());
  std::abort();
}

// Called once from LLVMFuzzerInitialize: makes the folder, and removes it
// again when the process exits normally.
inline void Make(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) Fatal("cannot make a folder like " + pattern);
  Made() = pattern;
  std::atexit(RemoveMade);
}

// The folder is the current directory while one of these lives: one input.
class TInside {
 public:
  TInside() : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (previous_ < 0 || chdir(Made().c_str()) != 0) Fatal("cannot enter " + Made().string());
  }
  ~TInside() {
    if (fchdir(previous_) != 0) Fatal("cannot leave " + Made().string());
    close(previous_);
  }
  TInside(const TInside&) = delete;
  TInside& operator=(const TInside&) = delete;

 private:
  int previous_;
};

// Replaces the file `name` in the current directory with exactly these bytes.
// Inside the folder, so that is where it lands.
inline void Write(const char* name, const std::uint8_t* data, std::size_t size) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fatal(std::string("cannot write ") + name);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) Fatal(std::string("short write to ") + name);
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

}  // namespace scratch_folder
