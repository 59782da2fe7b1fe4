// The search command "S": the five key searches, which make their order the
// display order, and the search through every field with its question after
// each hit.
#include "cataloguetest.h"

namespace {

using namespace e2etest;

// Mixed case and umlauts; record 5 is marked deleted and hidden.
const std::vector<Model> kModels = {
    {.number = "M2", .id = "ab-17", .archived = "21.12.2026", .name = "Müller Lok", .catalogue = "kat-20"},
    {.number = "Ü-1", .id = "XY-3", .archived = "01.03.2025", .name = "Dampflok Brücke", .catalogue = "KAT-7",
     .technical = "Kessel 16 bar"},
    {.number = "m1", .id = "Ab-2", .archived = "15.06.2024", .name = "Straßenbahn Lok", .catalogue = "Kat-3"},
    {.number = "A9", .id = "CD-1", .archived = "21.12.2026", .name = "Dampfwalze", .catalogue = "KAT-21"},
    {.number = "B5", .id = "AB-1", .archived = "01.01.2020", .name = "Müller Alt", .catalogue = "KAT-1",
     .deleted = true},
};

// Column and row of each order's label on the record screen.
constexpr int kLabelColumn[6] = {0, 4, 29, 50, 4, 44};
constexpr int kLabelRow[6] = {0, 4, 4, 4, 8, 19};
constexpr uint8_t kCurrentOrderLabel = 0x71;

class SearchTest : public CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    WriteCatalogue(kModels);
  }
};

