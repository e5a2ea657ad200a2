// The SDL backend's browser side: the page's canvas is the only window
// system, and the frame's pause is a browser timer.
#include <emscripten.h>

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

std::string SystemVideoDrivers() { return "emscripten"; }

// The page has one canvas.
void PrepareSystemVideo() {}

std::string NoWindowSystemMessage() { return "no display: the page has no canvas for the game"; }

// The web backend shows errors in the page's own dialog.
void ShowStartFailureBox(const std::string&, const std::string&) {}

// A page gets no signals: closing its tab ends the game.
void CatchQuitSignals(void (*)(int)) {}
