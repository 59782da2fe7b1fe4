// The report output channel: everything a report run prints goes through it
// to the screen (a screenful at a time), a printer port and a text file, in
// any combination. It counts lines, breaks pages, offers a pause at every
// write and turns a failed file write into a message box. Owns the channel's
// settings and counters; ReportForm sets them up once per run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace report {

// ---- Channel settings and counters (one run at a time) --------------------------

extern bool& ToScreen;                // destinations of the run; at least one is on
extern bool& ToPrinter;
extern bool& ToFile;
extern std::string& OutputFileName;   // the file of ToFile, at most 79 characters
extern bool& AppendToFile;            // write behind what the file holds
extern uint16_t& ReportPrinterPort;   // 0..3 = LPT1..LPT4
extern uint16_t& PageNumber;          // the current page
extern int16_t& LineCounter;          // 1 at the top of a page, + 1 per line feed
extern int16_t& LinesPerPage;         // PageLength - BottomLines
// No page breaks: PageLength 0, or a page that can never take a line (see
// OpenReportOutput and the page break).
extern bool& NoPaging;
// The text written is control codes: not shown, its line feeds not counted.
extern bool& RawOutput;

// ---- Operations -------------------------------------------------------------------
// Pre for all but the first: OpenReportOutput. Every write reaches its
// destinations before it returns. Esc at a prompt, the printer wait or a
// failed file write end the run (inside ReportForm only).

// ErrorNr := 0; opens OutputFileName when it is not empty (created, or with
// AppendToFile opened behind its contents when it exists); a failure goes
// to ReportWriteError.
void OpenReportOutput();
// Writes `text`; line feeds count as lines, a full page starts the next one.
void ReportWrite(std::string_view text);
// `text`, then carriage return and line feed.
void ReportWriteLn(std::string_view text = {});
// Closes the channel: the output file (errors of that close ignored) and
// the printer's job. Returns the DOS error of ending the job (a print
// command that failed), 0 when it went well or nothing was printed.
uint16_t CloseReportOutput();

// The rows of the text screen as the channel counts them.
int ReportScreenRows();

// Shows why the output file failed (code 0 does nothing): a box with the
// reason, a key, then the run ends.
void ReportWriteError(uint16_t code);

}  // namespace report
