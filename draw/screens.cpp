#include "draw/draw.h"

const std::string_view ClosingLines[5] = {
    "All Clear!!",       "Playしてくれてありがとう！", "これからもQuillmoorをよろしく",
    "ご意見、ご感想は↓", "https://quillmoor.example/",
};

namespace {

void Caption(TCanvas& canvas, TColor color, int size, int y, std::string_view text) {
  canvas.Font.Color = color;
  canvas.Font.Size = size;
  canvas.TextOut(0, y, text);
}

}  // namespace

void DrawTitle(TCanvas& canvas) { Caption(canvas, clRed, 50, 0, "Kelvaro"); }

void DrawReady(TCanvas& canvas) { Caption(canvas, clAqua, 30, 0, "Ready?"); }

void DrawComplete(TCanvas& canvas) { Caption(canvas, clYellow, 30, 0, "Complete!!"); }

// Later lines' boxes cover what earlier lines left within them.
void DrawAllClear(TCanvas& canvas) {
  Caption(canvas, clYellow, 50, 0, ClosingLines[0]);
  canvas.Font.Color = clYellow;
  canvas.Font.Size = 15;
  const int lineTops[4] = {70, 90, 120, 140};
  for (int i = 0; i < 4; ++i) canvas.TextOut(0, lineTops[i], ClosingLines[i + 1]);
}

// Cells of 10 x 5 pixels, columns 0 to W div 10 and rows 0 to H div 5 both
// included, columns outside; each cell a bar of random height 0 to 4 drawn as
// a rectangle, so heights 3 and 4 are grey outlines with a black inside.
void DrawBomb(TCanvas& canvas, int fieldWidth, int fieldHeight, TRandom& random) {
  const int columns = fieldWidth / 10, rows = fieldHeight / 5;
  for (int i = 0; i <= columns; ++i) {
    for (int j = 0; j <= rows; ++j) {
      canvas.Pen.Color = clGray;
      const int r = static_cast<int>(random.Next(5));
      canvas.Rectangle(10 * i, 5 * j, 10 * i + 10, 5 * j + r);
    }
  }
  Caption(canvas, clRed, 30, 0, "Bomb!!");
}
