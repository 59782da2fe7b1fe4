// The parallel printer ports LPT1 to LPT4. Each port is set by the environment
// variable of its name: a device or file path (LPT2=druck.txt), or "|" and a
// command that receives the job on its standard input, started without a shell
// (LPT1=|lp -d buero). Unset: the CUPS spooler through "lp -o raw" when it is
// installed, else the file LPT1.PRN (LPT2.PRN ...) in the current directory.
// Bytes go out unchanged (code page 437 and the printer's control codes).
//
// An empty variable counts as unset. A file target is opened for appending,
// so the jobs of a session follow one another. A command line is split at
// blanks; double quotes keep blanks inside a word. The command's output goes
// to /dev/null. A port number outside 1 to 4 means LPT1.
// A job starts with the first PrinterWrite after the last PrinterEndJob; the
// target is read from the environment then. After a failed write (a command
// that stopped reading) the job stays broken: writes give 29 (write fault)
// and the status is "not ready" until PrinterEndJob.
#pragma once

#include <cstdint>
#include <string_view>

namespace plat {

// BIOS printer status (interrupt 17h, function 2): 0x90 (selected, not busy)
// when the port's target can be written, 0x08 (I/O error) otherwise. Paper
// out (0x20) is never reported.
uint8_t PrinterStatus(int port);

// Sends bytes to the port's current job, starting one when none is open.
// Returns a DOS error number: 0 on success, 29 for a failed write, else why
// the job could not start (3 file in a missing folder, 2 program not found).
// An empty text does nothing.
uint16_t PrinterWrite(int port, std::string_view bytes);
// Ends the port's current job (closes the file, or closes the command's input
// and waits for it). 31 when the command failed, 29 after a failed write.
uint16_t PrinterEndJob(int port);
// Ends every open job; called at program end.
void PrinterEndAll();

}  // namespace plat
