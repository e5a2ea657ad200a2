// The text side of the canvas: the font-size rule, the face every caption is
// drawn in and the UTF-8 reading of the game's strings. TCanvas::TextOut and
// TCanvas::TextExtent (text.cpp) are built on these; tests call them directly
// to check the rules. No FreeType or fontconfig type appears here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The character height (em) in pixels of a font of `points` points. TextOut
// and TextExtent call it for every text they measure or draw.
int FontPixelHeight(int points);

// The family of the face the game's texts are drawn in. The face is looked
// up and opened on first use of any text operation; when no suitable face is
// installed this (like TextOut and TextExtent) throws Exception naming the
// package to install. Tests call it to check which face was chosen.
std::string FontFamilyName();

// Reads the code point that starts at byte `pos` of `utf8` (pos < size) and
// moves `pos` past it. A malformed or truncated sequence yields U+FFFD and
// moves past its bad bytes, so every string can be drawn. TextOut and
// TextExtent call it for each character.
char32_t NextCodepoint(std::string_view utf8, std::size_t& pos);

// How many glyph images FreeType has rasterised since the program started.
// Tests read it to check that drawing a text again costs no rasterising.
std::size_t GlyphsRasterised();
