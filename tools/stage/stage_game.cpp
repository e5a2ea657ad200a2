#include "tools/stage/stage_game.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

TGameRecord GameAtStageStart(const std::string& fileName) {
  TGameRecord game;
  game.StageIndex = 0;
  game.StageFiles[0] = fileName;
  ResetStage(game);
  game.State = gsPlay;
  return game;
}

TGameRecord CopyOfBodies(const TGameRecord& game) {
  TGameRecord copy;
  copy.State = game.State;
  copy.Ball = game.Ball;
  copy.Goal = game.Goal;
  copy.Planets = game.Planets;
  copy.PlanetHigh = game.PlanetHigh;
  copy.StageIndex = game.StageIndex;
  copy.Countdown = game.Countdown;
  return copy;
}

namespace {

// A temporary file removed when the load is over, however it ends.
class TTemporaryStage {
 public:
  explicit TTemporaryStage(const TStageBytes& bytes) {
    std::string pattern = (fs::temp_directory_path() / "kelvaro-stage-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("cannot make a temporary stage file in " + fs::temp_directory_path().string());
    name_ = pattern;
    const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    if (!written) {
      unlink(name_.c_str());
      throw std::runtime_error("cannot write the temporary stage file " + name_);
    }
  }
  ~TTemporaryStage() { unlink(name_.c_str()); }
  TTemporaryStage(const TTemporaryStage&) = delete;
  TTemporaryStage& operator=(const TTemporaryStage&) = delete;
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace

TGameRecord GameAtStageStart(const TStageBytes& bytes) {
  const TTemporaryStage file(bytes);
  return GameAtStageStart(file.Name());
}

TStageBytes ReadStageBytes(const std::string& fileName) {
  TStageBytes bytes{};
  std::error_code ignored;
  if (fs::is_directory(fileName, ignored)) throw std::runtime_error(fileName + ": is a folder, not a stage file");
  if (!ReadStageFile(fileName, bytes)) throw std::runtime_error(fileName + ": no such stage file");
  return bytes;
}
