// Where SDL does not run on X11 there is no server event to read: the game
// window takes SDL's own button events, and SDL's pointer grab at a press
// stays as SDL has it.
#include "platform/sdl_input_hooks.h"

std::optional<std::uint64_t> SystemWindowOf(SDL_Window*) { return std::nullopt; }

void StopSystemPointerMotion(SDL_Window*) {}

std::optional<TSystemButton> SystemButtonOf(const SDL_SysWMmsg&, std::uint64_t) { return std::nullopt; }
bool IsSystemKeymap(const SDL_SysWMmsg&) { return false; }
