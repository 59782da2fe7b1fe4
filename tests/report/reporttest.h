// Helpers for the report tests: a fixture set up as the catalogue sets the
// toolkit (German numbers and dates, four-digit years, no halt on errors), an
// independent writer of report format file bytes (offsets written out here,
// not taken from the library), a small table with every field type, and the
// output file read back as lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../table/tablehelpers.h"
#include "core/errors.h"
#include "datetime/dates.h"
#include "report/format.h"
#include "report/output.h"
#include "report/report.h"
#include "table/table.h"
#include "testsupport.h"
#include "textui/textui.h"

namespace reporttest {

class ReportTest : public qxtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    core::HaltOnError = false;
    textui::SetCountry(5);
    datetime::SetCenturyOn();
  }
};

// A report format file, byte by byte. Offsets: signature 0, definition
// block 114, column i (0-based) at 1962 + 393 * i.
struct RptBytes {
  std::string bytes;

  explicit RptBytes(int columns = 0, const std::string& signature = "VELOX RPT V2.80")
      : bytes(1962 + 393 * static_cast<std::size_t>(columns), '\0') {
    Text(0, signature);
    Def(778, static_cast<uint8_t>(columns));
  }
  void Text(std::size_t at, const std::string& s) {
    bytes[at] = static_cast<char>(s.size());
    bytes.replace(at + 1, s.size(), s);
  }
  void Byte(std::size_t at, uint8_t v) { bytes[at] = static_cast<char>(v); }
  // Definition block fields by their block offset.
  void Def(std::size_t offset, uint8_t v) { Byte(114 + offset, v); }
  void DefText(std::size_t offset, const std::string& s) { Text(114 + offset, s); }
  // Column record fields by column (0-based) and record offset.
  std::size_t Col(int i, std::size_t offset) const { return 1962 + 393 * static_cast<std::size_t>(i) + offset; }
  // A field column: field number 1, name, heading, width, spacing.
  void Column(int i, const std::string& field, const std::string& heading, uint8_t width, uint8_t spacing = 1) {
    Byte(Col(i, 0), field.empty() || field[0] == '@' ? 0 : 1);
    Text(Col(i, 1), field);
    Text(Col(i, 12), heading);
    Byte(Col(i, 307), width);
    Byte(Col(i, 311), spacing);
  }
  void Page(uint8_t width, uint8_t length, uint8_t top = 0, uint8_t bottom = 0) {
    Def(768, width);
    Def(771, top);
    Def(772, bottom);
    Def(773, length);
  }
  void Write(const std::string& path) const { qxtest::WriteFile(path, bytes); }
};

// The table T.DBF: NR C5, NAME C16, MENGE N6, PREIS N12.2, DATUM D8, OK L1,
// GRP C3. Each record is given as its field texts, padded here.
inline const std::vector<tabletest::Column> kFields = {
    {"NR", 'C', 5}, {"NAME", 'C', 16}, {"MENGE", 'N', 6}, {"PREIS", 'N', 12, 2},
    {"DATUM", 'D', 8}, {"OK", 'L', 1}, {"GRP", 'C', 3}};

inline std::string Record(const std::vector<std::string>& values, bool deleted = false) {
  std::string r = deleted ? "*" : " ";
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    std::string v = i < values.size() ? values[i] : "";
    const std::size_t len = kFields[i].length;
    if (kFields[i].type == 'N') v.insert(0, len > v.size() ? len - v.size() : 0, ' ');
    v.resize(len, ' ');
    r += v;
  }
  return r;
}

// Writes T.DBF and opens it (records in order, the first one current).
inline void OpenTable(const std::vector<std::string>& records) {
  qxtest::WriteFile("T.DBF", tabletest::DbfBytes(kFields, records));
  table::USE("T", nullptr, 0);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
}

// The file's lines: CR LF taken off, trailing blanks cut, a form feed as a
// line "<FF>" of its own. Joined with "\n".
inline std::string Lines(const std::string& bytes) {
  std::string out, line;
  auto flush = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
    line.clear();
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      ++i;
      flush();
    } else if (c == '\f') {
      if (!line.empty()) flush();
      out += "<FF>\n";
    } else {
      line += c;
    }
  }
  if (!line.empty()) out += line;
  return out;
}

// The headless back end answers a program that only polls the keyboard with
// an Esc now and then once its key script has run out; a long run polls at
// every write and would see that as the user's Esc. This keeps a script
// that never runs out.
inline void NoPhantomKeys() {
  static void (*renew)() = [] { plat::headless::Then(renew); };
  renew();
}

inline std::string FileLines(const std::string& path) { return Lines(qxtest::ReadFile(path)); }

}  // namespace reporttest
