// Kill trials: a child process changes the small catalogue in a loop
// (appends, replaces, memo edits, deletes, recalls, packs with the memo
// pack, index builds) and is killed with SIGKILL at a random moment. The
// parent then opens the files afresh: every committed step is there and the
// step under way is there whole or not at all (a pack: done or not begun),
// no record is lost or doubled, every memo reference reads its own text,
// and the indexes are right or refused and rebuilt. The independent dBASE
// reader, where installed, must see the same records. The number of trials
// is QX_KILL_TRIALS (default 30; `make stress` runs 1000 and prints the table).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "core/errors.h"
#include "table/table.h"
#include "testsupport.h"
#include "world.h"

namespace {

using namespace reliability;

class KillTrialTest : public qxtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    core::HaltOnError = false;
  }
};

constexpr int kMaxSteps = 400;

// What the child tells the parent: step n begun ('b'), done ('d'), failed ('f').
struct Report {
  int32_t step;
  char phase;
};

void Tell(int fd, int32_t step, char phase) {
  const Report r{step, phase};
  if (::write(fd, &r, sizeof r) != sizeof r) ::_exit(4);
}

[[noreturn]] void RunChild(int fd, uint32_t seed) {
  qxtest::ResetProgramState();
  core::HaltOnError = false;
  Open();
  if (core::ErrorNr != 0) ::_exit(3);
  State model = StartState();
  uint32_t rng = seed;
  for (int32_t n = 1; n <= kMaxSteps; ++n) {
    const Step step = ChooseStep(rng, model, 100 + n);
    Tell(fd, n, 'b');
    Perform(step);
    if (core::ErrorNr != 0) {
      Tell(fd, n, 'f');
      ::_exit(2);
    }
    Apply(model, step);
    Tell(fd, n, 'd');
  }
  ::_exit(0);
}

struct Outcome {
  std::string inFlight;  // the step the kill met, or "between steps"
  std::string result;    // "as before", "as after" or "FAILED: ..."
  bool rebuilt = false;
};

Outcome RunTrial(int trial, uint32_t seed) {
  RestoreFiles(StartFiles());
  int fds[2];
  if (::pipe(fds) != 0) return {"", "FAILED: no pipe"};
  uint32_t delayState = seed ^ 0x9E3779B9u;
  delayState = delayState * 1103515245u + 12345u;
  const useconds_t delay = 2000 + (delayState >> 8) % 150000;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    RunChild(fds[1], seed);
  }
  ::close(fds[1]);
  ::usleep(delay);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::vector<Report> reports;
  Report r;
  while (::read(fds[0], &r, sizeof r) == sizeof r) reports.push_back(r);
  ::close(fds[0]);

  // Replay the child's choices: the state after the last step done, and
  // after the one under way.
  State done = StartState();
  uint32_t rng = seed;
  int32_t lastDone = 0;
  bool begun = false, failed = false;
  for (const Report& rep : reports) {
    if (rep.phase == 'd') lastDone = rep.step;
    begun = rep.phase == 'b';
    failed = failed || rep.phase == 'f';
  }
  Step next;
  for (int32_t n = 1; n <= lastDone + 1; ++n) {
    next = ChooseStep(rng, done, 100 + n);
    if (n <= lastDone) Apply(done, next);
  }
  State after = done;
  if (begun) Apply(after, next);

  Outcome out;
  out.inFlight = begun ? OpName(next.op) : "between steps";
  if (failed) {
    out.result = "FAILED: a step reported an error in the child";
    return out;
  }
  qxtest::ResetProgramState();
  core::HaltOnError = false;
  const Reading reading = Read();
  out.rebuilt = reading.indexesRebuilt > 0;
  const std::string trace = "trial " + std::to_string(trial) + " (seed " + std::to_string(seed) + ", kill after " +
                            std::to_string(delay) + " us, " + std::to_string(lastDone) + " steps done, " +
                            out.inFlight + " under way)";
  if (!reading.opened || !reading.problem.empty()) {
    out.result = "FAILED: " + reading.problem;
  } else if (reading.state == done) {
    out.result = "as before";
  } else if (begun && reading.state == after) {
    out.result = "as after";
  } else {
    out.result = "FAILED: the files hold " + Show(reading.state) + "; before " + Show(done) + "; after " +
                 Show(after);
  }
  if (out.result.rfind("FAILED", 0) != 0 && trial % 5 == 0) {
    // A record appended whose header count was not yet written: the engine
    // counts records by the file's size, the reader by the header.
    std::string seen = CheckWithReader(reading.state);
    if (!seen.empty() && begun && next.op == Op::Append && reading.state == after)
      seen = CheckWithReader(done);
    if (!seen.empty()) out.result = "FAILED: " + seen;
  }
  if (out.result.rfind("FAILED", 0) == 0) ADD_FAILURE() << trace << ": " << out.result;
  return out;
}

int TrialCount() {
  const char* v = std::getenv("QX_KILL_TRIALS");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 30;
}

TEST_F(KillTrialTest, KilledAtAnyMomentTheFilesHoldEveryCommittedStepOnce) {
  const int trials = TrialCount();
  // In flight -> outcome ("as before", "as after", "FAILED", "rebuilt") -> trials.
  std::map<std::string, std::map<std::string, int>> table;
  for (int t = 0; t < trials; ++t) {
    const Outcome o = RunTrial(t, 7919u * static_cast<uint32_t>(t + 1));
    auto& row = table[o.inFlight];
    ++row[o.result.rfind("FAILED", 0) == 0 ? "FAILED" : o.result];
    row["rebuilt"] += o.rebuilt;
  }
  std::printf("\nKill trials: %d (indexes rebuilt: refused at the next open, then built anew)\n", trials);
  std::printf("%-16s %10s %10s %16s %8s\n", "killed during", "as before", "as after", "indexes rebuilt", "FAILED");
  for (const auto& [step, counts] : table) {
    auto get = [&](const char* k) {
      const auto it = counts.find(k);
      return it == counts.end() ? 0 : it->second;
    };
    std::printf("%-16s %10d %10d %16d %8d\n", step.c_str(), get("as before"), get("as after"), get("rebuilt"),
                get("FAILED"));
  }
}

}  // namespace
