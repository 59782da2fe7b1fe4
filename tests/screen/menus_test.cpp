/*
 * Runs menus over text painted into screen memory and compares the chosen item, its key and text,
 * the key that ended the menu, and the highlight. RunMenu is given only a rectangle and finds the
 * items in what stands there, so a test paints first, sets the menu globals, types its keys and
 * then runs the menu. A rectangle of one row acts as a bar moved through sideways, one of several
 * rows as a vertical list. Settings and results are globals that carry over from run to run, which
 * is why preselection and colour are set again so often; PushMenu and PopMenu save and restore
 * them around a nested menu.
 */
#include "screen/menus.h"

#include <string>
#include <vector>

#include "core/errors.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/system.h"
#include "screen/library.h"
#include "screen/windows.h"
#include "testsupport.h"

namespace {

using plat::headless::Attr;
using plat::headless::PendingKeys;
using plat::headless::Row;
using plat::headless::Type;

const std::string kEsc = "\x1b";
const std::string kUp = plat::Ext(plat::scan::Up);
const std::string kDown = plat::Ext(plat::scan::Down);
const std::string kLeft = plat::Ext(plat::scan::Left);
const std::string kRight = plat::Ext(plat::scan::Right);

// Paints code page 437 text straight into screen memory.
void Paint(int col, int row, const std::string& text, uint8_t attr) {
  // A cell is two bytes, character first and attribute second, hence the factor 2. PaintAttr adds
  // 1 to reach the attribute and leaves the character alone.
  uint8_t* cell = plat::VideoMemory() + plat::CellIndex(col, row) * 2;
  for (char c : text) {
    *cell++ = static_cast<uint8_t>(c);
    *cell++ = attr;
  }
}
void PaintAttr(int col, int row, int count, uint8_t attr) {
  for (int i = 0; i < count; ++i) plat::VideoMemory()[(plat::CellIndex(col, row) + i) * 2 + 1] = attr;
}

struct Outcome {
  uint16_t choice;
  char key;
  std::string text;
  // The key that ended the menu: the capital letter for a hot key, 13 for Enter, 27 for Esc, and a
  // control code for arrow and page keys, such as 24 for Down.
  uint8_t lastKey;
};

class MenuTest : public qxtest::TempDirTest {
 protected:
  // Runs the menu on a key script; results and whether every key was read.
  static Outcome Run(const std::string& keys, int left, int top, int right, int bottom) {
    Type(keys);
    screen::RunMenu(left, top, right, bottom);
    // A menu that ends too early leaves keys behind, and these would otherwise drive the next
    // case.
    EXPECT_EQ(PendingKeys(), 0u) << "the menu ended before its keys were read";
    return {screen::MenuChoice, screen::MenuKey, screen::MenuText, screen::MenuLastKey};
  }
  struct Case {
    const char* what;
    std::string keys;
    Outcome want;
  };
  static void Expect(const Case& c, const Outcome& got) {
    EXPECT_EQ(got.choice, c.want.choice) << c.what;
    EXPECT_EQ(got.key, c.want.key) << c.what;
    EXPECT_EQ(got.text, c.want.text) << c.what;
    EXPECT_EQ(got.lastKey, c.want.lastKey) << c.what;
  }
};

// Rows 5 to 7 between frame lines; row 6 has no item.
void PaintVerticalMenu() {
  // The frame characters stand in columns 9 and 22, just outside the rectangle 10 to 21 that the
  // tests pass, so they do not count as text of an item.
  Paint(9, 5, "║ Alpha Eins ║"_cp, 0x1F);
  Paint(9, 6, "║            ║"_cp, 0x1F);
  Paint(9, 7, "║ Beta Zwei  ║"_cp, 0x1F);
}

TEST_F(MenuTest, VerticalMenuShouldMoveOverItemsOnlyAndWrap) {
  // The text of an item is its first word in capitals, "ALPHA" for "Alpha Eins". Its number counts
  // items and not rows, so Beta on the third row is item 2.
  const Case cases[] = {
      {"Enter on the first item", "\r", {1, 'A', "ALPHA", 13}},
      {"Down skips the empty row", kDown + "\r", {2, 'B', "BETA", 13}},
      {"Down on the last wraps", kDown + kDown + "\r", {1, 'A', "ALPHA", 13}},
      {"Up on the first wraps", kUp + "\r", {2, 'B', "BETA", 13}},
      {"Space moves down", " \r", {2, 'B', "BETA", 13}},
      {"Shift+Tab moves up", plat::Ext(plat::scan::ShiftTab) + "\r", {2, 'B', "BETA", 13}},
      {"hot key in lower case", "b", {2, 'B', "BETA", 'B'}},
      {"Left chooses the highlighted item", kDown + kLeft, {2, 'B', "BETA", 19}},
      {"Right chooses the highlighted item", kRight, {1, 'A', "ALPHA", 4}},
      {"Page keys are ignored", plat::Ext(plat::scan::PgDn) + plat::Ext(plat::scan::Home) + "\r", {1, 'A', "ALPHA", 13}},
      {"a key that is no hot key goes on", "q\r", {1, 'A', "ALPHA", 13}},
  };
  for (const auto& c : cases) {
    // Painted again for each case because the highlight of a chosen item stays on the screen.
    PaintVerticalMenu();
    screen::MenuPreselect = 1;
    Expect(c, Run(c.keys, 10, 5, 21, 7));
  }
}

TEST_F(MenuTest, ShouldTakeTheOneDifferentlyColouredLetterAsHotKey) {
  struct HotCase {
    const char* what;
    std::vector<int> colouredAt;  // columns painted in another colour
    char want;
  };
  // The text starts at column 10 with a blank, so 11 is the L of "Liste" and 17 the d of
  // "drucken". Exactly one differing letter becomes the hot key; with two or none the first letter
  // is taken.
  const HotCase cases[] = {
      {"one letter of the second word", {17}, 'D'},
      {"two letters", {17, 19}, 'L'},
      {"the first letter", {11}, 'L'},
      {"none", {}, 'L'},
  };
  for (const auto& c : cases) {
    Paint(10, 3, " Liste drucken ", 0x1F);
    for (int col : c.colouredAt) PaintAttr(col, 3, 1, 0x1E);
    screen::MenuPreselect = 1;
    Type("\r");
    screen::RunMenu(10, 2, 24, 3);  // row 2 holds nothing
    EXPECT_EQ(screen::MenuKey, c.want) << c.what;
    EXPECT_EQ(screen::MenuText, "LISTE") << c.what;
    EXPECT_EQ(screen::MenuChoice, 1) << c.what;
  }
}

TEST_F(MenuTest, ShouldOpenOnThePreselectedItemOrTheLast) {
  // Pairs of preselection and item opened on: 0 is raised to the first item, and 3 and 500 fall
  // back to the last of the two.
  const std::pair<uint16_t, uint16_t> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {500, 2}};
  for (const auto& [preselect, want] : cases) {
    PaintVerticalMenu();
    screen::MenuPreselect = preselect;
    Type("\r");
    screen::RunMenu(10, 5, 21, 7);
    EXPECT_EQ(screen::MenuChoice, want) << "preselect " << preselect;
    EXPECT_EQ(screen::MenuPreselect, want) << "preselect " << preselect;
  }
}

