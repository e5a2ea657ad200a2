// Picking one face out of a TrueType collection (.ttc), such as the file that
// holds MS Gothic, MS PGothic and MS UI Gothic together. Windows hands over a
// collection whole, and says which face it mapped only through that face's
// own tables; font_face_win32.cpp calls this to find the face's index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The index of the face in `collection` whose "name" table is byte for byte
// `nameTable`; nullopt when `collection` is no well-formed collection or no
// face matches. Offsets and lengths in the file are checked against its size.
std::optional<int> CollectionFaceIndex(std::span<const std::uint8_t> collection,
                                       std::span<const std::uint8_t> nameTable);
