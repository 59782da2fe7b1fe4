// The built program in a real terminal: tmux runs it in a server of its own,
// send-keys types, and capture-pane reads what the terminal shows.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "testsupport.h"

namespace e2etest {

class TmuxSession {
 public:
  // Starts `shellCommand` in a new tmux server of its own, 80 x 25 unless said.
  explicit TmuxSession(const std::string& shellCommand, int columns = 80, int rows = 25)
      : socket_("qxtest" + std::to_string(::getpid()) + "-" + std::to_string(++sessions_)) {
    qxtest::RunCommand(Tmux() + " new-session -d -x " + std::to_string(columns) + " -y " +
                       std::to_string(rows) + " \"" + shellCommand + "\" 2>&1");
  }
  ~TmuxSession() { qxtest::RunCommand(Tmux() + " kill-server 2>/dev/null"); }

  std::string Pane() { return qxtest::RunCommand(Tmux() + " capture-pane -p 2>/dev/null"); }
  // The pane with the escape sequences of its cells' colours and attributes.
  std::string PaneWithAttributes() {
    return qxtest::RunCommand(Tmux() + " capture-pane -p -e 2>/dev/null");
  }
  void Keys(const std::string& keys) { qxtest::RunCommand(Tmux() + " send-keys " + keys); }
  // A tmux format of the pane, such as "#{cursor_flag}".
  std::string Display(const std::string& format) {
    std::string out = qxtest::RunCommand(Tmux() + " display -p '" + format + "' 2>/dev/null");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  void Resize(int columns, int rows) {
    qxtest::RunCommand(Tmux() + " resize-window -x " + std::to_string(columns) + " -y " +
                       std::to_string(rows));
  }
  // From now on, everything the program sends to the terminal goes to `file`.
  void RecordOutput(const std::string& file) {
    qxtest::RunCommand(Tmux() + " pipe-pane -o 'cat > " + file + "'");
  }

  // Polls the pane until it shows `text`; false after a few seconds.
  bool WaitFor(const std::string& text) {
    return Poll([&] { return Pane().find(text) != std::string::npos; });
  }
  // Polls until the file exists and is not empty (written by the shell in the pane).
  bool WaitForFile(const std::string& path) {
    return Poll([&] { return !qxtest::ReadFile(path).empty(); });
  }
  // The pane once two captures a tenth of a second apart agree below the
  // top row (where the clock ticks): a screen still being drawn is not taken.
  std::string SettledPane() {
    const auto belowTop = [](const std::string& pane) { return pane.substr(std::min(pane.find('\n'), pane.size())); };
    std::string last = Pane();
    for (int i = 0; i < 50; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::string now = Pane();
      if (belowTop(now) == belowTop(last)) return now;
      last = std::move(now);
    }
    return last;
  }
  // Polls the format until it reads `value`.
  bool WaitForDisplay(const std::string& format, const std::string& value) {
    return Poll([&] { return Display(format) == value; });
  }

 private:
  template <typename Condition>
  static bool Poll(Condition done) {
    for (int i = 0; i < 200; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::string Tmux() const { return "tmux -L " + socket_ + " -f /dev/null"; }
  static inline int sessions_ = 0;
  std::string socket_;
};

inline bool HaveTmux() { return qxtest::HaveProgram("tmux"); }

// Goes past the information screen to the menu bar of the record screen.
inline bool ToTheMenuBar(TmuxSession& tmux) {
  if (!tmux.WaitFor("Weiter mit einer Taste")) return false;
  tmux.Keys("Enter");
  return tmux.WaitFor("Suchen");
}

// The lines of a text (a pane), without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

}  // namespace e2etest
