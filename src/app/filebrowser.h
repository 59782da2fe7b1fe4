// The --browse option: any dBASE table in a full-screen browse with every
// record command, optionally in the order of one of its fields.
#pragma once

#include <string>

namespace app {

// Opens `file` (code page 437) and browses it with the option COMMAND until
// Esc or Enter; an empty table first gets a record on request. A file that
// is no table ends the program through the halt with the table engine's
// error before anything is written. With `orderField` a temporary index on
// that field's stored text (the table's name with ".IND", refused when such
// a file exists) controls the order, so that F6 finds; it is deleted at the end.
[[noreturn]] void RunFileBrowser(const std::string& file, const std::string& orderField = "");

}  // namespace app
