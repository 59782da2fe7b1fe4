// Texts, numbers and files of the forms utilities.
#include "textui/textui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/cp437.h"
#include "core/numbers.h"
#include "platform/files.h"
#include "platform/printer.h"

namespace textui {

namespace {

// Longest text CutText lets through; Replicate, FixedPoint and IntStr clamp their counts to the
// same bound.
constexpr size_t kMaxText = 255;

void CutText(std::string& s) {
  if (s.size() > kMaxText) s.resize(kMaxText);
}

void RemoveAll(std::string& s, char ch) { std::erase(s, ch); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What ValInt and ValReal keep of a text, after separators and blanks are
// gone: an optional "-", digits, and for reals one "." with digits on both
// sides, within the 6-byte real's range.
constexpr core::NumberSyntax kTypedNumber{false, false, false, 1.7e38};

// On an all-blank text find_first_not_of gives npos; std::min turns that into the size, so the
// whole text goes.
void TrimLeadingBlanks(std::string& s) { s.erase(0, std::min(s.size(), s.find_first_not_of(' '))); }

void CutAtBlank(std::string& s) {
  size_t blank = s.find(' ');
  if (blank != std::string::npos) s.resize(blank);
}

}  // namespace

// ---- Texts -----------------------------------------------------------------

std::string Replicate(char ch, int n) {
  if (n < 1) return {};
  return std::string(static_cast<size_t>(std::min(n, 255)), ch);
}

std::string Spaces(int n) { return Replicate(' ', n); }

std::string LTrim(std::string_view s) {
  size_t start = s.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string() : std::string(s.substr(start));
}

std::string RTrim(std::string_view s) { return core::TrimRight(s); }

char UpChar(char ch) { return plat::UpCase(ch); }

// Only country 5 expands the sharp s, which lengthens the text ("Ma", sharp s becomes "MASS");
// hence the cut to 255 afterwards. The search resumes at pos + 2, past both new letters.
void UpperInPlace(std::string& s) {
  for (char& c : s) c = UpChar(c);
  if (core::CountryCode == 5) {
    constexpr char kSharpS = static_cast<char>(0xE1);
    for (size_t pos = s.find(kSharpS); pos != std::string::npos; pos = s.find(kSharpS, pos + 2)) {
      s.replace(pos, 1, "SS");
    }
    CutText(s);
  }
}

std::string Upper(std::string_view s) {
  std::string copy(s);
  UpperInPlace(copy);
  return copy;
}

int CountChar(char ch, std::string_view s) {
  return static_cast<int>(std::count(s.begin(), s.end(), ch));
}

// Counts matches from the left and returns a 1-based position: the 2nd 'a' of "banana" is at index
// 3, so the result is 4. 0 means n is below 1 or there are fewer than n matches.
int NthCharPos(int n, char ch, std::string_view s) {
  if (n < 1) return 0;
  int seen = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == ch && ++seen == n) return static_cast<int>(i) + 1;
  }
  return 0;
}

// ---- Numbers and text ------------------------------------------------------

int16_t ValInt(std::string_view text) {
  if (text.empty()) return 0;
  std::string s(text);
  TrimLeadingBlanks(s);
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  TrimLeadingBlanks(s);
  // Whichever of '.' and ',' is not the decimal character counts as a thousands separator: with
  // ',' as DecimalChar, "1.234" becomes 1234.
  RemoveAll(s, core::DecimalChar == '.' ? ',' : '.');
  if (size_t dollar = s.find('$'); dollar != std::string::npos) s.erase(dollar, 1);
  CutAtBlank(s);
  // Keeps the leading digits and minus signs, so a fraction is dropped: "1500.75" ends at the
  // point and gives 1500. A '-' is kept at any place here; ParseInteger decides whether the rest
  // is a number, and a refusal gives 0.
  size_t keep = 0;
  while (keep < s.size() && (IsDigit(s[keep]) || s[keep] == '-')) ++keep;
  s.resize(keep);
  int32_t value = 0;
  if (!core::ParseInteger(s, kTypedNumber, value)) return 0;
  // Values that do not fit 16 bits stop at the limit instead of wrapping: 40000 gives 32767.
  return static_cast<int16_t>(std::clamp<int32_t>(value, -32768, 32767));
}

