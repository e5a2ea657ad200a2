/*
 * Builds the game's input files in memory and writes them out whole. WriteBackground and
 * WriteStage both end in WriteBytes, the one place that touches the disk and reports a failure.
 * Bmp24 sets the header byte by byte, so the host's byte order and struct padding don't matter.
 */
#include "harness/writers.h"

#include <fstream>
#include <stdexcept>

#include "app/kelvaro.h"

namespace harness {

void WriteBytes(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closing flushes what is still buffered and marks the stream on failure, so the one test below
  // catches a failed open, write or flush.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + name);
}

void WriteBytes(const std::string& name, const TBytes& bytes) { WriteBytes(name, bytes.data(), bytes.size()); }

namespace {

constexpr std::size_t kHeaderBytes = 54;  // the file header and the 40-byte info header

void Put32(TBytes& file, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

TBytes Bmp24(int width, int height, const std::function<TColor(int x, int y)>& colour) {
  // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes, and (15 + 3) / 4 * 4
  // gives 16.
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  const auto dataSize = static_cast<std::uint32_t>(stride * static_cast<std::size_t>(height));
  TBytes file(kHeaderBytes + dataSize, 0);
  file[0] = 'B', file[1] = 'M';
  Put32(file, 2, static_cast<std::uint32_t>(kHeaderBytes) + dataSize);
  Put32(file, 10, kHeaderBytes);
  Put32(file, 14, 40);
  Put32(file, 18, static_cast<std::uint32_t>(width));
  Put32(file, 22, static_cast<std::uint32_t>(height));
  file[26] = 1, file[28] = 24;
  Put32(file, 34, dataSize);
  for (int y = 0; y < height; ++y) {
    // A positive height in the header means the bottom row is stored first: with height 3, y = 0
    // goes to the third row of the data.
    std::uint8_t* row = file.data() + kHeaderBytes + static_cast<std::size_t>(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      const TColor c = colour(x, y);  // the file stores blue, green, red
      row[3 * x] = static_cast<std::uint8_t>(c >> 16);
      row[3 * x + 1] = static_cast<std::uint8_t>(c >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(c);
    }
  }
  return file;
}

void WriteBackground(const std::string& name, TColor colour) {
  WriteBytes(name, Bmp24(Image1Bounds.Width, Image1Bounds.Height, [colour](int, int) { return colour; }));
}

void WriteStage(const std::string& name, const TStageRecord& record) {
  const TStageBytes bytes = EncodeStageRecord(record);
  WriteBytes(name, bytes.data(), bytes.size());
}

}  // namespace harness
