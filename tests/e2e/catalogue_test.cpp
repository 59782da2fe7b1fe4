// The catalogue as a user works with it: start screens, the menu bar, leafing,
// going to a record, adding, changing and marking models, on the headless
// back end; the screen and QXMODELL.DBF are read back afterwards.
#include "cataloguetest.h"

namespace {

using namespace e2etest;

TEST_F(CatalogueTest, EscInTheMenuBarEndsTheProgram) {
  const auto r = Run([] {
    Then(qxtest::Snapshot);
    Type("\x1b");
  });
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_NE(RowOf(r.snapshots[0], 4).find("Modell-Nr."), std::string::npos) << r.snapshots[0];
  EXPECT_EQ(plat::headless::ExhaustedReads(), 0);
  EXPECT_EQ(r.screen, std::string(24, '\n'));  // cleared at the end
}

TEST_F(CatalogueTest, AddedModelsAreStoredAsTypedAndSurviveARestart) {
  auto r = Run([&] {
    AddModel("m1", "k1", "Müller Lok");
    AddModel("m2", "k2", "Dampfwalze Größe 1");
    AddModel("m3", "k3", "Straßenbahn");
    Then(qxtest::Snapshot);
    Type("e");
  });
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_EQ(RecordCount(), 3);
  EXPECT_EQ(Record(1).substr(0, 31), " M1        K1        22.12.2026");
  EXPECT_EQ(Record(1).substr(31, 22), Cp("Müller Lok            "));
  EXPECT_EQ(Record(2).substr(31, 22), Cp("Dampfwalze Größe 1    "));
  EXPECT_EQ(Record(3).substr(31, 22), Cp("Straßenbahn           "));
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_NE(RowOf(r.snapshots[0], 8).find("Straßenbahn"), std::string::npos) << r.snapshots[0];

  r = Run([] {
    Then(qxtest::Snapshot);
    Type("y");
    Then(qxtest::Snapshot);
    Type("e");
  });
  ASSERT_EQ(r.snapshots.size(), 2u);
  EXPECT_NE(RowOf(r.snapshots[0], 8).find("Müller Lok"), std::string::npos) << r.snapshots[0];
  EXPECT_NE(RowOf(r.snapshots[1], 8).find("Dampfwalze Größe 1"), std::string::npos);
}

// The memo layer is there: the model table opens with its memo file, and the
// form shows its two free-text fields (general remarks, spare parts).
TEST_F(CatalogueTest, TheRecordFormShowsItsTwoFreeTextFields) {
  const auto r = Run([&] {
    AddModel("m1", "k1", "Lok");
    Then(qxtest::Snapshot);
    Type("e");
  });
  ASSERT_EQ(r.snapshots.size(), 1u);
  const std::string row = RowOf(r.snapshots[0], 20);
  const auto first = row.find("memo");
  ASSERT_NE(first, std::string::npos) << r.snapshots[0];
  EXPECT_NE(row.find("memo", first + 4), std::string::npos) << row;
}

TEST_F(CatalogueTest, ChangingAndMarkingAModelWritesOnlyThatRecord) {
  Run([&] {
    AddModel("a", "1", "Eins");
    AddModel("b", "2", "Zwei");
    Type("e");
  });
  const std::string second = Record(2);
  const auto r = Run([] {
    Type(Cp("ä"));  // change the first model
    Type("\r\r\r" "Erste Lok");
    Type(std::string(1, kCtrlW));
    Type("l");  // and mark it deleted
    Type("e");
  });
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(Record(1).substr(0, 1), "*");
  EXPECT_EQ(Record(1).substr(31, 22), "Erste Lok             ");
  EXPECT_EQ(Record(2), second);
}

TEST_F(CatalogueTest, MarkingTwiceRemovesTheMarkAndAnEmptyTableIgnoresIt) {
  auto r = Run([] { Type("le"); });
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(RecordCount(), 0);
  Run([&] {
    AddModel("a", "1", "Eins");
    Type("l");
    Type("e");
  });
  EXPECT_EQ(Record(1).substr(0, 1), "*");
  Run([] { Type("le"); });  // the deleted model is hidden: nothing is current
  EXPECT_EQ(Record(1).substr(0, 1), "*");
}

TEST_F(CatalogueTest, AUserAddsLeafsChangesMarksAndFindsEverythingAgain) {
  Run([&] {
    AddModel("Ü-1", "Öl", "Dampflok Brücke");
    AddModel("ä-2", "k2", "Größe 1");
    AddModel("m3", "k3", "Ärmelkanal");
    // Leafing follows the model numbers, folded: Ä-2 (AE-2), M3, Ü-1 (UE-1).
    Type(Ext(plat::scan::Down));  // from M3 to the last, Ü-1
    Type(Cp("ä") + "\r\r\r" + Cp("Dampflok Brücke II"));
    Type(std::string(1, kCtrlW));
    Type(Ext(plat::scan::Up) + "l");  // mark the third model added, M3
    Type("e");
  });
  const auto r = Run([] {
    Then(qxtest::Snapshot);
    Type(Ext(plat::scan::Down));  // over the marked M3
    Then(qxtest::Snapshot);
    Type("e");
  });
  ASSERT_EQ(r.snapshots.size(), 2u);
  EXPECT_NE(RowOf(r.snapshots[0], 4).find("Ä-2"), std::string::npos) << r.snapshots[0];
  EXPECT_NE(RowOf(r.snapshots[0], 8).find("Größe 1"), std::string::npos);
  EXPECT_NE(RowOf(r.snapshots[1], 4).find("Ü-1"), std::string::npos) << r.snapshots[1];
  EXPECT_NE(RowOf(r.snapshots[1], 4).find("ÖL"), std::string::npos) << r.snapshots[1];
  EXPECT_NE(RowOf(r.snapshots[1], 8).find("Dampflok Brücke II"), std::string::npos);
  EXPECT_EQ(Record(3).substr(0, 1), "*");
  if (qxtest::HaveDbfReader()) {
    const std::string json = qxtest::ReadWithDbfReader("QXMODELL.DBF");
    EXPECT_NE(json.find(R"("MODELLNR": "Ü-1", "KENNUNG": "ÖL")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("BEZ": "Dampflok Brücke II")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("deleted": [{"MODELLNR": "M3")"), std::string::npos) << json;
  }
}

// "T": every model in the framed table view in the current order, only to
// look at and move in; Esc returns to the model of the cursor row.
TEST_F(CatalogueTest, TheTableViewShowsEveryModelAndEndsOnTheCursorRow) {
  auto r = Run([] {
    Type("t");
    Then(qxtest::Snapshot);
    Type("k");
    Then([] {});
    Type("e");
  });
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_NE(r.snapshots[0].find("Datenbank ist leer.  Bitte eine Taste..."), std::string::npos)
      << r.snapshots[0];

  Run([&] {
    AddModel("m1", "k1", "Erste Lok");
    AddModel("m2", "k2", "Zweite Lok");
    AddModel("m3", "k3", "Dritte Lok");
    Type("e");
  });
  const std::string before = ReadFile("QXMODELL.DBF");
  r = Run([] {
    Type("t");
    Then(qxtest::Snapshot);
    // F2 and typing edit nothing; eleven steps right reach the twelfth column.
    Type(Ext(plat::scan::F2) + "x" + std::string(1, '\x15'));
    Then([] {});
    Type(Ext(plat::scan::Down) + std::string(11, '\t'));
    Then(qxtest::Snapshot);
    Type("\x1b");
    Then(qxtest::Snapshot);
    Type("e");
  });
  ASSERT_EQ(r.snapshots.size(), 3u);
  const std::string& view = r.snapshots[0];
  EXPECT_NE(RowOf(view, 5).find("Beenden mit -ESC- oder -Enter- "), std::string::npos) << view;
  EXPECT_NE(RowOf(view, 6).find("│MODELLNR───KENNUNG────BEZ─────"), std::string::npos) << view;
  EXPECT_NE(RowOf(view, 7).find("│M1        │K1        │Erste Lok "), std::string::npos) << view;
  EXPECT_NE(RowOf(view, 9).find("│M3        │K3        │Dritte Lok"), std::string::npos) << view;
  EXPECT_NE(RowOf(r.snapshots[1], 6).find("KATNR"), std::string::npos) << r.snapshots[1];
  EXPECT_NE(RowOf(r.snapshots[2], 4).find("M2"), std::string::npos) << r.snapshots[2];
  EXPECT_NE(RowOf(r.snapshots[2], 8).find("Zweite Lok"), std::string::npos) << r.snapshots[2];
  EXPECT_EQ(ReadFile("QXMODELL.DBF"), before);
  EXPECT_EQ(plat::headless::ExhaustedReads(), 0);
}

TEST_F(CatalogueTest, TheColourScreensUseTheirColours) {
  Run([&] {
    AddModel("a", "1", "Eins");
    Type("e");
  });
  auto r = Run([] {
    Then(qxtest::Snapshot);
    Type("e");
  });
  ASSERT_EQ(r.snapshots.size(), 1u);
  // Shown values stand in the SAY colour, black on light grey, as the labels.
  EXPECT_EQ(qxtest::SnapshotAttr(r, 0, 18, 4), 0x70);
  EXPECT_EQ(qxtest::SnapshotAttr(r, 0, 29, 4), 0x70);
  // The label of the current order, model number, stands out in blue.
  EXPECT_EQ(qxtest::SnapshotAttr(r, 0, 4, 4), 0x71);
  EXPECT_EQ((qxtest::SnapshotAttr(r, 0, 40, 24) >> 4) & 7, 3);  // the menu bar is cyan

}

// Only ColorScreen 1 on a colour display gets the colour screens; any other
// setting and a monochrome display (--mono) get the monochrome library.
TEST_F(CatalogueTest, MonochromeSettingsAndDisplaysGetTheMonochromeScreens) {
  struct Case {
    uint8_t colorScreen;
    bool monoDisplay;
  };
  for (const Case c : {Case{0, false}, Case{2, false}, Case{1, true}}) {
    SCOPED_TRACE("ColorScreen " + std::to_string(c.colorScreen) +
                 (c.monoDisplay ? " on a monochrome display" : ""));
    std::string install = Run([] { Type("e"); }).exitCode == 0 ? ReadFile("Install.dat") : "";
    ASSERT_EQ(install.size(), 20u);
    install[14] = static_cast<char>(c.colorScreen);
    qxtest::WriteFile("Install.dat", install);
    const auto r = Run(
        [] {
          Then(qxtest::Snapshot);
          Type("e");
        },
        c.monoDisplay);
    ASSERT_EQ(r.snapshots.size(), 1u);
    // A monochrome adapter knows only a black or a light background.
    int wrong = 0;
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        const int background = (qxtest::SnapshotAttr(r, 0, col, row) >> 4) & 7;
        if (background != 0 && background != 7 && wrong++ == 0)
          ADD_FAILURE() << "column " << col << " row " << row << " background " << background;
      }
    EXPECT_EQ(ReadFile("Install.dat")[14], static_cast<char>(c.colorScreen));  // left as set
  }
}

