/*
 * Runs the message and progress boxes of screen/windows against the headless console and reads the
 * result back from its video memory. A test queues a callback with Then and keys with Type before
 * it calls the box, because MessageBox draws, waits and cleans up within one call; the callback
 * sees the box while it waits. Snapshots taken before and after show that the screen, colours and
 * cursor come back. Colours, top row, box style and progress settings are globals of the screen
 * module, so a test sets them before it opens a box. Progress tests drive the bar directly by
 * record number or through real table reads.
 */
#include "screen/messages.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "textui/textui.h"
#include "platform/console.h"
#include "screen/windows.h"
#include "table/table.h"
#include "testsupport.h"

namespace {

using plat::headless::Attr;
using plat::headless::Text;

// Holds the state a closed box has to give back. The defaulted comparison covers each field, so a
// field added here is checked by the tests that compare snapshots, provided Take fills it in the
// same order.
struct Snapshot {
  std::vector<uint8_t> cells;
  uint16_t shape;
  int x, y;
  uint8_t textAttr, say, get;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take() {
  const uint8_t* mem = plat::VideoMemory();
  // The cells are copied because VideoMemory points at the live screen; a stored pointer would
  // compare the screen with itself.
  return Snapshot{std::vector<uint8_t>(mem, mem + plat::kScreenBytes),
                  plat::CursorShape(),
                  plat::WhereX(),
                  plat::WhereY(),
                  plat::TextAttr(),
                  textui::SayColor,
                  textui::GetColor};
}

// Appends whole strings, so a box-drawing character of several UTF-8 bytes is repeated intact,
// which std::string(n, c) could not do.
std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class MessagesTest : public qxtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // A screen that a box must give back: dots in yellow on blue.
    uint8_t* mem = plat::VideoMemory();
    // Each cell is two bytes, character then attribute, so i moves by 2 and i / 2 is the cell
    // number. Cell 25 gets 'z' and cell 26 starts again with 'a', which makes text shifted by a
    // column visible in a comparison.
    for (int i = 0; i < plat::kScreenBytes; i += 2) {
      mem[i] = static_cast<uint8_t>('a' + (i / 2) % 26);
      mem[i + 1] = 0x1E;
    }
    // Away from the top left corner, so a box that left the cursor at 1,1 would fail the snapshot
    // comparison.
    plat::GotoXY(7, 9);
  }

  // Runs the box with `typed` as the keys and returns its answer; `shown`
  // gets the screen as it stood while the box waited for its first key.
  char Ask(std::string_view text, std::string_view keys, std::string_view typed,
           std::string* shown = nullptr) {
    // Captures the pointer by value; the string it points to must live until MessageBox returns.
    // With a null pointer the callback still runs but stores nothing.
    plat::headless::Then([shown] {
      if (shown != nullptr) *shown = plat::headless::Screen();
    });
    // Queued after the callback, so the screen is read before the box gets a key that may close
    // it.
    plat::headless::Type(typed);
    return screen::MessageBox(text, keys);
  }
};

// ---- Message box layout ---------------------------------------------------

struct LayoutCase {
  std::string text;
  uint8_t topRow;
  // Columns and rows count from 1. The width is that of the longest line after shortening, so the
  // text of 90 characters has width 76 here.
  int top, column, width;          // box row, text column, longest line
  std::vector<std::string> shown;  // the lines as they appear, at the text column
};

