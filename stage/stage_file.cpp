#include "stage/stage_file.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/files.h"

void FillStageFiles(TGameRecord& game) {
  for (int i = 0; i < StageSlots - 1; ++i) game.StageFiles[i] = StageFileNames[i];
}

namespace {

std::int32_t ReadInt32(const std::uint8_t* p) {
  const std::uint32_t value =
      std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
  return static_cast<std::int32_t>(value);
}

void WriteInt32(std::uint8_t* p, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

TBody DecodeBody(const std::uint8_t* p) {
  return TBody{
      ReadInt32(p), ReadInt32(p + 4), ReadInt32(p + 8), ReadInt32(p + 12), ReadInt32(p + 16), ReadInt32(p + 20), p[24]};
}

void EncodeBody(std::uint8_t* p, const TBody& body) {
  const std::int32_t fields[] = {body.X, body.Y, body.DX, body.DY, body.Radius, body.Spare};
  for (int i = 0; i < 6; ++i) WriteInt32(p + 4 * i, fields[i]);
  p[24] = body.Attract;
}

constexpr std::size_t PlanetOffset(int i) { return 4 + StageBodySize * static_cast<std::size_t>(i); }
constexpr std::size_t GoalOffset = 564;

}  // namespace

TStageRecord DecodeStageRecord(const TStageBytes& bytes) {
  TStageRecord record;
  record.PlanetHigh = ReadInt32(bytes.data());
  for (int i = 0; i < PlanetSlots; ++i) record.Planets[i] = DecodeBody(bytes.data() + PlanetOffset(i));
  record.Goal = DecodeBody(bytes.data() + GoalOffset);
  return record;
}

TStageBytes EncodeStageRecord(const TStageRecord& record) {
  TStageBytes bytes{};
  WriteInt32(bytes.data(), record.PlanetHigh);
  for (int i = 0; i < PlanetSlots; ++i) EncodeBody(bytes.data() + PlanetOffset(i), record.Planets[i]);
  EncodeBody(bytes.data() + GoalOffset, record.Goal);
  return bytes;
}

// The game only reads stage files, so they are opened for reading alone: a
// read-only install works. A pipe reads as a short file, and a folder that
// took the name's place after the existence test counts as missing.
bool ReadStageFile(const std::string& fileName, TStageBytes& bytes) {
  if (!FileExists(fileName)) return false;
  TFileReader file(fileName);
  if (file.Kind() == TFileKind::Folder) return false;
  int readCode = 0;
  try {
    if (file.Read(bytes.data(), bytes.size()) < bytes.size()) readCode = 100;  // the file ends before the record
  } catch (const EInOutError& error) {
    readCode = error.ErrorCode;
  }
  if (readCode != 0) {
    // The file is closed also after a failed read; the read's error is the
    // one reported.
    try {
      file.Close();
    } catch (const EInOutError&) {
    }
    throw EInOutError(readCode);
  }
  file.Close();
  return true;
}

void ApplyStageRecord(TGameValues& game, const TStageRecord& record) {
  // The record's PlanetHigh says how many planets the stage has; more than
  // the 20 slots is held to the last slot.
  const std::int32_t high = std::min(record.PlanetHigh, PlanetSlots - 1);
  for (int i = 0; i <= high; ++i) game.Planets[i] = record.Planets[i];
  game.Goal = record.Goal;
  game.PlanetHigh = high;
}

void LoadStage(TGameRecord& game, const std::string& fileName) {
  TStageBytes bytes;
  if (!ReadStageFile(fileName, bytes)) return;
  ApplyStageRecord(game, DecodeStageRecord(bytes));
}

void ResetBodies(TGameValues& game) {
  TBody& ball = game.Ball;
  ball.X = 0, ball.Y = 0, ball.DX = 0, ball.DY = 0, ball.Radius = BallStartRadius;
  TBody& goal = game.Goal;
  goal.X = GoalStartX, goal.Y = GoalStartY, goal.DX = 0, goal.DY = 0, goal.Radius = GoalStartRadius;
  game.PlanetHigh = StartPlanetHigh;
  for (int i = 0; i <= StartPlanetHigh; ++i) {
    TBody& planet = game.Planets[i];
    planet.X = 0, planet.Y = 0, planet.DX = 0, planet.DY = 0, planet.Radius = PlanetStartRadius, planet.Attract = 1;
  }
}

void ResetStage(TGameRecord& game) {
  ResetBodies(game);
  if (game.StageIndex < 0 || game.StageIndex >= StageSlots) return;
  LoadStage(game, game.StageFiles[game.StageIndex]);
}
