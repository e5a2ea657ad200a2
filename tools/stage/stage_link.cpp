/*
 * Turns stage records into the text after '#' and back. Writing joins the count and the records,
 * shortens the zero runs, appends a CRC and spells the result in base64url behind the prefix.
 * Reading undoes those steps in reverse, and each one refuses bad input with TStageLinkError
 * before the next relies on it. Both directions take the CRC over the unshortened bytes, so a
 * change to their order or to the run coding must be made on both sides.
 */
#include "tools/stage/stage_link.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

// A character's index here is its six-bit value, for writing and reading alike, so reordering the
// string would break existing links.
constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// A run's length must fit one byte, so longer runs are split: 592 zeros become runs of 255, 255
// and 82.
constexpr int LongestRun = 255;

std::string Prefix() { return std::string(StageLinkMark) + std::to_string(StageLinkVersion) + "."; }

// Works bit by bit without a table: 0u - (crc & 1u) is all ones when the low bit is set and zero
// otherwise, so the polynomial is mixed in only for a set bit.
std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The count and the whole records, which the check covers.
std::vector<std::uint8_t> CheckedBytes(const std::vector<TStageBytes>& stages) {
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(stages.size())};
  for (const TStageBytes& stage : stages) bytes.insert(bytes.end(), stage.begin(), stage.end());
  return bytes;
}

std::string Base64Url(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (left > 1) group |= std::uint32_t{bytes[i + 1]} << 8;
    if (left > 2) group |= bytes[i + 2];
    // A last group of one or two bytes gives two or three characters and no padding: the single
    // byte 1 becomes "AQ".
    const std::size_t characters = left >= 3 ? 4 : left + 1;
    for (std::size_t k = 0; k < characters; ++k) text += Alphabet[(group >> (18 - 6 * k)) & 63];
  }
  return text;
}

[[noreturn]] void Damaged(const std::string& why) { throw TStageLinkError(false, "the link is damaged: " + why); }

std::string Shown(char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code >= 0x21 && code < 0x7F) return std::string("'") + c + "'";
  char name[16];
  std::snprintf(name, sizeof name, "byte 0x%02X", code);
  return name;
}

std::vector<std::uint8_t> FromBase64Url(std::string_view text) {
  for (const char c : text) {
    if (Alphabet.find(c) == std::string_view::npos)
      Damaged("it holds " + Shown(c) + " where only letters, digits, '-' and '_' belong");
  }
  // One character left over carries six bits, too few for a byte, and Base64Url never ends that
  // way.
  if (text.size() % 4 == 1) Damaged("it ends in the middle of a byte (a character was lost)");
  std::vector<std::uint8_t> bytes;
  std::uint32_t group = 0;
  int bits = 0;
  for (const char c : text) {
    group = group << 6 | static_cast<std::uint32_t>(Alphabet.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>(group >> bits));
      // Keeps just the bits not yet written out, so group cannot overflow and ends as the leftover
      // bits tested below.
      group &= (1u << bits) - 1;
    }
  }
  // The bits after the last whole byte are zero in every link written.
  if (group != 0) Damaged("its last character does not end a link (a character was changed or lost)");
  return bytes;
}

}  // namespace

std::string StageLink(const std::vector<TStageBytes>& stages) {
  if (stages.empty() || stages.size() > static_cast<std::size_t>(MaxLinkStages)) {
    throw std::invalid_argument("a link holds 1 to " + std::to_string(MaxLinkStages) + " stages");
  }
  const std::vector<std::uint8_t> checked = CheckedBytes(stages);
  // The count is copied as it is, outside the zero-run coding, so Unpack can read it first.
  std::vector<std::uint8_t> payload{checked[0]};
  for (std::size_t i = 1; i < checked.size();) {
    if (checked[i] != 0) {
      payload.push_back(checked[i++]);
      continue;
    }
    // A run may cross from one record into the next; Unpack cuts the records apart by size alone.
    int run = 0;
    while (i < checked.size() && checked[i] == 0 && run < LongestRun) ++run, ++i;
    payload.push_back(0);
    payload.push_back(static_cast<std::uint8_t>(run));
  }
  const std::uint32_t check = Crc32(checked);
  for (int k = 0; k < 4; ++k) payload.push_back(static_cast<std::uint8_t>(check >> (8 * k)));
  return Prefix() + Base64Url(payload);
}

