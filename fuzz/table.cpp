// Table files: the header, the field descriptors and the records with their
// field conversions. Whatever opens must walk to its end and back in no more
// steps than it has records, give every field a text, and take a Replace
// that changes nothing without changing a stored byte; an Append must add
// exactly one record.
#include <cstring>

#include "core/errors.h"
#include "fuzzing.h"
#include "memo/memo.h"
#include "table/table.h"

namespace {

// Walks the visible records forward (or backward) and reads every field.
// Backward it may also end past the end: a table without a visible record
// ends there whichever way it is walked.
void Walk(bool forward) {
  core::ErrorNr = 0;
  const int32_t count = table::RecCount();
  int32_t steps = 0;
  if (forward)
    table::GoTop();
  else
    table::GoBottom();
  while (core::ErrorNr == 0 && !table::dEOF() && !(!forward && table::dBOF())) {
    FUZZ_CHECK(table::RecNo() >= 1 && table::RecNo() <= count);
    for (uint8_t n = 1; n <= table::FieldCount(); ++n) {
      FUZZ_CHECK(table::FieldText(n).size() <= 255);
      FUZZ_CHECK(table::FieldType(n) != ' ');
    }
    FUZZ_CHECK(++steps <= count);
    table::SKIP(forward ? 1 : -1);
  }
}

std::string RecordBytes(const std::string& file, const table::WorkArea& a, int32_t recNo) {
  const std::size_t at = static_cast<std::size_t>(a.HeaderLength) +
                         static_cast<std::size_t>(recNo - 1) * a.RecordLength;
  return at < file.size() ? file.substr(at, a.RecordLength) : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzzing::Reset();
  fuzzing::WriteFile("T.DBF", fuzzing::Bytes(data, size));
  fuzzing::WriteFile("T.DBT", fuzzing::EmptyMemoFile());
  table::USE("T", nullptr, 0);
  table::WorkArea* a = table::CurrentWorkArea();
  if (core::ErrorNr != 0) {
    FUZZ_CHECK(a == nullptr);
    return 0;
  }
  FUZZ_CHECK(a != nullptr);
  const std::string opened = fuzzing::ReadFile("T.DBF");
  // A header may list no field at all: such a table opens with empty records.
  FUZZ_CHECK(a->RecordCount >= 0 && a->RecordLength >= 1);
  FUZZ_CHECK(static_cast<uint64_t>(a->HeaderLength) +
                 static_cast<uint64_t>(a->RecordCount) * a->RecordLength <= opened.size());

  for (bool hide : {false, true}) {
    table::HideDeleted = hide;
    Walk(true);
    Walk(false);
  }
  table::HideDeleted = false;

  if (a->RecordCount >= 1) {
    // Fields read and written back unchanged keep their stored bytes.
    core::ErrorNr = 0;
    table::GO(1);
    FUZZ_CHECK(core::ErrorNr == 0);
    table::Replace();
    FUZZ_CHECK(core::ErrorNr == 0);
    const std::string before = RecordBytes(opened, *a, 1), after = RecordBytes(fuzzing::ReadFile("T.DBF"), *a, 1);
    FUZZ_CHECK(before.size() == after.size());
    FUZZ_CHECK(before.substr(1) == after.substr(1));
  }

  core::ErrorNr = 0;
  const int32_t count = table::RecCount();
  table::ClearRecord();
  table::Append();
  if (core::ErrorNr == 0) {
    FUZZ_CHECK(table::RecCount() == count + 1);
    FUZZ_CHECK(table::RecNo() == count + 1);
  } else {
    FUZZ_CHECK(table::RecCount() == count);
  }
  table::CloseDatabases();
  return 0;
}
