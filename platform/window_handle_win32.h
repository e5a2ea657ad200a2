// The Windows window under an SDL window, for the platform's *_win32.cpp
// files (the error box, the window's place and its monitor's DPI).
#pragma once

#include <windows.h>

struct SDL_Window;

// Null for no window, or one that SDL does not show through Windows.
HWND WindowHandle(SDL_Window* window);
