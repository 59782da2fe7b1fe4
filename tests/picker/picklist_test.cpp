/*
 * Runs picker::PickList on the headless screen and checks the item number it returns, what the
 * open list shows, and that the screen is given back afterwards. PickList returns only when the
 * list closes, so a test first queues its keys with Type and its actions with Then, and calls Pick
 * last. An action runs when the list asks for its next key, so it sees the window as the keys
 * before it left it. The actions store what they see in local variables, which are compared after
 * Pick has returned.
 */
#include <string>
#include <vector>

#include "core/errors.h"
#include "picker/picker.h"
#include "platform/console.h"
#include "platform/system.h"
#include "testsupport.h"
#include "textui/textui.h"

namespace {

using plat::Ext;
using plat::headless::Attr;
using plat::headless::Then;
using plat::headless::Type;
namespace scan = plat::scan;

using Cells = std::vector<uint8_t>;

// Returns a copy, not a pointer, so that a snapshot taken before the list opens stays as it was
// while the list draws over the video memory.
Cells ScreenCells() {
  const uint8_t* mem = plat::VideoMemory();
  return Cells(mem, mem + plat::kScreenBytes);
}

// Every cell different, so that a cell not given back shows.
void FillPattern() {
  uint8_t* mem = plat::VideoMemory();
  // The values run from 1 to 251 and are never 0: byte 0 holds 1, byte 1 holds 8, byte 36 holds
  // 252 % 251 + 1 = 2. A cleared or shifted area therefore differs from the snapshot.
  for (int i = 0; i < plat::kScreenBytes; ++i) mem[i] = static_cast<uint8_t>((i * 7) % 251 + 1);
}

// The default window: frame at columns 11 to 31, rows 11 to 21; nine item
// rows from row 12, item cells from column 12 to 30.
constexpr int kLeft = 11, kTop = 11, kRight = 31, kBottom = 21;

std::string Frame(int row) { return plat::headless::Text(kLeft, row, kRight - kLeft + 1); }
// The item cells without the two frame columns: 31 - 11 - 1 = 19 characters, the length Padded
// fills up to.
std::string Item(int row) { return plat::headless::Text(kLeft + 1, row, kRight - kLeft - 1); }

std::string Padded(std::string text) {
  text.resize(19, ' ');
  return text;
}

// Keys typed one after another, each only once the list asks for it (typed
// together, a key would already be waiting during the key before it).
void TypeApart(const std::vector<std::string>& keys) {
  for (const std::string& k : keys) {
    Type(k);
    // An empty action works as a barrier: while it is next in the script, a key check finds
    // nothing waiting, and the key behind it comes up only when the list reads again.
    Then([] {});
  }
}

// Gives each test a patterned screen and a Pick call whose texts come from items_ or, when that is
// empty, are made from the item number.
class PickListTest : public qxtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    FillPattern();
  }

  int32_t Pick(int32_t first, int32_t last, int32_t start) {
    return picker::PickList([this](int32_t i) { return TextOf(i); }, first, last, start);
  }
  std::string TextOf(int32_t i) const {
    // Item numbers count from 1, the vector from 0. at() throws for a number outside the list, so
    // a request for an item that does not exist fails the test.
    if (!items_.empty()) return items_.at(static_cast<std::size_t>(i - 1));
    return "Eintrag " + std::to_string(i);
  }

  std::vector<std::string> items_;  // empty: "Eintrag 1", "Eintrag 2", ...
};

