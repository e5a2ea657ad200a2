#include "platform/sdl_input_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>

std::optional<std::uint64_t> X11WindowOf(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
      info.subsystem == SDL_SYSWM_X11) {
    return std::uint64_t{info.info.x11.window};
  }
#else
  (void)window;
#endif
  return std::nullopt;
}

std::optional<TX11Button> X11ButtonOf(const SDL_SysWMmsg& message, std::uint64_t window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (message.subsystem != SDL_SYSWM_X11) return std::nullopt;
  const XEvent& event = message.msg.x11.event;
  if (event.type != ButtonPress && event.type != ButtonRelease) return std::nullopt;
  if (event.xbutton.window != window) return std::nullopt;
  return TX11Button{event.type == ButtonPress, static_cast<int>(event.xbutton.button), event.xbutton.x,
                    event.xbutton.y};
#else
  (void)message;
  (void)window;
  return std::nullopt;
#endif
}
