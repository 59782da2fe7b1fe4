/*
 * Checks that saved screen rectangles come back where they belong, whether saved one by one or
 * kept on the window stack. Tests fill video memory with a numbered pattern, save a part,
 * overwrite the screen with another pattern and compare bytes after the restore. Errors of the
 * stack appear as a notice on row 1 that waits for a key, so those calls go through NoticeOf,
 * which queues the key first. The remaining tests cover the cursor shape, the display type,
 * absolute cursor positions and attribute filling.
 */
#include "screen/windows.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/system.h"
#include "testsupport.h"

namespace {

using Cells = std::vector<uint8_t>;

// A copy, since the pointer leads to the live screen that the tests go on to overwrite.
Cells ScreenCells() {
  const uint8_t* mem = plat::VideoMemory();
  return Cells(mem, mem + plat::kScreenBytes);
}

// The screen's cells inside the rectangle equal those of `expected`.
void ExpectRegionIs(const Cells& expected, int left, int top, int right, int bottom) {
  for (int row = top; row <= bottom; ++row)
    for (int col = left; col <= right; ++col) {
      const std::size_t at = static_cast<std::size_t>(plat::CellIndex(col, row) * 2);
      ASSERT_EQ(plat::VideoMemory()[at], expected[at]) << "col " << col << " row " << row;
      ASSERT_EQ(plat::VideoMemory()[at + 1], expected[at + 1]) << "col " << col << " row " << row;
    }
}

// Every cell different, so that a cell restored to the wrong place shows.
void FillPattern(uint8_t seed) {
  uint8_t* mem = plat::VideoMemory();
  // Values run from 1 to 251 and repeat only after 251 bytes, so a shift by one column or row
  // changes the bytes found. Two seeds below 251 give different values at every byte, so a cell
  // that was not restored cannot match by chance.
  for (int i = 0; i < plat::kScreenBytes; ++i)
    mem[i] = static_cast<uint8_t>((i * 7 + seed) % 251 + 1);
}

class WindowsTest : public qxtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    FillPattern(0);
  }

  // The notice row as it stands while the notice waits for its key.
  std::string NoticeOf(void (*action)()) {
    std::string row;
    plat::headless::Then([&row] { row = plat::headless::Row(1); });
    plat::headless::Type("x");
    action();
    EXPECT_EQ(plat::headless::PendingKeys(), 0u) << "the notice must wait for a key";
    return row;
  }
};

TEST_F(WindowsTest, ShouldRestoreTheWholeScreenFromOnePush) {
  const Cells before = ScreenCells();
  screen::WindowEntry entry;
  screen::SaveRegion(entry, 1, 1, 80, 25);
  // 80 columns by 25 rows at two bytes a cell.
  EXPECT_EQ(entry.CopySize, 4000);

  screen::PushWindow(1, 1, 80, 25);
  ASSERT_EQ(screen::WindowDepth(), 1u);
  FillPattern(99);
  screen::PopWindow();
  EXPECT_EQ(ScreenCells(), before);
  EXPECT_EQ(screen::WindowDepth(), 0u);
}

TEST_F(WindowsTest, ShouldRestoreNestedWindowsInReverseOrderAndNoticeAnEmptyStack) {
  const Cells s0 = ScreenCells();
  screen::PushWindow(5, 3, 40, 12);
  FillPattern(50);
  const Cells s1 = ScreenCells();
  screen::PushWindow(30, 10, 70, 20);
  FillPattern(120);

  screen::PopWindow();
  // Only the inner rectangle comes back: the rest keeps the third pattern.
  ExpectRegionIs(s1, 30, 10, 70, 20);
  // Puts the whole second pattern back, as the pop restored only the inner rectangle. After that
  // the outer pop alone accounts for what is found in its area.
  std::memcpy(plat::VideoMemory(), s1.data(), s1.size());
  screen::PopWindow();
  ExpectRegionIs(s0, 5, 3, 40, 12);

  const std::string notice = NoticeOf(screen::PopWindow);
  // rfind from position 0 can match only at the start, so this compares the beginning of the row
  // and ignores what follows.
  EXPECT_EQ(notice.rfind("Fehler # 218 Empty Window Stack [PopWindow] Taste drücken...", 0), 0u)
      << notice;
}