namespace {

// The mark and the version before the '.', or why the fragment is not one.
std::string_view AfterPrefix(std::string_view fragment) {
  if (fragment.substr(0, StageLinkMark.size()) != StageLinkMark)
    throw TStageLinkError(true, "the part after '#' is not a stage link");
  const std::size_t dot = fragment.find('.');
  // The mark holds no '.', so a dot found here lies past it and the subtraction cannot wrap.
  const std::string_view version = fragment.substr(
      StageLinkMark.size(), dot == std::string_view::npos ? std::string_view::npos : dot - StageLinkMark.size());
  if (dot == std::string_view::npos || version.empty() ||
      version.find_first_not_of("0123456789") != std::string_view::npos) {
    throw TStageLinkError(true, "the part after '#' is not a stage link");
  }
  // Compared as text, so a very long number cannot overflow, and "01" counts as another version.
  if (version != std::to_string(StageLinkVersion)) {
    throw TStageLinkError(false, "the link was made by another version of the page (" +
                                     std::string(fragment.substr(0, dot)) + "); this page reads " +
                                     std::string(StageLinkMark) + std::to_string(StageLinkVersion) + " links");
  }
  return fragment.substr(dot + 1);
}

// The records of the payload's zero runs, checked against their count.
std::vector<TStageBytes> Unpack(const std::vector<std::uint8_t>& payload) {
  // Also keeps the subtraction for end below from wrapping.
  if (payload.size() < 1 + StageLinkCheckBytes) Damaged("it was cut short");
  const int count = payload[0];
  if (count < 1 || count > MaxLinkStages) {
    Damaged("it says it holds " + std::to_string(count) + " stages, where a link holds 1 to " +
            std::to_string(MaxLinkStages));
  }
  const std::size_t expected = StageRecordSize * static_cast<std::size_t>(count);
  std::vector<std::uint8_t> checked{payload[0]};
  const std::size_t end = payload.size() - StageLinkCheckBytes;
  // Goes on while the size is exactly right, so that surplus entries show up as too many bytes,
  // but stops once past it: a false payload overshoots by at most one run.
  for (std::size_t i = 1; i < end && checked.size() <= expected + 1; ++i) {
    if (payload[i] != 0) {
      checked.push_back(payload[i]);
    } else if (i + 1 == end || payload[i + 1] == 0) {
      Damaged("a run of zero bytes has no length");
    } else {
      checked.insert(checked.end(), std::size_t{payload[++i]}, std::uint8_t{0});
    }
  }
  if (checked.size() != expected + 1)
    Damaged(checked.size() < expected + 1 ? "it was cut short" : "its stages hold more bytes than it says");
  std::uint32_t check = 0;
  for (std::size_t k = 0; k < StageLinkCheckBytes; ++k) check |= std::uint32_t{payload[end + k]} << (8 * k);
  if (check != Crc32(checked)) Damaged("its check does not match (a character was changed, added or lost)");
  std::vector<TStageBytes> stages(static_cast<std::size_t>(count));
  for (std::size_t s = 0; s < stages.size(); ++s) {
    std::copy_n(checked.begin() + 1 + static_cast<std::ptrdiff_t>(s * StageRecordSize), StageRecordSize,
                stages[s].begin());
  }
  return stages;
}

}  // namespace

std::vector<TStageBytes> ReadStageLink(std::string_view fragment) {
  // The prefix is judged before the length, so an overlong fragment of another kind is reported as
  // foreign, not as damaged. The length is still tested before any decoding.
  const std::string_view text = AfterPrefix(fragment);
  if (fragment.size() > LongestStageLink)
    Damaged("it is longer than any link of " + std::to_string(MaxLinkStages) + " stages");
  return Unpack(FromBase64Url(text));
}
