// Text on the canvas: the system's font lookup (font_face.h) names the faces
// there are, the game's proportional gothic first; the first one whose bytes
// open becomes the face (or none). FreeType reads the face through a stream
// over those bytes, a piece at a time as it needs them, so the face file is
// never held in memory whole; it rasterises each glyph once per pixel size
// and keeps the image. TextOut fills the cell box with the brush colour and
// blends the kept glyph images into it.
// A frame that repeats last frame's texts makes no FreeType call and
// allocates nothing. One font engine serves the whole process, created on
// first use; like all drawing it runs on the GUI thread only.
#include "platform/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYSTEM_H

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/canvas_text.h"
#include "platform/files.h"
#include "platform/font_face.h"
#include "platform/graphics.h"

int FontPixelHeight(int points) {
  // The layout was made for 96 ppi, where p points ask for p*96/72 pixels, halves away from zero.
  const std::int64_t scaled = std::int64_t{points} * 96;
  const std::int64_t magnitude = (std::llabs(scaled) * 2 + 72) / 144;
  const std::int64_t height = scaled < 0 ? -magnitude : magnitude;
  return static_cast<int>(std::clamp<std::int64_t>(height, INT_MIN, INT_MAX));
}

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// The length of the sequence a UTF-8 lead byte starts, its payload bits and
// the smallest code point that length may carry (anything less is overlong).
struct Utf8Lead {
  int length;
  char32_t bits;
  char32_t smallest;
};

std::optional<Utf8Lead> ReadLead(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return Utf8Lead{2, lead & 0x1Fu, 0x80};
  if (lead >= 0xE0 && lead <= 0xEF) return Utf8Lead{3, lead & 0x0Fu, 0x800};
  if (lead >= 0xF0 && lead <= 0xF4) return Utf8Lead{4, lead & 0x07u, 0x10000};
  return std::nullopt;  // a stray continuation byte, C0, C1 or F5..FF
}

}  // namespace

char32_t NextCodepoint(std::string_view utf8, std::size_t& pos) {
  const auto first = static_cast<unsigned char>(utf8[pos++]);
  if (first < 0x80) return first;
  const std::optional<Utf8Lead> lead = ReadLead(first);
  if (!lead) return kReplacementCharacter;
  char32_t codepoint = lead->bits;
  for (int i = 1; i < lead->length; ++i) {
    // A byte that does not continue the sequence is left to start the next one.
    if (pos >= utf8.size()) return kReplacementCharacter;
    const auto next = static_cast<unsigned char>(utf8[pos]);
    if ((next & 0xC0) != 0x80) return kReplacementCharacter;
    codepoint = (codepoint << 6) | (next & 0x3Fu);
    ++pos;
  }
  const bool surrogate = codepoint >= 0xD800 && codepoint <= 0xDFFF;
  if (codepoint < lead->smallest || codepoint > 0x10FFFF || surrogate) return kReplacementCharacter;
  return codepoint;
}

namespace {

// The largest em the engine rasterises: far above any caption, and it keeps
// a wild font size from asking FreeType for glyphs of gigabytes.
constexpr int kLargestEm = 1024;

// When the kept glyph images pass this many bytes they are all dropped and
// rasterised again as needed; the game's own texts need well under 1 MB.
constexpr std::size_t kGlyphCacheBytes = 32u << 20;

std::size_t glyphsRasterised = 0;

// A face file larger than this is not opened: the largest CJK collections
// are a few tens of megabytes.
constexpr std::uint64_t kLargestFaceFile = 256ull << 20;

// A face file read through the game's own file reader, which opens only a
// regular file and never blocks. The file stays open while the face is in
// use; a file cut short, emptied or failing meanwhile reads as fewer bytes.
class TFaceFile : public TFaceBytes {
 public:
  static std::unique_ptr<TFaceBytes> Open(const std::string& path) {
    try {
      auto reader = std::make_unique<TFileReader>(path);
      const std::optional<std::uint64_t> size = reader->Size();
      if (reader->Kind() != TFileKind::File || !size || *size == 0 || *size > kLargestFaceFile) return nullptr;
      return std::unique_ptr<TFaceBytes>(new TFaceFile(std::move(reader), *size));
    } catch (const std::exception&) {
      return nullptr;
    }
  }

