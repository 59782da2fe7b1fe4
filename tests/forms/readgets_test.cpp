// The field editing loop driven by key scripts: exit codes, typing into every
// type, editing keys, real fields, checks on leaving, field procedures and
// memo GETs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/errors.h"
#include "datetime/dates.h"
#include "forms/gets.h"
#include "forms/pictures.h"
#include "forms/readgets.h"
#include "textui/textui.h"
#include "platform/console.h"
#include "platform/system.h"
#include "table/fieldrecord.h"
#include "formstest.h"
#include "testsupport.h"

namespace {

using plat::Ext;
using plat::headless::Text;
using plat::headless::Then;
using plat::headless::Type;
namespace scan = plat::scan;

// Control keys as the keyboard sends them.
const std::string kCtrlA = "\x01", kCtrlC = "\x03", kDel = "\x07", kBack = "\x08",
                  kCtrlF = "\x06", kCtrlL = "\x0C", kEnter = "\r", kCtrlQ = "\x11",
                  kCtrlR = "\x12", kCtrlT = "\x14", kCtrlU = "\x15", kCtrlW = "\x17",
                  kCtrlY = "\x19", kEsc = "\x1B", kTab = "\t";

// Lets ReadGets run whole forms from a queue of keys. A test declares its GETs, queues keys with
// Type and looks at the screen with Then, and calls ReadGets last, because that returns only when
// the form has ended. The values typed are then in the variables, the way out is in SGResult and
// SGLastKey, and an empty key queue shows that the form did not end early. ReadGets forgets the
// GETs, so a loop declares them anew for every case.
class ReadGetsTest : public formstest::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    textui::SetColors(7, 0, 0, 7);
    // A script that runs out answers Esc: the form then ends instead of waiting.
    textui::EscapeEnabled = true;
  }
  // Counts the bells so far. The bell of the fixture is a single tone, so one tone stands for one
  // refusal.
  int Tones() const { return static_cast<int>(plat::headless::Tones().size()); }
};

TEST_F(ReadGetsTest, ShouldEndWithTheCodeOfTheExitKey) {
  struct Case {
    std::string keys;
    int result;
    int lastKey;
  };
  // The result is 0 when the form is finished, 1 for Ctrl+Q, 2 for Esc, -1 for going on to the
  // next page and -2 for going back. Leaving the first field upwards counts as going back, and
  // running past the last one with Enter or Tab finishes the form. Different keys can report the
  // same code: Ctrl+End gives 23 like Ctrl+W, and Shift+Tab gives 5 like Up.
  const Case cases[] = {
      {kCtrlW, 0, 23},          {Ext(scan::CtrlEnd), 0, 23}, {kCtrlQ, 1, 17},
      {kEsc, 2, 27},            {Ext(scan::PgDn), -1, 241},  {Ext(scan::PgUp), -2, 242},
      {kEnter + kEnter, 0, 13}, {kTab + kTab, 0, 9},         {Ext(scan::Left), -2, 19},
      {Ext(scan::Up), -2, 5},   {Ext(scan::Down) + Ext(scan::Up) + Ext(scan::Up), -2, 5},
      {Ext(scan::ShiftTab), -2, 5},
  };
  for (const Case& c : cases) {
    table::PString<5> a, b;
    forms::SayGet(1, 1, "", &a, forms::GetType::Text, 5, 0);
    forms::SayGet(1, 2, "", &b, forms::GetType::Text, 5, 0);
    Type(c.keys);
    forms::ReadGets();
    EXPECT_EQ(forms::SGResult, c.result) << "keys of case " << c.lastKey;
    EXPECT_EQ(forms::SGLastKey, c.lastKey);
    EXPECT_EQ(forms::GetCount(), 0);
    EXPECT_EQ(plat::headless::PendingKeys(), 0u);
  }
}

