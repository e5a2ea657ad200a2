// Pictures of a stage for its designer: the playfield as the game draws it,
// the ball's path over it and the points pressed, written as PNG.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/graphics.h"
#include "stage/game_record.h"
#include "tools/png/png_file.h"  // WritePng, for the preview command

struct TPreviewPress {
  int x = 0, y = 0;          // where the player pressed
  int ballX = 0, ballY = 0;  // where the ball was then
};

constexpr TColor PathColour = 0x40C0FF;   // orange: no body of the game has it
constexpr TColor PressColour = 0x00FFFF;  // yellow

// The stage at its start, drawn by the game's ClearBuffer and DrawField with
// the caption of stageIndex, then the path as a line from point to point and
// each press as a numbered cross with a ring where the ball was. picture must
// be at least 400 x 400; only its top-left 400 x 400 is drawn on.
void DrawPreview(TBitmap& picture, const TGameRecord& start, int stageIndex,
                 const std::vector<std::pair<int, int>>& path, const std::vector<TPreviewPress>& presses);

// Every pixel of the segment that lies on the picture, both ends included
// (Bresenham).
void DrawSegment(TBitmap& picture, int x0, int y0, int x1, int y1, TColor colour);
