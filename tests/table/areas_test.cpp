/*
 * Exercises the work areas through the global table commands: opening with aliases and paths,
 * selecting, closing, memo and index hooks, commits, file name checks and the activity indicator.
 * The tests write small tables into a temporary folder, issue commands and compare core::ErrorNr
 * and core::ErrorText with the expected code and wording. The selected area and the error number
 * are global and carry over from one command to the next, so the order of calls inside a test is
 * part of what it checks.
 */
#include <cstring>
#include <filesystem>

#include "textui/textui.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/system.h"
#include "tablehelpers.h"

namespace {

using namespace tabletest;
using qxtest::ReadFile;
using qxtest::WriteFile;

class AreasTest : public TableTest {};

TEST_F(AreasTest, ShouldOpenWithAliasWhateverTheCaseAndBlanks) {
  WriteLetters("QXMODELL.DBF", 2);
  LettersRecord rec{};
  table::USE("   qxmodell   alias    m1  ", &rec, sizeof rec);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(table::CurrentAlias(), "M1");
  // A command without an extension gets .DBF added.
  EXPECT_EQ(table::CurrentDbf(), plat::FullPath("QXMODELL") + ".DBF");
  EXPECT_EQ(rec.name.str(), "R1   ");  // USE went to the top
  EXPECT_EQ(table::RecNo(), 1);

  // Opening the same file again is no conflict here, because USE replaces the table of the
  // selected area. Without ALIAS the file name becomes the alias.
  table::USE("qxmodell", nullptr, 0);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(table::CurrentAlias(), "QXMODELL");
  // The engine's own field record has the required size.
  EXPECT_EQ(table::CurrentWorkArea()->FieldBufferSize, 7);
  EXPECT_TRUE(table::CurrentWorkArea()->OwnsFieldBuffer);

  table::USE("qxmodell.dbf alias langername_x", nullptr, 0);  // an alias keeps 10 characters
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(table::CurrentAlias(), "LANGERNAME");
  EXPECT_EQ(table::CurrentDbf(), plat::FullPath("QXMODELL") + ".DBF");
}

TEST_F(AreasTest, ShouldTakeTheAliasFromTheNameWithoutDirectoryOrExtension) {
  std::filesystem::create_directory("daten.alt");
  WriteLetters("daten.alt/KUNDEN.TMP", 1);
  // The dot in the folder name must not be taken for the start of the extension. The backslash and
  // the lower case must still lead to the file as it is spelled on disk.
  table::USE("daten.alt\\kunden.tmp", nullptr, 0);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(table::CurrentAlias(), "KUNDEN");
  EXPECT_EQ(table::CurrentDbf(), plat::FullPath("DATEN.ALT/KUNDEN.TMP"));
}

TEST_F(AreasTest, ShouldKeepALongFullPathWhole) {
  // Seventy characters for the folder alone push the full path over the 64 tested below.
  std::string dir = std::string(70, 'd');
  std::filesystem::create_directory(dir);
  WriteLetters(dir + "/LANG.DBF", 1);
  table::USE(dir + "/lang", nullptr, 0);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_GT(table::CurrentDbf().size(), 64u);
  EXPECT_EQ(table::RecCount(), 1);
}

TEST_F(AreasTest, ShouldOnlyCloseTheAreaOnAnEmptyCommand) {
  WriteLetters("A.DBF", 1);
  table::USE("A", nullptr, 0);
  ASSERT_NE(table::CurrentWorkArea(), nullptr);
  // A command of blanks counts as empty.
  table::USE("   ", nullptr, 0);
  EXPECT_EQ(core::ErrorNr, 0);
  EXPECT_EQ(table::CurrentWorkArea(), nullptr);
  EXPECT_EQ(table::CurrentAlias(), "");
  EXPECT_EQ(table::CurrentDbf(), "");
}

TEST_F(AreasTest, ShouldNotOpenATableWhoseMemoFileCannotBeOpened) {
  // Static, so that the hook lambdas need no capture; set to 0 again because a static outlives one
  // run of the test.
  static int closes = 0;
  closes = 0;
  table::FieldDesc fields[2] = {{"NAME", 'C', 5, 0, 0}, {"TEXT", 'M', 10, 0, 0}};
  table::WorkArea scratch;
  table::CreateDbf(scratch, "M", 2, fields);
  table::MemoOpen = [](const std::string& base) {
    core::RaiseError(1003, base + ".DBT [MemoOpen]");
  };
  table::MemoClose = [] { ++closes; };
  table::USE("M", nullptr, 0);
  EXPECT_EQ(core::ErrorNr, 1003);
  EXPECT_NE(core::ErrorText.find("M.DBT [MemoOpen]"), std::string::npos) << core::ErrorText;
  EXPECT_EQ(table::CurrentWorkArea(), nullptr);
  // MemoClose runs once even though MemoOpen failed, and error 1003 must survive that clean-up.
  EXPECT_EQ(closes, 1);
}

TEST_F(AreasTest, ShouldRefuseTheSameFileUnderAnyOtherName) {
  // Two areas on one file would append over each other: every other name of
  // it is refused with 214, and the first area keeps the table.
  std::filesystem::create_directory("sub");
  WriteLetters("sub/T.DBF", 2);
  std::filesystem::create_symlink("sub/T.DBF", "LINK.DBF");
  std::filesystem::create_hard_link("sub/T.DBF", "HARD.DBF");
  table::USE("sub/T", nullptr, 0);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  // The names reach the file by absolute path, other case, a detour through "..", a symbolic link
  // and a hard link. The hard link is a directory entry of its own that no path resolution leads
  // back to sub/T.DBF, so comparing names is not enough.
  const std::string names[] = {plat::FullPath("sub/T.DBF"), "SUB/t.dbf", "sub/../sub/T", "LINK",
                               "HARD", dir_.string() + "/sub/T.DBF"};
  for (const std::string& name : names) {
    // Each attempt starts from area 2, which must still be empty after the refusal, while area 1
    // keeps the table.
    table::Select(2);
    table::USE(name, nullptr, 0);
    EXPECT_EQ(core::ErrorNr, 214) << name;
    EXPECT_EQ(table::CurrentWorkArea(), nullptr) << name;
  }
  // The first area must still work after all the refusals: 2 records and the appended one make 3.
  table::Select(1);
  table::ClearRecord();
  table::Append();
  EXPECT_EQ(core::ErrorNr, 0);
  EXPECT_EQ(table::RecCount(), 3);
}

TEST_F(AreasTest, ShouldRefuseTheSameFileTwiceAndAnAliasUsedElsewhere) {
  WriteLetters("A.DBF", 1);
  WriteLetters("B.DBF", 1);
  table::USE("A", nullptr, 0);
  table::Select(2);
  table::USE("a.dbf", nullptr, 0);
  EXPECT_EQ(core::ErrorNr, 214);
  EXPECT_EQ(core::ErrorText, "Datei: " + plat::FullPath("A.DBF") + " bereits benützt. [USE]"_cp);
  EXPECT_EQ(table::CurrentWorkArea(), nullptr);

  // Unlike the file conflict above, a duplicate alias leaves the new table in the area, so it
  // takes a CloseArea to empty it.
  table::USE("B ALIAS A", nullptr, 0);
  EXPECT_EQ(core::ErrorNr, 220);
  EXPECT_EQ(core::ErrorText, "Alias Name \"A\" bereits benützt. [USE]"_cp);
  ASSERT_NE(table::CurrentWorkArea(), nullptr);  // filled, stays until closed
  table::CloseArea();
  EXPECT_EQ(table::CurrentWorkArea(), nullptr);
}

TEST_F(AreasTest, ShouldRefuseAFieldRecordOfTheWrongSize) {
  WriteLetters("A.DBF", 1);
  // One byte less than the 7 that the field record needs: a leading byte, a length byte and five
  // characters.
  uint8_t small[6] = {};
  table::USE("A", small, sizeof small);
  EXPECT_EQ(core::ErrorNr, 216);
  EXPECT_EQ(core::ErrorText, "Ungleiche Puffer- und Datensatzgröße der Datenbank: "_cp + plat::FullPath("A.DBF") +
                           " [USE]\n\rRecord Size=7, Buffer Size=6");
  EXPECT_EQ(table::CurrentWorkArea(), nullptr);  // the table was closed again

  // Buffer and size go together: a buffer with size 0 and a size without a buffer are both refused
  // with 220, while nil and 0 ask for the engine's own record.
  table::USE("A", small, 0);
  EXPECT_EQ(core::ErrorNr, 220);
  EXPECT_EQ(core::ErrorText, "Puffer ist NIL oder Größe ist Null beim Öffnen von A [USE]"_cp);
  table::USE("A", nullptr, 7);
  EXPECT_EQ(core::ErrorNr, 220);
}

TEST_F(AreasTest, ShouldReportMemoryShortageForTheAreaAndTheFieldRecord) {
  WriteLetters("A.DBF", 1);
  // One byte short of a WorkArea, so the area itself cannot be allocated.
  plat::SetMemoryBudget(static_cast<int64_t>(sizeof(table::WorkArea)) - 1);
  table::USE("A", nullptr, 0);
  EXPECT_EQ(core::ErrorNr, 217);
  EXPECT_EQ(core::ErrorText, "[USE(A,<@Buffer>,<size>)]");
  EXPECT_EQ(table::CurrentWorkArea(), nullptr);
}

TEST_F(AreasTest, ShouldLeaveAnEmptyTableAtBothEndsWithACleanFieldRecord) {
  WriteFile("E.DBF", DbfBytes({{"NAME", 'C', 3}, {"D", 'D', 8}, {"N", 'N', 5, 2}, {"L", 'L', 1}}, {}));
  // A leading byte, then NAME as length byte plus 3 characters, D as length byte plus 10, N as a
  // six-byte real and L as one byte: 23 in all.
  uint8_t rec[1 + 4 + 11 + 6 + 1];
  // The fill pattern shows up any byte that USE leaves unset.
  std::memset(rec, 0xEE, sizeof rec);
  table::USE("E", rec, sizeof rec);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(table::RecNo(), 0);
  EXPECT_TRUE(table::dBOF());
  EXPECT_TRUE(table::dEOF());
  // The empty date is a text of length 8, "  /  /  ", followed by two zero bytes that fill its 10
  // characters. The last seven zeros are the number and the logical value.
  const uint8_t expected[] = {0, 3, ' ', ' ', ' ', 8, ' ', ' ', '/', ' ', ' ', '/', ' ', ' ', 0, 0,
                              0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(rec, expected, sizeof rec), 0);
}

TEST_F(AreasTest, ShouldSelectTheFirstFreeAreaAndRefuseBadNumbers) {
  WriteLetters("A.DBF", 1);
  WriteLetters("B.DBF", 1);
  table::USE("A", nullptr, 0);
  table::Select(2);
  table::USE("B", nullptr, 0);
  // Areas 1 and 2 are taken, so 0 picks 3, the lowest free one.
  table::Select(0);
  EXPECT_EQ(table::SelectedArea(), 3);
  // One above the highest area, 30; a refused number must leave the selection where it was.
  table::Select(31);
  EXPECT_EQ(core::ErrorNr, 220);
  EXPECT_EQ(core::ErrorText, "Ungültiger Arbeitsbereich = [Select(31)]"_cp);
  EXPECT_EQ(table::SelectedArea(), 3);
  // The lookup ignores case and trailing blanks, and success clears the 220 left by the call
  // before.
  table::SelectAlias("a  ");
  EXPECT_EQ(core::ErrorNr, 0);
  EXPECT_EQ(table::SelectedArea(), 1);
  table::SelectAlias("zz");
  EXPECT_EQ(core::ErrorNr, 220);
  EXPECT_EQ(core::ErrorText, "Alias Name \"ZZ\" nicht gefunden. [SelectAlias]");
  EXPECT_EQ(table::SelectedArea(), 1);
}

TEST_F(AreasTest, ShouldRefuseSelectZeroWhenAllAreasAreTaken) {
  for (int i = 1; i <= 30; ++i) {
    const std::string name = "T" + std::to_string(i);
    WriteLetters(name + ".DBF", 1);
    table::Select(static_cast<uint8_t>(i));
    table::USE(name, nullptr, 0);
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  }
  // Moves away from area 30 so that the failed Select(0) can be seen to keep the selection at 7.
  table::Select(7);
  table::Select(0);
  EXPECT_EQ(core::ErrorNr, 220);
  EXPECT_EQ(core::ErrorText, "Kein Arbeitsbereich frei [Select(0)]");
  EXPECT_EQ(table::SelectedArea(), 7);
  table::CloseDatabases();
  EXPECT_EQ(table::SelectedArea(), 1);
  for (uint8_t i = 1; i <= 30; ++i) EXPECT_EQ(table::WorkAreaAt(i), nullptr);
}

TEST_F(AreasTest, ShouldRaise215WithTheOperationAndAreaWhenNoTableIsOpen) {
  // An area other than the first shows that the message carries the number actually selected.
  table::Select(4);
  // Without a table the functions still return a neutral value, 0 here and a blank for FieldType,
  // besides raising 215.
  EXPECT_EQ(table::RecCount(), 0);
  EXPECT_EQ(core::ErrorNr, 215);
  EXPECT_EQ(core::ErrorText, "Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet. [RecCount]  WorkArea = 4"_cp);
  table::GoTop();
  EXPECT_EQ(core::ErrorText, "Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet. [GoTop]  WorkArea = 4"_cp);
  EXPECT_EQ(table::FieldType(1), ' ');
  EXPECT_EQ(core::ErrorText, "Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet. [FieldType()]  WorkArea = 4"_cp);
}

TEST_F(AreasTest, ShouldEndAVirtualTableWith1101) {
  int buffer[4];
  // No LISTE file exists, yet the error is 1101 and not 2 for a missing file: the words after the
  // name decide. The message repeats the command in upper case.
  table::USE("liste linked list alias x", buffer, sizeof buffer);
  EXPECT_EQ(core::ErrorNr, 1101);
  EXPECT_EQ(core::ErrorText, "[USE(LISTE LINKED LIST ALIAS X,<@Buffer>,<size>)]");
  table::USE("liste virtual file", buffer, sizeof buffer);
  EXPECT_EQ(core::ErrorNr, 1101);
  EXPECT_EQ(table::CurrentWorkArea(), nullptr);
}

TEST_F(AreasTest, ShouldCallTheMemoAndIndexHooksWhenPresent) {
  static std::string opened;
  static int closes = 0, indexCloses = 0;
  table::MemoOpen = [](const std::string& base) { opened = base; };
  table::MemoClose = [] { ++closes; };
  WriteFile("M.DBF", DbfBytes({{"T", 'M', 10}}, {" 0         "}));
  table::USE("M", nullptr, 0);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  // The hook gets the full path without an extension, so that it can add its own.
  EXPECT_EQ(opened, plat::FullPath("M"));
  table::IndexClose = [] { ++indexCloses; };
  // HasIndex says yes throughout, so IndexPresent alone decides whether IndexClose is called.
  table::HasIndex = [] { return true; };
  table::IndexPresent = false;
  table::CloseArea();  // the index engine is not present: IndexClose is not called
  EXPECT_EQ(indexCloses, 0);
  EXPECT_EQ(closes, 1);
  table::USE("M", nullptr, 0);
  table::IndexPresent = true;
  table::CloseArea();
  EXPECT_EQ(indexCloses, 1);
}

TEST_F(AreasTest, ShouldCloseAllTablesAtTheEndOfTheProgram) {
  WriteLetters("A.DBF", 1);
  // The child appends a record and ends without closing the table; EndProgram has to do that.
  const auto r = qxtest::RunInChild(nullptr, [] {
    table::USE("A", nullptr, 0);
    table::ClearRecord();
    table::Append();
    core::EndProgram(0);
  });
  EXPECT_EQ(r.exitCode, 0);
  const std::string bytes = ReadFile("A.DBF");
  // The header takes 32 bytes, one field descriptor 32 and the terminator 1. Two records of 6
  // bytes and the end mark follow, 78 in all.
  ASSERT_EQ(bytes.size(), 65u + 2 * 6 + 1);
  EXPECT_EQ(static_cast<uint8_t>(bytes[4]), 2);  // the count reached the header
  EXPECT_EQ(bytes.back(), '\x1A');
  // The year is stored less 1900, so 2026 gives 126.
  EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 126);  // today's date
}

