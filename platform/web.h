// The game in a browser page: the SDL window on the page's canvas, with what
// a page does differently from a desktop window. The page's script (web/)
// provides the hooks named here; without them (under node) the backend runs
// as a plain SDL backend and prints its error boxes.
#pragma once

#include <string>
#include <vector>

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
  // Puts the boxes on the canvas that show something new there, and tells
  // the page when the first frame is on the canvas.
  bool Present(const TBitmap& client, std::span<const TRect> boxes) override;
  // Every frame begins with the one sleep: the page learns the frame count
  // here, before the frame's pause, so a press it makes now comes between
  // this frame and the next.
  void Sleep(int milliseconds) override;

  // Whether the run ended for a restart; clears the request.
  static bool TakeRestartRequest();

 protected:
  // The page's own modal dialog; the wasm waits for its OK meanwhile.
  bool ShowModalBox(const std::string& caption, const std::string& text) override;

 private:
  // The part of a present's box to put on the canvas: none when the canvas
  // shows it already or the page is hidden.
  TRect BoxToShow(const TBitmap& client, const TRect& box);
  bool NoteShown(const TBitmap& client, const TRect& box);

  int framesBegun_ = 0;
  bool firstFrameShown_ = false;
  std::vector<TColor> shown_;  // what the canvas shows, row by row
  int shownWidth_ = -1, shownHeight_ = -1;
};
