/*
 * Feeds the bytes a terminal sends into the key decoder and compares the result with the DOS key
 * codes a program expects. Feed appends finished keys to a string and holds back an unfinished
 * sequence; Timeout settles what is still held, because only silence tells a lone Esc from the
 * start of a sequence. Refused counts typed characters that have no usable code, while unknown
 * sequences vanish uncounted. Most tables use DecodeKeys on a complete input; tests about
 * splitting, settings or counts drive a decoder of their own.
 */
#include <gtest/gtest.h>

#include "platform/keys.h"

#include <array>
#include <random>
#include <vector>

#include "platform/cp437.h"

namespace {

using plat::Ext;
namespace scan = plat::scan;

// One row: a label for the failure message, the bytes from the terminal and the DOS codes expected
// for them.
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
  // A second parameter carries the modifier: 2 for Shift, 3 for Alt, 5 for Ctrl. Function keys
  // with a modifier have consecutive codes, so Shift+F10 is ShiftF1 + 9.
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
  // These terminals send other forms for the same keys: the console a second bracket, rxvt a ^ as
  // the final character for Ctrl and a small letter after Esc O.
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
  // The same bytes mean F11 on xterm and Shift+F1 on the console, so the decoder can't tell by
  // itself and has to be told.
  console.SetShiftedF1F2AsF11F12(true);
  std::string out;
  console.Feed("\033[23~\033[24~\033[25~\033[34~\033[[A\033[21~", out);
  EXPECT_EQ(out, Ext(scan::ShiftF1) + Ext(scan::ShiftF1 + 1) + Ext(scan::ShiftF1 + 2) +
                     Ext(scan::ShiftF1 + 9) + Ext(scan::F1) + Ext(scan::F10));
  EXPECT_EQ(plat::DecodeKeys("\033[23~\033[24~"), Ext(scan::F11) + Ext(scan::F12));  // xterm
}