// Checks a box on the screen from its text position. The frame lies two cells outside the text,
// one for the border and one for a blank: column 39 and width 4 give left 37, right 44 and an
// inner width of 6. It has to run while the box is open, since MessageBox removes it before
// returning.
void ExpectLayout(const LayoutCase& c) {
  SCOPED_TRACE("text \"" + c.text + "\" top row " + std::to_string(c.topRow));
  const int left = c.column - 2, right = c.column + c.width + 1;
  const int inner = right - left - 1;
  EXPECT_EQ(Text(left, c.top, inner + 2), "┌" + Repeat("─", inner) + "┐");
  for (std::size_t i = 0; i < c.shown.size(); ++i) {
    const int row = c.top + 1 + static_cast<int>(i);
    std::string line = c.shown[i];
    // Shorter lines are padded to the longest one. The count is in bytes, so the expected lines
    // must stay plain ASCII.
    line.resize(static_cast<std::size_t>(c.width), ' ');
    EXPECT_EQ(Text(left, row, inner + 2), "│ " + line + " │") << "row " << row;
    EXPECT_EQ(Attr(c.column, row), 0x57) << "text colour, row " << row;
    EXPECT_EQ(Attr(left, row), 0x5F) << "frame colour, row " << row;
  }
  const int bottom = c.top + static_cast<int>(c.shown.size()) + 1;
  EXPECT_EQ(Text(left, bottom, inner + 2), "└" + Repeat("─", inner) + "┘");
  // The widest box, with text 76 wide at column 3, starts in column 1 and has no cell to its left
  // to look at.
  if (left > 1) {
    EXPECT_EQ(Attr(left - 1, c.top), 0x1E) << "left of the box untouched";
  }
}

TEST_F(MessagesTest, ShouldLayOutCentredLinesAndGiveTheScreenBack) {
  const std::string ninety(90, 'x');
  std::string thirtyLines = "x";
  for (int i = 1; i < 30; ++i) thirtyLines += ";x";
  // The text column is (80 - width) / 2 + 1 in whole numbers: width 41 gives 19 + 1 = 20. A
  // semicolon starts a new line, and the word CENTERTEXT in either case is removed and centres the
  // lines within the box. Its preceding blank stays, so "g " in a width of 4 becomes " g ". A top
  // row of 255 lets the box choose its own row, and "kurz" moves from row 24 to 23 so that its
  // three rows end on row 25.
  const std::vector<LayoutCase> cases = {
      {"Datenbank ist leer.  Bitte eine Taste...",
       12,
       12,
       21,
       40,
       {"Datenbank ist leer.  Bitte eine Taste..."}},
      {"Keinen entsprechenden Datensatz gefunden.;Bitte eine Taste... CENTERTEXT",
       12,
       12,
       20,
       41,
       {"Keinen entsprechenden Datensatz gefunden.", "          Bitte eine Taste... "}},
      {"ab;cdef;g", 12, 12, 39, 4, {"ab", "cdef", "g"}},
      {"ab;cdef;g centertext", 255, 9, 39, 4, {" ab", "cdef", " g "}},
      {"kurz", 24, 23, 39, 4, {"kurz"}},
      {ninety, 12, 12, 3, 76, {std::string(76, 'x')}},
      // More lines than the screen holds: the first 23 fill it.
      {thirtyLines, 255, 1, 40, 1, std::vector<std::string>(23, "x")},
  };
  // Text colour and background, then frame colour and background. ExpectLayout therefore looks for
  // 0x57 (7 on 5) in the text and 0x5F (15 on 5) in the frame.
  screen::SetMessageColors(7, 5, 15, 5);
  for (const LayoutCase& c : cases) {
    screen::MsgTopRow = c.topRow;
    // Taken anew for each case, after the settings and before the box, so a difference can come
    // only from this call.
    const Snapshot before = Take();
    // The layout is read while the box waits for its key.
    plat::headless::Then([&c] { ExpectLayout(c); });
    // An empty key set takes this key, and the answer comes back in upper case.
    plat::headless::Type("q");
    EXPECT_EQ(screen::MessageBox(c.text, ""), 'Q');
    EXPECT_TRUE(Take() == before) << "screen, colours or cursor not given back for " << c.text;
  }
}

