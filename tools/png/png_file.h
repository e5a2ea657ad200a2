// Pictures of the game as PNG files, for the stage previews, the desktop
// icons and the screenshots.
#pragma once

#include <string>

#include "platform/graphics.h"

// The top-left width x height pixels as an 8-bit RGB PNG; raises
// std::runtime_error naming the file when it cannot be written.
void WritePng(const TBitmap& picture, int width, int height, const std::string& fileName);
