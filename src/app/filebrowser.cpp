#include "app/filebrowser.h"

#include "app/start.h"
#include "browse/browse.h"
#include "core/errors.h"
#include "forms/readgets.h"
#include "index/index.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "screen/messages.h"
#include "table/dbf.h"
#include "table/table.h"
#include "textui/textui.h"

namespace app {

namespace {

uint8_t gOrderField = 0;

// The order field's stored bytes: texts, right-aligned numbers, dates
// (YYYYMMDD) and flags sort as the file holds them, in one fixed length.
std::string OrderKey() {
  const table::WorkArea* a = table::CurrentWorkArea();
  const table::FieldDesc& f = a->Fields[gOrderField - 1];
  return std::string(reinterpret_cast<const char*>(a->RecordBuffer + f.Offset), f.Length);
}

// Builds the temporary index on `field` and makes it control the order;
// returns its name. Failures halt: HaltOnError is still on.
std::string OpenOrder(const std::string& field) {
  gOrderField = table::FieldNo(field);
  if (gOrderField == 0)
    core::RaiseError(220, "Das Feld " + field + " gibt es nicht in " + table::CurrentDbf() +
                              ". [--order]");
  const std::string index = table::MemoBaseName(table::CurrentDbf()) + ".IND";
  // Another program's file of that name is never written over.
  if (textui::FileExists(index))
    core::RaiseError(220, "Die Datei " + index + " gibt es schon; --order legt sie selbst an "_cp +
                              "und löscht sie am Ende. [--order]"_cp);
  idx::Index_On(index, OrderKey);
  idx::Set_Index_To(1, index, OrderKey);
  table::GoTop();
  return index;
}

bool AppendToEmptyTable() {
  const char answer = screen::MessageBox(
      "Die Tabelle ist leer.;Einen leeren Datensatz anhängen? (J/N)"_cp, "JN\x1b");
  if (answer != 'J') return false;
  table::ClearRecord();
  table::Append();
  return table::RecCount() > 0;
}

}  // namespace

void RunFileBrowser(const std::string& file, const std::string& orderField) {
  StartSubsystems();
  StartFileBrowser();
  table::Select(1);
  // HaltOnError is still on: a file that is no table ends the program here
  // with the error's text, before anything is written.
  table::USE(file, nullptr, 0);
  const std::string index = orderField.empty() ? std::string() : OpenOrder(orderField);
  table::SetHaltOnErrorOff();
  browse::BrowseWindow(1, 1, 80, 25, 0, " " + file + " ");
  // The view shows records only: an empty table gets a first one on request,
  // and a view that ended by itself (a pack that left nothing) asks again.
  for (;;) {
    if (table::RecCount() == 0 && !AppendToEmptyTable()) break;
    browse::BROWSE("COMMAND");
    if (forms::SGLastKey != 0) break;  // Enter or Esc
  }
  table::CloseDatabases();
  if (!index.empty()) plat::DeleteFile(index);
  EndApplication();
}

}  // namespace app
