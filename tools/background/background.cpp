#include "tools/background/background.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int Side = BackgroundSide;
constexpr int FieldFirst = 25;  // the playfield starts here on both axes; the band is 25 pixels wide

// splitmix64: small, and the same numbers on every machine.
class TNoiseRandom {
 public:
  explicit TNoiseRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
  double Range(double low, double high) { return low + (high - low) * Unit(); }

 private:
  std::uint64_t state_;
};

struct TRgb {
  double r = 0, g = 0, b = 0;
};

// Row-major, top row first, channels from 0 to 255 (and beyond until clamped).
using TSkyPixels = std::vector<TRgb>;

TRgb& At(TSkyPixels& image, int x, int y) { return image[static_cast<std::size_t>(y) * Side + x]; }

// Deep blue at the top left fading to nearly black at the bottom right.
void PaintSky(TSkyPixels& image) {
  for (int y = 0; y < Side; ++y) {
    for (int x = 0; x < Side; ++x) {
      const double t = (0.6 * x + 1.0 * y) / (1.6 * (Side - 1));
      At(image, x, y) = {11 - 8 * t, 13 - 9 * t, 36 - 24 * t};
    }
  }
}

// Smooth noise on a square lattice: random values at the lattice points,
// blended with a smoothstep in between.
class TValueNoise {
 public:
  // Each layer's lattice is shifted by a random amount, so the lattices of
  // different layers do not line up into a visible grid.
  TValueNoise(int cell, TNoiseRandom& random) : cell_(cell), points_((Side + 300) / cell + 3) {
    shiftX_ = random.Range(0, cell), shiftY_ = random.Range(0, cell);
    values_.resize(static_cast<std::size_t>(points_) * points_);
    for (double& value : values_) value = random.Unit();
  }
  // For 0 <= x, y < Side + 300.
  double At(double x, double y) const {
    const double fx = (x + shiftX_) / cell_, fy = (y + shiftY_) / cell_;
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const double sx = Smooth(fx - ix), sy = Smooth(fy - iy);
    const double top = Mix(Value(ix, iy), Value(ix + 1, iy), sx);
    const double bottom = Mix(Value(ix, iy + 1), Value(ix + 1, iy + 1), sx);
    return Mix(top, bottom, sy);
  }

 private:
  static double Smooth(double t) { return t * t * (3 - 2 * t); }
  static double Mix(double a, double b, double t) { return a + (b - a) * t; }
  double Value(int x, int y) const { return values_[static_cast<std::size_t>(y) * points_ + x]; }

  int cell_, points_;
  double shiftX_ = 0, shiftY_ = 0;
  std::vector<double> values_;
};

// Four octaves of noise, from broad clouds to fine grain, about 0 to 1.
class TClouds {
 public:
  explicit TClouds(TNoiseRandom& random)
      : octaves_{TValueNoise(96, random), TValueNoise(48, random), TValueNoise(24, random), TValueNoise(12, random)} {}
  double At(double x, double y) const {
    return 0.5 * octaves_[0].At(x, y) + 0.25 * octaves_[1].At(x, y) + 0.15 * octaves_[2].At(x, y) +
           0.1 * octaves_[3].At(x, y);
  }

 private:
  TValueNoise octaves_[4];
};

// A faint nebula along the diagonal from the top right to the bottom left, so
// it drifts through the band at two corners and along two edges; violet where
// one cloud layer is thick, blue where the other is.
void PaintNebula(TSkyPixels& image, TNoiseRandom& random) {
  const TClouds density(random), hue(random);
  for (int y = 0; y < Side; ++y) {
    for (int x = 0; x < Side; ++x) {
      const double off = (x + y - (Side - 1)) / 170.0;  // distance from the diagonal, in stripe widths
      const double stripe = 1 / (1 + off * off);
      const double cloud = std::clamp((density.At(x, y) - 0.38) * 2.4, 0.0, 1.0);
      const double amount = 80 * stripe * cloud * cloud;
      const double violet = std::clamp(hue.At(x + 300.0, y), 0.0, 1.0);
      TRgb& pixel = At(image, x, y);
      pixel.r += amount * (0.18 + 0.42 * violet);
      pixel.g += amount * (0.22 - 0.08 * violet);
      pixel.b += amount * (0.62 + 0.08 * violet);
    }
  }
}

