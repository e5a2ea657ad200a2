// Reference pictures for the real-window tests of the game: the game's own
// code on the headless backend composes the client area that the real
// window must show, so a test compares a snapshot of the window with it.
//
//   window_reference play REPLAY PICTURE.ppm
//       Plays REPLAY (its data line names the folder with Bk.bmp and the
//       stage files) as the replay tests do and writes the composed client
//       area after the last frame, 450 x 450, as a binary PPM. Prints where
//       the game ended, one line each: "state gsComplete", "stage 0",
//       "ball 50 50", then "box <text>" for every error box that came up.
//       Exits 1 when an expectation of the replay does not hold, or when
//       PlayReplay ends the same replay elsewhere.
//   window_reference extent SIZE TEXT
//       Prints "WIDTH HEIGHT": the cell box that TextOut fills for TEXT in
//       the game's face at SIZE points, so a test knows where a caption's
//       black box ends.
//
// The client area is composed by the same code on both backends, so
// wherever the picture stands still (the title, a cleared stage, the
// closing screen) the real window must agree with it pixel for pixel.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/kelvaro.h"
#include "platform/headless.h"
#include "replay/replay.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kCrashSeed = 1;  // the replay tests' seed, so the crash screen is theirs

// Without a window manager the outer size is the client size, so the real
// game's Buffer is 450 x 450; the headless one is made the same.
constexpr TSize kOuterUnderXvfb{450, 450};

class TWorkingDir {
 public:
  explicit TWorkingDir(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
  ~TWorkingDir() { fs::current_path(previous_); }
  TWorkingDir(const TWorkingDir&) = delete;
  TWorkingDir& operator=(const TWorkingDir&) = delete;

 private:
  fs::path previous_;
};

// A press and its release, each handled as a turn of its own, as a click on
// the real window arrives between two frames.
void Press(THeadlessBackend& backend, TApplication& app, const TReplayPress& press) {
  backend.PushPress(press.x + 25, press.y + 25, press.button);
  backend.PushRelease(press.x + 25, press.y + 25, press.button);
  while (!backend.events.empty()) app.ProcessTurn();
}

// PPM stores red, green, blue; the client area holds 0x00BBGGRR.
void WritePpm(const TBitmap& picture, const fs::path& file) {
  std::ofstream out(file, std::ios::binary);
  out << "P6\n" << picture.Width() << ' ' << picture.Height() << "\n255\n";
  std::vector<char> row(static_cast<std::size_t>(picture.Width()) * 3);
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const TColor c = picture.Pixel(x, y);
      row[3 * x] = static_cast<char>(c & 0xFF);
      row[3 * x + 1] = static_cast<char>(c >> 8 & 0xFF);
      row[3 * x + 2] = static_cast<char>(c >> 16 & 0xFF);
    }
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// PlayReplay's loop, with the game kept until its picture is written: starts
// the game as Run does (window painted and shown before the first turn),
// plays the presses in their frames and writes the picture at the end.
TReplayOutcome PlayAndPicture(const TReplay& replay, const fs::path& pictureFile) {
  TReplayOutcome outcome;
  TWorkingDir inData(replay.dataDir);
  THeadlessBackend backend;
  backend.outerSize = kOuterUnderXvfb;
  TApplication app(backend);
  TKelvaro* game = nullptr;
  app.Initialize();
  app.CreateForm(game);
  game->Random.SetSeed(kCrashSeed);
  app.ShowMainForm();
  std::size_t next = 0;
  for (int frame = 0; frame < replay.frames; ++frame) {
    while (next < replay.presses.size() && replay.presses[next].frame == frame) {
      Press(backend, app, replay.presses[next++]);
    }
    app.ProcessTurn();
  }
  while (next < replay.presses.size()) Press(backend, app, replay.presses[next++]);
  WritePpm(game->ClientArea(), pictureFile);
  outcome.state = game->State;
  outcome.stageIndex = game->StageIndex;
  outcome.ballX = game->Ball.X;
  outcome.ballY = game->Ball.Y;
  for (const auto& box : backend.errorBoxes) outcome.errorBoxes.push_back(box.text);
  return outcome;
}

// The picture is only worth comparing if it is the game the replay tests
// play: PlayReplay, whose game is gone once it returns (hence the loop of
// our own above), must end where this one did, and the replay's own
// expectations must hold.
bool OutcomeHolds(const TReplay& replay, const TReplayOutcome& got) {
  const TReplayOutcome replayed = PlayReplay(replay, kCrashSeed);
  bool holds = true;
  auto check = [&holds](bool ok, const std::string& what) {
    if (!ok) std::fprintf(stderr, "window_reference: %s\n", what.c_str());
    holds = holds && ok;
  };
  check(got.state == replayed.state && got.stageIndex == replayed.stageIndex && got.ballX == replayed.ballX &&
            got.ballY == replayed.ballY,
        "PlayReplay ended elsewhere than the game pictured");
  if (replay.expectState) {
    check(*replay.expectState == got.state,
          "state " + StateName(got.state) + ", expected " + StateName(*replay.expectState));
  }
  if (replay.expectStage) {
    check(*replay.expectStage == got.stageIndex,
          "stage " + std::to_string(got.stageIndex) + ", expected " + std::to_string(*replay.expectStage));
  }
  if (replay.expectBall) {
    check(replay.expectBall->first == got.ballX && replay.expectBall->second == got.ballY,
          "ball " + std::to_string(got.ballX) + " " + std::to_string(got.ballY) + ", expected " +
              std::to_string(replay.expectBall->first) + " " + std::to_string(replay.expectBall->second));
  }
  return holds;
}

int PlayCommand(const fs::path& replayFile, const fs::path& pictureFile) {
  const TReplay replay = LoadReplay(replayFile);
  const TReplayOutcome outcome = PlayAndPicture(replay, fs::absolute(pictureFile));
  std::printf("state %s\nstage %d\nball %d %d\n", StateName(outcome.state).c_str(), outcome.stageIndex,
              outcome.ballX, outcome.ballY);
  for (const std::string& text : outcome.errorBoxes) std::printf("box %s\n", text.c_str());
  return OutcomeHolds(replay, outcome) ? 0 : 1;
}

int ExtentCommand(const std::string& size, const std::string& text) {
  TBitmap surface(1, 1);
  TCanvas& canvas = surface.Canvas();
  canvas.Font.Size = std::stoi(size);
  const TSize extent = canvas.TextExtent(text);
  std::printf("%d %d\n", extent.cx, extent.cy);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 3 && args[0] == "play") return PlayCommand(args[1], args[2]);
    if (args.size() == 3 && args[0] == "extent") return ExtentCommand(args[1], args[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "window_reference: %s\n", error.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: window_reference play REPLAY PICTURE.ppm\n"
               "       window_reference extent SIZE TEXT\n");
  return 2;
}
