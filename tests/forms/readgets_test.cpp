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

class ReadGetsTest : public formstest::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    SetColors(7, 0, 0, 7);
    // A script that runs out answers Esc: the form then ends instead of waiting.
    EscapeEnabled = true;
  }
  int Tones() const { return static_cast<int>(plat::headless::Tones().size()); }
};

TEST_F(ReadGetsTest, ShouldEndWithTheCodeOfTheExitKey) {
  struct Case {
    std::string keys;
    int result;
    int lastKey;
  };
  const Case cases[] = {
      {kCtrlW, 0, 23},          {Ext(scan::CtrlEnd), 0, 23}, {kCtrlQ, 1, 17},
      {kEsc, 2, 27},            {Ext(scan::PgDn), -1, 241},  {Ext(scan::PgUp), -2, 242},
      {kEnter + kEnter, 0, 13}, {kTab + kTab, 0, 9},         {Ext(scan::Left), -2, 19},
      {Ext(scan::Up), -2, 5},   {Ext(scan::Down) + Ext(scan::Up) + Ext(scan::Up), -2, 5},
      {Ext(scan::ShiftTab), -2, 5},
  };
  for (const Case& c : cases) {
    PString<5> a, b;
    SayGet(1, 1, "", &a, GetText, 5, 0);
    SayGet(1, 2, "", &b, GetText, 5, 0);
    Type(c.keys);
    ReadGets();
    EXPECT_EQ(SGResult, c.result) << "keys of case " << c.lastKey;
    EXPECT_EQ(SGLastKey, c.lastKey);
    EXPECT_EQ(GetCount(), 0);
    EXPECT_EQ(plat::headless::PendingKeys(), 0u);
  }
}

TEST_F(ReadGetsTest, ShouldStoreTypedTextInTheLayoutOfEachType) {
  SetCountry(5);
  SetCenturyOn();
  struct Case {
    uint8_t type, width, decimals;
    bool clear;
    std::string initial;  // bytes of the variable before
    std::string keys;
    std::string stored;  // bytes of the variable after
  };
  auto bytes = [](const auto& v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); };
  auto pstr = [](const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; };
  const Case cases[] = {
      {GetLogical, 1, 0, false, std::string(1, '\0'), "j", std::string(1, '\1')},
      {GetLogical, 1, 0, false, std::string(1, '\1'), "n", std::string(1, '\0')},
      {GetByte, 3, 0, true, std::string(1, '\0'), "42" + kEnter, std::string(1, '\x2A')},
      {GetChar, 1, 0, false, "a", "q", "q"},
      {GetDate, 0, 0, false, pstr(""), "22122026", pstr("22.12.2026")},
      {GetTime, 8, 0, false, pstr(""), "103000", pstr("10:30:00")},
      {GetReal, 8, 2, true, bytes(Real48(0.0)), "12,5" + kEnter, bytes(Real48(12.5))},
      {GetReal, 8, 2, true, bytes(Real48(0.0)), "-,5" + kEnter, bytes(Real48(-0.5))},
      {GetText, 6, 0, false, pstr(""), "Lok" + kEnter, pstr("Lok   ")},
      {GetText, 6, 1, false, pstr(""), " Lok" + kEnter, pstr("Lok")},
      {GetWord, 5, 0, true, bytes(uint16_t{0}), "123" + kEnter, bytes(uint16_t{123})},
      {GetInteger, 6, 0, true, bytes(int16_t{0}), "-123" + kEnter, bytes(int16_t{-123})},
      {GetShortInt, 4, 0, true, bytes(int8_t{0}), "-128", bytes(int8_t{-128})},
      {GetLongInt, 11, 0, true, bytes(int32_t{0}), "-2000000" + kEnter, bytes(int32_t{-2000000})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " keys " + c.keys);
    uint8_t var[16] = {};
    std::memcpy(var, c.initial.data(), c.initial.size());
    SayGet(1, 1, "", var, c.type, c.width, c.decimals);
    if (c.clear) SetClearOnType();
    Type(c.keys);
    ReadGets();
    EXPECT_EQ(SGResult, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(var), c.stored.size()), c.stored);
    EXPECT_EQ(plat::headless::PendingKeys(), 0u);
  }
  EXPECT_EQ(Tones(), 0);
}

