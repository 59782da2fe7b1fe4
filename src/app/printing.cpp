#include "app/printing.h"

#include <string>
#include <vector>

#include "app/config.h"
#include "app/failure.h"
#include "app/model.h"
#include "app/modelindex.h"
#include "app/search.h"
#include "core/errors.h"
#include "editor/editor.h"
#include "forms/gets.h"
#include "forms/pictures.h"
#include "forms/readgets.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/system.h"
#include "report/report.h"
#include "screen/library.h"
#include "screen/menus.h"
#include "screen/messages.h"
#include "screen/windows.h"
#include "table/table.h"
#include "textui/textui.h"

namespace app {

namespace {

constexpr const char* kLists[5] = {"QXMODEL.LST", "QXMODEL2.LST", "QXMODEL3.LST", "QXMODEL4.LST", "QXMODEL5.LST"};
constexpr const char* kLabelMask = "QXMODELL.MSK";
constexpr size_t kMaxLine = 255;
constexpr char kEsc = 27;

// ---- Where a list goes ----------------------------------------------------------

// The report generator reads the destination from its option text, which
// the file name becomes part of: a name must not bring words of its own
// (blanks, quotes, "=" of PAGE= and the like, BLINK, APPEND) or wildcards.
bool FitsTheOptionText(const std::string& name) {
  return name.find_first_of(" \"=*?") == std::string::npos && name.find("BLINK") == std::string::npos &&
         !name.starts_with("APPEND");
}

// A name without "." gets ".TXT", as the list's file will be called.
std::string ListFileName(std::string name) {
  if (name.find('.') == std::string::npos) name += ".TXT";
  return name;
}

// A file of the catalogue itself, in any folder and any case (names that
// differ only in case are the same file here): a list written over it
// would destroy the table, an index, the settings or a shipped file.
bool IsCatalogueFile(const std::string& name) {
  const std::size_t slash = name.find_last_of("\\/:");
  const std::string base = textui::Upper(slash == std::string::npos ? name : name.substr(slash + 1));
  std::vector<std::string> own = {kModelTable, kModelMemo, kConfigFile, kColourLibrary, kMonoLibrary, kLabelMask,
                                  editor::HelpFileName};
  for (int slot = 1; slot <= 5; ++slot) own.emplace_back(ModelIndexFile(slot));
  for (const char* list : kLists) own.emplace_back(list);
  for (const std::string& file : own)
    if (base == textui::Upper(file)) return true;
  return false;
}

void RefuseFileName(const std::string& message) {
  forms::SGAccept = false;
  plat::Sound(440);
  plat::Delay(20);
  screen::MessageBox(message, "");
}

// The valid procedure of the file name: an empty name passes (it means no file).
void CheckFileName() {
  const std::string name = textui::RTrim(*forms::SGEditText);
  if (name.empty()) return;
  if (!FitsTheOptionText(name) || !table::ValidFileName(name))
    return RefuseFileName("Falscher Dateiname.;Bitte eine Taste... CENTERTEXT");
  const std::string file = ListFileName(name);
  if (IsCatalogueFile(file))
    return RefuseFileName("Die Datei "_cp + file + " gehört zum Katalog;und wird nicht überschrieben.;Bitte eine Taste... CENTERTEXT"_cp);
  forms::SGAccept = true;
}

std::string AskFileName() {
  table::PString<12> name;
  forms::SayGet(42, 14, "Dateiname: ", &name, forms::GetType::Text, 12, 0);
  forms::PICTURE("@!");
  forms::SetValid(CheckFileName);
  forms::ReadGets();
  std::string file = textui::RTrim(name.str());
  if (file.empty() || forms::SGResult >= 1) return {};
  // Not cut to the field's twelve characters: LISTENDRUCK becomes
  // LISTENDRUCK.TXT, not LISTENDRUCK. or a name without its extension.
  file = ListFileName(file);
  textui::SayAt(60, 15, file);
  return "TO FILE " + file;
}

// The settings' port; anything but 1 to 4 means LPT1, as the platform takes it.
int PrinterPort() {
  const int port = ConfigRecord.PrinterPort;
  return port >= 1 && port <= 4 ? port : 1;
}

std::string PortName() { return "LPT" + std::to_string(PrinterPort()); }

// ---- Lists ----------------------------------------------------------------------

bool ModelsToPrint(FilterOutcome outcome) {
  return outcome == FilterOutcome::Set || outcome == FilterOutcome::Removed;
}

// The order menu and the filter; false when nothing is to be printed (no
// models, or a filter that no model passes, which the user was told).
bool ChooseModels() {
  screen::PopLib(1, "SCR4");
  ChooseOrder();
  return ModelsToPrint(FilterSearch());
}

void RunReport(const std::string& file, std::string destination) {
  const bool toScreen = destination == "TO SCREEN";
  if (destination == "TO PRINT") destination += " PRINTER=" + PortName();
  if (toScreen) {
    screen::PushWindow(1, 1, 80, 25);
    // The list's first column on row 1 is the activity indicator's cell.
    table::ActivityOff();
  } else {
    screen::StartProgress();
  }
  const int32_t shown = table::RecNo();
  table::GoTop();
  core::ErrorNr = 0;
  report::ReportForm(file + " " + destination);
  const uint16_t error = core::ErrorNr;
  const std::string what = core::TakeErrorText();
  table::GO(shown);
  if (toScreen) {
    table::ActivityOn();
    screen::PopWindow();
  } else {
    screen::StopProgress();
  }
  // Esc and failed writes the run showed itself; an error it raised (a
  // damaged list file, say) would otherwise pass unseen.
  core::ErrorNr = 0;
  if (report::ReportAborted != 0 && error != 0)
    ShowFailure("Die Liste "_cp + file + " wurde nicht gedruckt.", error, what);
}

void PrintList(const char* file) {
  screen::PushMenu();
  if (ChooseModels()) RunList(file);
  table::Set_Filter_To(nullptr);
  screen::PopMenu();
}

// ---- Labels ---------------------------------------------------------------------

enum class LabelResult { Printed, NotReady, Failed };

// The mask's lines as the program reads a text file: CR LF, LF or CR end a
// line, byte 26 ends the text, a line is cut to 255 characters.
class MaskReader {
 public:
  explicit MaskReader(plat::FileHandle file) : file_(file) {}
  // The next line; false at the end of the text, or after a failed read,
  // whose number is then in `error`.
  bool Next(std::string& line, uint16_t& error) {
    line.clear();
    error = 0;
    bool any = false;
    while (!ended_) {
      if (pos_ == got_ && !Fill(error)) break;
      const char c = buffer_[pos_++];
      const bool lfOfCr = skipLf_ && c == '\n';
      skipLf_ = false;
      if (lfOfCr) continue;
      if (c == 26) {
        ended_ = true;
        break;
      }
      if (c == '\r' || c == '\n') {
        skipLf_ = c == '\r';
        return true;
      }
      any = true;
      if (line.size() < kMaxLine) line += c;
    }
    return any && error == 0;  // a last line without its line end
  }

