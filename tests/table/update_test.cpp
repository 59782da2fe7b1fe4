/*
 * Drives the writing side of the table engine against small files on disk: append, replace, delete
 * and recall, pack, and the last-update date of the header. A test builds its file with the
 * helpers, opens it with table::USE, runs an operation and then compares the file's bytes, the
 * engine's state or both. The error number and the current work area are global, so they are
 * checked right after the call they belong to. Faults, a disk limit and typed keys come in through
 * the platform layer, which lets a pack be broken or questioned half way.
 */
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

// DbfBytes gives a single column a header of 32 * (1 + 1) + 1 = 65 bytes, so record r starts at 65
// + (r - 1) * 6.
constexpr std::size_t kHeader = 65;  // one field
// The deleted flag plus the 5 characters of NAME.
constexpr std::size_t kRec = 6;

// The live records of a table file of WriteLetters, in file order.
std::vector<std::string> Records(const std::string& file) {
  const std::string bytes = ReadFile(file);
  std::vector<std::string> out;
  // Takes whole records whatever their flag, so a record marked "*" would show up here too. The
  // end mark is a single byte and cannot fill a record: with 3 records the file has 84 bytes, p
  // stops at 83, and 83 + 6 is past the end.
  for (std::size_t p = kHeader; p + kRec <= bytes.size(); p += kRec) out.push_back(bytes.substr(p, kRec));
  return out;
}

TEST_F(UpdateTest, ShouldAppendABlankModelRecord) {
  CreateModelShapedTable("QXMODELL");
  // The field record for this shape: 1 flag byte, 268 characters with one extra byte for each of
  // the 14 strings, and 3 memo numbers of 4 bytes, 1 + 282 + 12 = 295.
  uint8_t record[295];
  table::USE("QXMODELL", record, sizeof record);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  table::ClearRecord();
  table::Append();
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(table::RecNo(), 1);
  EXPECT_EQ(table::RecCount(), 1);
  EXPECT_FALSE(table::dEOF());
  table::CloseArea();
  const std::string bytes = ReadFile("QXMODELL.DBF");
  // Header 32 * (17 + 1) + 1 = 577, one record of 1 + 268 + 3 * 10 = 299 bytes, and the end mark.
  ASSERT_EQ(bytes.size(), 577u + 299 + 1);
  // No memo is stored as blanks, as dBASE III leaves it.
  EXPECT_EQ(bytes.substr(577, 299), std::string(1 + 268 + 3 * 10, ' '));
  // The record count is stored low byte first from offset 4.
  EXPECT_EQ(static_cast<uint8_t>(bytes[4]), 1);
}

TEST_F(UpdateTest, ShouldRefuseReplaceWithoutACurrentRecord) {
  WriteLetters("A.DBF", 2);
  table::USE("A", nullptr, 0);
  // GoBottom and one more SKIP leave the area past the last record, where there is nothing to
  // replace.
  table::GoBottom();
  table::SKIP(1);
  const std::string before = ReadFile("A.DBF");
  table::Replace();
  EXPECT_EQ(core::ErrorNr, 212);
  EXPECT_EQ(core::ErrorText, "Datenbank \"" + table::CurrentDbf() + "\" beim EOF angelangt. [REPLACE]");
  table::CloseArea();
  // Compared after closing, so a late write made by CloseArea would be noticed as well.
  EXPECT_EQ(ReadFile("A.DBF"), before);

  // An empty table is refused too, but with a message of its own.
  WriteLetters("E.DBF", 0);
  table::USE("E", nullptr, 0);
  table::Replace();
  EXPECT_EQ(core::ErrorText, "Datenbank \"" + table::CurrentDbf() + "\" ist leer. [REPLACE]");
}

