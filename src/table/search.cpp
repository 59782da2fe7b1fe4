// The text search over the raw records of the current area: the table file
// is read in chunks of whole records and scanned for the longest word of the
// text; only where that word occurs is the whole text compared and the
// record made current as GO does, from the bytes already in the chunk.
#include "table/search.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "platform/files.h"
#include "platform/system.h"
#include "table/internal.h"
#include "table/table.h"
#include "textui/textui.h"

namespace table {

void (*SearchHook)() = nullptr;
bool SearchStop = false;
void (*SearchLastKey)(uint8_t key) = nullptr;

namespace {

constexpr uint32_t kLargestChunk = 65520;
constexpr uint32_t kSmallestChunk = 4096;
constexpr uint8_t kEsc = 27;

struct FoldTable {
  std::array<uint8_t, 256> map{};
  FoldTable() {
    for (int c = 0; c < 256; ++c) map[c] = static_cast<uint8_t>(textui::UpChar(static_cast<char>(c)));
  }
};

const std::array<uint8_t, 256>& Fold() {
  static const FoldTable table;
  return table.map;
}

// The raw bytes that fold to one folded byte, as a test a byte passes when
// (byte | bit) == target: a letter and its small form differ in one bit
// (0x20 for a to z); a byte without a small form has bit 0. The accented
// pairs differ in more bits and take a second target instead.
struct ByteTest {
  uint8_t bit = 0, target = 0, other = 0;
  bool oneCompare = true;
};
ByteTest TestFor(uint8_t folded) {
  const auto& fold = Fold();
  uint8_t small = folded;
  for (int c = 0; c < 256; ++c)
    if (fold[c] == folded && c != folded) small = static_cast<uint8_t>(c);
  const uint8_t diff = folded ^ small;
  if ((diff & (diff - 1)) == 0) return {diff, static_cast<uint8_t>(folded | diff), 0, true};
  return {0, folded, small, false};
}

// A pattern prepared for the scan. Window starts are tested 32 at a time on
// the pattern's first and last byte, and only where both agree is the whole
// window folded and compared; the starts are tried in order, so the first
// occurrence in the block is the one found.
class Scanner {
  static constexpr std::size_t kGroup = 32;

 public:
  explicit Scanner(std::string_view pattern) : n_(pattern.size()) {
    const auto& fold = Fold();
    for (char c : pattern) pattern_.push_back(fold[static_cast<uint8_t>(c)]);
    if (n_ == 0) return;
    first_ = TestFor(pattern_.front());
    last_ = TestFor(pattern_.back());
  }

  // 1-based position of the first occurrence in the block, 0 when none.
  std::size_t Find(const uint8_t* block, std::size_t m) const {
    if (n_ == 0 || m < n_) return 0;
    const std::size_t starts = m - n_ + 1;  // window starts 0 .. m - n
    std::size_t s = 0;
    while (s + kGroup <= starts) {
      uint32_t bits = 0;  // bit i: window s + i begins and ends right
      s = first_.oneCompare && last_.oneCompare ? NextGroup<true>(block, s, starts, bits)
                                                : NextGroup<false>(block, s, starts, bits);
      for (; bits != 0; bits &= bits - 1) {
        const std::size_t at = s + static_cast<std::size_t>(__builtin_ctz(bits));
        if (Matches(block + at)) return at + 1;
      }
      if (s + kGroup <= starts) s += kGroup;
    }
    for (; s < starts; ++s)
      if (Matches(block + s)) return s + 1;
    return 0;
  }

 private:
  // From window start s on: the first group of 32 starts that holds a
  // candidate (bits set), or where no whole group is left (bits 0). It
  // calls nothing, so that everything stays in registers.
  template <bool OneCompare>
  std::size_t NextGroup(const uint8_t* block, std::size_t s, std::size_t starts, uint32_t& bits) const {
#if defined(__SSE2__)
    const __m128i fBit = Splat(first_.bit), fTarget = Splat(first_.target), fOther = Splat(first_.other);
    const __m128i lBit = Splat(last_.bit), lTarget = Splat(last_.target), lOther = Splat(last_.other);
    const auto passes = [](__m128i v, __m128i bit, __m128i target, __m128i other) {
      const __m128i hit = _mm_cmpeq_epi8(_mm_or_si128(v, bit), target);
      return OneCompare ? hit : _mm_or_si128(hit, _mm_cmpeq_epi8(v, other));
    };
    const auto group16 = [&](const uint8_t* head) {
      const __m128i both = _mm_and_si128(passes(Load(head), fBit, fTarget, fOther),
                                         passes(Load(head + n_ - 1), lBit, lTarget, lOther));
      return static_cast<uint32_t>(_mm_movemask_epi8(both));
    };
    for (; s + kGroup <= starts; s += kGroup) {
      bits = group16(block + s) | group16(block + s + 16) << 16;
      if (bits != 0) return s;
    }
#else
    const auto passes = [](uint8_t c, const ByteTest& t) {
      return static_cast<uint8_t>(c | t.bit) == t.target || (!OneCompare && c == t.other);
    };
    for (; s + kGroup <= starts; s += kGroup) {
      bits = 0;
      for (std::size_t i = 0; i < kGroup; ++i)
        if (passes(block[s + i], first_) && passes(block[s + i + n_ - 1], last_)) bits |= uint32_t{1} << i;
      if (bits != 0) return s;
    }
#endif
    bits = 0;
    return s;
  }

#if defined(__SSE2__)
  static __m128i Splat(uint8_t c) { return _mm_set1_epi8(static_cast<char>(c)); }
  static __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif

