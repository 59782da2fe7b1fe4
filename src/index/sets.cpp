// Index sets of the 30 work areas: opening and closing slots, the order
// switch, the stored keys, the hooks through which the table engine drives
// the engine, its start-up and its shutdown step.
#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "core/country.h"
#include "core/errors.h"
#include "index/engine.h"
#include "platform/cp437.h"
#include "table/table.h"

namespace idx {

bool FoundFlag = false;
bool SoftSearch = false;
bool QuietSearch = false;
bool ImmediateFlush = false;
void (*BuildProgress)(int32_t done, int32_t total) = nullptr;
int CurrentOrderSlot = 1;
int32_t PendingFreeNode = 0;

namespace {

// Slot 0 stands for an area number out of range and stays empty.
std::array<AreaIndexes, table::kWorkAreas + 1> gAreas;

void Arrange(AreaIndexes& area, int n) {
  for (int k = 1; k <= kSlots; ++k)
    area.Slots[static_cast<std::size_t>(k)] =
        area.OpeningOrder[static_cast<std::size_t>(OpeningPlace(k, n))].get();
}

bool AnySlotUsed(const AreaIndexes& area) {
  return std::any_of(area.Slots.begin(), area.Slots.end(), [](IndexDescriptor* d) { return d != nullptr; });
}

// The descriptor keeps its position in its own buffer, apart from the
// area's cache and scratch node.
void Detach(IndexDescriptor& d) {
  if (d.CurrentNode == &d.Buffer) return;
  d.Buffer = *d.CurrentNode;
  d.CurrentNode = &d.Buffer;
}

uint8_t OrderInUse() {
  const AreaIndexes& area = CurrentIndexes();
  return AnySlotUsed(area) ? area.OrderNumber : 0;
}

std::string OrderLabel(int n) { return " [SET_ORDER_TO(" + std::to_string(n) + ")]"; }

std::string SetIndexLabel(std::string_view name, int order) {
  return " [SET_INDEX_TO(<>," + std::string(name) + "," + std::to_string(order) + ")]";
}

// A movement hook: an error leaves the controlling index where it was, but
// at its end when the move had already taken the table past its last record
// (so that dEOF tells the truth about the table).
template <class F>
void Moving(F&& move) {
  IndexDescriptor* d = SlotDescriptor(1);
  const Node before = d ? *d->CurrentNode : Node{};
  const bool atBof = d && d->AtBof, atEof = d && d->AtEof;
  if (Guarded(move) || d == nullptr || SlotDescriptor(1) != d) return;
  d->Buffer = before;
  d->CurrentNode = &d->Buffer;
  d->AtBof = atBof;
  d->AtEof = atEof || table::TableRecNo() > table::TableRecCount();
}

int32_t MovingTo(int32_t (*step)()) {
  int32_t recNo = table::TableRecNo();  // what an error leaves: the record the table is on
  Moving([&] { recNo = step(); });
  return recNo;
}

bool HookHasIndex() { return SlotDescriptor(1) != nullptr; }
int32_t HookTop() { return MovingTo(FindFirstRec); }
int32_t HookBottom() { return MovingTo(FindLastRec); }
int32_t HookNext() { return MovingTo(NextKey); }
int32_t HookPrev() { return MovingTo(PrevKey); }
bool HookEof() { return SlotDescriptor(1) && SlotDescriptor(1)->AtEof; }
bool HookBof() { return SlotDescriptor(1) && SlotDescriptor(1)->AtBof; }
void HookSetEof() {
  if (IndexDescriptor* d = SlotDescriptor(1)) d->AtEof = true;
}
void HookSetBof() {
  if (IndexDescriptor* d = SlotDescriptor(1)) d->AtBof = true;
}
void HookSync() { Moving(SyncToRecord); }
// The last key change failed: the keys that follow it are stored at once,
// so that the failure is told (and checked) again; else they are deferred.
bool gKeyChangeFailed = false;
void HookRememberKeys() { Guarded(std::exchange(gKeyChangeFailed, false) ? StoreKeys : DeferKeys); }
void HookAppend() { gKeyChangeFailed = !Guarded(AppendKeys); }
void HookReplace() { gKeyChangeFailed = !Guarded(ReplaceKeys); }
// Before the record is written: the keys of the record as read are made
// where a move deferred them, and each index whose key the field record
// changes (the key routines read the caller's new values) says "unsaved".
void HookPrepareReplace() {
  Guarded([] {
    EnsureStoredKeys();
    for (int slot = 1; slot <= kSlots; ++slot)
      if (IndexDescriptor* d = SlotDescriptor(slot); d && ComputeKey(slot) != d->StoredKey) MarkUnsaved(*d);
  });
}
void HookReindex() { REINDEX(); }
void HookClose() { CloseAllIndexes(table::CurrentArea); }
std::string HookFileName(uint8_t order) {
  const IndexDescriptor* d = SlotDescriptor(order);
  return d ? d->FileName : std::string();
}
KeyRoutine HookKeyRoutine(uint8_t order) {
  const IndexDescriptor* d = SlotDescriptor(order);
  return d ? d->KeyFunction : nullptr;
}
bool HookAscending(uint8_t order) {
  const IndexDescriptor* d = SlotDescriptor(order);
  return d == nullptr || !d->Descending;
}
bool HookSoundCode(uint8_t order) {
  const IndexDescriptor* d = SlotDescriptor(order);
  return d != nullptr && d->Soundex;
}

void InstallHooks() {
  table::HasIndex = HookHasIndex;
  table::IndexTop = HookTop;
  table::IndexBottom = HookBottom;
  table::IndexNext = HookNext;
  table::IndexPrev = HookPrev;
  table::IndexEof = HookEof;
  table::IndexBof = HookBof;
  table::IndexSync = HookSync;
  table::IndexSetEof = HookSetEof;
  table::IndexSetBof = HookSetBof;
  table::IndexRememberKeys = HookRememberKeys;
  table::IndexAppend = HookAppend;
  table::IndexReplace = HookReplace;
  table::IndexPrepareReplace = HookPrepareReplace;
  table::IndexReindex = HookReindex;
  table::IndexClose = HookClose;
  table::IndexFileName = HookFileName;
  table::IndexKeyRoutine = HookKeyRoutine;
  table::IndexAscending = HookAscending;
  table::IndexSoundCode = HookSoundCode;
  table::IndexFoundFlag = &FoundFlag;
  table::IndexPresent = true;
}

void Shutdown() {
  DropSortFile();
  for (uint8_t wa = 1; wa <= table::kWorkAreas; ++wa) CloseAllIndexes(wa);
}

}  // namespace

AreaIndexes& Area(uint8_t wa) { return gAreas[wa <= table::kWorkAreas ? wa : 0]; }
AreaIndexes& CurrentIndexes() { return Area(table::CurrentArea); }

IndexDescriptor* SlotDescriptor(int order) {
  if (order < 1 || order > kSlots) return nullptr;
  return CurrentIndexes().Slots[static_cast<std::size_t>(order)];
}

int OpeningPlace(int order, int n) { return order == 1 ? n : order == n ? 1 : order; }

void Fail(uint16_t number, std::string_view text) {
  core::RaiseError(number, text);
  throw Abandon{};
}

void LeaveOnTableError() {
  if (core::ErrorNr != 0) throw Abandon{};
}

bool TakeOption(std::string& name, std::string_view option) {
  const std::size_t at = name.find(option);
  if (at == std::string::npos) return false;
  name.erase(at, option.size());
  return true;
}

void ResetAfterError() {
  SoftSearch = QuietSearch = false;
  CurrentOrderSlot = 1;
  PendingFreeNode = 0;
}

namespace {

void StoreKey(int slot, IndexDescriptor& d) {
  const std::string key = ComputeKey(slot);
  CheckKeyLength(key, d, " [REPLACE/APPEND]");
  d.StoredKey = key;
  d.KeyPending = false;
}

}  // namespace

void StoreKeys() {
  for (int slot = 1; slot <= kSlots; ++slot)
    if (IndexDescriptor* d = SlotDescriptor(slot)) StoreKey(slot, *d);
}

void DeferKeys() {
  for (int slot = 1; slot <= kSlots; ++slot)
    if (IndexDescriptor* d = SlotDescriptor(slot)) d->KeyPending = true;
}

void EnsureStoredKeys() {
  bool pending = false;
  for (int slot = 1; slot <= kSlots; ++slot)
    if (IndexDescriptor* d = SlotDescriptor(slot)) pending = pending || d->KeyPending;
  if (!pending) return;
  // The key routines read the field record: they see it as it was read,
  // whatever the caller has put into it since.
  table::WithFieldsAsRead([](void*) {
    for (int slot = 1; slot <= kSlots; ++slot)
      if (IndexDescriptor* d = SlotDescriptor(slot); d && d->KeyPending) StoreKey(slot, *d);
  }, nullptr);
}

void SetIndex(int order, std::string_view givenName, KeyRoutine routine) {
  core::ErrorNr = 0;
  if (order < 1 || order > kSlots)
    Fail(220, "Indexdatei-Anordnungsparameter außer Reichweite [Set_Index_To(<>,"_cp +
                  std::string(givenName) + "," + std::to_string(order) + ")]");
  if (core::TrimRight(givenName).empty()) {
    CloseIndexFile(table::CurrentArea, order);
    return;
  }
  std::string name = UpperText(givenName);
  const bool cacheWanted = !TakeOption(name, " NOCACHE");
  const bool soundex = TakeOption(name, " SOUNDEX");
  const bool descending = TakeOption(name, " DESCENDING");
  if (routine == nullptr)
    Fail(220, "Versuch die Indexdatei mit NIL-Zeiger zu öffnen."_cp + SetIndexLabel(name, order));
  if (table::CurrentWorkArea() == nullptr)
    Fail(215, "Versuch die Indexdatei "_cp + name + " ohne offene DBF Datei zu öffnen."_cp +
                  SetIndexLabel(name, order));
  {
    const OrderScope opening(order);
    CloseIndexFile(table::CurrentArea, order);
    OpenIndexFile(routine, name, order, cacheWanted, soundex, descending);
  }
  StoreKeys();
}

void SetOrder(int n) {
  core::ErrorNr = 0;
  if (table::CurrentWorkArea() == nullptr)
    Fail(215, "Keine Datei im aktuellen Arbeitsbereich geöffnet"_cp + OrderLabel(n));
  AreaIndexes& area = CurrentIndexes();
  if (area.Slots[1] == nullptr)
    Fail(221, "Primärer Index nicht geöffnet. (DBF="_cp + table::TableFileName() + ")" + OrderLabel(n));
  if (OrderInUse() == n) return;
  if (n < 1 || n > kSlots)
    Fail(220, "Unzulässige Indexdatei-Folge: SET_ORDER_TO. (DBF="_cp + table::TableFileName() + ")" +
                  OrderLabel(n));
  if (!area.OpeningOrder[static_cast<std::size_t>(n)])
    Fail(221, "Indexdatei nicht geöffnet.. (DBF="_cp + table::TableFileName() + ")" + OrderLabel(n));

  const bool wasAtEof = area.Slots[1]->AtEof;
  Detach(*area.Slots[1]);
  Arrange(area, n);
  // Set with the arrangement, so that a failure below never leaves the two apart.
  area.OrderNumber = static_cast<uint8_t>(n);
  IndexDescriptor& controlling = *area.Slots[1];
  Detach(controlling);
  if (area.NodeCache) area.NodeCache->fill(Node{});

  if (table::TableRecCount() == 0) {
    StoreKeys();
    return;
  }
  if (wasAtEof) {
    int32_t past = table::TableRecCount() + 1;
    table::TableGoRecord(past);
    LeaveOnTableError();
    FindLastRec();
    controlling.AtEof = true;
    ParkOnScratch(table::CurrentArea, 1, controlling.CurrentNode->SelfNode);
  } else {
    SyncToRecord();
  }
  StoreKeys();
}

void StartIndexEngine() {
  for (AreaIndexes& area : gAreas) DropIndexes(area);
  CurrentOrderSlot = 1;
  FoundFlag = SoftSearch = QuietSearch = false;
  PendingFreeNode = 0;
  ImmediateFlush = false;
  BuildProgress = nullptr;
  InstallHooks();
  core::UnregisterShutdown(Shutdown);
  core::RegisterShutdown(Shutdown);
}

void Set_Index_To(int order, std::string_view name, KeyRoutine routine) {
  Guarded([&] { SetIndex(order, name, routine); });
}

void SET_ORDER_TO(int n) {
  Guarded([&] { SetOrder(n); });
}

uint8_t CurrentOrder() {
  uint8_t order = 0;
  Guarded([&] {
    if (table::CurrentWorkArea() == nullptr)
      Fail(215, "Keine Datei im aktuellen Arbeitsbereich geöffnet [CurrentOrder]"_cp);
    order = OrderInUse();
  });
  return order;
}

void CloseAllIndexes(uint8_t wa) {
  const bool halt = core::HaltOnError;
  core::HaltOnError = false;
  core::ErrorNr = 0;
  for (int slot = 1; slot <= kSlots; ++slot) Guarded([&] { CloseIndexFile(wa, slot); });
  core::HaltOnError = halt;
}

void FIND(std::string_view text) {
  Moving([&] { FindKey(text); });
}

}  // namespace idx
