// FIND, movement in index order over hidden records, and the
// synchronisation after GO, on a hand-built index with equal keys.
#include <set>
#include <string>
#include <vector>

#include "indexhelpers.h"

namespace {

using namespace indextest;
using Pairs = std::vector<std::pair<std::string, int32_t>>;

// Record 7 was inserted before record 3, so MAIER 7 comes first.
const std::vector<std::string> kNames = {"ZORN", "MAYER", "MAIER", "BACH", "KOCH", "ABEL", "MAIER"};
// Keys are padded to the field width of 5 and must be in key order, because BalancedIndex builds
// the tree from positions. With seven pairs the middle is position 4, so MAIER 7 becomes the root
// and its equal, MAIER 3, lies in the high branch.
const Pairs kStored = {{"ABEL ", 6}, {"BACH ", 4}, {"KOCH ", 5}, {"MAIER", 7},
                       {"MAIER", 3}, {"MAYER", 2}, {"ZORN ", 1}};

// Filter takes no arguments, so the record numbers it turns away reach it through this global. A
// test must assign it before the first call that moves through the table.
std::set<int> gRejected;
bool Filter() { return gRejected.count(table::RecNo()) == 0; }

class LookupTest : public IndexTest {
 protected:
  // Writes table and index anew and opens both, so a table from an earlier call has to be closed
  // first. The header count stays 7 even when stored lacks a pair; it then still equals the
  // table's record count, and the gap shows only when GO looks for the record.
  void Open(const std::set<int>& deleted = {}, const Pairs& stored = kStored) {
    WriteNames(kNames, 5, deleted);
    qxtest::WriteFile("I.IND", BalancedIndex(5, stored, 7));
    table::USE("N", nullptr, 0);
    idx::Set_Index_To(1, "I", Field1);
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  }
};

TEST_F(LookupTest, FindLandsOnTheFirstVisibleKeyThatBeginsWithTheText) {
  struct Case {
    const char* text;
    std::set<int> deleted, rejected;
    bool found;
    int32_t recNo;  // 8: past the end
  };
  // Hidden records shift the landing place within the keys that share the prefix. With 7 and 3
  // deleted, MA moves on to MAYER 2, but MAI finds nothing, because MAYER does not begin with it.
  // A miss leaves the table at 8, one past the seven records.
  const Case cases[] = {
      {"MA", {}, {}, true, 7},
      {"MAIER", {}, {}, true, 7},
      {"MAY", {}, {}, true, 2},
      {"MAYERXXXX", {}, {}, true, 2},  // longer than the key: its first 5 bytes
      {"A", {}, {}, true, 6},
      {"MB", {}, {}, false, 8},
      {"0", {}, {}, false, 8},
      {"MA", {7}, {}, true, 3},
      {"MA", {7, 3}, {}, true, 2},
      {"MAI", {7, 3}, {}, false, 8},
      {"K", {}, {5}, false, 8},
      {"MAIER", {}, {7}, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " deleted " + std::to_string(c.deleted.size()) + " rejected " +
                 std::to_string(c.rejected.size()));
    Open(c.deleted);
    // Assigned in both directions, since the setting is global and would otherwise carry over from
    // the case before.
    table::HideDeleted = !c.deleted.empty();
    gRejected = c.rejected;
    if (!c.rejected.empty()) table::Set_Filter_To(Filter);
    idx::FIND(c.text);
    EXPECT_EQ(core::ErrorNr, 0) << core::ErrorText;
    EXPECT_EQ(idx::FoundFlag, c.found);
    EXPECT_EQ(table::RecNo(), c.recNo);
    EXPECT_EQ(table::dEOF(), c.recNo == 8);
    if (!c.found) {
      // After a miss the index stands on the scratch node instead of a node of the tree. SKIP(-1)
      // must still find its way from there to the last key, ZORN 1.
      EXPECT_EQ(idx::SlotDescriptor(1)->CurrentNode->SelfNode, idx::kScratchNode);
      table::SKIP(-1);
      EXPECT_EQ(table::RecNo(), 1) << "back from the end to the last key";
    }
    table::USE("", nullptr, 0);
  }
}

// Three refusals with different results: an empty text is no error but clears the found flag, a
// closed slot 1 gives 221, and a missing table gives 215. Record 5 stays current as long as the
// table is open.
TEST_F(LookupTest, FindOfNothingOrWithoutAnIndexChangesNothing) {
  Open();
  table::GO(5);
  idx::FIND("");
  EXPECT_EQ(core::ErrorNr, 0);
  EXPECT_FALSE(idx::FoundFlag);
  EXPECT_EQ(table::RecNo(), 5);
  idx::Set_Index_To(1, "", Field1);
  idx::FIND("MA");
  EXPECT_EQ(core::ErrorNr, 221);
  EXPECT_EQ(core::ErrorText, "Indexdatei nicht geöffnet. beim Suchen von \"MA\" in "_cp + table::CurrentDbf() + " [FIND]");
  EXPECT_EQ(table::RecNo(), 5);
  table::USE("", nullptr, 0);
  idx::FIND("MA");
  EXPECT_EQ(core::ErrorNr, 215);
  EXPECT_EQ(core::ErrorText, "[FIND]");
}

TEST_F(LookupTest, LeafingInIndexOrderPassesOverHiddenRecords) {
  struct Step {
    const char* op;
    int32_t arg, recNo;
    bool eof, bof;
    uint16_t error = 0;
  };
  // ABEL 6 and ZORN 1, the first and the last key, are deleted.
  const Step steps[] = {
      {"top", 0, 4, false, false},     {"skip", 1, 5, false, false},   {"skip", 2, 3, false, false},
      {"skip", 1, 2, false, false},    {"skip", 1, 8, true, false},    {"skip", 1, 8, true, false, 212},
      {"skip", -1, 2, false, false},   {"bottom", 0, 2, false, false}, {"skip", -4, 4, false, false},
      {"skip", -1, 4, false, true},    {"skip", -1, 4, false, true},   {"go", 6, 6, false, false},
      {"skip", 1, 4, false, false},    {"go", 3, 3, false, false},     {"skip", -1, 7, false, false},
  };
  // With 6 and 1 hidden, the visible order is 4, 5, 7, 3, 2. The steps form one chain, each
  // starting where the last one ended, so SKIP(-4) from 2 passes 3, 7 and 5 and lands on 4. GO(6)
  // still reaches a hidden record, and the next SKIP leaves it for 4.
  Open({6, 1});
  table::HideDeleted = true;
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("step " + std::to_string(++i) + " " + s.op + " " + std::to_string(s.arg));
    const std::string op = s.op;
    if (op == "top") table::GoTop();
    if (op == "bottom") table::GoBottom();
    if (op == "skip") table::SKIP(s.arg);
    if (op == "go") table::GO(s.arg);
    // Checked after every step, so the 212 from skipping beyond the end must be gone once the next
    // move succeeds.
    EXPECT_EQ(core::ErrorNr, s.error) << core::ErrorText;
    EXPECT_EQ(table::RecNo(), s.recNo);
    EXPECT_EQ(table::dEOF(), s.eof);
    EXPECT_EQ(table::dBOF(), s.bof);
  }
}

