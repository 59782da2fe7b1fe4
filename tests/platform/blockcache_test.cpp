// The block cache under the file services: whatever mix of reads, writes,
// cuts and size changes a file sees, every read returns the bytes the file
// holds, and faults and the disk budget act as they do without a cache.
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/system.h"
#include "testsupport.h"

namespace {

using qxtest::ReadFile;
using qxtest::WriteFile;

class BlockCacheTest : public qxtest::TempDirTest {};

constexpr uint32_t kBlock = 4096;

std::string Pattern(std::size_t n, char seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7 % 251);
  return s;
}

// Up to `count` bytes at `at` through the file services, or "error N".
std::string ReadThrough(plat::FileHandle h, uint32_t at, uint32_t count) {
  std::string out(count, '\0');
  uint32_t got = 0;
  if (const uint16_t e = plat::Seek(h, at)) return "seek error " + std::to_string(e);
  if (const uint16_t e = plat::Read(h, out.data(), count, got)) return "error " + std::to_string(e);
  out.resize(got);
  return out;
}

uint16_t WriteExactAt(plat::FileHandle h, uint32_t at, const char* bytes, uint32_t count) {
  if (const uint16_t e = plat::Seek(h, at)) return e;
  return plat::WriteExact(h, bytes, count);
}

// The bytes of `model` a read of `count` at `at` must return.
std::string Expected(const std::string& model, uint32_t at, uint32_t count) {
  return at >= model.size() ? std::string() : model.substr(at, count);
}

// Empty when both are equal, else where they first differ.
std::string Difference(const std::string& got, const std::string& want) {
  if (got == want) return {};
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  return "got " + std::to_string(got.size()) + " bytes, want " + std::to_string(want.size()) +
         ", first difference at " + std::to_string(i);
}

// Random reads, writes (over blocks, across their borders, past the end),
// cuts and lengthenings, each read checked against a plain model of the
// file; with the default budget and with no memory for a cache at all.
TEST_F(BlockCacheTest, EveryReadShowsWhatTheFileHoldsWhateverCameBefore) {
  for (const int64_t memory : {int64_t{-1}, int64_t{0}}) {
    plat::SetMemoryBudget(memory);
    std::string model = Pattern(5 * kBlock + 123, 'a');
    WriteFile("f.bin", model);
    plat::FileHandle h = plat::kNoHandle;
    ASSERT_EQ(plat::Open("f.bin", plat::kOpenReadWrite, h), 0);
    uint32_t state = 21;
    auto next = [&state](uint32_t range) {
      state = state * 1103515245u + 12345u;
      return (state >> 8) % range;
    };
    for (int step = 0; step < 3000; ++step) {
      const uint32_t at = next(static_cast<uint32_t>(model.size()) + 2 * kBlock);
      const uint32_t count = next(4) == 0 ? next(3 * kBlock) : next(600);
      const std::string trace = "memory " + std::to_string(memory) + ", step " + std::to_string(step) +
                                " at " + std::to_string(at) + " count " + std::to_string(count);
      switch (next(10)) {
        case 0: case 1: {  // a write, which may leave a gap of zero bytes
          const std::string bytes = Pattern(count, static_cast<char>('A' + step % 26));
          ASSERT_EQ(WriteExactAt(h, at, bytes.data(), count), 0) << trace;
          if (count > 0) {
            if (model.size() < at + count) model.resize(at + count, '\0');
            model.replace(at, count, bytes);
          }
          break;
        }
        case 2: {  // a cut, or a lengthening with zero bytes
          if (next(3) != 0) break;
          ASSERT_EQ(plat::Seek(h, at), 0) << trace;
          ASSERT_EQ(plat::Truncate(h), 0) << trace;
          model.resize(at, '\0');
          break;
        }
        default:
          ASSERT_EQ(Difference(ReadThrough(h, at, count), Expected(model, at, count)), "") << trace;
      }
    }
    uint32_t size = 0;
    ASSERT_EQ(plat::FileSize(h, size), 0);
    EXPECT_EQ(size, model.size());
    ASSERT_EQ(plat::Close(h), 0);
    EXPECT_EQ(Difference(ReadFile("f.bin"), model), "") << "memory " << memory;
  }
}

