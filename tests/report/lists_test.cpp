// The catalogue's five list files: built from their sources, turned back
// into the very same sources by mkrpt, refused with the line of a mistake,
// and printed for the model table within an 80-column page.
#include <filesystem>
#include <sstream>

#include "app/model.h"
#include "reporttest.h"

namespace {

namespace fs = std::filesystem;

const char* const kLists[] = {"QXMODEL", "QXMODEL2", "QXMODEL3", "QXMODEL4", "QXMODEL5"};

std::string SourceOf(const std::string& list) {
  std::string lower = list;
  // tolower is undefined for negative values, which a plain char can have, hence the cast.
  // QXMODEL2 leads to qxmodel2.txt.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::string(QX_LIST_SOURCES) + "/" + lower + ".txt";
}

std::string Built(const std::string& list) { return std::string(QX_LIST_DIR) + "/" + list + ".LST"; }

// Runs mkrpt; returns its exit code, with what it wrote to stderr in `err`.
int Mkrpt(const std::string& args, std::string& err) {
  // Standard output and standard error arrive in one stream, so an empty `err` means that mkrpt
  // said nothing at all. The shell adds the exit code behind a '#'.
  const std::string out = qxtest::RunCommand(std::string(QX_MKRPT) + " " + args + " 2>&1; echo \"#$?\"");
  // Searched from the end, as a message may contain a '#' itself. From "mkrpt: ...", a line break
  // and "#1" the message goes to `err` and 1 is returned.
  const std::size_t mark = out.rfind('#');
  err = out.substr(0, mark);
  return std::stoi(out.substr(mark + 1));
}

class ListsTest : public reporttest::ReportTest {};

TEST_F(ListsTest, EveryListTurnsBackIntoItsSourceAndBuildsTheSameBytes) {
  for (const char* list : kLists) {
    std::string err;
    // Stops the test at a failure, because back.txt could still be the one from the list before
    // and the comparisons would mislead.
    ASSERT_EQ(Mkrpt("source " + Built(list) + " back.txt", err), 0) << list << ": " << err;
    EXPECT_EQ(err, "") << list;
    EXPECT_EQ(qxtest::ReadFile("back.txt"), qxtest::ReadFile(SourceOf(list))) << list;
    ASSERT_EQ(Mkrpt("build back.txt again.lst", err), 0) << list << ": " << err;
    EXPECT_EQ(qxtest::ReadFile("again.lst"), qxtest::ReadFile(Built(list))) << list;
  }
}

TEST_F(ListsTest, ASourceFileOfAnotherProgramKeepsItsBytesButWhatNoReaderUses) {
  reporttest::RptBytes r(1, "VELOX RPT V2.50");
  // Quotes, backslashes and control characters need an escape in the source text, while byte 9C is
  // a printable character of the code page and appears there as a pound sign.
  r.DefText(0, "Titel \"mit\" \\ und \x1B");
  r.Def(780, '=');  // read as blank in version 2.50, but kept
  r.Column(0, "PREIS", "Preis;in \x9C", 9);
  r.Byte(r.Col(0, 0), 7);     // the designer's field number
  r.Byte(r.Col(0, 309), 2);   // a flag byte other than 0 and 1
  r.Write("fremd.rpt");
  std::string err;
  ASSERT_EQ(Mkrpt("source fremd.rpt fremd.txt", err), 0) << err;
  EXPECT_EQ(err, "");
  ASSERT_EQ(Mkrpt("build fremd.txt neu.rpt", err), 0) << err;
  // The round trip must give back every byte, including the underline character, the field number
  // and the odd flag value, which the source text therefore has to spell out.
  EXPECT_EQ(qxtest::ReadFile("neu.rpt"), r.bytes);
  const std::string source = qxtest::ReadFile("fremd.txt");
  EXPECT_NE(source.find("title             \"Titel \\\"mit\\\" \\\\ und \\x1B\""), std::string::npos) << source;
  EXPECT_NE(source.find("heading         \"Preis;in £\""), std::string::npos) << source;
  EXPECT_NE(source.find("  field-number    7\n"), std::string::npos) << source;
  EXPECT_NE(source.find("  thousands       2\n"), std::string::npos) << source;

  r.Byte(50, 9);  // inside the signature record, which nobody reads
  r.Write("fremd.rpt");
  ASSERT_EQ(Mkrpt("source fremd.rpt fremd.txt", err), 0) << err;
  // Losing such a byte is a warning and no failure: the exit code stays 0, and the message counts
  // the bytes.
  EXPECT_EQ(err, "mkrpt: fremd.rpt: warning: 1 bytes that no reader uses are not kept (zeros when rebuilt)\n");
}

TEST_F(ListsTest, MistakesInASourceNameTheirLine) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"page-width 300", "x.txt:2: 300 is outside 0 to 255"},
      {"page-width achtzig", "x.txt:2: not a number: achtzig"},
      {"plain-page vielleicht", "x.txt:2: a flag is yes or no, not vielleicht"},
      {"group \"ELFZEICHENXX\"", "x.txt:2: group holds at most 10 characters, not 12"},
      {"group-heading \"offen", "x.txt:2: a text is written in double quotes"},
      {"group-heading \"€\"", "x.txt:2: a character outside code page 437 (or a control; write it \\xHH)"},
      {"underline \"--\"", "x.txt:2: underline is one character (\" \" for none)"},
      {"farbe \"rot\"", "x.txt:2: unknown key farbe"},
      {"width 5", "x.txt:2: unknown key width before the first column"},
      {"column\nwidth 5", "x.txt:3: a column starts with field or expression"},
      {"column\nfield \"A\"\nexpression \"@B\"", "x.txt:4: a column has one field or one expression"},
      {"title \"a\"", "x.txt:2: title is given twice"},
      {"signature \"VELOX RPT V3.00\"", "x.txt:2: the signature is \"VELOX RPT V2.80\" or \"VELOX RPT V2.50\""},
  };
  for (const auto& c : cases) {
    qxtest::WriteFile("x.txt", std::string("title \"Liste\"\n") + c.line + "\n");
    std::string err;
    EXPECT_EQ(Mkrpt("build x.txt x.rpt", err), 1) << c.line;
    EXPECT_EQ(err, std::string("mkrpt: ") + c.message + "\n") << c.line;
    // A refused source must leave no output file. The check works for all cases because none of
    // the earlier ones may have made x.rpt either.
    EXPECT_FALSE(fs::exists("x.rpt")) << c.line;
  }
  std::string err;
  qxtest::WriteFile("kurz.rpt", std::string(1000, '\0'));
  EXPECT_EQ(Mkrpt("source kurz.rpt", err), 1);
  EXPECT_EQ(err, "mkrpt: kurz.rpt: 1000 bytes, too short for a report format file (1962)\n");
}

