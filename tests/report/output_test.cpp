// The report output channel: the screen a screenful at a time, the pause,
// printer ports set to a file and a command, a port that fails, a full disk,
// the message of a run; and the printer module's channel.
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "report/printer.h"
#include "reporttest.h"

namespace {

namespace fs = std::filesystem;
namespace headless = plat::headless;
using reporttest::Record;
using reporttest::RptBytes;

// Runs reports and the printer channel against a simulated console and temporary files. A test
// opens a table, writes a report format file, queues console steps, starts the run and then
// compares captured screens and output bytes. The queue is used in order: a step given to
// headless::Then waits until the program asks for a key, and keys typed after it are held back
// until then. Printer ports are named by environment variables that last for one scope, and print
// jobs still open are ended before the base fixture tears down.
class OutputTest : public reporttest::ReportTest {
 protected:
  void TearDown() override {
    plat::PrinterEndAll();
    ReportTest::TearDown();
  }
};

// Only NR and NAME get values; Record fills the other fields with blanks. Numbered(2) gives NR 1
// and 2 with the names "Sache 1" and "Sache 2".
std::vector<std::string> Numbered(int n) {
  std::vector<std::string> records;
  for (int i = 1; i <= n; ++i) records.push_back(Record({std::to_string(i), "Sache " + std::to_string(i)}));
  return records;
}

// Nr. and Name on 66-line pages under a title: a heading of 8 lines.
void WriteList() {
  RptBytes r(2);
  r.Page(80, 66);
  r.DefText(0, "Liste");
  r.Def(780, '-');
  r.Column(0, "NR", "Nr.", 5);
  r.Column(1, "NAME", "Name", 10, 0);
  r.Write("L.rpt");
}

// The screen as it stands when the program next waits for a key.
std::function<void()> Capture(std::string& into) {
  // The returned function keeps a reference, so the string must outlive the run that triggers it.
  return [&into] { into = headless::Screen(); };
}

std::string Row(const std::string& screen, int row) { return qxtest::RowOf(screen, row); }

TEST_F(OutputTest, TheScreenShowsAScreenfulAtATimeEachUnderAPageHeading) {
  reporttest::OpenTable(Numbered(30));
  WriteList();
  std::string first, second;
  // Order matters: the first wait is captured and "x" goes on, then the second wait is captured
  // and Esc leaves.
  headless::Then(Capture(first));
  headless::Type("x");
  headless::Then(Capture(second));
  headless::Type("\x1B");
  report::ReportForm("L");
  EXPECT_EQ(report::ReportAborted, 1);
  // Leaving with Esc sets ReportAborted but is not an error, so ErrorNr stays 0.
  EXPECT_EQ(core::ErrorNr, 0);
  EXPECT_EQ(Row(first, 1), "Seite Nr. 1");
  EXPECT_EQ(Row(first, 9), "  1     Sache 1");
  // The 8 heading lines and 14 records fill rows 1 to 22. The format's page length of 66 does not
  // decide this break; record 15 opens the next screenful under a heading of its own.
  EXPECT_EQ(Row(first, 22), "  14    Sache 14");
  EXPECT_EQ(Row(first, 23), "");
  EXPECT_EQ(Row(first, 25), "Tastendruck zeigt mehr/ <ESC>=Verlassen...");
  EXPECT_EQ(Row(second, 1), "Seite Nr. 2");
  EXPECT_EQ(Row(second, 9), "  15    Sache 15");
}

TEST_F(OutputTest, TheScreenEndsWithAPromptAndShowsNoFormFeed) {
  reporttest::OpenTable(Numbered(2));
  WriteList();
  RptBytes r(1);
  r.Page(80, 0);
  r.Def(777, 1);
  r.Def(776, 1);  // eject after: a form feed that the screen leaves out
  r.Column(0, "NAME", "", 10);
  r.Write("E.rpt");
  std::string shown;
  headless::Then(Capture(shown));
  report::ReportForm("E TO SCREEN");
  EXPECT_EQ(report::ReportAborted, 0);
  EXPECT_EQ(Row(shown, 1), "  Sache 1");
  EXPECT_EQ(Row(shown, 2), "  Sache 2");
  // Two records and no page heading fill rows 1 and 2, so an empty row 3 shows that the closing
  // form feed left no trace.
  EXPECT_EQ(Row(shown, 3), "");
  EXPECT_EQ(Row(shown, 25), "Ende des Reports. Weiter: Taste drücken...");
}

TEST_F(OutputTest, AKeyPausesTheRunAndEscThereEndsIt) {
  const struct {
    const char* answer;
    uint16_t aborted;
  } cases[] = {{"y", 0}, {"\x1B", 1}};
  for (const auto& c : cases) {
    reporttest::OpenTable(Numbered(3));
    WriteList();
    std::string paused;
    // This key is already there when the run starts, which is what triggers the pause. The capture
    // then sees the prompt, and the answer typed behind it decides between going on and ending.
    headless::Type("x");
    headless::Then(Capture(paused));
    headless::Type(c.answer);
    report::ReportForm("L TO FILE OUT");
    EXPECT_EQ(report::ReportAborted, c.aborted) << c.answer;
    EXPECT_EQ(Row(paused, 25), " PAUSE: Report abbrechen mit <Esc>, weiter mit anderer Taste...");
    EXPECT_EQ(Row(headless::Screen(), 25), "") << "the last row is given back";
  }
}

class EnvVar {
 public:
  // The last argument makes setenv replace a value that is already set. Only the name pointer is
  // kept, so the name must outlive the object; the callers pass string literals.
  EnvVar(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
  ~EnvVar() { ::unsetenv(name_); }

 private:
  const char* name_;
};

// The report text without its time of day (second line).
std::string WithoutClock(std::string text) {
  const std::size_t second = text.find('\n') + 1;
  return text.erase(second, text.find('\n', second) - second);
}

// Gives the reference bytes for the same options sent to a file. A finished run leaves the table
// at its end, so the table is rewound for the caller's next run.
std::string FileOutput(const std::string& options) {
  report::ReportForm(options + " TO FILE SOLL");
  table::GoTop();
  return qxtest::ReadFile("SOLL.TXT");
}

TEST_F(OutputTest, PrinterPortsSetToAFileOrACommandGetTheSameBytes) {
  reporttest::OpenTable(Numbered(3));
  WriteList();
  const std::string expected = FileOutput("L");
  const struct {
    const char* variable;
    const char* value;
    const char* options;
    const char* file;
  } cases[] = {
      {"LPT1", "druck1.txt", "L TO PRINT", "druck1.txt"},
      {"LPT2", "druck2.txt", "L TO PRINT PRINTER=LPT2", "druck2.txt"},
      {"LPT1", "druck3.txt", "L TO PRINT PRINTER=COM1", "druck3.txt"},
      {"LPT3", "|tee kopie.txt", "L PRINTER=LPT3 TO PRINT", "kopie.txt"},
  };
  // In the third case the option names COM1 while only LPT1 is set, and the output must arrive
  // where LPT1 points. The fourth pipes the report through a command and puts PRINTER= before TO
  // PRINT.
  for (const auto& c : cases) {
    EnvVar port(c.variable, c.value);
    report::ReportForm(c.options);
    EXPECT_EQ(report::ReportAborted, 0) << c.options;
    EXPECT_EQ(qxtest::ReadFile(c.file), expected) << c.options;
    // Ports count from 0, so 0 is LPT1 and the PRINTER= choice holds for one run only.
    EXPECT_EQ(report::ReportPrinterPort, 0) << "the port goes back to LPT1";
    table::GoTop();
  }
}

TEST_F(OutputTest, ScreenAndPrinterTogetherCountTheScreensLinesAndPrintEverything) {
  reporttest::OpenTable(Numbered(20));
  RptBytes r(1);
  r.Page(80, 12);  // the heading takes 3 lines: 9 records a page
  r.Column(0, "NAME", "", 10);
  r.Def(776, 1);
  r.Write("Z.rpt");
  EnvVar port("LPT1", "zwei.txt");
  // The empty step holds Enter back until the program waits. Typed without it, the key would be
  // found during the run and pause it.
  headless::Then([] {});
  headless::Type("\r");  // the closing prompt
  report::ReportForm("Z TO SCREEN TO PRINT");
  EXPECT_EQ(report::ReportAborted, 0);
  plat::PrinterEndAll();
  const std::string printed = reporttest::FileLines("zwei.txt");
  // The 43 characters are 12 for the page line, 20 for date and time, 1 for the blank line and 10
  // for the first record, line ends included.
  EXPECT_EQ(printed.substr(0, 43), "Seite Nr. 1\n22.12.2026 10:00:00\n\n  Sache 1\n");
  EXPECT_NE(printed.find("  Sache 9\n<FF>\nSeite Nr. 2\n"), std::string::npos) << printed;
  EXPECT_EQ(printed.substr(printed.size() - 16), "  Sache 20\n<FF>\n");
  EXPECT_EQ(headless::Screen().find("\f"), std::string::npos);
}

TEST_F(OutputTest, APortThatCannotPrintWaitsForTheUser) {
  reporttest::OpenTable(Numbered(3));
  WriteList();
  const std::string expected = FileOutput("L");
  EnvVar port("LPT1", "fehlt/druck.txt");

  // Switched on while the box waits: the report goes on where it stood.
  std::string waiting;
  // The port's folder does not exist at first. Creating it from inside the wait lets the retry
  // succeed without any key being typed.
  headless::Then([&waiting] {
    waiting = headless::Screen();
    fs::create_directory("fehlt");
  });
  report::ReportForm("L TO PRINT");
  EXPECT_EQ(report::ReportAborted, 0);
  // The box starts in column 7; the six blanks before it are one byte each, so substr cuts exactly
  // at the border.
  EXPECT_EQ(Row(waiting, 12).substr(6), "║                    Drucker NICHT ausgewählt                    ║");
  EXPECT_EQ(Row(waiting, 13).substr(6), "║       Druckerbereitstellung erwartet, <Esc> = Verlassen        ║");
  plat::PrinterEndAll();
  // The clock went on while the box waited.
  EXPECT_EQ(WithoutClock(qxtest::ReadFile("fehlt/druck.txt")), WithoutClock(expected));

  // Esc in the box ends the run, without an error.
  fs::remove_all("fehlt");
  table::GoTop();
  // Esc is typed from inside the wait so that it answers the box and is not taken for a key
  // pressed during the run.
  headless::Then([] { headless::Type("\x1B"); });
  report::ReportForm("L TO PRINT");
  EXPECT_EQ(report::ReportAborted, 1);
  EXPECT_EQ(core::ErrorNr, 0);
}

TEST_F(OutputTest, ACommandThatFailsIsReportedAndTheRunCountsAsAborted) {
  reporttest::OpenTable(Numbered(2));
  WriteList();
  // The command reads all its input before it exits with 1, so the failure shows in its exit
  // status and not while writing.
  EnvVar port("LPT1", "|/bin/sh -c \"cat >/dev/null; exit 1\"");
  std::string shown;
  headless::Then(Capture(shown));
  report::ReportForm("L TO PRINT");
  EXPECT_EQ(report::ReportAborted, 1);
  EXPECT_NE(shown.find("Der Druckauftrag an LPT1 ist fehlgeschlagen."), std::string::npos) << shown;
}

TEST_F(OutputTest, AFullDiskShowsTheReasonAndKeepsWhatWasWritten) {
  reporttest::OpenTable(Numbered(20));
  WriteList();
  const std::string complete = FileOutput("L");
  // The budget is set after the reference file is written, so that only the run under test meets
  // the limit. The complete report is longer than 300 bytes, and exactly its first 300 must remain
  // in the file.
  plat::SetDiskBudget(300);
  std::string box;
  headless::Then(Capture(box));
  report::ReportForm("L TO FILE VOLL");
  EXPECT_EQ(report::ReportAborted, 1);
  // Both lines are centred on the screen; the first is one wider than the box.
  EXPECT_EQ(Row(box, 12).substr(2), "Fehler beim Ausschreiben des Reports zur Datei. Abbrechen: Taste drücken.║");
  EXPECT_EQ(Row(box, 13).substr(2), "║                          Speichermedium voll                           ║");
  EXPECT_EQ(qxtest::ReadFile("VOLL.TXT"), complete.substr(0, 300));
}

TEST_F(OutputTest, AFileThatCannotBeCreatedEndsTheRunWithTheBox) {
  reporttest::OpenTable(Numbered(1));
  WriteList();
  std::string box;
  headless::Then(Capture(box));
  report::ReportForm("L TO FILE fehlt/aus");  // a valid name in a folder that is not there
  EXPECT_EQ(report::ReportAborted, 1);
  EXPECT_NE(Row(box, 12).find("Fehler beim Ausschreiben des Reports zur Datei."), std::string::npos);
  EXPECT_EQ(Row(box, 13).substr(2), "║" + std::string(72, ' ') + "║") << "no reason for DOS error 3";
}

// The run's message, seen from inside the run.
std::string gSeen;
uint8_t gSeenAttr;
// Installed as ReportLineBefore, so it looks at the screen in the middle of a run. It takes no
// arguments and leaves its findings in the globals; the empty result adds nothing to the report.
// Twelve cells are the length of "Bitte warten".
std::string SeeMessage() {
  gSeen = headless::Text(5, 20, 12);
  gSeenAttr = headless::Attr(5, 20);
  return {};
}

TEST_F(OutputTest, TheMessageShowsWhileAPrinterOrFileIsWritten) {
  const struct {
    const char* options;
    const char* seen;
    uint8_t attr;
  } cases[] = {
      {"L MESSAGE=\"Bitte warten\" BLINK TO FILE X", "Bitte warten", 0xB1},
      {"L TO FILE X MESSAGE=\"Bitte warten\"", "Bitte warten", 0x1B},
      {"L TO SCREEN MESSAGE=\"Bitte warten\"", "            ", 0x07},
  };
  report::ReportLineBefore = SeeMessage;
  for (const auto& c : cases) {
    reporttest::OpenTable(Numbered(1));
    WriteList();
    // The message appears at the cursor, so the cursor is put where SeeMessage reads, anew for
    // each case because a run to the screen moves it.
    plat::GotoXY(5, 20);
    if (c.attr == 0x07) {  // the screen's closing prompt wants a key
      headless::Then([] {});
      headless::Type("\r");
    }
    report::ReportForm(c.options);
    EXPECT_EQ(gSeen, c.seen) << c.options;
    // BLINK turns 0x1B into 0xB1: the two colour digits change places, and bit 7 is the blink bit
    // of a text attribute. A run to the screen shows no message and leaves 0x07.
    EXPECT_EQ(gSeenAttr, c.attr) << c.options;
    EXPECT_EQ(headless::Text(5, 20, 12), "            ") << c.options;
    EXPECT_EQ(headless::Attr(5, 20), 0x07) << c.options;
  }
}

// ---- The printer module's channel ----------------------------------------------

TEST_F(OutputTest, PrinterChannelCopiesToConsolePrinterAndAlternateFile) {
  EnvVar port("LPT2", "lpt2.txt");
  // The port number counts from 0, so 1 selects LPT2, the variable set above.
  report::PrinterPortNo = 1;
  report::ConsoleEcho = report::PrinterOn = true;
  ASSERT_EQ(report::OpenAlternateFile("alt.txt", false), 0);
  plat::GotoXY(1, 10);
  report::PrinterChannelWrite("Grüße"_cp);
  EXPECT_FALSE(fs::exists("lpt2.txt")) << "nothing before the flush";
  report::PrinterChannelWriteLn();
  report::PrinterChannelFlush();
  report::CloseAlternateFile();
  plat::PrinterEndAll();
  const std::string text = "Grüße\r\n"_cp;
  EXPECT_EQ(qxtest::ReadFile("lpt2.txt"), text);
  EXPECT_EQ(qxtest::ReadFile("alt.txt"), text);
  EXPECT_EQ(headless::Text(1, 10, 5), "Grüße");
  EXPECT_FALSE(report::AlternateOn);
}

TEST_F(OutputTest, PrinterChannelWaitsOnTheTopRowAndEscDropsItsOutput) {
  EnvVar port("LPT1", "fehlt/lpt1.txt");
  report::PrinterOn = true;
  // Coloured text on row 1 and a cursor elsewhere make it visible whether the notice gives back
  // characters, attributes and cursor position.
  textui::PutText("oberste Zeile", 1, 1, 0x1E);
  plat::GotoXY(7, 8);
  std::string notice;
  headless::Then([&notice] {
    notice = headless::Row(1);
    fs::create_directory("fehlt");
  });
  report::PrinterChannelWrite("eins");
  report::PrinterChannelFlush();
  EXPECT_EQ(textui::RTrim(notice), "Drucker nicht ausgewählt. Druckerbereitstellung erwartet.  <Esc> =Verlassen.");
  EXPECT_EQ(headless::Text(1, 1, 13), "oberste Zeile");
  EXPECT_EQ(headless::Attr(1, 1), 0x1E);
  EXPECT_EQ(plat::WhereX(), 7);
  EXPECT_EQ(plat::WhereY(), 8);
  EXPECT_EQ(core::ErrorNr, 0);

  plat::PrinterEndAll();
  // Removing the folder makes the port fail again and also deletes the file that "eins" produced,
  // so the last check can only find output written later.
  fs::remove_all("fehlt");
  headless::Then([] { headless::Type("\x1B"); });
  report::PrinterChannelWrite("zwei");
  report::PrinterChannelFlush();
  EXPECT_EQ(core::ErrorNr, 160);
  EXPECT_EQ(core::ErrorText, "Programmabbruch durch Benutzer wegen Druckerfehlers.");
  // The port could print again from here on, but ErrorNr is still 160, and that alone must hold
  // the output back.
  fs::create_directory("fehlt");
  report::PrinterChannelWrite("drei");
  report::PrinterChannelFlush();
  plat::PrinterEndAll();
  EXPECT_FALSE(fs::exists("fehlt/lpt1.txt")) << "dropped while ErrorNr is 160";
}

// Paper out counts only together with the error bit: 0x28 gives 32 and 159, but 0x20 falls to 64
// and 160. An error outweighs selected (0x18 gives 0 and 160), and bit 7 changes nothing, as 0x90
// and 0x10 show.
TEST_F(OutputTest, StatusCodesFromTheBiosBits) {
  // bit 3 I/O error, bit 4 selected, bit 5 paper out
  const struct {
    uint8_t bios, code, printed;
  } cases[] = {
      {0x90, 16, 0}, {0x10, 16, 0}, {0x08, 0, 160}, {0x18, 0, 160},  {0x28, 32, 159},
      {0x38, 32, 159}, {0x20, 64, 160}, {0x30, 64, 160}, {0x00, 64, 160},
  };
  for (const auto& c : cases) {
    // The cast makes the failure message show a number; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(report::StatusCode(c.bios), c.code) << int(c.bios);
    EXPECT_EQ(report::PrintedState(c.bios), c.printed) << int(c.bios);
  }
}

}  // namespace
