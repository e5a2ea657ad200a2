// What the SDL backend needs from the operating system under it, one file
// per system (sdl_system_linux.cpp, sdl_system_win32.cpp): the sleep's
// precision, the window's outer corner and size, and the error box. Only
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

// Shows the system's modal error box with a stop icon and one OK button
// over `parent` (null before the window is shown), and returns once it is
// dismissed; false when no box could be shown.
bool ShowSystemErrorBox(SDL_Window* parent, const std::string& caption, const std::string& text);

// Whether the system shows a window program's standard error to anyone: a
// program started from a Linux desktop or terminal has one; a Windows window
// program has none, so it needs a box for what it could not say otherwise.
bool StandardErrorIsSeen();
