// Shared pieces of the fuzz targets. Every target is one function,
// LLVMFuzzerTestOneInput, that hands outside bytes to one reader of the
// program and then checks what must hold afterwards; a broken rule ends the
// run through FUZZ_CHECK (abort), which libFuzzer and the plain driver of
// `make test` both report. The targets run in a private folder (in memory
// where the machine has one) on the headless back end, with the program's
// start-up run before every input so that no input sees another's state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

// The input as the fuzzer passes it.
inline std::string_view Bytes(const uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Before every input: the private folder as the current directory (made on
// first use), the test environment's variables, a fresh headless console
// with the fixed date of the tests, no faults or budgets, every subsystem
// started as the program starts it, HaltOnError off (a damaged file must
// give the system's error, never end the program), no files left.
void Reset();

// Whole files of the private folder.
void WriteFile(const std::string& name, std::string_view bytes);
std::string ReadFile(const std::string& name);
bool FileExists(const std::string& name);

// A field of a table that a target writes for itself.
struct Column {
  std::string name;
  char type;
  uint8_t length;
  uint8_t decimals = 0;
};
// The bytes of a dBASE III table of `columns` holding `records` (each the
// whole record, deleted flag first), with its end mark.
std::string TableBytes(const std::vector<Column>& columns, const std::vector<std::string>& records);
// A new, empty memo file (a table with memo fields needs one to open).
std::string EmptyMemoFile();
// The bytes of a model table the program itself made: `fill` is called once
// per model with ModelRecord cleared, sets its fields, and the model is appended.
std::string ModelTable(int models, void (*fill)(int model));

// Changes `file` by the patches of `input`: three bytes each, a 16-bit
// little-endian offset (taken modulo the file's size) and the new byte. Lets
// a target start from a sound file the program wrote and damage it a little.
void Patch(std::string& file, std::string_view input);

// Queues `keys`, then `closing` a few times, each behind a pause that a
// program emptying the keyboard (after a notice) does not read past: the
// closing keys still arrive however the typed keys left the program.
void TypeThenClose(std::string_view keys, std::string_view closing);

// Ends the run with a report of the rule that did not hold.
[[noreturn]] void Fail(const char* rule, const char* file, int line);

// Cuts the input into parts at the first `count - 1` occurrences of a
// separator byte; parts missing at the end are empty. Lets one input carry a
// file and the texts that work on it.
std::string_view Part(std::string_view input, int index, char separator = '\xFF');

}  // namespace fuzzing

#define FUZZ_CHECK(rule) \
  do { \
    if (!(rule)) ::fuzzing::Fail(#rule, __FILE__, __LINE__); \
  } while (0)
