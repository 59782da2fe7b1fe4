#include "app/mainscreen.h"

#include "app/recordform.h"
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

namespace {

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

void NextModel() {
  SKIP(1);
  if (dEOF()) {
    if (RecCount() > 1) Bell();
    GoBottom();
  }
}

void PreviousModel() {
  SKIP(-1);
  if (dBOF() && RecCount() > 1) Bell();
}

void AskRecordNumber() {
  PushColors();
  SetColors(1, 7, 7, 1);
  ClearEol(1, 25);
  int32_t n = RecNo();
  SayGet(1, 25, " Bitte geben Sie die Datensatznummer ein : ", &n, GetLongInt, 9, 0);
  SetClearOnType();
  ReadGets();
  if (n >= 1 && n <= RecCount()) {
    GO(n);
  } else {
    // The prompt is longer than the message: clear it, or its end stays visible.
    ClearEol(1, 25);
    plat::GotoXY(1, 25);
    Bell();
    PromptKey("        Ungültige Datensatznummer !!! "_cp);
  }
  PopColors();
}

void GoToCommand() {
  PushMenu();
  PopLib(1, "SCR7");
  switch (MenuChoice) {
    case 1: GoTop(); break;
    case 2: GoBottom(); break;
    case 3: AskRecordNumber(); break;
    default: break;
  }
  PopMenu();
}

// Esc, Up and Down in the bar stand for their command letters.
void MapBarKey() {
  switch (MenuLastKey) {
    case 27: MenuKey = 'E'; break;
    case 5: MenuKey = 'X'; break;
    case 24: MenuKey = 'Y'; break;
    default: break;
  }
}

void RunCommand(char key) {
  switch (key) {
    case 'Y': NextModel(); break;
    case 'X': PreviousModel(); break;
    case 'G': GoToCommand(); break;
    case 'N': RecordForm(FormNew); break;
    case kUmlautA: RecordForm(FormChange); break;
    case 'L': ToggleDeleted(); break;
    default: break;  // "E" ends the loop; the other commands come with their parts
  }
}

}  // namespace

void ShowTodayAt() { SayAt(30, 1, Today()); }

void HelpLine() {
  PushColors();
  SetColors(0, 7, 7, 0);
  ClearEol(1, 25);
  for (const Help& h : kHelpLines)
    if (h.key == MenuKey) SayAt(2, 25, h.text);
  PopColors();
}

void ShowStartScreens() {
  PopLib(1, "SCR1");
  PopLib(1, "SW");
  ShowTodayAt();
  PushWindow(1, 1, 80, 25);
  PopLib(1, "SCR8");
  PromptKey("");
  PopWindow();
}

void CommandLoop() {
  do {
    PopLib(1, "SCR1");
    ShowTodayAt();
    RecordForm(FormShow);
    SetMenuHook(HelpLine);
    PopLib(1, "SCR6");
    MapBarKey();
    RunCommand(MenuKey);
  } while (MenuKey != 'E' && MenuChoice != 0);
}
