#include "app/program.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/filebrowser.h"
#include "app/mainscreen.h"
#include "app/start.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/system.h"

namespace app {

namespace {

constexpr const char* kUsage =
    "Aufruf: qxmodell [Option]\n"
    "\n"
    "Katalog für eine Modellsammlung: Modelle erfassen, suchen, sortieren,\n"
    "als Tabelle ansehen und Listen und Etiketten drucken. Die Dateien des\n"
    "Katalogs (QXMODELL.DBF, QXMODELL.DBT, QXMODEL0.IND bis QXMODEL4.IND,\n"
    "Install.dat) liegen im aktuellen Verzeichnis.\n"
    "\n"
    "Optionen:\n"
    "  --mono      einfarbige Darstellung (wie ein Monochrom-Bildschirm)\n"
    "  --browse DATEI [--order FELD]\n"
    "              zeigt eine beliebige dBASE-Tabelle (mit ihrer Memodatei) als\n"
    "              Tabelle zum Bearbeiten: F2 Feld ändern, F3 anhängen, F4 packen,\n"
    "              F5 zu Datensatz, F7 Befehl ändern, F8 Text suchen,\n"
    "              Strg-U löschen/zurückholen; Esc beendet. Mit --order in der\n"
    "              Reihenfolge des Feldes, F6 findet dann einen Feldanfang (ein\n"
    "              Index DATEI.IND entsteht dafür und wird am Ende gelöscht)\n"
    "  --keytest   zeigt für jede Taste die Bytes, die das Programm erhält;\n"
    "              zweimal Esc beendet den Test\n"
    "  --help      diese Hilfe\n"
    "  --version   Versionsnummer\n"
    "\n"
    "Drucker: die Umgebungsvariablen LPT1 bis LPT4 nennen ein Gerät, eine Datei\n"
    "oder mit \"|\" davor einen Druckbefehl (z. B. LPT1=\"|lp -d buero\").\n";

void StartConsoleOrExit() {
  std::string error;
  if (!plat::StartTerminal(error)) {
    std::fprintf(stderr, "qxmodell: %s\n", error.c_str());
    std::exit(1);
  }
}

}  // namespace

void RunKeyTest() {
  plat::SetTextAttr(0x1F);
  plat::ClrScr();
  plat::Write(" Tastentest: jede Taste zeigt die Bytes, die das Programm erhält."_cp);
  plat::GotoXY(1, 2);
  plat::Write(" Zweimal Esc hintereinander beendet den Test."_cp);
  plat::SetTextAttr(0x07);
  plat::Window(1, 4, 80, 25);
  plat::ClrScr();
  bool lastWasEsc = false;
  for (;;) {
    const uint8_t b = plat::ReadKey();
    std::string line;
    if (b == 0) {
      const uint8_t scanCode = plat::ReadKey();
      line = "0 " + std::to_string(scanCode) + "   (erweiterte Taste)";
      lastWasEsc = false;
    } else {
      line = std::to_string(b);
      if (b >= 32 && b != 127) line += "   '" + std::string(1, static_cast<char>(b)) + "'";
      else if (b == 27) line += "   Esc";
      if (b == 27 && lastWasEsc) break;
      lastWasEsc = b == 27;
    }
    plat::WriteLn(line);
  }
  plat::Window(1, 1, 80, 25);
}

void RunProgram() {
  StartSubsystems();
  StartApplication();
  ShowStartScreens();
  CommandLoop();
  EndApplication();
}

int ProgramMain(int argc, char** argv) {
  plat::SetProgramPath(argc > 0 ? argv[0] : "");
  bool keyTest = false;
  std::string browseFile, orderField;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--browse") {
      if (i + 1 >= argc) {
        std::fputs("qxmodell: --browse braucht den Namen einer dBASE-Datei\n", stderr);
        return 2;
      }
      browseFile = argv[++i];
      // The name goes into the table engine's USE command, whose words it
      // must not change: no blanks, and only what code page 437 can hold.
      const std::string cp437 = plat::Utf8ToCp437(browseFile);
      if (browseFile.find_first_of(" \t") != std::string::npos || plat::Cp437ToUtf8(cp437) != browseFile) {
        std::fprintf(stderr, "qxmodell: \"%s\": Dateinamen mit Leerzeichen oder Zeichen außerhalb von Codepage 437 kann --browse nicht öffnen\n", argv[i]);
        return 2;
      }
      browseFile = cp437;
      continue;
    }
    if (arg == "--order" && i + 1 < argc) {
      orderField = plat::Utf8ToCp437(argv[++i]);
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("qxmodell %s\n", QX_VERSION);
      return 0;
    }
    if (arg == "--keytest") {
      keyTest = true;
    } else if (arg == "--mono") {
      plat::SetMonochrome(true);
    } else {
      std::fprintf(stderr, "qxmodell: unbekannte Option \"%s\" (siehe qxmodell --help)\n", argv[i]);
      return 2;
    }
  }
  if (!orderField.empty() && browseFile.empty()) {
    std::fputs("qxmodell: --order gilt nur zusammen mit --browse\n", stderr);
    return 2;
  }
  if (std::getenv("QXMODELL_MONO") != nullptr) plat::SetMonochrome(true);
  StartConsoleOrExit();
  if (keyTest) {
    RunKeyTest();
    plat::Terminate(0);
  }
  if (!browseFile.empty()) RunFileBrowser(browseFile, orderField);
  RunProgram();
}

}  // namespace app
