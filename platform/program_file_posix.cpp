// Where the running program lies, on Linux.
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/application.h"

std::string ProgramFilePath() {
  char path[PATH_MAX];
  // readlink writes no terminating null, so only the returned length tells where the path ends.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  // On failure (-1) the caller gets a bare name without a folder.
  if (length <= 0) return "kelvaro";
  return std::string(path, static_cast<std::size_t>(length));
}

const char* FolderSeparators() { return "/"; }