TEST_F(MenuTest, EscShouldLeaveWithoutChoiceUnlessSwitchedOff) {
  PaintVerticalMenu();
  screen::MenuPreselect = 2;
  Outcome got = Run(kEsc, 10, 5, 21, 7);
  EXPECT_EQ(got.choice, 0);
  EXPECT_EQ(got.key, ' ');
  EXPECT_EQ(got.text, "");
  EXPECT_EQ(got.lastKey, 27);
  // Leaving with Esc reports choice 0 but keeps the preselection. The second run depends on this:
  // it opens on item 2 again.
  EXPECT_EQ(screen::MenuPreselect, 2);
  EXPECT_EQ(Attr(10, 7), 0x1F) << "highlight removed";

  screen::MenuEscape = false;
  // With Esc switched off the key is read and passed over, and Enter then chooses.
  got = Run(kEsc + "\r", 10, 5, 21, 7);
  EXPECT_EQ(got.choice, 2);
  EXPECT_EQ(got.lastKey, 13);
}

// A bar on row 24: three words, their first letters in red.
void PaintBar() {
  Paint(1, 24, std::string(80, ' '), 0x30);
  Paint(1, 24, "Neu", 0x30);
  Paint(6, 24, "Ende", 0x30);
  Paint(12, 24, "Drucken", 0x30);
  // 0x34 against 0x30 changes only the foreground, which marks one letter of each word as its hot
  // key.
  for (int col : {1, 6, 12}) PaintAttr(col, 24, 1, 0x34);
}

