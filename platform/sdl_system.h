// What the SDL backend needs from the operating system under it, one file
// per system (sdl_system_linux.cpp, sdl_system_win32.cpp): the sleep's
// precision, the video drivers, the window's outer corner and size, and a
// box for a start that failed. The error box itself is RunErrorBox
// (error_box_x11.h), which sdl_system_win32.cpp provides on Windows. Only
// sdl_backend.cpp includes this.
#pragma once

#include <optional>
#include <string>

#include "platform/graphics.h"

struct SDL_Window;

// Called once when the backend starts, before any frame's pause: makes the
// 50 ms pause as exact as the system allows. EndPreciseSleep undoes it when
// the backend goes.
void BeginPreciseSleep();
void EndPreciseSleep();

// Called right after the hidden window is created: puts the window's outer
// top-left corner (frame included) at (left, top) on the screen.
void PlaceOuterCorner(SDL_Window* window, int left, int top);

// The window's outer size, frame and title bar included, where the system
// tells it without SDL's help; nullopt leaves it to SDL.
std::optional<TSize> SystemOuterSize(SDL_Window* window);

// Called once, just before SDL's video starts: tells SDL what this system
// needs it to know first. On Linux, SDL connects to the desktop's D-Bus
// session bus, and where no bus is named or found it would start one
// through dbus-launch (a process left behind, or a dozen failed starts where
// it is not installed); the game uses nothing of D-Bus, so there SDL is told
// that no bus is to be had.
void PrepareVideoStart();

// The SDL video drivers that show a window on this system, in the order to
// try them, when SDL_VIDEODRIVER names none.
std::string SystemVideoDrivers();

// Why none of them started, for the start-up failure's message.
std::string NoWindowSystemReason();

// Called by ReportStartFailure after the text went to standard error: a
// Windows window program has no console, so there it shows the text in the
// system's error box too; elsewhere it does nothing.
void ShowStartFailureBox(const std::string& caption, const std::string& text);

// Called once when the game window's input starts: `onQuit` is called for
// SIGTERM and SIGINT from then on. A signal the program was started with
// ignored (SIGINT of a job started in the background) stays ignored, as the
// one who started it asked.
void CatchQuitSignals(void (*onQuit)(int));
