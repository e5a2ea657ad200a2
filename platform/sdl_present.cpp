#include "platform/sdl_present.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/sdl_system.h"

namespace {

constexpr int kLargestScale = 8;

// GDK_SCALE as GTK reads it: a whole number; anything else is not a setting.
int ScaleFromEnvironment() {
  const char* text = std::getenv("GDK_SCALE");
  if (text == nullptr || *text == '\0' || std::strlen(text) > 2) return 0;
  int scale = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return 0;
    scale = scale * 10 + (*c - '0');
  }
  return scale >= 1 && scale <= kLargestScale ? scale : 0;
}

// The value of "Xft.dpi:" in the resource string the X server keeps for the
// desktop (xrdb's), 0 when it names none.
double XftDpi(std::string_view resources) {
  constexpr std::string_view kName = "Xft.dpi:";
  for (std::size_t at = 0; at < resources.size();) {
    const std::size_t end = std::min(resources.find('\n', at), resources.size());
    const std::string_view line = resources.substr(at, end - at);
    if (line.substr(0, kName.size()) == kName) {
      const std::string value(line.substr(kName.size()));
      char* rest = nullptr;
      const double dpi = std::strtod(value.c_str(), &rest);
      return std::isfinite(dpi) && dpi > 0 && rest != value.c_str() ? dpi : 0;
    }
    at = end + 1;
  }
  return 0;
}

// The desktop's DPI as the window system gives it: the X resources on X11;
// on Windows the DPI of the window's monitor, which Windows tells the game
// unscaled since its manifest declares it DPI-aware.
int ScaleFromXResources(SDL_Window* window) {
#if defined(_WIN32)
  return DpiScale(MonitorDpi(window));
#elif defined(SDL_VIDEO_DRIVER_X11) && defined(KELVARO_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return 1;
  const char* resources = XResourceManagerString(info.info.x11.display);
  if (resources == nullptr) return 1;
  return XftDpiScale(resources);
#else
  (void)window;
  return 1;
#endif
}

// The surface's pixel order when it is one the canvas can draw in.
bool CanvasOrder(const SDL_Surface& surface, TPixelOrder& order) {
  if (surface.format->format == SDL_PIXELFORMAT_RGB888) {
    order = TPixelOrder::RGB;
  } else if (surface.format->format == SDL_PIXELFORMAT_BGR888) {
    order = TPixelOrder::BGR;
  } else {
    return false;
  }
  return surface.pitch % 4 == 0;
}

// The part of a box that lies inside width x height, as an SDL rectangle.
SDL_Rect ClipBox(const TRect& box, int width, int height) {
  const std::int64_t left = std::clamp<std::int64_t>(box.Left, 0, width);
  const std::int64_t top = std::clamp<std::int64_t>(box.Top, 0, height);
  const std::int64_t right = std::clamp<std::int64_t>(box.Right, left, width);
  const std::int64_t bottom = std::clamp<std::int64_t>(box.Bottom, top, height);
  return SDL_Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                  static_cast<int>(bottom - top)};
}

// One client row of the box into `scale` surface rows, each pixel
// `scale` pixels wide, in the surface's order.
void CopyRowScaled(const TBitmap& client, const SDL_Rect& box, int y, int scale, TPixelOrder order,
                   SDL_Surface& surface) {
  const TColor* from = client.Scanline(y) + box.x;
  auto* first = reinterpret_cast<TColor*>(static_cast<Uint8*>(surface.pixels) +
                                          static_cast<std::size_t>(y) * scale * surface.pitch) +
                static_cast<std::size_t>(box.x) * scale;
  if (scale == 1) {
    CopyPixels(first, order, from, client.Order(), static_cast<std::size_t>(box.w));
    return;
  }
  for (int x = 0; x < box.w; ++x) {
    const TColor colour = client.Colour(from[x]);
    const TColor stored = order == TPixelOrder::BGR ? colour : SwapRedBlue(colour);
    for (int k = 0; k < scale; ++k) first[x * scale + k] = stored;
  }
  for (int k = 1; k < scale; ++k) {
    std::memcpy(reinterpret_cast<Uint8*>(first) + static_cast<std::size_t>(k) * surface.pitch, first,
                static_cast<std::size_t>(box.w) * scale * sizeof(TColor));
  }
}

}  // namespace

int DesktopScale(SDL_Window* window) {
  const int fromEnvironment = ScaleFromEnvironment();
  return fromEnvironment != 0 ? fromEnvironment : ScaleFromXResources(window);
}

int DpiScale(double dpi) {
  if (!std::isfinite(dpi)) return 1;
  // Truncation is the rounding down here: the clamped quotient is 1 to 8.
  return static_cast<int>(std::clamp(dpi / 96, 1.0, double{kLargestScale}));
}

int XftDpiScale(std::string_view resources) { return DpiScale(XftDpi(resources)); }

int FittingScale(int wanted, int clientWidth, int clientHeight, int usableWidth, int usableHeight) {
  int scale = std::clamp(wanted, 1, kLargestScale);
  while (scale > 1 && (clientWidth * scale > usableWidth || clientHeight * scale > usableHeight)) --scale;
  return scale;
}

