// Loading a picture from a Windows bitmap file (the background, Bk.bmp) and
// showing it in an image component.
//
// Every header field is checked against the file's real size before a
// single pixel is allocated, so a damaged or hostile file gives
// EInvalidGraphic, never a crash or a huge allocation. A picture shown by an
// image keeps only what the image can show; only those rows are read. Supported: the 12-byte core header and the 40,
// 108 and 124-byte info headers; 1, 4 and 8 bits with a palette, 16 and 32 bits plain or with colour masks, 24 bits;
// bottom-up and top-down rows. Run-length compressed files are refused as invalid.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/forms.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// A background picture is a few hundred kilobytes; anything this large is
// not one, and is refused without being read.
constexpr std::uint64_t kMaxFileBytes = 256ull << 20;
// At most this many pixels (256 MB of them in memory): a 1-bit file can
// promise 32 pixels per byte it holds, so the file size alone is no limit.
constexpr std::uint64_t kMaxPixels = 1ull << 26;

constexpr std::uint64_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::uint32_t kRgb = 0;        // BI_RGB: plain pixels
constexpr std::uint32_t kBitFields = 3;  // BI_BITFIELDS: pixels under colour masks

// The headers, the colour masks and the largest colour table all lie in
// the first 14 + 124 + 12 + 256 * 4 bytes of a file.
constexpr std::size_t kHeadBytes = 1174;

// What the loader reads of a picture file: its first bytes (all of a small
// file) and then only the pixel rows it keeps. So memory does not grow with
// the file, however large the picture. Only a regular file is
// opened as a picture, not a folder, a pipe or a device; a failure of the
// system to read is the open error, a file that shrinks meanwhile is invalid.
class TPictureFile {
 public:
  explicit TPictureFile(const std::string& fileName) : fileName_(fileName), reader_(Open(fileName)) {
    try {
      if (reader_->Kind() != TFileKind::File) throw EFOpenError(fileName);
      size_ = *reader_->Size();
      if (size_ > kMaxFileBytes) throw EInvalidGraphic();
      head_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size_, kHeadBytes)));
      head_.resize(reader_->Read(head_.data(), head_.size()));
      if (head_.size() < std::min<std::uint64_t>(size_, kHeadBytes)) size_ = head_.size();
    } catch (const EInOutError&) {
      throw EFOpenError(fileName);
    }
  }

  const TBytes& Head() const { return head_; }
  std::uint64_t Size() const { return size_; }

  // Reads `count` bytes from `offset`, which the layout has checked to lie in the file.
  void ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t count) {
    try {
      if (reader_->ReadAt(offset, data, count) != count) throw EInvalidGraphic();
    } catch (const EInOutError&) {
      throw EFOpenError(fileName_);
    }
  }

 private:
  static std::unique_ptr<TFileReader> Open(const std::string& fileName) {
    try {
      return std::make_unique<TFileReader>(fileName);
    } catch (const EInOutError&) {
      throw EFOpenError(fileName);
    }
  }

  std::string fileName_;
  std::unique_ptr<TFileReader> reader_;
  std::uint64_t size_ = 0;
  TBytes head_;
};

