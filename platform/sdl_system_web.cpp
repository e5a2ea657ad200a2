// The SDL backend's browser side: the page's canvas is the only window
// system, and the frame's pause is a browser timer.
#include <emscripten.h>

#include <optional>
#include <string>

#include "platform/sdl_system.h"

namespace {

// Hands the page back to the browser for `milliseconds`. The timer's end
// comes back as a message, so the game goes on in a task of its own rather
// than inside the timer's: a browser stretches a timer set inside timers
// nested five deep to 4 ms at least, and SDL yields through a zero-length
// timer after every canvas update, which would then cost 4 ms a frame.
EM_ASYNC_JS(void, YieldToPage, (int milliseconds), {
  await new Promise(resolve => setTimeout(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(0);
  }, milliseconds));
});

}  // namespace

// The browser's timers are what they are; there is nothing to ask for.
void BeginPreciseSleep() {}

void EndPreciseSleep() {}

// A browser timer counts whole milliseconds, so the time left is rounded up:
// the pause ends at most a millisecond late, and never early.
void SleepUntil(std::chrono::steady_clock::time_point end) {
  for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
    YieldToPage(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(end - now).count()));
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
