// The faces on Windows: Windows' own font mapping picks them, asked for
// the same families as on Linux, and hands over their bytes, which FreeType (in
// text.cpp) opens from memory. So the cell boxes come out of the same code
// as on Linux, from whatever face Windows maps.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "platform/font_collection.h"
#include "platform/font_face.h"
#include "platform/wide_text_win32.h"

namespace {

constexpr DWORD TableTag(char a, char b, char c, char d) {
  // GetFontData takes the tag as its four bytes in file order.
  return DWORD(std::uint8_t(a)) | DWORD(std::uint8_t(b)) << 8 | DWORD(std::uint8_t(c)) << 16 |
         DWORD(std::uint8_t(d)) << 24;
}

// A memory device context with one font selected into it, released in order.
class TSelectedFont {
 public:
  explicit TSelectedFont(const LOGFONTW& request)
      : dc_(CreateCompatibleDC(nullptr)), font_(CreateFontIndirectW(&request)) {
    if (dc_ != nullptr && font_ != nullptr) previous_ = SelectObject(dc_, font_);
  }
  ~TSelectedFont() {
    if (previous_ != nullptr) SelectObject(dc_, previous_);
    if (font_ != nullptr) DeleteObject(font_);
    if (dc_ != nullptr) DeleteDC(dc_);
  }
  TSelectedFont(const TSelectedFont&) = delete;
  TSelectedFont& operator=(const TSelectedFont&) = delete;

  bool Ok() const { return previous_ != nullptr; }
  HDC Dc() const { return dc_; }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ previous_ = nullptr;
};

LOGFONTW JapaneseRequest(const std::wstring& family) {
  LOGFONTW request{};
  request.lfHeight = -16;
  request.lfWeight = FW_NORMAL;
  request.lfCharSet = SHIFTJIS_CHARSET;
  request.lfOutPrecision = OUT_TT_ONLY_PRECIS;  // FreeType needs outlines, not a bitmap font
  request.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  wcsncpy(request.lfFaceName, family.c_str(), LF_FACESIZE - 1);
  return request;
}

std::wstring MappedFamily(HDC dc) {
  wchar_t face[LF_FACESIZE] = {};
  const int length = GetTextFaceW(dc, LF_FACESIZE, face);
  return length > 0 ? std::wstring(face) : std::wstring();
}

std::vector<std::uint8_t> FontTable(HDC dc, DWORD table) {
  const DWORD size = GetFontData(dc, table, 0, nullptr, 0);
  if (size == GDI_ERROR || size == 0) return {};
  std::vector<std::uint8_t> bytes(size);
  if (GetFontData(dc, table, 0, bytes.data(), size) != size) return {};
  return bytes;
}

// The mapped face's bytes: the whole file, and for a collection the index of
// the face that Windows selected, found by its name table.
std::optional<TFaceSource> SourceOfMapped(HDC dc, std::string family) {
  TFaceSource source;
  source.family = std::move(family);
  source.path = source.family;
  std::vector<std::uint8_t> collection = FontTable(dc, TableTag('t', 't', 'c', 'f'));
  if (!collection.empty()) {
    const std::vector<std::uint8_t> name = FontTable(dc, TableTag('n', 'a', 'm', 'e'));
    source.index = CollectionFaceIndex(collection, name).value_or(0);
    source.data = std::move(collection);
  } else {
    source.data = FontTable(dc, 0);
  }
  if (source.data.empty()) return std::nullopt;
  return source;
}

// The face that Windows maps for a family with Japanese glyphs, only when it
// is that family. Windows always maps some face; an empty family asks for any
// sans-serif with Japanese glyphs, proportional or not as `proportional` says.
std::optional<TFaceSource> MapFamily(const std::wstring& family, bool proportional) {
  LOGFONTW request = JapaneseRequest(family);
  if (!proportional) request.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
  TSelectedFont font(request);
  if (!font.Ok()) return std::nullopt;
  TEXTMETRICW metrics{};
  if (GetTextMetricsW(font.Dc(), &metrics) == 0 || metrics.tmCharSet != SHIFTJIS_CHARSET) return std::nullopt;
  // TMPF_FIXED_PITCH set means a proportional face, against its name.
  if (proportional && (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0) return std::nullopt;
  const std::wstring mapped = MappedFamily(font.Dc());
  if (!family.empty() && _wcsicmp(mapped.c_str(), family.c_str()) != 0) return std::nullopt;
  return SourceOfMapped(font.Dc(), Utf8Text(mapped));
}

// Any outline face at all, whatever its scripts, for when Windows has no
// Japanese face: it draws the Latin captions.
std::optional<TFaceSource> MapAnyFace() {
  LOGFONTW request = JapaneseRequest(std::wstring());
  request.lfCharSet = DEFAULT_CHARSET;
  TSelectedFont font(request);
  if (!font.Ok()) return std::nullopt;
  std::optional<TFaceSource> source = SourceOfMapped(font.Dc(), Utf8Text(MappedFamily(font.Dc())));
  if (source) source->gameFace = false;
  return source;
}

// A face file larger than this is not read, as on Linux.
constexpr std::uint64_t kLargestFaceFile = 256ull << 20;

}  // namespace

const char* const kGameFaceAdvice =
    "The Japanese supplemental fonts (Settings, Apps, Optional features) give the game's face.";

std::vector<TFaceSource> CandidateFaces() {
  std::vector<TFaceSource> faces;
  for (const char* family : kWantedFamilies) {
    if (auto source = MapFamily(WideText(family), true)) faces.push_back(std::move(*source));
  }
  for (const bool proportional : {true, false}) {
    if (auto source = MapFamily(std::wstring(), proportional)) faces.push_back(std::move(*source));
  }
  if (auto source = MapAnyFace()) faces.push_back(std::move(*source));
  return faces;
}

// Windows hands over the mapped faces' bytes itself; a face named by its
// file is read the same way as on Linux: whole, once, a regular file only.
std::vector<unsigned char> ReadFaceFile(const std::string& path) {
  std::vector<unsigned char> bytes;
  const HANDLE file = CreateFileW(WideText(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) != 0 && size.QuadPart > 0 &&
      static_cast<std::uint64_t>(size.QuadPart) <= kLargestFaceFile) {
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < bytes.size()) {
      DWORD got = 0;
      if (ReadFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr) == 0 ||
          got == 0) {
        break;
      }
      done += got;
    }
    bytes.resize(done);
  }
  CloseHandle(file);
  return bytes;
}