TEST_F(MenuTest, BarShouldMoveSidewaysAndEndOnTheOtherKeys) {
  // Three Tabs go through items 2 and 3 and back to 1. Keys that would leave the bar end the menu
  // with the highlighted item as the choice, and the last key tells the caller which one it was.
  const Case cases[] = {
      {"Enter", "\r", {1, 'N', "NEU", 13}},
      {"Right", kRight + "\r", {2, 'E', "ENDE", 13}},
      {"Left wraps", kLeft + "\r", {3, 'D', "DRUCKEN", 13}},
      {"Tab", "\t\t\t\r", {1, 'N', "NEU", 13}},
      {"hot key", "d", {3, 'D', "DRUCKEN", 'D'}},
      {"Down ends", kRight + kDown, {2, 'E', "ENDE", 24}},
      {"Up ends", kUp, {1, 'N', "NEU", 5}},
      {"Page Up ends", plat::Ext(plat::scan::PgUp), {1, 'N', "NEU", 18}},
      {"Page Down ends", plat::Ext(plat::scan::PgDn), {1, 'N', "NEU", 3}},
      {"Home ends", plat::Ext(plat::scan::Home), {1, 'N', "NEU", 1}},
      {"End ends", plat::Ext(plat::scan::End), {1, 'N', "NEU", 26}},
  };
  for (const auto& c : cases) {
    PaintBar();
    screen::MenuPreselect = 1;
    Expect(c, Run(c.keys, 1, 24, 80, 24));
  }
}

TEST_F(MenuTest, BarEndedByAnArrowShouldKeepThePreselection) {
  PaintBar();
  screen::MenuPreselect = 2;
  // The bar opens on item 2 and Right leads to 3. Down returns 3 as the choice, but unlike Enter
  // it does not store it as the new preselection.
  const Outcome got = Run(kRight + kDown, 1, 24, 80, 24);
  EXPECT_EQ(got.choice, 3);
  EXPECT_EQ(got.lastKey, 24);
  EXPECT_EQ(screen::MenuPreselect, 2);
}

// The hook is a plain function without arguments, so it leaves what it saw in globals.
std::vector<char> gHookKeys;
bool gCursorHiddenInHook = true;
void RecordHook() {
  gHookKeys.push_back(screen::MenuKey);
  screen::MenuColor = 0x11;  // a hook may change it; the menu puts it back
  gCursorHiddenInHook = gCursorHiddenInHook && !plat::headless::CursorVisible();
}

TEST_F(MenuTest, HookShouldFollowTheHighlightAndSeeEveryKey) {
  PaintBar();
  screen::SetMenuHook(RecordHook);
  screen::MenuColor = 0x4F;
  screen::MenuPreselect = 1;
  Run("q" + kRight + "e", 1, 24, 80, 24);
  // One call on opening, one for q, which is no hot key and moves nothing, one after Right and one
  // for the hot key e.
  EXPECT_EQ(gHookKeys, (std::vector<char>{'N', 'N', 'E', 'E'}));
  EXPECT_EQ(screen::MenuColor, 0x4F);
  EXPECT_TRUE(gCursorHiddenInHook);
  EXPECT_EQ(screen::MenuKey, 'E');
}

