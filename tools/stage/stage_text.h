// Stage files as text a designer can read and edit, and back.
//
//   # comment lines and trailing comments start with '#'
//   planet 0   120  200   20  1      slot, x, y, radius, attract
//   planet 1   300  100   25  0  spare 7
//   goal       370  370   12
//
// Fields that plain stages leave zero may follow a body as key-value pairs:
// "dx N", "dy N", "spare N", "fill A B C" (the three bytes after Attract) and,
// on the goal only, "attract N". Two more lines carry what only an odd record
// holds: "high N" when PlanetHigh is not the highest planet line's index, and
// "slot I x y radius attract ..." for a planet slot above PlanetHigh, stored
// in the file but not live. With these every 592-byte record goes to text and
// back unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "stage/stage_file.h"

// A stage record with the fill bytes after each Attract, which the game's
// own record leaves out because it never reads them. Entry PlanetSlots of
// fill belongs to the goal.
struct TStageImage {
  TStageRecord record;
  std::array<std::array<std::uint8_t, 3>, PlanetSlots + 1> fill{};
  friend bool operator==(const TStageImage&, const TStageImage&) = default;
};

TStageImage DecodeStageImage(const TStageBytes& bytes);
TStageBytes EncodeStageImage(const TStageImage& image);

// Bad stage text: the message starts with "line N: ".
class TStageTextError : public std::runtime_error {
 public:
  TStageTextError(int line, const std::string& what);
  int Line;
};

// The text of a record: plain lines for plain stages, extra columns and lines
// for whatever else it holds, and the oddities as comment lines. The stage
// tool's dump writes it; title goes into the first comment line.
std::string DumpStage(const TStageBytes& bytes, const std::string& title);

// Reads stage text back into a record; raises TStageTextError naming the line.
TStageImage ParseStageText(const std::string& text);

// What a stage holds that a playable stage should not: a PlanetHigh outside
// -1..19, an Attract byte other than 0 or 1, a planet on the ball's start or
// outside the field, a radius that is not positive, a planet no press can
// reach, bytes the game never reads, a goal the ball starts on, a ball that
// crashes within the first second without a press. One line each, empty for
// a stage within the values that make sense. The dump writes them as comments
// and the stage data test asks that the shipped stages have none.
std::vector<std::string> StageOddities(const TStageImage& image);

// What the ball does if nobody presses, in the first 2000 play frames, in
// words: the dump's last comment line and a note of the page's editor.
std::string DriftText(const TStageRecord& record);

// How many play frames the ball lasts without a press, played by the game's
// own StepBall from the start of the stage: the frame of the crash or of the
// goal, or limit when it is still in play then.
struct TDriftOutcome {
  std::int32_t state = gsPlay;  // gsBomb, gsComplete or gsPlay
  int frames = 0;
  int planet = -1;  // HitTest's answer on a crash: the planet, or 99 for the edge
};
TDriftOutcome DriftWithoutPress(const TStageRecord& record, int limit);
