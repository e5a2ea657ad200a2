// The rate command: the stage's most forgiving plan, how likely a human hand
// is to clear the stage with it, each press's window, and the plan as a
// replay played through the game form.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>

#include "tools/stage/cli.h"
#include "tools/stage/forgiveness.h"
#include "tools/stage/stage_game.h"
#include "tools/stage/stage_replay.h"
#include "tools/stage/workers.h"

namespace fs = std::filesystem;

namespace {

// stageFile need not be the file that lies at the start's place in the data folder: with both
// --after and a file named, the start comes from the replay and the stage from the named file.
// playsInGame records whether the two hold the same bytes.
struct TRateInput {
  TStageStart start;
  std::string stageFile;
  bool playsInGame = true;  // the replay's data folder holds this stage at its place
};

// Compares contents, not paths, so a copy of the stage in another folder still counts as the same.
// The error_code form makes a missing file at b answer false instead of throwing; a is read
// without such a check.
bool SameStage(const std::string& a, const fs::path& b) {
  std::error_code error;
  return fs::is_regular_file(b, error) && ReadStageBytes(a) == ReadStageBytes(b.string());
}

// The stage and where its play begins: the first stage from the title, or
// the stage after the one a replay clears.
TRateInput RateInputOf(const cli::TArgs& args) {
  if (args.words.size() > 1) throw cli::TUsageError("rate takes at most one stage file");
  if (args.words.empty() && !args.Has("--after")) throw cli::TUsageError("rate needs a stage file or --after");
  TRateInput input;
  // The path is made absolute first because a bare file name has an empty parent path, which would
  // name no folder to start from.
  input.start = args.Has("--after") ? StartAfter(LoadReplay(args.Text("--after")))
                                    : StartAtTitle(fs::absolute(args.words[0]).parent_path());
  const fs::path inData = input.start.prefix.dataDir / StageFileNames[input.start.stageIndex];
  // Without a named file the stage is the one in the data folder, so SameStage then compares that
  // file with itself.
  input.stageFile = args.words.empty() ? inData.string() : args.words[0];
  input.playsInGame = SameStage(input.stageFile, inData);
  return input;
}

// The plan that a replay written by solve or rate names in its press lines:
// each press's play frame and the planets it flips, wherever they now lie.
std::vector<TPlanPress> PlanOfReplay(const std::string& file) {
  // Group 1 is the play frame and group 2 the planet list. The list ends at ';' in rate's lines or
  // at the slack figure in solve's: from "planets 3, 7, 12 px of slack" it takes "3, 7" and leaves
  // the 12 out. A change to the wording in PlanText or in solve's press lines must be made here
  // too.
  static const std::regex line(
      R"(^# press \d+: play frame (\d+) \(replay frame \d+\) at \(-?\d+, -?\d+\), planets? ([0-9, ]+?)(;|, \d+ px))");
  std::istringstream text(cli::ReadText(file));
  std::vector<TPlanPress> plan;
  for (std::string row; std::getline(text, row);) {
    std::smatch match;
    if (!std::regex_search(row, match, line)) continue;
    TPlanPress press;
    press.frame = std::stoi(match[1]);
    std::istringstream planets(match[2].str());
    // Splitting "3, 7" at the comma gives "3" and " 7"; stoi skips the leading space, and bits 3
    // and 7 make the mask 0x88.
    for (std::string planet; std::getline(planets, planet, ',');) press.mask |= std::uint32_t{1} << std::stoi(planet);
    plan.push_back(press);
  }
  // A replay whose plan has no presses ends here too, since it holds no press line to read.
  if (plan.empty()) throw std::runtime_error(file + ": names no press of a plan (no '# press N: play frame ...' line)");
  return plan;
}

// --jitter 2 or --jitter 2,1: the hands to rank plans by, the first first.
std::vector<int> JittersOf(const cli::TArgs& args) {
  const std::string text = args.Has("--jitter") ? args.Text("--jitter") : "1";
  const cli::TUsageError bad("--jitter takes frames from 1 to " + std::to_string(MaxJitter) +
                             ", or several apart by commas such as 2,1 (ranked by the first, then the next), not '" +
                             text + "'");
  std::vector<int> jitters;
  // The added comma keeps an empty last word visible: getline would read "2," as the single word
  // "2", but "2,," also yields an empty word, which is refused below. It also means that the list
  // returned has at least one entry, which RateFigures needs for jitters[0].
  std::istringstream words(text + ",");
  for (std::string word; std::getline(words, word, ',');) {
    char* end = nullptr;
    const long jitter = std::strtol(word.c_str(), &end, 10);
    // *end catches trailing characters, as in "2x". A number too large for long comes back from
    // strtol as the largest long, so the upper limit refuses it as well.
    if (word.empty() || *end != '\0' || jitter < 1 || jitter > MaxJitter) throw bad;
    // A repeated hand such as "2,2" is refused, since ranking by it a second time could not
    // separate two plans.
    if (std::find(jitters.begin(), jitters.end(), jitter) != jitters.end()) throw bad;
    jitters.push_back(static_cast<int>(jitter));
  }
  return jitters;
}

// Most numbers pass the option's present value as the fallback, so the defaults stay in the
// options types. Rate calls this before it reads the stage, so a bad switch or an unreadable
// --from replay stops the command before any search.
TForgivingOptions RateOptionsOf(const cli::TArgs& args) {
  TForgivingOptions options;
  options.jitters = JittersOf(args);
  options.solve.gap = static_cast<int>(args.Number("--gap", options.solve.gap, 1, 256));
  options.solve.maxFrames = static_cast<int>(args.Number("--max-frames", options.solve.maxFrames, 1, 1'000'000));
  options.solve.maxStates = static_cast<std::uint64_t>(
      args.Number("--max-states", static_cast<long long>(options.solve.maxStates), 1, 4'000'000'000LL));
  // The upper limit here is 40 presses, lower than the 63 that the solve command accepts.
  options.solve.maxPresses = static_cast<int>(args.Number("--max-presses", options.solve.maxPresses, 0, 40));
  options.solve.threads = static_cast<int>(args.Number("--threads", CoreCount(), 1, MaxThreads));
  options.chance.samples = static_cast<std::uint64_t>(
      args.Number("--samples", static_cast<long long>(options.chance.samples), 1, 100'000'000));
  options.chance.seed =
      static_cast<std::uint64_t>(args.Number("--seed", static_cast<long long>(options.chance.seed), 0, 1LL << 62));
  options.shiftReach = static_cast<int>(args.Number("--shift", options.shiftReach, 1, 60));
  options.maxRounds = static_cast<int>(args.Number("--max-moves", options.maxRounds, 0, 100'000));
  const std::string fewest = args.Has("--fewest") ? args.Text("--fewest") : "yes";
  if (fewest != "yes" && fewest != "no") throw cli::TUsageError("--fewest takes yes or no, not '" + fewest + "'");
  options.fromFewest = fewest == "yes";
  if (args.Has("--from")) options.startPlans.push_back(PlanOfReplay(args.Text("--from")));
  return options;
}

// The replay frame is the play frame counted from the start of the whole replay: with a first play
// frame of 200, a press at play frame 35 shows replay frame 235. PlanOfReplay reads these lines
// back.
std::string PlanText(const std::vector<TPlanPress>& presses, const TStageStart& start) {
  std::ostringstream out;
  char line[256];
  for (std::size_t i = 0; i < presses.size(); ++i) {
    const TPlanPress& press = presses[i];
    std::snprintf(line, sizeof line,
                  "# press %zu: play frame %d (replay frame %d) at (%d, %d), %s; window %d%s frames (%d to %d)\n",
                  i + 1, press.frame, start.FirstPlayFrame() + press.frame, press.x, press.y,
                  cli::PlanetsText(press.mask).c_str(), press.Window(), press.windowCut ? " or more" : "",
                  press.windowFirst, press.windowLast);
    out << line;
  }
  return out.str();
}

std::string Presses(std::size_t count) { return std::to_string(count) + (count == 1 ? " press" : " presses"); }

// Comment lines of at most about 100 characters.
std::string Wrapped(const std::string& text) {
  std::string out, line = "#";
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    // The space is not counted, so a line can reach 101 characters: at 95 a word of 5 still joins,
    // while a word of 6 starts a new line. A word is never split, however long.
    if (line.size() + word.size() > 100) out += line + "\n", line = "#";
    line += " " + word;
  }
  return out + line + "\n";
}

std::string StartsText(const TForgivingOptions& options, const cli::TArgs& args) {
  std::string text = options.fromFewest ? "the fewest-press plan" : "";
  if (args.Has("--from"))
    text += (text.empty() ? "" : " and ") + ("the plan of " + fs::path(args.Text("--from")).filename().string());
  return text;
}

// The comment lines at the top of the replay, or all that is printed when
// the stage was not solved.
std::string RateFigures(const std::string& name, const cli::TArgs& args, const TForgivingOptions& options,
                        const TForgivingResult& result, const TStageStart& start) {
  std::ostringstream out;
  const TSolveResult& fewest = result.fewest;
  // When the fewest-press search ran, its verdict heads the figures, because the line below gives
  // that search's count of states; otherwise the verdict is that of the whole rating.
  const TVerdict verdict = options.fromFewest ? fewest.verdict : result.verdict;
  out << "# " << name << " (played as stage " << start.stageIndex + 1 << "): " << VerdictText(verdict) << "\n";
  if (options.fromFewest) {
    out << "# " << fewest.statesSearched << " states searched for the fewest presses, at least " << options.solve.gap
        << " frames apart, within " << options.solve.maxFrames << " play frames\n";
  }
  if (verdict != TVerdict::Solved) return out.str();
  out << "# a hand of ±J frames lands each press on its frame or up to J frames early or late, all equally likely;\n";
  out << "# plans are ranked by the chance at " << HandText(options.jitters[0]);
  for (std::size_t hand = 1; hand < options.jitters.size(); ++hand)
    out << ", then at " << HandText(options.jitters[hand]);
  out << "\n# a window keeps the other presses where they are and the gap from them\n";
  if (options.fromFewest) {
    out << "# fewest-press plan: " << Presses(fewest.presses.size()) << ", narrowest window "
        << NarrowestWindow(fewest.presses) << " frames";
    // fewestChances, like chances further down, is read with the same index as options.jitters, so
    // the entries must stay in the order the hands were given.
    for (std::size_t hand = 0; hand < options.jitters.size(); ++hand) {
      out << ", chance at " << HandText(options.jitters[hand]) << " " << ChanceText(result.fewestChances[hand]);
    }
    out << "\n";
  }
  out << "# most forgiving plan found: " << result.plansJudged << " plans judged in " << result.rounds << " moves from "
      << StartsText(options, args) << ";\n";
  out << Wrapped(std::string("the search covers the ") + ForgivingFamily + " (shift reach " +
                 std::to_string(options.shiftReach) + " frames, presses at least " + std::to_string(options.solve.gap) +
                 " frames apart)");
  out << "# " << Presses(result.presses.size()) << ", " << result.framesToGoal << " play frames to the goal\n";
  for (std::size_t hand = 0; hand < options.jitters.size(); ++hand) {
    out << "# chance of clearing at " << HandText(options.jitters[hand]) << ": " << ChanceText(result.chances[hand])
        << "\n";
  }
  out << "# narrowest window " << NarrowestWindow(result.presses) << " frames\n";
  return out.str() + PlanText(result.presses, start);
}

}  // namespace

// Reads options and stage, searches, then turns the plan into a replay and checks it before
// anything is emitted. Without a solved plan it prints the figures alone and returns an exit code
// that tells a proven unwinnable stage from a search that gave up.
int cli::Rate(const TArgs& args) {
  const TForgivingOptions options = RateOptionsOf(args);
  const TRateInput input = RateInputOf(args);
  const TStageModel model(GameAtStageStart(ReadStageBytes(input.stageFile)), options.solve.threads);
  const TForgivingResult result = FindForgivingPlan(model, options);
  std::string comments = RateFigures(fs::path(input.stageFile).filename().string(), args, options, result, input.start);
  char speed[160];
  std::snprintf(speed, sizeof speed, "kelvaro-stage: rated in %.2f s (the fewest-press search %.2f s)\n",
                result.seconds, result.fewest.searchSeconds);
  // Times differ from run to run, so they go to stderr and stay out of the replay's comments.
  std::cerr << speed;
  if (result.verdict != TVerdict::Solved) {
    std::cout << comments;
    return result.verdict == TVerdict::Unwinnable ? ExitUnwinnable : ExitGaveUp;
  }
  // ReplayOfPlan is shared with the solve command and takes a TSolveResult, so the plan, its
  // length and the ball's end position are copied into one; the search counts keep their defaults.
  TSolveResult plan;
  plan.verdict = TVerdict::Solved;
  plan.presses = result.presses;
  plan.framesToGoal = result.framesToGoal, plan.endX = result.endX, plan.endY = result.endY;
  const TReplay replay = ReplayOfPlan(input.start, plan);
  // The game form plays the stage in the data folder, so the check says something about this plan
  // only when that file has the same bytes as the one rated. A difference then throws before Emit,
  // and no replay is written.
  if (input.playsInGame) {
    const std::string differs = CheckReplay(replay);
    if (!differs.empty()) throw std::logic_error("the replay does not clear the stage in the game form: " + differs);
    comments += "# played through the game form: it clears the stage as expected\n";
  } else {
    comments += "# not played through the game form: its data folder holds another stage at this place\n";
  }
  Emit(args, ReplayText(replay, cli::ReplayDataLine(args, input.start.prefix.dataDir), comments));
  return 0;
}