TEST_F(CatalogueTest, AnUnchangedOrCancelledFormWritesNothing) {
  Run([&] {
    AddModel("a", "1", "Eins");
    Type("e");
  });
  const std::string before = ReadFile("QXMODELL.DBF");
  const auto r = Run([] {
    Type(Cp("ä") + std::string(14, '\r'));  // every field left with Enter
    Type("n\x1b");                          // a new model, cancelled at once
    Type("nx");                             // typed into it, then cancelled
    Type("\x1b");
    Type("n" + std::string(1, kCtrlW));     // nothing typed but the preset date
    Then(qxtest::Snapshot);
    Type("e");
  });
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFile("QXMODELL.DBF"), before);
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_NE(RowOf(r.snapshots[0], 8).find("Eins"), std::string::npos) << r.snapshots[0];
}

// With no model to change, "Ä" opens the form of a new model: today's
// archive date is preset, shown and stored as with "N".
TEST_F(CatalogueTest, ChangeOnAnEmptyTableAddsAModelWithTodaysArchiveDate) {
  const auto r = Run([] {
    Type(Cp("Ä"));
    Then(qxtest::Snapshot);
    Type("neu" + std::string(1, kCtrlW) + "e");
  });
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_NE(RowOf(r.snapshots[0], 4).find("Archiviert am  : 22.12.2026"), std::string::npos)
      << r.snapshots[0];
  ASSERT_EQ(RecordCount(), 1);
  EXPECT_EQ(Record(1).substr(0, 11), " NEU       ");  // "@!" raises the letters
  EXPECT_EQ(Record(1).substr(21, 10), "22.12.2026");
}