TEST_F(ReadGetsTest, ShouldStoreTypedTextInTheLayoutOfEachType) {
  textui::SetCountry(5);
  datetime::SetCenturyOn();
  struct Case {
    forms::GetType type;
    uint8_t width, decimals;
    // Number fields are declared with this, because they open with a formatted value that the
    // first typed character should remove.
    bool clear;
    std::string initial;  // bytes of the variable before
    std::string keys;
    std::string stored;  // bytes of the variable after
  };
  // The raw bytes of a value, so that variables of every type can be compared in the same way.
  auto bytes = [](const auto& v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); };
  // A string variable is a length byte followed by its characters.
  auto pstr = [](const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; };
  // Cases without Enter fill the field to its last column, and that alone leaves it, as "22122026"
  // does. The dots of a date and the colons of a time come from the picture and are not typed. A
  // text is stored with its blanks up to the width, unless the decimals are 1: then " Lok" is
  // stored as "Lok".
  const Case cases[] = {
      {forms::GetType::Logical, 1, 0, false, std::string(1, '\0'), "j", std::string(1, '\1')},
      {forms::GetType::Logical, 1, 0, false, std::string(1, '\1'), "n", std::string(1, '\0')},
      {forms::GetType::Byte, 3, 0, true, std::string(1, '\0'), "42" + kEnter, std::string(1, '\x2A')},
      {forms::GetType::Char, 1, 0, false, "a", "q", "q"},
      {forms::GetType::Date, 0, 0, false, pstr(""), "22122026", pstr("22.12.2026")},
      {forms::GetType::Time, 8, 0, false, pstr(""), "103000", pstr("10:30:00")},
      {forms::GetType::Real, 8, 2, true, bytes(table::Real48(0.0)), "12,5" + kEnter, bytes(table::Real48(12.5))},
      {forms::GetType::Real, 8, 2, true, bytes(table::Real48(0.0)), "-,5" + kEnter, bytes(table::Real48(-0.5))},
      {forms::GetType::Text, 6, 0, false, pstr(""), "Lok" + kEnter, pstr("Lok   ")},
      {forms::GetType::Text, 6, 1, false, pstr(""), " Lok" + kEnter, pstr("Lok")},
      {forms::GetType::Word, 5, 0, true, bytes(uint16_t{0}), "123" + kEnter, bytes(uint16_t{123})},
      {forms::GetType::Integer, 6, 0, true, bytes(int16_t{0}), "-123" + kEnter, bytes(int16_t{-123})},
      {forms::GetType::ShortInt, 4, 0, true, bytes(int8_t{0}), "-128", bytes(int8_t{-128})},
      {forms::GetType::LongInt, 11, 0, true, bytes(int32_t{0}), "-2000000" + kEnter, bytes(int32_t{-2000000})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(static_cast<int>(c.type)) + " keys " + c.keys);
    uint8_t var[16] = {};
    std::memcpy(var, c.initial.data(), c.initial.size());
    forms::SayGet(1, 1, "", var, c.type, c.width, c.decimals);
    if (c.clear) forms::SetClearOnType();
    Type(c.keys);
    forms::ReadGets();
    EXPECT_EQ(forms::SGResult, 0);
    // The length is given explicitly, since the bytes may contain zeros that would end a C string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(var), c.stored.size()), c.stored);
    EXPECT_EQ(plat::headless::PendingKeys(), 0u);
  }
  // None of the scripts holds a refused key, so all fourteen cases together must stay silent.
  EXPECT_EQ(Tones(), 0);
}

