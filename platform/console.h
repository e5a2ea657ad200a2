// What a program asks of the system about its standard streams and itself:
// that they are safe to write to, whether its error stream is a terminal a
// person watches, and how much memory it holds. The stage tool shows a
// search's progress only to a person. Each system has its own
// implementation (console_posix.cpp, console_win32.cpp).
#pragma once

#include <cstddef>

// Called by the game's program entry before anything else, so before any
// library opens a file: a standard input, output or error that the program
// was started without is opened on the null device, so that no later file
// (the window system's connection above all) takes its number and receives
// what a library writes to standard error. A write to a standard stream
// whose reader has gone is dropped instead of ending the program.
void GuardStandardStreams();

// True when standard error goes to a terminal, not to a file or a pipe.
bool ErrorStreamIsTerminal();

// The process's resident memory in bytes now, or 0 when the system does not
// say.
std::size_t ResidentBytes();
