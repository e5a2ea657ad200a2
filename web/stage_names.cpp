// kelvaro-stage-names FILE: the game's stage files in playing order as a
// JSON list, which the site's last step (web/finish_site.py) writes into
// index.html for the page's drops. Run under node (NODERAWFS), so FILE is
// a path on the build machine.
#include <cstdio>
#include <fstream>
#include <string>

#include "stage/game_record.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: kelvaro-stage-names FILE\n", stderr);
    return 1;
  }
  std::string list = "[";
  for (int i = 0; i <= LastStageIndex; ++i) list += std::string(i == 0 ? "\"" : ", \"") + StageFileNames[i] + "\"";
  list += "]\n";
  std::ofstream out(argv[1], std::ios::binary);
  out << list;
  out.close();
  if (!out) {
    std::fprintf(stderr, "kelvaro-stage-names: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
