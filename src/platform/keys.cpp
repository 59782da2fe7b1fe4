#include "platform/keys.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/cp437.h"

namespace plat {
namespace {

constexpr char kEsc = 27;
// No key sequence is longer; a longer one is dropped as it comes in.
constexpr std::size_t kMaxSequence = 32;

// A typed character that is a control code in code page 437 (§ 21, ¶ 20,
// • 7, ← 27, ♪ 13, ⌂ 127 ...) would reach the program as a control key.
constexpr bool IsControlCode(int c) { return c < 32 || c == 127; }

enum class Named { Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1, F2, F3, F4, F5,
                   F6, F7, F8, F9, F10, F11, F12 };

struct Variants {
  uint8_t plain, shift, ctrl, alt;
};

Variants VariantsOf(Named key) {
  switch (key) {
    case Named::Up: return {scan::Up, scan::Up, scan::CtrlUp, scan::AltUp};
    case Named::Down: return {scan::Down, scan::Down, scan::CtrlDown, scan::AltDown};
    case Named::Left: return {scan::Left, scan::Left, scan::CtrlLeft, scan::AltLeft};
    case Named::Right: return {scan::Right, scan::Right, scan::CtrlRight, scan::AltRight};
    case Named::Home: return {scan::Home, scan::Home, scan::CtrlHome, scan::AltHome};
    case Named::End: return {scan::End, scan::End, scan::CtrlEnd, scan::AltEnd};
    case Named::PgUp: return {scan::PgUp, scan::PgUp, scan::CtrlPgUp, scan::AltPgUp};
    case Named::PgDn: return {scan::PgDn, scan::PgDn, scan::CtrlPgDn, scan::AltPgDn};
    case Named::Ins: return {scan::Ins, scan::Ins, scan::CtrlIns, scan::AltIns};
    case Named::Del: return {scan::Del, scan::Del, scan::CtrlDel, scan::AltDel};
    case Named::F11: return {scan::F11, scan::ShiftF11, scan::CtrlF11, scan::AltF11};
    case Named::F12: return {scan::F12, scan::ShiftF12, scan::CtrlF12, scan::AltF12};
    default: {
      const auto i = static_cast<uint8_t>(static_cast<int>(key) - static_cast<int>(Named::F1));
      return {static_cast<uint8_t>(scan::F1 + i), static_cast<uint8_t>(scan::ShiftF1 + i),
              static_cast<uint8_t>(scan::CtrlF1 + i), static_cast<uint8_t>(scan::AltF1 + i)};
    }
  }
}

// xterm modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
void EmitNamed(Named key, int modifier, std::string& out) {
  const Variants v = VariantsOf(key);
  const int bits = modifier > 1 ? modifier - 1 : 0;
  uint8_t code = v.plain;
  if (bits & (2 | 8)) code = v.alt;
  else if (bits & 4) code = v.ctrl;
  else if (bits & 1) code = v.shift;
  out += '\0';
  out += static_cast<char>(code);
}

bool NamedFromTilde(int number, Named& key) {
  switch (number) {
    case 1: case 7: key = Named::Home; return true;
    case 2: key = Named::Ins; return true;
    case 3: key = Named::Del; return true;
    case 4: case 8: key = Named::End; return true;
    case 5: key = Named::PgUp; return true;
    case 6: key = Named::PgDn; return true;
    case 11: key = Named::F1; return true;
    case 12: key = Named::F2; return true;
    case 13: key = Named::F3; return true;
    case 14: key = Named::F4; return true;
    case 15: key = Named::F5; return true;
    case 17: key = Named::F6; return true;
    case 18: key = Named::F7; return true;
    case 19: key = Named::F8; return true;
    case 20: key = Named::F9; return true;
    case 21: key = Named::F10; return true;
    case 23: key = Named::F11; return true;
    case 24: key = Named::F12; return true;
    default: return false;
  }
}

// rxvt and the Linux console send shifted F3..F10 as numbers of their own.
bool ShiftedFunctionFromTilde(int number, Named& key) {
  switch (number) {
    case 25: key = Named::F3; return true;
    case 26: key = Named::F4; return true;
    case 28: key = Named::F5; return true;
    case 29: key = Named::F6; return true;
    case 31: key = Named::F7; return true;
    case 32: key = Named::F8; return true;
    case 33: key = Named::F9; return true;
    case 34: key = Named::F10; return true;
    default: return false;
  }
}

bool NamedFromLetter(char final, Named& key) {
  switch (final) {
    case 'A': key = Named::Up; return true;
    case 'B': key = Named::Down; return true;
    case 'C': key = Named::Right; return true;
    case 'D': key = Named::Left; return true;
    case 'H': key = Named::Home; return true;
    case 'F': key = Named::End; return true;
    case 'P': key = Named::F1; return true;
    case 'Q': key = Named::F2; return true;
    case 'R': key = Named::F3; return true;
    case 'S': key = Named::F4; return true;
    default: return false;
  }
}

std::vector<int> Params(std::string_view text) {
  std::vector<int> values;
  int current = -1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      current = (current < 0 ? 0 : current) * 10 + (c - '0');
      if (current > 10000) current = 10000;
    } else if (c == ';' || c == ':') {
      values.push_back(current < 0 ? 1 : current);
      current = -1;
    }
  }
  values.push_back(current < 0 ? 1 : current);
  return values;
}