 private:
  bool Fill(uint16_t& error) {
    uint32_t got = 0;
    error = plat::Read(file_, buffer_, sizeof buffer_, got);
    pos_ = 0;
    got_ = error == 0 ? got : 0;
    ended_ = got_ == 0;
    return !ended_;
  }

  plat::FileHandle file_;
  char buffer_[4096];
  uint32_t pos_ = 0, got_ = 0;
  bool skipLf_ = false;
  bool ended_ = false;
};

struct Placeholder {
  std::string_view name;
  std::string (*value)();
};

template <std::size_t N>
std::string Text(const table::PString<N>& field) {
  return field.str();
}

const Placeholder kPlaceholders[] = {
    {"#MODELLNR#", [] { return Text(ModelRecord.MODELLNR); }},
    {"#KENNUNG#", [] { return Text(ModelRecord.KENNUNG); }},
    {"#ARCHIV#", [] { return Text(ModelRecord.ARCHIVIERT); }},
    {"#BEZEICHNUNG#", [] { return Text(ModelRecord.BEZ); }},
    {"#KATNR#", [] { return Text(ModelRecord.KATNR); }},
    {"#BAUJAHR#", [] { return Text(ModelRecord.BAUJAHR); }},
    {"#ANTRIEB#", [] { return Text(ModelRecord.ANTRIEB); }},
    {"#LEISTUNG#", [] { return Text(ModelRecord.LEISTUNG); }},
    {"#MASS#", [] { return Text(ModelRecord.MASS); }},
    {"#HERSTELLER#", [] { return Text(ModelRecord.HERSTELLER); }},
};

// A mask line as the printer gets it, for the model in ModelRecord.
std::string PrintedLine(std::string line) {
  for (const Placeholder& p : kPlaceholders) FillPlaceholder(line, p.name, p.value());
  std::string out = ConfigRecord.PrinterNlq ? std::string("\x1bx1") : std::string();
  std::string text = (textui::Spaces(ConfigRecord.LabelMargin) + line).substr(0, kMaxLine);
  if (ConfigRecord.PrinterGermanSet) text = GermanLetters(text);
  return out + text + "\r\n";
}

// One print job on the settings' port for one label or many: each label is
// the mask once, filled with the current model. Every failure is told in a
// message box naming the mask or the port; the catalogue goes on.
class LabelJob {
 public:
  LabelJob() : port_(PortName()) {
    if (const uint16_t e = plat::Open(port_, plat::kOpenWrite, printer_)) {
      printer_ = plat::kNoHandle;
      ShowFailure("Die Druckerschnittstelle "_cp + port_ + " kann nicht geöffnet werden."_cp, e, port_);
    }
  }
  LabelJob(const LabelJob&) = delete;
  LabelJob& operator=(const LabelJob&) = delete;
  ~LabelJob() { Finish(); }

