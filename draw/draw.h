// Everything the player sees on the playfield: the back buffer's clear and
// copy, the playfield picture, and the caption or screen of each state. All
// of it draws into the back buffer, which the frame then shows in one piece.
#pragma once

#include <string_view>

#include "platform/graphics.h"
#include "platform/random.h"
#include "stage/game_record.h"

// Called first in every frame: the whole buffer becomes the colour, and pen
// and brush are left in it (black), so every later shape has a black inside
// and every text a black box.
void ClearBuffer(TBitmap& buffer, TColor color);

// Called last in every frame: the buffer, unscaled, onto the playfield.
void ShowBuffer(const TBitmap& buffer, TCanvas& playfield);

// The planets in index order, the ball, the goal and the stage caption.
void DrawField(const TGameRecord& game, TCanvas& canvas);
// The same without the caption; the page's stage editor shows the stage it
// edits with it.
void DrawBodies(const TGameRecord& game, TCanvas& canvas);

// The captions of the states, drawn before the playfield where it is drawn.
void DrawTitle(TCanvas& canvas);
void DrawReady(TCanvas& canvas);
void DrawComplete(TCanvas& canvas);
void DrawAllClear(TCanvas& canvas);
// The crash screen: a field of random grey bars under "Bomb!!". Reads the
// playfield size and makes one draw from the generator per bar.
void DrawBomb(TCanvas& canvas, int fieldWidth, int fieldHeight, TRandom& random);

// The closing screen's lines, top to bottom.
extern const std::string_view ClosingLines[5];
