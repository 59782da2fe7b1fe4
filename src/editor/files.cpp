// Files: loading and saving the text, writing and reading blocks, backups,
// the name questions, the current directory and the default extension.
// A file is written whole to a temporary file first and only then takes the
// name (the old one becoming the backup), so that a failed write leaves the
// file on disk as it was and the text in the editor as it is.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/country.h"
#include "editor/internal.h"
#include "memo/lines.h"
#include "memo/memo.h"
#include "picker/picker.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/system.h"
#include "screen/messages.h"
#include "textui/textui.h"

namespace editor::detail {

namespace {

std::size_t NameStart(std::string_view name) {
  const std::size_t sep = name.find_last_of("/\\");
  if (sep != std::string_view::npos) return sep + 1;
  return name.size() >= 2 && name[1] == ':' ? 2 : 0;
}

std::string BaseName(std::string_view name) { return std::string(name.substr(NameStart(name))); }

// A name as the questions offer it: without the editor's directory.
std::string Shown(const std::string& name) {
  return name.compare(0, CurDir.size(), CurDir) == 0 && name.size() > CurDir.size() ? name.substr(CurDir.size()) : name;
}

std::string WithDirectory(const std::string& name) {
  return plat::FullPath(HasDirectoryPart(name) ? name : CurDir + name);
}

std::string Utf8Sample(const std::string& utf8) {
  char32_t u = 0;
  std::size_t i = 0;
  u = plat::DecodeUtf8(utf8, i);
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(u));
  return hex;
}

// Reads a text file for the editor; false (after telling why) when it
// cannot be taken as text without changing it.
bool ReadForEditor(const std::string& name, TextFileContent& content) {
  const uint16_t rc = ReadTextFile(name, content);
  if (rc == plat::doserr::NotEnoughMemory) {
    Notify("Ungenügend Speicherplatz zum Blocklesen. "_cp);
    return false;
  }
  if (rc != 0) {
    screen::MessageBox("Blockdatei-Lesefehler", "\x1b");
    return false;
  }
  if (content.foreign) {
    Notify(Shown(name) + ";enthält ein Zeichen ("_cp + Utf8Sample(content.foreignChar) +
           "), das es in Codepage 437 nicht gibt.;Die Datei wird nicht geöffnet, damit nichts verloren geht."_cp);
    return false;
  }
  return true;
}

// What is lost when a text that did not fit whole is saved: the user
// chooses between editing it anyway and reading it only.
void OfferReadOnly(bool tooManyLines) {
  std::string text = tooManyLines ? "Höchstens "_cp + std::to_string(memo::MaxLines) + " Zeilen zulässig;"_cp : std::string();
  text += "Datei nicht vollständig eingeladen.;"_cp;
  text += "Wer sie so speichert, verliert den Rest.;J = trotzdem bearbeiten    N = nur lesen CENTERTEXT"_cp;
  if (screen::MessageBox(text, "JN\x1b") != 'J') {
    R().opt.noEdit = true;
    R().minWidth = 4;
  }
}

// Writes `bytes` as `name`; with `keepBackup` the old file becomes its
// backup. A link is saved through to its file, and the backup made beside
// that file. The DOS error, 0 on success; on failure the disk is as it was
// (but for an older backup given up for the new one).
uint16_t WriteWhole(const std::string& name, const std::string& bytes, bool keepBackup) {
  std::string target;
  if (const uint16_t rc = plat::WholeFileTarget(name, target)) return rc;
  const std::string backup = BackupName(target);
  const bool backupDiffers = textui::Upper(backup) != textui::Upper(target);
  return plat::CreateWhole(target, bytes.data(), static_cast<uint32_t>(bytes.size()),
                           keepBackup && backupDiffers ? backup : std::string());
}

// The lines that a save writes, trailing blanks removed.
std::vector<std::string> LinesToWrite(int kind) {
  std::vector<std::string> lines;
  if (kind == 0) {
    lines = BlockParts();
    if (R().block.end.col == kEndOfLine) lines.pop_back();
  } else {
    for (uint16_t n = 1; n <= memo::LineCount; ++n) lines.emplace_back(memo::Line(n));
  }
  for (std::string& line : lines) line = WithoutTrailingBlanks(line);
  return lines;
}

std::string AskFileName(const std::string& given, int kind) {
  if (R().opt.noCreate) {
    Notify("Dateierstellung nicht zulässig."_cp);
    return {};
  }
  std::string name = given;
  for (;;) {
    if (!AskLine(kind == 0 ? "Blocksicherung:" : "Sichern als:", name, 79)) return {};
    name = textui::LTrim(textui::RTrim(name));
    if (name.empty()) return {};
    name = core::DefaultExtension(name, DefaultExt);
    const std::string full = WithDirectory(name);
    if (!PlainFileExists(full) && !CanCreate(full)) {
      screen::MessageBox(name + ";ist ein unzulässiger DOS Dateiname, oder gerät mit einem Unterverzeichnisnamen in Konflikt."_cp, "");
      continue;
    }
    if (textui::Upper(BaseName(full)) == "NONAME.TXT") {
      screen::MessageBox(full + ";ist eine reservierte Bezeichnung.", "");
      continue;
    }
    if (PlainFileExists(full) &&
        screen::MessageBox("Datei "_cp + textui::Upper(Shown(full)) + " existiert. Überschreiben [J/N] ?"_cp, "JN\x1b") != 'J')
      continue;
    return full;
  }
}

}  // namespace

