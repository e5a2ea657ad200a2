/*
 * Builds game records that are ready for a stage's first play frame, from a path or from bytes in
 * memory, and reads a file's bytes with its own message for a folder and for a missing file.
 */
#include "tools/stage/stage_game.h"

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
  // Assigning through the TGameValues base copies that part alone.
  static_cast<TGameValues&>(copy) = game;
  return copy;
}

// As start-up's reset, with the record applied where the file would be read.
TGameRecord GameAtStageStart(const TStageBytes& bytes) {
  TGameRecord game;
  ResetBodies(game);
  ApplyStageRecord(game, DecodeStageRecord(bytes));
  game.State = gsPlay;
  return game;
}

TStageBytes ReadStageBytes(const std::string& fileName) {
  TStageBytes bytes{};
  // With an error code is_directory does not throw; a path it cannot query goes on to
  // ReadStageFile.
  std::error_code ignored;
  if (fs::is_directory(fileName, ignored)) throw std::runtime_error(fileName + ": is a folder, not a stage file");
  if (!ReadStageFile(fileName, bytes)) throw std::runtime_error(fileName + ": no such stage file");
  return bytes;
}
