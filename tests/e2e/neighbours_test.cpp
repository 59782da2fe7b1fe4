// The catalogue among the other dBASE programs of a Linux system: the tables
// and memo files it writes read with the same values in python3-dbfread,
// python3-dbf, Perl's XBase (dbf_dump) and LibreOffice (tools/dbf-neighbours
// asks every one that is installed), and tables that python3-dbf and XBase
// wrote open, show and take changes here. A reader that is not installed is
// skipped with a message.
#include <map>
#include <sstream>

#include "cataloguetest.h"
#include "app/filebrowser.h"
#include "core/errors.h"
#include "datetime/dates.h"
#include "table/fieldrecord.h"
#include "table/tablehelpers.h"
#include "textui/textui.h"

namespace {

using namespace e2etest;

// Records as tools/dbf-neighbours writes them: one text per field.
using Records = std::vector<std::vector<std::string>>;

// The JSON text that Python's json.dumps gives for `records` (field types in
// `types`). LibreOffice reads no memo field (null) and takes an unset
// logical for false.
std::string Json(const Records& records, const std::string& types, bool libreOffice) {
  std::string out = "[";
  for (std::size_t r = 0; r < records.size(); ++r) {
    out += r == 0 ? "[" : ", [";
    for (std::size_t f = 0; f < records[r].size(); ++f) {
      if (f > 0) out += ", ";
      if (libreOffice && types.at(f) == 'M') {
        out += "null";
        continue;
      }
      const bool unsetLogical = types.at(f) == 'L' && records[r][f].empty();
      out += '"';
      for (const char c : libreOffice && unsetLogical ? std::string("F") : records[r][f]) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') out += "\\n";
        else out += c;
      }
      out += '"';
    }
    out += "]";
  }
  return out + "]";
}

class NeighboursTest : public CatalogueTest {
 protected:
  // Every installed reader must read `table` as `expected` (UTF-8 texts;
  // LibreOffice leaves memo fields out). Skips when none is installed.
  void ExpectEveryReaderReads(const std::string& table, const std::string& types, const Records& expected) {
    const std::string output =
        qxtest::RunCommand(std::string(QX_SOURCE_DIR "/tools/dbf-neighbours '") + table + "' 2>&1");
    std::map<std::string, std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
      const std::size_t tab = line.find('\t');
      if (tab != std::string::npos) lines[line.substr(0, tab)] = line.substr(tab + 1);
    }
    ASSERT_TRUE(lines.count("fields")) << output;
    int asked = 0;
    for (const auto& [reader, read] : lines) {
      if (reader == "fields") continue;
      if (read.rfind("missing: ", 0) == 0) {
        std::cout << reader << " skipped: " << read.substr(9) << "\n";
        continue;
      }
      ++asked;
      EXPECT_EQ(read, Json(expected, types, reader == "LibreOffice")) << reader << " read " << table;
    }
    if (asked == 0) GTEST_SKIP() << "no independent dBASE reader is installed";
  }

  // Writes the table of the other programs (tests/support/othertable.*) with
  // `writer`; false when that writer is not installed.
  bool WriteOtherTable(const std::string& writer, const std::string& name) {
    if (writer == "python3-dbf") {
      if (!qxtest::HavePythonDbf()) return false;
      return qxtest::RunCommand("/usr/bin/python3 " QX_SOURCE_DIR "/tests/support/othertable.py " + name +
                                ".DBF 2>&1") == "";
    }
    if (std::system("perl -MXBase -e 1 >/dev/null 2>&1") != 0) return false;
    return qxtest::RunCommand("perl " QX_SOURCE_DIR "/tests/support/othertable.pl " + name + " 2>&1") == "";
  }
};

// The model table's fields, for the readers' plain form.
const std::string kModelTypes = std::string(14, 'C') + "MMM";

std::vector<std::string> ModelRow(const std::string& number, const std::string& id, const std::string& name,
                                  const std::string& remarks = "", const std::string& maker = "") {
  std::vector<std::string> row(17);
  row[0] = number;
  row[1] = id;
  row[2] = "22.12.2026";
  row[3] = name;
  row[12] = maker;
  row[14] = remarks;
  return row;
}

TEST_F(NeighboursTest, TheCatalogueWritesTablesThatEveryReaderReadsAlike) {
  Model first{.number = "M1", .id = "K1", .archived = "22.12.2026", .name = "Dampfwalze Größe 1",
              .maker = "Märklin", .remarks = "Kessel überholt"};
  Model second{.number = "M2", .id = "K2", .archived = "22.12.2026", .name = "Tender"};
  WriteCatalogue({first, second});
  const auto r = Run([] {
    Type(Cp("ä"));  // the first model gets another name
    Type("\r\r\r\x19" + Cp("Straßenbahn"));  // Ctrl-Y blanks the old name first
    Type(std::string(1, kCtrlW));
    Type("y");  // the second is marked deleted
    Type("l");
    AddModel("m3", "k3", "Güterwagen ½");
    Type("e");
  });
  ASSERT_EQ(r.exitCode, 0) << r.screen;
  ExpectEveryReaderReads("QXMODELL.DBF", kModelTypes,
                         {ModelRow("M1", "K1", "Straßenbahn", "Kessel überholt", "Märklin"),
                          ModelRow("M3", "K3", "Güterwagen ½")});
}

