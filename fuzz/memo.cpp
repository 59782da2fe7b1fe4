// Memo files: every text a table refers to read into the line list, then
// the memo file packed. The first input byte chooses: the rest is a whole
// memo file, or patches (fuzzing::Patch) to a sound one that the memo layer
// wrote. A text read keeps the line list's limits; after the pack every
// reference that was read before reads the same text again (a reference
// outside the file becomes 0), whatever the pack met.
#include <string>
#include <vector>

#include "core/errors.h"
#include "fuzzing.h"
#include "memo/lines.h"
#include "memo/memo.h"
#include "table/fieldrecord.h"
#include "table/table.h"

namespace {

// The references of the table's records, field TEXT then NOTE: shared
// blocks, none, and blocks past the end of the sound file.
constexpr int32_t kReferences[][2] = {{1, 2}, {0, 3}, {5, 1}, {9, 0}, {6, 100}, {3, 3}};

std::string TableWithReferences() {
  std::vector<std::string> records;
  int n = 0;
  for (const auto& refs : kReferences) {
    ++n;
    std::string r = std::string(n == 4 ? "*" : " ") + "R" + std::to_string(n);
    r.resize(9, ' ');
    for (int32_t ref : refs) {
      const std::string text = ref == 0 ? std::string() : std::to_string(ref);
      r += std::string(10 - text.size(), ' ') + text;
    }
    records.push_back(r);
  }
  return fuzzing::TableBytes({{"NAME", 'C', 8}, {"TEXT", 'M', 10}, {"NOTE", 'M', 10}}, records);
}

void SetLines(const std::vector<std::string>& lines) {
  if (!memo::LinesReady()) memo::AllocateLines();
  memo::ClearLines();
  for (std::size_t i = 0; i < lines.size(); ++i) memo::StoreLine(lines[i], static_cast<uint16_t>(i + 1));
  memo::LineCount = static_cast<uint16_t>(lines.size());
}

// Texts at blocks 1, 2, 3 (two blocks), 5 and 6, written by the memo layer.
std::string MakeSoundMemoFile() {
  fuzzing::WriteFile("T.DBF", TableWithReferences());
  fuzzing::WriteFile("T.DBT", fuzzing::EmptyMemoFile());
  table::USE("T", nullptr, 0);
  FUZZ_CHECK(core::ErrorNr == 0);
  const std::vector<std::vector<std::string>> texts = {
      {"Kessel", "Tender"}, {"Notiz"}, {std::string(300, 'a'), std::string(250, 'b')}, {"", "", "x"}, {"Ende"}};
  for (const auto& text : texts) {
    SetLines(text);
    memo::WriteMemo();
    FUZZ_CHECK(core::ErrorNr == 0);
  }
  table::CloseDatabases();
  return fuzzing::ReadFile("T.DBT");
}

const std::string& SoundMemoFile() {
  static const std::string bytes = MakeSoundMemoFile();
  return bytes;
}

int32_t Reference(int32_t recNo, uint8_t field) {
  table::GO(recNo);
  const auto* ref = static_cast<const table::Int32LE*>(table::FieldAddress(field));
  FUZZ_CHECK(ref != nullptr);
  return *ref;
}

// The text at `block` as lines joined by 13; "" with `ok` off on an error.
std::string TextAt(int32_t block, bool& ok) {
  core::ErrorNr = 0;
  ok = memo::ReadMemo(block);
  if (!ok) return {};
  FUZZ_CHECK(memo::LineCount >= 1 && memo::LineCount <= memo::MaxLines);
  std::string text;
  for (uint16_t n = 1; n <= memo::LineCount; ++n) {
    FUZZ_CHECK(memo::Line(n).size() <= memo::kMaxLineLength);
    text += std::string(memo::Line(n)) + '\r';
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  fuzzing::Reset();
  const std::string& sound = SoundMemoFile();
  fuzzing::Reset();
  std::string file(fuzzing::Bytes(data + 1, size - 1));
  if (data[0] & 1) {
    file = sound;
    fuzzing::Patch(file, fuzzing::Bytes(data + 1, size - 1));
  }
  fuzzing::WriteFile("T.DBF", TableWithReferences());
  fuzzing::WriteFile("T.DBT", file);
  table::USE("T", nullptr, 0);
  if (core::ErrorNr != 0) return 0;
  const int32_t records = table::RecCount();
  std::vector<std::string> before;
  std::vector<bool> readable;
  for (int32_t r = 1; r <= records; ++r)
    for (uint8_t f = 2; f <= 3; ++f) {
      bool ok = false;
      before.push_back(TextAt(Reference(r, f), ok));
      readable.push_back(ok);
    }
  memo::ActiveMemos();

  core::ErrorNr = 0;
  memo::PackMemoFile();
  std::size_t k = 0;
  for (int32_t r = 1; r <= records; ++r)
    for (uint8_t f = 2; f <= 3; ++f, ++k) {
      if (!readable[k]) continue;
      bool ok = false;
      const std::string after = TextAt(Reference(r, f), ok);
      FUZZ_CHECK(ok);
      FUZZ_CHECK(after == before[k]);
    }
  table::CloseDatabases();
  return 0;
}
