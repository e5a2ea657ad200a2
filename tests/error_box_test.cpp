// The error box's picture as both backends draw it: the message wrapped to
// the screen, the parts laid out and drawn, the box placed over its owner,
// and the headless backend keeping the picture when asked to; and which
// key sequences dismiss the box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/error_box.h"
#include "platform/error_box_keys.h"
#include "platform/errors.h"
#include "platform/forms.h"
#include "platform/headless.h"

namespace {

constexpr TSize kScreen{1024, 768};

int TextWidth(const std::string& text) {
  TBitmap surface(1, 1);
  surface.Canvas().Font.Size = 9;
  return surface.Canvas().TextExtent(text).cx;
}

// Lines wrap at three quarters of the screen, less the icon's column and the margin.
int WrapWidth(TSize screen) { return std::min(screen.cx - 16, screen.cx * 3 / 4) - 68 - 24; }

std::string Joined(const std::vector<std::string>& lines, const std::string& separator) {
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) joined += (i > 0 ? separator : "") + lines[i];
  return joined;
}

std::string Repeated(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

std::string WithoutSpaces(std::string text) {
  std::erase(text, ' ');
  return text;
}

bool Inside(const TRect& inner, TSize outer) {
  return inner.Left >= 0 && inner.Top >= 0 && inner.Right <= outer.cx && inner.Bottom <= outer.cy;
}

TEST(ErrorBoxLayout, ShortTextIsOneLineBesideTheIconAboveTheButton) {
  const std::string text = "ファイル Bk.bmp は開けません.";
  const TErrorBoxLayout layout = LayOutErrorBox(text, kScreen);
  ASSERT_EQ(layout.lines, std::vector<std::string>{text});
  EXPECT_EQ(layout.size.cx, 68 + TextWidth(text) + 24);
  EXPECT_EQ(layout.icon, (TRect{24, 24, 56, 56}));
  EXPECT_GE(layout.textLeft, layout.icon.Right);
  // The line's cell is centred on the icon's height.
  TBitmap surface(1, 1);
  surface.Canvas().Font.Size = 9;
  const int cell = surface.Canvas().TextExtent(text).cy;
  EXPECT_EQ(2 * layout.textTop + cell, layout.icon.Top + layout.icon.Bottom);
  EXPECT_GT(layout.lineHeight, cell);  // lines are spaced a little apart
  EXPECT_EQ(layout.button.Right - layout.button.Left, 75);
  EXPECT_EQ(layout.button.Bottom - layout.button.Top, 23);
  EXPECT_GE(layout.button.Top, layout.panel.Bottom);
  EXPECT_TRUE(Inside(layout.button, layout.size));
}

// Every message keeps all its characters in order, no line is wider than
// the wrap width, and the box fits the screen with room for a frame.
TEST(ErrorBoxLayout, WrapsEveryMessageToTheScreen) {
  struct Case {
    const char* what;
    std::string text;
    std::string separator;  // what joins the lines back into the message
    std::string joined;     // the message as the joined lines give it back
    std::size_t lines;      // at least
  };
  const std::string words = Repeated("stage file St13.txt ", 60) + "end";
  const std::string japanese = Repeated("ファイルは開けません", 60);
  const std::string longWord = "x" + Repeated("abcdefghij", 150);
  const std::string notUtf8 = Repeated("\xE3\x81", 300);
  const Case cases[] = {
      {"words", words, " ", words, 3},
      {"Japanese without spaces", japanese, "", japanese, 5},
      {"one word longer than a line", longWord, "", longWord, 3},
      {"line breaks of its own", "first\nsecond\r\nthird", "\n", "first\nsecond\nthird", 3},
      {"empty", "", "", "", 1},
      {"bytes that are no UTF-8", notUtf8, "", notUtf8, 2},
  };
  for (const Case& c : cases) {
    const TErrorBoxLayout layout = LayOutErrorBox(c.text, kScreen);
    EXPECT_GE(layout.lines.size(), c.lines) << c.what;
    EXPECT_EQ(Joined(layout.lines, c.separator), c.joined) << c.what;
    for (const std::string& line : layout.lines) EXPECT_LE(TextWidth(line), WrapWidth(kScreen)) << c.what;
    const TSize largest = LargestErrorBox(kScreen);
    EXPECT_LE(layout.size.cx, largest.cx) << c.what;
    EXPECT_LE(layout.size.cy, largest.cy) << c.what;
    EXPECT_TRUE(Inside(layout.button, layout.size)) << c.what;
  }
}

// More lines than the screen holds: the box stops at the screen's height and
// says that the message goes on.
TEST(ErrorBoxLayout, CutsWhatTheScreenCannotHoldWithAnEllipsis) {
  for (const TSize screen : {TSize{1024, 768}, TSize{320, 240}}) {
    const std::string text = Repeated("ファイルへのアクセスが拒否されました ", 20000);  // about a megabyte
    const TErrorBoxLayout layout = LayOutErrorBox(text, screen);
    const TSize largest = LargestErrorBox(screen);
    ASSERT_GE(layout.lines.size(), 1u);
    EXPECT_LE(layout.size.cy, largest.cy) << screen.cx;
    EXPECT_LE(layout.size.cx, std::max(largest.cx, 180)) << screen.cx;
    const std::string& last = layout.lines.back();
    EXPECT_EQ(last.substr(last.size() - 3), "…") << screen.cx;
    EXPECT_LE(TextWidth(last), WrapWidth(screen)) << screen.cx;
    // What is shown is the start of the message (line breaks drop spaces).
    std::vector<std::string> shown = layout.lines;
    shown.back().resize(shown.back().size() - 3);
    EXPECT_EQ(WithoutSpaces(text).rfind(WithoutSpaces(Joined(shown, "")), 0), 0u) << screen.cx;
  }
}

TEST(ErrorBoxPicture, ShowsTheStopIconTheTextAndTheFocusedButton) {
  const TErrorBoxLayout layout = LayOutErrorBox("ビットマップイメージが不正です.", kScreen);
  const auto picture = DrawErrorBox(layout);
  ASSERT_EQ(picture->Width(), layout.size.cx);
  ASSERT_EQ(picture->Height(), layout.size.cy);
  const TRect& icon = layout.icon;
  const TRect& button = layout.button;
  constexpr TColor kRed = 0x2311E8, kFocus = 0xD77800, kFace = 0xE1E1E1;
  const struct {
    const char* what;
    std::int64_t x, y;
    TColor colour;
  } pixels[] = {
      {"panel", 1, 1, clWhite},
      {"band", 1, layout.size.cy - 2, clBtnFace},
      {"disc, left of the cross", icon.Left + 4, icon.Top + 16, kRed},
      {"disc, above the cross", icon.Left + 16, icon.Top + 4, kRed},
      {"cross, middle", icon.Left + 16, icon.Top + 16, clWhite},
      {"cross, top left arm", icon.Left + 10, icon.Top + 10, clWhite},
      {"cross, bottom right arm", icon.Left + 21, icon.Top + 21, clWhite},
      {"outside the disc", icon.Left, icon.Top, clWhite},
      {"focus border, outer", button.Left, button.Top, kFocus},
      {"focus border, inner", button.Right - 2, button.Bottom - 2, kFocus},
      {"button face", button.Left + 3, button.Top + 3, kFace},
  };
  for (const auto& p : pixels) {
    EXPECT_EQ(picture->Pixel(static_cast<int>(p.x), static_cast<int>(p.y)), p.colour) << p.what;
  }
  // The text and the label: dark glyph pixels right of the icon and on the button.
  auto darkIn = [&](std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
    int dark = 0;
    for (auto y = top; y < bottom; ++y) {
      for (auto x = left; x < right; ++x) dark += (picture->Pixel(int(x), int(y)) & 0x808080) == 0;
    }
    return dark;
  };
  EXPECT_GT(darkIn(layout.textLeft, layout.textTop, layout.size.cx, layout.textTop + layout.lineHeight), 50);
  EXPECT_EQ(darkIn(layout.textLeft, 0, layout.size.cx, layout.textTop), 0);
  EXPECT_GT(darkIn(button.Left + 2, button.Top + 2, button.Right - 2, button.Bottom - 2), 5);
}

TEST(ErrorBoxPlace, CentredOverTheOwnerAndKeptOnTheScreen) {
  const TRect screen{0, 0, 1024, 768};
  const struct {
    const char* what;
    TRect owner;
    TSize box;
    TRect expected;
  } cases[] = {
      {"the game window", {292, 120, 742, 570}, {248, 122}, {393, 284, 641, 406}},
      {"an odd difference rounds up and left", {0, 0, 451, 451}, {100, 100}, {175, 175, 275, 275}},
      {"owner off the left and top", {-600, -500, -150, -50}, {248, 122}, {0, 0, 248, 122}},
      {"owner off the right and bottom", {900, 700, 1350, 1150}, {248, 122}, {776, 646, 1024, 768}},
      {"a box as large as the screen", {292, 120, 742, 570}, {1024, 768}, {0, 0, 1024, 768}},
      // Larger still (a screen smaller than the smallest box): its top-left
      // corner, with the title bar and the text's start, stays on the screen.
      {"a box larger than the screen", {292, 120, 742, 570}, {1100, 800}, {0, 0, 1100, 800}},
  };
  for (const auto& c : cases) EXPECT_EQ(PlaceErrorBox(c.box, c.owner, screen), c.expected) << c.what;
  const TRect offset{100, 50, 1124, 818};  // a screen that does not start at the origin
  EXPECT_EQ(PlaceErrorBox({248, 122}, {-600, -500, -150, -50}, offset), (TRect{100, 50, 348, 172}));
}

// A form whose start-up fails, for the application's error display.
class FailingForm : public TForm {
 public:
  FailingForm() {
    ClientWidth = 450, ClientHeight = 450;
    OnCreate = [](TObject*) { throw Exception("ファイル Bk.bmp は開けません"); };
  }
};

TEST(HeadlessErrorBox, KeepsThePictureOnlyWhenAskedFor) {
  for (const bool draw : {false, true}) {
    THeadlessBackend backend;
    backend.drawErrorBoxes = draw;
    backend.screenSize = TSize{640, 480};
    TApplication application(backend);
    FailingForm* form = nullptr;
    application.CreateForm(form);
    ASSERT_EQ(backend.errorBoxes.size(), 1u);
    const auto& box = backend.errorBoxes.front();
    EXPECT_EQ(box.text, "ファイル Bk.bmp は開けません.");
    if (!draw) {
      EXPECT_EQ(box.picture, nullptr);
      continue;
    }
    ASSERT_NE(box.picture, nullptr);
    const auto expected = DrawErrorBox(LayOutErrorBox(box.text, backend.screenSize));
    ASSERT_EQ(box.picture->Width(), expected->Width());
    ASSERT_EQ(box.picture->Height(), expected->Height());
    for (int y = 0; y < expected->Height(); ++y) {
      for (int x = 0; x < expected->Width(); ++x) ASSERT_EQ(box.picture->Pixel(x, y), expected->Pixel(x, y));
    }
  }
}

// On a desktop with a scale factor the box is laid out for the screen in
// game pixels and drawn with each pixel a block, as the game window is.
TEST(HeadlessErrorBox, AtTheDesktopsScaleEachPixelIsABlock) {
  THeadlessBackend backend;
  backend.drawErrorBoxes = true;
  backend.screenSize = TSize{2000, 1200};
  backend.scale = 2;
  const std::string text = "ファイル Bk.bmp は開けません.";
  backend.ShowErrorBox("Kelvaro", text);
  ASSERT_EQ(backend.errorBoxes.size(), 1u);
  const TBitmap& picture = *backend.errorBoxes.front().picture;
  const auto unscaled = DrawErrorBox(LayOutErrorBox(text, TSize{1000, 600}));
  ASSERT_EQ(picture.Width(), 2 * unscaled->Width());
  ASSERT_EQ(picture.Height(), 2 * unscaled->Height());
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x)
      ASSERT_EQ(picture.Pixel(x, y), unscaled->Pixel(x / 2, y / 2)) << x << ", " << y;
  }
}

