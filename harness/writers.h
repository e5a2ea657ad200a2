// The files the game reads, written for a run without a window: any bytes,
// a 24-bit Windows bitmap, a stage record. Each writer replaces the file of
// that name in the current directory and raises std::runtime_error when the
// file cannot be written whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "stage/stage_file.h"

namespace harness {

using TBytes = std::vector<std::uint8_t>;

void WriteBytes(const std::string& name, const std::uint8_t* data, std::size_t size);
void WriteBytes(const std::string& name, const TBytes& bytes);

// A 24-bit bottom-up Windows bitmap with the 40-byte header, whose pixel
// (x, y) is colour(x, y), in 0x00BBGGRR.
TBytes Bmp24(int width, int height, const std::function<TColor(int x, int y)>& colour);

// A background of one colour exactly the size of the form's picture (Image1).
void WriteBackground(const std::string& name, TColor colour);

void WriteStage(const std::string& name, const TStageRecord& record);

}  // namespace harness
