/*
 * Builds a small table with a memo file and two indexes on disk, changes it step by step through
 * the engine and reads it back, while Apply makes the same change to an in-memory State. Apply and
 * Perform must derive identical names, numbers and texts from a step's serial, or the comparison
 * of the two is worthless. Engine calls share one record buffer, gRecord, and report failure
 * through core::ErrorNr, so Perform and Read clear it first. Perform needs Open before it; Build
 * and Read open and close the table themselves. File names are relative, so everything happens in
 * the current directory.
 */
#include "world.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/country.h"
#include "core/errors.h"
#include "index/index.h"
#include "memo/lines.h"
#include "memo/memo.h"
#include "table/table.h"
#include "testsupport.h"

namespace reliability {
namespace {

#pragma pack(push, 1)
struct ModelsRecord {
  uint8_t deleted;
  table::PString<10> name;
  table::Int32LE nr;
  table::Int32LE text;
};
#pragma pack(pop)
// One flag byte, a PString<10> of 11 bytes (length byte and ten characters) and two 4-byte
// integers make 20. USE gets this size with the buffer, so padding or a changed field must fail
// here.
static_assert(sizeof(ModelsRecord) == 20);

// USE ties this buffer to the table: GO fills it, Append and Replace store it. Values set here but
// not yet stored are lost at the next GO.
ModelsRecord gRecord{};

constexpr const char* kTable = "MODELLE";
// SaveFiles and RestoreFiles go by this list; a further file of the world has to be added here or
// it would leak from one trial into the next.
constexpr const char* kFiles[] = {"MODELLE.DBF", "MODELLE.DBT", "NAME.IND", "NR.IND"};

// Field numbers count from 1 in the order of the descriptors in Build, here NAME. The key is taken
// from whatever record is current.
std::string NameKey() { return table::FieldText(1); }
std::string NrKey() { return table::FieldText(2); }

struct IndexFile {
  const char* name;
  table::KeyRoutine key;
};
// The position decides the slot: NAME.IND goes to slot 1, NR.IND to slot 2. Perform relies on
// entry 0 belonging to slot 1.
const IndexFile kIndexes[] = {{"NAME.IND", NameKey}, {"NR.IND", NrKey}};

// The memo text of the step, several lines, one of them long enough that
// texts take more than one block now and then.
std::string TextFor(int serial) {
  // Depends on the serial alone, so model and files get the same text. Serial 4 gives two lines;
  // serial 3 adds a third of 203 times 'd'.
  std::string text = "Modell " + std::to_string(serial) + "|Kessel und Tender";
  if (serial % 3 == 0) text += "|" + std::string(200 + serial % 50, static_cast<char>('a' + serial % 26));
  return text;
}

// Writes `text` as a new memo through the line list; its first block.
int32_t WriteText(const std::string& text) {
  // Block 0 stands for no memo, and ReadText turns it back into an empty text.
  if (text.empty()) return 0;
  if (!memo::LinesReady()) memo::AllocateLines();
  memo::ClearLines();
  uint16_t n = 0;
  std::size_t from = 0;
  for (;;) {
    const std::size_t bar = text.find('|', from);
    memo::StoreLine(text.substr(from, bar - from), ++n);
    if (bar == std::string::npos) break;
    from = bar + 1;
  }
  memo::LineCount = n;
  memo::ReleasedCount = 0;
  return memo::WriteMemo();
}

std::string ReadText(int32_t block) {
  if (block == 0) return {};
  // The marker cannot equal a text from TextFor, so an unreadable memo shows up as a difference in
  // the state and the reading goes on.
  if (!memo::ReadMemo(block)) return "<memo error " + std::to_string(core::ErrorNr) + ">";
  std::string text;
  for (uint16_t n = 1; n <= memo::LineCount; ++n) text += (n > 1 ? "|" : "") + std::string(memo::Line(n));
  return text;
}

void SetValues(const Entry& e) {
  gRecord.name = e.name;
  gRecord.nr = e.nr;
}

State Packed(const State& state) {
  State out;
  for (const Entry& e : state)
    if (!e.deleted) out.push_back(e);
  return out;
}

// The keys of `key` for every record of the open table, in index order.
std::vector<std::string> ExpectedKeys(table::KeyRoutine key) {
  std::vector<std::string> keys;
  for (int32_t r = 1; r <= table::RecCount(); ++r) {
    table::GO(r);
    keys.push_back(key());
  }
  // Compares bytes as unsigned: where char is signed, characters from 0x80 up would otherwise sort
  // before the letters. Records marked deleted are included, so an index must hold their keys too.
  std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<uint8_t>(x) < static_cast<uint8_t>(y);
    });
  });
  return keys;
}

