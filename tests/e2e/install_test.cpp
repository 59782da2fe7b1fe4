// The program as a Linux system installs it: the install rules of this build
// into a scratch root (DESTDIR), the installed program started from there,
// the uninstall script, and the Debian package installed and removed in a
// scratch dpkg root.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "testsupport.h"
#include "tmux.h"

namespace {

namespace fs = std::filesystem;

class InstallTest : public qxtest::TempDirTest {
 protected:
  // Runs a shell command; its exit status, and what it printed in `output`.
  int Shell(const std::string& command, std::string* output = nullptr) const {
    const std::string log = (dir_ / "shell.log").string();
    const int status = std::system(("(" + command + ") > '" + log + "' 2>&1").c_str());
    if (output != nullptr) *output = qxtest::ReadFile(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The regular files and links under `root`, as paths relative to it.
  static std::set<std::string> FilesUnder(const fs::path& root, const std::string& leaveOut = "") {
    std::set<std::string> files;
    if (!fs::exists(root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_directory() && !entry.is_symlink()) continue;
      const std::string relative = fs::relative(entry.path(), root).string();
      if (leaveOut.empty() || relative.rfind(leaveOut, 0) != 0) files.insert(relative);
    }
    return files;
  }

  // What must be installed under the prefix: the program, every shipped data
  // file of the build, the manual page and the README.
  static std::set<std::string> ExpectedFiles() {
    std::set<std::string> files = {"bin/qxmodell", "share/man/man1/qxmodell.1.gz",
                                   "share/doc/qxmodell/README.md"};
    for (const auto& entry : fs::directory_iterator(QX_DATA_DIR)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && entry.path().extension() != ".cmake")
        files.insert("share/qxmodell/" + name);
    }
    return files;
  }
};

// Everything lands under DESTDIR + PREFIX; started from there through PATH,
// without QXMODELL_DATA, the program finds its data beside its bin folder;
// the uninstall script leaves no file behind.
TEST_F(InstallTest, InstallsWhereTheProgramFindsItsDataAndUninstallsEverything) {
  const fs::path root = dir_ / "root";
  std::string log;
  ASSERT_EQ(Shell("DESTDIR='" + root.string() + "' cmake --install " QX_BUILD_DIR " --prefix /usr/local",
                  &log),
            0)
      << log;
  const fs::path prefix = root / "usr/local";
  EXPECT_EQ(FilesUnder(prefix), ExpectedFiles());
  EXPECT_TRUE(fs::status(prefix / "bin/qxmodell").permissions() == (fs::perms::owner_all |
              fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
              fs::perms::others_exec));
  ASSERT_GE(FilesUnder(prefix / "share/qxmodell").size(), 7u);

  if (!e2etest::HaveTmux()) {
    std::cout << "tmux is not installed: the installed program is not started\n";
  } else {
    fs::create_directory(dir_ / "katalog");
    e2etest::TmuxSession tmux("cd " + (dir_ / "katalog").string() + " && env -u QXMODELL_DATA PATH=" +
                              (prefix / "bin").string() + ":\\$PATH qxmodell; echo EXIT=\\$?; sleep 30");
    EXPECT_TRUE(e2etest::ToTheMenuBar(tmux)) << tmux.Pane();
    tmux.Keys("e");
    EXPECT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Pane();
    EXPECT_TRUE(fs::exists(dir_ / "katalog/QXMODELL.DBF"));
  }

  ASSERT_EQ(Shell("DESTDIR='" + root.string() + "' cmake -DPREFIX=/usr/local -P " QX_SOURCE_DIR
                  "/cmake/uninstall.cmake",
                  &log),
            0)
      << log;
  EXPECT_EQ(FilesUnder(root), std::set<std::string>{}) << log;
  EXPECT_FALSE(fs::exists(prefix / "share/qxmodell"));
}

// The package that `make deb` builds: its contents, and a clean install and
// removal in a scratch root whose package list is the machine's (so its
// dependencies are those of this system).
TEST_F(InstallTest, TheDebianPackageInstallsAndRemovesCleanly) {
  if (!qxtest::HaveProgram("cpack") || !qxtest::HaveProgram("dpkg") || !qxtest::HaveProgram("dpkg-deb"))
    GTEST_SKIP() << "cpack or dpkg is not installed: the Debian package is not checked";
  if (::geteuid() != 0) GTEST_SKIP() << "not root: dpkg cannot install into a scratch root";
  std::string log;
  const fs::path packages = dir_ / "packages";
  ASSERT_EQ(Shell("cpack -G DEB --config " QX_BUILD_DIR "/CPackConfig.cmake -B '" + packages.string() + "'",
                  &log),
            0)
      << log;
  fs::path deb;
  for (const auto& entry : fs::directory_iterator(packages))
    if (entry.path().extension() == ".deb") deb = entry.path();
  ASSERT_FALSE(deb.empty()) << log;
  EXPECT_EQ(deb.filename().string().rfind("qxmodell_1.0_", 0), 0u) << deb;

  std::string info;
  ASSERT_EQ(Shell("dpkg-deb -f '" + deb.string() + "' Package Version Depends", &info), 0) << info;
  EXPECT_NE(info.find("Package: qxmodell\n"), std::string::npos) << info;
  EXPECT_NE(info.find("libncursesw6"), std::string::npos) << info;

  const fs::path root = dir_ / "root";
  const fs::path admin = root / "var/lib/dpkg";
  for (const char* folder : {"info", "updates", "triggers"}) fs::create_directories(admin / folder);
  fs::copy_file("/var/lib/dpkg/status", admin / "status");
  qxtest::WriteFile(admin / "available", "");
  const std::string dpkg = "dpkg --root='" + root.string() + "' --log=/dev/null ";
  ASSERT_EQ(Shell(dpkg + "-i '" + deb.string() + "'", &log), 0) << log;
  std::set<std::string> expected;
  for (const std::string& file : ExpectedFiles()) expected.insert("usr/" + file);
  EXPECT_EQ(FilesUnder(root, "var/"), expected);
  std::string version;
  EXPECT_EQ(Shell("'" + (root / "usr/bin/qxmodell").string() + "' --version", &version), 0);
  EXPECT_EQ(version, "qxmodell 1.0\n");

  ASSERT_EQ(Shell(dpkg + "-r qxmodell", &log), 0) << log;
  EXPECT_EQ(FilesUnder(root, "var/"), std::set<std::string>{});
  EXPECT_FALSE(fs::exists(root / "usr/share/qxmodell"));
}

}  // namespace
