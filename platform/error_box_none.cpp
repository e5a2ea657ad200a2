// Where there is no X11, there is no box of our own: the backend writes the
// error to standard error.
#include "platform/error_box_window.h"

TErrorBoxEnd RunErrorBox(const TErrorBoxOwner&, const std::string&, const std::string&) {
  return TErrorBoxEnd::NotShown;
}
