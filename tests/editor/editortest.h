// Helpers of the editor tests: a text edited the way the memo layer hands
// it over (the line list filled, MemoEditing on), keys by name, the text
// and the cursor read back, and a table of key cases.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "editor/editor.h"
#include "editor/internal.h"
#include "memo/lines.h"
#include "memo/memo.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "testsupport.h"

namespace edtest {

using plat::headless::Then;
using plat::headless::Type;
namespace scan = plat::scan;

inline std::string Ctrl(char letter) { return std::string(1, static_cast<char>(letter & 0x1F)); }
inline std::string Ext(uint8_t scanCode) { return plat::Ext(scanCode); }
inline const std::string kEsc = "\x1b";
inline const std::string kEnter = "\r";
// Ctrl-K D: save and leave.
inline std::string Done() { return Ctrl('K') + "d"; }
inline std::string Cp(const std::string& utf8) { return plat::Utf8ToCp437(utf8); }

inline void FillLines(const std::vector<std::string>& lines) {
  if (!memo::LinesReady()) memo::AllocateLines();
  memo::ClearLines();
  for (std::size_t i = 0; i < lines.size(); ++i) memo::StoreLine(lines[i], static_cast<uint16_t>(i + 1));
  memo::LineCount = static_cast<uint16_t>(std::max<std::size_t>(lines.size(), 1));
}

inline std::vector<std::string> TextLines() {
  std::vector<std::string> out;
  for (uint16_t n = 1; n <= memo::LineCount; ++n) out.emplace_back(memo::Line(n));
  return out;
}

// Where the cursor stands, as line and column of the text.
struct Cursor {
  int line = 0, col = 0;
  bool operator==(const Cursor&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Cursor& c) { return os << c.line << ":" << c.col; }
inline Cursor CursorNow() { return {editor::detail::R().curLine, editor::detail::R().curCol}; }

class EditorTest : public qxtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    core::HaltOnError = false;
  }

  // Edits `lines` as a memo text; the keys must be typed before. Afterwards
  // text_ holds the lines and result_ how the editor ended.
  void EditAsMemo(const std::vector<std::string>& lines, const std::string& command = "") {
    memo::AllocateLines();
    FillLines(lines);
    memo::MemoEditing = true;
    memo::EditResult = memo::EditOutcome::Unchanged;
    editor::RunEditor(command);
    memo::MemoEditing = false;
    text_ = TextLines();
    result_ = memo::EditResult;
    memo::FreeLines(true);
  }

  // Records the cursor when the editor asks for the next key.
  void MarkCursor() {
    Then([this] { cursor_ = CursorNow(); });
  }

  std::vector<std::string> text_;
  memo::EditOutcome result_ = memo::EditOutcome::Unchanged;
  Cursor cursor_;
};

// Rows of the default window (the whole screen, a frame, a status line).
inline constexpr int kStatusRow = 2, kFirstTextRow = 3, kFirstTextCol = 2;
inline std::string TextRow(int i) { return plat::headless::Text(kFirstTextCol, kFirstTextRow + i - 1, 78); }

}  // namespace edtest
