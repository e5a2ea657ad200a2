/*
 * Walks a collection's header to each face's table directory, and from there to that face's name
 * table, which is compared with the one wanted. Every number taken from the bytes goes through the
 * bounded reads, so a truncated or false offset ends in nullopt. The spans returned on the way are
 * views into the caller's bytes, not copies.
 */
#include "platform/font_collection.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

namespace {

constexpr std::uint32_t Tag(char a, char b, char c, char d) {
  return std::uint32_t(std::uint8_t(a)) << 24 | std::uint32_t(std::uint8_t(b)) << 16 |
         std::uint32_t(std::uint8_t(c)) << 8 | std::uint32_t(std::uint8_t(d));
}

// Big-endian reads that fail instead of reading past the end.
std::optional<std::uint32_t> Read32(std::span<const std::uint8_t> file, std::uint64_t at) {
  // The 64-bit `at` keeps this sum from wrapping, even for an offset near 0xFFFFFFFF.
  if (at + 4 > file.size()) return std::nullopt;
  return std::uint32_t(file[at]) << 24 | std::uint32_t(file[at + 1]) << 16 |
         std::uint32_t(file[at + 2]) << 8 | std::uint32_t(file[at + 3]);
}

std::optional<std::uint16_t> Read16(std::span<const std::uint8_t> file, std::uint64_t at) {
  if (at + 2 > file.size()) return std::nullopt;
  return static_cast<std::uint16_t>(file[at] << 8 | file[at + 1]);
}

// The "name" table of the face whose table directory starts at `directory`.
std::optional<std::span<const std::uint8_t>> NameTableAt(std::span<const std::uint8_t> file,
                                                          std::uint64_t directory) {
  const std::optional<std::uint16_t> tables = Read16(file, directory + 4);
  if (!tables) return std::nullopt;
  for (std::uint64_t i = 0; i < *tables; ++i) {
    // Records are 16 bytes after a 12-byte header: with the directory at 100, record 2 starts at
    // 144, its offset field at 152 and its length at 156.
    const std::uint64_t record = directory + 12 + 16 * i;
    const auto tag = Read32(file, record), offset = Read32(file, record + 8),
               length = Read32(file, record + 12);
    if (!tag || !offset || !length) return std::nullopt;
    if (*tag != Tag('n', 'a', 'm', 'e')) continue;
    if (std::uint64_t{*offset} + *length > file.size()) return std::nullopt;
    return file.subspan(*offset, *length);
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> CollectionFaceIndex(std::span<const std::uint8_t> collection,
                                       std::span<const std::uint8_t> nameTable) {
  // An empty optional never equals the tag, so input under four bytes is refused here too.
  if (Read32(collection, 0) != Tag('t', 't', 'c', 'f')) return std::nullopt;
  const std::optional<std::uint32_t> faces = Read32(collection, 8);
  if (!faces) return std::nullopt;
  for (std::uint32_t face = 0; face < *faces && face < 0x10000; ++face) {
    const std::optional<std::uint32_t> directory = Read32(collection, 12 + 4 * std::uint64_t{face});
    if (!directory) return std::nullopt;
    const auto name = NameTableAt(collection, *directory);
    // A face without a usable name table is passed over; the first match wins.
    if (name && std::ranges::equal(*name, nameTable)) return static_cast<int>(face);
  }
  return std::nullopt;
}
