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

// Looks up and opens the face now, if no text has done so yet; the first
// frame's first text does otherwise. That happens once, at start-up, and
// when the game's face is missing it says so in one line on standard error,
// naming the package that gives it. Fontconfig takes some 20 ms here, so a
// backend may call this where the time is not noticed (a frame's pause).
// The face is the first of: the game's own families, any face with Japanese
// glyphs (proportional ones first), any scalable face (which shows its
// missing-glyph shape for Japanese characters), none (texts draw only their
// cell boxes). Nothing here ever raises an error.
void OpenTextFace();

// The family of the face the game's texts are drawn in, "" when there is
// none. Opens the face if that has not happened yet. Tests call it to check
// which face was chosen.
std::string FontFamilyName();

// Reads the code point that starts at byte `pos` of `utf8` (pos < size) and
// moves `pos` past it. A malformed or truncated sequence yields U+FFFD and
// moves past its bad bytes, so every string can be drawn. TextOut and
// TextExtent call it for each character.
char32_t NextCodepoint(std::string_view utf8, std::size_t& pos);

// How many glyph images FreeType has rasterised since the program started.
// Tests read it to check that drawing a text again costs no rasterising.
std::size_t GlyphsRasterised();
