/*
 * Moves through small tables by top, bottom, relative skip and absolute go, and checks the record
 * number, the EOF and BOF flags and the error code after each move. A list of cases covers
 * deleted, filtered and empty tables in file order. A fake index then takes the place of the
 * table's index hooks to check movement in key order and the handling of an index failure. The
 * filter and the fake index keep their state in globals, which a test has to set before it opens
 * its table.
 */
#include <algorithm>
#include <set>
#include <sstream>

#include "tablehelpers.h"

namespace {

using namespace tabletest;

class NavigateTest : public TableTest {};

// Record numbers that Filter hides. It is global because Filter takes no argument; RunCase
// replaces it for each case, so nothing carries over from the case before.
std::set<int> rejected;

// The filter reads the record number from the field record ("R3   ").
bool Filter() { return rejected.count(std::atoi(table::FieldText(1).substr(1).c_str())) == 0; }

// One move and the state expected after it. "top" and "bottom" ignore arg. At EOF recNo is one
// past the last record, so 6 in a table of 5; error may be left out of a step that must succeed.
struct Step {
  std::string op;  // top, bottom, skip, go
  int32_t arg;
  int32_t recNo;
  bool eof, bof;
  uint16_t error = 0;
};

// The steps run in order on one open table, so each one starts where the step before it ended;
// inserting a step changes what the later ones must expect.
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
  table::HideDeleted = c.hideDeleted;
  rejected = c.filtered;
  table::USE("N", nullptr, 0);
  // A failed ASSERT returns from RunCase only, so the remaining cases still run.
  ASSERT_EQ(core::ErrorNr, 0) << c.name << ": " << core::ErrorText;
  // The filter can only come after the table is open, so the position left by USE is unfiltered.
  // Filtered cases therefore begin with "top".
  if (!c.filtered.empty()) table::Set_Filter_To(Filter);
  int i = 0;
  for (const auto& s : c.steps) {
    ++i;
    if (s.op == "top") table::GoTop();
    if (s.op == "bottom") table::GoBottom();
    if (s.op == "skip") table::SKIP(s.arg);
    if (s.op == "go") table::GO(s.arg);
    std::ostringstream where;
    where << c.name << ", step " << i << " (" << s.op << " " << s.arg << ")";
    EXPECT_EQ(table::RecNo(), s.recNo) << where.str();
    EXPECT_EQ(table::dEOF(), s.eof) << where.str();
    EXPECT_EQ(table::dBOF(), s.bof) << where.str();
    // The loop does not reset ErrorNr. A step that expects 0 right after one that expects 212
    // therefore also checks that a successful move clears the old error.
    EXPECT_EQ(core::ErrorNr, s.error) << where.str() << ": " << core::ErrorText;
    // Only a real record has text to compare: position 6 of 5, position 0 of an empty table and
    // failed steps are left out. For record 3, "R3" plus four blanks is cut to the field width of
    // 5, "R3   ".
    if (s.recNo >= 1 && s.recNo <= c.records && s.error == 0) {
      EXPECT_EQ(table::FieldText(1), ("R" + std::to_string(s.recNo) + "    ").substr(0, 5)) << where.str();
    }
  }
  table::USE("", nullptr, 0);
}

// Reaching EOF is no error, but skipping forward from there is: in "plain" the first skip from 5
// gives 6 and the second gives 212. SKIP counts visible records only, so with 4 and 5 filtered a
// skip of -1 from EOF lands on 3. GO does reach a hidden record, as "go 1" shows with record 1
// deleted. An empty table stands at record 0 with both flags set.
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
  table::USE("N", nullptr, 0);
  const std::string db = "Datenbank \"" + table::CurrentDbf() + "\"";
  // Number 7 of 2 records is refused but still moves to EOF, and that position is what makes the
  // following SKIP(1) fail with its own message.
  table::GO(7);
  EXPECT_EQ(core::ErrorText, "Ungültige Datensatznr. = 7 "_cp + db + " [GO]");
  table::SKIP(1);
  EXPECT_EQ(core::ErrorText, db + " is past EOF. [SKIP]");
  WriteLetters("E.DBF", 0);
  table::USE("E", nullptr, 0);
  table::SKIP(1);
  EXPECT_EQ(core::ErrorText, "Datenbank \"" + table::CurrentDbf() + "\" ist leer. [SKIP]");
}

TEST_F(NavigateTest, ShouldDiscardUnsavedChangesOnSkipZero) {
  WriteLetters("N.DBF", 2);
  table::USE("N", nullptr, 0);
  auto* e = static_cast<uint8_t*>(table::FieldAddress(1));
  // Byte 0 of a C field holds the length, so this changes the first letter, "R1   " to "X1   ".
  // SKIP(0) must read the record again and bring the R back.
  e[1] = 'X';
  table::SKIP(0);
  EXPECT_EQ(table::FieldText(1), "R1   ");
}

TEST_F(NavigateTest, ShouldBlankTheFieldRecordPastTheEnd) {
  WriteLetters("N.DBF", 1);
  table::USE("N", nullptr, 0);
  table::SKIP(1);
  EXPECT_EQ(table::FieldText(1), "     ");
  int32_t n = 1;
  table::TableGoRecord(n);
  EXPECT_EQ(table::FieldText(1), "R1   ");
  // Beyond the end, TableGoRecord goes to EOF, here record 2 of a one-record table; zero is
  // refused with error 212.
  n = 9;
  table::TableGoRecord(n);
  EXPECT_EQ(table::RecNo(), 2);
  EXPECT_TRUE(table::dEOF());
  n = 0;
  table::TableGoRecord(n);
  EXPECT_EQ(core::ErrorNr, 212);
}

