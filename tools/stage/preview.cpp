/*
 * Draws a stage's field into a bitmap and lays a ball path and numbered press marks over it. The
 * order of drawing matters: the field covers the cleared picture, the path goes over the field and
 * the marks over both.
 */
#include "tools/stage/preview.h"

#include <cstdlib>
#include <stdexcept>

#include "draw/draw.h"
#include "tools/stage/stage_game.h"

namespace {

void PutPixel(TBitmap& picture, int x, int y, TColor colour) {
  // Clips each pixel, so lines and crosses may run past the picture's edge.
  if (x < 0 || y < 0 || x >= picture.Width() || y >= picture.Height()) return;
  picture.Scanline(y)[x] = colour;
}

void DrawCross(TBitmap& picture, int x, int y, TColor colour) {
  for (int k = -4; k <= 4; ++k) {
    PutPixel(picture, x + k, y + k, colour);
    PutPixel(picture, x + k, y - k, colour);
  }
}

}  // namespace

// Steps in whole numbers, both ends included. From (0,0) to (3,1) the error starts at 3 - 1 = 2,
// and the pixels are (0,0), (1,0), (2,1), (3,1).
void DrawSegment(TBitmap& picture, int x0, int y0, int x1, int y1, TColor colour) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    PutPixel(picture, x0, y0, colour);
    if (x0 == x1 && y0 == y1) return;
    // Taken once, so both tests see the same error even after the first has changed it; when both
    // pass, the step is diagonal.
    const int twice = 2 * error;
    if (twice >= dy) error += dy, x0 += sx;
    if (twice <= dx) error += dx, y0 += sy;
  }
}

void DrawPreview(TBitmap& picture, const TGameRecord& start, int stageIndex,
                 const std::vector<std::pair<int, int>>& path, const std::vector<TPreviewPress>& presses) {
  if (picture.Width() < FieldWidth || picture.Height() < FieldHeight)
    throw std::invalid_argument("a preview needs a 400 x 400 picture");
  TGameRecord shown = CopyOfBodies(start);
  shown.StageIndex = stageIndex;
  ClearBuffer(picture, clBlack);
  DrawField(shown, picture.Canvas());
  // Starts at 1 to pair each point with the one before; an empty or one-point path draws nothing.
  for (std::size_t i = 1; i < path.size(); ++i) {
    DrawSegment(picture, path[i - 1].first, path[i - 1].second, path[i].first, path[i].second, PathColour);
  }
  TCanvas& canvas = picture.Canvas();
  for (std::size_t i = 0; i < presses.size(); ++i) {
    const TPreviewPress& press = presses[i];
    canvas.Pen.Color = clWhite;
    canvas.Ellipse(press.ballX - 3, press.ballY - 3, press.ballX + 3, press.ballY + 3);
    DrawCross(picture, press.x, press.y, PressColour);
    canvas.Font.Size = 8;
    canvas.Font.Color = PressColour;
    canvas.TextOut(press.x + 6, press.y - 6, std::to_string(i + 1));
  }
}
