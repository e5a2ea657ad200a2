// The preview command: a stage as the game draws it, with a replay's path.
#include <iostream>

#include "tools/stage/cli.h"
#include "tools/stage/game_log.h"
#include "tools/stage/preview.h"
#include "tools/stage/stage_game.h"

namespace {

// The presses of the stage's last play in the replay, with the ball's
// position before each one's frame.
std::vector<TPreviewPress> PressesOf(const TStagePlay& play) {
  std::vector<TPreviewPress> presses;
  for (const TPressEntry& press : play.presses) {
    const std::size_t step = static_cast<std::size_t>(press.frame - play.firstFrame);
    const auto& ball = play.path[std::min(step, play.path.size() - 1)];
    presses.push_back({press.x, press.y, ball.first, ball.second});
  }
  return presses;
}

// The stage index of the replay's last frame of play, or -1 when it has none.
std::int32_t LastPlayedStage(const TGameLog& log) {
  for (auto it = log.frames.rbegin(); it != log.frames.rend(); ++it) {
    if (it->stateBefore == gsPlay) return it->stageIndex;
  }
  return -1;
}

}  // namespace

int cli::Preview(const TArgs& args) {
  if (args.words.size() != 1 || !args.Has("-o")) throw TUsageError("preview takes one stage file and -o OUT.png");
  const TGameRecord start = GameAtStageStart(ReadStageBytes(args.words[0]));
  std::int32_t stageIndex = static_cast<std::int32_t>(args.Number("--stage", 1, 1, 11)) - 1;
  std::vector<std::pair<int, int>> path;
  std::vector<TPreviewPress> presses;
  if (args.Has("--replay")) {
    const TGameLog log = PlayAndLog(LoadReplay(args.Text("--replay")));
    if (!log.errorBoxes.empty()) throw std::runtime_error("the replay shows an error box: " + log.errorBoxes.front());
    if (!args.Has("--stage")) stageIndex = LastPlayedStage(log);
    const TStagePlay play = LastPlayOfStage(log, stageIndex);
    if (!play.found) throw std::runtime_error("the replay never plays stage " + std::to_string(stageIndex + 1));
    path = play.path;
    presses = PressesOf(play);
  }
  TBitmap picture(FieldWidth, FieldHeight);
  DrawPreview(picture, start, stageIndex, path, presses);
  WritePng(picture, FieldWidth, FieldHeight, args.Text("-o"));
  return 0;
}
