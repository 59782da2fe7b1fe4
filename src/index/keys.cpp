// Index keys: the stored form of a record's key, its fixed length, and the
// text operations the application builds keys and search texts with.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/country.h"
#include "textui/textui.h"
#include "index/engine.h"
#include "platform/cp437.h"

namespace idx {
namespace {

// Code page 437 bytes of the small umlauts and the sharp s, which LowerText and FoldUmlauts work
// with.
constexpr char kUmlautA = static_cast<char>(132), kUmlautO = static_cast<char>(148),
               kUmlautU = static_cast<char>(129), kSharpS = static_cast<char>(225);

// Expects capitals. Letters without a code give the zero byte, not the character '0'.
char SoundexDigit(char c) {
  switch (c) {
    case 'B': case 'F': case 'P': case 'V': return '1';
    case 'C': case 'G': case 'J': case 'K': case 'Q': case 'S': case 'X': case 'Z': return '2';
    case 'D': case 'T': return '3';
    case 'L': return '4';
    case 'M': case 'N': return '5';
    case 'R': return '6';
    default: return 0;
  }
}

std::string StoredForm(std::string text, const IndexDescriptor& d) {
  // Soundex takes precedence: with both options set, the code is stored without being
  // complemented.
  if (d.Soundex) return SoundexCode(text);
  if (d.Descending) return ComplementKey(text);
  return text;
}

}  // namespace

// Unlike the usual Soundex, the first letter is coded as well. "Tanner" gives T=3, N=5, the second
// N is taken back, R=6, and the result is "3560".
std::string SoundexCode(std::string_view text) {
  std::string code = "0000";
  const std::string upper = UpperText(core::TrimRight(text));
  std::size_t p = 0;  // digits written
  for (const char c : upper) {
    if (p == 4) break;
    const char digit = SoundexDigit(c);
    if (digit == 0) continue;
    code[p] = digit;
    // A repeated code counts once, even with skipped letters between.
    if (p > 0 && code[p - 1] == digit) {
      code[p] = '0';
    } else {
      ++p;
    }
  }
  return code;
}

// Turns ascending byte order into descending: 'A' (65) becomes 190 and 'B' (66) becomes 189, so B
// sorts first.
std::string ComplementKey(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(255 - static_cast<uint8_t>(c));
  return out;
}

// Changes only a to z; umlauts stay as they are, whereas LowerText converts them too.
std::string UpperText(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string LowerText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    else if (c == static_cast<char>(142)) c = kUmlautA;
    else if (c == static_cast<char>(153)) c = kUmlautO;
    else if (c == static_cast<char>(154)) c = kUmlautU;
  }
  return out;
}

std::string FoldUmlauts(std::string_view text) {
  // For other country codes the text comes back unchanged, even in its case.
  if (core::CountryCode != 5) return std::string(text);
  const std::size_t n = text.size();
  std::string out = LowerText(text);
  // Each replacement pushes one byte out at the end; its second letter is
  // looked at next and never replaced.
  for (std::size_t i = 0; i < n && i < out.size(); ++i) {
    switch (out[i]) {
      case kUmlautA: out.replace(i, 1, "ae"); break;
      case kUmlautO: out.replace(i, 1, "oe"); break;
      case kUmlautU: out.replace(i, 1, "ue"); break;
      case kSharpS: out.replace(i, 1, "ss"); break;
      default: break;
    }
  }
  // The length stays that of the input, as fixed-length keys need: "Müller" becomes "mueller" and
  // is cut to "muelle".
  out.resize(n);
  return out;
}

std::string ComputeKey(int order) {
  const IndexDescriptor* d = SlotDescriptor(order);
  // No index or no key routine gives an empty key.
  if (d == nullptr || d->KeyFunction == nullptr) return {};
  return StoredForm(d->KeyFunction(), *d);
}

void CheckKeyLength(std::string_view key, const IndexDescriptor& d, std::string_view label) {
  if (key.size() == d.KeyLength) return;
  Fail(216, "Benützer-definierte Schlüsselfunktion gibt unkorrekte Schlüssellänge."_cp + "\r\n" +
                "Erwartete Schlüssellänge= "_cp + textui::IntStr(d.KeyLength, 3) + "\r\n" + "Schlüssel= ["_cp +
                std::string(key) + "] " + d.FileName + std::string(label));
}

// Converts the text just as the stored keys were. A short text is not padded, so SeekKey can match
// it as the beginning of a key.
std::string SearchForm(std::string_view text, const IndexDescriptor& d) {
  std::string s = StoredForm(std::string(text), d);
  if (s.size() > d.KeyLength) s.resize(d.KeyLength);
  return s;
}

int CompareKeys(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  if (n > 0) {
    // memcmp compares unsigned bytes, so umlauts and complemented letters sort above plain ASCII.
    if (const int c = std::memcmp(a.data(), b.data(), n)) return c;
  }
  // With an equal beginning the shorter key comes first: "AB" before "ABC".
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace idx
