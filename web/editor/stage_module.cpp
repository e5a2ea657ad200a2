// The stage editor's program in the browser: the stage tool's own code behind
// a few C functions that the page's script calls. On the page it keeps the
// stage being edited (TStageDraft), draws it with the game's drawing, gives
// the stage tool's notes, the stage file and its text, and reads and writes
// stage links; in the search's Web Worker it rates a stage as
// `kelvaro-stage rate` does. Every answer but the stage's bytes and picture
// is JSON text, valid until the next call.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "draw/draw.h"
#include "tools/stage/solver.h"
#include "tools/stage/stage_edit.h"
#include "tools/stage/stage_game.h"
#include "tools/stage/stage_link.h"
#include "web/editor/json.h"

namespace {

TStageDraft draft;
std::string answer;
constexpr int OpenLimit = 1 << 16;  // stage text of twenty planets takes under 2 KB

const char* Answer(const TJson& json) {
  answer = json.Text();
  return answer.c_str();
}

void AddBody(TJson& json, const TBody& body, bool planet) {
  json.Begin();
  json.Field("x", body.X).Field("y", body.Y).Field("radius", body.Radius);
  if (planet) json.Field("attract", int{body.Attract});
  json.End();
}

// The stage as the editor shows it: its live planets, its goal, the stage
// tool's notes and what the ball does without a press.
TJson StateOf(const std::string& refusal = "") {
  TJson json;
  json.Begin();
  if (!refusal.empty()) json.Field("refused", refusal);
  json.Key("planets").BeginList();
  for (int i = 0; i < draft.PlanetCount(); ++i) AddBody(json, draft.Body(i), true);
  json.EndList();
  json.Key("goal");
  AddBody(json, draft.Body(GoalBody), false);
  json.Field("planetHigh", draft.Image().record.PlanetHigh);
  json.Key("notes").BeginList();
  for (const std::string& note : StageOddities(draft.Image())) json.Item(note);
  json.EndList();
  json.Field("drift", DriftText(draft.Image().record));
  json.End();
  return json;
}

template <class TChange>
const char* Change(TChange&& change) {
  try {
    change();
  } catch (const TStageEditError& error) {
    return Answer(StateOf(error.what()));
  }
  return Answer(StateOf());
}

void AddRange(TJson& json, const char* name, TEditRange range) {
  json.Key(name).BeginList().Item(range.low).Item(range.high).EndList();
}

}  // namespace

extern "C" {

// The game's facts the page needs: the field and its place in the client
// area, the editor's ranges, the ball's start, the stage files in stage
// order, the link's limits, the stage tool's state bound.
EMSCRIPTEN_KEEPALIVE const char* kelvaro_stage_facts() {
  TJson json;
  json.Begin();
  json.Field("fieldWidth", FieldWidth).Field("fieldHeight", FieldHeight).Field("planetSlots", PlanetSlots);
  json.Field("fieldLeft", PaintBox1Bounds.Left).Field("fieldTop", PaintBox1Bounds.Top);
  json.Field("clientWidth", KelvaroClientWidth).Field("clientHeight", KelvaroClientHeight);
  json.Field("defaultMaxStates", TSolveOptions{}.maxStates);
  AddRange(json, "x", XRange());
  AddRange(json, "y", YRange());
  AddRange(json, "radius", RadiusRange());
  json.Field("openLimit", OpenLimit)
      .Field("ballRadius", BallStartRadius)
      .Field("recordSize", static_cast<int>(StageRecordSize));
  json.Field("maxLinkStages", MaxLinkStages).Field("longestLink", static_cast<int>(LongestStageLink));
  json.Key("stageFiles").BeginList();
  for (int i = 0; i <= LastStageIndex; ++i) json.Item(StageFileNames[static_cast<std::size_t>(i)]);
  json.EndList();
  json.End();
  return Answer(json);
}

EMSCRIPTEN_KEEPALIVE const char* kelvaro_stage_new() {
  draft = TStageDraft();
  return Answer(StateOf());
}

// A stage file (its 592 bytes) or stage text; anything else is refused with
// the reason and the stage being edited stays. The page passes at most the
// first OpenLimit bytes of a file of `size` bytes.

EMSCRIPTEN_KEEPALIVE const char* kelvaro_stage_open(const std::uint8_t* bytes, int given, double size) {
  if (size == static_cast<double>(StageRecordSize) && given == static_cast<int>(StageRecordSize)) {
    TStageBytes record;
    std::copy_n(bytes, StageRecordSize, record.begin());
    draft = TStageDraft(DecodeStageImage(record));
    return Answer(StateOf());
  }
  char held[32];
  std::snprintf(held, sizeof held, "%.0f", size);
  const std::string sizeText = "a stage file holds " + std::to_string(StageRecordSize) + " bytes and this one " + held;
  const std::string text(reinterpret_cast<const char*>(bytes),
                         static_cast<std::size_t>(std::clamp(given, 0, OpenLimit)));
  // Stage text has no control bytes but tabs and line ends.
  const bool readable =
      text.find_first_of(std::string("\0\x01\x02\x03\x04\x05\x06\x07\x08\x0E\x0F", 11)) == std::string::npos;
  std::string refusal = sizeText + (readable ? ", and it is far longer than stage text" : ", and it is not stage text");
  if (readable && size <= OpenLimit) {
    try {
      draft = TStageDraft(ParseStageText(text));
      return Answer(StateOf());
    } catch (const TStageTextError& error) {
      refusal = sizeText + ", and as stage text, " + error.what();
    }
  }
  TJson json;
  json.Begin().Field("refused", refusal).End();
  return Answer(json);
}

// Stage text typed on the page; the page passes at most OpenLimit + 1
// characters of it.
EMSCRIPTEN_KEEPALIVE const char* kelvaro_stage_read_text(const char* text) {
  std::string refusal = "it is far longer than stage text";
  if (std::strlen(text) <= static_cast<std::size_t>(OpenLimit)) {
    try {
      draft = TStageDraft(ParseStageText(text));
      return Answer(StateOf());
    } catch (const TStageTextError& error) {
      refusal = error.what();
    }
  }
  TJson json;
  json.Begin().Field("refused", refusal).End();
  return Answer(json);
}

EMSCRIPTEN_KEEPALIVE const char* kelvaro_stage_state() { return Answer(StateOf()); }
EMSCRIPTEN_KEEPALIVE const char* kelvaro_stage_add(int x, int y) {
  return Change([&] { draft.AddPlanet(x, y); });
}
EMSCRIPTEN_KEEPALIVE const char* kelvaro_stage_move(int body, int x, int y) {
  return Change([&] { draft.Move(body, x, y); });
}
EMSCRIPTEN_KEEPALIVE const char* kelvaro_stage_resize(int body, double radius) {
  return Change([&] { draft.Resize(body, static_cast<std::int64_t>(std::min(std::max(radius, -1e12), 1e12))); });
}
EMSCRIPTEN_KEEPALIVE const char* kelvaro_stage_flip(int body) {
  return Change([&] { draft.Flip(body); });
}
EMSCRIPTEN_KEEPALIVE const char* kelvaro_stage_remove(int body) {
  return Change([&] { draft.RemovePlanet(body); });
}
EMSCRIPTEN_KEEPALIVE const char* kelvaro_stage_set(int body, const char* field, const char* text) {
  return Change([&] { draft.SetField(body, field, text); });
}

// The stage file's 592 bytes, as `kelvaro-stage build` writes them.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* kelvaro_stage_bytes() {
  static TStageBytes bytes;
  bytes = draft.Bytes();
  return bytes.data();
}

