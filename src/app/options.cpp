#include "app/options.h"

#include <string>

#include "app/config.h"
#include "app/failure.h"
#include "app/modelindex.h"
#include "app/progress.h"
#include "app/search.h"
#include "app/start.h"
#include "core/errors.h"
#include "core/restore.h"
#include "forms/gets.h"
#include "forms/pictures.h"
#include "forms/readgets.h"
#include "index/index.h"
#include "memo/memo.h"
#include "platform/cp437.h"
#include "screen/library.h"
#include "screen/menus.h"
#include "screen/messages.h"
#include "screen/windows.h"
#include "table/search.h"
#include "table/table.h"
#include "textui/textui.h"

namespace app {

namespace {

constexpr int kLeaveOptions = 6;

// ---- Reorganisation ---------------------------------------------------------------

// An error taken from the shared error state, to be told later.
struct Failure {
  uint16_t number = 0;
  std::string what;
};

Failure TakeFailure() {
  Failure f{core::ErrorNr, core::TakeErrorText()};
  core::ErrorNr = 0;
  return f;
}

void Tell(const Failure& f, std::string_view headline) {
  if (f.number != 0) ShowFailure(headline, f.number, f.what);
}

// The pack reads every record once: the bar counts the reads.
const ProgressUnderMessage* gPackBar = nullptr;
int32_t gPackReads = 0;
void CountPackRead() { gPackBar->Step(++gPackReads); }
void StepPackBar(int32_t done) { gPackBar->Step(done); }

// The table's pack, then the memo file's. The table engine's pack would pack
// the memo file through its hook as well: that hook is left out here, so
// the file is packed once and a failure of either is known apart.
void PackTableAndMemo(Failure& tableFailure, Failure& memoFailure) {
  screen::MessageBox("Löschen der markierten Datensätze ..."_cp, std::string(1, screen::MsgNoWait));
  idx::CloseAllIndexes(table::CurrentArea);
  core::ErrorNr = 0;
  {
    const int32_t count = table::RecCount();
    const ProgressUnderMessage bar(count >= kShowProgressFrom, count);
    gPackBar = &bar;
    gPackReads = 0;
    const core::Restore<void (*)()> progress(table::ReadProgress, CountPackRead);
    const core::Restore<void (*)()> memoPack(table::PackMemo, nullptr);
    table::Pack();
    tableFailure = TakeFailure();
    gPackBar = nullptr;
  }
  if (memo::HasMemoFile()) {
    const ProgressUnderMessage bar(table::RecCount() >= kShowProgressFrom, memo::kPackProgressSteps);
    gPackBar = &bar;
    const core::Restore<void (*)(int32_t)> progress(memo::PackProgress, StepPackBar);
    memo::PackMemoFile();
    gPackBar = nullptr;
  }
  memoFailure = TakeFailure();
  screen::CloseMessage();
}

// ---- Statistics -------------------------------------------------------------------

// Every record that carries the deleted mark, hidden or not, filtered or
// not: its flag byte is read straight from the file.
int32_t CountDeleted() {
  const int32_t count = table::RecCount();
  int32_t deleted = 0;
  screen::StartProgressAt(table::CurrentAlias(), 0, count);
  for (int32_t r = 1; r <= count; ++r) {
    core::ErrorNr = 0;
    const std::string flag = table::Peek(0, r);
    if (core::ErrorNr != 0) break;
    if (flag == "*") ++deleted;
    screen::ProgressStepAt(r);
  }
  screen::StopProgress();
  core::ErrorNr = 0;
  return deleted;
}

bool ReorganisationAdvised(int32_t deleted, int32_t count) {
  // More than 4 % marked: deleted > count / 25.
  return memo::ActiveMemos() < 0.5 || static_cast<int64_t>(deleted) * 25 > count;
}

// ---- Menu -------------------------------------------------------------------------

void ChooseOrderFromMenu() {
  screen::PushMenu();
  screen::PopLib(1, "scr4");
  ChooseOrder();
  screen::PopMenu();
  table::Set_Filter_To(nullptr);
}

void RunOption(int choice) {
  switch (choice) {
    case 1: ChooseOrderFromMenu(); break;
    case 2: FilterSearch(); break;
    case 3: RemoveDeleted(); break;
    case 4: ShowStatistics(); break;
    case 5: SettingsScreen(); break;
    default: break;
  }
}

}  // namespace

void OptionsMenu() {
  screen::PushMenu();
  do {
    screen::PushWindow(1, 1, 80, 25);
    screen::PopLib(1, "SCR0");
    SelectOrder(ModelOrder);
    RunOption(screen::MenuChoice);
    screen::PopWindow();
  } while (screen::MenuLastKey != 27 && screen::MenuChoice != kLeaveOptions);
  screen::PopMenu();
}

void RemoveDeleted() {
  if (table::RecCount() == 0) {
    EmptyTableMessage();
    return;
  }
  if (screen::MessageBox("Alle als gelöscht markierten Datensätze entfernen ? [j/N]"_cp, "JN\x1b\r") != 'J') return;
  Failure tableFailure, memoFailure;
  PackTableAndMemo(tableFailure, memoFailure);
  // Nothing is lost when a pack fails (the table's pack is completed at the
  // next open, the memo file stays whole); the user must know all the same.
  Tell(tableFailure, "Beim Entfernen der gelöschten Modelle trat ein Fehler auf."_cp);
  Tell(memoFailure, "Beim Verdichten der Memodatei trat ein Fehler auf."_cp);
  table::CloseDatabases();
  DeleteModelIndexes();
  // The start-up opens everything again and builds the missing indexes.
  StartApplication();
}

void ShowStatistics() {
  screen::PopLib(1, "scr5");
  textui::PushColors();
  textui::SetColors(0, 3, 3, 0);
  const int32_t count = table::RecCount();
  textui::SayAt(49, 9, textui::IntStr(count, 10));
  textui::SayAt(49, 11, table::LUpdate());
  const int32_t deleted = CountDeleted();
  textui::SayAt(49, 13, textui::IntStr(deleted, 10));
  textui::SayAt(49, 15, ReorganisationAdvised(deleted, count) ? "JA" : "NEIN");
  textui::PopColors();
  textui::PromptKey("");
}

void SettingsScreen() {
  ReadConfig();
  screen::PopLib(1, "SCR10");
  ConfigRecordLayout& c = ConfigRecord;
  forms::SayGet(36, 6, "", &c.ColorScreen, forms::GetType::Logical, 1, 0);
  // A number typed replaces the one shown (the margin's 4 does not become 74).
  forms::SayGet(36, 8, "LPT", &c.PrinterPort, forms::GetType::Byte, 1, 0);
  forms::RANGE("1", "4");
  forms::SetClearOnType();
  forms::SayGet(36, 9, "", &c.PrinterGermanSet, forms::GetType::Logical, 1, 0);
  forms::SayGet(36, 10, "", &c.LabelMargin, forms::GetType::Byte, 2, 0);
  forms::RANGE("0", "99");
  forms::SetClearOnType();
  forms::SayGet(36, 11, "", &c.PrinterNlq, forms::GetType::Logical, 1, 0);
  forms::ReadGets();
  // Also after Esc: the fields already left keep what was typed into them.
  WriteConfig();
}

}  // namespace app
