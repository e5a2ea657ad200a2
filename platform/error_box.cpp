#include "platform/error_box.h"

#include <algorithm>
#include <string_view>

#include "platform/text.h"

namespace {

// The look of a message box at 96 pixels per inch: a white panel with the
// icon and the text, a band in the window colour holding the button.
constexpr int kFontPoints = 9;  // 12 pixels, the system's message font size
constexpr int kMargin = 24;
constexpr int kIconSize = 32;
constexpr int kIconGap = 12;                               // between the icon and the text
constexpr int kTextLeft = kMargin + kIconSize + kIconGap;  // 68
constexpr int kBandHeight = 42;
constexpr int kButtonWidth = 75, kButtonHeight = 23;
constexpr int kButtonRight = 12;  // from the box's right edge
constexpr int kSmallestWidth = 180;
constexpr int kLeading = 3;  // between the cells of two lines
// Room a window manager's frame and title bar take around the box.
constexpr int kFrameWidth = 16, kFrameHeight = 40;

constexpr TColor kStopRed = 0x2311E8;     // the stop icon's disc
constexpr TColor kButtonFace = 0xE1E1E1;  // the button's inside
constexpr TColor kFocusBlue = 0xD77800;   // the border of the button that has the focus

constexpr std::string_view kEllipsis = "…";

// Widths of texts in the box's font. The cell box is the sum of the glyphs'
// whole-pixel advances, so the width of two texts side by side is the sum
// of their widths.
class TMeasure {
 public:
  TMeasure() { surface_.Canvas().Font.Size = kFontPoints; }
  int Width(std::string_view text) { return surface_.Canvas().TextExtent(text).cx; }
  int LineHeight() { return surface_.Canvas().TextExtent("").cy; }

 private:
  TBitmap surface_{1, 1};
};

// Fills `lines` with one paragraph (no line breaks in it) broken to lines
// of at most `wrap` pixels; stops early once `limit` lines exist.
class TWrapper {
 public:
  TWrapper(TMeasure& measure, int wrap, std::size_t limit, std::vector<std::string>& lines)
      : measure_(measure), wrap_(wrap), limit_(limit), lines_(lines), space_(measure.Width(" ")) {}

  void Paragraph(std::string_view paragraph) {
    std::size_t start = 0;
    while (lines_.size() <= limit_) {
      const std::size_t end = std::min(paragraph.find(' ', start), paragraph.size());
      Word(paragraph.substr(start, end - start));
      if (end >= paragraph.size()) break;
      start = end + 1;
    }
    Push();
  }

 private:
  void Word(std::string_view word) {
    const int width = measure_.Width(word);
    if (!started_) {
      started_ = true;
    } else if (width_ + space_ + width <= wrap_) {
      line_ += ' ';
      width_ += space_;
    } else {
      Push();
      started_ = true;
    }
    if (width_ + width <= wrap_) {
      line_ += word;
      width_ += width;
      return;
    }
    // Wider than a line: broken between its characters.
    for (std::size_t pos = 0; pos < word.size();) {
      const std::size_t first = pos;
      NextCodepoint(word, pos);
      const std::string_view character = word.substr(first, pos - first);
      const int characterWidth = measure_.Width(character);
      if (width_ + characterWidth > wrap_ && !line_.empty()) {
        Push();
        started_ = true;
      }
      line_ += character;
      width_ += characterWidth;
    }
  }

  void Push() {
    if (!started_) return;
    lines_.push_back(std::move(line_));
    line_.clear();
    width_ = 0;
    started_ = false;
  }

  TMeasure& measure_;
  int wrap_;
  std::size_t limit_;
  std::vector<std::string>& lines_;
  int space_;
  std::string line_;
  int width_ = 0;
  bool started_ = false;
};

// The message's lines; at most `limit`, the last of a cut message ending in "…".
std::vector<std::string> WrapText(const std::string& text, TMeasure& measure, int wrap, std::size_t limit) {
  std::vector<std::string> lines;
  TWrapper wrapper(measure, wrap, limit, lines);
  std::string_view rest = text;
  while (lines.size() <= limit) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view paragraph = rest.substr(0, end);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
    wrapper.Paragraph(paragraph);
    if (end >= rest.size()) break;
    rest.remove_prefix(end + 1);
  }
  if (lines.size() > limit) {
    lines.resize(limit);
    std::string& last = lines.back();
    // Whole characters come off the end until the ellipsis fits.
    while (!last.empty() && measure.Width(last) + measure.Width(kEllipsis) > wrap) {
      std::size_t cut = last.size() - 1;
      while (cut > 0 && (static_cast<unsigned char>(last[cut]) & 0xC0) == 0x80) --cut;
      last.resize(cut);
    }
    last += kEllipsis;
  }
  return lines;
}

int WidestLine(const std::vector<std::string>& lines, TMeasure& measure) {
  int widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, measure.Width(line));
  return widest;
}

void FillBox(TCanvas& canvas, const TRect& box, TColor pen, TColor brush) {
  canvas.Pen.Color = pen;
  canvas.Brush.Color = brush;
  canvas.Rectangle(box.Left, box.Top, box.Right, box.Bottom);
}

