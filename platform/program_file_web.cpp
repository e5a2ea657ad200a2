// Where the running program lies, in the browser: the page's script, by
// whose name the title rule gives the caption "Kelvaro".
#include <string>

#include "platform/application.h"

std::string ProgramFilePath() { return "/Kelvaro.js"; }

const char* FolderSeparators() { return "/"; }
