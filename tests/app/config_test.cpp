/*
 * Checks reading and writing of the configuration through the bytes of Install.dat, a 20-byte
 * file. A missing file is created with defaults, an existing one is read into ConfigRecord and
 * written back over itself. The two failures that end the program run in a child process, so that
 * the test can look at its exit code, its last screen and the files it leaves.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/config.h"
#include "platform/files.h"
#include "testsupport.h"

namespace {

class ConfigTest : public qxtest::TempDirTest {};

TEST_F(ConfigTest, AMissingFileIsCreatedWithTheDefaults) {
  app::ReadConfig();
  const std::string bytes = qxtest::ReadFile("Install.dat");
  ASSERT_EQ(bytes.size(), 20u);
  EXPECT_EQ(bytes.substr(0, 10), std::string(10, '\0'));
  // The literal is split before "D-" because D is a hex digit and would be drawn into the escape
  // \x02; the length 8 is given because the zero bytes would otherwise end the string.
  EXPECT_EQ(bytes.substr(10, 8), std::string("\x04\x01\x00\x00\x01\x02" "D-", 8));
  EXPECT_EQ(app::ConfigRecord.ColorScreen, 1);
  EXPECT_EQ(app::ConfigRecord.LabelMargin, 4);
}

TEST_F(ConfigTest, AnExistingRecordIsReadAndWrittenBackInPlace) {
  // Byte 10 holds LabelMargin (7), byte 11 PrinterPort (2) and byte 14 ColorScreen (0). After the
  // change below only byte 11 may differ.
  qxtest::WriteFile("Install.dat", std::string("0123456789\x07\x02\x01\x01\x00\x01XYZW", 20));
  app::ReadConfig();
  EXPECT_EQ(app::ConfigRecord.LabelMargin, 7);
  EXPECT_EQ(app::ConfigRecord.PrinterPort, 2);
  EXPECT_EQ(app::ConfigRecord.ColorScreen, 0);
  app::ConfigRecord.PrinterPort = 3;
  app::WriteConfig();
  EXPECT_EQ(qxtest::ReadFile("Install.dat"),
            std::string("0123456789\x07\x03\x01\x01\x00\x01XYZW", 20));
}

TEST_F(ConfigTest, AFileTooShortForTheRecordEndsWithARunTimeError) {
  qxtest::WriteFile("Install.dat", std::string(10, 'x'));
  const auto r = qxtest::RunInChild(nullptr, [] { app::ReadConfig(); });
  EXPECT_EQ(r.exitCode, 100);
  EXPECT_EQ(qxtest::ReadFile("Install.dat"), std::string(10, 'x'));  // not repaired
}

TEST_F(ConfigTest, AFirstStartOnAFullDiskLeavesNoFileThatStopsLaterStarts) {
  // Every amount is below the 20 bytes needed, so writing stops at different places. The budget is
  // set in the child only, which is why the last ReadConfig has room.
  for (int64_t room : {0, 5, 10, 19}) {
    SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
    const auto r = qxtest::RunInChild(nullptr, [room] {
      plat::SetDiskBudget(room);
      app::ReadConfig();
    });
    EXPECT_EQ(r.exitCode, 101);
    EXPECT_NE(qxtest::RowOf(r.screen, 25).find("Laufzeitfehler 101"), std::string::npos) << r.screen;
    EXPECT_NE(qxtest::RowOf(r.screen, 25).find("(Install.dat)"), std::string::npos) << r.screen;
    EXPECT_FALSE(std::filesystem::exists("Install.dat"));
    EXPECT_FALSE(std::filesystem::exists("Install.dat~"));
  }
  app::ReadConfig();  // with room again: the start works
  EXPECT_EQ(qxtest::ReadFile("Install.dat").size(), 20u);
}

}  // namespace