  std::uint64_t Size() const override { return size_; }

  std::size_t ReadAt(std::uint64_t offset, void* data, std::size_t count) override {
    try {
      return reader_->ReadAt(offset, data, count);
    } catch (const std::exception&) {
      return 0;
    }
  }

 private:
  TFaceFile(std::unique_ptr<TFileReader> reader, std::uint64_t size) : reader_(std::move(reader)), size_(size) {}
  std::unique_ptr<TFileReader> reader_;
  std::uint64_t size_;
};

// FreeType's stream callback: a read of `count` bytes at `offset`, or with
// no count a seek, which succeeds (0) anywhere up to the end.
unsigned long ReadFaceStream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  if (count == 0) return offset <= stream->size ? 0 : 1;
  auto* bytes = static_cast<TFaceBytes*>(stream->descriptor.pointer);
  return static_cast<unsigned long>(bytes->ReadAt(offset, buffer, count));
}

struct FreeTypeLibrary {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FreeTypeFace {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
}  // namespace

namespace {

// One rasterised glyph: its coverage image and where it sits relative to the
// pen on the baseline (left to the right, top upward, as FreeType gives them).
struct GlyphImage {
  int left = 0, top = 0;
  int width = 0, rows = 0;
  int advance = 0;                     // whole pixels, no kerning
  std::vector<std::uint8_t> coverage;  // rows x width, 0 none .. 255 full
};

// The cell of a line: the baseline lies `ascent` pixels below its top.
struct LineMetrics {
  int ascent = 0;
  int height = 0;
};

std::uint8_t MonoCoverage(const unsigned char* row, unsigned x) {
  return (row[x >> 3] & (0x80u >> (x & 7u))) != 0 ? 255 : 0;
}

std::uint8_t GrayCoverage(const FT_Bitmap& bitmap, const unsigned char* row, unsigned x) {
  if (bitmap.num_grays == 256 || bitmap.num_grays < 2) return row[x];
  return static_cast<std::uint8_t>(std::min(255u, row[x] * 255u / (bitmap.num_grays - 1u)));
}

// Copies FreeType's glyph bitmap into the image as one byte of coverage per
// pixel. Grey-scale outlines are the rule; one-bit embedded bitmaps (which a
// Windows face may carry at small sizes) become full or no coverage. Colour
// bitmaps do not occur without FT_LOAD_COLOR and would draw nothing.
void CopyCoverage(const FT_Bitmap& bitmap, GlyphImage& image) {
  const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
  if (!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
  if (bitmap.width == 0 || bitmap.rows == 0) return;  // a space has no image
  image.width = static_cast<int>(bitmap.width);
  image.rows = static_cast<int>(bitmap.rows);
  image.coverage.resize(std::size_t{bitmap.width} * bitmap.rows);
  const std::ptrdiff_t pitch = bitmap.pitch;
  // A negative pitch means the rows are stored bottom-up.
  const unsigned char* top = pitch >= 0 ? bitmap.buffer : bitmap.buffer - pitch * (image.rows - 1);
  std::uint8_t* out = image.coverage.data();
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    const unsigned char* row = top + pitch * static_cast<std::ptrdiff_t>(y);
    for (unsigned x = 0; x < bitmap.width; ++x) {
      *out++ = mono ? MonoCoverage(row, x) : GrayCoverage(bitmap, row, x);
    }
  }
}

int RoundPixels(FT_Pos value26_6) { return static_cast<int>((value26_6 + 32) >> 6); }

// East Asian wide characters (kana, kanji, full-width forms) take a whole
// em when no face is there to say; everything else half of one.
bool IsWide(char32_t codepoint) {
  return (codepoint >= 0x1100 && codepoint <= 0x115F) || (codepoint >= 0x2E80 && codepoint <= 0xA4CF) ||
         (codepoint >= 0xAC00 && codepoint <= 0xD7A3) || (codepoint >= 0xF900 && codepoint <= 0xFAFF) ||
         (codepoint >= 0xFE30 && codepoint <= 0xFE4F) || (codepoint >= 0xFF00 && codepoint <= 0xFF60) ||
         (codepoint >= 0xFFE0 && codepoint <= 0xFFE6) || (codepoint >= 0x20000 && codepoint <= 0x3FFFD);
}

// The process's one FreeType library and face, with the glyph images and
// line metrics already worked out for each pixel size. Without any face
// every text is its cell box alone: one em tall, each character half an em
// wide or, when wide, a whole one.
class FontEngine {
 public:
  // Every text operation calls this; the first call finds and opens the
  // face and says on standard error when it is not the game's own.
  static FontEngine& Instance();

