// Dates and times as the system shows them: owns the century setting and
// turns year, month and day into the date text of the current DateFormat
// (forms, tables and reports all show dates this way), time spans and the
// time of day into HH:MM:SS, and keeps the BIOS tick counter in step.
#pragma once

#include <string>
#include <string_view>

namespace datetime {

// [off] Years are shown with four digits; off: two. Only SetCenturyOn
// switches it (the date pictures and the table's date fields follow it).
extern bool CenturyOn;

// Date text layouts (DD, MM, YY two digits, YYYY four):
//
//   DateFormat   CenturyOn off   CenturyOn on
//   0            MM/DD/YY        MM/DD/YYYY
//   1            YY.MM.DD        YYYY.MM.DD
//   2            DD/MM/YY        DD/MM/YYYY
//   3            DD-MM-YY        DD-MM-YYYY
//   4, 5, 6      DD.MM.YY        DD.MM.YYYY
//
// A DateFormat outside 0..6 is shown as 0.

// One layout of the table above: the order of the parts, their separator and
// the year's digits. The one description of the layouts: dates, the date
// pictures and checks of the forms, and the table's date fields use it.
struct DateLayout {
  enum class Order { MonthDayYear, YearMonthDay, DayMonthYear };
  Order order = Order::MonthDayYear;
  char separator = '/';
  int yearDigits = 2;

  // 1-based positions of the parts in a date text, and its width.
  int DayAt() const;
  int MonthAt() const;
  int YearAt() const;
  int Width() const { return yearDigits + 6; }
  // The parts as given (any widths) joined in this order.
  std::string Arrange(std::string_view month, std::string_view day, std::string_view year) const;
  // The same into `out` (room for the parts and two separators); returns
  // the length. For the table engine's record conversion, which allocates nothing.
  std::size_t ArrangeInto(char* out, std::string_view month, std::string_view day,
                          std::string_view year) const;
  // "99/99/99", "9999.99.99", ...: the form's date picture.
  std::string Picture() const;
  // "  /  /  ", "    .  .  ", ...: the empty date.
  std::string Blank() const;
};

// The layout of `format` (outside 0..6: that of 0) with four-digit years or two.
DateLayout DateLayoutOf(int format, bool fourDigitYears);
// The layout of DateFormat and CenturyOn.
DateLayout CurrentDateLayout();

// Month, day and year texts, each as the caller has them (digits or blanks,
// a two- or four-digit year), joined in the order of DateFormat's layout.
std::string ArrangeDate(std::string_view month, std::string_view day, std::string_view year);

// CenturyOn := on. There is no way back.
void SetCenturyOn();

// Gregorian rule: every 4th year, but not every 100th unless every 400th.
bool IsLeapYear(int year);

// The date text in the current layout. A year below 100 is taken in the
// current century (from today's date); the year then has two digits unless
// CenturyOn is on. A year of 100 or more always shows four digits.
// Accepts months 1..12 and days 1..31, with February limited to 28 days
// outside leap years; no other calendar test is made (31 April passes).
// Refused (and years above 9999 or below 0, which no layout can hold):
// error 220 with "[DateFrom(" + year + "," + month + "," + day + ")]"
// (zero-padded as in the date) through RaiseError, so a halt follows while
// HaltOnError is on. The text returned then is BlankDate().
std::string DateFrom(int year, int month, int day);

// The empty date of the current layout: "  /  /  ", "  .  .    ", ...
// (what a cleared date field holds).
std::string BlankDate();

// Today's date (plat::Now) as DateFrom gives it.
std::string Today();

// Kinds of span for TimeString.
enum class TimeKind { Hours, Minutes, Seconds, Ticks };

// The span `value` (in hours, minutes, seconds or BIOS ticks, by `kind`),
// rounded to whole seconds, as "HH:MM:SS". A negative value, NaN or an
// unknown kind gives the blank time "  :  :  "; a span of 100 hours or more
// does not fit and gives "**:**:**".
std::string TimeString(double value, TimeKind kind);

// The time of day from the BIOS tick counter: TimeString(ticks, TimeKind::Ticks).
std::string TimeOfDay();

// Start-up of the date module: CenturyOn off. (The BIOS tick counter needs no
// setting in step: it is computed from the same clock as the DOS time.)
void StartDates();

}  // namespace datetime
