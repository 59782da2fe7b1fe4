#include "app/freetexts.h"

#include "app/mainscreen.h"
#include "app/model.h"
#include "app/recordform.h"
#include "editor/editor.h"
#include "memo/memo.h"
#include "platform/cp437.h"
#include "screen/library.h"
#include "screen/menus.h"
#include "table/table.h"
#include "textui/textui.h"

namespace app {

namespace {

struct FreeText {
  table::Int32LE ModelRecordLayout::*member;
  int bottom;
  plat::Cp437Text title;
};

// In the order of the menu SCR11.
constexpr FreeText kFreeTexts[] = {
    {&ModelRecordLayout::ERSATZ, 22, "Ersatzteilliste / Verlassen mit F10 / Hilfe mit F1"_cp},
    {&ModelRecordLayout::STD, 20, "Spezielle Technische Daten / Verlassen mit F10 / Hilfe mit F1"_cp},
    {&ModelRecordLayout::BEMERKUNG, 20, "Allgemeine Bemerkungen / Verlassen mit F10 / Hilfe mit F1"_cp},
};

bool HasCurrentModel() { return table::RecCount() > 0 && table::RecNo() >= 1 && table::RecNo() <= table::RecCount(); }

void EditText(const FreeText& text) {
  editor::SetMemoWindow(3, 9, 78, text.bottom, 65, text.title);
  editor::SetMemoColor(3, 0, 3);
  editor::SetMemoColor(1, 0, 3);
  // F10 saves and leaves, as the window's title says.
  editor::ExtKeyTable[68] = editor::cmd::SaveAndLeave;
  table::Int32LE& member = ModelRecord.*text.member;
  int32_t block = member;
  memo::EditMemo(block, "NOSTATUS");
  // A removed text is stored as well: the record must not keep naming it.
  const bool changed = memo::EditResult == memo::EditOutcome::Save ||
                       (memo::EditResult == memo::EditOutcome::Remove && block != member);
  if (!changed) return;
  member = block;
  table::Replace();
  ReportWriteFailure();
}

}  // namespace

void ShowTechnicalData() {
  editor::SetMemoWindow(44, 8, 76, 14, 0, "");
  editor::SetMemoColor(3, 0, 7);
  editor::SetMemoColor(1, 0, 7);
  int32_t block = ModelRecord.STD;
  memo::EditMemo(block, "Show NoRestore NoStatus");
}

void EditFreeText() {
  // The texts belong to a model: without one there is nothing to write them to.
  if (!HasCurrentModel()) return textui::Bell();
  screen::PushMenu();
  screen::PopLib(1, "SCR11");
  const int choice = screen::MenuChoice;
  screen::PopLib(1, "SCR1");
  ShowTodayAt();
  RecordForm(FormMode::Show);
  if (choice >= 1 && choice <= 3) EditText(kFreeTexts[choice - 1]);
  screen::PopMenu();
}

}  // namespace app