TEST_F(CatalogueTest, LeafingRingsTheBellAtTheEndsButNotWithOneModel) {
  Run([&] {
    AddModel("a", "1", "Eins");
    Type("e");
  });
  auto r = Run([] {
    Type(Ext(plat::scan::Down) + Ext(plat::scan::Up) + "e");
  });
  EXPECT_EQ(r.tones, 0);

  Run([&] {
    AddModel("b", "2", "Zwei");
    Type("e");
  });
  r = Run([] {
    Type(Ext(plat::scan::Up));    // on the first: bell, stays
    Then(qxtest::Snapshot);
    Type(Ext(plat::scan::Down) + Ext(plat::scan::Down));  // past the last: bell, stays
    Then(qxtest::Snapshot);
    Type("e");
  });
  EXPECT_EQ(r.tones, 4);  // two tones per bell
  ASSERT_EQ(r.snapshots.size(), 2u);
  EXPECT_NE(RowOf(r.snapshots[0], 8).find("Eins"), std::string::npos) << r.snapshots[0];
  EXPECT_NE(RowOf(r.snapshots[1], 8).find("Zwei"), std::string::npos) << r.snapshots[1];
}

TEST_F(CatalogueTest, GoToFindsTheLastAndANumberedRecordAndRefusesOthers) {
  Run([&] {
    AddModel("a", "1", "Eins");
    AddModel("b", "2", "Zwei");
    AddModel("c", "3", "Drei");
    Type("e");
  });
  const auto r = Run([] {
    Type("g2");  // last record
    Then(qxtest::Snapshot);
    Type("g1");  // first record
    Then(qxtest::Snapshot);
    Type("g3" "2\r");  // record number 2
    Then(qxtest::Snapshot);
    Type("g3" "4\r");  // beyond the count
    Then(qxtest::Snapshot);
    Type(" ");
    Then(qxtest::Snapshot);
    Type("g3" "3\r");  // the count itself
    Then(qxtest::Snapshot);
    Type("g3" "0\r");  // zero
    Then(qxtest::Snapshot);
    Type(" e");
  });
  ASSERT_EQ(r.snapshots.size(), 7u);
  EXPECT_NE(RowOf(r.snapshots[0], 8).find("Drei"), std::string::npos) << r.snapshots[0];
  EXPECT_NE(RowOf(r.snapshots[1], 8).find("Eins"), std::string::npos) << r.snapshots[1];
  EXPECT_NE(RowOf(r.snapshots[2], 8).find("Zwei"), std::string::npos) << r.snapshots[2];
  EXPECT_EQ(RowOf(r.snapshots[3], 25), "        Ungültige Datensatznummer !!!");
  EXPECT_NE(RowOf(r.snapshots[4], 8).find("Zwei"), std::string::npos) << r.snapshots[4];
  EXPECT_NE(RowOf(r.snapshots[5], 8).find("Drei"), std::string::npos) << r.snapshots[5];
  EXPECT_NE(RowOf(r.snapshots[6], 25).find("Ungültige Datensatznummer !!!"), std::string::npos)
      << r.snapshots[6];
}

