// Index files: node and header records, the node cache of the controlling
// index, and opening and closing a file into a slot.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/bytes.h"
#include "core/country.h"
#include "core/errors.h"
#include "index/engine.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/system.h"
#include "table/table.h"

namespace idx {
namespace {

// The file's "long": a signed 32-bit number.
void PutLong(uint8_t* p, int32_t value) { core::PutU32(p, static_cast<uint32_t>(value)); }
int32_t GetLong(const uint8_t* p) { return static_cast<int32_t>(core::GetU32(p)); }

std::string ReadText(const IndexDescriptor& d) { return "Fehler beim Lesen der Indexdatei: "_cp + d.FileName; }
std::string WriteText(const IndexDescriptor& d) { return "Fehler beim Schreiben der Indexdatei: "_cp + d.FileName; }
std::string CloseText(std::string_view name) { return "Fehler beim Schließen der Indexdatei: "_cp + std::string(name); }
std::string OpenText(std::string_view name) { return "Fehler beim Öffnen der Indexdatei: "_cp + std::string(name); }
std::string MemoryText(std::string_view name) {
  return "Zu wenig Speicher zum Öffnen der Indexdatei: "_cp + std::string(name);
}

// Fail raises the error and throws Abandon, so whoever gets the reference back has an open index
// in the current area and needs no null check.
IndexDescriptor& Descriptor(int order) {
  IndexDescriptor* d = SlotDescriptor(order);
  if (d == nullptr) Fail(221, "Indexdatei nicht geöffnet."_cp);
  return *d;
}

// Used for a node number below 1, and for the scratch number where no scratch node can answer to
// it.
[[noreturn]] void InvalidNode(const IndexDescriptor& d, int32_t n, int order) {
  Fail(254, "Ungültige Knotennummer ("_cp + std::to_string(n) + ") im DBF Arbeitsbereich " +
                std::to_string(table::CurrentArea) + ", Order " + std::to_string(order) + " " + d.FileName);
}

// A node image checked against its place: its own number, the key length
// of the file, links that can exist, and a record the table has.
Node DecodeNode(const IndexDescriptor& d, const uint8_t* p, int32_t n) {
  Node node;
  // The layout is that of EncodeNode: five longs at 0, 4, 8, 12 and 16, the key length at 20, the
  // key from 21 on. Both must change together.
  node.RecNo = GetLong(p);
  node.SelfNode = GetLong(p + 4);
  node.HighChild = GetLong(p + 8);
  node.LowChild = GetLong(p + 12);
  node.Parent = GetLong(p + 16);
  // Every node read is checked; the text is made only for a damaged one.
  const auto at = [n] { return "Knoten " + std::to_string(n); };
  // A node carries its own number, so a block that lies in the wrong place in the file shows here.
  if (node.SelfNode != n) Damaged(d, at() + " trägt die Nummer "_cp + std::to_string(node.SelfNode));
  if (p[20] != d.KeyLength)
    Damaged(d, at() + " hat die Schlüssellänge "_cp + std::to_string(p[20]));
  // Link 0 means "none" and passes. A link beyond the end of the file is not caught here but in
  // ReadNode, when somebody follows it.
  for (const int32_t link : {node.HighChild, node.LowChild, node.Parent})
    if (link < 0 || link == n) Damaged(d, at() + " verweist auf Knoten " + std::to_string(link));
  // Node 1 is the root: it must have no parent, and each other node must have one.
  if ((node.Parent == 0) != (n == 1)) Damaged(d, at() + (n == 1 ? " hat einen Vorgänger"_cp : " hat keinen Vorgänger"_cp));
  // Only the root may go without a record. In a table of 10 records, node 3 naming record 0 or 11
  // is rejected, while node 1 naming record 0 passes.
  if (node.RecNo < 0 || node.RecNo > table::TableRecCount() || (node.RecNo == 0 && n != 1))
    Damaged(d, at() + " nennt den Datensatz " + std::to_string(node.RecNo));
  node.SetKey(std::string_view(reinterpret_cast<const char*>(p + 21), d.KeyLength));
  return node;
}

// Writes the header record with `count` as its record count; 0 or a DOS error.
uint16_t PutHeader(IndexDescriptor& d, int32_t count) {
  // The count goes into a copy. When MarkUnsaved passes kUnsavedCount, d.Header keeps the real
  // count for WriteHeader to restore later.
  IndexHeader h = d.Header;
  h.RecordCount = count;
  // The header fills one whole node-sized place at offset 0, which is why nodes are numbered from
  // 1.
  uint8_t image[kMaxNodeSize] = {};
  EncodeHeader(h, image, d.NodeSize);
  uint16_t rc = plat::Seek(d.File, 0u);
  if (rc == 0) rc = plat::WriteExact(d.File, image, static_cast<uint32_t>(d.NodeSize));
  return rc;
}


std::string OpenName(std::string_view name) {
  // A full path comes out, so that CheckNotOpenElsewhere can compare the names of two indexes as
  // text.
  return plat::FullPath(core::DefaultExtension(core::TrimRight(name), "IND"));
}

// The already-open check: the same file in any other slot of any area.
void CheckNotOpenElsewhere(const std::string& name, int order) {
  for (uint8_t wa = 1; wa <= table::kWorkAreas; ++wa) {
    AreaIndexes& area = Area(wa);
    for (int slot = 1; slot <= kSlots; ++slot) {
      const IndexDescriptor* d = area.Slots[slot];
      // The slot being opened does not count as "elsewhere"; empty slots have nothing to compare.
      if (d == nullptr || (wa == table::CurrentArea && slot == order)) continue;
      if (UpperText(d->FileName) != UpperText(name)) continue;
      const table::WorkArea* there = table::WorkAreaAt(wa);
      Fail(220, "Indexdatei bereits geöffnet: "_cp + name + " für "_cp + (there ? there->FileName : "") +
                    "\n\r" + "Versuch Indexdatei gleichen Namens zu öffnen für "_cp + table::TableFileName() +
                    ". [Index_On]");
    }
  }
}

// The first 21 bytes of the file, read on their own as the header record.
void ReadHeaderBytes(const std::string& name, uint8_t* header) {
  // The length of a record depends on the key length in byte 10, so these bytes must be fetched
  // before a whole record can be.
  plat::FileHandle h = plat::kNoHandle;
  if (const uint16_t rc = plat::Open(name, plat::kOpenRead, h)) Fail(rc, OpenText(name));
  uint16_t rc = plat::ReadExact(h, header, kHeaderBytes);
  // Closed before either error is raised, because Fail throws and would leave the handle open. A
  // read error takes precedence over a closing error.
  const uint16_t closed = plat::Close(h);
  if (rc != 0) Fail(rc, "Fehler beim Lesen der Indexdatei: "_cp + name);
  if (closed != 0) Fail(closed, CloseText(name));
}

// Everything an opening call took, given back when it fails.
struct OpeningGuard {
  AreaIndexes& area;
  int place;
  int order;
  // Each flag is set right after its allocation. If the opening fails because a node cache already
  // exists, cacheOurs is still false and that cache stays.
  bool scratchOurs = false;
  bool cacheOurs = false;
  bool done = false;
  ~OpeningGuard() {
    if (done) return;
    // Runs while Abandon unwinds the opening. The file is closed while the descriptor still holds
    // its handle; then the owner in OpeningOrder goes, and with it the plain pointer in Slots.
    IndexDescriptor* d = area.OpeningOrder[place].get();
    if (d != nullptr && d->File != plat::kNoHandle) plat::Close(d->File);
    area.OpeningOrder[place].reset();
    area.Slots[order] = nullptr;
    if (scratchOurs) area.ScratchNode.reset();
    if (cacheOurs) area.NodeCache.reset();
  }
};

}  // namespace

// Puts kUnsavedCount into the header on disk before the first change to a node. Until WriteHeader
// restores the real count, OpenIndexFile would compare this mark with the table's record count.
// The flag saves repeating the write for each node.
void MarkUnsaved(IndexDescriptor& d) {
  if (d.MarkedUnsaved) return;
  if (const uint16_t rc = PutHeader(d, kUnsavedCount)) Fail(rc, WriteText(d));
  d.MarkedUnsaved = true;
}

// A key longer than kMaxKeyLength is cut. Bytes behind KeyLen keep what an earlier key left there,
// so a reader must respect KeyLen.
void Node::SetKey(std::string_view k) {
  KeyLen = static_cast<uint8_t>(std::min<std::size_t>(k.size(), kMaxKeyLength));
  std::memcpy(Key.data(), k.data(), KeyLen);
}

// `out` must have room for nodeSize bytes. Places without a field, such as bytes 11 and 12, stay
// zero. OpenIndexFile reads the same offsets back.
void EncodeHeader(const IndexHeader& h, uint8_t* out, int nodeSize) {
  std::memset(out, 0, static_cast<std::size_t>(nodeSize));
  core::PutU16(out, h.Version);
  PutLong(out + 2, h.FirstRecord);
  PutLong(out + 6, h.LastRecord);
  out[10] = h.KeyLength;
  PutLong(out + 13, h.RecordCount);
}

// Writes 21 + KeyLen bytes and clears nothing behind them; WriteNode passes a zeroed image for
// that reason.
void EncodeNode(const Node& n, uint8_t* out) {
  PutLong(out, n.RecNo);
  PutLong(out + 4, n.SelfNode);
  PutLong(out + 8, n.HighChild);
  PutLong(out + 12, n.LowChild);
  PutLong(out + 16, n.Parent);
  out[20] = n.KeyLen;
  std::memcpy(out + 21, n.Key.data(), n.KeyLen);
}

// Does not come back, since Fail throws. The checks that call it therefore go on without a return
// of their own.
void Damaged(const IndexDescriptor& d, std::string_view what) {
  Fail(254, "Beschädigte Indexdatei: "_cp + std::string(what) + ". " + d.FileName);
}

void WalkBound::Step() {
  // A walk without a circle cannot take more steps than there are nodes. The sum is made in 64
  // bits so that adding 1 cannot overflow.
  if (++steps_ > static_cast<int64_t>(d_.FileNodes) + 1) Damaged(d_, "Knotenverweise im Kreis");
}

void ReadNode(Node& target, int32_t n, int order) {
  IndexDescriptor& d = Descriptor(order);
  if (n < 1) InvalidNode(d, n, order);
  // A link past the end of the file is a short read, as the file layer says.
  if (n > d.FileNodes) Fail(plat::doserr::ReadFault, ReadText(d));
  // Place 0 belongs to the header: with a NodeSize of 50, node 3 starts at byte 150. The product
  // is 64-bit because it can exceed 32 bits.
  const uint64_t offset = static_cast<uint64_t>(n) * static_cast<uint64_t>(d.NodeSize);
  uint8_t image[kMaxNodeSize];
  if (const uint16_t rc = plat::ReadExactAt(d.File, offset, image, static_cast<uint32_t>(d.NodeSize)))
    Fail(rc, ReadText(d));
  // Assigned only after the image has passed the checks. A failed read leaves a cache slot empty,
  // so the next LoadNode reads it again.
  target = DecodeNode(d, image, n);
}

void LoadChild(int order, bool high) {
  IndexDescriptor& d = Descriptor(order);
  // A copy, not a reference: LoadNode may overwrite the buffer in which the parent lies.
  const Node parent = *d.CurrentNode;
  const int32_t child = high ? parent.HighChild : parent.LowChild;
  LoadNode(order, child);
  const Node& node = *d.CurrentNode;
  // Equal keys belong on the high side. Under a parent "M", a high child "M" is in order, but a
  // low child "M" means damage.
  const int c = CompareKeys(node.key(), parent.key());
  if (node.Parent != parent.SelfNode || (high ? c < 0 : c >= 0))
    Damaged(d, "Knoten " + std::to_string(child) + " passt nicht unter Knoten " + std::to_string(parent.SelfNode));
}

void LoadParent(int order) {
  IndexDescriptor& d = Descriptor(order);
  // Both numbers are taken out first, because LoadNode may replace the node they come from.
  const int32_t self = d.CurrentNode->SelfNode;
  const int32_t parent = d.CurrentNode->Parent;
  LoadNode(order, parent);
  // The parent must link back to the node just left, on either side; key order is checked only on
  // the way down, in LoadChild.
  if (d.CurrentNode->HighChild != self && d.CurrentNode->LowChild != self)
    Damaged(d, "Knoten " + std::to_string(parent) + " verweist nicht auf Knoten " + std::to_string(self));
}

void WriteNode(const Node& source, int32_t n, int order) {
  IndexDescriptor& d = Descriptor(order);
  if (n < 1) InvalidNode(d, n, order);
  // Must come before the node is written, so that the file already says "unsaved" when its first
  // node changes.
  MarkUnsaved(d);
  uint8_t image[kMaxNodeSize] = {};
  EncodeNode(source, image);
  uint32_t position = 0;
  const int64_t offset = static_cast<int64_t>(n) * d.NodeSize;
  // The positioning failure says "Lesen" for writes too.
  if (const uint16_t rc = plat::Seek(d.File, offset, plat::SeekFrom::Start, position)) Fail(rc, ReadText(d));
  if (const uint16_t rc = plat::WriteExact(d.File, image, static_cast<uint32_t>(d.NodeSize)))
    Fail(rc, WriteText(d));
  // Writing behind the last node lengthens the file. Writing node 6 of a 5-node file makes
  // FileNodes 6, and without this ReadNode would refuse the new node.
  d.FileNodes = std::max(d.FileNodes, n);
  if (ImmediateFlush) FlushFile(d);
  // Makes CloseIndexFile write the real record count over the "unsaved" mark.
  d.HeaderDirty = true;
}

void LoadNode(int order, int32_t n) {
  IndexDescriptor& d = Descriptor(order);
  AreaIndexes& area = CurrentIndexes();
  // The scratch node exists only in memory and belongs to slot 1; ParkOnScratch fills it.
  if (n == kScratchNode) {
    if (order != 1 || !area.ScratchNode) InvalidNode(d, n, order);
    d.CurrentNode = area.ScratchNode.get();
    return;
  }
  if (n < 1) InvalidNode(d, n, order);
  // The cache is indexed directly by node number and serves the controlling index alone.
  if (order == 1 && n <= kCacheSlots && area.NodeCache) {
    Node& slot = (*area.NodeCache)[static_cast<std::size_t>(n)];
    // SelfNode 0 marks an empty slot. SetOrder empties the cache this way, since another index
    // then takes slot 1.
    if (slot.SelfNode == 0) ReadNode(slot, n, order);
    d.CurrentNode = &slot;
    return;
  }
  // All uncached nodes of an index share this one buffer. A reference to the current node does not
  // survive the next load, so callers copy what they still need.
  ReadNode(d.Buffer, n, order);
  d.CurrentNode = &d.Buffer;
}

void WriteCurrentNode(int order) {
  IndexDescriptor& d = Descriptor(order);
  AreaIndexes& area = CurrentIndexes();
  const Node& node = *d.CurrentNode;
  // The current node may lie in the buffer, as after PutNode. Without this copy a later LoadNode
  // would hand out the old node from the cache.
  if (order == 1 && node.SelfNode >= 1 && node.SelfNode <= kCacheSlots && area.NodeCache)
    (*area.NodeCache)[static_cast<std::size_t>(node.SelfNode)] = node;
  WriteNode(node, node.SelfNode, order);
}

void PutNode(int order, const Node& node) {
  IndexDescriptor& d = Descriptor(order);
  d.Buffer = node;
  d.CurrentNode = &d.Buffer;
  WriteCurrentNode(order);
}

void PutNewNode(int order, const Node& node) {
  IndexDescriptor& d = Descriptor(order);
  AreaIndexes& area = CurrentIndexes();
  // Written first: if it fails, the cache and the current node are untouched. It also rejects
  // numbers below 1, so the test below checks only the upper limit.
  WriteNode(node, node.SelfNode, order);
  if (order == 1 && node.SelfNode <= kCacheSlots && area.NodeCache) {
    Node& slot = (*area.NodeCache)[static_cast<std::size_t>(node.SelfNode)];
    slot = node;
    d.CurrentNode = &slot;
  } else {
    d.Buffer = node;
    d.CurrentNode = &d.Buffer;
  }
}

void WriteHeader(uint8_t wa, int order) {
  IndexDescriptor* d = Area(wa).Slots[static_cast<std::size_t>(order)];
  if (d == nullptr) return;
  // Cleared first: the program's end closes the indexes again and must not retry.
  d->HeaderDirty = false;
  // Reports through RunTimeError instead of Fail, so this path throws no Abandon of its own.
  if (const uint16_t rc = PutHeader(*d, d->Header.RecordCount)) core::RunTimeError(rc);
  // The real count is on disk again, so the next WriteNode has to set the mark anew.
  d->MarkedUnsaved = false;
}

void HeaderChanged(int order) {
  Descriptor(order).HeaderDirty = true;
  // Without ImmediateFlush the header waits until CloseIndexFile.
  if (ImmediateFlush) WriteHeader(table::CurrentArea, order);
}

void FlushFile(IndexDescriptor& d) {
  if (const uint16_t rc = plat::Commit(d.File))
    Fail(rc, "Ausschreibung(flush) unmöglich für die Datei  [Index4.FlushFile]"_cp);
}

void OpenIndexFile(KeyRoutine routine, std::string_view givenName, int order, bool cacheWanted,
                   bool soundex, bool descending) {
  const std::string name = OpenName(givenName);
  CheckNotOpenElsewhere(name, order);

  // A trial opening for reading and writing, before anything in the area is changed.
  plat::FileHandle probe = plat::kNoHandle;
  if (const uint16_t rc = plat::Open(name, plat::kOpenReadWrite, probe))
    Fail(rc, "Unfähig die Indexdatei: "_cp + name + " zu öffnen"_cp);
  if (const uint16_t rc = plat::Close(probe)) Fail(rc, CloseText(name));

  AreaIndexes& area = CurrentIndexes();
  if (area.Slots[static_cast<std::size_t>(order)] != nullptr)
    Fail(254, "Interner Fehler: IND-Zeiger bereits zugewiesen L:1145."_cp);
  if (plat::MaxAvail() < sizeof(IndexDescriptor)) Fail(217, MemoryText(name));

  // Under order n, slot 1 and slot n trade places. With OrderNumber 3, slot 1 opens into place 3,
  // slot 3 into place 1, and slot 2 stays.
  const int place = OpeningPlace(order, area.OrderNumber);
  // From here until `done` is set, each Fail undoes the opening.
  OpeningGuard guard{area, place, order};
  area.OpeningOrder[static_cast<std::size_t>(place)] = std::make_unique<IndexDescriptor>();
  IndexDescriptor& d = *area.OpeningOrder[static_cast<std::size_t>(place)];
  area.Slots[static_cast<std::size_t>(order)] = &d;
  d.FileName = name;

  if (order == 1) {
    if (plat::MaxAvail() < sizeof(Node)) Fail(217, MemoryText(name));
    if (area.NodeCache) Fail(254, "Interner Fehler: Cache bereits zugewiesen  (L1275)."_cp);
    area.ScratchNode = std::make_unique<Node>();
    guard.scratchOurs = true;
    // The cache is optional: with too little memory it is left out and LoadNode uses the buffer.
    if (cacheWanted && plat::MaxAvail() >= sizeof(*area.NodeCache)) {
      area.NodeCache = std::make_unique<std::array<Node, kCacheSlots + 1>>();
      guard.cacheOurs = true;
    }
  }
  d.Soundex = soundex;
  d.Descending = descending;
  d.KeyFunction = routine;

  uint8_t header[kHeaderBytes];
  ReadHeaderBytes(name, header);
  d.KeyLength = header[10];
  d.NodeSize = d.KeyLength + kNodeOverhead;

  if (const uint16_t rc = plat::Open(name, plat::kOpenReadWrite, d.File)) {
    // Keeps the guard from closing a file that was never opened.
    d.File = plat::kNoHandle;
    Fail(rc, OpenText(name));
  }
  // Sized for the largest length a byte can hold, because the key length is checked against
  // kMaxKeyLength only further down.
  uint8_t record[255 + kNodeOverhead];
  if (const uint16_t rc = plat::ReadExact(d.File, record, static_cast<uint32_t>(d.NodeSize)))
    Fail(rc, "Fehler beim Lesen der Indexdatei: "_cp + name);
  d.Header.Version = core::GetU16(record);
  d.Header.FirstRecord = GetLong(record + 2);
  d.Header.LastRecord = GetLong(record + 6);
  d.Header.KeyLength = record[10];
  d.Header.RecordCount = GetLong(record + 13);
  d.AtBof = d.Header.FirstRecord == 0;
  d.AtEof = d.Header.LastRecord == 0;
  if (plat::MaxAvail() < static_cast<uint32_t>(d.KeyLength) + 1) Fail(217, MemoryText(name));

  if (d.Header.Version != kVersion) Fail(223, "Inkorrekte Indexversion: "_cp + name);
  // Must precede the first node read, whose image has just kMaxNodeSize bytes.
  if (d.KeyLength > kMaxKeyLength)
    Damaged(d, "Schlüssellänge "_cp + std::to_string(d.KeyLength));
  if (table::TableRecCount() != d.Header.RecordCount)
    Fail(222, "Beschädigte Indexdatei. "_cp + "\r\n" + "Unstimmigkeit beim Datensatz-Zählen zwischen "_cp +
                  name + " und " + table::TableFileName());
  uint32_t size = 0;
  if (const uint16_t rc = plat::FileSize(d.File, size)) Fail(rc, "Fehler beim Lesen der Indexdatei: "_cp + name);
  // The header's place is taken off and a partial node at the end is dropped: 520 bytes at a
  // NodeSize of 50 give 10 - 1 = 9 nodes. ReadNode needs this number, so it is set before any node
  // is loaded.
  d.FileNodes = static_cast<int32_t>(size / static_cast<uint32_t>(d.NodeSize)) - 1;

  if (table::TableRecCount() == 0) {
    LoadNode(order, 1);
  } else {
    // Works on CurrentOrderSlot, which SetIndex has set to this order for the duration of the
    // opening.
    int32_t first = FindFirstRec();
    if (order == 1) {
      table::TableGoRecord(first);
      LeaveOnTableError();
    }
  }
  // A trial key from the current record shows whether the key routine fits the key length of the
  // file.
  const std::string key = ComputeKey(order);
  CheckKeyLength(key, d, " [Set_Index_To]");
  d.StoredKey = key;
  guard.done = true;
}

void CloseIndexFile(uint8_t wa, int order) {
  AreaIndexes& area = Area(wa);
  IndexDescriptor* d = area.Slots[static_cast<std::size_t>(order)];
  if (d == nullptr) return;
  if (d->Broken) {
    // A broken index keeps the "unsaved" mark instead of getting a good count; a failure here does
    // not stop the closing.
    if (!d->MarkedUnsaved) PutHeader(*d, kUnsavedCount);
  } else if (d->HeaderDirty) {
    WriteHeader(wa, order);
  }
  if (order == 1) {
    area.NodeCache.reset();
    area.ScratchNode.reset();
  }
  // Copied because the descriptor is gone by the time the error text needs the name.
  const std::string name = d->FileName;
  const uint16_t rc = plat::Close(d->File);
  // The owner is found by its pointer, since its place depends on the order in use.
  for (auto& opened : area.OpeningOrder)
    if (opened.get() == d) opened.reset();
  area.Slots[static_cast<std::size_t>(order)] = nullptr;
  // An empty set starts again in the opening arrangement.
  if (std::none_of(area.Slots.begin(), area.Slots.end(), [](IndexDescriptor* s) { return s != nullptr; }))
    area.OrderNumber = 1;
  // Raised last, so that the slot is free even when closing the file failed.
  if (rc != 0) Fail(rc, CloseText(name));
}

// Drops everything without writing headers or reporting errors. Pointers in Slots are cleared
// because their owners are gone.
void DropIndexes(AreaIndexes& area) {
  for (auto& opened : area.OpeningOrder) {
    if (opened && opened->File != plat::kNoHandle) plat::Close(opened->File);
    opened.reset();
  }
  area.Slots.fill(nullptr);
  area.NodeCache.reset();
  area.ScratchNode.reset();
  area.OrderNumber = 1;
}

}  // namespace idx
