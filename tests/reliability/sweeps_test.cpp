// Fault sweeps over every writer: each operation runs once to count its
// writes and then once with each write failing in each way (refused, half
// written, disk full from there on, the process killed before it). The
// files are then opened afresh: every record and memo text is there once,
// as before the operation or as after it (a pack: packed or not), a failure
// was reported, a success left exactly the new state, and the indexes are
// right or refused and rebuilt. Also swept: a report to a file, labels to
// the printer port, saving a text in the editor, the settings file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/config.h"
#include "app/model.h"
#include "app/printing.h"
#include "core/errors.h"
#include "editor/editor.h"
#include "faultsweep.h"
#include "platform/headless.h"
#include "platform/system.h"
#include "report/report.h"
#include "screen/library.h"
#include "table/search.h"
#include "table/table.h"
#include "testsupport.h"
#include "world.h"

namespace {

using namespace reliability;
using qxtest::WriteFault;

class SweepTest : public qxtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    core::HaltOnError = false;
  }
};

// One step on a world of `models` models. The replaces between them take
// every way a key leaves an index tree (a leaf, a node with one child or
// two, the root with one child, the only key) and the first and last keys
// changing; the appends the first key of an empty index and a new last one.
struct StepCase {
  const char* name;
  int models;
  Step step;
};

// One test per case, so that CTest runs them side by side.
class StepSweepTest : public SweepTest, public testing::WithParamInterface<StepCase> {};

TEST_P(StepSweepTest, EveryWriteMayFail) {
  const StepCase& c = GetParam();
  const Step step = c.step;
  const State before = StartState(c.models);
  State after = before;
  Apply(after, step);
  const int writes = qxtest::SweepWrites({
      [&] { RestoreFiles(StartFiles(c.models)); },
      [&] {
        Open();
        ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
        Perform(step);
        // The program goes on and closes its files at its end (where a
        // failed index header ends it with a run-time error).
        const uint16_t error = core::ErrorNr;
        table::CloseDatabases();
        if (core::ErrorNr == 0) core::ErrorNr = error;
      },
      [&](const WriteFault& f) {
        const Reading r = Read();
        ASSERT_TRUE(r.opened) << r.problem;
        EXPECT_EQ(r.problem, "");
        if (!f.Failed()) {
          EXPECT_EQ(r.state, after) << Show(r.state);
        } else if (step.op == Op::Pack) {
          EXPECT_TRUE(PackedOrNot(before, r.state)) << Show(r.state);
        } else {
          EXPECT_TRUE(r.state == before || r.state == after) << Show(r.state);
        }
        EXPECT_EQ(CheckWithReader(r.state), "");
      },
      true,
  });
  EXPECT_GT(writes, 0);
}

