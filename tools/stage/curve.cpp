/*
 * Turns a list of clearing chances into a line chart on a bitmap. DrawCurve checks the values
 * before it touches the picture, then paints the background, the grid, the line and the dots in
 * that order, so later layers lie over earlier ones. CurveX and CurveY are the one mapping from
 * data to pixels, shared by grid and curve, which keeps labels and points aligned.
 */
#include "tools/stage/curve.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "tools/stage/preview.h"

namespace {

constexpr int PlotLeft = 60, PlotRight = CurveWidth - 20, PlotTop = 30, PlotBottom = CurveHeight - 40;

void Label(TCanvas& canvas, int centreX, int y, const std::string& text) {
  canvas.Brush.Color = clWhite;
  canvas.Font.Color = clBlack;
  canvas.Font.Size = 8;
  canvas.TextOut(centreX - canvas.TextExtent(text).cx / 2, y, text);
}

void DrawGrid(TBitmap& picture, int stages) {
  TCanvas& canvas = picture.Canvas();
  for (int percent = 0; percent <= 100; percent += 25) {
    DrawSegment(picture, PlotLeft, CurveY(percent), PlotRight, CurveY(percent), GridColour);
    Label(canvas, PlotLeft - 24, CurveY(percent) - 6, std::to_string(percent) + " %");
  }
  for (int stage = 1; stage <= stages; ++stage) Label(canvas, CurveX(stage, stages), PlotBottom + 8, std::to_string(stage));
  DrawSegment(picture, PlotLeft, PlotTop, PlotLeft, PlotBottom, clBlack);
  DrawSegment(picture, PlotLeft, PlotBottom, PlotRight, PlotBottom, clBlack);
  Label(canvas, (PlotLeft + PlotRight) / 2, 8, "chance of clearing each stage with its most forgiving plan");
  Label(canvas, (PlotLeft + PlotRight) / 2, CurveHeight - 16, "stage");
}

}  // namespace

int CurveX(int stage, int stages) {
  // A single stage sits in the middle; the formula below would divide by zero.
  if (stages <= 1) return (PlotLeft + PlotRight) / 2;
  // Stages keep 20 pixels clear of both plot edges. Of five stages, the first lies at 80, the
  // second at 80 + 360 / 4 = 170 and the last at 440.
  return PlotLeft + 20 + (stage - 1) * (PlotRight - PlotLeft - 40) / (stages - 1);
}

// Pixel rows grow downwards, so the height is subtracted from the bottom: 50 % of 230 pixels is
// 115, which gives row 145.
int CurveY(double percent) { return PlotBottom - static_cast<int>(std::lround(percent * (PlotBottom - PlotTop) / 100.0)); }

void DrawCurve(TBitmap& picture, const std::vector<double>& percents) {
  if (percents.empty()) throw std::invalid_argument("the curve needs the chance of at least one stage");
  for (double percent : percents) {
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(percent >= 0 && percent <= 100)) throw std::invalid_argument("a chance lies in 0 to 100 %");
  }
  picture.SetSize(CurveWidth, CurveHeight);
  TCanvas& canvas = picture.Canvas();
  canvas.Pen.Color = clWhite, canvas.Brush.Color = clWhite;
  canvas.Rectangle(0, 0, CurveWidth, CurveHeight);
  const int stages = static_cast<int>(percents.size());
  DrawGrid(picture, stages);
  for (int i = 1; i < stages; ++i) {
    DrawSegment(picture, CurveX(i, stages), CurveY(percents[i - 1]), CurveX(i + 1, stages), CurveY(percents[i]), CurveColour);
  }
  canvas.Pen.Color = CurveColour, canvas.Brush.Color = CurveColour;
  for (int i = 0; i < stages; ++i) {
    const int x = CurveX(i + 1, stages), y = CurveY(percents[i]);
    canvas.Ellipse(x - 3, y - 3, x + 4, y + 4);
  }
}