// Little-endian fields; the caller has checked that they lie in the file.
std::uint32_t Read16(const TBytes& bytes, std::uint64_t offset) {
  const auto at = static_cast<std::size_t>(offset);  // inside the file, so it fits any size_t
  return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t Read32(const TBytes& bytes, std::uint64_t at) { return Read16(bytes, at) | Read16(bytes, at + 2) << 16; }

// One colour channel of 16 and 32-bit pixels: where its bits lie.
struct TChannel {
  std::uint32_t mask = 0;
  int shift = 0, bits = 0;
};

// What the headers say, once checked against the file.
struct TLayout {
  std::int64_t width = 0, height = 0;  // height > 0
  bool topDown = false;
  int bitCount = 0;
  std::uint64_t pixelOffset = 0, stride = 0;
  std::vector<TColor> palette;         // for 1, 4 and 8 bits
  std::array<TChannel, 3> channels{};  // red, green, blue, for 16 and 32 bits
};

// The header fields that the two header kinds share.
struct THeaderFields {
  std::uint32_t headerBytes = 0;
  std::int64_t width = 0, height = 0;
  int bitCount = 0;
  std::uint32_t compression = kRgb, coloursUsed = 0;
};

THeaderFields ReadHeaderFields(const TBytes& bytes) {
  if (bytes.size() < kFileHeaderBytes + 4 || bytes[0] != 'B' || bytes[1] != 'M') throw EInvalidGraphic();
  THeaderFields fields;
  fields.headerBytes = Read32(bytes, kFileHeaderBytes);
  const std::uint32_t size = fields.headerBytes;
  if (size != kCoreHeaderBytes && size != 40 && size != 108 && size != 124) throw EInvalidGraphic();
  if (kFileHeaderBytes + size > bytes.size()) throw EInvalidGraphic();
  if (size == kCoreHeaderBytes) {
    fields.width = Read16(bytes, 18);
    fields.height = Read16(bytes, 20);
    fields.bitCount = static_cast<int>(Read16(bytes, 24));
  } else {
    fields.width = static_cast<std::int32_t>(Read32(bytes, 18));
    fields.height = static_cast<std::int32_t>(Read32(bytes, 22));
    fields.bitCount = static_cast<int>(Read16(bytes, 28));
    fields.compression = Read32(bytes, 30);
    fields.coloursUsed = Read32(bytes, 46);
  }
  return fields;
}

// The size checks: dimensions, bit depth, compression and where the pixel
// rows lie, all in 64 bits.
void CheckGeometry(const TBytes& bytes, std::uint64_t fileSize, const THeaderFields& fields, TLayout& layout) {
  const int bits = fields.bitCount;
  const bool core = fields.headerBytes == kCoreHeaderBytes;
  const bool knownBits = bits == 1 || bits == 4 || bits == 8 || bits == 24 || (!core && (bits == 16 || bits == 32));
  const bool knownCompression =
      fields.compression == kRgb || (fields.compression == kBitFields && (bits == 16 || bits == 32));
  if (!knownBits || !knownCompression || fields.width <= 0 || fields.height == 0) throw EInvalidGraphic();
  layout.width = fields.width;
  layout.height = fields.height < 0 ? -fields.height : fields.height;
  layout.topDown = fields.height < 0;
  layout.bitCount = bits;
  if (static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(layout.height) > kMaxPixels) {
    throw EInvalidGraphic();
  }
  layout.stride = (static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(bits) + 31) / 32 * 4;
  layout.pixelOffset = Read32(bytes, 10);
  const std::uint64_t pixelBytes = layout.stride * static_cast<std::uint64_t>(layout.height);
  if (layout.pixelOffset < kFileHeaderBytes + fields.headerBytes || layout.pixelOffset > fileSize ||
      pixelBytes > fileSize - layout.pixelOffset) {
    throw EInvalidGraphic();
  }
}

// Colour tables list blue, green, red (and a spare byte in the info headers).
void ReadPalette(const TBytes& bytes, const THeaderFields& fields, std::uint64_t at, TLayout& layout) {
  const bool core = fields.headerBytes == kCoreHeaderBytes;
  const std::uint64_t entryBytes = core ? 3 : 4;
  const std::uint64_t most = std::uint64_t{1} << fields.bitCount;
  // A table may claim more colours than the depth can index; those are never
  // used. The core header gives no count: its table fills the gap up to the
  // pixel rows, however short.
  std::uint64_t entries = fields.coloursUsed == 0 ? most : std::min<std::uint64_t>(fields.coloursUsed, most);
  if (core) entries = std::min<std::uint64_t>(most, (layout.pixelOffset - at) / entryBytes);
  if (at + entries * entryBytes > bytes.size()) throw EInvalidGraphic();
  layout.palette.resize(static_cast<std::size_t>(entries));
  for (std::uint64_t i = 0; i < entries; ++i) {
    const auto entry = static_cast<std::size_t>(at + i * entryBytes);
    layout.palette[static_cast<std::size_t>(i)] =
        TColor{bytes[entry + 2]} | TColor{bytes[entry + 1]} << 8 | TColor{bytes[entry]} << 16;
  }
}

// A mask must be one run of bits inside the pixel; an empty mask gives a
// channel that is always 0.
TChannel MakeChannel(std::uint32_t mask, int bitCount) {
  if (bitCount == 16 && mask > 0xFFFF) throw EInvalidGraphic();
  TChannel channel;
  channel.mask = mask;
  if (mask == 0) return channel;
  channel.shift = __builtin_ctz(mask);
  channel.bits = __builtin_popcount(mask);
  const std::uint64_t run = ((std::uint64_t{1} << channel.bits) - 1) << channel.shift;
  if (run != mask) throw EInvalidGraphic();
  return channel;
}

// Without masks in the file, 16 bits are 5-5-5 and 32 bits 8-8-8 with the
// top byte unused. The masks follow the 40-byte header, or lie inside the
// larger ones at the same place.
void ReadChannels(const TBytes& bytes, const THeaderFields& fields, TLayout& layout) {
  std::array<std::uint32_t, 3> masks = fields.bitCount == 16
                                           ? std::array<std::uint32_t, 3>{0x7C00, 0x03E0, 0x001F}
                                           : std::array<std::uint32_t, 3>{0xFF0000, 0x00FF00, 0x0000FF};
  if (fields.compression == kBitFields) {
    const std::uint64_t at = kFileHeaderBytes + 40;
    if (at + 12 > bytes.size()) throw EInvalidGraphic();
    for (std::size_t i = 0; i < 3; ++i) masks[i] = Read32(bytes, at + 4 * i);
  }
  for (std::size_t i = 0; i < 3; ++i) layout.channels[i] = MakeChannel(masks[i], fields.bitCount);
}

// Everything but the pixel rows lies in the file's head, which is the whole
// file when that is shorter: a table or mask that the head does not hold
// lies past the end of the file.
TLayout CheckLayout(const TPictureFile& file) {
  const TBytes& bytes = file.Head();
  const THeaderFields fields = ReadHeaderFields(bytes);
  TLayout layout;
  CheckGeometry(bytes, file.Size(), fields, layout);
  if (fields.bitCount <= 8) {
    const bool masksAfterHeader = fields.headerBytes == 40 && fields.compression == kBitFields;
    ReadPalette(bytes, fields, kFileHeaderBytes + fields.headerBytes + (masksAfterHeader ? 12 : 0), layout);
  } else if (fields.bitCount != 24) {
    ReadChannels(bytes, fields, layout);
  }
  return layout;
}

// A channel's value widened to 8 bits by repeating its bit pattern, so that
// an all-ones value is 255 and 0 stays 0.
TColor ChannelValue(const TChannel& channel, std::uint32_t pixel) {
  if (channel.bits == 0) return 0;
  const std::uint32_t value = (pixel & channel.mask) >> channel.shift;
  if (channel.bits >= 8) return value >> (channel.bits - 8);
  std::uint32_t wide = value << (8 - channel.bits);
  for (int filled = channel.bits; filled < 8; filled *= 2) wide |= wide >> filled;
  return wide & 0xFF;
}

TColor MaskedColour(const TLayout& layout, std::uint32_t pixel) {
  return ChannelValue(layout.channels[0], pixel) | ChannelValue(layout.channels[1], pixel) << 8 |
         ChannelValue(layout.channels[2], pixel) << 16;
}

// The first `width` pixels of one file row into one bitmap row.
void DecodeRow(const TLayout& layout, const std::uint8_t* source, std::int64_t width, TColor* row) {
  const int bits = layout.bitCount;
  for (std::int64_t x = 0; x < width; ++x) {
    if (bits <= 8) {
      const std::int64_t bit = x * bits;
      const unsigned index = (source[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
      // An index past the end of a short colour table shows black.
      row[x] = index < layout.palette.size() ? layout.palette[index] : clBlack;
    } else if (bits == 24) {
      const std::uint8_t* p = source + 3 * x;
      row[x] = TColor{p[2]} | TColor{p[1]} << 8 | TColor{p[0]} << 16;
    } else if (bits == 16) {
      row[x] = MaskedColour(layout, static_cast<std::uint32_t>(source[2 * x] | source[2 * x + 1] << 8));
    } else {
      const std::uint8_t* p = source + 4 * x;
      const std::uint32_t pixel = p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
      row[x] = MaskedColour(layout, pixel);
    }
  }
}

// Rows are read a chunk of whole rows at a time.
constexpr std::uint64_t kChunkBytes = 64 << 10;

// The top-left `kept` part of the picture. Its rows lie one after the other
// in the file (the last rows of a bottom-up file, the first of a top-down
// one), so they are read in one pass from the first to the last, a chunk of
// rows at a time. Only where a file row is much longer than the part kept
// of it (a picture far wider than the image) is each row's part read alone.
std::unique_ptr<TBitmap> Decode(TPictureFile& file, const TLayout& layout, const TSize& kept) {
  const std::int64_t width = std::min<std::int64_t>(layout.width, kept.cx);
  const std::int64_t height = std::min<std::int64_t>(layout.height, kept.cy);
  auto bitmap = std::make_unique<TBitmap>(static_cast<int>(width), static_cast<int>(height));
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * layout.bitCount + 7) / 8;
  const std::uint64_t stride = layout.stride;
  const bool rowByRow = stride > 4 * rowBytes;
  const std::uint64_t rowsPerChunk = rowByRow ? 1 : std::max<std::uint64_t>(1, kChunkBytes / stride);
  const std::uint64_t firstFileRow = layout.topDown ? 0 : static_cast<std::uint64_t>(layout.height - height);
  TBytes chunk(static_cast<std::size_t>((rowsPerChunk - 1) * stride + rowBytes));
  for (std::uint64_t done = 0; done < static_cast<std::uint64_t>(height); done += rowsPerChunk) {
    const std::uint64_t rows = std::min<std::uint64_t>(rowsPerChunk, static_cast<std::uint64_t>(height) - done);
    file.ReadAt(layout.pixelOffset + (firstFileRow + done) * stride, chunk.data(),
                static_cast<std::size_t>((rows - 1) * stride + rowBytes));
    for (std::uint64_t k = 0; k < rows; ++k) {
      const std::uint64_t fileRow = firstFileRow + done + k;
      const std::uint64_t y = layout.topDown ? fileRow : static_cast<std::uint64_t>(layout.height) - 1 - fileRow;
      DecodeRow(layout, chunk.data() + k * stride, width, bitmap->Scanline(static_cast<int>(y)));
    }
  }
  return bitmap;
}

}  // namespace

// Any earlier picture is dropped first, so a failed load always leaves the
// picture empty, as the error display's caller expects. Memory that cannot
// be had makes the picture invalid, like any other picture that cannot be
// loaded.
void TPicture::LoadFromFile(const std::string& fileName) {
  bitmap_.reset();
  try {
    TPictureFile file(fileName);
    const TLayout layout = CheckLayout(file);
    bitmap_ = Decode(file, layout, KeptSize());
  } catch (const std::bad_alloc&) {
    throw EInvalidGraphic();
  }
}

TSize TPicture::KeptSize() const {
  constexpr int kWhole = std::numeric_limits<int>::max();
  if (shownBy_ == nullptr) return TSize{kWhole, kWhole};
  return TSize{std::max(shownBy_->Width, 1), std::max(shownBy_->Height, 1)};
}

// The picture keeps its own size and is cut off at the image's box; a view
// canvas on the client area does both cuts.
void TImage::Paint(TBitmap& client) {
  const TBitmap* picture = Picture.Bitmap();
  if (picture == nullptr) return;
  TCanvas view(client, Left, Top, Width, Height);
  view.Draw(0, 0, *picture);
}
