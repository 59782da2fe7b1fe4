// The table view driven by key scripts on the headless back end: when it
// runs at all, its layout with and without the option words, the window of
// the catalogue, columns and headings, the legend and status line, moving
// over records and columns, deleted rows, and what it gives back at the end.
#include <gtest/gtest.h>

#include "browsetest.h"
#include "platform/console.h"

namespace {

using namespace browsetest;
using tabletest::Column;

// Adds nothing to the fixture; the class gives these tests their suite name. A typical test writes
// T.DBF, queues a key script, runs BROWSE until it returns and then reads the headless screen,
// whose last page is still standing, along with the current record. Attribute 0x4E marks the
// cursor cell. Loops close the databases before each case so that T.DBF can be written anew and
// opened again in area 1.
class ViewTest : public BrowseTest {};

TEST_F(ViewTest, ShouldReturnAtOnceWithoutTableRecordsOrACurrentRecord) {
  struct Case {
    const char* what;
    int records;  // -1: no table in the area
    bool atEnd;
  };
  const Case cases[] = {
      {"no table", -1, false}, {"empty table", 0, false}, {"at the end", 3, true}};
  for (const Case& c : cases) {
    table::CloseDatabases();
    plat::ClrScr();
    if (c.records >= 0) OpenLetters(c.records);
    // Skipping once from the last record leaves the table with three records but no current one.
    if (c.atEnd) table::GoBottom(), table::SKIP(1);
    // The key is bait: a view that ran would read it, so one pending key afterwards shows that
    // BROWSE returned without asking for input.
    Type("x");
    browse::BROWSE("");
    EXPECT_EQ(plat::headless::PendingKeys(), 1u) << c.what;
    // Twenty-four line breaks separate 25 empty rows, so not even a heading was drawn.
    EXPECT_EQ(plat::headless::Screen(), std::string(24, '\n')) << c.what;
    // Takes the "x" out of the queue; left there, it would make the next case count two keys.
    plat::ReadKey();
  }
}

TEST_F(ViewTest, TheCataloguesWindowShowsFifteenRowsFromRowSevenToRowTwentyOne) {
  const std::vector<Column> fields = {{"MODELLNR", 'C', 10}, {"KATNR", 'C', 20}};
  // Twenty records are more than the fifteen data rows, so the page must be full and stop at M15.
  std::vector<std::string> records;
  for (int n = 1; n <= 20; ++n) records.push_back(Record(fields, {"M" + std::to_string(n), "K"}));
  Open(fields, records);
  browse::BrowseWindow(3, 5, 78, 22, 65, "Beenden mit -ESC- oder -Enter- ");
  Browse("Fields [MODELLNR KATNR ] PLAIN", "");

  // The window spans columns 3 to 78, which leaves 74 between the corners. The title takes 31 of
  // them, and of the 43 left over 22 go before it and 21 after.
  EXPECT_EQ(Line(5),
            "  ┌" + Repeat("─", 22) + "Beenden mit -ESC- oder -Enter- " + Repeat("─", 21) + "┐");
  // A heading is filled with dashes to its column's width plus the separator: MODELLNR has 8
  // characters and gets 3 dashes to reach 10 + 1.
  EXPECT_EQ(Line(6), "  │MODELLNR───KATNR" + Repeat("─", 58) + "│");
  for (int n = 1; n <= 15; ++n)
    EXPECT_EQ(Line(6 + n), "  │" + Pad("M" + std::to_string(n), 10) + "│" + Pad("K", 20) +
                               std::string(74 - 31, ' ') + "│")
        << "row " << 6 + n;
  EXPECT_EQ(Line(22), "  └" + Repeat("─", 74) + "┘");
  // Drawing the page walks over fifteen records, yet the view must end on the record under the
  // cursor.
  EXPECT_EQ(table::RecNo(), 1);
}

TEST_F(ViewTest, TheOptionWordsGiveTheLegendStatusAndPromptRowsToTheData) {
  struct Case {
    std::string command;
    int headingRow, firstData, lastData, statusRow;  // 0: none
  };
  // By default the legend is row 1, the heading row 2, the status line row 24 and the prompt row
  // 25. A row given up goes to the data: without the legend they start one row higher, and
  // NOPROMPT moves the status line down to 25 and the data end to 24.
  const Case cases[] = {
      {"", 2, 3, 23, 24},         {"nomenu", 1, 2, 23, 24},           {"NOSTATUS", 2, 3, 24, 0},
      {"NOPROMPT", 2, 3, 24, 25}, {"NOSTATUS NOPROMPT", 2, 3, 25, 0}, {"PLAIN", 1, 2, 25, 0},
  };
  for (const Case& c : cases) {
    table::CloseDatabases();
    plat::ClrScr();
    // PLAIN shows the most rows, 2 to 25, which is 24 records; with 30 in the table the last data
    // row is filled in every case.
    OpenLetters(30);
    Browse(c.command, "");
    EXPECT_EQ(Line(c.headingRow), "NAME" + Repeat("─", 76)) << c.command;
    if (c.headingRow == 2) {
      EXPECT_EQ(Line(1).substr(0, 9), "^U=Lösch") << c.command;
    }
    EXPECT_EQ(Line(c.firstData), "R1") << c.command;
    EXPECT_EQ(Line(c.lastData), "R" + std::to_string(c.lastData - c.firstData + 1)) << c.command;
    if (c.statusRow != 0) {
      EXPECT_EQ(Line(c.statusRow).substr(0, 6), "BROWSE") << c.command;
    }
    // Row 25 must be blank just where it is still the prompt row, not when data or the status line
    // have taken it.
    if (c.lastData < 25 && c.statusRow != 25) {
      EXPECT_EQ(Line(25), "") << c.command;
    }
  }
}

TEST_F(ViewTest, TheLegendNamesOnlyTheAllowedCommandsCutToTheWindow) {
  struct Case {
    std::string command;
    int right;
    std::string legend;
  };
  // NOMODIFY alone removes the delete, edit, append and pack entries, and F7 appears only with
  // COMMAND. F6 is absent because no index is open. At 25 columns the text is cut in mid-word,
  // after "Verla".
  const Case cases[] = {
      {"", 80, "^U=Lösch. Enter/ESC=Verlassen F2=Edit F3=Anhängen F4=Pack F5=Geh zu"},
      {"NODELETE NOAPPEND NOPACK COMMAND", 80, "Enter/ESC=Verlassen F2=Edit F5=Geh zu F7=Befehl"},
      {"NOMODIFY COMMAND", 80, "Enter/ESC=Verlassen F5=Geh zu F7=Befehl"},
      {"", 25, "^U=Lösch. Enter/ESC=Verla"},
  };
  for (const Case& c : cases) {
    table::CloseDatabases();
    plat::ClrScr();
    OpenLetters(3);
    browse::BrowseWindow(1, 1, static_cast<uint8_t>(c.right), 25, 0, "");
    Browse(c.command, "");
    EXPECT_EQ(Line(1), c.legend) << c.command;
    EXPECT_EQ(Attr(1, 1), 0x70) << c.command;
  }
}

TEST_F(ViewTest, TheStatusLineShowsAliasRecordAndDeletedMark) {
  OpenLetters(30, {2});
  Browse("", Ext(scan::Down));
  // The record part is padded to 19 characters, here 8 for "Rec:2/30" and 11 blanks, so the
  // deleted mark fills columns 77 to 79.
  EXPECT_EQ(Line(24), "BROWSE ║<C:>║T           ║            ║KL:   ║         ║Rec:2/30" +
                          std::string(11, ' ') + "║Del");
  EXPECT_EQ(Attr(1, 24), 0x70);

  // Narrower than 73: the record number alone; narrower than 79: no mark.
  table::CloseDatabases();
  plat::ClrScr();
  OpenLetters(30, {2});
  browse::BrowseWindow(1, 1, 70, 25, 0, "");
  Browse("", Ext(scan::Down));
  EXPECT_EQ(Line(24), "BROWSE ║<C:>║T           ║            ║KL:   ║         ║Rec:2");
}

TEST_F(ViewTest, HeadingsWidenColumnsAndWideFieldsAreCutToTheWindow) {
  const std::vector<Column> fields = {{"KURZ", 'C', 2}, {"BREIT", 'C', 100}};
  Open(fields, {Record(fields, {"ab", std::string(90, 'x') + "0123456789"})});
  // An unknown name is passed over, a repeated field shown once.
  const std::string command =
      plat::Utf8ToCp437("FIELDS [KURZ \"Lange Überschrift\" NOPE, BREIT, KURZ]");
  Browse(command, "");
  // The 17-character heading widens the two-character field. BREIT, cut to 80 columns, no longer
  // fits beside it, so dashes fill the remaining 63 columns.
  EXPECT_EQ(Line(2), "Lange Überschrift" + Repeat("─", 63));
  EXPECT_EQ(Line(3), "ab");

  Browse(command, Ext(scan::Right));
  EXPECT_EQ(Line(2), "BREIT" + Repeat("─", 75));
  // Of the 90 x's in the field 80 fit; the digits behind them stay out of view.
  EXPECT_EQ(Line(3), std::string(80, 'x'));

  // Without any known name every field is a column.
  Browse("FIELDS [NOPE]", "");
  EXPECT_EQ(Line(2), "KURZ" + Repeat("─", 76));
}

TEST_F(ViewTest, KeysMoveOverRecordsAndPagesInTheTablesOrder) {
  struct Case {
    std::string keys;
    int current, top;
    bool hideDeleted = false;
  };
  const std::string down = Ext(scan::Down), up = Ext(scan::Up), pgDn = Ext(scan::PgDn),
                    pgUp = Ext(scan::PgUp), home = Ext(scan::Home), end = Ext(scan::End);
  // With five rows, PgDn makes the last row's record the new top, so pages overlap by one: 1, 5,
  // 9. PgUp puts the old top on the last row: from 30 the page starts at 30 - 4 = 26. End shows
  // the last record alone on the first row. With two records hidden 28 remain, so 27 Ups lead from
  // R30 to R1.
  const Case cases[] = {
      {"", 1, 1},
      {down, 2, 1},
      {Repeat(down, 4), 5, 1},
      {Repeat(down, 5), 6, 2},  // past the last row the rows scroll up
      {"\x18\x18", 3, 1},       // Ctrl-X
      {up, 1, 1},               // nothing before the first record
      {Repeat(down, 2) + "\x05", 2, 1},
      {Repeat(down, 5) + Repeat(up, 5), 1, 1},
      {pgDn, 5, 5},
      {pgDn + pgDn, 9, 9},
      {down + pgDn, 5, 5},
      {end, 30, 30},
      {end + pgDn, 30, 30},  // the page is not full
      {end + pgUp, 26, 26},
      {end + up + pgUp, 25, 25},
      {Repeat(down, 3) + pgUp, 1, 1},
      {end + home, 1, 1},
      {Repeat(down, 40), 30, 26},
      {down, 4, 1, true},  // records 2 and 3 are deleted and hidden
      {end + Repeat(up, 27), 1, 1, true},
  };
  for (const Case& c : cases) {
    table::CloseDatabases();
    OpenLetters(30, {2, 3});
    table::HideDeleted = c.hideDeleted;
    // Positions the table again once the filter is on, so the view starts on a record that is not
    // hidden.
    if (c.hideDeleted) table::GoTop();
    browse::BrowseWindow(1, 1, 40, 9, 0, "");  // five data rows, 3 to 7
    Browse("", c.keys);
    const std::string label = std::to_string(c.keys.size()) + " key bytes, case of " +
                              std::to_string(c.current) + "/" + std::to_string(c.top);
    EXPECT_EQ(table::RecNo(), c.current) << label;
    EXPECT_EQ(Line(3), "R" + std::to_string(c.top)) << label;
    // Finds the row painted in the cursor colour; the current record number alone would not show
    // that the cursor is drawn on the right row.
    int cursorRow = 0;
    for (int row = 3; row <= 7; ++row)
      if (Attr(1, row) == 0x4E) cursorRow = row;
    EXPECT_EQ(Line(cursorRow), "R" + std::to_string(c.current)) << label;
  }
}

TEST_F(ViewTest, ColumnKeysScrollPastLockedColumnsAndFirstFieldStartsTheView) {
  std::vector<Column> fields;
  std::vector<std::string> values;
  for (char f = 'A'; f <= 'F'; ++f) {
    fields.push_back({std::string(2, f), 'C', 20});
    values.push_back(std::string(1, f) + "1");
  }
  struct Case {
    std::string command, keys;
    std::vector<std::string> shown;  // headings on the screen, left to right
    std::string current;
  };
  const std::string left = Ext(scan::Left), right = Ext(scan::Right);
  // A column takes 20 characters and a separator, so three fit in 80 and a fourth does not. Locked
  // columns keep their places: with LOCK 2 three Rights change just the third place, from CC to
  // DD. Ctrl-Right brings up the next page, or goes to the last column when that is already on the
  // screen. LOCK 9 exceeds the six columns and acts like no lock.
  const Case cases[] = {
      {"", "", {"AA", "BB", "CC"}, "AA"},
      {"", right + kTab + right, {"BB", "CC", "DD"}, "DD"},
      {"", Repeat(right, 5) + left, {"DD", "EE", "FF"}, "EE"},
      {"LOCK 2", Repeat(right, 3), {"AA", "BB", "DD"}, "DD"},
      {"LOCK 2", Repeat(right, 5) + left, {"AA", "BB", "EE"}, "EE"},
      {"LOCK 2", Repeat(right, 5) + Repeat(left, 4), {"AA", "BB", "CC"}, "BB"},
      {"", Ext(scan::CtrlRight), {"DD", "EE", "FF"}, "DD"},
      {"", Ext(scan::CtrlRight) + Ext(scan::CtrlLeft), {"AA", "BB", "CC"}, "AA"},
      {"", Ext(scan::CtrlRight) + Ext(scan::CtrlRight), {"DD", "EE", "FF"}, "FF"},
      {"FIRSTFIELD=EE", "", {"EE", "FF"}, "EE"},
      {"LOCK 1 FIRSTFIELD=EE", "", {"AA", "EE", "FF"}, "EE"},
      {"LOCK 1 FIRSTFIELD=AA", "", {"AA", "BB", "CC"}, "AA"},
      {"LOCK 9", Repeat(right, 3), {"BB", "CC", "DD"}, "DD"},
  };
  for (const Case& c : cases) {
    table::CloseDatabases();
    Open(fields, {Record(fields, values)});
    Browse(c.command, c.keys);
    std::string headings;
    for (std::size_t k = 0; k < c.shown.size(); ++k) headings += (k ? " " : "") + c.shown[k];
    std::string found;
    // Columns start at 1, 22, 43 and 64. Where no column is shown the heading row holds dashes,
    // which are passed over.
    for (int col = 1; col <= 80; col += 21) {
      const std::string name = plat::headless::Text(col, 2, 2);
      if (name != "──") found += (found.empty() ? "" : " ") + name;
    }
    EXPECT_EQ(found, headings) << c.command << " / " << c.keys.size();
    std::string current;
    // The cursor cell in the first data row gives the current column, named by the heading above
    // it.
    for (int col = 1; col <= 80; col += 21)
      if (Attr(col, 3) == 0x4E) current = plat::headless::Text(col, 2, 2);
    EXPECT_EQ(current, c.current) << c.command << " / " << c.keys.size();
  }
}

TEST_F(ViewTest, DeletedRecordsShowInTheDeletedColours) {
  OpenLetters(3, {2});
  // An attribute holds the background in its high half and the text colour in its low half: 15 on
  // 1 gives 0x1F for deleted rows, 14 on 4 gives 0x4E for the cursor.
  browse::BrowseColors(15, 1, 14, 4, 0, 7);
  // Two Downs take the cursor past record 2, because the cursor colour would cover the deleted
  // colours there.
  Browse("", Ext(scan::Down) + Ext(scan::Down));
  EXPECT_EQ(Attr(1, 3), 0x07);  // a live record in the GET colour
  EXPECT_EQ(Attr(1, 4), 0x1F);
  EXPECT_EQ(Attr(5, 4), 0x1F);
  EXPECT_EQ(Attr(1, 5), 0x4E);  // the cursor cell
  EXPECT_EQ(Attr(6, 5), 0x70);  // beyond the last column: the window
}

TEST_F(ViewTest, TheExitKeyIsLeftInTheLastKeyAndTheSurroundingsComeBack) {
  struct Case {
    std::string key;
    uint8_t lastKey;
  };
  for (const Case& c : {Case{kEsc, 27}, Case{kEnter, 13}}) {
    table::CloseDatabases();
    OpenLetters(3);
    // Escape, window, cursor position and cursor visibility are given settings of their own here,
    // so the checks below can tell that the view put them back.
    textui::EscapeEnabled = true;
    plat::Window(5, 5, 60, 20);
    plat::GotoXY(3, 4);
    textui::CursorOff();
    Type(Ext(scan::Down) + c.key + "abc");  // typed after the exit key: dropped
    // The empty step divides the script: keys before it are waiting when the view ends and get
    // dropped, while the "z" behind it must survive as the one pending key.
    Then([] {});
    Type("z");
    browse::BROWSE("");
    EXPECT_EQ(forms::SGLastKey, c.lastKey);
    EXPECT_EQ(table::RecNo(), 2);
    EXPECT_EQ(plat::headless::PendingKeys(), 1u);
    EXPECT_FALSE(textui::RowColMode);
    EXPECT_EQ(textui::MessageRow, 1);
    EXPECT_TRUE(textui::EscapeEnabled);
    EXPECT_FALSE(textui::CursorShown);
    const plat::TextWindow w = plat::CurrentWindow();
    EXPECT_EQ(w.left, 5);
    EXPECT_EQ(w.bottom, 20);
    EXPECT_EQ(plat::WhereX(), 3);
    EXPECT_EQ(plat::WhereY(), 4);
    plat::Window(1, 1, 80, 25);
    plat::ReadKey();
  }
}

TEST_F(ViewTest, BrowseWindowTakesRowColumnPositionsAndRefusesTooSmallWindows) {
  struct Case {
    bool rowCol;
    uint8_t x1, y1, x2, y2;
    int frameCol, frameRow;  // the top-left corner, 0: refused
  };
  // Zero is raised to 1, and a right edge of 90 is still accepted. In row/column mode the pairs
  // are row first and count from 0, so 4,2 puts the corner at column 3, row 5.
  const Case cases[] = {
      {false, 0, 0, 40, 10, 1, 1},  {false, 5, 3, 90, 12, 5, 3},
      {true, 4, 2, 20, 60, 3, 5},   {false, 1, 1, 40, 4, 0, 0},  // four rows high
      {false, 10, 1, 10, 20, 0, 0},                              // one column wide
  };
  for (const Case& c : cases) {
    table::CloseDatabases();
    plat::ClrScr();
    browse::StartBrowse();
    OpenLetters(3);
    textui::SetRowColMode(c.rowCol ? 1 : 0);
    browse::BrowseWindow(c.x1, c.y1, c.x2, c.y2, 1, "");
    // The mode is needed just while the window is set; the view itself runs with it off.
    textui::SetRowColMode(0);
    Browse("", "");
    // A refused window leaves the unframed full screen, recognised by the legend at the start of
    // row 1.
    if (c.frameCol == 0) {
      EXPECT_EQ(Line(1).substr(0, 9), "^U=Lösch") << int(c.x1) << "," << int(c.y2);
    } else {
      EXPECT_EQ(plat::headless::Text(c.frameCol, c.frameRow, 1), "┌")
          << int(c.x1) << "," << int(c.y2);
    }
  }
}

}  // namespace
