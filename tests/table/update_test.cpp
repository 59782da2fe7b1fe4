#include <algorithm>
#include <cstring>
#include <filesystem>

#include "textui/textui.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tablehelpers.h"

namespace {

using namespace tabletest;
using qxtest::ReadFile;
using qxtest::WriteFile;

class UpdateTest : public TableTest {};

constexpr std::size_t kHeader = 65;  // one field
constexpr std::size_t kRec = 6;

// The live records of a table file of WriteLetters, in file order.
std::vector<std::string> Records(const std::string& file) {
  const std::string bytes = ReadFile(file);
  std::vector<std::string> out;
  for (std::size_t p = kHeader; p + kRec <= bytes.size(); p += kRec) out.push_back(bytes.substr(p, kRec));
  return out;
}

TEST_F(UpdateTest, ShouldAppendABlankModelRecord) {
  CreateModelShapedTable("QXMODELL");
  uint8_t record[295];
  USE("QXMODELL", record, sizeof record);
  ASSERT_EQ(ErrorNr, 0) << ErrorText;
  ClearRecord();
  Append();
  ASSERT_EQ(ErrorNr, 0) << ErrorText;
  EXPECT_EQ(RecNo(), 1);
  EXPECT_EQ(RecCount(), 1);
  EXPECT_FALSE(dEOF());
  CloseArea();
  const std::string bytes = ReadFile("QXMODELL.DBF");
  ASSERT_EQ(bytes.size(), 577u + 299 + 1);
  const std::string memo = "         0";
  EXPECT_EQ(bytes.substr(577, 299), std::string(1 + 268, ' ') + memo + memo + memo);
  EXPECT_EQ(static_cast<uint8_t>(bytes[4]), 1);
}

TEST_F(UpdateTest, ShouldRefuseReplaceWithoutACurrentRecord) {
  WriteLetters("A.DBF", 2);
  USE("A", nullptr, 0);
  GoBottom();
  SKIP(1);
  const std::string before = ReadFile("A.DBF");
  Replace();
  EXPECT_EQ(ErrorNr, 212);
  EXPECT_EQ(ErrorText, "Datenbank \"" + CurrentDbf() + "\" beim EOF angelangt. [REPLACE]");
  CloseArea();
  EXPECT_EQ(ReadFile("A.DBF"), before);

  WriteLetters("E.DBF", 0);
  USE("E", nullptr, 0);
  Replace();
  EXPECT_EQ(ErrorText, "Datenbank \"" + CurrentDbf() + "\" ist leer. [REPLACE]");
}

TEST_F(UpdateTest, ShouldReplaceTheCurrentRecordAndShowItAsStored) {
  WriteLetters("A.DBF", 3);
  LettersRecord rec{};
  USE("A", &rec, sizeof rec);
  GO(2);
  rec.name = "Neu";
  Replace();
  ASSERT_EQ(ErrorNr, 0);
  EXPECT_EQ(rec.name.str(), "Neu  ");
  EXPECT_EQ(CurrentWorkArea()->UpdateState, Changed);
  CloseArea();
  EXPECT_EQ(Records("A.DBF")[1], " Neu  ");
}

TEST_F(UpdateTest, ShouldWriteOnlyTheDeletedFlag) {
  WriteLetters("A.DBF", 4);
  USE("A", nullptr, 0);
  GO(3);
  const std::string before = ReadFile("A.DBF");
  auto* e = static_cast<uint8_t*>(FieldAddress(1));
  e[1] = 'X';  // an unsaved change that must not reach the file
  DeleteRec();
  EXPECT_TRUE(Deleted());
  std::string expected = before;
  expected[kHeader + 2 * kRec] = '*';
  EXPECT_EQ(ReadFile("A.DBF"), expected);
  RecallRec();
  EXPECT_FALSE(Deleted());
  EXPECT_EQ(ReadFile("A.DBF"), before);
  plat::InjectFault(plat::FileOp::Write, 1, 5);
  DeleteRec();
  EXPECT_EQ(ErrorNr, 5);
  EXPECT_EQ(ErrorText, "Datei:  " + CurrentDbf() + " [DeleteRec/RecallRec]");
  GoBottom();
  SKIP(1);
  DeleteRec();  // past the end: nothing, no error
  EXPECT_EQ(ErrorNr, 0);
}

TEST_F(UpdateTest, ShouldPackAwayDeletedRecordsInOrder) {
  static int memoPacks = 0, reindexes = 0;
  WriteLetters("A.DBF", 5, {2, 4});
  PackMemo = [] { ++memoPacks; };
  IndexPresent = true;
  HasIndex = [] { return true; };
  IndexReindex = [] { ++reindexes; };
  USE("A", nullptr, 0);
  Pack();
  ASSERT_EQ(ErrorNr, 0) << ErrorText;
  EXPECT_EQ(RecCount(), 3);
  EXPECT_EQ(RecNo(), 1);
  EXPECT_FALSE(dEOF() || dBOF());
  EXPECT_EQ(FieldText(1), "R1   ");
  EXPECT_EQ(memoPacks, 0);  // no memo fields
  EXPECT_EQ(reindexes, 1);
  const std::string bytes = ReadFile("A.DBF");
  EXPECT_EQ(bytes.size(), kHeader + 3 * kRec + 1);
  EXPECT_EQ(bytes.back(), '\x1A');
  EXPECT_EQ(static_cast<uint8_t>(bytes[4]), 3);
  EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 126);
  EXPECT_EQ(Records("A.DBF"), (std::vector<std::string>{" R1   ", " R3   ", " R5   "}));
}

