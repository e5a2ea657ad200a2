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

// Puts StageFileNames into the record's StageFiles; the form's start-up calls it.
void FillStageFiles(TGameRecord& game);

// The values a reset gives the bodies. The ball always starts in the
// corner (0, 0); the goal and the first five planets start there too until
// the stage file moves them.
constexpr std::int32_t BallStartRadius = 5;
constexpr std::int32_t GoalStartX = 50, GoalStartY = 50;
constexpr std::int32_t GoalStartRadius = 10;
constexpr std::int32_t PlanetStartRadius = 20;
constexpr std::int32_t StartPlanetHigh = 4;  // planets 0 to 4 are reset and live

// Puts the ball, the goal and planets 0 to 4 to their start values, then loads
// StageFiles[StageIndex]. Called at start-up, on a retry and on the next stage.
// Lets an EInOutError of the load through.
void ResetStage(TGameRecord& game);

// The first half of ResetStage: the bodies' start values, nothing read.
void ResetBodies(TGameValues& game);

// Reads a stage file into the record. A missing file, the empty name or a
// folder does nothing; a file that cannot be opened or holds fewer than 592
// bytes raises EInOutError and changes nothing.
void LoadStage(TGameRecord& game, const std::string& fileName);

// The second half of LoadStage: the record's planets, goal and PlanetHigh
// into the game, PlanetHigh held to the last slot. Tools apply records they
// hold in memory with it.
void ApplyStageRecord(TGameValues& game, const TStageRecord& record);

// Reads the 592 bytes of a stage file, raising EInOutError as LoadStage does.
// Returns false when no such file exists. Used by LoadStage and the stage tool.
bool ReadStageFile(const std::string& fileName, TStageBytes& bytes);