// Typed on a terminal: a character whose code page 437 byte is a control
// code never acts as the control key of that byte (§ would reload the field,
// ← cancel the form, ♪ leave the field); it is refused with the bell and the
// typing goes on.
TEST_F(ReadGetsTest, TypedCharactersThatAreControlCodesAreRefusedNotRun) {
  struct Case {
    const char* typed;  // as the terminal sends it
    const char* stored;
  };
  const Case cases[] = {
      {"x§ 12", "x 12      "}, {"←Lok", "Lok       "}, {"a♪b", "ab        "},
      {"x→y•z", "xyz       "}, {"◄↨¶1", "1         "}, {"⌂ü", "ü         "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    table::PString<10> a, b;
    forms::SayGet(1, 1, "", &a, forms::GetType::Text, 10, 0);
    forms::SayGet(1, 2, "", &b, forms::GetType::Text, 10, 0);
    // The tones add up over the cases, and the check below needs at least one from this case.
    plat::headless::ClearTones();
    plat::headless::TypeOnTerminal(c.typed);
    Type(kCtrlW);
    forms::ReadGets();
    EXPECT_EQ(forms::SGResult, 0);  // not cancelled, and nothing left unread
    EXPECT_EQ(plat::headless::PendingKeys(), 0u);
    // The variable holds code page 437, where "ü" is one byte, so the expected text is converted
    // before comparing.
    EXPECT_EQ(a.str(), plat::Utf8ToCp437(c.stored));
    EXPECT_EQ(textui::RTrim(b.str()), "");  // never reached
    EXPECT_GE(Tones(), 1);
  }
}

TEST_F(ReadGetsTest, ShouldEditWithTheEditingKeys) {
  struct Case {
    std::string keys;
    std::string stored;
  };
  const std::string plusMinus = "±"_cp;  // a plain 241 is a character, not PgDn
  // Every case starts from "ab cd ef" with the cursor on the "a". Ctrl+F goes to the next word and
  // Ctrl+A back, so two forward and one back put the "X" on the "c". Ctrl+T deletes the word but
  // leaves the blank behind it, Ctrl+Y deletes from the cursor to the end, and Ctrl+U brings back
  // the text the field began with. End stops behind the last letter, not at the end of the field.
  const Case cases[] = {
      {plusMinus, plusMinus + "b cd ef  "},
      {kDel, "b cd ef   "},
      {Ext(scan::Del), "b cd ef   "},
      {Ext(scan::End) + kBack, "ab cd e   "},
      {kCtrlT, " cd ef    "},
      {kCtrlF + "X", "ab Xd ef  "},
      {kCtrlF + kCtrlF + kCtrlA + "X", "ab Xd ef  "},
      {kCtrlF + kCtrlY, "ab        "},
      {"zz" + kCtrlU, "ab cd ef  "},
      {"zz" + Ext(scan::Home) + "y", "yz cd ef  "},
      {Ext(scan::Right) + Ext(scan::Right) + Ext(scan::Ins) + "Q", "abQ cd ef "},
      {Ext(scan::End) + "!", "ab cd ef! "},
      {Ext(scan::Right) + Ext(scan::Left) + "Z", "Zb cd ef  "},
  };
  for (const Case& c : cases) {
    // The mode is global and outlives a form, so the case that presses Ins would otherwise change
    // those after it.
    textui::InsertMode = false;
    table::PString<10> text;
    text = "ab cd ef  ";
    forms::SayGet(1, 1, "", &text, forms::GetType::Text, 10, 0);
    Type(c.keys + kCtrlW);
    forms::ReadGets();
    EXPECT_EQ(text.str(), c.stored) << "keys " << c.keys;
    EXPECT_EQ(plat::headless::PendingKeys(), 0u) << "keys " << c.keys;
  }
}

TEST_F(ReadGetsTest, ShouldPlaceOrClearByThePictureFunction) {
  struct Case {
    const char* templ;
    std::string keys;
    const char* stored;
  };
  // "@E" starts behind the text, so "c" makes "abc". "@K" empties the field at the first typed
  // character, while "@k" only overwrites, which leaves "zb". In the last case there is no second
  // word, and Ctrl+F stops on the "b".
  const Case cases[] = {{"@E", "c", "abc  "},     {"@K", "z", "z    "},   {"@k", "z", "zb   "},
                        {"@!", "q", "Qb   "},     {"@R", "", "ab   "}, {"", kCtrlF + "x", "ax   "}};
  for (const Case& c : cases) {
    table::PString<5> text;
    text = "ab   ";
    forms::SayGet(1, 1, "", &text, forms::GetType::Text, 5, 0);
    forms::PICTURE(c.templ);
    Type(c.keys + kCtrlW);
    forms::ReadGets();
    EXPECT_EQ(text.str(), c.stored) << c.templ;
    EXPECT_EQ(plat::headless::PendingKeys(), 0u) << c.templ;
  }
}

TEST_F(ReadGetsTest, ShouldRingAndChangeNothingForARefusedCharacter) {
  table::PString<3> text;
  text = "123";
  forms::SayGet(1, 1, "", &text, forms::GetType::Text, 3, 0);
  forms::PICTURE("999");
  Type("a" + kCtrlW);
  forms::ReadGets();
  EXPECT_EQ(Tones(), 1);
  EXPECT_EQ(text.str(), "123");
  // The screen is compared too, since a refused character must not be left standing there either.
  EXPECT_EQ(Text(1, 1, 3), "123");
}

TEST_F(ReadGetsTest, ShouldNotWriteATextBeyondItsVariable) {
  // The guard lies behind the text in memory, so a fourth character written to the variable would
  // hit it. The field is six columns wide on purpose, twice what the variable holds.
  struct {
    table::PString<3> text;
    char guard = 'G';
  } record;
  forms::SayGet(1, 1, "", &record.text, forms::GetType::Text, 6, 0);
  Type("abcdef");
  forms::ReadGets();
  EXPECT_EQ(record.text.str(), "abc");
  EXPECT_EQ(record.guard, 'G');
}

TEST_F(ReadGetsTest, ShouldShiftOnlyUpToTheNextLiteralInInsertMode) {
  table::PString<9> text;
  text = "(123) 456";
  forms::SayGet(1, 1, "", &text, forms::GetType::Text, 9, 0);
  forms::PICTURE("(999) 999");
  uint16_t shape = 0;
  Type(Ext(scan::Ins));
  // Queued between Ins and the digit, so the shape is read after the mode has changed and before
  // the form ends.
  Then([&] { shape = plat::CursorShape(); });
  Type("9" + kCtrlW);
  forms::ReadGets();
  EXPECT_EQ(shape, textui::CursorInsert);
  // The "9" goes in before the "1", and the "3" is pushed out at the bracket. The digits behind
  // the bracket do not move.
  EXPECT_EQ(text.str(), "(912) 456");
}

TEST_F(ReadGetsTest, ShouldFormatARealFieldWhenTheDecimalCommaIsTyped) {
  textui::SetCountry(5);
  table::Real48 value(0.0);
  forms::SayGet(1, 2, "", &value, forms::GetType::Real, 8, 2);
  std::string shown;
  int col = 0;
  // The comma moves "12" up against the decimal point of the field and fills in the decimals. The
  // cursor then stands in column 7, on the first decimal, where the "7" makes 12,70.
  Type("12,");
  Then([&] {
    shown = Text(1, 2, 8);
    col = plat::CursorCol();
  });
  // A "-" in the middle is ignored, the next key works as usual.
  Type("-7" + kCtrlW);
  forms::ReadGets();
  EXPECT_EQ(shown, "   12,00");
  EXPECT_EQ(col, 7);
  // Both sides go through the 48-bit real, because that cannot hold 12.7 as exactly as a double.
  EXPECT_EQ(double(value), double(table::Real48(12.7)));
  EXPECT_EQ(Tones(), 0);
}

TEST_F(ReadGetsTest, ShouldKeepTheUserInAnInvalidDateExceptForCtrlW) {
  textui::SetCountry(5);
  table::PString<8> date;
  table::PString<3> text;
  forms::SayGet(1, 1, "", &date, forms::GetType::Date, 0, 0);
  forms::SayGet(1, 2, "", &text, forms::GetType::Text, 3, 0);
  int col = 0, row = 0;
  // Six digits fill the date and already try to leave it, and Enter tries once more. The 31st of
  // April is refused and the cursor is back in column 1 of the first field.
  Type("310488" + kEnter);
  Then([&] {
    col = plat::CursorCol();
    row = plat::CursorRow();
  });
  Type(kCtrlW);
  forms::ReadGets();
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, 1);
  EXPECT_GE(Tones(), 2);
  EXPECT_EQ(forms::SGResult, 0);
  // Ctrl+W ends the form without correcting the date, so a caller can find an invalid date in the
  // variable.
  EXPECT_EQ(date.str(), "31.04.88");
}

