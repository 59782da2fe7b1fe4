// Helpers for the memo tests: a table of two memo fields opened with its
// memo file, the line list set and read back, and a stand-in editor.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/errors.h"
#include "memo/memo.h"
#include "table/fieldrecord.h"
#include "table/table.h"
#include "testsupport.h"

namespace memotest {

// The little-endian number at `at` of a file's bytes.
inline uint32_t U32At(const std::string& bytes, std::size_t at) { return core::GetU32(bytes.data() + at); }

// NAME C 8, TEXT M, NOTE M: header 129 bytes, records of 29 bytes.
struct TextsRecord {
  uint8_t deleted;
  table::PString<8> name;
  table::Int32LE text;
  table::Int32LE note;
};
static_assert(sizeof(TextsRecord) == 18);

inline void CreateTextsTable(const std::string& name) {
  table::FieldDesc fields[3] = {{"NAME", 'C', 8, 0, 0}, {"TEXT", 'M', 10, 0, 0}, {"NOTE", 'M', 10, 0, 0}};
  table::WorkArea scratch;
  table::CreateDbf(scratch, name, 3, fields);
}

inline void SetLines(const std::vector<std::string>& lines) {
  if (!memo::LinesReady()) memo::AllocateLines();
  memo::ClearLines();
  for (std::size_t i = 0; i < lines.size(); ++i) memo::StoreLine(lines[i], static_cast<uint16_t>(i + 1));
  memo::LineCount = static_cast<uint16_t>(std::max<std::size_t>(lines.size(), 1));
}

inline std::vector<std::string> GetLines() {
  std::vector<std::string> out;
  for (uint16_t n = 1; n <= memo::LineCount; ++n) out.emplace_back(memo::Line(n));
  return out;
}

// The text at `block` as the memo layer reads it ("" lines joined by "|").
inline std::string TextAt(int32_t block) {
  if (!memo::ReadMemo(block)) return "<error " + std::to_string(core::ErrorNr) + ">";
  std::string out;
  for (const std::string& line : GetLines()) out += "|" + line;
  return out.substr(1);
}

// A fixture with TEXTE.DBF and its memo file open in area 1.
class MemoTest : public qxtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    core::HaltOnError = false;
    CreateTextsTable("TEXTE");
    table::USE("TEXTE", &rec_, sizeof rec_);
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  }

  // Appends a record whose memos hold `text` and `note` (lines split at "|";
  // "" for none), written through the line list.
  void AddRecord(const std::string& name, const std::string& text, const std::string& note) {
    table::ClearRecord();
    rec_.name = name;
    rec_.text = Write(text);
    rec_.note = Write(note);
    table::Append();
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  }

  static int32_t Write(const std::string& text) {
    if (text.empty()) return 0;
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t bar; (bar = text.find('|', from)) != std::string::npos; from = bar + 1)
      lines.push_back(text.substr(from, bar - from));
    lines.push_back(text.substr(from));
    SetLines(lines);
    memo::ReleasedCount = 0;
    return memo::WriteMemo();
  }

  TextsRecord rec_{};
};

}  // namespace memotest
