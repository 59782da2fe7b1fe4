/*
 * Keeps the five sort orders of the model table. Slot 1 to 5 picks entry slot - 1 of kIndexes,
 * which ties an index file to the key routine used both to build and to open it. The key routines
 * read ModelRecord and the current record number, so a key belongs to the record the table stands
 * on.
 */
#include "app/modelindex.h"

#include <string>

#include "app/model.h"
#include "app/progress.h"
#include "core/errors.h"
#include "index/index.h"
#include "platform/files.h"
#include "screen/menus.h"
#include "screen/messages.h"
#include "table/table.h"
#include "textui/textui.h"

namespace app {

int32_t ModelOrder = 1;

namespace {

// With the field at full width, MODELLNR gives keys of 10 + 6 = 16 characters, BEZ 22 + 6 = 28.
template <std::size_t N>
std::string KeyOf(const table::PString<N>& field) {
  std::string key = textui::Upper(idx::FoldUmlauts(field.str()));
  return key + textui::IntStr(table::RecNo(), 6);
}

struct ModelIndex {
  const char* name;  // as handed to Index_On
  const char* file;
  table::KeyRoutine key;
};

constexpr ModelIndex kIndexes[5] = {
    {"QXMODEL0", "QXMODEL0.IND", ModelKey1}, {"QXMODEL1", "QXMODEL1.IND", ModelKey2},
    {"QXMODEL2", "QXMODEL2.IND", ModelKey3}, {"QXMODEL3", "QXMODEL3.IND", ModelKey4},
    {"QXMODEL4", "QXMODEL4.IND", ModelKey5},
};

struct OrderLabel {
  int column, row, width;
};
constexpr OrderLabel kLabels[5] = {{4, 4, 13}, {29, 4, 9}, {50, 4, 16}, {4, 8, 13}, {44, 19, 12}};

// BuildProgress is a plain function pointer, so StepBar finds the bar here; set only while
// BuildModelIndex builds.
const ProgressUnderMessage* gBuildBar = nullptr;

void StepBar(int32_t done, int32_t) { gBuildBar->Step(done); }

void BuildModelIndex(int slot) {
  const std::string text = "Index " + std::to_string(slot) + " wird erstellt .. ";
  screen::MessageBox(text, std::string(1, screen::MsgNoWait));
  {
    const ProgressUnderMessage bar(table::RecCount() >= kShowProgressFrom, 2 * table::RecCount());
    gBuildBar = &bar;
    idx::BuildProgress = StepBar;
    idx::Index_On(kIndexes[slot - 1].name, kIndexes[slot - 1].key);
    // Both pointers are dropped before the block ends and destroys the bar they lead to.
    idx::BuildProgress = nullptr;
    gBuildBar = nullptr;
  }
  screen::CloseMessage();
}

bool Missing(int slot) { return !textui::FileExists(kIndexes[slot - 1].file); }

void OpenSlot(int slot) { idx::Set_Index_To(slot, kIndexes[slot - 1].file, kIndexes[slot - 1].key); }

}  // namespace

const char* ModelIndexFile(int slot) { return kIndexes[slot - 1].file; }

std::string ModelKey1() { return KeyOf(ModelRecord.MODELLNR); }
std::string ModelKey2() { return KeyOf(ModelRecord.KENNUNG); }
std::string ModelKey3() { return KeyOf(ModelRecord.ARCHIVIERT); }
std::string ModelKey4() { return KeyOf(ModelRecord.BEZ); }
std::string ModelKey5() { return KeyOf(ModelRecord.KATNR); }

// Missing files are built first, so that the second loop can open them. A file still missing there
// is not tried again.
void OpenModelIndexes() {
  for (int slot = 1; slot <= 5; ++slot)
    if (Missing(slot)) BuildModelIndex(slot);
  for (int slot = 1; slot <= 5; ++slot) {
    OpenSlot(slot);
    // A file that does not open would leave the catalogue without this order
    // and grow staler with every change: it is built again like a missing one.
    if (core::ErrorNr != 0 && !Missing(slot)) {
      BuildModelIndex(slot);
      OpenSlot(slot);
    }
  }
  ModelOrder = 1;
  // Opening left the table on the first key's record, hidden or not; the
  // record screen starts on the first model it can show.
  table::GoTop();
}

void DeleteModelIndexes() {
  // A missing file counts as deleted; after another failure the loop goes on, and ErrorNr keeps
  // the last one.
  for (const ModelIndex& index : kIndexes)
    if (const uint16_t e = plat::DeleteFile(index.file); e != 0 && e != plat::doserr::FileNotFound) core::ErrorNr = e;
}

void SelectOrder(int order) {
  idx::SET_ORDER_TO(order);
  for (int k = 1; k <= 5; ++k) {
    const OrderLabel& l = kLabels[k - 1];
    textui::ColorArea(l.column, l.row, l.width, k == order ? 1 : 0, 7);
  }
}

void ChooseOrder() {
  const int choice = screen::MenuChoice;
  if (screen::MenuLastKey == 27 || choice < 1 || choice > 5) return;
  // Read before the order changes, so that GO can return to the same model. ModelOrder is set too,
  // because CommandLoop applies it again on each pass.
  const int32_t recNo = table::RecNo();
  ModelOrder = choice;
  SelectOrder(choice);
  table::GO(recNo);
}

}  // namespace app
