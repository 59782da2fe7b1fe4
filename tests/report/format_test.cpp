// Loading report format files: names, versions, binding columns to the
// table, and every damaged or hostile file refused with its error.
#include <functional>

#include "platform/system.h"
#include "reporttest.h"

namespace {

using reporttest::RptBytes;

// Every test starts with an empty table open, whose field names the columns are bound to. Output
// is set to file and not to screen, because a load for the screen alone zeroes the top and bottom
// lines.
class FormatTest : public reporttest::ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    reporttest::OpenTable({});
    report::ToScreen = false;
    report::ToFile = true;
  }
};

TEST_F(FormatTest, NamesWithoutADotGetTheReportExtension) {
  RptBytes a;
  a.DefText(0, "rpt");
  a.Write("LISTE.rpt");
  RptBytes b;
  b.DefText(0, "lst");
  b.Write("LISTE.LST");
  const struct {
    const char* name;
    const char* title;
  } cases[] = {{"LISTE", "rpt"}, {"LISTE.LST", "lst"}, {"LISTE  ", "rpt"}, {"liste.lst", "lst"}};
  for (const auto& c : cases) {
    report::LoadReportFile(c.name);
    EXPECT_TRUE(report::ReportLoaded) << c.name << ": " << core::ErrorText;
    EXPECT_EQ(report::Definition.Title, c.title) << c.name;
  }
}

TEST_F(FormatTest, ShippedListsAreFoundInTheDataFolderAndALocalCopyWins) {
  // No such file has been written in the test's directory yet, so this load can only succeed from
  // the data folder. The second load, after the local copy exists, must give the other title.
  report::LoadReportFile("QXMODEL2.LST");
  ASSERT_TRUE(report::ReportLoaded) << core::ErrorText;
  EXPECT_EQ(report::Definition.Title, "MODELLKATALOG;Hersteller und Katalognummern");
  RptBytes local;
  local.DefText(0, "eigene Liste");
  local.Write("QXMODEL2.LST");
  report::LoadReportFile("QXMODEL2.LST");
  EXPECT_EQ(report::Definition.Title, "eigene Liste");
}

TEST_F(FormatTest, TheVersionDecidesTheUnderline) {
  for (const char* signature : {"VELOX RPT V2.80", "VELOX RPT V2.50"}) {
    RptBytes r(0, signature);
    r.Def(780, '=');
    r.Write("U.rpt");
    report::LoadReportFile("U");
    ASSERT_TRUE(report::ReportLoaded) << signature;
    // Character 13 of the signature is the digit after the point, 8 or 5. The file holds '=' in
    // both rounds, but a version 2.50 file must load with a blank.
    EXPECT_EQ(report::Definition.UnderlineChar, signature[13] == '8' ? '=' : ' ') << signature;
  }
}

TEST_F(FormatTest, ScreenOnlyOutputDropsTopAndBottomLinesInMemoryOnly) {
  RptBytes r;
  r.Page(80, 66, 3, 4);
  r.Write("P.rpt");
  // The margins vanish only when the screen is the sole target: with the printer added, or with
  // the file alone, 3 and 4 stay.
  const struct {
    bool screen, printer, file;
    uint8_t top, bottom;
  } cases[] = {{true, false, false, 0, 0}, {true, true, false, 3, 4}, {false, false, true, 3, 4}};
  for (const auto& c : cases) {
    report::ToScreen = c.screen;
    report::ToPrinter = c.printer;
    report::ToFile = c.file;
    report::LoadReportFile("P");
    EXPECT_EQ(report::Definition.TopLines, c.top);
    EXPECT_EQ(report::Definition.BottomLines, c.bottom);
  }
  // The zeroed margins must not find their way back into the format file.
  EXPECT_EQ(qxtest::ReadFile("P.rpt"), r.bytes);
}

