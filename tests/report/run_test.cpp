// Report runs to a file: page headings, record and continuation lines,
// numbers in the country's format, groups and totals, page breaks, options.
#include <filesystem>

#include "reporttest.h"

namespace {

using reporttest::FileLines;
using reporttest::Record;
using reporttest::RptBytes;

// Runs reports over small tables into files and compares the result with the expected text. The
// builder functions return format file bytes, which a test changes at single offsets before
// writing them; then the report runs on the open table. Raw bytes are compared where line ends,
// trailing blanks or control codes matter, otherwise the cleaned lines from FileLines. A finished
// run leaves the table at its end, so a test that runs several reports reopens or rewinds it each
// time.
class RunTest : public reporttest::ReportTest {};

// Three columns over NR, NAME and MENGE on an 80-column page of 20 lines.
RptBytes SimpleReport() {
  RptBytes r(3);
  r.Page(80, 20);
  // The semicolon splits the title into two lines, each centred on the 80 columns: "Liste" gets
  // (80 - 5) / 2 = 37 blanks before it, "der Dinge" gets 35.
  r.DefText(0, "Liste;der Dinge");
  r.Def(780, '-');
  r.Column(0, "NR", "Nr.", 5);
  r.Column(1, "NAME", "Name", 8);
  // Spacing 0 leaves out the blank after the last column; the other two use the default of 1.
  r.Column(2, "MENGE", "Menge", 6, 0);
  return r;
}

TEST_F(RunTest, ListToAFileIsByteForByte) {
  // The second record is marked as deleted. It is still printed, with a star in the first of the
  // two positions before the columns.
  reporttest::OpenTable({Record({"1", "Apfel", "12"}), Record({"2", "Birne", "3"}, true)});
  SimpleReport().Write("L.rpt");
  // The name is given in lower case and without an extension; the file is OUT.TXT.
  report::ReportForm("L TO FILE out");
  EXPECT_EQ(report::ReportAborted, 0);
  EXPECT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(qxtest::ReadFile("OUT.TXT"),
            "Seite Nr. 1\r\n"
            "22.12.2026 10:00:00\r\n"
            "\r\n"
            "                                     Liste\r\n"
            "                                   der Dinge\r\n"
            "\r\n"
            "  Nr.   Name     Menge \r\n"
            "  ----- -------- ------\r\n"
            "\r\n"
            "  1     Apfel        12\r\n"
            "* 2     Birne         3\r\n");
  EXPECT_TRUE(table::dEOF());
}


// A plain page (no number and date lines, no title) over `columns`.
RptBytes PlainReport(int columns) {
  RptBytes r(columns);
  r.Page(80, 0);
  // This drops the page number and date lines. With page length 0 there are no page breaks either,
  // so the output begins with the first record.
  r.Def(777, 1);
  return r;
}

TEST_F(RunTest, LongTextsWrapOntoContinuationLines) {
  reporttest::OpenTable({Record({"1", "Alpha Beta Gamma"}), Record({"2", "Donaudampfschiff"}),
                         Record({"3", "kurz"})});
  RptBytes r = PlainReport(4);
  // "Alpha Beta" needs 10 places: it fits the second column exactly, but in 8 places each word
  // gets its own line. "Donaudampfschiff" has no blank to break at and is cut at the width, 8 + 8
  // here and 10 + 6 there.
  r.Column(0, "NAME", "", 8);
  r.Column(1, "NAME", "", 10);
  // Its spacing blank is still printed, which is why two blanks stand before NR.
  r.Column(2, "NAME", "", 0);  // no width: nothing, and nothing carried on
  r.Column(3, "NR", "", 5);
  r.Write("W.rpt");
  report::ReportForm("W TO FILE W.TXT");
  EXPECT_EQ(FileLines("W.TXT"),
            "  Alpha    Alpha Beta  1\n"
            "  Beta     Gamma\n"
            "  Gamma\n"
            "  Donaudam Donaudampf  2\n"
            "  pfschiff schiff\n"
            "  kurz     kurz        3\n");
}

TEST_F(RunTest, NumbersDatesAndLogicalsFollowTheCountryAndTheColumn) {
  reporttest::OpenTable({Record({"1", "", "123456", "1234567.89", "20261222", "T"}),
                         Record({"2", "", "0", "-123456", "", "F"})});
  RptBytes r = PlainReport(7);
  r.Column(0, "MENGE", "", 9);
  r.Byte(r.Col(0, 309), 1);  // thousands
  r.Column(1, "MENGE", "", 5);  // too narrow: stars
  r.Byte(r.Col(1, 310), 1);     // blank when zero
  // The width is just enough: 1.234.567,89 has 12 characters with its separators.
  r.Column(2, "PREIS", "", 12);
  r.Byte(r.Col(2, 308), 2);
  r.Byte(r.Col(2, 309), 1);
  r.Column(3, "DATUM", "", 10);
  // Width 8 cuts the text to "22.12.20" and does not switch to a two-digit year.
  r.Column(4, "DATUM", "", 8);
  // The same byte that blanks a zero number blanks an empty date; the column before, without it,
  // prints the bare dots.
  r.Byte(r.Col(4, 310), 1);
  r.Column(5, "OK", "", 3);
  // For a logical field this byte blanks false, so the second record shows F only in the last
  // column. The T stands centred in the three places.
  r.Byte(r.Col(5, 310), 1);
  r.Column(6, "OK", "", 1);
  r.Write("N.rpt");
  report::ReportForm("N TO FILE N.TXT");
  EXPECT_EQ(FileLines("N.TXT"),
            "    123.456 ***** 1.234.567,89 22.12.2026 22.12.20  T  T\n"
            "          0        -123.456,00   .  .                  F\n");
}


// Groups by GRP, subgroups by NAME; NR and a summed MENGE; left margin 2.
RptBytes GroupReport() {
  RptBytes r = PlainReport(2);
  r.Def(769, 2);
  // The field at 800 with its heading at 811 forms the outer group, printed as " ** Gruppe A";
  // 1069 and 1080 do the same for the subgroup.
  r.DefText(800, "GRP");
  r.DefText(811, "Gruppe");
  r.DefText(1069, "NAME");
  r.DefText(1080, "Name");
  r.Column(0, "NR", "", 3);
  r.Column(1, "MENGE", "", 6);
  // Marks MENGE as a column to be summed; without it there would be nothing to total. The byte at
  // 309 adds the thousands separator, as in 2.000.
  r.Byte(r.Col(1, 392), 1);
  r.Byte(r.Col(1, 309), 1);
  return r;
}

// The records stand in order of GRP and then NAME. The name x returns in group B, so its subgroup
// there must start from zero. The sums are 5 + 7 = 12 for A/x, 13 for A, 2000 for B and 2013
// overall.
std::vector<std::string> GroupRecords() {
  return {Record({"1", "x", "5", "", "", "", "A"}), Record({"2", "x", "7", "", "", "", "A"}),
          Record({"3", "y", "1", "", "", "", "A"}), Record({"4", "x", "2000", "", "", "", "B"})};
}

// The inner total comes before the outer one: when GRP changes from A to B, subgroup y closes with
// 1 and then group A with 13. The end of the table closes both levels in the same order before the
// grand total.
TEST_F(RunTest, GroupsAndSubgroupsPrintTheirHeadingsAndTotals) {
  reporttest::OpenTable(GroupRecords());
  GroupReport().Write("G.rpt");
  report::ReportForm("G TO FILE G.TXT");
  EXPECT_EQ(FileLines("G.TXT"),
            "\n"
            " ** Gruppe A\n"
            "\n"
            " * Name x\n"
            "    1        5\n"
            "    2        7\n"
            " * Unterzwischensumme *\n"
            "            12\n"
            "\n"
            " * Name y\n"
            "    3        1\n"
            " * Unterzwischensumme *\n"
            "             1\n"
            " ** Zwischensumme **\n"
            "            13\n"
            "\n"
            " ** Gruppe B\n"
            "\n"
            " * Name x\n"
            "    4    2.000\n"
            " * Unterzwischensumme *\n"
            "         2.000\n"
            " ** Zwischensumme **\n"
            "         2.000\n"
            "\n"
            " *** Insgesamt ***\n"
            "         2.013\n");
}


// Summary only drops the record lines but keeps headings and totals. Eject after group puts a form
// feed between A and B, even without paging, and none after the last group. An empty table prints
// zero totals without group headings.
TEST_F(RunTest, SummaryOnlyEjectAfterGroupAndAnEmptyTable) {
  const struct {
    const char* name;
    std::size_t flagOffset;  // in the definition block; 0: none
    bool empty;
    std::string expected;
  } cases[] = {
      {"summary only", 1067, false,
       "\n ** Gruppe A\n\n * Name x\n * Unterzwischensumme *\n            12\n\n * Name y\n"
       " * Unterzwischensumme *\n             1\n ** Zwischensumme **\n            13\n\n ** Gruppe B\n\n"
       " * Name x\n * Unterzwischensumme *\n         2.000\n ** Zwischensumme **\n         2.000\n\n"
       " *** Insgesamt ***\n         2.013\n"},
      {"eject after group", 1068, false,
       "\n ** Gruppe A\n\n * Name x\n    1        5\n    2        7\n * Unterzwischensumme *\n            12\n\n"
       " * Name y\n    3        1\n * Unterzwischensumme *\n             1\n ** Zwischensumme **\n"
       "            13\n<FF>\n\n ** Gruppe B\n\n * Name x\n    4    2.000\n * Unterzwischensumme *\n"
       "         2.000\n ** Zwischensumme **\n         2.000\n\n *** Insgesamt ***\n         2.013\n"},
      {"empty table", 0, true,
       " * Unterzwischensumme *\n             0\n ** Zwischensumme **\n             0\n\n"
       " *** Insgesamt ***\n             0\n"},
  };
  for (const auto& c : cases) {
    reporttest::OpenTable(c.empty ? std::vector<std::string>{} : GroupRecords());
    // Built anew for each case, so a flag set for one case does not reach the next.
    RptBytes r = GroupReport();
    if (c.flagOffset != 0) r.Def(c.flagOffset, 1);
    r.Write("G.rpt");
    report::ReportForm("G TO FILE G.TXT");
    EXPECT_EQ(FileLines("G.TXT"), c.expected) << c.name;
  }
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  // The search goes on one character after the last hit.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(RunTest, PagesBreakWhenFullAndAPageThatCannotFillNeverLoops) {
  std::vector<std::string> records;
  for (int i = 1; i <= 7; ++i) records.push_back(Record({std::to_string(i), "Sache"}));
  // The heading of SimpleReport takes 9 lines.
  const struct {
    uint8_t length, bottom;
    const char* options;
    int pages;
    const char* lastPage;
  } cases[] = {
      {12, 0, "", 3, "Seite Nr. 3"},          // 3 records a page
      {14, 2, " PAGE=5", 3, "Seite Nr. 7"},  // the same with bottom lines
      {12, 0, " PAGE=0", 3, "Seite Nr. 3"},  // 0 counts as 1
      {9, 0, "", 1, "Seite Nr. 1"},          // the heading fills the page: no breaks
      {5, 0, "", 1, "Seite Nr. 1"},          // the heading is longer than the page
      {4, 4, "", 1, "Seite Nr. 1"},          // no line fits between the margins
      {0, 0, "", 1, "Seite Nr. 1"},          // no paging
  };
  // With 12 lines and 9 for the heading, 3 records fit, so 7 records take 3 pages; 14 lines less 2
  // at the bottom give the same. PAGE=5 numbers them 5, 6 and 7. Where no record fits under the
  // heading, paging is dropped and all records follow one heading.
  for (const auto& c : cases) {
    reporttest::OpenTable(records);
    RptBytes r = SimpleReport();
    r.Page(80, c.length, 0, c.bottom);
    r.Write("L.rpt");
    report::ReportForm(std::string("L TO FILE P") + c.options);
    const std::string out = FileLines("P.TXT");
    const std::string where = std::to_string(c.length) + "/" + std::to_string(c.bottom) + c.options;
    EXPECT_EQ(report::ReportAborted, 0) << where;
    EXPECT_EQ(Count(out, "Seite Nr."), c.pages) << where << "\n" << out;
    // Form feeds stand between pages only, so there is one fewer than there are pages.
    EXPECT_EQ(Count(out, "<FF>"), c.pages - 1) << where;
    EXPECT_EQ(Count(out, "Sache"), 7) << where;
    EXPECT_NE(out.find(c.lastPage), std::string::npos) << where;
  }
}


TEST_F(RunTest, OptionsAreReadInAnyCaseAndOrder) {
  reporttest::OpenTable({Record({"1", "Apfel", "12"})});
  RptBytes r = SimpleReport();
  r.Def(775, 1);  // eject before
  r.Def(776, 1);  // eject after
  r.Write("L.rpt");
  report::ReportForm("l   to  file   aus.lst  heading = \"Erste Zeile;zweite\"  PRECODE=\"<27>@\" postcode=\"<27>E\"");
  ASSERT_EQ(report::ReportAborted, 0) << core::ErrorText;
  // The precode comes before the first eject and the postcode before the last one; <27> becomes
  // the single byte 1B. The heading option's lines stand above the format's own title. An
  // extension that is given is kept, so no .TXT is added.
  EXPECT_EQ(qxtest::ReadFile("AUS.LST"),
            "\x1B@\fSeite Nr. 1\r\n"
            "22.12.2026 10:00:00\r\n"
            "\r\n"
            "                                  Erste Zeile\r\n"
            "                                     zweite\r\n"
            "                                     Liste\r\n"
            "                                   der Dinge\r\n"
            "\r\n"
            "  Nr.   Name     Menge \r\n"
            "  ----- -------- ------\r\n"
            "\r\n"
            "  1     Apfel        12\r\n"
            "\x1B" "E\f");
}

TEST_F(RunTest, OutputFileIsCreatedReplacedOrAppended) {
  reporttest::OpenTable({Record({"1", "Apfel", "12"})});
  RptBytes r = PlainReport(1);
  r.Column(0, "NAME", "", 8);
  r.Write("L.rpt");
  const struct {
    const char* options;
    const char* before;  // OUT.TXT before the run; nullptr: none
    const char* after;
  } cases[] = {
      {"L TO FILE OUT", "alt\r\n", "  Apfel\r\n"},
      {"L TO FILE OUT APPEND", "alt\r\n", "alt\r\n  Apfel\r\n"},
      {"L APPEND TO FILE OUT", nullptr, "  Apfel\r\n"},
  };
  for (const auto& c : cases) {
    // Removed first so that the case without a file tests APPEND creating one, not adding to the
    // file left by the case before.
    std::filesystem::remove("OUT.TXT");
    if (c.before) qxtest::WriteFile("OUT.TXT", c.before);
    table::GoTop();
    report::ReportForm(c.options);
    EXPECT_EQ(report::ReportAborted, 0) << c.options;
    EXPECT_EQ(qxtest::ReadFile("OUT.TXT"), c.after) << c.options;
  }
}

TEST_F(RunTest, ARunThatCannotStartPrintsNothingAndKeepsTheOutputFile) {
  reporttest::OpenTable({Record({"1", "Apfel", "12"})});
  // The old content shows whether a refused run touched the output file; it must still read "alt"
  // after each case.
  qxtest::WriteFile("OUT.TXT", "alt");
  SimpleReport().Write("L.rpt");
  const struct {
    const char* options;
    uint16_t error;
    std::string text;
  } cases[] = {
      {"   ", 220, "RPT Datei nicht angegeben. (ReportForm)"},
      {"FEHLT TO FILE OUT", 2, "Reportdatei unauffindbar (FEHLT.rpt)."},
      {"L TO FILE l.rpt/aus", 220, "L.RPT/AUS ungültiger DOS Dateiname (ReportForm)"_cp},
  };
  for (const auto& c : cases) {
    // Cleared so that the number checked below comes from this run and not from the case before.
    core::ErrorNr = 0;
    report::ReportForm(c.options);
    EXPECT_EQ(report::ReportAborted, 1) << c.options;
    EXPECT_EQ(core::ErrorNr, c.error) << c.options;
    EXPECT_EQ(core::ErrorText, c.text) << c.options;
    EXPECT_EQ(qxtest::ReadFile("OUT.TXT"), "alt") << c.options;
    EXPECT_EQ(table::RecNo(), 1) << c.options;
  }
}

TEST_F(RunTest, DamagedReportsRunToAnEndOrAreRefused) {
  // Record cuts the name to the 16 characters of NAME, which leaves "Alpha Beta Gamma".
  reporttest::OpenTable({Record({"1", "Alpha Beta Gamma Delta", "12", "3.5", "20260101", "T", "A"}),
                         Record({"2", "x", "-7", "0", "", "F", "B"}, true)});
  RptBytes r = GroupReport();
  r.DefText(0, "Titel;zweite");
  r.Page(80, 12, 1, 1);
  reporttest::NoPhantomKeys();
  // A fixed seed makes the 1000 damaged files the same in every test run, so a round number in a
  // failure message can be reproduced. The product is meant to wrap at 32 bits.
  uint32_t seed = 1996;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 1000; ++round) {
    // Each round starts from the undamaged bytes, so damage does not add up over the rounds.
    std::string bytes = r.bytes;
    // Damage what the run reads: page layout, flags, group texts and every
    // number and length byte of the columns.
    std::vector<std::size_t> places;
    // Places are file offsets, so the definition block's start at 114 is added; r.Col does the
    // same for the columns.
    for (std::size_t at = 768; at <= 780; ++at) places.push_back(114 + at);
    for (std::size_t at : {800, 811, 1067, 1068, 1069, 1080}) places.push_back(114 + at);
    for (int col = 0; col < 2; ++col)
      for (std::size_t at : {0, 1, 2, 12, 145, 226, 307, 308, 309, 310, 311, 392}) places.push_back(r.Col(col, at));
    for (int k = 0; k < 4; ++k) {
      const uint32_t pick = next();
      // Takes the top byte because the low bits of such a generator vary little.
      const uint32_t value = next() >> 24;
      // Bit 8 of the pick chooses between a full byte and one reduced to 0 to 3, so flags and
      // small counts also get plausible values: 203 stays 203 or becomes 3. A place may be hit
      // twice in a round.
      bytes[places[pick % places.size()]] = static_cast<char>(pick & 0x100 ? value % 4 : value);
    }
    qxtest::WriteFile("D.rpt", bytes);
    table::GoTop();
    core::ErrorNr = 0;
    report::ReportForm("D TO FILE D");
    // A damaged format may still run to its end or be refused with 220 or 100; a run aborted with
    // another number fails the test.
    EXPECT_TRUE(report::ReportAborted == 0 || core::ErrorNr == 220 || core::ErrorNr == 100)
        << round << ": " << core::ErrorText;
  }
}

// The format file exists, so the missing table is the only reason to stop. The run must end before
// it creates the output file.
TEST_F(RunTest, NoTableOpenEndsTheRunWithItsError) {
  SimpleReport().Write("L.rpt");
  report::ReportForm("L TO FILE OUT");
  EXPECT_EQ(report::ReportAborted, 1);
  EXPECT_EQ(core::ErrorNr, 215);
  EXPECT_FALSE(std::filesystem::exists("OUT.TXT"));
}

}  // namespace
