// Memo columns: the memo text read from the memo file line by line, its
// first line on the record line, the rest on continuation lines; damaged
// references; the list of remarks of the catalogue.
#include "app/model.h"
#include "memo/memo.h"
#include "reporttest.h"

namespace {

using reporttest::FileLines;
using reporttest::RptBytes;

class MemoTest : public reporttest::ReportTest {};

// The memo file M.DBT, block by block from block 1 (each text is padded to
// its blocks), and the table M.DBF: NR C3, TEXT M10, one record per block
// number given.
void WriteMemoTable(const std::vector<std::string>& texts, const std::vector<std::string>& blocks) {
  std::string dbt(512, '\0');
  for (const std::string& t : texts) {
    std::string padded = t;
    padded.resize((t.size() + 511) / 512 * 512, '\0');
    dbt += padded;
  }
  dbt[0] = static_cast<char>(dbt.size() / 512);
  qxtest::WriteFile("M.DBT", dbt);
  std::vector<std::string> records;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    std::string nr = std::to_string(i + 1);
    nr.resize(3, ' ');
    std::string block = blocks[i];
    block.insert(0, 10 - block.size(), ' ');
    records.push_back(" " + nr + block);
  }
  qxtest::WriteFile("M.DBF", tabletest::DbfBytes({{"NR", 'C', 3}, {"TEXT", 'M', 10}}, records));
  table::USE("M", nullptr, 0);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
}

void WriteMemoReport(uint8_t width) {
  RptBytes r(3);
  r.Page(80, 0);
  r.Def(777, 1);
  r.Column(0, "NR", "", 3);
  r.Column(1, "TEXT", "", width);
  r.Column(2, "NR", "", 3);
  r.Write("M.rpt");
}

TEST_F(MemoTest, AMemoPrintsItsLinesOnContinuationLines) {
  WriteMemoTable({"Erste Zeile\r\nZweite Zeile ist lang\r\n\r\nDritte\r\n\x1A",
                  // as dBASE writes it: no line end before the end marks
                  "Ohne Zeilenende\x1A\x1Aweiter",
                  // a line the editor wrapped ends with a soft return
                  "Teil eins\x8D\nTeil zwei\r\n\x1A"},
                 {"1", "2", "3", "0", "99"});
  WriteMemoReport(12);
  report::ReportForm("M TO FILE M");
  ASSERT_EQ(report::ReportAborted, 0) << core::ErrorText;
  EXPECT_EQ(FileLines("M.TXT"),
            "  1   Erste Zeile  1\n"
            "      Zweite Zeile\n"
            "      ist lang\n"
            "\n"
            "      Dritte\n"
            "  2   Ohne         2\n"
            "      Zeilenende\n"
            "  3   Teil eins    3\n"
            "      Teil zwei\n"
            "  4                4\n"
            "  5                5\n");
}

TEST_F(MemoTest, MemoColumnsNeedTheTablesMemoFile) {
  WriteMemoTable({"Text\r\n\x1A"}, {"1"});
  WriteMemoReport(10);
  memo::MemoClose();
  report::ReportForm("M TO FILE M");
  EXPECT_EQ(report::ReportAborted, 1);
  EXPECT_EQ(core::ErrorNr, 220);
  EXPECT_EQ(core::ErrorText,
            "Report enthält Memo Felder, aber Memo-Unit MEMO ist nicht eingebunden. [ReportForm]"_cp);
}

TEST_F(MemoTest, TheListOfRemarksPrintsTheModelsRemarks) {
  app::CreateModelTable(app::kModelTable);
  table::USE("QXMODELL", &app::ModelRecord, sizeof app::ModelRecord);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  const char* remarks[] = {"Erbaut 1926 für die Deutsche Reichsbahn. Mit Rauchgenerator und Digitaldecoder.",
                           ""};
  int n = 0;
  for (const char* remark : remarks) {
    table::ClearRecord();
    app::ModelRecord.MODELLNR = std::to_string(++n);
    app::ModelRecord.BEZ = n == 1 ? "Schnellzuglok BR 01" : "Kranwagen";
    memo::AllocateLines();
    memo::ClearLines();
    if (*remark) memo::StoreLine(plat::Utf8ToCp437(remark), 1);
    app::ModelRecord.BEMERKUNG = memo::WriteMemo();
    memo::FreeLines(true);
    table::Append();
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  }
  table::GoTop();
  report::ReportForm("QXMODEL5.LST TO FILE LISTE");
  ASSERT_EQ(report::ReportAborted, 0) << core::ErrorText;
  const std::string out = FileLines("LISTE.TXT");
  EXPECT_NE(out.find("  1          Schnellzuglok BR 01  Erbaut 1926 für die Deutsche Reichsbahn. Mit\n"
                     "                                  Rauchgenerator und Digitaldecoder.\n"
                     "\n"
                     "  2          Kranwagen\n"
                     "\n"_cp.str()),
            std::string::npos)
      << out;
}

}  // namespace
