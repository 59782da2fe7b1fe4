// Packing the memo file of the current area in place, so that no record
// ever refers to a block that holds another text or none.
//
// The references live in the table file and the texts in the memo file, and
// no write changes both at once. So every text is first copied behind
// everything in the memo file and the references moved to the copies; then
// the copies are moved down to their final places from block 1 (which no
// reference names any more) and the references follow; last the file is cut
// behind them. Each step reaches the disk before the next one begins, so a
// failed write or an interruption at any point leaves every reference on a
// block that holds its own text, in the one memo file there is.
#include <algorithm>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/errors.h"
#include "memo/internal.h"
#include "memo/memo.h"
#include "platform/files.h"
#include "table/search.h"
#include "table/table.h"
#include "textui/textui.h"

namespace memo {

void (*PackProgress)(int32_t done);

namespace {

using detail::BlockCeil;
using detail::kEndMark;

// One memo reference: field `field` of record `record`, the text it names
// in the old file, and where its copies go (offsets from the copy area's or
// the file's first text block).
struct Reference {
  int32_t record;
  uint8_t field;
  uint32_t oldOffset;
  uint32_t length;  // bytes before the end mark
  uint32_t placed;  // offset of the text relative to block 1
};

// The block number stored in a memo field: leading blanks, then digits;
// anything else is no reference.
uint32_t StoredBlock(const std::string& field) {
  const std::string digits = textui::LTrim(field);
  if (digits.empty() || digits.size() > 9 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  return static_cast<uint32_t>(std::stoul(digits));
}


class Packer {
  static constexpr uint32_t kPiece = 64 * 1024;

 public:
  Packer(table::WorkArea& area, plat::FileHandle memo, std::string name)
      : area_(area), memo_(memo), name_(std::move(name)) {}

  void Run() {
    if (Failed(plat::FileSize(memo_, oldSize_)) || !Collect()) return;
    // The copies go behind the old file and behind the final places of all
    // texts, so that moving them down never writes over a copy.
    const uint64_t copyArea = std::max(BlockCeil(oldSize_), BlockCeil(kBlockSize + textsEnd_ + 1));
    // Offsets are 32-bit: a file that would grow past them is not packed.
    if (copyArea + textsEnd_ >= UINT32_MAX) {
      core::RaiseError(1012, name_ + " [PackMemoFile]");
      return;
    }
    copyArea_ = static_cast<uint32_t>(copyArea);
    if (!refs_.empty()) {
      if (!CopyTexts() || !Sync(memo_) || !PointAt(copyArea_) || !Sync(area_.DbfFile)) return;
      if (!WriteHeader(static_cast<uint32_t>(BlockCeil(copyArea_ + textsEnd_) / kBlockSize),
                       copyArea_ / kBlockSize - 1))
        return;
      if (!MoveDown() || !Sync(memo_) || !PointAt(kBlockSize) || !Sync(area_.DbfFile)) return;
    }
    if (Finish() && outside_) core::ErrorNr = 1003;  // its text was raised in Collect
  }

 private:
  bool Failed(uint16_t rc) {
    if (rc == 0) return false;
    core::RaiseError(rc, name_ + " [PackMemoFile]");
    return true;
  }
  bool Sync(plat::FileHandle file) { return !Failed(plat::Commit(file)); }

  // Every reference of every record, with its text's length; a reference
  // outside the file is raised with 1003 and set to no memo.
  bool Collect() {
    StartStage();
    for (int32_t r = 1; r <= area_.RecordCount; ++r) {
      Progress(static_cast<uint64_t>(r), static_cast<uint64_t>(area_.RecordCount));
      for (uint8_t k = 1; k <= area_.NumFields; ++k) {
        if (area_.Fields[k - 1].Type != 'M') continue;
        core::ErrorNr = 0;
        const uint32_t block = StoredBlock(table::Peek(k, r));
        if (Failed(core::ErrorNr)) return false;
        if (block == 0) continue;
        if (static_cast<uint64_t>(block) * kBlockSize >= oldSize_) {
          core::RaiseError(1003, name_);
          outside_ = true;
          table::Poke(table::MemoFieldText(0, area_.Fields[k - 1].Length), k, r);
          if (Failed(core::ErrorNr)) return false;
          continue;
        }
        uint16_t rc = 0;
        const uint32_t offset = block * kBlockSize;
        const uint32_t length = detail::TextLength(memo_, offset, oldSize_, rc);
        if (Failed(rc)) return false;
        refs_.push_back({r, k, offset, length, static_cast<uint32_t>(textsEnd_)});
        textsEnd_ = BlockCeil(textsEnd_ + length + 2);
      }
    }
    if (!refs_.empty()) textsEnd_ = refs_.back().placed + refs_.back().length + 2;
    return true;
  }

  // Each text with its end mark into the copy area, in record and field
  // order, each from a block boundary; written in pieces of 64 KiB.
  bool CopyTexts() {
    std::string out;
    uint64_t flushed = 0;  // bytes of the copy area written so far
    const auto flush = [&] {
      if (!WriteAt(static_cast<uint32_t>(copyArea_ + flushed), out)) return false;
      flushed += out.size();
      out.clear();
      return true;
    };
    StartStage();
    uint64_t copied = 0;
    for (const Reference& ref : refs_) {
      Progress(++copied, refs_.size());
      out.resize(static_cast<std::size_t>(ref.placed - flushed), '\0');
      for (uint32_t done = 0; done < ref.length;) {
        const uint32_t n = std::min<uint32_t>(kPiece, ref.length - done);
        const std::size_t at = out.size();
        out.resize(at + n);
        if (!ReadAt(ref.oldOffset + done, out.data() + at, n)) return false;
        done += n;
        if (out.size() >= kPiece && !flush()) return false;
      }
      out += static_cast<char>(kEndMark);
      out += static_cast<char>(kEndMark);
    }
    return flush();
  }

  // The copy area down to block 1, piece by piece (the two never overlap).
  bool MoveDown() {
    StartStage();
    std::string piece;
    for (uint64_t done = 0; done < textsEnd_; done += piece.size()) {
      Progress(done, textsEnd_);
      piece.resize(static_cast<std::size_t>(std::min<uint64_t>(kPiece, textsEnd_ - done)));
      if (!ReadAt(static_cast<uint32_t>(copyArea_ + done), piece.data(), static_cast<uint32_t>(piece.size())) ||
          !WriteAt(static_cast<uint32_t>(kBlockSize + done), piece))
        return false;
    }
    return true;
  }

  bool ReadAt(uint32_t offset, char* bytes, uint32_t count) {
    uint32_t got = 0;
    uint16_t rc = plat::Seek(memo_, offset);
    if (rc == 0) rc = plat::Read(memo_, bytes, count, got);
    if (rc == 0 && got < count) rc = plat::doserr::ReadFault;
    return !Failed(rc);
  }

  // Every reference to its text's place from `base` on.
  bool PointAt(uint32_t base) {
    StartStage();
    uint64_t pointed = 0;
    for (const Reference& ref : refs_) {
      Progress(++pointed, refs_.size());
      const uint8_t width = area_.Fields[ref.field - 1].Length;
      const std::string field = table::MemoFieldText((base + ref.placed) / kBlockSize, width);
      // A field too narrow for the new number keeps the old one, and the
      // pack stops there: every text is still where its reference says.
      if (field.size() > width) {
        core::RaiseError(1012, name_ + " [PackMemoFile]");
        return false;
      }
      table::Poke(field, ref.field, ref.record);
      if (Failed(core::ErrorNr)) return false;
    }
    return true;
  }

  // The pack's five stages (collect, copy, point at the copies, move down,
  // point at the final places) share the steps of PackProgress equally.
  void StartStage() { ++stage_; }
  void Progress(uint64_t done, uint64_t of) {
    if (PackProgress == nullptr || of == 0) return;
    constexpr int32_t perStage = kPackProgressSteps / 5;
    const int32_t step = (stage_ - 1) * perStage + static_cast<int32_t>(std::min(done, of) * perStage / of);
    if (step == lastStep_) return;
    lastStep_ = step;
    PackProgress(step);
  }

  bool WriteAt(uint32_t offset, const std::string& bytes) {
    uint16_t rc = plat::Seek(memo_, offset);
    if (rc == 0) rc = plat::WriteExact(memo_, bytes.data(), static_cast<uint32_t>(bytes.size()));
    return !Failed(rc);
  }

  bool WriteHeader(uint32_t nextFree, uint32_t released) {
    std::string header(kBlockSize, '\0');
    core::PutU32(header.data(), nextFree);
    core::PutU32(header.data() + detail::kReleasedAt, released);
    return WriteAt(0, header);
  }

  // The file's end mark behind the last text, the rest cut away, and a
  // fresh header: nothing released.
  bool Finish() {
    const uint32_t end = kBlockSize + static_cast<uint32_t>(textsEnd_);
    const std::string mark(1, static_cast<char>(kEndMark));
    if (!WriteAt(end, mark)) return false;
    uint16_t rc = plat::Seek(memo_, end + 1);
    if (rc == 0) rc = plat::Truncate(memo_);
    return !Failed(rc) && WriteHeader((end + 1) / kBlockSize + 1, 0) && Sync(memo_);
  }

  table::WorkArea& area_;
  plat::FileHandle memo_;
  std::string name_;
  uint32_t oldSize_ = 0;
  std::vector<Reference> refs_;
  uint64_t textsEnd_ = 0;  // end of the last text's end mark, relative to block 1
  uint32_t copyArea_ = 0;
  bool outside_ = false;  // a reference named a block outside the file
  int32_t stage_ = 0;
  int32_t lastStep_ = -1;
};

}  // namespace

void PackMemoFile() {
  if (NoMemoField("PackMemoFile")) return;
  table::WorkArea& area = *table::CurrentWorkArea();
  const plat::FileHandle memo = detail::CurrentFile();
  uint32_t size = 0;
  if (const uint16_t rc = plat::FileSize(memo, size)) {
    core::RaiseError(rc, MemoFileName() + " [PackMemoFile]");
    return;
  }
  if (plat::DiskFree() < size) {
    core::RaiseError(1012, area.FileName + " [PackMemoFile]");
    return;
  }
  core::ErrorNr = 0;
  Packer(area, memo, MemoFileName()).Run();
}

}  // namespace memo
