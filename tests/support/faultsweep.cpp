/*
 * Runs an operation once without a fault to count its writes, then repeats it with each of those
 * writes failing in turn. SweepWrites holds the loops and assertions, RunOnce makes one run from
 * an emptied folder and fills in the outcome fields of the WriteFault, and Inject arms the fault.
 * The fault is armed after setup, so nth counts from the operation's own first write. Faults are
 * cleared before the check looks at what was left on disk.
 */
#include "faultsweep.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/errors.h"
#include "platform/files.h"
#include "testsupport.h"

namespace qxtest {
namespace {

constexpr uint16_t kRefusedWrite = plat::doserr::DeviceWriteFault;

// Empties whatever folder is current, so a sweep has to run inside a test's own temporary folder.
void EmptyFolder() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path(), ec))
    std::filesystem::remove_all(entry.path(), ec);
}

void Inject(const WriteFault& f) {
  switch (f.failure) {
    case WriteFailure::Error:
      plat::InjectFault(plat::FileOp::Write, f.nth, kRefusedWrite);
      break;
    case WriteFailure::Short:
      // The error argument is 0 here; the fourth argument cuts the write short instead of refusing
      // it.
      plat::InjectFault(plat::FileOp::Write, f.nth, 0, plat::kHalfWrite);
      break;
    case WriteFailure::DiskFull:
      plat::InjectFault(plat::FileOp::Write, f.nth, plat::kDiskFull);
      break;
    case WriteFailure::Kill:
      plat::InjectFault(plat::FileOp::Write, f.nth, plat::kEndProcess);
      break;
  }
}

// One run: fresh files, the fault, the operation; the writes it made.
int RunOnce(const Sweep& sweep, WriteFault& f) {
  EmptyFolder();
  ResetProgramState();
  core::HaltOnError = false;
  sweep.setup();
  // An error left behind by setup must not count as one the operation reported.
  core::ErrorNr = 0;
  int writes = 0;
  if (sweep.inChild) {
    const RunResult r = RunInChild(nullptr, [&] {
      core::HaltOnError = false;
      const uint64_t before = plat::CallCount(plat::FileOp::Write);
      if (f.nth > 0) Inject(f);
      sweep.operation();
      // The counting run tells its writes through the exit code.
      std::exit(f.nth == 0 ? static_cast<int>(plat::CallCount(plat::FileOp::Write) - before)
                           : (core::ErrorNr != 0 ? 1 : 0));
    });
    // In the counting run this is the number of writes, not a verdict; a check tells that run
    // apart by nth being 0.
    f.exitCode = r.exitCode;
    writes = f.nth == 0 ? r.exitCode : 0;
    // The child's ErrorNr is lost with the child, which turns it into exit code 1 instead.
    f.reported = 0;
  } else {
    const uint64_t before = plat::CallCount(plat::FileOp::Write);
    if (f.nth > 0) Inject(f);
    sweep.operation();
    f.reported = core::ErrorNr;
    writes = static_cast<int>(plat::CallCount(plat::FileOp::Write) - before);
  }
  plat::ClearFaults();
  plat::SetDiskBudget(-1);
  ResetProgramState();
  core::HaltOnError = false;
  return writes;
}

}  // namespace

std::string WriteFault::Describe() const {
  if (nth == 0) return "no fault";
  const char* kind = failure == WriteFailure::Error      ? "refused"
                     : failure == WriteFailure::Short    ? "short"
                     : failure == WriteFailure::DiskFull ? "on a full disk"
                                                         : "killed before";
  return "write " + std::to_string(nth) + " " + kind + " (reported " + std::to_string(reported) +
         ", exit " + std::to_string(exitCode) + ")";
}

int SweepWrites(const Sweep& sweep) {
  WriteFault counting;
  const int writes = RunOnce(sweep, counting);
  {
    SCOPED_TRACE(counting.Describe());
    EXPECT_EQ(counting.reported, 0) << core::ErrorText;
    sweep.check(counting);
  }
  // A kill would end the test program itself, so without a child its inner loop runs zero times.
  // An operation with 3 writes gets 9 faulty runs in the process itself and 12 in a child.
  for (WriteFailure failure : {WriteFailure::Error, WriteFailure::Short, WriteFailure::DiskFull, WriteFailure::Kill})
    for (int nth = 1; nth <= writes && (failure != WriteFailure::Kill || sweep.inChild); ++nth) {
      WriteFault f;
      f.failure = failure;
      f.nth = nth;
      RunOnce(sweep, f);
      // The trace is built after the run, because reported and exitCode are known only then.
      SCOPED_TRACE(f.Describe());
      // A full disk or a kill need not be reported; those runs are judged by the check alone.
      if (failure == WriteFailure::Error || failure == WriteFailure::Short) {
        EXPECT_TRUE(f.Failed()) << "a failed write went unreported";
      }
      sweep.check(f);
    }
  return writes;
}

}  // namespace qxtest
