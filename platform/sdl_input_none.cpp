// Where SDL does not run on X11 there is no server event to read: the game
// window takes SDL's own button events, and SDL's pointer grab at a press
// stays as SDL has it.
#include "platform/sdl_input_x11.h"

std::optional<std::uint64_t> X11WindowOf(SDL_Window*) { return std::nullopt; }

void X11StopPointerMotion(SDL_Window*) {}

std::optional<TX11Button> X11ButtonOf(const SDL_SysWMmsg&, std::uint64_t) { return std::nullopt; }
bool X11IsKeymap(const SDL_SysWMmsg&) { return false; }
