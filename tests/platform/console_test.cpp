#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/backend_impl.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "testsupport.h"

namespace {

using plat::headless::Row;
using plat::headless::Text;

class ConsoleTest : public qxtest::TempDirTest {};

TEST_F(ConsoleTest, WritingWrapsAtTheWindowEdgeAndScrollsInsideIt) {
  plat::Window(11, 3, 15, 4);
  plat::SetTextAttr(0x1E);
  plat::ClrScr();
  plat::Write("abcdefgh");  // wraps after 5 characters
  EXPECT_EQ(Text(11, 3, 5), "abcde");
  EXPECT_EQ(Text(11, 4, 5), "fgh  ");
  plat::Write("ijklmn");  // fills row 4, then scrolls the window up
  EXPECT_EQ(Text(11, 3, 5), "fghij");
  EXPECT_EQ(Text(11, 4, 5), "klmn ");
  EXPECT_EQ(Text(10, 3, 1), " ");  // outside the window nothing moved
  EXPECT_EQ(plat::headless::Attr(11, 3), 0x1E);
  EXPECT_EQ(plat::WhereX(), 5);
  EXPECT_EQ(plat::WhereY(), 2);
}

TEST_F(ConsoleTest, ControlCharactersMoveTheCursor) {
  plat::Window(1, 1, 80, 25);
  plat::ClrScr();
  plat::Write("abc\rX\nY\bZ");
  EXPECT_EQ(Text(1, 1, 3), "Xbc");
  EXPECT_EQ(Text(1, 2, 3), " Z ");
  plat::Write("\a");
  ASSERT_EQ(plat::headless::Tones().size(), 1u);
  EXPECT_EQ(plat::headless::Tones()[0].frequency, 0u);
}

TEST_F(ConsoleTest, LinesAreInsertedAndDeletedInsideTheWindow) {
  plat::Window(1, 1, 80, 25);
  plat::ClrScr();
  for (const char* line : {"one", "two", "three"}) plat::WriteLn(line);
  plat::Window(1, 1, 80, 3);
  plat::GotoXY(1, 2);
  plat::InsLine();
  EXPECT_EQ(Text(1, 1, 5), "one  ");
  EXPECT_EQ(Text(1, 2, 5), "     ");
  EXPECT_EQ(Text(1, 3, 5), "two  ");
  EXPECT_EQ(Text(1, 4, 5), "     ");  // "three" pushed out of the window, not into row 4
  plat::GotoXY(1, 1);
  plat::DelLine();
  EXPECT_EQ(Text(1, 1, 5), "     ");
  EXPECT_EQ(Text(1, 2, 5), "two  ");
}

TEST_F(ConsoleTest, ClearToEndOfLineStopsAtTheWindowEdge) {
  plat::Window(1, 1, 80, 25);
  plat::Write(std::string(80, 'x'));
  plat::Window(5, 1, 10, 2);
  plat::GotoXY(2, 1);
  plat::ClrEol();
  EXPECT_EQ(Text(1, 1, 12), "xxxxx     xx");  // columns 6 to 10
}

TEST_F(ConsoleTest, ColoursFollowTheTextAttributeRules) {
  plat::SetTextAttr(0x07);
  plat::TextColor(14);
  plat::TextBackground(9);  // only the low 3 bits
  EXPECT_EQ(plat::TextAttr(), 0x1E);
  plat::TextColor(14 + 16);  // above 15: blink
  EXPECT_EQ(plat::TextAttr(), 0x9E);
}

TEST_F(ConsoleTest, AnInvalidWindowIsIgnored) {
  plat::Window(2, 2, 20, 10);
  plat::Window(30, 5, 20, 6);
  plat::Window(1, 1, 81, 25);
  EXPECT_EQ(plat::CurrentWindow().left, 2);
  EXPECT_EQ(plat::CurrentWindow().bottom, 10);
}

// The editor's insert (three scan lines) and overwrite (two) cursors both
// came out as an underline. Every shape the program sets, on colour and
// monochrome screens, and the ones that hide the cursor.
TEST_F(ConsoleTest, CursorShapesShowAsUnderlineBlockOrNothing) {
  using plat::detail::CursorLook;
  struct Case {
    uint16_t shape;
    CursorLook look;
  };
  const Case cases[] = {
      {0x0607, CursorLook::Underline},  // normal and editor overwrite, colour
      {0x0B0C, CursorLook::Underline},  // editor overwrite, mono
      {0x0C0D, CursorLook::Underline},  // normal, mono
      {0x0D0E, CursorLook::Underline},
      {0x0707, CursorLook::Underline},  // one line
      {0x0507, CursorLook::Block},      // editor insert, colour
      {0x0A0C, CursorLook::Block},      // editor insert, mono
      {0x0407, CursorLook::Block},      // field insert, colour
      {0x070D, CursorLook::Block},      // field insert, mono
      {0x0007, CursorLook::Block},      // full cell
      {0x2020, CursorLook::Hidden},
      {0x2607, CursorLook::Hidden},     // the hiding bit with lines
      {0x0E00, CursorLook::Hidden},     // start after end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::detail::CursorLookOf(c.shape), c.look) << std::hex << c.shape;
    plat::SetCursorShape(c.shape);
    EXPECT_EQ(plat::headless::CursorVisible(), c.look != CursorLook::Hidden) << std::hex << c.shape;
  }
}

TEST_F(ConsoleTest, KeysComeFromTheScriptAndTimeOnlyPassesVirtually) {
  plat::headless::Type("a");
  plat::headless::Type(plat::Ext(plat::scan::F1));
  bool ran = false;
  plat::headless::Then([&] { ran = true; });
  plat::headless::Type("b");
  EXPECT_TRUE(plat::KeyPressed());
  EXPECT_EQ(plat::ReadKey(), 'a');
  EXPECT_EQ(plat::ReadKey(), 0);
  EXPECT_EQ(plat::ReadKey(), plat::scan::F1);
  EXPECT_FALSE(plat::KeyPressed());  // the action waits until a key is asked for
  EXPECT_FALSE(ran);
  EXPECT_EQ(plat::ReadKey(), 'b');
  EXPECT_TRUE(ran);
  EXPECT_EQ(plat::ReadKey(), 27);  // script exhausted
  EXPECT_EQ(plat::headless::ExhaustedReads(), 1);
}

TEST_F(ConsoleTest, UnreadKeysComeBackBeforeTheWaitingOnes) {
  plat::headless::Type("bc");
  EXPECT_EQ(plat::ReadKey(), 'b');
  plat::UnreadKeys(std::string{'\0', static_cast<char>(plat::scan::F2)} + "a");
  EXPECT_EQ(plat::ReadKey(), 0);
  EXPECT_EQ(plat::ReadKey(), plat::scan::F2);
  EXPECT_EQ(plat::ReadKey(), 'a');
  EXPECT_EQ(plat::ReadKey(), 'c');
}

TEST_F(ConsoleTest, AProgramThatOnlyPollsStillReachesScriptActionsAndTheEnd) {
  bool ran = false;
  plat::headless::Then([&] { ran = true; });
  plat::headless::Type("k");
  int polls = 0;
  while (!plat::KeyPressed()) ASSERT_LT(++polls, 100000);
  EXPECT_TRUE(ran);
  EXPECT_EQ(plat::ReadKey(), 'k');
  while (!plat::KeyPressed()) ASSERT_LT(++polls, 200000);
  EXPECT_EQ(plat::ReadKey(), 27);  // script exhausted
}

TEST_F(ConsoleTest, PollingSleepsOnlyWhenTheProgramDoesNothingElse) {
  plat::headless::Type("k");
  plat::ReadKey();  // the script is now empty: polls find nothing
  const uint64_t start = plat::MonotonicMs();
  for (int i = 0; i < 500; ++i) {
    plat::Pump();  // work between the polls, as file reads and writes do
    EXPECT_FALSE(plat::KeyPressed());
  }
  EXPECT_EQ(plat::MonotonicMs(), start);  // no sleep slowed the work down
  for (int i = 0; i < 500; ++i) plat::KeyPressed();
  EXPECT_GT(plat::MonotonicMs(), start);  // a bare polling loop is slowed
}

TEST_F(ConsoleTest, TicksReachTheHookFromDelays) {
  static uint32_t ticks = 0;
  ticks = 0;
  plat::SetTickHook([](uint32_t passed) { ticks += passed; });
  plat::Delay(0);       // first render point starts counting
  plat::Delay(1000);    // one second: 18 ticks
  EXPECT_GE(ticks, 17u);
  EXPECT_LE(ticks, 19u);
  plat::SetTickHook(nullptr);
}

TEST_F(ConsoleTest, TicksAreCountedOnAcrossMidnight) {
  static uint32_t ticks = 0;
  ticks = 0;
  plat::DateTime late{2026, 12, 22, 2, 23, 59, 59, 0};
  plat::SetFixedNow(late);
  plat::SetTickHook([](uint32_t passed) { ticks += passed; });
  plat::Delay(0);
  plat::Delay(2000);  // 00:00:01 of the next day
  EXPECT_GE(ticks, 35u);
  EXPECT_LE(ticks, 38u);
  plat::SetTickHook(nullptr);
}

TEST_F(ConsoleTest, ATickHookThatWaitsItselfIsNeverEnteredAgain) {
  static int depth = 0, deepest = 0;
  static uint32_t ticks = 0;
  plat::SetTickHook([](uint32_t passed) {
    ticks += passed;
    deepest = std::max(deepest, ++depth);
    plat::Delay(100);  // time passes inside the hook: more ticks come due
    plat::Pump();
    --depth;
  });
  plat::Delay(0);
  plat::Delay(1000);
  plat::Pump();
  EXPECT_EQ(deepest, 1);
  EXPECT_GE(ticks, 17u);
  plat::SetTickHook(nullptr);
}

TEST_F(ConsoleTest, AKeyWaitSleepsUntilTheNextSecond) {
  plat::Delay(250);
  EXPECT_EQ(plat::MillisecondsToNextSecond(), 750u);
  plat::Delay(750);
  EXPECT_EQ(plat::MillisecondsToNextSecond(), 1000u);
  // The headless script's waits end at a render point: a hook sees each one.
  static std::vector<uint32_t> seen;
  seen.clear();
  plat::SetTickHook([](uint32_t) { seen.push_back(plat::BiosTicks()); });
  plat::headless::Wait(1000);
  plat::headless::Wait(1000);
  plat::headless::Type("x");
  EXPECT_EQ(plat::ReadKey(), 'x');
  plat::SetTickHook(nullptr);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_NE(seen[seen.size() - 2], seen[seen.size() - 3]);
  EXPECT_NE(seen[seen.size() - 1], seen[seen.size() - 2]);
}

}  // namespace
