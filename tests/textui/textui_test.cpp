/*
 * Checks the screen, colour, cursor, keyboard and country functions of textui on the headless
 * platform, whose screen memory, tones and pending keys can be read back. The fixture paints the
 * whole screen with dots in a known colour, so a test can tell drawn cells from untouched ones.
 * Modes, colours and letters are globals that one call sets and later calls use, which makes the
 * order of the steps within a test matter. The last two tests cover starting and stopping the
 * library, one of them in a child process because the program ends there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.h"
#include "textui/textui.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/system.h"
#include "testsupport.h"

namespace {

using plat::headless::Attr;
using plat::headless::Char;

constexpr uint8_t kBack = 0x1E;  // what the screen holds before a test draws
// Dark grey on black. It differs from kBack and from the box colour, so shaded cells can be
// recognised by attribute alone.
constexpr uint8_t kShadow = 0x08;

// Errors must come back in core::ErrorNr and not end the program, hence the halt is off. The
// screen is filled last, after the base class has done its setup.
class ScreenUtilsTest : public qxtest::TempDirTest {
 protected:
  void SetUp() override {
    qxtest::TempDirTest::SetUp();
    core::HaltOnError = false;
    FillScreen();
  }
  // The window is opened to full size first, as ClrScr works within the current window and a test
  // may have narrowed it. Tests with several cases call this again before each case.
  static void FillScreen() {
    plat::Window(1, 1, 80, 25);
    plat::SetTextAttr(kBack);
    plat::ClrScr();
    for (int row = 1; row <= 25; ++row) textui::PutText(std::string(80, '.'), row, 1, kBack);
  }
  // All cells, character and attribute, for whole-screen comparisons.
  static std::vector<uint8_t> Cells() {
    const uint8_t* mem = plat::VideoMemory();
    // Returns a copy, so a saved picture stays as it was while the next one is drawn.
    return std::vector<uint8_t>(mem, mem + plat::kScreenBytes);
  }
};

struct FrameCase {
  int style;
  std::vector<uint8_t> chars;  // top-left, bottom, top, top-right, side, bottom-left, bottom-right
};

TEST_F(ScreenUtilsTest, BoxShouldDrawEveryStyleWithItsShadow) {
  const std::vector<FrameCase> cases = {
      {1, {0xDA, 0xC4, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9}},
      {2, {0xC9, 0xCD, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC}},
      {3, {0xDB, 0xDC, 0xDF, 0xDB, 0xDB, 0xDB, 0xDB}},
      {4, {0xD6, 0xC4, 0xC4, 0xB7, 0xBA, 0xD3, 0xBD}},
      {5, {0xD5, 0xCD, 0xCD, 0xB8, 0xB3, 0xD4, 0xBE}},
      {9, {0xDA, 0xC4, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9}},  // unknown: single
  };
  for (const auto& c : cases) {
    FillScreen();
    // Bit 7 of the style asks for the shadow; the low bits choose the frame.
    textui::Box(10, 5, 20, 9, c.style | 0x80, "");
    const auto& f = c.chars;
    const std::string at = "style " + std::to_string(c.style);
    EXPECT_EQ(Char(10, 5), f[0]) << at;
    EXPECT_EQ(Char(15, 9), f[1]) << at;
    EXPECT_EQ(Char(15, 5), f[2]) << at;
    EXPECT_EQ(Char(20, 5), f[3]) << at;
    EXPECT_EQ(Char(10, 7), f[4]) << at;
    EXPECT_EQ(Char(20, 7), f[4]) << at;
    EXPECT_EQ(Char(10, 9), f[5]) << at;
    EXPECT_EQ(Char(20, 9), f[6]) << at;
    EXPECT_EQ(Char(15, 7), ' ') << at;
    EXPECT_EQ(Attr(15, 7), textui::SayColor) << at;
    EXPECT_EQ(Attr(10, 5), textui::SayColor) << at;
    // Right shadow: two columns, rows 6 to 10; bottom: columns 12 to 22.
    for (int row = 5; row <= 11; ++row) {
      // The shadow is set off by one row: the box covers rows 5 to 9, its right shadow rows 6 to
      // 10.
      const bool shaded = row >= 6 && row <= 10;
      EXPECT_EQ(Attr(21, row) == kShadow, shaded) << at << " row " << row;
      EXPECT_EQ(Attr(22, row) == kShadow, shaded) << at << " row " << row;
      EXPECT_EQ(Attr(23, row), kBack) << at << " row " << row;
    }
    // The bottom shadow starts two columns in from the left edge, so column 11 stays free.
    EXPECT_EQ(Attr(11, 10), kBack) << at;
    for (int col = 12; col <= 22; ++col) EXPECT_EQ(Attr(col, 10), kShadow) << at << " col " << col;
    EXPECT_EQ(Char(21, 6), '.') << at << ": a shadow keeps the characters";
  }
}

// The right edge of a box and the number of shadow columns that still fit beside it on 80 columns.
struct EdgeShadowCase {
  int x2;
  int rightCells;
};

TEST_F(ScreenUtilsTest, ShadowShouldNarrowAtTheRightEdge) {
  const std::vector<EdgeShadowCase> cases = {{78, 2}, {79, 1}, {80, 0}};
  for (const auto& c : cases) {
    FillScreen();
    textui::Box(60, 5, c.x2, 9, 0x81, "");
    const std::string at = "x2 " + std::to_string(c.x2);
    for (int col = c.x2 + 1; col <= 80; ++col) {
      EXPECT_EQ(Attr(col, 7) == kShadow, col <= c.x2 + c.rightCells) << at << " col " << col;
    }
    // Bottom shadow: rightCells + x2 - x1 - 1 cells from column x1 + 2.
    const int n = c.rightCells + c.x2 - 60 - 1;
    for (int col = 61; col <= 80; ++col) {
      EXPECT_EQ(Attr(col, 10) == kShadow, col >= 62 && col < 62 + n) << at << " col " << col;
    }
    // In screen memory the cell after column 80 is column 1 of the next row, so a shadow that is
    // too wide would show up there.
    EXPECT_EQ(Attr(1, 6), kBack) << at << ": nothing spills into the next row";
    EXPECT_EQ(Attr(1, 11), kBack) << at;
  }
}

TEST_F(ScreenUtilsTest, ShadowShouldStopAtTheLastRow) {
  // The box ends on row 25, so the right shadow still has rows to fall on but the bottom one has
  // none.
  textui::Box(10, 20, 20, 25, 0x81, "");
  EXPECT_EQ(Attr(21, 25), kShadow);
  EXPECT_EQ(Attr(12, 25), textui::SayColor) << "no bottom shadow below the last row";
}

TEST_F(ScreenUtilsTest, BoxShouldCentreAndCutTheTitle) {
  textui::Box(10, 5, 20, 9, 1, "Titel");
  // The box is 11 wide with 9 cells between the corners. Five letters leave 4, two on each side.
  EXPECT_EQ(plat::headless::Text(10, 5, 11), "┌──Titel──┐");
  FillScreen();
  textui::Box(10, 5, 20, 9, 1, "ABCDEFGHIJKLMN");
  // A title that is too long starts right after the left corner and is cut at the right edge of
  // the box, covering the right corner: 10 of the 14 letters remain.
  EXPECT_EQ(plat::headless::Text(10, 5, 11), "┌ABCDEFGHIJ");
}

TEST_F(ScreenUtilsTest, ExplodingBoxShouldEndWithExactlyTheFinalFrame) {
  struct Case {
    int x1, y1, x2, y2, style;
  };
  // The cases are a shadowed box, the same with bit 6 set, a box of just two rows without a
  // shadow, and one that fills the screen and has no room for its shadow.
  const std::vector<Case> cases = {
      {8, 4, 60, 20, 0x82}, {8, 4, 60, 20, 0xC2}, {3, 7, 13, 8, 0x01}, {1, 1, 80, 25, 0x83}};
  for (const auto& c : cases) {
    const std::string at = "box " + std::to_string(c.x1) + "," + std::to_string(c.y1) + " style " +
                           std::to_string(c.style);
    FillScreen();
    // Draws the finished frame directly, with bit 6 masked out, as the picture the growing box has
    // to end with.
    textui::DrawFrame(c.x1, c.y1, c.x2, c.y2, c.style & ~0x40, "Modell");
    const auto expected = Cells();

    FillScreen();
    textui::ExplodeMode = 0;
    const uint64_t before = plat::MonotonicMs();
    textui::Box(c.x1, c.y1, c.x2, c.y2, c.style, "Modell");
    // At least five delays must have passed; otherwise the box was drawn at once and the
    // comparison below would prove nothing about growing.
    EXPECT_GE(plat::MonotonicMs() - before, textui::ExplodeDelay * 5u) << at << " grew";
    EXPECT_EQ(Cells(), expected) << at;
    textui::ExplodeMode = 2;
  }
}

TEST_F(ScreenUtilsTest, ExplodeModeShouldChooseWhichBoxesGrow) {
  struct Case {
    int mode, style;
    bool grows;
  };
  // Mode 0 lets a box grow without being asked, mode 2 only with bit 6 in its style, and mode 1
  // not even then.
  const std::vector<Case> cases = {
      {0, 1, true}, {2, 0x41, true}, {2, 1, false}, {1, 0x41, false}};
  for (const auto& c : cases) {
    FillScreen();
    textui::ExplodeMode = static_cast<uint8_t>(c.mode);
    const uint64_t before = plat::MonotonicMs();
    textui::Box(10, 5, 50, 20, c.style, "");
    // A box that does not grow must not wait at all, so the clock has to read the same before and
    // after.
    EXPECT_EQ(plat::MonotonicMs() > before, c.grows) << "mode " << c.mode << " style " << c.style;
    EXPECT_EQ(Char(10, 5), 0xDA) << "bit 6 is no part of the style";
  }
}

TEST_F(ScreenUtilsTest, BoxShouldKeepCursorAndTheTextWindow) {
  plat::Window(5, 5, 40, 15);
  plat::GotoXY(3, 4);
  // Box takes screen coordinates whatever the window, yet it has to leave the window and the
  // cursor inside it as they were.
  textui::Box(1, 1, 80, 25, 2, "");
  EXPECT_EQ(plat::WhereX(), 3);
  EXPECT_EQ(plat::WhereY(), 4);
  const auto w = plat::CurrentWindow();
  EXPECT_EQ(w.left, 5);
  EXPECT_EQ(w.bottom, 15);
  // An inverted box neither loops nor clears anything.
  textui::ExplodeMode = 0;
  // The left edge lies right of the right one and the top below the bottom. With mode 0 the
  // growing code meets these corners too.
  textui::Box(30, 10, 20, 5, 1, "");
  EXPECT_EQ(Char(25, 7), ' ');
}

TEST_F(ScreenUtilsTest, RowColModeShouldSwapAndClampPositions) {
  EXPECT_EQ(textui::MessageRow, 1);
  // Mode 1 takes row before column and counts both from 0. MessageRow moves along by one, so that
  // it stays the top row.
  textui::SetRowColMode(1);
  EXPECT_TRUE(textui::RowColMode);
  EXPECT_EQ(textui::MessageRow, 0);
  textui::SayAt(0, 0, "x");
  EXPECT_EQ(Char(1, 1), 'x');
  // Row 5 from 0 is screen row 6; column 90 is beyond the edge and becomes 80.
  textui::SayAt(5, 90, "y");
  EXPECT_EQ(Char(80, 6), 'y');
  textui::SayAt(99, -3, "z");
  EXPECT_EQ(Char(1, 25), 'z');
  // Read as row 4, column 9 to row 8, column 19, which is (10, 5) to (20, 9) in screen
  // coordinates.
  textui::Box(4, 9, 8, 19, 1, "");
  EXPECT_EQ(Char(10, 5), 0xDA);
  EXPECT_EQ(Char(20, 9), 0xD9);
  EXPECT_TRUE(textui::RowColMode) << "Box restores the mode";
  textui::SetRowColMode(0);
  EXPECT_EQ(textui::MessageRow, 1);
  // Setting the same mode twice must not shift MessageRow a second time.
  textui::SetRowColMode(0);
  EXPECT_EQ(textui::MessageRow, 1) << "no change of mode, no change of row";
}

TEST_F(ScreenUtilsTest, SayAtAndClearEolShouldWorkInsideTheWindow) {
  textui::SayColor = 0x4F;
  plat::Window(11, 3, 70, 20);
  // Window position (2, 3) is screen position (12, 5), as the window starts at (11, 3).
  textui::SayAt(2, 3, "abc");
  EXPECT_EQ(plat::headless::Text(12, 5, 3), "abc");
  EXPECT_EQ(Attr(12, 5), 0x4F);
  EXPECT_EQ(plat::WhereX(), 6);
  EXPECT_EQ(plat::WhereY(), 3);
  textui::SayAt(1, 0, "r");
  EXPECT_EQ(Char(11, 3), 'r') << "row below 1 becomes 1";

  // Window column 5, row 2 is screen column 15, row 4. Clearing runs to the window's edge at
  // column 70, which is 56 cells, and leaves columns 14 and 71 alone.
  textui::ClearEol(5, 2);
  EXPECT_EQ(Char(14, 4), '.');
  EXPECT_EQ(plat::headless::Text(15, 4, 56), std::string(56, ' '));
  EXPECT_EQ(Attr(70, 4), 0x4F);
  EXPECT_EQ(Char(71, 4), '.');
  EXPECT_EQ(plat::WhereX(), 5);

  // Foreground 14 on background 1 makes 1 * 16 + 14 = 0x1E. Only attributes change, the characters
  // stay.
  textui::ColorArea(1, 1, 3, 14, 1);
  EXPECT_EQ(Attr(11, 3), 0x1E);
  EXPECT_EQ(Attr(13, 3), 0x1E);
  EXPECT_EQ(Attr(14, 3), kBack);
  EXPECT_EQ(Char(11, 3), 'r');
}

TEST_F(ScreenUtilsTest, ScreenCopiesShouldRoundTripAndStayInsideScreenMemory) {
  textui::PutText("Hallo", 2, 1, 0x07);
  uint8_t saved[10] = {};
  // Offsets count bytes while lengths count cells. A row is 80 * 2 = 160 bytes, so 160 is the
  // start of row 2 and 160 * 24 that of row 25; 5 cells fill the 10 bytes of saved.
  textui::ScreenToMemory(160, saved, 5);
  EXPECT_EQ(saved[0], 'H');
  EXPECT_EQ(saved[1], 0x07);
  textui::MemoryToScreen(saved, 160 * 24, 5);
  EXPECT_EQ(plat::headless::Text(1, 25, 5), "Hallo");
  textui::MemoryToScreen(saved, plat::kScreenBytes - 4, 5);  // only two cells fit
  EXPECT_EQ(plat::headless::Text(79, 25, 2), "Ha");
  textui::PutText("xyz", 25, 79, 0x07);
  // Text that runs past the last cell of the screen is cut, as nothing may be written beyond
  // screen memory.
  EXPECT_EQ(plat::headless::Text(79, 25, 2), "xy");
  textui::PutAttr(5, 25, 79, 0x70);
  EXPECT_EQ(Attr(80, 25), 0x70);
}

TEST_F(ScreenUtilsTest, ColourStackShouldRestoreAndReportAnEmptyStack) {
  // Foreground and background for SayColor, then for GetColor: 1 * 16 + 14 = 0x1E and 7 * 16 + 0 =
  // 0x70.
  textui::SetColors(14, 1, 0, 7);
  EXPECT_EQ(textui::SayColor, 0x1E);
  EXPECT_EQ(textui::GetColor, 0x70);
  EXPECT_EQ(plat::TextAttr(), 0x1E);
  textui::PushColors();
  textui::SetColors(18, 9, 15, 4);  // a foreground above 15 blinks; 3 bits of background
  // Foreground 18 gives colour 2 plus the blink bit 0x80, and background 9 keeps only its low 3
  // bits, 1: 0x80 + 0x10 + 2 = 0x92.
  EXPECT_EQ(textui::SayColor, 0x92);
  EXPECT_EQ(textui::GetColor, 0x4F);
  textui::SetActiveColor(3, 5);
  EXPECT_EQ(textui::ActiveColor, 0x53);
  int sf, sb, gf, gb;
  textui::GetColors(sf, sb, gf, gb);
  // Reading back splits the attribute into its halves, so the blink bit comes out with the
  // background: 0x92 gives 2 and 9, not the 18 that was set.
  EXPECT_EQ(sf, 2);
  EXPECT_EQ(sb, 9);
  EXPECT_EQ(gf, 15);
  EXPECT_EQ(gb, 4);
  textui::PopColors();
  EXPECT_EQ(textui::SayColor, 0x1E);
  EXPECT_EQ(textui::GetColor, 0x70);
  EXPECT_EQ(textui::ActiveColor, 0);
  EXPECT_EQ(plat::TextAttr(), 0x1E);
  EXPECT_EQ(core::ErrorNr, 0);

  textui::SetActiveColor(1, 2);
  // The stack is empty now. The call must report this and leave the colours as they are,
  // ActiveColor 2 * 16 + 1 = 0x21 included.
  textui::PopColors();
  EXPECT_EQ(core::ErrorNr, 217);
  EXPECT_EQ(core::ErrorText, "Leeres Farben Stack [PopColors]");
  EXPECT_EQ(textui::SayColor, 0x1E);
  EXPECT_EQ(textui::ActiveColor, 0x21);

  core::ErrorNr = 0;
  // Too little memory for an entry, so the push fails. It shares number 217 with the empty stack,
  // and only the text tells the two apart.
  plat::SetMemoryBudget(8);
  textui::PushColors();
  EXPECT_EQ(core::ErrorNr, 217);
  EXPECT_EQ(core::ErrorText, "[PushColors]");
  plat::SetMemoryBudget(-1);
  // Cleared so that the next 217 can come only from PopColors.
  core::ErrorNr = 0;
  textui::PopColors();
  EXPECT_EQ(core::ErrorNr, 217) << "the failed push left nothing on the stack";
}

TEST_F(ScreenUtilsTest, BellShouldSoundItsCountOfTones) {
  plat::headless::ClearTones();
  textui::Bell();
  EXPECT_TRUE(plat::headless::Tones().empty()) << "count 0 is silent";
  textui::SetBell(1000, 2, 25);
  textui::Bell();
  ASSERT_EQ(plat::headless::Tones().size(), 2u);
  EXPECT_EQ(plat::headless::Tones()[0].frequency, 1000u);
  EXPECT_EQ(plat::headless::Tones()[1].frequency, 1000u);
}

TEST_F(ScreenUtilsTest, PromptKeyShouldDrainTheKeyboardAndAskKeyDropScanCodes) {
  // PromptKey has to take the keys that are waiting behind the first one too, the function key
  // among them.
  plat::headless::Type("ab" + plat::Ext(plat::scan::F1) + "c");
  textui::PromptKey("Taste");
  EXPECT_EQ(plat::headless::PendingKeys(), 0u);
  EXPECT_EQ(plat::headless::Text(1, 1, 5), "Taste");

  plat::headless::Type(plat::Ext(plat::scan::F1) + "q");
  uint8_t key = 99;
  textui::AskKey("", key);
  // A function key is reported as 0. Its scan code has to be dropped in the same call, or the next
  // AskKey would return it in place of the q.
  EXPECT_EQ(key, 0);
  textui::AskKey("?", key);
  EXPECT_EQ(key, 'q');
  EXPECT_EQ(plat::headless::PendingKeys(), 0u);
}

TEST_F(ScreenUtilsTest, CursorShouldFollowInsertMode) {
  textui::CursorOff();
  EXPECT_FALSE(textui::CursorShown);
  EXPECT_EQ(plat::CursorShape(), 0x2020);
  // Switching the insert mode also brings a hidden cursor back, in the shape that belongs to the
  // new mode.
  textui::ToggleInsert();
  EXPECT_TRUE(textui::InsertMode);
  EXPECT_TRUE(textui::CursorShown);
  EXPECT_EQ(plat::CursorShape(), textui::CursorInsert);
  textui::ToggleInsert();
  EXPECT_EQ(plat::CursorShape(), textui::CursorNormal);
  // With the segment of the monochrome screen set, the colour shape 0x0607 has to be read as the
  // matching monochrome shape 0x0C0D.
  textui::ScreenSeg = 0xB000;
  plat::SetCursorShape(0x0607);
  uint16_t shape = 0;
  textui::ReadCursorShape(shape);
  EXPECT_EQ(shape, 0x0C0D);
}

// What SetCountry must leave behind for a code. expectedCode differs from code where the code is
// unknown and falls back to 0.
struct CountryLetters {
  int code;
  int expectedCode;
  const char* trueLetters;
  const char* falseLetters;
  const char* logical;
  char no, yes, decimal, thousands;
};

TEST_F(ScreenUtilsTest, SetCountryShouldSetLettersAndSeparators) {
  // The order matters: code 1 sets no letters of its own, so it has to follow code 6.
  // LogicalLetters joins the true and false letters without the blank, sorted, in capitals and
  // then small; for code 5, JR and FN give FJNRfjnr.
  const std::vector<CountryLetters> cases = {
      {0, 0, "TY", " FN", "FNTYfnty", 'N', 'Y', '.', ','},
      {2, 2, "TY", " FN", "FNTYfnty", 'N', 'Y', '.', ','},
      {3, 3, "SV", " IN", "INSVinsv", 'N', 'S', ',', '.'},
      {4, 4, "OV", " IN", "INOVinov", 'N', 'O', ',', '.'},
      {5, 5, "JR", " FN", "FJNRfjnr", 'N', 'J', ',', '.'},
      {6, 6, "SV", " FN", "FNSVfnsv", 'N', 'S', ',', '.'},
      {1, 1, "SV", " FN", "FNSVfnsv", 'N', 'S', ',', '.'},  // keeps code 6's letters
      {9, 0, "TY", " FN", "FNTYfnty", 'N', 'Y', '.', ','},
  };
  for (const auto& c : cases) {
    textui::SetCountry(c.code);
    const std::string at = "code " + std::to_string(c.code);
    EXPECT_EQ(core::CountryCode, c.expectedCode) << at;
    // The country code serves as the date format too, until SetDateFormat chooses another.
    EXPECT_EQ(core::DateFormat, c.expectedCode) << at;
    EXPECT_EQ(textui::TrueLetters, c.trueLetters) << at;
    EXPECT_EQ(textui::FalseLetters, c.falseLetters) << at;
    EXPECT_EQ(textui::LogicalLetters, c.logical) << at;
    EXPECT_EQ(textui::NoChar, c.no) << at;
    EXPECT_EQ(textui::YesChar, c.yes) << at;
    EXPECT_EQ(core::DecimalChar, c.decimal) << at;
    EXPECT_EQ(core::ThousandsChar, c.thousands) << at;
  }
  textui::SetDateFormat(4);
  EXPECT_EQ(core::DateFormat, 4);
  // An unknown format falls back to 0, as an unknown country does.
  textui::SetDateFormat(7);
  EXPECT_EQ(core::DateFormat, 0);
}

TEST_F(ScreenUtilsTest, FileExistsShouldSeeFilesOnly) {
  qxtest::WriteFile("MODELL.DBF", "x");
  std::filesystem::create_directory("SUB");
  // A directory named like a table, so that a matching name alone is not enough.
  std::filesystem::create_directory("DIR.DBF");
  EXPECT_TRUE(textui::FileExists("MODELL.DBF"));
  // Case is ignored, although the host's file system may tell the two names apart.
  EXPECT_TRUE(textui::FileExists("modell.dbf"));
  EXPECT_TRUE(textui::FileExists("*.DBF"));
  EXPECT_FALSE(textui::FileExists("SUB"));
  EXPECT_FALSE(textui::FileExists("DIR.DBF"));
  EXPECT_FALSE(textui::FileExists("FEHLT.DBF"));
  EXPECT_FALSE(textui::FileExists(""));
}

TEST_F(ScreenUtilsTest, ClockAndPrinterShouldComeFromTheBios) {
  const int32_t seconds = textui::SecondsToday();
  EXPECT_GE(seconds, 35999);  // 10:00 in ticks, truncated
  EXPECT_LE(seconds, 36001);
  ::setenv("LPT2", (dir_ / "druck.txt").c_str(), 1);
  ::setenv("LPT3", "/nonexistent-dir/druck.txt", 1);
  // The LPT variables name the file that stands for a port. Port 2 can be written in the test
  // directory; port 3 lies in a directory that does not exist.
  EXPECT_TRUE(textui::PrinterReady(2));
  EXPECT_FALSE(textui::PrinterReady(3));
  ::setenv("LPT1", "/nonexistent-dir/druck.txt", 1);
  EXPECT_FALSE(textui::PrinterReady(9)) << "an unknown port counts as LPT1";
}

int levelsCleared = 0;
// Hooked into ClearAllGetLevels below to count how often stopping calls it.
void ClearLevelsForTest() { ++levelsCleared; }

TEST_F(ScreenUtilsTest, StartShouldApplyCountryAndShutdownRestoreTheCursor) {
  plat::SetMonochrome(true);
  // An unusual shape, so that it can be told from the library's own shapes when it is restored.
  plat::SetCursorShape(0x0B0C);
  // Set before the start, which takes the letters from it: J for yes is the letter of code 5.
  core::CountryCode = 5;
  textui::ActiveColor = 7;
  textui::StartFormsUtils();
  EXPECT_EQ(textui::YesChar, 'J');
  EXPECT_TRUE(textui::NoRedisplay);
  EXPECT_EQ(textui::ActiveColor, 0);
  EXPECT_EQ(textui::CursorNormal, 0x0C0D);
  EXPECT_EQ(textui::CursorInsert, 0x070D);
  EXPECT_EQ(textui::StartCursor, 0x0B0C);
  EXPECT_FALSE(textui::ShadowBuffer);
  textui::ClearAllGetLevels = ClearLevelsForTest;
  textui::CursorOff();
  // Has to undo CursorOff by putting back the shape saved in StartCursor, and to run the hook
  // once.
  textui::StopFormsUtils();
  EXPECT_EQ(plat::CursorShape(), 0x0B0C);
  EXPECT_EQ(levelsCleared, 1);
}

TEST_F(ScreenUtilsTest, StartWithoutMemoryShouldEndWithError217) {
  // Run in a child process, since the failed start ends the program even with the halt off. If
  // StartFormsUtils returned, EndProgram(0) would make the exit code 0 and the check for 217 would
  // fail.
  const auto r = qxtest::RunInChild(nullptr, [] {
    core::HaltOnError = false;
    plat::SetMemoryBudget(100);
    textui::StartFormsUtils();
    core::EndProgram(0);
  });
  EXPECT_EQ(r.exitCode, 217);
  EXPECT_NE(r.screen.find("für GET Tabelle [SAYGET4]"), std::string::npos) << r.screen;
}

}  // namespace
