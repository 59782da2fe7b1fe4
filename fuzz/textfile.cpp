// Text files the editor loads: decoded (code page 437 or UTF-8, CR LF or LF,
// a byte order mark, a missing last line end), encoded again and decoded
// once more, and (bit 1 of the first input byte) shown in the editor. The
// lines keep the 255-character limit, what the editor writes back reads as
// the same lines in the same form, and showing a file changes no byte.
#include <string>

#include "editor/editor.h"
#include "editor/textfile.h"
#include "fuzzing.h"
#include "platform/headless.h"
#include "platform/keys.h"

namespace {

bool SameForm(const editor::TextFormat& a, const editor::TextFormat& b) {
  return a.encoding == b.encoding && a.crlf == b.crlf && a.finalLineEnd == b.finalLineEnd &&
         a.byteOrderMark == b.byteOrderMark;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  fuzzing::Reset();
  const std::string_view bytes = fuzzing::Bytes(data + 1, size - 1);
  editor::TextFormat fallback;
  if (data[0] & 4) fallback.encoding = editor::TextEncoding::Utf8;
  fallback.crlf = (data[0] & 8) == 0;

  editor::TextFileContent content;
  editor::DecodeText(bytes, fallback, content);
  if (content.foreign) {
    FUZZ_CHECK(content.lines.empty() && !content.foreignChar.empty());
  } else {
    for (const std::string& line : content.lines) FUZZ_CHECK(line.size() <= 255);
  }
  // A text cut at 255 characters may have lost the bytes that told its
  // encoding; any other reads back as it was.
  if (!content.foreign && !content.cutLines) {
    editor::TextFileContent again;
    editor::DecodeText(editor::EncodeText(content.lines, content.format), fallback, again);
    FUZZ_CHECK(!again.foreign && !again.cutLines);
    FUZZ_CHECK(again.lines == content.lines);
    FUZZ_CHECK(SameForm(again.format, content.format));
  }

  if (data[0] & 2) {
    fuzzing::WriteFile("T.TXT", bytes);
    // Walk through the text and leave without a change.
    fuzzing::TypeThenClose(plat::Ext(plat::scan::PgDn) + plat::Ext(plat::scan::End) +
                               plat::Ext(plat::scan::CtrlPgDn) + plat::Ext(plat::scan::Down),
                           "\x1Bj");
    editor::EditFile("T.TXT", (data[0] & 16) ? "NOEDIT WRAP" : "");
    FUZZ_CHECK(fuzzing::ReadFile("T.TXT") == bytes);
  }
  return 0;
}
