/*
 * Checks whether a text file can be edited, then edits it in a run that ends the program. Both
 * steps first set the same UTF-8 switch, so the check reads the file under the setting the editor
 * uses. The check has to come first, since the editing run never returns.
 */
#include "app/textedit.h"

#include <cstdio>

#include "app/start.h"
#include "core/errors.h"
#include "editor/editor.h"
#include "editor/textfile.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "textui/textui.h"

namespace app {

namespace {

void UseLinuxTextFiles() { editor::Utf8TextFiles = true; }

}  // namespace

std::string TextFileProblem(const std::string& file) {
  UseLinuxTextFiles();
  uint8_t attributes = 0;
  // Any nonzero result counts as a missing file and passes, so the read below is never tried.
  if (plat::GetAttributes(file, attributes) != 0) return {};
  const std::string shown = plat::Cp437ToUtf8(file);
  if (attributes & plat::kAttrDirectory) return "\"" + shown + "\" ist ein Verzeichnis";
  editor::TextFileContent content;
  if (const uint16_t rc = editor::ReadTextFile(file, content)) {
    return "\"" + shown + "\" lässt sich nicht lesen: " + plat::Cp437ToUtf8(core::ErrorMessage(rc));
  }
  if (content.foreign) {
    return "\"" + shown + "\" enthält \"" + content.foreignChar +
           "\", ein Zeichen, das es in Codepage 437 nicht gibt; --edit öffnet die Datei nicht, "
           "damit nichts verloren geht";
  }
  return {};
}

void RunTextEditor(const std::string& file) {
  StartSubsystems();
  StartFileBrowser();
  UseLinuxTextFiles();
  textui::EnableEscape();
  editor::SetEditorWindow(1, 1, 1, 80, textui::ScreenRows(), 1, " F1 Hilfe · F10 Sichern und Ende · Esc Ende "_cp);
  // 68 is the extended key code of F10, matching the legend above.
  editor::ExtKeyTable[68] = editor::cmd::SaveAndLeave;
  editor::EditFile(file, "");
  EndApplication();
}

}  // namespace app
