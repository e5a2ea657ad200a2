// The game's face in the browser: the page carries its own cut of the
// gothic face (web/make_face.py), at a fixed place in the page's files.
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/font_face.h"

namespace {
constexpr const char* kPageFacePath = "/fonts/kelvaro-gothic.ttf";
}

TFaceSource FindGameFace() {
  TFaceSource face;
  face.family = "Kelvaro P Gothic";
  face.path = kPageFacePath;
  if (!FileExists(face.path)) {
    throw Exception("The page's font file " + face.path + " is missing; build the site again with scripts/web.");
  }
  return face;
}

std::string FaceOpenError(const TFaceSource& source) {
  return "Cannot open the page's font file " + source.path + "; build the site again with scripts/web.";
}
