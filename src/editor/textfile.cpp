#include "editor/textfile.h"

#include "editor/editor.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/system.h"

namespace editor {

namespace {

constexpr std::size_t kLineCapacity = 255;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Memory a file read must leave free beside the file's bytes.
constexpr uint32_t kReadReserve = 10000;

// One strict UTF-8 sequence at text[i] (no overlong forms, no surrogates,
// nothing above U+10FFFF); advances i. False for broken input.
bool NextUtf8(std::string_view text, std::size_t& i, char32_t& u) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    u = b0;
    ++i;
    return true;
  }
  int extra;
  char32_t least;
  if (b0 >= 0xC2 && b0 <= 0xDF) extra = 1, u = b0 & 0x1F, least = 0x80;
  else if (b0 >= 0xE0 && b0 <= 0xEF) extra = 2, u = b0 & 0x0F, least = 0x800;
  else if (b0 >= 0xF0 && b0 <= 0xF4) extra = 3, u = b0 & 0x07, least = 0x10000;
  else return false;
  if (i + static_cast<std::size_t>(extra) >= text.size()) return false;
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) return false;
    u = (u << 6) | (b & 0x3F);
  }
  if (u < least || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return false;
  i += static_cast<std::size_t>(extra) + 1;
  return true;
}

bool IsUtf8WithNonAscii(std::string_view text) {
  bool nonAscii = false;
  std::size_t i = 0;
  char32_t u;
  while (i < text.size()) {
    if (!NextUtf8(text, i, u)) return false;
    if (u >= 0x80) nonAscii = true;
  }
  return nonAscii;
}

// The code page 437 byte that stands for exactly this character above 127,
// or -1: look-alikes and the glyphs of control codes have no place.
int Cp437Place(char32_t u) {
  const int c = plat::UnicodeToCp437(u);
  return c >= 0x80 && plat::kCp437ToUnicode[static_cast<std::size_t>(c)] == u ? c : -1;
}

// Converts valid UTF-8; false at the first character without a place.
bool Utf8ToCp437Exactly(std::string_view text, std::string& cp437, std::string& foreign) {
  cp437.clear();
  cp437.reserve(text.size());
  std::size_t i = 0;
  char32_t u;
  while (i < text.size()) {
    const std::size_t start = i;
    NextUtf8(text, i, u);
    if (u < 0x80) {
      cp437 += static_cast<char>(u);
      continue;
    }
    const int c = Cp437Place(u);
    if (c < 0) {
      foreign.assign(text.substr(start, i - start));
      return false;
    }
    cp437 += static_cast<char>(c);
  }
  return true;
}

void SplitLines(std::string_view bytes, TextFileContent& content) {
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    const bool ended = end != std::string_view::npos;
    if (!ended) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (ended && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    // In a file of LF line ends a CR before the LF cannot be written back
    // (it would read as a CR LF line end): every one goes, so that a text
    // read, saved and read again stays the same.
    if (ended && !content.format.crlf)
      while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kLineCapacity) {
      line = line.substr(0, kLineCapacity);
      content.cutLines = true;
    }
    content.lines.emplace_back(line);
    content.format.finalLineEnd = ended;
    start = end + 1;
  }
}

}  // namespace

TextFormat NewFileFormat() {
  TextFormat f;
  if (Utf8TextFiles) {
    f.encoding = TextEncoding::Utf8;
    f.crlf = false;
  }
  return f;
}

void DecodeText(std::string_view bytes, const TextFormat& fallback, TextFileContent& content) {
  content = TextFileContent{};
  content.format = fallback;
  content.format.finalLineEnd = true;
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    content.format.byteOrderMark = true;
    bytes.remove_prefix(kByteOrderMark.size());
  }
  if (const std::size_t lf = bytes.find('\n'); lf != std::string_view::npos)
    content.format.crlf = lf > 0 && bytes[lf - 1] == '\r';
  std::string converted;
  if (IsUtf8WithNonAscii(bytes)) {
    content.format.encoding = TextEncoding::Utf8;
    if (!Utf8ToCp437Exactly(bytes, converted, content.foreignChar)) {
      content.foreign = true;
      return;
    }
    bytes = converted;
  } else if (content.format.byteOrderMark) {
    content.format.encoding = TextEncoding::Utf8;  // a mark on plain ASCII
  } else {
    for (unsigned char c : bytes)
      if (c >= 0x80) {
        content.format.encoding = TextEncoding::Cp437;
        break;
      }
  }
  SplitLines(bytes, content);
}

std::string EncodeText(const std::vector<std::string>& lines, const TextFormat& format) {
  std::string out;
  if (format.encoding == TextEncoding::Utf8 && format.byteOrderMark) out += kByteOrderMark;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += format.encoding == TextEncoding::Utf8 ? plat::Cp437ToUtf8(lines[i]) : lines[i];
    if (i + 1 < lines.size() || format.finalLineEnd) out += format.crlf ? "\r\n" : "\n";
  }
  return out;
}

uint16_t ReadTextFile(std::string_view name, TextFileContent& content) {
  content = TextFileContent{};
  plat::FileHandle h = plat::kNoHandle;
  if (const uint16_t rc = plat::Open(name, plat::kOpenRead, h)) return rc;
  uint32_t size = 0;
  uint16_t rc = plat::FileSize(h, size);
  std::string bytes;
  if (rc == 0 && plat::MaxAvail() <= size + kReadReserve) rc = plat::doserr::NotEnoughMemory;
  if (rc == 0) {
    bytes.resize(size);
    uint32_t got = 0;
    rc = plat::Read(h, bytes.data(), size, got);
    bytes.resize(got);
  }
  const uint16_t closed = plat::Close(h);
  if (rc == 0) rc = closed;
  if (rc == 0) DecodeText(bytes, NewFileFormat(), content);
  return rc;
}

}  // namespace editor
