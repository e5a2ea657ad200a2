/*
 * Turns a stage record into lines of text and back, and describes what is strange about a stage.
 * DumpStage decodes the bytes into a TStageImage and prints planet, slot and goal lines, then adds
 * the oddities and a dry run of the ball as comments, which the parser drops again. ParseStageText
 * goes the other way: it gathers lines into a TParsed and checks the slots against PlanetHigh only
 * once all lines are read. Both directions must agree on words, columns and on which slots are
 * live, so a change to one needs the matching change in the other. The dry run steps the game
 * itself rather than a model of it.
 */
#include "tools/stage/stage_text.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

#include "motion/motion.h"
#include "tools/stage/stage_game.h"

namespace {

constexpr int GoalEntry = PlanetSlots;  // the goal's place in TStageImage::fill
constexpr int FirstSecondFrames = 20;   // 20 frames a second

// The bodies stand end to end after the first four bytes, planets first and the goal last. A
// record of 592 bytes with 21 bodies gives 28 bytes to each, so the goal begins at 4 + 28 * 20 =
// 564.
std::size_t BodyOffset(int entry) { return 4 + StageBodySize * static_cast<std::size_t>(entry); }

}  // namespace

TStageImage DecodeStageImage(const TStageBytes& bytes) {
  TStageImage image;
  image.record = DecodeStageRecord(bytes);
  for (int entry = 0; entry <= GoalEntry; ++entry) {
    // Bytes 25 to 27 of a body are the fill, which DecodeStageRecord has no field for.
    for (int k = 0; k < 3; ++k) image.fill[entry][k] = bytes[BodyOffset(entry) + 25 + k];
  }
  return image;
}

TStageBytes EncodeStageImage(const TStageImage& image) {
  // The record must be encoded first, since it makes the whole array; the fill bytes are then
  // written over their places in it.
  TStageBytes bytes = EncodeStageRecord(image.record);
  for (int entry = 0; entry <= GoalEntry; ++entry) {
    for (int k = 0; k < 3; ++k) bytes[BodyOffset(entry) + 25 + k] = image.fill[entry][k];
  }
  return bytes;
}

// The number goes both into the message and into Line, so a caller can point at the line without
// taking the message apart.
TStageTextError::TStageTextError(int line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what), Line(line) {}

// ---- dump ----

namespace {

bool FillIsZero(const std::array<std::uint8_t, 3>& fill) { return fill[0] == 0 && fill[1] == 0 && fill[2] == 0; }

// The fill counts too: a slot with nothing but fill bytes still needs its line, or a dump read
// back would lose them.
bool SlotIsEmpty(const TBody& body, const std::array<std::uint8_t, 3>& fill) {
  return body == TBody{} && FillIsZero(fill);
}

// The key-value columns after a body: only the fields that are not zero.
std::string ExtraColumns(const TBody& body, const std::array<std::uint8_t, 3>& fill, bool withAttract) {
  // Planets pass withAttract as false because Attract is one of their fixed columns, and
  // ReadExtras refuses the key on them. The int{} conversions make the bytes print as numbers; a
  // stream would write a std::uint8_t as a character.
  std::ostringstream out;
  if (withAttract && body.Attract != 0) out << "  attract " << int{body.Attract};
  if (body.DX != 0) out << "  dx " << body.DX;
  if (body.DY != 0) out << "  dy " << body.DY;
  if (body.Spare != 0) out << "  spare " << body.Spare;
  if (!FillIsZero(fill)) out << "  fill " << int{fill[0]} << ' ' << int{fill[1]} << ' ' << int{fill[2]};
  return out.str();
}

std::string PlanetLine(const char* word, int slot, const TBody& body, const std::array<std::uint8_t, 3>& fill) {
  // The widest line fits: a six-letter word, a two-digit slot, three numbers of up to 11
  // characters, a three-digit Attract and the blanks come to 50 characters.
  char head[96];
  std::snprintf(head, sizeof head, "%s %-2d %5d %5d %5d  %d", word, slot, body.X, body.Y, body.Radius,
                int{body.Attract});
  return head + ExtraColumns(body, fill, false);
}

std::string GoalLine(const TBody& goal, const std::array<std::uint8_t, 3>& fill) {
  char head[96];
  // The blanks after the word fill the place of a planet's slot number, so x, y and radius line up
  // with the lines above. A goal's Attract is not a fixed column here and appears only as an extra
  // when it is not zero.
  std::snprintf(head, sizeof head, "goal      %5d %5d %5d", goal.X, goal.Y, goal.Radius);
  return head + ExtraColumns(goal, fill, true);
}

// The live slots as the game sees them: 0 to PlanetHigh, held to the last slot.
int LiveHigh(std::int32_t planetHigh) { return std::min(planetHigh, PlanetSlots - 1); }

}  // namespace

