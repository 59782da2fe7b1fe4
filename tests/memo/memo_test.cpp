// The memo file: opening and closing, texts in and out byte for byte,
// editing through a stand-in editor, and the share in use.
#include <filesystem>
#include <functional>

#include "memotest.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/system.h"

namespace {

using namespace memotest;
using qxtest::ReadFile;
using qxtest::WriteFile;

// These tests put lines into the shared line list, write them to TEXTE.DBT and compare raw bytes
// as well as the text read back, so that a matching error in writer and reader cannot hide. The
// edit tests go through EditMemo with a scripted editor: the test fills a global script, EditMemo
// loads the block and calls the editor, and the outcome decides what happens to the caller's block
// number. The line list, the memory and disk budgets and the injected faults are shared state, so
// a test that goes on after changing one has to put it back first.
std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  // The list holds ints because byte values such as 141 would be a narrowing error in braces where
  // char is signed; the cast brings each down to one byte.
  for (int b : list) s += static_cast<char>(b);
  return s;
}

class MemoFileTest : public MemoTest {};

TEST_F(MemoFileTest, ShouldAppendEachTextAtABlockBoundaryWithTwoEndMarks) {
  SetLines({"AB", "CD"});
  EXPECT_EQ(memo::WriteMemo(), 1);
  std::string file = ReadFile("TEXTE.DBT");
  // The header takes the first 512 bytes. Two lines of two characters with their line ends make 8
  // bytes, and the two end marks bring the file to 522.
  ASSERT_EQ(file.size(), 522u);
  EXPECT_EQ(file.substr(512), Bytes({65, 66, 13, 10, 67, 68, 13, 10, 26, 26}));
  // The number at offset 0 is the next free block: 2 once the text has taken block 1.
  EXPECT_EQ(U32At(ReadFile("TEXTE.DBT"), 0), 2u);

  SetLines({"X"});
  EXPECT_EQ(memo::WriteMemo(), 2);
  file = ReadFile("TEXTE.DBT");
  // Block 2 starts at 1024, so the gap from 522 is filled with 502 zero bytes before the text
  // follows.
  EXPECT_EQ(file.substr(522, 502), std::string(502, '\0'));
  EXPECT_EQ(file.substr(1024), Bytes({88, 13, 10, 26, 26}));
  EXPECT_EQ(U32At(ReadFile("TEXTE.DBT"), 0), 3u);

  // One empty line is no text: nothing is written.
  SetLines({""});
  EXPECT_EQ(memo::WriteMemo(), 0);
  EXPECT_EQ(ReadFile("TEXTE.DBT"), file);

  // Lines that fill a block exactly put both end marks into the next one.
  SetLines({std::string(254, 'a'), std::string(254, 'b')});
  EXPECT_EQ(memo::WriteMemo(), 3);
  // Each line takes 254 + 2 bytes, so together they fill block 3 from 1536 to 2047. The end marks
  // then open block 4, and the next free block is 5, not 4.
  EXPECT_EQ(ReadFile("TEXTE.DBT").substr(2048), Bytes({26, 26}));
  EXPECT_EQ(U32At(ReadFile("TEXTE.DBT"), 0), 5u);
  ASSERT_TRUE(memo::ReadMemo(3));
  // Reading also leaves the number of blocks the text occupies, counting the one that holds
  // nothing but end marks.
  EXPECT_EQ(memo::ReleasedCount, 2u);
}

