// The faces on Windows: Windows' own font mapping picks them, asked for
// the same families as on Linux, and hands over their bytes piece by piece
// (GetFontData at an offset), which FreeType (in text.cpp) reads as it needs
// them. So the cell boxes come out of the same code as on Linux, from
// whatever face Windows maps, and the face is never held in memory whole.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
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

// The size of one of the selected font's tables, or of its whole file for
// table 0; 0 when Windows has no such table.
std::uint64_t FontTableSize(HDC dc, DWORD table) {
  const DWORD size = GetFontData(dc, table, 0, nullptr, 0);
  return size == GDI_ERROR ? 0 : size;
}

bool ReadFontData(HDC dc, DWORD table, std::uint64_t offset, void* data, std::size_t count) {
  if (count == 0) return true;
  if (offset > 0xFFFFFFFFu || count > 0xFFFFFFFFu) return false;
  return GetFontData(dc, table, static_cast<DWORD>(offset), data, static_cast<DWORD>(count)) == count;
}

// The mapped face's bytes, asked of Windows as FreeType reads them: the
// whole collection ("ttcf") when the face lies in one, else its own file.
// The font stays selected for as long as FreeType reads it.
class TMappedFaceBytes : public TFaceBytes {
 public:
  TMappedFaceBytes(std::unique_ptr<TSelectedFont> font, DWORD table, std::uint64_t size)
      : font_(std::move(font)), table_(table), size_(size) {}

  std::uint64_t Size() const override { return size_; }

  std::size_t ReadAt(std::uint64_t offset, void* data, std::size_t count) override {
    if (offset >= size_) return 0;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
    return ReadFontData(font_->Dc(), table_, offset, data, wanted) ? wanted : 0;
  }

 private:
  std::unique_ptr<TSelectedFont> font_;
  DWORD table_;
  std::uint64_t size_;
};

// The mapped face: for a collection the index of the face that Windows
// selected, found by its name table.
std::optional<TFaceSource> SourceOfMapped(std::unique_ptr<TSelectedFont> font, std::string family) {
  const HDC dc = font->Dc();
  TFaceSource source;
  source.family = std::move(family);
  source.path = source.family;
  DWORD table = TableTag('t', 't', 'c', 'f');
  std::uint64_t size = FontTableSize(dc, table);
  if (size != 0) {
    std::vector<std::uint8_t> name(static_cast<std::size_t>(FontTableSize(dc, TableTag('n', 'a', 'm', 'e'))));
    if (!name.empty() && !ReadFontData(dc, TableTag('n', 'a', 'm', 'e'), 0, name.data(), name.size())) name.clear();
    const TCollectionReader read = [dc, table](std::uint64_t offset, std::span<std::uint8_t> into) {
      return ReadFontData(dc, table, offset, into.data(), into.size());
    };
    source.index = CollectionFaceIndex(read, size, name).value_or(0);
  } else {
    table = 0;
    size = FontTableSize(dc, table);
  }
  if (size == 0) return std::nullopt;
  source.bytes = std::make_unique<TMappedFaceBytes>(std::move(font), table, size);
  return source;
}

// The face that Windows maps for a family with Japanese glyphs, only when it
// is that family. Windows always maps some face; an empty family asks for any
// sans-serif with Japanese glyphs, proportional or not as `proportional` says.
std::optional<TFaceSource> MapFamily(const std::wstring& family, bool proportional) {
  LOGFONTW request = JapaneseRequest(family);
  if (!proportional) request.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
  auto font = std::make_unique<TSelectedFont>(request);
  if (!font->Ok()) return std::nullopt;
  TEXTMETRICW metrics{};
  if (GetTextMetricsW(font->Dc(), &metrics) == 0 || metrics.tmCharSet != SHIFTJIS_CHARSET) return std::nullopt;
  // TMPF_FIXED_PITCH set means a proportional face, against its name.
  if (proportional && (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0) return std::nullopt;
  const std::wstring mapped = MappedFamily(font->Dc());
  if (!family.empty() && _wcsicmp(mapped.c_str(), family.c_str()) != 0) return std::nullopt;
  return SourceOfMapped(std::move(font), Utf8Text(mapped));
}

// Any outline face at all, whatever its scripts, for when Windows has no
// Japanese face: it draws the Latin captions.
std::optional<TFaceSource> MapAnyFace() {
  LOGFONTW request = JapaneseRequest(std::wstring());
  request.lfCharSet = DEFAULT_CHARSET;
  auto font = std::make_unique<TSelectedFont>(request);
  if (!font->Ok()) return std::nullopt;
  std::wstring mapped = MappedFamily(font->Dc());
  std::optional<TFaceSource> source = SourceOfMapped(std::move(font), Utf8Text(mapped));
  if (source) source->gameFace = false;
  return source;
}

}  // namespace

const char* const kGameFaceAdvice =
    "The Japanese supplemental fonts (Settings, Apps, Optional features) give the game's face.";

std::vector<TFaceSource> WantedFaces() {
  std::vector<TFaceSource> faces;
  for (const char* family : kWantedFamilies) {
    if (auto source = MapFamily(WideText(family), true)) faces.push_back(std::move(*source));
  }
  return faces;
}

std::vector<TFaceSource> OtherFaces() {
  std::vector<TFaceSource> faces;
  for (const bool proportional : {true, false}) {
    if (auto source = MapFamily(std::wstring(), proportional)) faces.push_back(std::move(*source));
  }
  if (auto source = MapAnyFace()) faces.push_back(std::move(*source));
  return faces;
}
