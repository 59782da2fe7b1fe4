// The main screen: the start screens, the command loop with its menu bar and
// help line, leafing through the models and going to a record.
#pragma once

namespace app {

void ShowStartScreens();
// Runs until the user ends the program ("E" or Esc in the menu bar).
void CommandLoop();
// The menu hook of the bar: the help line of the highlighted command.
void HelpLine();
// Today's date at column 30 of row 1.
void ShowTodayAt();

}  // namespace app
