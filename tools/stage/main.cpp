// kelvaro-stage: the stage designer's tool. Reads and writes stage files as
// text, proves that a stage can be cleared at a human pace and writes the
// replay that clears it, and draws a stage with the ball's path.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "stage/game_record.h"
#include "tools/stage/cli.h"
#include "tools/stage/stage_game.h"
#include "tools/stage/stage_link.h"
#include "tools/stage/stage_text.h"

namespace fs = std::filesystem;

using namespace cli;

namespace {

// Printed on stdout for --help, and on stderr when no command is given or after a usage error. The
// option lists in main and the limits the commands check are kept apart from this text, so a new
// option or a changed limit has to be entered here as well.
const char* const Usage =
    "usage: kelvaro-stage dump FILE\n"
    "       kelvaro-stage build TEXT OUT\n"
    "       kelvaro-stage solve [FILE] [--after PREFIX.replay] [--gap N] [--max-frames N]\n"
    "                       [--max-states N] [--max-presses N] [--threads N] [--data DIR]\n"
    "                       [-o OUT.replay]\n"
    "       kelvaro-stage finish PREFIX.replay [--data DIR] [-o OUT.replay]\n"
    "       kelvaro-stage preview FILE [--replay R] [--stage N] -o OUT.png\n"
    "       kelvaro-stage rate [FILE] [--after PREFIX.replay] [--gap N] [--max-frames N]\n"
    "                      [--max-states N] [--max-presses N] [--shift N] [--max-moves N]\n"
    "                      [--jitter J[,J...]] [--samples N] [--seed N] [--fewest yes|no]\n"
    "                      [--from R.replay] [--threads N] [--data DIR] [-o OUT.replay]\n"
    "       kelvaro-stage curve J:PERCENT,PERCENT,... [J:PERCENT,...] -o OUT.png\n"
    "       kelvaro-stage link FILE...\n"
    "       kelvaro-stage names\n"
    "\n"
    "dump     the stage file as text, its oddities as comments\n"
    "build    the text back to a 592-byte stage file\n"
    "solve    the fewest presses that clear the stage, at least --gap frames apart (4),\n"
    "         as a replay from the title; --after plays a replay that clears the stages\n"
    "         before it first; --threads searches on that many cores (all of them);\n"
    "         on a terminal it shows its progress. Exit 2: proven unwinnable; 3: gave up at a limit\n"
    "finish   the replay after the last stage, on to the closing screen\n"
    "preview  the stage as the game draws it, with the ball's path of a replay\n"
    "rate     the most forgiving plan found, as a replay like solve's: its chance of clearing\n"
    "         when each press lands on its frame or up to --jitter J frames early or late (1, a\n"
    "         practised hand; 2, a novice's; 2,1 ranks plans by 2 and then by 1 and gives both),\n"
    "         exact or from --samples seeded draws with its error bar, and each press's window;\n"
    "         the search starts from the fewest-press plan and the plan --from names (a solve or\n"
    "         rate replay); --max-presses caps the forgiving plan's presses as well as the\n"
    "         fewest-press search's; --threads as for solve\n"
    "curve    the difficulty curves as a PNG plot: for each hand the chance of clearing\n"
    "         stage 1, 2, ... when presses land up to J frames off (2:100,90,... 1:100,96,...)\n"
    "link     what follows '#' in a link to the page that plays these stage files as its\n"
    "         stages 1, 2, ... (at most 11); nothing is uploaded, the link holds them\n"
    "names    the game's stage files in playing order, one a line\n";

}  // namespace

int cli::Dump(const TArgs& args) {
  if (args.words.size() != 1) throw TUsageError("dump takes one stage file");
  const std::string& file = args.words[0];
  // The whole path is used to read the file, but the title keeps only its last part: levels/a.dat
  // is titled "Kelvaro stage a.dat".
  std::cout << DumpStage(ReadStageBytes(file), "Kelvaro stage " + fs::path(file).filename().string());
  return 0;
}

