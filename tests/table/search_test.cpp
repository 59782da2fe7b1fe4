// The text search over raw records, and Peek and Poke.
#include <cstring>
#include <random>
#include <vector>

#include "platform/files.h"
#include "platform/headless.h"
#include "platform/system.h"
#include "table/search.h"
#include "tablehelpers.h"
#include "textui/textui.h"

namespace {

using namespace tabletest;
using namespace table;
using core::ErrorNr;
using core::ErrorText;
using textui::EscapeEnabled;
using qxtest::ReadFile;
using qxtest::WriteFile;

// NAME C 8, ORT C 8: 17 bytes a record, header 97 bytes.
constexpr std::size_t kHeader = 97;
// One flag byte plus two fields of 8. The flag is at offset 0 of a record, NAME at 1 and ORT at 9,
// so a field's place in the file is kHeader + (record - 1) * kRec + its offset.
constexpr std::size_t kRec = 17;

// Pads each value with blanks to 8 bytes, or cuts it there. The count is in bytes, so accented
// text must already be in the code page, one byte a letter; UTF-8 would shift the record.
std::string Rec(bool deleted, const std::string& name, const std::string& ort) {
  std::string n = name, o = ort;
  n.resize(8, ' ');
  o.resize(8, ' ');
  return (deleted ? "*" : " ") + n + o;
}

// Six records and, behind them, a partial seventh that holds ZZTOP.
void WriteSearchTable() {
  // The seventh entry is 6 bytes where a full record has 17, so nothing may count it as a record
  // or read from it.
  WriteFile("S.DBF", DbfBytes({{"NAME", 'C', 8}, {"ORT", 'C', 8}},
                              {Rec(false, "MÜLLER"_cp, "BERLIN"), Rec(true, "KESSEL", "kühn"_cp),
                               Rec(false, "ABCDEFG", "LOKOMO"), Rec(false, "FILTER", "BERLIN"),
                               Rec(false, "XY", "XY"), Rec(false, "ENDE", "LOK  X"), " ZZTOP"},
                              6));
}

// The record area handed to USE: the flag first, then the fields in file order. It also fits the L
// table, which has the same two fields.
struct SearchRecord {
  uint8_t deleted;
  PString<8> name;
  PString<8> ort;
};

// The filter is a plain function without arguments, so it reaches the fixture's record through
// this pointer. SetUp must set it before a test installs RejectF.
SearchRecord* gRecord = nullptr;
// True keeps a record and false refuses it. Of the six, only FILTER in record 4 begins with F.
bool RejectF() { return gRecord->name.chars[0] != 'F'; }

// 99 is a start value that no search here reports, so a later 0 proves that the hook was called
// and that no key ended the search.
uint8_t gLastKey = 99;
void NoteKey(uint8_t key) { gLastKey = key; }

class SearchTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    table::SearchLastKey = NoteKey;
    gLastKey = 99;
    // The file has to exist before USE opens it, and it is written anew for each test because Poke
    // and the cut change it.
    WriteSearchTable();
    USE("S", &rec_, sizeof rec_);
    ASSERT_EQ(ErrorNr, 0) << ErrorText;
    gRecord = &rec_;
  }
  SearchRecord rec_{};
};

struct SearchCase {
  const char* text;
  // 0 accepts a hit in either field or in the flag; another number passes over hits reported for
  // other fields.
  uint8_t wanted;
  bool fromTop;
  // The current record before the search. It is where the area must stand again when nothing is
  // found, and with fromTop false the search begins behind it.
  int32_t start;
  bool hideDeleted;
  bool filter;
  int32_t recNo;    // where the area stands afterwards
  uint8_t fieldNo;  // what Search reports
};

