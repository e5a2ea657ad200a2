// Where the running program lies, on Linux.
#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>

#include "platform/application.h"

// The kernel's link to the program file. A path it cannot give (longer
// than PATH_MAX) leaves the name the program was started by (argv[0], the
// first string of its command line), whose last part is the program's name
// all the same, so the caption and the window class keep it.
std::string ProgramFilePath() {
  char path[PATH_MAX + 1];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length > 0 && static_cast<std::size_t>(length) < sizeof path) {
    return std::string(path, static_cast<std::size_t>(length));
  }
  std::ifstream commandLine("/proc/self/cmdline", std::ios::binary);
  std::string startedAs;
  if (std::getline(commandLine, startedAs, '\0') && !startedAs.empty()) return startedAs;
  return "Kelvaro";
}

const char* FolderSeparators() { return "/"; }
