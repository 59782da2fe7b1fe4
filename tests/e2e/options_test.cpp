// The options command "O": the order and the filter from its menu, the
// statistics with their advice, the reorganisation (also when a pack fails
// and when the program is killed in the middle of it) and the settings.
#include <chrono>
#include <set>

#include "cataloguetest.h"
#include "core/bytes.h"
#include "index/indexhelpers.h"
#include "textui/textui.h"

namespace {

using namespace e2etest;

const char* const kIndexFiles[5] = {"QXMODEL0.IND", "QXMODEL1.IND", "QXMODEL2.IND", "QXMODEL3.IND",
                                    "QXMODEL4.IND"};

// `count` models M001, M002 ... with names, identifiers and catalogue
// numbers in plain upper case (so the index keys are the stored fields);
// every model whose number is in `deleted` is marked; every third has a
// remark (a memo text).
std::vector<Model> Models(int count, const std::set<int>& deleted = {}) {
  std::vector<Model> models;
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(1000 + i).substr(1);
    models.push_back({.number = "M" + n, .id = "K" + std::to_string(i * 7 % 50), .archived = "21.12.2026",
                      .name = "LOK " + std::to_string(i * 13 % 97), .catalogue = "KAT-" + std::to_string(i % 9),
                      .remarks = i % 3 == 0 ? "Bemerkung " + n : "", .deleted = deleted.count(i) > 0});
  }
  return models;
}

std::set<int> FirstN(int n) {
  std::set<int> s;
  for (int i = 1; i <= n; ++i) s.insert(i * 7);
  return s;
}

// The table as the file holds it: per record its deleted flag and fields.
struct StoredModel {
  bool deleted;
  std::string number, id, archived, name, catalogue;
  int32_t remarks;
};
std::vector<StoredModel> StoredModels() {
  const std::string dbf = ReadFile("QXMODELL.DBF");
  const uint32_t count = core::GetU32(dbf.data() + 4);
  std::vector<StoredModel> models;
  for (uint32_t r = 0; r < count; ++r) {
    const std::string rec = dbf.substr(kHeader + r * kRecord, kRecord);
    const std::string memo = textui::LTrim(rec.substr(269, 10));
    models.push_back({rec[0] == '*', rec.substr(1, 10), rec.substr(11, 10), rec.substr(21, 10),
                      rec.substr(31, 22), rec.substr(249, 20), memo.empty() ? 0 : std::stoi(memo)});
  }
  return models;
}

// Every index file is a valid tree of every record, in the order of its field.
void ExpectIndexesMatchTheTable() {
  const std::vector<StoredModel> models = StoredModels();
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(kIndexFiles[k]);
    std::vector<std::pair<std::string, int32_t>> expected;
    for (std::size_t r = 0; r < models.size(); ++r) {
      const StoredModel& m = models[r];
      const std::string fields[5] = {m.number, m.id, m.archived, m.name, m.catalogue};
      expected.emplace_back(fields[k] + textui::IntStr(static_cast<int32_t>(r + 1), 6), static_cast<int32_t>(r + 1));
    }
    std::sort(expected.begin(), expected.end());
    const indextest::WalkedIndex w = indextest::WalkIndexFile(kIndexFiles[k]);
    EXPECT_EQ(w.problem, "");
    EXPECT_EQ(w.order, expected);
  }
}

// The memo text a stored reference points to (its first line).
std::string RemarksAt(const std::string& dbt, int32_t block) {
  const std::string text = dbt.substr(static_cast<std::size_t>(block) * 512, 64);
  return text.substr(0, text.find_first_of("\r\x1a"));
}

class OptionsTest : public CatalogueTest {};

// `n` characters of a screen row from column `col` on, as code page 437.
std::string At(const std::string& shot, int col, int row, int n) {
  return Cp(RowOf(shot, row)).substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(n));
}

