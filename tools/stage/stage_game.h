// The game record at the start of a stage, loaded by the game's own
// ResetStage, so the stage tool sees exactly the planets the game plays.
#pragma once

#include <string>

#include "app/kelvaro.h"
#include "stage/game_record.h"
#include "stage/stage_file.h"

// The playfield's size as the window lays it out; HitTest and StepBall get it.
constexpr int FieldWidth = PaintBox1Bounds.Width;
constexpr int FieldHeight = PaintBox1Bounds.Height;

// Resets a fresh record with the stage file as its first stage, as start-up
// does: ball at (0, 0), the file's planets and goal, State gsPlay. A missing
// file leaves the reset values, as in the game; an unreadable one raises the
// game's EInOutError.
TGameRecord GameAtStageStart(const std::string& fileName);

// The same for a record in memory, applied by the game's own loader.
TGameRecord GameAtStageStart(const TStageBytes& bytes);

// A copy of everything but the buffer. The solver plays from copies of a
// stage's start.
TGameRecord CopyOfBodies(const TGameRecord& game);

// The whole file as the game would read it; raises std::runtime_error with
// the file's name when it is missing, and the game's EInOutError (its code
// and message) when it cannot be read or is shorter than a record.
TStageBytes ReadStageBytes(const std::string& fileName);
