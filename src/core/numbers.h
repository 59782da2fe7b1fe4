// The one parser of number texts, for what the user types (after the forms
// have taken out separators) and what a table stores: an optional sign,
// digits, and an optional point with digits; the rest of a text is refused.
#pragma once

#include <cstdint>
#include <string_view>

namespace core {

struct NumberSyntax {
  bool plusSign = false;      // "+" as well as "-" may lead
  bool exponent = false;      // "1.5E3" and "2e-4" are numbers
  bool bareFraction = false;  // ".50" (no digit before the point) is a number
  double limit = 1.7e308;     // larger magnitudes are refused
};

// A whole number in the 32-bit range: sign (as `syntax` allows), then digits.
bool ParseInteger(std::string_view text, const NumberSyntax& syntax, int32_t& value);
// A decimal number as `syntax` allows; false (value untouched) otherwise.
bool ParseDecimal(std::string_view text, const NumberSyntax& syntax, double& value);

}  // namespace core
