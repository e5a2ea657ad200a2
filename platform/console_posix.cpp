#include "platform/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>

// The lowest free number is the one an open takes, so the streams are
// filled in order. Where even the null device cannot be opened, the root
// folder, open for reading only, holds the number: a write to it fails.
void GuardStandardStreams() {
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    int opened = open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened < 0) opened = open("/", O_RDONLY | O_DIRECTORY);
    if (opened >= 0 && opened != stream) {
      dup2(opened, stream);
      close(opened);
    }
  }
  // A broken pipe is then a failed write (EPIPE), which stdio drops.
  std::signal(SIGPIPE, SIG_IGN);
}

bool ErrorStreamIsTerminal() { return isatty(STDERR_FILENO) == 1; }

// /proc/self/statm: the program's size, then its resident pages.
std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  const long pageSize = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 on failure, hence the signed test; 500 pages of 4096 bytes make 2048000.
  return pageSize > 0 ? resident * static_cast<std::size_t>(pageSize) : 0;
}
