// Blocks: marking, copying, moving, deleting, reading a block file into the
// text and writing the block to a file, checked on the line list, the block
// positions and the files.
#include <filesystem>
#include <string>
#include <vector>

#include "editortest.h"
#include "platform/files.h"

namespace {

using namespace edtest;
using editor::detail::Position;
using Lines = std::vector<std::string>;

// Keys that put the cursor on line `line`, column `col` from the top of the text.
std::string To(int line, int col) {
  std::string keys = Ctrl('Q') + "r";
  for (int i = 1; i < line; ++i) keys += Ctrl('X');
  for (int i = 1; i < col; ++i) keys += Ctrl('D');
  return keys;
}
// Both marks start with their own To, so they can be chained in any order. The cursor stays where
// the last mark was set, which is why the delete cases need no further move before Ctrl-K Y.
std::string MarkFrom(int line, int col) { return To(line, col) + Ctrl('K') + "b"; }
std::string MarkTo(int line, int col) { return To(line, col) + Ctrl('K') + "k"; }

// One edit of `lines` with `keys`, and the text and block it must end with. Empty braces for begin
// and end give 0/0.
struct BlockCase {
  const char* name;
  Lines lines;
  std::string keys;
  Lines expected;
  Position begin, end;  // the block afterwards; 0/0 none
  // Counts only when begin names a line; Run expects an unmarked block for 0/0 whatever stands
  // here.
  bool marked = true;
};

// Runs tables of block cases, each as a full edit of its own.
class BlocksTest : public EditorTest {
 protected:
  void Run(const std::vector<BlockCase>& cases) {
    for (const BlockCase& c : cases) {
      // The cases share one process, so the marks and settings of the case before have to go
      // first.
      qxtest::ResetProgramState();
      Type(c.keys);
      // Queued between the case's keys and Ctrl-K D, so the block is copied while the editor still
      // runs and has handled all of the case's keys.
      Then([this] { block_ = editor::detail::R().block; });
      Type(Done() + kEnter);  // an Enter for a message box that a case may leave open
      EditAsMemo(c.lines);
      EXPECT_EQ(text_, c.expected) << c.name;
      EXPECT_EQ(block_.begin, c.begin) << c.name;
      EXPECT_EQ(block_.end, c.end) << c.name;
      EXPECT_EQ(block_.marked, c.marked && c.begin.line != 0) << c.name;
    }
  }
  editor::detail::Block block_;
};

constexpr uint16_t kLineEnd = 255;

TEST_F(BlocksTest, MarkingSetsTheBlockAndChecksIt) {
  const Lines six = {"a", "b", "c", "d", "e", "f"};
  Run({
      {"the end at column 1 of line 5 is the end of line 4", six, MarkFrom(2, 1) + MarkTo(5, 1), six, {2, 1}, {4, kLineEnd}},
      {"an end before the begin leaves it unmarked", six, MarkFrom(3, 1) + MarkTo(2, 2), six, {3, 1}, {2, 2}, false},
      {"the same position removes the block", six, MarkFrom(3, 2) + MarkTo(3, 2), six, {}, {}},
      {"Ctrl-K H hides it", six, MarkFrom(1, 1) + MarkTo(2, 2) + Ctrl('K') + "h", six, {}, {}},
      {"F7 and F8 mark too", six, To(1, 1) + Ext(scan::F7) + To(2, 2) + Ext(scan::F8), six, {1, 1}, {2, 2}},
      {"typing before the end on its line moves the end", {"abcdef"}, MarkFrom(1, 2) + MarkTo(1, 5) + To(1, 3) + "x", {"abxcdef"}, {1, 2}, {1, 6}},
      {"splitting the begin line moves the block down", {"abcdef", "gh"}, MarkFrom(1, 4) + MarkTo(2, 2) + To(1, 2) + kEnter,
       {"a", "bcdef", "gh"}, {2, 3}, {3, 2}},
      {"joining moves the positions with their text", {"abc", "def"}, MarkFrom(2, 2) + MarkTo(2, 3) + To(1, 4) + Ext(scan::Del),
       {"abc def"}, {1, 6}, {1, 7}},
  });
}

TEST_F(BlocksTest, CopyMoveAndDeletePutTheTextWhereTheyShould) {
  // The end column lies outside the block: columns 2 to 4 of "abcdef" are "bc". After a copy or
  // move the block marks the text at its new place. Moving "ab" from column 1 to column 5 takes
  // two characters away before the target, so it begins at 5 - 2 = 3.
  const Lines four = {"a", "b", "c", "d"};
  Run({
      {"a one-line block copied on its own line", {"abcdef"}, MarkFrom(1, 2) + MarkTo(1, 4) + To(1, 6) + Ctrl('K') + "c",
       {"abcdebcf"}, {1, 6}, {1, 8}},
      {"a block copied to column 10 starts in column 11", {"abc", "0123456789xyz"}, MarkFrom(1, 1) + MarkTo(1, 4) + To(2, 10) + Ctrl('K') + "c",
       {"abc", "012345678 abc9xyz"}, {2, 11}, {2, 14}},
      {"whole lines copied above", four, MarkFrom(2, 1) + MarkTo(4, 1) + To(1, 1) + Ctrl('K') + "c",
       {"b", "c", "a", "b", "c", "d"}, {1, 1}, {2, kLineEnd}},
      {"whole lines moved down", four, MarkFrom(1, 1) + MarkTo(3, 1) + To(4, 1) + Ctrl('K') + "v",
       {"c", "a", "b", "d"}, {2, 1}, {3, kLineEnd}},
      {"whole lines moved up", four, MarkFrom(3, 1) + MarkTo(4, 2) + To(1, 1) + Ctrl('K') + "v",
       {"c", "da", "b", ""}, {1, 1}, {2, 2}},
      {"a block moved within its line", {"abcdef"}, MarkFrom(1, 1) + MarkTo(1, 3) + To(1, 5) + Ctrl('K') + "v",
       {"cdabef"}, {1, 3}, {1, 5}},
      {"nothing with the cursor inside the block", {"abcdef"}, MarkFrom(1, 2) + MarkTo(1, 5) + To(1, 3) + Ctrl('K') + "c",
       {"abcdef"}, {1, 2}, {1, 5}},
      {"a one-line block deleted", {"abcdef"}, MarkFrom(1, 2) + MarkTo(1, 4) + Ctrl('K') + "y", {"adef"}, {}, {}},
      {"a block over lines deleted", {"abc", "def", "ghi"}, MarkFrom(1, 2) + MarkTo(3, 2) + Ctrl('K') + "y", {"ahi"}, {}, {}},
      {"whole lines deleted leave no empty line", {"a", "b", "c"}, MarkFrom(1, 1) + MarkTo(3, 1) + Ctrl('K') + "y", {"c"}, {}, {}},
      {"the last lines deleted up to the end", {"a", "b", "c"}, MarkFrom(2, 1) + Ctrl('Q') + "c" + Ext(scan::End) + Ctrl('K') + "k" + Ctrl('K') + "y",
       {"a", ""}, {}, {}},
      {"a whole line deleted", {"a", "bb", "c"}, MarkFrom(2, 1) + MarkTo(2, 3) + Ctrl('K') + "y", {"a", "c"}, {}, {}},
  });
}

TEST_F(BlocksTest, ResultsLongerThan254CharactersAreRefusedAndChangeNothing) {
  // The first block begins behind the 200 a's, so all of them stay and would have to share a line
  // with the 100 b's.
  const Lines lines = {std::string(200, 'a'), "x", std::string(100, 'b')};
  for (const std::string& keys :
       {MarkFrom(1, 201) + MarkTo(3, 1) + Ctrl('K') + "y",               // deleting would join 300 characters
        MarkFrom(3, 1) + MarkTo(3, 90) + To(1, 150) + Ctrl('K') + "c"}) {  // the copy would make 290
    qxtest::ResetProgramState();
    Type(keys);
    // Checked before the Enter below is read, as that key closes the message.
    Then([] { EXPECT_NE(plat::headless::Screen().find("Zeile zu lang... Nur 254 Zeichen sind erlaubt."), std::string::npos); });
    Type(kEnter + Done());
    EditAsMemo(lines);
    EXPECT_EQ(text_, lines);
  }
}

TEST_F(BlocksTest, ACopyThatWouldPassTheLineLimitIsRefused) {
  memo::MaxLines = 5;
  Type(MarkFrom(1, 1) + MarkTo(4, 1) + To(4, 1) + Ctrl('K') + "c");
  Then([] { EXPECT_NE(plat::headless::Screen().find("Block zu lang."), std::string::npos); });
  Type(kEnter + Done());
  EditAsMemo({"a", "b", "c", "d"});
  EXPECT_EQ(text_, (Lines{"a", "b", "c", "d"}));
}

TEST_F(BlocksTest, ToBlockBeginAndEndMoveTheCursor) {
  Type(MarkFrom(2, 3) + MarkTo(4, 2) + To(1, 1) + Ctrl('Q') + "b");
  // Keeps the position after Ctrl-Q B, because Ctrl-Q K moves the cursor on before the two are
  // compared.
  MarkCursor();
  Type(Ctrl('Q') + "k");
  Then([this] {
    EXPECT_EQ(cursor_, (Cursor{2, 3}));
    EXPECT_EQ(CursorNow(), (Cursor{4, 2}));
  });
  Type(kEsc);
  EditAsMemo({"aaa", "bbb", "ccc", "ddd"});
}

// ---- Block files -------------------------------------------------------------------------

TEST_F(BlocksTest, ABlockFileIsReadIntoTheMiddleOfALine) {
  // Both files are written once and used by both cases; resetting the program state leaves the
  // folder as it is.
  qxtest::WriteFile("zwei.txt", "X1\r\nX2\r\n");
  qxtest::WriteFile("eins.txt", "X1\r\n");
  Run({
      {"two lines: the rest of the line follows on a line of its own", {"abcdef"}, To(1, 4) + Ctrl('K') + "r" + "zwei.txt\r",
       {"abcX1", "X2", "def"}, {1, 4}, {2, 3}},
      {"one line: the rest follows it", {"abcdef"}, To(1, 4) + Ctrl('K') + "r" + "eins.txt\r", {"abcX1def"}, {1, 4}, {1, 6}},
  });
  // Tells only how the last case ended, since each edit in Run overwrites result_.
  EXPECT_EQ(result_, memo::EditOutcome::Save);
}

TEST_F(BlocksTest, AMissingBlockFileOpensThePicker) {
  // The one file the picker can offer, so Enter takes it. Having one line, it is followed by the
  // rest of the line it is read into: "D" before "a" gives "Da".
  qxtest::WriteFile("da.txt", "D\r\n");
  Type(Ctrl('K') + "r" + "fehlt.txt\r");
  Then([] { EXPECT_NE(plat::headless::Screen().find("da.txt"), std::string::npos) << plat::headless::Screen(); });
  Type(kEnter + Done());
  EditAsMemo({"a"});
  EXPECT_EQ(text_, (Lines{"Da"}));
}

TEST_F(BlocksTest, WritingABlockWritesItsTextAndLeavesTheTextChanged) {
  // The end at column 1 takes the lines whole; "x" changed the text.
  Type("x" + MarkFrom(1, 2) + MarkTo(3, 1) + Ctrl('K') + "w" + "block\r");
  // Writing the block does not save the text itself, so the typed "x" still makes Esc ask.
  Type(kEsc);
  Then([] { EXPECT_NE(plat::headless::Screen().find("Unverändert lassen"), std::string::npos); });
  Type("j");
  EditAsMemo({"abc", Cp("Größe"), "z"});
  // The block starts at column 2, behind the "x", and ends before "z". The bytes stay in code page
  // 437, and the name typed without an extension gets TXT.
  EXPECT_EQ(qxtest::ReadFile("block.TXT"), "abc\r\n" + Cp("Größe") + "\r\n");
  EXPECT_EQ(editor::BlockFileName, plat::CurrentDir() + "/block.TXT");
}

TEST_F(BlocksTest, AOneLineBlockIsWrittenAsItsText) {
  // Column 4 is outside the block, so "bc" is written, with a line end although the block stops
  // inside its line. The text was not changed, so Esc leaves without a question.
  Type(MarkFrom(1, 2) + MarkTo(1, 4) + Ctrl('K') + "w" + "b.txt\r" + kEsc);
  EditAsMemo({"abcdef"});
  EXPECT_EQ(qxtest::ReadFile("b.txt"), "bc\r\n");
  EXPECT_EQ(result_, memo::EditOutcome::Unchanged);
}

// The fault: a block file that cannot be created no longer ends the
// program; the user is told and edits on.
TEST_F(BlocksTest, ABlockFileThatCannotBeWrittenIsReportedAndEditingGoesOn) {
  // The name is first tried with a file created and closed; the fault hits the writing.
  const std::vector<std::pair<plat::FileOp, int>> faults = {
      {plat::FileOp::Create, 2}, {plat::FileOp::Write, 1}, {plat::FileOp::Commit, 1},
      {plat::FileOp::Close, 2},  {plat::FileOp::Rename, 1}};
  for (const auto& [op, nth] : faults) {
    qxtest::ResetProgramState();
    Type(MarkFrom(1, 2) + MarkTo(1, 4) + Ctrl('K') + "w" + "b.txt");
    // Set after the name is typed and before its Enter, so the count of operations starts with
    // those the Enter causes.
    Then([op = op, nth = nth] { plat::InjectFault(op, nth, 5); });
    Type("\r");
    Then([] { EXPECT_NE(plat::headless::Screen().find("Schreibfehler aktive Datei."), std::string::npos); });
    // Enter closes the message. The "x" then shows that keys reach the text again, at column 4
    // where MarkTo left the cursor.
    Type(kEnter + "x" + Done());
    EditAsMemo({"abcdef"});
    EXPECT_EQ(text_, (Lines{"abcxdef"}));  // typed where the cursor stood
    // Whichever step failed, nothing of the attempt may stay in the folder, under the final name
    // or the one with the tilde.
    EXPECT_FALSE(std::filesystem::exists("b.txt"));
    EXPECT_FALSE(std::filesystem::exists("b.txt~"));
  }
}

}  // namespace