TEST_F(BlockCacheTest, SequentialReadsAndTheFilePointerKeepTheirDosMeaning) {
  const std::string bytes = Pattern(3 * kBlock + 50, 'x');
  WriteFile("f.bin", bytes);
  plat::FileHandle h = plat::kNoHandle;
  ASSERT_EQ(plat::Open("f.bin", plat::kOpenReadWrite, h), 0);
  std::string all;
  char buf[1000];
  uint32_t got = 0;
  do {
    ASSERT_EQ(plat::Read(h, buf, sizeof buf, got), 0);
    all.append(buf, got);
  } while (got == sizeof buf);
  EXPECT_EQ(all, bytes);
  uint32_t position = 0;
  ASSERT_EQ(plat::Seek(h, 0, plat::SeekFrom::Current, position), 0);
  EXPECT_EQ(position, bytes.size());
  // A write leaves the pointer behind it; the next write follows.
  ASSERT_EQ(WriteExactAt(h, 10, "AB", 2), 0);
  ASSERT_EQ(plat::WriteExact(h, "CD", 2), 0);
  ASSERT_EQ(plat::Seek(h, -4, plat::SeekFrom::End, position), 0);
  EXPECT_EQ(position, bytes.size() - 4);
  EXPECT_EQ(plat::Seek(h, -1, plat::SeekFrom::Start, position), 31);
  EXPECT_EQ(ReadThrough(h, 8, 8), bytes.substr(8, 2) + "ABCD" + bytes.substr(14, 2));
  // A read at a position is a seek and a read in one call: one Read for the
  // faults, none of Seek, and the pointer behind what was read.
  const uint64_t seeks = plat::CallCount(plat::FileOp::Seek), reads = plat::CallCount(plat::FileOp::Read);
  ASSERT_EQ(plat::ReadAt(h, kBlock - 3, buf, 6, got), 0);
  EXPECT_EQ(std::string(buf, got), bytes.substr(kBlock - 3, 6));
  EXPECT_EQ(plat::CallCount(plat::FileOp::Seek), seeks);
  EXPECT_EQ(plat::CallCount(plat::FileOp::Read), reads + 1);
  ASSERT_EQ(plat::Seek(h, 0, plat::SeekFrom::Current, position), 0);
  EXPECT_EQ(position, kBlock + 3);
  EXPECT_EQ(plat::ReadExactAt(h, bytes.size() - 2, buf, 4), plat::doserr::ReadFault);
  plat::InjectFault(plat::FileOp::Read, 1, 5);
  EXPECT_EQ(plat::ReadAt(h, 0, buf, 4, got), 5);
  plat::Close(h);
}