TEST_F(ReadGetsTest, ShouldIgnoreEscUnlessEnabledAndStoreWhatWasTypedOnEsc) {
  table::PString<5> text;
  textui::EscapeEnabled = false;
  forms::SayGet(1, 1, "", &text, forms::GetType::Text, 5, 0);
  // With Esc switched off the script must bring its own exit key, as the Esc of an empty queue
  // would not end the form.
  Type(kEsc + "a" + kCtrlW);
  forms::ReadGets();
  EXPECT_EQ(forms::SGResult, 0);
  EXPECT_EQ(text.str(), "a    ");

  textui::EscapeEnabled = true;
  forms::SayGet(1, 1, "", &text, forms::GetType::Text, 5, 0);
  Type("bc" + kEsc);
  forms::ReadGets();
  EXPECT_EQ(forms::SGResult, 2);
  // Esc reports 2 but keeps what was typed. A caller that wants the old values back has to save
  // them before.
  EXPECT_EQ(text.str(), "bc   ");
}

TEST_F(ReadGetsTest, ShouldPassOverFieldsThatAreNotEdited) {
  uint8_t a = 1, b = 2;
  forms::SayGet(1, 1, "", &a, forms::GetType::Byte, 0, 0);
  forms::SetNoEdit();
  forms::SayGet(1, 2, "", &b, forms::GetType::Byte, 0, 0);
  forms::SetNoEdit();
  // No field can be edited, so the form ends before it reads a key and this one stays in the
  // queue.
  Type("x");
  forms::ReadGets();
  EXPECT_EQ(forms::SGResult, 0);
  EXPECT_EQ(plat::headless::PendingKeys(), 1u);
  EXPECT_EQ(forms::GetCount(), 0);
}

