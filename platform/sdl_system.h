// What the SDL backend needs from the operating system under it, one file
// per system (sdl_system_linux.cpp, sdl_system_win32.cpp, sdl_system_web.cpp):
// the sleep and its precision, the video drivers and the screen they show the
// window on, the window's outer corner and size, putting boxes of the window
// surface on the screen, and a box for a start that failed. The error box
// itself is RunErrorBox (error_box_window.h). Only sdl_backend.cpp includes
// this, and sdl_present.cpp for MonitorDpi and the update.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/graphics.h"

struct SDL_Window;
struct SDL_Rect;

// Called once when the backend starts, before any frame's pause: makes the
// 50 ms pause as exact as the system allows. EndPreciseSleep undoes it when
// the backend goes.
void BeginPreciseSleep();
void EndPreciseSleep();

// Called by the frame's pause (TSdlInput::PauseUntil): blocks the GUI thread
// until `end`. On a desktop the thread sleeps; on a page the program hands
// the page back to the browser for the whole time, so it idles and its
// presses and drops come in meanwhile.
void SleepUntil(std::chrono::steady_clock::time_point end);

// Called right after the hidden window is created: puts the window's outer
// top-left corner (frame included) at (left, top) on the screen.
void PlaceOuterCorner(SDL_Window* window, int left, int top);

// The window's outer size, frame and title bar included, where the system
// tells it without SDL's help; nullopt leaves it to SDL.
std::optional<TSize> SystemOuterSize(SDL_Window* window);

// Windows only (sdl_present.cpp asks on Windows alone): the DPI of the
// monitor the window is on, as Windows tells it to a DPI-aware program.
double MonitorDpi(SDL_Window* window);

// Called by every present (TSdlPresenter) with the boxes of the window
// surface to put on the screen, all in one update: SDL's own update on a
// desktop; on a page the boxes alone onto the canvas, where SDL would put
// the whole surface for any box. False when it failed.
bool UpdateWindowBoxes(SDL_Window* window, const SDL_Rect* boxes, int count);

// The SDL video drivers that show a window on this system, in the order to
// try them, when SDL_VIDEODRIVER names none.
std::string SystemVideoDrivers();

// Called right before SDL's video starts, whichever driver is to start:
// what SDL must be told to put the window where the system's own settings
// say (on X11, on the screen that DISPLAY names), and on Linux that no D-Bus
// session bus is to be started for it where the desktop has none.
void PrepareSystemVideo();

// The start-up failure's message (after "Kelvaro: ") when none of those
// drivers started: that no window system answers, and why, or what else
// kept the window from the screen.
std::string NoWindowSystemMessage();

// Called by ReportStartFailure after the text went to standard error: a
// Windows window program has no console, so there it shows the text in the
// system's error box too; elsewhere it does nothing.
void ShowStartFailureBox(const std::string& caption, const std::string& text);

// Called once when the game window's input starts: `onQuit` is called for
// SIGTERM and SIGINT from then on. A signal the program was started with
// ignored (SIGINT of a job started in the background) stays ignored, as the
// one who started it asked.
void CatchQuitSignals(void (*onQuit)(int));
