// The label line's pieces: placeholders filled with a field's value, and the
// German letters as a DIN 66003 printer expects them.
#include <gtest/gtest.h>

#include <string>

#include "app/printing.h"
#include "platform/cp437.h"

namespace {

TEST(LabelLineTest, APlaceholderBecomesTheValueAndOneBlank) {
  struct Case {
    std::string line, placeholder, member, expected;
  };
  const std::string full(250, 'x');
  const Case cases[] = {
      {"Nr. #MODELLNR# #KENNUNG#", "#MODELLNR#", "M1        ", "Nr. M1  #KENNUNG#"},
      {"#KATNR##KATNR#", "#KATNR#", "K-2", "K-2 #KATNR#"},      // only the first
      {"[#MASS#]", "#MASS#", "          ", "[]"},                // blanks only: it vanishes
      {"[#MASS#]", "#MASS#", "", "[]"},
      {"ohne", "#MASS#", "1:87", "ohne"},
      {"#mass#", "#MASS#", "1:87", "#mass#"},                  // written as it stands
      {full + "#BEZ#", "#BEZ#", "Lange Bezeichnung", full + "Lange"},  // at most 255
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    app::FillPlaceholder(line, c.placeholder, c.member);
    EXPECT_EQ(line, c.expected) << c.line;
  }
}

TEST(LabelLineTest, GermanLettersBecomeTheirNationalCharacters) {
  EXPECT_EQ(app::GermanLetters("Größe Ärger Öl Übel Bär Tür schön é ñ {}"_cp),
            "Gr|~e [rger \\l ]bel B{r T}r sch|n "_cp + std::string("é ñ {}"_cp));
}

}  // namespace