TEST_F(PickListTest, ShowsTheItemsInItsFrameAndGivesTheScreenBack) {
  items_ = {"Apfel", "Birne", "Banane", "Kirsche", "Beere"};
  picker::SetPickWindow(11, 11, 31, 21, 1, "Obst");
  // Window, cursor and colours get unusual values before the snapshot, so that a list that merely
  // reset them to defaults would be noticed.
  plat::Window(5, 5, 60, 20);
  plat::GotoXY(3, 4);
  plat::SetCursorShape(0x0607);
  textui::SetColors(14, 1, 1, 3);
  const Cells before = ScreenCells();
  const uint8_t say = textui::SayColor, get = textui::GetColor, attr = plat::TextAttr();

  std::vector<std::string> shown;
  std::vector<uint8_t> attrs;
  bool cursorHidden = false;
  // Queued ahead of the Down key, so it sees the freshly opened list with the bar still on item 1.
  Then([&] {
    for (int row = kTop; row <= kBottom; ++row) shown.push_back(Frame(row));
    for (int row = kTop + 1; row <= kTop + 2; ++row) attrs.push_back(Attr(kLeft + 1, row));
    // The last item cell must carry the highlight, and the frame cell right beside it must not.
    attrs.push_back(Attr(kRight - 1, kTop + 1));
    attrs.push_back(Attr(kRight, kTop + 1));
    cursorHidden = !plat::headless::CursorVisible();
  });
  Type(Ext(scan::Down) + "\r");
  EXPECT_EQ(Pick(1, 5, 1), 2);

  // The title takes 4 of the 19 columns between the corners; of the 15 left over, 8 stand before
  // it and 7 behind. Five items leave four of the nine rows blank, and no arrows show because
  // everything fits.
  const std::vector<std::string> expected = {
      "┌────────Obst───────┐", "│Apfel              │", "│Birne              │",
      "│Banane             │", "│Kirsche            │", "│Beere              │",
      "│                   │", "│                   │", "│                   │",
      "│                   │", "└───────────────────┘"};
  EXPECT_EQ(shown, expected);
  // Highlight on the whole item row in the GET colours, frame in SAY colours.
  EXPECT_EQ(attrs, (std::vector<uint8_t>{0x70, 0x07, 0x70, 0x07}));
  EXPECT_TRUE(cursorHidden);

  EXPECT_EQ(ScreenCells(), before);
  EXPECT_EQ(plat::CursorShape(), 0x0607);
  EXPECT_EQ(plat::WhereX(), 3);
  EXPECT_EQ(plat::WhereY(), 4);
  EXPECT_EQ(plat::CurrentWindow().left, 5);
  EXPECT_EQ(plat::CurrentWindow().bottom, 20);
  EXPECT_EQ(textui::SayColor, say);
  EXPECT_EQ(textui::GetColor, get);
  EXPECT_EQ(plat::TextAttr(), attr);
  EXPECT_FALSE(textui::RowColMode);
}

// One run of the list: its range and start item, the keys typed one by one, and the item number
// expected back, 0 for none.
struct KeyCase {
  const char* what;
  int32_t first, last, start;
  std::vector<std::string> keys;
  int32_t chosen;
};

TEST_F(PickListTest, MovesAsTheKeysSay) {
  const std::string up = Ext(scan::Up), down = Ext(scan::Down), pgUp = Ext(scan::PgUp),
                    pgDn = Ext(scan::PgDn), home = Ext(scan::Home), end = Ext(scan::End),
                    left = Ext(scan::Left), right = Ext(scan::Right);
  // Paging adds or subtracts nine and stops at the ends: 1 to 10 to 19, 25 to 16, but 5 to 1. In
  // the last case 65537, 65546 and 65539 become 1, 10 and 3, so Enter returns 3.
  const std::vector<KeyCase> cases = {
      {"Enter takes the start item", 1, 30, 7, {"\r"}, 7},
      {"Esc takes none", 1, 30, 7, {down, "\x1b"}, 0},
      {"Down twice", 1, 30, 1, {down, down, "\r"}, 3},
      {"Ctrl-X is Down", 1, 30, 1, {"\x18", "\x18", "\r"}, 3},
      {"Up stops at the first item", 1, 30, 2, {up, up, up, "\r"}, 1},
      {"Ctrl-E is Up", 1, 30, 5, {"\x05", "\r"}, 4},
      {"Down stops at the last item", 1, 30, 29, {down, down, down, "\r"}, 30},
      {"PgDn moves by the nine item rows", 1, 30, 1, {pgDn, "\r"}, 10},
      {"Ctrl-C is PgDn", 1, 30, 1, {"\x03", "\x03", "\r"}, 19},
      {"PgUp moves back", 1, 30, 25, {pgUp, "\r"}, 16},
      {"Ctrl-R is PgUp and stops at the first", 1, 30, 5, {"\x12", "\r"}, 1},
      {"End goes to the last item", 1, 30, 3, {end, "\r"}, 30},
      {"Home goes to the first item", 1, 30, 20, {home, "\r"}, 1},
      {"Ctrl-A is Home", 1, 30, 20, {"\x01", "\r"}, 1},
      {"Left, Right and F1 do nothing", 1, 30, 4, {left, right, Ext(scan::F1), "\r"}, 4},
      {"Other control keys do nothing", 1, 30, 4, {"\x09", "\x08", "\r"}, 4},
      {"A start past the last item is the last", 1, 30, 99, {"\r"}, 30},
      {"A start before the first item is the first", 5, 30, 1, {"\r"}, 5},
      {"First and last are exchanged", 30, 1, 6, {down, "\r"}, 7},
      {"Only the low 16 bits count", 65537, 65546, 65539, {"\r"}, 3},
  };
  for (const KeyCase& c : cases) {
    TypeApart(c.keys);
    EXPECT_EQ(Pick(c.first, c.last, c.start), c.chosen) << c.what;
    // A key left over would be read by the next case and spoil its result.
    EXPECT_EQ(plat::headless::PendingKeys(), 0u) << c.what;
  }
}