// ---- Printing the lists -----------------------------------------------------------

void AddModel(const std::vector<std::string>& fields) {
  table::ClearRecord();
  auto& m = app::ModelRecord;
  table::PString<10>* shortOnes[] = {&m.MODELLNR, &m.KENNUNG, &m.ARCHIVIERT};
  table::PString<22>* middle[] = {&m.BEZ, &m.BAUJAHR, &m.ANTRIEB, &m.LEISTUNG, &m.GETRIEBE,
                                  &m.MASS, &m.LAENGE, &m.BREITE, &m.FARBE};
  table::PString<20>* last[] = {&m.HERSTELLER, &m.KATNR};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i < 3) *shortOnes[i] = fields[i];
    else if (i < 12) *middle[i - 3] = fields[i];
    else *last[i - 12] = fields[i];
  }
  table::Append();
}

// Works on the catalogue's own model table instead of the small test table. USE ties it to
// app::ModelRecord, the buffer that AddModel fills.
class ModelListsTest : public reporttest::ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    app::CreateModelTable(app::kModelTable);
    table::USE("QXMODELL", &app::ModelRecord, sizeof app::ModelRecord);
    // A fatal failure in SetUp keeps the test body from running, so no list is printed from a
    // table that did not open.
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  }
};

TEST_F(ModelListsTest, TheTechnicalListPrintsEveryColumnOfAModel) {
  AddModel({"4711", "DR-01", "01.03.1996", "Schnellzuglok BR 01", "1926", "Dampf",
            "2240 PS", "keines", "1:87", "27,5 cm", "3,2 cm", "schwarz/rot", "Märklin"_cp, "3048"});
  AddModel({"815", "", "", "Schienenbus", "1955", "Diesel", "150 PS", "mechanisch", "1:87"});
  table::GoTop();
  report::ReportForm("QXMODEL.LST TO FILE LISTE");
  ASSERT_EQ(report::ReportAborted, 0) << core::ErrorText;
  // "Schnellzuglok BR 01" has 19 characters for a column of 16, so it breaks at the blank and "01"
  // gets a line of its own. The expected text goes through the code page, where the sharp s is one
  // byte and the columns stay aligned. Date and time are part of it, so the clock must stand still
  // at that moment.
  EXPECT_EQ(reporttest::FileLines("LISTE.TXT"),
            "\n"
            "Seite Nr. 1\n"
            "22.12.2026 10:00:00\n"
            "\n"
            "                                 MODELLKATALOG\n"
            "                                Technische Daten\n"
            "\n"
            "  Modell-Nr. Bezeichnung      Baujahr Antrieb      Leistung  Getriebe   Maßstab\n"_cp.str() +
                "  ---------- ---------------- ------- ------------ --------- ---------- -------\n"
                "\n"
                "  4711       Schnellzuglok BR 1926    Dampf        2240 PS   keines     1:87\n"
                "             01\n"
                "  815        Schienenbus      1955    Diesel       150 PS    mechanisch 1:87\n"
                "<FF>\n");
}

