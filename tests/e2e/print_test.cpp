// The print command "D": lists to the screen, the printer port and a file
// for an order and filter, labels from the label mask; what reaches the
// port (LPT1 set to a file) and the files is compared byte for byte.
#include <cstdlib>
#include <filesystem>

#include "cataloguetest.h"

namespace {

using namespace e2etest;

const std::vector<Model> kModels = {
    {.number = "M1", .id = "AB-1", .archived = "21.12.2026", .name = "Lok Müller", .year = "1925",
     .drive = "Dampf", .power = "900 PS", .scale = "1:87", .maker = "Märklin", .catalogue = "3005"},
    {.number = "M2", .id = "XY-2", .archived = "01.03.2025", .name = "Größe Walze", .scale = "1:32",
     .maker = "Wiking", .catalogue = "K-2"},
    {.number = "A3", .id = "ab-3", .archived = "15.06.2024", .name = "Straßenbahn", .drive = "elektrisch",
     .catalogue = "T-3"},
    {.number = "M4", .id = "AB-0", .name = "Verschrottet", .deleted = true},
};

class PrintTest : public CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    WriteCatalogue(kModels);
    ::setenv("LPT1", "lpt1.txt", 1);
  }
  // The settings file with these label settings (port LPT1, colour screens).
  static void WriteSettings(uint8_t margin, bool nlq, bool german) {
    std::string bytes(10, '\0');
    bytes += std::string{static_cast<char>(margin), 1, static_cast<char>(nlq), static_cast<char>(german), 1, 2,
                         'D', '-', 0, 0};
    qxtest::WriteFile("Install.dat", bytes);
  }
};

// List 4 (short inventory) of the models whose identifier begins with AB,
// by identifier: the deleted AB-0 is not among them.
const std::string kInventoryOfAB = Cp(
    "\r\nSeite Nr. 1\r\n22.12.2026 10:00:00\r\n\r\n"
    "                                 MODELLKATALOG\r\n"
    "                       Bestandsverzeichnis (Kurzfassung)\r\n"
    "\r\n"
    "  Modell-Nr. Kennung    Bezeichnung            Maßstab  Hersteller       vor-  \r\n"
    "                                                                         handen\r\n"
    "  ---------- ---------- ---------------------- -------- ---------------- ------\r\n"
    "\r\n"
    "  M1         AB-1       Lok Müller             1:87     Märklin\r\n"
    "  A3         ab-3       Straßenbahn\r\n"
    "\f");

TEST_F(PrintTest, AListGoesToAFileThePortAndTheScreenForTheOrderAndFilterChosen) {
  const auto r = Run([] {
    // List 4, by identifier, identifiers beginning with AB, into the file LISTE.
    Type("d4" "2" "ab\r" "3" "liste\r");
    Then(qxtest::Snapshot);
    Type("d4" "2" "ab\r" "2");  // the same to the printer
    Then([] {});
    Type("d4" "1" " \r" "1");  // every model, by number, to the screen
    Then(qxtest::Snapshot);
    Type(" ");
    Then(qxtest::Snapshot);
    Type("e");
  });
  ASSERT_EQ(r.exitCode, 0);
  const std::string file = ReadFile("LISTE.TXT");
  EXPECT_EQ(file, kInventoryOfAB);
  EXPECT_EQ(ReadFile("lpt1.txt"), file);
  ASSERT_EQ(r.snapshots.size(), 3u);
  // The order chosen stays, the filter does not; the model shown stays.
  // The filter made the first model that passes current: M1.
  EXPECT_NE(RowOf(r.snapshots[0], 8).find("Lok Müller"), std::string::npos) << r.snapshots[0];
  EXPECT_EQ(qxtest::SnapshotAttr(r, 0, 29, 4), 0x71);
  // On the screen every model by number, the page head whole (the activity
  // indicator keeps off row 1).
  const std::string& screen = r.snapshots[1];
  EXPECT_EQ(RowOf(screen, 1), "Seite Nr. 1") << screen;
  EXPECT_NE(screen.find("  A3         ab-3       Straßenbahn\n  M1         AB-1       Lok Müller "), std::string::npos)
      << screen;
  EXPECT_NE(RowOf(screen, 13).find("  M2         XY-2       Größe Walze"), std::string::npos) << screen;
  EXPECT_EQ(RowOf(screen, 25), "Ende des Reports. Weiter: Taste drücken...");
  EXPECT_NE(RowOf(r.snapshots[2], 8).find("Lok Müller"), std::string::npos) << r.snapshots[2];
  EXPECT_EQ(qxtest::SnapshotAttr(r, 2, 4, 4), 0x71);
}

