#include "tools/stage/game_log.h"

#include <filesystem>
#include <stdexcept>

#include "app/kelvaro.h"
#include "platform/headless.h"

namespace fs = std::filesystem;

namespace {

// The data folder is the current directory for one play, since the game
// finds its files by relative name.
class TInFolder {
 public:
  explicit TInFolder(const fs::path& dir) : previous_(fs::current_path()) {
    std::error_code error;
    fs::current_path(dir, error);
    if (error) throw std::runtime_error("cannot enter the data folder " + dir.string() + ": " + error.message());
  }
  ~TInFolder() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
  }
  TInFolder(const TInFolder&) = delete;
  TInFolder& operator=(const TInFolder&) = delete;

 private:
  fs::path previous_;
};

// Press and release, each handled as one turn of the loop, as a replay does.
void Press(THeadlessBackend& backend, TApplication& app, const TReplayPress& press) {
  backend.PushPress(press.x + 25, press.y + 25, press.button);
  backend.PushRelease(press.x + 25, press.y + 25, press.button);
  while (!backend.events.empty()) app.ProcessTurn();
}

}  // namespace

TGameLog PlayAndLog(const TReplay& replay) {
  const TInFolder inData(replay.dataDir);
  THeadlessBackend backend;
  TApplication app(backend);
  TKelvaro* game = nullptr;
  app.Initialize();
  app.CreateForm(game);
  game->Random.SetSeed(1);
  TGameLog log;
  std::size_t next = 0;
  auto press = [&](const TReplayPress& p) {
    log.presses.push_back({p.frame, p.x, p.y, game->State, game->StageIndex});
    Press(backend, app, p);
  };
  for (int frame = 0; frame < replay.frames; ++frame) {
    while (next < replay.presses.size() && replay.presses[next].frame == frame) press(replay.presses[next++]);
    const std::int32_t before = game->State;
    app.ProcessTurn();
    log.frames.push_back({frame, before, game->State, game->StageIndex, game->Ball.X, game->Ball.Y});
  }
  while (next < replay.presses.size()) press(replay.presses[next++]);
  log.state = game->State;
  log.stageIndex = game->StageIndex;
  for (const auto& box : backend.errorBoxes) log.errorBoxes.push_back(box.text);
  return log;
}

TStagePlay LastPlayOfStage(const TGameLog& log, std::int32_t stageIndex) {
  TStagePlay play;
  // Walk back from the end to the last play frame of the stage, then back to
  // where that stretch of play began.
  int last = static_cast<int>(log.frames.size()) - 1;
  while (last >= 0 && !(log.frames[last].stateBefore == gsPlay && log.frames[last].stageIndex == stageIndex)) --last;
  if (last < 0) return play;
  int first = last;
  while (first > 0 && log.frames[first - 1].stateBefore == gsPlay && log.frames[first - 1].stageIndex == stageIndex) --first;
  play.found = true;
  play.firstFrame = log.frames[first].frame;
  play.endState = log.frames[last].stateAfter;
  play.path.emplace_back(0, 0);
  for (int i = first; i <= last; ++i) play.path.emplace_back(log.frames[i].ballX, log.frames[i].ballY);
  for (const TPressEntry& press : log.presses) {
    if (press.stateBefore == gsPlay && press.stageIndex == stageIndex && press.frame >= play.firstFrame &&
        press.frame <= log.frames[last].frame) {
      play.presses.push_back(press);
    }
  }
  return play;
}
