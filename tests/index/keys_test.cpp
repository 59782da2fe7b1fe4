/*
 * Compares the text functions behind index keys with tables of input and expected output; only
 * umlaut folding depends on shared state, the country code.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/country.h"
#include "index/index.h"
#include "platform/cp437.h"

namespace {

struct TextCase {
  std::string in, out;
};

TEST(IndexKeys, SoundexCodesEveryLetterAndDropsRepeats) {
  // The first letter is coded as a digit too, and a vowel does not separate equal codes: BAB gives
  // 1 and 1, which end as 1000.
  const TextCase cases[] = {
      {"", "0000"},        {"     ", "0000"},      {"AEIOU", "0000"},   {"Schmidt", "2530"},
      {"SMITH", "2530"},   {"ROBERT", "6163"},     {"BAB", "1000"},     {"Müller"_cp, "5460"},
      {"lee  ", "4000"},   {"Pfister", "1236"},    {"XYZ 12", "2000"},  {"Tymczak", "3520"},
  };
  for (const auto& c : cases) EXPECT_EQ(idx::SoundexCode(c.in), c.out) << "[" << c.in << "]";
}

TEST(IndexKeys, CaseChangesTouchOnlyTheirLetters) {
  EXPECT_EQ(idx::UpperText("abz äöü AZ 09"_cp), "ABZ äöü AZ 09"_cp);
  EXPECT_EQ(idx::LowerText("ABZ ÄÖÜ é É"_cp), "abz äöü é É"_cp);
  // The length is passed because the text starts with a zero byte, where a plain literal would
  // end.
  EXPECT_EQ(idx::ComplementKey(std::string("\x00\x01\xFE\xFF", 4)), std::string("\xFF\xFE\x01\x00", 4));
}

TEST(IndexKeys, UmlautsFoldOnlyForGermanyAndKeepTheLength) {
  // Folded text is cut to the input's byte count: Ärger grows to aerger and ends as aerge.
  const TextCase german[] = {
      {"Ärger"_cp, "aerge"},         {"Müller"_cp, "muelle"},       {"Größe  "_cp, "groesse"},
      {"Straße"_cp, "strass"},       {"ÄÖÜäöüß"_cp, "aeoeuea"},      {"", ""},
      {"Maße 1"_cp, "masse "},
  };
  core::CountryCode = 5;
  for (const auto& c : german) EXPECT_EQ(idx::FoldUmlauts(c.in), c.out) << "[" << c.in << "]";
  for (const int code : {0, 1, 4, 6}) {
    core::CountryCode = static_cast<uint8_t>(code);
    EXPECT_EQ(idx::FoldUmlauts("Ärger"_cp), "Ärger"_cp) << code;
  }
  core::CountryCode = 0;
}

}  // namespace