TEST_F(WindowsTest, ShouldSaveTheTextWindowWhenAnyCornerIs255) {
  plat::Window(5, 3, 20, 8);
  for (int which = 0; which < 4; ++which) {
    uint8_t v[4] = {1, 1, 1, 1};
    // A single 255 is enough to replace all four corners by the current text window; the other
    // three values of 1 are then ignored.
    v[which] = 255;
    screen::WindowEntry entry;
    screen::SaveRegion(entry, v[0], v[1], v[2], v[3]);
    EXPECT_EQ(entry.Left, 5) << "255 at " << which;
    EXPECT_EQ(entry.Top, 3) << "255 at " << which;
    EXPECT_EQ(entry.Right, 20) << "255 at " << which;
    EXPECT_EQ(entry.Bottom, 8) << "255 at " << which;
    // Columns 5 to 20 are 16 and rows 3 to 8 are 6, both ends included.
    EXPECT_EQ(entry.CopySize, 16 * 2 * 6) << "255 at " << which;
  }
}

TEST_F(WindowsTest, DiscardWindowsShouldKeepTheScreenAndEmptyTheStack) {
  screen::PushWindow(1, 1, 80, 25);
  screen::PushWindow(10, 10, 20, 12);
  FillPattern(77);
  const Cells drawn = ScreenCells();

  screen::DiscardWindows();
  EXPECT_EQ(ScreenCells(), drawn);
  EXPECT_EQ(screen::WindowDepth(), 0u);
  // The notice about an empty stack shows that the two entries are gone and not merely uncounted.
  const std::string notice = NoticeOf(screen::PopWindow);
  EXPECT_EQ(notice.rfind("Fehler # 218", 0), 0u) << notice;
}

TEST_F(WindowsTest, RestoreAtShouldMoveTheRectangleOnce) {
  const Cells before = ScreenCells();
  screen::WindowEntry entry;
  screen::SaveRegion(entry, 1, 1, 20, 3);
  // Column first, then row. The saved 20 by 3 cells land on columns 10 to 29 and rows 5 to 7,
  // hence the offsets of 9 and 4 in the loop, which counts from 0.
  screen::RestoreAt = screen::RestorePosition{10, 5};
  screen::RestoreRegion(entry);

  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 20; ++col) {
      const std::size_t from = static_cast<std::size_t>((row * 80 + col) * 2);
      const std::size_t to = static_cast<std::size_t>(((row + 4) * 80 + col + 9) * 2);
      ASSERT_EQ(plat::VideoMemory()[to], before[from]) << "col " << col << " row " << row;
      ASSERT_EQ(plat::VideoMemory()[to + 1], before[from + 1]) << "col " << col << " row " << row;
    }
  EXPECT_EQ(plat::VideoMemory()[(4 * 80 + 29) * 2], before[(4 * 80 + 29) * 2])
      << "column 30 untouched";
  // The position serves one restore only: it falls back to 255, and the next restore goes to the
  // entry's own place.
  EXPECT_EQ(screen::RestoreAt.Col, 255);
  EXPECT_EQ(screen::RestoreAt.Row, 255);
  // The entry takes over the new corners and gives up its copy, so it cannot be restored a second
  // time.
  EXPECT_EQ(entry.Left, 10);
  EXPECT_EQ(entry.Bottom, 7);
  EXPECT_EQ(entry.CopySize, 0);
  EXPECT_TRUE(entry.Copy.empty());
}

TEST_F(WindowsTest, RestoreAtNearTheEdgeShouldWriteOnlyWhatIsOnTheScreen) {
  const Cells before = ScreenCells();
  screen::WindowEntry entry;
  screen::SaveRegion(entry, 1, 1, 20, 3);
  // From column 70 and row 24 only 11 of the 20 columns and 2 of the 3 rows are on the screen.
  // Clipping must not shift the source: row 25 still starts with the first cell of the second
  // saved row.
  screen::RestoreAt = screen::RestorePosition{70, 24};
  screen::RestoreRegion(entry);
  EXPECT_EQ(plat::VideoMemory()[(23 * 80 + 79) * 2],
            before[10 * 2]);  // col 80, row 24 holds saved column 11
  EXPECT_EQ(plat::VideoMemory()[(24 * 80 + 69) * 2], before[80 * 2]);  // col 70, row 25
}

