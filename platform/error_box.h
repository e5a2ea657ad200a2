// The picture of the error box: a stop icon, the message wrapped to fit the
// screen, and one OK button that has the focus, drawn with our own canvas
// and the game's face. The real window (error_box_x11.cpp) shows it; the
// headless backend draws the same picture, so tests can compare the two
// pixel for pixel. No window system is seen here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphics.h"

// Where everything in the box lies, in box pixels.
struct TErrorBoxLayout {
  TSize size;                      // the box's client area
  TRect icon;                      // the stop icon's 32 x 32 square
  int textLeft = 0, textTop = 0;   // the first line's cell
  int lineHeight = 0;              // from one line's top to the next
  std::vector<std::string> lines;  // the message, wrapped
  TRect button;                    // the OK button
  TRect panel;                     // the white part above the button's band
};

// The largest box client area that still fits a screen of usable size
// `screen` with room for a window manager's frame and title bar.
TSize LargestErrorBox(TSize screen);

// Lays the message out for a screen (its usable area) of that size: lines
// break at the message's own line breaks, then between words, and a word
// wider than a line breaks between its characters. Lines that would not fit
// the screen are dropped, the last one shown ending in "…". Measures with
// the game's face; throws Exception when no face can be opened.
TErrorBoxLayout LayOutErrorBox(const std::string& text, TSize screen);

// The box's client area as it must appear on the screen. On a desktop with
// a scale factor the box is as big as the game's pixels: laid out for the
// screen in game pixels (its size divided by `scale`), and each of its
// pixels drawn as a `scale` x `scale` block, as the game window's are.
std::unique_ptr<TBitmap> DrawErrorBox(const TErrorBoxLayout& layout, int scale = 1);

// Where the box goes: centred over the owner's client rectangle, then moved
// the least that keeps it inside the usable screen rectangle.
TRect PlaceErrorBox(TSize box, const TRect& owner, const TRect& screen);
