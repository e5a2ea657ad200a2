/*
 * Draws the difficulty plot in layers: white ground, grid and labels, curves, then the legend on
 * top. DrawCurves checks its input before it touches the picture, and the helpers rely on that
 * check when they index the colours by line number. Grid, curves and legend take their positions
 * from the same few coordinate functions, so they stay aligned when the margins change. The
 * helpers share the canvas's pen, brush and font, and each sets what it needs before drawing.
 */
#include "tools/stage/curve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/stage/forgiveness.h"
#include "tools/stage/preview.h"

namespace {

// With a 480 x 300 picture the plot spans x 60 to 460 and y 30 to 260; the margins hold the
// percent labels, the title and the stage numbers.
constexpr int PlotLeft = 60, PlotRight = CurveWidth - 20, PlotTop = 30, PlotBottom = CurveHeight - 40;
constexpr int LegendSample = 16;

// Leaves the brush white and the font black at size 8; centreX is the middle of the text, y is
// handed on as it is.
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
  for (int stage = 1; stage <= stages; ++stage)
    Label(canvas, CurveX(stage, stages), PlotBottom + 8, std::to_string(stage));
  DrawSegment(picture, PlotLeft, PlotTop, PlotLeft, PlotBottom, clBlack);
  DrawSegment(picture, PlotLeft, PlotBottom, PlotRight, PlotBottom, clBlack);
  Label(canvas, (PlotLeft + PlotRight) / 2, 8, "chance of clearing each stage with its most forgiving plan");
  Label(canvas, (PlotLeft + PlotRight) / 2, CurveHeight - 16, "stage");
}

// A dot, or for every second line a square, so that the lines differ in
// print too.
void DrawMark(TCanvas& canvas, int line, int x, int y) {
  // Lines count from 0, so the second and fourth get the squares.
  if (line % 2 == 0) {
    canvas.Ellipse(x - 3, y - 3, x + 4, y + 4);
  } else {
    canvas.Rectangle(x - 3, y - 3, x + 4, y + 4);
  }
}

// `stages` is the length of the longest curve, not of this one, so a shorter curve simply stops
// early and its stages still stand above their numbers.
void DrawLine(TBitmap& picture, int line, const TCurve& curve, int stages) {
  const TColor colour = CurveColours[line];
  const std::vector<double>& percents = curve.percents;
  // Entry i - 1 holds the chance of stage i, so each pass joins stage i to stage i + 1. A curve of
  // one stage has no segment, just its mark.
  for (std::size_t i = 1; i < percents.size(); ++i) {
    const int stage = static_cast<int>(i);
    DrawSegment(picture, CurveX(stage, stages), CurveY(percents[i - 1]), CurveX(stage + 1, stages), CurveY(percents[i]),
                colour);
  }
  TCanvas& canvas = picture.Canvas();
  canvas.Pen.Color = colour, canvas.Brush.Color = colour;
  for (std::size_t i = 0; i < percents.size(); ++i)
    DrawMark(canvas, line, CurveX(static_cast<int>(i) + 1, stages), CurveY(percents[i]));
}

void DrawLegend(TBitmap& picture, const std::vector<TCurve>& curves) {
  TCanvas& canvas = picture.Canvas();
  const int lines = static_cast<int>(curves.size());
  for (int line = 0; line < lines; ++line) {
    const int y = LegendY(line, lines);
    DrawSegment(picture, LegendX(), y, LegendX() + LegendSample - 1, y, CurveColours[line]);
    canvas.Pen.Color = CurveColours[line], canvas.Brush.Color = CurveColours[line];
    DrawMark(canvas, line, LegendX() + LegendSample / 2, y);
    // The mark needs the curve's colour in the brush and the text needs white, so the brush
    // changes twice per line.
    canvas.Brush.Color = clWhite;
    canvas.Font.Color = clBlack;
    canvas.Font.Size = 8;
    canvas.TextOut(LegendX() + LegendSample + 6, y - 7, "presses " + HandText(curves[line].jitter) + " off");
  }
}

void CheckCurves(const std::vector<TCurve>& curves) {
  if (curves.empty()) throw std::invalid_argument("the plot needs at least one curve");
  if (curves.size() > static_cast<std::size_t>(MaxCurves))
    throw std::invalid_argument("the plot holds at most " + std::to_string(MaxCurves) + " curves");
  for (const TCurve& curve : curves) {
    if (curve.percents.empty()) throw std::invalid_argument("a curve needs the chance of at least one stage");
    for (double percent : curve.percents) {
      // Written as a negated range so that NaN, which fails both comparisons, is refused too.
      if (!(percent >= 0 && percent <= 100)) throw std::invalid_argument("a chance lies in 0 to 100 %");
    }
  }
}

}  // namespace

// The stages are spread evenly, 20 pixels in from both ends: five stages lie at x 80, 170, 260,
// 350 and 440. A single stage goes in the middle, which also avoids dividing by zero. Multiplying
// before dividing puts the last stage exactly at the right inset.
int CurveX(int stage, int stages) {
  if (stages <= 1) return (PlotLeft + PlotRight) / 2;
  return PlotLeft + 20 + (stage - 1) * (PlotRight - PlotLeft - 40) / (stages - 1);
}

// Pixel rows grow downwards, so the height is taken off the bottom: 0 % is y 260, 50 % is 145 and
// 100 % is 30.
int CurveY(double percent) {
  return PlotBottom - static_cast<int>(std::lround(percent * (PlotBottom - PlotTop) / 100.0));
}

int LegendX() { return PlotLeft + 12; }

// Counted up from the bottom, 16 pixels a line: three lines lie at y 214, 230 and 246.
int LegendY(int line, int lines) { return PlotBottom - 14 - 16 * (lines - 1 - line); }

void DrawCurves(TBitmap& picture, const std::vector<TCurve>& curves) {
  CheckCurves(curves);
  picture.SetSize(CurveWidth, CurveHeight);
  TCanvas& canvas = picture.Canvas();
  canvas.Pen.Color = clWhite, canvas.Brush.Color = clWhite;
  canvas.Rectangle(0, 0, CurveWidth, CurveHeight);
  // The longest curve sets the horizontal scale for them all.
  std::size_t stages = 0;
  for (const TCurve& curve : curves) stages = std::max(stages, curve.percents.size());
  DrawGrid(picture, static_cast<int>(stages));
  for (std::size_t line = 0; line < curves.size(); ++line)
    DrawLine(picture, static_cast<int>(line), curves[line], static_cast<int>(stages));
  DrawLegend(picture, curves);
}