  bool Matches(const uint8_t* w) const {
    const auto& fold = Fold();
    for (std::size_t j = 0; j < n_; ++j)
      if (fold[w[j]] != pattern_[j]) return false;
    return true;
  }

  std::size_t n_;
  std::vector<uint8_t> pattern_;
  ByteTest first_, last_;
};

void NoteLastKey(uint8_t key) {
  if (SearchLastKey) SearchLastKey(key);
}

// A failed seek or read of the table in the middle of a search ends the
// program: what the search would report could not be trusted.
void SeekOrHalt(plat::FileHandle h, uint32_t position) {
  if (const uint16_t rc = plat::Seek(h, position)) core::RunTimeError(rc);
}

uint32_t ReadOrHalt(plat::FileHandle h, std::vector<uint8_t>& chunk) {
  uint32_t got = 0;
  if (const uint16_t rc = plat::Read(h, chunk.data(), static_cast<uint32_t>(chunk.size()), got))
    core::RunTimeError(rc);
  return got;
}

// The field that holds byte j of a record (0 is the deleted flag: field 1).
uint8_t FieldAt(const WorkArea& a, std::size_t j) {
  uint8_t k = 1;
  for (uint8_t i = 1; i <= a.NumFields; ++i)
    if (a.Fields[i - 1].Offset <= j) k = i;
  return k;
}

bool SameFolded(const uint8_t* bytes, std::string_view folded) {
  const auto& fold = Fold();
  for (std::size_t i = 0; i < folded.size(); ++i)
    if (fold[bytes[i]] != static_cast<uint8_t>(folded[i])) return false;
  return true;
}

// Largest chunk of whole records that the search may use, 0 when it would
// be below the smallest chunk (the caller raises 217).
uint32_t ChunkSize(const WorkArea& a, uint64_t bytesToScan) {
  uint64_t size = plat::MaxAvail();
  if (SearchHook) size /= 2;
  size = std::min<uint64_t>(size, kLargestChunk);
  if (size < kSmallestChunk) return 0;
  size = std::min(size, bytesToScan);
  return static_cast<uint32_t>(size - size % a.RecordLength);
}

}  // namespace

uint8_t SearchUpcase(uint8_t c) { return Fold()[c]; }

KeyWord LongestWord(std::string_view text) {
  if (text.find(' ') == std::string_view::npos) return {std::string(text), 1};
  const std::string words = textui::RTrim(text) + " ";
  KeyWord best{std::string(), 1};
  std::size_t begin = 0;  // 0-based start of the current word
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] != ' ') continue;
    if (i - begin > best.word.size()) best = {words.substr(begin, i - begin), begin + 1};
    begin = i + 1;
  }
  return best;
}

std::size_t FindInBlock(std::string_view pattern, const uint8_t* block, std::size_t blockLength) {
  return Scanner(pattern).Find(block, blockLength);
}

void SetSearchHook(void (*hook)()) { SearchHook = hook; }