TEST_F(ReadGetsTest, ShouldMoveToTheFirstAndLastFieldAndEndASingleFieldForm) {
  table::PString<3> a, b, c;
  forms::SayGet(1, 1, "", &a, forms::GetType::Text, 3, 0);
  forms::SayGet(1, 2, "", &b, forms::GetType::Text, 3, 0);
  forms::SayGet(1, 3, "", &c, forms::GetType::Text, 3, 0);
  // Ctrl+C jumps to the last field and Ctrl+R to the first, so "z" lands in the third variable and
  // "y" in the first.
  Type(kCtrlC + "z" + kCtrlR + "y" + kCtrlW);
  forms::ReadGets();
  EXPECT_EQ(a.str(), "y  ");
  EXPECT_EQ(c.str(), "z  ");

  // With a single field there is nowhere to jump, and either key finishes the form with 0.
  for (const std::string& key : {kCtrlR, kCtrlC}) {
    forms::SayGet(1, 1, "", &a, forms::GetType::Text, 3, 0);
    Type(key);
    forms::ReadGets();
    EXPECT_EQ(forms::SGResult, 0);
    EXPECT_EQ(plat::headless::PendingKeys(), 0u);
  }
}

TEST_F(ReadGetsTest, ShouldNotLeaveARequiredFieldEmpty) {
  table::PString<4> text;
  text = "    ";
  forms::SayGet(1, 1, "", &text, forms::GetType::Text, 4, 0);
  forms::SetRequired();
  // Refused, Left in the first field does not leave the form with -2 either.
  Type(kEnter + Ext(scan::Left) + "a" + kEnter);
  forms::ReadGets();
  // One tone for Enter and one for Left. The second Enter passes because the "a" has filled the
  // field.
  EXPECT_EQ(Tones(), 2);
  EXPECT_EQ(text.str(), "a   ");
  EXPECT_EQ(forms::SGResult, 0);
}

TEST_F(ReadGetsTest, ShouldShowTheRangeAndStayWhenAValueIsOutOfRange) {
  uint8_t value = 0;
  forms::SayGet(1, 5, "", &value, forms::GetType::Byte, 3, 0);
  forms::RANGE("10", "20");
  forms::SetClearOnType();
  std::string notice;
  Type("5" + kEnter);
  // Runs while the notice waits for its key, as ReadGets puts row 1 back afterwards.
  Then([&] { notice = Text(19, 1, 22); });
  // The notice empties the keyboard: the next keys come later.
  Type("x");
  // Does nothing itself, but it divides the queue, so "15" is not among the keys the notice throws
  // away.
  Then([] {});
  Type("15" + kEnter);
  forms::ReadGets();
  EXPECT_EQ(forms::SGResult, 0);
  EXPECT_EQ(notice, "Reichweite = 10 bis 20");
  EXPECT_EQ(value, 15);
  EXPECT_EQ(Tones(), 1);
}

TEST_F(ReadGetsTest, ShouldContinueAFieldPastColumn80OnTheNextRow) {
  table::PString<10> text;
  forms::SayGet(75, 3, "", &text, forms::GetType::Text, 10, 0);
  int col = 0, row = 0;
  Type("ABCDEFG");
  Then([&] {
    col = plat::CursorCol();
    row = plat::CursorRow();
  });
  Type(kCtrlW);
  forms::ReadGets();
  // Six characters fill columns 75 to 80 of row 3. The "G" goes to column 1 of row 4, and the
  // cursor waits behind it.
  EXPECT_EQ(row, 4);
  EXPECT_EQ(col, 2);
  EXPECT_EQ(Text(80, 3, 1), "F");
  EXPECT_EQ(Text(1, 4, 1), "G");
  EXPECT_EQ(text.str(), "ABCDEFG   ");
}

// ---- Field procedures -------------------------------------------------------

std::function<void()> gProc;
// A procedure without captures that can be handed to SetValid. The work is done by gProc, which
// may hold a lambda that refers to the variables of a test. Each test sets gProc before it runs a
// form, since calling an empty function object throws.
void CallProc() { gProc(); }

