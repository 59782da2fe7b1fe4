// Shared test helpers: every test runs in its own empty temporary folder, on
// the headless back end, with a fixed date; helpers type keys, read the
// screen back, and run the whole program in a child process.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/keys.h"

namespace qxtest {

// The fixed "now" of every test: Tuesday, 22 December 2026, 10:00:00.
inline constexpr int kYear = 2026, kMonth = 12, kDay = 22;

// Puts the program back to where its start-up leaves it, so that a test
// never sees what another left behind, whatever the order or process: the
// environment variables tests set back to the test environment (COUNTRY,
// LPT1 to LPT4, QXMODELL_MONO unset; LANG C.UTF-8 ...), the headless back end
// with a blank colour screen, the clock fixed, no injected faults or budgets,
// then the program's own start-up of every subsystem in its order
// (app::StartSubsystems). HaltOnError is on afterwards, as after the start.
// TempDirTest::SetUp calls it; a test that restarts the program calls it again.
void ResetProgramState();

// Base fixture: a fresh temporary folder as the current directory, then
// ResetProgramState.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path dir_;
};

// The built program (for tests that start it in a real terminal).
std::string ProgramPath();

// Runs a shell command of the test itself and returns what it printed.
std::string RunCommand(const std::string& command);
// A program of that name is on PATH (for checks that skip without it).
bool HaveProgram(const std::string& name);

// An independent dBASE reader (Python's dbfread): the table's fields and
// records as JSON, or an empty text when the reader is not installed.
std::string ReadWithDbfReader(const std::filesystem::path& table);
bool HaveDbfReader();
// The other independent reader and writer (Python's dbf, dbfmemo.py): "read"
// prints each record's memo texts as JSON; "write" makes the table that
// dbfmemo.py describes. Empty output when the library is not installed.
std::string RunPythonDbf(const std::string& mode, const std::filesystem::path& table);
bool HavePythonDbf();

// Whole files, byte for byte.
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

// Result of running the program (or any function) in a child process.
struct RunResult {
  int exitCode = -1;       // the child's exit status, -1 when it was killed
  std::string screen;      // final screen, rows joined by "\n" (UTF-8)
  std::vector<std::string> snapshots;  // screens taken by Snapshot()
  std::vector<std::vector<uint8_t>> snapshotAttrs;  // their attributes, 80 x 25 each
  std::vector<uint8_t> attrs;          // final attributes, 80 x 25
  int tones = 0;           // sounds and bells recorded
};

// Runs `body` in a forked child on the headless back end, in the current
// folder, with the key script that `script` sets up (plat::headless::Type,
// Then, ...). The child's end (normal exit or halt) is captured.
RunResult RunInChild(const std::function<void()>& script, const std::function<void()>& body);
// In a script: records the screen at this point (RunResult::snapshots).
void Snapshot();

// Attribute of the final screen in a RunResult.
inline uint8_t AttrAt(const RunResult& r, int col, int row) {
  return r.attrs.at(static_cast<std::size_t>(plat::CellIndex(col, row)));
}
// Attribute of a cell in snapshot `n`.
inline uint8_t SnapshotAttr(const RunResult& r, std::size_t n, int col, int row) {
  return r.snapshotAttrs.at(n).at(static_cast<std::size_t>(plat::CellIndex(col, row)));
}
// One row of a screen text as joined by RunResult::screen.
std::string RowOf(const std::string& screen, int row);

}  // namespace qxtest