TEST_F(CatalogueTest, TheHelpLineFollowsTheHighlightedCommand) {
  const auto r = Run([] {
    Type(Ext(plat::scan::Right) + Ext(plat::scan::Right) + Ext(plat::scan::Right) +
         Ext(plat::scan::Right));  // to "Druck"
    Then(qxtest::Snapshot);
    Type(Ext(plat::scan::Left) + Ext(plat::scan::Left) + Ext(plat::scan::Left) +
         Ext(plat::scan::Left) + Ext(plat::scan::Left) + Ext(plat::scan::Left));  // wraps to "X"
    Then(qxtest::Snapshot);
    Type("e");
  });
  ASSERT_EQ(r.snapshots.size(), 2u);
  EXPECT_EQ(RowOf(r.snapshots[0], 25), " Drucken von Etiketten und Listen");
  EXPECT_EQ(qxtest::SnapshotAttr(r, 0, 80, 25), 0x70);  // the whole row, black on light grey
  EXPECT_EQ(RowOf(r.snapshots[1], 25), "");
}

// The clock shows the time of day at column 42 of row 1 while the program
// waits in the menu bar, in a menu and in the record form.
TEST_F(CatalogueTest, TheClockRunsInTheTopRowWhateverTheUserDoes) {
  for (const bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "monochrome" : "colour");
    const auto r = Run(
        [] {
          Then(qxtest::Snapshot);
          plat::headless::Wait(5000);
          Then(qxtest::Snapshot);
          Type("g");  // the go-to menu
          plat::headless::Wait(2000);
          Then(qxtest::Snapshot);
          Type("\x1b" "n" "m1");  // typing into a new model's form
          plat::headless::Wait(61000);
          Then(qxtest::Snapshot);
          Type("\x1b" "e");
        },
        mono);
    ASSERT_EQ(r.snapshots.size(), 4u);
    const char* expected[] = {" 10.00.00 ", " 10.00.05 ", " 10.00.07 ", " 10.01.08 "};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_NE(RowOf(r.snapshots[i], 1).find(expected[i]), std::string::npos) << r.snapshots[i];
      EXPECT_EQ(qxtest::SnapshotAttr(r, i, 43, 1), 0x70);  // black on light grey
    }
    EXPECT_NE(RowOf(r.snapshots[3], 4).find("M1"), std::string::npos) << r.snapshots[3];
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.screen, std::string(24, '\n'));  // stopped before the screen is cleared
  }
}

