// Where the running program lies, on Windows.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/wide_text_win32.h"

// The buffer grows until the whole path fits: a path under a long folder
// name may pass MAX_PATH.
std::string ProgramFilePath() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return "Kelvaro.exe";
    if (length < path.size()) return Utf8Text(std::wstring_view(path.data(), length));
    if (path.size() >= 32768) return "Kelvaro.exe";  // longer than any Windows path
    path.resize(path.size() * 2);
  }
}

const char* FolderSeparators() { return "\\/"; }
