// Data safety of the table engine: a failed or interrupted append or pack
// (an injected write error, a short write on a full disk, a killed process)
// never loses, doubles or garbles a record. The engine's own reading and the
// independent dBASE reader are the oracles.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "platform/files.h"
#include "tablehelpers.h"

namespace {

using namespace tabletest;
using qxtest::ReadFile;

class SafetyTest : public TableTest {};

// The records as the engine reads them: "R5" for a live one, "*R5" for one
// marked deleted, in file order.
std::vector<std::string> EngineView(const std::string& table) {
  std::vector<std::string> out;
  table::USE(table, nullptr, 0);
  if (core::ErrorNr != 0) return {"open failed: " + core::ErrorText};
  for (int32_t r = 1; r <= table::RecCount(); ++r) {
    table::GO(r);
    out.push_back((table::Deleted() ? "*" : "") + core::TrimRight(table::FieldText(1)));
  }
  table::CloseArea();
  return out;
}

// The live records of `view`.
std::vector<std::string> Live(const std::vector<std::string>& view) {
  std::vector<std::string> out;
  for (const std::string& r : view)
    if (r.empty() || r[0] != '*') out.push_back(r);
  return out;
}

// The independent reader's live records, as JSON objects.
std::string ReaderRecords(const std::vector<std::string>& live) {
  std::string json = "\"records\": [";
  for (std::size_t i = 0; i < live.size(); ++i)
    json += (i ? ", " : "") + std::string("{\"NAME\": \"") + live[i] + "\"}";
  return json + "]";
}

void ExpectReaderSees(const std::string& file, const std::vector<std::string>& live,
                      const std::string& trace) {
  if (!qxtest::HaveDbfReader()) return;
  const std::string json = qxtest::ReadWithDbfReader(file);
  EXPECT_NE(json.find(ReaderRecords(live)), std::string::npos) << trace << "\n" << json;
}

// ---- Pack ----------------------------------------------------------------------

const std::vector<std::string> kBeforePack = {"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9"};
const std::vector<int> kDeleted = {1, 3, 4, 8};
const std::vector<std::string> kPacked = {"R2", "R5", "R6", "R7", "R9"};

// After any failure: each live record exactly once and in order, deleted
// ones still marked or gone.
void ExpectPackOutcome(const std::string& trace) {
  const std::vector<std::string> view = EngineView("A");
  EXPECT_EQ(Live(view), kPacked) << trace;
  for (const std::string& r : view)
    if (r[0] == '*') {
      const int n = std::stoi(r.substr(2));
      EXPECT_NE(std::find(kDeleted.begin(), kDeleted.end(), n), kDeleted.end()) << trace << " " << r;
    }
  ExpectReaderSees("A.DBF", kPacked, trace);
}

struct PackFault {
  plat::FileOp op;
  uint16_t error;
  int32_t shortBytes;
  const char* name;
};

const PackFault kPackFaults[] = {
    {plat::FileOp::Write, 5, -1, "write refused"},
    {plat::FileOp::Write, 0, 3, "short write"},
    {plat::FileOp::Read, 5, -1, "read refused"},
    {plat::FileOp::Seek, 5, -1, "seek refused"},
    {plat::FileOp::Commit, 5, -1, "commit refused"},
    {plat::FileOp::Truncate, 5, -1, "cut refused"},
};

TEST_F(SafetyTest, PackShouldNeverDoubleOrLoseARecordWhateverCallFails) {
  for (const PackFault& f : kPackFaults) {
    for (int nth = 1; nth <= 60; ++nth) {
      const std::string trace = std::string(f.name) + " at call " + std::to_string(nth);
      WriteLetters("A.DBF", 9, kDeleted);
      table::USE("A", nullptr, 0);
      plat::InjectFault(f.op, nth, f.error, f.shortBytes);
      table::Pack();
      const uint16_t error = core::ErrorNr;
      plat::ClearFaults();
      table::CloseArea();
      ExpectPackOutcome(trace);
      if (error == 0) break;  // the fault came after the pack's last call
    }
  }
}

TEST_F(SafetyTest, PackShouldNeverDoubleOrLoseARecordWhenKilledAtAnyCall) {
  const PackFault kills[] = {
      {plat::FileOp::Write, plat::kEndProcess, -1, "killed before a write"},
      {plat::FileOp::Write, plat::kEndProcess, 2, "killed inside a write"},
      {plat::FileOp::Commit, plat::kEndProcess, -1, "killed before a commit"},
      {plat::FileOp::Truncate, plat::kEndProcess, -1, "killed before the cut"},
  };
  for (const PackFault& f : kills) {
    for (int nth = 1; nth <= 60; ++nth) {
      const std::string trace = std::string(f.name) + " at call " + std::to_string(nth);
      WriteLetters("A.DBF", 9, kDeleted);
      const qxtest::RunResult r = qxtest::RunInChild(nullptr, [&] {
        core::HaltOnError = false;
        table::USE("A", nullptr, 0);
        plat::InjectFault(f.op, nth, f.error, f.shortBytes);
        table::Pack();
      });
      ExpectPackOutcome(trace);
      if (r.exitCode != plat::kEndProcessExit) break;  // the pack ran to its end
    }
  }
}

TEST_F(SafetyTest, PackInBlocksShouldNeverDoubleOrLoseARecordWhenKilledInsideAnyWrite) {
  // Records move many at a time, each block bounded by the gap behind it:
  // blocks of two, then of forty-two and forty-three, each after its note.
  std::vector<int> deleted = {2, 3, 300};
  for (int r = 101; r <= 140; ++r) deleted.push_back(r);
  std::vector<std::string> expected;
  for (int r = 1; r <= 400; ++r)
    if (std::find(deleted.begin(), deleted.end(), r) == deleted.end()) expected.push_back("R" + std::to_string(r));
  for (const int32_t shortBytes : {-1, 15}) {
    for (int nth = 1; nth <= 400; ++nth) {
      const std::string trace = "killed at write " + std::to_string(nth) + " after " + std::to_string(shortBytes) + " bytes";
      WriteLetters("A.DBF", 400, deleted);
      const qxtest::RunResult r = qxtest::RunInChild(nullptr, [&] {
        core::HaltOnError = false;
        table::USE("A", nullptr, 0);
        plat::InjectFault(plat::FileOp::Write, nth, plat::kEndProcess, shortBytes);
        table::Pack();
      });
      ASSERT_EQ(Live(EngineView("A")), expected) << trace;
      if (r.exitCode != plat::kEndProcessExit) break;  // the pack ran to its end
    }
  }
  ExpectReaderSees("A.DBF", expected, "after the last kill");
}

TEST_F(SafetyTest, PackShouldSurviveKillsAtRandomMoments) {
  // A larger table, packed by a child that is killed after a random time.
  // Fixed seed; whatever moment the kill hits, the next open completes.
  std::vector<int> deleted;
  std::vector<std::string> expected;
  for (int r = 1; r <= 3000; ++r) {
    if (r % 3 == 1) deleted.push_back(r);
    else expected.push_back("R" + std::to_string(r));
  }
  uint32_t state = 2026;
  for (int trial = 0; trial < 12; ++trial) {
    WriteLetters("A.DBF", 3000, deleted);
    state = state * 1103515245u + 12345u;
    const useconds_t delay = 200 + (state >> 8) % 20000;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      qxtest::ResetProgramState();
      core::HaltOnError = false;
      table::USE("A", nullptr, 0);
      table::Pack();
      ::_exit(0);
    }
    ::usleep(delay);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::string trace = "trial " + std::to_string(trial) + ", kill after " + std::to_string(delay) + " us";
    EXPECT_EQ(Live(EngineView("A")), expected) << trace;
    if (trial % 4 == 0) ExpectReaderSees("A.DBF", expected, trace);
  }
}