// One star centred at (cx, cy): a core with a soft halo whose width grows
// with its brightness; the brightest get four short rays.
void PaintStar(TSkyPixels& image, double cx, double cy, double brightness, const TRgb& tint) {
  const double width = 0.45 + 0.9 * (brightness / 255) * (brightness / 255);
  const int reach = brightness > 200 ? 7 : 3;
  const int x0 = static_cast<int>(cx), y0 = static_cast<int>(cy);
  for (int y = std::max(0, y0 - reach); y <= std::min(Side - 1, y0 + reach); ++y) {
    for (int x = std::max(0, x0 - reach); x <= std::min(Side - 1, x0 + reach); ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double halo = 1 / (1 + (dx * dx + dy * dy) / (width * width));
      double light = brightness * halo * halo;
      if (brightness > 200) {
        const double along = std::min(std::abs(dx), std::abs(dy)) < 0.7 ? std::max(std::abs(dx), std::abs(dy)) : 1e9;
        light += 0.35 * brightness / ((1 + along / 1.5) * (1 + along / 1.5));
      }
      TRgb& pixel = At(image, x, y);
      pixel.r += light * tint.r, pixel.g += light * tint.g, pixel.b += light * tint.b;
    }
  }
}

TRgb StarTint(TNoiseRandom& random) {
  const double kind = random.Unit();
  if (kind < 0.45) return {0.82, 0.9, 1.0};  // blue-white
  if (kind < 0.85) return {1.0, 1.0, 1.0};   // white
  return {1.0, 0.9, 0.72};                   // pale yellow
}

// Mostly faint stars, fewer bright ones; and on each edge of the band a few
// brighter ones on purpose, spread along it, so no edge is bare.
void PaintStars(TSkyPixels& image, TNoiseRandom& random) {
  for (int i = 0; i < 760; ++i) {
    const double x = random.Range(0, Side), y = random.Range(0, Side);
    const double u = random.Unit();
    PaintStar(image, x, y, 35 + 190 * u * u * u * u, StarTint(random));
  }
  constexpr int PerEdge = 3;
  for (int edge = 0; edge < 4; ++edge) {
    for (int k = 0; k < PerEdge; ++k) {
      const double along = random.Range(Side * k / PerEdge + 10.0, Side * (k + 1) / PerEdge - 10.0);
      const double across = random.Range(4, FieldFirst - 5);
      const double x = edge < 2 ? along : (edge == 2 ? across : Side - 1 - across);
      const double y = edge >= 2 ? along : (edge == 0 ? across : Side - 1 - across);
      PaintStar(image, x, y, random.Range(150, 255), StarTint(random));
    }
  }
}

void Put32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Rounded to 8 bits with a little noise first, so the sky's gradient shows
// no bands; rows bottom-up, blue, green, red, each row padded to 4 bytes.
std::vector<std::uint8_t> EncodeBitmap(const TSkyPixels& image, TNoiseRandom& random) {
  const std::uint32_t stride = (Side * 3 + 3) / 4 * 4, pixels = stride * Side;
  std::vector<std::uint8_t> file(54 + pixels, 0);
  file[0] = 'B', file[1] = 'M';
  Put32(file, 2, 54 + pixels), Put32(file, 10, 54), Put32(file, 14, 40);
  Put32(file, 18, Side), Put32(file, 22, Side);
  file[26] = 1, file[28] = 24;
  Put32(file, 34, pixels), Put32(file, 38, 2835), Put32(file, 42, 2835);  // 72 dpi
  auto byte = [&](double value) {
    return static_cast<std::uint8_t>(std::clamp(std::floor(value + random.Unit()), 0.0, 255.0));
  };
  for (int y = 0; y < Side; ++y) {
    std::uint8_t* row = file.data() + 54 + static_cast<std::size_t>(Side - 1 - y) * stride;
    for (int x = 0; x < Side; ++x) {
      const TRgb& pixel = image[static_cast<std::size_t>(y) * Side + x];
      row[3 * x] = byte(pixel.b), row[3 * x + 1] = byte(pixel.g), row[3 * x + 2] = byte(pixel.r);
    }
  }
  return file;
}

}  // namespace

std::vector<std::uint8_t> MakeBackground(std::uint64_t seed) {
  TNoiseRandom random(seed);
  TSkyPixels image(static_cast<std::size_t>(Side) * Side);
  PaintSky(image);
  PaintNebula(image, random);
  PaintStars(image, random);
  return EncodeBitmap(image, random);
}
