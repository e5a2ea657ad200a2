// Where there is no X11 there are no X11 hints: the backend falls back to
// SDL's own window icon.
#include "platform/window_hints.h"

bool IsX11Window(SDL_Window*) { return false; }
bool SetGameWindowHints(SDL_Window*, const TBitmap*, const TBitmap*) { return false; }
bool SetErrorBoxHints(SDL_Window*, SDL_Window*) { return false; }
