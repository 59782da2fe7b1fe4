// Where the catalogue's printing ends up on a Linux system: a list and a
// label, printed with "D", reach the CUPS spooler through "lp -o raw" (a
// stand-in lp on PATH records what it gets), a device or a file set in LPT1,
// or LPT1.PRN when there is neither, and each time the bytes are exactly
// those the list writes to a file, in code page 437.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "cataloguetest.h"

namespace {

using namespace e2etest;
namespace fs = std::filesystem;

const std::vector<Model> kModels = {
    {.number = "M1", .id = "AB-1", .archived = "21.12.2026", .name = "Lok Müller", .scale = "1:87",
     .maker = "Märklin", .catalogue = "3005"},
    {.number = "M2", .id = "AB-2", .archived = "01.03.2025", .name = "Größe Walze", .catalogue = "K-2"},
};

// The keys of a list (list 4, every model by number) to the printer, then of
// the label of the model shown; each typed once the program waits for keys
// (a list that prints reads the keyboard, to be stopped).
const std::vector<std::string> kPrintKeys = {"d4" "1" " \r" "2", "d6"};

class PrintersTest : public CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    WriteCatalogue(kModels);
  }
  void TearDown() override {
    ::unsetenv("LPT1");
    if (!path_.empty()) ::setenv("PATH", path_.c_str(), 1);
    CatalogueTest::TearDown();
  }
  // PATH as `value` until the test ends.
  void SetPath(const std::string& value) {
    if (path_.empty()) path_ = std::getenv("PATH");
    ::setenv("PATH", value.c_str(), 1);
  }
  // The program typing each of `keys` after the start, then "e".
  void Print(const std::vector<std::string>& keys) {
    const auto r = Run([&] {
      for (const std::string& k : keys) {
        Type(k);
        Then([] {});
      }
      Type("e");
    });
    ASSERT_EQ(r.exitCode, 0) << r.screen;
  }
  std::string path_;
};

TEST_F(PrintersTest, ListsAndLabelsReachEveryKindOfPrinterByteForByte) {
  // What the list writes to a file, and what list and label send to a port
  // that is a file: the bytes every other printer must get.
  Print({"d4" "1" " \r" "3" "liste\r"});
  const std::string list = ReadFile("LISTE.TXT");
  ASSERT_NE(list.find(Cp("Lok Müller")), std::string::npos) << list;
  ASSERT_NE(list.find("\x81"), std::string::npos) << "ü in code page 437";
  ::setenv("LPT1", "port.txt", 1);
  Print(kPrintKeys);
  const std::string printed = ReadFile("port.txt");
  ASSERT_EQ(printed.substr(0, list.size()), list);
  ASSERT_NE(printed.find(Cp("Nr. M1  Kennung AB-1")), std::string::npos) << printed;
  ::unsetenv("LPT1");

  // The CUPS spooler: lp gets "-o raw" and each job whole on its input. PATH
  // holds only the stand-in, so that a real lp of the machine is never asked.
  fs::create_directory("bin");
  qxtest::WriteFile("bin/lp", "#!/bin/sh\necho \"$@\" >> " + (dir_ / "lp-args").string() + "\n/bin/cat >> " +
                                  (dir_ / "lp-jobs").string() + "\n");
  fs::permissions("bin/lp", fs::perms::owner_all);
  SetPath((dir_ / "bin").string());
  Print(kPrintKeys);
  EXPECT_EQ(ReadFile("lp-args"), "-o raw\n-o raw\n");  // the list and the label, a job each
  EXPECT_EQ(ReadFile("lp-jobs"), printed);

  // No lp and no variable: the file LPT1.PRN in the catalogue's folder.
  fs::remove("bin/lp");
  Print(kPrintKeys);
  EXPECT_EQ(ReadFile("LPT1.PRN"), printed);

  // A device, such as /dev/usb/lp0: here a pseudo terminal in raw mode,
  // whose other end the test reads.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string device = ::ptsname(master);
  const int slave = ::open(device.c_str(), O_RDWR | O_NOCTTY);  // keeps the settings between jobs
  ASSERT_GE(slave, 0);
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  ::setenv("LPT1", device.c_str(), 1);
  Print(kPrintKeys);
  std::string received;
  char buf[4096];
  for (pollfd p{master, POLLIN, 0}; ::poll(&p, 1, 200) > 0;) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;
    received.append(buf, static_cast<std::size_t>(n));
  }
  ::close(slave);
  ::close(master);
  EXPECT_EQ(received, printed);
}

}  // namespace