TEST_F(SearchTest, ShouldReportTheRecordAndFieldOfTheFirstVisibleHit) {
  const SearchCase cases[] = {
      {"müller", 0, true, 3, false, false, 1, 1},        // lower-case umlaut finds upper case
      {"KÜHN", 0, true, 3, false, false, 2, 2},          // and the other way round
      {"*", 0, true, 3, false, false, 2, 1},             // the deleted flag counts as field 1
      {"*", 0, true, 3, true, false, 3, 0},              // hidden deleted records are passed over
      {"abcdefg lok", 0, true, 1, false, false, 3, 1},   // across two fields: the longer word's field
      {"fg lokomo", 0, true, 1, false, false, 3, 2},
      {"efg lok", 0, true, 1, false, false, 3, 1},       // equal lengths: the first word
      {"BERLIN", 0, false, 1, false, true, 1, 0},        // record 4 refused by the filter
      {"berlin", 0, false, 2, false, false, 4, 2},       // after the current record
      {"BERLIN", 1, true, 5, false, false, 5, 0},        // only in field 2, field 1 wanted
      {"XY", 2, true, 1, false, false, 5, 2},            // a later occurrence in the same record
      {"LOK  ", 0, true, 1, false, false, 6, 2},         // trailing blanks are matched
      {"LIN  *KES", 0, true, 1, false, false, 1, 0},     // never across two records
      {"ZZTOP", 0, true, 2, false, false, 2, 0},         // the partial last record is no record
      {"ENDE", 0, false, 6, false, false, 6, 0},         // from the last record nothing is left
      {"   ", 0, true, 4, false, false, 4, 0},           // a blank text finds nothing
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Both settings outlive a search, so each case sets them again and none inherits those of the
    // case before.
    HideDeleted = c.hideDeleted;
    Set_Filter_To(c.filter ? RejectF : nullptr);
    GO(c.start);
    // The variable goes in as the wanted field and comes back as the field found, 0 for no hit.
    // "BERLIN" with 1 wanted meets records 1 and 4, both in field 2, so it returns 0 and the area
    // goes back to record 5.
    uint8_t field = c.wanted;
    table::Search(plat::Utf8ToCp437(c.text), field, c.fromTop);
    EXPECT_EQ(ErrorNr, 0) << ErrorText;
    EXPECT_EQ(field, c.fieldNo);
    EXPECT_EQ(RecNo(), c.recNo);
    EXPECT_EQ(gLastKey, 0);
  }
}

std::vector<int32_t> gSeen;
// The area already stands on the hit when the hook runs, so RecNo() names it. Leaving SearchStop
// false sends the search on.
void CountAndGoOn() {
  gSeen.push_back(RecNo());
  table::SearchStop = false;
}
// True at exactly the second call, which makes the search end there and keep that hit.
void StopAtSecond() {
  gSeen.push_back(RecNo());
  table::SearchStop = gSeen.size() == 2;
}
// The key is queued while the hook runs and the hook itself does not ask for a stop, so what ends
// the search is the waiting Esc.
void PressEscOnFirst() {
  gSeen.push_back(RecNo());
  table::SearchStop = false;
  plat::headless::Type("\x1b");
}

TEST_F(SearchTest, ShouldAskTheHookAtEveryHitAndRestoreTheStartWhenItNeverStops) {
  gSeen.clear();
  table::SetSearchHook(CountAndGoOn);
  GO(3);
  uint8_t field = 0;
  // The hits in records 1 and 4 are both declined, so the search counts as failed: field 0 and
  // back to record 3.
  table::Search("berlin", field, true);
  EXPECT_EQ(field, 0);
  EXPECT_EQ(RecNo(), 3);
  EXPECT_EQ(gSeen, (std::vector<int32_t>{1, 4}));

  gSeen.clear();
  table::SetSearchHook(StopAtSecond);
  table::Search("xy", field, true);  // twice in record 5: the hook is asked twice there
  EXPECT_EQ(field, 2);
  EXPECT_EQ(RecNo(), 5);
  EXPECT_EQ(gSeen, (std::vector<int32_t>{5, 5}));
}