TEST_F(UpdateTest, ShouldReplaceTheCurrentRecordAndShowItAsStored) {
  WriteLetters("A.DBF", 3);
  LettersRecord rec{};
  table::USE("A", &rec, sizeof rec);
  table::GO(2);
  // Shorter than the field on purpose: Replace has to pad it to 5 characters in the file and also
  // bring the padded form back into rec, which is why rec.name reads "Neu  " afterwards.
  rec.name = "Neu";
  table::Replace();
  ASSERT_EQ(core::ErrorNr, 0);
  EXPECT_EQ(rec.name.str(), "Neu  ");
  EXPECT_EQ(table::CurrentWorkArea()->UpdateState, table::UpdateStateCode::Changed);
  table::CloseArea();
  EXPECT_EQ(Records("A.DBF")[1], " Neu  ");
}

TEST_F(UpdateTest, ShouldWriteOnlyTheDeletedFlag) {
  WriteLetters("A.DBF", 4);
  table::USE("A", nullptr, 0);
  table::GO(3);
  const std::string before = ReadFile("A.DBF");
  // Changes the field in the engine's own record buffer, since USE was given none. If DeleteRec
  // wrote the whole record, the X would turn up in the file.
  auto* e = static_cast<uint8_t*>(table::FieldAddress(1));
  e[1] = 'X';  // an unsaved change that must not reach the file
  table::DeleteRec();
  EXPECT_TRUE(table::Deleted());
  std::string expected = before;
  // The flag of record 3, at 65 + 2 * 6 = 77. All other bytes must match, the date in the header
  // included.
  expected[kHeader + 2 * kRec] = '*';
  EXPECT_EQ(ReadFile("A.DBF"), expected);
  table::RecallRec();
  EXPECT_FALSE(table::Deleted());
  EXPECT_EQ(ReadFile("A.DBF"), before);
  // The first write from here on fails with code 5, and that code has to come through as ErrorNr.
  plat::InjectFault(plat::FileOp::Write, 1, 5);
  table::DeleteRec();
  EXPECT_EQ(core::ErrorNr, 5);
  EXPECT_EQ(core::ErrorText, "Datei:  " + table::CurrentDbf() + " [DeleteRec/RecallRec]");
  table::GoBottom();
  table::SKIP(1);
  table::DeleteRec();  // past the end: nothing, no error
  EXPECT_EQ(core::ErrorNr, 0);
}

TEST_F(UpdateTest, ShouldPackAwayDeletedRecordsInOrder) {
  // Static, so that the lambdas below can count without capturing anything.
  static int memoPacks = 0, reindexes = 0;
  WriteLetters("A.DBF", 5, {2, 4});
  table::PackMemo = [] { ++memoPacks; };
  table::IndexPresent = true;
  table::HasIndex = [] { return true; };
  table::IndexReindex = [] { ++reindexes; };
  table::USE("A", nullptr, 0);
  table::Pack();
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(table::RecCount(), 3);
  // After a pack that leaves records, the engine stands on the first one.
  EXPECT_EQ(table::RecNo(), 1);
  EXPECT_FALSE(table::dEOF() || table::dBOF());
  EXPECT_EQ(table::FieldText(1), "R1   ");
  EXPECT_EQ(memoPacks, 0);  // no memo fields
  EXPECT_EQ(reindexes, 1);
  const std::string bytes = ReadFile("A.DBF");
  EXPECT_EQ(bytes.size(), kHeader + 3 * kRec + 1);
  EXPECT_EQ(bytes.back(), '\x1A');
  EXPECT_EQ(static_cast<uint8_t>(bytes[4]), 3);
  // The year byte counts from 1900, so 126 is 2026. DbfBytes wrote 99, which shows that the pack
  // dated the header anew.
  EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 126);
  EXPECT_EQ(Records("A.DBF"), (std::vector<std::string>{" R1   ", " R3   ", " R5   "}));
}

TEST_F(UpdateTest, ShouldLeaveAnEmptyTableWhenAllRecordsAreDeleted) {
  WriteLetters("A.DBF", 3, {1, 2, 3});
  table::USE("A", nullptr, 0);
  table::Pack();
  ASSERT_EQ(core::ErrorNr, 0);
  EXPECT_EQ(table::RecCount(), 0);
  // With no record left the position is 0, and both ends of the table are reported at once.
  EXPECT_EQ(table::RecNo(), 0);
  EXPECT_TRUE(table::dEOF() && table::dBOF());
  EXPECT_EQ(ReadFile("A.DBF").size(), kHeader + 1);
}