  const std::string& Family() const { return family_; }
  const LineMetrics& Metrics(int em);
  const GlyphImage& Glyph(int em, char32_t codepoint);

 private:
  FontEngine();
  bool Open(TFaceSource& source);
  bool OpenFirst(std::vector<TFaceSource> sources);
  void ReportFace() const;
  void SelectSize(int em);
  GlyphImage Rasterise(char32_t codepoint);

  // Destroyed in reverse: the face before the stream it reads and the
  // bytes under that, all before the library.
  std::unique_ptr<FT_LibraryRec_, FreeTypeLibrary> library_;
  std::unique_ptr<TFaceBytes> faceBytes_;
  FT_StreamRec stream_{};
  std::unique_ptr<FT_FaceRec_, FreeTypeFace> face_;
  std::string family_;  // empty without a face
  bool gameFace_ = false;
  int selectedEm_ = 0;
  std::unordered_map<int, LineMetrics> metrics_;
  std::unordered_map<std::uint64_t, GlyphImage> glyphs_;  // key: em << 32 | code point
  std::size_t glyphBytes_ = 0;
};

FontEngine& FontEngine::Instance() {
  static FontEngine engine;
  return engine;
}

// The first candidate whose bytes read and open becomes the face.
FontEngine::FontEngine() {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) == 0) {
    library_.reset(library);
    if (!OpenFirst(WantedFaces())) OpenFirst(OtherFaces());
  }
  ReportFace();
}

bool FontEngine::OpenFirst(std::vector<TFaceSource> sources) {
  for (TFaceSource& source : sources) {
    if (Open(source)) return true;
  }
  return false;
}

// The stream lives in the engine, so it outlives the face; a candidate that
// fails to open leaves nothing behind in it.
bool FontEngine::Open(TFaceSource& source) {
  std::unique_ptr<TFaceBytes> bytes = source.bytes ? std::move(source.bytes) : TFaceFile::Open(source.path);
  if (!bytes || bytes->Size() == 0 || bytes->Size() > kLargestFaceFile) return false;
  stream_ = FT_StreamRec{};
  stream_.size = static_cast<unsigned long>(bytes->Size());
  stream_.descriptor.pointer = bytes.get();
  stream_.read = ReadFaceStream;
  FT_Open_Args arguments{};
  arguments.flags = FT_OPEN_STREAM;
  arguments.stream = &stream_;
  FT_Face face = nullptr;
  if (FT_Open_Face(library_.get(), &arguments, source.index, &face) != 0) return false;
  faceBytes_ = std::move(bytes);
  face_.reset(face);
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  family_ = source.family;
  gameFace_ = source.gameFace;
  return true;
}

// Said once, when the face is opened at start-up, never again per text.
void FontEngine::ReportFace() const {
  if (gameFace_) return;
  if (face_) {
    std::fprintf(stderr,
                 "Kelvaro: no Japanese gothic font is installed; the texts are drawn in \"%s\", "
                 "Japanese characters as its missing-glyph shape. %s\n",
                 family_.c_str(), kGameFaceAdvice);
  } else {
    std::fprintf(stderr, "Kelvaro: no font is installed; the texts show as their empty boxes. %s\n", kGameFaceAdvice);
  }
}

