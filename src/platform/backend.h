// Choosing how the screen is shown and keys are read: a real terminal
// (ncursesw) or the headless back end that tests drive (headless.h).
#pragma once

#include <string>

namespace plat {

// Takes over the terminal (raw keys, alternate screen). Returns false and an
// explanation when standard input or output is not a terminal.
bool StartTerminal(std::string& error);
// Starts the headless back end with a blank screen and an empty key script.
void StartHeadless();
// Gives the terminal back as it was found; safe to call more than once.
void StopConsole();
bool IsHeadless();

}  // namespace plat