TEST_F(UpdateTest, ShouldOnlyDateTheHeaderWhenNothingIsDeleted) {
  WriteLetters("A.DBF", 3);
  const std::string before = ReadFile("A.DBF");
  table::USE("A", nullptr, 0);
  table::Pack();
  const std::string after = ReadFile("A.DBF");
  // Skips the version byte and the three date bytes. From the record count at offset 4 onwards
  // nothing may differ.
  EXPECT_EQ(after.substr(4), before.substr(4));
  EXPECT_EQ(static_cast<uint8_t>(after[1]), 126);
}

TEST_F(UpdateTest, ShouldPackOnAFullDiskBecauseTheFileOnlyShrinks) {
  WriteLetters("A.DBF", 4, {1});
  table::USE("A", nullptr, 0);
  // No new disk space is granted, so the pack can succeed only by writing over bytes the file
  // already has.
  plat::SetDiskBudget(0);
  table::Pack();
  EXPECT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(Records("A.DBF"), (std::vector<std::string>{" R2   ", " R3   ", " R4   "}));
}

TEST_F(UpdateTest, ShouldLoseNoLiveRecordWhenAWriteFailsHalfWay) {
  // Records 1 and 4 are deleted, so records 2, 3, 5 and 6 each move once. Writes 1 to 4 must
  // therefore report an error when they fail; for the fifth only the survival of the records is
  // asked.
  for (int failing = 1; failing <= 5; ++failing) {
    WriteLetters("A.DBF", 6, {1, 4});
    table::USE("A", nullptr, 0);
    plat::ClearFaults();
    // Set after WriteLetters and USE so that it can hit only writes of the pack or of the close.
    // The short write leaves a slot half old and half new, but the record being moved must still
    // be whole in its former slot.
    plat::InjectFault(plat::FileOp::Write, failing, 0, 3);  // a short write
    table::Pack();
    // Kept before the cleanup calls, which may set ErrorNr themselves.
    const uint16_t error = core::ErrorNr;
    plat::ClearFaults();
    table::CloseArea();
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
  table::USE("A", nullptr, 0);
  // The first commit fails: the file must not be cut then. The pack reports
  // the error, and completing it afterwards leaves every record once.
  plat::InjectFault(plat::FileOp::Commit, 1, 5);
  table::Pack();
  EXPECT_EQ(core::ErrorNr, 5);
  EXPECT_EQ(core::ErrorText, "Fehler beim Packen von " + table::CurrentDbf());
  // The file is read only after closing without faults. Were it still uncut by then, Records would
  // return R4 twice, once from slot 3 and once from its old slot 4.
  plat::ClearFaults();
  EXPECT_EQ(table::RecCount(), 3);
  table::CloseArea();
  EXPECT_EQ(Records("A.DBF"), (std::vector<std::string>{" R2   ", " R3   ", " R4   "}));
}

TEST_F(UpdateTest, ShouldStopPackingATableShortenedByAnotherProgram) {
  WriteLetters("A.DBF", 5, {1});
  table::USE("A", nullptr, 0);
  // Cuts the file behind the engine's back to records 1 to 3 without an end mark, while the open
  // area still counts 5. Records 2 and 3 can move down, then reading record 4 fails.
  std::filesystem::resize_file("A.DBF", kHeader + 3 * kRec);
  table::Pack();
  EXPECT_EQ(core::ErrorNr, 213);
  EXPECT_EQ(core::ErrorText, "Datei:  " + table::CurrentDbf() + "  [GetDbfRecord]");
  table::CloseArea();
  // The next open completes the pack on what the file still holds.
  table::USE("A", nullptr, 0);
  EXPECT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(table::RecCount(), 2);
  EXPECT_TRUE(table::CurrentWorkArea()->PackCompletedAtOpen);
  table::CloseArea();
  EXPECT_EQ(Records("A.DBF"), (std::vector<std::string>{" R2   ", " R3   "}));
}

TEST_F(UpdateTest, ShouldGoOnPackingWhenTheEscQuestionIsAnsweredNo) {
  WriteLetters("A.DBF", 4, {2});
  textui::EnableEscape();
  // The keys are x, Esc, a and n. The x must not raise the question, and the a is no answer to it.
  // The literal is split because "a" is a hex digit and would otherwise join the \x1b escape.
  plat::headless::Type("x\x1b" "an");
  table::USE("A", nullptr, 0);
  table::Pack();
  EXPECT_EQ(core::ErrorNr, 0);
  EXPECT_EQ(plat::headless::PendingKeys(), 0u);
  EXPECT_NE(plat::headless::Screen().find("Packen abbrechen? [j/n]"), std::string::npos);
  EXPECT_EQ(Records("A.DBF"), (std::vector<std::string>{" R1   ", " R3   ", " R4   "}));
}

TEST_F(UpdateTest, ShouldLeaveTheTableUntouchedWhenAbandonedBeforeAnyMove) {
  WriteLetters("A.DBF", 4, {3});
  const std::string before = ReadFile("A.DBF");
  textui::EnableEscape();
  // Esc, then j for yes. Only record 3 is deleted, so nothing has to move before record 4 and the
  // question can still be offered.
  plat::headless::Type("\x1bj");
  table::USE("A", nullptr, 0);
  table::Pack();
  EXPECT_EQ(core::ErrorNr, 0);
  EXPECT_EQ(table::RecNo(), 4);  // at the bottom
  EXPECT_EQ(table::RecCount(), 4);
  table::CloseArea();
  // Not even the header date may change when a pack is abandoned.
  EXPECT_EQ(ReadFile("A.DBF"), before);
}

TEST_F(UpdateTest, ShouldNotOfferToAbandonOnceRecordsHaveMoved) {
  static int reads = 0;
  WriteLetters("A.DBF", 5, {1});
  textui::EnableEscape();
  table::USE("A", nullptr, 0);
  // Reset after USE so that reads made while opening do not count.
  reads = 0;
  table::ReadProgress = [] {
    // Record 1 is deleted, so moving starts with record 2. The Esc arrives while the pack is
    // running and has to be swallowed without the question, since stopping now would leave a
    // half-moved table.
    if (++reads == 3) plat::headless::Type("\x1b");
  };
  table::Pack();
  table::ReadProgress = nullptr;
  EXPECT_EQ(core::ErrorNr, 0);
  EXPECT_EQ(plat::headless::PendingKeys(), 0u);
  EXPECT_EQ(plat::headless::Screen().find("Packen"), std::string::npos);
  EXPECT_EQ(table::RecCount(), 4);
  EXPECT_EQ(Records("A.DBF"), (std::vector<std::string>{" R2   ", " R3   ", " R4   ", " R5   "}));
}

// A date layout code, whether the year has four digits, and the text expected for 31 December
// 1999.
struct LUpdateCase {
  uint8_t format;
  bool century;
  const char* expected;
};

TEST_F(UpdateTest, ShouldShowTheLastUpdateInTheDateLayout) {
  WriteLetters("A.DBF", 1);  // header date 12/31/99
  table::USE("A", nullptr, 0);
  const std::vector<LUpdateCase> cases = {
      {4, false, "31.12.99"}, {4, true, "31.12.1999"}, {0, false, "12/31/99"},
      {1, true, "1999.12.31"}, {3, false, "31-12-99"}, {2, false, "31/12/99"},
  };
  for (const auto& c : cases) {
    core::DateFormat = c.format;
    datetime::CenturyOn = c.century;
    EXPECT_EQ(table::LUpdate(), c.expected) << int(c.format) << " " << c.century;
  }
  // Without an open table LUpdate gives an empty text and sets error 215.
  table::CloseArea();
  EXPECT_EQ(table::LUpdate(), "");
  EXPECT_EQ(core::ErrorNr, 215);
}

}  // namespace
