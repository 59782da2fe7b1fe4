// Key maintenance: a new record's keys enter every open index by plain
// binary-tree insertion, a changed record's node is removed and its new key
// inserted. Node 1 stays the root; the tree is never rebalanced here.
#include <string>

#include "core/errors.h"
#include "index/engine.h"
#include "platform/cp437.h"
#include "table/table.h"

namespace idx {
namespace {

Node& Current(IndexDescriptor& d) { return *d.CurrentNode; }

IndexDescriptor& Slot(int order) { return *SlotDescriptor(order); }

[[noreturn]] void DeleteFault(const IndexDescriptor& d, const char* line) {
  Fail(254, "Fehler beim Knotenlöschen:  L:"_cp + line + " " + d.FileName);
}

void FreeNode(const IndexDescriptor& d, int32_t n, const char* line) {
  if (PendingFreeNode != 0) DeleteFault(d, line);
  PendingFreeNode = n;
}

// Replaces the parent's link to `child` by `replacement`.
void Relink(IndexDescriptor& d, int32_t child, int32_t replacement, const char* line) {
  Node& parent = Current(d);
  if (parent.HighChild == child) parent.HighChild = replacement;
  else if (parent.LowChild == child) parent.LowChild = replacement;
  else DeleteFault(d, line);
}

// Makes a copy of a node the current node again (in the descriptor's buffer).
void StandOn(IndexDescriptor& d, const Node& node) {
  d.Buffer = node;
  d.CurrentNode = &d.Buffer;
}

// Node 1 must stay the root: its only child Y moves up into node 1 and the
// root D moves down into Y's old node m, from where the general case removes it.
void MoveRootDown(IndexDescriptor& d, int order, const Node& D) {
  if (D.SelfNode != 1) Damaged(d, "Knoten " + std::to_string(D.SelfNode) + " ohne Vorgänger"_cp);
  const bool high = D.HighChild != 0;
  LoadNode(order, high ? D.HighChild : D.LowChild);  // node 0 for a root without children
  Node Y = Current(d);
  Node YL, YH;
  const bool hasLow = Y.LowChild != 0, hasHigh = Y.HighChild != 0;
  if (hasLow) {
    LoadNode(order, Y.LowChild);
    YL = Current(d);
  }
  if (hasHigh) {
    LoadNode(order, Y.HighChild);
    YH = Current(d);
  }
  const int32_t m = Y.SelfNode;
  Node down = D;
  down.SelfNode = m;
  down.Parent = 1;
  Y.SelfNode = 1;
  Y.Parent = 0;
  if (high) {
    down.LowChild = 0;
    down.HighChild = hasLow ? YL.SelfNode : 0;
    Y.LowChild = m;
    YL.Parent = m;
    YH.Parent = 1;
  } else {
    down.LowChild = hasHigh ? YH.SelfNode : 0;
    down.HighChild = 0;
    Y.HighChild = m;
    YL.Parent = 1;
    YH.Parent = m;
  }
  PutNode(order, down);
  PutNode(order, Y);
  if (hasLow) PutNode(order, YL);
  if (hasHigh) PutNode(order, YH);
  LoadNode(order, m);
}

void RemoveLeaf(IndexDescriptor& d, int order, const Node& X) {
  LoadNode(order, X.Parent);
  Relink(d, X.SelfNode, 0, "1644");
  FreeNode(d, X.SelfNode, "1651");
  WriteCurrentNode(order);
}

void RemoveWithOneChild(IndexDescriptor& d, int order, const Node& X) {
  LoadNode(order, X.HighChild != 0 ? X.HighChild : X.LowChild);
  Current(d).Parent = X.Parent;
  const int32_t child = Current(d).SelfNode;
  WriteCurrentNode(order);
  LoadNode(order, X.Parent);
  Relink(d, X.SelfNode, child, "1686");
  WriteCurrentNode(order);
  FreeNode(d, X.SelfNode, "1692");
}

// X keeps its place and links and takes its successor's key and record;
// the successor's node is freed.
void RemoveWithTwoChildren(IndexDescriptor& d, int order, const Node& X) {
  NextKey();
  const Node S = Current(d);
  if (S.RecNo == X.RecNo) DeleteFault(d, "1708");
  if (S.LowChild != 0) DeleteFault(d, "1715");
  LoadNode(order, S.Parent);
  Relink(d, S.SelfNode, S.HighChild, "1738");
  WriteCurrentNode(order);
  if (S.HighChild != 0) {
    LoadNode(order, S.HighChild);
    Current(d).Parent = S.Parent;
    WriteCurrentNode(order);
  }
  LoadNode(order, X.SelfNode);
  Current(d).SetKey(S.key());
  Current(d).RecNo = S.RecNo;
  WriteCurrentNode(order);
  FreeNode(d, S.SelfNode, "1760");
}

// Runs `change` for every open index of the current area; a change that
// stops half-way leaves that index refused until it is rebuilt.
template <class F>
void ChangeEachIndex(F&& change) {
  for (int slot = 1; slot <= kSlots; ++slot) {
    IndexDescriptor* d = SlotDescriptor(slot);
    if (d == nullptr) continue;
    try {
      change(slot, *d);
    } catch (const Abandon&) {
      // This index and every one after it miss the change: all of them must
      // say so in their headers, or the next open would take a stale index.
      for (int rest = slot; rest <= kSlots; ++rest)
        if (IndexDescriptor* r = SlotDescriptor(rest)) r->Broken = true;
      throw;
    }
  }
}

}  // namespace

void FindLeaf(const std::string& key, int order) {
  IndexDescriptor& d = Slot(order);
  WalkBound bound(d);
  LoadNode(order, 1);
  for (;;) {
    const bool high = CompareKeys(key, Current(d).key()) >= 0;
    if ((high ? Current(d).HighChild : Current(d).LowChild) == 0) return;
    bound.Step();
    LoadChild(order, high);
  }
}

void InsertKey(const std::string& key, int order) {
  IndexDescriptor& d = Slot(order);
  const int32_t recNo = table::TableRecNo();
  d.Walk = 0;
  // The index stands on the new key: neither before the first nor past the last.
  d.AtBof = d.AtEof = false;
  if (table::TableRecCount() == 1) {
    d.Header.FirstRecord = d.Header.LastRecord = d.Header.RecordCount = 1;
    HeaderChanged(order);
    Node root;
    root.RecNo = 1;
    root.SelfNode = 1;
    root.SetKey(key);
    PutNewNode(order, root);
    return;
  }
  FindLeaf(key, order);
  Node& leaf = Current(d);
  const bool leafIsLast = leaf.RecNo == d.Header.LastRecord;
  const bool leafIsFirst = leaf.RecNo == d.Header.FirstRecord;
  const int32_t number = PendingFreeNode != 0 ? PendingFreeNode : d.FileNodes + 1;
  PendingFreeNode = 0;
  const bool wentLow = CompareKeys(key, leaf.key()) < 0;
  (wentLow ? leaf.LowChild : leaf.HighChild) = number;
  const int32_t parent = leaf.SelfNode;
  WriteCurrentNode(order);

  Node node;
  node.SetKey(key);
  node.SelfNode = number;
  node.RecNo = recNo;
  node.Parent = parent;
  PutNewNode(order, node);
  d.HeaderDirty = true;
  if (leafIsLast && !wentLow) {
    d.Header.LastRecord = recNo;
    HeaderChanged(order);
  }
  if (leafIsFirst && wentLow) {
    d.Header.FirstRecord = recNo;
    HeaderChanged(order);
  }
}

void DeleteCurrentNode(int order) {
  IndexDescriptor* slot = SlotDescriptor(order);
  if (slot == nullptr) return;
  IndexDescriptor& d = *slot;
  const OrderScope scope(order);
  const Node D = Current(d);
  if (table::TableRecCount() == 1) {
    d.Header.FirstRecord = d.Header.LastRecord = 0;
    HeaderChanged(order);
  } else {
    if (D.RecNo == d.Header.FirstRecord) {
      StandOn(d, D);
      d.Header.FirstRecord = NextKey();
      HeaderChanged(order);
    }
    if (D.RecNo == d.Header.LastRecord) {
      StandOn(d, D);
      d.Header.LastRecord = PrevKey();
      HeaderChanged(order);
    }
  }
  StandOn(d, D);
  if (D.Parent == 0 && (D.LowChild == 0 || D.HighChild == 0)) MoveRootDown(d, order, D);
  const Node X = Current(d);
  if (X.HighChild == 0 && X.LowChild == 0) RemoveLeaf(d, order, X);
  else if (X.HighChild == 0 || X.LowChild == 0) RemoveWithOneChild(d, order, X);
  else RemoveWithTwoChildren(d, order, X);
  d.Walk = 0;
}

void AppendKeys() {
  ChangeEachIndex([](int slot, IndexDescriptor& d) {
    const std::string key = ComputeKey(slot);
    CheckKeyLength(key, d, "");
    d.Header.RecordCount += 1;
    d.HeaderDirty = true;
    InsertKey(key, slot);
    d.StoredKey = key;
    d.KeyPending = false;
    if (ImmediateFlush) WriteHeader(table::CurrentArea, slot);
  });
}

void ReplaceKeys() {
  const int32_t recNo = table::TableRecNo();
  ChangeEachIndex([recNo](int slot, IndexDescriptor& d) {
    const std::string key = ComputeKey(slot);
    CheckKeyLength(key, d, " [REPLACE]");
    // The old key comes before the record is written (IndexPrepareReplace):
    // by now the field record as read is the new record.
    if (d.KeyPending) Fail(254, "Gespeicherter Schlüssel fehlt. "_cp + d.FileName + " [REPLACE]");
    if (key == d.StoredKey) return;
    if (table::TableRecCount() == 1) {
      LoadNode(slot, 1);
      Current(d).SetKey(key);
      d.StoredKey = key;
      WriteCurrentNode(slot);
      return;
    }
    const OrderScope scope(slot);
    const std::string missing = "Gespeicherter Schlüssel "_cp + d.StoredKey + " nicht gefunden. " +
                                d.FileName + " [REPLACE]";
    if (!SeekKey(d.StoredKey)) Fail(254, missing);
    while (Current(d).RecNo != recNo) {
      const int32_t before = Current(d).SelfNode;
      NextKey();
      if (Current(d).SelfNode == before || Current(d).key() != d.StoredKey) break;
    }
    if (Current(d).RecNo != recNo) Fail(254, missing);
    DeleteCurrentNode(slot);
    InsertKey(key, slot);
    d.StoredKey = key;
  });
}

}  // namespace idx
