// The command line as GNU programs have it (--help and --version on standard
// output with exit status 0, a wrong option a short message on standard
// error and 2), and the manual page that describes it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <string>

#include "testsupport.h"

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

class CommandLineTest : public qxtest::TempDirTest {
 protected:
  // Runs the built program with `arguments` (shell words), without a terminal.
  Outcome Run(const std::string& arguments) const {
    const std::string out = (dir_ / "out").string(), err = (dir_ / "err").string();
    const int status = std::system((qxtest::ProgramPath() + " " + arguments + " > " + out + " 2> " + err +
                                    " < /dev/null")
                                       .c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, qxtest::ReadFile(out), qxtest::ReadFile(err)};
  }
};

TEST_F(CommandLineTest, HelpAndVersionGoToStandardOutputAndEndTheProgram) {
  for (const char* help : {"--help", "-h", "--he", "--mono --help"}) {
    SCOPED_TRACE(help);
    const Outcome r = Run(help);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Aufruf: qxmodell [OPTION]\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n  -b, --browse=DATEI "), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
  for (const char* version : {"--version", "-V", "--vers"}) {
    SCOPED_TRACE(version);
    const Outcome r = Run(version);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "qxmodell " QX_VERSION "\n");
    EXPECT_EQ(r.err, "");
  }
}

// Nothing is started and nothing written: one line saying what is wrong, one
// pointing to --help, exit status 2.
TEST_F(CommandLineTest, AWrongCommandLineIsRefusedWithAShortMessageAndStatusTwo) {
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"--bogus", "unbekannte Option \"--bogus\""},
      {"-x", "unbekannte Option \"-x\""},
      {"-mx", "unbekannte Option \"-x\""},
      {"--help=1", "die Option \"--help\" nimmt kein Argument"},
      {"--browse", "die Option \"--browse\" braucht ein Argument"},
      {"-b", "die Option \"-b\" braucht ein Argument"},
      {"katalog.dbf", "überzähliges Argument \"katalog.dbf\""},
      {"--order=NAME", "--order gilt nur zusammen mit --browse"},
      {"--keytest --browse=a.dbf", "--keytest und --browse schließen einander aus"},
      {"'--browse=zwei worte.dbf'", "\"zwei worte.dbf\": Dateinamen mit Leerzeichen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome r = Run(c.arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(std::string("qxmodell: ") + c.message, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\nWeitere Informationen mit \"qxmodell --help\".\n"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "QXMODELL.DBF"));
}

// The manual page reads without a warning and names every option of --help
// and every environment variable the program reads.
TEST_F(CommandLineTest, TheManualPageNamesEveryOptionAndVariable) {
  const std::string page = qxtest::ReadFile(QX_SOURCE_DIR "/doc/qxmodell.1");
  ASSERT_FALSE(page.empty());
  const std::string help = Run("--help").out;
  const std::regex longOption("--[a-z]+");
  std::set<std::string> options;
  for (auto it = std::sregex_iterator(help.begin(), help.end(), longOption); it != std::sregex_iterator(); ++it)
    options.insert(it->str());
  EXPECT_GE(options.size(), 6u);
  for (const std::string& option : options) {
    const std::string escaped = "\\-\\-" + option.substr(2);  // as roff writes a minus
    EXPECT_NE(page.find(escaped), std::string::npos) << option;
  }
  for (const char* variable : {"LPT1", "LPT4", "COUNTRY", "QXMODELL_DATA", "QXMODELL_MONO", "TERM"}) {
    EXPECT_NE(page.find(variable), std::string::npos) << variable;
    EXPECT_NE(help.find(variable), std::string::npos) << variable;
  }
  EXPECT_NE(page.find("\n.SH KURZANLEITUNG\n"), std::string::npos);
  if (!qxtest::HaveProgram("groff")) {
    std::cout << "groff is not installed: the manual page's markup is not checked\n";
    return;
  }
  EXPECT_EQ(qxtest::RunCommand("groff -man -ww -z " QX_SOURCE_DIR "/doc/qxmodell.1 2>&1"), "");
}

}  // namespace