TEST_F(ReadGetsTest, ShouldEditWithTheEditingKeys) {
  struct Case {
    std::string keys;
    std::string stored;
  };
  const std::string plusMinus = "±"_cp;  // a plain 241 is a character, not PgDn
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
    InsertMode = false;
    PString<10> text;
    text = "ab cd ef  ";
    SayGet(1, 1, "", &text, GetText, 10, 0);
    Type(c.keys + kCtrlW);
    ReadGets();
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
  const Case cases[] = {{"@E", "c", "abc  "},     {"@K", "z", "z    "},   {"@k", "z", "zb   "},
                        {"@!", "q", "Qb   "},     {"@R", "", "ab   "}, {"", kCtrlF + "x", "ax   "}};
  for (const Case& c : cases) {
    PString<5> text;
    text = "ab   ";
    SayGet(1, 1, "", &text, GetText, 5, 0);
    PICTURE(c.templ);
    Type(c.keys + kCtrlW);
    ReadGets();
    EXPECT_EQ(text.str(), c.stored) << c.templ;
    EXPECT_EQ(plat::headless::PendingKeys(), 0u) << c.templ;
  }
}

TEST_F(ReadGetsTest, ShouldRingAndChangeNothingForARefusedCharacter) {
  PString<3> text;
  text = "123";
  SayGet(1, 1, "", &text, GetText, 3, 0);
  PICTURE("999");
  Type("a" + kCtrlW);
  ReadGets();
  EXPECT_EQ(Tones(), 1);
  EXPECT_EQ(text.str(), "123");
  EXPECT_EQ(Text(1, 1, 3), "123");
}

TEST_F(ReadGetsTest, ShouldNotWriteATextBeyondItsVariable) {
  struct {
    PString<3> text;
    char guard = 'G';
  } record;
  SayGet(1, 1, "", &record.text, GetText, 6, 0);
  Type("abcdef");
  ReadGets();
  EXPECT_EQ(record.text.str(), "abc");
  EXPECT_EQ(record.guard, 'G');
}

TEST_F(ReadGetsTest, ShouldShiftOnlyUpToTheNextLiteralInInsertMode) {
  PString<9> text;
  text = "(123) 456";
  SayGet(1, 1, "", &text, GetText, 9, 0);
  PICTURE("(999) 999");
  uint16_t shape = 0;
  Type(Ext(scan::Ins));
  Then([&] { shape = plat::CursorShape(); });
  Type("9" + kCtrlW);
  ReadGets();
  EXPECT_EQ(shape, CursorInsert);
  EXPECT_EQ(text.str(), "(912) 456");
}

TEST_F(ReadGetsTest, ShouldFormatARealFieldWhenTheDecimalCommaIsTyped) {
  SetCountry(5);
  Real48 value(0.0);
  SayGet(1, 2, "", &value, GetReal, 8, 2);
  std::string shown;
  int col = 0;
  Type("12,");
  Then([&] {
    shown = Text(1, 2, 8);
    col = plat::CursorCol();
  });
  // A "-" in the middle is ignored, the next key works as usual.
  Type("-7" + kCtrlW);
  ReadGets();
  EXPECT_EQ(shown, "   12,00");
  EXPECT_EQ(col, 7);
  EXPECT_EQ(double(value), double(Real48(12.7)));
  EXPECT_EQ(Tones(), 0);
}

TEST_F(ReadGetsTest, ShouldKeepTheUserInAnInvalidDateExceptForCtrlW) {
  SetCountry(5);
  PString<8> date;
  PString<3> text;
  SayGet(1, 1, "", &date, GetDate, 0, 0);
  SayGet(1, 2, "", &text, GetText, 3, 0);
  int col = 0, row = 0;
  Type("310488" + kEnter);
  Then([&] {
    col = plat::CursorCol();
    row = plat::CursorRow();
  });
  Type(kCtrlW);
  ReadGets();
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, 1);
  EXPECT_GE(Tones(), 2);
  EXPECT_EQ(SGResult, 0);
  EXPECT_EQ(date.str(), "31.04.88");
}

TEST_F(ReadGetsTest, ShouldIgnoreEscUnlessEnabledAndStoreWhatWasTypedOnEsc) {
  PString<5> text;
  EscapeEnabled = false;
  SayGet(1, 1, "", &text, GetText, 5, 0);
  Type(kEsc + "a" + kCtrlW);
  ReadGets();
  EXPECT_EQ(SGResult, 0);
  EXPECT_EQ(text.str(), "a    ");

  EscapeEnabled = true;
  SayGet(1, 1, "", &text, GetText, 5, 0);
  Type("bc" + kEsc);
  ReadGets();
  EXPECT_EQ(SGResult, 2);
  EXPECT_EQ(text.str(), "bc   ");
}

