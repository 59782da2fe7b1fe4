// The free texts of a model through the whole program: "M" with its menu,
// the editor, F10, the memo file and the record read back byte for byte,
// the technical data beside the form after a restart; and --edit.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/program.h"
#include "app/textedit.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "testsupport.h"

namespace {

using plat::Ext;
using plat::headless::Then;
using plat::headless::Type;
using qxtest::ReadFile;
using qxtest::RowOf;
namespace scan = plat::scan;

// 577 bytes are a dBASE header with 17 field descriptors: 32 + 17 * 32 + 1. Each record's 299
// bytes begin with its deletion mark. A change to the table's structure moves these values and the
// offsets below.
constexpr int kHeader = 577, kRecord = 299;
// Counted from the deletion mark at offset 0. Each memo field is ten characters wide, so the last
// one ends at 289 + 10 = 299, the end of the record.
constexpr int kBemerkungAt = 269, kStdAt = 279, kErsatzAt = 289;
constexpr char kCtrlW = 23;
const std::string kF10 = Ext(scan::F10);
const std::string kNoMemo(10, ' ');  // a memo field without a memo, as dBASE III leaves it

// Keys and stored texts are codepage 437, one byte per character, while the literals here are
// UTF-8, where "ä" takes two.
std::string Cp(const std::string& utf8) { return plat::Utf8ToCp437(utf8); }

// The files stay in place between two Run calls of one test, so a second Run acts as a restart on
// the same catalogue.
class FreeTextsTest : public qxtest::TempDirTest {
 protected:
  qxtest::RunResult Run(const std::function<void()>& script) {
    return qxtest::RunInChild(
        [&] {
          Type("\r");
          // The empty step keeps the script's keys apart from the Enter for the start screen,
          // which would otherwise discard them with the rest of the keyboard buffer.
          Then([] {});
          script();
        },
        [] { app::RunProgram(); });
  }
  static void AddModel(const std::string& number, const std::string& name) {
    // The three Enters leave the number, the identifier and the preset date, the last two
    // untouched; Ctrl-W then stores the form.
    Type("n" + Cp(number) + "\r\r\r" + Cp(name) + std::string(1, kCtrlW));
  }
  // Records count from 1: record 2 starts at 577 + 299 = 876. A file that ends before the record
  // makes substr throw.
  static std::string Record(int n) { return ReadFile("QXMODELL.DBF").substr(kHeader + (n - 1) * kRecord, kRecord); }
  static std::string Memo() { return ReadFile("QXMODELL.DBT"); }
  // The text at `block` of the memo file, up to its end mark.
  static std::string MemoText(int block) {
    const std::string memo = Memo();
    const std::size_t at = static_cast<std::size_t>(block) * 512;
    return at < memo.size() ? memo.substr(at, memo.find('\x1a', at) - at) : "<none>";
  }
};

TEST_F(FreeTextsTest, TheSparePartsListIsWrittenWithF10AndTheRecordNamesIt) {
  auto r = Run([] {
    AddModel("m1", "Lok");
    // Here "m1" is the command M with menu entry 1, the spare parts list, not the model number
    // typed above.
    Type("m1");
    Then(qxtest::Snapshot);
    Type(Cp("Kessel, Räder") + "\r" + "Schrauben M3" + kF10);
    Type("e");
  });
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.snapshots.size(), 1u);
  const std::string& editing = r.snapshots[0];
  EXPECT_NE(RowOf(editing, 9).find("Ersatzteilliste / Verlassen mit F10 / Hilfe mit F1"), std::string::npos) << editing;
  EXPECT_NE(RowOf(editing, 4).find("M1"), std::string::npos) << editing;  // the model stays in view
  // The first memo goes to block 1, as block 0 is the file's header. Every line is stored with CR
  // LF, the last one too.
  EXPECT_EQ(MemoText(1), Cp("Kessel, Räder") + "\r\nSchrauben M3\r\n");
  EXPECT_EQ(Record(1).substr(kErsatzAt, 10), "         1");
  EXPECT_EQ(Record(1).substr(kStdAt, 10), kNoMemo);

  // After a restart the text is there again.
  r = Run([] {
    Type("m1");
    Then(qxtest::Snapshot);
    Type(std::string(1, '\x1b') + "e");
  });
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_NE(RowOf(r.snapshots[0], 10).find("Kessel, Räder"), std::string::npos) << r.snapshots[0];
  EXPECT_NE(RowOf(r.snapshots[0], 11).find("Schrauben M3"), std::string::npos);
}

