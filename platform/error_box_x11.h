// The error box as a window of our own on X11: a modal dialog of the game
// window, drawn with our canvas, with its own little loop. Called by the SDL
// backend's ShowErrorBox on the GUI thread.
#pragma once

#include <functional>
#include <string>

struct SDL_Window;

enum class TErrorBoxEnd {
  Dismissed,      // OK, Return, Space, Escape or the box's close box
  QuitRequested,  // SIGTERM or SIGINT (SDL's quit request) while it was open
  NotShown,       // no X11 window system, or nothing to draw the text with
};

// Shows the box centred over `owner` (over the place where it will appear
// if it is not shown yet; transient for it once it is) and returns when the
// box is gone. Meanwhile the owner takes no input, and `repaintOwner` is
// called whenever the owner is uncovered. Pointer and key events of the
// owner are taken from the queue and dropped.
TErrorBoxEnd RunErrorBox(SDL_Window* owner, bool ownerShown, const std::string& caption,
                         const std::string& text, const std::function<void()>& repaintOwner);