TEST_F(BlockCacheTest, AnotherHandleAndAnotherProgramAreSeen) {
  const std::string bytes = Pattern(2 * kBlock + 10, 'k');
  WriteFile("f.bin", bytes);
  plat::FileHandle a = plat::kNoHandle, b = plat::kNoHandle;
  ASSERT_EQ(plat::Open("f.bin", plat::kOpenReadWrite, a), 0);
  ASSERT_EQ(plat::Open("F.BIN", plat::kOpenReadWrite, b), 0);
  ASSERT_EQ(ReadThrough(a, 0, 2 * kBlock + 10), bytes);
  // What one handle writes, the other reads at once.
  ASSERT_EQ(WriteExactAt(b, kBlock - 1, "XY", 2), 0);
  EXPECT_EQ(ReadThrough(a, kBlock - 2, 4), bytes.substr(kBlock - 2, 1) + "XY" + bytes.substr(kBlock + 1, 1));
  // Creating the file anew empties it for every handle.
  plat::FileHandle c = plat::kNoHandle;
  ASSERT_EQ(plat::Create("f.bin", c), 0);
  EXPECT_EQ(ReadThrough(a, 0, 100), "");
  ASSERT_EQ(plat::WriteExact(c, "new", 3), 0);
  EXPECT_EQ(ReadThrough(b, 0, 100), "new");
  plat::Close(c);
  plat::Close(b);
  // Another program cuts or lengthens the file: a read at its end sees it.
  WriteFile("g.bin", bytes);
  plat::FileHandle g = plat::kNoHandle;
  ASSERT_EQ(plat::Open("g.bin", plat::kOpenReadWrite, g), 0);
  ASSERT_EQ(ReadThrough(g, 0, 2 * kBlock + 10), bytes);
  std::filesystem::resize_file("g.bin", 2 * kBlock + 4);
  EXPECT_EQ(ReadThrough(g, 2 * kBlock, 100), bytes.substr(2 * kBlock, 4));
  {
    std::ofstream out("g.bin", std::ios::binary | std::ios::app);
    out << "tail";
  }
  EXPECT_EQ(ReadThrough(g, 2 * kBlock, 100), bytes.substr(2 * kBlock, 4) + "tail");
  uint32_t size = 0;
  std::filesystem::resize_file("g.bin", 3);
  ASSERT_EQ(plat::FileSize(g, size), 0);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(ReadThrough(g, 0, 100), bytes.substr(0, 3));
  plat::Close(g);
  plat::Close(a);
}

TEST_F(BlockCacheTest, FaultsAndTheDiskBudgetActThroughTheCache) {
  const std::string bytes = Pattern(kBlock + 100, 'f');
  WriteFile("f.bin", bytes);
  plat::FileHandle h = plat::kNoHandle;
  ASSERT_EQ(plat::Open("f.bin", plat::kOpenReadWrite, h), 0);
  ASSERT_EQ(ReadThrough(h, 0, kBlock + 100), bytes);
  // A read the cache could serve still fails when its call is made to fail.
  plat::InjectFault(plat::FileOp::Read, 1, 5);
  EXPECT_EQ(ReadThrough(h, 0, 10), "error 5");
  EXPECT_EQ(ReadThrough(h, 0, 10), bytes.substr(0, 10));
  // A refused write changes nothing; a short one only what it put down.
  plat::InjectFault(plat::FileOp::Write, 1, 5);
  EXPECT_EQ(WriteExactAt(h, 5, "12345", 5), 5);
  EXPECT_EQ(ReadThrough(h, 0, 10), bytes.substr(0, 10));
  plat::InjectFault(plat::FileOp::Write, 1, 0, 2);
  EXPECT_EQ(WriteExactAt(h, 5, "12345", 5), 101);
  EXPECT_EQ(ReadThrough(h, 0, 10), bytes.substr(0, 5) + "12" + bytes.substr(7, 3));
  // A full disk: the file grows only as far as the budget lets it.
  plat::SetDiskBudget(3);
  EXPECT_EQ(WriteExactAt(h, kBlock + 98, "abcdef", 6), 101);
  plat::SetDiskBudget(-1);
  EXPECT_EQ(ReadThrough(h, kBlock + 96, 100), bytes.substr(kBlock + 96, 2) + "abcde");
  // A refused cut leaves the file and what is read of it whole.
  ASSERT_EQ(plat::Seek(h, 10), 0);
  plat::InjectFault(plat::FileOp::Truncate, 1, 5);
  EXPECT_EQ(plat::Truncate(h), 5);
  EXPECT_EQ(ReadThrough(h, kBlock + 96, 100), bytes.substr(kBlock + 96, 2) + "abcde");
  ASSERT_EQ(plat::Close(h), 0);
  EXPECT_EQ(ReadFile("f.bin"), bytes.substr(0, 5) + "12" + bytes.substr(7, kBlock + 91) + "abcde");
}

}  // namespace
