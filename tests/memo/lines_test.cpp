// The line list that the memo layer and the editor share.
#include "memo/lines.h"
#include "memotest.h"
#include "platform/system.h"

namespace {

using memotest::GetLines;
using memotest::SetLines;

class LinesTest : public qxtest::TempDirTest {};

TEST_F(LinesTest, ShouldStoreCutAndFreeLinesWhileMemoryLasts) {
  EXPECT_FALSE(memo::LinesReady());
  EXPECT_FALSE(memo::StoreLine("x", 1));  // no array yet
  memo::AllocateLines();
  EXPECT_TRUE(memo::StoreLine(std::string(300, 'a'), 1));
  EXPECT_EQ(memo::Line(1), std::string(255, 'a'));
  EXPECT_FALSE(memo::StoreLine("x", 0));
  EXPECT_FALSE(memo::StoreLine("x", memo::MaxLines + 1));
  EXPECT_FALSE(memo::HasStorage(2));
  EXPECT_EQ(memo::Line(2), "");

  plat::SetMemoryBudget(999);  // storing needs more than 1000 bytes free
  EXPECT_FALSE(memo::StoreLine("neu", 1));
  EXPECT_TRUE(memo::MemoryLow);
  EXPECT_EQ(memo::Line(1), std::string(255, 'a'));  // the old text stays
  memo::FreeLine(1);
  EXPECT_FALSE(memo::HasStorage(1));
  EXPECT_TRUE(memo::MemoryLow);
  plat::SetMemoryBudget(-1);
  memo::FreeLine(1);
  EXPECT_FALSE(memo::MemoryLow);

  memo::FreeLines(true);
  EXPECT_FALSE(memo::LinesReady());
}

TEST_F(LinesTest, ShouldInsertAndRemoveLinesByMovingTheOthers) {
  memo::MaxLines = 4;
  SetLines({"a", "b", "c"});
  EXPECT_TRUE(memo::InsertLine(2));
  EXPECT_FALSE(memo::HasStorage(2));
  memo::StoreLine("neu", 2);
  EXPECT_EQ(GetLines(), (std::vector<std::string>{"a", "neu", "b", "c"}));
  EXPECT_FALSE(memo::InsertLine(1));  // full
  memo::RemoveLine(1);
  EXPECT_EQ(GetLines(), (std::vector<std::string>{"neu", "b", "c"}));
  EXPECT_TRUE(memo::InsertLine(4));  // behind the last line
  EXPECT_EQ(memo::LineCount, 4);
  for (int i = 0; i < 4; ++i) memo::RemoveLine(1);
  EXPECT_EQ(memo::LineCount, 1);  // an empty text is one empty line
  EXPECT_EQ(memo::Line(1), "");
}

TEST_F(LinesTest, ShouldInsertAndRemoveSeveralLinesAtOnce) {
  memo::MaxLines = 6;
  SetLines({"a", "b", "c"});
  EXPECT_FALSE(memo::InsertLines(2, 4));  // only three more fit
  EXPECT_EQ(GetLines(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(memo::InsertLines(2, 3));
  EXPECT_EQ(GetLines(), (std::vector<std::string>{"a", "", "", "", "b", "c"}));
  EXPECT_FALSE(memo::HasStorage(3));
  memo::RemoveLines(5, 9);  // cut at the text's end
  EXPECT_EQ(GetLines(), (std::vector<std::string>{"a", "", "", ""}));
  EXPECT_FALSE(memo::HasStorage(5));  // nothing left behind the text
  memo::RemoveLines(1, 4);
  EXPECT_EQ(memo::LineCount, 1);
  EXPECT_EQ(memo::Line(1), "");
}

}  // namespace
