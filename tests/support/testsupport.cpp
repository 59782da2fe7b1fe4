/*
 * Gives tests a repeatable start state, shell and file helpers, and a way to run code in a forked
 * child and read its screen back. The child registers SendResult to run at exit; it packs
 * snapshots, final screen, attributes and tone count into one byte string and writes it to a pipe.
 * RunInChild in the parent unpacks that string in the same order, so the two must change together.
 * Inside the child, gResultFd and the snapshot vectors link Snapshot and SendResult.
 */
#include "testsupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/start.h"
#include "core/bytes.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/system.h"

namespace qxtest {
namespace {

// The write end of the result pipe in a child; -1 means there is nobody to send to.
int gResultFd = -1;
std::vector<std::string> gSnapshots;
// Runs parallel to gSnapshots: the same index is the same moment.
std::vector<std::string> gSnapshotAttrs;

// One byte per cell, row after row, with no separators between the rows.
std::string ScreenAttrs() {
  std::string attrs;
  for (int r = 1; r <= plat::kScreenRows; ++r)
    for (int c = 1; c <= plat::kScreenCols; ++c)
      attrs += static_cast<char>(plat::headless::Attr(c, r));
  return attrs;
}

void PutU32(std::string& out, uint32_t v) { core::AppendU32(out, v); }

// Too few bytes left give 0 and move pos to the end, so a cut-off result decodes to zeros and
// empty texts.
uint32_t GetU32(const std::string& in, std::size_t& pos) {
  if (pos + 4 > in.size()) {
    pos = in.size();
    return 0;
  }
  pos += 4;
  return core::GetU32(in.data() + pos - 4);
}

void PutText(std::string& out, const std::string& s) {
  PutU32(out, static_cast<uint32_t>(s.size()));
  out += s;
}

std::string GetText(const std::string& in, std::size_t& pos) {
  const uint32_t n = GetU32(in, pos);
  std::string s = in.substr(pos, n);
  // May pass the end when the text was cut; the next GetU32 brings pos back before substr uses it.
  pos += n;
  return s;
}

// Runs in the child at its end, however it ends through exit().
void SendResult() {
  if (gResultFd < 0) return;
  std::string out;
  PutU32(out, static_cast<uint32_t>(gSnapshots.size()));
  for (std::size_t i = 0; i < gSnapshots.size(); ++i) {
    PutText(out, gSnapshots[i]);
    PutText(out, gSnapshotAttrs[i]);
  }
  PutText(out, plat::headless::Screen());
  PutText(out, ScreenAttrs());
  PutU32(out, static_cast<uint32_t>(plat::headless::Tones().size()));
  std::size_t done = 0;
  // A pipe may take only part of the data per call, so the rest is offered again until all is
  // written or a write fails.
  while (done < out.size()) {
    const ssize_t n = ::write(gResultFd, out.data() + done, out.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(gResultFd);
  gResultFd = -1;
}

void FixClock() {
  plat::DateTime now;
  now.year = kYear;
  now.month = kMonth;
  now.day = kDay;
  now.hour = 10;
  plat::SetFixedNow(now);
}

// What the environment holds for every test; nullptr: unset.
struct Variable {
  const char* name;
  const char* value;
};
constexpr Variable kTestEnvironment[] = {
    {"COUNTRY", nullptr},       {"LANG", "C.UTF-8"}, {"LC_ALL", nullptr},
    {"LC_MESSAGES", nullptr},   {"LPT1", nullptr},   {"LPT2", nullptr},
    {"LPT3", nullptr},          {"LPT4", nullptr},   {"QXMODELL_MONO", nullptr},
    {"QXMODELL_NOW", nullptr},  {"TERM", "xterm"},
};

// The variables of the table are forced to their values, while QXMODELL_DATA is filled in only
// when the caller's environment lacks it.
void SetTestEnvironment() {
  for (const Variable& v : kTestEnvironment) {
    if (v.value == nullptr)
      ::unsetenv(v.name);
    else
      ::setenv(v.name, v.value, 1);
  }
  ::setenv("QXMODELL_DATA", QX_TEST_DATA_DIR, 0);
}

}  // namespace

void ResetProgramState() {
  SetTestEnvironment();
  plat::SetProgramPath("");
  plat::SetMonochrome(false);
  plat::StartHeadless();
  FixClock();
  plat::ClearFaults();
  plat::SetDiskBudget(-1);
  plat::SetMemoryBudget(-1);
  // Comes last, when environment, back end and clock are set and no fault or budget can disturb
  // the start-up.
  app::StartSubsystems();
}

std::string ProgramPath() { return QX_TEST_PROGRAM; }

namespace {
// The name goes into the shell command as it is, so it must be a plain module name.
bool HavePythonModule(const std::string& module) {
  return std::system(("/usr/bin/python3 -c 'import " + module + "' >/dev/null 2>&1").c_str()) == 0;
}
}  // namespace

bool HaveDbfReader() { return HavePythonModule("dbfread"); }
bool HavePythonDbf() { return HavePythonModule("dbf"); }

bool HaveProgram(const std::string& name) {
  return std::system(("command -v '" + name + "' >/dev/null 2>&1").c_str()) == 0;
}

// Captures standard output only; callers add 2>&1 for the rest. The command's exit status is
// dropped, and a failed popen gives an empty text.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

std::string ReadWithDbfReader(const std::filesystem::path& table) {
  return RunCommand(std::string("/usr/bin/python3 ") + QX_TEST_SOURCE_DIR + "/dbfcheck.py '" +
                    table.string() + "' 2>&1");
}

std::string RunPythonDbf(const std::string& mode, const std::filesystem::path& table) {
  return RunCommand(std::string("/usr/bin/python3 ") + QX_TEST_SOURCE_DIR + "/dbfmemo.py " + mode + " '" +
                    table.string() + "' 2>&1");
}

void TempDirTest::SetUp() {
  char tmpl[] = "/tmp/qxtest-XXXXXX";
  // mkdtemp writes the final name into tmpl, which is why it is a writable array.
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  dir_ = tmpl;
  std::filesystem::current_path(dir_);
  ResetProgramState();
}

void TempDirTest::TearDown() {
  std::error_code ec;
  // Steps out first, so that the process does not stay in a deleted folder.
  std::filesystem::current_path("/tmp", ec);
  std::filesystem::remove_all(dir_, ec);
}

// A missing file gives an empty text, just like an empty file.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Snapshot() {
  gSnapshots.push_back(plat::headless::Screen());
  gSnapshotAttrs.push_back(ScreenAttrs());
}

RunResult RunInChild(const std::function<void()>& script, const std::function<void()>& body) {
  RunResult result;
  int fds[2];
  if (::pipe(fds) != 0) return result;
  // Text still buffered at the fork would be copied into the child and printed twice.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    gResultFd = fds[1];
    // The fork copied the parent's snapshots, which do not belong to this result.
    gSnapshots.clear();
    gSnapshotAttrs.clear();
    // The back end and the clock start afresh; other program state is what the parent had at the
    // fork.
    plat::StartHeadless();
    FixClock();
    std::atexit(SendResult);
    if (script) script();
    body();
    std::exit(0);
  }
  ::close(fds[1]);
  // The parent's write end is closed by now, or read would never see the end. Reading before
  // waitpid matters too: a child with more data than the pipe holds would block and never exit.
  std::string data;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) data.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::size_t pos = 0;
  // A child that was killed ran no exit handler and sent nothing; the screen and lists stay empty.
  if (data.empty()) return result;
  const uint32_t count = GetU32(data, pos);
  for (uint32_t i = 0; i < count; ++i) {
    result.snapshots.push_back(GetText(data, pos));
    const std::string attrs = GetText(data, pos);
    result.snapshotAttrs.emplace_back(attrs.begin(), attrs.end());
  }
  result.screen = GetText(data, pos);
  const std::string attrs = GetText(data, pos);
  result.attrs.assign(attrs.begin(), attrs.end());
  result.tones = static_cast<int>(GetU32(data, pos));
  return result;
}

// Rows count from 1: of "a\nb", row 2 is "b" and row 3 is empty.
std::string RowOf(const std::string& screen, int row) {
  std::size_t start = 0;
  for (int r = 1; r < row; ++r) {
    start = screen.find('\n', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const std::size_t end = screen.find('\n', start);
  return screen.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace qxtest