TEST_F(ModelListsTest, EveryListFitsAnEightyColumnPageAndBindsAllItsFields) {
  // Enough records to fill several pages. From number 100 on the name has 17 characters and breaks
  // in a column of 16, but "Modell Nummer" stays together on one line, which is what the count
  // below looks for.
  for (int i = 1; i <= 150; ++i)
    AddModel({std::to_string(i), "K" + std::to_string(i), "24.12.2026", "Modell Nummer " + std::to_string(i),
              "19" + std::to_string(i % 100), "Elektro", "12 V", "Stirnrad", "1:87", "20 cm", "3 cm", "grün"_cp,
              "Fleischmann", "40" + std::to_string(i)});
  reporttest::NoPhantomKeys();
  for (const char* list : {"QXMODEL", "QXMODEL2", "QXMODEL3", "QXMODEL4"}) {
    table::GoTop();
    report::ReportForm(std::string(list) + ".LST TO FILE OUT");
    ASSERT_EQ(report::ReportAborted, 0) << list << ": " << core::ErrorText;
    const std::string out = reporttest::FileLines("OUT.TXT");
    // No value given to AddModel contains a question mark, so one in the output would have to come
    // from the report itself.
    EXPECT_EQ(out.find('?'), std::string::npos) << list;
    std::istringstream lines(out);
    int onPage = 0, pages = 1, models = 0;
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(line.size(), 79u) << list << ": " << line;
      // A form feed closes a page: the lines since the last one are checked against 58 and counted
      // anew. The feed's own line counts for no page.
      if (line == "<FF>") {
        EXPECT_LE(onPage, 58) << list;
        onPage = 0;
        ++pages;
        continue;
      }
      ++onPage;
      // Adds 1 for each line with a model's name, so a record lost or printed twice at a page
      // break changes the total of 150.
      models += line.find("Modell Nummer") != std::string::npos;
    }
    EXPECT_EQ(models, 150) << list;
    // 150 records at no more than 58 lines need three pages or more. The count starts at 1 and
    // rises at each form feed, so three pages that each end in one give 4.
    EXPECT_GE(pages, 4) << list;
  }
}

}  // namespace
