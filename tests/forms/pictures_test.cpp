// Picture templates, standard pictures, typed-character checks, date and time
// validity, ranges and the range notice.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "datetime/dates.h"
#include "forms/gets.h"
#include "forms/pictures.h"
#include "textui/textui.h"
#include "table/fieldrecord.h"
#include "formstest.h"
#include "testsupport.h"

namespace {

using plat::headless::Text;

using PicturesTest = formstest::FormsTest;

// Checks how pictures and ranges are derived and how typed or finished values are judged by them.
// Functions that need no field, such as CharAllowed, DateValid and TimeValid, are called directly.
// The others need a GET first, since PICTURE and RANGE work on the one declared last, and the
// result is then read from its descriptor. Country, date format and century stay set for the rest
// of a test, so the order of the cases counts.
struct PictureCase {
  forms::GetType type;
  uint8_t width;
  const char* value;  // text variables only
  const char* templ;
  const char* picture;
  const char* shown;
  int fieldWidth;
  bool required;
};

TEST_F(PicturesTest, ShouldShapeTheFieldByItsTemplate) {
  // A one-character function such as "@!" or "@9" is repeated over the whole width, whereas "@R
  // 999-99" brings its own length and makes the field 6 wide instead of 10. A template lies over
  // the text without spreading it: in "(999) 999" the "1" of "123456" is covered by the bracket
  // and "234" shows. Both "@R" and "@r" make the field required.
  const PictureCase cases[] = {
      {forms::GetType::Text, 10, "abc", "@!", "!!!!!!!!!!", "abc       ", 10, false},
      {forms::GetType::Text, 10, "", "@R 999-99", "999-99", "   -  ", 6, true},
      {forms::GetType::Text, 9, "123456", "(999) 999", "(999) 999", "(234)    ", 9, false},
      {forms::GetType::Text, 4, "12", "@9", "9999", "12  ", 4, false},
      {forms::GetType::Text, 6, "ab", "@K", "", "ab    ", 6, false},
      {forms::GetType::Text, 6, "ab", "@r", "", "ab    ", 6, true},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.templ);
    table::PString<20> text;
    text = c.value;
    // Makes the GET of every case number 1 again.
    forms::ClearGets();
    forms::SayGet(1, 3, "", &text, c.type, c.width, 0);
    forms::PICTURE(c.templ);
    const forms::GetDescriptor& g = *forms::GetAt(1);
    EXPECT_EQ(g.Picture, c.picture);
    EXPECT_EQ(g.EndColumn - g.FieldColumn + 1, c.fieldWidth);
    EXPECT_EQ(g.Required, c.required);
    EXPECT_EQ(forms::GetDisplayText(g), c.shown);
  }
}

TEST_F(PicturesTest, ShouldKeepStandardPicturesOfDatesTimesAndReals) {
  textui::SetCountry(5);
  table::PString<10> date, time;
  table::Real48 real(0.0);
  forms::SayGet(1, 1, "", &date, forms::GetType::Date, 0, 0);
  forms::PICTURE("@!");
  // The template is not taken over, since a date keeps the picture of its date format.
  EXPECT_EQ(forms::GetAt(1)->Picture, "99.99.99");
  forms::SayGet(1, 2, "", &time, forms::GetType::Time, 5, 3);
  // The 3 decimals given with a time are dropped. The template "HH:MM" later sets the number to 1
  // but leaves the picture at "99:99".
  EXPECT_EQ(forms::GetAt(2)->Decimals, 0);
  forms::PICTURE("HH:MM");
  EXPECT_EQ(forms::GetAt(2)->Picture, "99:99");
  EXPECT_EQ(forms::GetAt(2)->Decimals, 1);
  forms::SayGet(1, 3, "", &real, forms::GetType::Real, 8, 2);
  EXPECT_EQ(Text(1, 3, 8), "    0,00");
  forms::PICTURE("@Z");
  // Five digits, the comma and two decimals fill the width of 8. With the function Z the value 0
  // is shown as blanks.
  EXPECT_EQ(forms::GetAt(3)->Picture, "#####,##");
  EXPECT_EQ(forms::GetAt(3)->PictureFunction, 'Z');
  EXPECT_EQ(Text(1, 3, 8), "        ");
}