bool HasDirectoryPart(std::string_view name) {
  return name.find_first_of("/\\") != std::string_view::npos || (name.size() >= 2 && name[1] == ':');
}

// A trial creation, never through a link that leads nowhere (creating its
// target and then deleting the link would damage both).
bool CanCreate(const std::string& name) {
  std::string target;
  if (plat::WholeFileTarget(name, target) != 0) return false;
  plat::FileHandle h = plat::kNoHandle;
  if (plat::Create(name, h) != 0) return false;
  plat::Close(h);
  plat::DeleteFile(name);
  return true;
}

bool PlainFileExists(std::string_view name) {
  uint8_t attributes = 0;
  return !name.empty() && plat::GetAttributes(name, attributes) == 0 && (attributes & plat::kAttrDirectory) == 0;
}

void SetFileName(const std::string& fullName) {
  EditFileName = fullName;
  std::string shown = textui::Upper(BaseName(fullName));
  shown.resize(12, ' ');
  StatusName = shown;
}

// The name with the extension of its file name (not a dot of a folder)
// replaced by ".BAK".
std::string BackupName(const std::string& name) {
  const std::size_t start = NameStart(name);
  const std::size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot > start;
  return (hasExtension ? name.substr(0, dot) : name) + ".BAK";
}

void WriteErrorMessage() { Notify("Schreibfehler aktive Datei."_cp); }

bool SaveText(int kind) {
  Run& r = R();
  if (kind == 2 && !r.modified) return true;
  std::string name;
  if (kind == 0) name = AskFileName({}, 0);
  else if (kind == 1) name = AskFileName(IsNoName() ? std::string() : Shown(EditFileName), 1);
  else name = IsNoName() ? AskFileName({}, 2) : EditFileName;
  if (name.empty()) return true;
  HideCursor();
  const std::string bytes = EncodeText(LinesToWrite(kind), kind == 0 && r.memo ? NewFileFormat() : r.format);
  if (plat::DiskFree() <= bytes.size()) {
    Notify("Speichermedium voll."_cp);
    ShowCursor();
    return false;
  }
  WriteStatusRow("Schreiben " + textui::Upper(Shown(name)), Attr(2));
  const uint16_t rc = WriteWhole(name, bytes, kind != 0 && !r.opt.noBackup);
  ShowStatus();
  ShowCursor();
  if (rc != 0) return false;
  LastSavedName = name;
  if (kind == 0) {
    BlockFileName = name;
    return true;
  }
  r.modified = r.keyChanged = false;
  SetFileName(name);
  ShowStatus();
  return true;
}

bool LoadFile(const std::string& name) {
  Run& r = R();
  TextFileContent content;
  if (!ReadForEditor(name, content)) return false;
  HideCursor();
  memo::ClearLines();
  const std::size_t fits = std::min<std::size_t>(content.lines.size(), memo::MaxLines);
  std::size_t stored = 0;
  bool memoryLow = false;
  for (; stored < fits && !memoryLow; ++stored) {
    memo::LineCount = static_cast<uint16_t>(stored + 1);
    memoryLow = !SetLine(static_cast<uint16_t>(stored + 1), content.lines[stored]);
  }
  if (memoryLow) --stored;
  memo::LineCount = static_cast<uint16_t>(std::max<std::size_t>(stored, 1));
  if (stored == 0) SetLine(1, "");
  SetFileName(name);
  r.format = content.format;
  r.modified = r.keyChanged = false;
  r.block = Block{};
  r.curLine = r.screenRow = 1;
  r.curCol = r.screenCol = r.firstCol = 1;
  if (memoryLow) Notify("Ungenügend Speicherplatz zum Blocklesen. "_cp);
  if (stored < content.lines.size() || content.cutLines) OfferReadOnly(stored == memo::MaxLines);
  return true;
}