std::string DriftText(const TStageRecord& record) {
  const TDriftOutcome drift = DriftWithoutPress(record, 2000);
  const std::string frames = std::to_string(drift.frames);
  if (drift.state == gsBomb) {
    const std::string what =
        drift.planet == 99 ? std::string("off the field") : "planet " + std::to_string(drift.planet);
    return "without a press the ball crashes at play frame " + frames + " (" + what + ")";
  }
  if (drift.state == gsComplete) return "without a press the ball reaches the goal at play frame " + frames;
  return "without a press the ball is still in play after " + frames + " frames";
}

std::string DumpStage(const TStageBytes& bytes, const std::string& title) {
  const TStageImage image = DecodeStageImage(bytes);
  const TStageRecord& record = image.record;
  std::ostringstream out;
  out << "# " << title << "\n";
  const int high = LiveHigh(record.PlanetHigh);
  // PlanetHigh may be below -1, where high + 1 is negative; the count is then given as 0.
  out << "# " << (high + 1 > 0 ? high + 1 : 0) << " planets; attract 1 pulls the ball (red), 0 pushes it (green)\n";
  // A plain record's PlanetHigh is its highest planet line; only an odd one needs its own line.
  if (record.PlanetHigh < -1 || record.PlanetHigh > PlanetSlots - 1) out << "high " << record.PlanetHigh << "\n";
  out << "#         x     y  radius attract\n";
  for (int i = 0; i <= high; ++i) out << PlanetLine("planet", i, record.Planets[i], image.fill[i]) << "\n";
  // The max keeps the index from going negative: with PlanetHigh -5 the first slot looked at is 0,
  // not -4. An empty slot may go without a line because the parser leaves a slot that no line
  // names as it began.
  for (int i = std::max(high + 1, 0); i < PlanetSlots; ++i) {
    if (!SlotIsEmpty(record.Planets[i], image.fill[i]))
      out << PlanetLine("slot  ", i, record.Planets[i], image.fill[i]) << "\n";
  }
  out << GoalLine(record.Goal, image.fill[GoalEntry]) << "\n";
  const std::vector<std::string> oddities = StageOddities(image);
  for (const std::string& oddity : oddities) out << "# note: " << oddity << "\n";
  out << "# " << DriftText(record) << "\n";
  return out.str();
}

// ---- oddities ----

