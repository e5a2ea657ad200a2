/*
 * Plays a replay with a watcher attached that copies each press and frame into a log, and picks
 * one stage's last stretch of play out of such a log. The picking only reads the log, so one log
 * can be searched for several stages.
 */
#include "tools/stage/game_log.h"

#include "app/kelvaro.h"

namespace {

// Writes down every press and frame as the replay plays them.
class TLogger : public TReplayWatcher {
 public:
  explicit TLogger(TGameLog& log) : log_(log) {}
  void BeforePress(const TReplayPress& p, const TKelvaro& game) override {
    log_.presses.push_back({p.frame, p.x, p.y, game.State, game.StageIndex});
  }
  void AfterFrame(int frame, std::int32_t stateBefore, const TKelvaro& game) override {
    log_.frames.push_back({frame, stateBefore, game.State, game.StageIndex, game.Ball.X, game.Ball.Y});
  }

 private:
  TGameLog& log_;
};

}  // namespace

TGameLog PlayAndLog(const TReplay& replay) {
  TGameLog log;
  TLogger logger(log);
  TReplayOptions options;
  options.watcher = &logger;
  const TReplayOutcome outcome = PlayReplay(replay, options);
  log.state = outcome.state;
  log.stageIndex = outcome.stageIndex;
  log.errorBoxes = outcome.errorBoxes;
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
  // Play frames 40 to 90 and 120 to 200 of one stage, with another state between them, give 120 as
  // the first: the walk stops at the gap, so the earlier try is left out.
  while (first > 0 && log.frames[first - 1].stateBefore == gsPlay && log.frames[first - 1].stageIndex == stageIndex)
    --first;
  play.found = true;
  play.firstFrame = log.frames[first].frame;
  play.endState = log.frames[last].stateAfter;
  // The start point goes in front, so the path holds one point more than the stretch has frames.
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