void ReadBlockFile(const std::string& name) {
  Run& r = R();
  TextFileContent content;
  if (!ReadForEditor(name, content) || content.lines.empty()) return;
  WriteStatusRow("Lesen  " + textui::Upper(Shown(name)), Attr(2));
  HideBlock();
  const uint16_t start = r.curLine;
  std::string line = LineText(start);
  if (line.size() < r.curCol - 1u) line.resize(r.curCol - 1u, ' ');
  const std::string tail = line.substr(r.curCol - 1u);
  const std::string first = line.substr(0, r.curCol - 1u) + content.lines[0];
  if (first.size() + (content.lines.size() == 1 ? tail.size() : 0) > kLongestJoin) {
    ShowStatus();
    return Notify(" Zeile zu lang... Nur 254 Zeichen sind erlaubt."_cp);
  }
  r.block.begin = {start, r.curCol};
  SetLine(start, first);
  // The rest of the cursor's line needs a line of its own after several lines.
  const int keep = content.lines.size() > 1 && !tail.empty() ? 1 : 0;
  // The lines that fit are opened at once, then stored one by one.
  const int room = std::max(0, memo::MaxLines - memo::LineCount - keep);
  const auto more = static_cast<uint16_t>(std::min<std::size_t>(content.lines.size() - 1, static_cast<std::size_t>(room)));
  memo::InsertLines(static_cast<uint16_t>(start + 1), more);
  uint16_t last = start;
  std::size_t read = 1;
  bool memoryLow = false;
  for (; read <= more; ++read) {
    if (!SetLine(static_cast<uint16_t>(last + 1), content.lines[read])) {
      memoryLow = true;
      memo::RemoveLines(static_cast<uint16_t>(last + 1), static_cast<uint16_t>(more - read + 1));
      break;
    }
    ++last;
  }
  if (read < content.lines.size()) {
    if (memoryLow) Notify("Ungenügend Speicherplatz zum Blocklesen. "_cp);
    else
      screen::MessageBox((memo::LineCount + keep >= memo::MaxLines ? "Höchstens "_cp + std::to_string(memo::MaxLines) + " Zeilen zulässig;"_cp : std::string()) +
                             "Datei nicht vollständig eingeladen.;Taste drücken...CENTERTEXT"_cp, "");
  }
  r.block.end = {last, static_cast<uint16_t>(memo::Line(last).size() + 1)};
  if (last == start) {
    SetLine(last, LineText(last) + tail);
  } else if (!tail.empty() && memo::InsertLine(static_cast<uint16_t>(last + 1))) {
    SetLine(static_cast<uint16_t>(last + 1), tail);
  }
  CheckBlock();
  MarkChanged();
  while (memo::LineCount > 1 && !memo::HasStorage(memo::LineCount)) --memo::LineCount;
  ShowStatus();
}

void LoadText(int kind) {
  Run& r = R();
  if (kind == 0 && r.memo) return;
  std::string name = kind == 0 ? (K().loadPattern.empty() ? (IsNoName() ? std::string() : Shown(EditFileName)) : K().loadPattern)
                               : Shown(BlockFileName);
  const bool given = AskLine(kind == 0 ? "Dateiaufruf:" : "Blockaufruf:", name, 79);
  name = textui::LTrim(textui::RTrim(name));
  if (!given || name.empty()) {
    ShowStatus();
    return Redraw();
  }
  if (kind == 0) K().loadPattern.clear();
  name = WithDirectory(core::DefaultExtension(name, DefaultExt));
  if (name.find_first_of("*?") != std::string::npos) name = picker::PickFile(name);
  else if (kind == 1 && !PlainFileExists(name)) name = picker::PickFile(name.substr(0, NameStart(name)) + "*.*");
  if (name.empty()) {
    ShowStatus();
    return Redraw();
  }
  name = plat::FullPath(name);
  if (r.opt.noCreate && name != EditFileName) {
    Notify("Dateierstellung unmöglich außer "_cp + EditFileName);
    return;
  }
  if (kind == 1) {
    if (PlainFileExists(name)) ReadBlockFile(name);
  } else {
    if (r.modified) {
      const char answer = screen::MessageBox("Dateisicherung:" + StatusName + "? [J/N]", "JN\x1b");
      if (answer == 27) return;
      // A text that could not be saved is not given up for another file.
      if (answer == 'J' && !SaveText(2)) return Notify("Schreibfehler "_cp + StatusName);
    }
    if (PlainFileExists(name)) {
      LoadFile(name);
    } else if (screen::MessageBox(Shown(name) + " nicht gefunden;Neue Datei erstellen? [J/N] CENTERTEXT", "JN") == 'J') {
      if (!CanCreate(name)) {
        Notify(Shown(name) + " ungültiger Dateiname. "_cp);
      } else {
        ClearWholeText();
        SetFileName(name);
        r.format = NewFileFormat();
      }
    }
  }
  ShowStatus();
  Redraw();
}

void ChangeDirectory() {
  std::string answer = CurDir;
  AskLine("Aktuelles Verzeichnis:", answer, 79);
  answer = textui::LTrim(textui::RTrim(answer));
  if (answer.empty() || answer == CurDir) return;
  if (plat::ChangeDir(answer) != 0) {
    screen::MessageBox("Ungültiges Verzeichnis:;"_cp + answer + " CENTERTEXT", "");
    return;
  }
  CurDir = plat::CurrentDir();
  if (CurDir.empty() || CurDir.back() != '/') CurDir += '/';
}

void SetDefaultExtension() {
  std::string answer = DefaultExt;
  AskLine("Standardextension:", answer, 79);
  answer = textui::LTrim(textui::RTrim(answer));
  if (answer.empty() || answer == DefaultExt) return;
  if (answer.size() > 3 || answer.find_first_of(".,;:><|") != std::string::npos) {
    screen::MessageBox("Unzulässige Extension..."_cp, "");
    return;
  }
  DefaultExt = answer;
  K().loadPattern = "*." + answer;
}

}  // namespace editor::detail
