// mktext: turns a readable UTF-8 text into the code page 437 text file the
// program reads (the label mask QXMODELL.MSK), and back.
//
//   mktext build SOURCE OUTPUT    SOURCE (UTF-8, LF or CR LF) as code page
//                                 437 lines, each ended by CR LF
//   mktext source FILE [OUTPUT]   FILE (code page 437) as UTF-8 lines (to
//                                 standard output without OUTPUT)
//
// Every line of the source is a line of the file: there are no comments.
// A character that code page 437 lacks names its line and stops the build;
// so does a line longer than 255 characters, which the program would cut.
// Control characters (a printer's escape codes) are written \xHH, and a
// backslash itself \\; `mktext source` writes them so, so that its output
// builds the same bytes again.
#include <cctype>
#include <cstdio>
#include <string>

#include "platform/cp437.h"
#include "sourcefile.h"

namespace {

using tools::Error;

constexpr std::size_t kMaxLine = 255;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

std::string LineToCp437(const std::string& line, const std::string& where) {
  std::string out;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == '\\') {
      if (i + 1 < line.size() && line[i + 1] == '\\') {
        out += '\\';
        i += 2;
        continue;
      }
      if (i + 3 < line.size() && line[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(line[i + 2])) &&
          std::isxdigit(static_cast<unsigned char>(line[i + 3]))) {
        out += static_cast<char>(HexDigit(line[i + 2]) * 16 + HexDigit(line[i + 3]));
        i += 4;
        continue;
      }
      throw Error(where + ": a backslash is written \\\\, a byte \\xHH");
    }
    const char32_t u = plat::DecodeUtf8(line, i);
    const int b = u < 32 ? -1 : plat::UnicodeToCp437(u);
    if (b < 0) throw Error(where + ": a character that code page 437 lacks (write control codes as \\xHH)");
    out += static_cast<char>(b);
  }
  if (out.size() > kMaxLine) throw Error(where + ": longer than 255 characters");
  return out;
}

std::string Build(const std::string& path) {
  std::string bytes;
  const auto lines = tools::ReadLines(path);
  for (std::size_t n = 0; n < lines.size(); ++n)
    bytes += LineToCp437(lines[n], path + ":" + std::to_string(n + 1)) + "\r\n";
  return bytes;
}

std::string Source(const std::string& cp437) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const char ch = cp437[i];
    const auto b = static_cast<uint8_t>(ch);
    if (ch == '\r' && i + 1 < cp437.size() && cp437[i + 1] == '\n') continue;  // the line end's CR
    if (ch == '\n') {
      out += '\n';
    } else if (ch == '\\') {
      out += "\\\\";
    } else if (b < 32 || b == 127) {
      out += std::string("\\x") + kHex[b >> 4] + kHex[b & 15];
    } else {
      plat::AppendUtf8(out, plat::kCp437ToUnicode[b]);
    }
  }
  return out;
}

std::string SourceOfFile(const std::string& path) { return Source(tools::ReadWholeFile(path)); }

}  // namespace

int main(int argc, char** argv) {
  return tools::RunBuildOrSource(argc, argv, "mktext",
                                 "usage: mktext build SOURCE OUTPUT | mktext source FILE [OUTPUT]\n", Build,
                                 SourceOfFile);
}
