// Packing the memo file: the layout afterwards, byte for byte; a failure of
// each write and commit in turn; and packing processes killed at random
// moments. The oracle is every record's texts, read back through the
// references in the table.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "memotest.h"
#include "platform/files.h"
#include "table/search.h"

namespace {

using namespace memotest;
using qxtest::ReadFile;

class PackTest : public MemoTest {
 protected:
  // The texts of record r: field 2 and field 3, "" for none.
  std::vector<std::pair<std::string, std::string>> Texts() {
    std::vector<std::pair<std::string, std::string>> out;
    for (int32_t r = 1; r <= table::RecCount(); ++r) {
      const auto text = [&](uint8_t field) {
        const std::string stored = table::Peek(field, r);
        const int32_t block = std::atoi(stored.c_str());
        return block == 0 ? std::string() : TextAt(block);
      };
      out.emplace_back(text(2), text(3));
    }
    return out;
  }

  // Records with texts of several blocks, shared and replaced copies, a
  // removed memo and a deleted record: a file with dead space to pack.
  void Fill(int records) {
    for (int r = 1; r <= records; ++r) {
      std::string text = "Modell " + std::to_string(r) + " Kessel|Überhitzer Nr. " + std::to_string(r);
      for (int i = 0; i < r % 4; ++i) text += "|" + std::string(200, static_cast<char>('a' + (r + i) % 26));
      AddRecord("R" + std::to_string(r), "alt " + std::to_string(r), r % 3 == 0 ? "" : "Notiz " + std::to_string(r));
      rec_.text = Write(text);  // the first copy becomes dead space
      if (r % 5 == 0) rec_.note = 0;
      table::Replace();
      if (r % 7 == 0) table::DeleteRec();
    }
    // Two records name the same copy.
    table::GO(1);
    const int32_t shared = rec_.text;
    table::GO(2);
    rec_.note = shared;
    table::Replace();
    table::GoTop();
  }
};

TEST_F(PackTest, ShouldLeaveAnEmptyFileWhenNoRecordRefersToAText) {
  AddRecord("A", "", "");
  memo::PackMemoFile();
  EXPECT_EQ(core::ErrorNr, 0) << core::ErrorText;
  const std::string file = ReadFile("TEXTE.DBT");
  ASSERT_EQ(file.size(), 513u);
  EXPECT_EQ(U32At(file, 0), 2u);
  EXPECT_EQ(file.substr(4, 508), std::string(508, '\0'));
  EXPECT_EQ(file[512], '\x1a');
}

TEST_F(PackTest, ShouldPutTheTextsInRecordAndFieldOrderFromBlockOne) {
  AddRecord("A", "alt", "");
  const std::string n200(200, 'n');
  AddRecord("B", "Zweiter", n200 + "|" + n200 + "|" + n200);  // more than a block
  table::GO(1);
  rec_.text = Write("Erster|Text");
  rec_.note = Write("Notiz");
  table::Replace();
  table::GO(2);
  table::DeleteRec();  // deleted records keep their texts
  const auto before = Texts();

  memo::PackMemoFile();
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(Texts(), before);
  EXPECT_EQ(table::Peek(2, 1), "         1");
  EXPECT_EQ(table::Peek(3, 1), "         2");
  EXPECT_EQ(table::Peek(2, 2), "         3");
  EXPECT_EQ(table::Peek(3, 2), "         4");
  const std::string file = ReadFile("TEXTE.DBT");
  std::string expected(512, '\0');
  expected.replace(0, 1, "\x06");
  const auto block = [](const std::string& text, bool last = false) {
    std::string b = text + "\x1a\x1a";
    if (!last) b.resize((b.size() + 511) / 512 * 512, '\0');
    return b;
  };
  expected += block("Erster\r\nText\r\n") + block("Notiz\r\n") + block("Zweiter\r\n") +
              block(n200 + "\r\n" + n200 + "\r\n" + n200 + "\r\n", true) + "\x1a";
  EXPECT_EQ(file, expected);
  EXPECT_EQ(U32At(file, 0), file.size() / 512 + 1);
  EXPECT_EQ(memo::ActiveMemos(), 1.0);
}

TEST_F(PackTest, ShouldCopySharedTextsTwiceAndDropReferencesOutsideTheFile) {
  AddRecord("A", "geteilt", "");
  table::GO(1);
  rec_.note = rec_.text;
  table::Replace();
  AddRecord("B", "", "");
  table::Poke("       999", 2, 2);
  memo::PackMemoFile();
  EXPECT_EQ(core::ErrorNr, 1003);
  EXPECT_EQ(core::ErrorText, memo::MemoFileName());
  EXPECT_EQ(table::Peek(2, 1), "         1");
  EXPECT_EQ(table::Peek(3, 1), "         2");
  EXPECT_EQ(table::Peek(2, 2), "          ");
  EXPECT_EQ(TextAt(2), "geteilt");
}

// Damaged memo files: random bytes where texts and the header should be, and
// references into them. Reading, writing and packing end with a result, never
// hang or touch anything but the memo file, and a pack keeps what reads.
TEST_F(PackTest, ShouldSurviveRandomlyDamagedMemoFiles) {
  std::mt19937 random(5);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    table::CloseDatabases();
    std::string bytes(random() % 3000, '\0');
    for (char& c : bytes) c = static_cast<char>(random() % 4 == 0 ? 26 : random() % 256);
    CreateTextsTable("TEXTE");
    qxtest::WriteFile("TEXTE.DBT", bytes);
    table::USE("TEXTE", &rec_, sizeof rec_);
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
    for (int r = 0; r < 4; ++r) {
      table::ClearRecord();
      rec_.text = static_cast<int32_t>(random() % 8);
      rec_.note = static_cast<int32_t>(random() % 8) - 1;
      table::Append();
    }
    const auto before = Texts();  // "<error ...>" for a reference outside the file
    SetLines({"neu"});
    EXPECT_GT(memo::WriteMemo(), 0);
    memo::PackMemoFile();
    const uint16_t error = core::ErrorNr;
    EXPECT_TRUE(error == 0 || error == 1003) << error << " " << core::ErrorText;
    const auto after = Texts();
    ASSERT_EQ(after.size(), before.size());
    const auto readable = [](const std::string& text) { return text.rfind("<error", 0) != 0; };
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (readable(before[i].first)) {
        EXPECT_EQ(after[i].first, before[i].first);
      }
      if (readable(before[i].second)) {
        EXPECT_EQ(after[i].second, before[i].second);
      }
    }
  }
}

