// The whole program on the headless back end, in an empty folder.
#include <gtest/gtest.h>

#include "app/program.h"
#include "testsupport.h"

namespace {

using qxtest::ReadFile;

class ProgramTest : public qxtest::TempDirTest {};

std::string U16(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

TEST_F(ProgramTest, FirstStartCreatesSettingsTableAndMemoFile) {
  const auto r = qxtest::RunInChild(nullptr, [] { RunProgram(); });
  EXPECT_EQ(r.exitCode, 0);

  const std::string install = ReadFile("Install.dat");
  EXPECT_EQ(install.size(), 20u);
  EXPECT_EQ(install.substr(10, 8), std::string("\x04\x01\x00\x00\x01\x02" "D-", 8));

  const std::string dbf = ReadFile("QXMODELL.DBF");
  ASSERT_EQ(dbf.size(), 578u);  // header and the end mark
  EXPECT_EQ(static_cast<uint8_t>(dbf[0]), 131);
  EXPECT_EQ(dbf.substr(1, 3), std::string("\x7e\x0c\x16", 3));  // 2026-12-22
  EXPECT_EQ(dbf.substr(4, 4), std::string(4, '\0'));
  EXPECT_EQ(dbf.substr(8, 2), U16(577));
  EXPECT_EQ(dbf.substr(10, 2), U16(299));
  EXPECT_EQ(dbf.substr(32, 11), std::string("MODELLNR\0\0\0", 11));
  EXPECT_EQ(dbf[32 + 11], 'C');
  EXPECT_EQ(dbf.substr(32 + 16 * 32, 11), std::string("ERSATZ\0\0\0\0\0", 11));
  EXPECT_EQ(dbf[32 + 16 * 32 + 11], 'M');
  EXPECT_EQ(dbf[576], '\x0d');
  EXPECT_EQ(dbf[577], '\x1a');

  std::string memo(512, '\0');
  memo[0] = 1;
  memo += '\x1a';
  EXPECT_EQ(ReadFile("QXMODELL.DBT"), memo);
}

TEST_F(ProgramTest, SecondStartChangesNoFile) {
  ASSERT_EQ(qxtest::RunInChild(nullptr, [] { RunProgram(); }).exitCode, 0);
  const std::string install = ReadFile("Install.dat");
  const std::string dbf = ReadFile("QXMODELL.DBF");
  const std::string dbt = ReadFile("QXMODELL.DBT");
  ASSERT_EQ(qxtest::RunInChild(nullptr, [] { RunProgram(); }).exitCode, 0);
  EXPECT_EQ(ReadFile("Install.dat"), install);
  EXPECT_EQ(ReadFile("QXMODELL.DBF"), dbf);
  EXPECT_EQ(ReadFile("QXMODELL.DBT"), dbt);
}

TEST_F(ProgramTest, ATooShortSettingsFileEndsWithARunTimeError) {
  qxtest::WriteFile("Install.dat", std::string(10, '\0'));
  const auto r = qxtest::RunInChild(nullptr, [] { RunProgram(); });
  EXPECT_EQ(r.exitCode, 100);
}

}  // namespace

namespace {

TEST_F(ProgramTest, TheCreatedTableOpensInAnIndependentDbaseReader) {
  if (!qxtest::HaveDbfReader()) GTEST_SKIP() << "python3-dbfread is not installed";
  ASSERT_EQ(qxtest::RunInChild(nullptr, [] { RunProgram(); }).exitCode, 0);
  const std::string json = qxtest::ReadWithDbfReader("QXMODELL.DBF");
  EXPECT_NE(json.find(R"("fields": [["MODELLNR", "C", 10, 0], ["KENNUNG", "C", 10, 0])"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"(["ERSATZ", "M", 10, 0]], "records": [], "deleted": [])"),
            std::string::npos)
      << json;
}

}  // namespace
