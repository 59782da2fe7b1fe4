// What the editor draws: the window and its text area, the status line, the
// option words, showing a text without editing it, the ruler, block colours,
// sideways scrolling, and the windows and colours programs set.
#include <filesystem>
#include <string>
#include <vector>

#include "editortest.h"
#include "platform/console.h"
#include "platform/files.h"
#include "screen/windows.h"
#include "textui/textui.h"

namespace {

using namespace edtest;
using plat::headless::Attr;
using plat::headless::Row;
using plat::headless::Text;

class DisplayTest : public EditorTest {};

std::vector<uint8_t> Cells() {
  const uint8_t* v = plat::VideoMemory();
  return std::vector<uint8_t>(v, v + plat::kScreenBytes);
}

TEST_F(DisplayTest, TheWholeScreenWindowHasAFrameAStatusLineAndTwentyTwoRows) {
  Then([] {
    EXPECT_EQ(Text(1, 1, 1), "┌");
    EXPECT_EQ(Text(80, 25, 1), "┘");
    EXPECT_EQ(Text(2, kStatusRow, 75), " >> MEMO <<  Zeile 1     Spalte 1   Einfügemodus   Zeilenumbruch Aus       ");
    EXPECT_EQ(TextRow(1).substr(0, 5), "erste");
    EXPECT_EQ(TextRow(2).substr(0, 6), "zweite");
    EXPECT_EQ(TextRow(3), std::string(78, ' '));  // cleared below a short text
    const editor::EditorWindow& w = editor::ActiveWindow;
    EXPECT_EQ((std::vector<int>{w.InnerLeft, w.InnerTop, w.InnerRight, w.InnerBottom}), (std::vector<int>{2, 3, 79, 24}));
    // Memo colours on a colour screen: yellow on black text, white on green status.
    EXPECT_EQ(Attr(2, kFirstTextRow), 0x0E);
    EXPECT_EQ(Attr(2, kStatusRow), 0x2F);
  });
  Type(Ctrl('X') + Ctrl('D') + Ctrl('D'));
  Then([] { EXPECT_EQ(Text(2, kStatusRow, 36), " >> MEMO <<  Zeile 2     Spalte 3   "); });
  Type(kEsc);
  EditAsMemo({"erste", "zweite"});
}

TEST_F(DisplayTest, NoStatusStartsTheTextOneRowHigher) {
  Then([] {
    EXPECT_EQ(editor::ActiveWindow.InnerTop, 2);
    EXPECT_EQ(Text(2, 2, 5), "erste");
  });
  Type(kEsc);
  EditAsMemo({"erste"}, "nostatus");
}

// The record screen's way of showing technical data: drawn, not edited; the
// command is left empty by its words and nothing is read from the keyboard.
TEST_F(DisplayTest, ShowNoRestoreNoStatusDrawsTheTextAndReturnsAtOnce) {
  editor::SetMemoWindow(44, 8, 76, 14, 0, "");
  editor::SetMemoColor(3, 0, 7);
  editor::SetMemoColor(1, 0, 7);
  textui::CursorOff();  // as the catalogue has it
  EditAsMemo({"Spur H0", "12 V"}, "Show NoRestore NoStatus");
  EXPECT_EQ(result_, memo::EditOutcome::Unchanged);
  EXPECT_EQ(plat::headless::ExhaustedReads(), 0);
  EXPECT_EQ(Text(44, 8, 33), "Spur H0" + std::string(26, ' '));
  EXPECT_EQ(Text(44, 9, 4), "12 V");
  for (int row = 10; row <= 14; ++row) {
    EXPECT_EQ(Text(44, row, 33), std::string(33, ' ')) << row;
    EXPECT_EQ(Attr(44, row), 0x70) << row;
  }
  EXPECT_EQ(Text(43, 8, 1), " ");  // nothing outside the window
  EXPECT_FALSE(plat::headless::CursorVisible());
}

TEST_F(DisplayTest, TheScreenIsGivenBackUnlessNoRestore) {
  for (const std::string& words : {std::string(""), std::string("NORESTORE")}) {
    qxtest::ResetProgramState();
    textui::PutText("Hintergrund", 10, 30, 0x1E);
    plat::Window(5, 5, 40, 20);
    plat::SetTextAttr(0x4F);
    plat::GotoXY(3, 4);
    const std::vector<uint8_t> before = Cells();
    Type(kEsc);
    EditAsMemo({"Text"}, words);
    EXPECT_EQ(Cells() == before, words.empty()) << words;
    EXPECT_EQ(plat::CurrentWindow().left, 5);
    EXPECT_EQ(plat::TextAttr(), 0x4F);
    EXPECT_EQ(plat::WhereX(), 3);
    EXPECT_EQ(plat::WhereY(), 4);
    EXPECT_TRUE(plat::headless::CursorVisible());  // the caller's cursor, as it was
  }
}

TEST_F(DisplayTest, OptionWordsAreFoundAnywhereInAnyCase) {
  Type(kEsc);
  editor::RunEditor("nostatusx");  // NOSTATUS, and an x left as the file name (its case kept)
  EXPECT_EQ(editor::EditFileName, plat::CurrentDir() + "/x.TXT");
  EXPECT_EQ(editor::detail::R().opt.noStatus, true);
  EXPECT_FALSE(std::filesystem::exists("x.TXT"));  // the trial file is gone again
}

TEST_F(DisplayTest, TheRulerMarksEveryTenthColumnAndTheWrapColumn) {
  Then([] {
    const std::string ruler = Text(2, 24, 20);
    EXPECT_EQ(ruler, "∙∙∙∙∙∙∙∙∙1∙∙∙∙∙∙∙∙∙2");
    EXPECT_EQ(Text(2 + 29, 24, 1), "]");
    EXPECT_EQ(editor::detail::R().winHeight, 21);
  });
  Type(kEsc);
  EditAsMemo({""}, "RULER WRAP=30");
}

TEST_F(DisplayTest, AMarkedBlockShowsInItsColourOverItsColumns) {
  Type(Ctrl('D') + Ctrl('K') + "b" + Ctrl('X') + Ctrl('X') + Ctrl('D') + Ctrl('D') + Ctrl('K') + "k");
  Then([] {
    const uint8_t plain = 0x0E, block = 0x07;
    EXPECT_EQ(Attr(2, kFirstTextRow), plain);
    EXPECT_EQ(Attr(3, kFirstTextRow), block);
    EXPECT_EQ(Attr(79, kFirstTextRow), block);        // the begin line to the edge
    EXPECT_EQ(Attr(40, kFirstTextRow + 1), block);    // a line inside
    EXPECT_EQ(Attr(4, kFirstTextRow + 2), block);
    EXPECT_EQ(Attr(5, kFirstTextRow + 2), plain);     // the end column is outside
    EXPECT_NE(Row(kStatusRow).find("Block"), std::string::npos);
  });
  Type(kEsc);
  EditAsMemo({"aaaa", "bbbb", "cccc"});
}

TEST_F(DisplayTest, ALongLineScrollsSideways) {
  std::string line;
  for (int i = 0; i < 10; ++i) line += std::string(9, static_cast<char>('a' + i)) + "|";
  Type(Ext(scan::End));
  Then([] {
    EXPECT_EQ(editor::detail::R().firstCol, 101 - 78 + 1);
    EXPECT_EQ(TextRow(1).substr(0, 3), "ccc");
    EXPECT_EQ(plat::CursorCol(), 79);
  });
  Type(Ext(scan::Home));
  Then([] { EXPECT_EQ(TextRow(1).substr(0, 3), "aaa"); });
  Type(kEsc);
  EditAsMemo({line});
}

TEST_F(DisplayTest, SetEditorWindowTakesOnlyUsableCorners) {
  struct Case {
    int left, top, right, bottom;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {3, 9, 78, 22, {3, 9, 78, 22}},
      {5, 9, 20, 22, {1, 9, 80, 22}},   // too narrow: both sides keep their defaults
      {0, 9, 81, 22, {1, 9, 80, 22}},
      {3, 20, 78, 22, {3, 1, 78, 25}},  // too low
      {3, 9, 78, 30, {3, 9, 78, 25}},
  };
  for (const Case& c : cases) {
    editor::SetMemoWindow(c.left, c.top, c.right, c.bottom, 65, std::string(90, 't'));
    const editor::EditorWindow& w = editor::MemoWindow;
    EXPECT_EQ((std::vector<int>{w.Left, w.Top, w.Right, w.Bottom}), c.expected) << c.left << "," << c.top;
    EXPECT_EQ(w.Style, 65);
    EXPECT_EQ(w.Title.size(), 80u);
  }
  textui::RowColMode = true;  // row first, 0-based
  editor::SetEditorWindow(1, 8, 2, 21, 77, 1, "");
  textui::RowColMode = false;
  const editor::EditorWindow& f = editor::FileWindow;
  EXPECT_EQ((std::vector<int>{f.Left, f.Top, f.Right, f.Bottom}), (std::vector<int>{3, 9, 78, 22}));
}

TEST_F(DisplayTest, ColoursFollowTheDisplay) {
  EXPECT_EQ(editor::FileColors[0].Fg, 14);
  EXPECT_EQ(editor::FileColors[0].Bg, 1);
  EXPECT_EQ(editor::MemoColors[2].Bg, 2);
  plat::SetMonochrome(true);
  editor::StartEditor();
  EXPECT_EQ(editor::FileColors[0].Fg, 15);
  EXPECT_EQ(editor::MemoColors[0].Bg, 0);
  EXPECT_EQ(editor::MemoColors[1].Bg, 7);
  editor::SetMemoColor(11, 1, 1);  // no such entry
  editor::SetMemoColor(1, 0, 3);
  EXPECT_EQ(editor::MemoColors[0].Bg, 3);
  plat::SetMonochrome(false);
}

TEST_F(DisplayTest, FullScreenUsesEveryRowWithoutAFrame) {
  Then([] {
    EXPECT_EQ(Text(1, 1, 12), " >> MEMO << ");  // no frame: the status line on row 1
    EXPECT_EQ(Text(1, 2, 5), "erste");
    EXPECT_EQ(editor::detail::R().winHeight, 24);
    EXPECT_EQ(editor::detail::R().winWidth, 80);
  });
  Type(kEsc);
  EditAsMemo({"erste"}, "FULLSCREEN RULER");
  EXPECT_FALSE(editor::detail::R().opt.ruler);
}

}  // namespace
