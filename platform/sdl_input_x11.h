// The game window's input where SDL runs on X11, for sdl_input.cpp. SDL
// reports a press at the pointer position it last saw, held inside the
// window unless it grabs the pointer at every press (a round trip to the
// server each time); the server's own event carries the real position,
// outside the window too while a button is held. And SDL asks the server
// for pointer motion and raw device events, six events with every click,
// none of which the game reads.
#pragma once

#include <cstdint>
#include <optional>

struct SDL_Window;
struct SDL_SysWMmsg;

struct TX11Button {
  bool down = false;
  int button = 0;  // the server's number: 1 left, 2 middle, 3 right
  int x = 0, y = 0;
};

// The X11 window of an SDL window; nullopt when SDL does not run on X11.
std::optional<std::uint64_t> X11WindowOf(SDL_Window* window);

// Asks the X server to send no pointer motion for the window and no raw
// device events at all: SDL's XInput2 selections on the window and on the
// root window are cleared, and motion leaves the window's core event mask.
// Only SDL's relative mouse mode, which the game never uses, needs them.
void X11StopPointerMotion(SDL_Window* window);

// The button event in SDL's window-system message, when it is one of the
// given X11 window's; nullopt for anything else.
std::optional<TX11Button> X11ButtonOf(const SDL_SysWMmsg& message, std::uint64_t window);

// True when SDL's window-system message is an X11 KeymapNotify: the keys
// held down, sent right after a window gains the focus or the pointer.
bool X11IsKeymap(const SDL_SysWMmsg& message);