TEST_F(MessagesTest, ShouldHideTheCursorWhileWaiting) {
  bool visible = true;
  // The cursor has to be sampled inside the wait; after the return it is visible again and would
  // prove nothing. Starting from true makes the test fail if the callback does not run.
  plat::headless::Then([&visible] { visible = plat::headless::CursorVisible(); });
  plat::headless::Type("x");
  screen::MessageBox("Hallo", "");
  EXPECT_FALSE(visible);
  EXPECT_TRUE(plat::headless::CursorVisible());
}

TEST_F(MessagesTest, ShouldDrawTheShadowAndGiveItBack) {
  screen::MsgStyle = 0x82;
  const Snapshot before = Take();
  plat::headless::Then([] {
    // "Hallo": w 5, text column 38, box 36..44 on rows 12..14.
    EXPECT_EQ(Text(36, 12, 9), "╔═══════╗");
    // The shadow is two columns wide, 45 and 46, and starts one row below the top of the box. It
    // ends on row 15, one row under the bottom frame.
    for (int row = 13; row <= 15; ++row) {
      EXPECT_EQ(Attr(45, row), 0x08) << row;
      EXPECT_EQ(Attr(46, row), 0x08) << row;
    }
    // Row 15 under the box is shadow too. These cells lie outside the frame, so the box has to
    // save them as well for the snapshots to match.
    EXPECT_EQ(Attr(38, 15), 0x08);
  });
  plat::headless::Type("x");
  screen::MessageBox("Hallo", "");
  EXPECT_TRUE(Take() == before);
}

// ---- Key sets ---------------------------------------------------------------

struct KeyCase {
  std::string keys;
  std::string typed;
  char answer;
  std::size_t left;  // keys still waiting afterwards
};

// Keys outside the set are read and dropped until one fits; those behind the accepted key stay in
// the queue. For "xq jn" the x, q and blank go, 'J' is the answer and the n is left, so one key
// remains.
TEST_F(MessagesTest, ShouldAcceptOnlyTheKeysOfItsSet) {
  const std::string jnEscEnter = "jn\x1b\r";
  // Sets match without regard to case and the answer is in upper case, also for code page letters:
  // 0x84 becomes 0x8E. An extended key arrives as 0 plus a scan code. It is accepted as answer 0
  // when the set is empty or contains a zero byte, and the scan code is consumed with it. That
  // zero byte is built with std::string(1, '\0') because a literal starting with it would convert
  // to an empty string.
  const std::vector<KeyCase> cases = {
      {jnEscEnter, "j", 'J', 0},
      {jnEscEnter, "J", 'J', 0},
      {jnEscEnter, "n", 'N', 0},
      {jnEscEnter, "N", 'N', 0},
      {jnEscEnter, "\x1b", 27, 0},
      {jnEscEnter, "\r", 13, 0},
      {jnEscEnter, "xq jn", 'J', 1},
      // An extended key is code 0; its scan code (74 is "J") is dropped.
      {jnEscEnter, plat::Ext(74) + "n", 'N', 0},
      {"JN", "nj", 'N', 1},
      {"", "a", 'A', 0},
      {"", "ä"_cp, static_cast<char>(0x8E), 0},  // Ä
      {"", plat::Ext(plat::scan::F1) + "x", 0, 1},
      {std::string(1, '\0') + "x", plat::Ext(plat::scan::F1), 0, 0},
  };
  for (const KeyCase& c : cases) {
    plat::headless::Type(c.typed);
    const char answer = screen::MessageBox("Weitersuchen ? [j/N]", c.keys);
    // Through uint8_t, so that 0x8E is compared and printed as 142 and not as a negative number
    // where char is signed.
    EXPECT_EQ(static_cast<int>(static_cast<uint8_t>(answer)), static_cast<uint8_t>(c.answer))
        << "keys \"" << c.keys << "\" typed \"" << c.typed << "\"";
    // What is left over is counted first and then drained, or it would answer the box of the next
    // case.
    EXPECT_EQ(plat::headless::PendingKeys(), c.left) << "typed \"" << c.typed << "\"";
    while (plat::headless::PendingKeys() > 0) plat::ReadKey();
  }
  // The box must stop at its answer; a further read on an empty queue would be counted here.
  EXPECT_EQ(plat::headless::ExhaustedReads(), 0);
}

