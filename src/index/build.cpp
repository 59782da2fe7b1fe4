// Index creation: the keys of all records are collected into a paged sort
// array (spilling into a temporary file beyond its share of the memory
// budget), sorted, and written as a perfectly balanced tree whose children
// get the next two node numbers when their parent is built; REINDEX
// rebuilds the open indexes in place.
#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/country.h"
#include "core/errors.h"
#include "index/engine.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/system.h"
#include "table/table.h"

namespace idx {
namespace {

constexpr const char* kSortFileName = "843~~567.$$$";
constexpr uint32_t kBlock = 128;              // the sort file's block
constexpr uint32_t kLargestPage = 1u << 20;   // bytes; larger pages gain nothing
constexpr uint32_t kMargin = 2000;
// What a build takes of the memory budget at most: the sort pages and the
// window of the tree's image. A million keys then sort through the sort
// file in a few passes instead of filling hundreds of megabytes, and the
// whole program stays small.
constexpr uint32_t kMostSortMemory = 8u << 20;
constexpr uint64_t kMostTreeWindow = 4u << 20;

// The sort file of the build in progress, for the shutdown step.
plat::FileHandle gSortFile = plat::kNoHandle;

constexpr auto kSortText = "Schlüssel-Sortierfehler. [Index_On]"_cp;

// Sort records: the stored key (L bytes), then the record number as four
// bytes, high byte first, so one byte comparison orders equal keys by
// record number; zero bytes fill them up to a multiple of 8.
void PutRecordNumber(uint8_t* p, int32_t recNo) {
  const auto v = static_cast<uint32_t>(recNo);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

int32_t GetRecordNumber(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | p[i];
  return static_cast<int32_t>(v);
}

// The sort records 0 .. n-1 in pages of PerPage() records. At most `buffers`
// pages are in memory; the others live in the sort file, page p at byte
// p * PageBytes(). Pages are whole multiples of 128 bytes, at least three
// buffers are used, and a page is never evicted while a pinned record is in it.
class SortArray {
 public:
  // `expected` records will be added; when they fit into the buffers the
  // memory allows, they are one block in record order (Flat).
  SortArray(uint32_t recordSize, uint32_t memory, int64_t expected) : size_(recordSize) {
    // Records per page: a power of two, so the page of a record is a shift.
    const uint32_t largest = std::min(kLargestPage, memory / 3 / kBlock * kBlock);
    for (uint32_t n = 1u << 30; n >= 1; n >>= 1) {
      if (static_cast<uint64_t>(RoundToBlock(static_cast<uint64_t>(n) * size_)) <= largest) {
        perPage_ = n;
        break;
      }
    }
    if (perPage_ == 0) return;
    while ((1u << shift_) < perPage_) ++shift_;
    pageBytes_ = static_cast<uint32_t>(RoundToBlock(static_cast<uint64_t>(perPage_) * size_));
    buffers_ = std::max<uint32_t>(3, memory / pageBytes_);
    const int64_t pages = (expected + perPage_ - 1) / perPage_;
    if (pageBytes_ == static_cast<uint64_t>(perPage_) * size_ && pages <= static_cast<int64_t>(buffers_)) {
      flatCapacity_ = pages * perPage_;
      flat_.reset(new uint8_t[static_cast<std::size_t>(pages) * pageBytes_]);
    }
  }
  ~SortArray() { DropSortFile(); }
  SortArray(const SortArray&) = delete;
  SortArray& operator=(const SortArray&) = delete;

  uint32_t PerPage() const { return perPage_; }
  // All records in one block in record order, or none (pages, the sort file).
  uint8_t* Flat() const { return count_ <= flatCapacity_ ? flat_.get() : nullptr; }
  int64_t Size() const { return count_; }
  uint64_t MemoryUsed() const { return static_cast<uint64_t>(pages_.size()) * pageBytes_; }

  void Add(const uint8_t* record) {
    const int64_t page = count_ >> shift_;
    if (page == static_cast<int64_t>(pageOf_.size())) NewPage();
    std::memcpy(Resident(count_) , record, size_);
    ++count_;
  }

  // Record i in memory while the records at pin1 and pin2 stay there.
  const uint8_t* At(int64_t i, int64_t pin1 = -1, int64_t pin2 = -1) {
    return Resident(i, pin1, pin2);
  }
  uint8_t* Change(int64_t i, int64_t pin) {
    uint8_t* p = Resident(i, pin, -1);
    dirty_[static_cast<std::size_t>(pageOf_[static_cast<std::size_t>(i >> shift_)])] = true;
    return p;
  }
  // After collecting: every page must reach the file before its buffer is reused.
  void MarkAllChanged() { std::fill(dirty_.begin(), dirty_.end(), true); }

 private:
  static uint64_t RoundToBlock(uint64_t bytes) { return (bytes + kBlock - 1) / kBlock * kBlock; }

  uint8_t* Resident(int64_t i, int64_t pin1 = -1, int64_t pin2 = -1) {
    const auto page = static_cast<std::size_t>(i >> shift_);
    uint8_t* data = dataOf_[page];
    if (data == nullptr) data = pages_[static_cast<std::size_t>(Bring(static_cast<int64_t>(page), pin1, pin2))];
    return data + static_cast<std::size_t>(i & (perPage_ - 1)) * size_;
  }

  // A new page for collecting: a fresh buffer while the budget allows, else
  // the last buffer passes its page on to the file.
  void NewPage() {
    const int64_t page = static_cast<int64_t>(pageOf_.size());
    pageOf_.push_back(-1);
    dataOf_.push_back(nullptr);
    if (pages_.size() < buffers_) {
      if (flat_ && count_ < flatCapacity_) {
        pages_.push_back(flat_.get() + static_cast<std::size_t>(page) * pageBytes_);
      } else {
        owned_.push_back(std::make_unique<uint8_t[]>(pageBytes_));
        pages_.push_back(owned_.back().get());
      }
      holds_.push_back(-1);
      dirty_.push_back(false);
      Assign(static_cast<int>(pages_.size() - 1), page);
      return;
    }
    if (gSortFile == plat::kNoHandle) {
      if (const uint16_t rc = plat::Create(kSortFileName, gSortFile)) {
        gSortFile = plat::kNoHandle;
        Fail(rc, kSortText);
      }
    }
    const int last = static_cast<int>(pages_.size() - 1);
    WritePage(last);
    Assign(last, page);
  }

  int Bring(int64_t page, int64_t pin1, int64_t pin2) {
    const int64_t keep1 = pin1 >= 0 ? pin1 >> shift_ : -1, keep2 = pin2 >= 0 ? pin2 >> shift_ : -1;
    int victim = -1;
    for (std::size_t tries = 0; tries < pages_.size() && victim < 0; ++tries) {
      const int candidate = static_cast<int>(nextVictim_++ % pages_.size());
      if (holds_[static_cast<std::size_t>(candidate)] != keep1 && holds_[static_cast<std::size_t>(candidate)] != keep2)
        victim = candidate;
    }
    if (dirty_[static_cast<std::size_t>(victim)]) WritePage(victim);
    Assign(victim, page);
    ReadPage(victim, page);
    return victim;
  }

  void Assign(int buffer, int64_t page) {
    const int64_t old = holds_[static_cast<std::size_t>(buffer)];
    if (old >= 0) {
      pageOf_[static_cast<std::size_t>(old)] = -1;
      dataOf_[static_cast<std::size_t>(old)] = nullptr;
    }
    holds_[static_cast<std::size_t>(buffer)] = page;
    pageOf_[static_cast<std::size_t>(page)] = buffer;
    dataOf_[static_cast<std::size_t>(page)] = pages_[static_cast<std::size_t>(buffer)];
    dirty_[static_cast<std::size_t>(buffer)] = false;
  }

  uint16_t Position(int64_t page) {
    uint32_t position = 0;
    return plat::Seek(gSortFile, page * static_cast<int64_t>(pageBytes_), plat::SeekFrom::Start, position);
  }

  void WritePage(int buffer) {
    const int64_t page = holds_[static_cast<std::size_t>(buffer)];
    if (const uint16_t rc = Position(page)) Fail(rc, "Fehler beim Lesen der Sortier-Seite.  [Index_On]");
    if (const uint16_t rc = plat::WriteExact(gSortFile, pages_[static_cast<std::size_t>(buffer)], pageBytes_))
      Fail(rc, "Schreibfehler - Speichermedium voll. [Index_On]");
    dirty_[static_cast<std::size_t>(buffer)] = false;
  }

  void ReadPage(int buffer, int64_t page) {
    const char* text = "Fehler beim Lesen der Sortier-Seite. [Index_On]";
    if (const uint16_t rc = Position(page)) Fail(rc, text);
    uint32_t got = 0;
    const uint16_t rc = plat::Read(gSortFile, pages_[static_cast<std::size_t>(buffer)], pageBytes_, got);
    if (rc != 0) Fail(rc, text);
    if (got < pageBytes_) Fail(213, text);
  }

  uint32_t size_;
  uint32_t perPage_ = 0;
  int shift_ = 0;
  uint32_t pageBytes_ = 0;
  uint32_t buffers_ = 0;
  int64_t count_ = 0;
  std::unique_ptr<uint8_t[]> flat_;                 // the buffers as one block, when they fit
  int64_t flatCapacity_ = -1;
  std::vector<std::unique_ptr<uint8_t[]>> owned_;  // buffers of their own otherwise
  std::vector<uint8_t*> pages_;                     // the buffers
  std::vector<int64_t> holds_;                      // page held by each buffer
  std::vector<bool> dirty_;                         // per buffer
  std::vector<int> pageOf_;                         // buffer of each page, -1 in the file
  std::vector<uint8_t*> dataOf_;                    // its bytes, none in the file
  std::size_t nextVictim_ = 0;
};

// Sort records compare as unsigned bytes, eight at a time (their size is a
// multiple of 8).
int CompareRecords(const uint8_t* a, const uint8_t* b, uint32_t size) {
  static_assert(std::endian::native == std::endian::little, "the words are read little-endian");
  for (uint32_t i = 0; i < size; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
  }
  return 0;
}

// The sorted records in one block: no page to bring in, no pin to keep.
struct FlatRecords {
  uint8_t* base;
  uint32_t size;
  const uint8_t* At(int64_t i, int64_t = -1) const { return base + static_cast<std::size_t>(i) * size; }
  uint8_t* Change(int64_t i, int64_t = -1) const { return base + static_cast<std::size_t>(i) * size; }
};

// Quicksort with the middle record as pivot. The larger part waits on the
// stack and the smaller one goes on, so the stack never holds more than
// log2(n) ranges; it grows as needed all the same.
template <class Records>
void Quicksort(Records& a, int64_t n, uint32_t size) {
  if (n == 0) return;
  std::vector<uint8_t> pivot(size), swap(size);
  std::vector<std::pair<int64_t, int64_t>> pending{{0, n - 1}};
  while (!pending.empty()) {
    auto [l, r] = pending.back();
    pending.pop_back();
    while (l < r) {
      int64_t i = l, j = r;
      std::memcpy(pivot.data(), a.At((l + r) / 2, i), size);
      table::ActivityStep();
      do {
        while (CompareRecords(a.At(i, j), pivot.data(), size) < 0) ++i;
        while (CompareRecords(pivot.data(), a.At(j, i), size) < 0) --j;
        if (i <= j) {
          if (i != j) {
            uint8_t* pi = a.Change(i, j);
            uint8_t* pj = a.Change(j, i);
            std::memcpy(swap.data(), pi, size);
            std::memcpy(pi, pj, size);
            std::memcpy(pj, swap.data(), size);
          }
          ++i;
          --j;
        }
      } while (i <= j);
      if (j - l < r - i) {
        if (i < r) pending.emplace_back(i, r);
        r = j;
      } else {
        if (l < j) pending.emplace_back(l, j);
        l = i;
      }
    }
  }
}

void SortRecords(SortArray& a, uint32_t size) {
  if (uint8_t* flat = a.Flat()) {
    FlatRecords records{flat, size};
    Quicksort(records, a.Size(), size);
  } else {
    Quicksort(a, a.Size(), size);
  }
}

// Where the nodes go: into an image of a window of node numbers, written in
// large pieces, or one by one when the memory budget leaves no room for a
// window. The nodes come in the order they are built: a node's children get
// the next two numbers when it is built, the low child is built next and
// the high one after the low child's subtree. So nearly every node falls
// into a window that follows the newest numbers; the window moves on by
// half its width, and the few high children left behind it (those whose
// low sibling's subtree outgrew half the window) are written on their own
// into the gap kept for them.
class NodeWriter {
 public:
  NodeWriter(plat::FileHandle file, const std::string& name, int nodeSize, int64_t nodes, uint64_t room)
      : file_(file), name_(name), nodeSize_(nodeSize) {
    const uint64_t width = std::min<uint64_t>(std::min(room, kMostTreeWindow) / static_cast<uint64_t>(nodeSize),
                                              static_cast<uint64_t>(nodes));
    if (width >= kLeastWindow || width == static_cast<uint64_t>(nodes)) {
      width_ = static_cast<int64_t>(width);
      image_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(nodeSize));
    }
  }

  void Put(const Node& node) {
    const int64_t n = node.SelfNode;
    if (width_ > 0 && n >= first_) {
      while (n >= first_ + width_) Slide();
      EncodeNode(node, image_.data() + static_cast<std::size_t>(n - first_) * nodeSize_);
      last_ = std::max(last_, n);
      return;
    }
    uint8_t bytes[kMaxNodeSize] = {};
    EncodeNode(node, bytes);
    Write(n, bytes, 1);
  }

  void Finish() {
    if (width_ > 0 && last_ >= first_) Write(first_, image_.data(), last_ - first_ + 1);
  }

 private:
  static constexpr uint64_t kLeastWindow = 64;

  // The first half of the window goes to the file; the window moves on by it.
  void Slide() {
    const int64_t half = std::max<int64_t>(1, width_ / 2);
    const int64_t written = std::min(half, std::max<int64_t>(0, last_ - first_ + 1));
    if (written > 0) Write(first_, image_.data(), written);
    const std::size_t bytes = static_cast<std::size_t>(half) * nodeSize_;
    std::memmove(image_.data(), image_.data() + bytes, image_.size() - bytes);
    std::memset(image_.data() + image_.size() - bytes, 0, bytes);
    first_ += half;
  }

  // Nodes first .. first + count - 1.
  void Write(int64_t first, const uint8_t* bytes, int64_t count) {
    uint32_t position = 0;
    const int64_t offset = first * nodeSize_;
    uint16_t rc = plat::Seek(file_, offset, plat::SeekFrom::Start, position);
    if (rc == 0) rc = plat::WriteExact(file_, bytes, static_cast<uint32_t>(count * nodeSize_));
    if (rc != 0) Fail(rc, "Fehler beim Schreiben der Indexdatei: "_cp + name_ + ". [Index_On]");
  }

  plat::FileHandle file_;
  const std::string& name_;
  int nodeSize_;
  int64_t width_ = 0;   // nodes in the window; 0: one by one
  int64_t first_ = 1;   // the window's first node number
  int64_t last_ = 0;    // the highest node put into the window
  std::vector<uint8_t> image_;
};

struct Range {
  int64_t first, last;  // sorted positions, counted from 1
  int32_t node, parent;
};

// The balanced tree over the sorted records, built with a stack of pending
// ranges so that no run of equal keys can deepen the call stack: the same
// nodes and numbers as building the low subtree first, then the high one.
// A node is the first of its run of equal keys inside its range, so every
// equal key lands in its high subtree.
void BuildTree(SortArray& a, uint32_t keyLength, NodeWriter& out, int64_t n) {
  auto sameKey = [&](int64_t p, const uint8_t* key) { return std::memcmp(a.At(p - 1), key, keyLength) == 0; };
  std::vector<uint8_t> key(keyLength + 4);
  int32_t counter = 1;
  int64_t built = 0;
  std::vector<Range> pending{{1, n, 1, 0}};
  while (!pending.empty()) {
    const Range r = pending.back();
    pending.pop_back();
    int64_t mid = (r.first + r.last) / 2;
    std::memcpy(key.data(), a.At(mid - 1), key.size());
    if (mid > r.first && sameKey(mid - 1, key.data())) {
      int64_t lo = r.first, hi = mid - 1;  // the run starts in lo .. hi
      while (lo < hi) {
        const int64_t m = lo + (hi - lo) / 2;
        if (sameKey(m, key.data())) hi = m;
        else lo = m + 1;
      }
      mid = lo;
      std::memcpy(key.data(), a.At(mid - 1), key.size());
    }
    Node node;
    node.SetKey(std::string_view(reinterpret_cast<const char*>(key.data()), keyLength));
    node.RecNo = GetRecordNumber(key.data() + keyLength);
    node.SelfNode = r.node;
    node.Parent = r.parent;
    node.LowChild = mid - 1 >= r.first ? ++counter : 0;
    node.HighChild = mid + 1 <= r.last ? ++counter : 0;
    out.Put(node);
    table::ActivityStep();
    if (BuildProgress) BuildProgress(static_cast<int32_t>(n + ++built), static_cast<int32_t>(2 * n));
    if (node.HighChild != 0) pending.push_back({mid + 1, r.last, node.HighChild, node.SelfNode});
    if (node.LowChild != 0) pending.push_back({r.first, mid - 1, node.LowChild, node.SelfNode});
  }
}

// The stored form of the current record's key, cut or padded to L bytes.
void StoredKeyInto(const IndexDescriptor& d, uint8_t* out) {
  std::string key = d.KeyFunction();
  if (d.Soundex) key = SoundexCode(key);
  else if (d.Descending) key = ComplementKey(key);
  key.resize(d.KeyLength, '\0');
  std::memcpy(out, key.data(), d.KeyLength);
}

// The sort record of every table record, the table read in blocks. An
// error exit while a record is visited leaves after the table's walk.
void CollectKeys(const IndexDescriptor& d, SortArray& records, uint32_t size, int32_t count) {
  struct Collector {
    const IndexDescriptor& d;
    SortArray& records;
    std::vector<uint8_t> record;
    int32_t count;
    std::exception_ptr failure;
  } c{d, records, std::vector<uint8_t>(size), count, nullptr};
  const auto visit = [](int32_t r, void* context) {
    auto& c = *static_cast<Collector*>(context);
    try {
      StoredKeyInto(c.d, c.record.data());
      PutRecordNumber(c.record.data() + c.d.KeyLength, r);
      c.records.Add(c.record.data());
      if (BuildProgress) BuildProgress(r, 2 * c.count);
      return true;
    } catch (...) {
      c.failure = std::current_exception();
      return false;
    }
  };
  table::TableVisitRecords(1, count, visit, &c);
  if (c.failure) std::rethrow_exception(c.failure);
  LeaveOnTableError();
}

// Collects the keys, sorts them and writes the tree; the header learns the
// first and the last record in key order.
void SortAndBuild(IndexDescriptor& d, plat::FileHandle file, int32_t count) {
  const uint32_t size = (d.KeyLength + 4u + 7u) / 8u * 8u;
  const uint32_t available = plat::MaxAvail();
  const uint32_t spare = available > 2 * size + kMargin ? available - 2 * size - kMargin : 0;
  const uint32_t memory = std::min(spare, kMostSortMemory);
  SortArray records(size, memory, count);
  if (records.PerPage() == 0) Fail(217, "Zu wenig Speicher zum Sortieren des Schlüssels: [Index_On]"_cp);

  CollectKeys(d, records, size, count);
  records.MarkAllChanged();
  SortRecords(records, size);

  const uint64_t used = records.MemoryUsed();
  NodeWriter out(file, d.FileName, d.NodeSize, count, spare > used ? spare - used : 0);
  BuildTree(records, d.KeyLength, out, count);
  out.Finish();
  d.Header.FirstRecord = GetRecordNumber(records.At(0) + d.KeyLength);
  d.Header.LastRecord = GetRecordNumber(records.At(count - 1) + d.KeyLength);
}

void WriteOrEnd(plat::FileHandle file, int64_t offset, const uint8_t* bytes, int count) {
  uint32_t position = 0;
  uint16_t rc = plat::Seek(file, offset, plat::SeekFrom::Start, position);
  if (rc == 0) rc = plat::WriteExact(file, bytes, static_cast<uint32_t>(count));
  if (rc != 0) core::RunTimeError(rc);
}

bool OpenAnywhere(const std::string& name) {
  for (uint8_t wa = 1; wa <= table::kWorkAreas; ++wa)
    for (IndexDescriptor* d : Area(wa).Slots)
      if (d != nullptr && UpperText(d->FileName) == UpperText(name)) return true;
  return false;
}

// Gives the new file's handle back and the table its record, however the
// build ends; the error of a failed build stands.
struct BuildGuard {
  plat::FileHandle file = plat::kNoHandle;
  int32_t recNo = 0;
  ~BuildGuard() {
    if (file != plat::kNoHandle) plat::Close(file);
    if (recNo < 1) return;
    const uint16_t error = core::ErrorNr;
    const std::string text = core::ErrorText;
    table::TableGoRecord(recNo);
    if (error != 0) {
      core::ErrorNr = error;
      core::ErrorText = text;
    }
  }
};

}  // namespace

void DropSortFile() {
  if (gSortFile == plat::kNoHandle) return;
  plat::Close(gSortFile);
  gSortFile = plat::kNoHandle;
  plat::DeleteFile(kSortFileName);
}

void IndexOn(std::string_view givenName, KeyRoutine routine) {
  core::ErrorNr = 0;
  if (core::TrimRight(givenName).empty()) Fail(220, "Kein Indexdatei_Name. [Index_On/MakeIndex]");
  std::string name = UpperText(givenName);
  TakeOption(name, " NOCACHE");
  const bool soundex = TakeOption(name, " SOUNDEX");
  const bool descending = TakeOption(name, " DESCENDING");
  name = plat::FullPath(core::DefaultExtension(core::TrimRight(name), "IND"));
  if (table::CurrentWorkArea() == nullptr)
    Fail(215, "Datei nicht geöffnet beim Indexversuch von "_cp + name + ". [Index_On/MakeIndex]");
  if (OpenAnywhere(name)) Fail(214, name + "  [MakeIndex/INDEX_ON]");
  if (routine == nullptr)
    Fail(220, "Versuch die Indexdatei mit NIL-Zeiger zu erstellen. [Index_On/MakeIndex]"_cp);

  IndexDescriptor d;
  d.FileName = name;
  d.KeyFunction = routine;
  d.Soundex = soundex;
  d.Descending = descending;
  const std::size_t length = soundex ? 4 : routine().size();
  if (length > kMaxKeyLength) {
    d.KeyLength = kMaxKeyLength;
    CheckKeyLength(std::string(length, ' '), d, " [Index_On]");
  }
  if (plat::MaxAvail() <= sizeof(IndexDescriptor))
    Fail(217, "Zu wenig Speicher zum Erzeugen der Indexdatei "_cp + name + ". [Index_On/MakeIndex]");
  d.KeyLength = static_cast<uint8_t>(length);
  d.NodeSize = d.KeyLength + kNodeOverhead;
  d.Header.KeyLength = d.KeyLength;

  BuildGuard guard;
  if (const uint16_t rc = plat::Create(name, guard.file)) {
    guard.file = plat::kNoHandle;
    Fail(rc, "Fehler beim Erstellen der Indexdatei: "_cp + name);
  }
  uint8_t image[kMaxNodeSize];
  // Until the tree is complete the header says "unsaved": a build that is
  // cut short leaves a file that no open accepts.
  d.Header.RecordCount = kUnsavedCount;
  EncodeHeader(d.Header, image, d.NodeSize);
  {
    uint16_t rc = plat::Seek(guard.file, 0u);
    if (rc == 0) rc = plat::WriteExact(guard.file, image, static_cast<uint32_t>(d.NodeSize));
    if (rc != 0) Fail(rc, "Fehler beim Schreiben der Indexdatei: "_cp + name);
  }

  const int32_t count = table::TableRecCount();
  if (count <= 1) {
    Node root;
    root.SelfNode = 1;
    root.SetKey(std::string(d.KeyLength, '\0'));
    if (count == 1) {
      guard.recNo = table::TableRecNo();
      int32_t first = 1;
      table::TableGoRecord(first);
      LeaveOnTableError();
      std::vector<uint8_t> key(d.KeyLength + 1u);
      StoredKeyInto(d, key.data());
      root.SetKey(std::string_view(reinterpret_cast<const char*>(key.data()), d.KeyLength));
      root.RecNo = 1;
      d.Header.FirstRecord = d.Header.LastRecord = 1;
    }
    std::memset(image, 0, sizeof image);
    EncodeNode(root, image);
    WriteOrEnd(guard.file, d.NodeSize, image, d.NodeSize);
  } else {
    guard.recNo = table::TableRecNo();
    SortAndBuild(d, guard.file, count);
  }
  d.Header.RecordCount = count;
  EncodeHeader(d.Header, image, d.NodeSize);
  WriteOrEnd(guard.file, 0, image, d.NodeSize);
}

void Index_On(std::string_view name, KeyRoutine routine) {
  Guarded([&] { IndexOn(name, routine); });
}

void REINDEX() {
  Guarded([] {
    if (table::CurrentWorkArea() == nullptr)
      Fail(215, "Keine Datei im aktuellen Arbeitsbereich geöffnet [REINDEX]"_cp);
    AreaIndexes& area = CurrentIndexes();
    if (std::none_of(area.Slots.begin() + 1, area.Slots.end(), [](IndexDescriptor* d) { return d != nullptr; }))
      Fail(221, "Keine Indexdatei geöfnnet mit "_cp + table::TableFileName() + " [REINDEX]");
    const uint8_t order = CurrentOrder();
    SET_ORDER_TO(1);
    core::ErrorNr = 0;
    uint16_t lastError = 0;
    std::string lastText;
    auto keep = [&] {
      if (core::ErrorNr == 0) return;
      lastError = core::ErrorNr;
      lastText = core::ErrorText;
    };
    for (int slot = 1; slot <= kSlots; ++slot) {
      const IndexDescriptor* d = area.Slots[static_cast<std::size_t>(slot)];
      if (d == nullptr) continue;
      const bool cached = slot == 1 && area.NodeCache != nullptr;
      const std::string options = std::string(d->Soundex ? " SOUNDEX" : "") + (d->Descending ? " DESCENDING" : "");
      const KeyRoutine routine = d->KeyFunction;
      const std::string name = d->FileName;
      core::ErrorNr = 0;
      Guarded([&] { CloseIndexFile(table::CurrentArea, slot); });
      keep();
      Index_On(name + options, routine);
      keep();
      // The options again, or a SOUNDEX or DESCENDING index would come back plain.
      Set_Index_To(slot, name + options + (cached ? "" : " NOCACHE"), routine);
      keep();
    }
    SET_ORDER_TO(order);
    keep();
    core::ErrorNr = lastError;
    if (lastError != 0) core::ErrorText = lastText;
  });
}

}  // namespace idx
