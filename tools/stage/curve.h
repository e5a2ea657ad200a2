// The difficulty curves of the stages: the chance of clearing each one with
// its most forgiving plan, stage number against chance, one line for each
// hand (how far off a press may land), as a picture.
#pragma once

#include <iterator>
#include <string>
#include <vector>

#include "platform/graphics.h"

constexpr int CurveWidth = 480, CurveHeight = 300;
constexpr TColor GridColour = 0xD0D0D0;
// The lines' colours in the order given: blue, orange, green, purple.
constexpr TColor CurveColours[] = {0xC05020, 0x1080E0, 0x30A030, 0xA04090};
constexpr int MaxCurves = static_cast<int>(std::size(CurveColours));

// One line: the chances in percent of stage 1, 2, ... for presses that land
// up to `jitter` frames off.
struct TCurve {
  int jitter = 1;
  std::vector<double> percents;
};

// Where the plot puts stage `stage` (1 on) of `stages`, and a chance in
// percent.
int CurveX(int stage, int stages);
int CurveY(double percent);
// Where the legend's sample of line `line` (0 on) of `lines` lies: its left
// end and height; the sample is 16 pixels long, the hand's name after it.
int LegendX();
int LegendY(int line, int lines);

// Draws the curves on a white CurveWidth x CurveHeight picture: a grid line
// every 25 %, stage numbers below, each curve's chances joined by a line of
// its colour with a dot on each (a square for the second and fourth), and in
// the bottom left a legend that names each line's hand ("±1 frame"). Raises
// std::invalid_argument for no curve, more than MaxCurves, a curve without
// stages or a chance outside 0 to 100.
void DrawCurves(TBitmap& picture, const std::vector<TCurve>& curves);
