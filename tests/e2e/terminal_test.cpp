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
#include <vector>

#include "platform/cp437.h"
#include "testsupport.h"
#include "tmux.h"

namespace {

using qxtest::RunCommand;

using e2etest::HaveTmux;
using e2etest::Lines;
using e2etest::TmuxSession;
using e2etest::ToTheMenuBar;

std::string Program() { return qxtest::ProgramPath(); }

class TerminalTest : public qxtest::TempDirTest {
 protected:
  // The shell command that runs the program in the test's folder with the
  // environment changes `env` (as env(1) takes them), then shows its exit code.
  std::string ProgramWith(const std::string& env) const {
    return "cd " + dir_.string() + " && env " + env + " " + Program() +
           "; echo EXIT=\\$?; sleep 30";
  }
  std::string File(const std::string& name) const { return (dir_ / name).string(); }
};

// The cursor as tmux sees it: visible or not, column and row from 0.
const std::string kCursor = "#{cursor_flag} #{cursor_x} #{cursor_y}";
const std::string kInModelNumber = "1 17 3";  // visible, column 18 of row 4

// The code points of a UTF-8 text: one per terminal cell here.
std::u32string CodePoints(const std::string& utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) out += plat::DecodeUtf8(utf8, i);
  return out;
}

// The DECSCUSR shapes the program sent so far, in order.
std::vector<std::string> ShapesSent(const std::string& output) {
  const std::string sent = qxtest::ReadFile(output);
  const std::regex shape("\x1b\\[[0-9] q");
  std::vector<std::string> shapes;
  for (auto it = std::sregex_iterator(sent.begin(), sent.end(), shape); it != std::sregex_iterator(); ++it)
    shapes.push_back(it->str());
  return shapes;
}

// Polls until the shape sent last is `shape`.
bool LastShapeBecomes(const std::string& output, const std::string& shape) {
  for (int i = 0; i < 100; ++i) {
    const std::vector<std::string> shapes = ShapesSent(output);
    if (!shapes.empty() && shapes.back() == shape) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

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

// Insert mode hid the cursor of every later form under screen and tmux
// (their "very visible" sequence does not show a hidden cursor). Every field
// editor shows it; where the terminal can shape it, insert mode is a
// blinking block and overwrite a blinking underline, and the terminal's own
// shape comes back at the end.
TEST_F(TerminalTest, EveryFieldEditorShowsTheCursorInEitherMode) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* term;
    const char* env;
    bool shaped;  // DECSCUSR, else screen's "very visible" cursor
  };
  const Case cases[] = {
      {"xterm-256color", "", true},
      {"tmux-256color", "", true},
      {"screen", "", true},          // tmux shapes it whatever TERM says
      {"screen", "-u TMUX", false},  // as under GNU screen
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("TERM=") + c.term + " " + c.env);
    const std::string output = File("output" + std::to_string(++n));
    TmuxSession tmux(ProgramWith(std::string(c.env) + " TERM=" + c.term));
    tmux.RecordOutput(output);
    ASSERT_TRUE(ToTheMenuBar(tmux)) << tmux.Pane();
    tmux.Keys("n");
    EXPECT_TRUE(tmux.WaitForDisplay(kCursor, kInModelNumber));
    tmux.Keys("IC");  // insert mode on
    tmux.Keys("Escape");
    EXPECT_TRUE(tmux.WaitForDisplay("#{cursor_flag}", "0"));  // the menu bar hides it
    tmux.Keys("n");   // the next form starts in insert mode
    EXPECT_TRUE(tmux.WaitForDisplay(kCursor, kInModelNumber));
    tmux.Keys("IC");  // and back to overwrite
    tmux.Keys("Escape");
    EXPECT_TRUE(tmux.WaitForDisplay("#{cursor_flag}", "0"));
    tmux.Keys("e");
    ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Pane();
    const std::string sent = qxtest::ReadFile(output);
    if (c.shaped) {
      EXPECT_NE(sent.find("\x1b[1 q"), std::string::npos);  // block
      EXPECT_NE(sent.find("\x1b[3 q"), std::string::npos);  // underline
      const std::vector<std::string> shapes = ShapesSent(output);
      const std::string last = shapes.empty() ? "" : shapes.back();  // the terminal's own again
      EXPECT_TRUE(last == "\x1b[2 q" || last == "\x1b[0 q") << ::testing::PrintToString(last);
    } else {
      EXPECT_NE(sent.find("\x1b[34l"), std::string::npos);
      EXPECT_EQ(sent.find(" q"), std::string::npos);  // no shape it cannot take
    }
  }
}