TEST_F(OptionsTest, TheStatisticsCountTheMarkedModelsAndAdviseAReorganisation) {
  struct Case {
    int deleted;
    double memoInUse;  // the share of the memo file's blocks still in use
    const char* advice;
  };
  const Case cases[] = {
      {5, 1, "JA"},     // 5 of 100 marked: more than 4 %
      {4, 1, "NEIN"},   // 4 %: the memo file alone decides
      {0, 0.4, "JA"},   // less than half of the memo file in use
      {0, 0.5, "NEIN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.deleted) + " marked, memo in use " + std::to_string(c.memoInUse));
    std::filesystem::remove("QXMODELL.DBF");
    std::filesystem::remove("QXMODELL.DBT");
    for (const char* f : kIndexFiles) std::filesystem::remove(f);
    WriteCatalogue(Models(100, FirstN(c.deleted)));
    std::string dbt = ReadFile("QXMODELL.DBT");
    const uint32_t used = core::GetU32(dbt.data()) - 1;
    core::PutU32(dbt.data() + 32, static_cast<uint32_t>(used * (1 - c.memoInUse)));
    qxtest::WriteFile("QXMODELL.DBT", dbt);
    const auto r = Run([] {
      Type("o4");
      Then(qxtest::Snapshot);
      Type(" \x1b" "e");
    });
    ASSERT_EQ(r.snapshots.size(), 1u);
    const std::string& shot = r.snapshots[0];
    EXPECT_EQ(At(shot, 49, 9, 10), "       100") << shot;
    EXPECT_EQ(At(shot, 49, 11, 10), "22.12.2026") << shot;
    EXPECT_EQ(At(shot, 49, 13, 10), "         " + std::to_string(c.deleted)) << shot;
    EXPECT_EQ(At(shot, 49, 15, 4), std::string(c.advice) + (c.advice[0] == 'J' ? "  " : ""))
        << shot;
    EXPECT_EQ(r.exitCode, 0);
  }
}

// Dates the index files back, so that a file written anew shows.
void AgeIndexFiles() {
  for (const char* f : kIndexFiles)
    std::filesystem::last_write_time(f, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
}

bool WrittenToday(const char* file) {
  return std::filesystem::last_write_time(file) > std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
}

TEST_F(OptionsTest, TheReorganisationRemovesTheMarkedModelsAndTheirTextsAndBuildsTheIndexesAnew) {
  WriteCatalogue(Models(100, FirstN(5)));
  Run([] { Type("e"); });  // builds the indexes
  AgeIndexFiles();
  const std::size_t memoBefore = ReadFile("QXMODELL.DBT").size();
  const auto r = Run([] {
    Type("o3");
    Then(qxtest::Snapshot);
    Type("j");
    Then(qxtest::Snapshot);  // back in the options menu
    Type("4");
    Then(qxtest::Snapshot);
    Type(" 6e");
  });
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.snapshots.size(), 3u);
  EXPECT_NE(r.snapshots[0].find("Alle als gelöscht markierten Datensätze entfernen ? [j/N]"), std::string::npos)
      << r.snapshots[0];
  EXPECT_NE(r.snapshots[1].find("Gelöschte Modelle entfernen"), std::string::npos) << r.snapshots[1];
  EXPECT_EQ(At(r.snapshots[2], 49, 9, 10), "        95") << r.snapshots[2];
  EXPECT_EQ(At(r.snapshots[2], 49, 13, 10), "         0") << r.snapshots[2];
  EXPECT_EQ(At(r.snapshots[2], 49, 15, 4), "NEIN") << r.snapshots[2];

  // The 95 unmarked models in their order, each with its own remarks; the
  // texts of the removed ones are gone from the memo file.
  const std::vector<StoredModel> models = StoredModels();
  const std::string dbt = ReadFile("QXMODELL.DBT");
  std::vector<std::string> numbers;
  int withRemarks = 0;
  for (const StoredModel& m : models) {
    EXPECT_FALSE(m.deleted);
    numbers.push_back(textui::RTrim(m.number));
    if (m.remarks != 0) {
      ++withRemarks;
      EXPECT_EQ(RemarksAt(dbt, m.remarks), "Bemerkung " + numbers.back().substr(1));
    }
  }
  EXPECT_EQ(withRemarks, 32);  // every third of the 100, less the marked M021
  std::vector<std::string> expected;
  for (const Model& m : Models(100, FirstN(5)))
    if (!m.deleted) expected.push_back(m.number);
  EXPECT_EQ(numbers, expected);
  EXPECT_LT(dbt.size(), memoBefore);
  ExpectIndexesMatchTheTable();
  for (const char* f : kIndexFiles) EXPECT_TRUE(WrittenToday(f)) << f << " built anew";
}

TEST_F(OptionsTest, ReorganisingATableWithoutMarkedModelsStillBuildsEveryIndexAnew) {
  WriteCatalogue(Models(20));
  Run([] { Type("e"); });
  const std::string table = ReadFile("QXMODELL.DBF");
  AgeIndexFiles();
  Run([] { Type("o3j6e"); });
  for (const char* f : kIndexFiles) EXPECT_TRUE(WrittenToday(f)) << f;
  EXPECT_EQ(ReadFile("QXMODELL.DBF").substr(32), table.substr(32));  // only the header's date may change
  ExpectIndexesMatchTheTable();
}

// A failing pack is told, the indexes are built all the same, and nothing
// is lost: the next start completes what the pack left.
TEST_F(OptionsTest, AFailingPackIsToldAndTheIndexesAreStillBuilt) {
  struct Case {
    const char* name;
    std::function<void()> fault;
    std::string shown;
  };
  const Case cases[] = {
      {"the table's cut", [] { plat::InjectFault(plat::FileOp::Truncate, 1, plat::doserr::AccessDenied); },
       "Beim Entfernen der gelöschten Modelle trat ein Fehler auf."},
      {"no room for the memo file's pack",
       [] { plat::SetDiskBudget(static_cast<int64_t>(ReadFile("QXMODELL.DBT").size()) - 1); },
       "Beim Verdichten der Memodatei trat ein Fehler auf."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("QXMODELL.DBF");
    std::filesystem::remove("QXMODELL.DBT");
    // Remarks for every model: the memo file is larger than the indexes
    // that are built with the little room left.
    std::vector<Model> models = Models(60, FirstN(5));
    for (Model& m : models) m.remarks = "Bemerkung " + m.number.substr(1);
    WriteCatalogue(models);
    const auto r = Run([&] {
      Type("o3");
      Then(c.fault);
      Type("j");
      Then(qxtest::Snapshot);
      Type(" ");
      Then([] {
        plat::ClearFaults();
        plat::SetDiskBudget(-1);
      });
      Type("6e");
    });
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_GE(r.snapshots.size(), 1u);
    EXPECT_NE(r.snapshots[0].find(c.shown), std::string::npos) << r.snapshots[0];
    ExpectIndexesMatchTheTable();
    Run([] { Type("e"); });  // the next start
    std::vector<std::string> live;
    for (const StoredModel& m : StoredModels())
      if (!m.deleted) live.push_back(textui::RTrim(m.number));
    EXPECT_EQ(live.size(), 55u);
    ExpectIndexesMatchTheTable();
  }
}

// Killed at any write of the reorganisation: the next start shows every
// model that was not marked, with its texts, and indexes that match.
TEST_F(OptionsTest, AReorganisationKilledAtAnyWriteLosesNoModel) {
  const std::vector<Model> models = Models(30, FirstN(4));
  WriteCatalogue(models);
  Run([] { Type("e"); });
  const char* const files[] = {"QXMODELL.DBF", "QXMODELL.DBT", "QXMODEL0.IND", "QXMODEL1.IND",
                               "QXMODEL2.IND", "QXMODEL3.IND", "QXMODEL4.IND"};
  std::vector<std::string> before;
  for (const char* f : files) before.push_back(ReadFile(f));
  std::vector<std::string> expected;
  for (const Model& m : models)
    if (!m.deleted) expected.push_back(m.number);

  int completed = 0;
  for (int nth = 1; completed == 0; ++nth) {
    SCOPED_TRACE("killed at write " + std::to_string(nth));
    for (std::size_t i = 0; i < before.size(); ++i) qxtest::WriteFile(files[i], before[i]);
    const auto killed = Run([&] {
      Type("o3");
      Then([nth] { plat::InjectFault(plat::FileOp::Write, nth, plat::kEndProcess); });
      Type("j6e");
    });
    if (killed.exitCode == 0) completed = nth;  // the reorganisation has fewer writes
    else ASSERT_EQ(killed.exitCode, plat::kEndProcessExit);
    ASSERT_EQ(Run([] { Type("e"); }).exitCode, 0);  // the next start
    const std::string dbt = ReadFile("QXMODELL.DBT");
    std::vector<std::string> live;
    for (const StoredModel& m : StoredModels()) {
      if (m.deleted) continue;
      live.push_back(textui::RTrim(m.number));
      if (m.remarks != 0) {
        EXPECT_EQ(RemarksAt(dbt, m.remarks), "Bemerkung " + live.back().substr(1));
      }
    }
    EXPECT_EQ(live, expected);
    ExpectIndexesMatchTheTable();
  }
  EXPECT_GT(completed, 10) << "writes of the reorganisation";
}

TEST_F(OptionsTest, TheOrderChosenInTheMenuRemovesTheFilter) {
  WriteCatalogue({{.number = "A1", .id = "X", .name = "Erste"},
                  {.number = "M1", .id = "B", .name = "Zweite"},
                  {.number = "M2", .id = "A", .name = "Dritte"},
                  {.number = "B2", .id = "C", .name = "Vierte"}});
  const auto r = Run([] {
    Type("o2" "m\r");  // filter: model numbers beginning with M
    Then(qxtest::Snapshot);
    Type("6");
    Type(plat::Ext(plat::scan::Down));
    Then(qxtest::Snapshot);
    Type(plat::Ext(plat::scan::Down));  // no third: the bell, M2 stays
    Then(qxtest::Snapshot);
    Type("o1" "2" "\x1b");  // order by identifier; the filter goes
    Type("g1");
    Then(qxtest::Snapshot);
    Type(plat::Ext(plat::scan::Down));
    Then(qxtest::Snapshot);
    Type("e");
  });
  ASSERT_EQ(r.snapshots.size(), 5u);
  EXPECT_NE(r.snapshots[0].find("Optionen"), std::string::npos) << "the menu comes back";
  EXPECT_NE(RowOf(r.snapshots[1], 8).find("Dritte"), std::string::npos) << r.snapshots[1];
  EXPECT_NE(RowOf(r.snapshots[2], 8).find("Dritte"), std::string::npos) << r.snapshots[2];
  EXPECT_NE(RowOf(r.snapshots[3], 8).find("Dritte"), std::string::npos) << r.snapshots[3];  // A
  EXPECT_NE(RowOf(r.snapshots[4], 8).find("Zweite"), std::string::npos) << r.snapshots[4];  // B
  EXPECT_EQ(qxtest::SnapshotAttr(r, 4, 29, 4), 0x71);
}

// A filter holds for the first and last model of "G" and for the table view.
TEST_F(OptionsTest, GoToAndTheTableViewSeeOnlyTheModelsThatPassTheFilter) {
  WriteCatalogue({{.number = "A1", .name = "Erste"},
                  {.number = "M1", .name = "Zweite"},
                  {.number = "M2", .name = "Dritte"},
                  {.number = "B2", .name = "Vierte"}});
  const auto r = Run([] {
    Type("o2" "m\r" "6");  // filter: model numbers beginning with M
    Type("g2");             // the last that passes
    Then(qxtest::Snapshot);
    Type("g1");             // the first that passes
    Then(qxtest::Snapshot);
    Type("t");
    Then(qxtest::Snapshot);
    Type("\x1b" "e");
  });
  ASSERT_EQ(r.snapshots.size(), 3u);
  EXPECT_NE(RowOf(r.snapshots[0], 8).find("Dritte"), std::string::npos) << r.snapshots[0];
  EXPECT_NE(RowOf(r.snapshots[1], 8).find("Zweite"), std::string::npos) << r.snapshots[1];
  const std::string& view = r.snapshots[2];
  EXPECT_NE(RowOf(view, 7).find("M1"), std::string::npos) << view;
  EXPECT_NE(RowOf(view, 8).find("M2"), std::string::npos) << view;
  for (const char* hidden : {"Erste", "Vierte"}) EXPECT_EQ(view.find(hidden), std::string::npos) << view;
}

TEST_F(OptionsTest, TheSettingsAreWrittenAndTakeEffect) {
  WriteCatalogue({{.number = "A1", .name = "Lok"}});
  ::setenv("LPT1", "lpt1.txt", 1);
  ::setenv("LPT2", "lpt2.txt", 1);
  qxtest::WriteFile("qxmodell.msk", "#MODELLNR#\r\n");
  const auto r = Run([] {
    Type("o5");
    Then(qxtest::Snapshot);
    // A field typed full is left by itself.
    Type("n" "5");  // monochrome; port 5 is refused
    Then(qxtest::Snapshot);
    Type(" ");  // the notice empties the keyboard: what follows comes after it
    Then([] {});
    Type("2" "j" "7\r" "j");  // LPT2, German letters, margin 7, NLQ
    Type("6" "d6e");  // a label with the new settings
  });
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.snapshots.size(), 2u);
  EXPECT_NE(RowOf(r.snapshots[0], 6).find("Farbbildschirm . . . . . : J"), std::string::npos) << r.snapshots[0];
  EXPECT_NE(RowOf(r.snapshots[0], 10).find("Linker Rand  . . . . . . :  4"), std::string::npos);
  EXPECT_NE(r.snapshots[1].find("Reichweite = 1 bis 4"), std::string::npos) << r.snapshots[1];
  EXPECT_EQ(ReadFile("Install.dat").substr(10, 5), std::string("\x07\x02\x01\x01\x00", 5));
  EXPECT_EQ(ReadFile("lpt2.txt"), "\x1bx1       A1 \r\n");
  EXPECT_FALSE(std::filesystem::exists("lpt1.txt"));

  // The screen type counts from the next start: the monochrome screens.
  const auto next = Run([] {
    Then(qxtest::Snapshot);
    Type("e");
  });
  ASSERT_EQ(next.snapshots.size(), 1u);
  EXPECT_EQ((qxtest::SnapshotAttr(next, 0, 40, 24) >> 4) & 7, 0) << "the bar black, not cyan";
}

TEST_F(OptionsTest, EscOrTheSixthEntryLeavesTheOptionsMenu) {
  WriteCatalogue(Models(3));
  const auto r = Run([] {
    Type("o\x1b");
    Then(qxtest::Snapshot);
    Type("o6");
    Then(qxtest::Snapshot);
    Type("e");
  });
  ASSERT_EQ(r.snapshots.size(), 2u);
  for (const std::string& shot : r.snapshots) EXPECT_EQ(shot.find("Optionen ═"), std::string::npos) << shot;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(plat::headless::ExhaustedReads(), 0);
}

}  // namespace
