// The console services on Windows.
#define WIN32_LEAN_AND_MEAN
#define PSAPI_VERSION 2  // the memory counters from kernel32, no psapi.dll
#include <windows.h>
// After <windows.h>, whose types they use.
#include <io.h>
#include <psapi.h>

#include <cstdio>

#include "platform/console.h"

// A window program has no standard streams to lose, no window-system
// connection that could take their place and no SIGPIPE.
void GuardStandardStreams() {}

bool ErrorStreamIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

// The working set is what Windows keeps in memory for the program.
std::size_t ResidentBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) == 0) return 0;
  return counters.WorkingSetSize;
}
