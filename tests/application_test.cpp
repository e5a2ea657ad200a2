// The application object: the loop's turns, the error display and the routing
// of presses to the paint box, on the headless backend.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/application.h"
#include "platform/errors.h"
#include "platform/headless.h"

namespace {

TEST(ErrorBoxText, AppendsAFullStopAfterCharactersThatSortAfterIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"abc", "abc."},
      {"ends with a stop.", "ends with a stop."},
      {"dash-", "dash-"},  // '-' sorts before '.'
      {"comma,", "comma,"},
      {"slash/", "slash/."},                   // '/' sorts after '.'
      {"I/O エラー (32)", "I/O エラー (32)"},  // ')' sorts before '.'
      {"ファイル Bk.bmp は開けません", "ファイル Bk.bmp は開けません."},
      {"ビットマップイメージが不正です", "ビットマップイメージが不正です."},
  };
  for (const auto& [message, expected] : cases) EXPECT_EQ(ErrorBoxText(message), expected) << message;
}

TEST(ApplicationTitle, FileNameCutAtFirstDotWithTheRestLowered) {
  const std::pair<std::string, std::string> cases[] = {
      {"/usr/games/Kelvaro", "Kelvaro"},
      {"/opt/KELVARO.EXE", "Kelvaro"},
      {"kelvaro", "kelvaro"},
      {"./build/app/My.Game.bin", "My"},
      {"/x/.hidden", ""},
      {"Ärger", "Ärger"},
      // Only A to Z are lowered: their neighbours '@' and '[' stay, and so do
      // the lower-case letters and theirs, '`' and '{'.
      {"Z@AZ[`az{", "Z@az[`az{"},
      {"@ABYZ[", "@abyz["},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(ApplicationTitle(path), expected) << path;
}

// On Windows a folder's name ends at "\" as well as at "/"; on Linux a
// backslash is a character of the name like any other.
TEST(ApplicationTitle, FoldersEndAtTheSystemsSeparators) {
  const std::pair<std::string, std::string> cases[] = {
#ifdef _WIN32
      {"C:\\Games\\Kelvaro.exe", "Kelvaro"},
      {"C:\\Games/KELVARO.EXE", "Kelvaro"},
      {"\\\\server\\share\\Kel.Varo.exe", "Kel"},
      {"C:\\ゲーム\\Kelvaro.exe", "Kelvaro"},
#else
      {"C:\\Games\\Kelvaro.exe", "C:\\games\\kelvaro"},
      {"/opt/Back\\Slash", "Back\\slash"},
#endif
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(ApplicationTitle(path), expected) << path;
}

// A form with one paint box that records the presses it gets and can be told
// to fail.
class RecordingForm : public TForm {
 public:
  struct Press {
    TMouseButton button;
    int x, y;
    bool operator==(const Press&) const = default;
  };
  RecordingForm() {
    ClientWidth = 450, ClientHeight = 450;
    box.Left = 25, box.Top = 25, box.Width = 400, box.Height = 400;
    box.OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
      presses.push_back({button, x, y});
      if (failPresses) throw Exception("press failed");
    };
    InsertControl(background);
    InsertControl(box);
  }
  TImage background;
  TPaintBox box;
  std::vector<Press> presses;
  bool failPresses = false;
};

class ApplicationTest : public ::testing::Test {
 protected:
  THeadlessBackend backend;
  TApplication application{backend};
  RecordingForm* form = nullptr;
  std::vector<bool> idleDoneValues;
  void SetUp() override { application.CreateForm(form); }
};

TEST_F(ApplicationTest, EachTurnHandlesOneEventOrCallsIdleOnce) {
  int idleCalls = 0;
  application.OnIdle = [&](TObject*, bool& done) {
    EXPECT_TRUE(done) << "Done comes in true";
    done = false;
    ++idleCalls;
  };
  backend.PushPress(100, 100);
  backend.PushPress(101, 100);
  application.ProcessTurn();
  EXPECT_EQ(idleCalls, 0);
  EXPECT_EQ(form->presses.size(), 1u);
  application.ProcessTurn();
  EXPECT_EQ(idleCalls, 0);
  EXPECT_EQ(form->presses.size(), 2u);
  application.ProcessTurn();
  application.ProcessTurn();
  EXPECT_EQ(idleCalls, 2);
  EXPECT_EQ(backend.waits, 0) << "a handler that clears Done keeps the loop turning";
}

TEST_F(ApplicationTest, DoneLeftTrueMakesTheLoopWaitForAnEvent) {
  application.OnIdle = [](TObject*, bool&) {};
  application.ProcessTurn();
  EXPECT_EQ(backend.waits, 0);
  application.ProcessTurn();
  EXPECT_EQ(backend.waits, 1);
}

// The application keeps one form; a second one would be made and freed at
// once, leaving its reference dangling, so it is refused before it is made.
TEST_F(ApplicationTest, SecondCreateFormIsRefused) {
  RecordingForm* second = nullptr;
  EXPECT_THROW(application.CreateForm(second), std::logic_error);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(application.MainForm(), form);
  backend.PushPress(100, 100);
  application.ProcessTurn();
  EXPECT_EQ(form->presses.size(), 1u) << "the first form still gets the presses";
}

TEST_F(ApplicationTest, QuitEndsTheLoopBeforeAnyFurtherIdleCall) {
  int idleCalls = 0;
  application.OnIdle = [&](TObject*, bool& done) {
    done = false;
    ++idleCalls;
  };
  backend.PushQuit();
  backend.PushPress(100, 100);
  application.Run();
  EXPECT_EQ(idleCalls, 0);
  EXPECT_TRUE(application.Terminated());
  EXPECT_TRUE(backend.windowShown);
  EXPECT_FALSE(application.ProcessTurn());
}

TEST_F(ApplicationTest, AnErrorInIdleIsShownAndTheLoopGoesOn) {
  int idleCalls = 0;
  application.Title = "Kelvaro";
  application.OnIdle = [&](TObject*, bool& done) {
    done = false;
    if (++idleCalls == 1) throw EInOutError(100);
  };
  application.ProcessTurn();
  ASSERT_EQ(backend.errorBoxes.size(), 1u);
  EXPECT_EQ(backend.errorBoxes[0].caption, "Kelvaro");
  EXPECT_EQ(backend.errorBoxes[0].text, "ファイルの末尾以降を読み込みました.");
  application.ProcessTurn();
  EXPECT_EQ(idleCalls, 2);
  EXPECT_EQ(backend.waits, 0);
}

TEST_F(ApplicationTest, AnErrorInAPressIsShown) {
  form->failPresses = true;
  backend.PushPress(30, 30);
  application.ProcessTurn();
  ASSERT_EQ(backend.errorBoxes.size(), 1u);
  EXPECT_EQ(backend.errorBoxes[0].text, "press failed.");
}

TEST_F(ApplicationTest, PressesOfEveryButtonReachThePaintBoxInItsCoordinates) {
  using B = TMouseButton;
  backend.PushPress(25, 25, B::mbLeft);
  backend.PushRelease(25, 25, B::mbLeft);
  backend.PushPress(424, 424, B::mbRight);
  backend.PushPress(200, 30, B::mbMiddle);
  backend.PushPress(24, 100, B::mbLeft);  // the band: reaches nothing
  backend.PushPress(425, 100, B::mbRight);
  backend.PushPress(100, 449, B::mbMiddle);
  while (!backend.events.empty()) application.ProcessTurn();
  const std::vector<RecordingForm::Press> expected = {{B::mbLeft, 0, 0}, {B::mbRight, 399, 399}, {B::mbMiddle, 175, 5}};
  EXPECT_EQ(form->presses, expected);
}

TEST_F(ApplicationTest, LeftButtonHeldOnThePaintBoxKeepsThePointer) {
  using B = TMouseButton;
  backend.PushPress(100, 100, B::mbLeft);
  backend.PushPress(-50, 600, B::mbRight);  // outside the window, while held
  backend.PushPress(10, 10, B::mbMiddle);   // over the band, while held
  backend.PushRelease(-50, 600, B::mbLeft);
  backend.PushPress(10, 10, B::mbRight);  // released: the band again reaches nothing
  while (!backend.events.empty()) application.ProcessTurn();
  const std::vector<RecordingForm::Press> expected = {
      {B::mbLeft, 75, 75}, {B::mbRight, -75, 575}, {B::mbMiddle, -15, -15}};
  EXPECT_EQ(form->presses, expected);
}

TEST_F(ApplicationTest, OtherButtonsHeldDoNotKeepThePointer) {
  using B = TMouseButton;
  backend.PushPress(100, 100, B::mbRight);
  backend.PushPress(10, 10, B::mbRight);
  while (!backend.events.empty()) application.ProcessTurn();
  EXPECT_EQ(form->presses.size(), 1u);
}

}  // namespace

