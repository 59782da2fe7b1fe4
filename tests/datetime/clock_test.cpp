/*
 * Drives the on-screen clock through virtual time and reads back what it put into the screen
 * memory. Tests queue waits and callbacks with Wait and Then; these take effect while RunScript
 * reads a key, so results may be examined only after it. The setters change the slot that
 * CurrentClock selects in the global Clocks array, and StartClock hooks the clock into the timer
 * tick. ClockText is also tested directly, with tick counts and no screen.
 */
#include "datetime/clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "testsupport.h"
#include "textui/textui.h"

namespace {

using plat::headless::Then;
using plat::headless::Wait;

// The fraction of a tick is dropped, so the result can lie just before the second it stands for:
// 10:00:00 gives 655433 ticks, about 35999.98 seconds. The clock text has to round to show
// 10.00.00.
uint32_t Ticks(unsigned h, unsigned m, unsigned s) {
  return static_cast<uint32_t>((h * 3600.0 + m * 60 + s) * plat::kTicksPerSecond);
}

void SetNow(int h, int m, int s) { plat::SetFixedNow(plat::DateTime{2026, 12, 22, 2, h, m, s, 0}); }

// The ten cells where the catalogue shows its clock, as text.
std::string ClockPlace() { return plat::headless::Text(42, 1, 10); }

// Lets the key script run up to a key: every Wait ends at a render point,
// where the clock may draw.
void RunScript() {
  // The key is queued behind everything else, so ReadKey returns only when all waits and callbacks
  // before it are done.
  plat::headless::Type("x");
  EXPECT_EQ(plat::ReadKey(), 'x');
}

class ClockTest : public qxtest::TempDirTest {
 protected:
  // The catalogue's clock: HH:MM:SS at column 42 of row 1, black on grey,
  // over a title row of grey blanks.
  void SetUp() override {
    qxtest::TempDirTest::SetUp();
    // 0x70 is background 7 and foreground 0, the same colour as the clock's own below. Later
    // updates depend on finding the clock's text or acceptable blanks in its place.
    textui::PutText(std::string(80, ' '), 1, 1, 0x70);
    datetime::SetClockFormat("HH:MM:SS");
    datetime::SetClockPosition(42, 1);
    datetime::SetClockColor(0, 7);
  }