TEST_F(UpdateTest, ShouldLeaveAnEmptyTableWhenAllRecordsAreDeleted) {
  WriteLetters("A.DBF", 3, {1, 2, 3});
  USE("A", nullptr, 0);
  Pack();
  ASSERT_EQ(ErrorNr, 0);
  EXPECT_EQ(RecCount(), 0);
  EXPECT_EQ(RecNo(), 0);
  EXPECT_TRUE(dEOF() && dBOF());
  EXPECT_EQ(ReadFile("A.DBF").size(), kHeader + 1);
}

TEST_F(UpdateTest, ShouldOnlyDateTheHeaderWhenNothingIsDeleted) {
  WriteLetters("A.DBF", 3);
  const std::string before = ReadFile("A.DBF");
  USE("A", nullptr, 0);
  Pack();
  const std::string after = ReadFile("A.DBF");
  EXPECT_EQ(after.substr(4), before.substr(4));
  EXPECT_EQ(static_cast<uint8_t>(after[1]), 126);
}

TEST_F(UpdateTest, ShouldPackOnAFullDiskBecauseTheFileOnlyShrinks) {
  WriteLetters("A.DBF", 4, {1});
  USE("A", nullptr, 0);
  plat::SetDiskBudget(0);
  Pack();
  EXPECT_EQ(ErrorNr, 0) << ErrorText;
  EXPECT_EQ(Records("A.DBF"), (std::vector<std::string>{" R2   ", " R3   ", " R4   "}));
}

TEST_F(UpdateTest, ShouldLoseNoLiveRecordWhenAWriteFailsHalfWay) {
  for (int failing = 1; failing <= 5; ++failing) {
    WriteLetters("A.DBF", 6, {1, 4});
    USE("A", nullptr, 0);
    plat::ClearFaults();
    plat::InjectFault(plat::FileOp::Write, failing, 0, 3);  // a short write
    Pack();
    const uint16_t error = ErrorNr;
    plat::ClearFaults();
    CloseArea();
    std::vector<std::string> recs = Records("A.DBF");
    for (const char* live : {" R2   ", " R3   ", " R5   ", " R6   "})
      EXPECT_NE(std::find(recs.begin(), recs.end(), live), recs.end()) << "write " << failing << " " << live;
    if (failing <= 4) {
      EXPECT_NE(error, 0) << "write " << failing;
    }
  }
}

