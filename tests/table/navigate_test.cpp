#include <algorithm>
#include <set>
#include <sstream>

#include "tablehelpers.h"

namespace {

using namespace tabletest;

class NavigateTest : public TableTest {};

std::set<int> rejected;

// The filter reads the record number from the field record ("R3   ").
bool Filter() { return rejected.count(std::atoi(FieldText(1).substr(1).c_str())) == 0; }

struct Step {
  std::string op;  // top, bottom, skip, go
  int32_t arg;
  int32_t recNo;
  bool eof, bof;
  uint16_t error = 0;
};

struct NavCase {
  const char* name;
  int records;
  std::vector<int> deleted;
  bool hideDeleted;
  std::set<int> filtered;
  std::vector<Step> steps;
};

void RunCase(const NavCase& c) {
  WriteLetters("N.DBF", c.records, c.deleted);
  HideDeleted = c.hideDeleted;
  rejected = c.filtered;
  USE("N", nullptr, 0);
  ASSERT_EQ(ErrorNr, 0) << c.name << ": " << ErrorText;
  if (!c.filtered.empty()) Set_Filter_To(Filter);
  int i = 0;
  for (const auto& s : c.steps) {
    ++i;
    if (s.op == "top") GoTop();
    if (s.op == "bottom") GoBottom();
    if (s.op == "skip") SKIP(s.arg);
    if (s.op == "go") GO(s.arg);
    std::ostringstream where;
    where << c.name << ", step " << i << " (" << s.op << " " << s.arg << ")";
    EXPECT_EQ(RecNo(), s.recNo) << where.str();
    EXPECT_EQ(dEOF(), s.eof) << where.str();
    EXPECT_EQ(dBOF(), s.bof) << where.str();
    EXPECT_EQ(ErrorNr, s.error) << where.str() << ": " << ErrorText;
    if (s.recNo >= 1 && s.recNo <= c.records && s.error == 0) {
      EXPECT_EQ(FieldText(1), ("R" + std::to_string(s.recNo) + "    ").substr(0, 5)) << where.str();
    }
  }
  USE("", nullptr, 0);
}

TEST_F(NavigateTest, ShouldMoveOverVisibleRecordsOnly) {
  const std::vector<NavCase> cases = {
      {"plain", 5, {}, false, {},
       {{"top", 0, 1, false, false},
        {"skip", 1, 2, false, false},
        {"skip", 3, 5, false, false},
        {"skip", 1, 6, true, false},
        {"skip", 1, 6, true, false, 212},
        {"skip", -1, 5, false, false},
        {"bottom", 0, 5, false, false},
        {"skip", -4, 1, false, false},
        {"skip", -1, 1, false, true},
        {"skip", -1, 1, false, true},
        {"go", 3, 3, false, false},
        {"skip", 0, 3, false, false},
        {"go", 0, 6, true, false, 212},
        {"go", 3, 3, false, false},
        {"go", 6, 6, true, false, 212},
        {"skip", 0, 6, true, false, 212},
        {"skip", -10, 1, false, true}}},
      {"first two deleted and hidden", 5, {1, 2}, true, {},
       {{"top", 0, 3, false, false},
        {"skip", -1, 3, false, true},
        {"bottom", 0, 5, false, false},
        {"go", 1, 1, false, false},
        {"skip", 1, 3, false, false}}},
      {"deleted but shown", 3, {2}, false, {},
       {{"top", 0, 1, false, false}, {"skip", 1, 2, false, false}}},
      {"all deleted and hidden", 4, {1, 2, 3, 4}, true, {},
       {{"top", 0, 5, true, false}, {"bottom", 0, 5, true, false}, {"go", 2, 2, false, false}}},
      {"last two filtered", 5, {}, false, {4, 5},
       {{"top", 0, 1, false, false},
        {"skip", 3, 6, true, false},
        {"skip", -1, 3, false, false},
        {"bottom", 0, 3, false, false},
        {"skip", 1, 6, true, false}}},
      {"skip 2 from the second-last visible", 5, {}, false, {3, 4, 5},
       {{"top", 0, 1, false, false}, {"skip", 2, 6, true, false}}},
      {"filter accepts nothing", 3, {}, false, {1, 2, 3},
       {{"top", 0, 4, true, false}, {"bottom", 0, 4, true, false}}},
      {"empty table", 0, {}, false, {},
       {{"top", 0, 0, true, true},
        {"bottom", 0, 0, true, true},
        {"skip", 1, 0, true, true, 212},
        {"skip", -1, 0, true, true, 212},
        {"go", 1, 0, true, true, 212}}},
  };
  for (const auto& c : cases) RunCase(c);
}

TEST_F(NavigateTest, ShouldNameTheTableInNavigationErrors) {
  WriteLetters("N.DBF", 2);
  USE("N", nullptr, 0);
  const std::string db = "Datenbank \"" + CurrentDbf() + "\"";
  GO(7);
  EXPECT_EQ(ErrorText, "Ungültige Datensatznr. = 7 "_cp + db + " [GO]");
  SKIP(1);
  EXPECT_EQ(ErrorText, db + " is past EOF. [SKIP]");
  WriteLetters("E.DBF", 0);
  USE("E", nullptr, 0);
  SKIP(1);
  EXPECT_EQ(ErrorText, "Datenbank \"" + CurrentDbf() + "\" ist leer. [SKIP]");
}

TEST_F(NavigateTest, ShouldDiscardUnsavedChangesOnSkipZero) {
  WriteLetters("N.DBF", 2);
  USE("N", nullptr, 0);
  auto* e = static_cast<uint8_t*>(FieldAddress(1));
  e[1] = 'X';
  SKIP(0);
  EXPECT_EQ(FieldText(1), "R1   ");
}

TEST_F(NavigateTest, ShouldBlankTheFieldRecordPastTheEnd) {
  WriteLetters("N.DBF", 1);
  USE("N", nullptr, 0);
  SKIP(1);
  EXPECT_EQ(FieldText(1), "     ");
  int32_t n = 1;
  TableGoRecord(n);
  EXPECT_EQ(FieldText(1), "R1   ");
  n = 9;
  TableGoRecord(n);
  EXPECT_EQ(RecNo(), 2);
  EXPECT_TRUE(dEOF());
  n = 0;
  TableGoRecord(n);
  EXPECT_EQ(ErrorNr, 212);
}

// A fake index engine: the keys in the order of `order`.
struct FakeIndex {
  static inline std::vector<int32_t> order;
  static inline int pos = 0;
  static inline bool eof = false, bof = false;
  static inline int syncs = 0, remembers = 0, setBofs = 0;
  static void Install() {
    IndexPresent = true;
    HasIndex = [] { return true; };
    IndexTop = [] {
      pos = 0;
      eof = bof = false;
      return order[0];
    };
    IndexBottom = [] {
      pos = static_cast<int>(order.size()) - 1;
      eof = bof = false;
      return order[pos];
    };
    IndexNext = [] {
      bof = false;
      if (pos + 1 < static_cast<int>(order.size())) return order[++pos];
      eof = true;
      return order[pos];
    };
    IndexPrev = [] {
      eof = false;
      if (pos > 0) return order[--pos];
      bof = true;
      return order[pos];
    };
    IndexEof = [] { return eof; };
    IndexBof = [] { return bof; };
    IndexSync = [] {
      ++syncs;
      const auto it = std::find(order.begin(), order.end(), RecNo());
      eof = it == order.end();
      if (!eof) pos = static_cast<int>(it - order.begin());
    };
    IndexSetBof = [] {
      ++setBofs;
      bof = true;
    };
    IndexRememberKeys = [] { ++remembers; };
  }
};

TEST_F(NavigateTest, ShouldFollowTheControllingIndexThroughTheHooks) {
  FakeIndex::order = {3, 1, 5, 2, 4};
  FakeIndex::Install();
  WriteLetters("N.DBF", 5, {5});
  HideDeleted = true;
  USE("N", nullptr, 0);
  EXPECT_EQ(RecNo(), 3);
  SKIP(1);
  EXPECT_EQ(RecNo(), 1);
  SKIP(1);  // 5 is deleted and hidden
  EXPECT_EQ(RecNo(), 2);
  SKIP(2);
  EXPECT_EQ(RecNo(), 6);
  EXPECT_TRUE(dEOF());
  EXPECT_GE(FakeIndex::syncs, 1);
  GoBottom();
  EXPECT_EQ(RecNo(), 4);
  SKIP(-3);
  EXPECT_EQ(RecNo(), 3);
  SKIP(-1);
  EXPECT_EQ(RecNo(), 3);
  EXPECT_TRUE(dBOF());
  EXPECT_EQ(FakeIndex::setBofs, 1);
  const int before = FakeIndex::syncs;
  GO(5);
  EXPECT_EQ(FakeIndex::syncs, before + 1);
  EXPECT_GT(FakeIndex::remembers, 5);
}

TEST_F(NavigateTest, ShouldCallNoIndexHookWhileTheIndexEngineIsAbsent) {
  FakeIndex::order = {3, 1, 2};
  FakeIndex::Install();
  HasIndex = [] {
    ADD_FAILURE() << "HasIndex called";
    return true;
  };
  IndexPresent = false;
  WriteLetters("N.DBF", 3);
  USE("N", nullptr, 0);
  GoTop();
  SKIP(1);
  GoBottom();
  GO(1);
  Append();
  Replace();
  CloseArea();
  EXPECT_EQ(FakeIndex::remembers, 0);
}

}  // namespace

namespace {

using namespace tabletest;

class NavigateIndexErrorTest : public TableTest {};

// An index engine that fails while GoTop or GoBottom passes over a hidden
// record: its error is what the caller sees, not a follow-up read error.
TEST_F(NavigateIndexErrorTest, ShouldKeepTheIndexEnginesErrorWhilePassingHiddenRecords) {
  FakeIndex::order = {1, 2, 3};
  FakeIndex::Install();
  IndexNext = [] {
    RaiseError(1200, "Knoten defekt");
    return int32_t{0};
  };
  IndexPrev = IndexNext;
  WriteLetters("N.DBF", 3, {1, 3});
  HideDeleted = true;
  USE("N", nullptr, 0);
  EXPECT_EQ(ErrorNr, 1200);
  GoTop();
  EXPECT_EQ(ErrorNr, 1200);
  EXPECT_EQ(ErrorText, "Knoten defekt");
  GoBottom();
  EXPECT_EQ(ErrorNr, 1200);
  EXPECT_EQ(ErrorText, "Knoten defekt");
}

}  // namespace
