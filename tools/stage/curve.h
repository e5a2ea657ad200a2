// The difficulty curve of the stages: the chance of clearing each one with
// its most forgiving plan, stage number against chance, as a picture.
#pragma once

#include <vector>

#include "platform/graphics.h"

constexpr int CurveWidth = 480, CurveHeight = 300;
constexpr TColor CurveColour = 0xC05020;  // a blue line with dots
constexpr TColor GridColour = 0xD0D0D0;

// Where the plot puts stage `stage` (1 on) of `stages`, and a chance in
// percent.
int CurveX(int stage, int stages);
int CurveY(double percent);

// Draws the curve on a white CurveWidth x CurveHeight picture: a grid line
// every 25 %, stage numbers below, the chances joined by a line with a dot
// on each. Raises std::invalid_argument for no stages or a chance outside
// 0 to 100.
void DrawCurve(TBitmap& picture, const std::vector<double>& percents);