TEST_F(PicturesTest, ShouldGiveTheDatePictureOfEveryFormat) {
  struct Case {
    int format;
    const char* off;
    const char* on;
  };
  // Format 1 has the year in front, so with the century its first group grows to four digits and
  // not the last.
  const Case cases[] = {{0, "99/99/99", "99/99/9999"}, {1, "99.99.99", "9999.99.99"},
                        {2, "99/99/99", "99/99/9999"}, {3, "99-99-99", "99-99-9999"},
                        {4, "99.99.99", "99.99.9999"}, {5, "99.99.99", "99.99.9999"},
                        {6, "99.99.99", "99.99.9999"}};
  for (const Case& c : cases) {
    textui::SetDateFormat(c.format);
    EXPECT_EQ(forms::DatePicture(), c.off) << "format " << c.format;
  }
  // The century is not switched off again in this test, so the pictures with two-digit years have
  // to be checked before.
  datetime::SetCenturyOn();
  for (const Case& c : cases) {
    textui::SetDateFormat(c.format);
    EXPECT_EQ(forms::DatePicture(), c.on) << "format " << c.format;
  }
  EXPECT_EQ(forms::TimePicture(5), "99:99");
  EXPECT_EQ(forms::TimePicture(8), "99:99:99");
  textui::SetCountry(5);
  EXPECT_EQ(forms::RealPicture(8, 2), "#####,##");
  // Without decimals the comma goes too, and all four columns take digits.
  EXPECT_EQ(forms::RealPicture(4, 0), "####");
}

