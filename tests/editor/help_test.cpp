// The help command with its topic menu, the shipped help file, printing to
// a port set to a file, and the printer settings form.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/textfile.h"
#include "editortest.h"
#include "platform/files.h"

namespace {

using namespace edtest;
using plat::headless::Row;
using Lines = std::vector<std::string>;

// Drives the editor with scripted keys and checks its help windows and its printing. Type queues
// keys and Then queues a check between them; the script runs once EditAsMemo starts the editor on
// the given lines, so it must be complete before that call, down to the Esc that leaves. An empty
// Then holds back the keys behind it until the work before it is done. The print tests send the
// port to a file and compare its bytes with the text Printed builds.
bool ScreenShows(const std::string& text) { return plat::headless::Screen().find(text) != std::string::npos; }

class HelpTest : public EditorTest {};

TEST_F(HelpTest, TheTopicMenuShowsCentredTitlesAndTheChosenTopic) {
  qxtest::WriteFile("HILFE.HLP", "*Cursor\r\nZeile eins\r\n#\r\n*Blocks\r\nBlockzeile\r\n#\r\n");
  editor::HelpFileName = "HILFE.HLP";
  Type(Ext(scan::F1));
  Then([] {
    EXPECT_NE(Row(11).find("EDITOR HILFE MENÜ"), std::string::npos) << plat::headless::Screen();
    // The menu is 19 columns wide: a title of 6 letters leaves 13 blanks, 6 on the left and the
    // odd one with the 7 on the right.
    EXPECT_EQ(plat::headless::Text(31, 12, 19), "      Cursor       ");
    EXPECT_EQ(plat::headless::Text(31, 13, 19), "      Blocks       ");
  });
  Type(Ext(scan::Down) + kEnter);
  Then([] {
    EXPECT_NE(Row(11).find(" Blocks "), std::string::npos) << plat::headless::Screen();
    EXPECT_EQ(plat::headless::Text(32, 12, 10), "Blockzeile");
    EXPECT_EQ(plat::headless::Text(33, 13, 16), "Taste drücken...");
  });
  Type(kEnter);  // back in the menu
  Then([] { EXPECT_TRUE(ScreenShows("EDITOR HILFE MENÜ")); });
  Type(kEsc);
  Then([] { EXPECT_FALSE(ScreenShows("EDITOR HILFE MENÜ")); });
  Type(kEsc);
  EditAsMemo({"Text"});
}

TEST_F(HelpTest, ATwentyFifthRowScreenHoldsTwentyThreeTopics) {
  std::string file;
  // One topic more than the menu holds, so End must stop at T23 and Enter must open that topic,
  // not T24.
  for (int i = 1; i <= 24; ++i) file += "*T" + std::to_string(i) + "\r\ntext\r\n#\r\n";
  qxtest::WriteFile("VIELE.HLP", file);
  editor::HelpFileName = "VIELE.HLP";
  Type(Ext(scan::F1) + Ext(scan::End));
  Then([] {});  // End stops early when a key waits
  Type(kEnter);
  Then([] { EXPECT_TRUE(ScreenShows(" T23 ")) << plat::headless::Screen(); });
  // Enter closes the topic, the first Esc the menu and the second Esc the editor.
  Type(kEnter + kEsc + kEsc);
  EditAsMemo({""});
}

TEST_F(HelpTest, TheHelpFileIsLookedForAmongTheDataFilesAndAlongPath) {
  // The shipped file, found in the data folder.
  Type(Ext(scan::F1));
  Then([] { EXPECT_TRUE(ScreenShows("Fenster verschieben")) << plat::headless::Screen(); });
  Type(kEsc);
  // Along PATH.
  std::filesystem::create_directory("hilfe");
  qxtest::WriteFile("hilfe/EIGENE.HLP", "*Eigenes Thema\r\nx\r\n#\r\n");
  // Copied into a string because setenv may change what getenv points to; the copy puts PATH back
  // at the end. PATH must be set. The new PATH begins with a folder that does not exist, so the
  // search has to go on to the second entry.
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", ("/nirgends:" + std::filesystem::current_path().string() + "/hilfe").c_str(), 1);
  Type(Ext(scan::ShiftF1) + "EIGENE.HLP\r" + Ext(scan::F1));
  Then([] { EXPECT_TRUE(ScreenShows("Eigenes Thema")); });
  // Esc closes the open menu first, so that Shift-F1 reaches the editor and asks for the next file
  // name.
  Type(kEsc + Ext(scan::ShiftF1) + "FEHLT.HLP\r" + Ext(scan::F1));
  Then([] { EXPECT_TRUE(ScreenShows("Hife-Datei nicht gefunden: FEHLT.HLP")); });
  Type(kEnter + kEsc);
  EditAsMemo({""});
  ::setenv("PATH", path.c_str(), 1);
}

// The shipped help: every topic fits its box, and the window-mode keys of
// the terminal are in it.
TEST_F(HelpTest, TheShippedHelpFileHoldsEveryCommandGroup) {
  editor::TextFileContent help;
  // ASSERT ends the test here, since without the file the checks below would have no lines to look
  // at.
  ASSERT_EQ(editor::ReadTextFile(QX_HELP_FILE, help), 0);
  EXPECT_TRUE(help.format.crlf);
  EXPECT_EQ(help.format.encoding, editor::TextEncoding::Cp437);
  std::vector<std::string> titles;
  std::string all;
  for (const std::string& line : help.lines) {
    EXPECT_LE(line.size(), 80u);
    if (!line.empty() && line[0] == '*') titles.push_back(line.substr(1));
    all += line + "\n";
  }
  EXPECT_GE(titles.size(), 8u);
  // The upper limit is the 23 topics that a 25-row screen shows; a further title could not be
  // chosen.
  EXPECT_LE(titles.size(), 23u);
  for (const char* needed : {"Strg-O F", "Strg-K B", "Strg-Q F", "Umschalt-F6", "Esc", "F10"})
    EXPECT_NE(all.find(needed), std::string::npos) << needed;
}

// ---- Printing ---------------------------------------------------------------------------

std::string Printed(int first, int last, int topLines = 6, int margin = 10, int page = 54) {
  // blank stands before top in the same declaration because the lambda that builds top is called
  // at once and uses it.
  const std::string blank = "\r\n", top = [&] {
    std::string t;
    for (int i = 0; i < topLines; ++i) t += blank;
    return t;
  }();
  std::string out = top;
  for (int n = first; n <= last; ++n) {
    out += std::string(margin, ' ') + "Zeile " + std::to_string(n) + "\r\n";
    if (n % page == 0 || n == last) out += "\f\r\n" + top;
  }
  return out;
}

Lines Numbered(int count) {
  Lines lines;
  for (int i = 1; i <= count; ++i) lines.push_back("Zeile " + std::to_string(i));
  return lines;
}

class PrintTest : public EditorTest {
 protected:
  // The port is set again for each test, so one that points LPT1 elsewhere does not disturb the
  // next.
  void SetUp() override {
    EditorTest::SetUp();
    ::setenv("LPT1", "druck.txt", 1);
  }
};

TEST_F(PrintTest, SixtyLinesOnPagesOf54) {
  Type(Ext(scan::F6));
  Then([] { EXPECT_TRUE(ScreenShows("Drucken ?")); });
  Type("j");
  Then([] {});  // no key waits while it prints
  Type(kEsc);
  EditAsMemo(Numbered(60));
  EXPECT_EQ(qxtest::ReadFile("druck.txt"), Printed(1, 60));
}

TEST_F(PrintTest, EscEndsThePrintAfterTheLineAndThePageEnd) {
  Type(Ext(scan::F6) + "j" + kEsc);
  Then([] {});
  Type(kEsc);
  EditAsMemo(Numbered(60));
  EXPECT_EQ(qxtest::ReadFile("druck.txt"), Printed(1, 1));
}

TEST_F(PrintTest, TheBlockPrintsItsWholeLines) {
  Type(Ctrl('X') + Ctrl('D') + Ctrl('K') + "b" + Ctrl('X') + Ctrl('D') + Ctrl('K') + "k" + Ctrl('K') + "p" + "j");
  Then([] {});
  Type(kEsc);
  EditAsMemo(Numbered(5));
  EXPECT_EQ(qxtest::ReadFile("druck.txt"), Printed(2, 3));
}

// A write the printer does not take: W writes the line again.
TEST_F(PrintTest, AFailedLineIsWrittenAgainOnRequest) {
  // Queued as a step, so the fault is set while the editor runs, just before the print keys.
  Then([] { plat::InjectFault(plat::FileOp::Write, 3, 29); });
  Type(Ext(scan::F6) + "j");
  Then([] { EXPECT_TRUE(ScreenShows("Wiederhoeln oder Abbrechen?")); });
  Type("w");
  Then([] {});
  Type(kEsc);
  EditAsMemo(Numbered(3));
  // The same bytes as an undisturbed print: the repeated line is neither missing nor doubled.
  EXPECT_EQ(qxtest::ReadFile("druck.txt"), Printed(1, 3));
}

TEST_F(PrintTest, NAnswersTheQuestionAndNothingIsPrinted) {
  Type(Ext(scan::F6) + "x" + "n" + kEsc);
  EditAsMemo(Numbered(3));
  EXPECT_FALSE(std::filesystem::exists("druck.txt"));
}

TEST_F(PrintTest, APrinterThatIsNotReadyIsReported) {
  ::setenv("LPT1", "fehlt/druck.txt", 1);
  // The folder fehlt is not created here, so the port's file cannot be opened.
  Type(Ext(scan::F6) + "j");
  Then([] { EXPECT_TRUE(ScreenShows("Drucker nicht bereit")); });
  Type(kEnter + kEsc);
  EditAsMemo(Numbered(3));
}

TEST_F(PrintTest, TheSettingsFormSetsPortMarginsAndPageLength) {
  ::setenv("LPT2", "zwei.txt", 1);
  // The scan codes of the shifted function keys follow one another, so ShiftF1 + 5 is Shift-F6.
  Type(Ext(scan::ShiftF1 + 5));
  Then([] {
    EXPECT_TRUE(ScreenShows("Druckerparameter"));
    EXPECT_TRUE(ScreenShows("LPT Drucker-Schnittstelle: 1"));
    EXPECT_TRUE(ScreenShows("Zeilen pro Seite.........: 54"));
  });
  // The port takes one key without Enter. 0x19 is Ctrl-Y, which clears the old number before the
  // new one is typed. It stays a string of its own because "\x191" would be read as one longer
  // escape.
  Type("2" + std::string("\x19") + "1\r" + std::string("\x19") + "2\r" + std::string("\x19") + "2\r");
  Then([] {
    EXPECT_EQ(editor::PrintPort, "2");
    EXPECT_EQ(editor::PrintTopLines, 1);
    EXPECT_EQ(editor::PrintMargin, 2);
    EXPECT_EQ(editor::PrintPageLength, 2);
  });
  Type(Ext(scan::F6) + "j");
  Then([] {});
  Type(kEsc);
  EditAsMemo(Numbered(3));
  EXPECT_EQ(qxtest::ReadFile("zwei.txt"), Printed(1, 3, 1, 2, 2));
}

TEST_F(PrintTest, AbsentPortsAndEmptyPagesAreNotTaken) {
  // Port 5 and a page length of 0 are refused and keep their old values, while 0 is a valid number
  // of top lines and a valid margin.
  Type(Ext(scan::ShiftF1 + 5) + "5" + std::string("\x19") + "0\r" + std::string("\x19") + "0\r" + std::string("\x19") + "0\r");
  Type(kEsc);
  EditAsMemo({""});
  EXPECT_EQ(editor::PrintPort, "1");
  EXPECT_EQ(editor::PrintTopLines, 0);
  EXPECT_EQ(editor::PrintMargin, 0);
  EXPECT_EQ(editor::PrintPageLength, 54);
}

}  // namespace
