// Index files: opening, FIND and the walks through the index order, and the
// key changes of Replace and Append over what was opened. The first input
// byte chooses: the rest is the whole index file, or patches (fuzzing::Patch)
// to a sound index that Index_On built (with the options of bits 1 and 2).
// A walk visits each node at most once, FIND lands on a record that carries
// the text or past the end, and nothing loops.
#include <map>
#include <string>

#include "core/errors.h"
#include "fuzzing.h"
#include "index/index.h"
#include "platform/cp437.h"
#include "table/table.h"

namespace {

constexpr int kKeyLength = 8;

std::string NameKey() { return table::FieldText(1); }

void WriteNamesTable() {
  const std::string_view names[] = {"LOK", "WAGEN", "LOK", "BRÜCKE"_cp, "", "ZUG", "Lok", "ÄHRE"_cp,
                                    "SIGNAL", "AAA", "WAGEN", "HAUS"};
  std::vector<std::string> records;
  int n = 0;
  for (std::string_view name : names) records.push_back(std::string(++n % 5 == 0 ? "*" : " ") + std::string(name));
  fuzzing::WriteFile("T.DBF", fuzzing::TableBytes({{"NAME", 'C', kKeyLength}}, records));
}

// Whatever happened, a table past its last record says it is at its end.
void CheckPosition() {
  const int32_t r = table::RecNo();
  FUZZ_CHECK(r >= 0 && r <= table::RecCount() + 1);
  if (r == table::RecCount() + 1) FUZZ_CHECK(table::dEOF());
}

// The records of the index file (the header counts as one): its key
// length (SOUNDEX keys have 4 characters) and 21 bytes each.
int Nodes() {
  const std::string file = fuzzing::ReadFile("T.IND");
  if (file.size() <= 10) return 0;
  return static_cast<int>(file.size() / (static_cast<uint8_t>(file[10]) + 21u));
}

// Walks the index order forward or backward; returns the steps.
int Walk(bool forward, int bound) {
  core::ErrorNr = 0;
  int steps = 0;
  if (forward)
    table::GoTop();
  else
    table::GoBottom();
  while (core::ErrorNr == 0 && !table::dEOF() && !(!forward && table::dBOF())) {
    FUZZ_CHECK(table::RecNo() >= 1 && table::RecNo() <= table::RecCount());
    FUZZ_CHECK(++steps <= bound);
    table::SKIP(forward ? 1 : -1);
    }
  return steps;
}

void Find(std::string_view text) {
  idx::FIND(text);
  CheckPosition();
  if (core::ErrorNr != 0 || table::dEOF()) return;
  FUZZ_CHECK(table::RecNo() >= 1 && table::RecNo() <= table::RecCount());
}

// The index that Index_On writes for the table (DESCENDING with bit 2,
// SOUNDEX with bit 4), made once per kind: the build is always the same.
std::string SoundIndex(int options) {
  static std::map<int, std::string> made;
  auto it = made.find(options);
  if (it != made.end()) return it->second;
  std::string command = "T.IND";
  if (options & 2) command += " DESCENDING";
  if (options & 4) command += " SOUNDEX";
  idx::Index_On(command, NameKey);
  FUZZ_CHECK(core::ErrorNr == 0);
  return made[options] = fuzzing::ReadFile("T.IND");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  fuzzing::Reset();
  WriteNamesTable();
  table::USE("T", nullptr, 0);
  FUZZ_CHECK(core::ErrorNr == 0);
  const std::string_view rest = fuzzing::Bytes(data + 1, size - 1);
  if (data[0] & 1) {
    std::string file = SoundIndex(data[0] & 6);
    fuzzing::Patch(file, rest);
    fuzzing::WriteFile("T.IND", file);
  } else {
    fuzzing::WriteFile("T.IND", rest);
  }
  // Opened with the options it was built with (or a whole file with any).
  std::string name = "T.IND";
  if (data[0] & 2) name += " DESCENDING";
  if (data[0] & 4) name += " SOUNDEX";
  if (data[0] & 8) name += " NOCACHE";
  idx::Set_Index_To(1, name, NameKey);
  if (core::ErrorNr != 0) {
    table::CloseDatabases();
    return 0;
  }
  // Each node at most once: no walk is longer than the file has nodes.
  const int nodes = Nodes();
  table::HideDeleted = (data[0] & 16) != 0;
  Walk(true, nodes);
  Walk(false, nodes);
  const std::string_view texts[] = {"LOK", "", "W", "ZZZZZZZZZ", "Ä"_cp, "lok"};
  for (std::string_view text : texts) Find(text);

  // Key changes over the opened file: give record 3 a new name, append one.
  core::ErrorNr = 0;
  table::GO(3);
  if (core::ErrorNr == 0) {
    auto* name3 = static_cast<uint8_t*>(table::FieldAddress(1));
    FUZZ_CHECK(name3 != nullptr);
    name3[0] = 4;
    std::copy_n("NEU!", 4, name3 + 1);
    table::Replace();
  }
  core::ErrorNr = 0;
  table::ClearRecord();
  table::Append();
  const int grown = Nodes() + 1;
  Walk(true, grown);
  Walk(false, grown);
  Find("NEU");
  table::CloseDatabases();
  return 0;
}
