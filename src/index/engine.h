// Inside the index engine: the index file format, the open-file descriptor,
// the per-work-area index set with its node cache, and the inner steps the
// public operations are made of. The inner steps raise their errors through
// Fail, which leaves through the error exit of the public operation in
// progress (Guarded); code outside the engine (tests) calls them inside
// Guarded too.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "index/index.h"
#include "platform/files.h"

namespace idx {

// ---- File format -------------------------------------------------------------
// A file of records of R = L + 21 bytes (L the key length, 0..100); record 0
// is the header, record n >= 1 is node n (byte offset n * R). Little-endian;
// "long" is a signed 32-bit number.
//
// Header:
//   0   2  version 0x5431 (the bytes "1T")
//   2   4  first record: table record of the first key in order, 0 when empty
//   6   4  last record: table record of the last key in order, 0 when empty
//   10  1  key length L
//   11  2  reserved, zero
//   13  4  record count: table records covered; must equal the table's count.
//          While an open index has changes whose header is not yet written,
//          the file says -1 here, so a file left by a killed program is
//          refused (222) instead of read with a stale first or last record.
//   17  4  reserved, zero
//   21  L  reserved, zero
//
// Node:
//   0   4  RecNo: table record whose key this is (0 only in an empty index)
//   4   4  SelfNode: the node's own number
//   8   4  HighChild: subtree of keys >= this key, 0 none
//   12  4  LowChild: subtree of keys < this key, 0 none
//   16  4  Parent: 0 for the root
//   20  1  key length, always L
//   21  L  the stored key
//
// Node 1 is always the root. Keys compare as unsigned bytes; equal keys go
// to the high side, so they appear in insertion order. An empty index is the
// header (first and last 0) and node 1 with RecNo 0 and a zero key. Freed
// node numbers are reused by the next insertion; the file never shrinks.

inline constexpr uint16_t kVersion = 0x5431;
inline constexpr int kHeaderBytes = 21;
inline constexpr int kNodeOverhead = 21;
inline constexpr int kMaxNodeSize = kMaxKeyLength + kNodeOverhead;  // 121
inline constexpr int kCacheSlots = 256;
inline constexpr int32_t kScratchNode = -1;
inline constexpr int32_t kUnsavedCount = -1;

struct IndexHeader {
  uint16_t Version = kVersion;
  int32_t FirstRecord = 0;
  int32_t LastRecord = 0;
  uint8_t KeyLength = 0;
  int32_t RecordCount = 0;
};

// One node image. Invariant: Key holds KeyLen meaningful bytes.
struct Node {
  int32_t RecNo = 0;
  int32_t SelfNode = 0;  // 0 in an empty cache slot; -1 for the scratch node
  int32_t HighChild = 0;
  int32_t LowChild = 0;
  int32_t Parent = 0;
  uint8_t KeyLen = 0;
  std::array<char, kMaxKeyLength> Key{};

  std::string_view key() const { return {Key.data(), KeyLen}; }
  void SetKey(std::string_view k);  // at most kMaxKeyLength bytes
};

// One open index file.
struct IndexDescriptor {
  plat::FileHandle File = plat::kNoHandle;
  std::string FileName;  // full path, upper case as given
  uint8_t KeyLength = 0;
  bool Descending = false;
  KeyRoutine KeyFunction = nullptr;
  int32_t NodeSize = kNodeOverhead;  // R
  IndexHeader Header;
  Node Buffer;
  std::string StoredKey;  // the current record's key when last positioned or written
  // StoredKey is still to be computed from the record as it was read: a
  // move leaves the keys to the replace that needs them (EnsureStoredKeys).
  bool KeyPending = false;
  // Where the index stands: Buffer, a slot of the area's cache, or its scratch node.
  Node* CurrentNode = &Buffer;
  bool AtBof = false;
  bool AtEof = false;
  bool HeaderDirty = false;
  bool Soundex = false;
  // Nodes the file holds (size / R - 1): no valid walk meets more.
  int32_t FileNodes = 0;
  // Net steps (NextKey +1, PrevKey -1) since the index was last positioned
  // by a search; more than FileNodes means the links run in a circle.
  int64_t Walk = 0;
  // The header on disk carries kUnsavedCount.
  bool MarkedUnsaved = false;
  // A change failed half-way: the header is never saved, so the file stays
  // refused until it is built again.
  bool Broken = false;

