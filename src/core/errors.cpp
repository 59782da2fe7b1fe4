/*
 * Keeps the shared error state, turns error numbers into German messages and gives the program one
 * way to end. RaiseError stores number and text and, while HaltOnError is on, passes control to
 * FatalError, which paints the halt screen from that state. RunTimeError reports without touching
 * ErrorNr or ErrorText. Both leave through EndProgram, which works off the shutdown steps before
 * the process terminates. StartRuntimeServices empties the chain without running it, so it has to
 * come before the registration of steps that should survive.
 */
#include "core/errors.h"
#include "core/country.h"

#include <algorithm>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/system.h"

namespace core {

uint16_t ErrorNr = 0;
std::string ErrorText;
bool HaltOnError = true;

namespace {

// The local static is built on first use, so a step can be registered even while the globals of
// other source files are still being initialised.
std::vector<ShutdownStep>& Steps() {
  static std::vector<ShutdownStep> steps;
  return steps;
}

std::string Cut255(std::string_view text) { return std::string(text.substr(0, 255)); }

// Right-aligned in a field of `width`; wider numbers take the room they need.
std::string Pad(uint16_t number, std::size_t width) {
  std::string s = std::to_string(number);
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

struct Message {
  uint16_t number;
  plat::Cp437Text text;
};

// ErrorMessage searches this table from the top and stops at the first match, so the rows need no
// order, but a repeated number would hide the later row. A number without a row, such as 7, gets
// the fallback text.
constexpr Message kMessages[] = {
    {1, "Unzulässige DOS-Funktionsnr."_cp},
    {2, "Datei nicht gefunden"_cp},
    {3, "Pfad nicht gefunden"_cp},
    {4, "Zu viele Dateien geöffnet"_cp},
    {5, "Dateizugriff verweigert"_cp},
    {6, "Unzulässige Datei-Handle"_cp},
    {8, "Zu wenig Speicher"_cp},
    {9, "Unzulässige Speicher-Blockadresse"_cp},
    {10, "Ungültige MS-DOS Umgebung"_cp},
    {11, "Unzulässiges Aufrufformat"_cp},
    {12, "Unzulässiger Dateizugriff "_cp},
    {13, "Datenfehler"_cp},
    {14, "Ungültiges Peripheriegerät"_cp},
    {15, "Unzulässige Laufwerknummer."_cp},
    {16, "Entfernen des aktiven Verzeichnisses unzulässig"_cp},
    {17, "Umbenennung auf ein anderes Laufwerk unzulässig"_cp},
    {18, "Keine weiteren Dateien vorhanden"_cp},
    {19, "Diskette schreibgeschützt"_cp},
    {20, "Ungültiges Peripheriegerät"_cp},
    {21, "Laufwerk nicht bereit"_cp},
    {22, "Unbekannter Befehl"_cp},
    {23, "Prüfsummenfehler"_cp},
    {24, "Ungültiger Diskparameterblock"_cp},
    {25, "Kopfpositionierungsfehler"_cp},
    {26, "Unbekanntes Sektorformat"_cp},
    {27, "Sektor nicht gefunden."_cp},
    {28, "Kein Papier im Drucker"_cp},
    {29, "Schreibfehler bei Zugriff auf Peripheriegerät"_cp},
    {30, "Lesefehler bei Zugriff auf Peripheriegerät"_cp},
    {31, "Allgemeiner Fehler"_cp},
    {32, "Fehler beim gemeinsamen Dateizugriff"_cp},
    {33, "Fehler bei Dateisperre"_cp},
    {34, "Unzulässiger Diskettenwechsel"_cp},
    {35, "Zugriff zum Dateikontrollblock unmöglich"_cp},
    {36, "Überlauf des gemeinsamen Dateipuffers"_cp},
    {50, "Netzwerkanfrage nicht unterstützt"_cp},
    {51, "Gerät mit Fernzugriff nicht bereit"_cp},
    {52, "Doppelte Namensgebung auf Netzwerk"_cp},
    {53, "Netzwerkname nicht gefunden"_cp},
    {54, "Netzwerk überlastet"_cp},
    {55, "Gerät nicht mehr auf dem Netzwerk vorhanden"_cp},
    {56, "Net-Bios Befehlsgrenze überschritten"_cp},
    {57, "Gerätefehler im Netzwerkadapter"_cp},
    {58, "Falsche Antwort vom Netzwerk"_cp},
    {59, "Unerwarteter Netzwerkfehler"_cp},
    {60, "Konflikt beim Adapter mit Fernzugriff"_cp},
    {100, "Disketten-/Festplattenlesefehler"_cp},
    {101, "Disketten-/Festplattenschreibfehler"_cp},
    {102, "Datei nicht zugewiesen (assign)"_cp},
    {103, "Datei nicht geöffnet"_cp},
    {104, "Datei zur Eingabe nicht geöffnet"_cp},
    {105, "Datei zur Ausgabe nicht geöffnet"_cp},
    {106, "Unzulässiges Zahlenfomat"_cp},
    {162, "Hardwarefehler"_cp},
    {200, "Teilung durch Null"_cp},
    {201, "Bereichsprüffehler"_cp},
    {202, "Stacküberlauffehler"_cp},
    {203, "Heapüberlauffehler"_cp},
    {204, "Unzulässige Zeigeroperation"_cp},
    {205, "Fließkommaüberlauf"_cp},
    {206, "Fließkommaunterlauf"_cp},
    {207, "Fließkommafehler"_cp},
    {208, "Overlay-Manager nicht installiert"_cp},
    {209, "Overlay-Lesefehler"_cp},
    {210, "Keine dBASE-Datei"_cp},
    {211, "Unzulässige Feldangabe"_cp},
    {212, "Anfrage außer Reichweite"_cp},
    {213, "Unerwartetes Dateiende"_cp},
    {214, "Datei wird bereits benützt"_cp},
    {215, "Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet."_cp},
    {216, "Unzulässige Größe des Datenpuffers"_cp},
    {217, "Zu wenig Platz im Arbeitsspeicher"_cp},
    {218, "Unzulässige Zeigervariable"_cp},
    {219, "Datei-Handle nicht duplizierbar"_cp},
    {220, "Unzulässiger Parameter"_cp},
    {221, "Indexdatei nicht geöffnet"_cp},
    {222, "Beschädigte Indexdatei"_cp},
    {223, "Inkorrekte Indexversion"_cp},
    {224, "Zyklische Relation"_cp},
    {225, "Exklusive Use() Benützung erforderlich"_cp},
    {226, "BROWSE nicht aktiv"_cp},
    {239, "Fehlender Doppelpunkt in der Zeitangabe"_cp},
    {240, "Nichtnumerisches Zeichen in der Zeitangabe"_cp},
    {241, "Ungültige Zeitangabe"_cp},
    {242, "Negative Zeitangabe"_cp},
    {243, "Negatives TimeDiff Ergebnis"_cp},
    {254, "Interner VELOX-Fehler"_cp},
    {1003, "Unzulässige Memo Adresse"_cp},
    {1004, "Speichermedium voll          "_cp},
    {1005, "Memo Schreibfehler"_cp},
    {1007, "Memo ist bereits geöffnet"_cp},
    {1012, "Unzureichender Speichermediumplatz zum Packen der Memo Datei"_cp},
    {1017, "Memodateischließung unmöglich"_cp},
    {1018, "Memodatei Unlock unmöglich"_cp},
    {1019, "Unzulässige Memooperation: Datei nicht geöffnet oder kein Memofeld in der Datei"_cp},
    {1100, "Nicht anwendbar bei eingebundenen Listen"_cp},
    {1101, "Virtuelle Datei Verwaltungs-Unit nicht eingebunden"_cp},
    {1102, "Fehler in der Verwaltung der virtuellen Datei"_cp},
    {1200, "Datensatz nicht geschlossen"_cp},
    {1201, "Datei nicht geschlossen"_cp},
    {1202, "Semaphore Dateifehler"_cp},
};

// Adapts EndProgram to the hangup hook, which passes no exit code; a lost terminal ends the
// program with code 1.
void HangupEnd() { EndProgram(1); }

}  // namespace

// The shift turns 152 into 21, which reads "Laufwerk nicht bereit"; 162 lies just outside it and
// has its own row in the table.
std::string ErrorMessage(uint16_t number) {
  // The device errors of the critical-error path repeat the DOS messages 19 to 30.
  if (number >= 150 && number <= 161) number = static_cast<uint16_t>(number - 150 + 19);
  // This range is answered before the table is searched, so a row added for 1203 to 1299 would not
  // be reached.
  if (number >= 1203 && number <= 1299) return "Netzwerkfehler";
  for (const Message& m : kMessages)
    if (m.number == number) return m.text;
  return "Unbekannter Fehler";
}

std::string TakeErrorText() {
  std::string text = std::move(ErrorText);
  // A moved-from string is valid but its content is unspecified; the clear is what guarantees that
  // it is empty.
  ErrorText.clear();
  return text;
}

void RaiseError(uint16_t number, std::string_view text) {
  ErrorNr = number;
  // Cut255 makes its copy before the assignment, so the argument may even be a view of ErrorText
  // itself.
  ErrorText = Cut255(text);
  // Number and text must be stored by now, because FatalError reads both. For number 0 it returns
  // at once, even with HaltOnError on.
  if (HaltOnError) FatalError();
}

void FatalError() {
  if (ErrorNr == 0) return;
  const std::string message = ErrorMessage(ErrorNr);
  plat::Write("\a");
  plat::WriteLn();
  // Must be counted before TakeErrorText empties the string. One line of text gives a window of 6
  // rows: the blank row, "Programmhalt.", the number, the text and the rule take 5, which leaves
  // one spare below the 80-character rule.
  const int lines = 1 + static_cast<int>(std::count(ErrorText.begin(), ErrorText.end(), '\n'));
  plat::Window(1, 1, 80, lines + 5);
  plat::SetTextAttr(14);  // yellow on black
  plat::ClrScr();
  const std::string numberLine = "Fehler Nr. " + Pad(ErrorNr, 3) + " (" + message + ")";
  const std::string text = TakeErrorText();
  plat::WriteLn();
  plat::WriteLn("Programmhalt.");
  plat::WriteLn(numberLine);
  plat::WriteLn(text);
  plat::Write(std::string(80, '-'));
  // The full window has to be back before the cursor moves, since GotoXY counts within the current
  // window. For one line of text the cursor then goes to row 7, just below the halt window.
  plat::Window(1, 1, 80, 25);
  plat::GotoXY(1, lines + 6);
  // The farewell has to be handed over before EndProgram, which does not return.
  plat::SetFarewell("Programmhalt.\n" + numberLine + "\n" + text + "\n");
  EndProgram(ErrorNr);
}

void ErrorBox(uint16_t number, std::string_view text) {
  plat::GotoXY(1, 1);
  plat::ClrEol();
  plat::Write("\a");
  plat::WriteLn("Fehler # " + Pad(number, 3) + " " + std::string(text) + " Taste drücken..."_cp);
  WaitKeyDroppingScan();
}

bool KeyReady() { return plat::KeyPressed(); }
uint8_t WaitKey() { return plat::ReadKey(); }

uint8_t WaitKeyDroppingScan() {
  const uint8_t key = WaitKey();
  // F1 arrives as 0 and then 59; left unread, the 59 would reach the next wait as a semicolon.
  if (key == 0) WaitKey();
  return key;
}

void RegisterShutdown(ShutdownStep step) { Steps().push_back(step); }

void UnregisterShutdown(ShutdownStep step) {
  auto& steps = Steps();
  // Removes every entry equal to the step, and leaves the chain as it is when there is none.
  steps.erase(std::remove(steps.begin(), steps.end(), step), steps.end());
}

void EndProgram(int exitCode) {
  // A step may end the program again (a halt inside a step): each runs once.
  auto& steps = Steps();
  // The step leaves the chain before it is called. With A and then B registered, a halt inside B
  // runs A and terminates with the exit code of the inner call. The chain is tested afresh each
  // round, so a step registered during shutdown runs as well.
  while (!steps.empty()) {
    const ShutdownStep step = steps.back();
    steps.pop_back();
    step();
  }
  plat::Terminate(exitCode);
}

void RunTimeError(uint16_t number, std::string_view file) {
  std::string report = "Laufzeitfehler " + std::to_string(number) + ": " + ErrorMessage(number);
  if (!file.empty()) report += " (" + std::string(file) + ")";
  report += ".";
  // A smaller window may still be set when the error strikes; with the full one, row 25 is the
  // bottom row of the screen.
  plat::Window(1, 1, 80, 25);
  plat::SetTextAttr(0x07);
  plat::GotoXY(1, 25);
  plat::ClrEol();
  plat::Write("\a" + report);
  plat::SetFarewell(report + "\n");
  EndProgram(number);
}

void StartRuntimeServices() {
  Steps().clear();
  ErrorNr = 0;
  ErrorText.clear();
  HaltOnError = true;
  DetectCountry();
  plat::SetHangupHook(HangupEnd);
}

}  // namespace core
