// The SDL backend's Linux side: timer slack for the frame's pause, the
// window systems that SDL may use, and no D-Bus session started for SDL.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/sdl_system.h"

// The kernel may let a sleep overrun by its timer slack (50 us by default);
// the frame's 50 ms pause is the game's pacing, so ask for the least slack.
void BeginPreciseSleep() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

void EndPreciseSleep() {}

// SDL places an X11 window by its frame's corner under a window manager.
void PlaceOuterCorner(SDL_Window*, int, int) {}

std::optional<TSize> SystemOuterSize(SDL_Window*) { return std::nullopt; }

// libdbus looks for the session bus in DBUS_SESSION_BUS_ADDRESS, then at
// $XDG_RUNTIME_DIR/bus; failing both it autolaunches one. Only then is it
// given the address "disabled:", which it refuses at once, without a
// process; a desktop's own bus is used as before.
void PrepareVideoStart() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat bus {};
  if (runtime != nullptr && *runtime != '\0' && stat((std::string(runtime) + "/bus").c_str(), &bus) == 0) return;
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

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
