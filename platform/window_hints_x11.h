// What the window manager is told about our two kinds of window on X11:
// the game window (minimise and close, no maximise, no resize, both icons)
// and the error box (a modal dialog of the game window), both with the
// program file's name as their class. Called by the SDL
// backend and the error box right after creating a window, before it is
// shown, since a window manager reads most of this when the window maps.
#pragma once

#include "graphics.h"

struct SDL_Window;

// True when the window lives on an X11 display.
bool IsX11Window(SDL_Window* window);

// The Motif hints and allowed actions of a fixed-size window with a
// minimise box, and the icons in _NET_WM_ICON (either may be null). False
// when the window is not on X11.
bool SetGameWindowHints(SDL_Window* window, const TBitmap* icon32, const TBitmap* icon16);

// A modal dialog that can be moved and closed, nothing else; transient for
// `owner` unless that is null. False when the window is not on X11.
bool SetErrorBoxHints(SDL_Window* box, SDL_Window* owner);
