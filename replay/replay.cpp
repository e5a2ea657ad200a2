/*
 * Turns replay text into presses, a frame count and expectations, writes them back as text, and
 * plays them on a headless game. ParseReplay works line by line and throws with the line number at
 * the first bad one. Playing goes through TReplayRun: its constructor starts the game, Play
 * alternates presses with single frames, and played_ carries the position from one stretch to the
 * next. Playing does not check the expectations; it returns an outcome to compare them with.
 */
#include "replay/replay.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/kelvaro.h"
#include "harness/headless_game.h"
#include "harness/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Indexed by state value, so the order must follow gsPlay = 0 to gsAllClear = 5. A new state also
// needs the bound 5 raised in StateName and StateValue.
const char* const StateNames[] = {"gsPlay", "gsTitle", "gsReady", "gsBomb", "gsComplete", "gsAllClear"};

[[noreturn]] void Fail(int line, const std::string& what) {
  throw std::runtime_error("replay line " + std::to_string(line) + ": " + what);
}

TMouseButton ParseButton(const std::string& word, int line) {
  // The button is optional in a press line; a failed read leaves the word empty, which means left.
  if (word.empty() || word == "left") return TMouseButton::mbLeft;
  if (word == "right") return TMouseButton::mbRight;
  if (word == "middle") return TMouseButton::mbMiddle;
  Fail(line, "unknown button '" + word + "'");
}

void ParseExpect(std::istringstream& in, TReplay& replay, int line) {
  std::string what;
  in >> what;
  if (what == "state") {
    std::string name;
    in >> name;
    if (StateValue(name) < 0) Fail(line, "unknown state '" + name + "'");
    replay.expectState = StateValue(name);
  } else if (what == "stage") {
    std::int32_t stage = 0;
    if (!(in >> stage)) Fail(line, "expect stage needs a number");
    replay.expectStage = stage;
  } else if (what == "ball") {
    int x = 0, y = 0;
    if (!(in >> x >> y)) Fail(line, "expect ball needs two numbers");
    replay.expectBall = std::make_pair(x, y);
  } else {
    Fail(line, "unknown expectation '" + what + "'");
  }
}

}  // namespace

std::string StateName(std::int32_t state) {
  // A value outside the table comes back as its decimal digits, so 7 gives "7".
  if (state >= 0 && state <= 5) return StateNames[state];
  return std::to_string(state);
}

std::int32_t StateValue(const std::string& name) {
  for (std::int32_t i = 0; i <= 5; ++i) {
    if (name == StateNames[i]) return i;
  }
  return -1;
}

TReplay ParseReplay(const std::string& text, const fs::path& replayDir) {
  TReplay replay;
  // Stands when the text has no data line.
  replay.dataDir = replayDir;
  std::istringstream lines(text);
  std::string raw;
  for (int line = 1; std::getline(lines, raw); ++line) {
    // Without a '#', find gives npos and substr keeps the whole line.
    std::istringstream in(raw.substr(0, raw.find('#')));
    std::string word;
    if (!(in >> word)) continue;
    if (word == "data") {
      std::string dir;
      in >> dir;
      replay.dataDir = replayDir / dir;
    } else if (word == "press") {
      TReplayPress press;
      std::string button;
      if (!(in >> press.frame >> press.x >> press.y)) Fail(line, "press needs frame, x and y");
      in >> button;
      press.button = ParseButton(button, line);
      // Equal frames pass, so 52, 52, 60 is accepted and 52, 51 is not. Play relies on this order,
      // as it walks the list once.
      if (press.frame < 0 || (!replay.presses.empty() && press.frame < replay.presses.back().frame)) {
        Fail(line, "presses must be in frame order");
      }
      replay.presses.push_back(press);
    } else if (word == "frames") {
      if (!(in >> replay.frames) || replay.frames < 0) Fail(line, "frames needs a count");
    } else if (word == "expect") {
      ParseExpect(in, replay, line);
    } else {
      Fail(line, "unknown word '" + word + "'");
    }
  }
  return replay;
}