  bool Opened() const { return printer_ != plat::kNoHandle; }
  // The key that answered the not-ready prompt.
  uint8_t PromptAnswer() const { return answer_; }

  LabelResult Print(const std::string& maskName) {
    const std::string mask = plat::FindDataFile(maskName);
    plat::FileHandle file = plat::kNoHandle;
    if (const uint16_t e = plat::Open(mask, plat::kOpenRead, file)) {
      ShowFailure("Die Etikettenmaske "_cp + maskName + " kann nicht geöffnet werden."_cp, e, mask);
      return LabelResult::Failed;
    }
    LabelResult result = LabelResult::Printed;
    if (!textui::PrinterReady(PrinterPort())) {
      AskForPrinter();
      result = LabelResult::NotReady;
    } else {
      result = Send(file, maskName, mask);
    }
    plat::Close(file);
    return result;
  }

  // Ends the job; a job the port's command did not take is told.
  void Finish() {
    if (!Opened()) return;
    const uint16_t e = plat::Close(printer_);
    printer_ = plat::kNoHandle;
    if (e != 0 && !failed_)
      ShowFailure("Der Druckauftrag an "_cp + port_ + " ist fehlgeschlagen.", e, port_);
  }

 private:
  void AskForPrinter() {
    plat::GotoXY(1, 25);
    textui::Bell();
    textui::AskKey("Drucker ist nicht bereit , bitte eine Taste drücken"_cp, answer_);
    while (core::KeyReady()) core::WaitKeyDroppingScan();
    textui::ClearEol(1, 25);
  }

  LabelResult Send(plat::FileHandle file, const std::string& maskName, const std::string& mask) {
    MaskReader reader(file);
    std::string label, line;
    uint16_t e = 0;
    while (reader.Next(line, e)) label += PrintedLine(line);
    if (e != 0) {
      ShowFailure("Die Etikettenmaske "_cp + maskName + " kann nicht gelesen werden.", e, mask);
      return LabelResult::Failed;
    }
    if (label.empty()) return LabelResult::Printed;
    if ((e = plat::WriteExact(printer_, label.data(), static_cast<uint32_t>(label.size()))) != 0) {
      failed_ = true;
      ShowFailure("Das Etikett konnte nicht an "_cp + port_ + " gedruckt werden.", e, port_);
      return LabelResult::Failed;
    }
    return LabelResult::Printed;
  }