// Leafing shows each model's technical data at once beside the form, with
// cleared rows below a short text.
TEST_F(FreeTextsTest, TheTechnicalDataStandsBesideTheFormOfEveryModel) {
  Run([] {
    AddModel("a", "Eins");
    // Seven lines fill rows 8 to 14 of the window, so the one-line text of the second model has
    // six rows to clear.
    Type("m2" + std::string("Spur H0\r12 V\r4 Achsen\r5\r6\r7\r8 lang") + kF10);
    AddModel("b", "Zwei");
    Type("m2" + std::string("Spur N") + kF10);
    Type("e");
  });
  EXPECT_EQ(Record(1).substr(kStdAt, 10), "         1");
  EXPECT_EQ(Record(2).substr(kStdAt, 10), "         2");
  const auto r = Run([] {
    Then(qxtest::Snapshot);
    Type(Ext(scan::Down));
    Then(qxtest::Snapshot);
    Type("e");
  });
  ASSERT_EQ(r.snapshots.size(), 2u);
  // Converting back to codepage 437 makes byte offsets equal screen columns, since frame
  // characters take three bytes in UTF-8. Offset 43 with length 33 is columns 44 to 76.
  const auto window = [](const std::string& screen, int row) { return Cp(RowOf(screen, row)).substr(43, 33); };
  EXPECT_EQ(window(r.snapshots[0], 8), "Spur H0" + std::string(26, ' ')) << r.snapshots[0];
  EXPECT_EQ(window(r.snapshots[0], 14), "8 lang" + std::string(27, ' '));
  EXPECT_EQ(window(r.snapshots[1], 8), "Spur N" + std::string(27, ' ')) << r.snapshots[1];
  for (int row = 9; row <= 14; ++row) EXPECT_EQ(window(r.snapshots[1], row), std::string(33, ' ')) << row;
  // The text comparison cannot tell a blank in the wrong colour, so one cleared cell is checked
  // for its attribute.
  EXPECT_EQ(qxtest::SnapshotAttr(r, 1, 44, 10), 0x70);  // black on light grey
}

TEST_F(FreeTextsTest, EscOnAChangedTextAsksAndThenWritesNothing) {
  Run([] {
    AddModel("a", "Eins");
    Type("e");
  });
  // Both files are compared whole, which also catches a memo block written without a record naming
  // it.
  const std::string table = ReadFile("QXMODELL.DBF"), memo = Memo();
  const auto r = Run([] {
    Type("m3" + std::string("Notiz") + "\x1b");
    Then(qxtest::Snapshot);
    Type("j");
    Type("e");
  });
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_NE(r.snapshots[0].find("Unverändert lassen Memodatei? [J/N]"), std::string::npos) << r.snapshots[0];
  EXPECT_EQ(ReadFile("QXMODELL.DBF"), table);
  EXPECT_EQ(Memo(), memo);
}

// Clearing the whole text removes the memo: the record stores 0 at once.
TEST_F(FreeTextsTest, AClearedTextIsRemovedFromTheRecord) {
  Run([] {
    AddModel("a", "Eins");
    Type("m3" + std::string("Notiz") + kF10 + "e");
  });
  ASSERT_EQ(Record(1).substr(kBemerkungAt, 10), "         1");
  Run([] {
    // Function key codes are consecutive, so ShiftF1 + 9 is Shift-F10, which clears the text after
    // "j" confirms; F10 then saves the empty text.
    Type("m3" + Ext(scan::ShiftF1 + 9) + "j" + kF10 + "e");
  });
  // No memo is stored as ten blanks, not as a right-aligned "0".
  EXPECT_EQ(Record(1).substr(kBemerkungAt, 10), kNoMemo);
}

TEST_F(FreeTextsTest, WithoutAModelTheCommandDoesNothing) {
  const auto r = Run([] {
    Type("m");
    Then(qxtest::Snapshot);
    Type("e");
  });
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_EQ(r.snapshots[0].find("Ersatzteilliste"), std::string::npos) << r.snapshots[0];
  EXPECT_EQ(plat::headless::ExhaustedReads(), 0);
}

// ---- --edit --------------------------------------------------------------------------

TEST_F(FreeTextsTest, EditOptionEditsATextFileAndKeepsItsForm) {
  qxtest::WriteFile("notiz.txt", "Größe\nzwei\n");
  const auto r = qxtest::RunInChild(
      [] {
        // The editor starts without the information screen, so no Enter comes first. End moves
        // behind "Größe", where the addition goes.
        Type(Ext(scan::End) + Cp(" ½") + Ext(scan::F10));
      },
      [] { app::RunTextEditor("notiz.txt"); });
  EXPECT_EQ(r.exitCode, 0);
  // The file keeps UTF-8 and plain LF, although the keys were codepage 437.
  EXPECT_EQ(ReadFile("notiz.txt"), "Größe ½\nzwei\n");
  EXPECT_EQ(ReadFile("notiz.BAK"), "Größe\nzwei\n");
}

TEST_F(FreeTextsTest, EditOptionRefusesWhatItCannotEditUnchanged) {
  const std::string program = qxtest::ProgramPath();
  qxtest::WriteFile("euro.txt", "5 €\n");
  std::filesystem::create_directory("ordner");
  struct Case {
    std::string args, message;
  };
  for (const Case& c : {Case{"--edit euro.txt", "ein Zeichen, das es in Codepage 437 nicht gibt"},
                        Case{"--edit ordner", "ist ein Verzeichnis"},
                        Case{"--edit", "die Option \"--edit\" braucht ein Argument"},
                        Case{"--edit=a --browse=b", "--edit steht für sich"}}) {
    // The shell joins standard error to the output and appends the exit status, so both can be
    // checked in one string.
    const std::string out = qxtest::RunCommand(program + " " + c.args + " 2>&1; echo EXIT=$?");
    EXPECT_NE(out.find(c.message), std::string::npos) << c.args << ": " << out;
    EXPECT_NE(out.find("EXIT=2"), std::string::npos) << c.args << ": " << out;
  }
  EXPECT_EQ(ReadFile("euro.txt"), "5 €\n");
  EXPECT_NE(qxtest::RunCommand(program + " --help").find("-e, --edit=DATEI"), std::string::npos);
}

}  // namespace
