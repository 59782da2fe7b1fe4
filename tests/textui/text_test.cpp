/*
 * Checks the text helpers of textui: reading numbers from typed text, writing them in a fixed
 * width, raising letters to capitals, and trimming, repeating and searching. Most tests run a
 * table of cases through one function. Number reading and writing depend on the global decimal and
 * thousands characters, so UseDecimal has to run before each case. Capitals depend on the global
 * country code. Several results are held to 255 characters.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "textui/textui.h"
#include "platform/cp437.h"
#include "testsupport.h"

namespace {

class TextUtilsTest : public qxtest::TempDirTest {};

// Sets both separators together so that they never coincide: a decimal comma makes the point the
// thousands character, and any other choice makes it the comma.
void UseDecimal(char decimal) {
  core::DecimalChar = decimal;
  core::ThousandsChar = decimal == ',' ? '.' : ',';
}

// Shared by the ValInt and ValLong tests; expected is wide enough for both ranges.
struct IntCase {
  const char* text;
  char decimal;
  int expected;
};

TEST_F(TextUtilsTest, ValIntShouldReadIntegersInTheCountryFormat) {
  // Thousands characters are dropped and a fraction is cut, so "1.234" is 1234 with a decimal
  // comma but 1 with a decimal point. Values that fit 32 bits are clamped to 16, as 99999 becomes
  // 32767, while 2147483648 no longer fits and gives 0. Reading ends quietly at a letter or a
  // blank after the digits, but a sign in the wrong place, as in "1-2", makes the whole text 0.
  const std::vector<IntCase> cases = {
      {"", '.', 0},
      {"  +1.234", ',', 1234},
      {"  +1.234", '.', 1},
      {"1,234", '.', 1234},
      {"99999", '.', 32767},
      {"-99999", '.', -32768},
      {"99999999999", '.', 0},
      {"2147483647", '.', 32767},
      {"2147483648", '.', 0},
      {"-2147483648", '.', -32768},
      {"-", '.', 0},
      {"1-2", '.', 0},
      {"--5", '.', 0},
      {"-42", ',', -42},
      {"+ 7", '.', 7},
      {"++7", '.', 0},
      {"$12", '.', 12},
      {"12 34", '.', 12},
      {"12abc", '.', 12},
      {"abc", '.', 0},
      {"007", '.', 7},
  };
  for (const auto& c : cases) {
    UseDecimal(c.decimal);
    EXPECT_EQ(textui::ValInt(c.text), c.expected) << '"' << c.text << "\" with " << c.decimal;
  }
}

struct RealCase {
  const char* text;
  char decimal;
  double expected;
};

TEST_F(TextUtilsTest, ValRealShouldReadRealsInTheCountryFormat) {
  // Text after the number is ignored, so "1e5" is 1 and not an exponent. A second decimal point
  // spoils the whole number, whereas a trailing minus, as in "5-", does not.
  const std::vector<RealCase> cases = {
      {"", '.', 0},
      {"-,5", ',', -0.5},
      {"1.234,56", ',', 1234.56},
      {"3,75 EUR", ',', 3.75},
      {"12.", '.', 12},
      {"1,234.5", '.', 1234.5},
      {"12,5", '.', 125},  // a thousands comma is dropped
      {"1.2.3", '.', 0},   // two decimal points
      {"$ -3.25", '.', -3.25},
      {".5", '.', 0.5},
      {"-.5", '.', -0.5},
      {"- 5", '.', -5},
      {"+-2", '.', -2},
      {"-", '.', 0},
      {"- ", '.', 0},
      {"5-", '.', 5},
      {"1e5", '.', 1},
      {"  +0,25", ',', 0.25},
  };
  for (const auto& c : cases) {
    UseDecimal(c.decimal);
    EXPECT_DOUBLE_EQ(textui::ValReal(c.text), c.expected) << '"' << c.text << "\" with " << c.decimal;
  }
  UseDecimal('.');
  // Nearly 1e60 would fit a double, yet ValReal has to give 0 here and not the large value.
  EXPECT_EQ(textui::ValReal(std::string(60, '9')), 0) << "beyond the real range";
}

TEST_F(TextUtilsTest, ValLongShouldClampAndTruncate) {
  // Unlike ValInt, which gives 0 beyond 32 bits, ValLong goes to the nearest limit. A fraction is
  // cut towards zero, so -12,9 becomes -12. The lowest value is written as a difference because
  // 2147483648 does not fit an int.
  const std::vector<IntCase> cases = {
      {"3000000000", '.', 2147483647},
      {"-3000000000", '.', -2147483647 - 1},
      {"12,9", ',', 12},
      {"-12,9", ',', -12},
      {"123456", '.', 123456},
      {"x", '.', 0},
  };
  for (const auto& c : cases) {
    UseDecimal(c.decimal);
    EXPECT_EQ(textui::ValLong(c.text), c.expected) << '"' << c.text << "\" with " << c.decimal;
  }
}

// The width is a minimum, filled with blanks on the left.
struct RealStrCase {
  double value;
  int width, decimals;
  char decimal;
  const char* expected;
};

TEST_F(TextUtilsTest, RealStrShouldWriteFixedPointWithTheDecimalChar) {
  // A value that rounds to zero loses its minus sign: -0.001 with 2 decimals is 0.00. Halves move
  // away from zero for fractions too, so 0.125 becomes 0,13.
  const std::vector<RealStrCase> cases = {
      {3.5, 6, 2, ',', "  3,50"},
      {3.5, 6, 2, '.', "  3.50"},
      {3.5, 4, 0, ',', "   4"},
      {2.5, 1, 0, '.', "3"},  // halves round away from zero
      {-2.5, 1, 0, '.', "-3"},
      {0.125, 0, 2, ',', "0,13"},
      {-0.001, 5, 2, '.', " 0.00"},
      {1234.5, 2, 1, ',', "1234,5"},  // too wide: takes the room it needs
      {-7, 3, 1, ',', "-7,0"},
  };
  for (const auto& c : cases) {
    UseDecimal(c.decimal);
    EXPECT_EQ(textui::RealStr(c.value, c.width, c.decimals), c.expected)
        << c.value << ':' << c.width << ':' << c.decimals << " with " << c.decimal;
  }
  // The digits of 1e38 and 255 decimals together are longer than the limit, so the result is cut.
  EXPECT_EQ(textui::RealStr(1e38, 0, 255).size(), 255u);
}

TEST_F(TextUtilsTest, IntStrShouldRightAlign) {
  EXPECT_EQ(textui::IntStr(42, 5), "   42");
  EXPECT_EQ(textui::IntStr(-42, 2), "-42");
  EXPECT_EQ(textui::IntStr(-2147483647 - 1, 0), "-2147483648");
  EXPECT_EQ(textui::IntStr(0, 0), "0");
}

TEST_F(TextUtilsTest, UpCharShouldRaiseExactlyTheListedLetters) {
  // Pairs of small and capital letters in code page 437: ä, ö, ü, ñ, é, å, ç and æ.
  std::map<int, int> pairs = {{0x84, 0x8E}, {0x94, 0x99}, {0x81, 0x9A}, {0xA4, 0xA5},
                              {0x82, 0x90}, {0x86, 0x8F}, {0x87, 0x80}, {0x91, 0x92}};
  for (int c = 'a'; c <= 'z'; ++c) pairs[c] = c - 'a' + 'A';
  for (int code = 0; code < 256; ++code) {
    // count is asked first because pairs[code] alone would insert a 0 for a missing code.
    const int expected = pairs.count(code) ? pairs[code] : code;
    // The cast keeps codes from 128 up positive where char is signed.
    EXPECT_EQ(static_cast<uint8_t>(textui::UpChar(static_cast<char>(code))), expected) << "code " << code;
  }
}

TEST_F(TextUtilsTest, UpperShouldSpellSharpSAsSSOnlyInGermany) {
  core::CountryCode = 5;
  EXPECT_EQ(textui::Upper("Straße"_cp), "STRASSE");
  EXPECT_EQ(textui::Upper("äöü"_cp), "ÄÖÜ"_cp);
  // Doubling makes 400 letters of the 200, which are then cut to 255.
  EXPECT_EQ(textui::Upper(std::string(200, "ß"_cp.text[0])).size(), 255u);
  core::CountryCode = 0;
  EXPECT_EQ(textui::Upper("Straße"_cp), "STRAßE"_cp);
  std::string s = "groß"_cp;
  textui::UpperInPlace(s);
  EXPECT_EQ(s, "GROß"_cp);
}

TEST_F(TextUtilsTest, TextHelpersShouldClampAndCount) {
  EXPECT_EQ(textui::Replicate('*', 300), std::string(255, '*'));
  EXPECT_EQ(textui::Replicate('*', 3), "***");
  EXPECT_EQ(textui::Replicate('*', -1), "");
  EXPECT_EQ(textui::Spaces(0), "");
  EXPECT_EQ(textui::Spaces(2), "  ");
  EXPECT_EQ(textui::LTrim("  a b "), "a b ");
  EXPECT_EQ(textui::RTrim("  a b "), "  a b");
  EXPECT_EQ(textui::LTrim("   "), "");
  EXPECT_EQ(textui::CountChar(';', "a;b;c"), 2);
  // Positions count from 1, so 0 is free to mean that there is no such occurrence; asking for
  // occurrence 0 gives 0 as well.
  EXPECT_EQ(textui::NthCharPos(2, ';', "a;b;c"), 4);
  EXPECT_EQ(textui::NthCharPos(3, ';', "a;b;c"), 0);
  EXPECT_EQ(textui::NthCharPos(1, ';', ";"), 1);
  EXPECT_EQ(textui::NthCharPos(0, ';', ";"), 0);
}

}  // namespace