  std::string port_;
  plat::FileHandle printer_ = plat::kNoHandle;
  uint8_t answer_ = 0;
  bool failed_ = false;
};

bool HasCurrentModel() { return table::RecNo() >= 1 && table::RecNo() <= table::RecCount(); }

void PrintOneLabel() {
  if (!HasCurrentModel()) {
    EmptyTableMessage();
    return;
  }
  LabelJob job;
  if (job.Opened()) job.Print("QXMODELL.msk");
}

// Every model of the order and filter, from the first on. A printer that is
// not ready is asked for again for the same model; Esc at the prompt ends
// the run, as does a failure.
void PrintManyLabels() {
  screen::PushMenu();
  if (ChooseModels()) {
    const int32_t shown = table::RecNo();
    LabelJob job;
    table::GoTop();
    while (job.Opened() && !table::dEOF() && core::ErrorNr == 0) {
      const LabelResult r = job.Print(kLabelMask);
      if (r == LabelResult::Failed || (r == LabelResult::NotReady && job.PromptAnswer() == kEsc)) break;
      if (r == LabelResult::Printed) table::SKIP(1);  // a failed SKIP ends the run by ErrorNr
    }
    job.Finish();
    // Back to the model shown before, as after a list.
    if (shown >= 1 && shown <= table::RecCount()) table::GO(shown);
  }
  screen::PopMenu();
  table::Set_Filter_To(nullptr);
}

}  // namespace

void FillPlaceholder(std::string& line, std::string_view placeholder, std::string_view member) {
  const std::size_t at = line.find(placeholder);
  if (at == std::string::npos) return;
  line.erase(at, placeholder.size());
  const std::string value = textui::RTrim(member);
  if (!value.empty()) line.insert(at, value + " ");
  if (line.size() > kMaxLine) line.resize(kMaxLine);
}

std::string GermanLetters(std::string_view text) {
  struct Pair {
    char in, out;
  };
  static constexpr Pair kPairs[] = {{"ä"_cp.text[0], '{'}, {"ö"_cp.text[0], '|'}, {"ü"_cp.text[0], '}'},
                                    {"Ä"_cp.text[0], '['}, {"Ö"_cp.text[0], '\\'}, {"Ü"_cp.text[0], ']'},
                                    {"ß"_cp.text[0], '~'}};
  std::string out(text);
  for (char& c : out)
    for (const Pair& p : kPairs)
      if (c == p.in) c = p.out;
  return out;
}

std::string ChooseOutput() {
  screen::PushMenu();
  screen::PushWindow(39, 10, 79, 15);
  textui::Box(39, 10, 76, 15, 2, "");
  textui::SayAt(42, 11, "1. Bildschirmausgabe");
  textui::SayAt(42, 12, "2. Ausgabe auf den Drucker");
  textui::SayAt(42, 13, "3. In eine Datei schreiben");
  screen::MenuAt(40, 11, 75, 13, 0, 7);
  std::string destination;
  switch (screen::MenuChoice) {
    case 1: destination = "TO SCREEN"; break;
    case 2: destination = "TO PRINT"; break;
    case 3: destination = AskFileName(); break;
    default: break;
  }
  if (screen::MenuText.empty()) destination.clear();
  screen::PopWindow();
  screen::PopMenu();
  return destination;
}

void RunList(const std::string& file) {
  textui::PushColors();
  textui::SetColors(7, 1, 1, 7);
  textui::SetActiveColor(1, 7);
  if (table::RecCount() == 0) {
    EmptyTableMessage();
  } else if (!textui::FileExists(plat::FindDataFile(file))) {
    screen::MessageBox("Die Datei " + file + " wurde nicht gefunden.;Bitte eine Taste... CENTERTEXT", "");
  } else if (const std::string destination = ChooseOutput(); !destination.empty()) {
    RunReport(file, destination);
  }
  textui::PopColors();
}

void PrintCommand() {
  screen::PushMenu();
  screen::PopLib(1, "SCR3");
  const int choice = screen::MenuChoice;
  if (choice >= 1 && choice <= 5) PrintList(kLists[choice - 1]);
  else if (choice == 6) PrintOneLabel();
  else if (choice == 7) PrintManyLabels();
  screen::PopMenu();
}

}  // namespace app
