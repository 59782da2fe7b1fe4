// The five model indexes at start-up: built when missing or unreadable, in
// their message box; then opened, kept current and read back by a checker
// of their own that walks each tree and compares it with the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/model.h"
#include "app/modelindex.h"
#include "app/start.h"
#include "index/indexhelpers.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "screen/menus.h"
#include "screen/messages.h"
#include "testsupport.h"
#include "textui/textui.h"

namespace {

using indextest::WalkIndexFile;
using indextest::WalkedIndex;

// The file's digit is one less than the index number: QXMODEL2.IND is order 3 and shows as "Index
// 3" in its box.
const char* const kFiles[5] = {"QXMODEL0.IND", "QXMODEL1.IND", "QXMODEL2.IND", "QXMODEL3.IND", "QXMODEL4.IND"};

// The message boxes seen while records were read (a build reads every record).
std::vector<std::string> gBoxes;
// Runs as the ReadProgress hook and reads the box off the screen. The 25 characters taken are
// exactly "Index 1 wird erstellt .. " with its last blank. A text is dropped only when it equals
// the previous one, so 300 reads of one build leave one entry, while an index built again after
// another would show up twice.
void NoteBox() {
  for (int row = 1; row <= 25; ++row) {
    const std::string line = plat::headless::Row(row);
    const std::size_t at = line.find("Index ");
    if (at == std::string::npos || line.find("wird erstellt .. ", at) == std::string::npos) continue;
    const std::string box = line.substr(at, 25);
    if (gBoxes.empty() || gBoxes.back() != box) gBoxes.push_back(box);
  }
}

struct Model {
  std::string number{}, id{}, archived{}, name{}, catalogue{};
};

// Fills only the record buffer; the caller decides with Append or Replace where it goes. Clearing
// first keeps values of the previous record out of it.
void PutModel(const Model& m) {
  app::ModelRecord = {};
  app::ModelRecord.MODELLNR = m.number;
  app::ModelRecord.KENNUNG = m.id;
  app::ModelRecord.ARCHIVIERT = m.archived;
  app::ModelRecord.BEZ = m.name;
  app::ModelRecord.KATNR = m.catalogue;
}

class ModelIndexTest : public qxtest::TempDirTest {
 protected:
  // A catalogue of `models` without index files.
  void WriteCatalogue(const std::vector<Model>& models) {
    app::CreateModelTable(app::kModelTable);
    table::USE("QXMODELL", &app::ModelRecord, sizeof app::ModelRecord);
    for (const Model& m : models) {
      PutModel(m);
      table::Append();
    }
    // Closes the table again, so that the start-up under test opens it itself.
    table::USE("", nullptr, 0);
    models_ = models;
  }
  // The program's start-up as at a new start, noting the boxes it shows.
  void Start() {
    // Resetting first makes several starts possible within one process. The hook is set only
    // around StartApplication, so reads made by the tests themselves add no boxes.
    qxtest::ResetProgramState();
    gBoxes.clear();
    table::ReadProgress = NoteBox;
    app::StartApplication();
    table::ReadProgress = nullptr;
  }
  // Every index file is a valid tree of every record in the order of its
  // field (ASCII upper case here, so folding changes nothing), equal
  // fields by record number.
  void ExpectIndexesMatch() {
    // The walker reads the files from disk, so the databases are closed first; a test that goes on
    // with the table has to call Start again.
    table::CloseDatabases();
    for (int k = 0; k < 5; ++k) {
      SCOPED_TRACE(kFiles[k]);
      std::vector<std::pair<std::string, int32_t>> expected;
      for (std::size_t r = 0; r < models_.size(); ++r) {
        const Model& m = models_[r];
        const std::string fields[5] = {m.number, m.id, m.archived, m.name, m.catalogue};
        const int widths[5] = {10, 10, 10, 22, 20};
        std::string key = fields[k];
        // Pads the field with blanks to its width in the key: "LOK 7" becomes 22 characters for
        // the fourth index.
        key.resize(static_cast<std::size_t>(widths[k]), ' ');
        // The record number is right-aligned in 6 places so that text order equals number order: "
        // 2" sorts before "    12", since a blank is lower than a digit.
        expected.emplace_back(key + textui::IntStr(static_cast<int32_t>(r + 1), 6), static_cast<int32_t>(r + 1));
      }
      std::sort(expected.begin(), expected.end());
      const WalkedIndex w = WalkIndexFile(kFiles[k]);
      EXPECT_EQ(w.problem, "");
      EXPECT_EQ(w.order, expected);
      EXPECT_EQ(w.count, static_cast<int32_t>(models_.size()));
    }
  }
  // The table as it should be, in record order: models_[i] is record i + 1. Every test that
  // appends or replaces a record must make the same change here, or ExpectIndexesMatch compares
  // with an old state.
  std::vector<Model> models_;
};

// The fixed seed gives the same models on every call, and a shorter list is the beginning of a
// longer one. Identifiers come from 50 values, so a list of more than 50 models is certain to hold
// equal ones, which puts the record number in the key to use.
std::vector<Model> SomeModels(int n) {
  std::mt19937 rng(20);
  std::vector<Model> models;
  for (int i = 0; i < n; ++i) {
    const std::string number = "M" + std::to_string(rng() % 100000);
    models.push_back({number, "K" + std::to_string(rng() % 50), std::to_string(rng() % 28 + 1) + ".12.2026",
                      "LOK " + std::to_string(rng() % 300), "KAT-" + std::to_string(rng() % 1000)});
  }
  return models;
}

const std::vector<std::string> kAllFive = {"Index 1 wird erstellt .. ", "Index 2 wird erstellt .. ",
                                           "Index 3 wird erstellt .. ", "Index 4 wird erstellt .. ",
                                           "Index 5 wird erstellt .. "};

TEST_F(ModelIndexTest, TheFirstStartBuildsAllFiveAndShowsTheFirstModelByNumber) {
  WriteCatalogue(SomeModels(300));
  Start();
  EXPECT_EQ(gBoxes, kAllFive);
  EXPECT_EQ(idx::CurrentOrder(), 1);
  EXPECT_EQ(app::ModelOrder, 1);
  // Among equal numbers min_element gives the earliest, which is also the one with the lowest
  // record number and so the first in the index.
  const auto first = std::min_element(models_.begin(), models_.end(),
                                      [](const Model& a, const Model& b) { return a.number < b.number; });
  EXPECT_EQ(table::RecNo(), first - models_.begin() + 1);
  EXPECT_EQ(plat::headless::Attr(4, 4), 0x71) << "the model number's label shows the order";
  EXPECT_EQ(plat::headless::Attr(29, 4), 0x70);
  ExpectIndexesMatch();
}

TEST_F(ModelIndexTest, OnlyAMissingOrUnopenableIndexIsBuiltAgain) {
  struct Case {
    const char* name;
    std::function<void()> harm;
    std::vector<std::string> boxes;
  };
  // The cases build on each other: each one harms the files that the start before it left
  // complete, and expects boxes for just what it harmed.
  const Case cases[] = {
      {"nothing missing", [] {}, {}},
      {"third file missing", [] { std::filesystem::remove("QXMODEL2.IND"); }, {"Index 3 wird erstellt .. "}},
      {"another version", [] {
         std::string s = qxtest::ReadFile("QXMODEL1.IND");
         s[0] = 'X';
         qxtest::WriteFile("QXMODEL1.IND", s);
       }, {"Index 2 wird erstellt .. "}},
      {"a damaged node", [] {
         std::string s = qxtest::ReadFile("QXMODEL4.IND");
         s[47 + 4] = 9;  // node 1 names itself node 9
         qxtest::WriteFile("QXMODEL4.IND", s);
       }, {"Index 5 wird erstellt .. "}},
      {"a record the indexes never saw", [] {
         // Appends with the table alone, no index open, so the table has 41 records while each
         // index file still has 40 keys. No single file is at fault, hence all five builds.
         table::USE("QXMODELL", &app::ModelRecord, sizeof app::ModelRecord);
         PutModel({});
         table::Append();
         table::USE("", nullptr, 0);
       }, kAllFive},
  };
  WriteCatalogue(SomeModels(40));
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table::CloseDatabases();
    c.harm();
    // Only the last case adds a record; it is recognised by its expected boxes.
    if (c.boxes == kAllFive) models_.push_back(Model{});
    Start();
    EXPECT_EQ(gBoxes, c.boxes);
    EXPECT_EQ(core::ErrorNr, 0) << core::ErrorText;
    ExpectIndexesMatch();
  }
}

