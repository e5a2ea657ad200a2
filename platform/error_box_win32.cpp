// The error box on Windows: Windows' own message box with its stop icon, in
// place of the box that Linux draws itself.
#include <windows.h>

#include <string>

#include "platform/error_box_window.h"
#include "platform/wide_text_win32.h"
#include "platform/window_handle_win32.h"

// Windows runs the box's own message loop: the game's window takes no input
// meanwhile, and the owner is repainted by Windows itself as far as it keeps
// the picture, so the owner's repaint is not needed here. SIGTERM does not
// exist. Modal to the game's window once it is shown; before that, to the
// whole program, which has no other window.
TErrorBoxEnd RunErrorBox(const TErrorBoxOwner& owner, const std::string& caption, const std::string& text) {
  const HWND parent = owner.shown ? WindowHandle(owner.window) : nullptr;
  const UINT style = MB_OK | MB_ICONSTOP | (parent != nullptr ? MB_APPLMODAL : MB_TASKMODAL);
  const bool shown = MessageBoxW(parent, WideText(text).c_str(), WideText(caption).c_str(), style) != 0;
  return shown ? TErrorBoxEnd::Dismissed : TErrorBoxEnd::NotShown;
}
