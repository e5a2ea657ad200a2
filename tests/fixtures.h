// Shared test fixtures: a scratch folder to run the game in, files written
// into it, and the real game form on the headless backend.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/kelvaro.h"
#include "platform/headless.h"
#include "stage/stage_file.h"

namespace fixtures {

namespace fs = std::filesystem;

// A fresh folder that becomes the current directory for the test's life,
// since the game finds its files by relative name.
class ScratchDir {
 public:
  ScratchDir() : path_(FreshFolder()) {
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    previous_ = fs::current_path();
    fs::current_path(path_);
  }
  ~ScratchDir() {
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  // A new folder under the system's temporary folder, under a random name
  // that no other test (or test program) holds.
  static fs::path FreshFolder() {
    std::random_device entropy;
    std::uniform_int_distribution<unsigned long long> digits;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const fs::path path = fs::temp_directory_path() / ("kelvaro-test-" + std::to_string(digits(entropy)));
      if (fs::create_directory(path)) return path;
    }
    throw std::runtime_error("no fresh scratch folder under " + fs::temp_directory_path().string());
  }

  fs::path path_, previous_;
};

inline void WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Takes every write permission away; on Windows that sets the read-only
// attribute.
inline void MakeReadOnly(const std::string& name) {
  fs::permissions(name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

inline void WriteStage(const std::string& name, const TStageRecord& record) {
  const TStageBytes bytes = EncodeStageRecord(record);
  WriteBytes(name, {bytes.begin(), bytes.end()});
}

inline TBody Planet(int x, int y, int radius, std::uint8_t attract) {
  TBody body;
  body.X = x, body.Y = y, body.Radius = radius, body.Attract = attract;
  return body;
}

inline TBody Circle(int x, int y, int radius) { return Planet(x, y, radius, 0); }

// A 24-bit bottom-up Windows bitmap whose pixel (x, y) is colour(x, y).
template <class ColourOf>
std::vector<std::uint8_t> Bmp24(int width, int height, ColourOf colour) {
  const int stride = (width * 3 + 3) / 4 * 4;
  const std::uint32_t dataSize = static_cast<std::uint32_t>(stride * height);
  std::vector<std::uint8_t> file(54 + dataSize, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  file[0] = 'B', file[1] = 'M';
  put32(2, 54 + dataSize), put32(10, 54), put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width)), put32(22, static_cast<std::uint32_t>(height));
  file[26] = 1, file[28] = 24;
  put32(34, dataSize);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = file.data() + 54 + static_cast<std::size_t>(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      const TColor c = colour(x, y);  // 0x00BBGGRR; the file stores blue, green, red
      row[3 * x] = static_cast<std::uint8_t>(c >> 16);
      row[3 * x + 1] = static_cast<std::uint8_t>(c >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(c);
    }
  }
  return file;
}

// The game form on the headless backend, in a scratch folder. A test writes
// the data files it wants, then calls Start().
class GameTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  THeadlessBackend backend;
  std::unique_ptr<TApplication> application;

  void WriteBackground(TColor colour = 0x203040) {
    WriteBytes("Bk.bmp", Bmp24(449, 449, [colour](int, int) { return colour; }));
  }

  TKelvaro& Start() {
    application = std::make_unique<TApplication>(backend);
    application->Initialize();
    application->CreateForm(Kelvaro);
    application->ShowMainForm();  // as Run does before its first turn
    return *Kelvaro;
  }
  TKelvaro& Game() { return *Kelvaro; }

  // One turn with nothing queued: one frame.
  void Frames(int count = 1) {
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(backend.events.empty());
      application->ProcessTurn();
    }
  }
  // A press at a playfield position, handled as the next turn.
  void Press(int x, int y, TMouseButton button = TMouseButton::mbLeft) {
    backend.PushPress(x + 25, y + 25, button);
    backend.PushRelease(x + 25, y + 25, button);
    application->ProcessTurn();
    application->ProcessTurn();
  }
  // The playfield as shown: the client area's pixel at playfield (x, y).
  TColor Shown(int x, int y) { return Game().ClientArea().Pixel(x + 25, y + 25); }
  // How many shown playfield pixels of the box x1 <= x < x2, y1 <= y < y2
  // have the colour.
  int CountShown(TColor colour, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y < y2; ++y) {
      for (int x = x1; x < x2; ++x) n += Shown(x, y) == colour;
    }
    return n;
  }
};

}  // namespace fixtures