  IndexDescriptor() = default;
  IndexDescriptor(const IndexDescriptor&) = delete;
  IndexDescriptor& operator=(const IndexDescriptor&) = delete;
};

// The index set of one work area.
struct AreaIndexes {
  // Descriptor opened into place k (1..16); owns them.
  std::array<std::unique_ptr<IndexDescriptor>, kSlots + 1> OpeningOrder;
  // Invariant: Slots is OpeningOrder with places 1 and OrderNumber exchanged.
  std::array<IndexDescriptor*, kSlots + 1> Slots{};
  uint8_t OrderNumber = 1;
  // Nodes 1..256 of the index in slot 1; slot k is valid when its SelfNode is not 0.
  std::unique_ptr<std::array<Node, kCacheSlots + 1>> NodeCache;
  std::unique_ptr<Node> ScratchNode;
};

// ---- Engine state ------------------------------------------------------------

// The slot that searching and navigation work on: 1, except while an index
// is opened or a changed key replaced.
extern int CurrentOrderSlot;
// The node freed by the last deletion, taken by the next insertion.
extern int32_t PendingFreeNode;

// Makes `order` the current order slot while it lives.
class OrderScope {
 public:
  explicit OrderScope(int order) : saved_(CurrentOrderSlot) { CurrentOrderSlot = order; }
  ~OrderScope() { CurrentOrderSlot = saved_; }
  OrderScope(const OrderScope&) = delete;
  OrderScope& operator=(const OrderScope&) = delete;

 private:
  int saved_;
};

AreaIndexes& Area(uint8_t wa);
AreaIndexes& CurrentIndexes();
// The descriptor in slot `order` of the current work area, or none.
IndexDescriptor* SlotDescriptor(int order);
// The place in OpeningOrder that slot `order` shows under order number n.
int OpeningPlace(int order, int n);

// ---- Error exit -------------------------------------------------------------

// Thrown after RaiseError returned; caught only by Guarded.
struct Abandon {};
// Raises the error and leaves through the error exit.
[[noreturn]] void Fail(uint16_t number, std::string_view text);
// Leaves through the error exit when a table service set ErrorNr.
void LeaveOnTableError();
// After an error: search flags off, slot 1 the current order, no pending
// free node (a failed replace leaves its freed node unused, never taken twice).
void ResetAfterError();
// Runs an operation with its error exit: an error ends it and returns false.
template <class F>
bool Guarded(F&& operation) {
  try {
    operation();
    return true;
  } catch (const Abandon&) {
    ResetAfterError();
    return false;
  }
}

// ---- Node I/O and the cache (indexfile.cpp) ------------------------------------

// Byte images of a header record and a node (R = L + 21 bytes each).
void EncodeHeader(const IndexHeader& h, uint8_t* out, int nodeSize);
void EncodeNode(const Node& n, uint8_t* out);

// Node n of the index in slot `order` of the current area into `target`.
// Errors: positioning and read errors ("Fehler beim Lesen der Indexdatei: "),
// 100 for a node past the end of the file, 254 for a node whose own number,
// key length or links are impossible.
void ReadNode(Node& target, int32_t n, int order);
void WriteNode(const Node& source, int32_t n, int order);
// Before the first change after a clean header, the file says "unsaved"
// (its record count -1), so that a program ended before the header is
// written again leaves a file no open accepts.
void MarkUnsaved(IndexDescriptor& d);
// Makes node n current: -1 the scratch node, 1..256 of slot 1 through the
// cache, otherwise the descriptor's buffer. 254 for node 0 or below -1.
void LoadNode(int order, int32_t n);
// Moves to the high or low child of the current node; 254 unless the child
// names it as parent and its key lies on that side.
void LoadChild(int order, bool high);
// Moves to the parent of the current node; 254 unless it links back.
void LoadParent(int order);
// Writes the current node at its SelfNode, refreshing its cache slot first.
void WriteCurrentNode(int order);
// Copies `node` into the descriptor's buffer, makes it current and writes it.
void PutNode(int order, const Node& node);
// Writes a newly made node and makes it current, in its cache slot when it has one.
void PutNewNode(int order, const Node& node);
// The header record; a failure ends the program (run-time file error).
void WriteHeader(uint8_t wa, int order);
// A header change, written at once when ImmediateFlush is on.
void HeaderChanged(int order);
void FlushFile(IndexDescriptor& d);
void OpenIndexFile(KeyRoutine routine, std::string_view name, int order, bool cacheWanted,
                   bool soundex, bool descending);
void CloseIndexFile(uint8_t wa, int order);
// Releases a descriptor's memory and handle without writing (start-up).
void DropIndexes(AreaIndexes& area);

// 254 text for a damaged file.
[[noreturn]] void Damaged(const IndexDescriptor& d, std::string_view what);
// Counts the nodes one walk loads; more than the file holds is a circle.
class WalkBound {
 public:
  explicit WalkBound(const IndexDescriptor& d) : d_(d) {}
  void Step();