// The walk stops at one key more than `bound`, so an index whose links run in a circle still ends
// and differs from the expected keys by its length. An error ends the walk and becomes a last,
// false key.
std::vector<std::string> WalkKeys(table::KeyRoutine key, int bound) {
  std::vector<std::string> keys;
  core::ErrorNr = 0;
  table::GoTop();
  while (core::ErrorNr == 0 && !table::dEOF() && static_cast<int>(keys.size()) <= bound) {
    keys.push_back(key());
    table::SKIP(1);
  }
  if (core::ErrorNr != 0) keys.push_back("<error " + std::to_string(core::ErrorNr) + ">");
  return keys;
}

}  // namespace

std::string Show(const State& state) {
  std::string out;
  // Texts are cut to 20 characters, so two states that differ further on look alike here although
  // they compare unequal.
  for (const Entry& e : state)
    out += (e.deleted ? "*" : "") + e.name + "/" + std::to_string(e.nr) + "/" + e.text.substr(0, 20) + " ";
  return out;
}

const char* OpName(Op op) {
  switch (op) {
    case Op::Append: return "append";
    case Op::Replace: return "replace";
    case Op::EditText: return "memo edit";
    case Op::Delete: return "delete";
    case Op::Recall: return "recall";
    case Op::Pack: return "pack";
    case Op::BuildIndex: return "index build";
  }
  return "?";
}

void Apply(State& state, const Step& step) {
  // Replace, EditText, Delete and Recall need a record from 1 to the number of entries; e is null
  // otherwise. The other operations do not touch e, which matters for Append, as push_back may
  // move the entries.
  Entry* e = step.record >= 1 && step.record <= static_cast<int>(state.size()) ? &state[step.record - 1] : nullptr;
  switch (step.op) {
    case Op::Append:
      state.push_back({"A" + std::to_string(step.serial), step.serial, false, TextFor(step.serial)});
      break;
    case Op::Replace:
      e->name = "N" + std::to_string(step.serial);
      e->nr = step.serial;
      break;
    case Op::EditText: e->text = TextFor(step.serial); break;
    case Op::Delete: e->deleted = true; break;
    case Op::Recall: e->deleted = false; break;
    case Op::Pack: state = Packed(state); break;
    case Op::BuildIndex: break;
  }
}

Step ChooseStep(uint32_t& rng, const State& state, int serial) {
  auto next = [&] {
    // The low bits of a generator modulo 2^32 repeat after short periods, hence the shift before
    // the remainders are taken. The state is the caller's, so one seed replays one series of
    // steps.
    rng = rng * 1103515245u + 12345u;
    return rng >> 8;
  };
  Step step;
  step.serial = serial;
  const uint32_t roll = next() % 20;
  // Out of 20 rolls 6 append, 4 replace, 4 edit a text, 2 delete, 1 recalls, 2 pack and 1 builds
  // the index; roll 15 is a delete. Below three records every roll appends, so packing cannot
  // leave the table empty for long.
  step.op = state.size() < 3 || roll < 6   ? Op::Append
            : roll < 10                    ? Op::Replace
            : roll < 14                    ? Op::EditText
            : roll < 16                    ? Op::Delete
            : roll < 17                    ? Op::Recall
            : roll < 19                    ? Op::Pack
                                           : Op::BuildIndex;
  step.record = state.empty() ? 1 : 1 + static_cast<int>(next() % state.size());
  if (step.op != Op::Append && state.empty()) step.op = Op::Append;
  return step;
}

