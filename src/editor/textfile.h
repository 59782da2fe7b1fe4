// Text files as the editor reads and writes them. Inside the program every
// line is code page 437; on disk a file is either code page 437 bytes (the
// DOS form, lines ending in CR LF) or UTF-8 (the Linux form). A file is read
// as UTF-8 when its bytes are valid UTF-8 and hold a character above 127; it
// is then converted, but only when every character has a place of its own in
// code page 437 (above 127, so that nothing turns into a control code), and
// refused otherwise, so that no file is ever changed behind the user's back.
// Any other file is taken byte for byte. Line ends (LF or CR LF, by the
// first one found), a missing line end at the end and a byte order mark
// are kept, so a file is written back in the form it was read in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace editor {

enum class TextEncoding : uint8_t { Cp437, Utf8 };

struct TextFormat {
  TextEncoding encoding = TextEncoding::Cp437;
  bool crlf = true;           // lines end in CR LF, else in LF
  bool finalLineEnd = true;   // the last line has its line end
  bool byteOrderMark = false; // a UTF-8 file that starts with EF BB BF
};

// The form of a file that has none yet (a new file, a block written from a
// memo): code page 437 with CR LF, or UTF-8 with LF while Utf8TextFiles is on.
TextFormat NewFileFormat();

struct TextFileContent {
  std::vector<std::string> lines;  // code page 437, each cut to 255 characters
  TextFormat format;
  bool cutLines = false;  // a line had more than 255 characters
  // UTF-8 with a character that code page 437 lacks: no lines are given.
  bool foreign = false;
  std::string foreignChar;  // the first such character, in UTF-8
};

// Splits and converts the bytes of a text file; `fallback` gives the
// encoding of a file of plain ASCII and the line end of one without any.
void DecodeText(std::string_view bytes, const TextFormat& fallback, TextFileContent& content);
// The bytes of the lines (code page 437) in `format`.
std::string EncodeText(const std::vector<std::string>& lines, const TextFormat& format);

// Reads and decodes a whole file (NewFileFormat() as the fallback). Returns
// the DOS error, 0 on success; 8 when the memory budget cannot hold the file.
uint16_t ReadTextFile(std::string_view name, TextFileContent& content);

}  // namespace editor