TEST_F(MemoFileTest, ShouldReadTextsAsWrittenAndAsOtherProgramsLeaveThem) {
  const struct {
    const char* what;
    std::string bytes;  // from block 1 on
    const char* lines;
  } cases[] = {
      {"ours", "AB\r\nCD\r\n\x1a\x1a", "AB|CD"},
      {"one end mark", "AB\r\nCD\r\n\x1a", "AB|CD"},
      {"last line without its line end is kept", "AB\r\nCD\x1a", "AB|CD"},
      {"empty lines", "\r\n\r\nX\r\n\x1a", "||X"},
      {"a soft return stays inside the line", "AB\x8d\nCD\r\n\x1a", "AB\x8d\nCD"},
      {"no end mark: up to the end of the file", "AB\r\nCD", "AB|CD"},
      {"a lone carriage return ends a line", "AB\rCD\r\n\x1a", "AB|CD"},
      {"nothing but the end mark", "\x1a\x1a", ""},
  };
  // Keeping the original 512 header bytes makes the bytes of each case begin exactly at block 1.
  const std::string header = ReadFile("TEXTE.DBT").substr(0, 512);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The table is closed before its memo file is overwritten from outside and opened again
    // afterwards, so the read works on the new bytes.
    table::CloseArea();
    const std::string file = header + c.bytes;
    WriteFile("TEXTE.DBT", file);
    table::USE("TEXTE", &rec_, sizeof rec_);
    EXPECT_EQ(TextAt(1), c.lines);
    EXPECT_FALSE(memo::ReadWasCut());
  }
}

TEST_F(MemoFileTest, ShouldCarryLineEndsAcrossBlocks) {
  // The carriage return is the last byte of block 1, its line feed the
  // first of block 2.
  SetLines({std::string(255, 'x'), std::string(254, 'y'), "Z"});
  const int32_t block = memo::WriteMemo();
  // The first line takes 257 bytes and the second brings the text to 511. Its carriage return is
  // therefore byte 511 of block 1, and the line feed and the Z begin block 2.
  EXPECT_EQ(ReadFile("TEXTE.DBT").substr(512 + 511, 3), "\r\nZ");
  EXPECT_EQ(TextAt(block), std::string(255, 'x') + "|" + std::string(254, 'y') + "|Z");
}

TEST_F(MemoFileTest, ShouldWriteWrappedLinesWithSoftReturns) {
  memo::SoftReturns = true;
  // A line ending in the soft mark is written with 141 10 in place of 13 10. Reading does not
  // split there, so the two lines come back as one with the pair inside it.
  const std::string mark(1, memo::SoftMark);
  SetLines({"AB" + mark, "CD"});
  const int32_t block = memo::WriteMemo();
  EXPECT_EQ(ReadFile("TEXTE.DBT").substr(512), Bytes({65, 66, 141, 10, 67, 68, 13, 10, 26, 26}));
  EXPECT_EQ(TextAt(block), "AB\x8d\nCD");
}

TEST_F(MemoFileTest, ShouldCutWhatTheLineListCannotHoldAndSaySo) {
  SetLines({std::string(255, 'a'), "b"});
  const int32_t block = memo::WriteMemo();
  // A line of 300 characters written by another program.
  std::string file = ReadFile("TEXTE.DBT");
  // The replacement makes the file 45 bytes longer and moves the second line back by as much. The
  // text still fits in block 1, and the reader must drop the 45 extra characters without losing
  // the line behind them.
  file.replace(512, 255, std::string(300, 'a'));
  WriteFile("TEXTE.DBT", file);
  EXPECT_EQ(TextAt(block), std::string(255, 'a') + "|b");
  EXPECT_TRUE(memo::ReadWasCut());

  const int32_t three = Write("1|2|3");
  // The list itself is released, not just its lines, before the limit is lowered to two, so the
  // next read starts with a new list.
  memo::FreeLines(true);
  memo::MaxLines = 2;
  EXPECT_EQ(TextAt(three), "1|2");
  EXPECT_TRUE(memo::ReadWasCut());
}

