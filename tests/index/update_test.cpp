// Key maintenance through the table engine: appends, replaces, deletes and
// recalls keep every open index a valid tree in the right order.
#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "indexhelpers.h"
#include "platform/cp437.h"

namespace {

using namespace indextest;
using Pairs = std::vector<std::pair<std::string, int32_t>>;

// Puts `text` into field n of the field record (no padding: the table
// engine pads when it writes).
void SetField(uint8_t n, const std::string& text) {
  auto* e = static_cast<uint8_t*>(table::FieldAddress(n));
  ASSERT_NE(e, nullptr);
  e[0] = static_cast<uint8_t>(text.size());
  std::memcpy(e + 1, text.data(), text.size());
}

void AppendRecord(const std::vector<std::string>& fields) {
  table::ClearRecord();
  for (std::size_t i = 0; i < fields.size(); ++i) SetField(static_cast<uint8_t>(i + 1), fields[i]);
  table::Append();
}

void ChangeRecord(int32_t recNo, uint8_t field, const std::string& text) {
  table::GO(recNo);
  SetField(field, text);
  table::Replace();
}

class UpdateTest : public IndexTest {
 protected:
  // Table N.DBF of names (width 4) with an index I.IND over them.
  void Open(const std::vector<std::string>& names, const Pairs& sorted) {
    WriteTable("N.DBF", {4}, [&] {
      std::vector<std::vector<std::string>> rows;
      for (const auto& n : names) rows.push_back({n});
      return rows;
    }());
    qxtest::WriteFile("I.IND", BalancedIndex(4, sorted));
    table::USE("N", nullptr, 0);
    idx::Set_Index_To(1, "I", Field1);
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  }
  WalkedIndex Closed() {
    table::USE("", nullptr, 0);
    return WalkIndexFile("I.IND");
  }
};

TEST_F(UpdateTest, InsertionPlacesKeysAndKeepsTheHeader) {
  struct Case {
    const char* name;
    std::vector<std::string> names;  // the table before
    std::string appended;
    std::vector<int32_t> order;  // after the append
  };
  const Case cases[] = {
      {"first record of a table", {}, "KARL", {1}},
      {"equal key after the existing one", {"KARL", "ANNA"}, "KARL", {2, 1, 3}},
      {"smallest key becomes the first", {"KARL", "OTTO"}, "ANNA", {3, 1, 2}},
      {"greatest key becomes the last", {"KARL", "ANNA"}, "ZACK", {2, 1, 3}},
      {"key equal to the greatest becomes the last", {"KARL", "OTTO"}, "OTTO", {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pairs sorted;
    for (std::size_t i = 0; i < c.names.size(); ++i) sorted.emplace_back(c.names[i], static_cast<int32_t>(i + 1));
    std::stable_sort(sorted.begin(), sorted.end());
    Open(c.names, sorted);
    AppendRecord({c.appended});
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
    EXPECT_EQ(Forward(), c.order);
    const WalkedIndex w = Closed();
    EXPECT_EQ(w.problem, "");
    EXPECT_EQ(Records(w), c.order);
    EXPECT_EQ(w.count, static_cast<int32_t>(c.order.size()));
    EXPECT_EQ(w.nodes, static_cast<int32_t>(c.order.size()));
  }
}

TEST_F(UpdateTest, ReplacingMovesTheNodeAndReusesTheFreedNumber) {
  struct Case {
    const char* name;
    std::vector<std::string> names;
    int32_t changed;
    std::string key;
    std::vector<NodeSpec> nodes;  // the whole file afterwards
    int32_t first, last;
  };
  const Case cases[] = {
      // A(1) is the root with only a high child B(2): B moves up into node 1,
      // and the freed node 2 takes the new key.
      {"root with only a high child", {"AAAA", "BBBB"}, 1, "CCCC",
       {{2, 1, 2, 0, 0, "BBBB"}, {1, 2, 0, 0, 1, "CCCC"}}, 2, 1},
      // B(2) at the root has two children: it takes its successor C(3),
      // whose node 3 takes the new key.
      {"node with two children", {"AAAA", "BBBB", "CCCC"}, 2, "ZZZZ",
       {{3, 1, 3, 2, 0, "CCCC"}, {1, 2, 0, 0, 1, "AAAA"}, {2, 3, 0, 0, 1, "ZZZZ"}}, 1, 2},
      // The first record of two keys changes: first and last are right before
      // the new key goes in.
      {"first of two keys", {"AAAA", "BBBB"}, 1, "ZZZZ",
       {{2, 1, 2, 0, 0, "BBBB"}, {1, 2, 0, 0, 1, "ZZZZ"}}, 2, 1},
      {"leaf to the far left", {"MMMM", "CCCC", "XXXX"}, 3, "AAAA",
       {{1, 1, 0, 2, 0, "MMMM"}, {2, 2, 0, 3, 1, "CCCC"}, {3, 3, 0, 0, 2, "AAAA"}}, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pairs sorted;
    for (std::size_t i = 0; i < c.names.size(); ++i) sorted.emplace_back(c.names[i], static_cast<int32_t>(i + 1));
    std::stable_sort(sorted.begin(), sorted.end());
    Open(c.names, sorted);
    ChangeRecord(c.changed, 1, c.key);
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
    table::USE("", nullptr, 0);
    EXPECT_EQ(qxtest::ReadFile("I.IND"),
              IndexBytes(4, c.first, c.last, static_cast<int32_t>(c.names.size()), c.nodes));
  }
}

TEST_F(UpdateTest, AnUnchangedKeyLeavesTheFileUntouched) {
  Open({"AAAA", "BBBB"}, {{"AAAA", 1}, {"BBBB", 2}});
  const std::string before = qxtest::ReadFile("I.IND");
  const uint64_t writes = CallsDuring(plat::FileOp::Write, [] { ChangeRecord(2, 1, "BBBB"); });
  EXPECT_EQ(writes, 1u) << "the table record only";
  table::USE("", nullptr, 0);
  EXPECT_EQ(qxtest::ReadFile("I.IND"), before);
}

TEST_F(UpdateTest, InAOneRecordTableEveryChangedIndexFollows) {
  WriteTable("N.DBF", {4, 2}, {{"KARL", "30"}});
  qxtest::WriteFile("A.IND", BalancedIndex(4, {{"KARL", 1}}));
  qxtest::WriteFile("B.IND", BalancedIndex(2, {{"30", 1}}));
  table::USE("N", nullptr, 0);
  idx::Set_Index_To(1, "A", Field1);
  idx::Set_Index_To(2, "B", Field2);
  SetField(1, "OTTO");
  SetField(2, "99");
  table::Replace();
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  table::USE("", nullptr, 0);
  EXPECT_EQ(qxtest::ReadFile("A.IND"), BalancedIndex(4, {{"OTTO", 1}}));
  EXPECT_EQ(qxtest::ReadFile("B.IND"), BalancedIndex(2, {{"99", 1}}));
}

std::string Trimmed() { return core::TrimRight(table::FieldText(1)); }

TEST_F(UpdateTest, AKeyOfTheWrongLengthIsRefusedAndTheIndexMustBeRebuilt) {
  WriteTable("N.DBF", {4}, {{"KARL"}});
  qxtest::WriteFile("I.IND", BalancedIndex(4, {{"KARL", 1}}));
  const std::string name = plat::FullPath("I.IND");
  const std::string text = "Benützer-definierte Schlüsselfunktion gibt unkorrekte Schlüssellänge.\r\n"
                           "Erwartete Schlüssellänge=   4\r\nSchlüssel= [AB] "_cp + name;
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"append", [] { AppendRecord({"AB"}); }},
      {"replace", [] { ChangeRecord(1, 1, "AB"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qxtest::WriteFile("N.DBF", qxtest::ReadFile("N.DBF").substr(0, 65 + 5) + "\x1A");
    table::USE("N", nullptr, 0);
    idx::Set_Index_To(1, "I", Trimmed);
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
    c.change();
    EXPECT_EQ(core::ErrorNr, 216);
    // The keys are stored after every write, and that says so last.
    EXPECT_EQ(core::ErrorText, text + " [REPLACE/APPEND]");
    table::USE("", nullptr, 0);
    table::USE("N", nullptr, 0);
    idx::Set_Index_To(1, "I", Trimmed);
    EXPECT_EQ(core::ErrorNr, 222) << "a failed change leaves the file refused";
    table::USE("", nullptr, 0);
    qxtest::WriteFile("I.IND", BalancedIndex(4, {{"KARL", 1}}));
  }
}

// Opening the index positions on the first record of its order, and GO
// positions the controlling index on a record: both compute its key and
// refuse a wrong length.
TEST_F(UpdateTest, AKeyOfTheWrongLengthIsRefusedWhenTheIndexPositions) {
  const std::string text = "Benützer-definierte Schlüsselfunktion gibt unkorrekte Schlüssellänge.\r\n"
                           "Erwartete Schlüssellänge=   4\r\nSchlüssel= [AB] "_cp + plat::FullPath("I.IND");
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, int32_t>> keys;  // as the file holds them
    bool go;                                            // GO 2 after the open
  };
  const Case cases[] = {
      {" [Set_Index_To]", {{"AB  ", 2}, {"KARL", 1}}, false},
      // GO's own check of the key tells it; the keys stored for a replace
      // wait until a replace needs them.
      {" [GO]", {{"KARL", 1}, {"ZZZZ", 2}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteTable("N.DBF", {4}, {{"KARL"}, {"AB"}});
    qxtest::WriteFile("I.IND", BalancedIndex(4, c.keys));
    table::USE("N", nullptr, 0);
    idx::Set_Index_To(1, "I", Trimmed);
    if (c.go) {
      ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
      table::GO(2);
    }
    EXPECT_EQ(core::ErrorNr, 216);
    EXPECT_EQ(core::ErrorText, text + c.label);
    table::USE("", nullptr, 0);
  }
}

// Two indexes on a table; the order switched, then an append, a changed
// key and a deleted record through the table engine. Every node below is
// worked out by the insertion and deletion rules.
TEST_F(UpdateTest, TwoIndexesFollowEveryChangeByteForByte) {
  WriteTable("N.DBF", {4, 2}, {{"KARL", "30"}, {"ANNA", "10"}, {"OTTO", "20"}});
  qxtest::WriteFile("A.IND", BalancedIndex(4, {{"ANNA", 2}, {"KARL", 1}, {"OTTO", 3}}));
  qxtest::WriteFile("B.IND", BalancedIndex(2, {{"10", 2}, {"20", 3}, {"30", 1}}));
  table::USE("N", nullptr, 0);
  idx::Set_Index_To(1, "A", Field1);
  idx::Set_Index_To(2, "B", Field2);
  idx::SET_ORDER_TO(2);
  AppendRecord({"BERT", "40"});
  ChangeRecord(2, 1, "ZACK");
  table::GO(3);
  table::DeleteRec();
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(Forward(), (std::vector<int32_t>{2, 3, 1, 4}));
  idx::SET_ORDER_TO(1);
  EXPECT_EQ(Forward(), (std::vector<int32_t>{4, 1, 3, 2}));
  table::USE("", nullptr, 0);
  // recNo, self, high, low, parent, key
  EXPECT_EQ(qxtest::ReadFile("A.IND"), IndexBytes(4, 4, 2, 4,
                                                  {{1, 1, 3, 4, 0, "KARL"},
                                                   {2, 2, 0, 0, 3, "ZACK"},
                                                   {3, 3, 2, 0, 1, "OTTO"},
                                                   {4, 4, 0, 0, 1, "BERT"}}));
  EXPECT_EQ(qxtest::ReadFile("B.IND"), IndexBytes(2, 2, 4, 4,
                                                  {{3, 1, 3, 2, 0, "20"},
                                                   {2, 2, 0, 0, 1, "10"},
                                                   {1, 3, 4, 0, 1, "30"},
                                                   {4, 4, 0, 0, 3, "40"}}));
}

// Records A..E in order; the tree: node 1 C(3) low 2 high 3; node 2 A(1)
// high 4; node 3 D(4) high 5; node 4 B(2); node 5 E(5).
TEST_F(UpdateTest, ADeletionThatMeetsADamagedTreeStopsWithItsNumberedText) {
  const Pairs sorted = {{"AAAA", 1}, {"BBBB", 2}, {"CCCC", 3}, {"DDDD", 4}, {"EEEE", 5}};
  constexpr std::size_t R = 25;
  struct Case {
    const char* line;
    std::function<void(std::string&)> harm;
    int32_t node;          // made current, then removed
    int32_t pending = 0;   // a freed node not yet taken
  };
  const Case cases[] = {
      {"1644", [](std::string& s) { PutLong(s, 2 * R + 8, 0); }, 4},   // node 2 lost its link to leaf 4
      {"1686", [](std::string& s) { PutLong(s, 1 * R + 12, 0); }, 2},  // node 1 lost its link to node 2
      {"1708", [](std::string& s) { PutLong(s, 3 * R, 3); }, 1},       // the successor holds record 3 too
      {"1651", [](std::string&) {}, 4, 9},
      {"1692", [](std::string&) {}, 2, 9},
      {"1760", [](std::string&) {}, 1, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WriteTable("N.DBF", {4}, {{"AAAA"}, {"BBBB"}, {"CCCC"}, {"DDDD"}, {"EEEE"}});
    std::string bytes = BalancedIndex(4, sorted);
    c.harm(bytes);
    qxtest::WriteFile("I.IND", bytes);
    table::USE("N", nullptr, 0);
    idx::Set_Index_To(1, "I", Field1);
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
    idx::Guarded([&] {
      idx::LoadNode(1, c.node);
      idx::PendingFreeNode = c.pending;
      idx::DeleteCurrentNode(1);
    });
    EXPECT_EQ(core::ErrorNr, 254);
    EXPECT_EQ(core::ErrorText, "Fehler beim Knotenlöschen:  L:"_cp + c.line + " " + plat::FullPath("I.IND"));
    EXPECT_EQ(idx::PendingFreeNode, 0) << "a failed operation leaves no freed node behind";
    table::USE("", nullptr, 0);
  }

  WriteTable("N.DBF", {4}, {{"AAAA"}, {"BBBB"}, {"CCCC"}, {"DDDD"}, {"EEEE"}});
  qxtest::WriteFile("I.IND", BalancedIndex(4, sorted));
  table::USE("N", nullptr, 0);
  idx::Set_Index_To(1, "I", Field1);
  table::GO(2);
  idx::SlotDescriptor(1)->StoredKey = "XXXX";
  idx::SlotDescriptor(1)->KeyPending = false;  // as if made from the record
  SetField(1, "QQQQ");
  table::Replace();
  EXPECT_EQ(core::ErrorNr, 254);
  EXPECT_EQ(core::ErrorText, "Gespeicherter Schlüssel XXXX nicht gefunden. "_cp + plat::FullPath("I.IND") + " [REPLACE]");
}

// A move leaves the old keys to the replace, which makes them from the record
// as it was read: whatever reached the record, and whatever the caller put
// into the field record meanwhile (all of it, the key fields too), the old
// node goes and the new key comes, and the caller's values are written.
TEST_F(UpdateTest, TheOldKeyOfAReplaceIsTheRecordsAsReadHoweverItWasReached) {
  struct Case {
    const char* name;
    std::function<void()> reach;  // makes record 2 ("BBBB") current
  };
  const Case cases[] = {
      {"GO", [] { table::GO(2); }},
      {"FIND", [] { idx::FIND("BB"); }},
      {"SKIP forward", [] { table::GoTop(); table::SKIP(1); }},
      {"SKIP back", [] { table::GoBottom(); table::SKIP(-1); }},
      {"changed, then read again", [] {
         table::GO(2);
         SetField(1, "ZZZZ");
         table::SKIP(0);
       }},
      {"after a replace", [] { ChangeRecord(2, 1, "BBBB"); }},
      {"after an append", [] {
         AppendRecord({"BBBA"});
         table::GO(2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open({"AAAA", "BBBB", "CCCC"}, {{"AAAA", 1}, {"BBBB", 2}, {"CCCC", 3}});
    c.reach();
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
    ASSERT_EQ(table::RecNo(), 2);
    SetField(1, "DDDD");
    table::Replace();
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
    EXPECT_EQ(Trimmed(), "DDDD") << "the caller's value stands";
    idx::FIND("BBBB");
    EXPECT_FALSE(idx::FoundFlag) << "the old key is gone";
    idx::FIND("DDDD");
    EXPECT_TRUE(idx::FoundFlag);
    EXPECT_EQ(table::RecNo(), 2);
    const std::vector<int32_t> order = Forward();
    const WalkedIndex w = Closed();
    EXPECT_EQ(w.problem, "");
    EXPECT_EQ(Records(w), order);
    EXPECT_EQ(order.back(), 2) << "DDDD sorts last";
  }
}

// A record whose key has the wrong length in an index that does not control
// the order is refused at the replace that needs its key, not when it is
// reached; the field record keeps the caller's values for another try, and
// table and indexes are unchanged.
TEST_F(UpdateTest, AnOldKeyOfTheWrongLengthStopsTheReplaceBeforeAnythingIsWritten) {
  WriteTable("N.DBF", {4}, {{"KARL"}, {"AB"}});
  qxtest::WriteFile("A.IND", BalancedIndex(4, {{"AB  ", 2}, {"KARL", 1}}));
  qxtest::WriteFile("B.IND", qxtest::ReadFile("A.IND"));
  const std::string table = qxtest::ReadFile("N.DBF"), index = qxtest::ReadFile("A.IND");
  table::USE("N", nullptr, 0);
  idx::Set_Index_To(1, "A", Field1);
  idx::Set_Index_To(2, "B", Field1);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  idx::SlotDescriptor(2)->KeyFunction = Trimmed;  // "AB", two bytes short
  table::GO(2);
  EXPECT_EQ(core::ErrorNr, 0) << "reaching the record makes no key of index 2";
  SetField(1, "OTTO");
  table::Replace();
  EXPECT_EQ(core::ErrorNr, 216);
  EXPECT_EQ(Trimmed(), "OTTO");
  table::USE("", nullptr, 0);
  EXPECT_EQ(qxtest::ReadFile("N.DBF"), table);
  EXPECT_EQ(qxtest::ReadFile("A.IND"), index);
  EXPECT_EQ(qxtest::ReadFile("B.IND"), index);
}

// ---- Randomised model check ------------------------------------------------------

std::string Field3() { return table::FieldText(3); }

struct IndexUnderTest {
  const char* file;
  const char* options;
  table::KeyRoutine routine;
  int keyLength;
  std::function<std::string(const std::vector<std::string>&)> stored;
};

const std::vector<IndexUnderTest>& ModelIndexes() {
  static const std::vector<IndexUnderTest> indexes = {
      {"F1", "", Field1, 3, [](const auto& f) { return f[0]; }},
      {"F2", "", Field2, 8, [](const auto& f) { return f[1]; }},
      {"F1D", " DESCENDING", Field1, 3, [](const auto& f) { return idx::ComplementKey(f[0]); }},
      {"F3S", " SOUNDEX", Field3, 4, [](const auto& f) { return idx::SoundexCode(f[2]); }},
  };
  return indexes;
}

void OpenModelTable() {
  table::USE("M", nullptr, 0);
  for (std::size_t k = 0; k < ModelIndexes().size(); ++k) {
    const IndexUnderTest& x = ModelIndexes()[k];
    idx::Set_Index_To(static_cast<int>(k + 1), std::string(x.file) + x.options, x.routine);
  }
}

TEST_F(UpdateTest, ThousandsOfRandomChangesKeepEveryIndexSortedAndWhole) {
  std::mt19937 rng(19);
  auto pick = [&](const std::string& letters, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += letters[rng() % letters.size()];
    return s;
  };
  auto fields = [&] { return std::vector<std::string>{pick("ABC", 3), pick("0123456789", 8), pick("BDLMRSTAE", 6)}; };

  WriteTable("M.DBF", {3, 8, 6}, {});
  for (const IndexUnderTest& x : ModelIndexes())
    qxtest::WriteFile(std::string(x.file) + ".IND", BalancedIndex(x.keyLength, {}));
  OpenModelTable();
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;

  // The model: each record's fields and deleted mark, and per index the
  // sequence number of its key's last insertion (equal keys run in it).
  std::vector<std::vector<std::string>> records;
  std::vector<bool> deleted;
  std::vector<std::vector<uint64_t>> inserted(ModelIndexes().size());
  uint64_t sequence = 0;
  auto expected = [&](std::size_t k, bool visibleOnly) {
    std::vector<std::tuple<std::string, uint64_t, int32_t>> entries;
    for (std::size_t r = 0; r < records.size(); ++r)
      if (!visibleOnly || !deleted[r])
        entries.emplace_back(ModelIndexes()[k].stored(records[r]), inserted[k][r], static_cast<int32_t>(r + 1));
    std::sort(entries.begin(), entries.end());
    std::vector<int32_t> order;
    for (const auto& e : entries) order.push_back(std::get<2>(e));
    return order;
  };

  for (int step = 1; step <= 3000; ++step) {
    const unsigned op = rng() % 100;
    const int32_t count = static_cast<int32_t>(records.size());
    const int32_t r = count > 0 ? static_cast<int32_t>(rng() % count) + 1 : 0;
    std::string what;
    if (op < 40 || count == 0) {
      what = "append";
      const auto f = fields();
      AppendRecord(f);
      records.push_back(f);
      deleted.push_back(false);
      ++sequence;
      for (auto& s : inserted) s.push_back(sequence);
    } else if (op < 75) {
      what = "replace " + std::to_string(r);
      auto f = records[r - 1];
      const auto fresh = fields();
      for (int i = 0; i < 3; ++i)
        if (rng() % 2) f[i] = fresh[i];
      table::GO(r);
      for (int i = 0; i < 3; ++i) SetField(static_cast<uint8_t>(i + 1), f[i]);
      table::Replace();
      ++sequence;
      for (std::size_t k = 0; k < ModelIndexes().size(); ++k)
        if (ModelIndexes()[k].stored(f) != ModelIndexes()[k].stored(records[r - 1])) inserted[k][r - 1] = sequence;
      records[r - 1] = f;
    } else if (op < 85) {
      what = "delete or recall " + std::to_string(r);
      table::GO(r);
      if (deleted[r - 1]) table::RecallRec();
      else table::DeleteRec();
      deleted[r - 1] = !deleted[r - 1];
    } else if (op < 93) {
      what = "order";
      idx::SET_ORDER_TO(static_cast<int>(rng() % 4) + 1);
    } else if (op < 98) {
      what = "leafing";
      table::GoTop();
      table::SKIP(static_cast<int32_t>(rng() % 20));
      if (!table::dEOF()) table::SKIP(-static_cast<int32_t>(rng() % 5));
    } else {
      what = "reopen";
      table::USE("", nullptr, 0);
      OpenModelTable();
    }
    ASSERT_EQ(core::ErrorNr, 0) << "step " << step << " " << what << ": " << core::ErrorText;
  }

  for (std::size_t k = 0; k < ModelIndexes().size(); ++k) {
    SCOPED_TRACE(ModelIndexes()[k].file);
    idx::SET_ORDER_TO(static_cast<int>(k + 1));
    table::HideDeleted = false;
    EXPECT_EQ(Forward(), expected(k, false));
    table::HideDeleted = true;
    EXPECT_EQ(Forward(), expected(k, true));
  }
  table::USE("", nullptr, 0);
  for (std::size_t k = 0; k < ModelIndexes().size(); ++k) {
    SCOPED_TRACE(ModelIndexes()[k].file);
    const WalkedIndex w = WalkIndexFile(std::string(ModelIndexes()[k].file) + ".IND");
    EXPECT_EQ(w.problem, "");
    EXPECT_EQ(Records(w), expected(k, false));
    EXPECT_EQ(w.count, static_cast<int32_t>(records.size()));
    EXPECT_EQ(w.nodes, static_cast<int32_t>(records.size())) << "every freed node taken again";
  }
}

}  // namespace
