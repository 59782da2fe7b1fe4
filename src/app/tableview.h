// The "T" command: every model in the table view, in the current order,
// only to look at and move in; it ends on the model of the cursor row.
#pragma once

namespace app {

void TableView();

}  // namespace app