TEST_F(MemoFileTest, ShouldRefuseBadBlocksAndFailuresWithTheMemoFileName) {
  const std::string name = memo::MemoFileName();
  EXPECT_EQ(name, table::CurrentDbf().substr(0, table::CurrentDbf().size() - 4) + ".DBT");
  // Block 0 is the empty text, read without touching the file.
  plat::InjectFault(plat::FileOp::Read, 1, 5);
  EXPECT_EQ(TextAt(0), "");
  plat::ClearFaults();

  const struct {
    const char* what;
    int32_t block;
    std::function<void()> arrange;
    uint16_t error;
    std::string text;
  } cases[] = {
      {"beyond the end", 9, [] {}, 1003, name},
      {"negative", -1, [] {}, 1003, name},
      {"read error", 1, [] { plat::InjectFault(plat::FileOp::Read, 1, 5); }, 5, name},
      {"no memory for a line", 1, [] { plat::SetMemoryBudget(1000); }, 217, "Attempting to read memo " + name},
  };
  SetLines({"Text"});
  memo::WriteMemo();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    EXPECT_FALSE(memo::ReadMemo(c.block));
    EXPECT_EQ(core::ErrorNr, c.error);
    EXPECT_EQ(core::ErrorText, c.text);
    // Both settings are put back after each case, or a fault or budget would carry over into the
    // next one.
    plat::ClearFaults();
    plat::SetMemoryBudget(-1);
  }

  const std::string before = ReadFile("TEXTE.DBT");
  SetLines({"ABCDEF"});
  plat::SetDiskBudget(8);  // the text needs 9 bytes
  EXPECT_EQ(memo::WriteMemo(), 0);
  EXPECT_EQ(core::ErrorNr, 1004);
  EXPECT_EQ(core::ErrorText, name);
  plat::SetDiskBudget(-1);
  plat::InjectFault(plat::FileOp::Write, 1, 5);
  EXPECT_EQ(memo::WriteMemo(), 0);
  EXPECT_EQ(core::ErrorNr, 5);
  // After the full disk and the write error the file equals its earlier copy, header included: a
  // failed write neither takes a block nor leaves part of a text behind.
  EXPECT_EQ(ReadFile("TEXTE.DBT"), before);
}

TEST_F(MemoFileTest, ShouldOpenTheMemoFileWithTheTableAndRefuseItTwice) {
  EXPECT_TRUE(memo::HasMemoFile());
  const std::string base = table::MemoBaseName(table::CurrentDbf());
  // The table already holds its memo file open, so a second open is refused with 1007.
  memo::MemoOpen(base);
  EXPECT_EQ(core::ErrorNr, 1007);
  EXPECT_EQ(core::ErrorText, base + ".DBT [USE or PACK]");
  table::CloseArea();

  // Without its memo file the table is not opened.
  std::filesystem::remove("TEXTE.DBT");
  table::USE("TEXTE", &rec_, sizeof rec_);
  EXPECT_EQ(core::ErrorNr, 2);
  EXPECT_EQ(core::ErrorText, base + ".DBT [USE or PACK]");
  EXPECT_EQ(table::CurrentWorkArea(), nullptr);

  // A table whose memo file was closed.
  CreateTextsTable("OHNE");
  table::USE("OHNE", &rec_, sizeof rec_);
  ASSERT_TRUE(memo::HasMemoFile());
  memo::MemoClose();
  EXPECT_FALSE(memo::HasMemoFile());
  EXPECT_TRUE(memo::NoMemoField("EditMemo"));
  EXPECT_EQ(core::ErrorNr, 1019);
  EXPECT_EQ(core::ErrorText, table::CurrentDbf() + " No Memo Field [EditMemo]");
  EXPECT_NE(table::CurrentDbf(), "");
  // With no memo file open the share in use is reported as 1.0, as if nothing had been released.
  EXPECT_EQ(memo::ActiveMemos(), 1.0);
}

// ---- Editing -------------------------------------------------------------------------

struct EditorScript {
  std::vector<std::string> typed;  // the text the editor leaves; empty: unchanged
  memo::EditOutcome outcome = memo::EditOutcome::Unchanged;
  std::vector<std::string> commands;
  std::vector<std::string> seen;  // the text it was given
  bool viewOnly = false;
};
// An editor is handed only a command string, so the script reaches StandInEditor, and its records
// reach the test, through this global.
EditorScript gScript;

