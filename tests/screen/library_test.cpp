/*
 * Builds screen libraries byte by byte, has them opened and drawn, and compares characters,
 * attributes, notices and menu results on a headless console. ScreenData encodes one screen,
 * LibraryBytes joins header, directory and screens, and Open writes the result as T.LIB and opens
 * it in slot 1, from which PopLib draws by name. Keys must be typed before the call that reads
 * them, because notices and menus wait for one; the count of keys left over then tells whether
 * anything waited. Two tests feed pseudo-random or damaged data from fixed seeds. The last group
 * opens the shipped COLOR.LIB and MONO.LIB and pins down the positions, hot keys and attributes
 * the program relies on.
 */
#include "core/bytes.h"
#include "screen/library.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/errors.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/system.h"
#include "screen/menus.h"
#include "testsupport.h"

namespace {

using plat::headless::Attr;
using plat::headless::Char;
using plat::headless::PendingKeys;
using plat::headless::Row;
using plat::headless::Text;
using plat::headless::Type;

const std::string kEsc = "\x1b";
const std::string kUp = plat::Ext(plat::scan::Up);
const std::string kRight = plat::Ext(plat::scan::Right);

// ---- Hand-made libraries ------------------------------------------------------

std::string Cell(uint8_t ch, uint8_t attr) { return std::string{static_cast<char>(ch), static_cast<char>(attr)}; }
// One single-cell pair per character.
std::string Cells(const std::string& text, uint8_t attr) {
  // Attributes 0 and 255 must not be passed here: as the second byte of a pair they mark a literal
  // block and a run, so such cells have to go into a block.
  std::string code;
  for (char c : text) code += Cell(static_cast<uint8_t>(c), attr);
  return code;
}
// A run takes four bytes: count, the marker 0xFF where a single cell has its attribute, then the
// cell to repeat. The count is one byte, so a longer stretch needs several runs; 1920 cells are 7
// x 255 + 135.
std::string RunOf(uint8_t count, uint8_t ch, uint8_t attr) {
  return std::string{static_cast<char>(count), '\xff'} + Cell(ch, attr);
}

// The rectangle is given in stored rows and columns, both ends included. The code is taken as it
// is, not checked against the rectangle, so that tests can pass too much or too little of it.
std::string ScreenData(int top, int left, int bottom, int right, const std::string& code,
                       std::string menu = "", uint8_t blink = 0x29, uint8_t border = 0) {
  // The header is 12 bytes: signature 'S' and 3, top, left, bottom, right, border colour, menu
  // colour 0x1F, blink byte, two zeros, and the menu flag at index 11. The tests that patch
  // data[1] or data[11] depend on this order.
  std::string d = {'S', 3, static_cast<char>(top), static_cast<char>(left), static_cast<char>(bottom),
                   static_cast<char>(right), static_cast<char>(border), '\x1f', static_cast<char>(blink),
                   0, 0, static_cast<char>(menu.empty() ? 0 : 1)};
  // The menu rectangle follows the cell code as top, left, bottom, right, and is announced by the
  // flag, which is 1 only when the menu string is not empty.
  return d + code + menu;
}

// The two overrides change only what the directory says about a screen; the data itself is written
// unchanged. This lets a test point an entry outside the file while the rest of the library stays
// intact.
struct Entry {
  std::string name;  // unpadded
  std::string data;
  int offset = -1;   // -1: where the data is written
  int size = -1;     // -1: the data's size
};

// Three bytes with two decimal digits each, highest first: 12345 splits into 1, 23 and 45 and
// gives 0x01 0x23 0x45. Values up to 999999 fit.
std::string Bcd(int v) {
  auto b = [](int two) { return static_cast<char>((two / 10) << 4 | two % 10); };
  return {b(v / 10000), b(v / 100 % 100), b(v % 100)};
}

// Layout: a 46-byte header, 15 bytes for each directory entry, then the screens in the same order.
// A count of 0 or more replaces the true number of entries in the header, while the directory
// keeps its real length.
std::string LibraryBytes(const std::vector<Entry>& entries, int count = -1) {
  std::string lib(46, '\0');
  const int n = count < 0 ? static_cast<int>(entries.size()) : count;
  core::PutU16(lib.data() + screen::kLibCountAt, static_cast<uint16_t>(n));
  // File position of the first screen, right behind the directory. With two entries it is 46 + 2 x
  // 15 = 76.
  std::size_t pos = 46 + 15 * entries.size();
  std::string body;
  for (const auto& e : entries) {
    std::string name = e.name;
    name.resize(8, ' ');
    // The offset has to be taken before this entry's data is added to the body below; afterwards
    // it would point at the next screen.
    const int offset = e.offset >= 0 ? e.offset : static_cast<int>(pos + body.size());
    const int size = e.size >= 0 ? e.size : static_cast<int>(e.data.size());
    // One entry is 8 bytes of name, 3 of packed offset, 2 of size and 2 zeros, which makes the 15
    // bytes counted on above.
    lib += name + Bcd(offset);
    core::AppendU16(lib, static_cast<uint16_t>(size));
    lib += std::string(2, '\0');
    body += e.data;
  }
  return lib + body;
}

// Shared by the tests of hand-made and shipped libraries; both use slot 1 only. The two Expect
// helpers require that exactly one key was typed before the call under test.
class LibraryTest : public qxtest::TempDirTest {
 protected:
  void Open(const std::string& bytes) {
    qxtest::WriteFile(dir_ / "T.LIB", bytes);
    screen::OpenLibrary(1, "T.LIB", true);
  }
  static bool SlotOpen() {
    const screen::LibrarySlot* s = screen::GetLibrarySlot(1);
    // Two states count as not open: no slot at all, as after ClearLibrarySlots, and a slot that
    // exists but was closed, as after CloseLibrary.
    return s != nullptr && s->IsOpen;
  }
  // A notice waits for a key: the typed key is gone and the text stands on row 1.
  // (A long notice goes on on row 2.)
  static void ExpectNotice(const std::string& text) {
    EXPECT_EQ(PendingKeys(), 0u) << "no notice waited for a key";
    // The two rows are joined without a separator, so a notice that breaks at the right edge is
    // still found as one string.
    EXPECT_NE((Row(1) + Row(2)).find(text), std::string::npos) << Row(1);
  }
  // Nothing drawn, nothing said: the typed key is still there.
  static void ExpectSilence(const std::string& screenBefore) {
    // The untouched key proves that no notice waited, and the screen comparison that nothing was
    // drawn. A caller must take its copy of the screen after the last call that may draw.
    EXPECT_EQ(PendingKeys(), 1u) << Row(1);
    EXPECT_EQ(plat::headless::Screen(), screenBefore);
  }
};

TEST_F(LibraryTest, ShouldNormalizeScreenNames) {
  struct Case {
    std::string in, want;
  };
  // Names become 8 characters wide: cut at the first blank or after the eighth character, put in
  // upper case and padded. Letters outside ASCII follow code page 437, where ß has no upper case
  // and stays as it is.
  const Case cases[] = {
      {"scr1 x", "SCR1    "},
      {"SCR10", "SCR10   "},
      {"abcdefghij", "ABCDEFGH"},
      {"äöüéåçñæ"_cp, "ÄÖÜÉÅÇÑÆ"_cp},
      {"ß"_cp, "ß       "_cp},
      {"", "        "},
  };
  for (const auto& c : cases) EXPECT_EQ(screen::NormalizeScreenName(c.in), c.want) << c.in;
}

TEST_F(LibraryTest, ShouldReadPackedBcdOffsets) {
  // The digits are read as decimal pairs: 00 04 96 is 496, whereas the same bytes read as a binary
  // number would give 0x0496 = 1174.
  const uint8_t a[3] = {0x00, 0x04, 0x96};
  const uint8_t b[3] = {0x01, 0x23, 0x45};
  EXPECT_EQ(screen::BcdOffset(a), 496u);
  EXPECT_EQ(screen::BcdOffset(b), 12345u);
}

TEST_F(LibraryTest, ShouldFindTheOnlyEntryAndReportAnyOtherName) {
  Open(LibraryBytes({{"ONE", ScreenData(3, 5, 3, 7, Cell('a', 0x1e) + Cell('b', 0x1e) + Cell('c', 0x1e))}}));
  ASSERT_TRUE(SlotOpen());
  screen::PopLib(1, "one");
  EXPECT_EQ(Text(5, 3, 3), "abc");
  Type("x");
  screen::PopLib(1, "other");
  // The name appears in its padded form, so OTHER is followed by three blanks of padding and one
  // separating blank.
  ExpectNotice("FEHLER: Bildschirm OTHER    nicht in der Bibliothek T.LIB [PopLib]");
}

TEST_F(LibraryTest, ShouldFindEveryNameOfALargeSortedDirectory) {
  std::vector<Entry> entries;
  // 100 screens are the most a library may hold; the test of damaged files has 101 refused. The
  // three-digit numbers keep the names in sorted order.
  for (int i = 0; i < 100; ++i) {
    char name[9];
    std::snprintf(name, sizeof name, "S%03d", i);
    // Each screen shows its own name, so a lookup that lands on a neighbouring entry is seen at
    // once.
    entries.push_back({name, ScreenData(1, 1, 1, 4, Cells(name, 7))});
  }
  Open(LibraryBytes(entries));
  ASSERT_TRUE(SlotOpen());
  // The first, last and middle entries with their neighbours are where a search that halves its
  // range would miss by one.
  for (int i : {0, 1, 49, 50, 98, 99}) {
    char name[9];
    std::snprintf(name, sizeof name, "s%03d", i);
    screen::PopLib(1, name);
    // The lookup used the lower-case name, but the screen holds it as stored, with a capital S.
    name[0] = 'S';
    EXPECT_EQ(Text(1, 1, 4), name);
  }
}

TEST_F(LibraryTest, ShouldTakeTheLastOfEqualNames) {
  // The equal names stand next to each other with a different name after them, so taking the last
  // of the equals cannot be confused with taking the last entry of the directory.
  Open(LibraryBytes({{"A", ScreenData(2, 1, 2, 1, Cell('1', 7))},
                     {"A", ScreenData(2, 1, 2, 1, Cell('2', 7))},
                     {"B", ScreenData(2, 1, 2, 1, Cell('3', 7))}}));
  screen::PopLib(1, "A");
  EXPECT_EQ(Char(1, 2), '2');
}

TEST_F(LibraryTest, ShouldRefuseDamagedLibrariesAndStaySilentAfterwards) {
  std::vector<Entry> many;
  // 101 entries, one above the limit. The screens themselves are valid, so only their number can
  // be the reason for the refusal.
  for (int i = 0; i < 101; ++i) many.push_back({"X" + std::to_string(i), ScreenData(1, 1, 1, 1, Cell('x', 7))});
  struct Case {
    const char* what;
    std::string bytes;
    std::string notice;
  };
  const std::string readError = "FEHLER beim Lesen der Bildschirmbibliothek: T.LIB [OpenLibrary]";
  // The cuts fall at different places: 30 bytes are less than the 46-byte header; 46 + 20 bytes
  // hold one entry and a third of the second; in the last case the header promises three entries
  // and one is present.
  const Case cases[] = {
      {"short header", std::string(30, '\0'), readError},
      {"more than 100 screens", LibraryBytes(many), readError},
      {"directory cut short", LibraryBytes({{"A", ""}, {"B", ""}}).substr(0, 46 + 20), readError},
      {"count beyond the entries", LibraryBytes({{"A", ""}}, 3).substr(0, 46 + 15), readError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Type("x");
    Open(c.bytes);
    ExpectNotice(c.notice);
    EXPECT_FALSE(SlotOpen());
    // Copied while the notice still stands on the screen. The later PopLib on the unopened slot
    // must neither change it nor take the key typed next.
    const std::string before = plat::headless::Screen();
    Type("y");
    screen::PopLib(1, "A");
    ExpectSilence(before);
    while (PendingKeys() > 0) core::WaitKey();
  }
}

TEST_F(LibraryTest, ShouldReportAMissingLibrary) {
  Type("x");
  // No file of this name is written, so opening fails even though the directory would be read
  // before the file is closed again.
  screen::OpenLibrary(1, "NOWHERE.LIB", false);
  ExpectNotice("Library: NOWHERE.LIB nicht gefunden. [OpenLibrary]");
  EXPECT_NE(Row(1).find("Fehler #"), std::string::npos);
  EXPECT_FALSE(SlotOpen());
}

TEST_F(LibraryTest, ShouldReportMissingMemory) {
  // Must be set before opening, as the budget of 500 bytes is what makes OpenLibrary fail. This
  // test writes no T.LIB, yet the notice it expects is the one about memory.
  plat::SetMemoryBudget(500);
  Type("x");
  screen::OpenLibrary(1, "T.LIB", true);
  ExpectNotice("Arbeitsspeicher ungenügend zum Öffnen der Masken-Bibliothek: T.LIB [OpenLibrary]");
  // Stricter than SlotOpen being false: without memory there is no slot object at all.
  EXPECT_EQ(screen::GetLibrarySlot(1), nullptr);
}

TEST_F(LibraryTest, ShouldReportEntriesThatPointOutsideTheFileOrAreTooLarge) {
  const std::string damaged = "FEHLER: beschädigte Bildschirmbibliothek: (T.LIB) [PopLib]";
  struct Case {
    const char* what;
    Entry entry;
  };
  // The one screen is 14 bytes long and starts at 61, so the file ends at 75. Offset 99999 lies
  // behind that, and 3000 bytes from 61 run past it.
  const Case cases[] = {
      {"offset beyond the end", {"A", ScreenData(1, 1, 1, 1, Cell('x', 7)), 99999, -1}},
      {"size beyond the end", {"A", ScreenData(1, 1, 1, 1, Cell('x', 7)), -1, 3000}},
      {"size above 4000", {"A", ScreenData(1, 1, 1, 1, Cell('x', 7)), -1, 4001}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(LibraryBytes({c.entry}));
    // A bad entry does not keep the library from opening. It is noticed only when its screen is
    // asked for.
    ASSERT_TRUE(SlotOpen());
    Type("x");
    screen::PopLib(1, "a");
    ExpectNotice(damaged);
    EXPECT_EQ(screen::MenuChoice, 0);
  }
}

TEST_F(LibraryTest, ShouldReopenTheFileForEachScreenWhenNotKeptOpen) {
  qxtest::WriteFile(dir_ / "T.LIB", LibraryBytes({{"A", ScreenData(2, 2, 2, 2, Cell('q', 7))}}));
  screen::OpenLibrary(1, "T.LIB", false);
  ASSERT_TRUE(SlotOpen());
  // The slot counts as open although it holds no file handle; PopLib opens the file again by name
  // for each screen.
  EXPECT_EQ(screen::GetLibrarySlot(1)->LibFile, plat::kNoHandle);
  screen::PopLib(1, "A");
  EXPECT_EQ(Char(2, 2), 'q');
  // With the file gone the second PopLib cannot reopen it. That failure also closes the slot,
  // unlike a damaged entry, which is only reported.
  std::filesystem::remove(dir_ / "T.LIB");
  Type("x");
  screen::PopLib(1, "A");
  ExpectNotice("FEHLER: Bildschirmbibliothek kann nicht wieder geöffnet werden (T.LIB) [PopLib]");
  EXPECT_FALSE(SlotOpen());
}

TEST_F(LibraryTest, ShouldSkipAScreenWithAWrongSignatureSilently) {
  std::string data = ScreenData(2, 1, 2, 1, Cell('z', 7));
  data[1] = 2;
  // A carries 2 instead of 3 in its second byte, and B is a single byte, too short even for the
  // signature.
  Open(LibraryBytes({{"A", data}, {"B", "S"}}));
  const std::string before = plat::headless::Screen();
  // One key serves both calls: if either of them showed a notice, the key would be gone.
  Type("x");
  screen::PopLib(1, "A");
  screen::PopLib(1, "B");
  ExpectSilence(before);
}

TEST_F(LibraryTest, ShouldDecodeRunsLiteralBlocksAndSingleCells) {
  // Row 3: ten 0xC4 in white on blue; row 4: a block with attributes 0 and 255, then one cell.
  const std::string code = RunOf(10, 0xC4, 0x1F) + std::string{3, 0} + Cell('a', 0) + Cell('b', 0xFF) +
                           Cell('c', 0x20) + Cell('d', 0x4E) + RunOf(6, ' ', 0x07);
  Open(LibraryBytes({{"A", ScreenData(3, 11, 4, 20, code)}}));
  screen::PopLib(1, "A");
  for (int c = 11; c <= 20; ++c) {
    EXPECT_EQ(Char(c, 3), 0xC4) << c;
    EXPECT_EQ(Attr(c, 3), 0x1F) << c;
  }
  EXPECT_EQ(Text(11, 4, 4), "abcd");
  EXPECT_EQ(Attr(11, 4), 0x00);
  EXPECT_EQ(Attr(12, 4), 0xFF);
  EXPECT_EQ(Attr(14, 4), 0x4E);
  EXPECT_EQ(Attr(21, 3), 0x07);  // untouched
}

TEST_F(LibraryTest, ShouldNeverWriteOutsideTheScreenOrReadPastTheData) {
  struct Case {
    const char* what;
    std::string data;
    int col, row;      // a cell that must be drawn
    int freeCol, freeRow;  // a cell that must stay untouched
  };
  // Each case names the last cell that may be drawn and one that must stay as it was. Columns past
  // 80 must not wrap, hence the look at column 1 of row 3. In the cut full screen 100 cells fill
  // row 1 and 20 columns of row 2.
  const Case cases[] = {
      {"run longer than the screen", ScreenData(2, 1, 2, 5, RunOf(255, 'r', 0x1E)), 5, 2, 6, 2},
      {"block past the data", ScreenData(2, 1, 2, 5, std::string{5, 0} + Cell('b', 0x1E)), 1, 2, 2, 2},
      {"code ends early", ScreenData(2, 1, 3, 5, Cell('e', 0x1E) + Cell('e', 0x1E)), 2, 2, 3, 2},
      {"columns past 80", ScreenData(2, 78, 2, 90, RunOf(13, 'c', 0x1E)), 80, 2, 1, 3},
      {"rows past the screen", ScreenData(25, 1, 40, 1, RunOf(16, 'w', 0x1E)), 1, 25, 2, 25},
      {"run pair cut off", ScreenData(2, 1, 2, 3, Cell('p', 0x1E) + std::string{4, '\xff'}), 1, 2, 2, 2},
      {"inverted rectangle", ScreenData(5, 9, 2, 1, RunOf(10, 'i', 0x1E)), 0, 0, 1, 2},
      {"full screen cut short", ScreenData(1, 1, 25, 80, RunOf(100, 'f', 0x1E)), 20, 2, 1, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears to attribute 7 before each case, because the cases share one screen and 0x07 is what
    // marks a cell as untouched.
    plat::SetTextAttr(0x07);
    plat::Window(1, 1, 80, 25);
    plat::ClrScr();
    Open(LibraryBytes({{"A", c.data}}));
    screen::PopLib(1, "A");
    // Column 0 stands for no cell at all: the inverted rectangle has nothing that must be drawn.
    if (c.col > 0) {
      EXPECT_EQ(Attr(c.col, c.row), 0x1E);
    }
    EXPECT_EQ(Attr(c.freeCol, c.freeRow), 0x07);
  }
}

TEST_F(LibraryTest, ShouldDrawOneRowHigherWithShiftedRows) {
  std::string full;  // 24 rows of 80 cells
  for (int i = 0; i < 7; ++i) full += RunOf(255, 'f', 0x1E);
  full += RunOf(135, 'f', 0x1E);
  // F is stored in rows 2 to 25 with border colour 4. W is a single column in rows 5 to 10 whose
  // characters are the last digits of its stored rows, so the shift can be read off: '5' has to
  // appear on row 4.
  Open(LibraryBytes({{"F", ScreenData(2, 1, 25, 80, full, "", 0x29, 4)},
                     {"W", ScreenData(5, 2, 10, 2, Cells("567890", 7))}}));
  screen::ShiftLibraryRows();
  screen::PopLib(1, "W");
  EXPECT_EQ(Char(2, 4), '5');
  EXPECT_EQ(Char(2, 9), '0');
  EXPECT_EQ(Char(2, 10), ' ');
  // Drawn after W, since it covers rows 1 to 24 and would hide the cells checked before.
  screen::PopLib(1, "F");  // 24 x 80 = 1920 cells
  EXPECT_EQ(Char(1, 1), 'f');
  EXPECT_EQ(Char(80, 24), 'f');
  EXPECT_EQ(Char(1, 25), ' ');
  // Row 25 is left over by the shift and gets blanks in the border colour; 4 moved into the
  // background half of the attribute is 0x40.
  EXPECT_EQ(Attr(1, 25), 0x40);  // the border colour as background
  EXPECT_EQ(screen::LibBorderColor, 4);
}

TEST_F(LibraryTest, ShouldLeaveRowOneFreeForAStoredFullScreenOf1920Cells) {
  std::string code;
  for (int i = 0; i < 7; ++i) code += RunOf(255, 'f', 0x1E);
  code += RunOf(135, 'f', 0x1E);
  // The same 24 rows as in the test before, but without the shift: they stay in rows 2 to 25, and
  // here row 1 is the one left free.
  Open(LibraryBytes({{"F", ScreenData(2, 1, 25, 80, code)}}));
  screen::PopLib(1, "F");
  EXPECT_EQ(Char(1, 1), ' ');
  EXPECT_EQ(Char(1, 2), 'f');
  EXPECT_EQ(Char(80, 25), 'f');
}

TEST_F(LibraryTest, ShouldConvertAttributesForAMonochromeDisplay) {
  // Each pair is stored and expected attribute. A coloured background becomes inverse 0x70; on
  // black the text becomes 7 and keeps its bright bit, so 0x0E and 0x08 both give 0x0F. The blink
  // bit survives, as in 0x82 to 0x87.
  const std::pair<uint8_t, uint8_t> cases[] = {
      {0x1E, 0x70}, {0x0E, 0x0F}, {0x82, 0x87}, {0x07, 0x07}, {0x01, 0x07}, {0x08, 0x0F}, {0xF0, 0xF0}};
  std::string code;
  for (const auto& c : cases) code += Cell('m', c.first);
  Open(LibraryBytes({{"A", ScreenData(2, 1, 2, 7, code)}}));
  // Switched after opening and before drawing, so the conversion has to happen when the screen is
  // drawn, not when the directory is read.
  screen::SetMonoDisplay();
  screen::PopLib(1, "A");
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(Attr(1 + i, 2), cases[i].second) << std::hex << int(cases[i].first);
}

TEST_F(LibraryTest, ShouldFollowTheBlinkByteAndTakeTheMenuColour) {
  Open(LibraryBytes({{"B", ScreenData(2, 1, 2, 1, Cell('b', 7), "", 0x29)},
                     {"I", ScreenData(2, 1, 2, 1, Cell('i', 7), "", 9)}}));
  screen::PopLib(1, "I");
  EXPECT_FALSE(screen::LibBlinkEnabled);
  EXPECT_EQ(screen::MenuColor, 0x1F);
  screen::PopLib(1, "B");
  EXPECT_TRUE(screen::LibBlinkEnabled);
}

TEST_F(LibraryTest, ShouldRunTheMenuOfAScreen) {
  // A two-row menu at screen rows 4 and 5, stored one row lower.
  const std::string code = Cells("a1b2", 0x07);
  Open(LibraryBytes({{"M", ScreenData(5, 10, 6, 11, code, "\x05\x0a\x06\x0b")}}));
  screen::ShiftLibraryRows();
  // Both keys have to be waiting already, because PopLib runs the menu itself and returns only
  // when it has ended.
  Type(plat::Ext(plat::scan::Down) + "\r");
  screen::PopLib(1, "M");
  EXPECT_EQ(screen::MenuChoice, 2);
  EXPECT_EQ(screen::MenuKey, 'B');
  EXPECT_EQ(screen::MenuText, "B2");
  EXPECT_EQ(Attr(10, 5), 0x1F);  // highlight in the screen's colour
}

TEST_F(LibraryTest, ShouldCloseTheSlotAndIgnoreLaterScreens) {
  Open(LibraryBytes({{"A", ScreenData(2, 1, 2, 1, Cell('a', 7))}}));
  screen::CloseLibrary(1);
  EXPECT_FALSE(SlotOpen());
  // Closing gives up the file handle but keeps the slot object; ClearLibrarySlots below is what
  // removes it.
  EXPECT_EQ(screen::GetLibrarySlot(1)->LibFile, plat::kNoHandle);
  const std::string before = plat::headless::Screen();
  Type("x");
  screen::PopLib(1, "A");
  ExpectSilence(before);
  screen::ClearLibrarySlots();
  EXPECT_EQ(screen::GetLibrarySlot(1), nullptr);
}

TEST_F(LibraryTest, ShouldSurviveArbitraryScreenData) {
  // Fixed seed; the sanitizers watch every read and write.
  uint32_t state = 12345;
  auto next = [&] {
    // The byte is taken from bits 16 to 23, because the low bits of such a generator repeat after
    // a short period.
    state = state * 1103515245u + 12345u;
    return static_cast<uint8_t>(state >> 16);
  };
  std::vector<uint8_t> data(screen::kLibMaxScreenSize);
  for (int round = 0; round < 3000; ++round) {
    // The expression gives 0 to 4095 and is reduced to the largest size allowed, so empty data and
    // data shorter than the header occur as well.
    const int size = (next() << 4 | next()) % (screen::kLibMaxScreenSize + 1);
    for (int i = 0; i < size; ++i) data[static_cast<std::size_t>(i)] = next();
    // Without a valid signature the screen would be skipped, and the rounds would hardly reach the
    // decoder.
    if (size > 1) {
      data[0] = 'S';
      data[1] = 3;
    }
    if (size > 11) data[11] = 0;  // no menu: it would wait for keys
    uint8_t* mem = plat::VideoMemory();
    // Fills the screen with a pattern that changes from byte to byte and from round to round, so
    // that a stray write seldom matches what stood there before.
    for (int i = 0; i < plat::kScreenBytes; ++i) mem[i] = static_cast<uint8_t>(i * 7 + round);
    const std::vector<uint8_t> before(mem, mem + plat::kScreenBytes);
    // Goes straight to the decoder, past file, directory and name lookup. The size tells it how
    // much of the buffer belongs to the screen.
    screen::DrawLibraryScreen(data.data(), size);
    // A screen that is not a full one writes only inside its own rectangle.
    if (size < 12) continue;
    // Raw header bytes from 0 to 255: the rectangle may be inverted or lie partly or wholly off
    // the screen. The inside test further down copes with that, as no cell lies inside an inverted
    // rectangle.
    const int top = data[2], left = data[3], bottom = data[4], right = data[5];
    const int cells = (right - left + 1) * (bottom - top + 1);
    if (right >= left && bottom >= top && (cells == 1920 || cells == 2000)) continue;
    for (int row = 1; row <= plat::kScreenRows; ++row)
      for (int col = 1; col <= plat::kScreenCols; ++col) {
        const int at = plat::CellIndex(col, row) * 2;
        const bool changed = mem[at] != before[at] || mem[at + 1] != before[at + 1];
        const bool inside = col >= left && col <= right && row >= top && row <= bottom;
        if (changed && !inside) {
          ADD_FAILURE() << "round " << round << ": cell " << col << "," << row
                        << " outside the screen's rectangle " << left << "," << top << " - "
                        << right << "," << bottom;
          // Ends at the first stray cell; one wrong rectangle could otherwise report up to 2000 of
          // them.
          return;
        }
      }
  }
  EXPECT_EQ(PendingKeys(), 0u);
}

TEST_F(LibraryTest, ShouldSurviveDamagedLibraryFiles) {
  // The shipped library with a few bytes of its header, directory or screens
  // changed, or cut short, opened both ways and every screen asked for.
  // Fixed seed; the sanitizers watch every read and write.
  const std::string good = qxtest::ReadFile(plat::FindDataFile("COLOR.LIB"));
  // The damage below picks places in a header and a directory of 12 entries, so the shipped file
  // must be longer than that.
  ASSERT_GT(good.size(), 46u + 15u * 12u);
  // The last name is not in the undamaged library, so the path for an unknown screen runs in each
  // round too.
  const char* names[] = {"SCR0", "SCR1", "SCR2", "SCR3", "SCR4", "SCR5", "SCR6",
                         "SCR7", "SCR8", "SCR10", "SCR11", "SW", "NONE"};
  uint32_t state = 4711;
  auto next = [&](uint32_t below) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % below;
  };
  const uint32_t directoryEnd = 46 + 15 * 12;
  int opened = 0;
  for (int round = 0; round < 400; ++round) {
    std::string bytes = good;
    // One to four changes are made on top of each other, to a fresh copy of the good file.
    const uint32_t damages = 1 + next(4);
    for (uint32_t d = 0; d < damages; ++d) {
      switch (next(5)) {
        case 0: bytes[next(46)] = static_cast<char>(next(256)); break;
        case 1: bytes[46 + next(directoryEnd - 46)] = static_cast<char>(next(256)); break;
        case 2: bytes[next(static_cast<uint32_t>(bytes.size()))] = static_cast<char>(next(256)); break;
        case 3: bytes.resize(next(static_cast<uint32_t>(bytes.size()))); break;
        default:  // the screen count, up to 511
          if (bytes.size() > 23) {
            // Low byte first: 255 here and 1 in the next byte give 255 + 256 = 511.
            bytes[22] = static_cast<char>(next(256));
            bytes[23] = static_cast<char>(next(2));
          }
      }
    }
    SCOPED_TRACE("round " + std::to_string(round));
    qxtest::WriteFile(dir_ / "T.LIB", bytes);
    // Notices and menus take their keys from here; what is left is dropped.
    Type(std::string(3 * std::size(names) + 2, '\x1b'));
    // Even rounds keep the file open, odd rounds have it opened again for each screen.
    screen::OpenLibrary(1, "T.LIB", round % 2 == 0);
    const screen::LibrarySlot* s = screen::GetLibrarySlot(1);
    if (s != nullptr && s->IsOpen) {
      ++opened;
      // Holds even where the damaged header claims more screens than the limit.
      EXPECT_LE(s->Directory.size(), static_cast<std::size_t>(screen::kLibMaxScreens));
    }
    // Asked for even if the library did not open, since PopLib on such a slot has to return
    // quietly as well.
    for (const char* name : names) screen::PopLib(1, name);
    screen::CloseLibrary(1);
    while (PendingKeys() > 0) core::WaitKey();
  }
  // Guards the test itself: if nearly all files were refused on opening, the code behind it would
  // hardly be reached.
  EXPECT_GT(opened, 100) << "the damage should leave many libraries readable";
}

// ---- The shipped libraries ----------------------------------------------------

struct Shipped {
  const char* file;
  bool mono;
};
const Shipped kShipped[] = {{"COLOR.LIB", false}, {"MONO.LIB", true}};

// The key a user types for a hot key: its lower case.
char LowerCase(char upper) {
  // In code page 437 Ä is 0x8E and ä is 0x84, so the fixed distance of 32 between ASCII cases does
  // not hold for it.
  if (upper == "Ä"_cp.text[0]) return "ä"_cp.text[0];
  return static_cast<char>(upper + ('a' - 'A'));
}

class ShippedLibraryTest : public LibraryTest {
 protected:
  // As the program sets up: rows shifted, monochrome mode for MONO.LIB.
  void OpenShipped(const Shipped& lib) {
    screen::ShiftLibraryRows();
    // Assigned for both kinds of library, so that the mode of the one opened before does not carry
    // over.
    screen::MonoDisplay = lib.mono;
    screen::OpenLibrary(1, lib.file, true);
    ASSERT_TRUE(SlotOpen()) << lib.file;
  }
  // Draws a screen; its menu, if any, is left at once with Esc.
  static void Show(const char* name) {
    // Typed whether or not the screen has a menu. Without one the Esc stays in the queue, and the
    // loop after PopLib drops it so that it cannot end the next menu.
    Type(kEsc);
    screen::PopLib(1, name);
    while (PendingKeys() > 0) core::WaitKey();
  }
};

TEST_F(ShippedLibraryTest, ShouldHoldEveryScreenTheProgramNames) {
  const char* names[] = {"SCR0", "SCR1", "SCR2", "SCR3", "SCR4", "SCR5", "SCR6", "SCR7", "SCR8", "SCR10", "SCR11", "SW"};
  for (const auto& lib : kShipped) {
    OpenShipped(lib);
    // An exact count: a screen added to a shipped library has to be added to the list above as
    // well.
    EXPECT_EQ(screen::GetLibrarySlot(1)->Directory.size(), std::size(names)) << lib.file;
    for (const char* name : names) {
      // Each screen starts from an empty one, so that a notice on row 1 can only come from the
      // screen just asked for.
      plat::Window(1, 1, 80, 25);
      plat::SetTextAttr(0x07);
      plat::ClrScr();
      Show(name);
      EXPECT_EQ(Row(1).find("Fehler"), std::string::npos) << lib.file << " " << name << ": " << Row(1);
      EXPECT_NE(plat::headless::Screen(), "") << lib.file << " " << name;  // something was drawn
    }
  }
}

TEST_F(ShippedLibraryTest, RecordScreenShouldPutLabelsAndFieldsWhereTheFormExpectsThem) {
  struct Label {
    int col, row;
    const char* text;  // UTF-8, its width is the label's width
  };
  const Label orderLabels[] = {{4, 4, "Modell-Nr.  :"}, {29, 4, "Kennung :"}, {50, 4, "Archiviert am  :"},
                               {4, 8, "Bezeichnung :"}, {44, 19, "Katalognr. :"}};
  struct FieldBox {
    int col, row, width;
  };
  const FieldBox fields[] = {{18, 4, 10},  {39, 4, 10},  {67, 4, 10},  {18, 8, 22},  {18, 9, 22},  {18, 11, 22},
                          {18, 12, 22}, {18, 14, 22}, {18, 15, 22}, {18, 16, 22}, {18, 17, 22}, {18, 18, 22},
                          {58, 18, 20}, {58, 19, 20}, {18, 20, 10}, {58, 20, 10}};
  for (const auto& lib : kShipped) {
    SCOPED_TRACE(lib.file);
    OpenShipped(lib);
    Show("SCR1");
    // Labels and fields swap their attributes between the libraries: inverse labels with normal
    // fields in colour, the other way round in monochrome.
    const uint8_t labelAttr = lib.mono ? 0x07 : 0x70;
    const uint8_t fieldAttr = lib.mono ? 0x70 : 0x07;
    for (const auto& l : orderLabels) {
      // The width is counted after conversion to code page 437, where one byte is one column; in
      // UTF-8 a letter such as ä takes two bytes.
      const int width = static_cast<int>(plat::Utf8ToCp437(l.text).size());
      EXPECT_EQ(Text(l.col, l.row, width), l.text) << l.col << "," << l.row;
      EXPECT_EQ(Attr(l.col, l.row), labelAttr) << l.text;
      EXPECT_EQ(Char(l.col - 1, l.row), ' ') << l.text;
    }
    for (const auto& f : fields) {
      for (int c = f.col; c < f.col + f.width; ++c) {
        EXPECT_EQ(Char(c, f.row), ' ') << c << "," << f.row;
        EXPECT_EQ(Attr(c, f.row), fieldAttr) << c << "," << f.row;
      }
      // The cell behind a field must look different, which fixes the width exactly and not just as
      // a minimum.
      EXPECT_NE(Attr(f.col + f.width, f.row), fieldAttr) << "field at " << f.col << "," << f.row << " too wide";
    }
    // Every field's label ends in a colon just before it, and the colons of
    // the fields in one column line up.
    std::map<int, int> colonOfColumn;
    for (const auto& f : fields) {
      // Looks at most four columns back. For the field at column 18 it tries 17 and finds the
      // colon at 16, where the 13 characters of "Modell-Nr.  :" from column 4 end.
      int colon = f.col - 1;
      while (colon > f.col - 4 && Char(colon, f.row) != ':') --colon;
      ASSERT_EQ(Char(colon, f.row), ':') << "label of the field at " << f.col << "," << f.row;
      // The first field of a column enters its colon; emplace keeps that value for later fields of
      // the same column, and the comparison below is made against it.
      const auto [it, first] = colonOfColumn.emplace(f.col, colon);
      EXPECT_EQ(it->second, colon) << "colon of the field at " << f.col << "," << f.row;
    }
    // The technical-data window, the date, the clock and the activity sign.
    for (int r = 8; r <= 14; ++r) EXPECT_EQ(Text(44, r, 33), std::string(33, ' ')) << r;
    // The window's 33 columns run from 44 to 76, so its frame lines must stand at 43 and 77.
    EXPECT_EQ(Text(43, 8, 1), "│");
    EXPECT_EQ(Text(77, 8, 1), "│");
    EXPECT_EQ(Text(1, 1, 1), " ");
    EXPECT_EQ(Text(30, 1, 10), std::string(10, ' '));
    EXPECT_EQ(Text(42, 1, 8), std::string(8, ' '));
  }
}

TEST_F(ShippedLibraryTest, StartScreenShouldNameTheVersionThatVersionPrints) {
  for (const auto& lib : kShipped) {
    OpenShipped(lib);
    Show("SW");
    // The blank at the end keeps a longer number from passing: "Version 1.1 " is not found in
    // "Version 1.10 ".
    EXPECT_NE(plat::headless::Screen().find(std::string("Version ") + QX_VERSION + " "), std::string::npos)
        << lib.file << "\n" << plat::headless::Screen();
  }
}

TEST_F(ShippedLibraryTest, MenuBarShouldCarryTheCommandLettersInOrder) {
  // Converted to code page 437 so that Ä is a single byte; size and index then count menu items.
  const std::string letters = "SLÄNDTEMGOXY"_cp;
  for (const auto& lib : kShipped) {
    SCOPED_TRACE(lib.file);
    OpenShipped(lib);
    for (std::size_t i = 0; i < letters.size(); ++i) {
      std::string keys;
      // Item i + 1 is reached from the first item with i steps to the right.
      for (std::size_t k = 0; k < i; ++k) keys += kRight;
      // Needed in each pass, because an item chosen with Enter becomes the preselection of the
      // next menu.
      screen::MenuPreselect = 1;
      Type(keys + "\r");
      screen::PopLib(1, "SCR6");
      EXPECT_EQ(screen::MenuChoice, i + 1);
      EXPECT_EQ(screen::MenuKey, letters[i]) << "item " << i + 1;
      // ... and the letter alone chooses the same item.
      Type(std::string(1, LowerCase(letters[i])));
      screen::PopLib(1, "SCR6");
      EXPECT_EQ(screen::MenuChoice, i + 1) << "hot key " << i + 1;
    }
    // The bar sits on row 24; row 25 stays for the help line.
    EXPECT_EQ(Text(1, 24, 6), "Suchen");
  }
}

TEST_F(ShippedLibraryTest, PullDownMenusShouldOfferTheirItemsInTheirRectangles) {
  struct Menu {
    const char* name;
    int items;
    int left, top, right;  // screen positions of the menu rectangle
    const char* first;     // text of the first item (after its number)
  };
  const Menu menus[] = {
      {"SCR7", 3, 55, 19, 79, "Erster Datensatz"},  {"SCR0", 6, 11, 10, 42, "Sortierkriterium"},
      {"SCR2", 6, 9, 11, 36, "Modellnummer"},       {"SCR3", 7, 9, 13, 42, "Liste 1"},
      {"SCR4", 5, 31, 12, 54, "Modellnummer"},      {"SCR11", 3, 41, 18, 72, "Ersatzteilliste"},
  };
  for (const auto& lib : kShipped) {
    for (const auto& m : menus) {
      SCOPED_TRACE(std::string(lib.file) + " " + m.name);
      OpenShipped(lib);
      // Up from the first item wraps to the last: the item count.
      screen::MenuPreselect = 1;
      Type(kUp + "\r");
      screen::PopLib(1, m.name);
      EXPECT_EQ(screen::MenuChoice, m.items);
      // The items are numbered from 1, and the number is the hot key, so the last of six items
      // reports '6'.
      EXPECT_EQ(screen::MenuKey, static_cast<char>('0' + m.items));
      // Each number chooses its item; the highlight lies on its row.
      for (int k = 1; k <= m.items; ++k) {
        Type(std::to_string(k));
        screen::PopLib(1, m.name);
        EXPECT_EQ(screen::MenuChoice, k);
        // Items stand on consecutive rows: item 7 of SCR3, whose menu starts at row 13, lies on
        // row 19.
        const int row = m.top + k - 1;
        // The highlight colour is read from the screen, not written down here, so the same check
        // serves both libraries. It must reach the right edge and stop outside both.
        const uint8_t lit = Attr(m.left, row);
        EXPECT_EQ(Attr(m.right, row), lit);
        EXPECT_NE(Attr(m.left - 1, row), lit) << "highlight wider than the menu";
        EXPECT_NE(Attr(m.right + 1, row), lit) << "highlight wider than the menu";
      }
      const std::string firstRow = Text(m.left, m.top, m.right - m.left + 1);
      EXPECT_NE(firstRow.find(m.first), std::string::npos) << firstRow;
      // Drops the slot so that the next menu starts from a newly opened library.
      screen::ClearLibrarySlots();
    }
  }
}

TEST_F(ShippedLibraryTest, StatisticsAndSettingsShouldLeaveRoomForTheirValues) {
  for (const auto& lib : kShipped) {
    SCOPED_TRACE(lib.file);
    OpenShipped(lib);
    Show("SCR5");
    for (int row : {9, 11, 13, 15}) {
      EXPECT_EQ(Text(49, row, 10), std::string(10, ' ')) << row;
      EXPECT_EQ(Attr(49, row), lib.mono ? 0x07 : 0x30) << row;
      // Blank value places alone would also be found on a screen that was not drawn; the label
      // proves that it was.
      EXPECT_NE(Text(20, row, 10), std::string(10, ' ')) << "label missing on row " << row;
    }
    Show("SCR10");
    const struct {
      int row, width;
    } fields[] = {{6, 1}, {8, 4}, {9, 1}, {10, 2}, {11, 1}};
    for (const auto& f : fields) {
      EXPECT_EQ(Text(36, f.row, f.width), std::string(static_cast<std::size_t>(f.width), ' ')) << f.row;
      EXPECT_NE(Text(10, f.row, 10), std::string(10, ' ')) << "label missing on row " << f.row;
    }
  }
}

TEST_F(ShippedLibraryTest, MonochromeScreensShouldUseOnlyMonochromeAttributes) {
  OpenShipped(kShipped[1]);
  for (const char* name : {"SCR1", "SW", "SCR8", "SCR5", "SCR10", "SCR6"}) {
    Show(name);
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        const uint8_t a = Attr(c, r);
        // Normal, bright and inverse are the attributes allowed. They are read back from the
        // screen, so any conversion made while drawing is included.
        EXPECT_TRUE(a == 0x07 || a == 0x0F || a == 0x70) << name << " " << c << "," << r << " " << int(a);
      }
  }
}

TEST_F(ShippedLibraryTest, MonochromeScreensShouldNotSpeakOfColours) {
  // MONO.LIB shares its texts with COLOR.LIB; a colour named in a text would
  // point at nothing on a monochrome screen.
  OpenShipped(kShipped[1]);
  for (const char* name : {"SCR0", "SCR1", "SCR2", "SCR3", "SCR4", "SCR5", "SCR6", "SCR7", "SCR8", "SCR10",
                           "SCR11", "SW"}) {
    Show(name);
    for (int r = 1; r <= 25; ++r) {
      // Row gives UTF-8, as the words below are written, so the ü in "grün" can match.
      const std::string row = Row(r);
      for (const char* colour : {"rote", "roter", "blau", "gelb", "grün"})
        EXPECT_EQ(row.find(colour), std::string::npos) << name << " row " << r << ": " << row;
    }
  }
}

}  // namespace