// The stage as text, as `kelvaro-stage dump` writes it.
EMSCRIPTEN_KEEPALIVE const char* kelvaro_stage_text(const char* title) {
  answer = DumpStage(draft.Bytes(), title);
  return answer.c_str();
}

// The playfield as the game draws the stage at its start, caption aside:
// field width x height pixels, four bytes each (red, green, blue, 255).
EMSCRIPTEN_KEEPALIVE const std::uint8_t* kelvaro_stage_picture() {
  static TBitmap picture(FieldWidth, FieldHeight);
  static std::vector<std::uint8_t> rgba(static_cast<std::size_t>(FieldWidth) * FieldHeight * 4);
  ClearBuffer(picture, clBlack);
  DrawBodies(GameAtStageStart(draft.Bytes()), picture.Canvas());
  for (int y = 0; y < FieldHeight; ++y) {
    for (int x = 0; x < FieldWidth; ++x) {
      const TColor colour = picture.Pixel(x, y);
      std::uint8_t* at = rgba.data() + (static_cast<std::size_t>(y) * FieldWidth + x) * 4;
      at[0] = colour & 0xFF, at[1] = (colour >> 8) & 0xFF, at[2] = (colour >> 16) & 0xFF, at[3] = 0xFF;
    }
  }
  return rgba.data();
}

// The part after '#' of a link to these records (count of them, 592 bytes each).
EMSCRIPTEN_KEEPALIVE const char* kelvaro_link_make(const std::uint8_t* records, int count) {
  TJson json;
  json.Begin();
  std::vector<TStageBytes> stages(static_cast<std::size_t>(std::max(count, 0)));
  for (std::size_t i = 0; i < stages.size(); ++i)
    std::copy_n(records + i * StageRecordSize, StageRecordSize, stages[i].begin());
  try {
    json.Field("link", StageLink(stages));
  } catch (const std::invalid_argument& error) {
    json.Field("refused", error.what());
  }
  json.End();
  return Answer(json);
}

// The stages of a link's part after '#': their number, with the records at
// kelvaro_link_records(), or why it cannot be read.
static std::vector<std::uint8_t> linkRecords;

EMSCRIPTEN_KEEPALIVE const char* kelvaro_link_read(const char* fragment) {
  TJson json;
  json.Begin();
  try {
    const std::vector<TStageBytes> stages = ReadStageLink(fragment);
    linkRecords.clear();
    for (const TStageBytes& stage : stages) linkRecords.insert(linkRecords.end(), stage.begin(), stage.end());
    json.Field("count", static_cast<int>(stages.size()));
  } catch (const TStageLinkError& error) {
    json.Field("refused", error.what()).Field("foreign", error.Foreign);
  }
  json.End();
  return Answer(json);
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* kelvaro_link_records() { return linkRecords.data(); }

}  // extern "C"