// A list sent to a file: the name is checked in its field, which stays open
// until it is right; a name without "." gets ".TXT"; the catalogue's own
// files are never written over.
TEST_F(PrintTest, TheFileNameIsCheckedAndGetsItsExtension) {
  struct Case {
    std::string typed;
    std::string file;  // empty: refused with `refusal`
    std::string refusal = "Falscher Dateiname.";
  };
  const std::string own = "gehört zum Katalog";
  const Case cases[] = {
      {"liste", "LISTE.TXT"},
      {"liste.dat", "LISTE.DAT"},
      {"listendruck", "LISTENDRUCK.TXT"},
      {"a b", ""},
      {"blinker", ""},
      {"page=2", ""},
      {"*", ""},
      {"qxmodell.dbf", "", "Die Datei QXMODELL.DBF " + own},
      {"qxmodell.dbt", "", own},
      {"qxmodel3.ind", "", own},
      {"install.dat", "", own},
      {"qxmodel.lst", "", own},
      {"color.lib", "", own},
  };
  std::string table, settings;  // as the first run left them
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto r = Run([&] {
      // Twelve characters fill the field, which then leaves it without Enter.
      Type("d1" "1" " \r" "3" + c.typed + (c.typed.size() < 12 ? "\r" : ""));
      Then(qxtest::Snapshot);
      if (c.file.empty()) Type(" \x1b");  // the message, then the input given up
      Type("e");
    });
    ASSERT_EQ(r.snapshots.size(), 1u);
    if (c.file.empty()) {
      EXPECT_NE(r.snapshots[0].find(c.refusal), std::string::npos) << r.snapshots[0];
      EXPECT_GE(r.tones, 1);
    } else {
      EXPECT_EQ(ReadFile(c.file).substr(0, 13), "\r\nSeite Nr. 1");
      std::filesystem::remove(c.file);
    }
    for (const auto& entry : std::filesystem::directory_iterator("."))
      EXPECT_NE(entry.path().extension(), ".TXT") << entry.path();
    if (table.empty()) {
      table = ReadFile("QXMODELL.DBF");
      settings = ReadFile("Install.dat");
    }
    EXPECT_EQ(ReadFile("QXMODELL.DBF"), table);
    EXPECT_EQ(ReadFile("Install.dat"), settings);
  }
}

TEST_F(PrintTest, EscInTheDestinationMenuPrintsNothingAndKeepsTheModel) {
  const auto r = Run([] {
    Type("d1" "4" " \r" "\x1b");
    Then(qxtest::Snapshot);
    Type("e");
  });
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_NE(RowOf(r.snapshots[0], 8).find("Straßenbahn"), std::string::npos) << r.snapshots[0];
  EXPECT_EQ(qxtest::SnapshotAttr(r, 0, 4, 8), 0x71);  // the order chosen stays
  EXPECT_FALSE(std::filesystem::exists("lpt1.txt"));
}

// One label for the model shown (A3) with the German character set, the
// margin 5 and the near-letter-quality switch, from a mask of the user's own.
TEST_F(PrintTest, ALabelIsTheMaskFilledWithTheModelsValues) {
  WriteSettings(5, true, true);
  qxtest::WriteFile("qxmodell.msk", Cp("Modell #MODELLNR# #KENNUNG#\r\n"
                                       "#KATNR# und #KATNR#\r\n"   // only the first is replaced
                                       "Größe: #MASS#(#BAUJAHR#)\n"  // empty fields vanish; an LF alone
                                       "#BEZEICHNUNG#\r"             // a CR alone
                                       "Ä Ö Ü ä ö ü ß é\r\n"
                                       "\r\n"
                                       "#HERSTELLER#Ende") +  // the last line without its end
                                        "\x1a nach dem Textende");
  const auto r = Run([] { Type("d6e"); });
  ASSERT_EQ(r.exitCode, 0);
  const std::string nlq = "\x1bx1     ";
  EXPECT_EQ(ReadFile("lpt1.txt"), nlq + "Modell A3  ab-3 \r\n" +
                                      nlq + "T-3  und #KATNR#\r\n" +
                                      nlq + "Gr|~e: ()\r\n" +
                                      nlq + "Stra~enbahn \r\n" +
                                      nlq + "[ \\ ] { | } ~ " + Cp("é") + "\r\n" +
                                      nlq + "\r\n" +
                                      nlq + "Ende\r\n");
}