// The editor's insert cursor (three scan lines) and its overwrite cursor
// (two) both came out as an underline. Ins switches between a blinking
// block and a blinking underline; at the end the terminal's own shape is
// given back.
TEST_F(TerminalTest, TheEditorsInsertAndOverwriteCursorsLookDifferent) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  const std::string output = File("output");
  TmuxSession tmux("cd " + dir_.string() + " && env TERM=xterm-256color " + Program() +
                   " --edit neu.txt; echo EXIT=\\$?; sleep 30");
  tmux.RecordOutput(output);
  ASSERT_TRUE(tmux.WaitFor("Einfügemodus")) << tmux.Pane();
  tmux.Keys("IC");
  ASSERT_TRUE(tmux.WaitFor("Überschreiben")) << tmux.Pane();
  EXPECT_TRUE(LastShapeBecomes(output, "\x1b[3 q")) << ::testing::PrintToString(ShapesSent(output));
  tmux.Keys("IC");
  ASSERT_TRUE(tmux.WaitFor("Einfügemodus")) << tmux.Pane();
  EXPECT_TRUE(LastShapeBecomes(output, "\x1b[1 q")) << ::testing::PrintToString(ShapesSent(output));
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Pane();
  EXPECT_TRUE(LastShapeBecomes(output, "\x1b[2 q")) << ::testing::PrintToString(ShapesSent(output));
}

// LANG=C or no locale at all drew frames and umlauts as several cells and
// shifted the text after them. The record screen is the same whatever the
// locale; in a locale whose character set lacks the glyphs (here plain
// ASCII) each is one cell of line drawing or a look-alike, and every other
// character stands in its column.
TEST_F(TerminalTest, TheScreenKeepsItsColumnsWhateverTheLocale) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  auto recordScreen = [&](const std::string& env) {
    TmuxSession tmux(ProgramWith("-u LC_ALL -u LC_CTYPE -u LANG " + env + " TERM=xterm-256color"));
    EXPECT_TRUE(ToTheMenuBar(tmux)) << env << "\n" << tmux.Pane();
    std::vector<std::string> rows = Lines(tmux.SettledPane());
    tmux.Keys("e");
    EXPECT_TRUE(tmux.WaitFor("EXIT=0")) << env << "\n" << tmux.Pane();
    if (!rows.empty()) rows.erase(rows.begin());  // the clock's row
    return rows;
  };
  const std::vector<std::string> reference = recordScreen("LANG=C.UTF-8");
  ASSERT_GE(reference.size(), 24u);
  ASSERT_NE(reference[0].find("═"), std::string::npos);
  for (const char* env : {"LANG=C", "LANG=POSIX", ""}) {
    SCOPED_TRACE(std::string("locale ") + env);
    EXPECT_EQ(recordScreen(env), reference);
  }
  const std::string locales = File("locales");
  if (std::system(("mkdir -p " + locales + " && localedef -c -i de_DE -f ANSI_X3.4-1968 " + locales +
                   "/de_DE.ASCII >/dev/null 2>&1; test -d " + locales + "/de_DE.ASCII")
                      .c_str()) != 0)
    GTEST_SKIP() << "localedef cannot build a locale to test with";
  const std::vector<std::string> ascii = recordScreen("LOCPATH=" + locales + " LANG=de_DE.ASCII");
  ASSERT_EQ(ascii.size(), reference.size());
  for (std::size_t r = 0; r < reference.size(); ++r) {
    const std::u32string want = CodePoints(reference[r]), got = CodePoints(ascii[r]);
    ASSERT_EQ(got.size(), want.size()) << "row " << r + 2 << ": " << ascii[r];
    for (std::size_t c = 0; c < want.size(); ++c) {
      if (want[c] < 0x80) EXPECT_EQ(got[c], want[c]) << "row " << r + 2 << " column " << c + 1;
      else EXPECT_LT(got[c], 0x80u) << "row " << r + 2 << " column " << c + 1;
    }
  }
}

// Keys typed while the terminal is too small ran blindly once it grew. They
// are dropped now, and Ctrl-C, which the notice names, ends the program.
TEST_F(TerminalTest, KeysTypedWhileTheTerminalIsTooSmallAreDropped) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession tmux(ProgramWith("TERM=tmux-256color"));
  ASSERT_TRUE(ToTheMenuBar(tmux)) << tmux.Pane();
  tmux.Resize(60, 20);
  ASSERT_TRUE(tmux.WaitFor("zu klein")) << tmux.Pane();
  EXPECT_TRUE(tmux.WaitFor("jetzt sind es 60 x 20")) << tmux.Pane();
  EXPECT_TRUE(tmux.WaitFor("Strg+C beendet das Programm.")) << tmux.Pane();
  tmux.Keys("e");  // would end the program
  tmux.Keys("Enter");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitFor("Suchen")) << tmux.Pane();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(tmux.Pane().find("EXIT="), std::string::npos) << tmux.Pane();
  tmux.Resize(40, 10);
  ASSERT_TRUE(tmux.WaitFor("zu klein")) << tmux.Pane();
  tmux.Keys("C-c");
  EXPECT_TRUE(tmux.WaitFor("EXIT=1")) << tmux.Pane();
  EXPECT_TRUE(tmux.WaitFor("mit Strg+C beendet")) << tmux.Pane();
}

