// What the memo layer's files share; not part of its interface.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"

namespace memo::detail {

inline constexpr uint8_t kEndMark = 26;
inline constexpr uint32_t kHeaderBytes = 36;  // next free block .. released blocks
inline constexpr uint32_t kReleasedAt = 32;

// The open memo file of the current area, kNoHandle when there is none.
plat::FileHandle CurrentFile();

// Bytes of the text at `offset` before its first end mark (or the file's
// end); the outcome of the reads in `rc`.
uint32_t TextLength(plat::FileHandle file, uint32_t offset, uint32_t fileSize, uint16_t& rc);

// The first multiple of the block size at or above n.
inline uint64_t BlockCeil(uint64_t n) { return (n + 511) / 512 * 512; }

}  // namespace memo::detail