// The clock goes on in the table view and in the editor of a free text,
// whose windows leave the top row free.
TEST_F(CatalogueTest, TheClockRunsInTheTableViewAndTheEditor) {
  WriteCatalogue({{.number = "A1", .name = "Lok"}});
  const auto r = Run([] {
    Type("t");
    plat::headless::Wait(3000);
    Then(qxtest::Snapshot);
    Type("\x1b");
    Then([] {});  // the view empties the keyboard buffer as it ends
    Type("m2" "Kessel");
    plat::headless::Wait(4000);
    Then(qxtest::Snapshot);
    Type(plat::Ext(plat::scan::F10) + "e");
  });
  ASSERT_EQ(r.snapshots.size(), 2u);
  EXPECT_NE(r.snapshots[0].find("MODELLNR"), std::string::npos) << r.snapshots[0];
  EXPECT_NE(RowOf(r.snapshots[0], 1).find(" 10.00.03 "), std::string::npos) << r.snapshots[0];
  EXPECT_NE(r.snapshots[1].find("Kessel"), std::string::npos) << r.snapshots[1];
  EXPECT_NE(RowOf(r.snapshots[1], 1).find(" 10.00.07 "), std::string::npos) << r.snapshots[1];
  EXPECT_EQ(r.exitCode, 0);
}

TEST_F(CatalogueTest, AFailedWriteIsReportedAndTheUserCanTryAgain) {
  Run([&] {
    AddModel("a", "1", "Eins");
    Type("e");
  });
  const std::string before = ReadFile("QXMODELL.DBF");
  const auto r = Run([&] {
    // A full disk: the new model does not fit.
    Then([] { plat::SetDiskBudget(100); });
    AddModel("b", "2", "Zwei");
    Then(qxtest::Snapshot);
    Type("x");  // the message waits for a key
    // A change that the disk refuses.
    Then([] { plat::InjectFault(plat::FileOp::Write, 1, 5); });
    Type(Cp("ä") + "\r\r\rGeändert" + std::string(1, kCtrlW));
    Then(qxtest::Snapshot);
    Type("x");
    // Space freed: the same model again.
    Then([] {
      plat::ClearFaults();
      plat::SetDiskBudget(-1);
    });
    AddModel("b", "2", "Zwei");
    Type("e");
  });
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.snapshots.size(), 2u);
  for (const std::string& shot : r.snapshots) {
    EXPECT_NE(shot.find("Die Änderung wurde nicht gespeichert."), std::string::npos) << shot;
  }
  EXPECT_NE(r.snapshots[0].find("Fehler 101"), std::string::npos) << r.snapshots[0];
  EXPECT_NE(r.snapshots[1].find("Fehler 5"), std::string::npos) << r.snapshots[1];
  ASSERT_EQ(RecordCount(), 2);
  EXPECT_EQ(Record(1), before.substr(kHeader, kRecord));  // the refused change left it alone
  EXPECT_EQ(Record(2).substr(0, 11), " B         ");
  if (qxtest::HaveDbfReader()) {
    const std::string json = qxtest::ReadWithDbfReader("QXMODELL.DBF");
    EXPECT_NE(json.find("\"MODELLNR\": \"B\""), std::string::npos) << json;
  }
}

TEST_F(CatalogueTest, TheStoredTableReadsBackInAnIndependentDbaseReader) {
  if (!qxtest::HaveDbfReader()) GTEST_SKIP() << "python3-dbfread is not installed";
  Run([&] {
    AddModel("m1", "k1", "Müller Lok");
    AddModel("m2", "k2", "Größe");
    Type("l");
    Type("e");
  });
  const std::string json = qxtest::ReadWithDbfReader("QXMODELL.DBF");
  EXPECT_NE(json.find(R"("MODELLNR": "M1", "KENNUNG": "K1", "ARCHIVIERT": "22.12.2026", )"
                      R"("BEZ": "Müller Lok")"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("deleted": [{"MODELLNR": "M2")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("BEZ": "Größe")"), std::string::npos) << json;
}

}  // namespace
