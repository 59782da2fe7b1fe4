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
  USE("   qxmodell   alias    m1  ", &rec, sizeof rec);
  ASSERT_EQ(ErrorNr, 0) << ErrorText;
  EXPECT_EQ(CurrentAlias(), "M1");
  EXPECT_EQ(CurrentDbf(), plat::FullPath("QXMODELL") + ".DBF");
  EXPECT_EQ(rec.name.str(), "R1   ");  // USE went to the top
  EXPECT_EQ(RecNo(), 1);

  USE("qxmodell", nullptr, 0);
  ASSERT_EQ(ErrorNr, 0) << ErrorText;
  EXPECT_EQ(CurrentAlias(), "QXMODELL");
  // The engine's own field record has the required size.
  EXPECT_EQ(CurrentWorkArea()->FieldBufferSize, 7);
  EXPECT_TRUE(CurrentWorkArea()->OwnsFieldBuffer);

  USE("qxmodell.dbf alias langername_x", nullptr, 0);  // an alias keeps 10 characters
  ASSERT_EQ(ErrorNr, 0) << ErrorText;
  EXPECT_EQ(CurrentAlias(), "LANGERNAME");
  EXPECT_EQ(CurrentDbf(), plat::FullPath("QXMODELL") + ".DBF");
}

TEST_F(AreasTest, ShouldTakeTheAliasFromTheNameWithoutDirectoryOrExtension) {
  std::filesystem::create_directory("daten.alt");
  WriteLetters("daten.alt/KUNDEN.TMP", 1);
  USE("daten.alt\\kunden.tmp", nullptr, 0);
  ASSERT_EQ(ErrorNr, 0) << ErrorText;
  EXPECT_EQ(CurrentAlias(), "KUNDEN");
  EXPECT_EQ(CurrentDbf(), plat::FullPath("DATEN.ALT/KUNDEN.TMP"));
}

TEST_F(AreasTest, ShouldKeepALongFullPathWhole) {
  std::string dir = std::string(70, 'd');
  std::filesystem::create_directory(dir);
  WriteLetters(dir + "/LANG.DBF", 1);
  USE(dir + "/lang", nullptr, 0);
  ASSERT_EQ(ErrorNr, 0) << ErrorText;
  EXPECT_GT(CurrentDbf().size(), 64u);
  EXPECT_EQ(RecCount(), 1);
}

TEST_F(AreasTest, ShouldOnlyCloseTheAreaOnAnEmptyCommand) {
  WriteLetters("A.DBF", 1);
  USE("A", nullptr, 0);
  ASSERT_NE(CurrentWorkArea(), nullptr);
  USE("   ", nullptr, 0);
  EXPECT_EQ(ErrorNr, 0);
  EXPECT_EQ(CurrentWorkArea(), nullptr);
  EXPECT_EQ(CurrentAlias(), "");
  EXPECT_EQ(CurrentDbf(), "");
}

TEST_F(AreasTest, ShouldRefuseTheSameFileTwiceAndAnAliasUsedElsewhere) {
  WriteLetters("A.DBF", 1);
  WriteLetters("B.DBF", 1);
  USE("A", nullptr, 0);
  Select(2);
  USE("a.dbf", nullptr, 0);
  EXPECT_EQ(ErrorNr, 214);
  EXPECT_EQ(ErrorText, "Datei: " + plat::FullPath("A.DBF") + " bereits benützt. [USE]"_cp);
  EXPECT_EQ(CurrentWorkArea(), nullptr);

  USE("B ALIAS A", nullptr, 0);
  EXPECT_EQ(ErrorNr, 220);
  EXPECT_EQ(ErrorText, "Alias Name \"A\" bereits benützt. [USE]"_cp);
  ASSERT_NE(CurrentWorkArea(), nullptr);  // filled, stays until closed
  CloseArea();
  EXPECT_EQ(CurrentWorkArea(), nullptr);
}

TEST_F(AreasTest, ShouldRefuseAFieldRecordOfTheWrongSize) {
  WriteLetters("A.DBF", 1);
  uint8_t small[6] = {};
  USE("A", small, sizeof small);
  EXPECT_EQ(ErrorNr, 216);
  EXPECT_EQ(ErrorText, "Ungleiche Puffer- und Datensatzgröße der Datenbank: "_cp + plat::FullPath("A.DBF") +
                           " [USE]\n\rRecord Size=7, Buffer Size=6");
  EXPECT_EQ(CurrentWorkArea(), nullptr);  // the table was closed again

  USE("A", small, 0);
  EXPECT_EQ(ErrorNr, 220);
  EXPECT_EQ(ErrorText, "Puffer ist NIL oder Größe ist Null beim Öffnen von A [USE]"_cp);
  USE("A", nullptr, 7);
  EXPECT_EQ(ErrorNr, 220);
}