TEST(KeyDecoder, PlainKeysAltLettersAndUtf8) {
  // Esc directly before a letter or digit stands for Alt, in either case of the letter. DEL
  // becomes the DOS backspace, and a second Esc is a key of its own rather than Alt with Esc.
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

// Typed and pasted characters whose code page 437 byte is a control code
// would act as control keys (§ as Ctrl-U, ← as Esc, ♪ as Enter): they are
// refused like characters the code page lacks; the keys around them stay.
TEST(KeyDecoder, TypedCharactersNeverBecomeControlCodes) {
  struct Case {
    const char* typed;
    int refused;
  };
  const Case cases[] = {
      {"§", 1}, {"¶", 1}, {"•", 1}, {"←", 1}, {"→", 1}, {"↓", 1}, {"↑", 1}, {"◄", 1},
      {"►", 1}, {"↨", 1}, {"♪", 1}, {"☺", 1}, {"◙", 1}, {"○", 1}, {"▲", 1}, {"⌂", 1},
      {"\xC0\x9B", 1},  // Esc in two bytes (overlong)
      {"\xE0\x80\x8D", 1},  // Enter in three
      {"\xC1\x81", 1},  // "A" in two
      {"\xC2\x85", 1},  // a C1 control character
  };
  for (const Case& c : cases) {
    plat::KeyDecoder d;
    std::string out;
    // The x and y around each character show that a refusal swallows neither neighbour.
    d.Feed(std::string("x") + c.typed + "y", out);
    d.Timeout(out);
    EXPECT_EQ(out, "xy") << c.typed;
    EXPECT_EQ(d.Refused(), c.refused) << c.typed;
  }
  // Their neighbours in the code page are typed as themselves.
  EXPECT_EQ(plat::DecodeKeys("ü é ½ ░ ─ ╬ █ α ± ° ²"),
            plat::Utf8ToCp437("ü é ½ ░ ─ ╬ █ α ± ° ²"));
  // Control keys still are control codes.
  EXPECT_EQ(plat::DecodeKeys("\x15\x1b\x0d\x07\x7f"), "\x15\x1b\x0d\x07\b");
}

TEST(KeyDecoder, ASingleByteTerminalTypesItsOwnCharacters) {
  std::array<char32_t, 128> latin1{};
  // Latin-1 agrees with Unicode in this range, so entry i, which stands for byte 0x80 + i, is
  // simply that number: byte 0xE4 has index 100 and gives ä.
  for (int i = 0; i < 128; ++i) latin1[static_cast<std::size_t>(i)] = static_cast<char32_t>(0x80 + i);
  plat::KeyDecoder d;
  d.SetSingleByteInput(latin1);
  std::string out;
  d.Feed("\xE4\xF6\xFC\xDF\xA7\x85\033[A", out);  // ä ö ü ß, then § and a C1 code
  d.Timeout(out);
  EXPECT_EQ(out, plat::Utf8ToCp437("äöüß") + Ext(scan::Up));
  // § is refused for its control code in the code page and 0x85 for being a control character. The
  // Esc sequence after them is still decoded.
  EXPECT_EQ(d.Refused(), 2);
}

TEST(KeyDecoder, UnknownSequencesAndForeignCharactersAreDropped) {
  plat::KeyDecoder d;
  std::string out;
  // Both unknown sequences disappear whole, without their last characters being typed, and don't
  // count as refused; only the € does.
  d.Feed("\033[99~x\033[1;5Xy€z", out);
  d.Timeout(out);
  EXPECT_EQ(out, "xyz");
  EXPECT_EQ(d.Refused(), 1);
}

TEST(KeyDecoder, ABrokenOffSequenceLeavesTheNextKeyIntact) {
  // A new Esc or a control key ends an unfinished sequence, which is dropped while the new key
  // counts. Esc O is different: with nothing after it, it can be read as Alt+O and is kept.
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
  // Pending tells the caller that input is held back and that a timeout will be needed if no more
  // arrives.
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
    // Each round adds 101 bytes to one sequence, about a million in all, yet the decoder may hold
    // no more than 64 at any time.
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

// The keys are the same however the reads split the input: all at once, a
// byte at a time, cut once or twice anywhere, and in random pieces.
TEST(KeyDecoder, TheKeysDoNotDependOnHowTheInputIsSplit) {
  // The length is 2 + 28 + 2 bytes. The leading zeros don't change the parameter, which remains 1.
  const std::string longCsi = "\033[" + std::string(28, '0') + "1~";  // 32 bytes: Home
  const std::string tooLongCsi = "\033[" + std::string(29, '0') + "1~";  // 33: dropped
  const std::string veryLong = "\033[1;" + std::string(60, '2') + "A";
  const std::string inputs[] = {
      "ab\033[Ac\033OPd\033[1;5De",
      "x" + longCsi + "y" + tooLongCsi + "z",
      veryLong + "q" + veryLong + "\033[B",
      "äöü─█€§←♪z\xC0\x9B\xE2\x94",
      "\033x\033\033[24~\033O\033[[A\033[2\r\0331",
      "\033[" + std::string(40, ';') + "\033[C" + "\033O" + std::string(35, '5') + "x",
  };
  auto decode = [](const std::vector<std::string_view>& pieces, int& refused) {
    plat::KeyDecoder d;
    std::string out;
    for (std::string_view piece : pieces) d.Feed(piece, out);
    d.Timeout(out);
    // Read after Timeout, since a character cut off at the end of the input is settled only there.
    refused = d.Refused();
    return out;
  };
  // The fixed seed gives the same pieces on every run, so a failure can be repeated.
  std::mt19937 gen(17);
  for (const std::string& in : inputs) {
    const std::string_view s = in;
    int wantRefused = 0;
    // The undivided input sets the standard for keys and refusals; no expected text is written
    // down, only that every split agrees.
    const std::string want = decode({s}, wantRefused);
    auto expectSame = [&](const std::vector<std::string_view>& pieces, const std::string& how) {
      int refused = 0;
      const std::string got = decode(pieces, refused);
      if (got != want || refused != wantRefused) {
        ADD_FAILURE() << "input " << ::testing::PrintToString(in) << " split " << how;
        return false;
      }
      return true;
    };
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < s.size(); ++i) bytes.push_back(s.substr(i, 1));
    expectSame(bytes, "byte by byte");
    bool same = true;
    // Including both ends and j equal to i brings in empty pieces and single cuts. An input of n
    // bytes gives (n + 1)(n + 2) / 2 splits, 10 for 3 bytes. The first mismatch stops the search,
    // which keeps the report short.
    for (std::size_t i = 0; i <= s.size() && same; ++i)
      for (std::size_t j = i; j <= s.size() && same; ++j)
        same = expectSame({s.substr(0, i), s.substr(i, j - i), s.substr(j)},
                          "at " + std::to_string(i) + " and " + std::to_string(j));
    for (int round = 0; round < 200 && same; ++round) {
      std::vector<std::string_view> pieces;
      std::string how;
      for (std::size_t at = 0; at < s.size();) {
        // Between 1 and 40 bytes, but no more than are left; a piece is never empty, so the loop
        // ends.
        const std::size_t n = std::min<std::size_t>(s.size() - at, 1 + gen() % 40);
        pieces.push_back(s.substr(at, n));
        how += std::to_string(n) + " ";
        at += n;
      }
      same = expectSame(pieces, "into " + how);
    }
  }
  // What the table means: the 32-byte sequence is a key, the 33-byte one is not.
  EXPECT_EQ(plat::DecodeKeys("x" + longCsi + "y" + tooLongCsi + "z"), "x" + Ext(scan::Home) + "yz");
}

}  // namespace