State StartState(int models) {
  State s;
  for (int n = 1; n <= 4; ++n) Apply(s, {Op::Append, 0, n});
  // Marked before the cut, so a world of three models ends with the deleted one and a world of two
  // has none.
  s[2].deleted = true;
  s.resize(static_cast<std::size_t>(std::clamp(models, 0, 4)));
  return s;
}

const Files& StartFiles(int models) {
  static std::map<int, Files> built;
  // The files are built in the current directory at the first call for a count; later calls return
  // the saved bytes and touch no file. A caller that wants them on disk calls RestoreFiles.
  // References stay valid, as map nodes do not move.
  auto it = built.find(models);
  if (it == built.end()) {
    Build(StartState(models));
    EXPECT_EQ(core::ErrorNr, 0) << core::ErrorText;
    it = built.emplace(models, SaveFiles()).first;
  }
  return it->second;
}

Files SaveFiles() {
  Files files;
  for (const char* name : kFiles)
    if (std::filesystem::exists(name)) files[name] = qxtest::ReadFile(name);
  return files;
}

void RestoreFiles(const Files& files) {
  // All four go first, so a file missing from `files` is missing afterwards too and none is left
  // over from the trial before. Removing a file that is not there is no error.
  for (const char* name : kFiles) std::filesystem::remove(name);
  for (const auto& [name, bytes] : files) qxtest::WriteFile(name, bytes);
}

void Build(const State& state) {
  table::FieldDesc fields[3] = {{"NAME", 'C', 10, 0, 0}, {"NR", 'N', 5, 0, 0}, {"TEXT", 'M', 10, 0, 0}};
  table::WorkArea scratch;
  table::CreateDbf(scratch, kTable, 3, fields);
  table::USE(kTable, &gRecord, sizeof gRecord);
  for (const Entry& e : state) {
    table::ClearRecord();
    SetValues(e);
    // The memo comes before the record because the record stores the number of its first block.
    gRecord.text = WriteText(e.text);
    table::Append();
    if (e.deleted) table::DeleteRec();
  }
  // Built once all records are in, so each index is made from the complete table.
  for (const IndexFile& i : kIndexes) idx::Index_On(i.name, i.key);
  table::CloseDatabases();
}

void Open() {
  table::SetFlushOn();
  table::USE(kTable, &gRecord, sizeof gRecord);
  if (core::ErrorNr != 0) return;
  int slot = 0;
  for (const IndexFile& i : kIndexes) {
    idx::Set_Index_To(++slot, i.name, i.key);
    if (core::ErrorNr != 0) return;
  }
}

void Perform(const Step& step) {
  core::ErrorNr = 0;
  // These operations work on an existing record. GO loads it into gRecord, so Replace changes the
  // fields set below and keeps the others.
  if (step.op != Op::Append && step.op != Op::Pack && step.op != Op::BuildIndex) {
    table::GO(step.record);
    if (core::ErrorNr != 0) return;
  }
  switch (step.op) {
    case Op::Append: {
      table::ClearRecord();
      const Entry e{"A" + std::to_string(step.serial), step.serial, false, TextFor(step.serial)};
      SetValues(e);
      gRecord.text = WriteText(e.text);
      // Without its memo the record is not appended; it would otherwise point to a block that was
      // never properly written.
      if (core::ErrorNr != 0) return;
      table::Append();
      break;
    }
    case Op::Replace:
      gRecord.name = "N" + std::to_string(step.serial);
      gRecord.nr = step.serial;
      table::Replace();
      break;
    case Op::EditText: {
      // The new block number waits in a local until the write is known to have succeeded; on an
      // error the record keeps its old text.
      const int32_t block = WriteText(TextFor(step.serial));
      if (core::ErrorNr != 0) return;
      gRecord.text = block;
      table::Replace();
      break;
    }
    case Op::Delete: table::DeleteRec(); break;
    case Op::Recall: table::RecallRec(); break;
    case Op::Pack: table::Pack(); break;
    case Op::BuildIndex:
      // The name index afresh, as the catalogue rebuilds one it cannot open.
      idx::Set_Index_To(1, "", nullptr);
      if (core::ErrorNr != 0) return;
      idx::Index_On(kIndexes[0].name, kIndexes[0].key);
      if (core::ErrorNr != 0) return;
      // The new index goes into slot 1 only after a build without error; slot 2 with the number
      // index is left alone.
      idx::Set_Index_To(1, kIndexes[0].name, kIndexes[0].key);
      break;
  }
}

