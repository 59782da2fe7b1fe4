// Browse command texts: the option words of BROWSE over a small table, with
// a few keys typed into the view (split from the command by byte 255). The
// view ends, and the table still opens with its records after it.
#include <string>

#include "browse/browse.h"
#include "core/errors.h"
#include "fuzzing.h"
#include "platform/headless.h"
#include "table/table.h"
#include "textui/textui.h"

namespace {

void WriteTable() {
  std::vector<std::string> records;
  const char* names[] = {"Lok", "Wagen", "Signal", "Haus"};
  int n = 0;
  for (const char* name : names) {
    std::string r = std::string(n == 2 ? "*" : " ") + name;
    r.resize(9, ' ');
    r += "  12.50" + std::string(n % 2 ? "T" : "F") + "2026122" + std::to_string(n);
    records.push_back(r);
    ++n;
  }
  fuzzing::WriteFile("T.DBF", fuzzing::TableBytes({{"NAME", 'C', 8}, {"PREIS", 'N', 7, 2}, {"DA", 'L', 1},
                                                   {"KAUF", 'D', 8}},
                                                  records));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzzing::Reset();
  WriteTable();
  const std::string_view input = fuzzing::Bytes(data, size);
  const std::string command(fuzzing::Part(input, 0));
  const std::string keys(fuzzing::Part(input, 1).substr(0, 48));
  table::USE("T", nullptr, 0);
  FUZZ_CHECK(core::ErrorNr == 0);
  table::GoTop();
  // Ctrl-Q ends a form the view opened, Esc the view; as in the catalogue,
  // Esc is on.
  textui::EnableEscape();
  fuzzing::TypeThenClose(keys, "\x11\x1B");
  browse::BROWSE(command);
  table::CloseDatabases();
  core::ErrorNr = 0;
  table::USE("T", nullptr, 0);
  FUZZ_CHECK(core::ErrorNr == 0);
  FUZZ_CHECK(table::RecCount() >= 1 && table::RecCount() <= 4 + 48);
  table::CloseDatabases();
  return 0;
}
