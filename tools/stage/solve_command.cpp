// The solve and finish commands: a stage's winning replay with its figures,
// and the replay's last step to the closing screen.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/console.h"
#include "tools/stage/cli.h"
#include "tools/stage/solver.h"
#include "tools/stage/stage_game.h"
#include "tools/stage/stage_replay.h"
#include "tools/stage/workers.h"

namespace fs = std::filesystem;

namespace {

// One line for each press: when, where, which planets, and its window.
std::string PressLines(const TSolveResult& result, const TStageStart& start) {
  std::ostringstream out;
  char line[256];
  int smallest = 0;
  for (std::size_t i = 0; i < result.presses.size(); ++i) {
    const TPlanPress& press = result.presses[i];
    std::snprintf(
        line, sizeof line,
        "# press %zu: play frame %d (replay frame %d) at (%d, %d), %s, %d px of slack; window %d%s frames (%d to %d)\n",
        i + 1, press.frame, start.FirstPlayFrame() + press.frame, press.x, press.y,
        cli::PlanetsText(press.mask).c_str(), press.margin, press.Window(), press.windowCut ? " or more" : "",
        press.windowFirst, press.windowLast);
    out << line;
    smallest = i == 0 ? press.Window() : std::min(smallest, press.Window());
  }
  if (!result.presses.empty()) out << "# smallest window " << smallest << " frames\n";
  return out.str();
}

// The comment lines at the top of the replay, or all that is printed when
// the stage was not solved.
std::string Figures(const std::string& name, const TSolveOptions& options, const TSolveResult& result,
                    const TStageStart& start) {
  std::ostringstream out;
  char line[256];
  out << "# " << name << " (played as stage " << start.stageIndex + 1 << "): " << VerdictText(result.verdict) << "\n";
  std::snprintf(line, sizeof line, "# %llu states searched (%llu steps worked out, %llu states stored)\n",
                static_cast<unsigned long long>(result.statesSearched),
                static_cast<unsigned long long>(result.stepsTaken),
                static_cast<unsigned long long>(result.statesStored));
  out << line;
  out << "# presses at least " << options.gap << " frames apart, paths of up to " << options.maxFrames
      << " play frames;\n";
  out << "# a window keeps its press that far from the others too\n";
  out << "# states searched by number of presses:";
  for (std::size_t p = 0; p < result.statesByPresses.size(); ++p)
    out << (p == 0 ? " " : ", ") << p << ": " << result.statesByPresses[p];
  out << "\n";
  if (result.verdict != TVerdict::Solved) return out.str();
  out << "# " << result.presses.size() << (result.presses.size() == 1 ? " press, " : " presses, ")
      << result.framesToGoal << " play frames to the goal\n";
  return out.str() + PressLines(result, start);
}

struct TSolveInput {
  std::unique_ptr<TPrefixPlay> prefix;  // with --after: the replay before the stage, playing beside the search
  TStageStart start;                    // without --after at once, with it from prefix once it has ended
  std::string stageFile;
  TStageBytes stage{};
  bool playsInGame = true;  // the replay's data folder holds this stage at its place
};

// A path that is absent or cannot be examined counts as different, without an exception. Both
// files are read in full only after that test.
bool SameBytes(const std::string& a, const fs::path& b) {
  std::error_code error;
  if (!fs::is_regular_file(b, error)) return false;
  return ReadStageBytes(a) == ReadStageBytes(b.string());
}

// The stage to search, read, once its place in the game is known: the file
// given, or the one at that place in the data folder.
void ReadStage(const cli::TArgs& args, const fs::path& dataDir, std::int32_t stageIndex, TSolveInput& input) {
  const fs::path inData = dataDir / StageFileNames[stageIndex];
  input.stageFile = args.words.empty() ? inData.string() : args.words[0];
  input.stage = ReadStageBytes(input.stageFile);
  input.playsInGame = SameBytes(input.stageFile, inData);
}

// After a replay that says which stage it clears, the next stage is read
// and searched while the replay plays, which then checks that it said so;
// after one that does not say, the replay is played first.
void InputAfter(const cli::TArgs& args, TSolveInput& input) {
  TReplay prefix = LoadReplay(args.Text("--after"));
  prefix.dataDir = fs::absolute(prefix.dataDir);  // see TPrefixPlay
  const std::optional<std::int32_t> cleared = StageClearedBy(prefix);
  if (cleared && *cleared >= 0 && *cleared < LastStageIndex) {
    ReadStage(args, prefix.dataDir, *cleared + 1, input);
    input.prefix = std::make_unique<TPrefixPlay>(prefix);
  } else {
    input.prefix = std::make_unique<TPrefixPlay>(prefix);
    input.start = input.prefix->Start();
    ReadStage(args, prefix.dataDir, input.start.stageIndex, input);
  }
}

// Every file the command reads is read here, before the replay before the
// stage starts to play.
TSolveInput InputOf(const cli::TArgs& args) {
  if (args.words.size() > 1) throw cli::TUsageError("solve takes at most one stage file");
  TSolveInput input;
  if (args.Has("--after")) {
    InputAfter(args, input);
  } else {
    if (args.words.empty()) throw cli::TUsageError("solve needs a stage file or --after");
    input.start = StartAtTitle(fs::absolute(args.words[0]).parent_path());
    ReadStage(args, input.start.prefix.dataDir, 0, input);
  }
  return input;
}

TSolveOptions OptionsOf(const cli::TArgs& args) {
  TSolveOptions options;
  options.gap = static_cast<int>(args.Number("--gap", options.gap, 1, 256));
  options.maxFrames = static_cast<int>(args.Number("--max-frames", options.maxFrames, 1, 1'000'000));
  options.maxStates = static_cast<std::uint64_t>(
      args.Number("--max-states", static_cast<long long>(options.maxStates), 1, 4'000'000'000LL));
  options.maxPresses = static_cast<int>(args.Number("--max-presses", options.maxPresses, 0, 63));
  options.threads = static_cast<int>(args.Number("--threads", CoreCount(), 1, MaxThreads));
  return options;
}

// The search's progress on one line of the terminal, written over and over;
// the last one stays. Nothing when stderr goes to a file or a pipe, so that
// scripts see what they always saw.
class TProgressLine {
 public:
  // Installs a callback that holds this object's address, so the object must outlive every call of
  // options.progress. That is also why copying is deleted: a copied line would not be the one the
  // callback writes to.
  explicit TProgressLine(TSolveOptions& options) {
    if (!ErrorStreamIsTerminal()) return;
    options.progress = [this](const TSolveProgress& progress) { Show(progress); };
  }
  ~TProgressLine() {
    // Ends the line that was being overwritten, so the next message starts on a fresh one. If
    // nothing was shown, no stray newline is written.
    if (shown_) std::cerr << "\n" << std::flush;
  }
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;

 private:
  void Show(const TSolveProgress& progress) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "\rkelvaro-stage: %d %s, frame %d; %llu frames and %.1f million states searched, %.1f million "
                  "stored; %.0f MB\033[K",
                  progress.presses, progress.presses == 1 ? "press" : "presses", progress.frame,
                  static_cast<unsigned long long>(progress.framesSearched),
                  static_cast<double>(progress.statesSearched) / 1e6, static_cast<double>(progress.statesStored) / 1e6,
                  static_cast<double>(ResidentBytes()) / 1e6);
    std::cerr << line << std::flush;
    shown_ = true;
  }
  bool shown_ = false;
};

// How long it took, on stderr: the replay itself keeps only what repeats.
void ReportSpeed(const TSolveResult& result) {
  const double perSecond =
      result.searchSeconds > 0 ? static_cast<double>(result.statesSearched) / result.searchSeconds / 1e6 : 0.0;
  char line[160];
  std::snprintf(line, sizeof line, "kelvaro-stage: searched in %.2f s, %.1f million states a second; %.2f s in all\n",
                result.searchSeconds, perSecond, result.seconds);
  std::cerr << line;
}

}  // namespace

