/*
 * Checks how dates, blank dates, today's date and time spans are turned into text. The date layout
 * comes from two globals, core::DateFormat for order and separators and datetime::CenturyOn for
 * the width of the year, so a test sets them before the call. A refused date gives the blank date
 * of the same layout and leaves error 220 with its parts in core's error globals. Those globals
 * have to be cleared between cases, or an old error would be taken for a new one.
 */
#include "datetime/dates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/country.h"
#include "core/errors.h"
#include "platform/console.h"
#include "testsupport.h"

namespace {

// Halting is off for these tests, so a refused date returns to its caller; the one test of the
// halt switches it on again inside a child.
class DatesTest : public qxtest::TempDirTest {
 protected:
  void SetUp() override {
    qxtest::TempDirTest::SetUp();
    core::HaltOnError = false;
  }
};

// Also used for the tables of blank dates and of today, where year, month and day are not read for
// the result and stay 0.
struct DateCase {
  int format;
  bool century;
  int year, month, day;
  std::string expected;
};

std::string Describe(const DateCase& c) {
  return "DateFrom(" + std::to_string(c.year) + ", " + std::to_string(c.month) + ", " +
         std::to_string(c.day) + ") with DateFormat " + std::to_string(c.format) +
         (c.century ? ", century on" : ", century off");
}

void ExpectAccepted(const DateCase& c) {
  core::DateFormat = static_cast<uint8_t>(c.format);
  datetime::CenturyOn = c.century;
  // Cleared first, so that an error from an earlier case is not charged to this one.
  core::ErrorNr = 0;
  EXPECT_EQ(datetime::DateFrom(c.year, c.month, c.day), c.expected) << Describe(c);
  EXPECT_EQ(core::ErrorNr, 0) << Describe(c);
}

TEST_F(DatesTest, ShouldFollowTheGregorianLeapYearRule) {
  // Years divisible by 100 are leap years only if 400 divides them too: 1900 and 2100 are not,
  // 2000 and 2400 are.
  const std::vector<std::pair<int, bool>> cases = {
      {1900, false}, {2000, true}, {1988, true}, {2026, false},
      {2024, true},  {2100, false}, {2400, true}, {1, false},
  };
  for (const auto& [year, leap] : cases) EXPECT_EQ(datetime::IsLeapYear(year), leap) << "year " << year;
}

TEST_F(DatesTest, ShouldLayOutDatesInEveryFormatWithAndWithoutTheCentury) {
  // Format 1 puts the year first, the others put it last; 4, 5 and 6 give the same layout. With
  // the century on, a short year is completed, so 7 becomes 2007.
  const std::vector<DateCase> cases = {
      {0, false, 26, 12, 21, "12/21/26"},   {0, true, 2026, 12, 21, "12/21/2026"},
      {1, false, 26, 12, 21, "26.12.21"},   {1, true, 2026, 12, 21, "2026.12.21"},
      {2, false, 26, 12, 21, "21/12/26"},   {2, true, 2026, 12, 21, "21/12/2026"},
      {3, false, 26, 12, 21, "21-12-26"},   {3, true, 2026, 12, 21, "21-12-2026"},
      {4, false, 26, 12, 21, "21.12.26"},   {4, true, 2026, 12, 21, "21.12.2026"},
      {5, false, 26, 12, 21, "21.12.26"},   {5, true, 2026, 12, 21, "21.12.2026"},
      {6, false, 26, 12, 21, "21.12.26"},   {6, true, 2026, 12, 21, "21.12.2026"},
      // Single digits get a leading zero in every part.
      {0, false, 7, 3, 5, "03/05/07"},      {1, true, 7, 3, 5, "2007.03.05"},
      {5, true, 1, 1, 1, "01.01.2001"},     {5, false, 0, 1, 1, "01.01.00"},
      // A format the forms never set is shown as format 0.
      {9, true, 2026, 12, 21, "12/21/2026"},
  };
  for (const auto& c : cases) ExpectAccepted(c);
}

struct ArrangeCase {
  int format;
  std::string year;
  std::string expected;
};

TEST_F(DatesTest, ShouldArrangeMonthDayAndYearInTheLayoutOfEveryFormat) {
  // The year is placed as the text it is, whatever its width, even as blanks. CenturyOn is
  // therefore not set here.
  const std::vector<ArrangeCase> cases = {
      {0, "99", "12/31/99"},     {1, "1999", "1999.12.31"}, {1, "  ", "  .12.31"},
      {2, "99", "31/12/99"},     {3, "1999", "31-12-1999"}, {4, "99", "31.12.99"},
      {5, "1999", "31.12.1999"}, {6, "99", "31.12.99"},     {7, "99", "12/31/99"},
  };
  for (const auto& c : cases) {
    core::DateFormat = static_cast<uint8_t>(c.format);
    EXPECT_EQ(datetime::ArrangeDate("12", "31", c.year), c.expected)
        << "ArrangeDate(12, 31, " << c.year << ") with DateFormat " << c.format;
  }
}

TEST_F(DatesTest, ShouldTakeTwoDigitYearsInTheCurrentCenturyAndKeepFourDigitYears) {
  // Years below 100 belong to the current century, so 88 is 2088 once the century is shown. From
  // 100 on a year is kept, filled to four digits and written in full even with the century off:
  // 123 gives 0123.
  const std::vector<DateCase> cases = {
      {5, false, 88, 2, 29, "29.02.88"},       {5, true, 88, 2, 29, "29.02.2088"},
      {0, false, 1999, 12, 31, "12/31/1999"},  {5, false, 1900, 1, 31, "31.01.1900"},
      {1, false, 123, 4, 5, "0123.04.05"},     {5, true, 9999, 12, 31, "31.12.9999"},
      {5, false, 104, 2, 29, "29.02.0104"},  // the year 104, not 2004
  };
  for (const auto& c : cases) ExpectAccepted(c);
}

TEST_F(DatesTest, ShouldAcceptEveryDayUpTo31OutsideFebruary) {
  // The day is compared with 31 and not with the length of the month, so 31 April is accepted and
  // written unchanged.
  const std::vector<DateCase> cases = {
      {5, true, 2026, 4, 31, "31.04.2026"},
      {5, true, 2024, 2, 30, "30.02.2024"},
      {5, true, 2000, 2, 29, "29.02.2000"},
      {5, true, 2026, 2, 28, "28.02.2026"},
  };
  for (const auto& c : cases) ExpectAccepted(c);
}

struct RefusedCase {
  bool century;
  int year, month, day;
  std::string text;
};

TEST_F(DatesTest, ShouldRefuseImpossibleDatesWithError220AndTheirParts) {
  core::DateFormat = 5;
  // The error text shows the year as the layout would: 26 stays 26 with the century off and
  // becomes 2026 with it on. Month and day get at least two digits, and a wider value such as 255
  // is not cut.
  const std::vector<RefusedCase> cases = {
      {true, 2026, 2, 29, "[DateFrom(2026,02,29)]"},
      {true, 1900, 2, 29, "[DateFrom(1900,02,29)]"},
      {false, 26, 2, 29, "[DateFrom(26,02,29)]"},
      {true, 26, 2, 29, "[DateFrom(2026,02,29)]"},
      {true, 2026, 13, 1, "[DateFrom(2026,13,01)]"},
      {true, 2026, 0, 5, "[DateFrom(2026,00,05)]"},
      {true, 2026, 5, 0, "[DateFrom(2026,05,00)]"},
      {true, 2026, 5, 32, "[DateFrom(2026,05,32)]"},
      {false, 2026, 255, 255, "[DateFrom(2026,255,255)]"},
      {true, 10000, 1, 1, "[DateFrom(10000,01,01)]"},  // no layout holds five year digits
  };
  for (const auto& c : cases) {
    datetime::CenturyOn = c.century;
    // With number and text both cleared, each case has to raise its own error to pass.
    core::ErrorNr = 0;
    core::ErrorText.clear();
    const std::string result = datetime::DateFrom(c.year, c.month, c.day);
    const std::string what = "DateFrom(" + std::to_string(c.year) + ", " + std::to_string(c.month) +
                             ", " + std::to_string(c.day) + ")";
    EXPECT_EQ(core::ErrorNr, 220) << what;
    EXPECT_EQ(core::ErrorText, c.text) << what;
    // Even a refused date fills its field: the blank result keeps the separators and the width of
    // the year, two or four places.
    EXPECT_EQ(result, c.century ? "  .  .    " : "  .  .  ") << what;
  }
}

TEST_F(DatesTest, ShouldHaltOnARefusedDateWhileHaltOnErrorIsOn) {
  const auto r = qxtest::RunInChild(nullptr, [] {
    // Takes back the choice made in SetUp.
    core::HaltOnError = true;
    datetime::DateFrom(2026, 2, 29);
    plat::Write("weiter");
  });
  EXPECT_EQ(r.exitCode, 220);
  EXPECT_NE(r.screen.find("Unzulässiger Parameter"), std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("[DateFrom(2026,02,29)]"), std::string::npos) << r.screen;
  // The word would be on the screen if DateFrom had returned.
  EXPECT_EQ(r.screen.find("weiter"), std::string::npos) << r.screen;
}

TEST_F(DatesTest, ShouldGiveTheBlankDateOfTheCurrentLayout) {
  // The wide gap of four blanks follows the year: at the front in format 1, at the end in the
  // others.
  const std::vector<DateCase> cases = {
      {0, false, 0, 0, 0, "  /  /  "}, {0, true, 0, 0, 0, "  /  /    "},
      {1, false, 0, 0, 0, "  .  .  "}, {1, true, 0, 0, 0, "    .  .  "},
      {2, true, 0, 0, 0, "  /  /    "}, {3, false, 0, 0, 0, "  -  -  "},
      {3, true, 0, 0, 0, "  -  -    "}, {6, true, 0, 0, 0, "  .  .    "},
  };
  for (const auto& c : cases) {
    core::DateFormat = static_cast<uint8_t>(c.format);
    datetime::CenturyOn = c.century;
    EXPECT_EQ(datetime::BlankDate(), c.expected) << Describe(c);
  }
}

TEST_F(DatesTest, ShouldShowTodayInEveryFormat) {
  // The test clock stands at 22 December 2026. Its day is above 12, so swapped day and month would
  // show.
  const std::vector<DateCase> cases = {
      {0, false, 0, 0, 0, "12/22/26"}, {0, true, 0, 0, 0, "12/22/2026"},
      {1, false, 0, 0, 0, "26.12.22"}, {1, true, 0, 0, 0, "2026.12.22"},
      {2, false, 0, 0, 0, "22/12/26"}, {2, true, 0, 0, 0, "22/12/2026"},
      {3, false, 0, 0, 0, "22-12-26"}, {3, true, 0, 0, 0, "22-12-2026"},
      {4, false, 0, 0, 0, "22.12.26"}, {4, true, 0, 0, 0, "22.12.2026"},
      {5, false, 0, 0, 0, "22.12.26"}, {5, true, 0, 0, 0, "22.12.2026"},
      {6, false, 0, 0, 0, "22.12.26"}, {6, true, 0, 0, 0, "22.12.2026"},
  };
  for (const auto& c : cases) {
    core::DateFormat = static_cast<uint8_t>(c.format);
    datetime::CenturyOn = c.century;
    EXPECT_EQ(datetime::Today(), c.expected) << "Today() with DateFormat " << c.format
                                   << (c.century ? ", century on" : ", century off");
  }
}

TEST_F(DatesTest, ShouldSwitchTheCenturyOnForGood) {
  core::DateFormat = 5;
  // Starts with the century off, as the two-digit year below shows.
  datetime::StartDates();
  EXPECT_EQ(datetime::Today(), "22.12.26");
  datetime::SetCenturyOn();
  // Called twice to show that it sets the flag and does not flip it.
  datetime::SetCenturyOn();
  EXPECT_TRUE(datetime::CenturyOn);
  EXPECT_EQ(datetime::Today(), "22.12.2026");
}

struct TimeCase {
  double value;
  datetime::TimeKind kind;
  std::string expected;
};

TEST_F(DatesTest, ShouldWriteSpansAsHoursMinutesAndSeconds) {
  // The value is turned into seconds and rounded: 23.999 hours are 86396.4 seconds, so 23:59:56,
  // and 655433 ticks at 18.2064819 a second are 35999.98, so 10:00:00. Negative values, NaN and
  // unknown kinds give blanks. Values above 99:59:59 give asterisks, and the huge ones need that
  // limit checked before any conversion to an integer, which would be undefined for them. NaN
  // needs its own care, since every ordering comparison with it is false.
  const std::vector<TimeCase> cases = {
      {1.5, datetime::TimeKind::Hours, "01:30:00"},
      {3661, datetime::TimeKind::Seconds, "01:01:01"},
      {18.2064819, datetime::TimeKind::Ticks, "00:00:01"},
      {0, datetime::TimeKind::Seconds, "00:00:00"},
      {2.5, datetime::TimeKind::Minutes, "00:02:30"},
      {59.5, datetime::TimeKind::Seconds, "00:01:00"},   // rounded to the nearest second
      {59.49, datetime::TimeKind::Seconds, "00:00:59"},
      {655433, datetime::TimeKind::Ticks, "10:00:00"},  // the tick count of 10 o'clock
      {23.999, datetime::TimeKind::Hours, "23:59:56"},
      {359999, datetime::TimeKind::Seconds, "99:59:59"},
      {-1, datetime::TimeKind::Seconds, "  :  :  "},
      {-0.001, datetime::TimeKind::Hours, "  :  :  "},
      {std::nan(""), datetime::TimeKind::Seconds, "  :  :  "},
      {10, static_cast<datetime::TimeKind>(4), "  :  :  "},  // no such kind
      {-1e9, static_cast<datetime::TimeKind>(7), "  :  :  "},
      {100, datetime::TimeKind::Hours, "**:**:**"},  // hours need three digits: no room
      {1e300, datetime::TimeKind::Seconds, "**:**:**"},
      {HUGE_VAL, datetime::TimeKind::Ticks, "**:**:**"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(datetime::TimeString(c.value, c.kind), c.expected)
        << "TimeString(" << c.value << ", " << static_cast<int>(c.kind) << ")";
}

TEST_F(DatesTest, ShouldTellTheTimeOfDayFromTheTickCounter) {
  EXPECT_EQ(datetime::TimeOfDay(), "10:00:00");
  // The delay is in milliseconds and moves the virtual clock: 61 seconds carry into the minutes.
  plat::Delay(61 * 1000);
  EXPECT_EQ(datetime::TimeOfDay(), "10:01:01");
}

}  // namespace
