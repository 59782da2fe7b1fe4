// The release program, as users get it, in every kind of terminal: xterm,
// tmux, screen (as TERM and as GNU screen itself), the Linux console's 8
// colours and a terminal without colours. Each shows the same record screen
// (tests/e2e/screens/record.txt) in its top-left 80 x 25 cells, goes on
// unharmed after the terminal was made larger, too small and right again,
// and gives the terminal back on every way out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "index/indexhelpers.h"
#include "platform/cp437.h"
#include "testsupport.h"
#include "tmux.h"

namespace {

using e2etest::Lines;
using e2etest::TmuxSession;

enum class Colours { Sixteen, Eight, None };

struct Terminal {
  const char* name;
  const char* term;
  Colours colours;
  bool gnuScreen = false;  // run inside GNU screen, which runs inside tmux
};

const Terminal kTerminals[] = {
    {"xterm with 256 colours", "xterm-256color", Colours::Sixteen},
    {"xterm", "xterm", Colours::Eight},
    {"tmux", "tmux-256color", Colours::Sixteen},
    {"screen as TERM", "screen", Colours::Eight},
    {"GNU screen", "screen", Colours::Eight, true},
    {"Linux console", "linux", Colours::Eight},
    {"terminal without colours", "vt220", Colours::None},
};

// The screen rows with the clock's place (columns 42 to 51 of row 1) blanked
// and trailing blanks dropped.
std::vector<std::string> Screen(const std::string& pane) {
  std::vector<std::string> rows = Lines(pane);
  for (std::string& row : rows) {
    std::u32string cells;
    for (std::size_t i = 0; i < row.size();) cells += plat::DecodeUtf8(row, i);
    if (&row == &rows.front() && cells.size() >= 51) cells.replace(41, 10, U"          ");
    while (!cells.empty() && cells.back() == U' ') cells.pop_back();
    row.clear();
    for (const char32_t c : cells) plat::AppendUtf8(row, c);
  }
  return rows;
}

// The SGR parameters that the pane's cells carry (tmux capture-pane -e).
std::set<int> ColourParameters(const std::string& shown) {
  std::set<int> used;
  const std::regex sgr("\x1b\\[([0-9;]*)m");
  for (auto it = std::sregex_iterator(shown.begin(), shown.end(), sgr);
       it != std::sregex_iterator(); ++it) {
    const std::string params = (*it)[1].str();
    std::size_t at = 0;
    while (at <= params.size()) {
      const std::size_t end = std::min(params.find(';', at), params.size());
      if (end > at) used.insert(std::stoi(params.substr(at, end - at)));
      at = end + 1;
    }
  }
  return used;
}

bool AnyIn(const std::set<int>& used, int from, int to) {
  const auto it = used.lower_bound(from);
  return it != used.end() && *it <= to;
}

class TerminalsTest : public qxtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    if (!e2etest::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    if (!std::filesystem::exists(QX_RELEASE_PROGRAM))
      GTEST_SKIP() << QX_RELEASE_PROGRAM << " is missing: make test builds the release program first";
    expected_ = Screen(qxtest::ReadFile(QX_SOURCE_DIR "/tests/e2e/screens/record.txt"));
    ASSERT_EQ(expected_.size(), 25u);
  }

  // A tmux session that runs the release program in the test's folder under
  // `t` (its pid in the file "pid"; the terminal's settings before and after
  // in "before" and "after"), then shows its exit status.
  std::unique_ptr<TmuxSession> Start(const Terminal& t) {
    const std::string script = (dir_ / "run.sh").string();
    qxtest::WriteFile(script, "cd " + dir_.string() +
                                  "\nstty -g > before\n"
                                  "env -u TMUX TERM=" + t.term +
                                  " QXMODELL_NOW='2026-12-22 10:00:00' sh -c 'echo $$ > pid; exec \"$0\"' " +
                                  QX_RELEASE_PROGRAM +
                                  "\necho EXIT=$?\nstty -g > after\nsleep 30\n");
    if (!t.gnuScreen) return std::make_unique<TmuxSession>("sh " + script);
    qxtest::WriteFile(dir_ / "screenrc", "startup_message off\n");
    return std::make_unique<TmuxSession>("env -u TMUX screen -q -c " + (dir_ / "screenrc").string() +
                                         " sh " + script);
  }

