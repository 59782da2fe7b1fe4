#include <gtest/gtest.h>

#include "platform/keys.h"

namespace {

using plat::Ext;
namespace scan = plat::scan;

struct KeyCase {
  const char* what;
  std::string terminal;
  std::string dos;
};

void ExpectDecodes(const std::vector<KeyCase>& cases) {
  for (const auto& c : cases) {
    std::string got = plat::DecodeKeys(c.terminal);
    EXPECT_EQ(got, c.dos) << c.what;
  }
}

TEST(KeyDecoder, XtermSequencesBecomeDosCodes) {
  ExpectDecodes({
      {"F1 (SS3)", "\033OP", Ext(scan::F1)},
      {"F4 (SS3)", "\033OS", Ext(scan::F4)},
      {"F5", "\033[15~", Ext(scan::F5)},
      {"F10", "\033[21~", Ext(scan::F10)},
      {"F12", "\033[24~", Ext(scan::F12)},
      {"Shift+F1", "\033[1;2P", Ext(scan::ShiftF1)},
      {"Shift+F10", "\033[21;2~", Ext(scan::ShiftF1 + 9)},
      {"Ctrl+F2", "\033[1;5Q", Ext(scan::CtrlF1 + 1)},
      {"Alt+F3", "\033[1;3R", Ext(scan::AltF1 + 2)},
      {"Up", "\033[A", Ext(scan::Up)},
      {"Up (application mode)", "\033OA", Ext(scan::Up)},
      {"Ctrl+Left", "\033[1;5D", Ext(scan::CtrlLeft)},
      {"Ctrl+Right", "\033[1;5C", Ext(scan::CtrlRight)},
      {"Home", "\033[H", Ext(scan::Home)},
      {"Home (vt)", "\033[1~", Ext(scan::Home)},
      {"End", "\033[F", Ext(scan::End)},
      {"End (vt)", "\033[4~", Ext(scan::End)},
      {"Ctrl+Home", "\033[1;5H", Ext(scan::CtrlHome)},
      {"Ctrl+End", "\033[1;5F", Ext(scan::CtrlEnd)},
      {"PgUp", "\033[5~", Ext(scan::PgUp)},
      {"Ctrl+PgUp", "\033[5;5~", Ext(scan::CtrlPgUp)},
      {"Ctrl+PgDn", "\033[6;5~", Ext(scan::CtrlPgDn)},
      {"Insert", "\033[2~", Ext(scan::Ins)},
      {"Delete", "\033[3~", Ext(scan::Del)},
      {"Shift+Tab", "\033[Z", Ext(scan::ShiftTab)},
  });
}

TEST(KeyDecoder, LinuxConsoleAndRxvtSequencesBecomeDosCodes) {
  ExpectDecodes({
      {"console F1", "\033[[A", Ext(scan::F1)},
      {"console F5", "\033[[E", Ext(scan::F5)},
      {"rxvt Home", "\033[7~", Ext(scan::Home)},
      {"rxvt Ctrl+PgUp", "\033[5^", Ext(scan::CtrlPgUp)},
      {"rxvt Shift+F3", "\033[25~", Ext(scan::ShiftF1 + 2)},
      {"rxvt Ctrl+Left", "\033Od", Ext(scan::CtrlLeft)},
  });
}

TEST(KeyDecoder, OnTheLinuxConsoleF11AndF12AreShiftF1AndShiftF2) {
  plat::KeyDecoder console;
  console.SetShiftedF1F2AsF11F12(true);
  std::string out;
  console.Feed("\033[23~\033[24~\033[25~\033[34~\033[[A\033[21~", out);
  EXPECT_EQ(out, Ext(scan::ShiftF1) + Ext(scan::ShiftF1 + 1) + Ext(scan::ShiftF1 + 2) +
                     Ext(scan::ShiftF1 + 9) + Ext(scan::F1) + Ext(scan::F10));
  EXPECT_EQ(plat::DecodeKeys("\033[23~\033[24~"), Ext(scan::F11) + Ext(scan::F12));  // xterm
}

TEST(KeyDecoder, PlainKeysAltLettersAndUtf8) {
  ExpectDecodes({
      {"letters", "aZ", "aZ"},
      {"Enter", "\r", "\r"},
      {"Backspace (DEL)", "\x7f", "\b"},
      {"Ctrl+S and Ctrl+Q", "\x13\x11", "\x13\x11"},
      {"Tab", "\t", "\t"},
      {"Alt+X", "\033x", Ext(scan::AltX)},
      {"Alt+x upper", "\033X", Ext(scan::AltX)},
      {"Alt+1", "\0331", Ext(scan::Alt1)},
      {"ä", "ä", "\x84"},
      {"Ö", "Ö", "\x99"},
      {"ß", "ß", "\xE1"},
      {"Esc alone", "\033", "\033"},
      {"Esc Esc", "\033\033", "\033\033"},
      {"keypad Enter", "\033OM", "\r"},
  });
}

TEST(KeyDecoder, UnknownSequencesAndForeignCharactersAreDropped) {
  plat::KeyDecoder d;
  std::string out;
  d.Feed("\033[99~x\033[1;5Xy€z", out);
  d.Timeout(out);
  EXPECT_EQ(out, "xyz");
  EXPECT_EQ(d.Refused(), 1);
}

TEST(KeyDecoder, ABrokenOffSequenceLeavesTheNextKeyIntact) {
  ExpectDecodes({
      {"CSI, then a new CSI", "\033[\033[A", Ext(scan::Up)},
      {"CSI with parameters, then SS3", "\033[1;\033OP", Ext(scan::F1)},
      {"CSI, then Enter", "\033[2\r", "\r"},
      {"CSI, then ä", "\033[3ä", "\x84"},
      {"Alt+O, then Esc", "\033O\033", Ext(scan::AltO) + "\033"},
      {"SS3 with digits, then a letter key", "\033O5\033x", Ext(scan::AltX)},
  });
}

TEST(KeyDecoder, SequencesSplitAcrossReadsAreJoined) {
  plat::KeyDecoder d;
  std::string out;
  d.Feed("\033[1;", out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.Pending());
  d.Feed("5D", out);
  EXPECT_EQ(out, Ext(scan::CtrlLeft));
  d.Feed("\xC3", out);  // first byte of ä
  d.Feed("\xA4", out);
  EXPECT_EQ(out, Ext(scan::CtrlLeft) + "\x84");
}

TEST(KeyDecoder, ANeverEndingSequenceIsDroppedWithoutPilingUp) {
  plat::KeyDecoder d;
  std::string out;
  d.Feed("\033[", out);
  for (int i = 0; i < 10000; ++i) {
    d.Feed(std::string(100, '1') + ";", out);
    ASSERT_LE(d.Buffered(), 64u) << "after chunk " << i;
  }
  d.Feed("~x\033OP", out);  // its final byte ends it; what follows is decoded
  EXPECT_EQ(out, "x" + Ext(scan::F1));
  d.Feed("\033[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17", out);
  d.Timeout(out);  // the terminal went quiet: nothing of it is typed
  d.Feed("y", out);
  EXPECT_EQ(out, "x" + Ext(scan::F1) + "y");
}

TEST(KeyDecoder, ALoneEscWaitsForTheTimeout) {
  plat::KeyDecoder d;
  std::string out;
  d.Feed("\033", out);
  EXPECT_TRUE(out.empty());
  d.Timeout(out);
  EXPECT_EQ(out, "\033");
}

}  // namespace