TEST_F(PickListTest, ScrollsAndMarksWhatLiesOutsideTheWindow) {
  struct Seen {
    std::string top, bottom, frame;
    int barRow;
  };
  std::vector<Seen> seen;
  // Notes the outer item rows, the bottom frame and the row of the highlight; barRow stays 0,
  // which is no item row, when no highlight is found.
  auto look = [&] {
    int barRow = 0;
    for (int row = kTop + 1; row < kBottom; ++row)
      if (Attr(kLeft + 1, row) == 0x70) barRow = row;
    seen.push_back({Item(kTop + 1), Item(kBottom - 1), Frame(kBottom), barRow});
  };
  const std::string down = Ext(scan::Down), up = Ext(scan::Up);
  Then(look);
  for (int i = 0; i < 9; ++i) Type(down);  // to item 10: one row scrolled
  Then(look);
  Type(Ext(scan::End));
  // Besides looking, this action keeps the Up keys behind it from counting as waiting during End,
  // which would otherwise stop before item 30.
  Then(look);
  // With items 22 to 30 showing, eight Ups bring the bar from row 20 to row 12, and the ninth
  // scrolls the list down by one.
  for (int i = 0; i < 9; ++i) Type(up);  // to item 21: the top row is item 21
  Then(look);
  Type(Ext(scan::Home));
  Then(look);
  Type("\r");
  EXPECT_EQ(Pick(1, 30, 1), 1);

  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].top, Padded("Eintrag 1"));
  EXPECT_EQ(seen[0].bottom, Padded("Eintrag 9"));
  EXPECT_EQ(seen[0].frame, "└─────────────────↓─┘");  // on the first item: no up arrow
  EXPECT_EQ(seen[0].barRow, 12);
  EXPECT_EQ(seen[1].top, Padded("Eintrag 2"));
  EXPECT_EQ(seen[1].bottom, Padded("Eintrag 10"));
  // Each arrow has its own fixed column, up in 28 and down in 29; the frame line fills the place
  // of one that is not shown.
  EXPECT_EQ(seen[1].frame, "└────────────────↑↓─┘");
  EXPECT_EQ(seen[1].barRow, 20);
  EXPECT_EQ(seen[2].top, Padded("Eintrag 22"));
  EXPECT_EQ(seen[2].bottom, Padded("Eintrag 30"));
  EXPECT_EQ(seen[2].frame, "└────────────────↑──┘");  // on the last item: no down arrow
  EXPECT_EQ(seen[3].top, Padded("Eintrag 21"));
  EXPECT_EQ(seen[3].bottom, Padded("Eintrag 29"));
  EXPECT_EQ(seen[3].barRow, 12);
  EXPECT_EQ(seen[4].top, Padded("Eintrag 1"));
  EXPECT_EQ(seen[4].barRow, 12);
}

TEST_F(PickListTest, StartsWithTheStartItemInTheMiddle) {
  std::string top;
  int barRow = 0;
  Then([&] {
    top = Item(kTop + 1);
    for (int row = kTop + 1; row < kBottom; ++row)
      if (Attr(kLeft + 1, row) == 0x70) barRow = row;
  });
  Type("\r");
  // The middle of rows 12 to 20 is row 16, four below the top, so the top row shows item 15 - 4 =
  // 11.
  EXPECT_EQ(Pick(1, 30, 15), 15);
  EXPECT_EQ(top, Padded("Eintrag 11"));
  EXPECT_EQ(barRow, 16);
}

struct JumpCase {
  const char* what;
  int32_t start;
  std::vector<std::string> keys;  // each typed once the list asks for it
  int32_t chosen;
};

