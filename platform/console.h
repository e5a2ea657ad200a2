// What a command-line tool asks of the system about itself: whether its
// error stream is a terminal a person watches, and how much memory it holds.
// The stage tool shows a search's progress only to a person. Each system
// has its own implementation (console_posix.cpp, console_win32.cpp).
#pragma once

#include <cstddef>

// True when standard error goes to a terminal, not to a file or a pipe.
bool ErrorStreamIsTerminal();

// The process's resident memory in bytes now, or 0 when the system does not
// say.
std::size_t ResidentBytes();