TReplay LoadReplay(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::stringstream text;
  text << in.rdbuf();
  return ParseReplay(text.str(), file.parent_path());
}

std::string FormatReplay(const TReplay& replay) {
  std::ostringstream out;
  out << "data " << replay.dataDir.string() << "\n";
  // Indexed by the button's numeric value, so left, right and middle must be 0, 1 and 2. Left is
  // written as nothing, which ParseButton reads back as left.
  const char* buttons[] = {"", " right", " middle"};
  for (const TReplayPress& press : replay.presses) {
    out << "press " << press.frame << ' ' << press.x << ' ' << press.y << buttons[static_cast<int>(press.button)]
        << "\n";
  }
  out << "frames " << replay.frames << "\n";
  if (replay.expectState) out << "expect state " << StateName(*replay.expectState) << "\n";
  if (replay.expectStage) out << "expect stage " << *replay.expectStage << "\n";
  if (replay.expectBall) out << "expect ball " << replay.expectBall->first << ' ' << replay.expectBall->second << "\n";
  return out.str();
}

TReplayOutcome PlayReplay(const TReplay& replay, const TReplayOptions& options) {
  TReplayRun run(replay.dataDir, options);
  return run.Play(replay.presses, replay.frames);
}

struct TReplayRun::TGame {
  harness::THeadlessGame run;
};

TReplayRun::TReplayRun(const fs::path& dataDir, const TReplayOptions& options)
    : dataDir_(dataDir), options_(options), game_(std::make_unique<TGame>()) {
  // The game finds its files by relative name, so it runs in the data folder.
  const harness::TInsideFolder inData(dataDir_);
  harness::THeadlessGame& run = game_->run;
  if (options.outerSize) run.Backend().outerSize = *options.outerSize;
  run.Backend().drawErrorBoxes = options.drawErrorBoxes;
  run.Start(options.seed);
}

// Defaulted here because unique_ptr needs the complete TGame to delete it, and the header only
// declares it.
TReplayRun::~TReplayRun() = default;

TReplayOutcome TReplayRun::Play(const std::vector<TReplayPress>& presses, int frames) {
  // Checking the first press is enough when the list is in frame order.
  if (!presses.empty() && presses.front().frame < played_) {
    throw std::logic_error("a replay's stretch presses at frame " + std::to_string(presses.front().frame) +
                           ", before the " + std::to_string(played_) + " frames already played");
  }
  const harness::TInsideFolder inData(dataDir_);
  harness::THeadlessGame& run = game_->run;
  const TKelvaro& game = run.Game();
  TReplayWatcher idle;
  // options_ holds a plain pointer, so the caller's watcher must outlive the run.
  TReplayWatcher& watcher = options_.watcher ? *options_.watcher : idle;
  std::size_t next = 0;
  auto press = [&](const TReplayPress& p) {
    watcher.BeforePress(p, game);
    run.Press(p.x, p.y, p.button);
  };
  // Resumes at played_: after Play(p, 100), Play(q, 150) runs frames 100 to 149. With 400 frames,
  // a press at 400 is left over and made after frame 399.
  for (; played_ < frames; ++played_) {
    while (next < presses.size() && presses[next].frame == played_) press(presses[next++]);
    // Taken after this frame's presses, so the watcher's stateBefore already includes what they
    // changed.
    const std::int32_t before = game.State;
    run.Frames(1);
    watcher.AfterFrame(played_, before, game);
  }
  while (next < presses.size()) press(presses[next++]);
  watcher.AtEnd(game, run.Backend());
  TReplayOutcome outcome;
  outcome.state = game.State;
  outcome.stageIndex = game.StageIndex;
  outcome.ballX = game.Ball.X;
  outcome.ballY = game.Ball.Y;
  for (const auto& box : run.Backend().errorBoxes) outcome.errorBoxes.push_back(box.text);
  return outcome;
}
