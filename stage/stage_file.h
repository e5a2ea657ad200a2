// Stage files: one 592-byte record each, read at every start of a stage.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "stage/game_record.h"

constexpr std::size_t StageRecordSize = 592;
constexpr std::size_t StageBodySize = 28;

// The content of a stage file, decoded field by field (little-endian).
struct TStageRecord {
  std::int32_t PlanetHigh = 0;
  std::array<TBody, PlanetSlots> Planets{};
  TBody Goal;
  friend bool operator==(const TStageRecord&, const TStageRecord&) = default;
};

using TStageBytes = std::array<std::uint8_t, StageRecordSize>;

TStageRecord DecodeStageRecord(const TStageBytes& bytes);
// Writes the record's fields; fill bytes after each Attract are zero.
TStageBytes EncodeStageRecord(const TStageRecord& record);

// The file of each stage, in playing order; the entry after the last is empty.
extern const std::array<const char*, StageSlots> StageFileNames;
void FillStageFiles(TGameRecord& game);

// Puts the ball, the goal and planets 0 to 4 to their start values, then loads
// StageFiles[StageIndex]. Called at start-up, on a retry and on the next stage.
// Lets an EInOutError of the load through.
void ResetStage(TGameRecord& game);

// Reads a stage file into the record. A missing file, the empty name or a
// folder does nothing; a file that cannot be opened or holds fewer than 592
// bytes raises EInOutError and changes nothing.
void LoadStage(TGameRecord& game, const std::string& fileName);

// Reads the 592 bytes of a stage file, raising EInOutError as LoadStage does.
// Returns false when no such file exists. Used by LoadStage and the stage tool.
bool ReadStageFile(const std::string& fileName, TStageBytes& bytes);