namespace {

bool InsideField(std::int64_t x, std::int64_t y) { return x >= 0 && x < FieldWidth && y >= 0 && y < FieldHeight; }

// The comparison is strict, so a body at exactly the sum of the two radii does not touch. The sum
// is made in 64 bits because a radius near the top of 32 bits would overflow it.
bool TouchesBallStart(const TBody& body) {
  return Distance(0, 0, body.X, body.Y) < std::int64_t{body.Radius} + BallStartRadius;
}

// Tries whole points of the field one by one and stops at the first hit, so only a planet that
// cannot be reached costs the full scan.
bool SomePointFlips(const TBody& planet) {
  for (int y = 0; y < FieldHeight; ++y) {
    for (int x = 0; x < FieldWidth; ++x) {
      if (PlanetUnderPointer(planet, x, y)) return true;
    }
  }
  return false;
}

// Attract is left out because it matters for planets; GoalOddities tests it for the goal itself.
bool CarriesUnreadBytes(const TBody& body, const std::array<std::uint8_t, 3>& fill) {
  return body.DX != 0 || body.DY != 0 || body.Spare != 0 || !FillIsZero(fill);
}

// Two discs overlap by the game's own contact rule, the one a ball meets.
bool PlanetOverlapsGoal(const TBody& planet, const TBody& goal) {
  // Without a positive radius there is no disc to overlap, and the radius gets a note of its own.
  if (planet.Radius <= 0 || goal.Radius <= 0) return false;
  return Distance(planet.X, planet.Y, goal.X, goal.Y) < std::int64_t{planet.Radius} + goal.Radius;
}

void PlanetOddities(const TStageImage& image, int i, std::vector<std::string>& out) {
  const TBody& planet = image.record.Planets[i];
  const std::string name = "planet " + std::to_string(i);
  // A press turns 2 into 3 and 3 back into 2, so such a value never reaches 0, the one that
  // pushes.
  if (planet.Attract > 1) {
    out.push_back(name + ": Attract " + std::to_string(planet.Attract) +
                  " attracts whatever the player does (a press flips only its lowest bit)");
  }
  if (planet.Radius <= 0) out.push_back(name + ": radius " + std::to_string(planet.Radius) + " is not positive");
  if (!InsideField(planet.X, planet.Y)) {
    out.push_back(name + ": centre (" + std::to_string(planet.X) + ", " + std::to_string(planet.Y) +
                  ") lies outside the playfield");
  }
  if (TouchesBallStart(planet))
    out.push_back(name + " touches the ball's start at (0, 0): the first play frame crashes");
  if (PlanetOverlapsGoal(planet, image.record.Goal)) {
    out.push_back(name + " overlaps the goal: the player cannot tell where one ends and the other begins");
  }
  // The radius is tested first so that a planet already noted for its radius gets no second note
  // here, and the scan is spared.
  if (planet.Radius > 0 && !SomePointFlips(planet))
    out.push_back(name + ": no point of the playfield lies on it, so no press flips it");
  if (CarriesUnreadBytes(planet, image.fill[i]))
    out.push_back(name + ": carries DX, DY, Spare or fill bytes that the game never reads");
}

void GoalOddities(const TStageImage& image, std::vector<std::string>& out) {
  const TBody& goal = image.record.Goal;
  if (goal.Radius <= 0) out.push_back("goal: radius " + std::to_string(goal.Radius) + " is not positive");
  if (!InsideField(goal.X, goal.Y)) {
    out.push_back("goal: centre (" + std::to_string(goal.X) + ", " + std::to_string(goal.Y) +
                  ") lies outside the playfield");
  }
  if (TouchesBallStart(goal)) out.push_back("the ball starts on the goal: the first play frame clears the stage");
  if (goal.Attract != 0 || CarriesUnreadBytes(goal, image.fill[GoalEntry])) {
    out.push_back("goal: carries Attract, DX, DY, Spare or fill bytes that the game never reads");
  }
}

}  // namespace

// The notes come in a fixed order: PlanetHigh, live planets, stored slots that are not live, the
// goal, then the dry run. One body may give several notes.
std::vector<std::string> StageOddities(const TStageImage& image) {
  std::vector<std::string> out;
  const TStageRecord& record = image.record;
  if (record.PlanetHigh < -1 || record.PlanetHigh > PlanetSlots - 1) {
    out.push_back("PlanetHigh " + std::to_string(record.PlanetHigh) + " lies outside -1 to 19" +
                  (record.PlanetHigh > PlanetSlots - 1 ? "; the game holds it to 19" : "; no planet is live"));
  }
  const int high = LiveHigh(record.PlanetHigh);
  for (int i = 0; i <= high; ++i) PlanetOddities(image, i, out);
  for (int i = std::max(high + 1, 0); i < PlanetSlots; ++i) {
    if (!SlotIsEmpty(record.Planets[i], image.fill[i]))
      out.push_back("slot " + std::to_string(i) + " holds a planet above PlanetHigh that is not live");
  }
  GoalOddities(image, out);
  // A crash on the 20th step still counts, since the run stops only when 20 frames have been
  // played. Reaching the goal this early gives no note.
  const TDriftOutcome drift = DriftWithoutPress(record, FirstSecondFrames);
  if (drift.state == gsBomb)
    out.push_back("without a press the ball crashes within the first second (play frame " +
                  std::to_string(drift.frames) + ")");
  return out;
}