TEST_F(MessagesTest, AnEmptyTextShouldReturnAtOnce) {
  const Snapshot before = Take();
  // The layout word counts as no text: once it is removed nothing remains to show, as with the
  // empty string below.
  EXPECT_EQ(screen::MessageBox("CENTERTEXT", ""), 0);
  EXPECT_EQ(screen::MessageBox("", "jn"), 0);
  // No keys were queued, so a box that had waited would have raised this count.
  EXPECT_EQ(plat::headless::ExhaustedReads(), 0);
  EXPECT_TRUE(Take() == before);
}

TEST_F(MessagesTest, ATimeoutShouldCloseTheBoxWithoutAKey) {
  const Snapshot before = Take();
  // No key is queued and the time runs out, which gives 0. The same 0 comes from an empty text, so
  // callers cannot tell the two apart by the answer.
  EXPECT_EQ(screen::MessageBox("Bitte warten TIMEOUT=3 ...", "jn"), 0);
  EXPECT_EQ(plat::headless::ExhaustedReads(), 0);
  EXPECT_TRUE(Take() == before);

  // A key that is already waiting wins over the timeout, wherever the TIMEOUT word stands in the
  // text.
  plat::headless::Type("j");
  EXPECT_EQ(screen::MessageBox("TIMEOUT=3 Bitte warten", "jn"), 'J');
}

// ---- Boxes left open --------------------------------------------------------

TEST_F(MessagesTest, NoWaitShouldLeaveTheBoxUntilCloseMessage) {
  const Snapshot before = Take();
  // The key set is here a single marker character that asks for no key at all. The call returns 0
  // at once and the box stays until CloseMessage.
  EXPECT_EQ(screen::MessageBox("Index 1 wird erstellt .. ", std::string(1, screen::MsgNoWait)), 0);
  EXPECT_EQ(plat::headless::ExhaustedReads(), 0);
  EXPECT_TRUE(screen::MsgOpen);
  // One line of 25 characters: column 28, row 13.
  EXPECT_EQ(Text(28, 13, 25), "Index 1 wird erstellt .. ");
  // Unlike a waiting box, this one leaves the cursor as it was while the program goes on.
  EXPECT_TRUE(plat::headless::CursorVisible());
  EXPECT_EQ(plat::CursorShape(), before.shape);

  screen::CloseMessage();
  EXPECT_FALSE(screen::MsgOpen);
  EXPECT_TRUE(Take() == before);
  screen::CloseMessage();  // nothing open: nothing happens
  EXPECT_TRUE(Take() == before);
  // The open box keeps its background on the window stack; closing it twice must not pop more than
  // its own entry.
  EXPECT_EQ(screen::WindowDepth(), 0u);
}

TEST_F(MessagesTest, NoWaitHiddenShouldKeepTheCursorHiddenUntilClosed) {
  const Snapshot before = Take();
  // This marker also returns without a key but hands the hidden cursor over to CloseMessage, which
  // has to show it again.
  screen::MessageBox("Escape-Taste bricht Druckvorgang ab.", std::string(1, screen::MsgNoWaitHidden));
  EXPECT_FALSE(plat::headless::CursorVisible());
  screen::CloseMessage();
  EXPECT_TRUE(Take() == before);
}

