// The search in the stage editor's Web Worker: the stage rated as
// `kelvaro-stage rate FILE` rates it (the same options, so the practised
// hand whose presses land a frame early or late, but for the number of
// threads, one, and the state bound the page sets), with its progress sent
// to the page as it goes.
#include <emscripten.h>

#include <cstdint>
#include <new>
#include <string>

#include "tools/stage/cli.h"
#include "tools/stage/forgiveness.h"
#include "tools/stage/stage_game.h"
#include "tools/stage/stage_replay.h"
#include "web/editor/json.h"

namespace {

std::string answer;

// Tells the worker's script how far the search has come.
void SendProgress(const TSolveProgress& progress) {
  TJson json;
  json.Begin();
  json.Field("presses", progress.presses).Field("frame", progress.frame);
  json.Field("framesSearched", progress.framesSearched);
  json.Field("statesSearched", progress.statesSearched);
  json.Field("statesStored", progress.statesStored);
  json.Field("bytes", progress.bytes);
  json.End();
  EM_ASM({ if (Module.onSearchProgress) Module.onSearchProgress(UTF8ToString($0)); }, json.Text().c_str());
}

void AddPresses(TJson& json, const std::vector<TPlanPress>& presses, const TStageStart& start) {
  json.BeginList();
  for (const TPlanPress& press : presses) {
    json.Begin();
    json.Field("frame", press.frame).Field("replayFrame", start.FirstPlayFrame() + press.frame);
    json.Field("x", press.x).Field("y", press.y).Field("planets", cli::PlanetsText(press.mask));
    json.Field("window", press.Window()).Field("windowCut", press.windowCut);
    json.Field("windowFirst", press.windowFirst).Field("windowLast", press.windowLast);
    json.End();
  }
  json.EndList();
}

// The plan as the game plays it from the title: the press that leaves the
// title, the plan's presses at their frames, the frames up to the goal.
void AddReplay(TJson& json, const TForgivingResult& result, const TStageStart& start) {
  json.Key("replay").Begin();
  json.Key("presses").BeginList();
  json.Begin().Field("frame", start.pressFrame).Field("x", MoveOnX).Field("y", MoveOnY).End();
  for (const TPlanPress& press : result.presses) {
    json.Begin().Field("frame", start.FirstPlayFrame() + press.frame).Field("x", press.x).Field("y", press.y).End();
  }
  json.EndList();
  json.Field("frames", start.FirstPlayFrame() + result.framesToGoal);
  json.Key("ball").BeginList().Item(result.endX).Item(result.endY).EndList();
  json.End();
}

void AddRating(TJson& json, const TForgivingOptions& options, const TForgivingResult& result) {
  const TSolveResult& fewest = result.fewest;
  const TStageStart start{};  // from the title, as rate plays a stage file
  json.Field("solved", fewest.verdict == TVerdict::Solved).Field("verdict", VerdictText(fewest.verdict));
  json.Field("stateLimit", fewest.verdict == TVerdict::StateLimit);
  json.Field("statesSearched", fewest.statesSearched);
  json.Field("statesStored", fewest.statesStored);
  json.Field("gap", options.solve.gap)
      .Field("maxFrames", options.solve.maxFrames)
      .Field("maxStates", options.solve.maxStates);
  json.Field("searchSeconds", fewest.searchSeconds).Field("seconds", result.seconds);
  if (fewest.verdict != TVerdict::Solved) return;
  // rate's one hand unless asked for others: presses a frame early or late.
  json.Key("fewest").Begin();
  json.Field("count", static_cast<int>(fewest.presses.size()))
      .Field("chance", ChanceText(result.fewestChances.front()));
  json.Field("narrowest", NarrowestWindow(fewest.presses)).Field("framesToGoal", fewest.framesToGoal);
  json.Key("presses");
  AddPresses(json, fewest.presses, start);
  json.End();
  json.Key("best").Begin();
  const TChance& chance = result.chances.front();
  json.Field("count", static_cast<int>(result.presses.size())).Field("chance", ChanceText(chance));
  json.Field("wins", chance.wins).Field("trials", chance.trials);
  json.Field("narrowest", NarrowestWindow(result.presses)).Field("framesToGoal", result.framesToGoal);
  json.Field("plansJudged", result.plansJudged).Field("moves", result.rounds);
  json.Key("presses");
  AddPresses(json, result.presses, start);
  json.End();
  AddReplay(json, result, start);
}

}  // namespace

extern "C" {

// Rates the stage of these 592 bytes, searching at most maxStates states.
// Running out of the worker's memory is an answer too, never a crash.
EMSCRIPTEN_KEEPALIVE const char* kelvaro_search_rate(const std::uint8_t* bytes, double maxStates) {
  TStageBytes record;
  std::copy_n(bytes, StageRecordSize, record.begin());
  TForgivingOptions options;
  options.solve.threads = 1;  // a Web Worker of its own; the plans do not depend on it
  options.solve.maxStates = static_cast<std::uint64_t>(maxStates);
  std::uint64_t stored = 0;
  options.solve.progress = [&](const TSolveProgress& progress) {
    stored = progress.statesStored;
    SendProgress(progress);
  };
  TJson json;
  json.Begin();
  try {
    const TStageModel model(GameAtStageStart(record));
    AddRating(json, options, FindForgivingPlan(model, options));
  } catch (const std::bad_alloc&) {
    json = TJson();
    json.Begin().Field("outOfMemory", true).Field("statesStored", stored);
  }
  json.End();
  answer = json.Text();
  return answer.c_str();
}

}  // extern "C"