// An error box with a loop of its own calls this when the game window is
// uncovered: the window is repainted as an exposure between turns does (the
// playfield shows the picture under it) and put on the screen.
TEST_F(ApplicationTest, GivesTheBackendTheRepaintOfAnExposure) {
  application.ShowMainForm();
  form->box.Canvas().Pen.Color = clRed;
  form->box.Canvas().Brush.Color = clRed;
  form->box.Canvas().Rectangle(0, 0, 400, 400);
  application.ProcessTurn();
  ASSERT_EQ(form->ClientArea().Pixel(200, 200), clRed);
  const int presents = backend.presents;
  ASSERT_TRUE(backend.RepaintMainWindow);
  backend.RepaintMainWindow();
  EXPECT_EQ(form->ClientArea().Pixel(200, 200), form->Color);
  EXPECT_EQ(backend.presents, presents + 1);
  EXPECT_EQ(backend.lastPresentBox, (TRect{0, 0, 450, 450}));
}

TEST(ApplicationRepaint, IsTakenBackWhenTheApplicationGoes) {
  THeadlessBackend backend;
  {
    TApplication application(backend);
    EXPECT_TRUE(backend.RepaintMainWindow);
    backend.RepaintMainWindow();  // no form yet: nothing to repaint, nothing presented
    EXPECT_EQ(backend.presents, 0);
  }
  EXPECT_FALSE(backend.RepaintMainWindow);
}
