// The game's face in the browser: the page carries its own cut of the
// gothic face (web/make_face.py), at a fixed place in the page's files.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/font_face.h"

namespace {
constexpr const char* kPageFacePath = "/fonts/kelvaro-gothic.ttf";
constexpr std::uint64_t kLargestFaceFile = 256ull << 20;
}  // namespace

// The page's one face, when its file is there; nothing else is installed.
std::vector<TFaceSource> CandidateFaces() {
  std::vector<TFaceSource> faces;
  if (!FileExists(kPageFacePath)) return faces;
  TFaceSource face;
  face.family = "Kelvaro P Gothic";
  face.path = kPageFacePath;
  faces.push_back(face);
  return faces;
}

// Read through the game's own file reader, which the page's files serve.
std::vector<unsigned char> ReadFaceFile(const std::string& path) {
  std::vector<unsigned char> bytes;
  try {
    TFileReader reader(path);
    const auto size = reader.Size();
    if (reader.Kind() != TFileKind::File || !size || *size == 0 || *size > kLargestFaceFile) return bytes;
    bytes.resize(static_cast<std::size_t>(*size));
    bytes.resize(reader.Read(bytes.data(), bytes.size()));
  } catch (const std::exception&) {
    bytes.clear();
  }
  return bytes;
}

const char* const kGameFaceAdvice = "Build the site again with scripts/web: it carries the game's face.";
