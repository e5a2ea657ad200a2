// Where the game's face comes from: fontconfig on a desktop
// (face_fontconfig.cpp), the page's own file in the browser (face_web.cpp).
// The text engine (text.cpp) calls FindGameFace once, on its first text.
#pragma once

#include <string>

// A face file, the index of the face in it, and the family it goes by.
struct FaceFile {
  std::string path;
  int index = 0;
  std::string family;
};

// The face the game's texts are drawn in; throws Exception naming what to
// install when there is none.
FaceFile FindGameFace();
