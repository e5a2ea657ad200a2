#include "app/kelvaro.h"

#include "app/icon.h"
#include "draw/draw.h"
#include "motion/motion.h"
#include "stage/stage_file.h"

TKelvaro* Kelvaro = nullptr;

namespace {

void SetBounds(TControl& control, const TControlBounds& bounds) {
  control.Left = bounds.Left, control.Top = bounds.Top;
  control.Width = bounds.Width, control.Height = bounds.Height;
}

}  // namespace

TKelvaro::TKelvaro() {
  Caption = "Kelvaro";
  ClientWidth = KelvaroClientWidth, ClientHeight = KelvaroClientHeight;
  Left = KelvaroLeft, Top = KelvaroTop;
  Color = clBtnFace;
  Icon32 = &icon::Icon32();
  Icon16 = &icon::Icon16();
  OnCreate = [this](TObject* sender) { FormCreate(sender); };
  OnDestroy = [this](TObject* sender) { FormDestroy(sender); };

  SetBounds(Image1, Image1Bounds);
  SetBounds(PaintBox1, PaintBox1Bounds);
  PaintBox1.OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    PaintBox1MouseDown(sender, button, shift, x, y);
  };
  InsertControl(Image1);
  InsertControl(PaintBox1);
}

// The order decides what an error leaves behind: a missing background
// picture stops start-up after the buffer exists, with State still gsPlay and
// no stage loaded.
void TKelvaro::FormCreate(TObject*) {
  Application->OnIdle = [this](TObject* sender, bool& done) { IdleTick(sender, done); };
  Random.Randomize();
  Buffer = std::make_unique<TBitmap>();
  Buffer->SetWidth(Width());
  Buffer->SetHeight(Height());
  Image1.Picture.LoadFromFile("Bk.bmp");
  State = gsTitle;
  StageIndex = 0;
  FillStageFiles(*this);
  ResetStage(*this);
}

void TKelvaro::FormDestroy(TObject*) { Buffer.reset(); }

// Done goes false before anything can fail, so the loop keeps turning even
// after an error box. The playfield is drawn according to the state after
// this frame's own step, which is why a crash frame shows black.
void TKelvaro::IdleTick(TObject*, bool& Done) {
  Done = false;
  Sleep(50);
  ClearBuffer(*Buffer, clBlack);
  TCanvas& canvas = Buffer->Canvas();
  switch (State) {
    case gsPlay: StepBall(*this, PaintBox1.Width, PaintBox1.Height); break;
    case gsTitle: DrawTitle(canvas); break;
    case gsReady:
      Countdown = Countdown - 1;
      DrawReady(canvas);
      if (Countdown == 0) State = gsPlay;
      break;
    case gsBomb: DrawBomb(canvas, PaintBox1.Width, PaintBox1.Height, Random); break;
    case gsComplete: DrawComplete(canvas); break;
    case gsAllClear: DrawAllClear(canvas); break;
    default: break;
  }
  if (State != gsBomb && State != gsAllClear) DrawField(*this, canvas);
  ShowBuffer(*Buffer, PaintBox1.Canvas());
}

// The state is looked at once, at the press. Moving on from a cleared stage
// changes the fields before the reset, retrying a crash resets first: that
// decides what a stage file that fails to load leaves behind.
void TKelvaro::PaintBox1MouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  switch (State) {
    case gsPlay: FlipPlanetsUnderPointer(*this, X, Y); break;
    case gsTitle:
      Countdown = CountdownFrames;
      State = gsReady;
      break;
    case gsBomb:
      ResetStage(*this);
      Countdown = CountdownFrames;
      State = gsReady;
      break;
    case gsComplete:
      Countdown = CountdownFrames;
      State = gsReady;
      if (StageIndex >= LastStageIndex) State = gsAllClear;
      StageIndex = StageIndex + 1;
      ResetStage(*this);
      break;
    default: break;  // gsReady and gsAllClear ignore presses
  }
}
