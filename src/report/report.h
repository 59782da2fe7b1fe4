// The report run: ReportForm prints the records of the current work area,
// from the current record to the end in the table engine's order, as a
// columnar report described by a report format file: page headings, group
// and subgroup headings, record lines with continuation lines for long texts
// and memos, and totals. Owns the run state, the hooks and ReportAborted;
// the output goes through report/output.h, the file through report/format.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace report {

// ---- Hooks (empty at start; a run calls a hook only when it is set) -------------

using TextHook = std::string (*)();

// The value text of an expression column (every record line, and every
// continuation line where the column has text left) or of an expression
// group ("@NAME" as group field). Runs with the caller's RowColMode.
extern TextHook& ReportExpression;
extern std::string& ExpressionName;  // the expression's name, at most 9 characters
extern uint8_t& ExpressionWidth;     // the column's width; 0 for a group
// True: a new page before the next record line.
extern bool (*&ReportNewPage)();
// A non-empty text is printed as a line of its own before each record line.
extern TextHook& ReportLineBefore;
// Called once per record; a non-empty text starts a group (subgroup) and is
// its heading (";" separates lines). A subgroup hook alone is moved to the
// group hook when a run starts.
extern TextHook& ReportGroupHook;
extern TextHook& ReportSubgroupHook;
// Lines (";"-separated) centred under the title of every page heading but
// the one at the end of the table.
extern TextHook& ReportPageHeading;

// 0 after a complete run, 1 after an aborted one.
extern uint16_t& ReportAborted;

// Prints the current table with the report named first in `options`; then
// option words in any order (blank-separated, any case outside quotes):
//   MESSAGE="text"     shown (BLINK: blinking) at the cursor while the run
//                      prints to a printer or file only
//   HEADING="a;b"      extra lines centred above the title
//   PRECODE="<27>@"    control codes before the report, POSTCODE= after it
//   PRINTER=LPTn       printer port n (1..4; anything else: LPT1)
//   TO PRINT, TO SCREEN, TO FILE name (".TXT" added without "."), APPEND
//   PAGE=n             first page number (0 counts as 1)
// No destination means the screen. The screen shows a screenful at a time;
// any key pauses, Esc at a prompt or at the printer wait ends the run (no
// message); a failed file write shows its reason and ends the run. Errors
// (RaiseError; with HaltOnError on they end the program):
//   220 "RPT Datei nicht angegeben. (ReportForm)"
//   220 name + " ungültiger DOS Dateiname (ReportForm)"
//   the errors of LoadReportFile
//   217 "Memos können nicht gedruckt werden " + memo file + " [ReportForm]"
//   220 "Report enthält Memo Felder, aber Memo-Unit MEMO ist nicht
//        eingebunden. [ReportForm]"
//   215 no table open; a failure of the table engine while the run moves on
//   (ErrorNr stays set).
// After an abort the output file keeps what was written. The current record
// is the end of the table afterwards.
void ReportForm(std::string_view options);

// Start-up of the reports subsystem: the printer module (StartPrinterChannel)
// and the run's hooks and settings as at program start.
void StartReports();

}  // namespace report
