// The SDL backend's browser side: the page's canvas is the only window
// system, and the browser paces the frames itself.
#include <optional>
#include <string>

#include "platform/sdl_system.h"

// The browser's timers are what they are; there is nothing to ask for.
void BeginPreciseSleep() {}

void EndPreciseSleep() {}

// The canvas sits where the page puts it.
void PlaceOuterCorner(SDL_Window*, int, int) {}

std::optional<TSize> SystemOuterSize(SDL_Window*) { return std::nullopt; }

// SDL in the page has no D-Bus to be told about.
void PrepareVideoStart() {}

std::string SystemVideoDrivers() { return "emscripten"; }

std::string NoWindowSystemReason() { return "the page has no canvas for the game"; }

// The web backend shows errors in the page's own dialog.
void ShowStartFailureBox(const std::string&, const std::string&) {}

// A page gets no signals: closing its tab ends the game.
void CatchQuitSignals(void (*)(int)) {}