// What the box's window reports to the key rule, one step at a time. The
// window system tells the keys held down right after each gain of the focus
// or the pointer.
struct KeyStep {
  enum Kind { FocusIn, FocusOut, PointerIn, PointerOut, Down, Repeat, Up } kind;
  TBoxKey key = TBoxKey::Return;
  TBoxKeySet downNow;  // for FocusIn and PointerIn: the keys down at that moment
};
KeyStep FocusIn(TBoxKeySet down = {}) { return {KeyStep::FocusIn, TBoxKey::Return, down}; }
KeyStep FocusOut() { return {KeyStep::FocusOut, TBoxKey::Return, {}}; }
KeyStep PointerIn(TBoxKeySet down = {}) { return {KeyStep::PointerIn, TBoxKey::Return, down}; }
KeyStep PointerOut() { return {KeyStep::PointerOut, TBoxKey::Return, {}}; }
KeyStep Down(TBoxKey key = TBoxKey::Return) { return {KeyStep::Down, key, {}}; }
KeyStep Repeat(TBoxKey key = TBoxKey::Return) { return {KeyStep::Repeat, key, {}}; }
KeyStep Up(TBoxKey key = TBoxKey::Return) { return {KeyStep::Up, key, {}}; }

// The index of the step whose release dismissed the box, -1 for none; a
// dismissal ends the sequence.
int DismissingStep(const std::vector<KeyStep>& steps) {
  TErrorBoxKeys keys;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const KeyStep& step = steps[i];
    switch (step.kind) {
      case KeyStep::FocusIn:
        keys.Focus(true);
        keys.KeysDown(step.downNow);
        break;
      case KeyStep::FocusOut: keys.Focus(false); break;
      case KeyStep::PointerIn:
        keys.Pointer(true);
        keys.KeysDown(step.downNow);
        break;
      case KeyStep::PointerOut: keys.Pointer(false); break;
      case KeyStep::Down: keys.Press(step.key, false); break;
      case KeyStep::Repeat: keys.Press(step.key, true); break;
      case KeyStep::Up:
        if (keys.Release(step.key)) return static_cast<int>(i);
        break;
    }
  }
  return -1;
}

