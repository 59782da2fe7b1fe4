/*
 * Gives each fuzz input the same starting state, builds the files it works on and reports a broken
 * rule. Reset must run first: the file helpers take relative names, which land in the private
 * folder only once it is the current directory. TableBytes and EmptyMemoFile assemble files byte
 * by byte, while ModelTable lets the program write one and reads it back. Fail aborts the process,
 * so a broken rule is never returned to a caller.
 */
#include "fuzzing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/model.h"
#include "app/start.h"
#include "core/bytes.h"
#include "core/errors.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/system.h"
#include "table/table.h"

namespace fuzzing {
namespace {

std::string gFolder;

// A folder of our own, in memory where /dev/shm exists: every input writes
// its files anew, and the disk would slow that down for nothing.
void EnterPrivateFolder() {
  // Later calls only change back to the folder, so relative names resolve there even if the
  // current directory has moved.
  if (!gFolder.empty()) {
    std::filesystem::current_path(gFolder);
    return;
  }
  for (const char* base : {"/dev/shm", "/tmp"}) {
    std::string tmpl = std::string(base) + "/qxfuzz-XXXXXX";
    if (::mkdtemp(tmpl.data()) != nullptr) {
      gFolder = tmpl;
      break;
    }
  }
  if (gFolder.empty()) Fail("a private folder can be made", __FILE__, __LINE__);
  std::filesystem::current_path(gFolder);
  // The handler leaves the folder before deleting it. It runs on a normal exit only: abort in Fail
  // skips it, so the folder of a failed run stays behind.
  std::atexit([] {
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(gFolder, ec);
  });
}

void EmptyFolder() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(gFolder, ec))
    std::filesystem::remove_all(entry.path(), ec);
}

// These values replace inherited ones, except QXMODELL_DATA: its overwrite argument is 0, so a
// value from the caller's environment wins.
void SetEnvironment() {
  ::setenv("LANG", "C.UTF-8", 1);
  ::setenv("TERM", "xterm", 1);
  for (const char* name : {"COUNTRY", "LC_ALL", "LPT2", "LPT3", "LPT4", "QXMODELL_MONO", "QXMODELL_NOW"})
    ::unsetenv(name);
  // Printing goes to a file in the private folder, never to a spooler.
  ::setenv("LPT1", "LPT1.OUT", 1);
#ifdef QX_FUZZ_DATA_DIR
  ::setenv("QXMODELL_DATA", QX_FUZZ_DATA_DIR, 0);
#endif
}

}  // namespace

void Reset() {
  EnterPrivateFolder();
  EmptyFolder();
  SetEnvironment();
  plat::SetMonochrome(false);
  plat::StartHeadless();
  plat::DateTime now;
  now.year = 2026;
  now.month = 12;
  now.day = 22;
  now.hour = 10;
  plat::SetFixedNow(now);
  plat::ClearFaults();
  plat::SetDiskBudget(-1);
  plat::SetMemoryBudget(-1);
  app::StartSubsystems();
  // Set after the start-up, so that no value left there by StartSubsystems survives.
  core::HaltOnError = false;
}

void WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("the input file can be written", __FILE__, __LINE__);
}

// A missing file gives an empty string, just as an empty file does.
std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool FileExists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}

// For columns of 8, 7, 1 and 8 bytes a record takes 1 + 24 = 25 bytes and the header 32 * 5 + 1 =
// 161; four records make 161 + 100 + 1 = 262 bytes.
std::string TableBytes(const std::vector<Column>& columns, const std::vector<std::string>& records) {
  bool memo = false;
  uint16_t recordLength = 1;
  for (const Column& c : columns) {
    recordLength = static_cast<uint16_t>(recordLength + c.length);
    memo = memo || c.type == 'M';
  }
  const auto headerLength = static_cast<uint16_t>(32 * (columns.size() + 1) + 1);
  std::string s(headerLength, '\0');
  s[0] = static_cast<char>(memo ? 131 : 3);
  // The year counts from 1900: 126 is 2026, the date Reset fixes.
  s[1] = 126;
  s[2] = 12;
  s[3] = 22;
  core::PutU32(&s[4], static_cast<uint32_t>(records.size()));
  core::PutU16(&s[8], headerLength);
  core::PutU16(&s[10], recordLength);
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const std::size_t at = 32 + 32 * k;
    // At most 10 characters, so the eleventh byte stays zero and ends the name.
    columns[k].name.copy(&s[at], 10);
    s[at + 11] = columns[k].type;
    s[at + 16] = static_cast<char>(columns[k].length);
    s[at + 17] = static_cast<char>(columns[k].decimals);
  }
  s[headerLength - 1] = 13;
  for (const std::string& r : records) {
    std::string record = r;
    // Short records are padded with spaces and long ones cut, keeping every record at the length
    // in the header.
    record.resize(recordLength, ' ');
    s += record;
  }
  return s + '\x1A';
}

std::string EmptyMemoFile() {
  std::string memo(513, '\0');
  memo[0] = 1;
  memo[512] = 26;
  return memo;
}

std::string ModelTable(int models, void (*fill)(int model)) {
  app::CreateModelTable(app::kModelTable);
  table::USE("QXMODELL", &app::ModelRecord, sizeof app::ModelRecord);
  FUZZ_CHECK(core::ErrorNr == 0);
  for (int n = 0; n < models; ++n) {
    table::ClearRecord();
    fill(n);
    table::Append();
    FUZZ_CHECK(core::ErrorNr == 0);
  }
  // Closed before the file is read back.
  table::CloseDatabases();
  return ReadFile(app::kModelTable);
}

void Patch(std::string& file, std::string_view input) {
  if (file.empty()) return;
  // One or two bytes left over are ignored. The bytes 05 01 41 (hex) on a file of 200 bytes give
  // offset 261 % 200 = 61, which becomes 41.
  for (std::size_t k = 0; k + 3 <= input.size(); k += 3) {
    const std::size_t at = core::GetU16(input.data() + k) % file.size();
    file[at] = input[k + 2];
  }
}

void TypeThenClose(std::string_view keys, std::string_view closing) {
  plat::headless::Type(keys);
  for (int k = 0; k < 4; ++k) {
    plat::headless::Then([] {});
    plat::headless::Type(closing);
  }
}

void Fail(const char* rule, const char* file, int line) {
  std::fprintf(stderr, "\n%s:%d: rule broken: %s\n", file, line, rule);
  std::fflush(stderr);
  std::abort();
}

// For "ab", separator, "cd", index 0 gives "ab", 1 gives "cd" and 2 is empty. The result points
// into the input's bytes, which must outlive it.
std::string_view Part(std::string_view input, int index, char separator) {
  for (int k = 0; k < index; ++k) {
    const std::size_t at = input.find(separator);
    if (at == std::string_view::npos) return {};
    input.remove_prefix(at + 1);
  }
  return input.substr(0, input.find(separator));
}

}  // namespace fuzzing
