// The game window's input on SDL2: everything the window system delivers is
// moved into one bounded queue at every turn, and a quit request, from the
// window's close box or from SIGTERM or SIGINT, always comes first. Used by
// the SDL backend only, on the GUI thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "input_queue.h"
#include "sdl_input_hooks.h"

union SDL_Event;
struct SDL_MouseButtonEvent;

class TSdlInput {
 public:
  TSdlInput() = default;
  // SDL no longer calls the filter of an input that is gone.
  ~TSdlInput();
  TSdlInput(const TSdlInput&) = delete;
  TSdlInput& operator=(const TSdlInput&) = delete;

  // Called once the game window exists, before it is shown: becomes SDL's
  // event filter (SDL has one), stops text input and, on X11, SDL's pointer
  // grabs, and takes over SIGTERM and SIGINT. `scale` is the window's pixels
  // per client pixel: press positions are divided by it, rounding down.
  void Start(SDL_Window* window, int scale);

  // The backend's PollEvent: takes in what SDL holds, then one event.
  bool Poll(TPlatformEvent& event);
  // The backend's WaitEvent: returns once an event waits or a quit request
  // came, whichever way it came.
  void Wait();
  // The backend's Sleep: the frame's pause, until `end`, after which what
  // the window system sent meanwhile is taken in at once (queued, not
  // handled: presses are still handled between frames), before the frame's
  // present makes a round trip to the X server, which would read all of it
  // into Xlib's queue in one piece.
  void PauseUntil(std::chrono::steady_clock::time_point end);
  // Called when the client area lost its picture on the screen (SDL made the
  // window surface anew): a repaint request waits as after an uncovering.
  void QueueRepaint();
  // Called around an error box's loop. Meanwhile the game window takes no
  // input: its presses and its close box are dropped as they come, and
  // only its being uncovered is kept, for TakeUncoveredUnderBox. Once the
  // box is gone, the presses that came before it are dropped too and the
  // buttons the game saw go down are released.
  void BeginBox();
  void EndBox();
  // True when the game window was uncovered since the box opened or since
  // the last call: the box's loop repaints it then.
  bool TakeUncoveredUnderBox();

  // True once a quit request has been taken in, or a quit signal arrived.
  bool QuitRequested() const;

 private:
  static int TakeEvent(void* input, SDL_Event* sdlEvent);
  void NoteServerButton(const SDL_SysWMmsg& message);
  void UseServerPosition(const SDL_MouseButtonEvent& sdlButton, TPlatformEvent& event);
  void TakeDelivered();

  TInputQueue queue_;
  std::uint32_t windowId_ = 0;
  int scale_ = 1;
  std::optional<std::uint64_t> systemWindow_;  // set where the system adds events of its own (X11)
  std::optional<TSystemButton> serverButton_;  // the system's button event SDL is raising events for
  bool boxOpen_ = false;
  bool uncoveredUnderBox_ = false;
};
