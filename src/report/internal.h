// What the parts of the report library share among themselves: the abort of
// a run, the printing step of both printer waits, and the run's message area
// and page heading that the output channel calls back into.
#pragma once

#include <cstdint>
#include <string_view>

namespace report::detail {

// Thrown inside a report run to end it; ReportForm catches it and takes the
// abort ending. Never leaves the library.
struct ReportAbort {};

// Prints `text` on port 0..3 once and returns the printer state: 0 printed,
// else 160. A failed write ends the port's job, so that the port's status
// speaks of its target again and the next write starts a new job. `unexplained`
// tells that the write failed although the status said ready just before.
uint8_t PrintOnce(int port, std::string_view text, bool& unexplained);

// Polls the port (0..3) and the keyboard until the port is ready (true) or
// Esc is pressed (false). With `unexplained` a ready status cannot end the
// wait (a write failed while the port said ready): any other key then does.
bool AwaitPrinter(int port, bool unexplained);

// ---- Pages (output.cpp) ---------------------------------------------------------

// Next page number, line counter 1, a form feed, the page heading.
void NewPage();
// The page heading, without page breaks inside it; a heading that fills the
// page switches paging off for the rest of the run.
void PageHeading();

// The channel, and the loaded report, as before any run (start-up).
void ResetOutput();
void ResetFormat();

// ---- Run state that the output channel uses (report.cpp) ----------------------

// Blanks over the run's message text, in the current colours.
void HideRunMessage();
// The run's message text again at its place, in its colours.
void ShowRunMessage();
// Writes the lines of a page heading.
void WritePageHeading();

}  // namespace report::detail
