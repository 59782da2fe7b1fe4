/*
 * Maps a country number to the code that picks the date picture and the separators, and supplies
 * small string helpers for names and years. DetectCountry asks DOS first, lets the COUNTRY
 * variable override the answer, and derives all four shared globals from the one code.
 * DefaultExtension relies on LastPos returning 0 for no match, so that positions can be compared
 * directly.
 */
#include "core/country.h"

#include <algorithm>
#include <cstdio>

#include "core/numbers.h"
#include "platform/clock.h"
#include "platform/system.h"

namespace core {

uint8_t CountryCode = 0;
uint8_t DateFormat = 0;
char DecimalChar = '.';
char ThousandsChar = ',';

namespace {

uint8_t CodeForCountry(unsigned number) {
  switch (number) {
    case 33: return 4;
    case 34: return 6;
    case 39: return 3;
    case 44: return 2;
    case 49: return 5;
    default: return 0;
  }
}

// The number the COUNTRY variable gives: at most three characters after
// "COUNTRY=", blanks removed, leading zeros dropped. -1 when the variable is
// unset or empty.
int CountryFromEnvironment() {
  std::string env = plat::GetEnv("COUNTRY");
  if (env.empty()) return -1;
  std::string text = "COUNTRY=" + env;
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  std::string digits = text.substr(8, 3);
  size_t start = digits.find_first_not_of("0 ");
  digits = start == std::string::npos ? std::string() : digits.substr(start);
  // Anything that is not a number counts as 0.
  int32_t value = 0;
  if (!ParseInteger(digits, NumberSyntax{}, value) || value < 0) return 0;
  return value;
}

}  // namespace

void DetectCountry() {
  int number = plat::DosCountry();
  int fromEnv = CountryFromEnvironment();
  // A COUNTRY text that is not a number yields 0 rather than -1, so it still replaces the DOS
  // number and selects code 0.
  if (fromEnv >= 0) number = fromEnv;
  CountryCode = DateFormat = CodeForCountry(static_cast<unsigned>(number));
  bool comma = CountryCode >= 3 && CountryCode <= 6;
  DecimalChar = comma ? ',' : '.';
  ThousandsChar = comma ? '.' : ',';
}

int LastPos(char ch, std::string_view text) {
  size_t pos = text.rfind(ch);
  return pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
}

std::string DefaultExtension(std::string_view name, std::string_view ext) {
  int separator = std::max(LastPos('\\', name), LastPos('/', name));
  std::string result(name);
  // In BRIEF both positions are 0, so the extension is added. In C:\DATA.OLD\BRIEF the separator
  // at 12 lies beyond the dot at 8, so it is added too; in A.TXT the dot at 2 wins and the name
  // stays.
  if (separator >= LastPos('.', name)) {
    result += '.';
    result += ext.substr(0, 3);
  }
  if (result.size() > 255) result.resize(255);
  return result;
}

std::string TrimRight(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string CurrentCentury() {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04d", plat::Now().year % 10000);
  return std::string(buf, 2);
}

}  // namespace core
