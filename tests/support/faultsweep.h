// Fault sweeps: an operation that writes runs once to count its writes, then
// once for every write and every way a write fails, with that write failing;
// after each run a check reopens the files and holds them against an oracle.
// The one helper for every writer's sweep.
#pragma once

#include <functional>
#include <string>

namespace qxtest {

enum class WriteFailure {
  Error,     // the write is refused (DOS error 29, write fault)
  Short,     // the write puts down half its bytes (a disk that filled up)
  DiskFull,  // the disk is full from this write on (plat::kDiskFull)
  Kill,      // the process ends before this write, as a kill ends it (in a child only)
};

struct WriteFault {
  WriteFailure failure = WriteFailure::Error;
  int nth = 0;              // the failing write, from 1; 0 in the counting run
  uint16_t reported = 0;    // ErrorNr as the operation left it
  int exitCode = 0;         // the child's exit code when the operation ran in one
  // The operation reported a failure (ErrorNr, or the child's exit code).
  bool Failed() const { return reported != 0 || exitCode != 0; }
  // "write 3 refused" and the like, for failure messages.
  std::string Describe() const;
};

struct Sweep {
  // Writes the files the operation starts from (the folder is emptied and
  // the program state reset before); its own writes are not counted.
  std::function<void()> setup;
  // The operation under test; leaves its outcome in ErrorNr.
  std::function<void()> operation;
  // After the operation (faults cleared, program state reset, files as the
  // operation left them): reopens the files and checks them.
  std::function<void(const WriteFault&)> check;
  // Run the operation in a child process (for operations whose failures
  // end the program, such as a run-time error).
  bool inChild = false;
};

// Runs the sweep (with kills too when the operation runs in a child) and returns how many writes the operation made without a
// fault (the check also runs after that counting run, with nth 0). For a
// failed write of kind Error or Short, an operation that reports nothing
// (ErrorNr 0 and, in a child, exit code 0) fails the test: every failure is
// reported by the operation that met it.
int SweepWrites(const Sweep& sweep);

}  // namespace qxtest