TEST_F(MenuTest, ShouldHighlightInMenuColorOrByInverting) {
  struct HighlightCase {
    const char* what;
    uint8_t menuColor;
    bool mono;
    uint8_t want;
  };
  // Inverting flips the three colour bits of foreground and background and keeps the bright and
  // blink bits: 0x30 ^ 0x77 is 0x47. It applies with menu colour 0 or on a monochrome display,
  // where the menu colour is ignored.
  const HighlightCase cases[] = {
      {"menu colour", 0x4F, false, 0x4F},
      {"colour 0 inverts", 0, false, 0x30 ^ 0x77},
      {"monochrome inverts", 0x4F, true, 0x30 ^ 0x77},
  };
  for (const auto& c : cases) {
    PaintBar();
    screen::MenuColor = c.menuColor;
    screen::MonoDisplay = c.mono;
    screen::MenuPreselect = 1;
    Run(kRight + "\r", 1, 24, 80, 24);
    // "Ende" at 6-9: the highlight covers one blank on each side.
    for (int col = 5; col <= 10; ++col) EXPECT_EQ(Attr(col, 24), c.want) << c.what << " column " << col;
    // The neighbouring cells keep the bar's colour. The E at column 6 was painted 0x34 but is
    // expected in the same colour as the rest, so one attribute is worked out for the whole
    // highlight.
    EXPECT_EQ(Attr(4, 24), 0x30) << c.what;
    EXPECT_EQ(Attr(11, 24), 0x30) << c.what;
  }
  // An item at the bar's left column gets no cell on its left.
  PaintBar();
  screen::MonoDisplay = false;
  screen::MenuColor = 0x4F;
  screen::MenuPreselect = 1;
  Run("\r", 1, 24, 80, 24);
  EXPECT_EQ(Attr(1, 24), 0x4F);
  // "Neu" takes columns 1 to 3, so the blank at 4 is its right margin and 5 is already outside.
  EXPECT_EQ(Attr(4, 24), 0x4F);
  EXPECT_EQ(Attr(5, 24), 0x30);
}

TEST_F(MenuTest, VerticalHighlightShouldCoverTheWholeRowOfTheRectangle) {
  PaintVerticalMenu();
  screen::MenuColor = 0x30;
  screen::MenuPreselect = 1;
  Run(kDown + "\r", 10, 5, 21, 7);
  // The highlight fills the rectangle from edge to edge, not just the word, and stops before the
  // frame lines at 9 and 22.
  for (int col = 10; col <= 21; ++col) EXPECT_EQ(Attr(col, 7), 0x30) << col;
  EXPECT_EQ(Attr(9, 7), 0x1F);
  EXPECT_EQ(Attr(22, 7), 0x1F);
  EXPECT_EQ(Attr(10, 5), 0x1F) << "the first item's highlight was removed";
}

TEST_F(MenuTest, RowsShouldBeStoredRowsUnlessMenuAtGivesScreenRows) {
  PaintVerticalMenu();
  screen::ShiftLibraryRows();
  screen::MenuPreselect = 1;
  // The items stand on screen rows 5 to 7; with the shift on, they must be named as 6 to 8.
  const Outcome shifted = Run(kDown + "\r", 10, 6, 21, 8);  // stored rows: drawn one row higher
  EXPECT_EQ(shifted.text, "BETA");
  screen::MenuPreselect = 1;
  Type(kDown + "\r");
  // Takes the rows as they are on the screen, despite the shift. Its last two arguments are text
  // and background colour: 4 x 16 + 15 = 0x4F.
  screen::MenuAt(10, 5, 21, 7, 15, 4);
  EXPECT_EQ(screen::MenuText, "BETA");
  EXPECT_EQ(screen::MenuColor, 0x4F);
  EXPECT_EQ(Attr(12, 7), 0x4F);
}

TEST_F(MenuTest, ShouldReportAMenuWithoutItems) {
  // Values left over from an earlier menu, to show that a failed run resets them and does not pass
  // on an old choice.
  screen::MenuChoice = 3;
  screen::MenuKey = 'X';
  Type("x");
  screen::RunMenu(10, 5, 30, 7);
  EXPECT_EQ(PendingKeys(), 0u);
  EXPECT_NE(Row(1).find("Fehler # 254 FEHLER: Keine Menüwahl gefunden."), std::string::npos) << Row(1);
  EXPECT_EQ(screen::MenuChoice, 0);
  EXPECT_EQ(screen::MenuKey, ' ');
  EXPECT_EQ(screen::MenuText, "");
}