TEST_F(SearchTest, KeySearchesFindTheFirstModelWhoseFieldBeginsWithTheText) {
  struct Case {
    char order;
    std::string typed;    // UTF-8, as typed (the field raises the letters)
    std::string shownAt4; // what rows 4 and 8 show afterwards
    std::string shownAt8;
  };
  const Case cases[] = {
      {'4', "müller", "M2", "Müller Lok"},  // folded alike; the deleted "Müller Alt" is passed over
      {'1', "m1", "m1", "Straßenbahn Lok"},
      {'1', "ü", "Ü-1", "Dampflok Brücke"},
      {'2', "ab", "M2", "Müller Lok"},  // AB-17 before AB-2
      {'3', "21.12", "M2", "Müller Lok"},  // two on that day: record 1 first
      {'5', "kat-3", "m1", "Straßenbahn Lok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("order ") + c.order + ", " + c.typed);
    const auto r = Run([&] {
      Type(std::string("s") + c.order + Cp(c.typed) + "\r");
      Then(qxtest::Snapshot);
      Type("e");
    });
    ASSERT_EQ(r.snapshots.size(), 1u);
    const std::string& shot = r.snapshots[0];
    EXPECT_NE(RowOf(shot, 4).find("Modell-Nr.  : " + c.shownAt4), std::string::npos) << shot;
    EXPECT_NE(RowOf(shot, 8).find(c.shownAt8), std::string::npos) << shot;
    const int order = c.order - '0';
    EXPECT_EQ(qxtest::SnapshotAttr(r, 0, kLabelColumn[order], kLabelRow[order]), kCurrentOrderLabel);
    EXPECT_EQ(r.exitCode, 0);
  }
}

TEST_F(SearchTest, AKeySearchThatFindsNothingKeepsTheModelButTakesTheOrder) {
  const auto r = Run([] {
    Type("s2zz\r");
    Then(qxtest::Snapshot);
    Type(" ");
    Then(qxtest::Snapshot);
    Type(plat::Ext(plat::scan::Down));  // leafing now follows the identifiers
    Then(qxtest::Snapshot);
    Type("e");
  });
  ASSERT_EQ(r.snapshots.size(), 3u);
  EXPECT_NE(r.snapshots[0].find("\"ZZ\" nicht gefunden.  Bitte eine Taste..."), std::string::npos)
      << r.snapshots[0];
  // The first model by number, A9, as at the start.
  EXPECT_NE(RowOf(r.snapshots[1], 8).find("Dampfwalze"), std::string::npos) << r.snapshots[1];
  EXPECT_EQ(qxtest::SnapshotAttr(r, 1, kLabelColumn[2], kLabelRow[2]), kCurrentOrderLabel);
  EXPECT_EQ(qxtest::SnapshotAttr(r, 1, kLabelColumn[1], kLabelRow[1]), 0x70);
  // CD-1 comes after AB-17, AB-2 and before XY-3.
  EXPECT_NE(RowOf(r.snapshots[2], 8).find("Dampflok Brücke"), std::string::npos) << r.snapshots[2];
}

TEST_F(SearchTest, EscInTheSearchMenuOrTheInputChangesNothing) {
  const auto r = Run([] {
    Type("s\x1b");
    Then(qxtest::Snapshot);
    Type("s4\x1b");
    Then(qxtest::Snapshot);
    Type("e");
  });
  ASSERT_EQ(r.snapshots.size(), 2u);
  EXPECT_NE(RowOf(r.snapshots[0], 8).find("Dampfwalze"), std::string::npos) << r.snapshots[0];
  EXPECT_EQ(qxtest::SnapshotAttr(r, 0, kLabelColumn[1], kLabelRow[1]), kCurrentOrderLabel);
  // The order was chosen before the input was left: it stays.
  EXPECT_NE(RowOf(r.snapshots[1], 8).find("Dampfwalze"), std::string::npos) << r.snapshots[1];
  EXPECT_EQ(qxtest::SnapshotAttr(r, 1, kLabelColumn[4], kLabelRow[4]), kCurrentOrderLabel);
}

TEST_F(SearchTest, TheGlobalSearchShowsEachHitAndAsksWhetherToGoOn) {
  // "lok" stands in records 1, 2 (inside a word) and 3; never in the hidden record 5.
  auto r = Run([] {
    Type("s6lok\r");
    Then(qxtest::Snapshot);
    Type("j");
    Then(qxtest::Snapshot);
    Type("j");
    Then(qxtest::Snapshot);
    Type("j");
    Then(qxtest::Snapshot);
    Type(" ");
    Then(qxtest::Snapshot);
    Type("e");
  });
  ASSERT_EQ(r.snapshots.size(), 5u);
  const char* hits[] = {"Müller Lok", "Dampflok Brücke", "Straßenbahn Lok"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(RowOf(r.snapshots[i], 8).find(hits[i]), std::string::npos) << r.snapshots[i];
    // Each hit with its own technical data beside the form.
    EXPECT_EQ(RowOf(r.snapshots[i], 8).find("Kessel 16 bar") != std::string::npos, i == 1) << r.snapshots[i];
    EXPECT_NE(r.snapshots[i].find("Weitersuchen ? [j/N]"), std::string::npos) << r.snapshots[i];
    EXPECT_NE(RowOf(r.snapshots[i], 25).find("(Durchsuchen aller Felder) Suchbegriff : LOK"),
              std::string::npos)
        << r.snapshots[i];
  }
  EXPECT_NE(r.snapshots[3].find("\"LOK\" nicht gefunden .  Bitte eine Taste..."), std::string::npos)
      << r.snapshots[3];
  EXPECT_NE(RowOf(r.snapshots[4], 8).find("Straßenbahn Lok"), std::string::npos) << r.snapshots[4];

  // N, Enter and Esc stop on the hit shown; the text is offered again.
  for (const char* stop : {"n", "\r", "\x1b"}) {
    SCOPED_TRACE(stop[0] == '\r' ? "Enter" : stop[0] == 'n' ? "N" : "Esc");
    r = Run([&] {
      // Keys typed ahead of a search are dropped by it: one at a time.
      Type("s6lok\r");
      Then([] {});
      Type("j");
      Then([] {});
      Type(stop);
      Then(qxtest::Snapshot);
      Type("s6\r");  // the last text again, without typing
      Then(qxtest::Snapshot);
      Type("ne");
    });
    ASSERT_EQ(r.snapshots.size(), 2u);
    EXPECT_NE(RowOf(r.snapshots[0], 8).find("Dampflok Brücke"), std::string::npos) << r.snapshots[0];
    EXPECT_EQ(r.snapshots[0].find("nicht gefunden"), std::string::npos) << r.snapshots[0];
    EXPECT_NE(RowOf(r.snapshots[1], 8).find("Müller Lok"), std::string::npos) << r.snapshots[1];
  }
}

// Esc stops a search wherever its scan stands, perhaps on a hidden model
// that was never shown: the model shown before comes back.
TEST_F(SearchTest, EscDuringTheGlobalSearchStopsItOnTheModelShownBefore) {
  std::vector<Model> models = kModels;
  // Enough hidden occurrences that the scan polls the keyboard long enough
  // for the Esc typed while it runs.
  for (int i = 0; i < 1500; ++i)
    models.push_back({.number = "X" + std::to_string(i), .name = "Verschrottet QQQ", .deleted = true});
  std::filesystem::remove("QXMODELL.DBF");
  std::filesystem::remove("QXMODELL.DBT");
  WriteCatalogue(models);
  const auto r = Run([] {
    Type(plat::Ext(plat::scan::Down));  // m1, Straßenbahn Lok
    Type("s6qqq\r");
    Then([] {});  // reached while the search polls
    Type("\x1b");
    Then(qxtest::Snapshot);
    Type(" ");
    Then(qxtest::Snapshot);
    Type("e");
  });
  ASSERT_EQ(r.snapshots.size(), 2u);
  EXPECT_NE(r.snapshots[0].find("\"QQQ\" nicht gefunden .  Bitte eine Taste..."), std::string::npos)
      << r.snapshots[0];
  EXPECT_NE(RowOf(r.snapshots[1], 8).find("Straßenbahn Lok"), std::string::npos) << r.snapshots[1];
}

TEST_F(SearchTest, EveryCommandOfAnEmptyCatalogueSaysSo) {
  std::filesystem::remove("QXMODELL.DBF");
  std::filesystem::remove("QXMODELL.DBT");
  const auto r = Run([] {
    Type("s1");
    Then(qxtest::Snapshot);
    Type(" s6");
    Then(qxtest::Snapshot);
    Type(" e");
  });
  ASSERT_EQ(r.snapshots.size(), 2u);
  for (const std::string& shot : r.snapshots)
    EXPECT_NE(shot.find("Datenbank ist leer.  Bitte eine Taste..."), std::string::npos) << shot;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(plat::headless::ExhaustedReads(), 0);
}

}  // namespace
