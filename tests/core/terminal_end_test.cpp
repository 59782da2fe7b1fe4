// Every way out of the program gives the terminal back: the terminal back end
// runs on a pseudo terminal in a child, and the parent looks at the terminal
// mode and at what the child wrote after it ended.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/errors.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "testsupport.h"

namespace {

struct PtyEnd {
  bool exited = false;
  int exitCode = -1;
  int signal = 0;
  bool canonical = false;  // the line mode the terminal had before
  std::string output;      // everything the child wrote, escape sequences included
  bool stepRan = false;    // the registered shutdown step ran
};

// Runs `body` in a child with the terminal back end on a pseudo terminal;
// `whenWaiting` (if set) is called with the child's pid once the child shows
// its screen and waits for a key.
PtyEnd RunOnPty(void (*body)(), void (*whenWaiting)(pid_t) = nullptr) {
  PtyEnd end;
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  std::fflush(nullptr);
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return end;
  if (pid == 0) {
    ::setenv("TERM", "xterm-256color", 1);
    std::string error;
    if (!plat::StartTerminal(error)) ::_exit(99);
    core::StartRuntimeServices();
    core::RegisterShutdown([] { std::fclose(std::fopen("step-ran", "w")); });
    plat::Write("bereit");
    body();
    ::_exit(98);
  }
  bool signalled = whenWaiting == nullptr;
  char buf[4096];
  for (;;) {
    struct pollfd pfd {master, POLLIN, 0};
    if (::poll(&pfd, 1, 5000) <= 0) break;  // a stuck child: give up
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;  // the child closed the terminal
    end.output.append(buf, static_cast<std::size_t>(n));
    if (!signalled && end.output.find("bereit") != std::string::npos) {
      signalled = true;
      ::usleep(100 * 1000);  // let it reach the key wait
      whenWaiting(pid);
    }
  }
  int status = 0;
  if (::waitpid(pid, &status, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  struct termios t {};
  if (::tcgetattr(master, &t) == 0) end.canonical = (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
  ::close(master);
  end.exited = WIFEXITED(status);
  end.exitCode = end.exited ? WEXITSTATUS(status) : -1;
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  end.stepRan = std::filesystem::exists("step-ran");
  return end;
}

// After the last leave of the alternate screen.
std::string AfterTheScreen(const std::string& output) {
  const std::size_t at = output.rfind("\033[?1049l");
  return at == std::string::npos ? std::string() : output.substr(at);
}

class TerminalEndTest : public qxtest::TempDirTest {};

TEST_F(TerminalEndTest, ANormalEndRunsTheStepsAndRestoresTheTerminal) {
  const PtyEnd end = RunOnPty([] { core::EndProgram(0); });
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_TRUE(end.stepRan);
  EXPECT_TRUE(end.canonical);
  EXPECT_FALSE(AfterTheScreen(end.output).empty());
}

TEST_F(TerminalEndTest, AHaltLeavesItsTextOnTheRestoredTerminal) {
  const PtyEnd end = RunOnPty([] { core::RaiseError(1004, "Platte voll [Test]"); });
  EXPECT_EQ(end.exitCode, 1004 & 0xFF);
  EXPECT_TRUE(end.stepRan);
  EXPECT_TRUE(end.canonical);
  const std::string after = AfterTheScreen(end.output);
  EXPECT_NE(after.find("Programmhalt."), std::string::npos) << after;
  EXPECT_NE(after.find("Fehler Nr. 1004 (Speichermedium voll          )"), std::string::npos);
  EXPECT_NE(after.find("Platte voll [Test]"), std::string::npos);
}

TEST_F(TerminalEndTest, TerminationAndHangUpEndThroughTheShutdownSteps) {
  for (const int sig : {SIGTERM, SIGHUP}) {
    std::filesystem::remove("step-ran");
    static int sent;
    sent = sig;
    const PtyEnd end = RunOnPty([] { plat::ReadKey(); }, [](pid_t pid) { ::kill(pid, sent); });
    EXPECT_TRUE(end.exited) << "signal " << sig;
    EXPECT_EQ(end.exitCode, 1) << "signal " << sig;
    EXPECT_TRUE(end.stepRan) << "signal " << sig;
    EXPECT_TRUE(end.canonical) << "signal " << sig;
  }
}

// The cursor as a block, and shown (a delay renders the screen).
void ShowABlockCursor() {
  plat::SetCursorShape(0x0407);
  plat::Delay(1);
}

// A cursor shape that the program set stayed with the terminal unless it
// was given back: on every way out the terminal's own shape (terminfo's Se)
// comes after the last one set.
TEST_F(TerminalEndTest, EveryWayOutGivesTheCursorShapeBack) {
  struct Way {
    const char* name;
    void (*body)();
    void (*whenWaiting)(pid_t);
  };
  const Way ways[] = {
      {"end", [] { ShowABlockCursor(); core::EndProgram(0); }, nullptr},
      {"halt", [] { ShowABlockCursor(); core::RaiseError(1004, "Platte voll [Test]"); }, nullptr},
      {"termination", [] { ShowABlockCursor(); plat::ReadKey(); }, [](pid_t pid) { ::kill(pid, SIGTERM); }},
      {"crash", [] { ShowABlockCursor(); ::raise(SIGSEGV); }, nullptr},
  };
  for (const Way& way : ways) {
    const PtyEnd end = RunOnPty(way.body, way.whenWaiting);
    const std::size_t set = end.output.rfind("\033[1 q");
    ASSERT_NE(set, std::string::npos) << way.name;
    EXPECT_NE(end.output.find("\033[2 q", set), std::string::npos) << way.name;
  }
}

int Deeper(int n) {
  volatile char frame[512];
  frame[0] = static_cast<char>(n);
  return n < 0 ? 0 : Deeper(n + 1) + frame[0];
}

TEST_F(TerminalEndTest, ACrashRestoresTheTerminalAndKeepsTheDefaultAction) {
  const PtyEnd segv = RunOnPty([] { ::raise(SIGSEGV); });
  EXPECT_EQ(segv.signal, SIGSEGV);
  EXPECT_TRUE(segv.canonical);
  const PtyEnd overflow = RunOnPty([] { std::exit(Deeper(0)); });  // no stack left for a handler
  EXPECT_EQ(overflow.signal, SIGSEGV);
  EXPECT_TRUE(overflow.canonical);
}

}  // namespace