TEST_F(FormatTest, FieldColumnsAreBoundByExactName) {
  RptBytes r(5);
  r.Column(0, "NAME", "", 5);
  r.Column(1, "PREIS", "", 5);
  r.Column(2, "NAME ", "", 5);  // a trailing blank counts
  r.Column(3, "name", "", 5);   // so does case
  r.Column(4, "@SUMME", "", 5);
  r.Write("B.rpt");
  report::LoadReportFile("B");
  ASSERT_TRUE(report::ReportLoaded) << core::ErrorText;
  ASSERT_EQ(report::Columns.size(), 5u);
  // 255 marks a name the table does not have, 0 an expression column. NAME and PREIS are fields 2
  // and 4, counted from 1. An unknown field does not make the load fail.
  const uint8_t expected[] = {2, 4, 255, 255, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(report::Columns[i].FieldNumber, expected[i]) << "column " << i + 1;
  EXPECT_EQ(report::Columns[4].FieldName, "@SUMME");
}

// One kind of damage: `change` spoils a fresh valid file with two columns, and the load must then
// fail with `error` and `text`.
struct Damage {
  const char* what;
  std::function<void(RptBytes&)> change;
  uint16_t error;
  const char* text;
};

TEST_F(FormatTest, DamagedFilesAreRefusedWithTheirError) {
  // The cases keep bare pointers into this string and the next, so both must outlive the table of
  // cases.
  const std::string reading = "Fehler beim Lesen der Reportformatdatei D.rpt. [ReportForm]";
  const std::string notReport = "D.rpt keine VELOX Reportdatei.";
  // Error 100 stands for a file that ends too early, 220 for contents out of range. The fixed part
  // takes 1962 bytes and a column 393, so 1962 + 393 + 200 cuts the second column after 200 bytes.
  // A count of 128 is allowed and fails with 100 for want of data, while 129 is refused as such
  // with 220.
  const Damage cases[] = {
      {"shorter than the signature", [](RptBytes& r) { r.bytes.resize(100); }, 100, reading.c_str()},
      {"ends inside the definition", [](RptBytes& r) { r.bytes.resize(1000); }, 100, reading.c_str()},
      {"ends inside a column", [](RptBytes& r) { r.bytes.resize(1962 + 393 + 200); }, 100, reading.c_str()},
      {"count 128, two columns there", [](RptBytes& r) { r.Def(778, 128); }, 100, reading.c_str()},
      {"signature length 14", [](RptBytes& r) { r.Byte(0, 14); }, 220, notReport.c_str()},
      {"signature in lower case", [](RptBytes& r) { r.Text(0, "velox rpt v2.80"); }, 220, notReport.c_str()},
      {"another version", [](RptBytes& r) { r.Text(0, "VELOX RPT V2.90"); }, 220, notReport.c_str()},
      {"group field longer than 10", [](RptBytes& r) { r.Byte(114 + 800, 11); }, 220, notReport.c_str()},
      {"field name longer than 10", [](RptBytes& r) { r.Byte(r.Col(1, 1), 200); }, 220, notReport.c_str()},
      {"heading longer than 132", [](RptBytes& r) { r.Byte(r.Col(0, 12), 133); }, 220, notReport.c_str()},
      {"codes longer than 80", [](RptBytes& r) { r.Byte(r.Col(1, 226), 81); }, 220, notReport.c_str()},
      {"129 columns", [](RptBytes& r) { r.Def(778, 129); }, 220, notReport.c_str()},
  };
  for (const Damage& c : cases) {
    // Built anew for each case, so exactly one thing is wrong with the file.
    RptBytes r(2);
    r.Column(0, "NR", "Nr.", 5);
    r.Column(1, "NAME", "Name", 16);
    c.change(r);
    r.Write("D.rpt");
    core::ErrorNr = 0;
    report::LoadReportFile("D");
    EXPECT_FALSE(report::ReportLoaded) << c.what;
    EXPECT_EQ(core::ErrorNr, c.error) << c.what;
    EXPECT_EQ(core::ErrorText, c.text) << c.what;
    report::ReleaseColumns();
  }
}

TEST_F(FormatTest, MissingFileAndMissingMemoryAreReported) {
  report::LoadReportFile("FEHLT");
  EXPECT_EQ(core::ErrorNr, 2);
  EXPECT_EQ(core::ErrorText, "Reportdatei unauffindbar (FEHLT.rpt).");

  RptBytes r(1);
  r.Column(0, "NR", "Nr.", 5);
  r.Write("M.rpt");
  // 393 bytes is what a column takes in the file; that budget must not be enough for a report with
  // a single column.
  plat::SetMemoryBudget(393);
  report::LoadReportFile("M");
  EXPECT_FALSE(report::ReportLoaded);
  EXPECT_EQ(core::ErrorNr, 217);
  // The text holds umlauts, so the literal is turned into the program's code page before the
  // comparison.
  EXPECT_EQ(core::ErrorText, "Speicher unzureichend für Report (M.rpt)."_cp);
}

TEST_F(FormatTest, EveryFailingReadIsReportedAndMutatedFilesNeverCrash) {
  RptBytes r(3);
  r.Column(0, "NR", "Nr.", 5);
  r.Column(1, "NAME", "Name", 16);
  r.Column(2, "@X", "X", 4);
  r.Write("F.rpt");
  // The loader reads 2 + 3 parts; each read failing in turn.
  for (int nth = 1; nth <= 5; ++nth) {
    // An injected read error comes through with its own number 5, unlike the 100 of a file that is
    // merely short, though the message is the same.
    plat::InjectFault(plat::FileOp::Read, nth, 5);
    core::ErrorNr = 0;
    report::LoadReportFile("F");
    EXPECT_FALSE(report::ReportLoaded) << nth;
    EXPECT_EQ(core::ErrorNr, 5) << nth;
    EXPECT_EQ(core::ErrorText, "Fehler beim Lesen der Reportformatdatei F.rpt. [ReportForm]") << nth;
    // Removes the fault before the next round sets its own, so the count of reads starts afresh.
    plat::ClearFaults();
    report::ReleaseColumns();
  }
  // Random damage (fixed seed): a load succeeds or gives one of its errors.
  uint32_t seed = 2612;
  // The fixed seed makes each round repeatable: a round number in a failure message leads back to
  // the same damaged bytes.
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 1000; ++round) {
    std::string bytes = r.bytes;
    // The assignment evaluates its right side first, so the value is drawn before the position.
    // The value comes from the top eight bits, which are the best mixed. Each round starts from
    // the intact bytes, so damage does not pile up.
    for (int k = 0; k < 4; ++k) bytes[next() % bytes.size()] = static_cast<char>(next() >> 24);
    // Every fifth round also cuts the file, to anything from no bytes at all to one less than its
    // full length.
    if (round % 5 == 0) bytes.resize(next() % bytes.size());
    qxtest::WriteFile("F.rpt", bytes);
    core::ErrorNr = 0;
    report::LoadReportFile("F");
    const uint16_t e = core::ErrorNr;
    // A loaded report must leave no error, a refused one 100 or 220. Any other number means that
    // damage got past the checks.
    EXPECT_TRUE(report::ReportLoaded ? e == 0 : e == 100 || e == 220) << round << ": " << e;
    EXPECT_LE(report::Columns.size(), 128u);
    report::ReleaseColumns();
  }
}

TEST_F(FormatTest, ControlCodeNotation) {
  // An unfinished code is dropped, as in "A<66", and so are trailing blanks. Numbers wrap at 256:
  // 300 gives 44, hex 2C. The zero byte needs the count constructor, since a literal would end at
  // it, and "\x1B" stands apart from "E" because E would be read as another hex digit.
  const struct {
    std::string codes, expanded;
  } cases[] = {
      {"<27><15>", "\x1B\x0F"}, {"A<66", "A"},       {"<65>B", "AB"},    {"<27>E  ", "\x1B" "E"},
      {"", ""},                 {"<300>", "\x2C"},  {"<>65>", std::string(1, '\0')},
      {"x<", "x"},              {"<13><10>", "\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(report::ExpandControlCodes(c.codes), c.expanded) << c.codes;
}

}  // namespace
