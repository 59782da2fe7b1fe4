// The program entry: command-line options, the start of every subsystem,
// the application and its end.
#pragma once

#include <string>

namespace app {

// Runs the program; returns only for the informational options (--help,
// --version) and bad options. Every other way out ends the process.
int ProgramMain(int argc, char** argv);

// The program proper on the console that is already started: the start of
// every subsystem and of the application, the work, the end. Never returns.
[[noreturn]] void RunProgram();

// The --browse option: the table `file` (code page 437) in a full-screen
// browse with every record command; Esc ends the program. A file that is no
// table ends it through the halt with the table engine's error.
[[noreturn]] void RunFileBrowser(const std::string& file);

// The key test of --keytest: shows the bytes of each key until Esc twice.
void RunKeyTest();

}  // namespace app
