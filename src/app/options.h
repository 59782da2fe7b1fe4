// The options command "O": the options menu SCR0, which stays open until Esc
// or its sixth entry, with the choice of the order, the filter, the removal
// of the models marked deleted (the reorganisation), the statistics with
// their advice and the settings screen over Install.dat.
#pragma once

namespace app {

// The "O" command.
void OptionsMenu();

// Asks, then removes the models marked deleted from the table and the texts
// no model refers to any more from the memo file, and builds the five
// indexes anew through the application's start-up. A failing pack is told;
// the indexes are rebuilt all the same.
void RemoveDeleted();

// The statistics screen SCR5: number of models, date of the last change,
// models marked deleted (hidden or not), and whether a reorganisation is
// advised (less than half of the memo file in use, or more than 4 % of the
// models marked deleted).
void ShowStatistics();

// The settings screen SCR10: screen type, printer port, German character
// set, label margin and NLQ switch, written back to Install.dat however the
// form ends. The printer settings count from the next print, the screen
// type from the next start.
void SettingsScreen();

}  // namespace app