// Keypad keys in application mode (ESC O p ... ESC O y and the operators).
bool KeypadChar(char final, char& c) {
  if (final >= 'p' && final <= 'y') {
    c = static_cast<char>('0' + (final - 'p'));
    return true;
  }
  switch (final) {
    case 'M': c = 13; return true;
    case 'j': c = '*'; return true;
    case 'k': c = '+'; return true;
    case 'l': c = ','; return true;
    case 'm': c = '-'; return true;
    case 'n': c = '.'; return true;
    case 'o': c = '/'; return true;
    case 'X': c = '='; return true;
    default: return false;
  }
}

}  // namespace

uint8_t AltLetterScan(char letter) {
  static constexpr uint8_t kScans[26] = {
      scan::AltA, scan::AltB, scan::AltC, scan::AltD, scan::AltE, scan::AltF, scan::AltG,
      scan::AltH, scan::AltI, scan::AltJ, scan::AltK, scan::AltL, scan::AltM, scan::AltN,
      scan::AltO, scan::AltP, scan::AltQ, scan::AltR, scan::AltS, scan::AltT, scan::AltU,
      scan::AltV, scan::AltW, scan::AltX, scan::AltY, scan::AltZ};
  const int c = std::tolower(static_cast<unsigned char>(letter));
  return (c >= 'a' && c <= 'z') ? kScans[c - 'a'] : 0;
}

bool KeyDecoder::SkipDiscarded(unsigned char b) {
  if (b >= 0x20 && b <= 0x3F) return true;  // parameter and intermediate bytes
  discarding_ = false;
  // The final byte ends it; Esc, a control code or UTF-8 begins the next key.
  return b >= 0x40 && b <= 0x7E;
}

// One byte at a time, so that where the reads split the input never changes
// the keys: a sequence is dropped exactly when its first kMaxSequence bytes
// do not complete it, whichever read brought them.
void KeyDecoder::Feed(std::string_view input, std::string& out) {
  for (const char byte : input) {
    if (discarding_ && SkipDiscarded(static_cast<unsigned char>(byte))) continue;
    pending_ += byte;
    while (!pending_.empty()) {
      const std::size_t used = DecodeOne(out, false);
      if (used == 0) break;
      pending_.erase(0, used);
    }
    if (pending_.size() >= kMaxSequence) {
      pending_.clear();
      discarding_ = true;
    }
  }
}

void KeyDecoder::Timeout(std::string& out) {
  discarding_ = false;
  while (!pending_.empty()) {
    const std::size_t used = DecodeOne(out, true);
    pending_.erase(0, used == 0 ? 1 : used);
  }
}

std::size_t KeyDecoder::DecodeOne(std::string& out, bool final) {
  const auto b = static_cast<unsigned char>(pending_[0]);
  if (b == 27) return DecodeEscape(out, final);
  if (b >= 0x80) return DecodeCharacter(out, final);
  if (b == 0) return 1;  // Ctrl+Space would look like an extended key
  out += (b == 127) ? '\b' : static_cast<char>(b);
  return 1;
}

std::size_t KeyDecoder::DecodeCharacter(std::string& out, bool final) {
  const auto b0 = static_cast<unsigned char>(pending_[0]);
  if (singleByte_) {
    Typed(singleByteUpper_[b0 - 0x80], out);
    return 1;
  }
  const std::size_t need = (b0 >= 0xF0) ? 4 : (b0 >= 0xE0) ? 3 : (b0 >= 0xC0) ? 2 : 1;
  if (need == 1) {  // a stray continuation byte
    ++refused_;
    return 1;
  }
  if (pending_.size() < need && !final) return 0;
  std::size_t i = 0;
  const char32_t u = DecodeUtf8(pending_, i);
  // A character below 0x80 in more than one byte (overlong) is malformed.
  Typed(u < 0x80 ? char32_t{0xFFFD} : u, out);
  return i;
}

void KeyDecoder::Typed(char32_t u, std::string& out) {
  const int c = u == 0xFFFD ? -1 : UnicodeToCp437(u);
  if (c < 0 || IsControlCode(c)) ++refused_;
  else out += static_cast<char>(c);
}

void KeyDecoder::SetSingleByteInput(const std::array<char32_t, 128>& upperHalf) {
  singleByte_ = true;
  singleByteUpper_ = upperHalf;
}

std::size_t KeyDecoder::DecodeEscape(std::string& out, bool final) {
  const std::string& p = pending_;
  if (p.size() < 2) {
    if (!final) return 0;
    out += kEsc;
    return 1;
  }
  if (p[1] == '[') return DecodeCsi(out, final);
  if (p[1] == 'O') return DecodeSs3(out, final);
  return DecodeAlt(out);
}

