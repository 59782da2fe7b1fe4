// The record commands of the view driven by key scripts: refusals by the
// option words, the silent view of PLAIN, editing cells of every type,
// append with the Enter rule, pack, delete and recall, go to, changing the
// command, and a write that fails. The table file is read back each time.
#include <gtest/gtest.h>

#include "browsetest.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "index/index.h"

namespace {

using namespace browsetest;
using tabletest::Column;

const std::vector<Column> kNameAndNumber = {{"NAME", 'C', 8}, {"NR", 'N', 4}};

class CommandsTest : public BrowseTest {
 protected:
  // Three records "abc"/1, "def"/2, "ghi"/3; record 2 marked deleted when asked.
  static void OpenThree(bool secondDeleted = false) {
    Open(kNameAndNumber, {Record(kNameAndNumber, {"abc", "   1"}),
                          Record(kNameAndNumber, {"def", "   2"}, secondDeleted),
                          Record(kNameAndNumber, {"ghi", "   3"})});
  }
};

TEST_F(CommandsTest, RefusalsFollowTheOptionWordsAndDropTheWaitingKeys) {
  struct Case {
    std::string command, keys;
    bool onDeleted;
    std::string text;  // empty: refused without a word
  };
  const std::string f2 = Ext(scan::F2);
  const Case cases[] = {
      {"NOMODIFY", f2, false, "Editiere Datensätze"},
      {"NOMODIFY", "xyz", false, "Editiere Datensätze"},
      {"FIELDS [-NAME NR]", f2, false, "Editiere dieses Feld"},
      {"NOAPPEND", Ext(scan::F3), false, "Datensätze angehängt"},
      {"NOMODIFY", Ext(scan::F3), false, "Datensätze angehängt"},
      {"NOPACK", Ext(scan::F4), false, "Packen"},
      {"NODELETE", kCtrlU, false, "Datensätze gelöscht"},
      {"NODELETE", kCtrlU, true, "Rückruf der Datensätze"},
      {"", Ext(scan::F6), false, "Kein Index offen. Finde Datensätze"},
      {"", Ext(scan::F7), false, "Änderung des BROWSE Befehls"},
      {"NOMODIFY NOPROMPT", "xyz", false, ""},
      {"NOMODIFY NOPROMPT", kCtrlU, false, ""},
  };
  for (const Case& c : cases) {
    table::CloseDatabases();
    OpenThree(c.onDeleted);
    if (c.onDeleted) table::GO(2);
    const std::string before = qxtest::ReadFile("T.DBF");
    std::string shown;
    uint8_t colour = 0;
    std::size_t waiting = 99;
    Type(c.keys);
    Then([&] {
      shown = Line(25);
      colour = Attr(1, 25);
      waiting = plat::headless::PendingKeys();
    });
    Type("k");  // the key the refusal waits for
    Then([] {});
    browse::BROWSE(c.command);
    const std::string label = c.command + " / " + c.text;
    if (c.text.empty()) {
      EXPECT_EQ(shown.find("nicht erlaubt"), std::string::npos) << label;
    } else {
      EXPECT_EQ(shown, c.text + " nicht erlaubt. Taste drücken...") << label;
      EXPECT_EQ(colour, 0x0E) << label;
      EXPECT_EQ(Line(25), "") << label;  // the prompt row is put back
    }
    EXPECT_EQ(waiting, 1u) << label;  // only the "k" after it
    EXPECT_EQ(qxtest::ReadFile("T.DBF"), before) << label;
  }
}

TEST_F(CommandsTest, PlainOnlyShowsAndMoves) {
  OpenThree();
  const std::string before = qxtest::ReadFile("T.DBF");
  std::string screen;
  Then([&] { screen = plat::headless::Screen(); });
  for (uint8_t f = scan::F1; f <= scan::F10; ++f) Type(Ext(f));
  Type(kCtrlU + "x" + Ext(scan::CtrlHome) + "\x01");
  std::string after;
  std::size_t waiting = 99;
  Then([&] {
    after = plat::headless::Screen();
    waiting = plat::headless::PendingKeys();
  });
  Type(Ext(scan::Down));
  browse::BROWSE("PLAIN");
  EXPECT_EQ(after, screen);
  EXPECT_EQ(waiting, 2u);  // only the Down after it
  EXPECT_EQ(table::RecNo(), 2);
  EXPECT_EQ(qxtest::ReadFile("T.DBF"), before);
}

TEST_F(CommandsTest, ALetterReplacesTheFirstCharacterAndF2StartsBehindTheText) {
  struct Case {
    std::string keys, stored;
  };
  const Case cases[] = {
      {"x\r", "xbc     "},
      {Ext(scan::F2) + "yz\r", "abcyz   "},
      {Ext(scan::F2) + "\b\bQ\r", "aQ      "},
      {"\x04"
       "Z\r",
       "aZc     "},  // Ctrl-D starts the edit and moves right in it
  };
  for (const Case& c : cases) {
    table::CloseDatabases();
    OpenThree();
    Browse("", c.keys);
    EXPECT_EQ(Stored(1).substr(1, 8), c.stored) << c.stored;
    EXPECT_EQ(Stored(2), Record(kNameAndNumber, {"def", "   2"})) << c.stored;
    EXPECT_EQ(Attr(1, 3), 0x4E) << c.stored;  // Enter stays on the cell
  }
}

TEST_F(CommandsTest, AnEditInANarrowColumnKeepsTheRestOfTheField) {
  const std::vector<Column> fields = {{"TEXT", 'C', 100}};
  const std::string text = "abcdefghij" + std::string(80, '-') + "0123456789";
  Open(fields, {Record(fields, {text})});
  Browse("", "X\r");
  EXPECT_EQ(Stored(1), " X" + text.substr(1));
  // Ctrl-Y blanks what the column shows.
  Browse("", Ext(scan::F2) + Ext(scan::Home) +
                 "\x19"
                 "neu\r");
  EXPECT_EQ(Stored(1), " neu" + std::string(77, ' ') + text.substr(80));
}

TEST_F(CommandsTest, EditsOfEachFieldTypeAreWrittenBack) {
  struct Case {
    Column field;
    std::string stored, keys, after;
  };
  const Case cases[] = {
      {{"N", 'N', 6}, "    12", "7\r", "     7"},
      {{"N", 'N', 6},
       "    12",
       "-\x04\x04\x04\x04"
       "5\r",
       "   -15"},
      {{"R", 'N', 7, 2}, "  12.50", "3\r", "   3.00"},
      {{"R", 'N', 7, 2},
       "  12.50",
       Ext(scan::F2) + "\x19"
                       "4,25\r",
       "   4.25"},
      {{"L", 'L', 1}, "F", "J", "T"},
      {{"L", 'L', 1}, "T", "n", "F"},
      {{"D", 'D', 8}, "20261222", "01\r", "20261201"},
  };
  for (const Case& c : cases) {
    table::CloseDatabases();
    const std::vector<Column> fields = {c.field};
    Open(fields, {" " + c.stored});
    Browse("", c.keys);
    EXPECT_EQ(Stored(1), " " + c.after) << c.field.name << " " << c.stored << " -> " << c.after;
  }
}

int32_t gMemoSeen = -1;
void FakeMemoEditor(int32_t& block, const std::string&) {
  gMemoSeen = block;
  block = 42;
}

TEST_F(CommandsTest, AMemoColumnRunsTheMemoEditorAtOnce) {
  const std::vector<Column> fields = {{"NAME", 'C', 4}, {"TEXT", 'M', 10}};
  for (const std::string& key : {Ext(scan::F2), Ext(scan::CtrlHome)}) {
    table::CloseDatabases();
    Open(fields, {Record(fields, {"abc", "         7"})});
    forms::MemoEditProc = FakeMemoEditor;
    gMemoSeen = -1;
    Browse("", Ext(scan::Right) + "x" + key);  // a letter does not start it
    forms::MemoEditProc = nullptr;
    EXPECT_EQ(gMemoSeen, 7);
    EXPECT_EQ(Stored(1), Record(fields, {"abc", "        42"}));
  }
}

TEST_F(CommandsTest, AppendAsksAndThenEditsTheNewRecordWhereEnterMovesOn) {
  // Declined: nothing is added.
  OpenThree();
  Browse("", Ext(scan::F3) + "n");
  EXPECT_EQ(table::RecCount(), 3);

  // Accepted: a blank record at the end, its first cell edited at once;
  // Enter moves on to the next column until another record is current.
  std::string question;
  Type(Ext(scan::F3));
  Capture(question, 25);
  Type(
      "j"
      "neu\r"
      "99\r");
  Type(Ext(scan::Up) + Ext(scan::Down) + Ext(scan::Left) + "N\r");
  browse::BROWSE("");
  EXPECT_EQ(question, "Datensätze anhängen? N");
  ASSERT_EQ(table::RecCount(), 4);
  EXPECT_EQ(Stored(4), " Neu       99");
  EXPECT_EQ(Line(6), "Neu     │  99");
  EXPECT_EQ(Attr(1, 6), 0x4E);  // still on the first column: Enter stays again
  EXPECT_EQ(table::RecNo(), 4);

  // NOPROMPT appends without asking.
  Browse("NOPROMPT", Ext(scan::F3) + "x\r");
  EXPECT_EQ(table::RecCount(), 5);
  EXPECT_EQ(Stored(5), " x          0");
}

TEST_F(CommandsTest, PackAsksRemovesTheMarkedRecordsAndEndsOnAnEmptyTable) {
  tabletest::WriteLetters("T.DBF", 5, {2, 4});
  table::Select(1);
  table::USE("T", nullptr, 0);
  table::GO(3);
  Browse("", Ext(scan::F4) + "n");
  EXPECT_EQ(table::RecCount(), 5);
  EXPECT_EQ(table::RecNo(), 1);  // a declined pack still goes to the first record

  std::string working;
  Type(Ext(scan::F4) + "j");
  Then([&] { working = Line(3) + "|" + Line(4) + "|" + Line(5) + "|" + Line(6); });
  browse::BROWSE("");
  EXPECT_EQ(table::RecCount(), 3);
  EXPECT_EQ(working, "R1|R3|R5|");

  table::CloseDatabases();
  tabletest::WriteLetters("T.DBF", 2, {1, 2});
  table::Select(1);
  table::USE("T", nullptr, 0);
  Type(Ext(scan::F4));
  Then([] {});  // the view ends by itself: no key is read after the pack
  Type("z");
  browse::BROWSE("NOPROMPT");
  EXPECT_EQ(table::RecCount(), 0);
  EXPECT_EQ(plat::headless::PendingKeys(), 1u);
}

TEST_F(CommandsTest, CtrlUMarksAndRecallsAndAHiddenRowLeavesThePage) {
  OpenLetters(4);
  std::string status;
  uint8_t colour = 0;
  Type(Ext(scan::Down) + kCtrlU);
  Then([&] {
    status = Line(24);
    colour = Attr(1, 4);
  });
  Type(Ext(scan::Up));
  browse::BROWSE("");
  EXPECT_EQ(Stored(2)[0], '*');
  EXPECT_EQ(status.substr(status.size() - 3), "Del");
  EXPECT_EQ(colour, 0x4E);
  EXPECT_EQ(Attr(1, 4), 0x40);  // the deleted colours once the cursor left it
  Browse("", Ext(scan::Down) + kCtrlU);
  EXPECT_EQ(Stored(2)[0], ' ');

  // Hidden: the rows below move up; the last row goes to the one before.
  struct Case {
    int records;
    std::string keys;
    std::vector<std::string> rows;  // rows 3 to 6 afterwards
    int current;
  };
  const Case cases[] = {
      {4, Ext(scan::Down) + kCtrlU, {"R1", "R3", "R4", ""}, 3},
      {4, Ext(scan::End) + kCtrlU, {"R3", "", "", ""}, 3},
      {4,
       Ext(scan::PgDn) + Ext(scan::Down) + Ext(scan::Down) + Ext(scan::Down) + kCtrlU,
       {"R1", "R2", "R3", ""},
       3},
      {1, kCtrlU, {"R1", "", "", ""}, 2},  // nothing left: the view ends as it is
  };
  for (const Case& c : cases) {
    table::CloseDatabases();
    plat::ClrScr();
    OpenLetters(c.records);
    table::HideDeleted = true;
    Browse("", c.keys);
    table::HideDeleted = false;
    for (int r = 0; r < 4; ++r) EXPECT_EQ(Line(3 + r), c.rows[r]) << c.keys.size() << " row " << r;
    EXPECT_EQ(table::RecNo(), c.current) << c.keys.size();
  }
}

TEST_F(CommandsTest, GoToRefusesZeroAndReachesTheLastRecord) {
  OpenLetters(30);
  std::string prompt, range;
  Type(Ext(scan::F5));
  Capture(prompt, 25);
  Type(kCtrlY + "0\r");
  Capture(range, 1);
  Type("k");  // the range notice empties the keyboard after its key
  Then([] {});
  Type(kCtrlY + "30\r");
  browse::BROWSE("");
  EXPECT_EQ(prompt, "Zum Datensatz      1");
  EXPECT_EQ(range, "                  Reichweite = 1 bis 30   Taste drücken...");
  EXPECT_EQ(table::RecNo(), 30);
  EXPECT_EQ(Line(3), "R30");
  EXPECT_EQ(Line(25), "");
}

TEST_F(CommandsTest, F7ChangesTheCommandForTheRestOfTheView) {
  const std::vector<Column> fields = {{"A", 'C', 3}, {"B", 'C', 3}};
  Open(fields, {Record(fields, {"a1", "b1"}), Record(fields, {"a2", "b2"})});
  // The first data row is row 21: the box goes on rows 20 to 25.
  browse::BrowseWindow(1, 19, 80, 25, 0, "");
  std::string top, bottom;
  Type(Ext(scan::Down) + Ext(scan::F7));
  Then([&] {
    top = Line(20);
    bottom = Line(25);
  });
  Type(kCtrlY + "fields [b \"Bee\"] command" + kCtrlW);
  browse::BROWSE("COMMAND");
  EXPECT_EQ(top.substr(0, 3), "╔");
  EXPECT_NE(top.find("Browse Command"), std::string::npos);
  EXPECT_EQ(bottom.substr(0, 3), "╚");
  EXPECT_EQ(Line(20), "Bee" + Repeat("─", 77));
  EXPECT_EQ(Line(21), "b1");
  EXPECT_EQ(Line(22), "b2");
  EXPECT_EQ(table::RecNo(), 1);  // the record of the first data row
}

TEST_F(CommandsTest, AFailedWriteIsToldOnThePromptRow) {
  OpenThree();
  std::string shown;
  plat::InjectFault(plat::FileOp::Write, 1, plat::doserr::DiskFull);
  Type("x\r");
  Capture(shown, 25);
  Type("k");
  Then([] {});
  browse::BROWSE("");
  EXPECT_EQ(shown.substr(0, 14), "Fehler Nr. 39 ");
  EXPECT_EQ(Stored(1), Record(kNameAndNumber, {"abc", "   1"}));
  EXPECT_EQ(Line(3), "abc     │   1");  // the view shows what the file holds
}

// The key of the letters table's index: the name as stored.
std::string NameKey() { return table::FieldText(1); }

class IndexedTest : public CommandsTest {
 protected:
  // A table of names, in the file in the order given, opened with an index
  // on the name as its controlling index.
  static void OpenIndexed(const std::vector<std::string>& names) {
    const std::vector<Column> fields = {{"NAME", 'C', 5}};
    std::vector<std::string> records;
    for (const std::string& n : names) records.push_back(Record(fields, {n}));
    Open(fields, records);
    idx::Index_On("T.IND", NameKey);
    idx::Set_Index_To(1, "T.IND", NameKey);
    table::GoTop();
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  }
  static std::string Rows(int from, int to) {
    std::string s;
    for (int r = from; r <= to; ++r) s += (s.empty() ? "" : "|") + Line(r);
    return s;
  }
};

TEST_F(IndexedTest, TheStatusLineAndLegendNameTheControllingIndex) {
  OpenIndexed({"d", "b", "f"});
  Browse("", Ext(scan::Down));
  EXPECT_EQ(Line(1), "^U=Lösch. Enter/ESC=Verlassen F2=Edit F3=Anhängen F4=Pack F5=Geh zu F6=Finde");
  EXPECT_EQ(Rows(3, 5), "b|d|f");
  EXPECT_EQ(Line(24), "BROWSE ║<C:>║T           ║T.IND       ║KL:  5║d        ║Rec:1/3" +
                          std::string(12, ' ') + "║");
}

TEST_F(IndexedTest, AnEditThatMovesTheRecordIsFollowedUnlessNoFollow) {
  struct Case {
    std::string command, keys, rows;  // rows 3 to 6 afterwards
    std::string current;
  };
  const std::string down = Ext(scan::Down);
  const Case cases[] = {
      {"", down + "z\r", "h|z||", "z"},                       // one row above it: h
      {"", down + down + "a\r", "a|b|d|h", "a"},               // first now: no row above
      {"NOFOLLOW", down + "z\r", "b|f|h|z", "b"},               // the first row's record
      {"NOFOLLOW", "z\r", "d|f|h|z", "d"},                      // it was first: the second's
      {"", down + "c\r", "b|c|f|h", "c"},                      // its place stays the same
  };
  for (const Case& c : cases) {
    table::CloseDatabases();
    OpenIndexed({"d", "b", "f", "h"});
    Browse(c.command, c.keys);
    EXPECT_EQ(Rows(3, 6), c.rows) << c.command << " " << c.current;
    EXPECT_EQ(table::FieldText(1), Pad(c.current, 5)) << c.command << " " << c.current;
  }
}

TEST_F(IndexedTest, FindGoesToTheFirstKeyThatBeginsWithTheText) {
  OpenIndexed({"dora", "anna", "doris", "emil"});
  std::string offered, missing;
  Type(Ext(scan::F6));
  Capture(offered, 25);
  Type("dor\r");  // the first key typed clears the offered text
  Type(Ext(scan::F6) + "x\r");
  Capture(missing, 25);
  Type("k");
  browse::BROWSE("");
  EXPECT_EQ(offered, "Finde: anna");
  EXPECT_EQ(missing, "x NICHT gefunden. Taste drücken...");
  EXPECT_EQ(Rows(3, 5), "dora|doris|emil");
  EXPECT_EQ(table::FieldText(1), "dora ");
}

TEST_F(CommandsTest, SearchFindsTheTextOnlyInShownFields) {
  const std::vector<Column> fields = {{"A", 'C', 6}, {"B", 'C', 10}, {"C", 'C', 30}};
  std::vector<std::string> records;
  for (int n = 1; n <= 6; ++n) records.push_back(Record(fields, {"a" + std::to_string(n), "b", "c"}));
  records[1] = Record(fields, {"a2", "Gesucht", "c"});         // not a column of the view
  records[4] = Record(fields, {"a5", "b", "noch gesucht"});    // shown
  Open(fields, records);
  std::string searching, missing;
  Type(Ext(scan::F8) + "GESUCHT\r");
  Then([] {});
  Type(Ext(scan::F8) + Ext(scan::F8));  // an empty text ends the search
  Type("\r" + Ext(scan::F8) + "nirgends\r");
  Capture(missing, 25);
  Type("k");
  browse::BROWSE("FIELDS [A C] NOMENU");
  EXPECT_EQ(missing, "nirgends NICHT gefunden. Taste drücken...");
  EXPECT_EQ(table::RecNo(), 5);
  EXPECT_EQ(Line(1), "C" + Repeat("─", 79));  // the column becomes the first one shown
  EXPECT_EQ(Line(2), "noch gesucht");
  EXPECT_EQ(Line(3), "c");
}

}  // namespace
