// The system services around the program's files: where the shipped data
// files are found.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/system.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;

class DataFiles : public qxtest::TempDirTest {
 protected:
  void TearDown() override {
    plat::SetProgramPath("");
    TempDirTest::TearDown();
  }
  // A file named COLOR.LIB in `folder` (made as needed), holding `content`.
  static void Put(const fs::path& folder, const std::string& content) {
    fs::create_directories(folder);
    qxtest::WriteFile(folder / "COLOR.LIB", content);
  }
};

// Installed, the program lives in PREFIX/bin and its data in
// PREFIX/share/qxmodell; in the build tree the data lie in "data" beside it.
// A copy in the current folder wins, QXMODELL_DATA is the last resort.
TEST_F(DataFiles, AreFoundInTheFolderThenBesideTheProgramThenWhereTheVariableSays) {
  const fs::path prefix = dir_ / "prefix";
  fs::create_directories(prefix / "bin");
  qxtest::WriteFile(prefix / "bin" / "qxmodell", "");
  plat::SetProgramPath((prefix / "bin" / "qxmodell").string());
  ::setenv("QXMODELL_DATA", (dir_ / "env").c_str(), 1);
  auto found = [] { return qxtest::ReadFile(plat::FindDataFile("COLOR.LIB")); };

  EXPECT_EQ(plat::FindDataFile("COLOR.LIB"), "COLOR.LIB");  // nowhere: the name itself
  Put(dir_ / "env", "variable");
  EXPECT_EQ(found(), "variable");
  Put(prefix / "share" / "qxmodell", "installed");
  EXPECT_EQ(found(), "installed");
  Put(prefix / "bin" / "data", "build tree");
  EXPECT_EQ(found(), "build tree");
  fs::create_directory(dir_ / "work");
  fs::current_path(dir_ / "work");
  Put(".", "own copy");
  EXPECT_EQ(found(), "own copy");

  // Started through a link (as /usr/bin/qxmodell may be), the program's real
  // folder counts.
  fs::remove("COLOR.LIB");
  fs::remove_all(prefix / "bin" / "data");
  fs::create_directory(dir_ / "links");
  fs::create_symlink(prefix / "bin" / "qxmodell", dir_ / "links" / "qxmodell");
  plat::SetProgramPath((dir_ / "links" / "qxmodell").string());
  EXPECT_EQ(found(), "installed");
}

}  // namespace