Reading Read() {
  Reading r;
  core::ErrorNr = 0;
  table::USE(kTable, &gRecord, sizeof gRecord);
  if (core::ErrorNr != 0) {
    r.problem = "the table does not open: " + core::ErrorText;
    return r;
  }
  r.opened = true;
  for (int32_t n = 1; n <= table::RecCount(); ++n) {
    table::GO(n);
    // Character fields are padded with blanks on disk while the model's names are not, so the
    // padding is cut before comparing.
    Entry e{core::TrimRight(gRecord.name.str()), gRecord.nr, table::Deleted(), {}};
    e.text = ReadText(gRecord.text);
    r.state.push_back(e);
  }
  int slot = 0;
  for (const IndexFile& i : kIndexes) {
    ++slot;
    // An error left by ReadText or by the index before would otherwise count as a refusal of this
    // one.
    core::ErrorNr = 0;
    idx::Set_Index_To(slot, i.name, i.key);
    if (core::ErrorNr != 0) {
      ++r.indexesRebuilt;
      core::ErrorNr = 0;
      idx::Set_Index_To(slot, "", nullptr);
      idx::Index_On(i.name, i.key);
      idx::Set_Index_To(slot, i.name, i.key);
      if (core::ErrorNr != 0) {
        r.problem += std::string(i.name) + " cannot be rebuilt: " + core::ErrorText + "; ";
        // The problem is noted and the next index still gets its turn, so one reading tells about
        // both.
        continue;
      }
    }
    idx::SET_ORDER_TO(slot);
    const std::vector<std::string> expected = ExpectedKeys(i.key);
    const std::vector<std::string> walked = WalkKeys(i.key, static_cast<int>(expected.size()));
    if (walked != expected) r.problem += std::string(i.name) + " walks " + testing::PrintToString(walked) + "; ";
  }
  table::CloseDatabases();
  return r;
}

std::string CheckWithReader(const State& state) {
  static const bool have = qxtest::HaveDbfReader();
  if (!have) {
    static bool told = false;
    if (!told) std::printf("python3-dbfread is not installed: the independent reader's checks are skipped\n");
    told = true;
    return {};
  }
  const std::string json = qxtest::ReadWithDbfReader("MODELLE.DBF");
  // The output lists live records first and deleted ones after this key, so its position divides
  // the names of the two groups. If either key is absent the output is taken for an error message.
  const std::size_t split = json.find("\"deleted\": [");
  if (json.find("\"records\": [") == std::string::npos || split == std::string::npos)
    return "the reader fails: " + json.substr(0, 300);
  // The names in one part of the reader's output, in its order.
  const auto names = [&](std::size_t from, std::size_t to) {
    std::vector<std::string> out;
    const std::string key = "\"NAME\": \"";
    // npos is the largest value, so the test against `to` also ends the loop when nothing more is
    // found.
    for (std::size_t p = json.find(key, from); p < to; p = json.find(key, p + 1)) {
      const std::size_t start = p + key.size();
      out.push_back(json.substr(start, json.find('"', start) - start));
    }
    return out;
  };
  std::vector<std::string> live, deleted;
  for (const Entry& e : state) (e.deleted ? deleted : live).push_back(e.name);
  if (names(0, split) != live || names(split, json.size()) != deleted)
    return "the reader sees other records: " + json.substr(0, 300);
  return {};
}

// With A1, deleted A3 and A4 before, either those three unchanged or exactly A1 and A4 pass; a
// half-moved A1, A4, A4 does not.
bool PackedOrNot(const State& before, const State& actual) { return actual == before || actual == Packed(before); }

}  // namespace reliability
