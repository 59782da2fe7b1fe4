// Printer status and the printer module: the status code that both printer
// waits work from, the printer module's settings and its text output
// channel PrinterChannel (copied to the console, a printer port and an
// alternate file as three switches say), with the one-line readiness notice
// on the top screen row. Owns those settings and the channel. The report's
// own printer step and its framed wait live with the report output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace report {

// ---- Status codes ---------------------------------------------------------------
// From the BIOS status byte: bit 3 I/O error, bit 4 selected, bit 5 out of paper.
inline constexpr uint8_t kPrinterReady = 16;          // selected, no error, paper
inline constexpr uint8_t kPrinterNotSelected = 0;     // I/O error, paper
inline constexpr uint8_t kPrinterNoPaper = 32;        // I/O error and out of paper
inline constexpr uint8_t kPrinterNotReady = 64;       // every other combination

// The status code of a BIOS printer status byte.
uint8_t StatusCode(uint8_t biosStatus);
// The printer state after printing with that status back: 0 printed, 159
// I/O error with paper out, 160 any other trouble.
uint8_t PrintedState(uint8_t biosStatus);
// The status code of port 0..3 (LPT1 to LPT4) now. The report's wait and the
// printer module's wait both ask this.
uint8_t PrinterStatus(int port);

// ---- Printer module settings (values at start in brackets) -----------------------

extern uint16_t& PrinterPortNo;     // [0] 0..3 = LPT1..LPT4
extern bool& ConsoleEcho;           // [off] PrinterChannel output also on the console
extern bool& PrinterOn;             // [off] PrinterChannel output to the printer
extern bool& AlternateOn;           // [off] PrinterChannel output to the alternate file
extern std::string& AlternateName;  // [empty] the alternate file's name, for messages
extern uint8_t& PrinterState;       // [0] last printer step: 0 ready, 159/160 not ready

// ---- PrinterChannel -------------------------------------------------------------
// A text channel with a 128-byte buffer. Its write step runs when the buffer
// is full and at every flush: the text goes to the console (ConsoleEcho),
// the printer (PrinterOn; held while it is not ready, see WaitForPrinter)
// and the alternate file (AlternateOn), in that order. While ErrorNr is 160
// (a printer wait given up) printer output is dropped. A failed alternate
// write raises its number with "Ausgabefehler, Alternate-Datei: " + name.

void PrinterChannelWrite(std::string_view text);
void PrinterChannelWriteLn(std::string_view text = {});
void PrinterChannelFlush();

// Opens `name` as the alternate file (created, or with `append` written
// behind what it holds) and switches AlternateOn on. Returns the DOS error,
// 0 on success; on failure nothing changes.
uint16_t OpenAlternateFile(std::string_view name, bool append);
// Flushes the channel, closes the alternate file and switches AlternateOn off.
void CloseAlternateFile();

// The printer module's wait while PrinterState is not 0: a notice on the top
// screen row names the trouble until the printer is ready (ErrorNr := 0) or
// Esc is pressed, which raises 160 "Programmabbruch durch Benutzer wegen
// Druckerfehlers." The row, cursor and text window are as before afterwards.
void WaitForPrinter();

// Start-up of the printer module: settings as above, the channel empty and
// open, and a shutdown step that flushes it and closes the alternate file.
void StartPrinterChannel();

}  // namespace report
