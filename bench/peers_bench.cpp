// The crash screen's frame as other programs would draw it with SDL, beside
// the game's own frame (frames_bench.cpp) in the same run. Each peer does the
// whole frame: a buffer of the back buffer's size cleared black, the 3,321
// bars from the same generator (height 0 none, 1 and 2 a solid grey bar, 3
// and 4 a grey outline; the inside is already black), the "Bomb!!" caption
// and the 400 x 400 copy into a 450 x 450 client area at (25, 25).
//
// The peers get the caption for free: it is rendered once, by the game's
// own text code, and each frame only copies the finished picture. The game
// renders it from its glyph cache every frame, so this can only favour them.
//
// These peers call SDL directly: they stand for programs without our canvas.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench_game.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/random.h"

namespace {

constexpr int kFieldSide = 400, kClientSide = 450, kFieldLeft = 25, kCellWidth = 10, kCellHeight = 5;

struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

SurfacePtr NewSurface(int width, int height) {
  return SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XBGR8888));
}

// "Bomb!!" in red on its black box, as the game draws it, ready to copy.
SurfacePtr RenderCaption() {
  TBitmap scratch(kFieldSide, 100);
  TCanvas& canvas = scratch.Canvas();
  canvas.Font.Size = 30;
  canvas.Font.Color = clRed;
  canvas.Brush.Color = clBlack;
  const TSize size = canvas.TextExtent("Bomb!!");
  canvas.TextOut(0, 0, "Bomb!!");
  SurfacePtr caption = NewSurface(size.cx, size.cy);
  for (int y = 0; y < size.cy; ++y) {
    std::memcpy(static_cast<Uint8*>(caption->pixels) + static_cast<size_t>(y) * caption->pitch, scratch.Scanline(y),
                static_cast<size_t>(size.cx) * 4);
  }
  return caption;
}

// What every peer shares: the surfaces, the caption, the generator and the
// colours in the surfaces' format.
struct TPeerFrame {
  SurfacePtr buffer, client, caption;
  TRandom random;
  Uint32 grey = 0, black = 0;

  TPeerFrame() {
    const TSize outer = THeadlessBackend().outerSize;
    buffer = NewSurface(outer.cx, outer.cy);
    client = NewSurface(kClientSide, kClientSide);
    caption = RenderCaption();
    grey = SDL_MapRGB(buffer->format, 0xAA, 0xAA, 0xAA);
    black = SDL_MapRGB(buffer->format, 0, 0, 0);
    random.SetSeed(1);
  }

  int Columns() const { return kFieldSide / kCellWidth + 1; }
  int Rows() const { return kFieldSide / kCellHeight + 1; }

  void CaptionAndCopy(SDL_Surface* drawn) {
    SDL_Rect at{0, 0, caption->w, caption->h};
    SDL_BlitSurface(caption.get(), nullptr, drawn, &at);
    SDL_Rect from{0, 0, kFieldSide, kFieldSide}, to{kFieldLeft, kFieldLeft, kFieldSide, kFieldSide};
    SDL_BlitSurface(drawn, &from, client.get(), &to);
  }
};

// SDL_FillRect straight on the buffer surface: four fills for an outline.
void BM_PeerCrashScreenFillRect(benchmark::State& state) {
  TPeerFrame peer;
  SDL_Surface* buffer = peer.buffer.get();
  for (auto _ : state) {
    SDL_FillRect(buffer, nullptr, peer.black);
    for (int i = 0; i < peer.Columns(); ++i) {
      for (int j = 0; j < peer.Rows(); ++j) {
        const int r = static_cast<int>(peer.random.Next(5));
        const int x = kCellWidth * i, y = kCellHeight * j;
        if (r == 0) continue;
        if (r <= 2) {
          const SDL_Rect bar{x, y, kCellWidth, r};
          SDL_FillRect(buffer, &bar, peer.grey);
          continue;
        }
        const SDL_Rect edges[4] = {{x, y, kCellWidth, 1},
                                   {x, y + r - 1, kCellWidth, 1},
                                   {x, y + 1, 1, r - 2},
                                   {x + kCellWidth - 1, y + 1, 1, r - 2}};
        SDL_FillRects(buffer, edges, 4, peer.grey);
      }
    }
    peer.CaptionAndCopy(buffer);
    benchmark::DoNotOptimize(peer.client->pixels);
    benchmark::ClobberMemory();
  }
}

// SDL's software renderer on the buffer surface. Batched, it queues every
// bar of a kind and hands them over in one call per kind.
void CrashScreenRenderer(benchmark::State& state, bool batched) {
  TPeerFrame peer;
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(peer.buffer.get());
  if (renderer == nullptr) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  std::vector<SDL_Rect> solid, hollow;
  for (auto _ : state) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawColor(renderer, 0xAA, 0xAA, 0xAA, 255);
    solid.clear();
    hollow.clear();
    for (int i = 0; i < peer.Columns(); ++i) {
      for (int j = 0; j < peer.Rows(); ++j) {
        const int r = static_cast<int>(peer.random.Next(5));
        if (r == 0) continue;
        const SDL_Rect bar{kCellWidth * i, kCellHeight * j, kCellWidth, r};
        if (batched) {
          (r <= 2 ? solid : hollow).push_back(bar);
        } else if (r <= 2) {
          SDL_RenderFillRect(renderer, &bar);
        } else {
          SDL_RenderDrawRect(renderer, &bar);
        }
      }
    }
    if (batched) {
      SDL_RenderFillRects(renderer, solid.data(), static_cast<int>(solid.size()));
      SDL_RenderDrawRects(renderer, hollow.data(), static_cast<int>(hollow.size()));
    }
    SDL_RenderFlush(renderer);
    peer.CaptionAndCopy(peer.buffer.get());
    benchmark::DoNotOptimize(peer.client->pixels);
    benchmark::ClobberMemory();
  }
  SDL_DestroyRenderer(renderer);
}

void BM_PeerCrashScreenRenderer(benchmark::State& state) { CrashScreenRenderer(state, false); }
void BM_PeerCrashScreenRendererBatched(benchmark::State& state) { CrashScreenRenderer(state, true); }

}  // namespace

BENCHMARK(BM_PeerCrashScreenFillRect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerCrashScreenRenderer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerCrashScreenRendererBatched)->Unit(benchmark::kMicrosecond);