TEST_F(ReadGetsTest, ShouldPassOverFieldsThatAreNotEdited) {
  uint8_t a = 1, b = 2;
  SayGet(1, 1, "", &a, GetByte, 0, 0);
  SetNoEdit();
  SayGet(1, 2, "", &b, GetByte, 0, 0);
  SetNoEdit();
  Type("x");
  ReadGets();
  EXPECT_EQ(SGResult, 0);
  EXPECT_EQ(plat::headless::PendingKeys(), 1u);
  EXPECT_EQ(GetCount(), 0);
}

TEST_F(ReadGetsTest, ShouldMoveToTheFirstAndLastFieldAndEndASingleFieldForm) {
  PString<3> a, b, c;
  SayGet(1, 1, "", &a, GetText, 3, 0);
  SayGet(1, 2, "", &b, GetText, 3, 0);
  SayGet(1, 3, "", &c, GetText, 3, 0);
  Type(kCtrlC + "z" + kCtrlR + "y" + kCtrlW);
  ReadGets();
  EXPECT_EQ(a.str(), "y  ");
  EXPECT_EQ(c.str(), "z  ");

  for (const std::string& key : {kCtrlR, kCtrlC}) {
    SayGet(1, 1, "", &a, GetText, 3, 0);
    Type(key);
    ReadGets();
    EXPECT_EQ(SGResult, 0);
    EXPECT_EQ(plat::headless::PendingKeys(), 0u);
  }
}

TEST_F(ReadGetsTest, ShouldNotLeaveARequiredFieldEmpty) {
  PString<4> text;
  text = "    ";
  SayGet(1, 1, "", &text, GetText, 4, 0);
  SetRequired();
  // Refused, Left in the first field does not leave the form with -2 either.
  Type(kEnter + Ext(scan::Left) + "a" + kEnter);
  ReadGets();
  EXPECT_EQ(Tones(), 2);
  EXPECT_EQ(text.str(), "a   ");
  EXPECT_EQ(SGResult, 0);
}

TEST_F(ReadGetsTest, ShouldShowTheRangeAndStayWhenAValueIsOutOfRange) {
  uint8_t value = 0;
  SayGet(1, 5, "", &value, GetByte, 3, 0);
  RANGE("10", "20");
  SetClearOnType();
  std::string notice;
  Type("5" + kEnter);
  Then([&] { notice = Text(19, 1, 22); });
  // The notice empties the keyboard: the next keys come later.
  Type("x");
  Then([] {});
  Type("15" + kEnter);
  ReadGets();
  EXPECT_EQ(SGResult, 0);
  EXPECT_EQ(notice, "Reichweite = 10 bis 20");
  EXPECT_EQ(value, 15);
  EXPECT_EQ(Tones(), 1);
}

TEST_F(ReadGetsTest, ShouldContinueAFieldPastColumn80OnTheNextRow) {
  PString<10> text;
  SayGet(75, 3, "", &text, GetText, 10, 0);
  int col = 0, row = 0;
  Type("ABCDEFG");
  Then([&] {
    col = plat::CursorCol();
    row = plat::CursorRow();
  });
  Type(kCtrlW);
  ReadGets();
  EXPECT_EQ(row, 4);
  EXPECT_EQ(col, 2);
  EXPECT_EQ(Text(80, 3, 1), "F");
  EXPECT_EQ(Text(1, 4, 1), "G");
  EXPECT_EQ(text.str(), "ABCDEFG   ");
}

// ---- Field procedures -------------------------------------------------------

std::function<void()> gProc;
void CallProc() { gProc(); }

