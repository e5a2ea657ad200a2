// Picking one face out of a TrueType collection (.ttc), such as the file that
// holds MS Gothic, MS PGothic and MS UI Gothic together. Windows hands over a
// collection as a reader of its bytes, and says which face it mapped only
// through that face's own tables; font_face_win32.cpp calls this to find the
// face's index, reading only the collection's directories and name tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

// Fills `into` with the collection's bytes from `offset`; false when they
// are not all there.
using TCollectionReader = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> into)>;

// The index of the face in the collection of `size` bytes whose "name" table
// is byte for byte `nameTable`; nullopt when it is no well-formed collection
// or no face matches. Offsets and lengths in the file are checked against
// its size before they are read.
std::optional<int> CollectionFaceIndex(const TCollectionReader& read, std::uint64_t size,
                                       std::span<const std::uint8_t> nameTable);

// The same for a collection held in memory whole.
std::optional<int> CollectionFaceIndex(std::span<const std::uint8_t> collection,
                                       std::span<const std::uint8_t> nameTable);