TEST_F(SafetyTest, PackOfADbase2TableShouldLeaveItsHeaderAlone) {
  // dBASE II headers have no reserved bytes for the pack note.
  std::string bytes(521, '\0');
  bytes[0] = 2;
  core::PutU16(bytes.data() + 1, 3);
  core::PutU16(bytes.data() + 6, 6);
  const char name[] = "NAME";
  std::copy(name, name + 4, bytes.begin() + 8);
  bytes[8 + 11] = 'C';
  bytes[8 + 12] = 5;
  bytes[24] = 13;
  bytes += " R1   *R2    R3   \x1A";
  qxtest::WriteFile("B.DBF", bytes);
  table::USE("B", nullptr, 0);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  table::Pack();
  EXPECT_EQ(core::ErrorNr, 0) << core::ErrorText;
  table::CloseArea();
  const std::string after = ReadFile("B.DBF");
  EXPECT_EQ(after.substr(8, 17), bytes.substr(8, 17));
  EXPECT_EQ(after.substr(521), " R1    R3   \x1A");
}

// ---- Append ----------------------------------------------------------------------

class AppendSafetyTest : public SafetyTest {
 protected:
  void SetUp() override {
    SafetyTest::SetUp();
    table::SetFlushOn();  // as the program runs: header and end mark at once
  }
  // Appends "NEW"; true when the engine reported no error.
  static bool AppendNew() {
    table::USE("A", &record_, sizeof record_);
    table::ClearRecord();
    record_.name.assign("NEW");
    table::Append();
    const bool ok = core::ErrorNr == 0;
    plat::ClearFaults();
    plat::SetDiskBudget(-1);
    table::CloseArea();
    return ok;
  }
  static inline LettersRecord record_{};
};

