// The game's face in the browser: the page carries its own cut of the
// gothic face (web/make_face.py), at a fixed place in the page's files.
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/font_face.h"

namespace {
constexpr const char* kPageFacePath = "/fonts/kelvaro-gothic.ttf";
}  // namespace

// The page's one face, when its file is there; nothing else is installed.
std::vector<TFaceSource> WantedFaces() {
  std::vector<TFaceSource> faces;
  if (!FileExists(kPageFacePath)) return faces;
  TFaceSource face;
  face.family = "Kelvaro P Gothic";
  face.path = kPageFacePath;
  faces.push_back(std::move(face));
  return faces;
}

std::vector<TFaceSource> OtherFaces() { return {}; }

const char* const kGameFaceAdvice = "Build the site again with scripts/web: it carries the game's face.";
