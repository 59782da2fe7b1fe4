/*
 * Sets environment variables, runs the country detection and compares the global settings it
 * leaves behind, then checks a few string helpers. The detection takes no arguments and its
 * outcome is read from core's globals, so a test has to prepare the environment before the call.
 * The helper tests depend only on their arguments.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/country.h"
#include "core/errors.h"
#include "testsupport.h"

namespace {

class CountryTest : public qxtest::TempDirTest {};

struct CountryCase {
  const char* country;  // nullptr: COUNTRY unset
  const char* locale;   // LANG; LC_ALL and LC_MESSAGES unset
  int code;
  char decimal;
};

TEST_F(CountryTest, ShouldTakeTheCountryFromTheVariableBeforeTheLocale) {
  // Blanks are dropped before the value is cut to three characters: cut first, " 044" would leave
  // " 04", the number 4, instead of 44.
  const std::vector<CountryCase> cases = {
      {nullptr, "de_DE.UTF-8", 5, ','},
      {nullptr, "fr_FR.UTF-8", 4, ','},
      {nullptr, "es_ES.UTF-8", 6, ','},
      {nullptr, "it_IT.UTF-8", 3, ','},
      {nullptr, "en_GB.UTF-8", 2, '.'},
      {nullptr, "en_US.UTF-8", 0, '.'},
      {"049", "en_US.UTF-8", 5, ','},
      {"49", "en_US.UTF-8", 5, ','},
      {" 044", "de_DE.UTF-8", 2, '.'},
      {"0 3 9", "de_DE.UTF-8", 3, ','},
      {"1", "de_DE.UTF-8", 0, '.'},
      {"4912", "en_US.UTF-8", 0, '.'},  // only three characters count: 491
      {"", "de_DE.UTF-8", 5, ','},      // empty counts as unset
      {"abc", "de_DE.UTF-8", 0, '.'},   // not a number: 0
      {"000", "de_DE.UTF-8", 0, '.'},
  };
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  for (const auto& c : cases) {
    if (c.country == nullptr) {
      ::unsetenv("COUNTRY");
    } else {
      ::setenv("COUNTRY", c.country, 1);
    }
    ::setenv("LANG", c.locale, 1);
    // No case expects 99, so a global that DetectCountry left alone fails here instead of passing
    // on the value of the case before.
    core::CountryCode = core::DateFormat = 99;
    core::DetectCountry();
    const std::string input =
        std::string("COUNTRY=") + (c.country ? c.country : "<unset>") + " LANG=" + c.locale;
    EXPECT_EQ(core::CountryCode, c.code) << input;
    EXPECT_EQ(core::DateFormat, c.code) << input;
    EXPECT_EQ(core::DecimalChar, c.decimal) << input;
    EXPECT_EQ(core::ThousandsChar, c.decimal == ',' ? '.' : ',') << input;
  }
}

struct ExtensionCase {
  const char* name;
  const char* ext;
  const char* expected;
};

TEST_F(CountryTest, ShouldAddTheExtensionOnlyWhenTheLastPartHasNone) {
  const std::vector<ExtensionCase> cases = {
      {"MODELL", "DBF", "MODELL.DBF"},
      {"BRIEF.DOC", "TXT", "BRIEF.DOC"},
      {"C:\\DATA.OLD\\BRIEF", "TXT", "C:\\DATA.OLD\\BRIEF.TXT"},
      {"A.B\\C", "TXT", "A.B\\C.TXT"},
      {"/tmp/a.b/c", "TXT", "/tmp/a.b/c.TXT"},
      {"/tmp/a.b/c.d", "TXT", "/tmp/a.b/c.d"},
      {"dir\\sub/x.y", "IND", "dir\\sub/x.y"},
      {"NAME", "TEXT", "NAME.TEX"},
      {"NAME.", "DBF", "NAME."},
      {"", "DBF", ".DBF"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(core::DefaultExtension(c.name, c.ext), c.expected) << c.name << " + " << c.ext;
}

TEST_F(CountryTest, ShouldFindLastPositionsAndTrimOnlyTrailingBlanks) {
  // Positions count from 1, which leaves 0 free for "not found".
  EXPECT_EQ(core::LastPos('.', "a.b.c"), 4);
  EXPECT_EQ(core::LastPos('.', "abc"), 0);
  EXPECT_EQ(core::LastPos('a', "a"), 1);
  EXPECT_EQ(core::TrimRight("  ab  "), "  ab");
  EXPECT_EQ(core::TrimRight("   "), "");
  EXPECT_EQ(core::TrimRight("a\t"), "a\t");
}

TEST_F(CountryTest, ShouldBeDetectedByTheRuntimeStartUp) {
  ::setenv("COUNTRY", "049", 1);
  // DetectCountry is not called here: the start-up has to reach it by itself.
  core::StartRuntimeServices();
  EXPECT_EQ(core::CountryCode, 5);
  EXPECT_EQ(core::DecimalChar, ',');
}

TEST_F(CountryTest, ShouldGiveTheCenturyOfToday) { EXPECT_EQ(core::CurrentCentury(), "20"); }

}  // namespace
