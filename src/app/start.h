// Start of the application: the start-up of every subsystem in its fixed
// order, then the application's own start (settings, screen library, toolkit
// options, colours, the model table).
#pragma once

namespace app {

// Starts the subsystems below the application, in the order the toolkit
// needs: runtime services, windows and menus, clock, table engine, index
// engine, forms, message boxes, dates, file picker.
void StartSubsystems();

// The application's start-up; run again after deleted records were removed.
void StartApplication();

// The toolkit settings of --browse: German numbers and dates with four-digit
// years, the catalogue's bell and colours, every write flushed at once.
void StartFileBrowser();

// The normal end: clock stopped, colours reset, screen cleared, exit code 0.
[[noreturn]] void EndApplication();

}  // namespace app
