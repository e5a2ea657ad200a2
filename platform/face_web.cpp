// The game's face in the browser: the page carries its own cut of the
// gothic face (web/make_face.py), at a fixed place in the page's files.
#include "platform/errors.h"
#include "platform/face.h"
#include "platform/files.h"

FaceFile FindGameFace() {
  FaceFile face{"/fonts/kelvaro-gothic.ttf", 0, "Kelvaro P Gothic"};
  if (!FileExists(face.path)) {
    throw Exception("The page's font file " + face.path + " is missing; build the site again with scripts/web.");
  }
  return face;
}
