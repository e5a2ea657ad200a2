// What the game window's input (sdl_input.cpp) asks of the window system
// under SDL, one file per system beside this: sdl_input_x11.cpp where SDL
// runs on X11, sdl_input_none.cpp where the system has nothing to add and
// SDL's own events are taken as they come (Windows, the browser).
//
// Why X11 needs them: SDL reports a press at the pointer position it last
// saw, held inside the window unless it grabs the pointer at every press (a
// round trip to the server each time); the server's own event carries the
// real position, outside the window too while a button is held. And SDL
// asks the server for pointer motion and raw device events, six events with
// every click, none of which the game reads.
#pragma once

#include <cstdint>
#include <optional>

struct SDL_Window;
struct SDL_SysWMmsg;

struct TSystemButton {
  bool down = false;
  int button = 0;  // the server's number: 1 left, 2 middle, 3 right
  int x = 0, y = 0;
};

// Called when the input starts: the window system's own window under an SDL
// window (an X11 window id); nullopt where the system has no events of its
// own to add, and then the other hooks are never called.
std::optional<std::uint64_t> SystemWindowOf(SDL_Window* window);

// Called once, right after SystemWindowOf found the window. On X11: asks
// the X server to send no pointer motion for the window and no raw
// device events at all: SDL's XInput2 selections on the window and on the
// root window are cleared, and motion leaves the window's core event mask.
// Only SDL's relative mouse mode, which the game never uses, needs them.
void StopSystemPointerMotion(SDL_Window* window);

// Called for each of SDL's window-system messages: the button event in it,
// when it is one of the given system window's; nullopt for anything else.
std::optional<TSystemButton> SystemButtonOf(const SDL_SysWMmsg& message, std::uint64_t window);

// Called for each of SDL's window-system messages while an error box is
// open: true when it tells the keys held down (X11's KeymapNotify, sent
// right after a window gains the focus or the pointer).
bool IsSystemKeymap(const SDL_SysWMmsg& message);
