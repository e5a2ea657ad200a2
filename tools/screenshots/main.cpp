// kelvaro-screenshots OUTDIR NAME=REPLAY[@FRAMES]...
//
// Pictures of the game for its README and its AppStream metainfo, made by
// the game itself: each replay plays through the real game form on the
// headless backend, as the replay tests play it, and the client area after
// its last frame is written as OUTDIR/NAME.png. @FRAMES cuts the replay
// short after that many frames, for a picture in the middle of a stage; a
// replay played whole must end as it expects.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/kelvaro.h"
#include "replay/replay.h"
#include "tools/png/png_file.h"

namespace fs = std::filesystem;

namespace {

// Without a window manager the window's outer size is its client size, as
// on the screenshots' desktop.
constexpr TSize kOuterSize{KelvaroClientWidth, KelvaroClientHeight};

class TPngAtEnd : public TReplayWatcher {
 public:
  explicit TPngAtEnd(fs::path file) : file_(std::move(file)) {}
  void AtEnd(const TKelvaro& game, const THeadlessBackend&) override {
    const TBitmap& client = game.ClientArea();
    WritePng(client, client.Width(), client.Height(), file_.string());
  }

 private:
  fs::path file_;
};

// The presses that come before the cut, and no expectations: a replay cut
// short ends wherever it is.
void CutAfter(TReplay& replay, int frames) {
  if (frames < 0 || frames > replay.frames) throw std::invalid_argument("the cut lies outside the replay");
  std::erase_if(replay.presses, [frames](const TReplayPress& press) { return press.frame >= frames; });
  replay.frames = frames;
  replay.expectState.reset(), replay.expectStage.reset(), replay.expectBall.reset();
}

void CheckExpectations(const TReplay& replay, const TReplayOutcome& got, const std::string& name) {
  const bool holds = (!replay.expectState || *replay.expectState == got.state) &&
                     (!replay.expectStage || *replay.expectStage == got.stageIndex) &&
                     (!replay.expectBall || *replay.expectBall == std::pair{got.ballX, got.ballY});
  if (!holds) throw std::runtime_error(name + ": the replay no longer ends as it expects");
  if (!got.errorBoxes.empty()) throw std::runtime_error(name + ": an error box came up: " + got.errorBoxes[0]);
}

void MakeScreenshot(const fs::path& outDir, const std::string& request) {
  const std::size_t equals = request.find('=');
  if (equals == std::string::npos || equals == 0) throw std::invalid_argument("not NAME=REPLAY: " + request);
  const std::string name = request.substr(0, equals);
  std::string replayFile = request.substr(equals + 1);
  const std::size_t at = replayFile.rfind('@');
  TReplay replay;
  if (at == std::string::npos) {
    replay = LoadReplay(replayFile);
  } else {
    replay = LoadReplay(replayFile.substr(0, at));
    CutAfter(replay, std::stoi(replayFile.substr(at + 1)));
  }
  TPngAtEnd picture(outDir / (name + ".png"));
  const TReplayOutcome outcome = PlayReplay(replay, {1, kOuterSize, &picture});
  CheckExpectations(replay, outcome, name);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kelvaro-screenshots OUTDIR NAME=REPLAY[@FRAMES]...\n");
    return 2;
  }
  try {
    fs::create_directories(argv[1]);
    for (int i = 2; i < argc; ++i) MakeScreenshot(argv[1], argv[i]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kelvaro-screenshots: %s\n", error.what());
    return 1;
  }
  return 0;
}
