// The SDL backend's Linux side: timer slack for the frame's pause, and the
// window systems that SDL may use.
#include <signal.h>
#include <sys/prctl.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/sdl_system.h"

// The kernel may let a sleep overrun by its timer slack (50 us by default);
// the frame's 50 ms pause is the game's pacing, so ask for the least slack.
void BeginPreciseSleep() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

void EndPreciseSleep() {}

void SleepUntil(std::chrono::steady_clock::time_point end) { std::this_thread::sleep_until(end); }

// SDL places an X11 window by its frame's corner under a window manager.
void PlaceOuterCorner(SDL_Window*, int, int) {}

std::optional<TSize> SystemOuterSize(SDL_Window*) { return std::nullopt; }

// X11, or Wayland where a Wayland display is named.
std::string SystemVideoDrivers() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland != nullptr && *wayland != '\0' ? "x11,wayland" : "x11";
}

std::string NoWindowSystemReason() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return "DISPLAY is not set";
  return std::string("cannot open the X display \"") + display + "\"";
}

// Standard error is where a Linux program says what went wrong.
void ShowStartFailureBox(const std::string&, const std::string&) {}

namespace {

void CatchQuitSignal(int signal, void (*onQuit)(int)) {
  struct sigaction current {};
  if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = onQuit;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void CatchQuitSignals(void (*onQuit)(int)) {
  CatchQuitSignal(SIGTERM, onQuit);
  CatchQuitSignal(SIGINT, onQuit);
}
