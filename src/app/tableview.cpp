#include "app/tableview.h"

#include "app/search.h"
#include "browse/browse.h"
#include "screen/windows.h"
#include "table/table.h"
#include "textui/textui.h"

namespace app {

namespace {

constexpr const char* kTableViewCommand =
    "Fields [MODELLNR KENNUNG BEZ BAUJAHR ANTRIEB LEISTUNG GETRIEBE LAENGE BREITE FARBE "
    "HERSTELLER KATNR ] PLAIN";

}  // namespace

void TableView() {
  if (table::RecCount() == 0) {
    EmptyTableMessage();
    return;
  }
  screen::PushWindow(1, 1, 80, 25);
  textui::PushColors();
  textui::SetColors(0, 7, 7, 0);
  // After leafing past the last model the view starts on the last one.
  if (table::dEOF()) table::GoBottom();
  browse::BROWSE(kTableViewCommand);
  textui::PopColors();
  screen::PopWindow();
}

}  // namespace app
