// The character set the terminal is written and read in, chosen from the
// locale, and how a code page 437 glyph is drawn in one cell on a terminal
// that cannot show it as Unicode (line drawing, or a plain look-alike), so
// that no glyph ever takes more or less than its one column.
#pragma once

#include <array>
#include <cstdint>

namespace plat {

enum class TerminalCharset { Utf8, Locale };

// Sets the character type of the locale (LC_CTYPE only: numbers are written
// and read the C way everywhere) from the environment. The C or POSIX
// locale means that none was chosen: then a UTF-8 locale is taken where the
// system has one. Returns Utf8 when the terminal is written in UTF-8, Locale
// when in the locale's own character set (ISO 8859-1 ..., or plain ASCII).
TerminalCharset SetUpTerminalLocale();

// For Locale: the Unicode character that each byte 0x80 to 0xFF stands for
// in the locale's character set, 0 where it stands for none on its own.
std::array<char32_t, 128> LocaleUpperHalf();

// The VT100 line-drawing letter (as terminfo's acsc names them: 'q' for a
// horizontal line, 'l' for the top-left corner ...) of a frame, block or
// arrow glyph; double and mixed frames get the single-line form. 0 when the
// glyph has none.
char LineDrawingLetter(uint8_t cp437);

// A printable ASCII character of the same look or sense, for every byte:
// ä a, ß s, • *, → >, frames - | +, blocks #.
char AsciiLookAlike(uint8_t cp437);

}  // namespace plat
