// The canvas's text, drawn by text.cpp: what TCanvas::TextOut draws, and
// what the drawings a bitmap keeps need to draw a text again and to know
// where it can reach. Only graphics.cpp and text.cpp include this.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/graphics.h"

// Draws the UTF-8 text with its cell box's top-left corner at (left, top)
// of `target`, touching only the pixels inside `clip` (both in bitmap
// pixels): the cell box filled with `brush`, the glyphs of a font of `size`
// points blended in `ink` over it, in the target's pixel order. Marks what
// it changed as dirty.
void DrawTextOn(TBitmap& target, const TRect& clip, std::int64_t left, std::int64_t top, int size, TColor ink,
                TColor brush, std::string_view utf8);

// The cell box that text fills, in the same pixels: every pixel it can touch.
TRect TextCellBox(std::int64_t left, std::int64_t top, int size, std::string_view utf8);
