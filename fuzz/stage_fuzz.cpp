// Fuzz target: any bytes as the first stage file "St2.txt", loaded through a
// stage reset into a game record whose slots hold marker values. Checked
// against a reader of the file layout written out here: a short file raises
// the read-past-the-end error and leaves exactly the reset values; a full
// one loads its planets and goal, never more than the 20 slots, and touches
// nothing else; the record decodes and encodes back to the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness/scratch_folder.h"
#include "harness/writers.h"
#include "platform/errors.h"
#include "stage/stage_file.h"

namespace {

[[noreturn]] void Broken(const std::string& what) {
  std::fprintf(stderr, "stage fuzz: %s\n", what.c_str());
  std::abort();
}

std::int32_t LittleEndian32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                                   std::uint32_t{p[3]} << 24);
}

// A body as the file lays it out: six 32-bit fields, then the Attract byte.
TBody BodyAt(const std::uint8_t* p) {
  return TBody{LittleEndian32(p),
               LittleEndian32(p + 4),
               LittleEndian32(p + 8),
               LittleEndian32(p + 12),
               LittleEndian32(p + 16),
               LittleEndian32(p + 20),
               p[24]};
}

// Values no reset or load writes, so a slot that should keep its value shows it.
TBody Marker(int slot) { return TBody{-1000 - slot, 7000 + slot, 11, -11, 333, 0x5A5A, 0xA5}; }

void FillWithMarkers(TGameRecord& game) {
  game.Ball = Marker(100);
  game.Goal = Marker(101);
  for (int i = 0; i < PlanetSlots; ++i) game.Planets[i] = Marker(i);
  game.PlanetHigh = 17;
  game.State = gsBomb;
  game.Countdown = 12;
}

bool SameBodies(const TGameRecord& a, const TGameRecord& b) {
  return a.Ball == b.Ball && a.Goal == b.Goal && a.Planets == b.Planets && a.PlanetHigh == b.PlanetHigh;
}

void CheckFailedLoad(const TGameRecord& game, const TGameRecord& resetOnly, int code) {
  if (code != 100) Broken("a short stage file gave I/O error " + std::to_string(code) + ", not 100");
  if (!SameBodies(game, resetOnly)) Broken("a failed load changed the bodies");
}

void CheckLoaded(const TGameRecord& game, const TGameRecord& resetOnly, const std::uint8_t* data) {
  const std::int32_t stored = LittleEndian32(data);
  const std::int32_t high = stored > PlanetSlots - 1 ? PlanetSlots - 1 : stored;
  if (game.PlanetHigh != high)
    Broken("PlanetHigh " + std::to_string(game.PlanetHigh) + " from a file holding " + std::to_string(stored));
  if (game.Goal != BodyAt(data + 564)) Broken("the goal is not the file's");
  if (game.Ball != resetOnly.Ball) Broken("a load changed the ball");
  for (int i = 0; i < PlanetSlots; ++i) {
    const TBody& expected = i <= high ? BodyAt(data + 4 + 28 * i) : resetOnly.Planets[i];
    if (game.Planets[i] != expected) Broken("planet slot " + std::to_string(i) + " holds the wrong body");
  }
}

// Decoding keeps every field; encoding writes them back and zeroes only the
// three fill bytes after each Attract.
void CheckRoundTrip(const std::uint8_t* data) {
  TStageBytes bytes;
  std::copy(data, data + StageRecordSize, bytes.begin());
  const TStageBytes again = EncodeStageRecord(DecodeStageRecord(bytes));
  for (std::size_t at = 0; at < StageRecordSize; ++at) {
    const bool fill = at >= 4 && (at - 4) % StageBodySize > 24;
    if (again[at] != (fill ? 0 : bytes[at])) Broken("decode then encode changed byte " + std::to_string(at));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  harness::ProcessScratchFolder("kelvaro-stage-fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const harness::TInsideFolder inside(harness::ProcessScratchFolder().Path());
  harness::WriteBytes("St2.txt", data, size);
  TGameRecord resetOnly, game;
  FillStageFiles(resetOnly);
  FillStageFiles(game);
  FillWithMarkers(resetOnly);
  FillWithMarkers(game);
  ResetBodies(resetOnly);  // the record a reset leaves when nothing is loaded
  int code = 0;
  try {
    ResetStage(game);
  } catch (const EInOutError& error) {
    code = error.ErrorCode;
  }
  if (game.PlanetHigh > PlanetSlots - 1) Broken("PlanetHigh above the last slot");
  if (game.State != gsBomb || game.Countdown != 12 || game.StageIndex != 0)
    Broken("a reset changed more than the bodies");
  if (size < StageRecordSize) {
    CheckFailedLoad(game, resetOnly, code);
    return 0;
  }
  if (code != 0) Broken("a full stage file gave I/O error " + std::to_string(code));
  CheckLoaded(game, resetOnly, data);
  CheckRoundTrip(data);
  return 0;
}
