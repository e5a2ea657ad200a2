// The floor of the real window: the least a program can do that has the
// game's window and the game's loop. The same SDL hints and window (450 x 450
// client at (292, 120), fixed size, shown once), and the same turn: every
// waiting event taken, a 50 ms sleep before each frame, then one 400 x 400
// copy of a finished picture to the window at (25, 25) and that box shown.
// No fonts, no pictures from disk, no drawing. scripts/bench-window runs it
// beside the game and reports the game's figures as ratios to it.
//
// The picture is pure red, the colour of the game's title, so the start-up
// watcher (screen_watcher) sees its first frame as it sees the title.
//
// This file talks to SDL directly: it stands for what any SDL program pays,
// so it must not go through the game's platform layer. Built for the browser
// (web/CMakeLists.txt, target empty_page) it is the page's floor for
// scripts/bench-web: there its pause is the game's own, the one call of the
// platform it makes, since a page's pause is how the browser is handed the
// page back; it yields nowhere else, and it tells the page when each frame
// begins, as the game's page does.
#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <chrono>

#include "platform/sdl_system.h"
#else
#include <sys/prctl.h>
#endif

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kClientSide = 450, kFieldSide = 400, kFieldLeft = 25;

// The hints of the game's own video start-up, so both windows take the same
// path through SDL and the X server.
void StartVideo() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
}

// Copies a 400 x 400 picture of 32-bit pixels row by row into the window
// surface and shows that box. False when SDL had no surface for the window.
bool ShowFrame(SDL_Window* window, const std::vector<Uint32>& picture) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr || surface->format->BytesPerPixel != 4 || surface->w < kClientSide ||
      surface->h < kClientSide) {
    return false;
  }
  auto* base = static_cast<Uint8*>(surface->pixels);
  for (int y = 0; y < kFieldSide; ++y) {
    std::memcpy(base + static_cast<size_t>(y + kFieldLeft) * surface->pitch + kFieldLeft * 4,
                picture.data() + static_cast<size_t>(y) * kFieldSide, kFieldSide * 4);
  }
  const SDL_Rect box{kFieldLeft, kFieldLeft, kFieldSide, kFieldSide};
  return SDL_UpdateWindowSurfaceRects(window, &box, 1) == 0;
}

// The frame's 50 ms pause, as the game's backend takes it on this system.
void Pause() {
#ifdef __EMSCRIPTEN__
  EM_ASM({
    if (Module.kelvaroFrame) Module.kelvaroFrame();
  });
  SleepUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
#else
  SDL_Delay(50);
#endif
}

}  // namespace

int main() {
#ifdef __EMSCRIPTEN__
  // As on the game's page, the pause is the page's one yield: SDL hands
  // the page back after no canvas update.
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
#else
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // the game asks for the least timer slack too
#endif
  StartVideo();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "empty_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("Kelvaro", 292, 120, kClientSide, kClientSide, SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    std::fprintf(stderr, "empty_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_ShowWindow(window);
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) {
    std::fprintf(stderr, "empty_window: no window surface: %s\n", SDL_GetError());
    return 1;
  }
  const Uint32 red = SDL_MapRGB(surface->format, 255, 0, 0);
  const std::vector<Uint32> picture(static_cast<size_t>(kFieldSide) * kFieldSide, red);
  for (bool running = true; running;) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      if (event.type == SDL_QUIT) running = false;
    }
    if (!running) break;
    Pause();
    ShowFrame(window, picture);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
