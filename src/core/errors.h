// Runtime services: the shared error state, the table of German error
// messages, the halt screen, the one-line error notice of the window layer,
// the two key waits that every subsystem uses, and the shutdown chain that
// runs at every end of the program (normal end, halt, run-time error).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace core {

// Number of the last error, 0 for none. File steps store their outcome here.
extern uint16_t ErrorNr;
// What failed, code page 437, at most 255 characters; may hold CR LF pairs.
extern std::string ErrorText;
// On: every raised error ends the program through the halt screen.
extern bool HaltOnError;

// Records the error; with HaltOnError on it shows the halt screen and ends
// the program (FatalError), otherwise it returns.
void RaiseError(uint16_t number, std::string_view text);
// With ErrorNr 0: returns at once. Otherwise shows the halt screen and ends
// the program with the error number (its low 8 bits) as exit code.
void FatalError();

// The German message for a number; "Unbekannter Fehler" when it has none.
std::string ErrorMessage(uint16_t number);
// Returns ErrorText and leaves it empty.
std::string TakeErrorText();

// The window, menu and screen-library layer's notice: "Fehler # nnn text
// Taste drücken..." on the first row of the current window, then a key
// (both bytes of an extended key) is read. Touches no error state.
void ErrorBox(uint16_t number, std::string_view text);

// True when a key waits; consumes nothing.
bool KeyReady();
// Waits for a key and reads one byte (an extended key: 0, then its scan code).
uint8_t WaitKey();
// Waits for a key and reads it whole: its byte, or 0 for an extended key,
// whose scan code is read and dropped.
uint8_t WaitKeyDroppingScan();

// ---- Program end -----------------------------------------------------------

using ShutdownStep = void (*)();
// Steps run at every end of the program, the last registered first.
void RegisterShutdown(ShutdownStep step);
// Takes a step out of the chain again (the clock, when it stops by itself).
void UnregisterShutdown(ShutdownStep step);
// Runs the shutdown steps and ends the process with `exitCode`.
[[noreturn]] void EndProgram(int exitCode);
// A run-time error (an I/O failure on one of the program's own files, a
// range check): a one-line German report, naming the file when one is
// given, then the end with that number.
[[noreturn]] void RunTimeError(uint16_t number, std::string_view file = {});

// Start-up of the runtime services: empties the shutdown chain, clears the error state, switches
// HaltOnError on, reads the country settings and makes a lost terminal end
// the program through the shutdown chain.
void StartRuntimeServices();

}  // namespace core
