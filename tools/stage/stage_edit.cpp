/*
 * Edits a stage held in memory as a record plus a `fill` entry per planet slot. Each edit first
 * checks the body it names and raises TStageEditError when the stage has no such planet. Moves and
 * resizes given as numbers are clamped into range, while values typed as text are refused when out
 * of range. The number of planets is worked out from the record through the game's loader, and
 * adding or removing a planet writes that count back before changing the slots.
 */
#include "tools/stage/stage_edit.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "tools/stage/stage_game.h"

TEditRange XRange() { return {0, FieldWidth - 1}; }
TEditRange YRange() { return {0, FieldHeight - 1}; }
// No larger circle can be told apart from a smaller one on the field.
TEditRange RadiusRange() { return {1, FieldWidth}; }

namespace {

// Clamps in 64 bits before narrowing, so a radius of 5,000,000,000 becomes FieldWidth instead of
// wrapping to some other 32-bit number.
std::int32_t Held(std::int64_t value, TEditRange range) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, range.low, range.high));
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// A whole number written plainly: digits with an optional minus sign, spaces
// around it allowed.
std::int64_t WholeNumber(const std::string& field, const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t"), last = text.find_last_not_of(" \t");
  if (first == std::string::npos) throw TStageEditError(field + ": a whole number is needed");
  const std::string word = text.substr(first, last - first + 1);
  std::int64_t value = 0;
  // from_chars skips no leading blanks and takes no plus sign, hence the trimming above. It stops
  // at the first character that doesn't fit: "12a" gives 12 with `end` at the "a", which the test
  // of `end` below turns into an error.
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error == std::errc::result_out_of_range) throw TStageEditError(field + ": " + word + " is far too large");
  if (error != std::errc() || end != word.data() + word.size())
    throw TStageEditError(field + ": " + Quoted(word) + " is not a whole number");
  return value;
}

void CheckRange(const std::string& field, std::int64_t value, TEditRange range, const char* why) {
  if (value < range.low || value > range.high) {
    throw TStageEditError(field + ": " + std::to_string(value) + " lies outside " + std::to_string(range.low) + " to " +
                          std::to_string(range.high) + why);
  }
}

}  // namespace

TStageDraft::TStageDraft() {
  image_.record.PlanetHigh = -1;
  TBody& goal = image_.record.Goal;
  goal.X = GoalStartX, goal.Y = GoalStartY, goal.Radius = GoalStartRadius;
}

// As many as the game's loader makes live.
int TStageDraft::PlanetCount() const {
  // Loads into a scratch copy, so counting leaves the draft untouched.
  TGameValues loaded;
  ApplyStageRecord(loaded, image_.record);
  return std::max(loaded.PlanetHigh + 1, 0);
}

void TStageDraft::CheckBody(int body) const {
  // The goal passes here, so edits meant for planets alone must refuse GoalBody themselves.
  if (body != GoalBody && (body < 0 || body >= PlanetCount())) {
    throw TStageEditError("there is no planet " + std::to_string(body) + " (the stage has " +
                          std::to_string(PlanetCount()) + ")");
  }
}

const TBody& TStageDraft::Body(int body) const {
  CheckBody(body);
  return body == GoalBody ? image_.record.Goal : image_.record.Planets[static_cast<std::size_t>(body)];
}

TBody& TStageDraft::Mutable(int body) { return const_cast<TBody&>(std::as_const(*this).Body(body)); }

// Makes the record's own PlanetHigh agree with the loader's count, which may differ from what the
// record held.
void TStageDraft::HoldPlanetHigh() { image_.record.PlanetHigh = PlanetCount() - 1; }

int TStageDraft::AddPlanet(int x, int y) {
  const int slot = PlanetCount();
  if (slot == PlanetSlots) throw TStageEditError("a stage holds at most " + std::to_string(PlanetSlots) + " planets");
  HoldPlanetHigh();
  TBody planet;
  planet.X = Held(x, XRange()), planet.Y = Held(y, YRange());
  planet.Radius = PlanetStartRadius, planet.Attract = 1;
  image_.record.Planets[static_cast<std::size_t>(slot)] = planet;
  // Clears what an earlier planet may have left in this slot.
  image_.fill[static_cast<std::size_t>(slot)] = {};
  image_.record.PlanetHigh = slot;
  return slot;
}

void TStageDraft::Move(int body, int x, int y) {
  TBody& moved = Mutable(body);
  moved.X = Held(x, XRange()), moved.Y = Held(y, YRange());
}

void TStageDraft::Resize(int body, std::int64_t radius) { Mutable(body).Radius = Held(radius, RadiusRange()); }

void TStageDraft::Flip(int planet) {
  if (planet == GoalBody) throw TStageEditError("the goal neither pulls nor pushes");
  TBody& flipped = Mutable(planet);
  flipped.Attract = flipped.Attract == 0 ? 1 : 0;
}

void TStageDraft::RemovePlanet(int planet) {
  if (planet == GoalBody) throw TStageEditError("a stage always has its goal");
  Mutable(planet);  // refuses a planet the stage does not have
  // Comes after the check, so a refused removal changes nothing.
  HoldPlanetHigh();
  const int last = PlanetCount() - 1;
  auto& planets = image_.record.Planets;
  // Closes the gap and keeps the order: removing planet 1 of 0, 1, 2 moves planet 2 into slot 1,
  // clears slot 2 and leaves PlanetHigh at 1. Indexes above the removed planet therefore drop by
  // one.
  for (int i = planet; i < last; ++i) {
    planets[static_cast<std::size_t>(i)] = planets[i + 1u];
    image_.fill[static_cast<std::size_t>(i)] = image_.fill[i + 1u];
  }
  planets[static_cast<std::size_t>(last)] = TBody{};
  image_.fill[static_cast<std::size_t>(last)] = {};
  image_.record.PlanetHigh = last - 1;
}

void TStageDraft::SetField(int body, const std::string& field, const std::string& text) {
  TBody& edited = Mutable(body);
  const std::int64_t value = WholeNumber(field, text);
  if (field == "attract") {
    if (body == GoalBody) throw TStageEditError("the goal neither pulls nor pushes");
    // Retyping the present value is accepted even if it is neither 0 nor 1; the other fields do
    // the same with their ranges.
    if (value == edited.Attract) return;
    if (value != 0 && value != 1)
      throw TStageEditError("attract: " + std::to_string(value) + " is neither 0 (pushes) nor 1 (pulls)");
    edited.Attract = static_cast<std::uint8_t>(value);
    return;
  }
  std::int32_t* target = field == "x"        ? &edited.X
                         : field == "y"      ? &edited.Y
                         : field == "radius" ? &edited.Radius
                                             : nullptr;
  if (target == nullptr) throw TStageEditError("no field " + Quoted(field) + " (x, y, radius, attract)");
  if (value == *target) return;
  const TEditRange range = field == "x" ? XRange() : field == "y" ? YRange() : RadiusRange();
  // Throws before the write, so a refused value leaves the field as it was.
  CheckRange(field, value, range, field == "radius" ? "" : ", the playfield");
  *target = static_cast<std::int32_t>(value);
}
