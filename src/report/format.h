// Loading a report format file for a run: the one definition block of the
// program, the column records of the loaded report, and the control code
// notation of the code texts. The byte layout itself is in report/layout.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/layout.h"

namespace report {

// The definition block of the last load (it stays until the next one).
extern ReportDefinition& Definition;
// The column records of the loaded report, column 1 first; released at the
// end of every run.
extern std::vector<ReportColumn>& Columns;
// The last load completed.
extern bool& ReportLoaded;

// Loads the report format file `name` (".rpt" is added to a name without a
// "."; a shipped list file is also found in the program's data folder) for
// the table of the current work area: the definition block into Definition,
// the column records into Columns, each field column's FieldNumber set to
// the table field of that name (exact comparison) or 255. A version 2.50
// file gets a blank UnderlineChar; with the screen as the only destination
// TopLines and BottomLines become 0. Errors, raised with `name` completed:
//   2    "Reportdatei unauffindbar (" name ")."
//   DOS  "Fehler beim Öffnen der Reportformatdatei " name ". [ReportForm]"
//   100  "Fehler beim Lesen der Reportformatdatei " name ". [ReportForm]"
//        (the file ends inside a part that is read)
//   220  name " keine VELOX Reportdatei." (wrong signature, a text longer
//        than its capacity, more than 128 columns)
//   217  "Speicher unzureichend für Report (" name ")."
// Columns read before a failure stay in Columns; ReportLoaded is off then.
void LoadReportFile(std::string_view name);

// Drops the loaded column records.
void ReleaseColumns();

// The codes with "<nn>" (decimal, at least one character up to the next
// ">") replaced by the character of code nn's low 8 bits; an unclosed "<" and
// what follows it are dropped; trailing blanks of `codes` are removed.
std::string ExpandControlCodes(std::string_view codes);

}  // namespace report