void FontEngine::SelectSize(int em) {
  if (em == selectedEm_) return;
  selectedEm_ = em;
  if (!face_) return;
  // A face of fixed bitmap sizes may refuse the size; it keeps its last one.
  FT_Set_Pixel_Sizes(face_.get(), 0, static_cast<FT_UInt>(em));
}

// The cell is ascent + descent of the face's own (hhea) metrics scaled to the
// em; the ascent and the whole height are each rounded from the unrounded
// values. FreeType's size metrics round the ascent up and the descent down,
// which would make IPAPGothic's lines a pixel taller than the em, while the
// closing screen's lines are laid out one em (20 pixels at 15 points) apart.
const LineMetrics& FontEngine::Metrics(int em) {
  if (const auto found = metrics_.find(em); found != metrics_.end()) return found->second;
  if (!face_) return metrics_.emplace(em, LineMetrics{em, em}).first->second;
  SelectSize(em);
  const FT_Face face = face_.get();
  const FT_Size_Metrics& size = face->size->metrics;
  LineMetrics line;
  if (FT_IS_SCALABLE(face)) {
    const FT_Pos ascent = FT_MulFix(face->ascender, size.y_scale);
    const FT_Pos depth = FT_MulFix(-face->descender, size.y_scale);
    line.ascent = RoundPixels(ascent);
    line.height = RoundPixels(ascent + depth);
  } else {
    line.ascent = RoundPixels(size.ascender);
    line.height = RoundPixels(size.ascender - size.descender);
  }
  line.height = std::max(line.height, 0);
  return metrics_.emplace(em, line).first->second;
}

const GlyphImage& FontEngine::Glyph(int em, char32_t codepoint) {
  const std::uint64_t key = std::uint64_t{static_cast<std::uint32_t>(em)} << 32 | codepoint;
  if (const auto found = glyphs_.find(key); found != glyphs_.end()) return found->second;
  if (glyphBytes_ > kGlyphCacheBytes) {
    glyphs_.clear();
    glyphBytes_ = 0;
  }
  SelectSize(em);
  GlyphImage image = Rasterise(codepoint);
  glyphBytes_ += image.coverage.size() + sizeof(GlyphImage);
  return glyphs_.emplace(key, std::move(image)).first->second;
}

// A character the face lacks maps to glyph 0, the face's own .notdef box. A
// glyph that will not load at all (its bytes gone from a face file cut
// short while the game runs) is a missing glyph: its place in the cell box
// and no ink, as every glyph is without a face.
GlyphImage FontEngine::Rasterise(char32_t codepoint) {
  GlyphImage image;
  image.advance = IsWide(codepoint) ? selectedEm_ : (selectedEm_ + 1) / 2;
  if (!face_) return image;
  const FT_Face face = face_.get();
  const FT_UInt index = FT_Get_Char_Index(face, codepoint);
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0 && (index == 0 || FT_Load_Glyph(face, 0, FT_LOAD_RENDER) != 0)) {
    return image;
  }
  ++glyphsRasterised;
  const FT_GlyphSlot slot = face->glyph;
  image.left = slot->bitmap_left;
  image.top = slot->bitmap_top;
  image.advance = std::max(RoundPixels(slot->advance.x), 0);
  CopyCoverage(slot->bitmap, image);
  return image;
}

// The em the engine rasterises for a font size: sizes of zero or below draw
// at one pixel, and sizes past any sensible caption stop at kLargestEm.
int RenderEm(int points) { return std::clamp(FontPixelHeight(points), 1, kLargestEm); }

// Sum of the whole-pixel advances, as the cell box is wide.
std::int64_t AdvanceWidth(FontEngine& engine, int em, std::string_view utf8) {
  std::int64_t width = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    width += engine.Glyph(em, NextCodepoint(utf8, pos)).advance;
  }
  return width;
}

}  // namespace

void OpenTextFace() { FontEngine::Instance(); }

