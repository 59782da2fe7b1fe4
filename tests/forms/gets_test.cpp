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

// Declares GETs with SayGet and reads back what that leaves: the descriptor through GetAt, the
// characters and attributes from the headless screen, and the recorded error. GETs are numbered
// from 1 and pile up on the current level until ClearGets, which is why the table loops clear
// before they declare. Just the last test goes on to run a form with ReadGets. The empty procedure
// here fills MemoEditProc, because a memo GET is refused while that pointer is null.
void NoMemoEditor(int32_t&, const std::string&) {}

TEST_F(GetsTest, ShouldShowEveryTypeInGermanFormats) {
  textui::SetCountry(5);
  datetime::SetCenturyOn();
  textui::SetColors(7, 0, 0, 7);
  forms::MemoEditProc = NoMemoEditor;
  uint8_t logical = 1, byte = 7;
  char ch = 'x';
  table::PString<10> date, time, text;
  date = "22.12.2026";
  time = "10:30";
  text = "Lok";
  table::Real48 real(1234.5);
  uint16_t word = 65535;
  int16_t integer = -5;
  int8_t shortint = -5;
  int32_t longint = 123456, memo = 0;
  struct Case {
    const char* prompt;
    // SayGet gets a bare address, so the type beside it has to match the variable it points to.
    void* variable;
    forms::GetType type;
    // Width 0 leaves the choice to the type, for example 3 columns for a byte and 6 for an
    // integer.
    uint8_t width, decimals;
    const char* shown;
  };
  // Numbers are set to the right and text to the left, and country 5 gives the decimal comma. A
  // Char takes one column although 5 are asked for. The memo reference 0 shows as small letters,
  // one that is not 0 as capitals.
  const Case cases[] = {
      {"Logisch: ", &logical, forms::GetType::Logical, 0, 0, "J"},
      {"Byte: ", &byte, forms::GetType::Byte, 0, 0, "  7"},
      {"Zeichen: ", &ch, forms::GetType::Char, 5, 0, "x"},
      {"Datum: ", &date, forms::GetType::Date, 0, 0, "22.12.2026"},
      {"Zeit: ", &time, forms::GetType::Time, 5, 0, "10:30"},
      {"Real: ", &real, forms::GetType::Real, 8, 2, " 1234,50"},
      {"Text: ", &text, forms::GetType::Text, 6, 0, "Lok   "},
      {"Wort: ", &word, forms::GetType::Word, 0, 0, "65535"},
      {"Zahl: ", &integer, forms::GetType::Integer, 0, 0, "    -5"},
      {"Klein: ", &shortint, forms::GetType::ShortInt, 3, 0, " -5"},
      {"Lang: ", &longint, forms::GetType::LongInt, 8, 0, "  123456"},
      {"Memo: ", &memo, forms::GetType::Memo, 0, 0, "memo"},
  };
  int row = 1;
  for (const Case& c : cases) {
    forms::SayGet(2, static_cast<uint8_t>(row), c.prompt, c.variable, c.type, c.width, c.decimals);
    // The field follows the prompt without a gap: "Logisch: " has 9 characters, so its field
    // starts in column 11.
    const int field = 2 + static_cast<int>(std::string(c.prompt).size());
    EXPECT_EQ(Text(2, row, field - 2), c.prompt) << c.prompt;
    // One column more than the value is compared, so a field that comes out too wide is noticed as
    // well.
    EXPECT_EQ(Text(field, row, static_cast<int>(std::string(c.shown).size()) + 1),
              std::string(c.shown) + " ")
        << c.prompt;
    EXPECT_EQ(Attr(2, row), 0x07) << c.prompt;
    EXPECT_EQ(Attr(field, row), 0x07) << c.prompt;
    ++row;
  }
  EXPECT_EQ(forms::GetCount(), 12);
  EXPECT_EQ(forms::GetAt(12)->Number, 12);
}