TEST_F(MessagesTest, TheNextBoxShouldCloseAnOpenOne) {
  const Snapshot before = Take();
  // Left open on purpose with the cursor hidden, so the second box must undo both before it saves
  // its own background. Otherwise the first message would come back when the second one closes.
  screen::MessageBox("Erste Meldung", std::string(1, screen::MsgNoWaitHidden));
  std::string shown;
  Ask("Zweite", "", "x", &shown);
  EXPECT_EQ(shown.find("Erste"), std::string::npos);
  EXPECT_FALSE(screen::MsgOpen);
  EXPECT_TRUE(Take() == before);
  EXPECT_EQ(screen::WindowDepth(), 0u);
}

// ---- Settings ---------------------------------------------------------------

TEST_F(MessagesTest, SettingsShouldFollowRowColumnModeAndTheScaleWord) {
  // In row and column mode 0 the row is taken as given, counted from 1.
  screen::SetMessageBox(5, 2, "Titel");
  EXPECT_EQ(screen::MsgTopRow, 5);
  // Mode 1 counts from 0, so 5 becomes 6, while 255 keeps its special meaning and is not raised.
  textui::SetRowColMode(1);
  screen::SetMessageBox(5, 130, "");
  EXPECT_EQ(screen::MsgTopRow, 6);
  screen::SetMessageBox(255, 130, "");
  EXPECT_EQ(screen::MsgTopRow, 255);
  // In mode 1 the order is row, column, row, column from 0: 11, 9, 13, 69 become top 12, left 10,
  // bottom 14, right 70. The word withScale is cut from the title in either case and the blanks
  // around it are trimmed.
  screen::SetProgressBox(11, 9, 13, 69, 65, "  Drucken withScale ");
  EXPECT_TRUE(screen::ProgressScale);
  EXPECT_EQ(screen::ProgressTitle, "Drucken");
  EXPECT_EQ(screen::ProgressBox.Left, 10);
  EXPECT_EQ(screen::ProgressBox.Top, 12);
  EXPECT_EQ(screen::ProgressBox.Right, 70);
  EXPECT_EQ(screen::ProgressBox.Bottom, 14);
  // The next call passes left, top, right, bottom counted from 1, so the mode has to be put back
  // first.
  textui::SetRowColMode(0);
  screen::SetProgressBox(10, 12, 70, 14, 1, "Liste");
  EXPECT_FALSE(screen::ProgressScale);
  EXPECT_EQ(screen::ProgressTitle, "Liste");
}

// ---- Progress box -------------------------------------------------------------

TEST_F(MessagesTest, ShouldChooseTheScaleByTheInnerWidth) {
  struct Case {
    int w;
    std::string scale;  // dots written as "."
  };
  // Widths 33, 19, 15 and 11 are exactly the lengths of their scales, and one column less than 33
  // already falls back to steps of 20. Below 11 no scale fits. 78 is the widest inside a frame on
  // 80 columns, so 79 gives none.
  const std::vector<Case> cases = {
      {78, "0.....10.....20.....30.....40.....50.....60.....70.....80.....90.....100%"},
      {59, "0...10...20...30...40...50...60...70...80...90...100%"},
      {33, "0.10.20.30.40.50.60.70.80.90.100%"},
      {32, "0..20..40..60..80..100%"},
      {19, "0..25..50..75..100%"},
      {15, "0.25.50.75.100%"},
      {11, "0..50..100%"},
      {10, ""},
      {79, ""},
  };
  for (const Case& c : cases) {
    std::string expected = c.scale;
    for (char& ch : expected)
      if (ch == '.') ch = static_cast<char>(0xF9);
    EXPECT_EQ(screen::ProgressScaleText(c.w), expected) << "w " << c.w;
  }
}

class ProgressTest : public MessagesTest {
 protected:
  // The bar row as text from `column`, `n` cells.
  static std::string Bar(int column, int row, int n) { return Text(column, row, n); }
};