// ESC [ ...: cursor and editing keys, function keys, with their modifiers.
std::size_t KeyDecoder::DecodeCsi(std::string& out, bool final) {
  const std::string& p = pending_;
  // Linux console F1..F5: ESC [ [ A .. E
  if (p.size() >= 3 && p[2] == '[') {
    if (p.size() < 4) return final ? p.size() : 0;
    const char f = p[3];
    if (f >= 'A' && f <= 'E')
      EmitNamed(static_cast<Named>(static_cast<int>(Named::F1) + (f - 'A')), 1, out);
    return 4;
  }
  std::size_t i = 2;
  while (i < p.size() && static_cast<unsigned char>(p[i]) >= 0x30 &&
         static_cast<unsigned char>(p[i]) <= 0x3F)
    ++i;
  const std::size_t paramEnd = i;
  while (i < p.size() && static_cast<unsigned char>(p[i]) >= 0x20 &&
         static_cast<unsigned char>(p[i]) <= 0x2F && p[i] != '$')
    ++i;
  if (i >= p.size()) return final ? p.size() : 0;  // incomplete: dropped at the timeout
  const char f = p[i];
  // Esc, a control code or UTF-8 breaks the sequence off: it is dropped
  // and the interrupting byte begins the next key.
  if (static_cast<unsigned char>(f) < 0x20 || static_cast<unsigned char>(f) >= 0x7F) return i;
  if (static_cast<unsigned char>(f) < 0x40 && f != '$') return i + 1;  // not a sequence
  const std::vector<int> params = Params(std::string_view(p).substr(2, paramEnd - 2));
  const int first = params[0];
  const int modifier = params.size() > 1 ? params[1] : 1;
  Named key;
  if (f == '~' || f == '$' || f == '^' || f == '@') {
    // rxvt marks Shift with "$", Ctrl with "^" and both with "@".
    const int rxvt = f == '$' ? 2 : f == '^' ? 5 : f == '@' ? 6 : modifier;
    if (shiftedF1F2_ && f == '~' && params.size() == 1 && (first == 23 || first == 24))
      EmitNamed(first == 23 ? Named::F1 : Named::F2, 2, out);
    else if (NamedFromTilde(first, key)) EmitNamed(key, rxvt, out);
    else if (ShiftedFunctionFromTilde(first, key)) EmitNamed(key, f == '^' ? 6 : 2, out);
  } else if (f == 'Z') {
    out += '\0';
    out += static_cast<char>(scan::ShiftTab);
  } else if (f >= 'a' && f <= 'd') {  // rxvt Shift+arrows
    NamedFromLetter(static_cast<char>(f - 'a' + 'A'), key);
    EmitNamed(key, 2, out);
  } else if (NamedFromLetter(f, key)) {
    EmitNamed(key, first > 1 && params.size() == 1 ? first : modifier, out);
  }
  return i + 1;
}

// ESC O ...: keys in application mode, and Alt+O.
std::size_t KeyDecoder::DecodeSs3(std::string& out, bool final) {
  const std::string& p = pending_;
  std::size_t i = 2;
  while (i < p.size() && ((p[i] >= '0' && p[i] <= '9') || p[i] == ';')) ++i;
  if (i >= p.size()) {
    if (!final) return 0;
    if (p.size() == 2) {  // Alt+O
      out += '\0';
      out += static_cast<char>(scan::AltO);
    }
    return p.size();
  }
  const char f = p[i];
  if (static_cast<unsigned char>(f) < 0x20 || static_cast<unsigned char>(f) >= 0x7F) {
    if (i == 2) {  // Alt+O, then another key
      out += '\0';
      out += static_cast<char>(scan::AltO);
    }
    return i;
  }
  const std::vector<int> params = Params(std::string_view(p).substr(2, i - 2));
  const int modifier = i > 2 ? params.back() : 1;
  Named key;
  char c;
  if (f >= 'a' && f <= 'd') {  // rxvt Ctrl+arrows
    NamedFromLetter(static_cast<char>(f - 'a' + 'A'), key);
    EmitNamed(key, 5, out);
  } else if (NamedFromLetter(f, key)) {
    EmitNamed(key, modifier, out);
  } else if (KeypadChar(f, c)) {
    out += c;
  }
  return i + 1;
}

// ESC and another character: Alt with a letter or digit, or Esc itself.
std::size_t KeyDecoder::DecodeAlt(std::string& out) {
  const char second = pending_[1];
  const auto c = static_cast<unsigned char>(second);
  if (c == 27 || c < 0x20 || c >= 0x7F) {  // Esc, then something else
    out += kEsc;
    return 1;
  }
  // Alt with a character: letters and digits have scan codes of their own.
  if (const uint8_t s = AltLetterScan(static_cast<char>(c)); s != 0) {
    out += '\0';
    out += static_cast<char>(s);
  } else if (c >= '1' && c <= '9') {
    out += '\0';
    out += static_cast<char>(scan::Alt1 + (c - '1'));
  } else if (c == '0') {
    out += '\0';
    out += static_cast<char>(scan::Alt1 + 9);
  }
  return 2;
}

std::string DecodeKeys(std::string_view terminalBytes) {
  KeyDecoder decoder;
  std::string out;
  decoder.Feed(terminalBytes, out);
  decoder.Timeout(out);
  return out;
}

}  // namespace plat
