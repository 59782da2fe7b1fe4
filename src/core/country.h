// Country settings and the small name helpers that every lower layer shares.
// Owns the country values the forms utilities work with (CountryCode,
// DateFormat, DecimalChar, ThousandsChar); they live here rather than in the
// forms layer because the runtime services set them before it starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace core {

// 0 to 6: which country the forms use (letters, separators; see SetCountry).
extern uint8_t CountryCode;
// 0 to 6: which date picture forms use.
extern uint8_t DateFormat;
// Decimal separator for number input and output.
extern char DecimalChar;
// Thousands separator, removed from number input.
extern char ThousandsChar;

// Reads DOS's country number, which the COUNTRY variable overrides
// (COUNTRY=049, COUNTRY= 44 and COUNTRY=49 all mean 49), and sets the four
// values above from it: 33 -> 4, 34 -> 6, 39 -> 3, 44 -> 2, 49 -> 5, else 0;
// codes 3..6 write a decimal comma.
void DetectCountry();

// `name`, or name + "." + ext (ext cut to 3) when the name has no extension.
// A dot inside a directory part ("C:\DATA.OLD\BRIEF", "/tmp/a.b/c") is no
// extension; both "\" and "/" separate directories.
std::string DefaultExtension(std::string_view name, std::string_view ext);

// 1-based position of the last `ch` in `text`, 0 when there is none.
int LastPos(char ch, std::string_view text);

// `text` without its trailing blanks.
std::string TrimRight(std::string_view text);

// The first two digits of today's four-digit year ("20" in 2026).
std::string CurrentCentury();

}  // namespace core
