/*
 * Builds date and time texts, the dates in the shape that the country settings ask for.
 * DateLayoutOf turns a format number into an order, a separator and a year width; pictures, blanks
 * and real dates are all put together by ArrangeInto, so their parts fall in the same order.
 * DateFrom reports numbers it refuses through core::RaiseError. CenturyOn and core::DateFormat are
 * read at the time of the call, so a change affects later texts, not those already built.
 */
#include "datetime/dates.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/country.h"
#include "core/errors.h"
#include "textui/textui.h"
#include "platform/clock.h"

namespace datetime {

bool CenturyOn = false;

namespace {

// The longest span that fits, 99:59:59, is 359999 seconds, one below this.
constexpr int kLongestSpan = 100 * 3600;  // the first span whose hours need 3 digits

int CurrentCenturyYear() { return plat::Now().year / 100 * 100; }

void BlanksToZeros(std::string& text) { std::replace(text.begin(), text.end(), ' ', '0'); }

std::string TwoDigits(int value) {
  std::string text = textui::IntStr(value, 2);
  BlanksToZeros(text);
  return text;
}

}  // namespace

// Positions count from 1. With a four-digit year, 2026.12.31 has its month at 6 and its day at 9;
// with two digits they are at 4 and 7.
int DateLayout::DayAt() const {
  switch (order) {
    case Order::MonthDayYear: return 4;
    case Order::YearMonthDay: return yearDigits + 5;
    default: return 1;
  }
}

int DateLayout::MonthAt() const {
  switch (order) {
    case Order::MonthDayYear: return 1;
    case Order::YearMonthDay: return yearDigits + 2;
    default: return 4;
  }
}

int DateLayout::YearAt() const { return order == Order::YearMonthDay ? 1 : 7; }

// Writes no terminating zero and does not check for room: the buffer must hold the three parts
// plus two separators. Returns the number of characters written.
std::size_t DateLayout::ArrangeInto(char* out, std::string_view month, std::string_view day,
                                    std::string_view year) const {
  std::string_view parts[3] = {day, month, year};
  if (order == Order::MonthDayYear) parts[0] = month, parts[1] = day;
  if (order == Order::YearMonthDay) parts[0] = year, parts[1] = month, parts[2] = day;
  std::size_t n = 0;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) out[n++] = separator;
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!parts[i].empty()) std::memcpy(out + n, parts[i].data(), parts[i].size());
    n += parts[i].size();
  }
  return n;
}

std::string DateLayout::Arrange(std::string_view month, std::string_view day,
                                std::string_view year) const {
  std::string out(month.size() + day.size() + year.size() + 2, ' ');
  out.resize(ArrangeInto(out.data(), month, day, year));
  return out;
}

std::string DateLayout::Picture() const {
  return Arrange("99", "99", std::string(static_cast<std::size_t>(yearDigits), '9'));
}

std::string DateLayout::Blank() const {
  return Arrange("  ", "  ", std::string(static_cast<std::size_t>(yearDigits), ' '));
}

DateLayout DateLayoutOf(int format, bool fourDigitYears) {
  using Order = DateLayout::Order;
  const int digits = fourDigitYears ? 4 : 2;
  switch (format) {
    case 1: return {Order::YearMonthDay, '.', digits};
    case 2: return {Order::DayMonthYear, '/', digits};
    case 3: return {Order::DayMonthYear, '-', digits};
    case 4:
    case 5:
    case 6: return {Order::DayMonthYear, '.', digits};
    // Format 0 and numbers outside 1 to 6 end here, as in 12/31/26.
    default: return {Order::MonthDayYear, '/', digits};
  }
}

DateLayout CurrentDateLayout() { return DateLayoutOf(core::DateFormat, CenturyOn); }

std::string ArrangeDate(std::string_view month, std::string_view day, std::string_view year) {
  // The length of the year text decides, not CenturyOn: a four-character year stays whole even
  // while CenturyOn is off.
  return DateLayoutOf(core::DateFormat, year.size() == 4).Arrange(month, day, year);
}

void SetCenturyOn() { CenturyOn = true; }

bool IsLeapYear(int year) {
  if (year % 400 == 0) return true;
  if (year % 4 != 0) return false;
  return year % 100 != 0;
}

std::string DateFrom(int year, int month, int day) {
  std::string monthText = textui::IntStr(month, 2);
  std::string dayText = textui::IntStr(day, 2);
  // A year below 100 is placed in the current century: during 2026, 26 means 2026 and 99 means
  // 2099.
  const int fullYear = year >= 0 && year < 100 ? year + CurrentCenturyYear() : year;
  std::string yearText = textui::IntStr(fullYear, 4);
  if (year >= 0 && year < 100 && !CenturyOn) yearText = yearText.substr(yearText.size() - 2);
  BlanksToZeros(monthText);
  BlanksToZeros(dayText);
  BlanksToZeros(yearText);

  // Only four year digits fit the ten characters of a date.
  const bool yearFits = fullYear >= 0 && fullYear <= 9999;
  const bool accepted = yearFits && month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
                        (month != 2 || day <= 28 || IsLeapYear(fullYear));
  if (!accepted) {
    // With HaltOnError on, this call ends the program; the blank date reaches the caller only when
    // it is off.
    core::RaiseError(220, "[DateFrom(" + yearText + "," + monthText + "," + dayText + ")]");
    return BlankDate();
  }
  return ArrangeDate(monthText, dayText, yearText);
}

std::string BlankDate() { return CurrentDateLayout().Blank(); }

std::string Today() {
  const plat::DateTime now = plat::Now();
  // Passing 26 rather than 2026 is what makes DateFrom write a two-digit year.
  return DateFrom(CenturyOn ? now.year : now.year % 100, now.month, now.day);
}

std::string TimeString(double value, TimeKind kind) {
  static const std::string kBlank = "  :  :  ";
  if (std::isnan(value) || value < 0) return kBlank;
  double seconds = 0;
  switch (kind) {
    case TimeKind::Hours: seconds = value * 3600; break;
    case TimeKind::Minutes: seconds = value * 60; break;
    case TimeKind::Seconds: seconds = value; break;
    case TimeKind::Ticks: seconds = value / plat::kTicksPerSecond; break;
    default: return kBlank;
  }
  // Rounding comes before the test, so 359999.6 seconds becomes 360000 and gives the stars instead
  // of a three-digit hour. The test also keeps infinity away from the cast to int. As an example,
  // 1.5 hours is 5400 seconds and gives 01:30:00.
  seconds = std::round(seconds);
  if (seconds >= kLongestSpan) return "**:**:**";
  const int total = static_cast<int>(seconds);
  const int hours = total / 3600;
  const int minutes = (total - hours * 3600) / 60;
  return TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(total % 60);
}

std::string TimeOfDay() { return TimeString(plat::BiosTicks(), TimeKind::Ticks); }

void StartDates() {
  // Only the century switch is reset; core::DateFormat keeps the value that DetectCountry gave it.
  CenturyOn = false;
}

}  // namespace datetime
