// How often a program puts a picture in its window, as the X server sees
// it, from outside the program: the DAMAGE extension reports every drawing
// into the window, one report a rectangle. The rectangles of one present
// (all put in one go) reach the server within a millisecond, while frames
// are 50 ms apart, so reports less than GAP ms after the one before belong
// to the same present.
//
//   present_counter WINDOW SECONDS [GAP_MS]
//
// WINDOW is an X window id (decimal or 0x hex). Prints "presents N rects M
// largest W H" after SECONDS (a fraction allowed), W x H the rectangle of
// the most pixels (0 0 when none came); exits 1 naming the reason when the
// server has no DAMAGE or the window goes. Default GAP_MS: 5.
//
// The real-window tests count the game's presents with it, and
// scripts/bench-window the game's and the empty window's.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {

double Seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

bool windowGone = false;

int NoteError(Display*, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) windowGone = true;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: present_counter WINDOW SECONDS [GAP_MS]\n");
    return 2;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  const double seconds = std::atof(argv[2]);
  const unsigned long gap = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 5;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "present_counter: cannot open the display\n");
    return 1;
  }
  int eventBase = 0, errorBase = 0;
  if (!XDamageQueryExtension(display, &eventBase, &errorBase)) {
    std::fprintf(stderr, "present_counter: the X server has no DAMAGE extension\n");
    return 1;
  }
  XSetErrorHandler(NoteError);
  XDamageCreate(display, window, XDamageReportRawRectangles);
  XSync(display, False);
  // A new damage object first reports the whole window, drawn or not.
  while (XPending(display) != 0) {
    XEvent event;
    XNextEvent(display, &event);
  }
  long presents = 0, rects = 0;
  int largestWidth = 0, largestHeight = 0;
  Time last = 0;
  const double end = Seconds() + seconds;
  while (!windowGone) {
    const double left = end - Seconds();
    if (left <= 0) break;
    if (XPending(display) == 0) {
      pollfd wait{ConnectionNumber(display), POLLIN, 0};
      poll(&wait, 1, static_cast<int>(left * 1000) + 1);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != eventBase + XDamageNotify) continue;
    const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
    if (rects == 0 || damage.timestamp - last > gap) ++presents;
    last = damage.timestamp;
    ++rects;
    if (damage.area.width * damage.area.height > largestWidth * largestHeight) {
      largestWidth = damage.area.width;
      largestHeight = damage.area.height;
    }
  }
  XCloseDisplay(display);
  if (windowGone) {
    std::fprintf(stderr, "present_counter: the window went away\n");
    return 1;
  }
  std::printf("presents %ld rects %ld largest %d %d\n", presents, rects, largestWidth, largestHeight);
  return 0;
}
