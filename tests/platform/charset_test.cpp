// How glyphs are drawn on a terminal whose character set lacks them: one
// cell each, of line drawing or of a plain look-alike.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/charset.h"
#include "platform/cp437.h"

namespace {

TEST(TerminalGlyphs, EveryByteHasAPrintableAsciiLookAlike) {
  for (int c = 0; c < 256; ++c) {
    const char a = plat::AsciiLookAlike(static_cast<uint8_t>(c));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << "byte " << c;
    if (c >= 0x20 && c < 0x7F) EXPECT_EQ(a, static_cast<char>(c));
  }
  const std::string german = "ÄÖÜäöüß ─│┼═║╬ █░ ←→ •"_cp;
  std::string seen;
  for (char c : german) seen += plat::AsciiLookAlike(static_cast<uint8_t>(c));
  EXPECT_EQ(seen, "AOUaous -|+-|+ ## <> *");
}

TEST(TerminalGlyphs, FramesOfEveryStyleBecomeSingleLineDrawing) {
  struct Case {
    const char* glyphs;
    const char* letters;
  };
  const Case cases[] = {
      {"┌─┬┐│├┼┤└┴┘", "lqwkxtnumvj"},  // single
      {"╔═╦╗║╠╬╣╚╩╝", "lqwkxtnumvj"},  // double
      {"╓╥╖╟╫╢╙╨╜", "lwktnumvj"},      // double sides
      {"╒╤╕╞╪╡╘╧╛", "lwktnumvj"},      // double top and bottom
      {"░▒▓█▄▀▌▐■", "aaa000000"},
      {"°±≤≥·∙", "fgyz~~"},
  };
  for (const Case& c : cases) {
    std::string letters;
    for (char g : plat::Utf8ToCp437(c.glyphs)) letters += plat::LineDrawingLetter(static_cast<uint8_t>(g));
    EXPECT_EQ(letters, c.letters) << c.glyphs;
  }
  EXPECT_EQ(plat::LineDrawingLetter(static_cast<uint8_t>("ä"_cp.text[0])), 0);
  EXPECT_EQ(plat::LineDrawingLetter('A'), 0);
}

// No locale chosen (C, POSIX) means a UTF-8 one where the system has one;
// only the character type comes from the environment, so that numbers are
// written and read the C way whatever the user's locale.
TEST(TerminalLocale, OnlyTheCharacterTypeIsTakenAndCGivesWayToUtf8) {
  const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
  for (const char* chosen : {"C", "POSIX", "C.UTF-8"}) {
    ::setenv("LC_ALL", chosen, 1);
    EXPECT_EQ(plat::SetUpTerminalLocale(), plat::TerminalCharset::Utf8) << chosen;
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), numeric) << chosen;
  }
  ::unsetenv("LC_ALL");
  std::setlocale(LC_CTYPE, "C");
}

}  // namespace