TEST_F(UpdateTest, ShouldNotCutTheFileBeforeTheMovedRecordsAreOnTheDisk) {
  WriteLetters("A.DBF", 4, {1});
  const std::size_t size = ReadFile("A.DBF").size();
  USE("A", nullptr, 0);
  plat::InjectFault(plat::FileOp::Commit, 1, 5);
  Pack();
  EXPECT_EQ(ErrorNr, 5);
  EXPECT_EQ(ErrorText, "Fehler beim Packen von " + CurrentDbf());
  EXPECT_EQ(RecCount(), 4);
  plat::ClearFaults();
  CloseArea();
  // Moved down, and the old copy of the last one still stands behind them.
  EXPECT_EQ(ReadFile("A.DBF").size(), size);
  EXPECT_EQ(Records("A.DBF"), (std::vector<std::string>{" R2   ", " R3   ", " R4   ", " R4   "}));
}

TEST_F(UpdateTest, ShouldStopPackingATableShortenedByAnotherProgram) {
  WriteLetters("A.DBF", 5, {1});
  USE("A", nullptr, 0);
  std::filesystem::resize_file("A.DBF", kHeader + 3 * kRec);
  Pack();
  EXPECT_EQ(ErrorNr, 213);
  EXPECT_EQ(ErrorText, "Datei:  " + CurrentDbf() + "  [GetDbfRecord]");
  EXPECT_EQ(RecCount(), 5);
  EXPECT_EQ(Records("A.DBF"), (std::vector<std::string>{" R2   ", " R3   ", " R3   "}));
}

TEST_F(UpdateTest, ShouldGoOnPackingWhenTheEscQuestionIsAnsweredNo) {
  WriteLetters("A.DBF", 4, {2});
  EnableEscape();
  plat::headless::Type("x\x1b" "an");
  USE("A", nullptr, 0);
  Pack();
  EXPECT_EQ(ErrorNr, 0);
  EXPECT_EQ(plat::headless::PendingKeys(), 0u);
  EXPECT_NE(plat::headless::Screen().find("Packen abbrechen? [j/n]"), std::string::npos);
  EXPECT_EQ(Records("A.DBF"), (std::vector<std::string>{" R1   ", " R3   ", " R4   "}));
}

TEST_F(UpdateTest, ShouldLeaveTheTableUntouchedWhenAbandonedBeforeAnyMove) {
  WriteLetters("A.DBF", 4, {3});
  const std::string before = ReadFile("A.DBF");
  EnableEscape();
  plat::headless::Type("\x1bj");
  USE("A", nullptr, 0);
  Pack();
  EXPECT_EQ(ErrorNr, 0);
  EXPECT_EQ(RecNo(), 4);  // at the bottom
  EXPECT_EQ(RecCount(), 4);
  CloseArea();
  EXPECT_EQ(ReadFile("A.DBF"), before);
}

TEST_F(UpdateTest, ShouldNotOfferToAbandonOnceRecordsHaveMoved) {
  static int reads = 0;
  WriteLetters("A.DBF", 5, {1});
  EnableEscape();
  USE("A", nullptr, 0);
  reads = 0;
  ReadProgress = [] {
    if (++reads == 3) plat::headless::Type("\x1b");
  };
  Pack();
  ReadProgress = nullptr;
  EXPECT_EQ(ErrorNr, 0);
  EXPECT_EQ(plat::headless::PendingKeys(), 0u);
  EXPECT_EQ(plat::headless::Screen().find("Packen"), std::string::npos);
  EXPECT_EQ(RecCount(), 4);
  EXPECT_EQ(Records("A.DBF"), (std::vector<std::string>{" R2   ", " R3   ", " R4   ", " R5   "}));
}

struct LUpdateCase {
  uint8_t format;
  bool century;
  const char* expected;
};

TEST_F(UpdateTest, ShouldShowTheLastUpdateInTheDateLayout) {
  WriteLetters("A.DBF", 1);  // header date 12/31/99
  USE("A", nullptr, 0);
  const std::vector<LUpdateCase> cases = {
      {4, false, "31.12.99"}, {4, true, "31.12.1999"}, {0, false, "12/31/99"},
      {1, true, "1999.12.31"}, {3, false, "31-12-99"}, {2, false, "31/12/99"},
  };
  for (const auto& c : cases) {
    DateFormat = c.format;
    CenturyOn = c.century;
    EXPECT_EQ(LUpdate(), c.expected) << int(c.format) << " " << c.century;
  }
  CloseArea();
  EXPECT_EQ(LUpdate(), "");
  EXPECT_EQ(ErrorNr, 215);
}

}  // namespace