// GameAtStageStart takes bytes, so the record is encoded again, with zero fill bytes that the game
// never reads. A frame is counted after its step, so a crash on the very first step gives 1.
TDriftOutcome DriftWithoutPress(const TStageRecord& record, int limit) {
  TStageImage image;
  image.record = record;
  TGameRecord game = GameAtStageStart(EncodeStageImage(image));
  TDriftOutcome outcome;
  while (outcome.frames < limit && game.State == gsPlay) {
    StepBall(game, FieldWidth, FieldHeight);
    ++outcome.frames;
  }
  outcome.state = game.State;
  // HitTest is asked at the position where the ball stopped, and only after a crash; otherwise
  // planet stays -1.
  if (game.State == gsBomb) outcome.planet = HitTest(game, FieldWidth, FieldHeight);
  return outcome;
}

// ---- build ----

namespace {

// Hands out the words of one line in turn and carries the line's number, so that each error can
// name it.
struct TLineReader {
  int line;
  std::istringstream words;

  std::optional<std::string> Word() {
    std::string word;
    if (words >> word) return word;
    return std::nullopt;
  }

  // The whole word must be a number: "12x" stops early and "+5" does not start, so both are
  // refused. Parsing in 64 bits lets 3000000000 be read and then reported as out of range for a
  // 32-bit field, rather than as no number.
  std::int64_t Number(const char* what, std::int64_t low, std::int64_t high) {
    const std::optional<std::string> word = Word();
    if (!word) throw TStageTextError(line, std::string("missing ") + what);
    std::int64_t value = 0;
    const char* end = word->data() + word->size();
    const auto [stop, error] = std::from_chars(word->data(), end, value);
    if (error != std::errc() || stop != end)
      throw TStageTextError(line, std::string(what) + " '" + *word + "' is not a whole number");
    if (value < low || value > high) {
      throw TStageTextError(line, std::string(what) + " " + *word + " lies outside " + std::to_string(low) + " to " +
                                      std::to_string(high));
    }
    return value;
  }

