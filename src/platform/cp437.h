// Code page 437, the character set of every text inside the program.
// Holds the table to and from Unicode (used only at the terminal and file
// name boundaries) and the compile-time conversion of UTF-8 literals, so that
// German texts are written readably in the source: "Größe"_cp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Unicode code points of the 256 code page 437 characters. 0 to 31 and 127
// are the display glyphs (☺, ♥, ►, ⌂ ...), as the text screen shows them.
inline constexpr std::array<char32_t, 256> kCp437ToUnicode = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The code page 437 byte of a Unicode character, or -1 when it has none.
// Control characters below 32 map to themselves (they are text, not glyphs,
// when they arrive from a keyboard or a file name).
constexpr int UnicodeToCp437(char32_t u) {
  if (u < 0x80) return static_cast<int>(u);
  for (int i = 128; i < 256; ++i)
    if (kCp437ToUnicode[i] == u) return i;
  // Glyph forms of the low codes (☺ ... ▼, ⌂) and a few look-alikes.
  for (int i = 1; i < 32; ++i)
    if (kCp437ToUnicode[i] == u) return i;
  if (u == 0x2302) return 127;
  if (u == 0x03B2) return 225;  // Greek beta, drawn like ß
  return -1;
}

// Decodes one UTF-8 sequence at s[i]; advances i. Returns U+FFFD for broken input.
constexpr char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra = (b0 >= 0xF0) ? 3 : (b0 >= 0xE0) ? 2 : (b0 >= 0xC0) ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  char32_t u = b0 & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size()) return 0xFFFD;
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    u = (u << 6) | (b & 0x3F);
    ++i;
  }
  return u;
}

// The capital of a code page 437 letter: a..z and the accented small letters
// that have a capital in the code page (ä ö ü ñ é å ç æ); ß and everything
// else stay. The one upper-casing of the system (UpChar, file names).
constexpr char UpCase(char ch) {
  const auto c = static_cast<uint8_t>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  switch (c) {
    case 0x84: return static_cast<char>(0x8E);  // ä
    case 0x94: return static_cast<char>(0x99);  // ö
    case 0x81: return static_cast<char>(0x9A);  // ü
    case 0xA4: return static_cast<char>(0xA5);  // ñ
    case 0x82: return static_cast<char>(0x90);  // é
    case 0x86: return static_cast<char>(0x8F);  // å
    case 0x87: return static_cast<char>(0x80);  // ç
    case 0x91: return static_cast<char>(0x92);  // æ
    default: return ch;
  }
}
// Only a..z raised: the names of tables, aliases and fields.
constexpr char UpCaseAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string UpCaseAscii(std::string_view text);

std::string Cp437ToUtf8(std::string_view cp437);
// Characters without a code page 437 form become `replacement`.
std::string Utf8ToCp437(std::string_view utf8, char replacement = '?');
// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t u);

namespace detail {

template <std::size_t N>
struct Utf8Literal {
  char chars[N]{};
  consteval Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) chars[i] = s[i];
  }
};

template <std::size_t N>
struct Cp437Bytes {
  char chars[N]{};
  std::size_t size = 0;
};

void NotInCodePage437();  // never defined: calling it stops a consteval conversion

template <Utf8Literal S>
consteval auto ConvertLiteral() {
  Cp437Bytes<sizeof(S.chars)> out;
  std::string_view in(S.chars, sizeof(S.chars) - 1);
  std::size_t i = 0;
  while (i < in.size()) {
    const int c = UnicodeToCp437(DecodeUtf8(in, i));
    if (c < 0) NotInCodePage437();
    out.chars[out.size++] = static_cast<char>(c);
  }
  return out;
}

template <Utf8Literal S>
inline constexpr auto kConverted = ConvertLiteral<S>();

}  // namespace detail

// A code page 437 text fixed at compile time. It converts to std::string and
// std::string_view and joins with std::string by +.
struct Cp437Text {
  std::string_view text;
  constexpr operator std::string_view() const { return text; }
  operator std::string() const { return std::string(text); }
  std::string str() const { return std::string(text); }
  constexpr std::size_t size() const { return text.size(); }
};

inline std::string operator+(const std::string& a, Cp437Text b) { return a + std::string(b.text); }
inline std::string operator+(std::string&& a, Cp437Text b) { return std::move(a.append(b.text)); }
inline std::string operator+(Cp437Text a, const std::string& b) { return std::string(a.text) + b; }
inline std::string operator+(Cp437Text a, Cp437Text b) { return std::string(a.text) + std::string(b.text); }
inline bool operator==(const std::string& a, Cp437Text b) { return std::string_view(a) == b.text; }

}  // namespace plat

// "Datei nicht geöffnet"_cp: the literal in code page 437; a character that
// the code page lacks stops the compilation.
template <plat::detail::Utf8Literal S>
consteval plat::Cp437Text operator""_cp() {
  return plat::Cp437Text{std::string_view(plat::detail::kConverted<S>.chars,
                                          plat::detail::kConverted<S>.size)};
}