// The place scales with the desktop, then moves in just enough to keep the
// bigger window on the screen.
void TSdlPresenter::Bind(SDL_Window* window, int clientWidth, int clientHeight, int left, int top) {
  window_ = window;
  adopted_ = nullptr;
  attachedPixels_ = nullptr;
  SDL_Rect usable{0, 0, clientWidth, clientHeight};
  const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) SDL_GetDisplayBounds(display, &usable);
  scale_ = FittingScale(DesktopScale(window), clientWidth, clientHeight, usable.w, usable.h);
  // Scaled pictures are copied by our own loop, which writes 32-bit pixels.
  const Uint32 format = SDL_GetWindowPixelFormat(window);
  if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_BGR888) scale_ = 1;
  if (scale_ == 1) return;
  const int width = clientWidth * scale_, height = clientHeight * scale_;
  SDL_SetWindowSize(window, width, height);
  const int x = std::max(std::min(left * scale_, usable.x + usable.w - width), usable.x);
  const int y = std::max(std::min(top * scale_, usable.y + usable.h - height), usable.y);
  SDL_SetWindowPosition(window, x, y);
}

void TSdlPresenter::AdoptClientArea(TBitmap& client) {
  if (scale_ == 1 && AttachTo(client)) adopted_ = &client;
}

// Makes the client area a view of the window surface, carrying over what it
// shows: a view of the surface draws it there first (a picture the client
// area keeps as drawings straight there, its pixels never made). False, with
// the client area in memory of its own, when the surface does not suit the
// canvas.
bool TSdlPresenter::AttachTo(TBitmap& client) {
  attachedPixels_ = nullptr;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  TPixelOrder order = TPixelOrder::BGR;
  if (surface == nullptr || !CanvasOrder(*surface, order) || surface->w < client.Width() ||
      surface->h < client.Height()) {
    return false;
  }
  TBitmap surfaceView;
  surfaceView.UseExternalPixels(static_cast<TColor*>(surface->pixels), client.Width(), client.Height(),
                                surface->pitch / 4, order);
  surfaceView.Canvas().Draw(0, 0, client);
  client.UseExternalPixels(static_cast<TColor*>(surface->pixels), client.Width(), client.Height(), surface->pitch / 4,
                           order);
  attachedPixels_ = surface->pixels;
  return true;
}

// The most boxes one present puts on the screen: as many as a region holds.
constexpr int kMostRects = TRegion::kMostBoxes;

TSdlPresenter::TOutcome TSdlPresenter::Present(const TBitmap& client, std::span<const TRect> boxes) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return TOutcome::NotShown;
  if (adopted_ == &client && surface->pixels != attachedPixels_) {
    // SDL made the surface anew and dropped the old memory: the client area
    // moves to the new one, or back into its own, and is painted again.
    TBitmap& adopted = *adopted_;
    const int width = adopted.Width(), height = adopted.Height();
    adopted.SetSize(0, 0);
    adopted.SetSize(width, height);
    if (!AttachTo(adopted)) adopted_ = nullptr;
    return TOutcome::SurfaceRemade;
  }
  if (adopted_ != &client) return CopyToSurface(client, boxes) ? TOutcome::Shown : TOutcome::NotShown;
  SDL_Rect shown[kMostRects];
  int count = 0;
  for (const TRect& box : boxes.first(std::min<std::size_t>(boxes.size(), kMostRects))) {
    shown[count] = ClipBox(box, client.Width(), client.Height());
    if (shown[count].w > 0 && shown[count].h > 0) ++count;
  }
  return Update(shown, count) ? TOutcome::Shown : TOutcome::NotShown;
}

// One update of the window for all the boxes: each is put on the screen,
// and on a desktop SDL waits for the window system to have taken them all.
bool TSdlPresenter::Update(const SDL_Rect* rects, int count) {
  return count == 0 || UpdateWindowBoxes(window_, rects, count);
}

// The copying present: the boxes, scaled, into the surface. Surfaces the
// canvas cannot draw in (not 32-bit) get SDL's own conversion; their
// windows are never scaled (see Bind).
bool TSdlPresenter::CopyToSurface(const TBitmap& client, std::span<const TRect> boxes) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  TPixelOrder order = TPixelOrder::BGR;
  const bool ownLoop = CanvasOrder(*surface, order);
  if (!ownLoop && client.Order() != TPixelOrder::BGR) return false;
  if (ownLoop && SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  SDL_Rect shown[kMostRects];
  int count = 0;
  for (const TRect& box : boxes.first(std::min<std::size_t>(boxes.size(), kMostRects))) {
    const SDL_Rect from =
        ClipBox(box, std::min(client.Width(), surface->w / scale_), std::min(client.Height(), surface->h / scale_));
    if (from.w <= 0 || from.h <= 0) continue;
    SDL_Rect to{from.x * scale_, from.y * scale_, from.w * scale_, from.h * scale_};
    if (ownLoop) {
      for (int y = from.y; y < from.y + from.h; ++y) CopyRowScaled(client, from, y, scale_, order, *surface);
    } else {
      SDL_Surface* source =
          SDL_CreateRGBSurfaceWithFormatFrom(const_cast<TColor*>(client.Scanline(0)), client.Width(), client.Height(),
                                             32, client.Stride() * 4, SDL_PIXELFORMAT_XBGR8888);
      if (source == nullptr) return false;
      SDL_Rect part = from;
      to = from;
      SDL_BlitSurface(source, &part, surface, &to);
      SDL_FreeSurface(source);
    }
    shown[count++] = to;
  }
  if (ownLoop && SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return Update(shown, count);
}

int WindowToClient(int windowPixel, int scale) {
  const int quotient = windowPixel / scale;
  return windowPixel % scale < 0 ? quotient - 1 : quotient;
}
