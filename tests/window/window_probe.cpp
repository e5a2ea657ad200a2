// A window laid out like the game's, built on the platform layer alone, for
// the real-window tests:
//
//   window_probe BACKGROUND.bmp FRAMEFILE [MESSAGEFILE]
//   window_probe layout             prints the facts below, one a line, so
//                                   that no test types them again
//   window_probe pattern FILE.ppm   writes the playfield's pattern
//
// Image1 shows BACKGROUND.bmp; every frame (one per idle turn, after a 50 ms
// sleep like the game's) copies a fixed pattern into the playfield and writes
// the number of frames so far to FRAMEFILE. Every press that reaches the
// playfield prints "press <left|right|middle> <x> <y>" in playfield pixels.
// A press of any button at playfield (395, 395) raises an error, so a test
// can watch the error box come up and the frames stop until it is dismissed;
// a press at playfield (5, 395) raises the text of MESSAGEFILE (a long one,
// to be wrapped). At start-up it prints "outer <width> <height>", the
// window's outer size as the form reads it. The 32 x 32 icon is red with a
// blue top-left quarter, the 16 x 16 one green with a blue bottom-right one.
//
// `layout` prints, in client pixels (right and bottom excluded):
//   client WIDTH HEIGHT           place LEFT TOP (on the screen)
//   image LEFT TOP RIGHT BOTTOM   playfield LEFT TOP RIGHT BOTTOM
//   window-colour 0xBBGGRR
//   error-press X Y               long-error-press X Y (playfield pixels)
//   icon WIDTHxHEIGHT ARGB...     each icon as opaque ARGB, row by row, as a
//                                 window manager's _NET_WM_ICON holds it
#include <cstdio>
#include <exception>
#include <string>

#include "app/kelvaro.h"
#include "platform/application.h"
#include "platform/errors.h"
#include "platform/forms.h"
#include "platform/sdl_backend.h"

#include "ppm.h"

namespace {

std::string backgroundFile;
std::string frameFile;
std::string messageFile;

constexpr int kFieldSize = PaintBox1Bounds.Width;
constexpr int kTriggerX = 395, kTriggerY = 395;
constexpr int kLongTriggerX = 5, kLongTriggerY = 395;

// Every playfield pixel has its own colour, so a picture that is shifted,
// cut off or has its channels swapped shows in any pixel compared. The tests
// compute the same colours.
TColor PatternColour(int x, int y) {
  const TColor red = static_cast<TColor>(x & 0xFF);
  const TColor green = static_cast<TColor>(y & 0xFF);
  const TColor blue = static_cast<TColor>(0x10 + 0x40 * (x >> 8) + 0x80 * (y >> 8));
  return red | green << 8 | blue << 16;
}

void PaintPattern(TBitmap& field) {
  field.SetSize(kFieldSize, kFieldSize);
  for (int y = 0; y < kFieldSize; ++y) {
    TColor* row = field.Scanline(y);
    for (int x = 0; x < kFieldSize; ++x) row[x] = PatternColour(x, y);
  }
}

// Red with a blue top-left quarter, and green with a blue bottom-right one:
// a test reads both back from the window.
void PaintIcons(TBitmap& big, TBitmap& small) {
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) big.Scanline(y)[x] = x < 16 && y < 16 ? clBlue : clRed;
  }
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) small.Scanline(y)[x] = x >= 8 && y >= 8 ? clBlue : clLime;
  }
}

const char* ButtonName(TMouseButton button) {
  switch (button) {
    case TMouseButton::mbLeft: return "left";
    case TMouseButton::mbRight: return "right";
    case TMouseButton::mbMiddle: return "middle";
  }
  return "?";
}

// Written through a rename, so a test never reads half a number.
void WriteFrameCount(long frames) {
  const std::string partial = frameFile + ".part";
  std::FILE* file = std::fopen(partial.c_str(), "w");
  if (file == nullptr) return;
  std::fprintf(file, "%ld\n", frames);
  std::fclose(file);
  std::rename(partial.c_str(), frameFile.c_str());
}

std::string ReadMessage() {
  std::string text;
  if (std::FILE* file = messageFile.empty() ? nullptr : std::fopen(messageFile.c_str(), "rb")) {
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
    std::fclose(file);
  }
  return text;
}

