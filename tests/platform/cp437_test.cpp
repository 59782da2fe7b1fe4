/*
 * Checks that text converts between UTF-8 and code page 437 both ways, at run time and in
 * compile-time literals, with a question mark for what the code page lacks.
 */
#include <gtest/gtest.h>

#include "platform/cp437.h"

namespace {

TEST(Cp437, EveryCodeSurvivesTheRoundTripThroughUtf8) {
  for (int c = 1; c < 256; ++c) {
    const std::string one(1, static_cast<char>(c));
    EXPECT_EQ(plat::Utf8ToCp437(plat::Cp437ToUtf8(one)), one) << "code " << c;
  }
}

TEST(Cp437, EveryGlyphMapsBackToItsCode) {
  for (int c = 32; c < 256; ++c)
    EXPECT_EQ(plat::UnicodeToCp437(plat::kCp437ToUnicode[c]), c) << "code " << c;
}

TEST(Cp437, LiteralsAreConvertedAtCompileTime) {
  constexpr plat::Cp437Text t = "Größe Ä ß ─│"_cp;
  static_assert(t.text.size() == 12);
  // The literal is split because a hex escape would take the following e as another digit.
  const std::string expected = "Gr\x94\xE1" "e \x8E \xE1 \xC4\xB3";
  EXPECT_EQ(std::string(t), expected);
  EXPECT_EQ(std::string("A") + "ü"_cp, std::string("A\x81"));
}

TEST(Cp437, CharactersOutsideTheCodePageAreReplaced) {
  EXPECT_EQ(plat::Utf8ToCp437("a€b"), "a?b");
  EXPECT_EQ(plat::Utf8ToCp437("a\xFF" "b"), "a?b");
}

}  // namespace
