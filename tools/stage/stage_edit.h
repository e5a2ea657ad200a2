// The stage a designer edits on the page's stage editor: a stage record with
// its fill bytes, changed one body at a time under the rules the game sets.
//
// The live planets are the ones the game's loader makes live: slots 0 up to
// PlanetHigh held to the last of the 20 slots. A stage holds at most those
// 20 planets; centres lie on the 400 x 400 playfield; a radius lies in 1 to
// the field's width; a planet pulls (Attract 1) or pushes (0). A change that
// would break a rule is refused with a message and leaves the stage as it
// was; a press or drag on the playfield is held to the rules instead.
//
// A record loaded from a file keeps every byte that no change touches
// (PlanetHigh beyond the slots until the planets' number changes, odd
// Attract bytes until a flip, unread fields and fill bytes, slots above
// PlanetHigh): saved untouched, it is the same file. The stage tool's notes
// say what such a record holds.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "tools/stage/stage_text.h"

// Why a change was refused, in words for the designer.
class TStageEditError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The body a change is about: a planet's index, or the goal.
constexpr int GoalBody = -1;

// The ranges of the editor's values; the playfield's come from the game's
// form, the slots from the game record.
struct TEditRange {
  std::int32_t low, high;
};
TEditRange XRange();
TEditRange YRange();
TEditRange RadiusRange();

class TStageDraft {
 public:
  // A new stage: the goal where a reset puts it, no planet.
  TStageDraft();
  explicit TStageDraft(const TStageImage& image) : image_(image) {}

  const TStageImage& Image() const { return image_; }
  TStageBytes Bytes() const { return EncodeStageImage(image_); }
  // The live planets, 0 to 20.
  int PlanetCount() const;
  const TBody& Body(int body) const;

  // A planet at a point of the field, as a reset makes one (radius 20,
  // pulling); refused when the stage has its 20 planets. Returns its index.
  int AddPlanet(int x, int y);
  // The pointer's changes: held to the field and the radius's range.
  void Move(int body, int x, int y);
  void Resize(int body, std::int64_t radius);
  // A pulling planet pushes and a pushing one pulls.
  void Flip(int planet);
  // The planets above it move down one slot.
  void RemovePlanet(int planet);
  // A number field's text: field is "x", "y", "radius" or "attract" (planets
  // only). Refuses what is not a whole number in the field's range, unless
  // it is the value the body already holds.
  void SetField(int body, const std::string& field, const std::string& text);

 private:
  // Refuses a planet the stage does not have.
  void CheckBody(int body) const;
  TBody& Mutable(int body);
  // Before a change of the planets' number: PlanetHigh as the game sees it.
  void HoldPlanetHigh();

  TStageImage image_;
};
