/*
 * Writes the top-left width x height part of a bitmap as an RGB PNG, repacking its pixels into one
 * tight buffer that libpng's simplified API encodes in a single call.
 */
#include "tools/png/png_file.h"

#include <png.h>

#include <cstddef>
#include <stdexcept>
#include <vector>

void WritePng(const TBitmap& picture, int width, int height, const std::string& fileName) {
  // Zero and negative sizes must stop here, before the casts to unsigned types below turn a
  // negative one huge.
  if (width > picture.Width() || height > picture.Height() || width <= 0 || height <= 0) {
    throw std::invalid_argument("the PNG's size does not fit the picture");
  }
  std::vector<png_byte> rgb(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const TColor* row = picture.Scanline(y);
    for (int x = 0; x < width; ++x) {
      // With width 10, pixel (2, 1) starts at byte (1 * 10 + 2) * 3 = 36.
      png_byte* out = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      out[0] = static_cast<png_byte>(row[x]);  // red is the low byte of 0x00BBGGRR
      out[1] = static_cast<png_byte>(row[x] >> 8);
      out[2] = static_cast<png_byte>(row[x] >> 16);
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // The row stride, width * 3, matches the unpadded buffer; a result of 0 means failure, with the
  // reason in image.message.
  if (png_image_write_to_file(&image, fileName.c_str(), 0, rgb.data(), width * 3, nullptr) == 0) {
    const std::string why = image.message;
    png_image_free(&image);
    throw std::runtime_error("cannot write " + fileName + ": " + why);
  }
}