TEST_F(PickListTest, JumpsToTheNextItemWithTheTypedLetter) {
  items_ = {"Apfel", "  birne", "Banane", "Kirsche", "Beere", "Zitrone", "7 Zwerge"};
  // The items with b are 2, 3 and 5, so repeated b's from item 1 go 2, 3, 5 and back to 2. In the
  // last case each b finds its item in a single step, so the keys waiting behind it are not lost.
  const std::vector<JumpCase> cases = {
      {"leading blanks and case do not count", 1, {"B", "\r"}, 2},
      {"the same letter again: the next one", 1, {"b", "b", "\r"}, 3},
      {"a third time", 1, {"b", "b", "b", "\r"}, 5},
      {"past the last one: the first one again", 1, {"b", "b", "b", "b", "\r"}, 2},
      {"from below: wraps to the top", 6, {"a", "\r"}, 1},
      {"the item's own letter: goes round to itself", 4, {"k", "\r"}, 4},
      {"no item with that letter: stays", 3, {"x", "\r"}, 3},
      {"digits jump too", 1, {"7", "\r"}, 7},
      {"keys typed ahead after a jump are kept", 1, {"bb\r"}, 3},
  };
  for (const JumpCase& c : cases) {
    TypeApart(c.keys);
    EXPECT_EQ(Pick(1, 7, c.start), c.chosen) << c.what;
  }
}

TEST_F(PickListTest, AKeyTypedDuringAWalkStopsItAndIsDropped) {
  // "Z" would walk to the last of 300 items; the Enter waiting behind it
  // stops the walk after one step and is dropped with it.
  Type("z\r");
  // Holds the second Enter back until the walk has ended, so that it is not waiting too and can
  // close the list.
  Then([] {});
  Type("\r");
  EXPECT_EQ(Pick(1, 300, 1), 2);
}

TEST_F(PickListTest, EndStopsEarlyWhenAKeyIsWaiting) {
  // Enter already waits when End starts, so End moves one step, to item 2. Unlike in a letter walk
  // the Enter is kept: had it been dropped, the empty script would answer with Esc and the result
  // would be 0.
  Type(Ext(scan::End) + "\r");
  EXPECT_EQ(Pick(1, 300, 1), 2);
}

TEST_F(PickListTest, WithoutMemoryForTheScreenNothingIsDrawn) {
  core::HaltOnError = false;
  plat::SetCursorShape(0x0607);
  const Cells before = ScreenCells();
  plat::SetMemoryBudget(200);  // less than the window's 21 x 11 cells
  EXPECT_EQ(Pick(1, 5, 1), picker::kPickNoScreen);
  EXPECT_EQ(ScreenCells(), before);
  EXPECT_EQ(plat::CursorShape(), 0x0607);
  // No keys were queued, so a single read by the list would have been counted here.
  EXPECT_EQ(plat::headless::ExhaustedReads(), 0);
  EXPECT_FALSE(textui::RowColMode);
  EXPECT_EQ(core::ErrorNr, 0);
}

TEST_F(PickListTest, AWindowWithoutItemRowsShowsNothing) {
  // Rows 11 and 12 are both taken by the frame, which leaves 12 - 11 - 1 = 0 rows for items.
  picker::SetPickWindow(11, 11, 31, 12, 1, "");
  const Cells before = ScreenCells();
  EXPECT_EQ(Pick(1, 5, 1), picker::kPickNoScreen);
  EXPECT_EQ(ScreenCells(), before);
}

TEST_F(PickListTest, EqualColoursHighlightInTheSwappedColours) {
  // With the same pair for plain and highlighted items the bar could not be seen, so the list has
  // to swap foreground and background.
  picker::SetPickColors(14, 1, 14, 1);
  uint8_t bar = 0, plain = 0;
  Then([&] {
    bar = Attr(kLeft + 1, kTop + 1);
    plain = Attr(kLeft + 1, kTop + 2);
  });
  Type("\r");
  Pick(1, 5, 1);
  EXPECT_EQ(plain, 0x1E);
  EXPECT_EQ(bar, 0x61);  // yellow's low bits (6) as background, blue as foreground
}

TEST_F(PickListTest, ItemTextsAreCutAndControlCharactersShowAsSigns) {
  // The literal is split before "ende" because a hex escape takes every hex digit that follows,
  // and the e would become part of \x08.
  items_ = {"Ein Eintrag, der nicht in die Zeile passt", std::string("\x1b[2J\r\n\a\x08"
                                                                     "ende")};
  std::string first, second;
  uint8_t rightFrame = 0;
  Then([&] {
    first = Frame(kTop + 1);
    second = Frame(kTop + 2);
    rightFrame = plat::headless::Char(kRight, kTop + 2);
  });
  Type("\r");
  Pick(1, 2, 1);
  EXPECT_EQ(first, "│Ein Eintrag, der n │");  // PickWidth - 1 characters
  EXPECT_EQ(second, "│←[2J♪◙•◘ende       │");
  // 0xB3 is the vertical line in code page 437: the control characters took one cell each and did
  // not push the frame aside.
  EXPECT_EQ(rightFrame, 0xB3);
  EXPECT_TRUE(plat::headless::Tones().empty());  // the bell character is only shown
}

