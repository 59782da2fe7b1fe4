// The report output channel with its screen, printer and file steps, the
// pause, the report's printer wait and the page break.
#include "report/output.h"

#include "core/errors.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "report/internal.h"
#include "report/printer.h"
#include "screen/windows.h"
#include "textui/textui.h"

namespace report {

namespace {

constexpr uint8_t kEsc = 27;
constexpr char kFormFeed = 12, kLineFeed = 10;

// The channel's settings and state; a fresh object is the channel before
// any run.
struct Channel {
  bool toScreen = false;
  bool toPrinter = false;
  bool toFile = false;
  std::string outputFileName;
  bool appendToFile = false;
  uint16_t reportPrinterPort = 0;
  uint16_t pageNumber = 1;
  int16_t lineCounter = 1;
  int16_t linesPerPage = 0;
  bool noPaging = false;
  bool rawOutput = false;
  plat::FileHandle file = plat::kNoHandle;
  uint8_t printerState = 0;   // the report's own printer state: 0, 159 or 160
  bool unexplained = false;   // the last write failed while the port said ready
  bool inHeading = false;     // a page heading is being written: no break inside it
};
Channel gOut;

}  // namespace

bool& ToScreen = gOut.toScreen;
bool& ToPrinter = gOut.toPrinter;
bool& ToFile = gOut.toFile;
std::string& OutputFileName = gOut.outputFileName;
bool& AppendToFile = gOut.appendToFile;
uint16_t& ReportPrinterPort = gOut.reportPrinterPort;
uint16_t& PageNumber = gOut.pageNumber;
int16_t& LineCounter = gOut.lineCounter;
int16_t& LinesPerPage = gOut.linesPerPage;
bool& NoPaging = gOut.noPaging;
bool& RawOutput = gOut.rawOutput;

namespace {

void Abort() { throw detail::ReportAbort{}; }

void CenterMessage(int row, std::string_view text) {
  textui::SayAt((plat::kScreenCols - static_cast<int>(text.size())) / 2, row, text);
}

int LineFeeds(std::string_view text) {
  int n = 0;
  for (const char c : text) n += c == kLineFeed;
  return n;
}

void Count(std::string_view text) { LineCounter = static_cast<int16_t>(LineCounter + LineFeeds(text)); }

// ---- Pause and screen ---------------------------------------------------------

void CheckPause() {
  if (!core::KeyReady()) return;
  while (core::KeyReady()) core::WaitKey();
  const int rows = ReportScreenRows();
  screen::PushWindow(1, static_cast<uint8_t>(rows), plat::kScreenCols, static_cast<uint8_t>(rows));
  const int x = plat::WhereX(), y = plat::WhereY();
  plat::GotoXY(1, rows);
  uint8_t key = 0;
  textui::AskKey(" PAUSE: Report abbrechen mit <Esc>, weiter mit anderer Taste...", key);
  screen::PopWindow();
  plat::GotoXY(x, y);
  if (key == kEsc) Abort();
}

void ShowOnScreen(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text)
    if (c != kFormFeed) shown += c;
  Count(text);
  plat::Write(shown);
  const int rows = ReportScreenRows();
  if (plat::WhereY() < rows - 2) return;
  plat::GotoXY(1, rows);
  plat::Write("Tastendruck zeigt mehr/ <ESC>=Verlassen...");
  uint8_t key = 0;
  textui::AskKey("", key);
  if (key == kEsc) Abort();
  plat::ClrScr();
  plat::GotoXY(1, 1);
  // Every screenful then begins with a page heading.
  if (!ToPrinter && !ToFile) LineCounter = static_cast<int16_t>(LinesPerPage + 1);
}

// ---- Printer --------------------------------------------------------------------

std::string BoxReason(uint8_t status) {
  switch (status) {
    case kPrinterNotSelected: return "Drucker NICHT ausgewählt"_cp;
    case kPrinterNoPaper:
    case 48: return "Kein Papier im Drucker";
    case kPrinterNotReady: return "Drucker NICHT ausgewählt oder kein Papier im Drucker"_cp;
    default: return {};
  }
}

// The framed box of rows 11 to 14 over the run's message: `plain` on row
// `plainRow`, then `blinking` on the other inner row in blinking black.
// The colours stay pushed until CloseRunBox.
void OpenRunBox(int left, int right, int plainRow, std::string_view plain, std::string_view blinking) {
  textui::PushColors();
  textui::SetColors(142, 0, 0, 7);
  detail::HideRunMessage();
  screen::PushWindow(static_cast<uint8_t>(left), 11, static_cast<uint8_t>(right), 14);
  textui::SetColors(0, 7, 0, 7);
  textui::Box(left, 11, right, 14, 2, "");
  CenterMessage(plainRow, plain);
  textui::SetColors(128, 7, 0, 7);
  CenterMessage(plainRow == 12 ? 13 : 12, blinking);
}

void CloseRunBox() {
  screen::PopWindow();
  textui::PopColors();
}

void WaitReportPrinter() {
  if (gOut.printerState == 0) return;
  const uint8_t status = gOut.unexplained ? kPrinterNotSelected : PrinterStatus(ReportPrinterPort);
  OpenRunBox(7, 72, 13, "Druckerbereitstellung erwartet, <Esc> = Verlassen", BoxReason(status));
  const bool ready = detail::AwaitPrinter(ReportPrinterPort, gOut.unexplained);
  if (ready) {
    screen::PopWindow();
    detail::ShowRunMessage();
    textui::PopColors();
    return;
  }
  CloseRunBox();
  Abort();
}

// The report's printer step: holds the text until the port takes it; after
// a wait the same text is sent again.
void Print(std::string_view text) {
  gOut.printerState = PrinterStatus(ReportPrinterPort) == kPrinterReady ? 0 : 160;
  do {
    WaitReportPrinter();
    gOut.printerState = detail::PrintOnce(ReportPrinterPort, text, gOut.unexplained);
  } while (gOut.printerState != 0);
}

// ---- File -----------------------------------------------------------------------

void WriteToFile(std::string_view text) {
  ReportWriteError(plat::WriteExact(gOut.file, text.data(), static_cast<uint32_t>(text.size())));
}

std::string_view WriteErrorReason(uint16_t code) {
  switch (code) {
    case 101: return "Speichermedium voll";
    case 150: return "Diskette ist schreibgeschützt";
    case 151: return "Unbekanntes Laufwerk";
    case 152: return "Laufwerksfehler: Tür offen, ohne Diskette oder diese falsch eingelegt";
    case 157: return "Unbekanntes Speichermedium";
    case 160: return "Schreibfehler";
    case 162: return "Hardware Fehler";
    default: return {};
  }
}

// ---- The output step ------------------------------------------------------------

// Line feeds are counted once, by the first destination of screen, printer
// and file; control codes (RawOutput) are never shown or counted.
void OutputStep(std::string_view text) {
  CheckPause();
  if (!text.empty()) {
    if (ToScreen && !RawOutput) ShowOnScreen(text);
    if (ToPrinter) {
      Print(text);
      if (!ToScreen && !RawOutput) Count(text);
    }
    if (ToFile) {
      WriteToFile(text);
      if (!ToScreen && !ToPrinter && !RawOutput) Count(text);
    }
  }
  if (LineCounter > LinesPerPage && !NoPaging && !gOut.inHeading) detail::NewPage();
}

}  // namespace