TEST_F(AreasTest, ShouldCommitOnlyWithFlushOnAndReportAFailedCommit) {
  WriteLetters("A.DBF", 1);
  table::USE("A", nullptr, 0);
  const plat::FileHandle h = table::CurrentWorkArea()->DbfFile;
  // Armed for the first commit. With flushing off FlushFile makes no such call, so the fault is
  // still waiting when flushing is turned on.
  plat::InjectFault(plat::FileOp::Commit, 1, 6);
  table::FlushFile(h);
  EXPECT_EQ(core::ErrorNr, 0);  // off: nothing asked of the disk
  table::SetFlushOn();
  table::FlushFile(h);
  EXPECT_EQ(core::ErrorNr, 6);
  EXPECT_EQ(core::ErrorText, "Ausschreibung(flush) unmöglich für die Datei [FlushFile]"_cp);
  // The fault is used up after one call; clearing the number by hand shows that the next flush
  // raises nothing new.
  core::ErrorNr = 0;
  table::FlushFile(h);
  EXPECT_EQ(core::ErrorNr, 0);
}

struct NameCase {
  const char* name;
  bool valid;
};

TEST_F(AreasTest, ShouldTellWhetherAFileNameCanBeUsed) {
  WriteFile("DA.TXT", "x");
  std::filesystem::create_directory("sub");
  // One missing folder is accepted, as in neu/X.TXT, but not two in a row, as in neu/weiter/X.TXT.
  // Blanks around the name are dropped, while a blank inside makes it invalid.
  const std::vector<NameCase> cases = {
      {"DA.TXT", true},          {"  A:LISTE.TXT ", true}, {"LI STE.TXT", false},
      {"", false},               {"sub/NEU.TXT", true},
      {"neu/weiter/X.TXT", false}, {"neu/X.TXT", true},    {"sub/", false},
      {"sub", false},  // a folder is no file name
  };
  for (const auto& c : cases) EXPECT_EQ(table::ValidFileName(c.name), c.valid) << c.name;
  // Asking about a name must leave no file or folder behind and must not empty an existing file.
  EXPECT_FALSE(std::filesystem::exists("LISTE.TXT"));
  EXPECT_FALSE(std::filesystem::exists("neu"));
  EXPECT_EQ(ReadFile("DA.TXT"), "x");
}