TEST_F(ReadGetsTest, ShouldRaise212ForANextFieldBeyondTheForm) {
  PString<3> a, b;
  SayGet(1, 1, "", &a, GetText, 3, 0);
  SetValid(CallProc);
  SayGet(1, 2, "", &b, GetText, 3, 0);
  gProc = [] { SGNextField = 3; };
  Type(kEnter + "z");
  ReadGets();
  EXPECT_EQ(ErrorNr, 212);
  EXPECT_EQ(ErrorText, "SGNextField = 3\r\nGültiger Bereich = 1..2 [ReadGets]"_cp);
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
  int calls = 0;
  const Case cases[] = {
      {"next field", {}, [] { SGNextField = 3; }, "a" + kEnter + "c" + kCtrlW, 0, "a  ", "c  "},
      {"exit", {}, [] { SGExit = true; }, "a" + kEnter, -1, "a  ", ""},
      {"skip", [] { SGSkip = true; }, {}, kEnter + "c" + kCtrlW, 0, "   ", "c  "},
      {"refuse once", {},
       [&calls] {
         if (++calls == 1) SGAccept = false;
       },
       "a" + kEnter + "b" + kEnter + kEnter + "c" + kCtrlW, 0, "b  ", "c  "},
      {"edit text", {}, [] { *SGEditText = "XY"; }, "a" + kEnter + kEnter + "c" + kCtrlW, 0,
       "XY ", "c  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static std::function<void()> when2, valid1;
    when2 = c.when2;
    valid1 = c.valid1;
    PString<3> f1, f2, f3;
    f1 = "   ";
    SayGet(1, 1, "", &f1, GetText, 3, 0);
    if (valid1) SetValid([] { valid1(); });
    SayGet(1, 2, "", &f2, GetText, 3, 0);
    if (when2) SetWhen([] { when2(); });
    SayGet(1, 3, "", &f3, GetText, 3, 0);
    Type(c.keys);
    ReadGets();
    EXPECT_EQ(SGResult, c.result);
    EXPECT_EQ(f1.str(), c.want1);
    EXPECT_EQ(f3.str(), c.want3);
    EXPECT_EQ(plat::headless::PendingKeys(), 0u);
  }
}

TEST_F(ReadGetsTest, ShouldRunANestedFormInsideAFieldProcedure) {
  PString<3> outer, inner, second;
  int levelInside = 0, getNo = 0;
  gProc = [&] {
    levelInside = GetLevel;
    getNo = SGGetNo;
    SayGet(1, 10, "", &inner, GetText, 3, 0);
    ReadGets();
  };
  SayGet(1, 1, "", &outer, GetText, 3, 0);
  SayGet(1, 2, "", &second, GetText, 3, 0);
  SetValid(CallProc);
  Type(kEnter + "b" + kEnter + "i" + kCtrlW);
  ReadGets();
  EXPECT_EQ(levelInside, 2);
  EXPECT_EQ(getNo, 2);
  EXPECT_EQ(inner.str(), "i  ");
  EXPECT_EQ(second.str(), "b  ");
  EXPECT_EQ(SGResult, 0);
  EXPECT_EQ(GetLevel, 1);
}

TEST_F(ReadGetsTest, ShouldKeepTheOuterGetsWhenNoNestedLevelCanBeEntered) {
  PString<3> first, inner, second, third;
  static std::function<void()> lowerMemory;
  lowerMemory = [] { plat::SetMemoryBudget(static_cast<int64_t>(sizeof(GetDescriptor)) + 100); };
  gProc = [&] {
    SayGet(1, 10, "", &inner, GetText, 3, 0);
    ReadGets();
    plat::SetMemoryBudget(-1);
  };
  SayGet(1, 1, "", &first, GetText, 3, 0);
  SetValid([] { lowerMemory(); });
  SayGet(1, 2, "", &second, GetText, 3, 0);
  SetValid(CallProc);
  SayGet(1, 3, "", &third, GetText, 3, 0);
  Type("a" + kEnter + "b" + kEnter + "i" + kEnter + "c" + kCtrlW);
  ReadGets();
  EXPECT_EQ(ErrorNr, 217);
  EXPECT_EQ(inner.str(), "i  ");
  EXPECT_EQ(first.str(), "a  ");
  EXPECT_EQ(second.str(), "b  ");
  EXPECT_EQ(third.str(), "c  ");
  EXPECT_EQ(GetCount(), 0);
}

// ---- Memo GETs --------------------------------------------------------------

int32_t gMemoSeen = 0;
std::string gMemoCommand;
int gMemoLevel = 0;
void FakeMemoEditor(int32_t& blockNo, const std::string& command) {
  gMemoSeen = blockNo;
  gMemoCommand = command;
  gMemoLevel = GetLevel;
  blockNo = 42;
}

TEST_F(ReadGetsTest, ShouldCallTheMemoEditorOnCtrlLAndStoreTheNewReference) {
  MemoEditProc = FakeMemoEditor;
  int32_t memo = 0;
  SayGet(1, 1, "Text ", &memo, GetMemo, 0, 0);
  PICTURE("NOSTATUS");
  std::string shown;
  Type(kCtrlL);
  Then([&] { shown = Text(6, 1, 4); });
  Type(kCtrlW);
  ReadGets();
  EXPECT_EQ(gMemoSeen, 0);
  EXPECT_EQ(gMemoCommand, "NOSTATUS");
  EXPECT_EQ(gMemoLevel, 2);
  EXPECT_EQ(memo, 42);
  EXPECT_EQ(shown, "MEMO");

  gMemoCommand = "x";
  SayGet(1, 1, "Text ", &memo, GetMemo, 0, 0);
  Type(Ext(scan::CtrlHome) + kCtrlW);
  ReadGets();
  EXPECT_EQ(gMemoSeen, 42);
  EXPECT_EQ(gMemoCommand, "");
}

}  // namespace
