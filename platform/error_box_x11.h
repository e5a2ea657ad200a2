// The error box as a window of our own on X11: a modal dialog of the game
// window, drawn with our canvas, with its own little loop. Called by the SDL
// backend's ShowErrorBox on the GUI thread.
#pragma once

#include <functional>
#include <string>

struct SDL_Window;

enum class TErrorBoxEnd {
  Dismissed,      // OK, Return, Space, Escape or the box's close box
  QuitRequested,  // SIGTERM or SIGINT while it was open
  NotShown,       // no X11 window system, or nothing to draw the text with
};

// The game window the box belongs to, and what its input tells the box's
// loop at every turn. The owner's own events never reach the box: the
// game's input keeps them (and drops its presses while the box is open).
struct TErrorBoxOwner {
  SDL_Window* window = nullptr;
  bool shown = false;                   // the box is centred over it either way
  int scale = 1;                        // its window pixels per game pixel: the box's too
  std::function<bool()> quitRequested;  // a quit signal came: the box goes at once
  std::function<bool()> takeUncovered;  // the owner was uncovered since the last turn
  std::function<void()> repaint;        // repaints the owner
};

// Shows the box centred over the owner (over the place where it will appear
// if it is not shown yet; transient for it once it is) and returns when the
// box is gone.
TErrorBoxEnd RunErrorBox(const TErrorBoxOwner& owner, const std::string& caption, const std::string& text);
