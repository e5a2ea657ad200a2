/*
 * Asks the system afresh at each call and keeps no state.
 */
#include "platform/console.h"

#include <unistd.h>

#include <fstream>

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