// Unlike a search that runs out of hits, one ended by Esc stays where it was: on record 1, not on
// the starting record 6. It still reports field 0, and record 4 is never offered to the hook.
TEST_F(SearchTest, ShouldStopAtEscWithoutGoingBack) {
  EscapeEnabled = true;
  gSeen.clear();
  table::SetSearchHook(PressEscOnFirst);
  GO(6);
  uint8_t field = 0;
  table::Search("BERLIN", field, true);
  EXPECT_EQ(field, 0);
  EXPECT_EQ(gLastKey, 27);
  EXPECT_EQ(RecNo(), 1);
  EXPECT_EQ(gSeen, (std::vector<int32_t>{1}));

  // Any other key is dropped with the rest of what waits.
  plat::headless::Type("ab");
  // Without a hook the first hit ends the search, here record 3 with LOKOMO in field 2.
  table::SetSearchHook(nullptr);
  table::Search("LOKOMO", field, true);
  EXPECT_EQ(field, 2);
  EXPECT_EQ(plat::headless::PendingKeys(), 0u);
}

// With a hook set the same search needs twice the memory: 4096 bytes are enough without one, while
// 8191 are too few with one.
TEST_F(SearchTest, ShouldRefuseAChunkBelow4096Bytes) {
  const struct {
    int64_t budget;
    bool hook;
    uint16_t error;
  } cases[] = {{4095, false, 217}, {4096, false, 0}, {8191, true, 217}, {8192, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.budget);
    plat::SetMemoryBudget(c.budget);
    table::SetSearchHook(c.hook ? CountAndGoOn : nullptr);
    // Cleared in each round so that a 217 from the row before cannot pass for this row's result.
    ErrorNr = 0;
    uint8_t field = 0;
    table::Search("XY", field, true);
    EXPECT_EQ(ErrorNr, c.error);
    if (c.error != 0) {
      EXPECT_EQ(ErrorText, "[Search]");
    }
  }
}

// 12000 records of 17 bytes make 204000 bytes, with a hit every 51000. The hook declines them all,
// so the list must hold each hit once and in order, and the area returns to record 1.
TEST_F(SearchTest, ShouldFindHitsInEveryChunkOfALargeTable) {
  CloseArea();
  std::vector<std::string> recs;
  for (int r = 1; r <= 12000; ++r) recs.push_back(Rec(false, "R" + std::to_string(r), r % 3000 == 0 ? "NADEL" : ""));
  WriteFile("L.DBF", DbfBytes({{"NAME", 'C', 8}, {"ORT", 'C', 8}}, recs));
  USE("L", &rec_, sizeof rec_);
  gSeen.clear();
  table::SetSearchHook(CountAndGoOn);
  uint8_t field = 0;
  table::Search("nadel", field, true);
  EXPECT_EQ(gSeen, (std::vector<int32_t>{3000, 6000, 9000, 12000}));
  EXPECT_EQ(RecNo(), 1);
}

// A read error inside Search ends the process with the error number as exit code, even with
// HaltOnError off, so the search runs in a child. The fault is set after USE, or opening the table
// would use it up.
TEST_F(SearchTest, ShouldEndTheProgramWhenTheTableCannotBeRead) {
  const qxtest::RunResult r = qxtest::RunInChild(nullptr, [] {
    core::HaltOnError = false;
    SearchRecord rec{};
    USE("S", &rec, sizeof rec);
    plat::InjectFault(plat::FileOp::Read, 1, 5);
    uint8_t field = 0;
    table::Search("XY", field, true);
  });
  EXPECT_EQ(r.exitCode, 5);
}

// Positions count from 1, and 0 means not found, which also covers an empty pattern and one longer
// than the block. Case is folded on both sides: ÄÖÜ is found at 2, in the small letters, before
// the capitals at 5.
TEST(FindInBlockTest, ShouldReturnTheFirstOccurrenceThroughEveryShift) {
  const struct {
    const char* pattern;
    const char* block;
    std::size_t at;
  } cases[] = {
      {"LOK", "xxlokxxlok", 3}, {"ANNA", "BANANNANNA", 4}, {"ABA", "ABABA", 1},
      {"ÄÖÜ", "aäöüÄÖÜ", 2},    {"XYZ", "XY", 0},          {"", "ABC", 0},
      {"AB", "", 0},            {"ZA", "AZAZA", 2},        {"abcab", "ababcabcab", 3},
  };
  for (const auto& c : cases) {
    const std::string pattern = plat::Utf8ToCp437(c.pattern), block = plat::Utf8ToCp437(c.block);
    SCOPED_TRACE(std::string(c.pattern) + " in " + c.block);
    EXPECT_EQ(table::FindInBlock(pattern, reinterpret_cast<const uint8_t*>(block.data()), block.size()),
              c.at);
  }
}