// The table of tests/support/othertable.*, as the readers' plain form.
const std::string kOtherTypes = "CNNDLM";
const Records kOtherRecords = {
    {"Dampflok", "1234.50", "3", "1999-12-24", "T", "Kessel\nÜberhitzer und Dom"},
    {"Güterwagen", "-0.25", "-12", "", "F", ""},
    {"Straßenbahn", "0.00", "7", "2026-12-22", "", "eine Zeile"},
};

// The same table's field record here.
using OtherRecord = tabletest::AllTypesRecord;

// Written by python3-dbf and by XBase: every field reads here as they wrote
// it (memo texts included), --browse shows the table, and what is changed
// and appended in the view reads back in every reader with the rest of the
// table as it was.
TEST_F(NeighboursTest, TablesThatOtherProgramsWroteOpenShowAndTakeChangesHere) {
  int written = 0;
  for (const std::string writer : {"python3-dbf", "XBase"}) {
    SCOPED_TRACE(writer);
    const std::string name = writer == "XBase" ? "PERL" : "PYTHON";
    if (!WriteOtherTable(writer, name)) {
      std::cout << writer << " is not installed: its table is not checked\n";
      continue;
    }
    ++written;
    const std::string file = writer == "XBase" ? "PERL.dbf" : "PYTHON.DBF";

    textui::SetCountry(5);  // German dates with the century, as the program shows them
    datetime::SetCenturyOn();
    OtherRecord rec{};
    table::USE(file, &rec, sizeof rec);
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
    EXPECT_EQ(table::RecCount(), 4);
    EXPECT_EQ(rec.name.str(), "Dampflok    ");
    EXPECT_EQ(rec.price.Get(), table::Real48(1234.5).Get());
    EXPECT_EQ(rec.count, 3);
    EXPECT_EQ(rec.date.str(), "24.12.1999");
    EXPECT_EQ(rec.ok, 1);
    ASSERT_TRUE(memo::ReadMemo(rec.text)) << core::ErrorNr;
    EXPECT_EQ(memo::LineCount, 2);
    EXPECT_EQ(memo::Line(2), Cp("Überhitzer und Dom"));
    table::GO(3);
    EXPECT_EQ(rec.deleted, 1);
    table::USE("", nullptr, 0);

    const auto r = qxtest::RunInChild(
        [] {
          using plat::scan::Down, plat::scan::Left, plat::scan::Right;
          Type(Ext(Right) + Ext(Right) + "4\r");           // ANZAHL of the first record
          Type(Ext(Down) + Ext(Left) + "17,5\r");          // PREIS of the second
          Type(Ext(Right) + Ext(Right) + "01051980");     // its DATUM, typed full
          Type(Ext(Right) + "j");                         // and OK
          Type(Ext(plat::scan::F3) + "j" + "Neu\r");      // a new record
          Then(qxtest::Snapshot);
          Type("\x1b");
        },
        [file] { app::RunFileBrowser(Cp(file)); });
    EXPECT_EQ(r.exitCode, 0) << r.screen;
    ASSERT_EQ(r.snapshots.size(), 1u);
    const std::string& view = r.snapshots[0];
    EXPECT_EQ(RowOf(view, 3).find("NAME─────────PREIS─────ANZAHL─DATUM──────OK─TEXT"), 0u) << view;
    EXPECT_EQ(RowOf(view, 4).find("Dampflok    │  1234,50│    4 │24.12.1999│J │MEMO"), 0u) << view;
    EXPECT_EQ(RowOf(view, 5).find("Güterwagen  │    17,50│  -12 │01.05.1980│J │"), 0u) << view;
    EXPECT_EQ(RowOf(view, 7).find("Straßenbahn │     0,00│    7 │22.12.2026│N │MEMO"), 0u) << view;
    EXPECT_EQ(RowOf(view, 8).find("Neu         │     0,00│    0 │  .  .    │N │memo"), 0u) << view;

    // What this program wrote: numbers, a date, a logical, and a new record
    // whose memo field stands blank.
    Records changed = kOtherRecords;
    changed[0][2] = "4";
    changed[1][1] = "17.50";
    changed[1][3] = "1980-05-01";
    changed[1][4] = "T";
    changed.push_back({"Neu", "0.00", "0", "", "F", ""});
    ExpectEveryReaderReads(file, kOtherTypes, changed);
  }
  if (written == 0) GTEST_SKIP() << "neither python3-dbf nor Perl's XBase is installed";
}

}  // namespace