std::string FontFamilyName() { return FontEngine::Instance().Family(); }

std::size_t GlyphsRasterised() { return glyphsRasterised; }

namespace {

std::uint32_t BlendChannel(std::uint32_t fg, std::uint32_t bg, std::uint32_t alpha, int shift) {
  const std::uint32_t f = (fg >> shift) & 0xFFu, b = (bg >> shift) & 0xFFu;
  return ((f * alpha + b * (255u - alpha) + 127u) / 255u) << shift;
}

// The font colour laid over a pixel with the glyph's coverage.
TColor Blend(TColor font, TColor under, std::uint32_t alpha) {
  if (alpha == 0) return under;
  if (alpha == 255) return font;
  return BlendChannel(font, under, alpha, 0) | BlendChannel(font, under, alpha, 8) |
         BlendChannel(font, under, alpha, 16);
}

void FillBox(TBitmap& target, const TRect& box, TColor color) {
  const auto width = static_cast<std::size_t>(box.Right - box.Left);
  for (std::int64_t y = box.Top; y < box.Bottom; ++y) {
    std::fill_n(target.Scanline(static_cast<int>(y)) + box.Left, width, color);
  }
}

// Blends one glyph whose image has its top-left corner at (x, y) in bitmap
// pixels, cut to `box` (the visible part of the cell).
void BlendGlyph(TBitmap& target, const GlyphImage& glyph, std::int64_t x, std::int64_t y, const TRect& box,
                TColor color) {
  const TRect part = Intersection(TRect{x, y, x + glyph.width, y + glyph.rows}, box);
  if (part.Empty()) return;
  const auto count = static_cast<std::size_t>(part.Right - part.Left);
  for (std::int64_t row = part.Top; row < part.Bottom; ++row) {
    const std::uint8_t* coverage =
        glyph.coverage.data() + static_cast<std::size_t>((row - y) * glyph.width + (part.Left - x));
    TColor* pixel = target.Scanline(static_cast<int>(row)) + part.Left;
    for (std::size_t i = 0; i < count; ++i) pixel[i] = Blend(color, pixel[i], coverage[i]);
  }
}

// Draws the glyphs of the text along the baseline, the pen starting at the
// cell's left edge, each glyph cut to the visible part of the cell.
void DrawGlyphs(FontEngine& engine, int em, std::string_view utf8, TBitmap& target, const TRect& cell,
                std::int64_t baseline, const TRect& visible, TColor color) {
  std::int64_t pen = cell.Left;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const GlyphImage& glyph = engine.Glyph(em, NextCodepoint(utf8, pos));
    BlendGlyph(target, glyph, pen + glyph.left, baseline - glyph.top, visible, color);
    pen += glyph.advance;
  }
}

// The finished cells of the texts drawn again and again: the cell box in the
// brush colour with the glyphs blended over it, which depends on nothing
// beneath it, so a text drawn once more in the same font and colours is
// copied, not blended again (the crash screen's "Bomb!!" in every frame). A
// cell is kept from its second drawing on, so the texts of a still screen,
// drawn once, take no room; only cells of at most kLargestKeptCell bytes
// are kept, kCellCacheBytes at most in all.
class TCellCache {
 public:
  struct TCell {
    std::string text;
    int size;
    TColor ink, brush;
    TPixelOrder order;
    int width, height;
    std::vector<TColor> pixels;  // stored pixels, in `order`
  };

  static TCellCache& Instance() {
    static TCellCache cache;
    return cache;
  }

  // The kept cell of the text, or its entry without pixels (drawn once so
  // far), or null.
  TCell* Find(std::string_view text, int size, TColor ink, TColor brush, TPixelOrder order) {
    for (TCell& cell : cells_) {
      if (cell.size == size && cell.ink == ink && cell.brush == brush && cell.order == order && cell.text == text) {
        return &cell;
      }
    }
    return nullptr;
  }