TEST_F(AreasTest, ShouldReportMemoryShortageForTheAreaAndTheFieldRecord) {
  WriteLetters("A.DBF", 1);
  plat::SetMemoryBudget(static_cast<int64_t>(sizeof(WorkArea)) - 1);
  USE("A", nullptr, 0);
  EXPECT_EQ(ErrorNr, 217);
  EXPECT_EQ(ErrorText, "[USE(A,<@Buffer>,<size>)]");
  EXPECT_EQ(CurrentWorkArea(), nullptr);
}

TEST_F(AreasTest, ShouldLeaveAnEmptyTableAtBothEndsWithACleanFieldRecord) {
  WriteFile("E.DBF", DbfBytes({{"NAME", 'C', 3}, {"D", 'D', 8}, {"N", 'N', 5, 2}, {"L", 'L', 1}}, {}));
  uint8_t rec[1 + 4 + 11 + 6 + 1];
  std::memset(rec, 0xEE, sizeof rec);
  USE("E", rec, sizeof rec);
  ASSERT_EQ(ErrorNr, 0) << ErrorText;
  EXPECT_EQ(RecNo(), 0);
  EXPECT_TRUE(dBOF());
  EXPECT_TRUE(dEOF());
  const uint8_t expected[] = {0, 3, ' ', ' ', ' ', 8, ' ', ' ', '/', ' ', ' ', '/', ' ', ' ', 0, 0,
                              0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(rec, expected, sizeof rec), 0);
}

TEST_F(AreasTest, ShouldSelectTheFirstFreeAreaAndRefuseBadNumbers) {
  WriteLetters("A.DBF", 1);
  WriteLetters("B.DBF", 1);
  USE("A", nullptr, 0);
  Select(2);
  USE("B", nullptr, 0);
  Select(0);
  EXPECT_EQ(SelectedArea(), 3);
  Select(31);
  EXPECT_EQ(ErrorNr, 220);
  EXPECT_EQ(ErrorText, "Ungültiger Arbeitsbereich = [Select(31)]"_cp);
  EXPECT_EQ(SelectedArea(), 3);
  SelectAlias("a  ");
  EXPECT_EQ(ErrorNr, 0);
  EXPECT_EQ(SelectedArea(), 1);
  SelectAlias("zz");
  EXPECT_EQ(ErrorNr, 220);
  EXPECT_EQ(ErrorText, "Alias Name \"ZZ\" nicht gefunden. [SelectAlias]");
  EXPECT_EQ(SelectedArea(), 1);
}

TEST_F(AreasTest, ShouldRefuseSelectZeroWhenAllAreasAreTaken) {
  for (int i = 1; i <= 30; ++i) {
    const std::string name = "T" + std::to_string(i);
    WriteLetters(name + ".DBF", 1);
    Select(static_cast<uint8_t>(i));
    USE(name, nullptr, 0);
    ASSERT_EQ(ErrorNr, 0) << ErrorText;
  }
  Select(7);
  Select(0);
  EXPECT_EQ(ErrorNr, 220);
  EXPECT_EQ(ErrorText, "Kein Arbeitsbereich frei [Select(0)]");
  EXPECT_EQ(SelectedArea(), 7);
  CloseDatabases();
  EXPECT_EQ(SelectedArea(), 1);
  for (uint8_t i = 1; i <= 30; ++i) EXPECT_EQ(WorkAreaAt(i), nullptr);
}

TEST_F(AreasTest, ShouldRaise215WithTheOperationAndAreaWhenNoTableIsOpen) {
  Select(4);
  EXPECT_EQ(RecCount(), 0);
  EXPECT_EQ(ErrorNr, 215);
  EXPECT_EQ(ErrorText, "Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet. [RecCount]  WorkArea = 4"_cp);
  GoTop();
  EXPECT_EQ(ErrorText, "Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet. [GoTop]  WorkArea = 4"_cp);
  EXPECT_EQ(FieldType(1), ' ');
  EXPECT_EQ(ErrorText, "Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet. [FieldType()]  WorkArea = 4"_cp);
}

TEST_F(AreasTest, ShouldEndAVirtualTableWith1101) {
  int buffer[4];
  USE("liste linked list alias x", buffer, sizeof buffer);
  EXPECT_EQ(ErrorNr, 1101);
  EXPECT_EQ(ErrorText, "[USE(LISTE LINKED LIST ALIAS X,<@Buffer>,<size>)]");
  USE("liste virtual file", buffer, sizeof buffer);
  EXPECT_EQ(ErrorNr, 1101);
  EXPECT_EQ(CurrentWorkArea(), nullptr);
}

