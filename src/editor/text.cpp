// The editor's access to the shared line list.
#include <string>

#include "editor/internal.h"
#include "memo/lines.h"
#include "platform/cp437.h"

namespace editor::detail {

// Reads and changes the text through the memo line list, so that the text keeps at least one line
// and a full list is reported to the user.
std::string LineText(uint16_t n) { return std::string(memo::Line(n)); }

bool SetLine(uint16_t n, std::string_view text) { return memo::StoreLine(text, n); }

void FullTextMessage() {
  Notify("Dokument kann bis zu "_cp + std::to_string(memo::MaxLines) + " Zeilen enthalten.");
}

bool InsertEmptyLine(uint16_t n) {
  // The count is tested first, so a full list is not touched.
  if (memo::LineCount >= memo::MaxLines || !memo::InsertLine(n)) {
    FullTextMessage();
    return false;
  }
  SetLine(n, "");
  return true;
}

void RemoveTextLine(uint16_t n) {
  if (memo::LineCount <= 1) {
    // The list holds just one line here, so n is not needed.
    SetLine(1, "");
    return;
  }
  memo::RemoveLine(n);
}

bool TextIsOneEmptyLine() { return memo::LineCount == 1 && memo::Line(1).empty(); }

void MarkChanged() {
  R().modified = true;
  R().keyChanged = true;
}

// Only spaces are cut, tabs stay; a text of nothing but spaces becomes empty.
std::string WithoutTrailingBlanks(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
}

void ClearAllLines() {
  memo::ClearLines();
  SetLine(1, "");
}

}  // namespace editor::detail