void StandInEditor(const std::string& command) {
  gScript.commands.push_back(command);
  // The given text is copied before the typed lines replace it, because both live in the same line
  // list.
  gScript.seen = GetLines();
  gScript.viewOnly = memo::ViewOnly;
  EXPECT_TRUE(memo::MemoEditing);
  // An empty vector leaves the text alone, while a vector holding one empty string empties it.
  if (!gScript.typed.empty()) SetLines(gScript.typed);
  memo::EditResult = gScript.outcome;
}
uint16_t SevenRows() { return 7; }

class EditMemoTest : public MemoTest {
 protected:
  void SetUp() override {
    MemoTest::SetUp();
    // The script is reset for each test, since commands and lines recorded by an earlier one would
    // otherwise still be there.
    gScript = {};
    memo::RegisterEditor(StandInEditor, SevenRows);
  }
  // Scripts one editor run and passes the block by reference, so that EditMemo can store the
  // number of the new copy in the caller's variable.
  void Edit(int32_t& block, std::vector<std::string> typed, memo::EditOutcome outcome,
            const std::string& command = "NOSTATUS") {
    gScript.typed = std::move(typed);
    gScript.outcome = outcome;
    memo::EditMemo(block, command);
  }
};

TEST_F(EditMemoTest, ShouldSaveANewCopyAndCountTheOldOnesAsReleased) {
  int32_t block = 0;
  Edit(block, {"Kessel"}, memo::EditOutcome::Save);
  EXPECT_EQ(block, 1);
  Edit(block, {"Kessel", "Tender"}, memo::EditOutcome::Save);
  EXPECT_EQ(gScript.seen, (std::vector<std::string>{"Kessel"}));
  EXPECT_EQ(block, 2);
  Edit(block, {"Kessel", "Tender", "Rahmen"}, memo::EditOutcome::Save);
  EXPECT_EQ(block, 3);
  EXPECT_EQ(U32At(ReadFile("TEXTE.DBT"), 0), 4u);
  // The number at offset 32 counts released blocks. The first save had no old copy, and the next
  // two each gave up one block, which leaves one of three in use.
  EXPECT_EQ(U32At(ReadFile("TEXTE.DBT"), 32), 2u);
  EXPECT_DOUBLE_EQ(memo::ActiveMemos(), 1.0 - 2.0 / 3.0);
  EXPECT_FALSE(memo::LinesReady());
  EXPECT_FALSE(memo::MemoEditing);
}

TEST_F(EditMemoTest, ShouldShowWithoutSavingAndRemoveOrEmptyToBlockZero) {
  int32_t block = Write("Kessel|Tender");
  const std::string before = ReadFile("TEXTE.DBT");
  Edit(block, {}, memo::EditOutcome::Unchanged, "Show NoRestore NoStatus");
  EXPECT_TRUE(gScript.viewOnly);
  EXPECT_EQ(gScript.commands.back(), "Show NoRestore NoStatus");
  EXPECT_EQ(block, 1);
  // Lower case works as well, and the changed lines are dropped because the outcome is Unchanged.
  Edit(block, {"anders"}, memo::EditOutcome::Unchanged, "show");
  EXPECT_EQ(block, 1);
  EXPECT_EQ(ReadFile("TEXTE.DBT"), before);

  Edit(block, {}, memo::EditOutcome::Remove);
  EXPECT_FALSE(gScript.viewOnly);
  EXPECT_EQ(block, 0);
  EXPECT_EQ(ReadFile("TEXTE.DBT"), before);  // its blocks go at the next pack

  // Removing left the blocks in the file, so the number can be set back to 1 to try the other way
  // of ending at block 0.
  block = 1;
  Edit(block, {""}, memo::EditOutcome::Save);
  EXPECT_EQ(block, 0);
}

TEST_F(EditMemoTest, ShouldReadOnlyAWindowFulWhenShowing) {
  std::string lines;
  for (int i = 1; i <= 200; ++i) lines += std::to_string(i) + "|";
  int32_t block = Write(lines + "Ende");
  Edit(block, {}, memo::EditOutcome::Unchanged, "SHOW");
  // Reading stops at the end of the block in which the window was filled.
  EXPECT_GT(gScript.seen.size(), 7u);
  EXPECT_LT(gScript.seen.size(), 201u);
  Edit(block, {}, memo::EditOutcome::Unchanged);
  EXPECT_EQ(gScript.seen.size(), 201u);
}

