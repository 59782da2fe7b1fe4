// Index creation: the balanced tree byte for byte, the options, the sort
// that spills into its temporary file under a small memory budget, the
// failures, and REINDEX.
#include <string>
#include <vector>

#include "indexhelpers.h"
#include "platform/cp437.h"
#include "textui/textui.h"

namespace {

using namespace indextest;
using Pairs = std::vector<std::pair<std::string, int32_t>>;

// The temporary file of the sort. The tests look for it during a build and again afterwards, so
// the name must match the one the build uses.
constexpr const char* kSortFile = "843~~567.$$$";

// Pairs of (stored key, record) in key order, equal keys by record number.
Pairs SortedKeys(const std::vector<std::string>& names, int width,
                 const std::function<std::string(const std::string&)>& stored) {
  // Works out the expected order without the index code, apart from the stored-key function passed
  // in. Padding comes before the conversion because the index sees blank-filled fields: with width
  // 4, "Zoe" goes in as "Zoe ".
  Pairs p;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string name = names[i];
    name.resize(static_cast<std::size_t>(width), ' ');
    p.emplace_back(stored(name), static_cast<int32_t>(i + 1));
  }
  // The comparison looks at the key alone, so the stable sort is what keeps equal keys in record
  // order. std::string compares bytes as unsigned, so bytes above 127 in converted keys sort high.
  // The nine names of the options test give records 2, 4, 6, 5, 8, 1, 9, 3, 7 in ascending order.
  std::stable_sort(p.begin(), p.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return p;
}

std::string Plain(const std::string& s) { return s; }

class BuildTest : public IndexTest {};

TEST_F(BuildTest, SevenRecordsGiveTheBalancedTreeNumberedFromTheRoot) {
  WriteNames({"A", "B", "C", "D", "E", "F", "G"}, 1);
  table::USE("N", nullptr, 0);
  // Parks the table on a record in the middle, so a build that left it at the first or last record
  // would be noticed.
  table::GO(5);
  idx::Index_On("I", Field1);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(table::RecNo(), 5) << "the table goes back to its record";
  // recNo, self, high, low, parent, key
  EXPECT_EQ(qxtest::ReadFile("I.IND"), IndexBytes(1, 1, 7, 7,
                                                  {{4, 1, 3, 2, 0, "D"},
                                                   {2, 2, 5, 4, 1, "B"},
                                                   {6, 3, 7, 6, 1, "F"},
                                                   {1, 4, 0, 0, 2, "A"},
                                                   {3, 5, 0, 0, 2, "C"},
                                                   {5, 6, 0, 0, 3, "E"},
                                                   {7, 7, 0, 0, 3, "G"}}));
}

TEST_F(BuildTest, TablesOfAnySizeAndOptionGiveTheirSortedTree) {
  const std::vector<std::string> names = {"KARL", "ANNA", "OTTO", "ANNA", "BERT", "ANNA", "Zoe", "Emil", "Karl"};
  struct Case {
    const char* name;
    std::vector<std::string> names;
    std::string options;
    int keyLength;
    // What the index keeps for a padded name. A descending index stores a complemented key, so the
    // same ascending comparison puts high names first, while equal names still follow rising
    // record numbers.
    std::function<std::string(const std::string&)> stored;
  };
  const Case cases[] = {
      {"no records", {}, "", 4, Plain},
      {"one record", {"KARL"}, "", 4, Plain},
      {"three equal keys", {"ANNA", "ANNA", "ANNA"}, "", 4, Plain},
      {"ascending with equal keys", names, "", 4, Plain},
      {"descending", names, " DESCENDING", 4, idx::ComplementKey},
      {"soundex", names, " soundex nocache", 4, idx::SoundexCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteNames(c.names, 4);
    table::USE("N", nullptr, 0);
    idx::Index_On("I" + c.options, Field1);
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
    const Pairs sorted = SortedKeys(c.names, 4, c.stored);
    EXPECT_EQ(qxtest::ReadFile("I.IND"), BalancedIndex(c.keyLength, sorted));
    idx::Set_Index_To(1, "I" + c.options, Field1);
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
    // Compares a walk through the open table with one over the tree in the file, so a good file
    // that is read wrongly shows up too.
    EXPECT_EQ(Forward(), Records(WalkIndexFile("I.IND")));
    if (!c.names.empty()) {
      // The name goes through SortedKeys by itself to get the same padding and conversion as the
      // rest. With three times "ANNA" the first match in sorted is record 1, and FIND must not
      // stop at 2 or 3.
      const std::string wanted = SortedKeys({c.names.front()}, 4, c.stored).front().first;
      const auto first = std::find_if(sorted.begin(), sorted.end(), [&](const auto& p) { return p.first == wanted; });
      idx::FIND(c.names.front());
      EXPECT_EQ(table::RecNo(), first->second) << "FIND lands on the first of equal keys";
    }
    table::USE("", nullptr, 0);
  }
}

// A budget that leaves the sort a few pages of a few hundred bytes for the
// 2000 keys of 10 bytes (each sort record takes 16 bytes).
constexpr int64_t kSmallBudget = 2000 + 2 * 16 + 3 * 896;

std::vector<std::string> ManyNames(int n) {
  std::vector<std::string> names;
  // 1009 is prime and does not divide 7919, so the remainders pass through 0 to 1008 before they
  // repeat: 0, 856, 703 and so on. Among 2000 names 991 values occur twice, for example in records
  // 1 and 1010, which gives unsorted input with equal keys far apart.
  for (int i = 0; i < n; ++i) names.push_back(textui::IntStr((i * 7919) % 1009, 10));
  return names;
}

bool gSortFileSeen = false;
// The progress hook gets no context argument, hence the global. One sighting is kept, so a later
// call after the file is erased cannot undo it. With a total of 2000 the search begins at 1001.
void LookForTheSortFile(int32_t done, int32_t total) {
  if (done > total / 2) gSortFileSeen = gSortFileSeen || textui::FileExists(kSortFile);
}

TEST_F(BuildTest, KeysBeyondTheMemoryBudgetSpillIntoTheSortFileWhichIsErasedAfterwards) {
  const std::vector<std::string> names = ManyNames(2000);
  WriteNames(names, 10);
  table::USE("N", nullptr, 0);
  table::GO(77);
  // The budget comes to 4720 bytes, while 2000 sort records of 16 bytes need 32000, so they cannot
  // stay in memory together.
  plat::SetMemoryBudget(kSmallBudget);
  gSortFileSeen = false;
  idx::BuildProgress = LookForTheSortFile;
  idx::Index_On("I", Field1);
  // The hook and the budget outlive the test, and a failed ASSERT leaves it at once. Both are
  // therefore put back before the first check.
  idx::BuildProgress = nullptr;
  plat::SetMemoryBudget(-1);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_TRUE(gSortFileSeen);
  EXPECT_FALSE(textui::FileExists(kSortFile));
  EXPECT_EQ(table::RecNo(), 77);
  EXPECT_EQ(qxtest::ReadFile("I.IND"), BalancedIndex(10, SortedKeys(names, 10, Plain)));
}

// The tree goes to the file whole, through a window of node numbers that
// moves along the build (the high children it leaves behind written on
// their own), or node by node: the same bytes every way. The 2000 keys of
// 10 bytes fill four sort pages of 8 KiB, and each budget leaves the tree
// what is named.
TEST_F(BuildTest, TheTreeIsTheSameWrittenWholeThroughAMovingWindowOrNodeByNode) {
  const std::vector<std::string> names = ManyNames(2000);
  WriteNames(names, 10);
  const std::string expected = BalancedIndex(10, SortedKeys(names, 10, Plain));
  struct Case {
    const char* name;
    int64_t budget;
    // Whole means 3 writes, one of them for the tree, and node by node means 2 + 2000. With a
    // window the count depends on the children left behind, so those cases get a range.
    uint64_t fewestWrites, mostWrites;  // the header's two included
  };
  // A node takes 21 + 10 = 31 bytes. Four sort pages hold 2048 records of 16 bytes, enough for the
  // 2000, so the sort adds no writes of its own. The last two budgets, 36784 and 36753, lie one
  // node apart and mark the border: room for 64 nodes still gives a window, room for 63 does not.
  const Case cases[] = {
      {"whole", -1, 3, 3},
      {"a window of 200 nodes", 2000 + 2 * 16 + 4 * 8192 + 200 * 31, 4, 100},
      {"a window of 64 nodes", 2000 + 2 * 16 + 4 * 8192 + 64 * 31, 4, 200},
      {"node by node", 2000 + 2 * 16 + 4 * 8192 + 63 * 31, 2002, 2002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table::USE("N", nullptr, 0);
    plat::SetMemoryBudget(c.budget);
    const uint64_t writes = indextest::CallsDuring(plat::FileOp::Write, [] { idx::Index_On("I", Field1); });
    plat::SetMemoryBudget(-1);
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
    EXPECT_EQ(qxtest::ReadFile("I.IND"), expected);
    EXPECT_GE(writes, c.fewestWrites);
    EXPECT_LE(writes, c.mostWrites);
    table::USE("", nullptr, 0);
  }
}

// The reads that collect the keys of every record (the table is read in blocks).
uint64_t TableReads() {
  const int32_t current = table::RecNo();
  const uint64_t reads = indextest::CallsDuring(plat::FileOp::Read, [] {
    table::TableVisitRecords(1, table::RecCount(), [](int32_t, void*) { return true; }, nullptr);
  });
  // The way back lies outside the counted call, so it does not add to the total. It is needed
  // because the failing build is expected to end on the record the test chose.
  table::GO(current);
  return reads;
}

TEST_F(BuildTest, AFailedBuildErasesItsSortFileAndLeavesAFileNoOpenAccepts) {
  struct Case {
    const char* name;
    int64_t budget;
    std::function<void()> fault;
    uint16_t error;
    std::string text;
  };
  // The first budget leaves three times 15 bytes, one byte less than a sort record takes. The
  // second case lets 100 bytes of a write through with error code 0, and this short write is
  // reported as 101. In the third, TableReads runs before the fault is set, so its reads do not
  // count; the build then repeats them, and the third read after those fails.
  const Case cases[] = {
      {"no memory for one page", 2000 + 2 * 16 + 3 * 15, [] {}, 217,
       "Zu wenig Speicher zum Sortieren des Schlüssels: [Index_On]"_cp},
      {"the sort file cannot take a page", kSmallBudget,
       [] { plat::InjectFault(plat::FileOp::Write, 2, 0, 100); }, 101,
       "Schreibfehler - Speichermedium voll. [Index_On]"},
      {"a page cannot be read back", kSmallBudget,
       [] { plat::InjectFault(plat::FileOp::Read, TableReads() + 3, 5); }, 5,
       "Fehler beim Lesen der Sortier-Seite. [Index_On]"},
  };
  const std::vector<std::string> names = ManyNames(2000);
  WriteNames(names, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table::USE("N", nullptr, 0);
    table::GO(77);
    plat::SetMemoryBudget(c.budget);
    // The fault is set after USE and GO, whose own file calls would otherwise count towards it.
    c.fault();
    idx::Index_On("I", Field1);
    plat::ClearFaults();
    plat::SetMemoryBudget(-1);
    EXPECT_EQ(core::ErrorNr, c.error);
    EXPECT_EQ(core::ErrorText, c.text);
    EXPECT_FALSE(textui::FileExists(kSortFile));
    EXPECT_EQ(table::RecNo(), 77);
    idx::Set_Index_To(1, "I", Field1);
    // 222 is the error for a record count in the index header that does not match the table, so
    // the header alone turns the half-built file away.
    EXPECT_EQ(core::ErrorNr, 222);
    table::USE("", nullptr, 0);
  }
}

TEST_F(BuildTest, BuildingRefusesWhatItCannotDo) {
  WriteNames({"A", "B"}, 1);
  idx::Index_On("I", Field1);
  EXPECT_EQ(core::ErrorNr, 215);
  EXPECT_EQ(core::ErrorText, "Datei nicht geöffnet beim Indexversuch von "_cp + plat::FullPath("I.IND") +
                                 ". [Index_On/MakeIndex]");
  // Area 2 builds and opens I.IND, then area 1 gets a table of its own, a copy of N. Building over
  // a file that another area has open gives 214, and "i.ind" shows that neither letter case nor a
  // written extension hides the clash.
  table::Select(2);
  table::USE("N", nullptr, 0);
  idx::Index_On("I", Field1);
  idx::Set_Index_To(1, "I", Field1);
  table::Select(1);
  qxtest::WriteFile("M.DBF", qxtest::ReadFile("N.DBF"));
  table::USE("M", nullptr, 0);
  idx::Index_On("i.ind", Field1);
  EXPECT_EQ(core::ErrorNr, 214);
  EXPECT_EQ(core::ErrorText, plat::FullPath("I.IND") + "  [MakeIndex/INDEX_ON]");
  EXPECT_EQ(table::SelectedArea(), 1);
  idx::Index_On("   ", Field1);
  EXPECT_EQ(core::ErrorNr, 220);
  EXPECT_EQ(core::ErrorText, "Kein Indexdatei_Name. [Index_On/MakeIndex]");
}

// Equal keys of more than 65 535 records stay in record order, and a run
// of equal keys as long as the table builds without deepening the stack.
TEST_F(BuildTest, LongRunsOfEqualKeysKeepRecordOrderBeyondSixteenBits) {
  constexpr int kRecords = 70000;
  // DbfBytes supplies the header with the full count but no records. The end mark comes off, the
  // records are appended, and the mark goes back on. A record is a blank, meaning not deleted, and
  // one character. The string may be called table because a name before :: is looked up among
  // namespaces and types only.
  std::string table = tabletest::DbfBytes({{"F1", 'C', 1}}, {}, kRecords);
  table.pop_back();
  for (int i = 0; i < kRecords; ++i) table += i < 3 ? " Y" : " X";
  table += '\x1A';
  qxtest::WriteFile("N.DBF", table);
  table::USE("N", nullptr, 0);
  idx::Index_On("I", Field1);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  const WalkedIndex w = WalkIndexFile("I.IND");
  ASSERT_EQ(w.problem, "");
  std::vector<int32_t> expected;
  // Records 4 to 70000 hold "X" and come before the three with "Y". A record number cut to 16 bits
  // would show here, as 65540 would compare like 4.
  for (int i = 4; i <= kRecords; ++i) expected.push_back(i);
  for (int i = 1; i <= 3; ++i) expected.push_back(i);
  EXPECT_EQ(Records(w), expected);
}

TEST_F(BuildTest, ReindexRebuildsEveryIndexAndRestoresOrderAndCache) {
  WriteTable("N.DBF", {4, 2}, {{"KARL", "30"}, {"ANNA", "10"}, {"OTTO", "20"}});
  table::USE("N", nullptr, 0);
  idx::Index_On("A", Field1);
  idx::Index_On("B DESCENDING", Field2);
  idx::Set_Index_To(1, "A", Field1);
  idx::Set_Index_To(2, "B DESCENDING", Field2);
  idx::SET_ORDER_TO(2);
  for (const char* name : {"BERT", "CARL", "DORA", "EMIL"}) {
    table::ClearRecord();
    auto* f1 = static_cast<char*>(table::FieldAddress(1));
    // A text field in memory begins with its length byte. The second field stays blank from
    // ClearRecord, which gives the descending index four equal keys.
    f1[0] = 4;
    std::memcpy(f1 + 1, name, 4);
    table::Append();
  }
  // Record 3 is OTTO. Once it is packed away the four new records move up to 3 to 6, behind KARL
  // as 1 and ANNA as 2.
  table::GO(3);
  table::DeleteRec();
  table::Pack();  // rebuilds the indexes
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(idx::CurrentOrder(), 2);
  EXPECT_NE(idx::CurrentIndexes().NodeCache, nullptr);
  // SET_ORDER_TO(2) brought the descending index into slot 1, the place of the controlling index.
  // A rebuild that reopened the files in their first order would have A there.
  EXPECT_TRUE(idx::SlotDescriptor(1)->Descending);
  const std::string a = qxtest::ReadFile("A.IND"), b = qxtest::ReadFile("B.IND");
  EXPECT_EQ(Records(WalkIndexFile("B.IND")), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}))
      << "30 10 blank blank blank blank, descending";
  EXPECT_EQ(Forward(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  idx::REINDEX();
  EXPECT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(qxtest::ReadFile("A.IND"), a) << "already balanced after the pack";
  table::USE("", nullptr, 0);
  EXPECT_EQ(Records(WalkIndexFile("A.IND")), (std::vector<int32_t>{2, 3, 4, 5, 6, 1}));
  EXPECT_EQ(WalkIndexFile("A.IND").count, 6);
  idx::REINDEX();
  EXPECT_EQ(core::ErrorNr, 215);
}

}  // namespace