TEST_F(LookupTest, GoFindsTheRecordAmongEqualKeysOrSaysWhatIsMissing) {
  Open();
  // The key alone does not identify the node, since 7 and 3 are both MAIER. Had GO(3) stopped at
  // the first equal key, SKIP(1) would land on 3 instead of 2.
  table::GO(3);
  table::SKIP(1);
  EXPECT_EQ(table::RecNo(), 2);
  table::GO(7);
  table::SKIP(1);
  EXPECT_EQ(table::RecNo(), 3);
  table::USE("", nullptr, 0);

  Pairs withoutThree = kStored, withoutOne = kStored;
  // Index 4 is the pair MAIER 3. Its key remains in the tree through record 7, so GO(3) reports a
  // missing record, while dropping ZORN 1 removes the key itself and gives the other message.
  withoutThree.erase(withoutThree.begin() + 4);
  withoutOne.pop_back();
  const std::string name = plat::FullPath("I.IND");
  Open({}, withoutThree);
  table::GO(3);
  EXPECT_EQ(core::ErrorNr, 212);
  EXPECT_EQ(core::ErrorText, "Datensatz mit Schlüssel: \"MAIER\" nicht in Indexdatei: "_cp + name + ". [GO]");
  table::USE("", nullptr, 0);
  Open({}, withoutOne);
  table::GO(1);
  EXPECT_EQ(core::ErrorNr, 212);
  EXPECT_EQ(core::ErrorText, "Schlüssel: \"ZORN\" nicht in Indexdatei: "_cp + name + ". [GO]");
}

}  // namespace
