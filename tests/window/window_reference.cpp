// Reference pictures for the real-window tests of the game: the game's own
// code on the headless backend composes the client area that the real
// window must show, so a test compares a snapshot of the window with it.
//
//   window_reference play REPLAY PICTURE.ppm [BOX.ppm]
//       Plays REPLAY (its data line names the folder with Bk.bmp and the
//       stage files) as the replay tests do and writes the composed client
//       area after the last frame, 450 x 450, as a binary PPM. Prints where
//       the game ended, one line each: "state gsComplete", "stage 0",
//       "ball 50 50", then "box <text>" for every error box that came up.
//       Exits 1 when an expectation of the replay does not hold, or when
//       PlayReplay ends the same replay elsewhere.
//       With BOX.ppm after PICTURE.ppm, also writes the first error box's
//       picture, if one came up, as the real window must show it on a
//       1024 x 768 screen.
//   window_reference box TEXT BOX.ppm [SCREEN_WIDTH SCREEN_HEIGHT [SCALE]]
//       Writes the picture of an error box showing TEXT exactly, drawn by
//       the headless backend for a screen of that size (1024 x 768) on a
//       desktop with that scale factor (1), and prints where its parts lie
//       in that picture, one line each as "NAME LEFT TOP RIGHT BOTTOM"
//       (right and bottom excluded): "icon", the stop icon's square, and
//       "button", the OK button, so a test knows where to click.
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
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/kelvaro.h"
#include "platform/error_box.h"
#include "platform/headless.h"
#include "replay/replay.h"

#include "ppm.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kCrashSeed = 1;  // the replay tests' seed, so the crash screen is theirs

// Without a window manager the outer size is the client size, so the real
// game's Buffer is 450 x 450; the headless one is made the same.
constexpr TSize kOuterUnderXvfb{KelvaroClientWidth, KelvaroClientHeight};
// The screen of the window tests' X server, on which an error box is laid out.
constexpr TSize kXvfbScreen{1024, 768};

// Writes the client area as the replay leaves it, before the game goes, and
// the first error box's picture when asked for one.
class TPictureAtEnd : public TReplayWatcher {
 public:
  TPictureAtEnd(fs::path file, std::optional<fs::path> boxFile)
      : file_(std::move(file)), boxFile_(std::move(boxFile)) {}
  void AtEnd(const TKelvaro& game, const THeadlessBackend& backend) override {
    WritePpm(game.ClientArea(), file_);
    if (boxFile_ && !backend.errorBoxes.empty()) WritePpm(*backend.errorBoxes.front().picture, *boxFile_);
  }

 private:
  fs::path file_;
  std::optional<fs::path> boxFile_;
};

// The picture is only worth comparing if the replay's own expectations hold.
bool OutcomeHolds(const TReplay& replay, const TReplayOutcome& got) {
  bool holds = true;
  auto check = [&holds](bool ok, const std::string& what) {
    if (!ok) std::fprintf(stderr, "window_reference: %s\n", what.c_str());
    holds = holds && ok;
  };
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

int PlayCommand(const fs::path& replayFile, const fs::path& pictureFile, std::optional<fs::path> boxFile) {
  const TReplay replay = LoadReplay(replayFile);
  if (boxFile) boxFile = fs::absolute(*boxFile);
  TPictureAtEnd picture(fs::absolute(pictureFile), boxFile);
  const TReplayOutcome outcome = PlayReplay(replay, {kCrashSeed, kOuterUnderXvfb, &picture, boxFile.has_value()});
  std::printf("state %s\nstage %d\nball %d %d\n", StateName(outcome.state).c_str(), outcome.stageIndex, outcome.ballX,
              outcome.ballY);
  for (const std::string& text : outcome.errorBoxes) std::printf("box %s\n", text.c_str());
  return OutcomeHolds(replay, outcome) ? 0 : 1;
}

// The box through the headless backend, as the application's error display
// would raise it.
int BoxCommand(const std::string& text, const fs::path& boxFile, TSize screen, int scale) {
  THeadlessBackend backend;
  backend.drawErrorBoxes = true;
  backend.screenSize = screen;
  backend.scale = scale;
  backend.ShowErrorBox("window_reference", text);
  const TBitmap& picture = *backend.errorBoxes.front().picture;
  WritePpm(picture, boxFile);
  // The places of the layout the backend drew, in the picture's own pixels.
  const TErrorBoxLayout layout = LayOutErrorBox(text, TSize{screen.cx / scale, screen.cy / scale});
  if (picture.Width() != layout.size.cx * scale || picture.Height() != layout.size.cy * scale) {
    throw std::runtime_error("the box's picture is not its layout's size");
  }
  const auto print = [scale](const char* name, const TRect& r) {
    std::printf("%s %lld %lld %lld %lld\n", name, static_cast<long long>(r.Left * scale),
                static_cast<long long>(r.Top * scale), static_cast<long long>(r.Right * scale),
                static_cast<long long>(r.Bottom * scale));
  };
  print("icon", layout.icon);
  print("button", layout.button);
  return 0;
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
    if ((args.size() == 3 || args.size() == 4) && args[0] == "play") {
      return PlayCommand(args[1], args[2], args.size() == 4 ? std::optional<fs::path>(args[3]) : std::nullopt);
    }
    if (args.size() == 3 && args[0] == "box") return BoxCommand(args[1], args[2], kXvfbScreen, 1);
    if ((args.size() == 5 || args.size() == 6) && args[0] == "box") {
      return BoxCommand(args[1], args[2], TSize{std::stoi(args[3]), std::stoi(args[4])},
                        args.size() == 6 ? std::stoi(args[5]) : 1);
    }
    if (args.size() == 3 && args[0] == "extent") return ExtentCommand(args[1], args[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "window_reference: %s\n", error.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: window_reference play REPLAY PICTURE.ppm [BOX.ppm]\n"
               "       window_reference box TEXT BOX.ppm [SCREEN_WIDTH SCREEN_HEIGHT [SCALE]]\n"
               "       window_reference extent SIZE TEXT\n");
  return 2;
}