 private:
  const IndexDescriptor& d_;
  int64_t steps_ = 0;
};

// ---- Keys (keys.cpp) -------------------------------------------------------

// The stored form of the current record's key for slot `order`.
std::string ComputeKey(int order);
// 216 with the key-length text and `label` when the key is not L bytes.
void CheckKeyLength(std::string_view key, const IndexDescriptor& d, std::string_view label);
// A search text in stored form (SOUNDEX, else DESCENDING complement), cut to L.
std::string SearchForm(std::string_view text, const IndexDescriptor& d);
// Key comparison: unsigned bytes, a prefix before its extensions.
int CompareKeys(std::string_view a, std::string_view b);

// ---- Lookup (lookup.cpp) -----------------------------------------------------

// The current order's descriptor; 221 with `text` when the slot is empty.
IndexDescriptor& OrderDescriptor(std::string_view text);
// FIND without its checks: descends to the first key beginning with the
// stored-form `s` (every key matches an empty `s`). True on a match.
bool SeekKey(const std::string& s);
void FindKey(std::string_view text);
int32_t FindFirstRec();
int32_t FindLastRec();
int32_t NextKey();
int32_t PrevKey();
void SyncToRecord();
void ParkAtEof();
void ParkOnScratch(uint8_t wa, int order, int32_t parent);

// ---- Key maintenance (update.cpp) ----------------------------------------------

void AppendKeys();
void ReplaceKeys();
void InsertKey(const std::string& key, int order);
void FindLeaf(const std::string& key, int order);
void DeleteCurrentNode(int order);

// ---- Index sets (sets.cpp) ---------------------------------------------------------

// The stored keys of every open index: computed now from the field record
// (StoreKeys), or left to be computed from the record as read when a replace
// first needs them (DeferKeys, then EnsureStoredKeys). A walk or a search
// so makes no key it never uses.
void StoreKeys();
void DeferKeys();
void EnsureStoredKeys();
// Removes the first " OPTION" from an upper-cased name; true when it was there.
bool TakeOption(std::string& name, std::string_view option);
void SetIndex(int order, std::string_view name, KeyRoutine routine);
void SetOrder(int n);

// ---- Building (build.cpp) -------------------------------------------------------

void IndexOn(std::string_view name, KeyRoutine routine);
// Erases the sort file of an interrupted build (shutdown step).
void DropSortFile();

}  // namespace idx
