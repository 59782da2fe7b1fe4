// Printer status, the printing step shared by both waits, and the printer
// module with PrinterChannel.
#include "report/printer.h"

#include "core/errors.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "report/internal.h"
#include "textui/textui.h"

namespace report {

namespace {

constexpr uint8_t kIoError = 0x08, kSelected = 0x10, kPaperOut = 0x20;
constexpr uint8_t kEsc = 27;
constexpr uint16_t kGaveUp = 160;
constexpr std::size_t kChannelBuffer = 128;

// Port numbers of this module count from 0; the platform's from 1.
int PlatformPort(int port) { return port >= 0 && port <= 3 ? port + 1 : 1; }

// The printer module's settings and its channel; a fresh object holds their
// values at program start.
struct Settings {
  uint16_t printerPortNo = 0;
  bool consoleEcho = false;
  bool printerOn = false;
  bool alternateOn = false;
  std::string alternateName;
  uint8_t printerState = 0;
  std::string buffer;
  plat::FileHandle alternate = plat::kNoHandle;
  bool unexplained = false;  // the last printer write failed while the port said ready
};
Settings gSettings;

}  // namespace

uint16_t& PrinterPortNo = gSettings.printerPortNo;
bool& ConsoleEcho = gSettings.consoleEcho;
bool& PrinterOn = gSettings.printerOn;
bool& AlternateOn = gSettings.alternateOn;
std::string& AlternateName = gSettings.alternateName;
uint8_t& PrinterState = gSettings.printerState;

uint8_t StatusCode(uint8_t biosStatus) {
  const bool error = biosStatus & kIoError, selected = biosStatus & kSelected,
             paperOut = biosStatus & kPaperOut;
  if (selected && !error && !paperOut) return kPrinterReady;
  if (error && !paperOut) return kPrinterNotSelected;
  if (error && paperOut) return kPrinterNoPaper;
  return kPrinterNotReady;
}

uint8_t PrintedState(uint8_t biosStatus) {
  const bool error = biosStatus & kIoError, paperOut = biosStatus & kPaperOut;
  if ((biosStatus & kSelected) && !error && !paperOut) return 0;
  return error && paperOut ? 159 : 160;
}

uint8_t PrinterStatus(int port) { return StatusCode(plat::PrinterStatus(PlatformPort(port))); }

namespace detail {

uint8_t PrintOnce(int port, std::string_view text, bool& unexplained) {
  const bool saidReady = PrinterStatus(port) == kPrinterReady;
  const int p = PlatformPort(port);
  if (plat::PrinterWrite(p, text) == 0) {
    unexplained = false;
    return 0;
  }
  // A broken job stays "not ready" until it ends; ending it lets the wait
  // see the target itself (a printer switched on again, a command that can
  // run), and the next write starts afresh with the text again.
  plat::PrinterEndJob(p);
  unexplained = saidReady;
  return PrintedState(kIoError);
}

bool AwaitPrinter(int port, bool unexplained) {
  for (;;) {
    if (!unexplained && PrinterStatus(port) == kPrinterReady) return true;
    if (core::KeyReady()) {
      if (core::WaitKeyDroppingScan() == kEsc) return false;
      if (unexplained) return true;
    }
  }
}

}  // namespace detail

// ---- The printer module's wait --------------------------------------------------

namespace {

std::string NoticeReason(uint8_t status) {
  switch (status) {
    case kPrinterNotSelected: return "Drucker nicht ausgewählt."_cp;
    case kPrinterNoPaper:
    case 48: return "KEIN Papier im Drucker.";
    case kPrinterNotReady: return "Drucker nicht ausgewählt oder ohne Papier."_cp;
    default: return {};
  }
}

}  // namespace

void WaitForPrinter() {
  if (PrinterState == 0) return;
  const uint8_t status = gSettings.unexplained ? kPrinterNotSelected : PrinterStatus(PrinterPortNo);
  const plat::TextWindow window = plat::CurrentWindow();
  const int x = plat::WhereX(), y = plat::WhereY();
  uint8_t topRow[2 * plat::kScreenCols];
  textui::ScreenToMemory(0, topRow, plat::kScreenCols);

  plat::Window(1, 1, plat::kScreenCols, textui::ScreenRows());
  plat::GotoXY(1, 1);
  plat::ClrEol();
  plat::Write(NoticeReason(status) + " Druckerbereitstellung erwartet.  <Esc> =Verlassen.");
  const bool ready = detail::AwaitPrinter(PrinterPortNo, gSettings.unexplained);

  textui::MemoryToScreen(topRow, 0, plat::kScreenCols);
  if (ready) core::ErrorNr = 0;
  else core::RaiseError(kGaveUp, "Programmabbruch durch Benutzer wegen Druckerfehlers.");
  plat::Window(window.left, window.top, window.right, window.bottom);
  plat::GotoXY(x, y);
}

// ---- PrinterChannel -------------------------------------------------------------

namespace {

// False when the printer wait was given up: the buffer is then dropped.
bool PrintChannelText(const std::string& text) {
  if (core::ErrorNr == kGaveUp) return false;
  PrinterState = PrinterStatus(PrinterPortNo) == kPrinterReady ? 0 : kGaveUp;
  do {
    WaitForPrinter();
    if (core::ErrorNr == kGaveUp) return false;
    PrinterState = detail::PrintOnce(PrinterPortNo, text, gSettings.unexplained);
  } while (PrinterState != 0);
  return true;
}

// At program end nothing waits and nothing is reported: the printer gets
// one try, a failing alternate file is left as it is.
enum class Step { Normal, Closing };

void WriteStep(Step step = Step::Normal) {
  std::string text;
  text.swap(gSettings.buffer);
  if (text.empty()) return;
  if (ConsoleEcho) plat::Write(text);
  if (PrinterOn) {
    if (step == Step::Closing) detail::PrintOnce(PrinterPortNo, text, gSettings.unexplained);
    else if (!PrintChannelText(text)) return;
  }
  if (AlternateOn) {
    const uint16_t err =
        plat::WriteExact(gSettings.alternate, text.data(), static_cast<uint32_t>(text.size()));
    if (err != 0 && step == Step::Normal)
      core::RaiseError(err, "Ausgabefehler, Alternate-Datei: " + AlternateName);
  }
}

void CloseAlternate() {
  if (gSettings.alternate != plat::kNoHandle) plat::Close(gSettings.alternate);
  gSettings.alternate = plat::kNoHandle;
  AlternateOn = false;
}

void ShutdownStep() {
  WriteStep(Step::Closing);
  CloseAlternate();
}

}  // namespace

void PrinterChannelWrite(std::string_view text) {
  while (!text.empty()) {
    const std::size_t room = kChannelBuffer - gSettings.buffer.size();
    const std::size_t n = text.size() < room ? text.size() : room;
    gSettings.buffer.append(text.substr(0, n));
    text.remove_prefix(n);
    if (gSettings.buffer.size() == kChannelBuffer) WriteStep();
  }
}

void PrinterChannelWriteLn(std::string_view text) {
  PrinterChannelWrite(text);
  PrinterChannelWrite("\r\n");
}

void PrinterChannelFlush() { WriteStep(); }

uint16_t OpenAlternateFile(std::string_view name, bool append) {
  plat::FileHandle file = plat::kNoHandle;
  uint16_t err = 0;
  if (append && textui::FileExists(name)) {
    err = plat::Open(name, plat::kOpenWrite, file);
    uint32_t end = 0;
    if (err == 0) err = plat::Seek(file, 0, plat::SeekFrom::End, end);
  } else {
    err = plat::Create(name, file);
  }
  if (err != 0) {
    if (file != plat::kNoHandle) plat::Close(file);
    return err;
  }
  CloseAlternateFile();
  gSettings.alternate = file;
  AlternateName = std::string(name);
  AlternateOn = true;
  return 0;
}

void CloseAlternateFile() {
  WriteStep();
  CloseAlternate();
}

void StartPrinterChannel() {
  if (gSettings.alternate != plat::kNoHandle) plat::Close(gSettings.alternate);
  gSettings = Settings{};
  core::RegisterShutdown(ShutdownStep);
}

}  // namespace report
