#include "app/start.h"

#include "app/config.h"
#include "app/model.h"
#include "app/modelindex.h"
#include "app/search.h"
#include "browse/browse.h"
#include "core/errors.h"
#include "datetime/clock.h"
#include "datetime/dates.h"
#include "editor/editor.h"
#include "forms/gets.h"
#include "index/index.h"
#include "memo/memo.h"
#include "picker/picker.h"
#include "textui/textui.h"
#include "platform/console.h"
#include "report/report.h"
#include "screen/library.h"
#include "screen/messages.h"
#include "screen/windows.h"
#include "table/table.h"

namespace app {

namespace {

// The colour screens need ColorScreen 1 and a colour display. Any other
// setting, and a monochrome display (--mono, a terminal without colours),
// gets the monochrome library together with the monochrome mode: the colour
// library on a monochrome display shows its frames underlined and its hot
// keys unmarked, and a library without its mode mixes the two.
bool UseColourScreens() { return ConfigRecord.ColorScreen == 1 && plat::VideoMode() != 7; }

void OpenScreenLibrary() { screen::OpenLibrary(1, UseColourScreens() ? kColourLibrary : kMonoLibrary, true); }

void SetToolkitOptions() {
  table::SetDeletedOn();
  screen::ShiftLibraryRows();
  datetime::SetCenturyOn();
  table::SetHaltOnErrorOff();
  textui::SetCountry(5);
  screen::ShiftLibraryRows();
  textui::SetRowColMode(0);
  textui::SetBell(1000, 2, 25);
  textui::CursorOff();
  textui::EnableEscape();
  table::SetFlushOn();
  datetime::SetClockFormat("HH:MM:SS");
  datetime::SetClockPosition(42, 1);
  table::ActivityAt(1, 1);
  table::ActivityOn();
  textui::ExplodeDelay = 10;
  ResetSearchTexts();
  browse::BrowseWindow(3, 5, 78, 22, 65, "Beenden mit -ESC- oder -Enter- ");
  screen::SetProgressBox(10, 12, 70, 14, 65, "WITHSCALE");
}

// Black on light grey, fields light grey on black, the table view's colours.
void SetFormColors() {
  textui::SetColors(0, 7, 7, 0);
  textui::SetActiveColor(7, 0);
  browse::BrowseColors(14, 4, 0, 7, 14, 0);
}

void SetScreenColors() {
  if (!UseColourScreens()) {
    screen::SetMonoDisplay();
    return;
  }
  SetFormColors();
  datetime::SetClockColor(0, 7);
  screen::SetMessageColors(7, 5, 15, 5);
  screen::SetProgressColors(7, 4, 0, 4);
}

// A model table (or memo file) that cannot be created or opened ends the
// program on the halt screen with the table engine's error and its number as
// exit code: the catalogue must not look empty and drop what is typed.
void HaltOnTableError() {
  if (core::ErrorNr != 0) core::FatalError();
}

void OpenModelTable() {
  if (!textui::FileExists(kModelTable)) {
    CreateModelTable(kModelTable);
    HaltOnTableError();
  }
  table::Select(0);
  table::USE("QXMODELL", &ModelRecord, sizeof ModelRecord);
  HaltOnTableError();
}

}  // namespace

void StartSubsystems() {
  core::StartRuntimeServices();
  screen::StartWindows();
  datetime::InitClock();
  report::StartReports();
  table::StartTableEngine();
  idx::StartIndexEngine();
  textui::StartFormsUtils();
  forms::StartGets();
  browse::StartBrowse();
  screen::StartMessageBoxes();
  datetime::StartDates();
  memo::StartMemo();
  picker::InitPick();
  editor::StartEditor();
}

void StartApplication() {
  plat::ClrScr();
  ReadConfig();
  OpenScreenLibrary();
  SetToolkitOptions();
  SetScreenColors();
  OpenModelTable();
  OpenModelIndexes();
  SelectOrder(1);
  datetime::StartClock();
  // The activity indicator's cell stands out from the title row.
  textui::ColorArea(1, 1, 1, 0, 7);
}

void StartFileBrowser() {
  datetime::SetCenturyOn();
  textui::SetCountry(5);
  textui::SetBell(1000, 2, 25);
  table::SetFlushOn();
  textui::CursorOff();
  if (plat::VideoMode() != 7) SetFormColors();
}

void EndApplication() {
  datetime::StopClock();
  textui::SetColors(7, 0, 0, 7);
  plat::ClrScr();
  core::EndProgram(0);
}

}  // namespace app
