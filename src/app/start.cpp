#include "app/start.h"

#include "app/config.h"
#include "app/model.h"
#include "core/errors.h"
#include "datetime/dates.h"
#include "forms/gets.h"
#include "textui/textui.h"
#include "platform/console.h"
#include "screen/library.h"
#include "screen/messages.h"
#include "screen/windows.h"
#include "table/table.h"

namespace {

// The colour screens need ColorScreen 1 and a colour display. Any other
// setting, and a monochrome display (--mono, a terminal without colours),
// gets the monochrome library together with the monochrome mode: the colour
// library on a monochrome display shows its frames underlined and its hot
// keys unmarked, and a library without its mode mixes the two.
bool UseColourScreens() { return ConfigRecord.ColorScreen == 1 && plat::VideoMode() != 7; }

void OpenScreenLibrary() { OpenLibrary(1, UseColourScreens() ? "COLOR.LIB" : "MONO.LIB", true); }

void SetToolkitOptions() {
  SetDeletedOn();
  ShiftLibraryRows();
  SetCenturyOn();
  SetHaltOnErrorOff();
  SetCountry(5);
  ShiftLibraryRows();
  SetRowColMode(0);
  SetBell(1000, 2, 25);
  CursorOff();
  EnableEscape();
  SetFlushOn();
  ActivityAt(1, 1);
  ActivityOn();
  ExplodeDelay = 10;
  SetProgressBox(10, 12, 70, 14, 65, "WITHSCALE");
}

void SetScreenColors() {
  if (!UseColourScreens()) {
    SetMonoDisplay();
    return;
  }
  SetColors(0, 7, 7, 0);
  SetActiveColor(7, 0);
  SetMessageColors(7, 5, 15, 5);
  SetProgressColors(7, 4, 0, 4);
}

void OpenModelTable() {
  if (!FileExists(kModelTable)) CreateModelTable(kModelTable);
  Select(0);
  USE("QXMODELL", &ModelRecord, sizeof ModelRecord);
}

}  // namespace

void StartSubsystems() {
  StartRuntimeServices();
  StartWindows();
  StartTableEngine();
  StartFormsUtils();
  StartGets();
  StartMessageBoxes();
  StartDates();
}

void StartApplication() {
  plat::ClrScr();
  ReadConfig();
  OpenScreenLibrary();
  SetToolkitOptions();
  SetScreenColors();
  OpenModelTable();
  // The activity indicator's cell stands out from the title row.
  ColorArea(1, 1, 1, 0, 7);
}

void EndApplication() {
  SetColors(7, 0, 0, 7);
  plat::ClrScr();
  EndProgram(0);
}
