// The program entry: command-line options, the start of every subsystem,
// the application and its end.
#pragma once

namespace app {

// Runs the program; returns only for the informational options (--help,
// --version) and bad options. Every other way out ends the process.
int ProgramMain(int argc, char** argv);

// The program proper on the console that is already started: the start of
// every subsystem and of the application, the work, the end. Never returns.
[[noreturn]] void RunProgram();

// The key test of --keytest: shows the bytes of each key until Esc twice.
void RunKeyTest();

}  // namespace app