TEST_F(ProgressTest, TheApplicationsBoxShouldGrowInHalfCellsUnderItsScale) {
  // The frame runs from column 10 to 70, which leaves 59 columns inside. The scale of 53 is
  // centred in them and starts at 10 + 1 + (59 - 53) / 2 = 14.
  screen::SetProgressBox(10, 12, 70, 14, 65, "WITHSCALE");
  screen::SetProgressColors(7, 4, 0, 4);
  const Snapshot before = Take();
  screen::StartProgressAt("QXMODELL", 1, 105);  // 104 steps: one per record
  ASSERT_EQ(screen::ProgressFilled(), 0);
  // The start hooks the bar into the table reads, and StopProgress has to take the hook out again.
  EXPECT_EQ(table::ReadProgress, &screen::ProgressStep);
  // Inner width 59 selects the 53-character scale; the box grows a row for it.
  EXPECT_EQ(Text(14, 14, 53), "0∙∙∙10∙∙∙20∙∙∙30∙∙∙40∙∙∙50∙∙∙60∙∙∙70∙∙∙80∙∙∙90∙∙∙100%");
  EXPECT_EQ(Text(10, 15, 1), "└");
  EXPECT_EQ(Text(70, 12, 1), "┐");

  struct Point {
    int32_t recNo;
    int filled;
    std::string bar;  // columns 14 to 66 of row 13, trailing blanks cut
  };
  const std::vector<Point> points = {
      {2, 1, "█"},
      {3, 2, "█▌"},
      {3, 2, "█▌"},  // the same record again draws nothing
      {53, 52, Repeat("█", 26) + "▌"},
      {105, 104, Repeat("█", 52) + "▌"},
      {106, 104, Repeat("█", 52) + "▌"},  // full: no further steps
  };
  // The loop stops short of p.recNo, which the call after it handles, and recNo stays there. The
  // next point thus steps that record a second time, which must not move the bar.
  int32_t recNo = 2;
  for (const Point& p : points) {
    for (; recNo < p.recNo; ++recNo) screen::ProgressStepAt(recNo);
    screen::ProgressStepAt(p.recNo);
    EXPECT_EQ(screen::ProgressFilled(), p.filled) << "record " << p.recNo;
    std::string bar = p.bar;
    // Padding is counted in cells because the block characters take several bytes each. A fill of
    // n covers n / 2 + 1 cells: 52 gives 26 full blocks and a half one, 27 cells, so 26 blanks
    // follow.
    bar += std::string(static_cast<std::size_t>(53 - (p.filled / 2 + 1)), ' ');
    EXPECT_EQ(Bar(14, 13, 53), bar) << "record " << p.recNo;
    EXPECT_EQ(Attr(14, 13), 0x47) << "bar colour on the box's background";
  }
  // The bar area ends with the scale at column 66; 67 to 69 are the margin and 70 is the frame.
  EXPECT_EQ(Text(67, 13, 4), "   │") << "the bar stays inside its area";

  screen::StopProgress();
  EXPECT_EQ(table::ReadProgress, nullptr);
  // -1 stands for no bar, as opposed to 0 for a bar that has just been started.
  EXPECT_EQ(screen::ProgressFilled(), -1);
  EXPECT_TRUE(Take() == before);
}

TEST_F(ProgressTest, ABarOfCharactersShouldRoundItsSteps) {
  screen::SetProgressBox(10, 5, 30, 8, 1, "Zählen"_cp);
  // With a character set, the bar advances by whole cells: 19 columns between the frames at 10 and
  // 30 give 19 steps, not 38.
  screen::ProgressChar = '#';
  screen::SetProgressColors(15, 1, 7, 0);
  screen::StartProgressAt("T", 1, 3);  // 19 steps over 2 further records
  screen::ProgressStepAt(2);           // 19 / 2 = 9.5 rounds to 10
  EXPECT_EQ(screen::ProgressFilled(), 10);
  // The bar fills both inner rows. Ten steps show eleven characters, yet nineteen steps below
  // still show nineteen and leave the frame at column 30 alone.
  for (int row = 6; row <= 7; ++row)
    EXPECT_EQ(Text(11, row, 19), std::string(11, '#') + std::string(8, ' ')) << row;
  EXPECT_EQ(Attr(11, 6), 0x1F);
  screen::ProgressStepAt(3);
  EXPECT_EQ(screen::ProgressFilled(), 19);
  EXPECT_EQ(Text(11, 6, 20), std::string(19, '#') + "│");
  screen::StopProgress();
}