std::vector<int32_t> gSteps;

TEST_F(PackTest, ShouldTellItsProgressInRisingStepsToTheLast) {
  Fill(10);
  gSteps.clear();
  memo::PackProgress = [](int32_t done) { gSteps.push_back(done); };
  memo::PackMemoFile();
  memo::PackProgress = nullptr;
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  ASSERT_FALSE(gSteps.empty());
  EXPECT_TRUE(std::is_sorted(gSteps.begin(), gSteps.end()));
  EXPECT_EQ(std::adjacent_find(gSteps.begin(), gSteps.end()), gSteps.end()) << "each step once";
  EXPECT_GE(gSteps.front(), 0);
  EXPECT_EQ(gSteps.back(), memo::kPackProgressSteps);
}

TEST_F(PackTest, ShouldBePartOfThePackOfTheTable) {
  Fill(10);
  const auto before = Texts();
  std::vector<std::pair<std::string, std::string>> kept;
  for (int r = 1; r <= 10; ++r)
    if (r % 7 != 0) kept.push_back(before[r - 1]);
  const auto size = std::filesystem::file_size("TEXTE.DBT");
  table::Pack();
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(Texts(), kept);
  EXPECT_LT(std::filesystem::file_size("TEXTE.DBT"), size);
  EXPECT_EQ(memo::ActiveMemos(), 1.0);
}

TEST_F(PackTest, ShouldKeepEveryTextWhicheverWriteOrCommitFails) {
  Fill(12);
  const auto texts = Texts();
  int references = 0;
  for (const auto& [text, note] : texts) references += !text.empty() + !note.empty();
  table::CloseArea();
  const std::string table = ReadFile("TEXTE.DBF"), memoFile = ReadFile("TEXTE.DBT");
  for (const plat::FileOp op : {plat::FileOp::Write, plat::FileOp::Commit}) {
    int failures = 0;
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE((op == plat::FileOp::Write ? "write " : "commit ") + std::to_string(nth));
      qxtest::WriteFile("TEXTE.DBF", table);
      qxtest::WriteFile("TEXTE.DBT", memoFile);
      table::USE("TEXTE", &rec_, sizeof rec_);
      ASSERT_EQ(core::ErrorNr, 0);
      plat::InjectFault(op, nth, plat::doserr::DiskFull);
      memo::PackMemoFile();
      const uint16_t error = core::ErrorNr;
      plat::ClearFaults();
      // Reopened, as after a restart.
      table::CloseArea();
      table::USE("TEXTE", &rec_, sizeof rec_);
      ASSERT_EQ(Texts(), texts);
      table::CloseArea();
      if (error == 0) break;  // the fault came after the last write
      EXPECT_EQ(error, plat::doserr::DiskFull);
      ++failures;
    }
    // Writes: the copies, each reference, a header, the copies moved down,
    // each reference again, the end mark and the header. Commits: after
    // each of the four moves and at the end.
    EXPECT_GE(failures, op == plat::FileOp::Write ? 2 * references + 5 : 5);
  }
}

TEST_F(PackTest, ShouldKeepEveryTextWhenThePackingProcessIsKilled) {
  Fill(120);
  const auto texts = Texts();
  table::CloseArea();
  const std::string table = ReadFile("TEXTE.DBF"), memoFile = ReadFile("TEXTE.DBT");
  const auto packInChild = [&] {
    qxtest::WriteFile("TEXTE.DBF", table);
    qxtest::WriteFile("TEXTE.DBT", memoFile);
    const pid_t pid = ::fork();
    if (pid == 0) {
      TextsRecord rec{};
      table::USE("TEXTE", &rec, sizeof rec);
      memo::PackMemoFile();
      ::_exit(core::ErrorNr == 0 ? 0 : 1);
    }
    return pid;
  };
  // How long a whole pack takes here, so that the kills fall inside it.
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  ::waitpid(packInChild(), &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);

  // The kills come at random moments within a window that narrows towards
  // the time the pack is at work: a kill that came before anything changed
  // moves its start up, one after the end moves its end down.
  std::mt19937 random(23);
  int64_t early = 0, late = whole.count();
  int killedMidway = 0;
  for (int trial = 0; trial < 40; ++trial) {
    const auto delay = std::chrono::microseconds(early + random() % (late - early + 1));
    SCOPED_TRACE("kill after " + std::to_string(delay.count()) + " us");
    const pid_t pid = packInChild();
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    table::USE("TEXTE", &rec_, sizeof rec_);
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
    ASSERT_EQ(Texts(), texts);
    table::CloseArea();
    if (WIFEXITED(status))
      late = delay.count();
    else if (ReadFile("TEXTE.DBT") == memoFile && ReadFile("TEXTE.DBF") == table)
      early = delay.count();
    else
      ++killedMidway;
  }
  // Some kills must have hit the pack while it was moving texts.
  EXPECT_GT(killedMidway, 0);
}

}  // namespace