void Search(std::string_view given, uint8_t& fieldNo, bool fromTop) {
  NoteLastKey(0);
  std::string text(given.substr(0, 255));
  for (char& c : text) c = static_cast<char>(SearchUpcase(static_cast<uint8_t>(c)));
  uint8_t wanted = fieldNo;
  fieldNo = 0;
  if (NoTableOpen("Search")) return;
  WorkArea& a = *CurrentWorkArea();
  if (textui::RTrim(text).empty()) return;
  if (wanted > a.NumFields) wanted = 0;

  const uint64_t recordLength = a.RecordLength;
  const uint64_t first = fromTop ? 0 : static_cast<uint64_t>(std::max(a.RecordNo, 0));
  const uint64_t count = static_cast<uint64_t>(std::max(a.RecordCount, 0));
  if (first >= count) return;  // empty table, or nothing after the current record
  const uint32_t chunkSize = ChunkSize(a, (count - first) * recordLength);
  if (chunkSize == 0) {
    core::RaiseError(217, "[Search]");
    return;
  }
  std::vector<uint8_t> chunk(chunkSize);

  const uint32_t header = static_cast<uint32_t>(a.HeaderLength);
  uint32_t nextRead = header + static_cast<uint32_t>(first * recordLength);
  const int32_t startRecord = a.RecordNo;
  SearchStop = false;
  const KeyWord key = LongestWord(text);
  const Scanner scanner(key.word);
  const bool keyIsText = key.word.size() == text.size();

  uint32_t chunkOffset = 0;  // file offset of the chunk's first byte
  std::size_t got = 0;       // bytes in the chunk
  bool pending = false;      // an occurrence at `at` was looked at
  std::size_t at = 0;        // 0-based chunk position of that occurrence
  for (;;) {
    if (textui::EscapeEnabled && core::KeyReady()) {
      if (core::WaitKey() == kEsc) {
        fieldNo = 0;
        NoteLastKey(kEsc);
        return;
      }
      while (core::KeyReady()) core::WaitKey();
    }
    ActivityStep();

    std::size_t from = 0;
    if (pending) {
      from = at + key.word.size();
    } else {
      // GO moved the file position; the next chunk follows the last one.
      SeekOrHalt(a.DbfFile, nextRead);
      chunkOffset = nextRead;
      got = ReadOrHalt(a.DbfFile, chunk);
      nextRead += static_cast<uint32_t>(got);
      if (got == 0) break;
    }
    const std::size_t found = from < got ? scanner.Find(chunk.data() + from, got - from) : 0;
    if (found == 0) {
      pending = false;
      continue;
    }
    at = from + found - 1;
    pending = true;
    if (!keyIsText) {
      // The whole text must lie in the chunk, inside one record.
      if (at < key.position - 1) continue;
      const std::size_t start = at - (key.position - 1);
      const std::size_t end = start + text.size() - 1;
      if (end >= got || start / recordLength != end / recordLength) continue;
      if (!SameFolded(chunk.data() + start, text)) continue;
    }

    ActivityStep();
    const uint64_t inRecords = chunkOffset - header + at;
    const auto record = static_cast<int64_t>(inRecords / recordLength) + 1;
    // An occurrence in a partial last record or the end mark is no hit: the
    // scan is over.
    if (record > a.RecordCount) break;
    // GO takes the record from the chunk where it lies there whole.
    const std::size_t recordStart = at - at % recordLength;
    detail::GoToRecord(static_cast<int32_t>(record),
                       recordStart + recordLength <= got ? chunk.data() + recordStart : nullptr);
    if (core::ErrorNr != 0) return;
    if (!RecordVisible()) continue;
    fieldNo = FieldAt(a, static_cast<std::size_t>(inRecords % recordLength));
    if (wanted != 0 && wanted != fieldNo) {
      fieldNo = 0;
      continue;
    }
    if (!SearchHook) return;
    SearchHook();
    // A hook that leaves the area has ended the search itself.
    if (SearchStop || CurrentWorkArea() != &a) return;
    fieldNo = 0;
  }

  ActivityStep();
  fieldNo = 0;
  if (startRecord >= 1 && a.RecordCount >= startRecord) GO(startRecord);
}

std::string Peek(uint8_t fieldNo, int32_t recNo) {
  if (NoTableOpen("Peek")) return {};
  WorkArea& a = *CurrentWorkArea();
  if (recNo < 1 || fieldNo > a.NumFields || recNo > a.RecordCount) return {};
  ActivityStep();
  uint32_t position = detail::RecordPosition(a, recNo);
  uint32_t length = 1;
  if (fieldNo != 0) {
    position += a.Fields[fieldNo - 1].Offset;
    length = a.Fields[fieldNo - 1].Length;
  }
  std::string bytes(length, '\0');
  uint32_t got = 0;
  uint16_t rc = plat::Seek(a.DbfFile, position);
  if (rc == 0) rc = plat::Read(a.DbfFile, bytes.data(), length, got);
  if (rc == 0 && got < length) rc = plat::doserr::ReadFault;
  core::ErrorNr = rc;
  return bytes;
}

void Poke(std::string_view text, uint8_t fieldNo, int32_t recNo) {
  if (NoTableOpen("Poke")) return;
  WorkArea& a = *CurrentWorkArea();
  if (recNo < 1 || fieldNo > a.NumFields || recNo > a.RecordCount) return;
  ActivityStep();
  uint32_t position = detail::RecordPosition(a, recNo);
  std::size_t length = std::min<std::size_t>(text.size(), 1);
  if (fieldNo != 0) {
    position += a.Fields[fieldNo - 1].Offset;
    length = std::min<std::size_t>(text.size(), a.Fields[fieldNo - 1].Length);
  }
  uint16_t rc = 0;
  if (length > 0) {
    rc = plat::Seek(a.DbfFile, position);
    if (rc == 0) rc = plat::WriteExact(a.DbfFile, text.data(), static_cast<uint32_t>(length));
  }
  core::ErrorNr = rc;
}

}  // namespace table
