// The rest of the system services the toolkit uses: environment,
// country, memory budget, shipped data files, the program's start and end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// An environment variable's value in code page 437, empty when unset.
std::string GetEnv(std::string_view name);

// DOS's country number, from the locale: de_* 49, fr_* 33, es_* 34, it_* 39,
// en_GB 44, anything else 1. (The COUNTRY variable is read by the runtime
// services themselves.)
uint16_t DosCountry();

// Largest free block and total free memory, as the toolkit tests them before
// it allocates. Generous by default; tests lower them with SetMemoryBudget.
uint32_t MaxAvail();
uint32_t MemAvail();
void SetMemoryBudget(int64_t bytes);  // negative: back to the default

// Where a shipped data file is found: the current directory first, then the
// program's own data folder ("data" next to the program in the build tree,
// "../share/qxmodell" from the program's folder once installed), then the
// folder that QXMODELL_DATA names. Returns the name to open, or the name
// unchanged when it is nowhere.
std::string FindDataFile(std::string_view name);
// Remembered at start for FindDataFile: argv[0] of the program (without a
// "/" the program came from PATH, and /proc/self/exe tells where it is).
void SetProgramPath(std::string_view argv0);

// Restores the terminal, ends open printer jobs, prints the farewell text
// (if any) on the restored terminal, and ends the process with the exit
// code's low 8 bits. Only the runtime services' end and halt call it.
[[noreturn]] void Terminate(int exitCode);
// A code page 437 text that Terminate shows on the terminal after giving it
// back (the halt screen would vanish with the program's screen otherwise).
void SetFarewell(std::string_view text);

// Called at the next key wait when the terminal goes away (hang-up, closed
// window, SIGTERM), or when the user ends the program with Ctrl-C from the
// notice of a too small terminal; the runtime services install their normal
// end here (the program then ends with exit code 1).
using HangupHook = void (*)();
void SetHangupHook(HangupHook hook);

}  // namespace plat
