// The block cache of one open host file, private to the file services: whole
// aligned blocks read from the host once and served from memory afterwards.
// It never holds a byte the file does not: the file services write every
// byte to the host first (write-through) and then tell the cache what
// reached the file, so a crash or a failed write can cost nothing that the
// same crash would not cost without it.
//
// Invariant: a cached block holds the file's bytes from its start up to
// `valid` (a whole block, or the file's end inside it), and the cache's
// `size` is the file's size as last seen by the host or changed through us.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace plat::detail {

// pread until `count` bytes or the end of the file; 0 or an errno.
int ReadFully(int fd, uint64_t offset, uint8_t* out, uint32_t count, uint32_t& got);

class BlockCache {
 public:
  static constexpr uint32_t kBlockSize = 2048;
  // A miss right behind the last block fetched reads this many at once.
  static constexpr uint32_t kRunBlocks = 32;
  // Reads at least this long go straight to the host: they would only push
  // out what is worth keeping.
  static constexpr uint32_t kDirectRead = kRunBlocks * kBlockSize;

  // The number of blocks a file may keep when `memory` bytes are free (0:
  // no cache); a few per cent of it, at most 1 MiB per file.
  static uint32_t BlocksFor(uint64_t memory);

  // Pre: `blocks` is a power of two, at least 4.
  BlockCache(uint32_t blocks, uint64_t size);

  // Reads up to `count` bytes at `offset` of the file `fd` into `out`; `got`
  // is less than `count` only at the end of the file. Returns 0 or an errno.
  int Read(int fd, uint64_t offset, uint8_t* out, uint32_t count, uint32_t& got);
  // `written` bytes of `data` reached the file at `offset`.
  void Wrote(uint64_t offset, const uint8_t* data, uint32_t written);
  // The file was cut (or lengthened with zero bytes) to `size`.
  void Truncated(uint64_t size);
  // The host reports the file's size: a size that someone else changed
  // drops every block.
  void SizeSeen(uint64_t size);
  // Every block goes.
  void Clear();

  uint64_t Size() const { return size_; }

 private:
  static constexpr uint64_t kNoBlock = ~uint64_t{0};
  static constexpr uint32_t kWays = 4;
  struct Slot {
    uint64_t block = kNoBlock;
    uint32_t valid = 0;
    uint32_t used = 0;  // stamp of the last use, for the choice of a victim
    std::unique_ptr<uint8_t[]> data;
  };

  Slot* Find(uint64_t block);
  Slot& Victim(uint64_t block);
  // Reads `block` from the host, with the blocks after it up to `lastWanted`
  // (the end of the read), or on a sequential walk a whole run.
  int Fill(int fd, uint64_t block, uint64_t lastWanted, Slot*& slot);
  // Drops every block from the one holding byte `from` on.
  void DropFrom(uint64_t from);

  std::vector<Slot> slots_;
  uint64_t setMask_;
  uint64_t size_;
  uint64_t nextBlock_ = kNoBlock;  // the block after the last one fetched
  // The host told the size just now (SizeSeen): the next read need not ask again.
  bool sizeJustSeen_ = false;
  uint32_t clock_ = 0;
};

}  // namespace plat::detail
