#include "platform/blockcache.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace plat::detail {

uint32_t BlockCache::BlocksFor(uint64_t memory) {
  constexpr uint64_t kMostPerFile = 1u << 20;
  const uint64_t bytes = std::min(memory / 64, kMostPerFile);
  uint32_t blocks = kWays;
  if (bytes < uint64_t{kWays} * kBlockSize) return 0;
  while (uint64_t{blocks} * 2 * kBlockSize <= bytes) blocks *= 2;
  return blocks;
}

BlockCache::BlockCache(uint32_t blocks, uint64_t size)
    : slots_(blocks), setMask_(blocks / kWays - 1), size_(size) {}

BlockCache::Slot* BlockCache::Find(uint64_t block) {
  Slot* set = &slots_[(block & setMask_) * kWays];
  for (uint32_t w = 0; w < kWays; ++w)
    if (set[w].block == block) {
      set[w].used = ++clock_;
      return &set[w];
    }
  return nullptr;
}

BlockCache::Slot& BlockCache::Victim(uint64_t block) {
  Slot* set = &slots_[(block & setMask_) * kWays];
  Slot* victim = &set[0];
  for (uint32_t w = 0; w < kWays; ++w) {
    if (set[w].block == kNoBlock) return set[w];
    if (set[w].used < victim->used) victim = &set[w];
  }
  return *victim;
}

int BlockCache::Fill(int fd, uint64_t block, uint64_t lastWanted, Slot*& slot) {
  // A walk through the file gets its blocks in runs; a jump gets the blocks
  // the read wants, and no more: a run costs a jump several times its read.
  uint32_t run = block == nextBlock_ ? kRunBlocks
                                     : static_cast<uint32_t>(std::min<uint64_t>(lastWanted - block + 1, kRunBlocks));
  run = static_cast<uint32_t>(std::min<uint64_t>(run, setMask_ + 1));  // one set each
  const uint64_t lastBlock = size_ == 0 ? 0 : (size_ - 1) / kBlockSize;
  if (block + run > lastBlock + 1) run = static_cast<uint32_t>(std::max<uint64_t>(1, lastBlock + 1 - block));
  Slot* parts[kRunBlocks];
  iovec io[kRunBlocks];
  uint32_t n = 0;
  for (; n < run; ++n) {
    if (n > 0 && Find(block + n) != nullptr) break;  // the rest of the run is here already
    Slot& s = Victim(block + n);
    s.block = kNoBlock;  // holds nothing until the read below fills it
    if (!s.data) s.data.reset(new uint8_t[kBlockSize]);
    parts[n] = &s;
    io[n] = {s.data.get(), kBlockSize};
  }
  ssize_t got;
  do {
    got = ::preadv(fd, io, static_cast<int>(n), static_cast<off_t>(block * kBlockSize));
  } while (got < 0 && errno == EINTR);
  if (got < 0) return errno;
  const uint64_t total = static_cast<uint64_t>(got);
  // A short read ends at the file's end: what we thought its size was is wrong
  // or just confirmed.
  if (total < uint64_t{n} * kBlockSize) size_ = block * kBlockSize + total;
  slot = nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t start = uint64_t{i} * kBlockSize;
    if (start > total || (start == total && i > 0)) break;
    parts[i]->block = block + i;
    parts[i]->valid = static_cast<uint32_t>(std::min<uint64_t>(kBlockSize, total - start));
    parts[i]->used = ++clock_;
    if (i == 0) slot = parts[0];
  }
  nextBlock_ = block + n;
  return 0;
}

int ReadFully(int fd, uint64_t offset, uint8_t* out, uint32_t count, uint32_t& got) {
  while (got < count) {
    const ssize_t n = ::pread(fd, out + got, std::min<uint32_t>(count - got, 1u << 30),
                              static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    got += static_cast<uint32_t>(n);
  }
  return 0;
}

int BlockCache::Read(int fd, uint64_t offset, uint8_t* out, uint32_t count, uint32_t& got) {
  got = 0;
  if (count == 0) return 0;
  if (count >= kDirectRead) return ReadFully(fd, offset, out, count, got);
  // Near the end the host is asked for the size: another program may have
  // shortened or lengthened the file since we last looked.
  const uint64_t lastBlock = size_ == 0 ? 0 : (size_ - 1) / kBlockSize;
  if ((offset + count - 1) / kBlockSize >= lastBlock && !sizeJustSeen_) {
    struct stat st;
    if (::fstat(fd, &st) == 0) SizeSeen(static_cast<uint64_t>(st.st_size));
  }
  sizeJustSeen_ = false;
  while (got < count) {
    const uint64_t at = offset + got;
    if (at >= size_) break;
    const uint64_t block = at / kBlockSize;
    Slot* slot = Find(block);
    if (slot == nullptr) {
      if (const int err = Fill(fd, block, (offset + count - 1) / kBlockSize, slot)) return err;
      if (slot == nullptr) break;  // the file ends before this block
    }
    const uint32_t within = static_cast<uint32_t>(at - block * kBlockSize);
    if (slot->valid <= within) break;
    const uint32_t n = std::min(slot->valid - within, count - got);
    std::memcpy(out + got, slot->data.get() + within, n);
    got += n;
    if (slot->valid < kBlockSize && within + n == slot->valid) break;  // the file's end
  }
  return 0;
}

void BlockCache::Wrote(uint64_t offset, const uint8_t* data, uint32_t written) {
  sizeJustSeen_ = false;
  if (written == 0) return;
  const uint64_t end = offset + written;
  // A write behind the end leaves zero bytes between: the old last block no
  // longer ends where the file does.
  if (offset > size_) DropFrom(size_);
  for (uint64_t block = offset / kBlockSize; block * kBlockSize < end; ++block) {
    Slot* slot = Find(block);
    if (slot == nullptr) continue;
    const uint64_t start = block * kBlockSize;
    const uint64_t from = std::max(offset, start);
    const uint64_t to = std::min(end, start + kBlockSize);
    if (from - start > slot->valid) {  // a gap inside the block: not worth filling
      slot->block = kNoBlock;
      continue;
    }
    std::memcpy(slot->data.get() + (from - start), data + (from - offset), to - from);
    slot->valid = std::max(slot->valid, static_cast<uint32_t>(to - start));
  }
  size_ = std::max(size_, end);
}

void BlockCache::DropFrom(uint64_t from) {
  const uint64_t first = from / kBlockSize;
  for (Slot& s : slots_)
    if (s.block != kNoBlock && s.block >= first) s.block = kNoBlock;
}

void BlockCache::Truncated(uint64_t size) {
  sizeJustSeen_ = false;
  DropFrom(std::min(size, size_));
  size_ = size;
}

void BlockCache::SizeSeen(uint64_t size) {
  sizeJustSeen_ = true;
  if (size == size_) return;
  Clear();
  size_ = size;
}

void BlockCache::Clear() {
  for (Slot& s : slots_) s.block = kNoBlock;
  nextBlock_ = kNoBlock;
}

}  // namespace plat::detail
