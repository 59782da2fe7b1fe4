// Declaring GETs: layouts of every type on the screen, widths and automatic
// ranges, the limits of a level, memo GETs, ClearGets and the nesting levels.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "datetime/dates.h"
#include "forms/gets.h"
#include "forms/pictures.h"
#include "forms/readgets.h"
#include "textui/textui.h"
#include "platform/system.h"
#include "table/fieldrecord.h"
#include "formstest.h"
#include "testsupport.h"

namespace {

using plat::headless::Attr;
using plat::headless::Text;

using GetsTest = formstest::FormsTest;

void NoMemoEditor(int32_t&, const std::string&) {}

TEST_F(GetsTest, ShouldShowEveryTypeInGermanFormats) {
  SetCountry(5);
  SetCenturyOn();
  SetColors(7, 0, 0, 7);
  MemoEditProc = NoMemoEditor;
  uint8_t logical = 1, byte = 7;
  char ch = 'x';
  PString<10> date, time, text;
  date = "22.12.2026";
  time = "10:30";
  text = "Lok";
  Real48 real(1234.5);
  uint16_t word = 65535;
  int16_t integer = -5;
  int8_t shortint = -5;
  int32_t longint = 123456, memo = 0;
  struct Case {
    const char* prompt;
    void* variable;
    uint8_t type, width, decimals;
    const char* shown;
  };
  const Case cases[] = {
      {"Logisch: ", &logical, GetLogical, 0, 0, "J"},
      {"Byte: ", &byte, GetByte, 0, 0, "  7"},
      {"Zeichen: ", &ch, GetChar, 5, 0, "x"},
      {"Datum: ", &date, GetDate, 0, 0, "22.12.2026"},
      {"Zeit: ", &time, GetTime, 5, 0, "10:30"},
      {"Real: ", &real, GetReal, 8, 2, " 1234,50"},
      {"Text: ", &text, GetText, 6, 0, "Lok   "},
      {"Wort: ", &word, GetWord, 0, 0, "65535"},
      {"Zahl: ", &integer, GetInteger, 0, 0, "    -5"},
      {"Klein: ", &shortint, GetShortInt, 3, 0, " -5"},
      {"Lang: ", &longint, GetLongInt, 8, 0, "  123456"},
      {"Memo: ", &memo, GetMemo, 0, 0, "memo"},
  };
  int row = 1;
  for (const Case& c : cases) {
    SayGet(2, static_cast<uint8_t>(row), c.prompt, c.variable, c.type, c.width, c.decimals);
    const int field = 2 + static_cast<int>(std::string(c.prompt).size());
    EXPECT_EQ(Text(2, row, field - 2), c.prompt) << c.prompt;
    EXPECT_EQ(Text(field, row, static_cast<int>(std::string(c.shown).size()) + 1),
              std::string(c.shown) + " ")
        << c.prompt;
    EXPECT_EQ(Attr(2, row), 0x07) << c.prompt;
    EXPECT_EQ(Attr(field, row), 0x07) << c.prompt;
    ++row;
  }
  EXPECT_EQ(GetCount(), 12);
  EXPECT_EQ(GetAt(12)->Number, 12);
}

TEST_F(GetsTest, ShouldSizeFieldsAndSetRangesByType) {
  struct Case {
    uint8_t type, width;
    int wantWidth;
    const char* low;  // nullptr: no range
    const char* high;
  };
  const Case cases[] = {
      {GetLogical, 5, 1, nullptr, nullptr},  {GetByte, 0, 3, "0", "255"},
      {GetByte, 2, 2, "0", "99"},            {GetByte, 1, 1, nullptr, nullptr},
      {GetChar, 4, 1, nullptr, nullptr},     {GetTime, 0, 8, nullptr, nullptr},
      {GetTime, 5, 5, nullptr, nullptr},     {GetReal, 9, 9, nullptr, nullptr},
      {GetWord, 0, 5, "0", "65535"},         {GetWord, 3, 3, "0", "999"},
      {GetWord, 1, 1, nullptr, nullptr},     {GetInteger, 0, 6, "-32768", "32767"},
      {GetInteger, 5, 5, "-9999", "32767"},  {GetInteger, 4, 4, nullptr, nullptr},
      {GetShortInt, 0, 3, "-99", "127"},     {GetShortInt, 4, 4, "-128", "127"},
      {GetShortInt, 2, 2, nullptr, nullptr}, {GetLongInt, 0, 11, "-2147483648", "2147483647"},
      {GetLongInt, 10, 10, "-999999999", "2147483647"}, {GetLongInt, 9, 9, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    uint8_t var[16] = {};
    ClearGets();
    SayGet(1, 1, "", var, c.type, c.width, 0);
    const GetDescriptor& g = *GetAt(1);
    SCOPED_TRACE("type " + std::to_string(c.type) + " width " + std::to_string(c.width));
    EXPECT_EQ(g.Width, c.wantWidth);
    EXPECT_EQ(g.EndColumn, g.FieldColumn + c.wantWidth - 1);
    EXPECT_EQ(g.HasRange, c.low != nullptr);
    if (c.low != nullptr) {
      EXPECT_EQ(g.RangeLow, c.low);
      EXPECT_EQ(g.RangeHigh, c.high);
    }
  }
}

TEST_F(GetsTest, ShouldTakeTheTextLengthForWidthZeroAndStarValuesThatDoNotFit) {
  PString<20> text;
  text = "Dampflok";
  uint16_t word = 12345;
  SayGet(1, 1, "", &text, GetText, 0, 0);
  EXPECT_EQ(GetAt(1)->Width, 8);
  SayGet(1, 2, "", &word, GetWord, 3, 0);
  EXPECT_EQ(Text(1, 2, 4), "*** ");
  SayGet(1, 3, "", &text, GetText, 5, 0);
  EXPECT_EQ(Text(1, 3, 6), "***** ");
}

TEST_F(GetsTest, ShouldRefuseThe129thGetWithANotice) {
  uint8_t byte = 0;
  for (int i = 0; i < kMaxGets; ++i) SayGet(1, 1, "", &byte, GetByte, 0, 0);
  SayGet(1, 10, "", &byte, GetByte, 0, 0);
  EXPECT_EQ(GetCount(), kMaxGets);
  EXPECT_EQ(Text(1, 10, 13), "Zu viele GETs");
}

TEST_F(GetsTest, ShouldDeclareAMemoGetOnlyWithTheMemoEditor) {
  int32_t memo = 7;
  uint8_t byte = 1;
  SayGet(1, 1, "", &byte, GetByte, 0, 0);
  SayGet(1, 2, "Memo ", &memo, GetMemo, 0, 0);
  EXPECT_EQ(ErrorNr, 220);
  EXPECT_EQ(ErrorText, "Memo Unit nicht ins Program eingebunden. [SayGet]");
  EXPECT_EQ(GetCount(), 1);
  MemoEditProc = NoMemoEditor;
  SayGet(1, 2, "Memo ", &memo, GetMemo, 0, 0);
  EXPECT_EQ(GetCount(), 2);
  EXPECT_EQ(Text(6, 2, 4), "MEMO");
}

TEST_F(GetsTest, ShouldReportShortMemoForADeclaration) {
  uint8_t byte = 0;
  plat::SetMemoryBudget(40);
  SayGet(1, 1, "", &byte, GetByte, 0, 0);
  EXPECT_EQ(ErrorNr, 217);
  EXPECT_EQ(ErrorText, "[SayGet]");
  EXPECT_EQ(GetCount(), 0);
}

TEST_F(GetsTest, ShouldRedrawInTheGetColourBeforeForgettingUnlessNoRedisplay) {
  SetColors(7, 0, 0, 7);
  uint8_t byte = 5;
  SayGet(1, 1, "", &byte, GetByte, 0, 0);
  ClearGets();
  EXPECT_EQ(Attr(1, 1), 0x07);
  EXPECT_EQ(GetCount(), 0);
  ClearNoRedisplay();
  SayGet(1, 1, "", &byte, GetByte, 0, 0);
  ClearGets();
  EXPECT_EQ(Attr(1, 1), 0x70);
  EXPECT_EQ(GetCount(), 0);
}

TEST_F(GetsTest, ShouldShowInTheActiveColourOnlyWhenOneIsSet) {
  SetColors(7, 0, 0, 7);
  uint8_t byte = 5;
  SayGet(1, 1, "", &byte, GetByte, 0, 0);
  DisplayGet(1, true, true);
  EXPECT_EQ(Attr(1, 1), 0x70);
  SetActiveColor(14, 1);
  DisplayGet(1, true, true);
  EXPECT_EQ(Attr(1, 1), 0x1E);
}

TEST_F(GetsTest, ShouldNestSixLevelsAndNoMore) {
  uint8_t byte = 5;
  SayGet(1, 1, "", &byte, GetByte, 0, 0);
  for (int level = 2; level <= kMaxGetLevels; ++level) {
    EXPECT_TRUE(PushGetLevel());
    EXPECT_EQ(GetLevel, level);
    EXPECT_EQ(GetCount(), 0);
  }
  EXPECT_FALSE(PushGetLevel());
  EXPECT_EQ(ErrorNr, 220);
  EXPECT_EQ(ErrorText, "GETS-Verschachtelversuch mehr als 6 Stufen [ReadGets]");
  for (int level = kMaxGetLevels; level > 1; --level) PopGetLevel();
  EXPECT_EQ(GetLevel, 1);
  EXPECT_EQ(GetCount(), 1);

  plat::SetMemoryBudget(100);
  EXPECT_FALSE(PushGetLevel());
  EXPECT_EQ(ErrorNr, 217);
  EXPECT_EQ(ErrorText, "Vorbereitung auf Stufe 2 verschachtelter GETS [ReadGets]");
  EXPECT_EQ(GetLevel, 1);
}

TEST_F(GetsTest, ShouldForgetEveryLevelInTheShutdownStep) {
  uint8_t byte = 5;
  SayGet(1, 1, "", &byte, GetByte, 0, 0);
  PushGetLevel();
  SayGet(1, 2, "", &byte, GetByte, 0, 0);
  ASSERT_NE(ClearAllGetLevels, nullptr);
  ClearAllGetLevels();
  EXPECT_EQ(GetCount(), 0);
  PopGetLevel();
  EXPECT_EQ(GetCount(), 0);
}

TEST_F(GetsTest, ShouldTakeRowFirstPositionsInRowColMode) {
  uint8_t byte = 5;
  SetRowColMode(1);
  SayGet(4, 9, "Nr ", &byte, GetByte, 0, 0);
  EXPECT_EQ(GetAt(1)->Row, 5);
  EXPECT_EQ(GetAt(1)->Column, 10);
  EXPECT_EQ(Text(10, 5, 6), "Nr   5");
}

TEST_F(GetsTest, ShouldRunAFieldPastColumn80OntoTheNextRow) {
  PString<20> text;
  text = "ABCDEFGHIJ";
  SayGet(75, 3, "", &text, GetText, 10, 0);
  EXPECT_EQ(Text(75, 3, 6), "ABCDEF");
  EXPECT_EQ(Text(1, 4, 5), "GHIJ ");
}

TEST_F(GetsTest, ShouldSurviveDeclarationsOutsideTheScreenAndBadArguments) {
  PString<255> text;
  text = std::string(255, 'x');
  SayGet(80, 25, std::string(255, 'p'), &text, GetText, 255, 0);
  PICTURE(std::string(300, '9'));
  EXPECT_EQ(GetAt(1)->Width, 255);
  uint8_t byte = 0;
  SayGet(1, 1, "", &byte, 200, 3, 0);
  EXPECT_EQ(ErrorNr, 220);
  SayGet(1, 1, "", nullptr, GetByte, 3, 0);
  EXPECT_EQ(GetCount(), 1);
  plat::headless::Type("12\x17");
  ReadGets();
  EXPECT_EQ(text.str().substr(0, 3), "12x");
}

}  // namespace