TEST_F(WindowsTest, ShouldSaveOnlyThePartOnTheScreen) {
  const Cells before = ScreenCells();
  screen::WindowEntry entry;
  screen::SaveRegion(entry, 70, 20, 85, 27);
  EXPECT_EQ(entry.Right, 80);
  EXPECT_EQ(entry.Bottom, 25);
  // Columns 70 to 80 and rows 20 to 25 remain of the rectangle, 132 bytes.
  EXPECT_EQ(entry.CopySize, 11 * 6 * 2);
  FillPattern(33);
  screen::RestoreRegion(entry);
  EXPECT_EQ(plat::VideoMemory()[(24 * 80 + 79) * 2], before[(24 * 80 + 79) * 2]);
}

TEST_F(WindowsTest, PushWindowShortOfMemoryShouldPushNothing) {
  // Too little even for the stack entry, which is the case that gives a notice.
  plat::SetMemoryBudget(10);
  const std::string notice = NoticeOf([] { screen::PushWindow(1, 1, 10, 10); });
  EXPECT_EQ(notice.rfind("Fehler # 217 Arbeitsspeicher ungenügend [PushWindow]", 0), 0u) << notice;
  EXPECT_EQ(screen::WindowDepth(), 0u);

  // Room for the entry but not for the copy: silently nothing.
  plat::SetMemoryBudget(100);
  FillPattern(0);
  const Cells before = ScreenCells();
  screen::PushWindow(1, 1, 80, 25);
  EXPECT_EQ(screen::WindowDepth(), 0u);
  EXPECT_EQ(ScreenCells(), before);
  screen::WindowEntry entry;
  // Called directly, a save without enough memory shows itself only by a copy size of 0.
  screen::SaveRegion(entry, 1, 1, 80, 25);
  EXPECT_EQ(entry.CopySize, 0);
}

TEST_F(WindowsTest, ShouldHideAndRestoreTheCursorShape) {
  struct Case {
    bool mono;
    uint16_t shape;
    uint16_t restored;
  };
  // On a monochrome display the shape 0x0607 comes back as 0x0C0D, the usual cursor in its taller
  // character cell; other shapes shown here return unchanged.
  const Case cases[] = {
      {false, 0x0607, 0x0607},
      {false, 0x0407, 0x0407},
      {true, 0x0607, 0x0C0D},
      {true, 0x0C0D, 0x0C0D},
  };
  for (const Case& c : cases) {
    plat::SetMonochrome(c.mono);
    plat::SetCursorShape(c.shape);
    screen::HideCursor();
    EXPECT_FALSE(plat::headless::CursorVisible());
    screen::HideCursor();  // already hidden: the first shape stays remembered
    screen::RestoreCursor();
    EXPECT_EQ(plat::CursorShape(), c.restored) << "mono " << c.mono << " shape " << c.shape;
  }
}

TEST_F(WindowsTest, ShouldAnswerForTheDisplay) {
  EXPECT_EQ(screen::AdapterClass(), 0x0500);
  EXPECT_TRUE(screen::IsColorDisplay());
  EXPECT_EQ(screen::VideoMode(), 3);
  // The answers follow the switch at once, without a StartWindows in between. Modes 3 and 7 are
  // the colour and monochrome text modes of the BIOS.
  plat::SetMonochrome(true);
  EXPECT_EQ(screen::AdapterClass(), 0x0501);
  EXPECT_FALSE(screen::IsColorDisplay());
  EXPECT_EQ(screen::VideoMode(), 7);
  screen::StartWindows();
  EXPECT_FALSE(screen::WinSnowWait);
  EXPECT_FALSE(screen::WinShadow);
  EXPECT_EQ(screen::WinScreen, plat::VideoMemory());
}

TEST_F(WindowsTest, ShouldReportTheAbsoluteCursorPosition) {
  plat::Window(11, 6, 60, 20);
  plat::GotoXY(3, 4);
  // GotoXY counts inside the text window, so the results are 11 + 3 - 1 = 13 and 6 + 4 - 1 = 9.
  EXPECT_EQ(screen::CursorColumn(), 13);
  EXPECT_EQ(screen::CursorRow(), 9);
}

TEST_F(WindowsTest, FillAttrShouldStopAtTheEndOfTheScreen) {
  // Ten cells from column 75 would reach past column 80 of the last row, so only six are written.
  screen::FillAttr(10, 25, 75, 0x1F);
  for (int col = 75; col <= 80; ++col) EXPECT_EQ(plat::headless::Attr(col, 25), 0x1F) << col;
  // The pattern holds 0x31 in this attribute, so the check can fail only if the fill starts too
  // early.
  EXPECT_NE(plat::headless::Attr(74, 25), 0x1F);
}

}  // namespace