TEST_F(AreasTest, ShouldStepTheActivityIndicatorOnRecordReads) {
  WriteLetters("A.DBF", 5);
  table::USE("A", nullptr, 0);
  table::ActivityOn();
  table::ActivityAt(70, 2);
  // A cell takes two bytes, the character first, and a row of 80 cells takes 160. Column 70 of row
  // 2 is therefore at 138 + 160 = 298.
  EXPECT_EQ(plat::VideoMemory()[(70 - 1) * 2 + 160], 16);
  std::vector<int> seen;
  for (int r = 1; r <= 5; ++r) {
    table::GO(r);
    seen.push_back(plat::VideoMemory()[(70 - 1) * 2 + 160]);
  }
  // The indicator runs through 16, 31, 17 and 30, one step per record read, so the fifth read
  // shows 31 again.
  EXPECT_EQ(seen, (std::vector<int>{31, 17, 30, 16, 31}));
  // Moving writes a blank into the old cell; row-first mode counts from 0.
  textui::RowColMode = true;
  // Wherever the cycle stood, a move starts it at 16 again: it had reached 31, whose successor
  // would be 17.
  table::ActivityAt(0, 0);
  EXPECT_EQ(plat::VideoMemory()[(70 - 1) * 2 + 160], ' ');
  EXPECT_EQ(plat::VideoMemory()[0], 16);
  table::ActivityAt(200, 500);  // clamped to the last cell of the screen
  // The last cell occupies the final two bytes of the screen, and its character is the first of
  // them.
  EXPECT_EQ(plat::VideoMemory()[plat::kScreenBytes - 2], 16);
}

TEST_F(AreasTest, ShouldSwitchHaltOnErrorOff) {
  // Turned on first, so that the result cannot come from a flag that was already off.
  core::HaltOnError = true;
  table::SetHaltOnErrorOff();
  EXPECT_FALSE(core::HaltOnError);
}

}  // namespace
