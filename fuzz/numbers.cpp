// Number and date conversions: the number parser under each syntax, the
// forms' readers of numbers, the fixed-point writer, dates made from parts
// and checked, time spans. The first byte sets the syntax, the decimals and
// the country; the rest is the text (and, as bytes, the date's parts).
#include <cmath>
#include <string>

#include "core/errors.h"
#include "core/numbers.h"
#include "datetime/dates.h"
#include "forms/pictures.h"
#include "fuzzing.h"
#include "textui/textui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  fuzzing::Reset();
  const uint8_t mode = data[0];
  const std::string text(fuzzing::Bytes(data + 1, size - 1));
  if (mode & 0x80) textui::SetCountry(5);
  if (mode & 0x40) datetime::SetCenturyOn();

  core::NumberSyntax syntax;
  syntax.plusSign = mode & 1;
  syntax.exponent = mode & 2;
  syntax.bareFraction = mode & 4;
  int32_t whole = 0;
  double real = 0;
  const bool isWhole = core::ParseInteger(text, syntax, whole);
  const bool isReal = core::ParseDecimal(text, syntax, real);
  // A whole number is a decimal number of the same value.
  if (isWhole) FUZZ_CHECK(isReal && real == whole);
  if (isReal) {
    FUZZ_CHECK(std::isfinite(real) && std::fabs(real) <= syntax.limit);
    // What the fixed-point writer makes of it reads back within its rounding
    // (a text is cut at 255 characters: only shorter ones tell the value).
    const int decimals = (mode >> 3) & 7;
    const std::string fixed = textui::FixedPoint(real, 1, decimals);
    double back = 0;
    core::NumberSyntax plain;
    plain.bareFraction = true;
    FUZZ_CHECK(core::ParseDecimal(fixed, plain, back) || fixed.size() == 255);
    if (fixed.size() < 255)
      FUZZ_CHECK(std::fabs(back - real) <= 0.5000001 * std::pow(10.0, -decimals) + std::fabs(real) * 1e-15);
  }
  const double shown = textui::ValReal(text);
  FUZZ_CHECK(std::isfinite(shown));
  const int32_t longValue = textui::ValLong(text);
  if (std::fabs(shown) < 2e9) FUZZ_CHECK(longValue == static_cast<int32_t>(std::trunc(shown)));
  textui::ValInt(text);
  for (int width : {0, 8, 20})
    FUZZ_CHECK(textui::RealStr(shown, width, (mode >> 3) & 7).size() >= static_cast<std::size_t>(width));

  // Dates from parts: a date that DateFrom makes is one that the forms accept
  // (DateFrom lets a 31st pass in a month of 30 days; the forms do not).
  if (text.size() >= 4) {
    const int year = static_cast<uint8_t>(text[0]) * 40 + static_cast<uint8_t>(text[1]) % 40;
    const int month = static_cast<uint8_t>(text[2]) % 14, day = static_cast<uint8_t>(text[3]) % 33;
    core::ErrorNr = 0;
    const std::string date = datetime::DateFrom(year, month, day);
    if (core::ErrorNr == 0) {
      FUZZ_CHECK(date.size() == static_cast<std::size_t>(datetime::CurrentDateLayout().Width()) || year >= 100);
      const bool shortMonth = month == 4 || month == 6 || month == 9 || month == 11;
      if (!(shortMonth && day == 31) && !(month == 2 && day > 28)) FUZZ_CHECK(forms::DateValid(date));
    } else {
      FUZZ_CHECK(date == datetime::BlankDate());
    }
  }
  forms::DateValid(text);
  forms::TimeValid(text, mode & 1);
  for (auto kind : {datetime::TimeKind::Hours, datetime::TimeKind::Minutes, datetime::TimeKind::Seconds,
                    datetime::TimeKind::Ticks})
    FUZZ_CHECK(datetime::TimeString(real, kind).size() == 8);
  return 0;
}
