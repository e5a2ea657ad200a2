// The SDL backend's browser side: the page's canvas is the only window
// system, a present puts only its boxes there, and the frame's pause is a
// browser timer.
#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/sdl_system.h"

// The browser's timers are what they are; there is nothing to ask for.
void BeginPreciseSleep() {}

void EndPreciseSleep() {}

// A browser timer for the time left (emscripten_sleep unwinds the program's
// stack and hands the page back to the browser until the timer's end). It
// counts whole milliseconds, so the time left is rounded up: the pause ends
// at most a millisecond late, and never early.
void SleepUntil(std::chrono::steady_clock::time_point end) {
  for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
    emscripten_sleep(static_cast<unsigned>(std::chrono::ceil<std::chrono::milliseconds>(end - now).count()));
  }
}

// The canvas sits where the page puts it.
void PlaceOuterCorner(SDL_Window*, int, int) {}

std::optional<TSize> SystemOuterSize(SDL_Window*) { return std::nullopt; }

// SDL's update puts the whole window surface on the canvas, whatever boxes
// it is given, and the browser repaints all of it. Here each box goes there
// alone: its rows (`width` pixels from `first`, `stride` bytes apart) copied
// into an image of its size, kept for the next box of that size (the crash
// screen's playfield comes every frame), and put at its place. The
// surface's pixels are 0x00BBGGRR, the canvas's bytes red, green, blue and
// alpha, which is made opaque.
EM_JS(void, PutBoxOnCanvas, (const void* first, int stride, int left, int top, int width, int height), {
  if (!Module.canvas) return;
  var canvas = Module.kelvaroCanvas;
  if (!canvas || canvas.context.canvas !== Module.canvas) {
    canvas = Module.kelvaroCanvas = {context: Module.canvas.getContext("2d"), images: new Map()};
  }
  var key = width * 65536 + height;
  var image = canvas.images.get(key);
  if (!image) {
    if (canvas.images.size >= 16) canvas.images.clear();
    var data = canvas.context.createImageData(width, height);
    image = {data: data, pixels: new Uint32Array(data.data.buffer)};
    canvas.images.set(key, image);
  }
  var pixels = image.pixels;
  for (var y = 0; y < height; ++y) {
    var row = (first + y * stride) >> 2;
    pixels.set(HEAPU32.subarray(row, row + width), y * width);
  }
  for (var k = 0; k < pixels.length; ++k) pixels[k] |= 0xff000000;
  canvas.context.putImageData(image.data, left, top);
});

bool UpdateWindowBoxes(SDL_Window* window, const SDL_Rect* boxes, int count) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr || surface->format->format != SDL_PIXELFORMAT_BGR888 || surface->pitch % 4 != 0) {
    // SDL would hand the page back to the browser after its update, through
    // a zero-length timer, which a browser stretches to 4 ms once timers
    // nest five deep (every frame's wake is a timer): the frame's pause is
    // the page's one yield.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
    const bool updated = SDL_UpdateWindowSurfaceRects(window, boxes, count) == 0;
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "1");
    return updated;
  }
  for (int i = 0; i < count; ++i) {
    const int left = std::clamp(boxes[i].x, 0, surface->w), top = std::clamp(boxes[i].y, 0, surface->h);
    const int width = std::clamp(boxes[i].w, 0, surface->w - left);
    const int height = std::clamp(boxes[i].h, 0, surface->h - top);
    if (width == 0 || height == 0) continue;
    PutBoxOnCanvas(static_cast<const Uint8*>(surface->pixels) + top * surface->pitch + left * 4, surface->pitch, left,
                   top, width, height);
  }
  return true;
}

std::string SystemVideoDrivers() { return "emscripten"; }

// The page has one canvas.
void PrepareSystemVideo() {}

std::string NoWindowSystemMessage() { return "no display: the page has no canvas for the game"; }

// The web backend shows errors in the page's own dialog.
void ShowStartFailureBox(const std::string&, const std::string&) {}

// A page gets no signals: closing its tab ends the game.
void CatchQuitSignals(void (*)(int)) {}
