// The main form: the game window, its start-up, the frame that runs once per
// idle turn, and the mouse press handler that drives the game's states.
#pragma once

#include "platform/application.h"
#include "platform/forms.h"
#include "platform/random.h"
#include "stage/game_record.h"

// The form description's places and sizes, in client pixels. The form is
// built from them, and tools and tests that work without a window read the
// playfield's place from here.
struct TControlBounds {
  int Left, Top, Width, Height;
};
constexpr int KelvaroClientWidth = 450, KelvaroClientHeight = 450;
constexpr int KelvaroLeft = 292, KelvaroTop = 120;  // on the screen
constexpr TControlBounds Image1Bounds{0, 0, 449, 449};
constexpr TControlBounds PaintBox1Bounds{25, 25, 400, 400};

class TKelvaro : public TForm, public TGameRecord {
 public:
  // Builds the form description: the window's properties and its two
  // components, the background picture and the playfield.
  TKelvaro();

  TImage Image1;
  TPaintBox PaintBox1;
  TRandom Random;  // seeded once at start-up; the crash screen draws from it

  // Raised once by CreateForm, before the window is shown.
  void FormCreate(TObject* Sender);
  // Raised once when the program ends.
  void FormDestroy(TObject* Sender);
  // One frame; the application's idle event.
  void IdleTick(TObject* Sender, bool& Done);
  // Every press of any button on the playfield, between frames.
  void PaintBox1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
};

extern TKelvaro* Kelvaro;