TEST_F(PickListTest, TheShadowAndItsScreenAreGivenBack) {
  picker::SetPickWindow(50, 10, 70, 18, 0x81, "");
  const Cells before = ScreenCells();
  uint8_t right = 0, below = 0;
  Then([&] {
    // Column 72 lies two to the right of the frame and row 19 one below it, so both cells are
    // outside the window, and the snapshot shows whether they are restored as well.
    right = Attr(72, 12);
    below = Attr(60, 19);
  });
  Type("\r");
  EXPECT_EQ(Pick(1, 9, 1), 1);
  EXPECT_EQ(right, 0x08);
  EXPECT_EQ(below, 0x08);
  EXPECT_EQ(ScreenCells(), before);
}

// The corners as passed in, then the stored edges, which count from 0 in both modes, and the width
// between the frame columns.
struct WindowCase {
  const char* what;
  bool rowColMode;
  uint8_t x1, y1, x2, y2;
  std::string title;
  uint8_t top, left, bottom, right;
  int width;
};

TEST_F(PickListTest, SetPickWindowTakesTheCornersInEitherCounting) {
  // The width is right - left - 1: 39 - 4 - 1 = 34, and -1 when both edges fall on column 79. The
  // 22-character title moves the right edge to 9 + 22 + 1 = 32; starting from column 59 it stops
  // at 79 and leaves 19.
  const std::vector<WindowCase> cases = {
      {"column first from 1", false, 5, 3, 40, 12, "", 2, 4, 11, 39, 34},
      {"row first from 0", true, 2, 4, 11, 39, "", 2, 4, 11, 39, 34},
      {"cut to the screen", false, 70, 20, 90, 30, "", 19, 69, 24, 79, 9},
      {"row first cut to the screen", true, 30, 85, 40, 99, "", 24, 79, 24, 79, -1},
      {"a long title widens", false, 10, 5, 20, 10, "Eine lange Überschrift", 4, 9, 9, 32, 22},
      {"but not past the edge", false, 60, 5, 70, 10, "Eine lange Überschrift", 4, 59, 9, 79, 19},
  };
  for (const WindowCase& c : cases) {
    textui::RowColMode = c.rowColMode;
    // In code page 437 the Ü is one byte, so the title counts as 22 characters; in UTF-8 it would
    // be 23.
    picker::SetPickWindow(c.x1, c.y1, c.x2, c.y2, 2, plat::Utf8ToCp437(c.title));
    const picker::PickWindowSettings& w = picker::PickWindow;
    EXPECT_EQ(w.Top, c.top) << c.what;
    EXPECT_EQ(w.Left, c.left) << c.what;
    EXPECT_EQ(w.Bottom, c.bottom) << c.what;
    EXPECT_EQ(w.Right, c.right) << c.what;
    EXPECT_EQ(picker::PickWidth(), c.width) << c.what;
    EXPECT_EQ(w.Style, 2) << c.what;
  }
  // The mode is global, so it is set back before the next call and the tests that follow.
  textui::RowColMode = false;
  picker::SetPickWindow(1, 1, 30, 10, 1, std::string(100, 'x'));
  EXPECT_EQ(picker::PickWindow.Title.size(), 80u);
}

TEST_F(PickListTest, StartUpGivesTheDefaultWindow) {
  // Window and colours are changed first, so that the values checked below can only come from
  // InitPick.
  picker::SetPickWindow(1, 1, 30, 10, 2, "x");
  picker::SetPickColors(1, 2, 3, 4);
  picker::InitPick();
  const picker::PickWindowSettings& w = picker::PickWindow;
  EXPECT_EQ(w.Top, 10);
  EXPECT_EQ(w.Bottom, 20);
  EXPECT_EQ(w.Left, 10);
  EXPECT_EQ(w.Right, 30);
  EXPECT_EQ(w.SayForeground, 7);
  EXPECT_EQ(w.GetBackground, 7);
  EXPECT_EQ(w.Style, 1);
  EXPECT_TRUE(w.Title.empty());
  EXPECT_EQ(picker::PickWidth(), 19);
}

}  // namespace