  // Polls until the pane shows the record screen (and blanks beside and
  // below it); false after a few seconds.
  bool ShowsTheRecordScreen(TmuxSession& tmux, std::string& pane) {
    for (int i = 0; i < 200; ++i) {
      pane = tmux.Pane();
      std::vector<std::string> rows = Screen(pane);
      bool same = rows.size() >= expected_.size();
      for (std::size_t r = 0; same && r < rows.size(); ++r)
        same = rows[r] == (r < expected_.size() ? expected_[r] : "");
      if (same) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // The terminal's settings as before, and the normal screen back (which
  // tmux cannot see through GNU screen, whose own screen stays).
  bool Restored(TmuxSession& tmux, const Terminal& t) {
    return qxtest::ReadFile(dir_ / "after") == qxtest::ReadFile(dir_ / "before") &&
           !qxtest::ReadFile(dir_ / "after").empty() &&
           (t.gnuScreen || tmux.Display("#{alternate_on}") == "0");
  }

  std::vector<std::string> expected_;
};

TEST_F(TerminalsTest, EveryTerminalShowsTheRecordScreenAndGoesOnAfterResizing) {
  for (const Terminal& t : kTerminals) {
    SCOPED_TRACE(t.name);
    if (t.gnuScreen && !qxtest::HaveProgram("screen")) {
      std::cout << "GNU screen is not installed: skipped\n";
      continue;
    }
    std::filesystem::remove_all(dir_ / "after");
    auto tmux = Start(t);
    std::string pane;
    ASSERT_TRUE(tmux->WaitFor("Weiter mit einer Taste")) << tmux->Pane();
    tmux->Keys("Enter");
    EXPECT_TRUE(ShowsTheRecordScreen(*tmux, pane)) << pane;

    const std::set<int> colours = ColourParameters(tmux->PaneWithAttributes());
    switch (t.colours) {
      case Colours::Sixteen:
        EXPECT_TRUE(AnyIn(colours, 90, 97)) << "bright foregrounds";
        break;
      case Colours::Eight:
        EXPECT_TRUE(AnyIn(colours, 30, 37) && AnyIn(colours, 40, 47));
        EXPECT_FALSE(AnyIn(colours, 90, 107) || colours.count(38) || colours.count(48));
        EXPECT_TRUE(colours.count(1)) << "bright foregrounds as bold";
        break;
      case Colours::None:
        // 39 and 49 are the terminal's own colours, which tmux names anyway.
        EXPECT_FALSE(AnyIn(colours, 30, 38) || AnyIn(colours, 40, 48) || AnyIn(colours, 90, 107));
        EXPECT_TRUE(colours.count(7)) << "the menu bar's highlight in reverse";
        break;
    }

    tmux->Resize(100, 30);  // the screen stays top left, the rest is blank
    EXPECT_TRUE(ShowsTheRecordScreen(*tmux, pane)) << pane;
    EXPECT_EQ(Lines(pane).size(), 30u);
    tmux->Resize(70, 20);
    EXPECT_TRUE(tmux->WaitFor("zu klein")) << tmux->Pane();
    tmux->Resize(80, 25);
    EXPECT_TRUE(ShowsTheRecordScreen(*tmux, pane)) << pane;
    tmux->Keys("n");  // and it still works
    EXPECT_TRUE(tmux->WaitFor("Modell-Nr.  : ")) << tmux->Pane();
    tmux->Keys("Escape");
    EXPECT_TRUE(tmux->WaitForDisplay("#{cursor_flag}", "0"));  // back in the menu bar
    tmux->Keys("e");
    ASSERT_TRUE(tmux->WaitFor("EXIT=0")) << tmux->Pane();
    EXPECT_TRUE(tmux->WaitForFile((dir_ / "after").string()));
    EXPECT_TRUE(Restored(*tmux, t));
  }
}

// Ended from outside (terminated, the terminal hung up, interrupted), by a
// crash or by the halt screen, the release program gives the terminal back
// as it found it: its settings, the normal screen, a visible cursor.
TEST_F(TerminalsTest, EveryWayOutGivesTheTerminalBack) {
  const struct {
    const char* how;
    const char* signal;  // sent to the program at the menu bar; none: a halt
    const char* exit;
  } cases[] = {
      {"SIGTERM", "TERM", "EXIT=1"}, {"SIGHUP", "HUP", "EXIT=1"},   {"SIGINT", "INT", "EXIT=1"},
      {"crash", "SEGV", "EXIT=139"}, {"halt screen", "", "EXIT=210"},
  };
  int models = 0;  // in the catalogue, one more before each signal
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    std::filesystem::remove_all(dir_ / "after");
    const bool halt = *c.signal == '\0';
    if (halt) qxtest::WriteFile(dir_ / "QXMODELL.DBF", "keine Tabelle");
    auto tmux = Start(kTerminals[0]);
    if (halt) {
      EXPECT_TRUE(tmux->WaitFor("Programmhalt.")) << tmux->Pane();
    } else {
      ASSERT_TRUE(e2etest::ToTheMenuBar(*tmux)) << tmux->Pane();
      // A new model first, so that the five indexes have changed.
      tmux->Keys("n");
      EXPECT_TRUE(tmux->WaitForDisplay("#{cursor_flag}", "1"));
      tmux->Keys("-l X" + std::to_string(++models));
      tmux->Keys("PageDown");
      EXPECT_TRUE(tmux->WaitForDisplay("#{cursor_flag}", "0")) << tmux->Pane();
      const std::string pid = qxtest::ReadFile(dir_ / "pid");
      ASSERT_FALSE(pid.empty());
      qxtest::RunCommand("kill -" + std::string(c.signal) + " " + pid);
    }
    ASSERT_TRUE(tmux->WaitFor(c.exit)) << tmux->Pane();
    EXPECT_TRUE(tmux->WaitForFile((dir_ / "after").string()));
    EXPECT_TRUE(Restored(*tmux, kTerminals[0])) << tmux->Pane();
    EXPECT_EQ(tmux->Display("#{cursor_flag}"), "1");
    if (halt) {
      EXPECT_NE(tmux->Pane().find("Fehler Nr. 210"), std::string::npos) << tmux->Pane();
    } else if (std::string(c.signal) != "SEGV") {
      // Ended by a signal, the program still closed its indexes as at its
      // normal end: each holds every model and says so in its header.
      for (int k = 0; k < 5; ++k) {
        const std::string file = (dir_ / ("QXMODEL" + std::to_string(k) + ".IND")).string();
        const indextest::WalkedIndex w = indextest::WalkIndexFile(file);
        EXPECT_EQ(w.problem, "") << file;
        EXPECT_EQ(w.count, models) << file;
        EXPECT_EQ(static_cast<int>(w.order.size()), models) << file;
      }
    }
  }
}

}  // namespace
