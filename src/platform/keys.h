// Keys as the program reads them: one byte per read, an extended key as 0
// followed by its PC scan code. Also the decoder that turns what a terminal
// sends (escape sequences, UTF-8) into those bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Second byte of an extended key.
namespace scan {
inline constexpr uint8_t ShiftTab = 15;
inline constexpr uint8_t AltQ = 16, AltW = 17, AltE = 18, AltR = 19, AltT = 20, AltY = 21,
                         AltU = 22, AltI = 23, AltO = 24, AltP = 25;
inline constexpr uint8_t AltA = 30, AltS = 31, AltD = 32, AltF = 33, AltG = 34, AltH = 35,
                         AltJ = 36, AltK = 37, AltL = 38;
inline constexpr uint8_t AltZ = 44, AltX = 45, AltC = 46, AltV = 47, AltB = 48, AltN = 49,
                         AltM = 50;
inline constexpr uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66,
                         F9 = 67, F10 = 68;
inline constexpr uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79,
                         Down = 80, PgDn = 81, Ins = 82, Del = 83;
inline constexpr uint8_t ShiftF1 = 84;  // to ShiftF10 = 93
inline constexpr uint8_t CtrlF1 = 94;   // to CtrlF10 = 103
inline constexpr uint8_t AltF1 = 104;   // to AltF10 = 113
inline constexpr uint8_t CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPgDn = 118,
                         CtrlHome = 119;
inline constexpr uint8_t Alt1 = 120;  // to Alt0 = 129 (digits 1..9, 0)
inline constexpr uint8_t CtrlPgUp = 132;
inline constexpr uint8_t F11 = 133, F12 = 134, ShiftF11 = 135, ShiftF12 = 136, CtrlF11 = 137,
                         CtrlF12 = 138, AltF11 = 139, AltF12 = 140;
inline constexpr uint8_t CtrlUp = 141, CtrlDown = 145, CtrlIns = 146, CtrlDel = 147;
inline constexpr uint8_t AltHome = 151, AltUp = 152, AltPgUp = 153, AltLeft = 155,
                         AltRight = 157, AltEnd = 159, AltDown = 160, AltPgDn = 161,
                         AltIns = 162, AltDel = 163;
}  // namespace scan

// The scan code of Alt with a letter (a..z or A..Z), or 0 for other characters.
uint8_t AltLetterScan(char letter);

// The two bytes of an extended key, for key scripts: Ext(scan::F1).
inline std::string Ext(uint8_t scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

// Turns the bytes a terminal sends into DOS key bytes. Feed bytes as they
// arrive; an Esc that no sequence follows is released by Timeout() (the
// caller waits about 25 ms). The keys depend only on the bytes and the
// timeouts, never on how the reads split them. Unknown sequences, and
// sequences longer than 32 bytes, are dropped.
//
// Control codes (1 to 31, and 127 as Backspace) come only from control keys
// (Ctrl with a letter, Enter, Tab, Esc, Backspace). A typed or pasted
// character becomes its code page 437 byte; one without a code page 437
// form, and one whose byte is a control code (§ 21, ¶ 20, • 7, ← 27, → 26,
// ♪ 13, ⌂ 127 ...), is dropped and counted in Refused(), so that typing
// never acts as a command.
class KeyDecoder {
 public:
  // The Linux console and rxvt send Shift+F1 and Shift+F2 as F11 and F12
  // (ESC [23~ and ESC [24~; Shift+F3 on have codes of their own). On such a
  // terminal those two codes are read as Shift+F1 and Shift+F2, which the
  // editor uses; F11 and F12 are then not available.
  void SetShiftedF1F2AsF11F12(bool on) { shiftedF1F2_ = on; }
  // A terminal in a single-byte character set (ISO 8859-1 ...) sends a
  // typed character as one byte: the Unicode characters of bytes 0x80 to
  // 0xFF (0 where the set has none). Without this, input is UTF-8.
  void SetSingleByteInput(const std::array<char32_t, 128>& upperHalf);
  // Appends the key bytes completed by `input` to `out`.
  void Feed(std::string_view input, std::string& out);
  // No more input arrived in time: a pending lone Esc (or Alt prefix) becomes Esc.
  void Timeout(std::string& out);
  bool Pending() const { return !pending_.empty() || discarding_; }
  int Refused() const { return refused_; }
  // Bytes held back for an unfinished sequence (below 32).
  std::size_t Buffered() const { return pending_.size(); }

 private:
  // Returns the number of bytes of `pending_` consumed (0 = need more input).
  std::size_t DecodeOne(std::string& out, bool final);
  std::size_t DecodeEscape(std::string& out, bool final);
  std::size_t DecodeCsi(std::string& out, bool final);
  std::size_t DecodeSs3(std::string& out, bool final);
  std::size_t DecodeAlt(std::string& out);
  // A typed character: UTF-8, or one byte of the single-byte set.
  std::size_t DecodeCharacter(std::string& out, bool final);
  // Appends a typed character's code page 437 byte, or refuses it.
  void Typed(char32_t u, std::string& out);

  // True when byte `b` belongs to an escape sequence that grew too long to
  // be a key and is skipped (so that hostile input cannot make pending_ grow
  // without bound); the final byte ends the skipping.
  bool SkipDiscarded(unsigned char b);

  std::string pending_;
  bool discarding_ = false;
  bool shiftedF1F2_ = false;
  bool singleByte_ = false;
  std::array<char32_t, 128> singleByteUpper_{};
  int refused_ = 0;
};

// Decodes a whole byte string at once, as if the terminal went quiet after it.
std::string DecodeKeys(std::string_view terminalBytes);

}  // namespace plat