  std::int32_t Int32(const char* what) {
    return static_cast<std::int32_t>(
        Number(what, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  }
  std::uint8_t Byte(const char* what) { return static_cast<std::uint8_t>(Number(what, 0, 255)); }
};

// The optional key-value columns after a body's fixed ones.
void ReadExtras(TLineReader& in, TBody& body, std::array<std::uint8_t, 3>& fill, bool isGoal) {
  // Looking up a new key adds it as false, so the test passes once and fails on a repeat such as
  // "dx 1 dx 2".
  std::map<std::string, bool> seen;
  while (const std::optional<std::string> key = in.Word()) {
    if (seen[*key]) throw TStageTextError(in.line, "'" + *key + "' given twice");
    seen[*key] = true;
    if (*key == "dx") {
      body.DX = in.Int32("dx");
    } else if (*key == "dy") {
      body.DY = in.Int32("dy");
    } else if (*key == "spare") {
      body.Spare = in.Int32("spare");
    } else if (*key == "fill") {
      // All three bytes are required; "fill 1 2" ends in a "missing fill byte" error.
      for (std::uint8_t& byte : fill) byte = in.Byte("fill byte");
    } else if (*key == "attract" && isGoal) {
      // On a planet line this key falls through to the unknown column error, since its Attract was
      // already read as a fixed column.
      body.Attract = in.Byte("attract");
    } else {
      throw TStageTextError(in.line,
                            "unknown column '" + *key + "' (dx, dy, spare, fill" + (isGoal ? ", attract" : "") + ")");
    }
  }
}

// What the lines have given so far, with where each was given for later errors. Lines count from
// 1, so a goalLine of 0 means none was seen.
struct TParsed {
  TStageImage image;
  std::optional<std::int32_t> high;
  int highLine = 0;
  std::map<int, int> planetLines, slotLines;  // slot -> line
  int goalLine = 0;
};

// The slot number is held to 0 to 19 before it indexes anything. Both maps are searched, because a
// planet line and a slot line for the same number would write the same body.
void ReadPlanet(TLineReader& in, TParsed& parsed, bool live) {
  const int slot = static_cast<int>(in.Number("slot number", 0, PlanetSlots - 1));
  if (parsed.planetLines.count(slot) != 0 || parsed.slotLines.count(slot) != 0) {
    throw TStageTextError(in.line, "slot " + std::to_string(slot) + " is given twice");
  }
  (live ? parsed.planetLines : parsed.slotLines)[slot] = in.line;
  TBody& body = parsed.image.record.Planets[slot];
  body.X = in.Int32("x");
  body.Y = in.Int32("y");
  body.Radius = in.Int32("radius");
  body.Attract = in.Byte("attract");
  ReadExtras(in, body, parsed.image.fill[slot], false);
}

void ReadLine(TLineReader& in, TParsed& parsed) {
  const std::optional<std::string> word = in.Word();
  // A blank line, or one with only a comment, has no words left and is skipped.
  if (!word) return;
  if (*word == "planet" || *word == "slot") {
    ReadPlanet(in, parsed, *word == "planet");
  } else if (*word == "goal") {
    if (parsed.goalLine != 0)
      throw TStageTextError(in.line, "a second goal (the first is on line " + std::to_string(parsed.goalLine) + ")");
    parsed.goalLine = in.line;
    TBody& goal = parsed.image.record.Goal;
    goal.X = in.Int32("x");
    goal.Y = in.Int32("y");
    goal.Radius = in.Int32("radius");
    ReadExtras(in, goal, parsed.image.fill[GoalEntry], true);
  } else if (*word == "high") {
    if (parsed.high) throw TStageTextError(in.line, "a second high line");
    // An optional is needed here because any 32-bit number, -1 included, is a legal value for
    // high.
    parsed.high = in.Int32("high");
    parsed.highLine = in.line;
    // The other kinds of line catch trailing words in ReadExtras; this one has no extras and
    // checks for itself.
    if (in.Word()) throw TStageTextError(in.line, "high takes one number");
  } else {
    throw TStageTextError(in.line, "unknown word '" + *word + "' (planet, slot, goal or high)");
  }
}

// PlanetHigh and the lines must agree: every live slot a planet line, every
// other stored slot a slot line.
void CheckSlots(TParsed& parsed, int lastLine) {
  if (parsed.goalLine == 0) throw TStageTextError(lastLine, "no goal line");
  // The map is sorted by slot, so its last key is the highest planet. With planets 0, 1 and 2 and
  // no high line PlanetHigh becomes 2, and with no planets -1.
  const std::int32_t high =
      parsed.high ? *parsed.high : (parsed.planetLines.empty() ? -1 : parsed.planetLines.rbegin()->first);
  parsed.image.record.PlanetHigh = high;
  // The record keeps high as written while the checks use the held value: "high 25" is stored as
  // 25 but asks for planets 0 to 19.
  const int live = LiveHigh(high);
  for (const auto& [slot, line] : parsed.planetLines) {
    if (slot > live)
      throw TStageTextError(line, "planet " + std::to_string(slot) + " lies above high " + std::to_string(high) +
                                      "; a stored slot that is not live is a slot line");
  }
  for (const auto& [slot, line] : parsed.slotLines) {
    if (slot <= live)
      throw TStageTextError(line, "slot " + std::to_string(slot) + " is live (high " + std::to_string(high) +
                                      "); write it as a planet line");
  }
  for (int slot = 0; slot <= live; ++slot) {
    if (parsed.planetLines.count(slot) == 0) {
      // Without a high line, planets 0 and 2 make high 2, and the gap at 1 is reported on planet
      // 2's line. That line exists: without a high line a live slot can only come from a planet
      // line. A slot line for 1 would have been refused by the loop above.
      const int line = parsed.high ? parsed.highLine : parsed.planetLines.rbegin()->second;
      throw TStageTextError(
          line, "planet " + std::to_string(slot) + " is missing: planets 0 to " + std::to_string(live) + " are live");
    }
  }
}

}  // namespace

TStageImage ParseStageText(const std::string& text) {
  TParsed parsed;
  std::istringstream lines(text);
  std::string raw;
  int line = 0;
  while (std::getline(lines, raw)) {
    ++line;
    // With no '#' in the line, find gives npos and substr keeps all of it.
    TLineReader in{line, std::istringstream(raw.substr(0, raw.find('#')))};
    ReadLine(in, parsed);
  }
  CheckSlots(parsed, std::max(line, 1));
  return parsed.image;
}