// The first occurrence found the slow way, as the oracle.
std::size_t NaiveFind(const std::string& pattern, const std::string& block) {
  // The sum stands on the left because the sizes are unsigned: block.size() - pattern.size() would
  // wrap to a huge number for a pattern longer than the block.
  for (std::size_t s = 0; s + pattern.size() <= block.size(); ++s) {
    // An empty pattern starts as no match, so it gives 0 as FindInBlock does instead of matching
    // at once.
    bool same = !pattern.empty();
    for (std::size_t j = 0; same && j < pattern.size(); ++j)
      same = table::SearchUpcase(static_cast<uint8_t>(block[s + j])) ==
             table::SearchUpcase(static_cast<uint8_t>(pattern[j]));
    if (same) return s + 1;
  }
  return 0;
}

TEST(FindInBlockTest, ShouldAgreeWithANaiveScanAtEveryPositionAndLength) {
  // Letters that fold by one bit, accented pairs that do not, and bytes
  // without a small form, at the ends of the pattern too.
  const std::string alphabet = plat::Utf8ToCp437("aAbBäÄüÜ1 *");
  const std::string patterns[] = {"b", "Ab", plat::Utf8ToCp437("äB"), plat::Utf8ToCp437("ÜaÄ"), "1 *", "aaaa"};
  // The fixed seed gives the same blocks on every run, so a failure can be repeated.
  std::mt19937 random(22);
  for (const std::string& pattern : patterns)
    for (std::size_t length = 0; length < 120; ++length) {
      std::string block(length, ' ');
      for (char& c : block) c = alphabet[random() % alphabet.size()];
      SCOPED_TRACE(pattern + " in " + block);
      ASSERT_EQ(table::FindInBlock(pattern, reinterpret_cast<const uint8_t*>(block.data()), block.size()),
                NaiveFind(pattern, block));
    }
}

