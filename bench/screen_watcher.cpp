// Start-up as the player sees it: the time from starting a program to the
// moment a pure red pixel (the game's title colour) shows on the screen in a
// given box. The clock starts just before the program is started, and the
// screen is read straight from the X server as fast as it answers, so the
// figure holds the program's whole start: exec, dynamic linking, the window
// system, the fonts, the first frame's sleep and its picture.
//
//   screen_watcher X Y WIDTH HEIGHT PROGRAM [ARGS...]
//
// X, Y, WIDTH, HEIGHT are root-window pixels. Prints "shown_ms X" once red
// shows, then ends the program with SIGTERM. Exits 1, naming the reason,
// when the program ends first or nothing shows within 10 s.
//
// It reads the screen with Xlib directly: it watches programs from outside.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace {

double Seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Whether any pixel of the box is pure red on a true-colour screen.
bool ShowsRed(Display* display, Window root, int x, int y, unsigned width, unsigned height) {
  XImage* image = XGetImage(display, root, x, y, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  const unsigned long red = image->red_mask;
  bool found = false;
  for (unsigned row = 0; row < height && !found; ++row) {
    for (unsigned column = 0; column < width; ++column) {
      const unsigned long pixel = XGetPixel(image, static_cast<int>(column), static_cast<int>(row));
      if ((pixel & (image->red_mask | image->green_mask | image->blue_mask)) == red) {
        found = true;
        break;
      }
    }
  }
  XDestroyImage(image);
  return found;
}

bool Exited(pid_t child) {
  int status = 0;
  return waitpid(child, &status, WNOHANG) == child;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: screen_watcher X Y WIDTH HEIGHT PROGRAM [ARGS...]\n");
    return 2;
  }
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  const auto width = static_cast<unsigned>(std::atoi(argv[3]));
  const auto height = static_cast<unsigned>(std::atoi(argv[4]));
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "screen_watcher: cannot open the display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  if (ShowsRed(display, root, x, y, width, height)) {
    std::fprintf(stderr, "screen_watcher: the box shows red before the program starts\n");
    return 1;
  }
  const double start = Seconds();
  pid_t child = 0;
  if (posix_spawn(&child, argv[5], nullptr, nullptr, argv + 5, environ) != 0) {
    std::fprintf(stderr, "screen_watcher: cannot start %s\n", argv[5]);
    return 1;
  }
  int result = 1;
  while (Seconds() - start < 10) {
    if (ShowsRed(display, root, x, y, width, height)) {
      std::printf("shown_ms %.3f\n", (Seconds() - start) * 1000);
      result = 0;
      break;
    }
    if (Exited(child)) {
      std::fprintf(stderr, "screen_watcher: %s ended before red showed\n", argv[5]);
      XCloseDisplay(display);
      return 1;
    }
  }
  if (result != 0) std::fprintf(stderr, "screen_watcher: no red within 10 s\n");
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  XCloseDisplay(display);
  return result;
}
