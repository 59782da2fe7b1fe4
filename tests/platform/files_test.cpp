/*
 * Runs the plat file services on real files in a temporary folder: DOS-style names go in, DOS
 * error numbers come out, and the outcome is mostly checked through the host's own file calls.
 * Small helpers wrap the open, transfer and close sequences, and Tree takes a snapshot of the
 * folder so that a refused write can be compared before and after. The disk budget and the
 * injected faults are set by free functions rather than on a handle, so they act on whatever
 * matching call comes next, and where a test sets them matters.
 */
#include <unistd.h>
#include "platform/files.h"

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;
using qxtest::ReadFile;
using qxtest::WriteFile;

// The tests mix relative names with paths built from dir_, so they count on the fixture having
// made its temporary folder the current one.
class Files : public qxtest::TempDirTest {};

// A readable form of a code page 437 name for failure messages.
std::string Shown(std::string_view cp437) { return plat::Cp437ToUtf8(cp437); }

// The whole content read through the DOS services, or "error N".
std::string ContentOf(std::string_view name) {
  plat::FileHandle h = plat::kNoHandle;
  if (const uint16_t e = plat::Open(name, plat::kOpenRead, h)) return "error " + std::to_string(e);
  std::string out;
  char buf[64];
  uint32_t got = 0;
  // A read that fills less than the buffer marks the end. A file of 70 bytes takes two reads, 64
  // and 6; one of exactly 64 takes a second read that returns 0 bytes.
  do {
    if (const uint16_t e = plat::Read(h, buf, sizeof buf, got)) return "read error " + std::to_string(e);
    out.append(buf, got);
  } while (got == sizeof buf);
  plat::Close(h);
  return out;
}