const std::vector<std::string> kThree = {"R1", "R2", "R3"};
const std::vector<std::string> kFour = {"R1", "R2", "R3", "NEW"};

TEST_F(AppendSafetyTest, AFailedAppendShouldLeaveTheFileExactlyAsBefore) {
  const PackFault faults[] = {
      {plat::FileOp::Write, 5, -1, "write refused"},
      {plat::FileOp::Write, 0, 3, "short write"},
      {plat::FileOp::Write, 0, 0, "nothing written"},
      {plat::FileOp::Seek, 5, -1, "seek refused"},
      {plat::FileOp::Commit, 5, -1, "commit refused"},
      {plat::FileOp::Read, 5, -1, "read refused"},
  };
  for (const PackFault& f : faults) {
    for (int nth = 1; nth <= 12; ++nth) {
      const std::string trace = std::string(f.name) + " at call " + std::to_string(nth);
      WriteLetters("A.DBF", 3);
      const std::string before = ReadFile("A.DBF");
      plat::InjectFault(f.op, nth, f.error, f.shortBytes);
      const bool ok = AppendNew();
      if (ok) {
        EXPECT_EQ(EngineView("A"), kFour) << trace;
        ExpectReaderSees("A.DBF", kFour, trace);
        break;
      }
      EXPECT_EQ(ReadFile("A.DBF"), before) << trace;
      // The user frees space or the fault passes: the next append works.
      ASSERT_TRUE(AppendNew()) << trace << ": " << core::ErrorText;
      EXPECT_EQ(EngineView("A"), kFour) << trace;
      ExpectReaderSees("A.DBF", kFour, trace);
    }
  }
}

TEST_F(AppendSafetyTest, AnAppendOnAFullDiskShouldChangeNothing) {
  for (int64_t room = 0; room <= 7; ++room) {
    WriteLetters("A.DBF", 3);
    const std::string before = ReadFile("A.DBF");
    plat::SetDiskBudget(room);
    const bool ok = AppendNew();
    const std::string trace = "room for " + std::to_string(room) + " bytes";
    if (room < 6) {
      EXPECT_FALSE(ok) << trace;
      EXPECT_EQ(ReadFile("A.DBF"), before) << trace;
    }
    if (!ok) {
      ASSERT_TRUE(AppendNew()) << trace;
    }
    EXPECT_EQ(EngineView("A"), kFour) << trace;
  }
}

TEST_F(AppendSafetyTest, AnAppendKilledAtAnyCallShouldLeaveNoGarbageRecord) {
  for (int nth = 1; nth <= 12; ++nth) {
    for (int32_t shortBytes : {-1, 2}) {
      const std::string trace = "killed at write " + std::to_string(nth) + " after " +
                                std::to_string(shortBytes) + " bytes";
      WriteLetters("A.DBF", 3);
      qxtest::RunInChild(nullptr, [&] {
        core::HaltOnError = false;
        table::SetFlushOn();
        plat::InjectFault(plat::FileOp::Write, nth, plat::kEndProcess, shortBytes);
        AppendNew();
      });
      const std::vector<std::string> view = EngineView("A");
      EXPECT_TRUE(view == kThree || view == kFour) << trace << ": " << testing::PrintToString(view);
      // Whatever the engine sees, the next append lands behind it.
      ASSERT_TRUE(AppendNew()) << trace;
      std::vector<std::string> after = view;
      after.push_back("NEW");
      EXPECT_EQ(EngineView("A"), after) << trace;
      ExpectReaderSees("A.DBF", after, trace);
    }
  }
}

TEST_F(AppendSafetyTest, AnAppendPastTheLargestOffsetShouldBeRefusedAsAFullDisk) {
  // A sparse file that ends just short of 4 GiB: one more record does not fit.
  WriteLetters("A.DBF", 3);
  const uint64_t size = 0xFFFFFFFFull - 4;
  std::error_code ec;
  std::filesystem::resize_file("A.DBF", size, ec);
  if (ec) GTEST_SKIP() << "no room for a sparse 4 GiB file here";
  table::USE("A", &record_, sizeof record_);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  const int32_t count = table::RecCount();
  table::ClearRecord();
  table::Append();
  EXPECT_EQ(core::ErrorNr, plat::doserr::WriteFault);
  EXPECT_EQ(table::RecCount(), count);
  table::CloseArea();
  EXPECT_EQ(std::filesystem::file_size("A.DBF"), size);
  std::ifstream in("A.DBF", std::ios::binary);
  char header[8] = {};
  in.read(header, sizeof header);
  EXPECT_EQ(core::GetU32(header + 4), 3u);  // the header's count as it was
}

}  // namespace
