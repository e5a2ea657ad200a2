/*
 * Answers the input hooks through SDL's own X11 connection. SystemWindowOf decides at run time:
 * under another driver, such as Wayland, it gives nullopt, and TSdlInput::Start then leaves the
 * pointer selections alone. The two message tests hold no state and only read the X event that SDL
 * passes along.
 */
#include "platform/sdl_input_hooks.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/extensions/XInput2.h>
#endif

std::optional<std::uint64_t> SystemWindowOf(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo fails unless the version is filled in first.
  SDL_VERSION(&info.version);
  if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    return std::uint64_t{info.info.x11.window};
  }
#else
  (void)window;
#endif
  return std::nullopt;
}

void StopSystemPointerMotion(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const Window game = info.info.x11.window;
  for (const Window target : {game, DefaultRootWindow(display)}) {
    // XInput2 keeps a separate selection for each of these two device ids, so clearing one leaves
    // the other.
    for (const int device : {XIAllDevices, XIAllMasterDevices}) {
      XIEventMask none{device, 0, nullptr};  // a mask of no bytes clears the selection
      XISelectEvents(display, target, &none, 1);
    }
  }
  constexpr long kMotion = PointerMotionMask | PointerMotionHintMask | ButtonMotionMask | Button1MotionMask |
                           Button2MotionMask | Button3MotionMask | Button4MotionMask | Button5MotionMask;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, game, &attributes) != 0) {
    // XSelectInput replaces this client's whole mask, so the other events SDL selected must be
    // passed again.
    XSelectInput(display, game, attributes.your_event_mask & ~kMotion);
  }
  // XSelectInput only buffers its request; the flush sends it now.
  XFlush(display);
#else
  (void)window;
#endif
}

std::optional<TSystemButton> SystemButtonOf(const SDL_SysWMmsg& message, std::uint64_t window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (message.subsystem != SDL_SYSWM_X11) return std::nullopt;
  const XEvent& event = message.msg.x11.event;
  if (event.type != ButtonPress && event.type != ButtonRelease) return std::nullopt;
  // The coordinates are relative to the event's window, so another window's would mislead.
  if (event.xbutton.window != window) return std::nullopt;
  return TSystemButton{event.type == ButtonPress, static_cast<int>(event.xbutton.button), event.xbutton.x,
                       event.xbutton.y};
#else
  (void)message;
  (void)window;
  return std::nullopt;
#endif
}

bool IsSystemKeymap(const SDL_SysWMmsg& message) {
#if defined(SDL_VIDEO_DRIVER_X11)
  // The subsystem is tested first because msg is a union.
  return message.subsystem == SDL_SYSWM_X11 && message.msg.x11.event.type == KeymapNotify;
#else
  (void)message;
  return false;
#endif
}
