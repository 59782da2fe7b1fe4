// Fixture of the browse tests: the subsystems below the browse started with
// the catalogue's German settings, errors recorded instead of halting, and
// small tables written byte for byte and opened in work area 1.
#pragma once

#include <string>
#include <vector>

#include "browse/browse.h"
#include "core/errors.h"
#include "datetime/dates.h"
#include "forms/gets.h"
#include "forms/readgets.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "screen/windows.h"
#include "table/table.h"
#include "tablehelpers.h"
#include "testsupport.h"
#include "textui/textui.h"

namespace browsetest {

using plat::Ext;
using plat::headless::Then;
using plat::headless::Type;
namespace scan = plat::scan;

inline const std::string kEsc = "\x1b", kEnter = "\r", kCtrlU = "\x15", kCtrlW = "\x17",
                         kCtrlY = "\x19", kTab = "\t";

inline std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Cut to `n` characters or filled with blanks.
inline std::string Pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

class BrowseTest : public qxtest::TempDirTest {
 protected:
  // The catalogue's German settings and colours; errors recorded.
  void SetUp() override {
    TempDirTest::SetUp();
    core::HaltOnError = false;
    datetime::SetCenturyOn();
    textui::SetCountry(5);
    textui::SetBell(1000, 1, 25);
    textui::SetColors(0, 7, 7, 0);
  }

  // Writes the table T.DBF and opens it in work area 1 (on its first record).
  static void Open(const std::vector<tabletest::Column>& fields,
                   const std::vector<std::string>& records) {
    tabletest::WriteTable("T.DBF", tabletest::DbfBytes(fields, records));
    table::Select(1);
    table::USE("T", nullptr, 0);
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  }
  // A table of one C field NAME of 5 characters; record r holds "R<r>".
  static void OpenLetters(int records, const std::vector<int>& deleted = {}) {
    tabletest::WriteLetters("T.DBF", records, deleted);
    table::Select(1);
    table::USE("T", nullptr, 0);
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  }

  // Record bytes: the deleted flag, then each value padded to its field.
  static std::string Record(const std::vector<tabletest::Column>& fields,
                            const std::vector<std::string>& values, bool deleted = false) {
    std::string r = deleted ? "*" : " ";
    for (std::size_t k = 0; k < fields.size(); ++k) {
      std::string v = k < values.size() ? values[k] : "";
      v.resize(fields[k].length, ' ');
      r += v;
    }
    return r;
  }
  // The stored bytes of record n of T.DBF.
  static std::string Stored(int n) {
    const std::string file = qxtest::ReadFile("T.DBF");
    const table::WorkArea* a = table::CurrentWorkArea();
    return file.substr(static_cast<std::size_t>(a->HeaderLength) +
                           static_cast<std::size_t>(n - 1) * a->RecordLength,
                       a->RecordLength);
  }

  // A screen row as text, trailing blanks cut.
  static std::string Line(int row) {
    std::string s = plat::headless::Row(row);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  static uint8_t Attr(int col, int row) { return plat::headless::Attr(col, row); }

  // Runs the browse with `keys` typed; Esc ends it when they run out.
  static void Browse(const std::string& command, const std::string& keys) {
    Type(keys);
    browse::BROWSE(command);
  }
  // The prompt row as the given keys leave it, read before the next key.
  static void Capture(std::string& into, int row) {
    Then([&into, row] { into = Line(row); });
  }
};

}  // namespace browsetest
