// The SDL backend's Linux side: timer slack for the frame's pause, and the
// locale that SDL's X11 message box needs to show Japanese text.
#include <SDL.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/prctl.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/sdl_system.h"

namespace {

// Whether the locale that the environment names (what setlocale(LC_ALL, "")
// would pick) exists and has a UTF-8 character type.
bool EnvironmentLocaleIsUtf8() {
  locale_t locale = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return false;
  const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
  freelocale(locale);
  return utf8;
}

// SDL draws its X11 message box in a child process that takes its locale from
// the environment, and X core fonts draw Japanese only under a UTF-8
// character type: under "C" or a Latin-1 locale the box would show no text at
// all. While one of these lives, the environment names C.UTF-8 if it named
// no UTF-8 locale; the player's setting is put back afterwards. The game has
// one thread, so changing the environment for a moment races with nothing.
class TUtf8MessageBoxLocale {
 public:
  TUtf8MessageBoxLocale() {
    if (EnvironmentLocaleIsUtf8()) return;
    if (const char* previous = std::getenv("LC_ALL")) saved_ = previous;
    setenv("LC_ALL", "C.UTF-8", 1);
    changed_ = true;
  }
  ~TUtf8MessageBoxLocale() {
    if (!changed_) return;
    if (saved_) {
      setenv("LC_ALL", saved_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }
  TUtf8MessageBoxLocale(const TUtf8MessageBoxLocale&) = delete;
  TUtf8MessageBoxLocale& operator=(const TUtf8MessageBoxLocale&) = delete;

 private:
  bool changed_ = false;
  std::optional<std::string> saved_;
};

}  // namespace

// The kernel may let a sleep overrun by its timer slack (50 us by default);
// the frame's 50 ms pause is the game's pacing, so ask for the least slack.
void BeginPreciseSleep() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

void EndPreciseSleep() {}

// SDL places an X11 window by its frame's corner under a window manager.
void PlaceOuterCorner(SDL_Window*, int, int) {}

std::optional<TSize> SystemOuterSize(SDL_Window*) { return std::nullopt; }

bool StandardErrorIsSeen() { return true; }

bool ShowSystemErrorBox(SDL_Window* parent, const std::string& caption, const std::string& text) {
  TUtf8MessageBoxLocale utf8;
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), parent) == 0;
}