// Labels for every model whose identifier begins with AB, by identifier,
// from the shipped mask with the settings' defaults (margin 4).
TEST_F(PrintTest, LabelsForManyModelsFollowTheOrderAndFilter) {
  const auto r = Run([] {
    Type("d7" "2" "ab\r");
    Then(qxtest::Snapshot);
    Type("e");
  });
  ASSERT_EQ(r.exitCode, 0);
  const std::string blank = "    \r\n";
  EXPECT_EQ(ReadFile("lpt1.txt"), Cp("    Lok Müller \r\n"
                                     "    Nr. M1  Kennung AB-1 \r\n"
                                     "    Baujahr 1925  Maßstab 1:87 \r\n"
                                     "    Dampf  900 PS \r\n"
                                     "    Märklin  Kat.-Nr. 3005 \r\n"
                                     "    Archiviert am 21.12.2026 \r\n") +
                                      blank + blank + blank +
                                      Cp("    Straßenbahn \r\n"
                                         "    Nr. A3  Kennung ab-3 \r\n"
                                         "    Baujahr  Maßstab \r\n"
                                         "    elektrisch  \r\n"
                                         "     Kat.-Nr. T-3 \r\n"
                                         "    Archiviert am 15.06.2024 \r\n") +
                                      blank + blank + blank);
  ASSERT_EQ(r.snapshots.size(), 1u);
  // The model shown when printing began (the first that passed), the order kept.
  EXPECT_NE(RowOf(r.snapshots[0], 8).find("Lok Müller"), std::string::npos) << r.snapshots[0];
  EXPECT_EQ(qxtest::SnapshotAttr(r, 0, 29, 4), 0x71);
}

// A filter that no model passes prints nothing, not every model.
TEST_F(PrintTest, AFilterWithoutMatchesPrintsNothing) {
  const auto r = Run([] {
    Type("d7" "2" "zz\r");
    Then(qxtest::Snapshot);
    Type(" d3" "2" "zz\r");
    Then([] {});
    Type(" e");
  });
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_NE(r.snapshots[0].find("Keinen entsprechenden Datensatz gefunden."), std::string::npos) << r.snapshots[0];
  EXPECT_FALSE(std::filesystem::exists("lpt1.txt"));
  EXPECT_EQ(plat::headless::ExhaustedReads(), 0);
}

// Nothing that fails while printing ends the catalogue: a message names the
// file or the port, and the user goes on.
TEST_F(PrintTest, AMissingMaskOrListAndAFailingPortAreToldAndTheCatalogueGoesOn) {
  const std::string data = std::getenv("QXMODELL_DATA");
  struct Case {
    const char* name;
    std::function<void()> before;  // in the test, before the program starts
    std::function<void()> atBar;   // in the program, at the menu bar
    std::string keys;
    std::string shown;
  };
  const Case cases[] = {
      {"no label mask",
       [&] {
         for (const char* lib : {"COLOR.LIB", "MONO.LIB"})
           std::filesystem::copy_file(data + "/" + lib, lib, std::filesystem::copy_options::overwrite_existing);
         ::setenv("QXMODELL_DATA", "/nonexistent", 1);
       },
       [] {}, "d6", "Die Etikettenmaske QXMODELL.msk kann nicht geöffnet werden."},
      {"no list file", [] {}, [] {}, "d1" "1" " \r", "Die Datei QXMODEL.LST wurde nicht gefunden."},
      {"a damaged list file", [] { qxtest::WriteFile("QXMODEL2.LST", "keine Liste"); }, [] {},
       "d2" "1" " \r" "1", "Die Liste QXMODEL2.LST wurde nicht gedruckt."},
      {"the port does not open", [&] { ::setenv("QXMODELL_DATA", data.c_str(), 1); },
       [] { plat::InjectFault(plat::FileOp::Open, 1, plat::doserr::TooManyFiles); }, "d6",
       "Die Druckerschnittstelle LPT1 kann nicht geöffnet werden."},
      // It takes the whole job and then fails (a spooler without a printer).
      {"the port's command fails", [] { ::setenv("LPT1", "|sh -c \"cat >/dev/null; exit 1\"", 1); }, [] {}, "d6",
       "Der Druckauftrag an LPT1 ist fehlgeschlagen."},
      {"the port is not ready", [] { ::setenv("LPT1", "/nonexistent/lpt1.txt", 1); }, [] {}, "d6",
       "Drucker ist nicht bereit , bitte eine Taste drücken"},
      {"the port is not ready for many", [] {}, [] {}, "d7" "1" " \r",
       "Drucker ist nicht bereit , bitte eine Taste drücken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    const auto r = Run([&] {
      Then(c.atBar);
      Type(c.keys);
      Then(qxtest::Snapshot);
      Type("\x1b");  // the message or the prompt; with many labels Esc ends them
      Then(qxtest::Snapshot);
      Type("e");
    });
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.snapshots.size(), 2u);
    EXPECT_NE(r.snapshots[0].find(c.shown), std::string::npos) << r.snapshots[0];
    EXPECT_NE(RowOf(r.snapshots[1], 24).find("Suchen  Löschen"), std::string::npos) << r.snapshots[1];
    EXPECT_EQ(plat::headless::ExhaustedReads(), 0);
  }
}

}  // namespace
