// A helper for the Windows real-window tests, run under the same Wine server
// as the game, so it sees the game's windows and files as Windows does:
//
//   wine_helper box-text CAPTION    prints the text of the shown message box
//                                   with that caption, in UTF-8; exit 1 if none
//   wine_helper box-ok CAPTION      presses OK in that message box
//   wine_helper window CAPTION      prints the outer rectangle of the shown
//                                   top-level window with that caption that is
//                                   no dialog, "LEFT TOP WIDTH HEIGHT", and its
//                                   client size, "client WIDTH HEIGHT"
//   wine_helper close CAPTION       asks that window to close, as its close box does
//   wine_helper hold FILE SECONDS   opens FILE sharing nothing with anyone,
//                                   prints "held", waits, then closes it
//
// Test code, not the game's: it uses Windows directly.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

std::wstring Wide(const char* utf8) {
  const int count = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(count > 0 ? count : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), count);
  wide.resize(std::wcslen(wide.c_str()));
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  const int count = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(count > 0 ? count : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, utf8.data(), count, nullptr, nullptr);
  utf8.resize(std::strlen(utf8.c_str()));
  return utf8;
}

// A message box is a dialog (class "#32770"); its text is the static
// control with the id 0xFFFF.
int PrintBoxText(const char* caption) {
  HWND box = FindWindowW(L"#32770", Wide(caption).c_str());
  if (box == nullptr || !IsWindowVisible(box)) return 1;
  wchar_t text[1024] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 1024);
  std::printf("%s\n", Utf8(text).c_str());
  return 0;
}

int PressOk(const char* caption) {
  HWND box = FindWindowW(L"#32770", Wide(caption).c_str());
  if (box == nullptr) return 1;
  return PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0) != 0 ? 0 : 1;
}

struct TWindowSearch {
  std::wstring caption;
  HWND found = nullptr;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter) {
  auto& search = *reinterpret_cast<TWindowSearch*>(parameter);
  wchar_t text[256] = {}, type[64] = {};
  GetWindowTextW(window, text, 256);
  GetClassNameW(window, type, 64);
  if (IsWindowVisible(window) && search.caption == text && std::wcscmp(type, L"#32770") != 0) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

HWND GameWindow(const char* caption) {
  TWindowSearch search{Wide(caption)};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

int PrintWindowRect(const char* caption) {
  HWND window = GameWindow(caption);
  RECT outer, client;
  if (window == nullptr || !GetWindowRect(window, &outer) || !GetClientRect(window, &client)) return 1;
  std::printf("%ld %ld %ld %ld\n", outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top);
  std::printf("client %ld %ld\n", client.right - client.left, client.bottom - client.top);
  return 0;
}

int CloseGameWindow(const char* caption) {
  HWND window = GameWindow(caption);
  return window != nullptr && PostMessageW(window, WM_CLOSE, 0, 0) != 0 ? 0 : 1;
}

int HoldFile(const char* name, const char* seconds) {
  HANDLE file = CreateFileW(Wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("cannot open: error %lu\n", GetLastError());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  Sleep(static_cast<DWORD>(std::atoi(seconds)) * 1000);
  CloseHandle(file);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "box-text" && argc == 3) return PrintBoxText(argv[2]);
  if (command == "box-ok" && argc == 3) return PressOk(argv[2]);
  if (command == "window" && argc == 3) return PrintWindowRect(argv[2]);
  if (command == "close" && argc == 3) return CloseGameWindow(argv[2]);
  if (command == "hold" && argc == 4) return HoldFile(argv[2], argv[3]);
  std::fprintf(stderr, "usage: wine_helper box-text|box-ok|window|close CAPTION | hold FILE SECONDS\n");
  return 2;
}
