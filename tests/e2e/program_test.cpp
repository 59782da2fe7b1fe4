// The whole program on the headless back end, in an empty folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "app/filebrowser.h"
#include "app/program.h"
#include "core/bytes.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "table/dbf.h"
#include "testsupport.h"

namespace {

using qxtest::ReadFile;

// Each program start runs in a child process, so a halt or a run-time error comes back as an exit
// code with the last screen instead of ending the test. The starts within one test share its
// folder: the files one start leaves are the input of the next.
class ProgramTest : public qxtest::TempDirTest {};

// The two bytes of a 16-bit number as the dBASE header stores it, low byte first: 577 = 0x0241
// becomes 41 02.
std::string U16(uint16_t v) {
  std::string s;
  core::AppendU16(s, v);
  return s;
}

TEST_F(ProgramTest, FirstStartCreatesSettingsTableAndMemoFile) {
  const auto r = qxtest::RunInChild(nullptr, [] { app::RunProgram(); });
  EXPECT_EQ(r.exitCode, 0);

  const std::string install = ReadFile("Install.dat");
  EXPECT_EQ(install.size(), 20u);
  // The defaults in the layout that the label settings also use: left margin 4, then 1, near
  // letter quality and German character set both off. The length 8 is passed because the literal
  // holds NUL bytes, at which a plain C string would end.
  EXPECT_EQ(install.substr(10, 8), std::string("\x04\x01\x00\x00\x01\x02" "D-", 8));

  const std::string dbf = ReadFile("QXMODELL.DBF");
  // 32 bytes of file header, 17 field descriptors of 32 bytes and the 0x0D terminator make 577;
  // the 0x1A end mark is byte 578. There is no record yet.
  ASSERT_EQ(dbf.size(), 578u);  // header and the end mark
  // 131 is 0x83, the dBASE III signature of a table with a memo file.
  EXPECT_EQ(static_cast<uint8_t>(dbf[0]), 131);
  // The year is counted from 1900: 0x7E = 126 gives 2026, then month 12 and day 22.
  EXPECT_EQ(dbf.substr(1, 3), std::string("\x7e\x0c\x16", 3));  // 2026-12-22
  EXPECT_EQ(dbf.substr(4, 4), std::string(4, '\0'));
  EXPECT_EQ(dbf.substr(8, 2), U16(577));
  // The record length includes the deletion flag in front of the fields, so the fields themselves
  // take 298 bytes.
  EXPECT_EQ(dbf.substr(10, 2), U16(299));
  EXPECT_EQ(dbf.substr(32, 11), std::string("MODELLNR\0\0\0", 11));
  EXPECT_EQ(dbf[32 + 11], 'C');
  // Descriptor 16, counted from 0, is the last one: it starts at 32 + 16 * 32 = 544 and ends at
  // 576, where the terminator follows. A name fills 11 bytes, padded with NUL, and the type letter
  // comes right after it.
  EXPECT_EQ(dbf.substr(32 + 16 * 32, 11), std::string("ERSATZ\0\0\0\0\0", 11));
  EXPECT_EQ(dbf[32 + 16 * 32 + 11], 'M');
  EXPECT_EQ(dbf[576], '\x0d');
  EXPECT_EQ(dbf[577], '\x1a');

  // An empty dBASE III memo file: block 0 is the 512-byte header, whose first number is the next
  // free block, here 1. With the end mark that makes 513 bytes.
  std::string memo(512, '\0');
  memo[0] = 1;
  memo += '\x1a';
  EXPECT_EQ(ReadFile("QXMODELL.DBT"), memo);
}

TEST_F(ProgramTest, SecondStartChangesNoFile) {
  // The first start creates the files; the copies taken after it are what the second start has to
  // leave byte for byte.
  ASSERT_EQ(qxtest::RunInChild(nullptr, [] { app::RunProgram(); }).exitCode, 0);
  const std::string install = ReadFile("Install.dat");
  const std::string dbf = ReadFile("QXMODELL.DBF");
  const std::string dbt = ReadFile("QXMODELL.DBT");
  ASSERT_EQ(qxtest::RunInChild(nullptr, [] { app::RunProgram(); }).exitCode, 0);
  EXPECT_EQ(ReadFile("Install.dat"), install);
  EXPECT_EQ(ReadFile("QXMODELL.DBF"), dbf);
  EXPECT_EQ(ReadFile("QXMODELL.DBT"), dbt);
}

TEST_F(ProgramTest, ATooShortSettingsFileEndsWithARunTimeError) {
  // Half of the 20 bytes a complete settings file has: the data stops exactly where the label
  // settings would begin at offset 10.
  qxtest::WriteFile("Install.dat", std::string(10, '\0'));
  const auto r = qxtest::RunInChild(nullptr, [] { app::RunProgram(); });
  EXPECT_EQ(r.exitCode, 100);
}


// A table that is there is never made anew. One that cannot be opened
// (read-only, other fields, damaged, empty, its memo file missing or
// read-only) ends the start on the halt screen
// with the table engine's error, naming the file, and that error's number as
// exit code; the file stays as it was.
TEST_F(ProgramTest, AnExistingTableIsNeverRecreatedAndOneThatCannotBeOpenedIsReported) {
  // One way in which the table cannot be opened. The text is looked for on the halt screen with
  // its line breaks removed, so it may span two rows.
  struct Case {
    const char* name;
    int exitCode;
    const char* text;
    const char* file = "QXMODELL.DBF";  // named on the halt screen
  };
  const Case cases[] = {
      {"read-only", 5, "Fehler beim Öffnen von"},
      {"other fields", 216, "Ungleiche Puffer- und Datensatzgröße der Datenbank"},
      {"damaged header", 210, "ist keine dBASE Datei."},
      {"empty file", 210, "ist keine dBASE Datei."},
      {"memo file missing", 2, "(Datei nicht gefunden)", "QXMODELL.DBT"},
      {"memo file read-only", 5, "(Dateizugriff verweigert)", "QXMODELL.DBT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files go, so that a case does not start with the damage or the missing memo file of the
    // one before.
    std::filesystem::remove("QXMODELL.DBF");
    std::filesystem::remove("QXMODELL.DBT");
    const std::string name = c.name;
    if (name == "other fields") {
      // A sound table with a single field: its records are 31 bytes long, not the 299 the
      // catalogue expects, so the mismatch of the fields is what gets reported, not a damaged
      // file.
      table::FieldDesc fields[1];
      fields[0].Name = "NAME";
      fields[0].Type = 'C';
      fields[0].Length = 30;
      table::WorkArea area;
      table::CreateDbf(area, "QXMODELL.DBF", 1, fields);
    } else if (name == "empty file") {
      qxtest::WriteFile("QXMODELL.DBF", "");
    } else {
      const auto add = [] {  // one model
        plat::headless::Type("\r");
        // The literal is split before "e" because e is a hexadecimal digit: written together, the
        // escape would read on as \x17e instead of ending at \x17.
        plat::headless::Then([] { plat::headless::Type("nabc\x17" "e"); });
      };
      ASSERT_EQ(qxtest::RunInChild(add, [] { app::RunProgram(); }).exitCode, 0);
      // Header 577, one record 299 and the end mark 1 give 877 bytes. This proves that the keys
      // really stored a model, so the case has data that could be lost.
      ASSERT_EQ(ReadFile("QXMODELL.DBF").size(), 577u + 299u + 1u);
      if (name == "read-only") ::chmod("QXMODELL.DBF", 0444);
      if (name == "memo file missing") std::filesystem::remove("QXMODELL.DBT");
      if (name == "memo file read-only") ::chmod("QXMODELL.DBT", 0444);
      if (name == "damaged header") {
        std::string bytes = ReadFile("QXMODELL.DBF");
        // Replaces the signature byte 131 and nothing else; the size, the field descriptors and
        // the record stay intact.
        bytes[0] = '0';
        qxtest::WriteFile("QXMODELL.DBF", bytes);
      }
    }
    // Read after the damage is done, so the comparison below catches a repair as well as a table
    // made anew.
    const std::string before = ReadFile("QXMODELL.DBF");
    // These are the keys that stored a model above. Should the start wrongly get past the table,
    // they would add a record and the comparison with the bytes from before would fail.
    const auto r = qxtest::RunInChild(
        [] {
          using plat::headless::Type;
          Type("\r");
          plat::headless::Then([] {});
          Type("nabc\x17" "e");
        },
        [] { app::RunProgram(); });
    EXPECT_EQ(r.exitCode, c.exitCode) << r.screen;
    EXPECT_NE(r.screen.find("Programmhalt."), std::string::npos) << r.screen;
    std::string flat = r.screen;  // the halt screen wraps long texts
    std::erase(flat, '\n');
    EXPECT_NE(flat.find(c.text), std::string::npos) << r.screen;
    EXPECT_NE(flat.find(c.file), std::string::npos) << r.screen;
    EXPECT_EQ(ReadFile("QXMODELL.DBF"), before);
    // A new, empty memo file would hide that the memo texts are gone, so the missing file has to
    // stay missing.
    if (name == "memo file missing") EXPECT_FALSE(std::filesystem::exists("QXMODELL.DBT")) << "not made anew";
    ::chmod("QXMODELL.DBF", 0644);
    ::chmod("QXMODELL.DBT", 0644);
  }
}

// --browse FILE: any table in a full-screen browse with the record commands.
TEST_F(ProgramTest, BrowseOptionEditsAnyTableAndLeavesAFileThatIsNoTableAlone) {
  // Each record takes 18 bytes: the deletion flag, 12 for NAME and 5 for ANZAHL.
  table::FieldDesc fields[2];
  fields[0].Name = "NAME";
  fields[0].Type = 'C';
  fields[0].Length = 12;
  fields[1].Name = "ANZAHL";
  fields[1].Type = 'N';
  fields[1].Length = 5;
  table::WorkArea area;
  table::CreateDbf(area, "liste.dbf", 2, fields);
  const auto r = qxtest::RunInChild(
      [] {
        using plat::headless::Type;
        Type("j");  // the table is empty: a first record is added on request
        plat::headless::Then([] {});
        Type("Schraube\r" + plat::Ext(plat::scan::Right) + "12\r");
        Type(plat::Ext(plat::scan::F3) + "j" + "Mutter\r");
        // Taken before Schraube is marked as deleted, so the view shows both rows unmarked while
        // the file compared further down has the mark.
        plat::headless::Then(qxtest::Snapshot);
        // Up goes back to the first record, Ctrl-U (0x15) marks it as deleted and Esc leaves the
        // browse.
        Type(plat::Ext(plat::scan::Up) + "\x15" "\x1b");
      },
      [] { app::RunFileBrowser("liste.dbf"); });
  EXPECT_EQ(r.exitCode, 0) << r.screen;
  ASSERT_EQ(r.snapshots.size(), 1u);
  const std::string& view = r.snapshots[0];
  EXPECT_EQ(qxtest::RowOf(view, 1), std::string(36, ' ') + "liste.dbf") << view;
  EXPECT_NE(qxtest::RowOf(view, 2).find("F7=Befehl"), std::string::npos) << view;
  EXPECT_EQ(qxtest::RowOf(view, 3).find("NAME─────────ANZAHL──"), 0u) << view;
  EXPECT_EQ(qxtest::RowOf(view, 4), "Schraube    │   12") << view;
  EXPECT_EQ(qxtest::RowOf(view, 5), "Mutter      │    0") << view;
  const std::string dbf = ReadFile("liste.dbf");
  // Three header blocks of 32 and the terminator end at 97, two records of 18 bytes follow, then
  // the end mark: 134 bytes in all.
  ASSERT_EQ(dbf.size(), 32u * 3 + 1 + 2 * 18 + 1);
  // The star is the deletion flag: a deleted record keeps its place and its data. Text is padded
  // on the right, numbers on the left, so 12 is stored as three blanks and the digits.
  EXPECT_EQ(dbf.substr(97, 18), "*Schraube       12");
  // ANZAHL was not typed for this record; it is stored as a right-aligned 0, not as blanks.
  EXPECT_EQ(dbf.substr(115, 18), " Mutter          0");

  qxtest::WriteFile("kaputt.dbf", "keine Tabelle");
  const auto bad = qxtest::RunInChild(nullptr, [] { app::RunFileBrowser("kaputt.dbf"); });
  EXPECT_EQ(bad.exitCode, 210);
  EXPECT_NE(bad.screen.find("Keine dBASE-Datei"), std::string::npos) << bad.screen;
  EXPECT_EQ(ReadFile("kaputt.dbf"), "keine Tabelle");

  // A name the USE command would read as more than a name is refused.
  const char* argv[] = {"qxmodell", "--browse", "zwei worte.dbf"};
  EXPECT_EQ(app::ProgramMain(3, const_cast<char**>(argv)), 2);
}

// --browse FILE --order FIELD: a temporary index on the field gives the
// order and the find; it goes at the end, and a file of its name is never
// written over.
TEST_F(ProgramTest, BrowseOptionWithAnOrderFindsAndLeavesNoIndexBehind) {
  // The records are put in by hand below, out of alphabetical order, so that a view sorted by name
  // can come from the index alone.
  table::FieldDesc fields[1];
  fields[0].Name = "NAME";
  fields[0].Type = 'C';
  fields[0].Length = 8;
  table::WorkArea area;
  table::CreateDbf(area, "namen.dbf", 1, fields);
  std::string dbf = ReadFile("namen.dbf");
  dbf.pop_back();  // the end mark
  // A blank as deletion flag, then the name, which must fill all 8 characters of the field for the
  // 9-byte records to line up.
  for (const char* name : {"Otto    ", "Anna    ", "Martin  ", "Maria   "}) dbf += std::string(" ") + name;
  dbf += '\x1a';
  // The low byte of the 32-bit count at offset 4; the other three are still 0 from the empty
  // table.
  dbf[4] = 4;  // the record count
  qxtest::WriteFile("namen.dbf", dbf);

  const auto r = qxtest::RunInChild(
      [] {
        using plat::headless::Type;
        plat::headless::Then(qxtest::Snapshot);
        // F6 finds by the beginning of the key: "Mart" passes over Maria and stops at Martin.
        Type(plat::Ext(plat::scan::F6) + "Mart\r");
        plat::headless::Then(qxtest::Snapshot);
        Type("\x1b");
      },
      [] { app::RunFileBrowser("namen.dbf", "NAME"); });
  ASSERT_EQ(r.exitCode, 0) << r.screen;
  ASSERT_EQ(r.snapshots.size(), 2u);
  // By name the four rows are Anna, Maria, Martin and Otto, in screen rows 4 to 7; in the file
  // Otto comes first.
  EXPECT_EQ(qxtest::RowOf(r.snapshots[0], 4) + "|" + qxtest::RowOf(r.snapshots[0], 7), "Anna|Otto");
  EXPECT_NE(qxtest::RowOf(r.snapshots[0], 24).find("NAMEN.IND"), std::string::npos) << r.snapshots[0];
  // After the find the view starts at the record found, with its successor in the index order
  // below it.
  EXPECT_EQ(qxtest::RowOf(r.snapshots[1], 4) + "|" + qxtest::RowOf(r.snapshots[1], 5), "Martin|Otto");
  EXPECT_FALSE(std::filesystem::exists("NAMEN.IND"));
  EXPECT_EQ(ReadFile("namen.dbf"), dbf);

  EXPECT_EQ(qxtest::RunInChild(nullptr, [] { app::RunFileBrowser("namen.dbf", "NOPE"); }).exitCode, 220);
  // A file that already has the name of the temporary index: the browse must end with an error and
  // leave its content alone.
  qxtest::WriteFile("NAMEN.IND", "fremd");
  EXPECT_EQ(qxtest::RunInChild(nullptr, [] { app::RunFileBrowser("namen.dbf", "NAME"); }).exitCode, 220);
  EXPECT_EQ(ReadFile("NAMEN.IND"), "fremd");
}

// A table written by another dBASE program (python3-dbf) is edited by
// --browse and read back by that program.
TEST_F(ProgramTest, BrowseOptionEditsATableThatAnotherDbaseProgramWrote) {
  // The command stops at && when the import fails, so its output is empty and the test is skipped.
  // The shell quote opened at the end is closed by each script, which therefore uses double quotes
  // for its own strings.
  const std::string python = "/usr/bin/python3 -c 'import dbf' 2>/dev/null && /usr/bin/python3 -c '";
  if (qxtest::RunCommand(python + "print(1)'") != "1\n") GTEST_SKIP() << "python3-dbf is not installed";
  qxtest::RunCommand(python +
                     "import dbf, datetime\n"
                     "t = dbf.Table(\"teile.dbf\", \"NAME C(10); MENGE N(5,0); DATUM D; NOTIZ M\",\n"
                     "              codepage=\"cp437\", dbf_type=\"db3\")\n"
                     "t.open(mode=dbf.READ_WRITE)\n"
                     "for i in (1, 2, 3):\n"
                     "    t.append((\"Teil %d\" % i, i, datetime.date(2026, 12, i), \"Notiz %d\" % i))\n"
                     "t.close()'");
  ASSERT_TRUE(std::filesystem::exists("teile.dbf"));
  const auto r = qxtest::RunInChild(
      [] {
        // On record 2, X overwrites the first letter and 7 replaces the number; moving down stores
        // it without Enter. Record 3 is then marked as deleted.
        plat::headless::Type(plat::Ext(plat::scan::Down) + "X\r" + plat::Ext(plat::scan::Right) +
                             "7" + plat::Ext(plat::scan::Down) + "\x15" "\x1b");
      },
      [] { app::RunFileBrowser("teile.dbf"); });
  ASSERT_EQ(r.exitCode, 0) << r.screen;
  EXPECT_EQ(qxtest::RunCommand(python +
                               "import dbf\n"
                               "t = dbf.Table(\"teile.dbf\"); t.open()\n"
                               "for r in t: print(r.name.strip(), r.menge, r.datum, dbf.is_deleted(r), r.notiz)'"),
            "Teil 1 1 2026-12-01 False Notiz 1\n"
            "Xeil 2 7 2026-12-02 False Notiz 2\n"
            "Teil 3 3 2026-12-03 True Notiz 3\n");

  // In the order of the names: F8 finds Xeil 2 (a search goes in the file's
  // order), which is deleted; F6 finds Teil 3, which is recalled; F4 packs
  // table and memo file.
  const auto second = qxtest::RunInChild(
      [] {
        using plat::Ext;
        namespace scan = plat::scan;
        // Starts from what the first browse left: three records, of which Teil 3 is marked as
        // deleted.
        plat::headless::Type(Ext(scan::F8) + "Xeil\r");
        plat::headless::Then(qxtest::Snapshot);
        // The same key marks and recalls: it deletes Xeil 2 but brings back Teil 3. The order
        // matters, since packing removes whatever is marked at that moment.
        plat::headless::Type("\x15" + Ext(scan::F6) + "Teil 3\r" "\x15" + Ext(scan::F4) + "j");
        plat::headless::Then(qxtest::Snapshot);
        plat::headless::Type("\x1b");
      },
      [] { app::RunFileBrowser("teile.dbf", "NAME"); });
  ASSERT_EQ(second.exitCode, 0) << second.screen;
  ASSERT_EQ(second.snapshots.size(), 2u) << second.screen;
  EXPECT_NE(qxtest::RowOf(second.snapshots[0], 24).find("Xeil 2   ║Rec:2/3"), std::string::npos)
      << second.snapshots[0];
  EXPECT_EQ(qxtest::RowOf(second.snapshots[1], 4).substr(0, 6) + "|" + qxtest::RowOf(second.snapshots[1], 5).substr(0, 6),
            "Teil 1|Teil 3")
      << second.snapshots[1];
  // Reading the notes shows that the packed memo file still fits the table: Teil 3 has moved up to
  // the second record and must still lead to Notiz 3.
  EXPECT_EQ(qxtest::RunCommand(python +
                               "import dbf\n"
                               "t = dbf.Table(\"teile.dbf\"); t.open()\n"
                               "for r in t: print(r.name.strip(), r.menge, r.datum, dbf.is_deleted(r), r.notiz)'"),
            "Teil 1 1 2026-12-01 False Notiz 1\n"
            "Teil 3 3 2026-12-03 False Notiz 3\n");
  EXPECT_FALSE(std::filesystem::exists("TEILE.IND"));
}

TEST_F(ProgramTest, APipeNamedLikeTheTableOrAScreenLibraryDoesNotHangTheProgram) {
  // Opening a pipe for reading normally blocks until someone opens it for writing, and here nobody
  // does. The alarm is set in the child, so a hang ends that process after ten seconds and not the
  // test run.
  ASSERT_EQ(::mkfifo("COLOR.LIB", 0644), 0);
  const auto lib = qxtest::RunInChild(nullptr, [] {
    ::alarm(10);
    app::RunProgram();
  });
  EXPECT_EQ(lib.exitCode, 0) << lib.screen;  // without its screens the loop ends at once
  std::filesystem::remove("COLOR.LIB");
  // mkfifo fails when the name is taken, so a table left by the start before has to go first.
  std::filesystem::remove("QXMODELL.DBF");
  std::filesystem::remove("QXMODELL.DBT");
  ASSERT_EQ(::mkfifo("QXMODELL.DBF", 0644), 0);
  const auto table = qxtest::RunInChild(nullptr, [] {
    ::alarm(10);
    app::RunProgram();
  });
  EXPECT_EQ(table.exitCode, plat::doserr::AccessDenied) << table.screen;
  EXPECT_NE(table.screen.find("Programmhalt."), std::string::npos) << table.screen;
}

TEST_F(ProgramTest, AFirstStartOnAFullDiskLeavesNothingThatStopsTheNextStart) {
  // Room for the settings file but not for the table: the start ends with
  // the table engine's error, and no half-made table is left; with room the
  // next start creates it.
  const auto r = qxtest::RunInChild(nullptr, [] {
    // Settings, table and memo file need 20 + 578 + 513 = 1111 bytes together, so 600 run out
    // partway. The budget is set inside the child and does not carry over to the second start.
    plat::SetDiskBudget(600);
    app::RunProgram();
  });
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.screen.find("Programmhalt."), std::string::npos) << r.screen;
  // A table that exists is not created again, so a partial one left here would stop every later
  // start.
  EXPECT_FALSE(std::filesystem::exists("QXMODELL.DBF"));
  ASSERT_EQ(qxtest::RunInChild(nullptr, [] { app::RunProgram(); }).exitCode, 0);
  EXPECT_EQ(ReadFile("QXMODELL.DBF").size(), 578u);
  EXPECT_EQ(ReadFile("QXMODELL.DBT").size(), 513u);
}

}  // namespace

namespace {

TEST_F(ProgramTest, TheCreatedTableOpensInAnIndependentDbaseReader) {
  if (!qxtest::HaveDbfReader()) GTEST_SKIP() << "python3-dbfread is not installed";
  ASSERT_EQ(qxtest::RunInChild(nullptr, [] { app::RunProgram(); }).exitCode, 0);
  // A reader that shares no code with the program checks the header, so a mistake made alike in
  // the table engine's writing and reading would still show.
  const std::string json = qxtest::ReadWithDbfReader("QXMODELL.DBF");
  EXPECT_NE(json.find(R"("fields": [["MODELLNR", "C", 10, 0], ["KENNUNG", "C", 10, 0])"),
            std::string::npos)
      << json;
  // The double bracket closes the field list, which makes ERSATZ the last field; the empty lists
  // after it say that there are neither live nor deleted records.
  EXPECT_NE(json.find(R"(["ERSATZ", "M", 10, 0]], "records": [], "deleted": [])"),
            std::string::npos)
      << json;
}

}  // namespace