TEST_F(PicturesTest, ShouldAcceptTypedCharactersByTypeAndPlaceholder) {
  textui::SetCountry(5);
  struct Case {
    char ch;
    forms::GetType type;
    char placeholder;
    bool allowed;
  };
  // Placeholder 0 means no picture, and then the type alone decides. A real takes the comma and
  // not the point under country 5. The bytes are code page 437: 0x84 is ä, 0xA5 is Ñ and 0xE1 is
  // ß, and of the last two the placeholder A takes only Ñ.
  const Case cases[] = {
      {'5', forms::GetType::Byte, 0, true},      {'-', forms::GetType::Byte, 0, false},     {'x', forms::GetType::Word, 0, false},
      {'-', forms::GetType::Integer, 0, true},   {',', forms::GetType::Integer, 0, false},  {',', forms::GetType::Real, 0, true},
      {'.', forms::GetType::Real, 0, false},     {'J', forms::GetType::Logical, 0, true},   {'T', forms::GetType::Logical, 0, false},
      {'r', forms::GetType::Logical, 0, true},   {'x', forms::GetType::Text, '9', false},   {' ', forms::GetType::Text, '9', true},
      {'-', forms::GetType::Text, '#', true},    {',', forms::GetType::Text, '#', true},    {'1', forms::GetType::Text, 'A', false},
      {'\x84', forms::GetType::Text, 'a', true}, {'\xA5', forms::GetType::Text, 'A', true}, {'\xE1', forms::GetType::Text, 'A', false},
      {'j', forms::GetType::Text, 'Y', true},    {'y', forms::GetType::Text, 'Y', false},   {'R', forms::GetType::Text, 'L', true},
      {'%', forms::GetType::Text, '!', true},    {'%', forms::GetType::Text, '-', true},    {'%', forms::GetType::Char, 0, true},       {'m', forms::GetType::Memo, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(forms::CharAllowed(c.ch, c.type, c.placeholder), c.allowed)
        << "char " << int(static_cast<unsigned char>(c.ch)) << " type " << int(c.type)
        << " placeholder " << c.placeholder;
}

TEST_F(PicturesTest, ShouldRaiseTypedLettersWhereThePictureAsks) {
  textui::SetCountry(5);
  struct Case {
    const char* templ;
    char typed;
    char stored;
  };
  // The placeholders "!", "A" and "Y" raise the letter, "a" and "X" leave it as typed. Raising
  // covers umlauts too: 0x84 (ä) becomes 0x8E (Ä).
  const Case cases[] = {{"!!!", '\x84', '\x8E'}, {"AAA", 'b', 'B'}, {"aaa", 'b', 'b'},
                        {"YYY", 'j', 'J'},       {"XXX", 'b', 'b'}, {"@!", 'q', 'Q'}};
  for (const Case& c : cases) {
    table::PString<3> v;
    forms::ClearGets();
    forms::SayGet(1, 1, "", &v, forms::GetType::Text, 3, 0);
    forms::PICTURE(c.templ);
    // AcceptTypedChar changes the character through the reference, so it needs a copy that can be
    // written to.
    char ch = c.typed;
    EXPECT_TRUE(forms::AcceptTypedChar(*forms::GetAt(1), 0, ch)) << c.templ;
    EXPECT_EQ(ch, c.stored) << c.templ;
  }
  // Empties the list first, so that the one tone counted below belongs to the refused "x".
  plat::headless::ClearTones();
  char ch = 'x';
  forms::PICTURE("999");
  EXPECT_FALSE(forms::AcceptTypedChar(*forms::GetAt(1), 0, ch));
  EXPECT_EQ(plat::headless::Tones().size(), 1u);
}

TEST_F(PicturesTest, ShouldJudgeDates) {
  struct Case {
    int format;
    bool century;
    const char* text;
    bool valid;
  };
  // An empty date passes, a half-filled one such as "01.01.  " does not. "29.02.88" is good
  // because 1988 is a leap year, and with the century 1900 fails where 2000 passes. Format 0 reads
  // the month first, so "04/31/88" is the 31st of April. The cases with the century come last
  // because the loop can only switch it on.
  const Case cases[] = {
      {5, false, "29.02.88", true},    {5, false, "29.02.89", false}, {5, false, "31.04.88", false},
      {5, false, "  .  .  ", true},    {5, false, "30.02.88", false}, {5, false, " 1.01.88", false},
      {5, false, "01.13.88", false},   {5, false, "29.02.00", true},  {5, false, "01.01.  ", false},
      {0, false, "02/29/88", true},    {0, false, "04/31/88", false}, {1, false, "88.02.29", true},
      {5, true, "01.01.88  ", false},  {5, true, "29.02.1900", false}, {5, true, "29.02.2000", true},
      {1, true, "2026.12.22", true},   {3, true, "31-06-2026", false},
  };
  for (const Case& c : cases) {
    if (c.century) datetime::SetCenturyOn();
    textui::SetDateFormat(c.format);
    EXPECT_EQ(forms::DateValid(c.text), c.valid) << c.text << " format " << c.format;
  }
}

TEST_F(PicturesTest, ShouldJudgeTimes) {
  struct Case {
    const char* text;
    bool hours;
    bool valid;
  };
  // The flag lets the first part go beyond a clock: "75:30" passes only with it. With seconds,
  // "99:30:00" passes even without. Minutes of 60 are refused, but seconds with one digit and an
  // empty time are taken.
  const Case cases[] = {{"12:75", false, false}, {"75:30", false, false}, {"75:30", true, true},
                        {"99:30:00", false, true}, {"10:60:00", false, false},
                        {"10:00:5 ", false, true}, {"  :  ", false, true}};
  for (const Case& c : cases) EXPECT_EQ(forms::TimeValid(c.text, c.hours), c.valid) << c.text;
}

TEST_F(PicturesTest, ShouldBringIntegerRangesIntoTheirType) {
  struct Case {
    forms::GetType type;
    const char* low;
    const char* high;
    const char* wantLow;
    const char* wantHigh;
  };
  // Limits outside the type move to its nearest end, so -5 to 300 becomes 0 to 255 for a byte.
  // Limits of a real stay text and are cut after 14 characters, which turns "123456789012345" into
  // "12345678901234".
  const Case cases[] = {{forms::GetType::Byte, "-5", "300", "0", "255"},
                        {forms::GetType::Word, "1", "70000", "1", "65535"},
                        {forms::GetType::Integer, "-40000", "40000", "-32768", "32767"},
                        {forms::GetType::ShortInt, "-200", "5", "-128", "5"},
                        {forms::GetType::LongInt, "-3000000000", "1", "-2147483648", "1"},
                        {forms::GetType::Real, "-1e9", "123456789012345", "-1e9", "12345678901234"}};
  for (const Case& c : cases) {
    int32_t var = 0;  // wide enough for every type here but the real
    table::Real48 real(0.0);
    forms::ClearGets();
    // The cast gives both branches one type, as pointers to a real and to an integer have none in
    // common.
    forms::SayGet(1, 1, "", c.type == forms::GetType::Real ? static_cast<void*>(&real) : &var, c.type, 0, 0);
    forms::RANGE(c.low, c.high);
    EXPECT_TRUE(forms::GetAt(1)->HasRange);
    EXPECT_EQ(forms::GetAt(1)->RangeLow, c.wantLow) << int(c.type);
    EXPECT_EQ(forms::GetAt(1)->RangeHigh, c.wantHigh) << int(c.type);
  }
  table::PString<5> text;
  forms::ClearGets();
  forms::SayGet(1, 1, "", &text, forms::GetType::Text, 5, 0);
  forms::RANGE("a", "z");
  // A text field does not take a range at all, and the call is passed over.
  EXPECT_FALSE(forms::GetAt(1)->HasRange);
}

TEST_F(PicturesTest, ShouldTestValuesAgainstTheirRange) {
  textui::SetCountry(5);
  datetime::SetCenturyOn();
  struct Case {
    forms::GetType type;
    uint8_t width;
    const char* low;
    const char* high;
    const char* text;
    bool in;
  };
  // Both limits belong to the range. Dates are compared as dates: as plain text "31.12.1999" would
  // lie between "01.01.2000" and "31.12.2026", yet it is out of range. For a Char the low limit is
  // the list of allowed characters and the high one stays empty.
  const Case cases[] = {
      {forms::GetType::Byte, 3, "10", "20", " 15", true},          {forms::GetType::Byte, 3, "10", "20", " 21", false},
      {forms::GetType::Real, 8, "0,5", "9,5", "    9,50", true},   {forms::GetType::Real, 8, "0,5", "9,5", "    0,49", false},
      {forms::GetType::Date, 10, "01.01.2000", "31.12.2026", "22.12.2026", true},
      {forms::GetType::Date, 10, "01.01.2000", "31.12.2026", "01.01.2027", false},
      {forms::GetType::Date, 10, "01.01.2000", "31.12.2026", "31.12.1999", false},
      {forms::GetType::Time, 8, "08:00:00", "17:30:00", "17:30:00", true},
      {forms::GetType::Time, 8, "08:00:00", "17:30:00", "17:30:01", false},
      {forms::GetType::Char, 1, "JN", "", "J", true},               {forms::GetType::Char, 1, "JN", "", "X", false},
  };
  for (const Case& c : cases) {
    uint8_t var[16] = {};
    forms::ClearGets();
    forms::SayGet(1, 1, "", var, c.type, c.width, c.type == forms::GetType::Real ? 2 : 0);
    forms::RANGE(c.low, c.high);
    EXPECT_EQ(forms::InRange(*forms::GetAt(1), c.text), c.in) << c.text;
  }
}

TEST_F(PicturesTest, ShouldShowTheRangeOnTheMessageRowAndPutTheRowBack) {
  textui::SayAt(1, 1, "Kopfzeile");
  uint8_t value = 0;
  forms::SayGet(1, 5, "", &value, forms::GetType::Byte, 3, 0);
  forms::RANGE("10", "20");
  std::string before, during;
  // The callback stands before the "x" in the queue, so it looks at the screen while the notice is
  // still waiting for a key.
  plat::headless::Then([&] {
    before = Text(1, 1, 18);
    during = Text(19, 1, 62);
  });
  plat::headless::Type("x");
  forms::ShowRangeMessage(*forms::GetAt(1));
  EXPECT_EQ(before, std::string(18, ' '));
  // The notice has 41 characters on the screen. The rest of the 62 columns from column 19 must be
  // blank, so nothing of the covered row shows through.
  EXPECT_EQ(during, "Reichweite = 10 bis 20   Taste drücken..." + std::string(62 - 41, ' '));
  EXPECT_EQ(Text(1, 1, 9), "Kopfzeile");
}

}  // namespace
