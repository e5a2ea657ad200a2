// Fuzz target: the whole game on the headless backend. The first 592 bytes
// of an input are a stage record (shorter inputs make a short file), written
// as every one of the eleven stage files; the rest is a list of actions
// played through the game form. After every frame and every press the game
// record must hold its invariants (harness/game_driver.h); a broken one aborts.
//
// Actions, one opcode byte each, then its operands (missing bytes read 0):
//   0x00-0x3F  run (op + 1) frames
//   0x40-0x7F  run ((op & 0x3F) + 1) * 8 frames
//   0x80-0xFF  an event; button = op & 3 (3 is the left one again) and
//              kind = (op >> 2) & 7:
//     0, 1  click (press and release) at x, y: two 16-bit words, each
//           taken modulo 512, less 31: the window, its band and a margin
//     2     press only at x, y as above
//     3     release only at x, y as above
//     4, 5  click near planet slot s: bytes s, dx, dy (signed), the
//           point (planet centre + dx, dy)
//     6     click at raw signed 16-bit x, y: anywhere on a large screen
//     7     a repaint request from the window system
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sanitizer/lsan_interface.h>

#include "harness/game_driver.h"
#include "harness/scratch_folder.h"
#include "harness/writers.h"
#include "platform/text.h"
#include "stage/stage_file.h"

namespace {

using harness::TGameDriver;

// An input plays at most this many frames, well over the 360 or so it takes
// to clear all eleven stages, so that no input runs for long: a frame with
// the crash screen or large planets takes a millisecond or more here.
constexpr long MostFrames = 600;

class TActionReader {
 public:
  TActionReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int Word() {
    const int low = Byte();
    return low | Byte() << 8;
  }
  int NearCoordinate() { return Word() % 512 - 31; }
  int SignedWord() { return static_cast<std::int16_t>(static_cast<std::uint16_t>(Word())); }

 private:
  const std::uint8_t* data_;
  std::size_t size_, at_ = 0;
};

TMouseButton ButtonOf(std::uint8_t op) {
  switch (op & 3) {
    case 1: return TMouseButton::mbRight;
    case 2: return TMouseButton::mbMiddle;
    default: return TMouseButton::mbLeft;
  }
}

void PlayEvent(std::uint8_t op, TActionReader& in, TGameDriver& driver) {
  const TMouseButton button = ButtonOf(op);
  switch ((op >> 2) & 7) {
    case 0:
    case 1: {
      const int x = in.NearCoordinate(), y = in.NearCoordinate();
      driver.Click(x, y, button);
      break;
    }
    case 2: {
      const int x = in.NearCoordinate(), y = in.NearCoordinate();
      driver.Down(x, y, button);
      break;
    }
    case 3: {
      const int x = in.NearCoordinate(), y = in.NearCoordinate();
      driver.Up(x, y, button);
      break;
    }
    case 4:
    case 5: {
      const int slot = in.Byte();
      const int dx = static_cast<std::int8_t>(in.Byte()), dy = static_cast<std::int8_t>(in.Byte());
      const auto [x, y] = driver.PlanetPoint(slot, dx, dy);
      driver.Click(x, y, button);
      break;
    }
    case 6: {
      const int x = in.SignedWord(), y = in.SignedWord();
      driver.Click(x, y, button);
      break;
    }
    default: driver.Expose(); break;
  }
}

void PlayActions(TActionReader& in, TGameDriver& driver) {
  while (in.More() && !driver.Broken() && driver.FramesRun() < MostFrames) {
    const std::uint8_t op = in.Byte();
    if (op < 0x40) {
      driver.Frames(op + 1);
    } else if (op < 0x80) {
      driver.Frames(((op & 0x3F) + 1) * 8);
    } else {
      PlayEvent(op, in, driver);
    }
  }
}

[[noreturn]] void Broken(const std::string& what) {
  std::fprintf(stderr, "game fuzz: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  harness::ProcessScratchFolder("kelvaro-game-fuzz");
  // fontconfig loses a few hundred bytes while it reads its configuration (a
  // bare FcInit() does the same); the game's face is looked up here once,
  // with leak checking off, so that loss is not blamed on an input.
  __lsan_disable();
  FontFamilyName();
  __lsan_enable();
  // A tiny valid background: a 1 x 1 picture of 24 bits.
  const std::vector<std::uint8_t> bitmap = {'B', 'M', 58, 0, 0, 0, 0, 0, 0,  0, 54, 0, 0, 0, 40,   0,    0,    0, 1, 0,
                                            0,   0,   1,  0, 0, 0, 1, 0, 24, 0, 0,  0, 0, 0, 4,    0,    0,    0, 0, 0,
                                            0,   0,   0,  0, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 0x40, 0x30, 0x20, 0};
  const harness::TInsideFolder inside(harness::ProcessScratchFolder().Path());
  harness::WriteBytes("Bk.bmp", bitmap.data(), bitmap.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const harness::TInsideFolder inside(harness::ProcessScratchFolder().Path());
  const std::size_t stageBytes = std::min(size, StageRecordSize);
  for (int i = 0; i < StageSlots - 1; ++i) harness::WriteBytes(StageFileNames[i], data, stageBytes);
  TGameDriver driver(Broken, 1);
  TActionReader actions(data + stageBytes, size - stageBytes);
  PlayActions(actions, driver);
  return 0;
}
