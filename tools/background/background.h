// The background picture, data/Bk.bmp: a calm piece of space, made from a
// fixed seed so it can be made again exactly. Only the band around the
// playfield shows during play (x or y below 25, or from 425 on), so the
// nebula and the brighter stars are placed where that band can show them.
#pragma once

#include <cstdint>
#include <vector>

#include "app/kelvaro.h"

constexpr int BackgroundSide = Image1Bounds.Width;  // fills Image1 exactly
constexpr std::uint64_t BackgroundSeed = 0x4B656C7661726FULL;

// The whole file: a 24-bit bottom-up Windows bitmap of 449 x 449 pixels.
// The same seed gives the same bytes.
std::vector<std::uint8_t> MakeBackground(std::uint64_t seed);
