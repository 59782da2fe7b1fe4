// The built program in a real terminal: tmux runs it, send-keys types, and
// capture-pane reads what the terminal shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>

#include "testsupport.h"

namespace {

using qxtest::RunCommand;

class TmuxSession {
 public:
  explicit TmuxSession(const std::string& shellCommand)
      : socket_("qxtest" + std::to_string(::getpid())) {
    RunCommand(Tmux() + " new-session -d -x 80 -y 25 \"" + shellCommand + "\" 2>&1");
  }
  ~TmuxSession() { RunCommand(Tmux() + " kill-server 2>/dev/null"); }

  std::string Pane() { return RunCommand(Tmux() + " capture-pane -p 2>/dev/null"); }
  void Keys(const std::string& keys) { RunCommand(Tmux() + " send-keys " + keys); }

  // Polls the pane until it shows `text`; false after a few seconds.
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (Pane().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string Tmux() const { return "tmux -L " + socket_ + " -f /dev/null"; }
  std::string socket_;
};

bool HaveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

std::string Program() { return qxtest::ProgramPath(); }

class TerminalTest : public qxtest::TempDirTest {};

TEST_F(TerminalTest, KeyTestReportsKeysAndRestoresTheTerminal) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession tmux(std::string("cd ") + dir_.string() + " && " + Program() +
                   " --keytest; echo EXIT=\\$?; sleep 30");
  ASSERT_TRUE(tmux.WaitFor("Tastentest")) << tmux.Pane();
  tmux.Keys("F1");
  EXPECT_TRUE(tmux.WaitFor("0 59")) << tmux.Pane();
  tmux.Keys("-l ä");
  EXPECT_TRUE(tmux.WaitFor("132")) << tmux.Pane();
  tmux.Keys("C-Left");
  EXPECT_TRUE(tmux.WaitFor("0 115")) << tmux.Pane();
  tmux.Keys("Escape Escape");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Pane();
  // The program's screen is gone: the shell's output stands where it was.
  EXPECT_EQ(tmux.Pane().find("Tastentest"), std::string::npos) << tmux.Pane();
}

// The clock in a real terminal: the time of day at column 42 of the top row,
// and a second later another one.
TEST_F(TerminalTest, TheClockTicksInTheTopRow) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession tmux(std::string("cd ") + dir_.string() + " && " + Program() +
                   "; echo EXIT=\\$?; sleep 30");
  const std::regex time("[ 12][0-9]\\.[0-5][0-9]\\.[0-5][0-9] ");  // not the date
  auto clockText = [&] {
    const std::string pane = tmux.Pane();
    const std::string top = pane.substr(0, pane.find('\n'));
    std::smatch m;
    return std::regex_search(top, m, time) ? m.str() : std::string();
  };
  std::string first;
  for (int i = 0; i < 100 && first.empty(); ++i) {
    first = clockText();
    if (first.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(first.empty()) << tmux.Pane();
  std::string later = first;
  for (int i = 0; i < 60 && later == first; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    later = clockText();
  }
  EXPECT_NE(later, first) << tmux.Pane();
  tmux.Keys("Enter");
  tmux.Keys("e");
  EXPECT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Pane();
}

}  // namespace
