/*
 * Checks how text sent to the printer ports reaches the target named in the environment variable
 * LPT1 to LPT4: a file, or a command after "|". Tests set the variables through EnvVar, write, and
 * end the job before they read the output, since a command may still be running until then. Port
 * state belongs to the process, not to an object, so the fixture ends open jobs after each test.
 * The last tests reach the same ports through file handles opened under device names.
 */
#include "platform/printer.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/files.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;
using qxtest::ReadFile;
using qxtest::WriteFile;

// Sets (or with nullptr unsets) an environment variable for one test.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    // Copied at once, because a later setenv may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~EnvVar() { Set(old_ ? old_->c_str() : nullptr); }
  void Set(const char* value) {
    if (value != nullptr)
      ::setenv(name_, value, 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Not copied: the caller's string must outlive this object, as a literal does.
  const char* name_;
  std::optional<std::string> old_;
};

class Printer : public qxtest::TempDirTest {
 protected:
  void TearDown() override {
    // The test's EnvVar objects are already destroyed here. A job left open by a failed test ends
    // now and cannot run on into the next one.
    plat::PrinterEndAll();
    qxtest::TempDirTest::TearDown();
  }
};

TEST_F(Printer, FileTargetGetsTheBytesUnchangedAndKeepsEveryJob) {
  EnvVar lpt2("LPT2", "out.txt");
  // The literals are split because a hex escape takes every hex digit after it: "\xE1e" would be
  // read as one escape.
  const std::string job1 = "Gr\x94\xE1" "e\r\n\x1B" "E\f";
  EXPECT_EQ(plat::PrinterWrite(2, job1), 0);
  EXPECT_EQ(plat::PrinterEndJob(2), 0);
  EXPECT_EQ(plat::PrinterWrite(2, "second"), 0);
  EXPECT_EQ(plat::PrinterWrite(2, "\n"), 0);
  EXPECT_EQ(plat::PrinterEndJob(2), 0);
  EXPECT_EQ(ReadFile("out.txt"), job1 + "second\n");
}

TEST_F(Printer, CommandTargetReadsTheJobOnItsStandardInput) {
  EnvVar lpt3("LPT3", "|tee \"got file.txt\"");
  EXPECT_EQ(plat::PrinterWrite(3, "line 1\n"), 0);
  EXPECT_EQ(plat::PrinterWrite(3, "line 2\n"), 0);
  EXPECT_EQ(plat::PrinterEndJob(3), 0);  // waits for the command
  EXPECT_EQ(ReadFile("got file.txt"), "line 1\nline 2\n");
}

TEST_F(Printer, CommandIsStartedWithoutAShell) {
  // Through a shell each of these would create the file "injected".
  const char* lines[] = {"|cat $(touch injected)", "|cat ; touch injected", "|cat `touch injected`",
                         "|cat > injected"};
  for (const char* line : lines) {
    EnvVar lpt1("LPT1", line);
    // Results are ignored: cat gets the extra words as arguments and may exit before it reads the
    // text.
    plat::PrinterWrite(1, "x");
    plat::PrinterEndJob(1);
    EXPECT_FALSE(fs::exists("injected")) << line;
  }
}

TEST_F(Printer, CommandThatFailsOrIsMissingGivesAnError) {
  EnvVar lpt4("LPT4", "|/bin/sh -c \"cat >/dev/null; exit 3\"");
  EXPECT_EQ(plat::PrinterWrite(4, "data"), 0);
  // The shell reads all its input, so the write succeeds and the exit code 3 shows only at the end
  // of the job, as 31.
  EXPECT_EQ(plat::PrinterEndJob(4), 31);
  EnvVar lpt1("LPT1", "|no-such-print-program");
  EXPECT_EQ(plat::PrinterWrite(1, "data"), 2);
}

TEST_F(Printer, CommandThatStopsReadingGivesAWriteFaultAndNotReady) {
  EnvVar lpt1("LPT1", "|true");
  // 1 << 20 is 1,048,576 bytes, more than a pipe buffers by default; a short text could fit in the
  // pipe and seem written.
  EXPECT_EQ(plat::PrinterWrite(1, std::string(1 << 20, 'x')), 29);
  EXPECT_EQ(plat::PrinterStatus(1), 0x08);
  EXPECT_EQ(plat::PrinterWrite(1, "more"), 29);
  EXPECT_EQ(plat::PrinterEndJob(1), 29);
  // The fault stays with the job: further writes and its end return 29, and only then is the port
  // ready again.
  EXPECT_EQ(plat::PrinterStatus(1), 0x90);
}

TEST_F(Printer, UnsetPortPrintsThroughLpWhenItIsInstalled) {
  WriteFile("lp", "#!/bin/sh\necho \"$@\" > args.txt\ncat > job.txt\n");
  fs::permissions("lp", fs::perms::owner_all);
  // The test's folder comes first so that its lp is found before an installed one; the script
  // still needs cat from the system folders.
  const std::string path = dir_.string() + ":/usr/bin:/bin";
  EnvVar pathVar("PATH", path.c_str());
  EnvVar lpt1("LPT1", nullptr);
  EXPECT_EQ(plat::PrinterStatus(1), 0x90);
  EXPECT_EQ(plat::PrinterWrite(1, "raw\x0C"), 0);
  EXPECT_EQ(plat::PrinterEndJob(1), 0);
  EXPECT_EQ(ReadFile("args.txt"), "-o raw\n");
  EXPECT_EQ(ReadFile("job.txt"), "raw\x0C");
  EXPECT_FALSE(fs::exists("LPT1.PRN"));
}

TEST_F(Printer, UnsetPortWithoutLpPrintsIntoAFileNamedAfterThePort) {
  EnvVar pathVar("PATH", "");
  EnvVar lpt2("LPT2", nullptr);
  EnvVar lpt4("LPT4", "");
  EXPECT_EQ(plat::PrinterWrite(2, "two"), 0);
  EXPECT_EQ(plat::PrinterWrite(4, "four"), 0);
  plat::PrinterEndAll();
  EXPECT_EQ(ReadFile("LPT2.PRN"), "two");
  EXPECT_EQ(ReadFile("LPT4.PRN"), "four");
}

TEST_F(Printer, StatusIsReadyExactlyWhenTheTargetCanBeWritten) {
  fs::create_directory("folder");
  EnvVar pathVar("PATH", "/usr/bin:/bin");
  struct Case {
    const char* value;
    uint8_t status;
  };
  const Case cases[] = {
      {"out.txt", 0x90},
      {"folder/out.txt", 0x90},
      {"missing/out.txt", 0x08},
      {"folder", 0x08},
      {"|tee copy.txt", 0x90},
      {"|/bin/sh -c true", 0x90},
      {"|no-such-print-program", 0x08},
      {"|/no/such/program", 0x08},
      {"|", 0x08},
  };
  for (const Case& c : cases) {
    EnvVar lpt2("LPT2", c.value);
    EXPECT_EQ(plat::PrinterStatus(2), c.status) << "LPT2=" << c.value;
  }
  EXPECT_FALSE(fs::exists("out.txt"));  // asking creates nothing
}

TEST_F(Printer, PortsOutsideOneToFourCountAsLpt1) {
  // LPT1 is not ready and LPT2 is, so the status shows which port a number was mapped to.
  EnvVar lpt1("LPT1", "missing/out.txt");
  EnvVar lpt2("LPT2", "out.txt");
  EXPECT_EQ(plat::PrinterStatus(0), 0x08);
  EXPECT_EQ(plat::PrinterStatus(9), 0x08);
  EXPECT_EQ(plat::PrinterStatus(2), 0x90);
  lpt1.Set("one.txt");
  EXPECT_EQ(plat::PrinterWrite(0, "zero"), 0);
  EXPECT_EQ(plat::PrinterWrite(7, "seven"), 0);
  plat::PrinterEndAll();
  EXPECT_EQ(ReadFile("one.txt"), "zeroseven");
}

// Writes `text` through a DOS handle opened under `name` and closes it.
void PrintThroughHandle(const std::string& name, const std::string& text) {
  plat::FileHandle h = plat::kNoHandle;
  // A failed ASSERT leaves only this function; the calling test goes on.
  ASSERT_EQ(plat::Open(name, plat::kOpenWrite, h), 0) << name;
  ASSERT_EQ(plat::WriteExact(h, text.data(), static_cast<uint32_t>(text.size())), 0) << name;
  ASSERT_EQ(plat::Close(h), 0) << name;
}

TEST_F(Printer, DeviceNamesOpenThePortsInAnyCase) {
  EnvVar lpt1("LPT1", "one.txt");
  EnvVar lpt3("LPT3", "three.txt");
  for (const char* name : {"PRN", "prn:", "LPT1", "lpt1:"}) PrintThroughHandle(name, name);
  for (const char* name : {"LPT3", "Lpt3:"}) PrintThroughHandle(name, name);
  // Each close ends a job and the next one appends, so the four names stand in order.
  EXPECT_EQ(ReadFile("one.txt"), "PRNprn:LPT1lpt1:");
  EXPECT_EQ(ReadFile("three.txt"), "LPT3Lpt3:");

  plat::FileHandle h = plat::kNoHandle;
  EXPECT_EQ(plat::Open("LPT5", plat::kOpenWrite, h), 2);
  EXPECT_EQ(plat::Open("sub\\LPT1", plat::kOpenWrite, h), 3);
  ASSERT_EQ(plat::Open("LPT1", plat::kOpenRead, h), 0);
  char buf[4];
  // Starts nonzero so that the zero below proves Read set it.
  uint32_t got = 99;
  EXPECT_EQ(plat::Read(h, buf, 4, got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(plat::Close(h), 0);
}

TEST_F(Printer, JobThroughAHandleEndsWithItsLastHandle) {
  EnvVar lpt3("LPT3", "|tee got.txt");  // tee empties the file at each job
  plat::FileHandle h = plat::kNoHandle, dup = plat::kNoHandle;
  ASSERT_EQ(plat::Create("LPT3", h), 0);
  ASSERT_EQ(plat::WriteExact(h, "first ", 6), 0);
  ASSERT_EQ(plat::Duplicate(h, dup), 0);
  ASSERT_EQ(plat::Close(dup), 0);  // closing a copy only flushes
  ASSERT_EQ(plat::WriteExact(h, "second", 6), 0);
  ASSERT_EQ(plat::Close(h), 0);
  // Had closing the copy ended the job, a new tee would have left only "second".
  EXPECT_EQ(ReadFile("got.txt"), "first second");
}

}  // namespace
