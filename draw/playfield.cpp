#include <string>

#include "draw/draw.h"

void ClearBuffer(TBitmap& buffer, TColor color) {
  TCanvas& canvas = buffer.Canvas();
  canvas.Pen.Color = color;
  canvas.Brush.Color = color;
  canvas.Rectangle(0, 0, buffer.Width(), buffer.Height());
}

void ShowBuffer(const TBitmap& buffer, TCanvas& playfield) { playfield.Draw(0, 0, buffer); }

namespace {

// A body's box: from (X - R, Y - R) to (X + R, Y + R), right and bottom
// edges excluded; 64-bit so that no stage value can overflow it.
void DrawBody(TCanvas& canvas, const TBody& body) {
  const std::int64_t x = body.X, y = body.Y, r = body.Radius;
  canvas.Ellipse(x - r, y - r, x + r, y + r);
}

}  // namespace

void DrawBodies(const TGameRecord& game, TCanvas& canvas) {
  for (int i = 0; i <= game.PlanetHigh; ++i) {
    const TBody& planet = game.Planets[i];
    canvas.Pen.Color = planet.Attract != 0 ? clRed : clLime;
    DrawBody(canvas, planet);
  }
  canvas.Pen.Color = clBlue;
  DrawBody(canvas, game.Ball);
  DrawBody(canvas, game.Goal);
}

void DrawField(const TGameRecord& game, TCanvas& canvas) {
  DrawBodies(game, canvas);
  canvas.Font.Size = 10;
  canvas.Font.Color = clWhite;
  canvas.TextOut(350, 0, "Stage" + std::to_string(game.StageIndex + 1));
}
