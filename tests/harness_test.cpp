// The harness that runs the game without a window: its scratch folders and
// its headless game's frames and presses.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "fixtures.h"
#include "harness/headless_game.h"
#include "harness/scratch_folder.h"
#include "harness/writers.h"

namespace {

namespace fs = std::filesystem;

TEST(ScratchFolder, IsFreshAndGoneAfterwards) {
  fs::path first, second;
  {
    const harness::TScratchFolder a("kelvaro-harness"), b("kelvaro-harness");
    first = a.Path(), second = b.Path();
    EXPECT_NE(first, second);
    EXPECT_TRUE(fs::is_empty(first));
    harness::WriteBytes((first / "file").string(), {1, 2, 3});
    fs::create_directories(first / "deeper" / "still");
  }
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
}

TEST(ScratchFolder, InsideFolderComesBackWhereItStarted) {
  const fs::path start = fs::current_path();
  {
    const harness::TScratchDir dir("kelvaro-harness");
    EXPECT_EQ(fs::current_path(), fs::canonical(dir.Path()));
  }
  EXPECT_EQ(fs::current_path(), start);
  EXPECT_THROW(harness::TInsideFolder("/nonexistent/kelvaro"), std::runtime_error);
  EXPECT_EQ(fs::current_path(), start);
}

#ifndef _WIN32  // TMPDIR names the temporary folder on POSIX systems only
// With nowhere to make it, the folder is refused loudly rather than the run
// going on in whatever directory it was in.
TEST(ScratchFolder, NoTemporaryFolderRaises) {
  const char* previous = getenv("TMPDIR");
  const std::string saved = previous ? previous : "";
  setenv("TMPDIR", "/nonexistent/kelvaro-tmp", 1);
  EXPECT_THROW(harness::TScratchFolder("kelvaro-harness"), std::exception);
  if (previous) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}
#endif

// A press in playfield coordinates reaches the playfield at that point,
// wherever the form puts PaintBox1; a frame asked for while an event waits
// is refused, since the turn would take the event instead.
TEST(HeadlessGame, PressesFollowThePaintBoxAndFramesRunAlone) {
  fixtures::ScratchDir dir;
  harness::WriteBackground("Bk.bmp", 0x203040);
  harness::THeadlessGame run;
  TKelvaro& game = run.Start();
  int gotX = -1, gotY = -1;
  game.PaintBox1.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) { gotX = x, gotY = y; };
  run.Press(10, 20);
  EXPECT_EQ(gotX, 10);
  EXPECT_EQ(gotY, 20);
  game.PaintBox1.Left = 40, game.PaintBox1.Top = 5;
  run.Press(10, 20);
  EXPECT_EQ(gotX, 10);
  EXPECT_EQ(gotY, 20);
  EXPECT_EQ(run.ClientX(10), 50);
  run.Backend().PushPress(1, 1);
  EXPECT_THROW(run.Frames(1), std::logic_error);
}

}  // namespace