TEST_F(ModelIndexTest, AfterTheProgramWasKilledTheNextStartRebuildsEveryIndex) {
  WriteCatalogue(SomeModels(30));
  const Model added{"A1", "B", "C", "D", "E"}, changed{"Z9", "Y", "X", "W", "V"};
  // The child shares the directory but not the memory: its changes reach the files, while models_
  // has to be brought up to date by hand afterwards. GO(5) there corresponds to models_[4] here.
  const auto r = qxtest::RunInChild(nullptr, [&] {
    app::StartApplication();
    PutModel(added);
    table::Append();
    table::GO(5);
    PutModel(changed);
    table::Replace();
    std::_Exit(9);  // no shutdown step runs: as after kill -9
  });
  EXPECT_EQ(r.exitCode, 9);
  models_.push_back(added);
  models_[4] = changed;
  Start();
  EXPECT_EQ(gBoxes, kAllFive);
  ExpectIndexesMatch();
}

TEST_F(ModelIndexTest, AddingAndChangingModelsKeepsAllFiveFilesCurrent) {
  WriteCatalogue(SomeModels(25));
  Start();
  // These twelve equal the first twelve records in every field, so each new key differs from an
  // existing one by its record number alone.
  for (const Model& m : SomeModels(12)) {
    PutModel(m);
    table::Append();
    models_.push_back(m);
  }
  // GO comes before PutModel because it loads record 3 into the same buffer and would overwrite
  // the new values; Replace then writes the buffer to the current record.
  table::GO(3);
  PutModel({"A", "A", "A", "A", "A"});
  table::Replace();
  models_[2] = {"A", "A", "A", "A", "A"};
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  ExpectIndexesMatch();
}