namespace detail {

void NewPage() {
  ++PageNumber;
  LineCounter = 1;
  ReportWrite(std::string_view(&kFormFeed, 1));
  PageHeading();
}

void PageHeading() {
  gOut.inHeading = true;
  struct Reset {
    ~Reset() { gOut.inHeading = false; }
  } reset;
  WritePageHeading();
  // A heading that fills the page leaves no room for a line on any page:
  // breaking again would only repeat it, so the rest of the run goes on
  // without page breaks.
  if (LineCounter > LinesPerPage) NoPaging = true;
}

void ResetOutput() {
  if (gOut.file != plat::kNoHandle) plat::Close(gOut.file);
  gOut = Channel{};
}

}  // namespace detail

void ReportWrite(std::string_view text) {
  // One output step per line, so that a break or a pause never waits for
  // the end of a longer text.
  do {
    const std::size_t lf = text.find(kLineFeed);
    const std::size_t n = lf == std::string_view::npos ? text.size() : lf + 1;
    OutputStep(text.substr(0, n));
    text.remove_prefix(n);
  } while (!text.empty());
}

void ReportWriteLn(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  ReportWrite(line);
}

void OpenReportOutput() {
  core::ErrorNr = 0;
  gOut.file = plat::kNoHandle;
  gOut.printerState = 0;
  gOut.unexplained = gOut.inHeading = false;
  if (OutputFileName.empty()) return;
  uint16_t err = 0;
  if (AppendToFile && textui::FileExists(OutputFileName)) {
    err = plat::Open(OutputFileName, plat::kOpenWrite, gOut.file);
    uint32_t end = 0;
    if (err == 0) err = plat::Seek(gOut.file, 0, plat::SeekFrom::End, end);
  } else {
    err = plat::Create(OutputFileName, gOut.file);
  }
  ReportWriteError(err);
}

uint16_t CloseReportOutput() {
  if (gOut.file != plat::kNoHandle) plat::Close(gOut.file);
  gOut.file = plat::kNoHandle;
  // The job goes to the printer (or its spooler) now, also after an abort.
  return ToPrinter ? plat::PrinterEndJob(static_cast<int>(ReportPrinterPort) + 1) : 0;
}

int ReportScreenRows() {
  const uint8_t rowsMinusOne = plat::BiosRowsMinusOne();
  return rowsMinusOne > 0 ? rowsMinusOne + 1 : 25;
}

void ReportWriteError(uint16_t code) {
  if (code == 0) return;
  OpenRunBox(3, 76, 12, "Fehler beim Ausschreiben des Reports zur Datei. Abbrechen: Taste drücken."_cp,
             WriteErrorReason(code));
  textui::CursorOff();
  textui::PromptKey("");
  textui::CursorOn();
  CloseRunBox();
  Abort();
}

}  // namespace report