// TERM=foo gave the terminal library's English message, TERM=dumb a garbled
// screen. Both end at once with a German message that names the type, and
// the terminal is left as it was: same settings, nothing sent to it.
TEST_F(TerminalTest, UnknownAndDumbTerminalsAreRefusedInGerman) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* env;
    const char* message;
  };
  const Case cases[] = {
      {"TERM=foo", "Unbekannter Terminaltyp \"foo\""},
      {"TERM=dumb", "Der Terminaltyp \"dumb\" (TERM) kann keinen ganzen Bildschirm"},
      {"-u TERM", "TERM ist nicht gesetzt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    const std::string output = File("output"), before = File("before"), after = File("after");
    TmuxSession tmux("cd " + dir_.string() + " && stty -g > " + before + " && read go && env " +
                     c.env + " " + Program() + "; echo EXIT=\\$?; stty -g > " + after +
                     "; sleep 30");
    tmux.RecordOutput(output);
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("EXIT=1")) << tmux.Pane();
    EXPECT_NE(tmux.Pane().find(c.message), std::string::npos) << tmux.Pane();
    EXPECT_EQ(tmux.Display("#{alternate_on}"), "0");
    EXPECT_EQ(qxtest::ReadFile(output).find('\x1b'), std::string::npos);
    EXPECT_EQ(qxtest::ReadFile(after), qxtest::ReadFile(before));
  }
}

// A pasted or typed character that is a control code in code page 437 is
// refused: "←" no longer cancels the form, "♪" no longer leaves the field.
TEST_F(TerminalTest, TypedCharactersNeverActAsCommands) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession tmux(ProgramWith("TERM=xterm-256color"));
  ASSERT_TRUE(ToTheMenuBar(tmux)) << tmux.Pane();
  tmux.Keys("n");
  ASSERT_TRUE(tmux.WaitForDisplay(kCursor, kInModelNumber));
  tmux.Keys("-l 'x§←♪ab'");
  EXPECT_TRUE(tmux.WaitFor("Modell-Nr.  : XAB ")) << tmux.Pane();
  EXPECT_TRUE(tmux.WaitForDisplay(kCursor, "1 20 3"));  // still in the field
  tmux.Keys("Escape");
  EXPECT_TRUE(tmux.WaitForDisplay("#{cursor_flag}", "0"));
  tmux.Keys("e");
  EXPECT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Pane();
}

// The editor's WordStar keys, a function key and an Alt key in a real
// terminal: Ctrl-S and Ctrl-Q are keys here, not flow control, and F2 and
// Alt-X arrive whole, never as Esc and letters.
TEST_F(TerminalTest, TheEditorGetsItsControlFunctionAndAltKeys) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession tmux(std::string("cd ") + dir_.string() + " && " + Program() +
                   " --edit neu.txt; echo EXIT=\\$?; sleep 30");
  ASSERT_TRUE(tmux.WaitFor("NEU.TXT")) << tmux.Pane();
  tmux.Keys("abc C-s C-s X Enter C-e C-d Q");
  ASSERT_TRUE(tmux.WaitFor("aQX")) << tmux.Pane();
  // Ctrl-V and Ctrl-O are the terminal's literal-next and discard characters.
  tmux.Keys("C-v");
  EXPECT_TRUE(tmux.WaitFor("Überschreiben")) << tmux.Pane();
  tmux.Keys("C-v C-o w");
  EXPECT_TRUE(tmux.WaitFor("Zeilenumbruch Ein")) << tmux.Pane();
  tmux.Keys("C-o w C-q c F2");
  tmux.Keys("Z");
  ASSERT_TRUE(tmux.WaitFor("bcZ")) << tmux.Pane();
  tmux.Keys("M-x");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Pane();
  EXPECT_EQ(qxtest::ReadFile(dir_ / "neu.txt"), "aQX\nbcZ\n");
  EXPECT_EQ(qxtest::ReadFile(dir_ / "neu.BAK"), "aQX\nbc\n");  // the save of F2

}

}  // namespace