double ValReal(std::string_view text) {
  if (text.empty()) return 0;
  std::string s(text);
  RemoveAll(s, '$');
  s.erase(0, std::min(s.size(), s.find_first_not_of(" +")));
  // Blanks and signs between the minus and the first digit are dropped, so "- 5" reads as -5. The
  // missing zero of "-,5" is put in here because the later test for a leading point sees only the
  // '-'.
  if (!s.empty() && s[0] == '-') {
    s.erase(0, std::min(s.size(), s.find_first_not_of(" +-")));
    if (s.empty()) return 0;
    if (s[0] == core::DecimalChar) s.insert(0, "0");
    s.insert(0, "-");
  }
  if (core::DecimalChar == '.') {
    RemoveAll(s, ',');
  } else {
    // The separators must go before the decimal character becomes a point, or the new point would
    // be removed with them: "1.234,5" turns into "1234,5" and then "1234.5".
    RemoveAll(s, '.');
    if (size_t dec = s.find(core::DecimalChar); dec != std::string::npos) s[dec] = '.';
  }
  if (!s.empty() && s[0] == '.') s.insert(0, "0");
  CutAtBlank(s);
  size_t keep = 0;
  while (keep < s.size() && (IsDigit(s[keep]) || s[keep] == '.' || (keep == 0 && s[keep] == '-'))) {
    ++keep;
  }
  s.resize(keep);
  // A point with no digit after it would not fit kTypedNumber, so "12." is read as "12".
  if (!s.empty() && s.back() == '.') s.pop_back();
  double value = 0;
  return core::ParseDecimal(s, kTypedNumber, value) ? value : 0;
}

int32_t ValLong(std::string_view s) {
  // Clamped before the cast, since converting a double outside the int32_t range is undefined. The
  // fraction is cut towards zero: "-2.7" gives -2.
  double v = std::clamp(ValReal(s), -2147483648.0, 2147483647.0);
  return static_cast<int32_t>(std::trunc(v));
}

std::string FixedPoint(double value, int width, int decimals) {
  width = std::clamp(width, 0, 255);
  decimals = std::clamp(decimals, 0, 255);
  if (!std::isfinite(value)) value = 0;
  // Halves round away from zero (printf alone would round 2.5 to 2); no
  // "-0.00" for tiny negative values.
  if (decimals <= 15) {
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    // From about 4.5e15 on a double has no fraction left to round. Below that, 0.125 with 2
    // decimals scales to 12.5, rounds to 13 and gives 0.13.
    if (std::fabs(scaled) < 4.5e15) {
      value = std::round(scaled) / scale;
      if (value == 0) value = 0;  // drops the sign of -0
    }
  }
  // Room for 1.7e38 with 255 decimals and the padding.
  char buf[700];
  // The width is a minimum: shorter numbers are padded with blanks on the left, longer ones are
  // not shortened to it. Only CutText limits the result, dropping the last decimals.
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, value);
  std::string s(buf);
  CutText(s);
  return s;
}

std::string RealStr(double value, int width, int decimals) {
  std::string s = FixedPoint(value, width, decimals);
  if (core::DecimalChar != '.' && decimals > 0) {
    if (size_t dot = s.find('.'); dot != std::string::npos) s[dot] = core::DecimalChar;
  }
  return s;
}

std::string IntStr(int32_t value, int width) {
  char buf[300];
  std::snprintf(buf, sizeof buf, "%*ld", std::clamp(width, 0, 255), static_cast<long>(value));
  return buf;
}

// ---- Files and printer -----------------------------------------------------

bool FileExists(std::string_view name) {
  if (name.empty()) return false;
  plat::SearchRec rec;
  for (uint16_t rc = plat::FindFirst(name, 0x27, rec); rc == 0; rc = plat::FindNext(rec)) {
    if ((rec.attributes & 0x18) == 0) return true;  // neither directory nor label
  }
  return false;
}

bool PrinterReady(int port) {
  // A port number outside 1 to 4 falls back to port 1 instead of failing.
  if (port < 1 || port > 4) port = 1;
  const uint8_t status = plat::PrinterStatus(port);
  // Ready needs bit 0x10 set and bit 0x20 clear: status 0x90 passes, 0x30 does not.
  return (status & 0x10) != 0 && (status & 0x20) == 0;
}

}  // namespace textui
