/*
 * Turns the command line into one of four runs: the key test, the table browser, the text editor
 * or the catalogue itself. ProgramMain parses first, so help, version and option errors are
 * printed on the ordinary terminal and give an exit code before the console is started. Options
 * carries the result, its names already converted to code page 437. Once parsing returns -1, the
 * console is started and the process ends inside the chosen mode instead of returning to the
 * caller.
 */
#include "app/program.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/filebrowser.h"
#include "app/mainscreen.h"
#include "app/start.h"
#include "app/textedit.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/system.h"

namespace app {

namespace {

// Goes to standard output through fputs as it stands, unlike the console texts, which are
// converted with _cp. The option list is kept in step by hand with kLongOptions and the short
// option string in ParseOptions.
constexpr const char* kUsage =
    "Aufruf: qxmodell [OPTION]\n"
    "  oder: qxmodell --browse DATEI [--order FELD]\n"
    "  oder: qxmodell --edit DATEI\n"
    "\n"
    "Katalog für eine Modellsammlung: Modelle erfassen, suchen, sortieren,\n"
    "als Tabelle ansehen und Listen und Etiketten drucken. Die Dateien des\n"
    "Katalogs (QXMODELL.DBF, QXMODELL.DBT, QXMODEL0.IND bis QXMODEL4.IND,\n"
    "Install.dat) liegen im aktuellen Verzeichnis.\n"
    "\n"
    "Optionen:\n"
    "  -m, --mono           einfarbige Darstellung (wie ein Monochrom-Bildschirm)\n"
    "  -b, --browse=DATEI   zeigt eine beliebige dBASE-Tabelle (mit ihrer Memodatei)\n"
    "                       als Tabelle zum Bearbeiten: F2 Feld ändern, F3 anhängen,\n"
    "                       F4 packen, F5 zu Datensatz, F7 Befehl ändern, F8 Text\n"
    "                       suchen, Strg-U löschen/zurückholen; Esc beendet\n"
    "  -o, --order=FELD     mit --browse: in der Reihenfolge des Feldes, F6 findet\n"
    "                       dann einen Feldanfang (ein Index DATEI.IND entsteht\n"
    "                       dafür und wird am Ende gelöscht)\n"
    "  -e, --edit=DATEI     bearbeitet eine Textdatei im Editor des Katalogs\n"
    "                       (WordStar-Tasten, Blöcke, Suchen und Ersetzen, Drucken;\n"
    "                       F1 Hilfe; F10 oder Strg-K D sichert und beendet, Esc\n"
    "                       beendet). Die alte Fassung bleibt als DATEI.BAK. UTF-8\n"
    "                       wird umgewandelt und wieder so gesichert, wenn jedes\n"
    "                       Zeichen in Codepage 437 vorkommt, sonst öffnet --edit\n"
    "                       die Datei nicht\n"
    "  -k, --keytest        zeigt für jede Taste die Bytes, die das Programm erhält;\n"
    "                       zweimal Esc beendet den Test\n"
    "  -h, --help           diese Hilfe anzeigen und beenden\n"
    "  -V, --version        Versionsnummer anzeigen und beenden\n"
    "\n"
    "Drucker: die Umgebungsvariablen LPT1 bis LPT4 nennen ein Gerät, eine Datei\n"
    "oder mit \"|\" davor einen Druckbefehl (z. B. LPT1=\"|lp -d buero -o raw\");\n"
    "ohne sie geht der Druck mit \"lp -o raw\" an CUPS oder in die Datei LPT1.PRN.\n"
    "Weitere Umgebungsvariablen: COUNTRY, QXMODELL_DATA, QXMODELL_MONO, TERM.\n"
    "\n"
    "Rückgabewert: 0 nach dem normalen Ende, 2 bei falschen Optionen, 1 wenn das\n"
    "Terminal nicht passt oder das Programm von außen beendet wird, sonst die\n"
    "Fehlernummer eines Programmhalts (ihre unteren 8 Bit).\n"
    "\n"
    "Ausführliche Beschreibung: man qxmodell\n";

// What the command line asks for.
struct Options {
  bool keyTest = false;
  bool mono = false;
  // Empty means not given, so "--order=" with nothing after it counts as no order at all.
  std::string browseFile, orderField, editFile;  // code page 437
};

// Why getopt_long refused `seen` (the word of the command line it stopped at).
std::string RefusedOption(const std::string& seen, const option* longOptions) {
  // For a short option getopt_long leaves the refused letter in optopt, so "-kx" is reported as
  // "-x".
  if (seen.rfind("--", 0) != 0) return std::string("unbekannte Option \"-") + static_cast<char>(optopt) + "\"";
  // "--help=x": a known option (no two begin alike, so a prefix names one)
  // with an argument it does not take.
  const std::size_t equals = seen.find('=');
  // For "--he=x" this is "he", which begins "help", so the message says that --help takes no
  // argument. Without "=" the loop below does not run and the option is simply unknown. An empty
  // name, as in "--=x", would begin every option and is therefore excluded.
  const std::string given = seen.substr(2, equals - 2);
  for (const option* o = longOptions; o->name != nullptr && equals != std::string::npos; ++o)
    if (!given.empty() && std::string_view(o->name).starts_with(given) && o->has_arg == no_argument)
      return "die Option \"--" + std::string(o->name) + "\" nimmt kein Argument";
  return "unbekannte Option \"" + seen + "\"";
}

// Options in the GNU manner (getopt_long: abbreviations, "--browse=DATEI",
// "--" ends the options). Returns an exit code when the program is to end at
// once: 0 after --help or --version, 2 after a wrong command line (with a
// short message on standard error); -1 to go on.
int ParseOptions(int argc, char** argv, Options& options) {
  // The null flag pointers make getopt_long return the short letter, so both spellings reach the
  // same case below. The entry of nulls ends the table for getopt_long and for the loop in
  // RefusedOption.
  static const option kLongOptions[] = {
      {"browse", required_argument, nullptr, 'b'}, {"order", required_argument, nullptr, 'o'},
      {"keytest", no_argument, nullptr, 'k'},      {"mono", no_argument, nullptr, 'm'},
      {"help", no_argument, nullptr, 'h'},         {"version", no_argument, nullptr, 'V'},
      {"edit", required_argument, nullptr, 'e'},   {nullptr, 0, nullptr, 0}};
  // Returns the exit code, so that a check can print its message and leave in one statement.
  const auto wrong = [](const std::string& message) {
    std::fprintf(stderr, "qxmodell: %s\nWeitere Informationen mit \"qxmodell --help\".\n",
                 message.c_str());
    return 2;
  };
  opterr = 0;  // our own messages, in German
  optind = 0;  // a fresh scan, also when called again
  for (;;) {
    // The leading ":" makes a missing argument come back as ":" instead of "?", which gives it a
    // message of its own.
    const int c = getopt_long(argc, argv, ":b:o:e:kmhV", kLongOptions, nullptr);
    if (c == -1) break;
    const std::string seen = argv[optind - 1];
    switch (c) {
      case 'b': {
        // The name goes into the table engine's USE command, whose words it
        // must not change: no blanks, and only what code page 437 can hold.
        const std::string name = optarg;
        // The name is converted there and back: "Züge.dbf" survives, while a name with "€", which
        // code page 437 lacks, comes back different and is refused.
        const std::string cp437 = plat::Utf8ToCp437(name);
        if (name.empty() || name.find_first_of(" \t") != std::string::npos ||
            plat::Cp437ToUtf8(cp437) != name)
          return wrong("\"" + name +
                       "\": Dateinamen mit Leerzeichen oder Zeichen außerhalb von Codepage 437 "
                       "kann --browse nicht öffnen");
        options.browseFile = cp437;
        break;
      }
      case 'o': options.orderField = plat::Utf8ToCp437(optarg); break;
      case 'e': {
        // The file layer takes names in code page 437; blanks are fine here.
        const std::string name = optarg;
        const std::string cp437 = plat::Utf8ToCp437(name);
        if (name.empty() || plat::Cp437ToUtf8(cp437) != name)
          return wrong("\"" + name + "\": Dateinamen mit Zeichen außerhalb von Codepage 437 kann --edit nicht öffnen");
        options.editFile = cp437;
        break;
      }
      case 'k': options.keyTest = true; break;
      case 'm': options.mono = true; break;
      // Help and version end the scan at once, so "--help --bogus" succeeds while "--bogus --help"
      // returns 2.
      case 'h': std::fputs(kUsage, stdout); return 0;
      case 'V': std::printf("qxmodell %s\n", QX_VERSION); return 0;
      case ':': return wrong("die Option \"" + seen + "\" braucht ein Argument");
      default: return wrong(RefusedOption(seen, kLongOptions));
    }
  }
  // getopt_long normally moves words that are not options to the end, so a word left here is
  // surplus wherever it was typed.
  if (optind < argc) return wrong(std::string("überzähliges Argument \"") + argv[optind] + "\"");
  // The combinations are checked only after the scan, because the options may come in any order.
  // --mono is left out, as it goes with every mode.
  if (!options.orderField.empty() && options.browseFile.empty())
    return wrong("--order gilt nur zusammen mit --browse");
  if (options.keyTest && !options.browseFile.empty())
    return wrong("--keytest und --browse schließen einander aus");
  if (!options.editFile.empty() && (options.keyTest || !options.browseFile.empty()))
    return wrong("--edit steht für sich, ohne --browse und --keytest");
  if (!options.editFile.empty()) {
    // Asked before the console starts, so that the reason appears on standard error and the exit
    // code is still 2.
    if (const std::string problem = TextFileProblem(options.editFile); !problem.empty()) {
      std::fprintf(stderr, "qxmodell: %s\n", problem.c_str());
      return 2;
    }
  }
  return -1;
}

// On return the console is ready for drawing. A failed start ends the process with 1, the reason
// going to standard error.
void StartConsoleOrExit() {
  std::string error;
  if (!plat::StartTerminal(error)) {
    std::fprintf(stderr, "qxmodell: %s\n", error.c_str());
    std::exit(1);
  }
}

}  // namespace

// Needs a started console and leaves the window at full size.
void RunKeyTest() {
  plat::SetTextAttr(0x1F);
  plat::ClrScr();
  plat::Write(" Tastentest: jede Taste zeigt die Bytes, die das Programm erhält."_cp);
  plat::GotoXY(1, 2);
  plat::Write(" Zweimal Esc hintereinander beendet den Test."_cp);
  plat::SetTextAttr(0x07);
  // Output is confined to rows 4 to 25, so neither the ClrScr that follows nor later scrolling
  // touches the heading in rows 1 and 2.
  plat::Window(1, 4, 80, 25);
  plat::ClrScr();
  bool lastWasEsc = false;
  for (;;) {
    const uint8_t b = plat::ReadKey();
    std::string line;
    // An extended key comes as two bytes, and the second must be read here or it would be shown as
    // a key of its own. The bytes 0 and 59 give one line, and a scan code of 27 does not count as
    // Esc.
    if (b == 0) {
      const uint8_t scanCode = plat::ReadKey();
      line = "0 " + std::to_string(scanCode) + "   (erweiterte Taste)";
      lastWasEsc = false;
    } else {
      line = std::to_string(b);
      // Byte 65 gives "65   'A'", while control bytes and 127 are shown by number, without the
      // character itself.
      if (b >= 32 && b != 127) line += "   '" + std::string(1, static_cast<char>(b)) + "'";
      else if (b == 27) line += "   Esc";
      // The second Esc leaves before its line is written. Any key in between clears the flag, so
      // Esc, A, Esc goes on.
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
  // Must end the process: RunProgram is declared noreturn, and coming back from here would be
  // undefined behaviour.
  EndApplication();
}

int ProgramMain(int argc, char** argv) {
  // argc may be 0, and argv[0] is then null.
  plat::SetProgramPath(argc > 0 ? argv[0] : "");
  Options options;
  if (const int exitCode = ParseOptions(argc, argv, options); exitCode >= 0) return exitCode;
  // The variable counts by being present, even when it is empty or "0".
  if (options.mono || std::getenv("QXMODELL_MONO") != nullptr) plat::SetMonochrome(true);
  StartConsoleOrExit();
  // RunKeyTest returns after the second Esc, so the process is ended here; otherwise the catalogue
  // would start.
  if (options.keyTest) {
    RunKeyTest();
    plat::Terminate(0);
  }
  // ParseOptions has ruled out both names being set, so at most one of these runs. Each has to end
  // the process itself, or the catalogue would follow.
  if (!options.browseFile.empty()) RunFileBrowser(options.browseFile, options.orderField);
  if (!options.editFile.empty()) RunTextEditor(options.editFile);
  RunProgram();
}

}  // namespace app