// The game form's own places, so the probe's window is laid out as the game's.
void SetBounds(TControl& control, const TControlBounds& bounds) {
  control.Left = bounds.Left;
  control.Top = bounds.Top;
  control.Width = bounds.Width;
  control.Height = bounds.Height;
}

class TProbeForm : public TForm {
 public:
  TImage Image1;
  TPaintBox PaintBox1;
  TBitmap Buffer;
  TBitmap WindowIcon{32, 32};
  TBitmap SmallIcon{16, 16};
  long Frames = 0;

  TProbeForm() {
    PaintIcons(WindowIcon, SmallIcon);
    Icon32 = &WindowIcon;
    Icon16 = &SmallIcon;
    Caption = "Kelvaro";
    ClientWidth = KelvaroClientWidth;
    ClientHeight = KelvaroClientHeight;
    Left = KelvaroLeft;
    Top = KelvaroTop;
    Color = clBtnFace;
    SetBounds(Image1, Image1Bounds);
    SetBounds(PaintBox1, PaintBox1Bounds);
    InsertControl(Image1);
    InsertControl(PaintBox1);
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    PaintBox1.OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
      PaintBox1MouseDown(sender, button, shift, x, y);
    };
  }

  void FormCreate(TObject*) {
    std::printf("outer %d %d\n", Width(), Height());
    std::fflush(stdout);
    Application->OnIdle = [this](TObject* sender, bool& done) { IdleTick(sender, done); };
    PaintPattern(Buffer);
    Image1.Picture.LoadFromFile(backgroundFile);
  }

  void IdleTick(TObject*, bool& done) {
    done = false;
    Sleep(50);
    PaintBox1.Canvas().Draw(0, 0, Buffer);
    WriteFrameCount(++Frames);
  }

  void PaintBox1MouseDown(TObject*, TMouseButton button, TShiftState, int x, int y) {
    std::printf("press %s %d %d\n", ButtonName(button), x, y);
    std::fflush(stdout);
    if (x == kTriggerX && y == kTriggerY) throw Exception("ファイル Bk.bmp は開けません");
    if (x == kLongTriggerX && y == kLongTriggerY) throw Exception(ReadMessage());
  }
};

TProbeForm* Probe = nullptr;

void PrintIcon(const TBitmap& icon) {
  std::printf("icon %dx%d", icon.Width(), icon.Height());
  for (int y = 0; y < icon.Height(); ++y) {
    for (int x = 0; x < icon.Width(); ++x) {
      const TColor c = icon.Pixel(x, y);
      std::printf(" %08X", 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
    }
  }
  std::printf("\n");
}

void PrintLayout() {
  const TControlBounds& image = Image1Bounds;
  const TControlBounds& field = PaintBox1Bounds;
  std::printf("client %d %d\nplace %d %d\n", KelvaroClientWidth, KelvaroClientHeight, KelvaroLeft, KelvaroTop);
  std::printf("image %d %d %d %d\n", image.Left, image.Top, image.Left + image.Width, image.Top + image.Height);
  std::printf("playfield %d %d %d %d\n", field.Left, field.Top, field.Left + field.Width, field.Top + field.Height);
  std::printf("window-colour 0x%06X\n", clBtnFace);
  std::printf("error-press %d %d\nlong-error-press %d %d\n", kTriggerX, kTriggerY, kLongTriggerX, kLongTriggerY);
  TBitmap big(32, 32), small(16, 16);
  PaintIcons(big, small);
  PrintIcon(big);
  PrintIcon(small);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "layout") {
    PrintLayout();
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "pattern") {
    TBitmap field;
    PaintPattern(field);
    WritePpm(field, argv[2]);
    return 0;
  }
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr,
                 "usage: window_probe BACKGROUND.bmp FRAMEFILE [MESSAGEFILE]\n"
                 "       window_probe layout\n"
                 "       window_probe pattern FILE.ppm\n");
    return 2;
  }
  backgroundFile = argv[1];
  frameFile = argv[2];
  if (argc == 4) messageFile = argv[3];
  try {
    TSdlBackend backend;
    TApplication application(backend);
    application.Initialize();
    application.CreateForm(Probe);
    application.Run();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "window_probe: %s\n", error.what());
    return 1;
  }
  return 0;
}