  // The clock place after each of the waits, in seconds.
  std::vector<std::string> Watch(const std::vector<unsigned>& waits) {
    // The queued callbacks hold a reference to this local, so the script must be run before the
    // function returns.
    std::vector<std::string> seen;
    // One look comes before the first wait, so n waits give n + 1 texts.
    Then([&] { seen.push_back(ClockPlace()); });
    for (unsigned w : waits) {
      Wait(w * 1000);
      Then([&] { seen.push_back(ClockPlace()); });
    }
    RunScript();
    return seen;
  }
};

struct TextCase {
  const char* what;
  const char* options;
  uint32_t start, ticks;
  std::string expected;
};

TEST_F(ClockTest, WritesTheTimeInTheChosenForm) {
  // A blank frames the text on both sides, and an hour below 10 gets another in front. In the
  // 12-hour form midnight stays 0 and noon stays 12. Across midnight a day is added: from 23:59:00
  // to 0:01:30 is 90 + 86400 - 86340 = 150 seconds, shown as 0.02.30.
  const std::vector<TextCase> cases = {
      {"hours below 10 with a blank", "HH:MM:SS", 0, Ticks(9, 5, 3), "  9.05.03 "},
      {"afternoon", "HH:MM:SS", 0, Ticks(14, 30, 5), " 14.30.05 "},
      {"midnight hour, 12-hour form", "AMPM", 0, Ticks(0, 15, 0), "  0.15.00 am "},
      {"noon hour", "AMPM", 0, Ticks(12, 15, 0), " 12.15.00 pm "},
      {"afternoon, 12-hour form", "AMPM", 0, Ticks(13, 15, 0), "  1.15.00 pm "},
      {"minutes and seconds keep the suffix", "MM:SS AMPM", 0, Ticks(13, 15, 7), " 15.07 pm "},
      {"hours and minutes, odd second", "HH:MM", 0, Ticks(14, 30, 5), " 14.30 "},
      {"hours and minutes, even second", "HH:MM", 0, Ticks(14, 30, 6), " 14 30 "},
      {"minutes and seconds", "MM:SS", 0, Ticks(14, 3, 9), " 03.09 "},
      {"elapsed", "HH:MM:SS", Ticks(10, 0, 0), Ticks(11, 2, 3), "  1.02.03 "},
      {"elapsed across midnight", "HH:MM:SS", Ticks(23, 59, 0), Ticks(0, 1, 30), "  0.02.30 "},
      {"the last half second of the day", "HH:MM:SS", 0, plat::kTicksPerDay - 1, "  0.00.00 "},
  };
  for (const TextCase& c : cases) {
    // SetClockFormat keeps the hour form when no word names one, so without this reset AMPM would
    // carry over into the next cases.
    datetime::InitClock();
    datetime::SetClockFormat(c.options);
    // A copy, so the start time set next does not reach the global slot. It is set after
    // SetClockFormat, which puts Start back to 0.
    datetime::ClockSlot slot = datetime::Clocks[0];
    slot.Start = c.start;
    EXPECT_EQ(datetime::ClockText(slot, c.ticks), c.expected) << c.what;
  }
  datetime::ClockSeparator = ':';
  EXPECT_EQ(datetime::ClockText(datetime::ClockSlot{}, Ticks(8, 0, 0)), "  8:00:00 ");
}

struct FormatCase {
  const char* options;
  bool active;
  uint8_t format;
  bool military;
};

TEST_F(ClockTest, FormatWordsSetTheCurrentSlot) {
  // Words are matched without regard to case, and unknown ones are ignored. Each BLINK flips bit
  // 0x80 of the format, so two cancel out. An empty string switches the slot off.
  const std::vector<FormatCase> cases = {
      {"", false, 0, true},
      {"MM:SS", true, 2, true},
      {"hh:mm", true, 1, true},
      {"HH:MM:SS MM:SS", true, 2, true},  // format 0 in the first pass, 2 in the second
      {"HH:MM AMPM", true, 1, false},
      {"military ampm", true, 0, false},  // AMPM is looked for after MILITARY
      {"BLINK", true, 0x80, true},
      {"BLINK BLINK", true, 0, true},
      {"HH:MM TOD UNSINN", true, 1, true},
  };
  for (const FormatCase& c : cases) {
    datetime::InitClock();
    datetime::SetClockFormat(c.options);
    const datetime::ClockSlot& slot = datetime::Clocks[0];
    EXPECT_EQ(slot.Active, c.active) << c.options;
    EXPECT_EQ(slot.Format, c.format) << c.options;
    EXPECT_EQ(slot.Military, c.military) << c.options;
    EXPECT_EQ(slot.Start, 0u) << c.options;
  }
  // One reset for two calls, so that the second has to work on what the first left.
  datetime::InitClock();
  datetime::SetClockFormat("AMPM");
  datetime::SetClockFormat("MM:SS");  // the hour form stays as it was
  EXPECT_FALSE(datetime::Clocks[0].Military);
  // The second slot keeps its initial state, since CurrentClock still selects the first.
  EXPECT_EQ(datetime::Clocks[1].Active, false);
  EXPECT_EQ(datetime::Clocks[1].Column, 70);
}

TEST_F(ClockTest, ElapsedTimeCountsFromTheCallInWholeSeconds) {
  plat::Delay(400);  // 10:00:00.4
  datetime::SetClockFormat("hh:mm:ss elapsed time");
  const uint32_t start = datetime::Clocks[0].Start;
  // The start is cut to the whole second: 10:00:00.4 counts as 36000 seconds.
  EXPECT_EQ(start, static_cast<uint32_t>(36000 * plat::kTicksPerSecond));
  datetime::StartClock();
  // The waits add up: 1, then 60, then 3660 seconds, which is 1.01.00.
  EXPECT_EQ(Watch({1, 59, 3600}),
            (std::vector<std::string>{"  0.00.00 ", "  0.00.01 ", "  0.01.00 ", "  1.01.00 "}));
  datetime::SetClockFormat("HH:MM:SS");  // back to the time of day
  EXPECT_EQ(datetime::Clocks[0].Start, 0u);
  // Virtual time goes on from the first Watch: 10:00:00 plus 3660 seconds is 11:01:00.
  EXPECT_EQ(Watch({1}), (std::vector<std::string>{" 11.01.00 ", " 11.01.01 "}));
}

TEST_F(ClockTest, RunsOnTheVirtualTimeAndAcrossMidnight) {
  SetNow(23, 59, 58);
  // A place and a shape away from the clock, so that any use of the cursor for drawing would show
  // below.
  plat::GotoXY(5, 7);
  plat::SetCursorShape(0x0607);
  datetime::StartClock();
  EXPECT_EQ(Watch({1, 1, 1, 60}),
            (std::vector<std::string>{" 23.59.58 ", " 23.59.59 ", "  0.00.00 ", "  0.00.01 ",
                                      "  0.01.01 "}));
  EXPECT_EQ(plat::headless::Attr(42, 1), 0x70);
  EXPECT_EQ(plat::WhereX(), 5);  // the cursor never moves
  EXPECT_EQ(plat::WhereY(), 7);
  EXPECT_EQ(plat::CursorShape(), 0x0607);
  EXPECT_EQ(plat::headless::Row(2), std::string(80, ' '));
}

TEST_F(ClockTest, AnElapsedClockCountsOnAcrossMidnight) {
  SetNow(23, 59, 30);
  plat::Delay(500);
  datetime::SetClockFormat("HH:MM:SS ELAPSED TIME");
  datetime::StartClock();
  // One minute on, the time of day is smaller than the start, so the difference needs a day added.
  EXPECT_EQ(Watch({60, 3600}),
            (std::vector<std::string>{"  0.00.00 ", "  0.01.00 ", "  1.01.00 "}));
}

// The clock draws only where it finds its own last text or blanks it accepts. Each look below
// samples the place once, with a cover put on or taken away in between.
TEST_F(ClockTest, NeverDrawsOverWhatCoversItsPlace) {
  datetime::StartClock();
  std::vector<uint8_t> saved(plat::kScreenBytes);
  std::vector<std::string> seen;
  auto look = [&] { seen.push_back(ClockPlace()); };
  Then(look);
  Then([&] {  // a window over the clock's place, its frame on row 1
    std::memcpy(saved.data(), plat::VideoMemory(), saved.size());
    textui::SetColors(15, 1, 0, 7);
    textui::Box(30, 1, 60, 6, 2, "Fenster");
  });
  // Three seconds pass under the window. The restored screen still shows 10.00.00, which the clock
  // recognises as its own, so one second later it jumps to 10.00.04.
  Wait(3000);
  Then(look);
  Then([&] {  // the window closes: its screen comes back with the old clock text
    std::memcpy(plat::VideoMemory(), saved.data(), saved.size());
  });
  Then(look);
  Wait(1000);
  Then(look);
  // The notice has the clock's colour, so colour alone cannot tell it apart; the characters must
  // be compared as well.
  Then([] {  // a notice over the row, in the clock's own colour
    textui::PutText("Fehler # 217 Arbeitsspeicher ungenügend [PushWindow] Taste drücken..."_cp, 1,
                    1, 0x70);
  });
  Wait(1000);
  Then(look);
  Then([] { textui::PutText(std::string(80, ' '), 1, 1, 0x70); });  // the screen is drawn anew
  Wait(1000);
  Then(look);
  // These cells are blank but not in a colour the clock accepts, so the place stays empty.
  Then([] { textui::PutText(std::string(80, ' '), 1, 1, 0x17); });  // blanks of a blue box
  Wait(1000);
  Then(look);
  RunScript();
  EXPECT_EQ(seen, (std::vector<std::string>{" 10.00.00 ", "Fenster═══", " 10.00.00 ", " 10.00.04 ",
                                            "PushWindow", " 10.00.06 ", "          "}));
}

TEST_F(ClockTest, ItsFirstTextMayGoOnBlanksOfAnyColour) {
  // A monochrome title row: normal blanks, the clock in inverse.
  textui::PutText(std::string(80, ' '), 1, 1, 0x07);
  datetime::StartClock();
  std::vector<uint8_t> attrs;
  Then([&] { attrs.push_back(plat::headless::Attr(42, 1)); });
  // Blanks in the colour the first text went on are accepted again, unlike the blue ones in the
  // test above.
  Then([] { textui::PutText(std::string(80, ' '), 1, 1, 0x07); });  // the record screen again
  Wait(1000);
  Then([&] { attrs.push_back(plat::headless::Attr(42, 1)); });
  RunScript();
  EXPECT_EQ(attrs, (std::vector<uint8_t>{0x70, 0x70}));
  EXPECT_EQ(ClockPlace(), " 10.00.01 ");
}

TEST_F(ClockTest, StopAndStartGiveBackAndTakeTheTickHook) {
  // Static, so that the hook lambda can reach it without a capture; set to 0 separately because it
  // outlives a single run of the test.
  static uint32_t earlierTicks = 0;
  earlierTicks = 0;
  plat::SetTickHook([](uint32_t ticks) { earlierTicks += ticks; });
  datetime::StartClock();
  // Hooking in twice would make the clock take its own hook for the earlier one.
  datetime::StartClock();  // running: nothing happens
  EXPECT_TRUE(datetime::ClockRunning);
  std::vector<std::string> seen = Watch({2});
  EXPECT_EQ(seen.back(), " 10.00.02 ");
  // Two seconds are about 36.4 ticks; 35 leaves room for one at the edge.
  EXPECT_GE(earlierTicks, 35u);  // the hook found by StartClock still ticks
  datetime::StopClock();
  datetime::StopClock();  // stopped: nothing happens
  EXPECT_FALSE(datetime::ClockRunning);
  // Stopping puts the earlier hook back rather than clearing it.
  EXPECT_NE(plat::CurrentTickHook(), nullptr);
  seen = Watch({5});
  EXPECT_EQ(seen.back(), " 10.00.02 ");  // the last text stays
  datetime::StartClock();
  seen = Watch({1});
  // Time went on while the clock stood still: 2 + 5 + 1 = 8 seconds.
  EXPECT_EQ(seen.back(), " 10.00.08 ");
  datetime::SetClockFormat("");  // switched off: keeps its last text
  seen = Watch({3});
  EXPECT_EQ(seen.back(), " 10.00.08 ");
  // Takes this test's own hook out again.
  plat::SetTickHook(nullptr);
}

TEST_F(ClockTest, PositionsAndColoursOfTheCurrentSlot) {
  // In this mode the arguments are row and column counted from 0, so 3, 40 is stored as row 4,
  // column 41. Otherwise they are column and row counted from 1 and stored unchanged.
  textui::RowColMode = true;
  datetime::SetClockPosition(3, 40);
  EXPECT_EQ(datetime::Clocks[0].Row, 4);
  EXPECT_EQ(datetime::Clocks[0].Column, 41);
  textui::RowColMode = false;
  datetime::SetClockPosition(3, 40);
  EXPECT_EQ(datetime::Clocks[0].Row, 40);
  EXPECT_EQ(datetime::Clocks[0].Column, 3);
  datetime::SetClockColor(14, 1);
  // Background 1 times 16 plus foreground 14 is 0x1E.
  EXPECT_EQ(datetime::Clocks[0].Attribute, 0x1E);
  // CurrentClock counts from 1 and Clocks from 0, so 2 selects Clocks[1].
  datetime::CurrentClock = 2;
  datetime::SetClockFormat("HH:MM");
  EXPECT_TRUE(datetime::Clocks[1].Active);
  EXPECT_EQ(datetime::Clocks[0].Format, 0);
}

TEST_F(ClockTest, StaysInsideItsRowAndOnTheScreen) {
  // Only columns 75 to 80 remain, so six of the ten characters fit and the rest must not wrap into
  // row 2.
  datetime::SetClockPosition(75, 1);
  datetime::CurrentClock = 2;
  datetime::SetClockFormat("HH:MM:SS");
  datetime::SetClockPosition(1, 30);  // below the screen
  datetime::StartClock();
  // A row is 80 cells of two bytes, character and attribute, so 160 skips row 1. Everything below
  // it must stay as it was, although the second clock is placed on row 30.
  const std::vector<uint8_t> before(plat::VideoMemory() + 160,
                                    plat::VideoMemory() + plat::kScreenBytes);
  RunScript();
  EXPECT_EQ(plat::headless::Text(75, 1, 6), " 10.00");
  EXPECT_EQ(
      std::vector<uint8_t>(plat::VideoMemory() + 160, plat::VideoMemory() + plat::kScreenBytes),
      before);
}

}  // namespace