  // Called for a cell that was just drawn whole on `target` at `box`: the
  // first time it is noted, the second time its pixels are copied.
  void Keep(TCell* seen, std::string_view text, int size, TColor ink, TColor brush, const TBitmap& target,
            const TRect& box) {
    const auto width = static_cast<int>(box.Right - box.Left), height = static_cast<int>(box.Bottom - box.Top);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (pixels * sizeof(TColor) > kLargestKeptCell || (seen != nullptr && !seen->pixels.empty())) return;
    if (seen == nullptr) {
      if (cells_.size() >= kMostCells) cells_.clear(), bytes_ = 0;
      cells_.push_back(TCell{std::string(text), size, ink, brush, target.Order(), width, height, {}});
      return;
    }
    if (bytes_ + pixels * sizeof(TColor) > kCellCacheBytes) {
      for (TCell& cell : cells_) std::vector<TColor>().swap(cell.pixels);
      bytes_ = 0;
    }
    seen->width = width, seen->height = height;
    seen->pixels.reserve(pixels);
    for (std::int64_t y = box.Top; y < box.Bottom; ++y) {
      const TColor* row = target.Scanline(static_cast<int>(y)) + box.Left;
      seen->pixels.insert(seen->pixels.end(), row, row + width);
    }
    bytes_ += pixels * sizeof(TColor);
  }

 private:
  static constexpr std::size_t kLargestKeptCell = 32u << 10, kCellCacheBytes = 96u << 10, kMostCells = 64;
  std::vector<TCell> cells_;
  std::size_t bytes_ = 0;
};

// The visible part of a kept cell whose top-left corner is at `cell`'s.
void CopyCell(TBitmap& target, const TCellCache::TCell& kept, const TRect& cell, const TRect& visible) {
  const auto count = static_cast<std::size_t>(visible.Right - visible.Left);
  for (std::int64_t y = visible.Top; y < visible.Bottom; ++y) {
    const TColor* from = kept.pixels.data() +
                         static_cast<std::size_t>(y - cell.Top) * static_cast<std::size_t>(kept.width) +
                         static_cast<std::size_t>(visible.Left - cell.Left);
    std::copy_n(from, count, target.Scanline(static_cast<int>(y)) + visible.Left);
  }
}

}  // namespace

void DrawTextOn(TBitmap& target, const TRect& clip, std::int64_t left, std::int64_t top, int size, TColor ink,
                TColor brush, std::string_view utf8) {
  FontEngine& engine = FontEngine::Instance();
  const int em = RenderEm(size);
  const LineMetrics& line = engine.Metrics(em);
  const TRect cell{left, top, left + AdvanceWidth(engine, em, utf8), top + line.height};
  const TRect visible = Intersection(cell, clip);
  if (visible.Empty()) return;
  TCellCache& cells = TCellCache::Instance();
  TCellCache::TCell* kept = cells.Find(utf8, size, ink, brush, target.Order());
  if (kept != nullptr && !kept->pixels.empty() && kept->width == cell.Right - cell.Left &&
      kept->height == cell.Bottom - cell.Top) {
    CopyCell(target, *kept, cell, visible);
  } else {
    FillBox(target, visible, target.Stored(brush));
    DrawGlyphs(engine, em, utf8, target, cell, top + line.ascent, visible, target.Stored(ink));
    if (visible == cell) cells.Keep(kept, utf8, size, ink, brush, target, cell);
  }
  target.MarkDirty(visible);
}

TRect TextCellBox(std::int64_t left, std::int64_t top, int size, std::string_view utf8) {
  FontEngine& engine = FontEngine::Instance();
  const int em = RenderEm(size);
  return TRect{left, top, left + AdvanceWidth(engine, em, utf8), top + engine.Metrics(em).height};
}

TSize TCanvas::TextExtent(std::string_view utf8) {
  FontEngine& engine = FontEngine::Instance();
  const int em = RenderEm(Font.Size);
  const std::int64_t width = AdvanceWidth(engine, em, utf8);
  return TSize{static_cast<int>(std::min<std::int64_t>(width, INT_MAX)), engine.Metrics(em).height};
}
