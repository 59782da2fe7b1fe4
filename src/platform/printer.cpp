/*
 * Keeps one output job per port in a static table and sends bytes through a plain descriptor,
 * whether it leads to a file or into the pipe of a spawned command. PrinterWrite opens a job on
 * demand through StartJob and TargetOf and marks it broken at the first failed write;
 * PrinterEndJob closes it, waits for a command and resets the entry. PrinterStatus answers from
 * the open job, or else tests the target without opening it. The table has no lock, so calls must
 * not overlap.
 */
#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"

extern char** environ;

namespace plat {

namespace {

constexpr int kPorts = 4;
constexpr uint8_t kReady = 0x90, kNotReady = 0x08;
constexpr uint16_t kWriteFault = doserr::DeviceWriteFault, kGeneralFailure = doserr::GeneralFailure;

// Where a port's output goes, as its variable says at the start of a job.
struct Target {
  bool command = false;
  std::string path;               // file or device
  std::vector<std::string> argv;  // program and arguments
};

// fd is valid only while open is set. A pid above 0 marks a command, which PrinterEndJob has to
// wait for; a file job keeps -1.
struct Job {
  bool open = false;
  bool broken = false;  // a write failed: not ready until the job ends
  int fd = -1;
  pid_t pid = -1;
};

// The open job of every port.
Job gJobs[kPorts];

int IndexOf(int port) { return port >= 1 && port <= kPorts ? port - 1 : 0; }

// Words split at blanks; double quotes group blanks into a word.
std::vector<std::string> SplitCommand(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (const char c : line) {
    // A quote starts a word even when nothing follows, so "" gives an empty argument, and a"b c"d
    // gives the one word ab cd. A quote left open runs to the end of the line.
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

bool Runnable(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Looks for a program as posix_spawnp does: a name with "/" as it is, else
// along PATH (unset: /bin:/usr/bin; an empty entry is the current directory).
bool ProgramExists(const std::string& name) {
  if (name.empty()) return false;
  if (name.find('/') != std::string::npos) return Runnable(name);
  const char* env = std::getenv("PATH");
  const std::string path = env != nullptr ? env : "/bin:/usr/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = path.find(':', start);
    // "/bin::/sbin" gives /bin, the current directory, /sbin. After a trailing colon start equals
    // the length, where substr still returns an empty entry.
    const std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (Runnable((dir.empty() ? "." : dir) + "/" + name)) return true;
    if (colon == std::string::npos) return false;
    start = colon + 1;
  }
}

Target TargetOf(int index) {
  const std::string var = "LPT" + std::to_string(index + 1);
  Target t;
  const char* value = std::getenv(var.c_str());
  if (value != nullptr && *value != '\0') {
    // A lone "|" leaves argv empty: StartCommand then returns FileNotFound and PrinterStatus gives
    // not ready.
    if (value[0] == '|') {
      t.command = true;
      t.argv = SplitCommand(value + 1);
    } else {
      t.path = value;
    }
  } else if (ProgramExists("lp")) {
    t.command = true;
    t.argv = {"lp", "-o", "raw"};
  } else {
    t.path = var + ".PRN";
  }
  return t;
}

// A file that can be opened for appending, or created in its directory.
bool FileWritable(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return !S_ISDIR(st.st_mode) && ::access(path.c_str(), W_OK) == 0;
  // Only a missing file can still be created, so its folder is tested instead: "out/a.prn" tests
  // "out", "/a.prn" tests "/", "a.prn" tests ".".
  if (errno != ENOENT) return false;
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

uint16_t StartCommand(const std::vector<std::string>& words, Job& job) {
  if (words.empty()) return doserr::FileNotFound;
  // A command that ends early must give a write fault, not end the program.
  static const bool ignored = (::signal(SIGPIPE, SIG_IGN), true);
  (void)ignored;

  int fds[2];
  // Close-on-exec keeps the write end out of this command and of those started for other ports; a
  // command holding it would never see the end of its input. The parent in turn closes the read
  // end below, or writing to a finished command would fill the pipe and block instead of failing.
  if (::pipe2(fds, O_CLOEXEC) != 0) return DosErrorFromErrno(errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  // The command's messages would spoil the screen.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // An ignored signal stays ignored across exec, so SIGPIPE is put back to its default for the
  // command, which also starts with no signal blocked.
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // The call returns its error number instead of setting errno. argv points into words, which must
  // stay unchanged until it returns.
  const int rc = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    return DosErrorFromErrno(rc);
  }
  job = {true, false, fds[1], pid};
  return 0;
}

uint16_t StartJob(int index, Job& job) {
  const Target t = TargetOf(index);
  if (t.command) return StartCommand(t.argv, job);
  const int fd = ::open(t.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return DosErrorFromErrno(errno, t.path);
  job = {true, false, fd, -1};
  return 0;
}

}  // namespace

uint8_t PrinterStatus(int port) {
  const int index = IndexOf(port);
  const Job& job = gJobs[index];
  if (job.open) return job.broken ? kNotReady : kReady;
  const Target t = TargetOf(index);
  const bool ok = t.command ? !t.argv.empty() && ProgramExists(t.argv[0]) : FileWritable(t.path);
  return ok ? kReady : kNotReady;
}

uint16_t PrinterWrite(int port, std::string_view bytes) {
  if (bytes.empty()) return 0;
  const int index = IndexOf(port);
  Job& job = gJobs[index];
  // A failed start leaves the job closed, so the next write reads the environment and tries again.
  if (!job.open)
    if (const uint16_t e = StartJob(index, job)) return e;
  if (job.broken) return kWriteFault;
  std::size_t done = 0;
  // One call may take only a part: if 4096 of 5000 bytes go out, the next round sends the
  // remaining 904.
  while (done < bytes.size()) {
    const ssize_t n = ::write(job.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      job.broken = true;
      return kWriteFault;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

uint16_t PrinterEndJob(int port) {
  Job& job = gJobs[IndexOf(port)];
  if (!job.open) return 0;
  uint16_t result = job.broken ? kWriteFault : 0;
  // This close is the end of input the command waits for, so it must come before waitpid, or both
  // sides could wait forever.
  if (::close(job.fd) != 0 && errno != EINTR && result == 0) result = kWriteFault;
  if (job.pid > 0) {
    int status = 0;
    while (::waitpid(job.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The command's failure replaces an earlier write fault: one that stops reading and exits with
    // 1 gives 31, not 29. Death by a signal counts as failure too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result = kGeneralFailure;
  }
  job = Job{};
  return result;
}

void PrinterEndAll() {
  for (int port = 1; port <= kPorts; ++port) PrinterEndJob(port);
}

}  // namespace plat
