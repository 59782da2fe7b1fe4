/*
 * Converts run-time text between code page 437 and UTF-8, one character at a time, using the table
 * and decoder of the header.
 */
#include "platform/cp437.h"

namespace plat {

void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    // U+00E4 becomes C3 A4: the upper bits go into the lead byte, the low six into the next.
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// Text (file names, environment, report files) keeps its control bytes as
// they are; only the screen shows them as glyphs.
std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto b = static_cast<unsigned char>(c);
    // Byte 7 stays 7 instead of becoming a bullet, while 0x84 becomes U+00E4.
    AppendUtf8(out, b < 0x80 ? char32_t{b} : kCp437ToUnicode[b]);
  }
  return out;
}

std::string UpCaseAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpCaseAscii(c);
  return out;
}

std::string Utf8ToCp437(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    // DecodeUtf8() advances i by at least one byte, so the loop ends; a broken sequence gives
    // U+FFFD and thus the replacement.
    const int c = UnicodeToCp437(DecodeUtf8(utf8, i));
    out += c < 0 ? replacement : static_cast<char>(c);
  }
  return out;
}

}  // namespace plat