TEST_F(GetsTest, ShouldSizeFieldsAndSetRangesByType) {
  struct Case {
    forms::GetType type;
    uint8_t width;
    int wantWidth;
    const char* low;  // nullptr: no range
    const char* high;
  };
  // The automatic limits shrink to what the width can hold. The minus takes a column, so an
  // integer of width 5 starts at -9999 while 32767 still fits. A signed field too narrow for the
  // digits of its highest value gets no range, as with width 4, and neither does a byte or word of
  // width 1.
  const Case cases[] = {
      {forms::GetType::Logical, 5, 1, nullptr, nullptr},  {forms::GetType::Byte, 0, 3, "0", "255"},
      {forms::GetType::Byte, 2, 2, "0", "99"},            {forms::GetType::Byte, 1, 1, nullptr, nullptr},
      {forms::GetType::Char, 4, 1, nullptr, nullptr},     {forms::GetType::Time, 0, 8, nullptr, nullptr},
      {forms::GetType::Time, 5, 5, nullptr, nullptr},     {forms::GetType::Real, 9, 9, nullptr, nullptr},
      {forms::GetType::Word, 0, 5, "0", "65535"},         {forms::GetType::Word, 3, 3, "0", "999"},
      {forms::GetType::Word, 1, 1, nullptr, nullptr},     {forms::GetType::Integer, 0, 6, "-32768", "32767"},
      {forms::GetType::Integer, 5, 5, "-9999", "32767"},  {forms::GetType::Integer, 4, 4, nullptr, nullptr},
      {forms::GetType::ShortInt, 0, 3, "-99", "127"},     {forms::GetType::ShortInt, 4, 4, "-128", "127"},
      {forms::GetType::ShortInt, 2, 2, nullptr, nullptr}, {forms::GetType::LongInt, 0, 11, "-2147483648", "2147483647"},
      {forms::GetType::LongInt, 10, 10, "-999999999", "2147483647"}, {forms::GetType::LongInt, 9, 9, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // Sixteen zero bytes are room enough for the variable of any type in the table.
    uint8_t var[16] = {};
    forms::ClearGets();
    forms::SayGet(1, 1, "", var, c.type, c.width, 0);
    const forms::GetDescriptor& g = *forms::GetAt(1);
    SCOPED_TRACE("type " + std::to_string(static_cast<int>(c.type)) + " width " + std::to_string(c.width));
    EXPECT_EQ(g.Width, c.wantWidth);
    // EndColumn is the last column of the field itself: width 3 from column 1 ends in column 3.
    EXPECT_EQ(g.EndColumn, g.FieldColumn + c.wantWidth - 1);
    EXPECT_EQ(g.HasRange, c.low != nullptr);
    // The limits are compared only where the case names some, since a string cannot be compared
    // with a null pointer.
    if (c.low != nullptr) {
      EXPECT_EQ(g.RangeLow, c.low);
      EXPECT_EQ(g.RangeHigh, c.high);
    }
  }
}

TEST_F(GetsTest, ShouldTakeTheTextLengthForWidthZeroAndStarValuesThatDoNotFit) {
  table::PString<20> text;
  text = "Dampflok";
  uint16_t word = 12345;
  // Width 0 takes the current length of the text, 8 for "Dampflok", and not the 20 characters the
  // variable can hold.
  forms::SayGet(1, 1, "", &text, forms::GetType::Text, 0, 0);
  EXPECT_EQ(forms::GetAt(1)->Width, 8);
  forms::SayGet(1, 2, "", &word, forms::GetType::Word, 3, 0);
  // A value that is too long is not cut but replaced by stars over the whole width, since "123"
  // for 12345 would pass for a real value.
  EXPECT_EQ(Text(1, 2, 4), "*** ");
  forms::SayGet(1, 3, "", &text, forms::GetType::Text, 5, 0);
  EXPECT_EQ(Text(1, 3, 6), "***** ");
}

TEST_F(GetsTest, ShouldRefuseThe129thGetWithANotice) {
  uint8_t byte = 0;
  for (int i = 0; i < forms::kMaxGets; ++i) forms::SayGet(1, 1, "", &byte, forms::GetType::Byte, 0, 0);
  // The GET too many is placed on row 10, away from the others, because the notice appears at its
  // own position.
  forms::SayGet(1, 10, "", &byte, forms::GetType::Byte, 0, 0);
  EXPECT_EQ(forms::GetCount(), forms::kMaxGets);
  EXPECT_EQ(Text(1, 10, 13), "Zu viele GETs");
}

TEST_F(GetsTest, ShouldDeclareAMemoGetOnlyWithTheMemoEditor) {
  forms::MemoEditProc = nullptr;  // as in a program without the memo layer
  int32_t memo = 7;
  uint8_t byte = 1;
  forms::SayGet(1, 1, "", &byte, forms::GetType::Byte, 0, 0);
  forms::SayGet(1, 2, "Memo ", &memo, forms::GetType::Memo, 0, 0);
  EXPECT_EQ(core::ErrorNr, 220);
  EXPECT_EQ(core::ErrorText, "Memo Unit nicht ins Program eingebunden. [SayGet]");
  // The refused declaration leaves the earlier GET in place.
  EXPECT_EQ(forms::GetCount(), 1);
  forms::MemoEditProc = NoMemoEditor;
  forms::SayGet(1, 2, "Memo ", &memo, forms::GetType::Memo, 0, 0);
  EXPECT_EQ(forms::GetCount(), 2);
  EXPECT_EQ(Text(6, 2, 4), "MEMO");
}

TEST_F(GetsTest, ShouldReportShortMemoForADeclaration) {
  uint8_t byte = 0;
  // 40 bytes are too few for the descriptor, so the declaration ends with error 217 and adds
  // nothing.
  plat::SetMemoryBudget(40);
  forms::SayGet(1, 1, "", &byte, forms::GetType::Byte, 0, 0);
  EXPECT_EQ(core::ErrorNr, 217);
  EXPECT_EQ(core::ErrorText, "[SayGet]");
  EXPECT_EQ(forms::GetCount(), 0);
}

TEST_F(GetsTest, ShouldRedrawInTheGetColourBeforeForgettingUnlessNoRedisplay) {
  textui::SetColors(7, 0, 0, 7);
  uint8_t byte = 5;
  forms::SayGet(1, 1, "", &byte, forms::GetType::Byte, 0, 0);
  forms::ClearGets();
  // The attribute shows whether ClearGets has painted: 0x07 is what SayGet gave the field, and
  // 0x70, which is 0 on 7, comes with the repainting after ClearNoRedisplay. The GETs are
  // forgotten either way.
  EXPECT_EQ(Attr(1, 1), 0x07);
  EXPECT_EQ(forms::GetCount(), 0);
  textui::ClearNoRedisplay();
  forms::SayGet(1, 1, "", &byte, forms::GetType::Byte, 0, 0);
  forms::ClearGets();
  EXPECT_EQ(Attr(1, 1), 0x70);
  EXPECT_EQ(forms::GetCount(), 0);
}

TEST_F(GetsTest, ShouldShowInTheActiveColourOnlyWhenOneIsSet) {
  textui::SetColors(7, 0, 0, 7);
  uint8_t byte = 5;
  forms::SayGet(1, 1, "", &byte, forms::GetType::Byte, 0, 0);
  forms::DisplayGet(1, true, true);
  EXPECT_EQ(Attr(1, 1), 0x70);
  textui::SetActiveColor(14, 1);
  forms::DisplayGet(1, true, true);
  // Colour 14 on background 1 makes 0x1E. Until an active colour is set, the field falls back to
  // 0x70.
  EXPECT_EQ(Attr(1, 1), 0x1E);
}

TEST_F(GetsTest, ShouldNestSixLevelsAndNoMore) {
  uint8_t byte = 5;
  forms::SayGet(1, 1, "", &byte, forms::GetType::Byte, 0, 0);
  for (int level = 2; level <= forms::kMaxGetLevels; ++level) {
    EXPECT_TRUE(forms::PushGetLevel());
    EXPECT_EQ(forms::GetLevel, level);
    // A new level starts empty, while the GET of level 1 is kept aside until the last PopGetLevel
    // brings it back.
    EXPECT_EQ(forms::GetCount(), 0);
  }
  EXPECT_FALSE(forms::PushGetLevel());
  EXPECT_EQ(core::ErrorNr, 220);
  EXPECT_EQ(core::ErrorText, "GETS-Verschachtelversuch mehr als 6 Stufen [ReadGets]");
  // Pops as many levels as were entered, five of them. The refused push changed nothing and so has
  // no pop of its own.
  for (int level = forms::kMaxGetLevels; level > 1; --level) forms::PopGetLevel();
  EXPECT_EQ(forms::GetLevel, 1);
  EXPECT_EQ(forms::GetCount(), 1);

  plat::SetMemoryBudget(100);
  EXPECT_FALSE(forms::PushGetLevel());
  EXPECT_EQ(core::ErrorNr, 217);
  EXPECT_EQ(core::ErrorText, "Vorbereitung auf Stufe 2 verschachtelter GETS [ReadGets]");
  // A push that fails for lack of memory leaves the level as it was, so the caller must not pop
  // after it.
  EXPECT_EQ(forms::GetLevel, 1);
}

TEST_F(GetsTest, ShouldForgetEveryLevelInTheShutdownStep) {
  uint8_t byte = 5;
  forms::SayGet(1, 1, "", &byte, forms::GetType::Byte, 0, 0);
  forms::PushGetLevel();
  forms::SayGet(1, 2, "", &byte, forms::GetType::Byte, 0, 0);
  // The step is reached through a pointer in textui. Calling it while null would end the whole
  // test program, hence ASSERT and not EXPECT.
  ASSERT_NE(textui::ClearAllGetLevels, nullptr);
  textui::ClearAllGetLevels();
  EXPECT_EQ(forms::GetCount(), 0);
  // Back on level 1 the first GET is gone too, so the step cleared the outer level and not just
  // the current one.
  forms::PopGetLevel();
  EXPECT_EQ(forms::GetCount(), 0);
}

TEST_F(GetsTest, ShouldTakeRowFirstPositionsInRowColMode) {
  uint8_t byte = 5;
  textui::SetRowColMode(1);
  forms::SayGet(4, 9, "Nr ", &byte, forms::GetType::Byte, 0, 0);
  // In this mode the positions count from 0 and the row comes first: 4 and 9 become row 5 and
  // column 10.
  EXPECT_EQ(forms::GetAt(1)->Row, 5);
  EXPECT_EQ(forms::GetAt(1)->Column, 10);
  EXPECT_EQ(Text(10, 5, 6), "Nr   5");
}

TEST_F(GetsTest, ShouldRunAFieldPastColumn80OntoTheNextRow) {
  table::PString<20> text;
  text = "ABCDEFGHIJ";
  forms::SayGet(75, 3, "", &text, forms::GetType::Text, 10, 0);
  // Columns 75 to 80 take six characters, and the other four go on from column 1 of the next row.
  EXPECT_EQ(Text(75, 3, 6), "ABCDEF");
  EXPECT_EQ(Text(1, 4, 5), "GHIJ ");
}

TEST_F(GetsTest, ShouldSurviveDeclarationsOutsideTheScreenAndBadArguments) {
  table::PString<255> text;
  text = std::string(255, 'x');
  // Prompt and field both start in the last corner of the screen and run far beyond it. The
  // declaration still counts, with its full width of 255.
  forms::SayGet(80, 25, std::string(255, 'p'), &text, forms::GetType::Text, 255, 0);
  forms::PICTURE(std::string(300, '9'));
  EXPECT_EQ(forms::GetAt(1)->Width, 255);
  uint8_t byte = 0;
  // A type number outside the enumeration raises error 220, and a null variable is refused as
  // well. Neither adds a GET, so the count stays 1.
  forms::SayGet(1, 1, "", &byte, static_cast<forms::GetType>(200), 3, 0);
  EXPECT_EQ(core::ErrorNr, 220);
  forms::SayGet(1, 1, "", nullptr, forms::GetType::Byte, 3, 0);
  EXPECT_EQ(forms::GetCount(), 1);
  // Ctrl+W after two digits ends the form, so the third character must still be the old "x".
  plat::headless::Type("12\x17");
  forms::ReadGets();
  EXPECT_EQ(text.str().substr(0, 3), "12x");
}

}  // namespace
