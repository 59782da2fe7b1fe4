// Key lookup and ordered movement through an index's tree: first and last
// key, next and previous key, FIND, and the synchronisation with a table
// record reached by number.
#include <cstdlib>
#include <string>

#include "core/country.h"
#include "core/errors.h"
#include "index/engine.h"
#include "platform/cp437.h"
#include "table/table.h"

namespace idx {
namespace {

Node& Current(IndexDescriptor& d) { return *d.CurrentNode; }

// `s` against the first |s| bytes of the node's key.
int ComparePrefix(const std::string& s, const Node& node) {
  const std::string_view key = node.key();
  return CompareKeys(s, key.substr(0, std::min(s.size(), key.size())));
}

bool Begins(const Node& node, const std::string& s) {
  return node.KeyLen >= s.size() && ComparePrefix(s, node) == 0;
}

// One step of NextKey or PrevKey that moved; a walk that steps further than
// the file has nodes runs in a circle.
void CountStep(IndexDescriptor& d, int delta) {
  d.Walk += delta;
  if (std::llabs(d.Walk) > d.FileNodes) Damaged(d, "Knotenverweise im Kreis");
}

// Back to a remembered position; a node that was never loaded leaves the index as it is.
void ReturnTo(int order, const Node& node) {
  if (node.SelfNode != 0) LoadNode(order, node.SelfNode);
}

// The in-order neighbour of the current node. Climbing compares keys: a node
// lies in an ancestor's low subtree exactly when its key is less, because
// equal keys always go to the high side.
int32_t Neighbour(IndexDescriptor& d, int order, bool forward) {
  WalkBound bound(d);
  Node lastWithRecord = Current(d);
  auto down = [&](const Node& n) { return forward ? n.HighChild : n.LowChild; };
  auto across = [&](const Node& n) { return forward ? n.LowChild : n.HighChild; };
  while (down(Current(d)) != 0) {
    bound.Step();
    LoadChild(order, forward);
    if (Current(d).RecNo != 0) lastWithRecord = Current(d);
    while (across(Current(d)) != 0) {
      bound.Step();
      LoadChild(order, !forward);
      if (Current(d).RecNo != 0) lastWithRecord = Current(d);
    }
    if (Current(d).RecNo != 0) return Current(d).RecNo;
  }
  if (Current(d).Parent == 0) return Current(d).RecNo;
  const Node origin = Current(d).RecNo != 0 ? Current(d) : lastWithRecord;
  // Forward: the first ancestor whose key is greater; backward: the first
  // whose key is not greater.
  auto found = [&](const Node& n) {
    const int c = CompareKeys(origin.key(), n.key());
    return forward ? c < 0 : c >= 0;
  };
  bound.Step();
  LoadParent(order);
  while (Current(d).Parent != 0 && !found(Current(d))) {
    bound.Step();
    LoadParent(order);
  }
  if (found(Current(d))) return Current(d).RecNo;
  ReturnTo(order, origin);
  return Current(d).RecNo;
}

// The first visible record from the current node on among the keys that
// begin with `s`; the table stands on it. False when there is none.
bool MoveToVisible(IndexDescriptor& d, const std::string& s) {
  int32_t r = Current(d).RecNo;
  for (;;) {
    const int32_t before = Current(d).SelfNode;
    table::TableGoRecord(r);
    LeaveOnTableError();
    if (table::RecordVisible()) return true;
    r = NextKey();
    if (Current(d).SelfNode == before || !Begins(Current(d), s)) return false;
  }
}

}  // namespace

IndexDescriptor& OrderDescriptor(std::string_view text) {
  IndexDescriptor* d = SlotDescriptor(CurrentOrderSlot);
  if (d == nullptr) Fail(221, text);
  return *d;
}

bool SeekKey(const std::string& s) {
  IndexDescriptor& d = OrderDescriptor("Indexdatei nicht geöffnet."_cp);
  const int order = CurrentOrderSlot;
  const Node origin = Current(d);
  Node candidate = origin;
  LoadNode(order, 1);
  if (Current(d).RecNo != 0) candidate = Current(d);
  WalkBound bound(d);
  for (;;) {
    const int c = ComparePrefix(s, Current(d));
    if (c == 0) break;
    const int32_t next = c > 0 ? Current(d).HighChild : Current(d).LowChild;
    if (next == 0) {
      ReturnTo(order, SoftSearch ? candidate : origin);
      return false;
    }
    bound.Step();
    LoadChild(order, c > 0);
    if (SoftSearch && Current(d).RecNo != 0) candidate = Current(d);
  }
  // Back to the first key that begins with s: equal keys lie in stored order.
  for (;;) {
    const int32_t before = Current(d).SelfNode;
    PrevKey();
    if (Current(d).SelfNode == before || !Begins(Current(d), s)) break;
  }
  if (!Begins(Current(d), s)) NextKey();
  // The index stands on a key: neither before the first nor after the last,
  // whatever the steps back touched.
  d.AtBof = d.AtEof = false;
  d.Walk = 0;
  return true;
}

void FindKey(std::string_view text) {
  core::ErrorNr = 0;
  if (table::CurrentWorkArea() == nullptr) Fail(215, "[FIND]");
  IndexDescriptor& d = OrderDescriptor("Indexdatei nicht geöffnet. beim Suchen von "_cp + "\"" +
                                       std::string(text) + "\" in " + table::TableFileName() + " [FIND]");
  FoundFlag = false;
  if (text.empty() || table::TableRecCount() == 0) return;
  if (d.FileNodes < 1) Fail(222, "Beschädigte Indexdatei.  "_cp + d.FileName + " [FIND]");
  const std::string s = SearchForm(text, d);
  FoundFlag = SeekKey(s);
  if (FoundFlag && CurrentOrderSlot == 1 && !QuietSearch) {
    if (!MoveToVisible(d, s)) {
      FoundFlag = false;
      ParkAtEof();
    }
    DeferKeys();
    return;
  }
  if (!FoundFlag) ParkAtEof();
}

namespace {

// The first and the last key are the ends of the low and the high links
// from the root (searching for L bytes 0 or 255 arrives at the same node).
int32_t FindEnd(bool last) {
  IndexDescriptor& d = OrderDescriptor(last ? "Indexdatei nicht geöffnet. [GoBottom/FindLastRec]"_cp
                                            : "Indexdatei nicht geöffnet. [GoTop/FindFirstRec]"_cp);
  const int order = CurrentOrderSlot;
  WalkBound bound(d);
  LoadNode(order, 1);
  while ((last ? Current(d).HighChild : Current(d).LowChild) != 0) {
    bound.Step();
    LoadChild(order, last);
  }
  FoundFlag = false;
  d.AtBof = d.Header.FirstRecord == 0;
  d.AtEof = d.Header.LastRecord == 0;
  d.Walk = 0;
  return Current(d).RecNo;
}

}  // namespace

int32_t FindFirstRec() { return FindEnd(false); }
int32_t FindLastRec() { return FindEnd(true); }

int32_t NextKey() {
  IndexDescriptor& d = OrderDescriptor("Indexdatei nicht geöffnet. [SKIP]"_cp);
  const int32_t r = Current(d).RecNo;
  if (table::TableRecCount() == 0) {
    d.AtEof = d.AtBof = true;
    return r;
  }
  d.AtEof = r == d.Header.LastRecord;
  d.AtBof = false;
  if (d.AtEof) return r;
  const int32_t from = Current(d).SelfNode;
  const int32_t next = Neighbour(d, CurrentOrderSlot, true);
  if (Current(d).SelfNode != from) CountStep(d, 1);
  return next;
}

int32_t PrevKey() {
  IndexDescriptor& d = OrderDescriptor("Indexdatei nicht geöffnet. [SKIP]"_cp);
  const int32_t r = Current(d).RecNo;
  if (table::TableRecCount() == 0) {
    d.AtEof = d.AtBof = true;
    return r;
  }
  d.AtBof = r == d.Header.FirstRecord;
  d.AtEof = false;
  if (d.AtBof) return r;
  const int order = CurrentOrderSlot;
  if (Current(d).SelfNode == kScratchNode) {
    LoadNode(order, Current(d).Parent);  // the last key
    CountStep(d, -1);
    return Current(d).RecNo;
  }
  const int32_t from = Current(d).SelfNode;
  const int32_t prev = Neighbour(d, order, false);
  if (Current(d).SelfNode != from) CountStep(d, -1);
  return prev;
}

void SyncToRecord() {
  IndexDescriptor* d = SlotDescriptor(1);
  if (d == nullptr) return;
  const OrderScope controlling(1);
  const int32_t recNo = table::TableRecNo();
  if (recNo > table::TableRecCount()) {
    FindLastRec();
    d->AtEof = true;
    ParkOnScratch(table::CurrentArea, 1, Current(*d).SelfNode);
    return;
  }
  if (recNo == 0) {
    d->AtBof = d->AtEof = true;
    ParkOnScratch(table::CurrentArea, 1, 0);
    return;
  }
  const std::string key = ComputeKey(1);
  CheckKeyLength(key, *d, " [GO]");
  const std::string shown = "\"" + core::TrimRight(key) + "\" nicht in Indexdatei: " + d->FileName + ". [GO]";
  if (!SeekKey(key)) Fail(212, "Schlüssel: "_cp + shown);
  // Among equal keys, the node of this very record.
  while (Current(*d).RecNo != recNo) {
    const int32_t before = Current(*d).SelfNode;
    NextKey();
    if (Current(*d).SelfNode == before || Current(*d).key() != key) break;
  }
  if (Current(*d).RecNo != recNo) Fail(212, "Datensatz mit Schlüssel: "_cp + shown);
  d->Walk = 0;
}

void ParkAtEof() {
  if (QuietSearch) return;
  IndexDescriptor* d = SlotDescriptor(1);
  if (d == nullptr) return;
  int32_t past = table::TableRecCount() + 1;
  table::TableGoRecord(past);
  LeaveOnTableError();
  const OrderScope controlling(1);
  FindLastRec();
  d->AtEof = true;
  ParkOnScratch(table::CurrentArea, 1, Current(*d).SelfNode);
}

void ParkOnScratch(uint8_t wa, int order, int32_t parent) {
  AreaIndexes& area = Area(wa);
  IndexDescriptor* d = area.Slots[static_cast<std::size_t>(order)];
  if (d == nullptr) return;
  if (!area.ScratchNode) area.ScratchNode = std::make_unique<Node>();
  Node& scratch = *area.ScratchNode;
  scratch = Node{};
  scratch.SelfNode = kScratchNode;
  scratch.Parent = parent;
  d->CurrentNode = &scratch;
  d->Walk = 0;
}

}  // namespace idx
