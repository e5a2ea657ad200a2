// Finding the face that Windows mapped inside a TrueType collection, by the
// bytes of its name table.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/font_collection.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

void Put32(TBytes& file, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// A collection of faces that each have one table, "name", holding the text
// given; offsets are laid out as a real file lays them.
TBytes Collection(const std::vector<std::string>& names) {
  const std::size_t faces = names.size();
  const std::size_t directories = 12 + 4 * faces;
  TBytes file(directories + 28 * faces, 0);
  Put32(file, 0, 0x74746366);  // "ttcf"
  Put32(file, 4, 0x00010000);
  Put32(file, 8, static_cast<std::uint32_t>(faces));
  for (std::size_t i = 0; i < faces; ++i) {
    const std::size_t directory = directories + 28 * i;
    Put32(file, 12 + 4 * i, static_cast<std::uint32_t>(directory));
    file[directory + 5] = 1;                  // one table
    Put32(file, directory + 12, 0x6E616D65);  // "name"
    Put32(file, directory + 20, static_cast<std::uint32_t>(file.size()));
    Put32(file, directory + 24, static_cast<std::uint32_t>(names[i].size()));
    file.insert(file.end(), names[i].begin(), names[i].end());
  }
  return file;
}

TBytes Text(const std::string& text) { return TBytes(text.begin(), text.end()); }

TEST(FontCollection, FindsTheFaceByItsNameTable) {
  const TBytes file = Collection({"MS Gothic", "MS PGothic", "MS UI Gothic"});
  struct Case {
    std::string name;
    std::optional<int> index;
  } cases[] = {
      {"MS Gothic", 0}, {"MS PGothic", 1}, {"MS UI Gothic", 2}, {"MS PGothic ", std::nullopt}, {"", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(CollectionFaceIndex(file, Text(c.name)), c.index) << c.name;
}

// Whatever the file holds, the search stays inside it.
TEST(FontCollection, BrokenFilesFindNothing) {
  const TBytes good = Collection({"A", "B"});
  TBytes notCollection = good;
  notCollection[0] = 'x';
  TBytes faceCountHuge = good;
  Put32(faceCountHuge, 8, 0xFFFFFFFF);
  TBytes directoryOutside = good;
  Put32(directoryOutside, 16, 0x7FFFFFF0);
  TBytes tableOutside = good;
  Put32(tableOutside, 20 + 28 + 20, 0xFFFFFFF0);
  TBytes cut(good.begin(), good.begin() + 30);
  for (const TBytes* file : {&notCollection, &directoryOutside, &tableOutside, &cut}) {
    EXPECT_EQ(CollectionFaceIndex(*file, Text("B")), std::nullopt);
  }
  // A face count far past the file: the real faces are found, and the
  // search for a missing one ends at the end of the file.
  EXPECT_EQ(CollectionFaceIndex(faceCountHuge, Text("B")), 1);
  EXPECT_EQ(CollectionFaceIndex(faceCountHuge, Text("C")), std::nullopt);
  EXPECT_EQ(CollectionFaceIndex({}, Text("A")), std::nullopt);
}

}  // namespace