// A later word wins only when it is strictly longer: ABC DEF gives ABC at 1. Positions count from
// 1 and include blanks, so BC in "A  BC D" is at 4. The field that Search reports for a text
// across two fields follows from this choice.
TEST(LongestWordTest, ShouldTakeTheFirstLongestWordAndItsPosition) {
  const struct {
    const char* text;
    const char* word;
    std::size_t position;
  } cases[] = {{"DAMPF", "DAMPF", 1}, {"BR 01 DAMPF", "DAMPF", 7}, {"ABC DEF", "ABC", 1},
               {"  AB", "AB", 3},     {"LOK   ", "LOK", 1},        {"A  BC D", "BC", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const table::KeyWord k = table::LongestWord(c.text);
    EXPECT_EQ(k.word, c.word);
    EXPECT_EQ(k.position, c.position);
  }
}

// The numbers are code page 437 bytes. The accented pairs have no common distance, 132 to 142 goes
// up by 10 and 135 to 128 down by 7, so each must be mapped by itself. 225, the sharp s, has no
// capital and stays.
TEST(SearchUpcaseTest, ShouldRaiseLettersAndTheEightAccentedPairsOnly) {
  const uint8_t pairs[][2] = {{'a', 'A'}, {'z', 'Z'}, {132, 142}, {148, 153}, {129, 154}, {164, 165},
                              {130, 144}, {134, 143}, {135, 128}, {145, 146}, {225, 225}, {'A', 'A'}};
  for (const auto& p : pairs) EXPECT_EQ(table::SearchUpcase(p[0]), p[1]) << int(p[0]);
}

class PeekPokeTest : public SearchTest {};

// Field 0 is the deleted flag, and field text keeps its trailing blanks. Record 0, field 3 and the
// partial record 7 give an empty string.
TEST_F(PeekPokeTest, ShouldReadStoredBytesAndRefuseQuietly) {
  const struct {
    uint8_t field;
    int32_t rec;
    const char* bytes;
  } cases[] = {{0, 1, " "}, {0, 2, "*"}, {2, 1, "BERLIN  "}, {1, 3, "ABCDEFG "},
               {0, 0, ""},  {3, 1, ""},  {1, 7, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + "/" + std::to_string(c.rec));
    // A number no call here sets: a successful Peek must clear it to 0, and a refused one must
    // leave it alone.
    ErrorNr = 77;
    const std::string got = table::Peek(c.field, c.rec);
    EXPECT_EQ(got, c.bytes);
    EXPECT_EQ(ErrorNr, *c.bytes ? 0 : 77);
  }
}

// Poke changes the file behind the area's back: the record buffer, its update state and the bound
// record keep the old values, even for record 1, which is current.
TEST_F(PeekPokeTest, ShouldWriteOnlyTheGivenBytesOfOneField) {
  GO(1);
  const std::string before = ReadFile("S.DBF");
  const auto state = CurrentWorkArea()->UpdateState;
  const std::string buffer(reinterpret_cast<const char*>(CurrentWorkArea()->RecordBuffer), kRec);
  table::Poke("ZZ", 2, 1);
  EXPECT_EQ(ErrorNr, 0);
  // Field 0 is one byte wide, so the x is dropped and just the flag of record 4 changes.
  table::Poke("*x", 0, 4);
  table::Poke("", 0, 5);
  table::Poke("lang und länger", 1, 6);  // cut to the field's 8 bytes
  table::Poke("Q", 1, 9);                // beyond the last record: nothing
  std::string expected = before;
  // Field 2 of record 1 starts at 97 + 9 = 106. Two bytes are replaced and the rest of BERLIN
  // stays.
  expected.replace(kHeader + 9, 2, "ZZ");
  expected[kHeader + 3 * kRec] = '*';
  expected.replace(kHeader + 5 * kRec + 1, 8, "lang und");
  EXPECT_EQ(ReadFile("S.DBF"), expected);
  EXPECT_EQ(CurrentWorkArea()->UpdateState, state);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(CurrentWorkArea()->RecordBuffer), kRec), buffer);
  EXPECT_EQ(rec_.ort.str(), "BERLIN  ");
}

TEST_F(PeekPokeTest, ShouldLeaveFileErrorsInErrorNrWithoutRaisingThem) {
  // Emptied first so that the last check can show that none of these errors set a text.
  ErrorText.clear();
  plat::InjectFault(plat::FileOp::Write, 1, 5);
  table::Poke("AB", 1, 1);
  EXPECT_EQ(ErrorNr, 5);
  // No error is injected here, but just 1 of the 2 bytes is written; Poke has to notice the short
  // count itself and report 101.
  plat::InjectFault(plat::FileOp::Write, 1, 0, 1);
  table::Poke("AB", 1, 1);
  EXPECT_EQ(ErrorNr, 101);
  plat::InjectFault(plat::FileOp::Read, 1, 6);
  table::Peek(1, 1);
  EXPECT_EQ(ErrorNr, 6);
  // The file was cut behind the open table: the last record reads short.
  std::filesystem::resize_file("S.DBF", kHeader + 5 * kRec + 4);
  // The file now ends at byte 186, and field 2 of record 6 would start at 97 + 85 + 9 = 191, so
  // nothing can be read. The result still has the field's full 8 bytes, and only ErrorNr, at 100,
  // tells of the short read.
  EXPECT_EQ(table::Peek(2, 6).size(), 8u);
  EXPECT_EQ(ErrorNr, 100);
  EXPECT_EQ(ErrorText, "");
}

}  // namespace