TEST(ErrorBoxKeys, DismissOnlyWithAPressThatBeganWhileTheBoxTookKeys) {
  const TBoxKeySet returnDown = TBoxKeySet::Of(TBoxKey::Return);
  const TBoxKey space = TBoxKey::Space, escape = TBoxKey::Escape, enter = TBoxKey::KeypadEnter;
  const struct {
    const char* what;
    std::vector<KeyStep> steps;
    int dismissedAt;
  } cases[] = {
      {"pressed and released in the box", {FocusIn(), Down(), Up()}, 2},
      {"keypad Enter", {FocusIn(), Down(enter), Up(enter)}, 2},
      {"Space", {FocusIn(), Down(space), Up(space)}, 2},
      {"Escape", {FocusIn(), Down(escape), Up(escape)}, 2},
      {"pressed in the box and held with repeats", {FocusIn(), Down(), Repeat(), Repeat(), Up()}, 4},
      {"held from before, repeating", {FocusIn(returnDown), Repeat(), Repeat(), Repeat(), Up()}, -1},
      // Pressed in another program: the first repeat in the box looks like a
      // fresh press to the window system's client.
      {"held from before, its repeats reported as presses", {FocusIn(returnDown), Down(), Down(), Up()}, -1},
      {"held from before, then pressed again", {FocusIn(returnDown), Repeat(), Up(), Down(), Up()}, 4},
      {"released after the box lost the focus", {FocusIn(), Down(), FocusOut(), Up()}, -1},
      {"focus lost and regained while held", {FocusIn(), Down(), FocusOut(), FocusIn(returnDown), Up()}, -1},
      {"focus lost and regained, then pressed", {FocusIn(), FocusOut(), FocusIn(), Down(), Up()}, 4},
      {"pressed before the box had the focus", {Down(), FocusIn(returnDown), Up()}, -1},
      {"the pointer over the box, no focus", {PointerIn(), Down(), Up()}, 2},
      {"neither focus nor pointer", {Down(), Up()}, -1},
      {"the pointer left, the focus stayed", {FocusIn(), PointerIn(), Down(), PointerOut(), Up()}, 4},
      {"the pointer left, no focus", {PointerIn(), Down(), PointerOut(), Up()}, -1},
      {"the pointer came with the key held", {PointerIn(returnDown), Repeat(), Up()}, -1},
      {"the focus came while the pointer was already over it", {PointerIn(), Down(), FocusIn(returnDown), Up()}, 3},
      {"one key held from before, another pressed",
       {FocusIn(TBoxKeySet::Of(space)), Repeat(space), Down(), Up(space), Up()},
       4},
      {"a release of another key", {FocusIn(), Down(escape), Up(), Up(escape)}, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(DismissingStep(c.steps), c.dismissedAt) << c.what;
}

}  // namespace
