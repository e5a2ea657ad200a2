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
//   wine_helper resources EXE       what Windows reads from the program file:
//                                   "icon W H" for each image of its icon,
//                                   "version NAME VALUE" for each version string,
//                                   and the manifest's "dpiAwareness VALUE"
//   wine_helper awareness CAPTION   the DPI awareness Windows gave that window:
//                                   "unaware", "system" or "per-monitor"
//
// The helper declares itself DPI-aware, so that it reads a scaled game
// window's sizes in the screen's own pixels.
//
// Test code, not the game's: it uses Windows directly.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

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

// The icon group's directory: a 6-byte header, then 14 bytes an image, whose
// first two give its width and height (0 for 256).
void PrintIconSizes(HMODULE program) {
  HRSRC group = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));
  const auto* bytes =
      group != nullptr ? static_cast<const std::uint8_t*>(LockResource(LoadResource(program, group))) : nullptr;
  if (bytes == nullptr) return;
  const int count = bytes[4] | bytes[5] << 8;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* entry = bytes + 6 + 14 * i;
    std::printf("icon %d %d\n", entry[0] == 0 ? 256 : entry[0], entry[1] == 0 ? 256 : entry[1]);
  }
}

void PrintVersionStrings(const std::wstring& exe) {
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), nullptr);
  std::vector<std::uint8_t> data(size);
  if (size == 0 || !GetFileVersionInfoW(exe.c_str(), 0, size, data.data())) return;
  for (const wchar_t* name : {L"ProductName", L"ProductVersion", L"FileVersion", L"FileDescription", L"LegalCopyright",
                              L"CompanyName", L"OriginalFilename"}) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (VerQueryValueW(data.data(), path.c_str(), &value, &length) && length > 0) {
      std::printf("version %s %s\n", Utf8(name).c_str(), Utf8(static_cast<const wchar_t*>(value)).c_str());
    }
  }
}

// The manifest is UTF-8 text; its dpiAwareness element's content is printed.
void PrintManifestAwareness(HMODULE program) {
  HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  if (found == nullptr) return;
  const auto* text = static_cast<const char*>(LockResource(LoadResource(program, found)));
  const std::string manifest(text, SizeofResource(program, found));
  const std::size_t open = manifest.find("<dpiAwareness");
  const std::size_t start = open == std::string::npos ? open : manifest.find('>', open);
  const std::size_t end = start == std::string::npos ? start : manifest.find('<', start);
  if (end != std::string::npos) std::printf("dpiAwareness %s\n", manifest.substr(start + 1, end - start - 1).c_str());
}

int PrintResources(const char* exe) {
  const std::wstring path = Wide(exe);
  HMODULE program = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (program == nullptr) return 1;
  PrintIconSizes(program);
  PrintVersionStrings(path);
  PrintManifestAwareness(program);
  FreeLibrary(program);
  return 0;
}

int PrintAwareness(const char* caption) {
  HWND window = GameWindow(caption);
  using TGetContext = DPI_AWARENESS_CONTEXT(WINAPI*)(HWND);
  using TGetAwareness = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  auto getContext = reinterpret_cast<TGetContext>(
      reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
  auto getAwareness = reinterpret_cast<TGetAwareness>(
      reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
  if (window == nullptr || getContext == nullptr || getAwareness == nullptr) return 1;
  switch (getAwareness(getContext(window))) {
    case DPI_AWARENESS_UNAWARE: std::printf("unaware\n"); return 0;
    case DPI_AWARENESS_SYSTEM_AWARE: std::printf("system\n"); return 0;
    case DPI_AWARENESS_PER_MONITOR_AWARE: std::printf("per-monitor\n"); return 0;
    default: return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  SetProcessDPIAware();
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "box-text" && argc == 3) return PrintBoxText(argv[2]);
  if (command == "box-ok" && argc == 3) return PressOk(argv[2]);
  if (command == "window" && argc == 3) return PrintWindowRect(argv[2]);
  if (command == "close" && argc == 3) return CloseGameWindow(argv[2]);
  if (command == "hold" && argc == 4) return HoldFile(argv[2], argv[3]);
  if (command == "resources" && argc == 3) return PrintResources(argv[2]);
  if (command == "awareness" && argc == 3) return PrintAwareness(argv[2]);
  std::fprintf(stderr,
               "usage: wine_helper box-text|box-ok|window|close|awareness CAPTION | hold FILE SECONDS | "
               "resources EXE\n");
  return 2;
}