TEST_F(AreasTest, ShouldCallTheMemoAndIndexHooksWhenPresent) {
  static std::string opened;
  static int closes = 0, indexCloses = 0;
  MemoOpen = [](const std::string& base) { opened = base; };
  MemoClose = [] { ++closes; };
  WriteFile("M.DBF", DbfBytes({{"T", 'M', 10}}, {" 0         "}));
  USE("M", nullptr, 0);
  ASSERT_EQ(ErrorNr, 0) << ErrorText;
  EXPECT_EQ(opened, plat::FullPath("M"));
  IndexClose = [] { ++indexCloses; };
  HasIndex = [] { return true; };
  CloseArea();  // the index engine is not present: IndexClose is not called
  EXPECT_EQ(indexCloses, 0);
  EXPECT_EQ(closes, 1);
  USE("M", nullptr, 0);
  IndexPresent = true;
  CloseArea();
  EXPECT_EQ(indexCloses, 1);
}

TEST_F(AreasTest, ShouldCloseAllTablesAtTheEndOfTheProgram) {
  WriteLetters("A.DBF", 1);
  const auto r = qxtest::RunInChild(nullptr, [] {
    USE("A", nullptr, 0);
    ClearRecord();
    Append();
    EndProgram(0);
  });
  EXPECT_EQ(r.exitCode, 0);
  const std::string bytes = ReadFile("A.DBF");
  ASSERT_EQ(bytes.size(), 65u + 2 * 6 + 1);
  EXPECT_EQ(static_cast<uint8_t>(bytes[4]), 2);  // the count reached the header
  EXPECT_EQ(bytes.back(), '\x1A');
  EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 126);  // today's date
}

TEST_F(AreasTest, ShouldCommitOnlyWithFlushOnAndReportAFailedCommit) {
  WriteLetters("A.DBF", 1);
  USE("A", nullptr, 0);
  const plat::FileHandle h = CurrentWorkArea()->DbfFile;
  plat::InjectFault(plat::FileOp::Commit, 1, 6);
  FlushFile(h);
  EXPECT_EQ(ErrorNr, 0);  // off: nothing asked of the disk
  SetFlushOn();
  FlushFile(h);
  EXPECT_EQ(ErrorNr, 6);
  EXPECT_EQ(ErrorText, "Ausschreibung(flush) unmöglich für die Datei [FlushFile]"_cp);
  ErrorNr = 0;
  FlushFile(h);
  EXPECT_EQ(ErrorNr, 0);
}

struct NameCase {
  const char* name;
  bool valid;
};

TEST_F(AreasTest, ShouldTellWhetherAFileNameCanBeUsed) {
  WriteFile("DA.TXT", "x");
  std::filesystem::create_directory("sub");
  const std::vector<NameCase> cases = {
      {"DA.TXT", true},          {"  A:LISTE.TXT ", true}, {"LI STE.TXT", false},
      {"", false},               {"sub/NEU.TXT", true},
      {"neu/weiter/X.TXT", false}, {"neu/X.TXT", true},    {"sub/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidFileName(c.name), c.valid) << c.name;
  EXPECT_FALSE(std::filesystem::exists("LISTE.TXT"));
  EXPECT_FALSE(std::filesystem::exists("neu"));
  EXPECT_EQ(ReadFile("DA.TXT"), "x");
}

TEST_F(AreasTest, ShouldStepTheActivityIndicatorOnRecordReads) {
  WriteLetters("A.DBF", 5);
  USE("A", nullptr, 0);
  ActivityOn();
  ActivityAt(70, 2);
  EXPECT_EQ(plat::VideoMemory()[(70 - 1) * 2 + 160], 16);
  std::vector<int> seen;
  for (int r = 1; r <= 5; ++r) {
    GO(r);
    seen.push_back(plat::VideoMemory()[(70 - 1) * 2 + 160]);
  }
  EXPECT_EQ(seen, (std::vector<int>{31, 17, 30, 16, 31}));
  // Moving writes a blank into the old cell; row-first mode counts from 0.
  RowColMode = true;
  ActivityAt(0, 0);
  EXPECT_EQ(plat::VideoMemory()[(70 - 1) * 2 + 160], ' ');
  EXPECT_EQ(plat::VideoMemory()[0], 16);
  ActivityAt(200, 500);  // clamped to the last cell of the screen
  EXPECT_EQ(plat::VideoMemory()[plat::kScreenBytes - 2], 16);
}

TEST_F(AreasTest, ShouldSwitchHaltOnErrorOff) {
  HaltOnError = true;
  SetHaltOnErrorOff();
  EXPECT_FALSE(HaltOnError);
}

}  // namespace
