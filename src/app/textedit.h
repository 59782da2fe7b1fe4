// The --edit option: a text file in the full-screen editor with every
// command, outside the catalogue.
#pragma once

#include <string>

namespace app {

// Checks before the terminal is taken over that `file` (code page 437) can
// be edited without changing it: a missing file is fine (it is created on
// saving), a folder is not, nor a file in UTF-8 with characters that code
// page 437 lacks. Returns an empty text, or why not (UTF-8, for stderr).
std::string TextFileProblem(const std::string& file);

// Edits `file` until one of the leave commands; F10 saves and leaves. New
// files and files in plain ASCII are written in UTF-8 with LF line ends;
// others keep the form they were read in.
[[noreturn]] void RunTextEditor(const std::string& file);

}  // namespace app
