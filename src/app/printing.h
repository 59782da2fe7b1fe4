// The print command "D": the five lists (report format files run by the
// report generator to the screen, the printer or a text file) for an order
// and filter, and labels from the label mask QXMODELL.MSK, filled with a
// model's values and sent to the printer port of the settings with its left
// margin, near-letter-quality switch and German character set.
#pragma once

#include <string>
#include <string_view>

namespace app {

// The "D" command: the print menu SCR3. Entries 1 to 5 print a list, 6 the
// label of the current model, 7 the labels of every model of an order and
// filter. The order chosen stays the display order; the filter is removed.
void PrintCommand();

// Asks where a list goes: "TO SCREEN", "TO PRINT", "TO FILE " + a checked
// file name (".TXT" added to a name without "."), or empty when the user
// gave up.
std::string ChooseOutput();

// Prints the list `file` for the models from the first on, in the current
// order and filter, where ChooseOutput says; the model shown stays current.
// A missing list file, an empty table and a failed run are told.
void RunList(const std::string& file);

// A label line: the first `placeholder` in `line` becomes the field's value
// without trailing blanks and one blank after it; a field of blanks makes it
// vanish. The line stays at most 255 characters.
void FillPlaceholder(std::string& line, std::string_view placeholder, std::string_view member);

// The German letters of code page 437 as a printer with the German national
// character set (DIN 66003) expects them: ä ö ü Ä Ö Ü ß as { | } [ \ ] ~.
std::string GermanLetters(std::string_view text);

}  // namespace app
