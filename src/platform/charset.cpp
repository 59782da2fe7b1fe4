/*
 * Works out which character set the terminal's locale offers and supplies substitutes for code
 * page 437 glyphs that it cannot show. SetUpTerminalLocale sets the process-wide LC_CTYPE, which
 * LocaleUpperHalf then reads, so it has to run first. The two glyph functions depend only on
 * constant tables: one gives a letter of the terminal's line-drawing set, or 0 for none, the other
 * a plain ASCII character for every byte.
 */
#include "platform/charset.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <cwchar>
#include <string_view>

namespace plat {
namespace {

bool CodesetIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

bool NoLocaleChosen() {
  const char* name = std::setlocale(LC_CTYPE, nullptr);
  return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

// The arms of the frame glyphs 0xB3 to 0xDA: up 1, down 2, left 4, right 8.
constexpr uint8_t kUp = 1, kDown = 2, kLeft = 4, kRight = 8;
// Indexed by glyph minus 0xB3. Double lines carry the same arms as single ones: 0xBA has 3 (up and
// down), just like 0xB3.
constexpr uint8_t kFrameArms[] = {
    3,  7,  7,  7,  6,  6,  7,  3,  6,  5,  5,  5,  6,  9,  13, 14, 11, 12, 15, 11,  // B3..C6
    11, 9,  10, 13, 14, 11, 12, 15, 13, 13, 14, 14, 9,  9,  10, 10, 15, 15, 5,  10,  // C7..DA
};
static_assert(sizeof kFrameArms == 0xDA - 0xB3 + 1);

int FrameArms(uint8_t c) { return c >= 0xB3 && c <= 0xDA ? kFrameArms[c - 0xB3] : 0; }
bool IsShade(uint8_t c) { return c >= 0xB0 && c <= 0xB2; }
bool IsBlock(uint8_t c) { return (c >= 0xDB && c <= 0xDF) || c == 0xFE; }

char FrameLetter(int arms) {
  switch (arms) {
    case kUp | kDown: return 'x';
    case kLeft | kRight: return 'q';
    case kUp | kDown | kLeft: return 'u';
    case kUp | kDown | kRight: return 't';
    case kUp | kLeft | kRight: return 'v';
    case kDown | kLeft | kRight: return 'w';
    case kUp | kDown | kLeft | kRight: return 'n';
    case kDown | kLeft: return 'k';
    case kUp | kLeft: return 'j';
    case kUp | kRight: return 'm';
    case kDown | kRight: return 'l';
    default: return 0;
  }
}

// Look-alikes of the glyphs 0x00 to 0x1F, 0x7F to 0xAF and 0xE0 to 0xFF.
constexpr std::string_view kLowGlyphs = " oo*****#o#oodd*><|!PS-|^v><L-^v";
// The literal is split between the two question marks because joined they would form a trigraph
// with the `!` where trigraphs are honoured, and the length check below would fail.
constexpr std::string_view kLetters = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--?" "?!<>";
constexpr std::string_view kSigns = "asGpSsutFOOd8fen=+><||/~o..vn2# ";
static_assert(kLowGlyphs.size() == 32 && kLetters.size() == 48 && kSigns.size() == 32);

}  // namespace

TerminalCharset SetUpTerminalLocale() {
  std::setlocale(LC_CTYPE, "");
  if (CodesetIsUtf8()) return TerminalCharset::Utf8;
  if (NoLocaleChosen()) {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "de_DE.UTF-8"})
      if (std::setlocale(LC_CTYPE, name) != nullptr && CodesetIsUtf8()) return TerminalCharset::Utf8;
    // A candidate may have been set and still not be UTF-8, so the plain locale is put back.
    std::setlocale(LC_CTYPE, "C");
  }
  return TerminalCharset::Locale;
}

std::array<char32_t, 128> LocaleUpperHalf() {
  std::array<char32_t, 128> upper{};
  for (int b = 0x80; b <= 0xFF; ++b) {
    // In a UTF-8 locale no byte from 0x80 up is a character by itself, so every entry becomes 0.
    const wint_t w = std::btowc(b);
    upper[static_cast<std::size_t>(b - 0x80)] = w == WEOF ? 0 : static_cast<char32_t>(w);
  }
  return upper;
}

char LineDrawingLetter(uint8_t c) {
  // For example, 0xC9 has arms 10 (down and right) and so gives 'l'.
  if (const int arms = FrameArms(c); arms != 0) return FrameLetter(arms);
  if (IsShade(c)) return 'a';
  if (IsBlock(c)) return '0';
  switch (c) {
    case 0x04: return '`';  // diamond
    case 0x18: return '-';  // arrows up, down, right, left
    case 0x19: return '.';
    case 0x1A: return '+';
    case 0x1B: return ',';
    case 0x9C: return '}';  // pound sign
    case 0xE3: return '{';  // pi
    case 0xF1: return 'g';  // plus-minus
    case 0xF2: return 'z';  // greater or equal
    case 0xF3: return 'y';  // less or equal
    case 0xF8: return 'f';  // degree
    case 0xF9:
    case 0xFA: return '~';  // bullet
    default: return 0;
  }
}

char AsciiLookAlike(uint8_t c) {
  if (c < 0x20) return kLowGlyphs[c];
  if (c < 0x7F) return static_cast<char>(c);
  if (c == 0x7F) return '^';
  if (c < 0xB0) return kLetters[c - 0x80];
  if (c >= 0xE0) return kSigns[c - 0xE0];
  // Only 0xB0 to 0xDF get here; 0xFE, also a block, has already taken its '#' from kSigns.
  switch (FrameArms(c)) {
    case 0: return '#';  // shades and blocks
    case kUp | kDown: return '|';
    case kLeft | kRight: return '-';
    default: return '+';
  }
}

}  // namespace plat
