/*
 * Checks number texts character by character against a NumberSyntax and accepts them only when the
 * whole text fits. TakeSign and TakeDigits move an index that the parsers share with them, and
 * characters left over make the parse fail. The output value is written only on success.
 */
#include "core/numbers.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace core {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips a sign that `syntax` allows; true for a minus.
bool TakeSign(std::string_view text, const NumberSyntax& syntax, std::size_t& i) {
  if (i < text.size() && (text[i] == '-' || (syntax.plusSign && text[i] == '+'))) return text[i++] == '-';
  return false;
}

std::size_t TakeDigits(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i - start;
}

}  // namespace

bool ParseInteger(std::string_view text, const NumberSyntax& syntax, int32_t& value) {
  std::size_t i = 0;
  const bool negative = TakeSign(text, syntax, i);
  if (i == text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
    v = v * 10 + (text[i] - '0');
    // The magnitude may reach 2147483648 so that -2147483648 passes; without a minus the check
    // against INT32_MAX below refuses it. Stopping here also keeps v far from the 64-bit limit.
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

bool ParseDecimal(std::string_view text, const NumberSyntax& syntax, double& value) {
  std::size_t i = 0;
  TakeSign(text, syntax, i);
  const std::size_t whole = TakeDigits(text, i);
  if (i < text.size() && text[i] == '.') {
    ++i;
    // A point needs a digit after it, so "5." is refused.
    if (TakeDigits(text, i) == 0) return false;
    if (whole == 0 && !syntax.bareFraction) return false;
  } else if (whole == 0) {
    return false;
  }
  if (syntax.exponent && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (TakeDigits(text, i) == 0) return false;
  }
  if (i != text.size()) return false;
  const double v = std::strtod(std::string(text).c_str(), nullptr);
  // An exponent too large for a double, as in 1e999, makes strtod return infinity, which is
  // refused here.
  if (!std::isfinite(v) || std::fabs(v) > syntax.limit) return false;
  value = v;
  return true;
}

}  // namespace core
