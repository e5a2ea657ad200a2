#include "tools/stage/preview.h"

#include <png.h>

#include <cstdlib>
#include <stdexcept>

#include "draw/draw.h"
#include "tools/stage/stage_game.h"

namespace {

void PutPixel(TBitmap& picture, int x, int y, TColor colour) {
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

void DrawSegment(TBitmap& picture, int x0, int y0, int x1, int y1, TColor colour) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    PutPixel(picture, x0, y0, colour);
    if (x0 == x1 && y0 == y1) return;
    const int twice = 2 * error;
    if (twice >= dy) error += dy, x0 += sx;
    if (twice <= dx) error += dx, y0 += sy;
  }
}

void DrawPreview(TBitmap& picture, const TGameRecord& start, int stageIndex,
                 const std::vector<std::pair<int, int>>& path, const std::vector<TPreviewPress>& presses) {
  if (picture.Width() < FieldWidth || picture.Height() < FieldHeight) throw std::invalid_argument("a preview needs a 400 x 400 picture");
  TGameRecord shown = CopyOfBodies(start);
  shown.StageIndex = stageIndex;
  ClearBuffer(picture, clBlack);
  DrawField(shown, picture.Canvas());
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

void WritePng(const TBitmap& picture, int width, int height, const std::string& fileName) {
  if (width > picture.Width() || height > picture.Height() || width <= 0 || height <= 0) {
    throw std::invalid_argument("the PNG's size does not fit the picture");
  }
  std::vector<png_byte> rgb(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const TColor* row = picture.Scanline(y);
    for (int x = 0; x < width; ++x) {
      png_byte* out = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      out[0] = static_cast<png_byte>(row[x]);        // red is the low byte of 0x00BBGGRR
      out[1] = static_cast<png_byte>(row[x] >> 8);
      out[2] = static_cast<png_byte>(row[x] >> 16);
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  if (png_image_write_to_file(&image, fileName.c_str(), 0, rgb.data(), width * 3, nullptr) == 0) {
    const std::string why = image.message;
    png_image_free(&image);
    throw std::runtime_error("cannot write " + fileName + ": " + why);
  }
}