// With --after, the search stops as soon as the replay before the stage is
// found not to clear the stage before; the replay of a plan is checked by
// playing on from where that replay ended.
int cli::Solve(const TArgs& args) {
  TSolveOptions options = OptionsOf(args);
  TSolveInput input = InputOf(args);
  const TStageModel model(GameAtStageStart(input.stage), options.threads);
  if (input.prefix) options.poll = [&input] { input.prefix->RaiseIfFailed(); };
  TSolveResult result;
  {
    const TProgressLine progress(options);
    result = ::Solve(model, options);
  }
  if (input.prefix) input.start = input.prefix->Start();
  ReportSpeed(result);
  std::string comments = Figures(fs::path(input.stageFile).filename().string(), options, result, input.start);
  if (result.verdict != TVerdict::Solved) {
    std::cout << comments;
    return result.verdict == TVerdict::Unwinnable ? ExitUnwinnable : ExitGaveUp;
  }
  const TReplay replay = ReplayOfPlan(input.start, result);
  if (input.playsInGame) {
    const std::string differs = input.prefix ? input.prefix->Check(replay) : CheckReplay(replay);
    if (!differs.empty()) throw std::logic_error("the replay does not clear the stage in the game form: " + differs);
    comments += "# played through the game form: it clears the stage as expected\n";
  } else {
    comments += "# not played through the game form: its data folder holds another stage at this place\n";
  }
  Emit(args, ReplayText(replay, cli::ReplayDataLine(args, input.start.prefix.dataDir), comments));
  return 0;
}

// The check is unconditional here, unlike in solve: no separate stage file is given, so the replay
// is played with the data folder it names. Nothing is emitted unless it reaches the closing
// screen.
int cli::Finish(const TArgs& args) {
  if (args.words.size() != 1) throw TUsageError("finish takes the replay that clears the last stage");
  const TReplay replay = ClosingReplay(LoadReplay(args.words[0]));
  const std::string differs = CheckReplay(replay);
  if (!differs.empty()) throw std::logic_error("the replay does not reach the closing screen: " + differs);
  const std::string comments = "# The whole game: every stage cleared from the title, then the closing screen.\n";
  Emit(args, ReplayText(replay, cli::ReplayDataLine(args, replay.dataDir), comments));
  return 0;
}
