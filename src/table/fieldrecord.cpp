/*
 * Converts between a double and the six-byte real. Set stores the significand without its leading
 * 1 and Get adds it back, so both must keep the same exponent bias.
 */
#include "table/fieldrecord.h"

#include <cmath>

namespace table {

namespace {
constexpr double kTwo39 = 549755813888.0;  // 2^39
}

double Real48::Get() const {
  if (bytes[0] == 0) return 0.0;
  uint64_t mantissa = 0;
  for (int i = 4; i >= 1; --i) mantissa = (mantissa << 8) | bytes[i];
  mantissa |= uint64_t(bytes[5] & 0x7F) << 32;
  const double value = std::ldexp(1.0 + static_cast<double>(mantissa) / kTwo39, bytes[0] - 129);
  return (bytes[5] & 0x80) ? -value : value;
}

void Real48::Set(double value) {
  std::fill(bytes, bytes + 6, uint8_t{0});
  if (value == 0.0 || std::isnan(value)) return;
  const bool negative = std::signbit(value);
  int exponent = 0;
  uint64_t mantissa = 0;
  if (std::isinf(value)) {
    exponent = 255;
    mantissa = (uint64_t{1} << 39) - 1;
  } else {
    int e2 = 0;
    const double f = std::frexp(std::fabs(value), &e2);  // f in [0.5, 1)
    // 2f * 2^39 is exact in a double; rounding to an integer keeps 40 bits.
    double q = std::nearbyint(f * 2.0 * kTwo39);
    // frexp gives 10.0 as 0.625 * 2^4, so the exponent byte is 132 and the mantissa 2^37, which
    // puts 0x20 in bytes[5].
    exponent = e2 + 128;
    // Rounding can carry q up to 2^40, one bit too many; halving gives 2^39 and the next exponent,
    // so the stored mantissa becomes 0.
    if (q >= 2.0 * kTwo39) {
      q /= 2.0;
      ++exponent;
    }
    mantissa = static_cast<uint64_t>(q) - (uint64_t{1} << 39);
    if (exponent < 1) return;  // below the smallest Real48
    if (exponent > 255) {
      exponent = 255;
      mantissa = (uint64_t{1} << 39) - 1;
    }
  }
  bytes[0] = static_cast<uint8_t>(exponent);
  for (int i = 1; i <= 4; ++i) bytes[i] = static_cast<uint8_t>(mantissa >> (8 * (i - 1)));
  bytes[5] = static_cast<uint8_t>((mantissa >> 32) & 0x7F) | (negative ? 0x80 : 0);
}

}  // namespace table
