#include "platform/window_hints_x11.h"

// Before X11's headers, whose macros (Expose) would clash with its names.
#include "platform/application.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace {

// The Motif window manager hints: which functions and which parts of the
// frame the window manager offers.
constexpr long kMotifFunctions = 1L << 0, kMotifDecorations = 1L << 1;
constexpr long kFunctionMove = 1L << 2, kFunctionMinimize = 1L << 3, kFunctionClose = 1L << 5;
constexpr long kDecorBorder = 1L << 1, kDecorTitle = 1L << 3, kDecorMenu = 1L << 4;
constexpr long kDecorMinimize = 1L << 5;

struct TX11Window {
  Display* display;
  Window window;
};

std::optional<TX11Window> X11WindowOf(SDL_Window* window) {
  if (window == nullptr) return std::nullopt;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return TX11Window{info.info.x11.display, info.info.x11.window};
}

Atom AtomNamed(Display* display, const char* name) { return XInternAtom(display, name, False); }

// The window class, name and class alike, is the program file's name, as
// SDL makes it; SDL would fall back to "SDL_App" where the kernel cannot
// give the program's path (one longer than PATH_MAX) and cut one past 1023
// bytes. SDL_VIDEO_X11_WMCLASS, SDL's own way to name it, is left alone.
void SetClassToProgramName(const TX11Window& target) {
  const char* named = std::getenv("SDL_VIDEO_X11_WMCLASS");
  if (named != nullptr) return;
  std::string name = ProgramFileName(ProgramFilePath());
  XClassHint hint{name.data(), name.data()};
  XSetClassHint(target.display, target.window, &hint);
}

// Format-32 properties travel as longs, whatever their width.
void SetLongs(const TX11Window& target, const char* property, Atom type, const std::vector<long>& values) {
  XChangeProperty(target.display, target.window, AtomNamed(target.display, property), type, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
}

void SetAtoms(const TX11Window& target, const char* property, std::initializer_list<const char*> names) {
  std::vector<long> atoms;
  for (const char* name : names) atoms.push_back(static_cast<long>(AtomNamed(target.display, name)));
  SetLongs(target, property, XA_ATOM, atoms);
}

void SetMotifHints(const TX11Window& target, long functions, long decorations) {
  const Atom type = AtomNamed(target.display, "_MOTIF_WM_HINTS");
  SetLongs(target, "_MOTIF_WM_HINTS", type, {kMotifFunctions | kMotifDecorations, functions, decorations, 0, 0});
}

// _NET_WM_ICON holds width, height and opaque ARGB pixels for each image.
void AppendIcon(std::vector<long>& data, const TBitmap& icon) {
  data.push_back(icon.Width());
  data.push_back(icon.Height());
  for (int y = 0; y < icon.Height(); ++y) {
    for (int x = 0; x < icon.Width(); ++x) {
      const TColor c = icon.Pixel(x, y);  // 0x00BBGGRR
      const unsigned long argb = 0xFF000000UL | (c & 0xFFUL) << 16 | (c & 0xFF00UL) | (c >> 16 & 0xFFUL);
      data.push_back(static_cast<long>(argb));
    }
  }
}

}  // namespace

bool IsX11Window(SDL_Window* window) { return X11WindowOf(window).has_value(); }

bool SetGameWindowHints(SDL_Window* window, const TBitmap* icon32, const TBitmap* icon16) {
  const std::optional<TX11Window> target = X11WindowOf(window);
  if (!target) return false;
  SetClassToProgramName(*target);
  SetMotifHints(*target, kFunctionMove | kFunctionMinimize | kFunctionClose,
                kDecorBorder | kDecorTitle | kDecorMenu | kDecorMinimize);
  // The window manager keeps this list itself once the window maps; set
  // beforehand it tells the same to anyone who reads it first.
  SetAtoms(*target, "_NET_WM_ALLOWED_ACTIONS",
           {"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE"});
  std::vector<long> icons;
  for (const TBitmap* icon : {icon32, icon16}) {
    if (icon != nullptr && icon->Width() > 0 && icon->Height() > 0) AppendIcon(icons, *icon);
  }
  if (!icons.empty()) SetLongs(*target, "_NET_WM_ICON", XA_CARDINAL, icons);
  XFlush(target->display);
  return true;
}

namespace {

// The window manager keeps the client area where the program put it, rather
// than its frame: the box's middle stays on the game window's middle.
void KeepClientInPlace(const TX11Window& target) {
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  long supplied = 0;
  XGetWMNormalHints(target.display, target.window, hints, &supplied);
  hints->flags |= PWinGravity;
  hints->win_gravity = StaticGravity;
  XSetWMNormalHints(target.display, target.window, hints);
  XFree(hints);
}

}  // namespace

bool SetErrorBoxHints(SDL_Window* box, SDL_Window* owner) {
  const std::optional<TX11Window> target = X11WindowOf(box);
  if (!target) return false;
  SetClassToProgramName(*target);
  SetAtoms(*target, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DIALOG"});
  SetAtoms(*target, "_NET_WM_STATE", {"_NET_WM_STATE_MODAL"});
  SetMotifHints(*target, kFunctionMove | kFunctionClose, kDecorBorder | kDecorTitle | kDecorMenu);
  SetAtoms(*target, "_NET_WM_ALLOWED_ACTIONS", {"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_CLOSE"});
  KeepClientInPlace(*target);
  if (const std::optional<TX11Window> parent = X11WindowOf(owner)) {
    XSetTransientForHint(target->display, target->window, parent->window);
  }
  XFlush(target->display);
  return true;
}