TEST_F(ModelIndexTest, KeysAreTheFoldedFieldAndTheRecordNumber) {
  // Records 3 and 7 share the name "Lok" and differ in number, so order 4 has to place them next
  // to each other by record number.
  WriteCatalogue({{"m1"}, {"m2"}, {"x", "", "", "Lok"}, {"m4"}, {"m5"}, {"m6"}, {"y", "", "", "Lok"}});
  Start();
  table::GO(7);
  EXPECT_EQ(app::ModelKey4(), "LOK" + std::string(19, ' ') + "     7");
  app::ChooseOrder();  // nothing chosen yet
  screen::MenuChoice = 4;
  screen::MenuLastKey = 13;
  app::ChooseOrder();
  EXPECT_EQ(table::RecNo(), 7);
  table::SKIP(-1);
  EXPECT_EQ(table::RecNo(), 3) << "equal names in record order";
  // Folding turns Ü into UE and makes the text one character longer; the key still keeps 10
  // characters for the field, losing one trailing blank, before the 6 of the record number.
  app::ModelRecord.MODELLNR = "Ü-1       "_cp.str();  // a field holds its full width
  EXPECT_EQ(app::ModelKey1(), "UE-1      " "     3");
}

TEST_F(ModelIndexTest, ChoosingAnOrderKeepsTheModelAndMovesTheHighlight) {
  WriteCatalogue(SomeModels(20));
  Start();
  table::GO(17);
  // Stands in for the menu: ChooseOrder takes its answer from MenuChoice and MenuLastKey, 13 being
  // Enter and 27 Esc. With Esc the choice 1 set below must have no effect.
  screen::MenuChoice = 3;
  screen::MenuLastKey = 13;
  app::ChooseOrder();
  EXPECT_EQ(table::RecNo(), 17);
  EXPECT_EQ(idx::CurrentOrder(), 3);
  EXPECT_EQ(app::ModelOrder, 3);
  EXPECT_EQ(plat::headless::Attr(50, 4), 0x71);
  EXPECT_EQ(plat::headless::Attr(65, 4), 0x71);
  EXPECT_EQ(plat::headless::Attr(4, 4), 0x70);
  screen::MenuChoice = 1;
  screen::MenuLastKey = 27;
  app::ChooseOrder();
  EXPECT_EQ(app::ModelOrder, 3) << "Esc keeps the order";
  EXPECT_EQ(idx::CurrentOrder(), 3);
}

TEST_F(ModelIndexTest, ALargeCatalogueShowsTheBuildsProgressAndGivesTheScreenBack) {
  WriteCatalogue(SomeModels(6000));
  // Calls the start-up directly instead of through Start, which sets ReadProgress to null itself
  // and would make the check of it below prove nothing.
  qxtest::ResetProgramState();
  app::StartApplication();
  EXPECT_EQ(screen::ProgressFilled(), -1) << "no progress box left open";
  EXPECT_EQ(screen::ProgressBox.Top, 12);
  EXPECT_EQ(table::ReadProgress, nullptr);
  ExpectIndexesMatch();
}

}  // namespace
