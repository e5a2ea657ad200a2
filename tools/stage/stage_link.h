// Stages carried in a link to the page: the part after '#', which a browser
// never sends anywhere, holds the stage files themselves, so opening the link
// plays them and nothing is uploaded.
//
//   kelvaro1.<base64url, no padding>
//
// The bytes: the number of stages (1 to 11, the game's stage files), then the
// records one after another, each 592 bytes with every run of zero bytes
// written as a zero and the run's length (1 to 255), then the CRC-32 of the
// number and the whole records, little-endian. A record goes through the
// link byte for byte, whatever it holds.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "stage/stage_file.h"

// What the link's part after '#' begins with.
inline constexpr std::string_view StageLinkMark = "kelvaro";
inline constexpr int StageLinkVersion = 1;
// The game has eleven stage files, so a link holds at most eleven stages.
constexpr int MaxLinkStages = StageSlots - 1;
// The link's check, a CRC-32, in bytes after the records.
constexpr std::size_t StageLinkCheckBytes = 4;
// No part after '#' longer than this is one of ours: every record's bytes
// taking twice their room, the count and the check, in base64, after the
// mark, its version and the dot. A longer one is refused unread.
constexpr std::size_t LongestStageLink =
    StageLinkMark.size() + 2 + ((1 + MaxLinkStages * 2 * StageRecordSize + StageLinkCheckBytes) + 2) / 3 * 4;

// The part after '#' for these stages; raises std::invalid_argument for none
// or more than MaxLinkStages.
std::string StageLink(const std::vector<TStageBytes>& stages);

// Why a link's stages cannot be played, in words for the player. Foreign is
// set when the part after '#' is no stage link at all, rather than a damaged one.
class TStageLinkError : public std::runtime_error {
 public:
  TStageLinkError(bool foreign, const std::string& what) : std::runtime_error(what), Foreign(foreign) {}
  bool Foreign;
};

// The stages of the part after '#' (without the '#'), or TStageLinkError.
std::vector<TStageBytes> ReadStageLink(std::string_view fragment);