TEST_F(ReadGetsTest, ShouldRaise212ForANextFieldBeyondTheForm) {
  table::PString<3> a, b;
  forms::SayGet(1, 1, "", &a, forms::GetType::Text, 3, 0);
  forms::SetValid(CallProc);
  forms::SayGet(1, 2, "", &b, forms::GetType::Text, 3, 0);
  // The form has two fields, so 3 is one too many. The error ends the form, and the "z" behind it
  // does not reach the second field.
  gProc = [] { forms::SGNextField = 3; };
  Type(kEnter + "z");
  forms::ReadGets();
  EXPECT_EQ(core::ErrorNr, 212);
  EXPECT_EQ(core::ErrorText, "SGNextField = 3\r\nGültiger Bereich = 1..2 [ReadGets]"_cp);
  EXPECT_EQ(b.str(), "");
}

TEST_F(ReadGetsTest, ShouldLetFieldProceduresSteerTheForm) {
  struct Case {
    const char* name;
    std::function<void()> when2;  // WhenProc of field 2
    std::function<void()> valid1;  // ValidProc of field 1
    std::string keys;
    int result;
    const char* want1;
    const char* want3;
  };
  // Counts the calls in the "refuse once" case: the first is refused, so "b" overwrites the "a" in
  // the same field, and the second is accepted.
  int calls = 0;
  // The procedures answer through global variables. SGNextField jumps over field 2, SGExit ends
  // the form with -1 and needs no exit key, and SGSkip set on entering field 2 passes over it.
  // SGEditText points to the text being edited: what is written there is stored, padded from "XY"
  // to "XY ".
  const Case cases[] = {
      {"next field", {}, [] { forms::SGNextField = 3; }, "a" + kEnter + "c" + kCtrlW, 0, "a  ", "c  "},
      {"exit", {}, [] { forms::SGExit = true; }, "a" + kEnter, -1, "a  ", ""},
      {"skip", [] { forms::SGSkip = true; }, {}, kEnter + "c" + kCtrlW, 0, "   ", "c  "},
      {"refuse once", {},
       [&calls] {
         if (++calls == 1) forms::SGAccept = false;
       },
       "a" + kEnter + "b" + kEnter + kEnter + "c" + kCtrlW, 0, "b  ", "c  "},
      {"edit text", {}, [] { *forms::SGEditText = "XY"; }, "a" + kEnter + kEnter + "c" + kCtrlW, 0,
       "XY ", "c  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Static, so that the small lambdas below can reach them without a capture.
    static std::function<void()> when2, valid1;
    when2 = c.when2;
    valid1 = c.valid1;
    table::PString<3> f1, f2, f3;
    f1 = "   ";
    forms::SayGet(1, 1, "", &f1, forms::GetType::Text, 3, 0);
    // Installed only when the case has one, because an empty function object must not be called.
    if (valid1) forms::SetValid([] { valid1(); });
    forms::SayGet(1, 2, "", &f2, forms::GetType::Text, 3, 0);
    if (when2) forms::SetWhen([] { when2(); });
    forms::SayGet(1, 3, "", &f3, forms::GetType::Text, 3, 0);
    Type(c.keys);
    forms::ReadGets();
    EXPECT_EQ(forms::SGResult, c.result);
    EXPECT_EQ(f1.str(), c.want1);
    EXPECT_EQ(f3.str(), c.want3);
    EXPECT_EQ(plat::headless::PendingKeys(), 0u);
  }
}

TEST_F(ReadGetsTest, ShouldRunANestedFormInsideAFieldProcedure) {
  table::PString<3> outer, inner, second;
  int levelInside = 0, getNo = 0;
  // The GETs declared in here belong to a level of their own. ReadGets reads just that level, and
  // the outer form then goes on from field 2.
  gProc = [&] {
    levelInside = forms::GetLevel;
    getNo = forms::SGGetNo;
    forms::SayGet(1, 10, "", &inner, forms::GetType::Text, 3, 0);
    forms::ReadGets();
  };
  forms::SayGet(1, 1, "", &outer, forms::GetType::Text, 3, 0);
  forms::SayGet(1, 2, "", &second, forms::GetType::Text, 3, 0);
  // Applies to the GET declared last, the second one, which is why SGGetNo is 2 inside the
  // procedure.
  forms::SetValid(CallProc);
  // The "i" and Ctrl+W are read by the inner form. The outer form needs no exit key, because its
  // last field has already been left with Enter.
  Type(kEnter + "b" + kEnter + "i" + kCtrlW);
  forms::ReadGets();
  EXPECT_EQ(levelInside, 2);
  EXPECT_EQ(getNo, 2);
  EXPECT_EQ(inner.str(), "i  ");
  EXPECT_EQ(second.str(), "b  ");
  EXPECT_EQ(forms::SGResult, 0);
  EXPECT_EQ(forms::GetLevel, 1);
}

TEST_F(ReadGetsTest, ShouldKeepTheOuterGetsWhenNoNestedLevelCanBeEntered) {
  table::PString<3> first, inner, second, third;
  static std::function<void()> lowerMemory;
  // Leaves room for one more descriptor but not for setting up a nested level, so the inner GET
  // can still be declared. It runs from the first field, when the three outer GETs already exist.
  lowerMemory = [] { plat::SetMemoryBudget(static_cast<int64_t>(sizeof(forms::GetDescriptor)) + 100); };
  gProc = [&] {
    forms::SayGet(1, 10, "", &inner, forms::GetType::Text, 3, 0);
    forms::ReadGets();
    plat::SetMemoryBudget(-1);
  };
  forms::SayGet(1, 1, "", &first, forms::GetType::Text, 3, 0);
  forms::SetValid([] { lowerMemory(); });
  forms::SayGet(1, 2, "", &second, forms::GetType::Text, 3, 0);
  forms::SetValid(CallProc);
  forms::SayGet(1, 3, "", &third, forms::GetType::Text, 3, 0);
  Type("a" + kEnter + "b" + kEnter + "i" + kEnter + "c" + kCtrlW);
  forms::ReadGets();
  EXPECT_EQ(core::ErrorNr, 217);
  // In spite of error 217 the inner field was read and stored, and the outer form went on to its
  // third field.
  EXPECT_EQ(inner.str(), "i  ");
  EXPECT_EQ(first.str(), "a  ");
  EXPECT_EQ(second.str(), "b  ");
  EXPECT_EQ(third.str(), "c  ");
  EXPECT_EQ(forms::GetCount(), 0);
}

// ---- Memo GETs --------------------------------------------------------------

int32_t gMemoSeen = 0;
std::string gMemoCommand;
int gMemoLevel = 0;
// Stands in for the memo editor. It notes what it was given and on which level it ran, and hands
// back 42 through the reference, which the form must then store in the variable.
void FakeMemoEditor(int32_t& blockNo, const std::string& command) {
  gMemoSeen = blockNo;
  gMemoCommand = command;
  gMemoLevel = forms::GetLevel;
  blockNo = 42;
}

TEST_F(ReadGetsTest, ShouldCallTheMemoEditorOnCtrlLAndStoreTheNewReference) {
  forms::MemoEditProc = FakeMemoEditor;
  int32_t memo = 0;
  forms::SayGet(1, 1, "Text ", &memo, forms::GetType::Memo, 0, 0);
  // For a memo GET the picture is not a template but the command text that is passed on to the
  // editor.
  forms::PICTURE("NOSTATUS");
  std::string shown;
  Type(kCtrlL);
  Then([&] { shown = Text(6, 1, 4); });
  Type(kCtrlW);
  forms::ReadGets();
  EXPECT_EQ(gMemoSeen, 0);
  EXPECT_EQ(gMemoCommand, "NOSTATUS");
  // The editor runs one level deeper, so it could use GETs of its own without touching those of
  // the form.
  EXPECT_EQ(gMemoLevel, 2);
  EXPECT_EQ(memo, 42);
  // Capitals, because the field is drawn again after the call and the reference is no longer 0.
  EXPECT_EQ(shown, "MEMO");

  // A mark that the second call has to overwrite. Without a picture the command must arrive empty
  // and not as the one from the first form.
  gMemoCommand = "x";
  forms::SayGet(1, 1, "Text ", &memo, forms::GetType::Memo, 0, 0);
  // Ctrl+Home opens the editor just as Ctrl+L does, and this time it is given the 42 stored
  // before.
  Type(Ext(scan::CtrlHome) + kCtrlW);
  forms::ReadGets();
  EXPECT_EQ(gMemoSeen, 42);
  EXPECT_EQ(gMemoCommand, "");
}

}  // namespace
