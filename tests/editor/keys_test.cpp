// The editor's keys on the headless back end: movement, typing, deleting and
// joining, word wrap and reformatting, leaving, the key tables and the
// window mode, each checked on the line list, the cursor and the screen.
#include <string>
#include <vector>

#include "editortest.h"
#include "platform/console.h"

namespace {

using namespace edtest;
using Lines = std::vector<std::string>;

// Runs tables of key scripts through the editor and compares the text, the cursor and the way it
// was left with what each case expects. A script is queued with Type, Then and MarkCursor, and
// EditAsMemo plays it on the given lines, leaving its results in text_, cursor_ and result_.
// MarkCursor has to stand before the leaving keys, as it notes the cursor at its place in the
// script. Loops call ResetProgramState first, because window, options, tones and key states are
// shared by the whole program.
std::string Repeat(const std::string& keys, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += keys;
  return out;
}

Lines Numbered(int count) {
  Lines lines;
  for (int i = 1; i <= count; ++i) lines.push_back("Zeile " + std::to_string(i));
  return lines;
}

// Adds up comparisons, each worth 0 or 1. The count covers all tones on record, so a loop that
// expects one tone in each pass relies on ResetProgramState to empty the record.
int TonesOf(unsigned frequency) {
  int n = 0;
  for (const auto& t : plat::headless::Tones()) n += t.frequency == frequency;
  return n;
}

class KeysTest : public EditorTest {};

// ---- Movement ----------------------------------------------------------------------

struct MoveCase {
  const char* name;
  Lines lines;
  // Must leave the text unchanged, because the single Esc sent afterwards would otherwise bring up
  // the quit question.
  std::string keys;
  // Line and column, both counted from 1; the column may lie beyond the end of the text.
  Cursor expected;
};

TEST_F(KeysTest, MovementKeysPutTheCursorWhereTheyShould) {
  // The words begin in columns 1, 6 and 12 and the line has 15 characters, so End gives column 16
  // and word left from far beyond the end gives 15. The empty third line is the one on which End
  // has nothing to pass.
  const Lines words = {"eins zwei  drei", "vier", ""};
  const std::vector<MoveCase> cases = {
      {"up on line 1 does nothing", words, Ext(scan::Up), {1, 1}},
      {"down on the last line does nothing", words, Repeat(Ctrl('X'), 5), {3, 1}},
      {"right passes the line end freely", {"ab"}, Repeat(Ext(scan::Right), 5), {1, 6}},
      {"right stops at column 255", {"ab"}, Repeat(Ctrl('D'), 300), {1, 255}},
      {"left never leaves the line", words, Ctrl('X') + Repeat(Ctrl('S'), 3), {2, 1}},
      {"end goes one past the last character", words, Ext(scan::End), {1, 16}},
      {"end stops at column 254", {std::string(255, 'a')}, Ext(scan::End), {1, 254}},
      {"end on a line without storage stays", {"a", ""}, Ctrl('X') + Ext(scan::End), {2, 1}},
      {"home goes to column 1", words, Ext(scan::End) + Ext(scan::Home), {1, 1}},
      {"word right to the next word", words, Ctrl('F'), {1, 6}},
      {"word right over two blanks", words, Ctrl('F') + Ctrl('F'), {1, 12}},
      {"word right at the line's end goes down", words, Ext(scan::End) + Ctrl('F'), {2, 1}},
      {"word left to the word before", words, Ctrl('F') + Ctrl('F') + Ctrl('A'), {1, 6}},
      {"word left at column 1 goes to the line above", words, Ctrl('X') + Ctrl('A'), {1, 15}},
      {"word left beyond the end goes to the last character", words, Repeat(Ctrl('D'), 30) + Ctrl('A'), {1, 15}},
      {"word left at the top does nothing", words, Ctrl('A'), {1, 1}},
      {"top of text", Numbered(60), Repeat(Ctrl('C'), 2) + Ext(scan::End) + Ctrl('Q') + "r", {1, 1}},
      {"end of text", Numbered(60), Ctrl('Q') + "c", {60, 1}},
      {"page down", Numbered(60), Ctrl('C'), {23, 1}},
      {"page down near the end goes to the last line", Numbered(30), Ctrl('C') + Ctrl('C'), {30, 1}},
      {"page up near the top goes home", Numbered(60), Ctrl('X') + Ctrl('X') + Ctrl('D') + Ctrl('R'), {1, 1}},
      {"page up", Numbered(60), Ctrl('C') + Ctrl('C') + Ctrl('R'), {23, 1}},
      {"go to a line", Numbered(60), Ctrl('O') + "n" + "42\r", {42, 1}},
      {"go to a line past the end", Numbered(60), Ctrl('O') + "n" + "999\r", {60, 1}},
      {"go to line 0 does nothing", Numbered(60), Ctrl('O') + "n" + "0\r", {1, 1}},
  };
  for (const MoveCase& c : cases) {
    qxtest::ResetProgramState();
    Type(c.keys);
    MarkCursor();
    Type(kEsc);
    EditAsMemo(c.lines);
    EXPECT_EQ(cursor_, c.expected) << c.name;
    // Moving past a line's end must not store blanks there, so the lines have to come back exactly
    // as given.
    EXPECT_EQ(text_, c.lines) << c.name;
  }
}

// A 20-row area: page up from line 5 goes to line 1, column 1.
TEST_F(KeysTest, PageUpFromLineFiveWithATwentyRowAreaGoesHome) {
  editor::SetMemoWindow(1, 1, 80, 23, 1, "");
  Type(Repeat(Ctrl('X'), 4) + Repeat(Ctrl('D'), 3));
  MarkCursor();
  Type(Ctrl('R'));
  Then([this] {
    EXPECT_EQ(cursor_, (Cursor{5, 4}));
    EXPECT_EQ(CursorNow(), (Cursor{1, 1}));
    EXPECT_EQ(editor::detail::R().winHeight, 20);
  });
  Type(kEsc);
  EditAsMemo(Numbered(40));
}

// The last page begins at a multiple of the area's height (22 rows).
TEST_F(KeysTest, EndOfTextShowsTheLastPageFromAMultipleOfTheHeight) {
  Type(Ctrl('Q') + "c");
  Then([] {
    EXPECT_EQ(TextRow(1).substr(0, 8), "Zeile 45");
    EXPECT_EQ(editor::detail::R().screenRow, 6);
  });
  Type(kEsc);
  EditAsMemo(Numbered(50));
}

// ---- Redrawing only what changed ---------------------------------------------------

TEST_F(KeysTest, OnlyWhatChangedIsDrawnAgain) {
  // Marks are written straight into video memory, behind the editor's back. A row that is drawn
  // again loses its mark, and one that is left alone keeps it.
  uint8_t* video = plat::VideoMemory();
  // Column 60 lies to the right of all the text used here, so drawing the row puts a blank over
  // the mark. A cell has two bytes, the character first, hence the index times 2.
  const auto mark = [video](int row) { video[plat::CellIndex(60, kFirstTextRow + row - 1) * 2] = '#'; };
  const auto marked = [video](int row) { return video[plat::CellIndex(60, kFirstTextRow + row - 1) * 2] == '#'; };
  // The steps capture mark and marked by reference, which holds because EditAsMemo plays them
  // before this function returns.
  Then([&] {
    for (int row = 1; row <= 22; ++row) mark(row);
  });
  Type(Ctrl('X') + Ctrl('D') + Ctrl('E'));
  Then([&] {
    for (int row = 1; row <= 22; ++row) EXPECT_TRUE(marked(row)) << "moving redrew row " << row;
  });
  Type("x");
  Then([&] {
    EXPECT_FALSE(marked(1));
    for (int row = 2; row <= 22; ++row) EXPECT_TRUE(marked(row)) << "typing redrew row " << row;
    // Row 1 lost its mark to the typed letter and needs a new one before the scrolling is checked.
    mark(1);
  });
  Type(Repeat(Ctrl('X'), 22));  // the last one scrolls by one line
  Then([&] {
    EXPECT_EQ(TextRow(22).substr(0, 8), "Zeile 23");
    // Scrolling moves the marks up with their rows: those of rows 2 to 22 are now in rows 1 to 21.
    // Row 22 is left out because it shows a new line.
    for (int row = 1; row <= 21; ++row) EXPECT_TRUE(marked(row)) << "scrolling redrew row " << row;
  });
  Type(Ctrl('C'));
  Then([&] {
    for (int row = 1; row <= 22; ++row) EXPECT_FALSE(marked(row)) << "a new page keeps row " << row;
  });
  // The typed letter changed the text, so Esc asks and j confirms.
  Type(kEsc + "j");
  EditAsMemo(Numbered(100));
}

// ---- Typing ------------------------------------------------------------------------

struct EditCase {
  const char* name;
  Lines lines;
  std::string keys;
  Lines expected;
  // Where the cursor stands after the keys and before the text is left.
  Cursor cursor;
};

class EditCases : public KeysTest {
 protected:
  // Leaves with Done rather than Esc, because that asks no question whether the text was changed
  // or not, so one loop serves both kinds of case. The command holds the editor's options, such as
  // WRAP=20, and applies to the whole table.
  void Run(const std::vector<EditCase>& cases, const std::string& command = "") {
    for (const EditCase& c : cases) {
      qxtest::ResetProgramState();
      Type(c.keys);
      MarkCursor();
      Type(Done());
      EditAsMemo(c.lines, command);
      EXPECT_EQ(text_, c.expected) << c.name;
      EXPECT_EQ(cursor_, c.cursor) << c.name;
    }
  }
};

// Text is held in code page 437 with one byte to a character, so nine signs with umlauts among
// them put the cursor in column 10.
TEST_F(EditCases, TypingInsertsOverwritesAndPads) {
  // Tab goes to the next word start of the line above: under "abc   def ghi" that is column 7,
  // then 11, and the x typed there gets 6 or 10 blanks before it. Blanks are stored only once a
  // character follows them. After Ctrl-P an extended key gives its scan code as a character, so F1
  // with code 59 becomes a semicolon.
  Run({
      {"insert", {"abc"}, Ctrl('D') + "X", {"aXbc"}, {1, 3}},
      {"overwrite", {"abc"}, Ext(scan::Ins) + Ctrl('D') + "XY", {"aXY"}, {1, 4}},
      {"overwrite past the end appends", {"ab"}, Ctrl('V') + Ctrl('D') + "XYZ", {"aXYZ"}, {1, 5}},
      {"typing beyond the end pads with blanks", {"abc"}, Ext(scan::End) + Ctrl('D') + Ctrl('D') + "x", {"abc  x"}, {1, 7}},
      {"a typed blank at the end is not stored", {"abc"}, Ext(scan::End) + " ", {"abc"}, {1, 5}},
      {"umlauts and signs of code page 437", {""}, Cp("Größe ½ ╬"), {Cp("Größe ½ ╬")}, {1, 10}},
      {"Ctrl-P takes a control key as a character", {""}, Ctrl('P') + Ctrl('A') + Ctrl('P') + kEsc, {"\x01\x1b"}, {1, 3}},
      {"Ctrl-P refuses Enter", {""}, Ctrl('P') + kEnter, {""}, {1, 1}},
      {"Ctrl-P takes an extended key's scan code", {""}, Ctrl('P') + Ext(scan::F1), {";"}, {1, 2}},
      {"tab to the next word start above", {"abc   def ghi", ""}, Ctrl('X') + "\t" + "x", {"abc   def ghi", "      x"}, {2, 8}},
      {"tab twice", {"abc   def ghi", ""}, Ctrl('X') + "\t\t" + "x", {"abc   def ghi", "          x"}, {2, 12}},
      {"tab on line 1 does nothing", {"abc"}, "\t", {"abc"}, {1, 1}},
      {"tab past the words above does nothing", {"abc", "defgh"}, Ctrl('X') + Ext(scan::End) + "\t", {"abc", "defgh"}, {2, 6}},
  });
}

TEST_F(KeysTest, ACharacterPastColumn254OrIntoAFullLineIsRefusedWithTwoTones) {
  // The two ways to be refused: End stops at column 254 of a line that already holds 255
  // characters, and 254 steps right on a short line reach column 255. Both must leave the line as
  // it was, without padding.
  const std::string full(255, 'a');
  for (const auto& [lines, keys] : std::vector<std::pair<Lines, std::string>>{
           {{full}, Ext(scan::End) + "x"}, {{"kurz"}, Repeat(Ctrl('D'), 254) + "x"}}) {
    qxtest::ResetProgramState();
    Type(keys);
    Type(kEsc);  // unchanged: leaves without a question
    EditAsMemo(lines);
    EXPECT_EQ(text_, lines);
    EXPECT_EQ(result_, memo::EditOutcome::Unchanged);
    EXPECT_EQ(TonesOf(990), 1);
    EXPECT_EQ(TonesOf(770), 1);
  }
}

// ---- New lines, deleting and joining -------------------------------------------------

TEST_F(EditCases, LineEndsDeletingAndJoining) {
  Run({
      {"enter splits the line", {"abcdef"}, Repeat(Ctrl('D'), 3) + kEnter, {"abc", "def"}, {2, 1}},
      {"enter indents like the line above", {"  abc def"}, Repeat(Ctrl('D'), 6) + kEnter, {"  abc ", "  def"}, {2, 3}},
      {"enter in overwrite mode only moves down", {"abc", "def"}, Ctrl('V') + Ctrl('D') + kEnter, {"abc", "def"}, {2, 1}},
      {"Ctrl-N splits and stays", {"abcdef"}, Repeat(Ctrl('D'), 3) + Ctrl('N'), {"abc", "def"}, {1, 4}},
      {"delete just past the end joins with one blank", {"abc", "def"}, Ext(scan::End) + Ext(scan::Del), {"abc def"}, {1, 4}},
      {"backspace at the start of a line joins the same way", {"abc", "def"}, Ctrl('X') + "\b", {"abc def"}, {1, 4}},
      {"backspace below an empty line takes the line up as it is", {"", "def"}, Ctrl('X') + "\b", {"def"}, {1, 1}},
      {"backspace in the space right of the text only moves", {"abc", "def"}, Repeat(Ctrl('D'), 8) + "\b", {"abc", "def"}, {1, 8}},
      {"backspace deletes left", {"abc"}, Ext(scan::End) + "\b\b", {"a"}, {1, 2}},
      {"backspace at the top does nothing", {"abc"}, "\b", {"abc"}, {1, 1}},
      {"delete far beyond the end does nothing without word wrap", {"abc", "def"}, Repeat(Ctrl('D'), 8) + Ctrl('G'), {"abc", "def"}, {1, 9}},
      {"delete at the end of the last line does nothing", {"abc"}, Ext(scan::End) + Ext(scan::Del), {"abc"}, {1, 4}},
      {"a join past 254 characters is refused", {std::string(200, 'a'), std::string(60, 'b')}, Ext(scan::End) + Ext(scan::Del), {std::string(200, 'a'), std::string(60, 'b')}, {1, 201}},
      {"delete word", {"hallo, welt"}, Ctrl('T'), {", welt"}, {1, 1}},
      {"delete word keeps umlauts together", {Cp("Größe 1")}, Ctrl('T'), {" 1"}, {1, 1}},
      {"delete word on blanks", {"a   b"}, Ctrl('D') + Ctrl('T'), {"ab"}, {1, 2}},
      {"delete word beyond the end joins", {"a", "b"}, Ctrl('D') + Ctrl('T'), {"a b"}, {1, 2}},
      {"delete line", {"a", "b", "c"}, Ctrl('X') + Ctrl('D') + Ctrl('Y'), {"a", "c"}, {2, 1}},
      {"delete line on the last line empties it", {"a", "b"}, Ctrl('X') + Ctrl('Y'), {"a", ""}, {2, 1}},
  });
}

TEST_F(KeysTest, EmptyingTheWholeTextRemovesTheMemoOrStoresItEmpty) {
  struct Case {
    const char* name;
    std::string keys;
    memo::EditOutcome result;
  };
  // ShiftF1 + 9 is Shift-F10. An empty text does not by itself remove the memo: Remove comes from
  // Shift-F10 confirmed with j, whereas Ctrl-Y on the only line counts as an ordinary change to be
  // saved. Leaving with Esc and j reports Unchanged even with all characters gone.
  const std::vector<Case> cases = {
      {"Ctrl-Y on the only line, then Ctrl-K D: changed, stored empty", Ctrl('Y') + Done(), memo::EditOutcome::Save},
      {"Shift-F10 and J, then Ctrl-K D: removed", Ext(scan::ShiftF1 + 9) + "j" + Done(), memo::EditOutcome::Remove},
      {"Shift-F10 and N keeps the text", Ext(scan::ShiftF1 + 9) + "n" + Done(), memo::EditOutcome::Unchanged},
      {"deleting every character, then Esc and J", Repeat(Ctrl('G'), 3) + kEsc + "j", memo::EditOutcome::Unchanged},
  };
  for (const Case& c : cases) {
    qxtest::ResetProgramState();
    Type(c.keys);
    EditAsMemo({"abc"});
    EXPECT_EQ(result_, c.result) << c.name;
  }
}

// ---- Word wrap and reformatting ----------------------------------------------------------

TEST_F(EditCases, WordWrapMovesTheLastWordAndKeepsTheCursorBehindIt) {
  const std::string word25(25, 'x');
  Run({
          {"a sentence past column 20", {""}, "aaaa bbbb cccc dddd eeee", {"aaaa bbbb cccc ", "dddd eeee"}, {2, 10}},
          {"a word of 25 letters is split at the cursor", {""}, word25, {std::string(19, 'x'), std::string(6, 'x')}, {2, 7}},
          {"the new line is indented like the one above", {""}, "  aaa bbb ccc ddd eeee", {"  aaa bbb ccc ddd ", "  eeee"}, {2, 7}},
          {"a blank typed at the width breaks there", {""}, "  aaa bbb ccc dddd eeee", {"  aaa bbb ccc dddd", "  eeee"}, {2, 7}},
      },
      "WRAP=20");
}

TEST_F(KeysTest, WrapOptionsSetTheWidth) {
  // The option counts in any case and next to other options. Without a number, or with one that is
  // too small such as 1, the width comes from the window: 80 columns less the two of the frame are
  // 78.
  for (const auto& [command, width] : std::vector<std::pair<std::string, int>>{
           {"wrap=40", 40}, {"NOSTATUS WRAP=", 78}, {"wrap", 78}, {"WRAP=1", 78}}) {
    qxtest::ResetProgramState();
    Type(kEsc);
    EditAsMemo({""}, command);
    EXPECT_TRUE(memo::SoftReturns) << command;
    EXPECT_EQ(editor::WrapWidth, width) << command;
  }
}

TEST_F(KeysTest, ReformatFillsTheParagraphToTheWrapWidth) {
  struct Case {
    const char* name;
    Lines lines;
    Lines expected;
    Cursor cursor;
  };
  // At width 20 "aaa bbb ccc ddd eee" has 19 characters and " fff" would make it 23, so the line
  // breaks there. The two blanks of indentation count as well: 17 characters plus " eee" would be
  // 21. Afterwards the cursor is on the line below the paragraph, or on its last line when the
  // text ends there.
  const std::vector<Case> cases = {
      {"joins and breaks", {"aaa bbb", "ccc ddd eee fff ggg hhh", "", "next"}, {"aaa bbb ccc ddd eee", "fff ggg hhh", "", "next"}, {3, 1}},
      {"keeps the first line's indentation", {"  aaa bbb ccc ddd eee fff ggg"}, {"  aaa bbb ccc ddd", "  eee fff ggg"}, {2, 1}},
      {"passes over a line of the width without a blank", {std::string(20, '-'), "aaa", "bbb"}, {std::string(20, '-'), "aaa bbb"}, {2, 1}},
      {"takes the paragraph's last line of the text too", {"aaa", "bbb"}, {"aaa bbb"}, {1, 1}},
      {"on a blank line goes down", {"", "aaa", "bbb"}, {"", "aaa", "bbb"}, {2, 1}},
  };
  for (const Case& c : cases) {
    qxtest::ResetProgramState();
    Type(Ctrl('B'));
    // Holds back the keys that follow until the reformat has finished.
    Then([] {});
    MarkCursor();
    Type(Done());
    EditAsMemo(c.lines, "WRAP=20");
    EXPECT_EQ(text_, c.expected) << c.name;
    EXPECT_EQ(cursor_, c.cursor) << c.name;
  }
}

TEST_F(KeysTest, AWordLongerThanTheWidthEndsTheReformatWithTheMessage) {
  // 25 letters can never fit a width of 10, and there is no blank to break at.
  const std::string word(25, 'b');
  Type(Ctrl('B'));
  Then([] { EXPECT_NE(plat::headless::Screen().find("Zeile zu lang"), std::string::npos); });
  // Enter closes the message; the text must then be the same as before, with "a" and "c" not
  // joined to the long word.
  Type(kEnter + Done());
  EditAsMemo({"a", word, "c"}, "WRAP=10");
  EXPECT_EQ(text_, (Lines{"a", word, "c"}));
}

// 200-character lines join only as far as the longest line allows.
TEST_F(KeysTest, ReformatOfLongLinesKeepsEveryWord) {
  Lines lines;
  std::string all;
  for (int i = 0; i < 6; ++i) {
    std::string line;
    // Words carry the number of their line and their place in it, so no two are alike and a lost,
    // doubled or swapped word shows up in the comparison. A word with its blank adds at most 6
    // characters, so a line that stops growing at 195 or more has no more than 200.
    for (int w = 0; line.size() < 195; ++w) line += (line.empty() ? "" : " ") + std::string("w") + std::to_string(i) + "x" + std::to_string(w);
    lines.push_back(line);
    all += (all.empty() ? "" : " ") + line;
  }
  Type(Ctrl('B'));
  Then([] {});
  Type(Done());
  EditAsMemo(lines, "WRAP=60");
  std::string joined;
  for (const std::string& l : text_) {
    EXPECT_LE(l.size(), 60u) << l;
    joined += (joined.empty() ? "" : " ") + l;
  }
  // Both sides put one blank between lines, so this also fails if a reformatted line keeps a blank
  // at its end.
  EXPECT_EQ(joined, all);
}

TEST_F(KeysTest, WordWrapSwitchedOnWrapsInsideTheWindow) {
  // Columns 3 to 78 are 76 wide, and without the two of the frame 74 remain for the text.
  editor::SetMemoWindow(3, 9, 78, 22, 65, "");
  Type(Ctrl('O') + "w");
  Then([] {
    EXPECT_TRUE(memo::SoftReturns);
    EXPECT_EQ(editor::WrapWidth, 74);  // not the 80 it starts with
  });
  // The same command switches word wrap off again, which the check after the edit relies on.
  Type(Ctrl('O') + "w" + kEsc);
  EditAsMemo({""}, "NOSTATUS");
  EXPECT_FALSE(memo::SoftReturns);
}

TEST_F(KeysTest, WrapWidthQuestionTakesTwoTo128AndZeroForTheWindow) {
  // One question receives all three answers: 200 and 1 are outside the range and it asks again,
  // then 30 is taken.
  Type(Ctrl('O') + "r" + "200\r" + "1\r" + "30\r");
  Then([] { EXPECT_EQ(editor::WrapWidth, 30); });
  Type(Ctrl('O') + "r" + "0\r");
  // The entry 0 is not kept as the width but replaced by the inner width of the window.
  Then([] { EXPECT_EQ(editor::WrapWidth, 78); });
  Type(kEsc);
  EditAsMemo({""});
}

// ---- Leaving ---------------------------------------------------------------------------

TEST_F(KeysTest, LeavingCommandsTellTheMemoLayerWhatToDo) {
  struct Case {
    const char* name;
    std::string keys;
    memo::EditOutcome result;
    std::string firstLine;
  };
  // With Esc and j the text still holds the typed x although the result is Unchanged: the outcome,
  // not the lines, tells the caller whether to store. After n the editor goes on where it was, so
  // y lands behind x.
  const std::vector<Case> cases = {
      {"Esc on an unchanged text", kEsc, memo::EditOutcome::Unchanged, "abc"},
      {"Esc on a changed text asks; J leaves", "x" + kEsc + "j", memo::EditOutcome::Unchanged, "xabc"},
      {"Esc on a changed text asks; N stays", "x" + kEsc + "n" + "y" + Done(), memo::EditOutcome::Save, "xyabc"},
      {"Ctrl-K D unchanged", Done(), memo::EditOutcome::Unchanged, "abc"},
      {"Ctrl-K D changed", "x" + Done(), memo::EditOutcome::Save, "xabc"},
      {"Ctrl-W", "x" + Ctrl('W'), memo::EditOutcome::Save, "xabc"},
      {"Alt-X", "x" + Ext(scan::AltX), memo::EditOutcome::Save, "xabc"},
      {"Ctrl-End on a memo saves", "x" + Ext(scan::CtrlEnd), memo::EditOutcome::Save, "xabc"},
      {"Ctrl-K Q asks", "x" + Ctrl('K') + "q" + "j", memo::EditOutcome::Unchanged, "xabc"},
      {"Alt-Q asks", "x" + Ext(scan::AltQ) + "j", memo::EditOutcome::Unchanged, "xabc"},
  };
  for (const Case& c : cases) {
    qxtest::ResetProgramState();
    Type(c.keys);
    EditAsMemo({"abc"});
    EXPECT_EQ(result_, c.result) << c.name;
    EXPECT_EQ(text_.at(0), c.firstLine) << c.name;
  }
}

TEST_F(KeysTest, TheQuitQuestionNamesTheMemo) {
  Type("x" + kEsc);
  Then([] { EXPECT_NE(plat::headless::Screen().find("Unverändert lassen Memodatei? [J/N]"), std::string::npos); });
  Type("j");
  EditAsMemo({""});
}

// ---- Key tables ------------------------------------------------------------------------

TEST_F(KeysTest, SecondKeysCountInAnyCaseAndAsControlKeys) {
  // The letter in either case and the control key have to find the same command, here the one that
  // sets the block's beginning at the cursor, column 2 after one step right.
  for (const std::string& second : {std::string("b"), std::string("B"), Ctrl('B')}) {
    qxtest::ResetProgramState();
    Type(Ctrl('D') + Ctrl('K') + second);
    // The reference to second stays valid because EditAsMemo plays the step within the same pass
    // of the loop.
    Then([&] {
      EXPECT_EQ(editor::detail::R().block.begin, (editor::detail::Position{1, 2})) << int(second[0]);
    });
    Type(kEsc);
    EditAsMemo({"abc"});
  }
}

TEST_F(KeysTest, KeysWithoutACommandSoundTheUnknownCommandTone) {
  // Ctrl-J waits for a second key first; F4 and a scan code above 240 have no entry.
  Type(Ctrl('J') + "x" + Ctrl('K') + "z" + Ext(scan::F4) + std::string{'\0', static_cast<char>(250)} + Done());
  EditAsMemo({"abc"});
  // One tone each for Ctrl-J x, Ctrl-K z, F4 and code 250. The second keys x and z are used up
  // with their prefix and must not be typed into the text.
  EXPECT_EQ(TonesOf(2200), 4);
  EXPECT_EQ(text_, (Lines{"abc"}));
  EXPECT_EQ(result_, memo::EditOutcome::Unchanged);
}

TEST_F(KeysTest, ProgramsMayBindKeys) {
  // Indexed by scan code. The entry is set before the edit begins, so starting the editor must not
  // fill the table anew.
  editor::ExtKeyTable[scan::F10] = editor::cmd::SaveAndLeave;
  Type("x" + Ext(scan::F10));
  EditAsMemo({""});
  EXPECT_EQ(result_, memo::EditOutcome::Save);
}

TEST_F(KeysTest, NoEditRefusesChangesButMovesAndFinds) {
  Type("x" + Ctrl('Y') + Ctrl('G') + Ext(scan::ShiftF1 + 9) + Ctrl('X'));
  MarkCursor();
  Type(kEsc);
  EditAsMemo({"abc", "def"}, "NOEDIT");
  EXPECT_EQ(text_, (Lines{"abc", "def"}));
  EXPECT_EQ(cursor_, (Cursor{2, 1}));
  EXPECT_EQ(result_, memo::EditOutcome::Unchanged);
}

TEST_F(KeysTest, InsertModeShowsInTheCursorAndTheStatusLine) {
  // Checked before any key is sent: the editor starts in insert mode.
  Then([] {
    EXPECT_EQ(plat::CursorShape(), 0x0507);
    EXPECT_NE(plat::headless::Row(kStatusRow).find("Einfügemodus"), std::string::npos);
  });
  Type(Ext(scan::Ins));
  Then([] {
    EXPECT_EQ(plat::CursorShape(), 0x0607);
    EXPECT_NE(plat::headless::Row(kStatusRow).find("Überschreiben"), std::string::npos);
  });
  // Ins switches back to insert mode before leaving.
  Type(Ext(scan::Ins) + kEsc);
  EditAsMemo({""});
}

// ---- Window mode ---------------------------------------------------------------------------

TEST_F(KeysTest, WindowModeMovesGrowsAndShrinksTheWindow) {
  struct Case {
    const char* name;
    std::string keys;
    uint8_t left, top, right, bottom;
  };
  // Moving shifts all four edges, while growing and shrinking shift one edge per key. When
  // growing, an arrow pushes the edge on its own side outwards: Left takes 10 to 9. When
  // shrinking, it pulls in the opposite edge: Left takes the right edge from 60 to 59, and the
  // digit 4, which counts as Left, to 58. In move mode digits have no effect.
  const std::vector<Case> cases = {
      {"move: the digit 8 does nothing", "8", 10, 5, 60, 20},
      {"move with the arrows", Ext(scan::Right) + Ext(scan::Down), 11, 6, 61, 21},
      {"grow: 8 grows upwards", "g8", 10, 4, 60, 20},
      {"grow with the arrows", "g" + Ext(scan::Left) + Ext(scan::Down), 9, 5, 60, 21},
      {"shrink", "k" + Ext(scan::Left) + Ext(scan::Down) + "4", 10, 6, 58, 20},
  };
  for (const Case& c : cases) {
    qxtest::ResetProgramState();
    editor::SetMemoWindow(10, 5, 60, 20, 1, "");
    Type(Ctrl('O') + "f" + c.keys);
    // The label stands in the row below the top edge, which may have moved, so the row is taken
    // from ActiveWindow. Checking just "Ver" lets one test serve all three modes.
    Then([&] { EXPECT_NE(plat::headless::Row(editor::ActiveWindow.Top + 1).find("Ver"), std::string::npos) << c.name; });
    // The first Esc ends the window mode and the second leaves the editor.
    Type(kEsc + kEsc);
    EditAsMemo({"abc"});
    const editor::EditorWindow& w = editor::MemoWindow;
    // Converted to int because gtest would print uint8_t values as characters.
    EXPECT_EQ((std::vector<int>{w.Left, w.Top, w.Right, w.Bottom}), (std::vector<int>{c.left, c.top, c.right, c.bottom})) << c.name;
    // 0x10 is the Scroll Lock bit, which must be off once the mode has ended.
    EXPECT_EQ(plat::KeyboardFlags() & 0x10, 0) << c.name;
  }
}

// On a PC keyboard Scroll Lock starts the mode and the right Shift key grows.
TEST_F(KeysTest, ScrollLockAndShiftStatesWorkWhereTheKeyboardReportsThem) {
  editor::SetMemoWindow(10, 5, 60, 20, 1, "");
  // Scroll Lock and the right Shift key together, set before the edit begins. The 8 then grows the
  // window upwards without a g before it, and the top edge goes from 5 to 4.
  plat::SetKeyboardFlags(0x10 | 0x01);
  Type("8");
  Then([] { EXPECT_NE(plat::headless::Row(5).find("Vergrößern"), std::string::npos) << plat::headless::Screen(); });
  Type(kEsc);
  // Releases both keys, so that the last Esc goes to the editor and not to the window mode.
  Then([] { plat::SetKeyboardFlags(0); });
  Type(kEsc);
  EditAsMemo({"abc"});
  EXPECT_EQ(editor::MemoWindow.Top, 4);
}

TEST_F(KeysTest, WindowModeIsRefusedWithNoResize) {
  editor::SetMemoWindow(10, 5, 60, 20, 1, "");
  // As the mode is refused with one tone, Right merely moves the cursor and a single Esc is enough
  // to leave.
  Type(Ctrl('O') + "f" + Ext(scan::Right) + kEsc);
  EditAsMemo({"abc"}, "NORESIZE");
  EXPECT_EQ(editor::MemoWindow.Left, 10);
  EXPECT_EQ(TonesOf(2200), 1);
}

}  // namespace