// The four models' index trees (both built balanced over 1 2 3 4): 2 at the
// root, 1 its low leaf, 3 its high child with the high leaf 4.
INSTANTIATE_TEST_SUITE_P(Steps, StepSweepTest,
                         testing::Values(StepCase{"append", 4, {Op::Append, 0, 50}},
                                         StepCase{"appendToEmpty", 0, {Op::Append, 0, 50}},
                                         StepCase{"replaceRoot", 4, {Op::Replace, 2, 51}},
                                         StepCase{"replaceFirstLeaf", 4, {Op::Replace, 1, 53}},
                                         StepCase{"replaceOneChild", 4, {Op::Replace, 3, 54}},
                                         // Number 0: the number index's new first key.
                                         StepCase{"replaceLastLeaf", 4, {Op::Replace, 4, 0}},
                                         StepCase{"replaceRootOneChild", 2, {Op::Replace, 1, 55}},
                                         StepCase{"replaceOnlyKey", 1, {Op::Replace, 1, 56}},
                                         StepCase{"memoedit", 4, {Op::EditText, 4, 52}},
                                         StepCase{"delete", 4, {Op::Delete, 1, 0}},
                                         StepCase{"recall", 4, {Op::Recall, 3, 0}},
                                         StepCase{"pack", 4, {Op::Pack, 0, 0}},
                                         StepCase{"indexbuild", 4, {Op::BuildIndex, 0, 0}}),
                         [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// A memo pack that meets a reference outside the memo file reports it, but
// the records have moved: the indexes are rebuilt all the same.
TEST_F(SweepTest, APackWhoseMemoPackFailsStillRebuildsTheIndexes) {
  RestoreFiles(StartFiles());
  Open();
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  table::Poke("       999", 3, 4);
  table::Pack();
  EXPECT_EQ(core::ErrorNr, 1003);
  table::CloseDatabases();
  const Reading r = Read();
  EXPECT_EQ(r.problem, "");
  EXPECT_EQ(r.indexesRebuilt, 0);
}

// ---- Report output -----------------------------------------------------------

void WriteModels() {
  app::CreateModelTable(app::kModelTable);
  table::USE("QXMODELL", &app::ModelRecord, sizeof app::ModelRecord);
  for (int n = 1; n <= 30; ++n) {
    table::ClearRecord();
    app::ModelRecord.BEZ = "Modell " + std::to_string(n);
    app::ModelRecord.MODELLNR = std::to_string(1000 + n);
    table::Append();
  }
  table::CloseDatabases();
}

TEST_F(SweepTest, AReportToAFileEndsWithItsReasonWhenAWriteFails) {
  std::string complete;
  const qxtest::Sweep sweep{
      WriteModels,
      [] {
        table::USE("QXMODELL", &app::ModelRecord, sizeof app::ModelRecord);
        table::GoTop();
        report::ReportForm("QXMODEL.LST TO FILE LISTE");
        // The run tells the user and ends as aborted: that is its report.
        if (report::ReportAborted && core::ErrorNr == 0) core::ErrorNr = plat::doserr::WriteFault;
      },
      [&](const WriteFault& f) {
        const std::string out = qxtest::ReadFile("LISTE.TXT");
        if (f.nth == 0) {
          complete = out;
          EXPECT_GT(complete.size(), 1000u);
          return;
        }
        // What reached the file is the start of the report, nothing else.
        EXPECT_EQ(out, complete.substr(0, out.size()));
        if (!f.Failed()) {
          EXPECT_EQ(out, complete);
        }
      },
  };
  // The message box waits for a key: the script's end answers Esc.
  EXPECT_GT(qxtest::SweepWrites(sweep), 2);
}

// ---- Labels to the printer port ---------------------------------------------------

bool ScreenShows(const std::string& utf8) { return plat::headless::Screen().find(utf8) != std::string::npos; }

TEST_F(SweepTest, LabelsToThePortStopAtAFailedWriteAndSaySo) {
  std::string complete;
  static bool told = false;
  const qxtest::Sweep sweep{
      [] {
        WriteModels();
        qxtest::WriteFile("QXMODELL.MSK", "Nr. #MODELLNR#\r\n#BEZEICHNUNG#\r\n\r\n");
        ::setenv("LPT1", "LPT1.OUT", 1);
        app::ReadConfig();
      },
      [] {
        told = false;
        app::ReadConfig();
        screen::OpenLibrary(1, "COLOR.LIB", true);
        table::USE("QXMODELL", &app::ModelRecord, sizeof app::ModelRecord);
        // Entry 7 of the print menu: labels of every model, by number. A
        // failed write is told in a message box; Esc takes it, then the menu.
        plat::headless::Type("71 \r");
        for (int k = 0; k < 3; ++k) {
          plat::headless::Then([] { told = told || ScreenShows("konnte nicht an LPT1 gedruckt werden"); });
          plat::headless::Type("\x1B");
        }
        app::PrintCommand();
        table::CloseDatabases();
        core::ErrorNr = told ? plat::doserr::WriteFault : 0;
      },
      [&](const WriteFault& f) {
        const std::string out = qxtest::ReadFile("LPT1.OUT");
        if (f.nth == 0) {
          complete = out;
          EXPECT_NE(complete.find("Nr. 1030"), std::string::npos) << complete;
          return;
        }
        // What reached the port is the start of the labels, nothing else.
        EXPECT_EQ(out, complete.substr(0, out.size()));
        if (!f.Failed()) {
          EXPECT_EQ(out, complete);
        }
      },
      true,
  };
  // One write for each model's label.
  EXPECT_EQ(qxtest::SweepWrites(sweep), 30);
}

// ---- Saving in the editor ----------------------------------------------------------

TEST_F(SweepTest, SavingInTheEditorKeepsTheOldFileOrWritesTheNewOneWhole) {
  const std::string before = "alt 1\r\nalt 2\r\n", after = "neu alt 1\r\nalt 2\r\n";
  static bool told = false;
  const qxtest::Sweep sweep{
      [&] { qxtest::WriteFile("brief.txt", before); },
      [] {
        told = false;
        // Type, save and leave (Ctrl-K D); a failed save is told and the
        // edit goes on: the message is taken, the edit left unchanged.
        plat::headless::Type("neu \x0B" "d");
        plat::headless::Then([] { told = ScreenShows("Schreibfehler") || ScreenShows("Speichermedium voll"); });
        for (int k = 0; k < 3; ++k) {
          plat::headless::Type("\r\x1Bj");
          plat::headless::Then([] {});
        }
        editor::EditFile("brief.txt", "");
        core::ErrorNr = told ? plat::doserr::WriteFault : 0;
      },
      [&](const WriteFault& f) {
        const std::string now = qxtest::ReadFile("brief.txt");
        if (!f.Failed()) {
          EXPECT_EQ(now, after);
          EXPECT_EQ(qxtest::ReadFile("brief.BAK"), before);
          return;
        }
        EXPECT_TRUE(now == before || now == after) << now;
      },
      true,
  };
  EXPECT_GT(qxtest::SweepWrites(sweep), 0);
}

// ---- The settings file ----------------------------------------------------------

constexpr app::ConfigRecordLayout kChanged{9, 3, 1, 1, 0, 2, {'A', '-', 0, 0}};

std::string RecordOf(const std::string& file) { return file.size() >= 20 ? file.substr(10, 10) : file; }

TEST_F(SweepTest, WritingTheSettingsEndsWithARunTimeErrorAndKeepsARecord) {
  std::string old, changed;
  const qxtest::Sweep sweep{
      [] { app::ReadConfig(); },
      [] {
        app::ConfigRecord = kChanged;
        app::WriteConfig();
      },
      [&](const WriteFault& f) {
        const std::string file = qxtest::ReadFile("Install.dat");
        ASSERT_EQ(file.size(), 20u);
        if (f.nth == 0) {
          EXPECT_EQ(f.exitCode, 1);  // one write
          changed = RecordOf(file);
          return;
        }
        const std::string now = RecordOf(file);
        // A full disk does not stop a write inside the file.
        if (f.exitCode == 0) {
          EXPECT_EQ(f.failure, qxtest::WriteFailure::DiskFull);
          EXPECT_EQ(now, changed);
          return;
        }
        if (f.failure == qxtest::WriteFailure::Kill) {
          EXPECT_EQ(now, old);
          return;
        }
        // The run-time error's number is the exit code.
        EXPECT_TRUE(f.exitCode == plat::doserr::DeviceWriteFault || f.exitCode == plat::doserr::WriteFault);
        // The old record, or as much of the new one as got there.
        const bool torn = f.failure == qxtest::WriteFailure::Short &&
                          now == changed.substr(0, 5) + old.substr(5);
        EXPECT_TRUE(now == old || torn);
      },
      true,
  };
  {
    qxtest::ResetProgramState();
    app::ReadConfig();
    old = RecordOf(qxtest::ReadFile("Install.dat"));
    std::filesystem::remove("Install.dat");
  }
  EXPECT_EQ(qxtest::SweepWrites(sweep), 1);
}

TEST_F(SweepTest, TheFirstSettingsFileIsWrittenWholeOrNotAtAll) {
  std::string defaults;
  const qxtest::Sweep sweep{
      [] {},
      [] { app::ReadConfig(); },
      [&](const WriteFault& f) {
        // A kill may leave the temporary file; the next start makes it anew.
        if (f.failure != qxtest::WriteFailure::Kill) {
          EXPECT_FALSE(std::filesystem::exists("Install.dat~"));
        }
        const std::string file = qxtest::ReadFile("Install.dat");
        if (f.nth == 0) {
          defaults = file;
          ASSERT_EQ(defaults.size(), 20u);
          return;
        }
        if (f.failure != qxtest::WriteFailure::Kill) {
          EXPECT_TRUE(f.exitCode == plat::doserr::DeviceWriteFault || f.exitCode == plat::doserr::WriteFault);
        }
        EXPECT_TRUE(file.empty() || file == defaults) << file.size();
      },
      true,
  };
  EXPECT_GE(qxtest::SweepWrites(sweep), 1);
}

}  // namespace