// A red disc with a white diagonal cross, four pixels thick, across its middle.
void DrawStopIcon(TCanvas& canvas, const TRect& icon) {
  canvas.Pen.Color = kStopRed;
  canvas.Brush.Color = kStopRed;
  canvas.Ellipse(icon.Left, icon.Top, icon.Right, icon.Bottom);
  constexpr int kFirstRow = 9, kRows = 14;
  for (int row = 0; row < kRows; ++row) {
    const std::int64_t y = icon.Top + kFirstRow + row;
    const std::int64_t falling = icon.Left + kFirstRow - 1 + row;  // from top left down to the right
    const std::int64_t rising = icon.Left + kFirstRow + kRows - 3 - row;
    FillBox(canvas, {falling, y, falling + 4, y + 1}, clWhite, clWhite);
    FillBox(canvas, {rising, y, rising + 4, y + 1}, clWhite, clWhite);
  }
}

// The one button, with the two-pixel border of the button that has the focus.
void DrawOkButton(TCanvas& canvas, const TRect& button) {
  FillBox(canvas, button, kFocusBlue, kButtonFace);
  FillBox(canvas, {button.Left + 1, button.Top + 1, button.Right - 1, button.Bottom - 1}, kFocusBlue, kButtonFace);
  canvas.Brush.Color = kButtonFace;
  canvas.Font.Color = clBlack;
  const TSize label = canvas.TextExtent("OK");
  canvas.TextOut(static_cast<int>(button.Left + (button.Right - button.Left - label.cx) / 2),
                 static_cast<int>(button.Top + (button.Bottom - button.Top - label.cy) / 2), "OK");
}

}  // namespace

TSize LargestErrorBox(TSize screen) {
  return TSize{std::max(screen.cx - kFrameWidth, 1), std::max(screen.cy - kFrameHeight, 1)};
}

TErrorBoxLayout LayOutErrorBox(const std::string& text, TSize screen) {
  TMeasure measure;
  const TSize largest = LargestErrorBox(screen);
  // Lines no wider than three quarters of the screen, as a message box is.
  const int wrap = std::max(std::min(largest.cx, screen.cx * 3 / 4) - kTextLeft - kMargin, 1);
  TErrorBoxLayout layout;
  layout.lineHeight = std::max(measure.LineHeight(), 1) + kLeading;
  const int roomForLines = largest.cy - kBandHeight - 2 * kMargin;
  const auto limit = static_cast<std::size_t>(std::max(roomForLines / layout.lineHeight, 1));
  layout.lines = WrapText(text, measure, wrap, limit);

  // From the first cell's top to the last cell's bottom.
  const int textHeight = static_cast<int>(layout.lines.size()) * layout.lineHeight - kLeading;
  const int content = std::max(kIconSize, textHeight);
  const int panelHeight = kMargin + content + kMargin;
  const int width = std::min(std::max(kTextLeft + WidestLine(layout.lines, measure) + kMargin, kSmallestWidth),
                             std::max(largest.cx, kSmallestWidth));
  layout.size = TSize{width, panelHeight + kBandHeight};
  layout.panel = TRect{0, 0, width, panelHeight};
  layout.icon = TRect{kMargin, kMargin, kMargin + kIconSize, kMargin + kIconSize};
  layout.textLeft = kTextLeft;
  layout.textTop = kMargin + (content - textHeight) / 2;
  const int buttonLeft = width - kButtonRight - kButtonWidth;
  const int buttonTop = panelHeight + (kBandHeight - kButtonHeight) / 2;
  layout.button = TRect{buttonLeft, buttonTop, buttonLeft + kButtonWidth, buttonTop + kButtonHeight};
  return layout;
}

std::unique_ptr<TBitmap> DrawErrorBox(const TErrorBoxLayout& layout, int scale) {
  auto picture = std::make_unique<TBitmap>(layout.size.cx, layout.size.cy);
  TCanvas& canvas = picture->Canvas();
  canvas.Font.Size = kFontPoints;
  FillBox(canvas, TRect{0, 0, layout.size.cx, layout.size.cy}, clBtnFace, clBtnFace);
  FillBox(canvas, layout.panel, clWhite, clWhite);
  DrawStopIcon(canvas, layout.icon);
  canvas.Brush.Color = clWhite;
  canvas.Font.Color = clBlack;
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    canvas.TextOut(layout.textLeft, layout.textTop + static_cast<int>(i) * layout.lineHeight, layout.lines[i]);
  }
  DrawOkButton(canvas, layout.button);
  picture->TakeDirty();
  if (scale <= 1) return picture;
  auto large = std::make_unique<TBitmap>();  // each pixel as a scale x scale block
  ScaleUp(*picture, scale, *large);
  large->TakeDirty();
  return large;
}

TRect PlaceErrorBox(TSize box, const TRect& owner, const TRect& screen) {
  std::int64_t left = owner.Left + (owner.Right - owner.Left - box.cx) / 2;
  std::int64_t top = owner.Top + (owner.Bottom - owner.Top - box.cy) / 2;
  left = std::max(std::min(left, screen.Right - box.cx), screen.Left);
  top = std::max(std::min(top, screen.Bottom - box.cy), screen.Top);
  return TRect{left, top, left + box.cx, top + box.cy};
}