TEST_F(EditMemoTest, ShouldKeepTheOldTextWhenTheSaveFails) {
  int32_t block = Write("Kessel");
  std::string shown;
  // The screen is captured ahead of the Enter key that answers the message, while the message is
  // still showing.
  plat::headless::Then([&] { shown = plat::headless::Screen(); });
  plat::headless::Type("\r");
  plat::InjectFault(plat::FileOp::Write, 1, 5);
  Edit(block, {"Neu"}, memo::EditOutcome::Save);
  EXPECT_EQ(block, 1);
  // The editor reported Save, but the failed write turns the result back to Unchanged, and the
  // block number still leads to the old text.
  EXPECT_EQ(memo::EditResult, memo::EditOutcome::Unchanged);
  EXPECT_EQ(core::ErrorNr, 5);
  EXPECT_NE(shown.find("Der Text konnte nicht gespeichert werden (Fehler 5)."), std::string::npos) << shown;
  EXPECT_EQ(TextAt(block), "Kessel");
}

TEST_F(EditMemoTest, ShouldWarnBeforeATextReadCutCanBeSaved) {
  int32_t block = Write(std::string(255, 'a') + "|Rest");
  std::string file = ReadFile("TEXTE.DBT");
  file.replace(512, 255, std::string(300, 'a'));
  WriteFile("TEXTE.DBT", file);
  const std::string before = ReadFile("TEXTE.DBT");

  // N: the text is only read; whatever the editor reports, nothing is saved.
  std::string shown;
  plat::headless::Then([&] { shown = plat::headless::Screen(); });
  plat::headless::Type("n");
  Edit(block, {"kaputt"}, memo::EditOutcome::Save);
  EXPECT_EQ(gScript.commands.back(), "NOSTATUS NOEDIT");
  EXPECT_EQ(block, 1);
  EXPECT_EQ(ReadFile("TEXTE.DBT"), before);
  EXPECT_NE(shown.find("verliert den Rest"), std::string::npos) << shown;

  // J: the user knows and edits.
  plat::headless::Type("j");
  Edit(block, {"gekürzt"}, memo::EditOutcome::Save);
  EXPECT_EQ(gScript.commands.back(), "NOSTATUS");
  EXPECT_EQ(block, 2);

  // Showing asks nothing.
  const std::size_t asked = plat::headless::PendingKeys();
  // Block 2 holds the shortened text, which reads whole. Only block 1 still has the long line that
  // could bring up the question.
  block = 1;
  Edit(block, {}, memo::EditOutcome::Unchanged, "SHOW");
  EXPECT_EQ(plat::headless::PendingKeys(), asked);
}

TEST_F(EditMemoTest, ShouldRefuseWithoutEditorMemoryOrMemoFile) {
  int32_t block = Write("Kessel");
  memo::RegisterEditor(nullptr, nullptr);
  memo::EditMemo(block, "NOSTATUS");
  EXPECT_EQ(core::ErrorNr, 220);
  EXPECT_EQ(core::ErrorText, "Editor-Unit EDIT ist nicht eingebunden. [EditMemo]");
  EXPECT_FALSE(memo::LinesReady());
  EXPECT_FALSE(memo::MemoEditing);

  memo::RegisterEditor(StandInEditor, SevenRows);
  plat::SetMemoryBudget(1024 * 4 + 10000);
  memo::EditMemo(block, "NOSTATUS");
  EXPECT_EQ(core::ErrorNr, 217);
  EXPECT_EQ(core::ErrorText, memo::MemoFileName() + " [EditMemo]");
  // The lack of memory is found before the editor is called, so no command was recorded and the
  // block number stays as it was.
  EXPECT_TRUE(gScript.commands.empty());
  EXPECT_EQ(block, 1);
}

}  // namespace
