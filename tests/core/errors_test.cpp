/*
 * Checks the message texts, the recording of errors and the ways a program ends. RaiseError
 * records a number and a text in globals; with HaltOnError on it goes on to the halt screen,
 * otherwise it returns and a later FatalError can show what was recorded. Code that ends the
 * process runs in a child, and the parent then examines its exit code and final screen. Tests that
 * raise errors in their own process must switch HaltOnError off first.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/errors.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "testsupport.h"

namespace {

using qxtest::RowOf;

class ErrorsTest : public qxtest::TempDirTest {};

struct MessageCase {
  uint16_t number;
  std::string expected;  // UTF-8
};

TEST_F(ErrorsTest, MessagesComeFromTheTable) {
  // Trailing blanks belong to some messages and are compared too. Numbers without an entry, such
  // as 7 or 1300, share one fallback text.
  const std::vector<MessageCase> cases = {
      {2, "Datei nicht gefunden"},
      {12, "Unzulässiger Dateizugriff "},
      {14, "Ungültiges Peripheriegerät"},
      {20, "Ungültiges Peripheriegerät"},
      {150, "Diskette schreibgeschützt"},
      {161, "Lesefehler bei Zugriff auf Peripheriegerät"},
      {162, "Hardwarefehler"},
      {215, "Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet."},
      {1004, "Speichermedium voll          "},
      {1203, "Netzwerkfehler"},
      {1250, "Netzwerkfehler"},
      {1299, "Netzwerkfehler"},
      {7, "Unbekannter Fehler"},
      {300, "Unbekannter Fehler"},
      {1300, "Unbekannter Fehler"},
  };
  // Messages are held in code page 437, so they are converted before the comparison with UTF-8
  // literals.
  for (const auto& c : cases)
    EXPECT_EQ(plat::Cp437ToUtf8(core::ErrorMessage(c.number)), c.expected) << "number " << c.number;
  EXPECT_EQ(core::ErrorMessage(1004).size(), 29u);
}

TEST_F(ErrorsTest, RaiseWithHaltOffOnlyRecordsAndTakeEmptiesTheText) {
  core::HaltOnError = false;
  core::RaiseError(214, "Datei: X bereits benützt. [USE]"_cp);
  EXPECT_EQ(core::ErrorNr, 214);
  EXPECT_EQ(core::TakeErrorText(), "Datei: X bereits benützt. [USE]"_cp);
  EXPECT_TRUE(core::ErrorText.empty());
  // A recorded text is cut to 255 characters: 300 go in, 255 stay.
  core::RaiseError(1, std::string(300, 'x'));
  EXPECT_EQ(core::ErrorText.size(), 255u);
}

TEST_F(ErrorsTest, FatalErrorWithoutAnErrorDoesNothing) {
  // In a child: a FatalError that ended the process with code 0 would pass here.
  const auto r = qxtest::RunInChild(nullptr, [] {
    core::ErrorNr = 0;
    core::FatalError();
    plat::Write("weiter");
    // An exit code that no error path here would give: it proves that FatalError returned.
    std::exit(7);
  });
  EXPECT_EQ(r.exitCode, 7);
  EXPECT_EQ(RowOf(r.screen, 1), "weiter");
}

TEST_F(ErrorsTest, HaltScreenShowsNumberMessageAndText) {
  const auto r = qxtest::RunInChild(nullptr, [] {
    core::RegisterShutdown([] { plat::Write("step"); });
    // Moves the cursor far down, so the rows checked below show that the halt screen does not
    // start at the cursor.
    plat::GotoXY(1, 20);
    core::RaiseError(5, "Fehler beim Öffnen von X.DBF [OpenDbf]"_cp);
  });
  EXPECT_EQ(r.exitCode, 5);
  EXPECT_EQ(RowOf(r.screen, 1), "");
  EXPECT_EQ(RowOf(r.screen, 2), "Programmhalt.");
  // The number is padded to three places, so 5 gets two extra blanks while 1004 below simply takes
  // four.
  EXPECT_EQ(RowOf(r.screen, 3), "Fehler Nr.   5 (Dateizugriff verweigert)");
  EXPECT_EQ(RowOf(r.screen, 4), "Fehler beim Öffnen von X.DBF [OpenDbf]");
  EXPECT_EQ(RowOf(r.screen, 5), std::string(80, '-'));
  EXPECT_EQ(qxtest::AttrAt(r, 1, 2), 14);  // yellow on black
  EXPECT_EQ(qxtest::AttrAt(r, 80, 6), 14);  // the window is L + 5 = 6 rows
  EXPECT_EQ(RowOf(r.screen, 7), "step");  // the shutdown step wrote below the window
  EXPECT_GE(r.tones, 1);
}

TEST_F(ErrorsTest, HaltScreenGrowsWithEveryLineFeedAndKeepsTheLow8BitsAsExitCode) {
  const auto r = qxtest::RunInChild(nullptr, [] {
    core::RegisterShutdown([] { plat::Write("cursor"); });
    core::RaiseError(1004, "erste Zeile\r\nzweite Zeile");
  });
  // 1004 is 3 * 256 + 236, so the parent sees 236.
  EXPECT_EQ(r.exitCode, 1004 & 0xFF);
  EXPECT_EQ(RowOf(r.screen, 3), "Fehler Nr. 1004 (Speichermedium voll          )");
  EXPECT_EQ(RowOf(r.screen, 4), "erste Zeile");
  EXPECT_EQ(RowOf(r.screen, 5), "zweite Zeile");
  // The second text line pushes the rule from row 5 to row 6.
  EXPECT_EQ(RowOf(r.screen, 6), std::string(80, '-'));
  EXPECT_EQ(RowOf(r.screen, 8), "cursor");  // row L + 6 with L = 2
}

TEST_F(ErrorsTest, AnErrorRecordedWithHaltOffIsShownByALaterFatalError) {
  const auto r = qxtest::RunInChild(nullptr, [] {
    core::HaltOnError = false;
    core::RaiseError(2, "Datei: X.DBF nicht gefunden. [OpenDbf]");
    plat::Write("weiter");  // the raise returned
    core::FatalError();
  });
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(RowOf(r.screen, 3), "Fehler Nr.   2 (Datei nicht gefunden)");
  EXPECT_EQ(RowOf(r.screen, 4), "Datei: X.DBF nicht gefunden. [OpenDbf]");
}

TEST_F(ErrorsTest, ShutdownStepsRunLastRegisteredFirst) {
  const auto r = qxtest::RunInChild(nullptr, [] {
    // Gives the steps a known place to write; their output joins up from there, so the row shows
    // their order.
    plat::GotoXY(1, 1);
    core::RegisterShutdown([] { plat::Write("A"); });
    core::RegisterShutdown([] { plat::Write("B"); });
    core::RegisterShutdown([] { plat::Write("C"); });
    core::EndProgram(0);
  });
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(RowOf(r.screen, 1), "CBA");
}

TEST_F(ErrorsTest, ErrorBoxConsumesBothBytesOfAnExtendedKey) {
  // An extended key arrives as two bytes. If ErrorBox read just the first, WaitKey below would
  // return the second instead of 'x'.
  plat::headless::Type(plat::Ext(plat::scan::F1));
  plat::headless::Type("x");
  core::ErrorBox(218, "Empty Window Stack [PopWindow]");
  // 61 bytes for 60 characters, because ü takes two bytes in UTF-8.
  EXPECT_EQ(plat::headless::Row(1).substr(0, 61),
            "Fehler # 218 Empty Window Stack [PopWindow] Taste drücken...");
  EXPECT_EQ(core::WaitKey(), 'x');
  // The box only shows the number; it does not record it as the current error.
  EXPECT_EQ(core::ErrorNr, 0);
}

TEST_F(ErrorsTest, RunTimeErrorEndsWithItsNumberAndAReport) {
  const auto r = qxtest::RunInChild(nullptr, [] { core::RunTimeError(100); });
  EXPECT_EQ(r.exitCode, 100);
  EXPECT_NE(RowOf(r.screen, 25).find("Laufzeitfehler 100"), std::string::npos);
}

}  // namespace