// A fake index engine: the keys in the order of `order`.
struct FakeIndex {
  // The record numbers in key order. Install leaves it alone, so a test sets it itself, and it
  // must not be empty because IndexTop and IndexBottom read it unchecked.
  static inline std::vector<int32_t> order;
  static inline int pos = 0;
  static inline bool eof = false, bof = false;
  static inline int syncs = 0, remembers = 0, setBofs = 0;
  static void Install() {
    pos = 0;
    eof = bof = false;
    syncs = remembers = setBofs = 0;
    table::IndexPresent = true;
    table::HasIndex = [] { return true; };
    table::IndexTop = [] {
      pos = 0;
      eof = bof = false;
      return order[0];
    };
    table::IndexBottom = [] {
      pos = static_cast<int>(order.size()) - 1;
      eof = bof = false;
      return order[pos];
    };
    // At the last key the position stays and that key is returned again; only the eof flag tells
    // the caller that there was no next one. IndexPrev mirrors this with bof at the first key.
    table::IndexNext = [] {
      bof = false;
      if (pos + 1 < static_cast<int>(order.size())) return order[++pos];
      eof = true;
      return order[pos];
    };
    table::IndexPrev = [] {
      eof = false;
      if (pos > 0) return order[--pos];
      bof = true;
      return order[pos];
    };
    table::IndexEof = [] { return eof; };
    table::IndexBof = [] { return bof; };
    // Moves the index to the table's current record. A record number without a key, such as 6 at
    // EOF, sets eof and leaves pos as it was.
    table::IndexSync = [] {
      ++syncs;
      const auto it = std::find(order.begin(), order.end(), table::RecNo());
      eof = it == order.end();
      if (!eof) pos = static_cast<int>(it - order.begin());
    };
    table::IndexSetBof = [] {
      ++setBofs;
      bof = true;
    };
    table::IndexRememberKeys = [] { ++remembers; };
  }
};

TEST_F(NavigateTest, ShouldFollowTheControllingIndexThroughTheHooks) {
  FakeIndex::order = {3, 1, 5, 2, 4};
  FakeIndex::Install();
  WriteLetters("N.DBF", 5, {5});
  table::HideDeleted = true;
  table::USE("N", nullptr, 0);
  EXPECT_EQ(table::RecNo(), 3);
  table::SKIP(1);
  EXPECT_EQ(table::RecNo(), 1);
  table::SKIP(1);  // 5 is deleted and hidden
  EXPECT_EQ(table::RecNo(), 2);
  // From record 2 the first step reaches 4 and the second finds no key, so the table goes to EOF
  // at 6.
  table::SKIP(2);
  EXPECT_EQ(table::RecNo(), 6);
  EXPECT_TRUE(table::dEOF());
  EXPECT_GE(FakeIndex::syncs, 1);
  table::GoBottom();
  EXPECT_EQ(table::RecNo(), 4);
  // Backwards from 4 the visible records are 2, 1 and 3; the hidden 5 between 2 and 1 does not
  // count.
  table::SKIP(-3);
  EXPECT_EQ(table::RecNo(), 3);
  table::SKIP(-1);
  EXPECT_EQ(table::RecNo(), 3);
  EXPECT_TRUE(table::dBOF());
  EXPECT_EQ(FakeIndex::setBofs, 1);
  const int before = FakeIndex::syncs;
  table::GO(5);
  EXPECT_EQ(FakeIndex::syncs, before + 1);
  EXPECT_GT(FakeIndex::remembers, 5);
}

TEST_F(NavigateTest, ShouldCallNoIndexHookWhileTheIndexEngineIsAbsent) {
  FakeIndex::order = {3, 1, 2};
  FakeIndex::Install();
  // Replaced after Install, which would overwrite it. The other hooks stay in place, so only
  // IndexPresent keeps the table from calling them.
  table::HasIndex = [] {
    ADD_FAILURE() << "HasIndex called";
    return true;
  };
  table::IndexPresent = false;
  WriteLetters("N.DBF", 3);
  table::USE("N", nullptr, 0);
  table::GoTop();
  table::SKIP(1);
  table::GoBottom();
  table::GO(1);
  table::Append();
  table::Replace();
  table::CloseArea();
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
  // Returns 0, which is no valid record number. Reading record 0 would raise 212 and cover the
  // 1200 that the test wants to see.
  table::IndexNext = [] {
    core::RaiseError(1200, "Knoten defekt");
    return int32_t{0};
  };
  table::IndexPrev = table::IndexNext;
  // The first and last keys belong to deleted records, so GoTop has to call IndexNext and GoBottom
  // IndexPrev.
  WriteLetters("N.DBF", 3, {1, 3});
  table::HideDeleted = true;
  table::USE("N", nullptr, 0);
  // USE itself looks for the first visible record and so already meets the failing hook.
  EXPECT_EQ(core::ErrorNr, 1200);
  table::GoTop();
  EXPECT_EQ(core::ErrorNr, 1200);
  EXPECT_EQ(core::ErrorText, "Knoten defekt");
  table::GoBottom();
  EXPECT_EQ(core::ErrorNr, 1200);
  EXPECT_EQ(core::ErrorText, "Knoten defekt");
}

}  // namespace
