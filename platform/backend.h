// What a window system must provide to the application: one window, its
// events, presenting the client area, sleeping and a modal error box. The
// SDL backend is the real one; the headless backend serves the tests.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "graphics.h"

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// An event of the window system, already in our own terms. Mouse positions
// are client-area pixels of the game window; while a button is held they may
// lie outside the window.
struct TPlatformEvent {
  enum class Kind { Quit, MouseDown, MouseUp, Expose, Other };
  Kind kind = Kind::Other;
  TMouseButton button = TMouseButton::mbLeft;
  int x = 0, y = 0;
};

// The fixed properties of the game window.
struct TWindowDescription {
  std::string caption;
  int left = 0, top = 0;  // the outer top-left corner on the screen
  int clientWidth = 0, clientHeight = 0;
  const TBitmap* icon32 = nullptr;  // may be null
  const TBitmap* icon16 = nullptr;
};

class TBackend {
 public:
  virtual ~TBackend() = default;

  // Called once by TApplication::CreateForm: builds the window, not shown.
  virtual void CreateGameWindow(const TWindowDescription& description) = 0;
  // The window's outer size (frame and title bar included) where the window
  // system tells it, else the client size.
  virtual TSize OuterSize() = 0;
  // Called once by the form right after CreateGameWindow and OuterSize, when its
  // client area has its size: a backend may make the client area a view of
  // memory the window system reads, so a frame is composed in place.
  virtual void AdoptClientArea(TBitmap& client) { (void)client; }
  // Called once by TApplication::Run before the loop starts.
  virtual void ShowWindow() = 0;
  // Takes one waiting event without blocking; false when none waits.
  virtual bool PollEvent(TPlatformEvent& event) = 0;
  // Blocks until an event waits (the loop's idle handler left Done true).
  virtual void WaitEvent() = 0;
  // Puts the given boxes of the composed client area on the screen, all in
  // one update: the boxes where a turn changed it (a turn that changed
  // nothing presents nothing), or the whole of it. False when they could
  // not be put there now: the application marks them again, and the next
  // turn presents them, since a frame that changes nothing draws nothing.
  virtual bool Present(const TBitmap& client, std::span<const TRect> boxes) = 0;
  virtual void Sleep(int milliseconds) = 0;
  // A modal box with a stop icon and one OK button; returns when dismissed.
  // Events that arrive at the game window meanwhile are dropped, but for
  // its exposures: those call RepaintMainWindow.
  virtual void ShowErrorBox(const std::string& caption, const std::string& text) = 0;

  // Set by the application: repaints the main window and presents it. An
  // error box that runs a loop of its own calls it when the game window is
  // uncovered meanwhile.
  std::function<void()> RepaintMainWindow;
};
