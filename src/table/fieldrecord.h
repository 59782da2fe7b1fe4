// Packed element types of a field record: the caller's record of typed values
// that USE binds to a work area (the application's ModelRecord, the forms).
// The table engine reads and writes these elements byte by byte, so a record
// built from them has exactly the layout USE checks; no padding anywhere.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/bytes.h"

namespace table {

// A length-prefixed text of at most N characters: one length byte, then N
// character bytes (code page 437). A length byte above N reads as N.
template <std::size_t N>
struct PString {
  static_assert(N >= 1 && N <= 255, "a PString holds 1 to 255 characters");
  uint8_t len = 0;
  char chars[N] = {};

  std::string str() const { return std::string(chars, std::min<std::size_t>(len, N)); }
  // Takes at most N characters of `s`; the bytes after them are left as they are.
  void assign(std::string_view s) {
    const std::size_t n = std::min(s.size(), N);
    std::memcpy(chars, s.data(), n);
    len = static_cast<uint8_t>(n);
  }
  PString& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
};

// The 6-byte real of number fields with decimals:
//
//   byte 0      exponent, biased by 129; 0 means the value 0 (other bytes ignored)
//   bytes 1..4  mantissa bits 0..31 (little-endian)
//   byte 5      bits 0..6: mantissa bits 32..38; bit 7: sign (1 = negative)
//
// value = (-1)^sign * 2^(exponent - 129) * (1 + mantissa / 2^39)
//
// Every Real48 converts to a double exactly (40 significant bits). A double
// converts to the nearest Real48 (ties to even); magnitudes below the
// smallest Real48 (about 2.9e-39) and NaN become 0, magnitudes above the
// largest (about 1.7e38) and infinities become the largest of that sign.
struct Real48 {
  uint8_t bytes[6] = {};

  Real48() = default;
  Real48(double value) { Set(value); }  // NOLINT: implicit on purpose, like the language's real
  operator double() const { return Get(); }

  double Get() const;
  void Set(double value);
};

// A signed 32-bit integer (number fields without decimals, memo block
// numbers), little-endian, with byte alignment.
struct Int32LE {
  uint8_t bytes[4] = {};

  Int32LE() = default;
  Int32LE(int32_t value) { Set(value); }  // NOLINT: implicit on purpose
  operator int32_t() const { return Get(); }

  int32_t Get() const { return static_cast<int32_t>(core::GetU32(bytes)); }
  void Set(int32_t value) { core::PutU32(bytes, static_cast<uint32_t>(value)); }
};

static_assert(sizeof(PString<1>) == 2 && sizeof(PString<10>) == 11 && sizeof(PString<255>) == 256);
static_assert(alignof(PString<10>) == 1);
static_assert(sizeof(Real48) == 6 && alignof(Real48) == 1);
static_assert(sizeof(Int32LE) == 4 && alignof(Int32LE) == 1);

}  // namespace table