// Parses and encodes the whole stage before it opens the way to writing, so a text that fails to
// parse leaves the output file as it was.
int cli::Build(const TArgs& args) {
  if (args.words.size() != 2) throw TUsageError("build takes a text file and the stage file to write");
  TStageImage image;
  try {
    image = ParseStageText(ReadText(args.words[0]));
  } catch (const TStageTextError& error) {
    // The parser's message gets the name of the text file in front. As a runtime_error it reaches
    // main's last handler, which prints it without the usage text, since the command line itself
    // was right.
    throw std::runtime_error(args.words[0] + ": " + error.what());
  }
  const TStageBytes bytes = EncodeStageImage(image);
  WriteFile(args.words[1], bytes.data(), bytes.size());
  return 0;
}

int cli::Link(const TArgs& args) {
  // The empty list is refused here too, so StageLink gets at least one stage and at most
  // MaxLinkStages.
  if (args.words.empty() || args.words.size() > static_cast<std::size_t>(MaxLinkStages)) {
    throw TUsageError("link takes 1 to " + std::to_string(MaxLinkStages) + " stage files");
  }
  // The stages keep the order of the command line. All files are read before the link is printed,
  // so when one cannot be read, stdout stays empty and a script does not pick up half a result.
  std::vector<TStageBytes> stages;
  for (const std::string& file : args.words) stages.push_back(ReadStageBytes(file));
  std::cout << StageLink(stages) << "\n";
  return 0;
}

// The scripts, the window tests and the page's build ask for the list here
// instead of typing it again.
int cli::Names(const TArgs& args) {
  if (!args.words.empty()) throw TUsageError("names takes no arguments");
  // LastStageIndex is itself a valid index, hence <=: a last index of 4 would print five names.
  for (int i = 0; i <= LastStageIndex; ++i) std::cout << StageFileNames[i] << "\n";
  return 0;
}

// Picks the command by its first word and returns that command's result as the exit code, so the
// codes 2 and 3 that the usage text gives for solve reach the shell unchanged. Errors come up as
// exceptions and end in ExitError.
int main(int argc, char** argv) {
  // The argc test has to come first, as argv[1] is no string to compare when no command was given.
  // That case prints the usage on stderr and fails, while a request for help prints it on stdout
  // and succeeds.
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(Usage, argc < 2 ? stderr : stdout);
    return argc < 2 ? ExitError : 0;
  }
  const std::string command = argv[1];
  try {
    // The 2 is the index of the first argument after the program's name and the command. The
    // braces hold the option names the command takes, none for dump.
    if (command == "dump") return Dump(TArgs(argc, argv, 2, {}));
    if (command == "build") return Build(TArgs(argc, argv, 2, {}));
    if (command == "solve") {
      return Solve(
          TArgs(argc, argv, 2,
                {"--after", "--gap", "--max-frames", "--max-states", "--max-presses", "--threads", "--data", "-o"}));
    }
    if (command == "finish") return Finish(TArgs(argc, argv, 2, {"--data", "-o"}));
    if (command == "rate") {
      // Takes all of solve's options and seven more for the search and the hands, so an option
      // added to solve for the search they share belongs in both lists.
      return Rate(TArgs(argc, argv, 2,
                        {"--after", "--gap", "--max-frames", "--max-states", "--max-presses", "--shift", "--max-moves",
                         "--jitter", "--samples", "--seed", "--fewest", "--from", "--threads", "--data", "-o"}));
    }
    if (command == "curve") return Curve(TArgs(argc, argv, 2, {"-o"}));
    if (command == "link") return Link(TArgs(argc, argv, 2, {}));
    if (command == "names") return Names(TArgs(argc, argv, 2, {}));
    if (command == "preview") return Preview(TArgs(argc, argv, 2, {"--replay", "--stage", "-o"}));
    // Thrown inside the try so that it meets the handler below: "slove" prints the unknown
    // command's name, then the usage text.
    throw TUsageError("unknown command '" + command + "'");
  } catch (const TUsageError& error) {
    std::cerr << "kelvaro-stage: " << error.what() << "\n\n" << Usage;
  } catch (const EInOutError& error) {
    // Handlers are tried from top to bottom, so the special ones stand before std::exception,
    // which would otherwise take any type derived from it and lose the I/O error code.
    std::cerr << "kelvaro-stage: " << error.what() << " (I/O error " << error.ErrorCode << ")\n";
  } catch (const std::exception& error) {
    std::cerr << "kelvaro-stage: " << error.what() << "\n";
  }
  // Reached only after one of the handlers has printed its message.
  return ExitError;
}