// The ASSERT macros need a function returning void, and a failing one leaves only this helper: the
// calling test goes on.
void WriteThrough(std::string_view name, std::string_view bytes) {
  plat::FileHandle h = plat::kNoHandle;
  ASSERT_EQ(plat::Create(name, h), 0) << Shown(name);
  ASSERT_EQ(plat::WriteExact(h, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
  ASSERT_EQ(plat::Close(h), 0);
}

struct ErrnoCase {
  int err;
  uint16_t dos;
};

TEST_F(Files, HostErrorsBecomeTheirDosNumbers) {
  // Several host errors may share one DOS number, as EMFILE and ENFILE both give 4, so the mapping
  // can't be turned round.
  const ErrnoCase cases[] = {
      {ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {ENFILE, 4}, {EACCES, 5},  {EPERM, 5},
      {EROFS, 5},  {EISDIR, 5},  {EBADF, 6},  {ENOMEM, 8}, {ENOSPC, 39}, {EDQUOT, 39},
      {EEXIST, 80}, {EINVAL, 31}, {EIO, 31},
  };
  for (const ErrnoCase& c : cases)
    EXPECT_EQ(plat::DosErrorFromErrno(c.err), c.dos) << "errno " << c.err;
}

void ExpectMatch(std::string_view pattern, std::string_view name, bool expected) {
  EXPECT_EQ(plat::WildcardMatch(pattern, name), expected)
      << "pattern \"" << Shown(pattern) << "\" name \"" << Shown(name) << "\"";
}

TEST_F(Files, WildcardsFollowEightDotThreeRulesAndCopeWithLongNames) {
  struct Case {
    std::string pattern, name;
    bool match;
  };
  // The extension starts at the last dot: "*.gz" matches archive.tar.gz and "*.tar" does not.
  // "*.*" also takes names without a dot, while "*." takes only those. A question mark may stand
  // for nothing at the end of a part, so "QXMODEL?.IND" finds QXMODEL.IND, but not in the middle,
  // where "A?C" misses AC. A lone "*" covers the extension too, whereas "FOO*" stops at the dot
  // and misses FOO.TXT. Case is ignored for umlauts as well, yet Ö and O stay different letters.
  const Case cases[] = {
      {"*.*", "README", true},
      {"*.*", "archive.tar.gz", true},
      {"*.*", ".profile", true},
      {"*", "notes.txt", true},
      {"*.TXT", "notes.txt", true},
      {"*.TXT", "notes.txt.bak", false},
      {"*.gz", "archive.tar.gz", true},
      {"*.tar.gz", "archive.tar.gz", true},
      {"*.tar", "archive.tar.gz", false},
      {"QXMODEL?.IND", "QXMODEL.IND", true},
      {"QXMODEL?.IND", "qxmodel3.ind", true},
      {"QXMODEL?.IND", "QXMODEL12.IND", false},
      {"A?C", "ABC", true},
      {"A?C", "AC", false},
      {"*.D?F", "QX.DBF", true},
      {"*.D?F", "QX.DF", false},
      {"*.DB?", "QX.DB", true},
      {"*.", "README", true},
      {"*.", "notes.txt", false},
      {"README", "readme", true},
      {"FOO", "FOO.TXT", false},
      {"FOO*", "FOOBAR", true},
      {"FOO*", "FOO.TXT", false},
      {"QX*.DBF", "QXMODELL.DBF", true},
      {"QX*.DBF", "QA.DBF", false},
      {"äPFEL.*"_cp, "ÄpFEL.txt"_cp, true},
      {"ÖL.TXT"_cp, "OL.TXT", false},
  };
  for (const Case& c : cases) ExpectMatch(c.pattern, c.name, c.match);
}

void ExpectContent(std::string_view name, const std::string& expected) {
  EXPECT_EQ(ContentOf(name), expected) << "name \"" << Shown(name) << "\"";
}

TEST_F(Files, OpenFindsNamesIgnoringCaseSeparatorsAndDrive) {
  fs::create_directories("SUB/Deep");
  WriteFile("QXMODELL.MSK", "mask");
  WriteFile("SUB/FILE.TXT", "in sub");
  WriteFile("SUB/Deep/x.dat", "deep");
  WriteFile("ÄPFEL.TXT", "apples");
  // These two differ only in case, which needs a host file system that tells them apart. An exact
  // spelling must win over a match that ignores case, or one of the two could not be reached by
  // its own name.
  WriteFile("a.txt", "lower");
  WriteFile("A.TXT", "upper");
  // The host's own folder path, followed by DOS separators and a different case, so both styles
  // meet in one name.
  const std::string absolute = dir_.string() + "\\sub\\file.TXT";
  struct Case {
    std::string name, content;
  };
  // A drive letter is dropped and the rest is taken from the current folder. The error tells where
  // the lookup stopped: 2 when only the last part is missing, 3 when an earlier part is missing or
  // is a file rather than a folder, and 5 when the name leads to a folder.
  const Case cases[] = {
      {"QXMODELL.msk", "mask"},
      {"qxmodell.MSK", "mask"},
      {"sub\\File.txt", "in sub"},
      {"sub/deep\\X.DAT", "deep"},
      {"C:sub\\file.txt", "in sub"},
      {"a:SUB/FILE.TXT", "in sub"},
      {absolute, "in sub"},
      {"sub\\..\\QXMODELL.MSK", "mask"},
      {"äpfel.txt"_cp, "apples"},
      {"a.txt", "lower"},
      {"A.TXT", "upper"},
      {"missing.txt", "error 2"},
      {"sub\\missing.txt", "error 2"},
      {"nodir\\file.txt", "error 3"},
      {"QXMODELL.MSK\\x", "error 3"},
      {"sub", "error 5"},
  };
  for (const Case& c : cases) ExpectContent(c.name, c.content);
}

TEST_F(Files, NewNamesKeepTheirCaseInsideFoldersFoundIgnoringCase) {
  fs::create_directory("DATA");
  // The folder part is matched to the existing DATA, while the last part matches nothing and is
  // therefore created exactly as spelled.
  WriteThrough("data\\New.txt", "new");
  EXPECT_EQ(ReadFile("DATA/New.txt"), "new");

  // Creating an existing file under another case empties that file.
  WriteFile("QX.DBF", "old contents");
  WriteThrough("qx.dbf", "fresh");
  EXPECT_EQ(ReadFile("QX.DBF"), "fresh");
  // On a host that distinguishes case this proves that no second file appeared beside QX.DBF.
  EXPECT_FALSE(fs::exists("qx.dbf"));

  plat::FileHandle h = plat::kNoHandle;
  // A missing folder gives 3; a name already taken by a folder gives 5, even though the call is
  // meant to create.
  EXPECT_EQ(plat::Create("nodir\\x.txt", h), 3);
  EXPECT_EQ(plat::Create("DATA", h), 5);
}

TEST_F(Files, ReadOnlyFilesRefuseWritingAndDeleting) {
  WriteFile("ro.txt", "keep");
  fs::permissions("ro.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  plat::FileHandle h = plat::kNoHandle;
  EXPECT_EQ(plat::Open("RO.TXT", plat::kOpenWrite, h), 5);
  EXPECT_EQ(plat::Open("RO.TXT", plat::kOpenReadWrite, h), 5);
  EXPECT_EQ(plat::Create("RO.TXT", h), 5);
  // On POSIX, deleting depends on the rights to the folder and not on the file's mode, so the host
  // alone would allow this. The refusal has to come from looking at the file's own mode.
  EXPECT_EQ(plat::DeleteFile("RO.TXT"), 5);
  // Also shows that the refused Create did not empty the file first.
  EXPECT_EQ(ContentOf("RO.TXT"), "keep");
}

TEST_F(Files, OnlyRegularFilesAreOpened) {
  // A pipe would make the open wait for ever, a device would be read as a
  // file: under a file's name both are refused, as a folder is.
  ASSERT_EQ(::mkfifo("PIPE.DBF", 0644), 0);
  // The link has an ordinary name and leads to a device, so the check must look at what the link
  // leads to and not at the link itself.
  std::filesystem::create_symlink("/dev/zero", "ZERO.LIB");
  std::filesystem::create_directory("DIR.DBF");
  const auto r = qxtest::RunInChild(nullptr, [] {
    ::alarm(5);  // a hang ends the child instead of the test
    // Three names with three calls each must all be refused, which makes the expected exit code 9.
    int refused = 0;
    for (const char* name : {"PIPE.DBF", "ZERO.LIB", "DIR.DBF"}) {
      plat::FileHandle h = plat::kNoHandle;
      if (plat::Open(name, plat::kOpenReadWrite, h) == plat::doserr::AccessDenied) ++refused;
      if (plat::Open(name, plat::kOpenRead, h) == plat::doserr::AccessDenied) ++refused;
      if (plat::Create(name, h) == plat::doserr::AccessDenied) ++refused;
    }
    // The count travels in the exit code, because a variable changed in the child is not changed
    // in the parent.
    std::exit(refused);
  });
  EXPECT_EQ(r.exitCode, 9);
  plat::FileHandle h = plat::kNoHandle;
  // The counterpart: a regular file must still open, so the refusals above don't come from a
  // service that rejects everything.
  qxtest::WriteFile("REAL.DBF", "x");
  EXPECT_EQ(plat::Open("REAL.DBF", plat::kOpenReadWrite, h), 0);
  char c = 0;
  EXPECT_EQ(plat::ReadExact(h, &c, 1), 0);  // opened for blocking reads as before
  EXPECT_EQ(plat::Close(h), 0);
}

TEST_F(Files, InvalidAndClosedHandlesGiveError6) {
  plat::FileHandle closed = plat::kNoHandle;
  ASSERT_EQ(plat::Create("f.txt", closed), 0);
  ASSERT_EQ(plat::Close(closed), 0);
  char buf[4] = {};
  uint32_t n = 0;
  plat::FileHandle copy = plat::kNoHandle;
  struct Op {
    const char* name;
    std::function<uint16_t(plat::FileHandle)> call;
  };
  // The wrappers give each service the same signature, so that the loop below can run all 8 of
  // them on all 6 bad handles. The captured buf, n and copy only fill the parameters; their values
  // are not checked.
  const Op ops[] = {
      {"Close", [](plat::FileHandle h) { return plat::Close(h); }},
      {"Read", [&](plat::FileHandle h) { return plat::Read(h, buf, 4, n); }},
      {"Write", [&](plat::FileHandle h) { return plat::Write(h, buf, 4, n); }},
      {"Seek", [&](plat::FileHandle h) { return plat::Seek(h, 0, plat::SeekFrom::End, n); }},
      {"FileSize", [&](plat::FileHandle h) { return plat::FileSize(h, n); }},
      {"Truncate", [](plat::FileHandle h) { return plat::Truncate(h); }},
      {"Commit", [](plat::FileHandle h) { return plat::Commit(h); }},
      {"Duplicate", [&](plat::FileHandle h) { return plat::Duplicate(h, copy); }},
  };
  // Handles 0, 1 and 2 are normally open on the host as the standard streams and must be refused
  // all the same. Nothing is opened inside the loop, so the number in closed is not handed out
  // again meanwhile.
  for (const plat::FileHandle h : {plat::kNoHandle, 0, 1, 2, 999, closed})
    for (const Op& op : ops) EXPECT_EQ(op.call(h), 6) << op.name << " on handle " << h;
}

TEST_F(Files, OpenModesDecideWhatAHandleMayDo) {
  WriteFile("f.txt", "abc");
  char buf[3];
  uint32_t n = 0;
  plat::FileHandle h = plat::kNoHandle;
  // The extra bit lies above the access mode and must not change it: reading works, while writing
  // and truncating are refused with 5.
  ASSERT_EQ(plat::Open("f.txt", plat::kOpenRead | 0x40, h), 0);  // shared read-only
  EXPECT_EQ(plat::ReadExact(h, buf, 3), 0);
  EXPECT_EQ(plat::Write(h, "x", 1, n), 5);
  EXPECT_EQ(plat::Truncate(h), 5);
  plat::Close(h);

  ASSERT_EQ(plat::Open("f.txt", plat::kOpenWrite, h), 0);
  EXPECT_EQ(plat::Read(h, buf, 3, n), 5);
  // Opening for writing keeps the contents and starts at position 0, so only the first byte
  // changes and "abc" becomes "Xbc".
  EXPECT_EQ(plat::WriteExact(h, "X", 1), 0);
  plat::Close(h);
  EXPECT_EQ(ReadFile("f.txt"), "Xbc");

  EXPECT_EQ(plat::Open("f.txt", 3, h), 12);
  // Before the failed Open, h still held the number of the handle closed above, so this shows that
  // a failure resets it as well.
  EXPECT_EQ(h, plat::kNoHandle);
}

TEST_F(Files, SeekSizeAndTruncateWorkAroundThePosition) {
  plat::FileHandle h = plat::kNoHandle;
  ASSERT_EQ(plat::Create("f.bin", h), 0);
  ASSERT_EQ(plat::WriteExact(h, "hello", 5), 0);
  // Moving past the end is allowed. The write at 8 then makes the file 9 bytes long, with zero
  // bytes at 5 to 7.
  ASSERT_EQ(plat::Seek(h, 8), 0);  // beyond the end
  ASSERT_EQ(plat::WriteExact(h, "!", 1), 0);
  uint32_t size = 0, pos = 0;
  ASSERT_EQ(plat::Seek(h, 2), 0);
  ASSERT_EQ(plat::FileSize(h, size), 0);
  EXPECT_EQ(size, 9u);
  // FileSize must not move the position. The L lands on index 2 and turns "hello" into "heLlo".
  ASSERT_EQ(plat::WriteExact(h, "L", 1), 0);  // still at 2 after FileSize
  // Offsets may be negative, and pos receives the resulting absolute position: 9 - 1 = 8 here,
  // then 8 - 5 = 3 below.
  EXPECT_EQ(plat::Seek(h, -1, plat::SeekFrom::End, pos), 0);
  EXPECT_EQ(pos, 8u);
  EXPECT_EQ(plat::Seek(h, -5, plat::SeekFrom::Current, pos), 0);
  EXPECT_EQ(pos, 3u);
  // The cut is made at the current position, 3, so "heL" is what remains.
  EXPECT_EQ(plat::Truncate(h), 0);
  EXPECT_EQ(plat::Commit(h), 0);
  ASSERT_EQ(plat::Close(h), 0);
  EXPECT_EQ(ReadFile("f.bin"), "heL");

  ASSERT_EQ(plat::Create("g.bin", h), 0);
  ASSERT_EQ(plat::Seek(h, 8), 0);
  EXPECT_EQ(plat::Truncate(h), 0);  // cutting beyond the end lengthens the file
  plat::Close(h);
  EXPECT_EQ(ReadFile("g.bin"), std::string(8, '\0'));
}

TEST_F(Files, DuplicateSharesThePositionAndOutlivesTheOriginal) {
  plat::FileHandle h = plat::kNoHandle, dup = plat::kNoHandle;
  ASSERT_EQ(plat::Create("f.txt", h), 0);
  ASSERT_EQ(plat::Duplicate(h, dup), 0);
  // A duplicate is a new number on the same open file. The position is shared, so "cd" follows
  // "ab" instead of overwriting it, and closing the original leaves the duplicate usable for the
  // final "e".
  EXPECT_NE(dup, h);
  ASSERT_EQ(plat::WriteExact(h, "ab", 2), 0);
  ASSERT_EQ(plat::WriteExact(dup, "cd", 2), 0);
  ASSERT_EQ(plat::Close(h), 0);
  ASSERT_EQ(plat::WriteExact(dup, "e", 1), 0);
  ASSERT_EQ(plat::Close(dup), 0);
  EXPECT_EQ(ReadFile("f.txt"), "abcde");
}

TEST_F(Files, ShortReadsAndWritesGiveTheRuntimeErrors100And101) {
  WriteFile("f.txt", "abc");
  char buf[8];
  uint32_t got = 0;
  plat::FileHandle h = plat::kNoHandle;
  ASSERT_EQ(plat::Open("f.txt", plat::kOpenReadWrite, h), 0);
  // A plain Read that reaches the end is no error: it returns 0 and reports the 3 bytes it got.
  // Only ReadExact turns the same shortfall into error 100.
  EXPECT_EQ(plat::Read(h, buf, 8, got), 0);
  EXPECT_EQ(got, 3u);
  ASSERT_EQ(plat::Seek(h, 0), 0);
  EXPECT_EQ(plat::ReadExact(h, buf, 8), 100);
  // The failed ReadExact has consumed the 3 bytes and left the position at the end, so the writing
  // below lengthens the file and counts against the budget. Two of the five bytes fit, WriteExact
  // reports 101, and the two stay in the file.
  plat::SetDiskBudget(2);
  EXPECT_EQ(plat::WriteExact(h, "12345", 5), 101);
  plat::Close(h);
  EXPECT_EQ(ReadFile("f.txt"), "abc12");
}

TEST_F(Files, WritesBeyondTheDiskBudgetComeBackShort) {
  plat::SetDiskBudget(10);
  EXPECT_EQ(plat::DiskFree(), 10u);
  plat::FileHandle h = plat::kNoHandle;
  uint32_t written = 0;
  ASSERT_EQ(plat::Create("f.bin", h), 0);
  // Uses 8 of the 10 bytes, leaving 2 for later growth.
  EXPECT_EQ(plat::Write(h, "12345678", 8, written), 0);
  EXPECT_EQ(written, 8u);
  ASSERT_EQ(plat::Seek(h, 0), 0);
  EXPECT_EQ(plat::Write(h, "abcdefgh", 8, written), 0);  // overwriting costs nothing
  EXPECT_EQ(written, 8u);
  // The position is 8 again, at the end, so these bytes are new: 2 of the 3 fit. As on DOS, a full
  // disk shows only in the count of written bytes, while the returned error stays 0.
  EXPECT_EQ(plat::Write(h, "XYZ", 3, written), 0);
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(plat::Write(h, "uvw", 3, written), 0);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(plat::DiskFree(), 0u);
  plat::Close(h);
  EXPECT_EQ(ReadFile("f.bin"), "abcdefghXY");
  // A negative budget lifts the limit, and DiskFree no longer reports the 0 left over from it.
  plat::SetDiskBudget(-1);
  EXPECT_GT(plat::DiskFree(), 0u);
}

TEST_F(Files, InjectedFaultsHitTheNthCallAndLeaveTheRestAlone) {
  // The second argument says which call is hit, counted from here, and the third is the error it
  // returns. For the write, error 0 with a final 3 means a call that succeeds but takes only 3
  // bytes.
  plat::InjectFault(plat::FileOp::Open, 2, 4);
  plat::InjectFault(plat::FileOp::Write, 1, 0, 3);
  plat::InjectFault(plat::FileOp::Close, 1, 6);
  // The test's own helper does not use up the faults: the first Open and Write counted are those
  // made through plat below.
  WriteFile("f.txt", "");
  plat::FileHandle a = plat::kNoHandle, b = plat::kNoHandle;
  uint32_t written = 0;
  ASSERT_EQ(plat::Open("f.txt", plat::kOpenWrite, a), 0);
  EXPECT_EQ(plat::Write(a, "abcdef", 6, written), 0);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(plat::Open("f.txt", plat::kOpenWrite, b), 4);
  EXPECT_EQ(plat::Close(a), 6);                // failed, so the handle stays open
  EXPECT_EQ(plat::WriteExact(a, "def", 3), 0);  // the short write was used up
  EXPECT_EQ(plat::Close(a), 0);
  EXPECT_EQ(ReadFile("f.txt"), "abcdef");

  // Neither of these may fire, since ClearFaults drops them before any matching call. The loop
  // below creates three times because the fault was set for the third Create.
  plat::InjectFault(plat::FileOp::Delete, 1, 5);
  plat::InjectFault(plat::FileOp::Create, 3, 5);
  plat::ClearFaults();
  EXPECT_EQ(plat::DeleteFile("f.txt"), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(plat::Create("g.txt", b), 0) << "create " << i + 1;
    plat::Close(b);
  }
}

// The names FindFirst/FindNext return, joined by blanks, or "error N".
std::string Found(std::string_view pattern, uint8_t attributes) {
  plat::SearchRec rec;
  uint16_t e = plat::FindFirst(pattern, attributes, rec);
  if (e != 0) return "error " + std::to_string(e);
  std::string names;
  for (; e == 0; e = plat::FindNext(rec)) names += (names.empty() ? "" : " ") + Shown(rec.name);
  // Error 18 is the regular end of a search, so any other number is made visible in the text. A
  // finished search must also stay finished when asked once more.
  if (e != 18) names += " then error " + std::to_string(e);
  if (plat::FindNext(rec) != 18) names += " then more";
  return names;
}

TEST_F(Files, DirectorySearchFiltersByPatternAndAttributes) {
  fs::create_directories("SUB/inner");
  // 日本.txt can't be written in code page 437, so a DOS program could not name it; the expected
  // lists leave it out.
  for (const char* f : {"a.txt", "B.TXT", "readme", ".hidden", "äpfel.dbf", "日本.txt",
                        "SUB/x.dat", "SUB/Y.DAT"})
    WriteFile(f, "x");
  const uint8_t dir = plat::kAttrDirectory, any = plat::kAttrAnyFile;
  struct Case {
    std::string pattern;
    uint8_t attributes;
    std::string names;
  };
  // Attribute 0 yields ordinary files; the folder and hidden bits add entries to those rather than
  // select them alone. Names come sorted by their bytes, capitals before small letters, whatever
  // order the host delivers. The entries . and .. don't appear. A pattern without a match gives
  // 18, a missing folder 3.
  const Case cases[] = {
      {"*.*", 0, "B.TXT a.txt readme äpfel.dbf"},
      {"*.TXT", 0, "B.TXT a.txt"},
      {"*.*", dir, "B.TXT SUB a.txt readme äpfel.dbf"},
      {"*.*", any, ".hidden B.TXT SUB a.txt readme äpfel.dbf"},
      {"*", plat::kAttrHidden, ".hidden B.TXT a.txt readme äpfel.dbf"},
      {"ÄPFEL.DBF"_cp, 0, "äpfel.dbf"},
      {"sub\\*.dat", 0, "Y.DAT x.dat"},
      {"C:SUB/*.*", dir, "Y.DAT inner x.dat"},
      {"*.*", plat::kAttrVolume, "error 18"},
      {"*.xyz", any, "error 18"},
      {"nodir\\*.*", any, "error 3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Found(c.pattern, c.attributes), c.names)
        << "pattern \"" << Shown(c.pattern) << "\" attributes " << int(c.attributes);
}

TEST_F(Files, DirectorySearchReportsSizeAttributesAndDosTimestamp) {
  WriteFile("data.bin", std::string(1234, 'x'));
  fs::permissions("data.bin", fs::perms::owner_read);
  tm local{};
  local.tm_year = 2026 - 1900;
  // Months count from 0 in tm, so 11 is December and appears as 12 in the DOS date below.
  local.tm_mon = 11;
  local.tm_mday = 22;
  local.tm_hour = 10;
  local.tm_min = 7;
  local.tm_sec = 5;
  // Lets mktime find out whether daylight saving applies, so that the local hour stays 10 in any
  // time zone.
  local.tm_isdst = -1;
  const utimbuf times{mktime(&local), mktime(&local)};
  // The time is set after the contents are written, because writing would replace it.
  ASSERT_EQ(utime("data.bin", &times), 0);

  plat::SearchRec rec;
  // Attributes of 0 still find a read-only file; unlike hidden names, it needs no extra bit.
  ASSERT_EQ(plat::FindFirst("DATA.BIN", 0, rec), 0);
  EXPECT_EQ(rec.name, "data.bin");
  EXPECT_EQ(rec.size, 1234u);
  EXPECT_EQ(rec.attributes, plat::kAttrArchive | plat::kAttrReadOnly);
  // A DOS date packs years since 1980, month and day: 46 * 512 + 12 * 32 + 22 = 23958.
  EXPECT_EQ(rec.dosDate, ((2026 - 1980) << 9) | (12 << 5) | 22);
  // DOS time counts seconds in steps of two, so 5 seconds are stored as 2 and the odd second is
  // lost.
  EXPECT_EQ(rec.dosTime, (10 << 11) | (7 << 5) | 2);
}

TEST_F(Files, AttributesTellFilesFoldersHiddenAndReadOnlyNames) {
  fs::create_directory("Sub");
  WriteFile("plain.txt", "");
  WriteFile(".hidden", "");
  WriteFile("ro.txt", "");
  fs::permissions("ro.txt", fs::perms::owner_read);
  struct Case {
    std::string name;
    uint16_t error;
    uint8_t attributes;
  };
  const Case cases[] = {
      {"PLAIN.TXT", 0, plat::kAttrArchive},
      {"sub", 0, plat::kAttrDirectory},
      {".hidden", 0, plat::kAttrArchive | plat::kAttrHidden},
      {"ro.txt", 0, plat::kAttrArchive | plat::kAttrReadOnly},
      {"none.txt", 2, 0},
      {"none\\none.txt", 3, 0},
  };
  for (const Case& c : cases) {
    // Starts with all bits set so that the failing cases prove the value is reset to 0 and not
    // merely left untouched.
    uint8_t attributes = 0xFF;
    EXPECT_EQ(plat::GetAttributes(c.name, attributes), c.error) << c.name;
    EXPECT_EQ(attributes, c.attributes) << c.name;
  }
}

TEST_F(Files, DeleteAndRenameFollowDosRules) {
  fs::create_directory("SUB");
  WriteFile("one.txt", "1");
  WriteFile("two.txt", "2");
  WriteFile("case.txt", "c");
  EXPECT_EQ(plat::RenameFile("ONE.TXT", "TWO.txt"), 5);  // the target exists
  // A rename may also move the file into another folder, which is found ignoring case, while the
  // new last part keeps its spelling.
  EXPECT_EQ(plat::RenameFile("one.txt", "sub\\moved.txt"), 0);
  EXPECT_EQ(ReadFile("SUB/moved.txt"), "1");
  // Looked up ignoring case, the new name finds the file itself. That must not count as an
  // existing target, or the case of a name could never be changed.
  EXPECT_EQ(plat::RenameFile("case.txt", "CASE.TXT"), 0);
  EXPECT_EQ(ReadFile("CASE.TXT"), "c");
  EXPECT_FALSE(fs::exists("case.txt"));
  EXPECT_EQ(plat::RenameFile("none.txt", "x.txt"), 2);
  // The source exists here, so the 3 stands for the missing folder of the target.
  EXPECT_EQ(plat::RenameFile("two.txt", "nodir\\x.txt"), 3);

  EXPECT_EQ(plat::DeleteFile("SUB"), 5);
  EXPECT_EQ(plat::DeleteFile("sub\\MOVED.TXT"), 0);
  EXPECT_FALSE(fs::exists("SUB/moved.txt"));
  EXPECT_EQ(plat::DeleteFile("sub\\moved.txt"), 2);
  EXPECT_EQ(plat::DeleteFile("nodir\\moved.txt"), 3);
}

TEST_F(Files, FoldersAreMadeChangedAndRemovedLikeOnDos) {
  EXPECT_EQ(plat::MakeDir("Work"), 0);
  // Work already exists under another case, so this is refused although the host could hold both
  // names.
  EXPECT_EQ(plat::MakeDir("WORK"), 5);
  EXPECT_EQ(plat::MakeDir("nodir\\x"), 3);
  WriteFile("Work/f.txt", "");
  EXPECT_EQ(plat::RemoveDir("work"), 5);  // not empty
  // A missing folder gives 3, not the 2 that a missing file gives.
  EXPECT_EQ(plat::RemoveDir("gone"), 3);

  const std::string home = plat::CurrentDir();
  EXPECT_EQ(plat::ChangeDir("C:WORK"), 0);
  // The current folder is reported with the spelling on disk and the host's separators, not as it
  // was typed.
  EXPECT_EQ(plat::CurrentDir(), home + "/Work");
  EXPECT_EQ(plat::ChangeDir("gone"), 3);
  // A drive letter alone names no folder and leaves the current one as it is.
  EXPECT_EQ(plat::ChangeDir("C:"), 0);
  EXPECT_EQ(plat::CurrentDir(), home + "/Work");
  // Back to the start, as the relative names below begin there.
  EXPECT_EQ(plat::ChangeDir(".."), 0);
  EXPECT_EQ(plat::CurrentDir(), home);

  EXPECT_EQ(plat::DeleteFile("work\\f.txt"), 0);
  EXPECT_EQ(plat::RemoveDir("work"), 0);
  EXPECT_FALSE(fs::exists("Work"));
}

// ---- Whole files ---------------------------------------------------------------------

std::string Octal(unsigned mode) {
  // An unsigned of 32 bits needs at most 11 octal digits, so 16 characters hold it with its end
  // mark.
  char text[16];
  std::snprintf(text, sizeof text, "%o", mode);
  return text;
}

// Every entry below the test's folder, a link with where it leads, a file
// with its bytes and mode: what a refused or failed write leaves alone.
std::string Tree() {
  std::vector<std::string> entries;
  for (auto it = fs::recursive_directory_iterator("."); it != fs::recursive_directory_iterator(); ++it) {
    std::string e = it->path().generic_string();
    // lstat describes the link itself. Links to nowhere, to themselves or to a device can thus be
    // listed without being followed, and a pipe or folder appears by name only, because reading a
    // pipe could block.
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    if (S_ISLNK(st.st_mode)) e += " -> " + fs::read_symlink(it->path()).string();
    else if (S_ISREG(st.st_mode)) e += " " + Octal(st.st_mode & 07777) + " = " + ReadFile(it->path());
    entries.push_back(e);
  }
  // The host gives entries in no fixed order; sorting makes two snapshots comparable as strings.
  std::sort(entries.begin(), entries.end());
  std::string out;
  for (const std::string& e : entries) out += e + "\n";
  return out;
}

// The mode of a file written whole was lost (every save gave 0644); and the
// temporary file took over another program's "name~".
TEST_F(Files, AWholeFileKeepsItsModeAndANewOneTakesTheUmasks) {
  // The umask belongs to the whole process, so it is kept here and put back before the results are
  // compared.
  const mode_t saved = ::umask(022);
  WriteFile("brief.txt", "alt");
  ::chmod("brief.txt", 0640);
  WriteFile("brief.txt~", "fremde Sicherung");
  EXPECT_EQ(plat::CreateWhole("BRIEF.TXT", "neu", 3), 0);
  ::umask(077);
  // A new file gets 666 less the umask: with 077 that leaves 600. The existing brief.txt keeps its
  // 640 instead.
  EXPECT_EQ(plat::CreateWhole("neu.txt", "n", 1), 0);
  ::umask(saved);
  // Listing everything also proves that no temporary file is left behind.
  EXPECT_EQ(Tree(), "./brief.txt 640 = neu\n"
                    "./brief.txt~ 644 = fremde Sicherung\n"
                    "./neu.txt 600 = n\n");
}

// A link was replaced by a file, and the file it led to kept the old bytes.
// The file at the end of the links (each relative to its own folder) is
// written in its folder, its backup beside it; the links stay.
TEST_F(Files, AWholeFileIsWrittenThroughItsLinksAndTheLinksStay) {
  fs::create_directories("daten/echt");
  fs::create_directory("links");
  WriteFile("daten/echt/kat.dbf", "alt");
  ::chmod("daten/echt/kat.dbf", 0600);
  fs::create_symlink("../daten/zwischen.dbf", "links/kat.dbf");
  fs::create_symlink("echt/kat.dbf", "daten/zwischen.dbf");
  EXPECT_EQ(plat::CreateWhole("LINKS\\KAT.DBF", "neu", 3), 0);
  std::string target;
  // Following the two links gives an absolute path, which the next call uses directly, with a
  // backup named in the same folder.
  EXPECT_EQ(plat::WholeFileTarget("links/KAT.DBF", target), 0);
  EXPECT_EQ(target, plat::CurrentDir() + "/daten/echt/kat.dbf");
  // The backup receives what the file held just before this write, "neu" from the first call, and
  // both files have mode 600.
  EXPECT_EQ(plat::CreateWhole(target, "drei", 4, plat::CurrentDir() + "/daten/echt/kat.BAK"), 0);
  EXPECT_EQ(Tree(), "./daten\n"
                    "./daten/echt\n"
                    "./daten/echt/kat.BAK 600 = neu\n"
                    "./daten/echt/kat.dbf 600 = drei\n"
                    "./daten/zwischen.dbf -> echt/kat.dbf\n"
                    "./links\n"
                    "./links/kat.dbf -> ../daten/zwischen.dbf\n");
  EXPECT_EQ(plat::WholeFileTarget("daten/echt/KAT.DBF", target), 0);
  EXPECT_EQ(target, "daten/echt/KAT.DBF");  // no link: the name as given
}

// A link that leads nowhere was replaced by a new file, a link to a device
// by a file of its own. Where no regular file can take the bytes, nothing
// is written and nothing changes.
TEST_F(Files, AWholeFileIsRefusedWhereNoRegularFileCanTakeIt) {
  WriteFile("fest.txt", "fest");
  ::chmod("fest.txt", 0444);
  fs::create_directory("ordner");
  ASSERT_EQ(::mkfifo("rohr", 0644), 0);
  // Each pair holds where the link leads first and the link's own name second, the order
  // create_symlink expects.
  const std::pair<const char*, const char*> links[] = {
      {"nichts.txt", "tot.txt"},  {"fehlt/nichts.txt", "ohne.txt"}, {"kreis.txt", "kreis.txt"},
      {"ordner", "zumordner"},    {"/dev/null", "null.prn"},        {"fest.txt", "zufest.txt"}};
  for (const auto& [to, name] : links) fs::create_symlink(to, name);
  const std::string before = Tree();
  struct Case {
    const char* name;
    uint16_t error;
  };
  // A link to a missing name in an existing folder gives 2; a missing folder on the way or a link
  // to itself gives 3. Folders, pipes, devices and read-only files give 5, whether named directly
  // or through a link.
  const Case cases[] = {{"tot.txt", 2},   {"ohne.txt", 3}, {"kreis.txt", 3}, {"ordner", 5},    {"zumordner", 5},
                        {"rohr", 5},      {"null.prn", 5}, {"FEST.TXT", 5},  {"zufest.txt", 5}};
  for (const Case& c : cases) {
    std::string target;
    EXPECT_EQ(plat::WholeFileTarget(c.name, target), c.error) << c.name;
    EXPECT_EQ(plat::CreateWhole(c.name, "x", 1), c.error) << c.name;
    // With a backup asked for, the refusal must come before the backup is made, or sicher.BAK
    // would show up in the final snapshot.
    EXPECT_EQ(plat::CreateWhole(c.name, "x", 1, "sicher.BAK"), c.error) << c.name;
  }
  EXPECT_EQ(Tree(), before);
}

// Every failing step of a write through a link with a backup leaves the
// link, the file and no backup as they were; the faults still reach the
// real writes.
TEST_F(Files, AFailingWholeFileWriteThroughALinkChangesNothing) {
  int failures = 0;
  for (const plat::FileOp op : {plat::FileOp::Create, plat::FileOp::Write, plat::FileOp::Commit,
                                plat::FileOp::Close, plat::FileOp::Rename}) {
    for (int nth = 1; nth <= 2; ++nth) {
      // Every round starts from the same state, since a successful round has replaced the file and
      // left a backup.
      for (const char* f : {"echt.txt", "echt.BAK", "link.txt"}) fs::remove(f);
      WriteFile("echt.txt", "alt");
      fs::create_symlink("echt.txt", "link.txt");
      const std::string before = Tree();
      std::string target;
      ASSERT_EQ(plat::WholeFileTarget("link.txt", target), 0);
      // Set only after the target is resolved, so that the counting covers just the calls made
      // inside CreateWhole.
      plat::InjectFault(op, nth, plat::doserr::DeviceWriteFault);
      const uint16_t rc = plat::CreateWhole(target, "neu", 3, plat::CurrentDir() + "/echt.BAK");
      plat::ClearFaults();
      const std::string what = std::to_string(static_cast<int>(op)) + "/" + std::to_string(nth);
      // A result of 0 means the fault was never reached because the step ran fewer than nth times;
      // the write must then be complete, backup included.
      if (rc != 0) {
        ++failures;
        EXPECT_EQ(rc, plat::doserr::DeviceWriteFault) << what;
        EXPECT_EQ(Tree(), before) << what;
      } else {
        EXPECT_EQ(ReadFile("echt.txt"), "neu") << what;
        EXPECT_EQ(ReadFile("echt.BAK"), "alt") << what;
        EXPECT_TRUE(fs::is_symlink("link.txt")) << what;
      }
    }
  }
  EXPECT_EQ(failures, 6);  // each step's first call, and the second rename
}

TEST_F(Files, FullPathResolvesDotsWithoutLookingAtTheDisk) {
  const std::string cwd = plat::CurrentDir();
  const std::string parent = cwd.substr(0, cwd.rfind('/'));
  struct Case {
    std::string name, full;
  };
  // Names are worked out as text only: none of these files needs to exist, and the case stays as
  // given. A drive letter is dropped, a final slash too, and .. at the root stays at the root, so
  // "/../../a" becomes "/a". An empty name or a bare drive means the current folder.
  const Case cases[] = {
      {"a.txt", cwd + "/a.txt"},
      {"Sub\\.\\F.TXT", cwd + "/Sub/F.TXT"},
      {"..\\f", parent + "/f"},
      {"C:\\x\\..\\y.txt", "/y.txt"},
      {"/../../a", "/a"},
      {"sub/", cwd + "/sub"},
      {"", cwd},
      {"c:", cwd},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::FullPath(c.name), c.full) << "name \"" << c.name << "\"";
}

}  // namespace