// A table file of one field NAME C(5) with `records` live records.
void WriteTable(const std::string& name, int records) {
  // A dBASE III header: 32 bytes of file data, one field descriptor of 32 and the end mark 13 make
  // the 65 stored at byte 8. The record length 6 is the delete flag plus five characters. Only the
  // low byte of the record count is written, so records must stay below 256.
  std::string h(65, '\0');
  h[0] = 3;
  h[1] = 126;
  h[2] = 12;
  h[3] = 22;
  h[4] = static_cast<char>(records);
  h[8] = 65;
  h[10] = 6;
  h.replace(32, 4, "NAME");
  h[43] = 'C';
  h[48] = 5;
  h[64] = 13;
  // The leading blank marks the record as not deleted.
  for (int i = 0; i < records; ++i) h += " ABCDE";
  h += static_cast<char>(26);
  qxtest::WriteFile(name, h);
}

TEST_F(ProgressTest, ShouldFollowTheRecordReadsOfTheWatchedTableOnly) {
  WriteTable("PROG.DBF", 6);
  WriteTable("ANDERE.DBF", 6);
  table::StartTableEngine();
  core::HaltOnError = false;
  table::Select(2);
  table::USE("ANDERE", nullptr, 0);
  table::Select(1);
  table::USE("PROG", nullptr, 0);
  // Ends the test here if a table did not open, since the loops below need records in both areas.
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  table::GoTop();
  const Snapshot before = Take();

  // Takes the table of the selected area as the one to watch, so area 1 has to be selected and
  // positioned before this call.
  screen::StartProgress();
  ASSERT_EQ(screen::ProgressFilled(), 0);
  table::Select(2);
  for (table::GoTop(); !table::dEOF(); table::SKIP(1)) {
  }
  EXPECT_EQ(screen::ProgressFilled(), 0) << "reads in another table leave the bar";

  table::Select(1);
  // The fill is noted before each SKIP and once more after the last, so the value left at the end
  // of the file is included.
  std::vector<int> filled;
  for (; !table::dEOF(); table::SKIP(1)) filled.push_back(screen::ProgressFilled());
  filled.push_back(screen::ProgressFilled());
  // 118 half cells over 5 further records: round(k * 118 / 5).
  const std::vector<int> steps = {0, 24, 47, 71, 94, 118};
  EXPECT_TRUE(std::is_sorted(filled.begin(), filled.end()));
  for (int f : filled)
    EXPECT_NE(std::find(steps.begin(), steps.end(), f), steps.end()) << "filled " << f;
  EXPECT_GE(filled.back(), 94);

  screen::StopProgress();
  EXPECT_EQ(table::ReadProgress, nullptr);
  EXPECT_TRUE(Take() == before);
}

TEST_F(ProgressTest, ShouldDoNothingForFewerThanTwoRecordsOrWithoutATable) {
  const Snapshot before = Take();
  // From record 1 of 1 there is no further record to spread the steps over, so neither box nor
  // hook may appear.
  screen::StartProgressAt("T", 1, 1);
  EXPECT_EQ(screen::ProgressFilled(), -1);
  EXPECT_EQ(table::ReadProgress, nullptr);
  screen::StartProgress();  // no table open
  EXPECT_EQ(screen::ProgressFilled(), -1);
  // Stepping and stopping without a bar must be harmless, because callers do both without asking
  // whether the start took effect.
  screen::ProgressStep();
  screen::StopProgress();
  EXPECT_TRUE(Take() == before);
}

}  // namespace
