/*
 * Finds the face of a TrueType collection that carries a given name table. The search goes from
 * the collection header to each face's table directory, then to its name record, and compares the
 * bytes that record points to, ending at the first match. File reads go through one bounds-checked
 * reader, so an offset past the end gives an empty result. The in-memory overload wraps its span
 * as a reader and takes the same path.
 */
#include "platform/font_collection.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace {

// The inner cast to 8 bits keeps a negative char from spreading its sign over the other bytes.
constexpr std::uint32_t Tag(char a, char b, char c, char d) {
  return std::uint32_t(std::uint8_t(a)) << 24 | std::uint32_t(std::uint8_t(b)) << 16 |
         std::uint32_t(std::uint8_t(c)) << 8 | std::uint32_t(std::uint8_t(d));
}

// Big-endian reads that fail instead of reading past the end. Offsets are
// 64-bit so that offset + length cannot wrap.
class TCollection {
 public:
  TCollection(const TCollectionReader& read, std::uint64_t size) : read_(read), size_(size) {}

  std::uint64_t Size() const { return size_; }

  bool Bytes(std::uint64_t offset, std::span<std::uint8_t> into) const {
    // The offset is tested first so that the subtraction cannot wrap: with size 12 and offset 10,
    // two bytes pass and three fail.
    return offset <= size_ && into.size() <= size_ - offset && read_(offset, into);
  }

  std::optional<std::uint32_t> Read32(std::uint64_t offset) const {
    std::uint8_t b[4];
    if (!Bytes(offset, b)) return std::nullopt;
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | std::uint32_t(b[3]);
  }

  std::optional<std::uint16_t> Read16(std::uint64_t offset) const {
    std::uint8_t b[2];
    if (!Bytes(offset, b)) return std::nullopt;
    return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
  }

 private:
  const TCollectionReader& read_;
  std::uint64_t size_;
};

// Where the "name" table of the face whose table directory starts at
// `directory` lies, and how long it is.
struct TTablePlace {
  std::uint64_t offset, length;
};

std::optional<TTablePlace> NameTableAt(const TCollection& file, std::uint64_t directory) {
  const std::optional<std::uint16_t> tables = file.Read16(directory + 4);
  if (!tables) return std::nullopt;
  for (std::uint64_t i = 0; i < *tables; ++i) {
    // Records of 16 bytes follow a 12-byte header, so record 2 starts 44 bytes after `directory`.
    const std::uint64_t record = directory + 12 + 16 * i;
    const auto tag = file.Read32(record), offset = file.Read32(record + 8), length = file.Read32(record + 12);
    if (!tag || !offset || !length) return std::nullopt;
    if (*tag != Tag('n', 'a', 'm', 'e')) continue;
    if (std::uint64_t{*offset} + *length > file.Size()) return std::nullopt;
    return TTablePlace{*offset, *length};
  }
  return std::nullopt;
}

// Only a table of the same length is read and compared.
bool NameTableIs(const TCollection& file, const TTablePlace& place, std::span<const std::uint8_t> nameTable) {
  if (place.length != nameTable.size()) return false;
  std::vector<std::uint8_t> bytes(nameTable.size());
  return file.Bytes(place.offset, bytes) && std::equal(bytes.begin(), bytes.end(), nameTable.begin());
}

}  // namespace

std::optional<int> CollectionFaceIndex(const TCollectionReader& read, std::uint64_t size,
                                       std::span<const std::uint8_t> nameTable) {
  const TCollection file(read, size);
  // A failed read compares unequal to the tag, so a file under four bytes leaves here too.
  if (file.Read32(0) != Tag('t', 't', 'c', 'f')) return std::nullopt;
  const std::optional<std::uint32_t> faces = file.Read32(8);
  if (!faces) return std::nullopt;
  // The cap bounds the search when a damaged header claims billions of faces, and keeps the index
  // within int.
  for (std::uint32_t face = 0; face < *faces && face < 0x10000; ++face) {
    const std::optional<std::uint32_t> directory = file.Read32(12 + 4 * std::uint64_t{face});
    if (!directory) return std::nullopt;
    const std::optional<TTablePlace> name = NameTableAt(file, *directory);
    // A face without a usable name table is passed over; only an unreadable directory offset ends
    // the search early.
    if (name && NameTableIs(file, *name, nameTable)) return static_cast<int>(face);
  }
  return std::nullopt;
}

std::optional<int> CollectionFaceIndex(std::span<const std::uint8_t> collection,
                                       std::span<const std::uint8_t> nameTable) {
  // The copy needs no check of its own, since Bytes tests the range before it calls the reader.
  const TCollectionReader read = [collection](std::uint64_t offset, std::span<std::uint8_t> into) {
    std::memcpy(into.data(), collection.data() + offset, into.size());
    return true;
  };
  return CollectionFaceIndex(read, collection.size(), nameTable);
}
