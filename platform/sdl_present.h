// How the composed client area reaches the real window: the window's own
// surface (the memory the window system reads) is the client area itself
// where it can be, so a frame is composed there and shown without a further
// copy; otherwise, and on a desktop with a scale factor, each present copies
// the box into the surface, scaled up with nearest-neighbour pixels.
// Used by the SDL backend only; SDL types stay out of this header.
#pragma once

#include <span>
#include <string_view>

#include "graphics.h"

struct SDL_Window;
struct SDL_Rect;

// The desktop's integer scale factor: GDK_SCALE when it holds a whole
// number from 1 to 8, else Xft.dpi / 96 rounded down (so 192 or more gives
// 2 or more), else 1. Reads the X resources of the window's display; on
// Windows, the DPI of the window's monitor takes Xft.dpi's place.
int DesktopScale(SDL_Window* window);

// The factor a screen of `dpi` dots per inch gives: dpi / 96 rounded
// down, held to 1 to 8 before it becomes an integer; 1 for a dpi that is
// not finite. The one rule of XftDpiScale and of the Windows monitor's DPI.
int DpiScale(double dpi);

// The factor that the desktop's X resource string (xrdb's) asks for with
// "Xft.dpi:": the dpi / 96 rounded down, held to 1 to 8 before it becomes
// an integer, so no value overflows (1e300 gives 8); 1 where it names no
// dpi or one that is not a positive finite number. DesktopScale's X11 part.
int XftDpiScale(std::string_view resources);

// A window pixel at `scale` window pixels per client pixel, as a client
// pixel: rounding down, also off the window (left of it or above it).
int WindowToClient(int windowPixel, int scale);

// The largest factor from 1 up to `wanted` at which a window of
// clientWidth x clientHeight, times the factor, fits the usable area.
int FittingScale(int wanted, int clientWidth, int clientHeight, int usableWidth, int usableHeight);

class TSdlPresenter {
 public:
  // Called once the window exists, still hidden: scales the window (size and
  // place) by the desktop's factor, or the largest one that fits the screen.
  // At factor 1 the window is left exactly as it was made.
  void Bind(SDL_Window* window, int clientWidth, int clientHeight, int left, int top);
  int Scale() const { return scale_; }

  // Called once the client area has its size: at factor 1 with a 32-bit
  // window surface, the client area becomes a view of that surface.
  void AdoptClientArea(TBitmap& client);

  // Puts boxes of the client area on the screen, in one update of the
  // window: Shown; NotShown when the window has no surface to take them or
  // SDL failed to update it; SurfaceRemade when the window surface had to
  // be made anew, so the client area lost its picture and must be repainted.
  enum class TOutcome { Shown, NotShown, SurfaceRemade };
  TOutcome Present(const TBitmap& client, std::span<const TRect> boxes);

 private:
  bool AttachTo(TBitmap& client);
  bool CopyToSurface(const TBitmap& client, std::span<const TRect> boxes);
  bool Update(const SDL_Rect* rects, int count);

  SDL_Window* window_ = nullptr;
  int scale_ = 1;
  TBitmap* adopted_ = nullptr;            // the client area, when it is a view of the surface
  const void* attachedPixels_ = nullptr;  // the surface memory it views
};
