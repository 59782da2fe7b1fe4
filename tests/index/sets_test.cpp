// Index sets: opening and closing slots, the order switch and its opening
// arrangement, the texts of their failures, and the shutdown step.
#include <string>
#include <vector>

#include "indexhelpers.h"
#include "platform/cp437.h"

namespace {

using namespace indextest;

// Records 1..4 with two fields: F1 orders them 3, 1, 4, 2 and F2 2, 4, 1, 3.
class SetsTest : public IndexTest {
 protected:
  // The index files are written byte by byte from known pairs, so these tests do not depend on the
  // engine's own index building. C repeats A's bytes and can stand in for A under another name.
  // The table is left open with no index.
  void SetUp() override {
    IndexTest::SetUp();
    WriteTable("N.DBF", {4, 2}, {{"BBBB", "30"}, {"DDDD", "10"}, {"AAAA", "40"}, {"CCCC", "20"}});
    qxtest::WriteFile("A.IND", BalancedIndex(4, {{"AAAA", 3}, {"BBBB", 1}, {"CCCC", 4}, {"DDDD", 2}}));
    qxtest::WriteFile("B.IND", BalancedIndex(2, {{"10", 2}, {"20", 4}, {"30", 1}, {"40", 3}}));
    qxtest::WriteFile("C.IND", qxtest::ReadFile("A.IND"));
    table::USE("N", nullptr, 0);
  }
  // A failed ASSERT leaves only this helper, not the test that called it. The error number is
  // looked at once, after the second open.
  static void OpenAB() {
    idx::Set_Index_To(1, "A", Field1);
    idx::Set_Index_To(2, "B", Field2);
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  }
  const std::vector<int32_t> byA = {3, 1, 4, 2}, byB = {2, 4, 1, 3};
};

TEST_F(SetsTest, TheOrderSwitchExchangesSlotsAndKeepsTheRecord) {
  OpenAB();
  EXPECT_EQ(idx::CurrentOrder(), 1);
  EXPECT_EQ(Forward(), byA);
  table::GO(4);
  idx::SET_ORDER_TO(2);
  EXPECT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(idx::CurrentOrder(), 2);
  EXPECT_EQ(table::RecNo(), 4);
  // Record 4 is followed by 2 in A but by 1 in B, so this step shows that the new order's tree was
  // positioned on the kept record.
  table::SKIP(1);
  EXPECT_EQ(table::RecNo(), 1) << "the next record by B";
  EXPECT_EQ(Forward(), byB);
  EXPECT_EQ(CallsDuring(plat::FileOp::Read, [] { idx::SET_ORDER_TO(2); }), 0u) << "the same order again does nothing";
  idx::SET_ORDER_TO(1);
  EXPECT_EQ(idx::CurrentOrder(), 1);
  EXPECT_EQ(Forward(), byA);
}

TEST_F(SetsTest, TheTableEngineAsksTheSlotsThroughItsHooks) {
  idx::Set_Index_To(1, "A", Field1);
  // A descending index stores complemented keys in ascending byte order. The digit 4 (0x34)
  // becomes 0xCB and 1 (0x31) becomes 0xCE, so 40 comes first and 10 last. The pairs are listed
  // that way because BalancedIndex expects sorted input.
  qxtest::WriteFile("B.IND", BalancedIndex(2, {{idx::ComplementKey("40"), 3}, {idx::ComplementKey("30"), 1},
                                               {idx::ComplementKey("20"), 4}, {idx::ComplementKey("10"), 2}}));
  // The word after the file name is an option and not part of the path, as the name reported for
  // slot 2 shows below.
  idx::Set_Index_To(2, "B descending", Field2);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_TRUE(table::HasIndex());
  EXPECT_EQ(table::IndexFileName(2), plat::FullPath("B.IND"));
  EXPECT_EQ(table::IndexFileName(3), "");
  EXPECT_EQ(table::IndexKeyRoutine(2), Field2);
  EXPECT_EQ(table::IndexKeyRoutine(3), nullptr);
  EXPECT_TRUE(table::IndexAscending(1));
  EXPECT_FALSE(table::IndexAscending(2));
  EXPECT_FALSE(table::IndexSoundCode(1));
  EXPECT_EQ(table::IndexFoundFlag, &idx::FoundFlag);
  idx::SET_ORDER_TO(2);
  EXPECT_EQ(Forward(), (std::vector<int32_t>{3, 1, 4, 2}));
}

TEST_F(SetsTest, AtTheEndOfTheTableTheNewOrderStaysAtTheEnd) {
  OpenAB();
  table::GoBottom();
  table::SKIP(1);
  ASSERT_TRUE(table::dEOF());
  idx::SET_ORDER_TO(2);
  EXPECT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_TRUE(table::dEOF());
  // Four records, so the end position is 5. The switch has no current key to look up here, yet
  // SKIP(-1) must reach record 3, the last one by B, and not A's last, record 2.
  EXPECT_EQ(table::RecNo(), 5);
  table::SKIP(-1);
  EXPECT_EQ(table::RecNo(), byB.back());
}

// A slot is where an index sits now; its place is the number it got on opening. Set_Index_To
// addresses slots, SET_ORDER_TO addresses places, and a switch brings the wanted place into slot
// 1. A file opened into a slot inherits the place that slot currently stands for.
TEST_F(SetsTest, ASlotOpenedOrClosedUnderAnotherOrderKeepsItsPlaceInTheOpeningArrangement) {
  OpenAB();
  idx::SET_ORDER_TO(2);  // slot 1 shows B (place 2), slot 2 shows A (place 1)
  idx::Set_Index_To(2, "C", Field1);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(Forward(), byB) << "C took A's place, B still controls";
  idx::SET_ORDER_TO(1);
  EXPECT_EQ(idx::SlotDescriptor(1)->FileName, plat::FullPath("C.IND"));
  EXPECT_EQ(idx::SlotDescriptor(2)->FileName, plat::FullPath("B.IND"));

  idx::SET_ORDER_TO(2);
  // Slot 1 stands for place 2 at this point, so C at place 1 remains open in slot 2 and the order
  // number stays 2.
  idx::Set_Index_To(1, "", Field1);  // closes B, at place 2
  EXPECT_EQ(idx::SlotDescriptor(1), nullptr);
  EXPECT_EQ(idx::CurrentOrder(), 2);
  // The switch is refused while slot 1 is empty, even though C is open. The refusal must leave the
  // arrangement alone, or A would not return to place 2 below.
  idx::SET_ORDER_TO(1);
  EXPECT_EQ(core::ErrorNr, 221) << "no controlling index";
  idx::Set_Index_To(1, "A", Field1);  // back at place 2
  idx::SET_ORDER_TO(1);
  EXPECT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(idx::SlotDescriptor(1)->FileName, plat::FullPath("C.IND"));
  EXPECT_EQ(idx::SlotDescriptor(2)->FileName, plat::FullPath("A.IND"));

  idx::CloseAllIndexes(table::CurrentArea);
  EXPECT_EQ(idx::CurrentOrder(), 0) << "not the last order set";
  idx::Set_Index_To(1, "B", Field2);
  idx::Set_Index_To(2, "A", Field1);
  EXPECT_EQ(idx::CurrentOrder(), 1) << "an emptied set starts in the opening arrangement";
  EXPECT_EQ(Forward(), byB);
}

TEST_F(SetsTest, FailuresOfTheSetAndOrderOperationsSayWhatWasWrong) {
  const std::string dbf = table::CurrentDbf(), a = plat::FullPath("A.IND");
  struct Case {
    const char* name;
    std::function<void()> act;
    uint16_t error;
    std::string text;
  };
  // Each case starts with empty slots. A name of blanks counts as no name, so closing an empty
  // slot is no error. The same file is recognised by its full path, which is why a.ind collides
  // with A.
  const std::vector<Case> cases = {
      {"order 17", [] { idx::Set_Index_To(17, "A", Field1); }, 220,
       "Indexdatei-Anordnungsparameter außer Reichweite [Set_Index_To(<>,A,17)]"_cp},
      {"closing an empty slot", [] { idx::Set_Index_To(2, "  ", Field1); }, 0, ""},
      {"no routine", [] { idx::Set_Index_To(1, "a nocache", nullptr); }, 220,
       "Versuch die Indexdatei mit NIL-Zeiger zu öffnen. [SET_INDEX_TO(<>,A,1)]"_cp},
      {"the same file twice", [] {
         idx::Set_Index_To(1, "A", Field1);
         idx::Set_Index_To(2, "a.ind", Field1);
       }, 220,
       "Indexdatei bereits geöffnet: "_cp + a + " für "_cp + dbf + "\n\rVersuch Indexdatei gleichen Namens zu öffnen für "_cp +
           dbf + ". [Index_On]"},
      {"no controlling index", [] { idx::SET_ORDER_TO(2); }, 221,
       "Primärer Index nicht geöffnet. (DBF="_cp + dbf + ") [SET_ORDER_TO(2)]"},
      {"order out of range", [] {
         idx::Set_Index_To(1, "A", Field1);
         idx::SET_ORDER_TO(17);
       }, 220, "Unzulässige Indexdatei-Folge: SET_ORDER_TO. (DBF="_cp + dbf + ") [SET_ORDER_TO(17)]"},
      {"empty slot", [] {
         idx::Set_Index_To(1, "A", Field1);
         idx::SET_ORDER_TO(3);
       }, 221, "Indexdatei nicht geöffnet.. (DBF="_cp + dbf + ") [SET_ORDER_TO(3)]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    EXPECT_EQ(core::ErrorNr, c.error);
    if (c.error != 0) {
      EXPECT_EQ(core::ErrorText, c.text);
    }
    // Runs after the checks, because closing can set the error number itself.
    idx::CloseAllIndexes(table::CurrentArea);
  }
  table::USE("", nullptr, 0);
  idx::Set_Index_To(1, "A", Field1);
  EXPECT_EQ(core::ErrorNr, 215);
  EXPECT_EQ(core::ErrorText, "Versuch die Indexdatei A ohne offene DBF Datei zu öffnen. [SET_INDEX_TO(<>,A,1)]"_cp);
  idx::SET_ORDER_TO(1);
  EXPECT_EQ(core::ErrorText, "Keine Datei im aktuellen Arbeitsbereich geöffnet [SET_ORDER_TO(1)]"_cp);
  // Without a table CurrentOrder both returns 0 and sets the error text, unlike the silent 0 for
  // an open table without indexes.
  EXPECT_EQ(idx::CurrentOrder(), 0);
  EXPECT_EQ(core::ErrorText, "Keine Datei im aktuellen Arbeitsbereich geöffnet [CurrentOrder]"_cp);
}

TEST_F(SetsTest, ClosingGoesOnAfterAFailedCloseAndKeepsItsError) {
  OpenAB();
  idx::Set_Index_To(3, "C", Field1);
  // The second close fails with code 6. Slots are closed in ascending order, so this hits B; C
  // must still be closed afterwards, and its success must not wipe out B's error.
  plat::InjectFault(plat::FileOp::Close, 2, 6);
  idx::CloseAllIndexes(table::CurrentArea);
  EXPECT_EQ(core::ErrorNr, 6);
  EXPECT_EQ(core::ErrorText, "Fehler beim Schließen der Indexdatei: "_cp + plat::FullPath("B.IND"));
  for (int slot = 1; slot <= idx::kSlots; ++slot) EXPECT_EQ(idx::SlotDescriptor(slot), nullptr) << slot;
}

TEST_F(SetsTest, EveryEndOfTheProgramWritesTheChangedHeaders) {
  struct Case {
    const char* name;
    void (*end)();
    int exitCode;
  };
  // Each entry has to end the process itself. In the halt case RaiseError does so, and the error
  // number becomes the exit code.
  const Case cases[] = {
      {"normal end", [] { core::EndProgram(0); }, 0},
      {"halt", [] {
         core::HaltOnError = true;
         core::RaiseError(215, "[TEST]");
       }, 215},
  };
  // The original bytes are kept because each round changes both index files on disk.
  const std::string a = qxtest::ReadFile("A.IND"), b = qxtest::ReadFile("B.IND");
  table::USE("", nullptr, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qxtest::WriteFile("A.IND", a);
    qxtest::WriteFile("B.IND", b);
    // Keeps 97 header bytes (32, two fields of 32, and 1) and four records of 7 bytes (delete
    // mark, 4 and 2), so the fifth record appended in the round before is dropped; then the end
    // mark follows.
    qxtest::WriteFile("N.DBF", qxtest::ReadFile("N.DBF").substr(0, 97 + 4 * 7) + "\x1A");
    // Runs in a child process because the step under test ends the process; the parent then reads
    // what reached the disk.
    const auto r = qxtest::RunInChild(nullptr, [&] {
      core::HaltOnError = false;
      table::USE("N", nullptr, 0);
      OpenAB();
      table::ClearRecord();
      table::Append();
      c.end();
    });
    EXPECT_EQ(r.exitCode, c.exitCode);
    for (const char* file : {"A.IND", "B.IND"}) {
      const WalkedIndex w = WalkIndexFile(file);
      EXPECT_EQ(w.problem, "") << file;
      // The header's count and the number of keys met in the tree are stored separately, so both
      // are compared with the five records.
      EXPECT_EQ(w.count, 5) << file;
      EXPECT_EQ(w.order.size(), 5u) << file;
    }
  }
}

// A replace changes no record count, so comparing counts could not reveal the interrupted run.
// Opening A must be refused with 222 all the same.
TEST_F(SetsTest, AProgramKilledAfterAChangeLeavesFilesThatNoOpenAccepts) {
  table::USE("", nullptr, 0);
  const auto r = qxtest::RunInChild(nullptr, [] {
    core::HaltOnError = false;
    table::USE("N", nullptr, 0);
    OpenAB();
    table::GO(1);
    auto* f1 = static_cast<char*>(table::FieldAddress(1));
    f1[1] = 'Z';  // BBBB becomes ZBBB: a replace, the record count stays
    table::Replace();
    // _Exit skips exit handlers and static destructors, so nothing registered for a normal end
    // gets to run.
    std::_Exit(9);  // no shutdown step: as if killed
  });
  EXPECT_EQ(r.exitCode, 9);
  table::USE("N", nullptr, 0);
  idx::Set_Index_To(1, "A", Field1);
  EXPECT_EQ(core::ErrorNr, 222);
  // The refused open left slot 1 free, so B can be opened there.
  idx::Set_Index_To(1, "B", Field2);
  EXPECT_EQ(core::ErrorNr, 0) << "B's key did not change: nothing was written to it";
}

}  // namespace
