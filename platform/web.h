// The game in a browser page: the SDL window on the page's canvas, with what
// a page does differently from a desktop window. The page's script (web/)
// provides the hooks named here; without them (under node) the backend runs
// as a plain SDL backend and prints its error boxes.
#pragma once

#include <string>

#include "sdl_backend.h"

// The folder of the page's files that the game reads as its current folder:
// Bk.bmp, the stage files, and whatever a player drops onto the page.
inline constexpr const char* kWebGameFolder = "/game";

class TWebBackend : public TSdlBackend {
 public:
  // Enters the game folder and names the program file, so the title rule
  // gives the page's caption; main_web.cpp makes one for each run.
  TWebBackend();

  // Frame 0 for the page: the window is up and no frame has run yet.
  void ShowWindow() override;
  // A restart asked for by the page (after a drop) ends the run with a quit.
  bool PollEvent(TPlatformEvent& event) override;
  // Tells the page that the first frame is on the canvas.
  bool Present(const TBitmap& client, std::span<const TRect> boxes) override;
  // Every frame begins with the one sleep: the page learns the frame count
  // here, before the frame's pause, so a press it makes now comes between
  // this frame and the next. SDL gives the page back to the browser in
  // every present; after a frame that presented nothing (its picture was
  // the one on the canvas), the sleep gives it back instead, at the same
  // place in the loop, or the page would never run again.
  void Sleep(int milliseconds) override;

  // Whether the run ended for a restart; clears the request.
  static bool TakeRestartRequest();

 protected:
  // The page's own modal dialog; the wasm waits for its OK meanwhile.
  bool ShowModalBox(const std::string& caption, const std::string& text) override;

 private:
  int framesBegun_ = 0;
  bool firstFrameShown_ = false;
  bool presentedSinceSleep_ = false;
};
