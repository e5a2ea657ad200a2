// The real game form on the headless backend, started in a scratch folder
// that holds a background picture and a first stage made here. The frame
// benchmarks and the start-up probe share it. Sleeping is instant on the
// headless backend, so a turn of the loop costs only the frame's own work.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/kelvaro.h"
#include "platform/headless.h"
#include "stage/stage_file.h"

namespace bench {

namespace fs = std::filesystem;

// A fresh folder that is the current directory while it lives, since the
// game finds Bk.bmp and the stage files by relative name.
class TScratchDir {
 public:
  TScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "kelvaro-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(path_);
  }
  ~TScratchDir() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
  }
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;

 private:
  fs::path path_, previous_;
};

// A 449 x 449 24-bit Windows bitmap of one colour: Image1's exact size.
inline void WriteBackground(const std::string& name, TColor colour) {
  const int side = 449, stride = (side * 3 + 3) / 4 * 4;
  const auto dataSize = static_cast<std::uint32_t>(stride * side);
  std::vector<std::uint8_t> file(54 + dataSize, 0);
  auto put32 = [&file](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  file[0] = 'B', file[1] = 'M';
  put32(2, 54 + dataSize), put32(10, 54), put32(14, 40);
  put32(18, side), put32(22, side);
  file[26] = 1, file[28] = 24;
  put32(34, dataSize);
  for (int y = 0; y < side; ++y) {
    std::uint8_t* row = file.data() + 54 + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < side; ++x) {
      row[3 * x] = static_cast<std::uint8_t>(colour >> 16);  // blue, green, red
      row[3 * x + 1] = static_cast<std::uint8_t>(colour >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(colour);
    }
  }
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
}

inline void WriteStage(const std::string& name, const TStageRecord& record) {
  const TStageBytes bytes = EncodeStageRecord(record);
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A first stage of `planets` attracting planets (1 to 20) spread over the
// lower right of the field, radius 12, clear of the ball's start in the
// corner, with the goal in the far corner. Every planet pulls the ball the
// same way, so one pull step from the start moves it inwards and never
// crashes it: a play frame started from the stage's start stays a play frame.
inline TStageRecord SpreadStage(int planets) {
  TStageRecord record;
  record.PlanetHigh = planets - 1;
  for (int i = 0; i < planets; ++i) {
    TBody& planet = record.Planets[i];
    planet.X = 100 + 60 * (i % 5);
    planet.Y = 100 + 60 * (i / 5);
    planet.Radius = 12;
    planet.Attract = 1;
  }
  record.Goal.X = 385, record.Goal.Y = 385, record.Goal.Radius = 10;
  return record;
}

// The game started as the program starts it: CreateForm (FormCreate loads
// Bk.bmp and the first stage) and the window shown, on the headless backend.
class TBenchGame {
 public:
  explicit TBenchGame(const TStageRecord& firstStage) {
    WriteBackground("Bk.bmp", 0x503010);
    WriteStage(StageFileNames[0], firstStage);
    application_ = std::make_unique<TApplication>(backend_);
    application_->Initialize();
    application_->CreateForm(Kelvaro);
    Kelvaro->Random.SetSeed(1);
    application_->ShowMainForm();
    if (!backend_.errorBoxes.empty()) throw std::runtime_error(backend_.errorBoxes[0].text);
  }

  TKelvaro& Game() { return *Kelvaro; }
  THeadlessBackend& Backend() { return backend_; }
  // One turn of the loop with no event waiting: exactly one frame, IdleTick
  // and the present of what it changed.
  void Frame() { application_->ProcessTurn(); }

 private:
  THeadlessBackend backend_;
  std::unique_ptr<TApplication> application_;
};

}  // namespace bench
