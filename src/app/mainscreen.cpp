/*
 * Runs the main screen as a loop around one menu bar. Each pass loads the screen, applies
 * ModelOrder, shows the current model and lets the bar leave its result in MenuKey, MenuLastKey
 * and MenuChoice, on which the command is chosen. Leafing just moves the table's current record,
 * so the move becomes visible when the next pass draws the form.
 */
#include "app/mainscreen.h"

#include "app/freetexts.h"
#include "app/modelindex.h"
#include "app/options.h"
#include "app/printing.h"
#include "app/recordform.h"
#include "app/search.h"
#include "app/tableview.h"
#include "datetime/dates.h"
#include "forms/gets.h"
#include "forms/readgets.h"
#include "textui/textui.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/library.h"
#include "screen/menus.h"
#include "screen/windows.h"
#include "table/table.h"

namespace app {

namespace {

// A constant expression, because RunCommand uses this code page 437 byte as a case label.
constexpr char kUmlautA = "Ä"_cp.text[0];

struct Help {
  char key;
  plat::Cp437Text text;
};

constexpr Help kHelpLines[] = {
    {'S', "MODELL suchen nach Nr.,Kennung, Datum, Bezeichnung, Katalognr. oder Global"_cp},
    {'L', "Aktuell angezeigtes MODELL löschen "_cp},
    {kUmlautA, "Aktuellen Datensatz ändern"_cp},
    {'N', "Anfügen eines neuen Modells"_cp},
    {'D', "Drucken von Etiketten und Listen"_cp},
    {'T', "Alle Modelle in tabellarischer Übersicht"_cp},
    {'E', "Programm beenden und Rückkehr zum Betriebssystem"_cp},
    {'M', "Allg. Bemerkungen, Technische Daten und Ersatzteile in Textform festhalten"_cp},
    {'G', "Zum Dateianfang, Dateiende oder zu einer Datensatznummer springen"_cp},
    {'O', "Wechsel zum Optionsmenue (Information, Reorganisation, Sortierkrit. usw."_cp},
};

// A SKIP past the last model sets dEOF, and GoBottom then returns to a real record. The bell stays
// silent with one model or none.
void NextModel() {
  table::SKIP(1);
  if (table::dEOF()) {
    if (table::RecCount() > 1) textui::Bell();
    table::GoBottom();
  }
}

void PreviousModel() {
  table::SKIP(-1);
  if (table::dBOF() && table::RecCount() > 1) textui::Bell();
}

void AskRecordNumber() {
  textui::PushColors();
  textui::SetColors(1, 7, 7, 1);
  textui::ClearEol(1, 25);
  int32_t n = table::RecNo();
  forms::SayGet(1, 25, " Bitte geben Sie die Datensatznummer ein : ", &n, forms::GetType::LongInt, 9, 0);
  forms::SetClearOnType();
  forms::ReadGets();
  // n starts as the current record, so an unchanged prompt stays put; in an empty table the range
  // is 1 to 0 and no number passes.
  if (n >= 1 && n <= table::RecCount()) {
    table::GO(n);
  } else {
    // The prompt is longer than the message: clear it, or its end stays visible.
    textui::ClearEol(1, 25);
    plat::GotoXY(1, 25);
    textui::Bell();
    textui::PromptKey("        Ungültige Datensatznummer !!! "_cp);
  }
  textui::PopColors();
}

void GoToCommand() {
  screen::PushMenu();
  screen::PopLib(1, "SCR7");
  switch (screen::MenuChoice) {
    case 1: table::GoTop(); break;
    case 2: table::GoBottom(); break;
    case 3: AskRecordNumber(); break;
    default: break;
  }
  screen::PopMenu();
}

// Esc, Up and Down in the bar stand for their command letters.
void MapBarKey() {
  switch (screen::MenuLastKey) {
    case 27: screen::MenuKey = 'E'; break;
    case 5: screen::MenuKey = 'X'; break;
    case 24: screen::MenuKey = 'Y'; break;
    default: break;
  }
}

void RunCommand(char key) {
  switch (key) {
    case 'Y': NextModel(); break;
    case 'X': PreviousModel(); break;
    case 'G': GoToCommand(); break;
    case 'N': RecordForm(FormMode::New); break;
    case kUmlautA: RecordForm(FormMode::Change); break;
    case 'L': ToggleDeleted(); break;
    case 'T': TableView(); break;
    case 'S': SearchCommand(); break;
    case 'D': PrintCommand(); break;
    case 'M': EditFreeText(); break;
    case 'O': OptionsMenu(); break;
    default: break;  // "E" ends the loop; commands not built yet do nothing
  }
}

}  // namespace

void ShowTodayAt() { textui::SayAt(30, 1, datetime::Today()); }

// Runs as the hook while the bar is open, hence the saved colours; a key without an entry leaves
// the row blank.
void HelpLine() {
  textui::PushColors();
  textui::SetColors(0, 7, 7, 0);
  textui::ClearEol(1, 25);
  for (const Help& h : kHelpLines)
    if (h.key == screen::MenuKey) textui::SayAt(2, 25, h.text);
  textui::PopColors();
}

void ShowStartScreens() {
  screen::PopLib(1, "SCR1");
  screen::PopLib(1, "SW");
  ShowTodayAt();
  // Keeps the main screen under SCR8, so that PopWindow brings it back after the key.
  screen::PushWindow(1, 1, 80, 25);
  screen::PopLib(1, "SCR8");
  textui::PromptKey("");
  screen::PopWindow();
}

void CommandLoop() {
  do {
    screen::PopLib(1, "SCR1");
    ShowTodayAt();
    // Must follow SCR1: the label colours go onto the freshly loaded screen.
    SelectOrder(ModelOrder);
    RecordForm(FormMode::Show);
    ShowTechnicalData();
    screen::SetMenuHook(HelpLine);
    screen::PopLib(1, "SCR6");
    MapBarKey();
    // The loop condition reads MenuKey and MenuChoice after the command has run, which is why
    // GoToCommand brackets its own menu with PushMenu and PopMenu.
    RunCommand(screen::MenuKey);
  } while (screen::MenuKey != 'E' && screen::MenuChoice != 0);
}

}  // namespace app