uint8_t gFlagsInHook = 0;
void RecordFlags() { gFlagsInHook = plat::KeyboardFlags(); }

TEST_F(MenuTest, OldKeyboardShouldHaveNumLockOffWhileTheMenuRuns) {
  screen::EnhancedKeyboard = false;
  plat::SetKeyboardFlags(0x31);  // Num Lock, Scroll Lock, right Shift
  PaintVerticalMenu();
  screen::SetMenuHook(RecordFlags);
  // The q chooses nothing but makes the hook run again after a key was read, so the flags recorded
  // are not just those from the opening.
  Run("q\r", 10, 5, 21, 7);
  EXPECT_EQ(gFlagsInHook & 0x20, 0) << "Num Lock still on after a key";
  // The whole byte is compared, so Scroll Lock and Shift must survive as well as Num Lock.
  EXPECT_EQ(plat::KeyboardFlags(), 0x31) << "lock states not put back";
}

// Does nothing; the next test only compares its address to see that the outer hook is put back.
void OtherHook() {}

TEST_F(MenuTest, PushAndPopShouldBringTheOuterMenuBack) {
  PaintBar();
  screen::SetMenuHook(OtherHook);
  screen::MenuPreselect = 1;
  // Enter on item 2 also makes 2 the preselection. PushMenu replaces it with 1 for the nested
  // menu, and PopMenu has to bring it back.
  Run(kRight + "\r", 1, 24, 80, 24);  // outer: item 2
  const uint8_t outerColor = screen::MenuColor;
  screen::PushMenu();
  EXPECT_EQ(screen::MenuPreselect, 1);
  EXPECT_EQ(screen::MenuHook, nullptr);
  // Five items from "A-Punkt" to "E-Punkt" on rows 10 to 14, so the hot key d means row 13, item
  // 4.
  for (int r = 10; r <= 14; ++r) Paint(30, r, std::string(1, static_cast<char>('A' + r - 10)) + "-Punkt", 0x1F);
  // Changed after the push on purpose, so that PopMenu has something to restore.
  screen::MenuEscape = false;
  screen::MenuColor = 0x2F;
  Run("d", 30, 10, 40, 14);  // nested: item 4
  EXPECT_EQ(screen::MenuChoice, 4);
  screen::PopMenu();
  EXPECT_EQ(screen::MenuDepth(), 0);
  EXPECT_EQ(screen::MenuChoice, 2);
  EXPECT_EQ(screen::MenuKey, 'E');
  EXPECT_EQ(screen::MenuText, "ENDE");
  EXPECT_EQ(screen::MenuPreselect, 2);
  EXPECT_EQ(screen::MenuHook, &OtherHook);
  EXPECT_TRUE(screen::MenuEscape);
  EXPECT_EQ(screen::MenuColor, outerColor);
}

TEST_F(MenuTest, ShouldReportAnEmptyStackAndMissingMemory) {
  // Popping from an empty stack reports the error and leaves the results alone, so the 5 must
  // still be there.
  screen::MenuChoice = 5;
  Type("x");
  screen::PopMenu();
  EXPECT_EQ(PendingKeys(), 0u);
  EXPECT_NE(Row(1).find("Fehler # 218 Leeres Menü Stack [PopMenu]"), std::string::npos) << Row(1);
  EXPECT_EQ(screen::MenuChoice, 5);

  plat::SetMemoryBudget(100);
  Type("x");
  screen::PushMenu();
  EXPECT_EQ(PendingKeys(), 0u);
  EXPECT_NE(Row(1).find("Fehler # 217 Arbeitsspeicher ungenügend [PushMenu]"), std::string::npos) << Row(1);
  // A push that fails for want of memory must not count, or a later PopMenu would find a level
  // that was not saved.
  EXPECT_EQ(screen::MenuDepth(), 0);
}

}  // namespace
