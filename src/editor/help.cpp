// The help command (a topic menu from the help file, then the topic in a
// box), printing the text or the block, and the printer settings form.
#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/restore.h"
#include "editor/internal.h"
#include "forms/gets.h"
#include "forms/pictures.h"
#include "forms/readgets.h"
#include "memo/lines.h"
#include "picker/picker.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/system.h"
#include "screen/messages.h"
#include "screen/windows.h"
#include "table/fieldrecord.h"
#include "textui/textui.h"

namespace editor::detail {

namespace {

// ---- Help file ---------------------------------------------------------------------
// Lines of at most 80 characters. "*" at the start of a line begins a topic
// (the rest is its title), "#" ends it; lines outside topics are ignored.

constexpr std::size_t kHelpLineWidth = 80;
// ShowHelp refuses to start when plat::MemAvail reports less than this.
constexpr uint32_t kHelpMemory = 4150;

struct Topic {
  std::string title;
  std::vector<std::string> lines;
};

// Collects at most `most` topics in file order. A "*" line starts the next topic even when no "#"
// has closed the one before, and inTopic is set only after a push, so topics.back() always exists
// where text is added.
std::vector<Topic> ParseHelp(const std::vector<std::string>& file, std::size_t most) {
  std::vector<Topic> topics;
  bool inTopic = false;
  for (std::string line : file) {
    // The cut comes before the marker is taken off, so a title has at most 79 characters.
    line.resize(std::min(line.size(), kHelpLineWidth));
    if (!line.empty() && line[0] == '*') {
      // Stopping only at the next "*" lets the last accepted topic keep all its lines.
      if (topics.size() == most) break;
      topics.push_back({line.substr(1), {}});
      inTopic = true;
    } else if (!line.empty() && line[0] == '#') {
      inTopic = false;
    } else if (inTopic) {
      topics.back().lines.push_back(line);
    }
  }
  return topics;
}

// The help file: as named, else among the shipped data files, else along PATH.
std::string FindHelpFile() {
  if (PlainFileExists(HelpFileName)) return HelpFileName;
  if (const std::string shipped = plat::FindDataFile(HelpFileName); PlainFileExists(shipped)) return shipped;
  // A name that carries its own directory or drive is not combined with the PATH entries.
  if (HasDirectoryPart(HelpFileName)) return {};
  const std::string path = plat::GetEnv("PATH");
  std::size_t start = 0;
  // The last entry sets end to path.size() and start to one past it, which ends the loop. Empty
  // entries are skipped: "/bin::/usr" tries "/bin/" and "/usr/" only.
  while (start <= path.size()) {
    std::size_t end = path.find_first_of(":;", start);
    if (end == std::string::npos) end = path.size();
    if (end > start) {
      const std::string candidate = path.substr(start, end - start) + "/" + HelpFileName;
      if (PlainFileExists(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

// Adds blanks on the left only. The min keeps the unsigned difference from wrapping, so a text
// wider than `width` comes back uncut and without blanks; 5 characters in a width of 20 get 7
// blanks.
std::string Centred(const std::string& text, std::size_t width) {
  return std::string((width - std::min(width, text.size())) / 2, ' ') + text;
}

// textLines counts the key prompt's row, and textWidth excludes the frame and one blank on either
// side. With 25 rows, 10 text lines and width 40 the box spans rows 7 to 18 and columns 19 to 62,
// and the text columns 21 to 60.
void ShowTopic(const Topic& t, int textLines, int textWidth, int rows) {
  const int top = (rows - textLines - 2) / 2 + 1, bottom = top + textLines + 1;
  const int left = (76 - textWidth) / 2 + 1, right = left + textWidth + 3;
  // Takes the frame of the running edit's window without the growing effect but with its shadow
  // bit. A frameless window still gets a single frame here.
  uint8_t style = static_cast<uint8_t>(ActiveWindow.Style & ~0x40);
  if ((style & 0x3F) == 0) style |= 1;
  // The pushed area reaches two columns and one row beyond the box to take in a shadow, but stops
  // at the screen edge.
  screen::PushWindow(static_cast<uint8_t>(left), static_cast<uint8_t>(top), static_cast<uint8_t>(std::min(right + 2, 80)),
                     static_cast<uint8_t>(std::min(bottom + 1, rows)));
  const screen::ColorPair box = ActiveColors[8];
  textui::PushColors();
  textui::SetColors(box.Fg, box.Bg, box.Fg, box.Bg);
  textui::Box(left, top, right, bottom, style, " " + t.title + " ");
  textui::PopColors();
  plat::Window(left + 1, top + 1, right - 1, bottom - 1);
  plat::SetTextAttr(Attr(10));
  plat::ClrScr();
  const std::size_t cut = static_cast<std::size_t>(right - left - 3);
  // The last inner row stays free for the key prompt, so at most textLines - 1 lines of the topic
  // appear.
  for (int i = 0; i + 1 < textLines && i < static_cast<int>(t.lines.size()); ++i)
    textui::PutText(t.lines[static_cast<std::size_t>(i)].substr(0, cut), top + 1 + i, left + 2, Attr(10));
  // The prompt has 16 characters; ShowHelp never passes a width below 18, so it fits.
  textui::PutText(std::string(static_cast<std::size_t>(std::max((textWidth - 16) / 2, 0)), ' ') + "Taste drücken..."_cp,
                  bottom - 1, left + 2, Attr(10));
  core::WaitKeyDroppingScan();
  screen::PopWindow();
}

// ---- Printing -------------------------------------------------------------------------

class Printout {
 public:
  // The handle is only borrowed; PrintText opens and closes it.
  explicit Printout(plat::FileHandle h) : h_(h) {}
  // One line and its line end; after a failed write the user retries or gives up.
  bool Line(std::string_view text) {
    const std::string bytes = std::string(text) + "\r\n";
    for (;;) {
      uint32_t written = 0;
      const uint16_t rc = plat::Write(h_, bytes.data(), static_cast<uint32_t>(bytes.size()), written);
      // A short write counts as a failure too, and a retry sends the whole line again.
      if (rc == 0 && written == bytes.size()) return true;
      const char answer = screen::MessageBox("Drucker nicht bereit ;Wiederhoeln oder Abbrechen?", "WA");
      // The question has taken the place of the hint, so the hint is put up again before printing
      // goes on or ends.
      ShowEscapeHint();
      if (answer == 'A') return false;
    }
  }
  bool Blank(int count) {
    for (int i = 0; i < count; ++i)
      if (!Line("")) return false;
    return true;
  }
  static void ShowEscapeHint() {
    screen::MessageBox("Escape-Taste bricht Druckvorgang ab.", std::string(1, screen::MsgNoWaitHidden));
  }

 private:
  plat::FileHandle h_;
};

// Looks at the first character only; an empty setting or anything but 1 to 4 gives port 1.
int PortNumber() {
  const int n = PrintPort.empty() ? 1 : PrintPort[0] - '0';
  return n >= 1 && n <= 4 ? n : 1;
}

bool PrintLines(Printout& out, uint16_t first, uint16_t last) {
  const std::string margin(static_cast<std::size_t>(std::max<int>(PrintMargin, 0)), ' ');
  // A page length of at least 1 keeps the remainder below from dividing by zero, whatever a
  // program has put into the setting.
  const int top = std::max<int>(PrintTopLines, 0), page = std::max<int>(PrintPageLength, 1);
  if (!out.Blank(top)) return false;
  for (uint16_t n = first; n <= last; ++n) {
    if (core::KeyReady() && core::WaitKeyDroppingScan() == 27) last = n;  // this line and the page end still go out
    if (!out.Line(margin + std::string(memo::Line(n)))) return false;
    if (n % page == 0 || n == last) {
      if (!out.Line("\f") || !out.Blank(top)) return false;
    }
  }
  return true;
}

}  // namespace

void ShowHelp() {
  const int rows = std::min(textui::ScreenRows(), 50);
  if (plat::MemAvail() < kHelpMemory) return Notify("Speicher ungenügend für Hilfe-Dateizugriff."_cp);
  const std::string file = FindHelpFile();
  if (file.empty()) {
    screen::MessageBox("Hife-Datei nicht gefunden: " + HelpFileName, "");
    return;
  }
  // Keeps the place where the file was found, so the next call succeeds at the first test of
  // FindHelpFile.
  HelpFileName = file;
  HideCursor();
  TextFileContent content;
  if (const uint16_t rc = ReadTextFile(file, content); rc != 0 || content.foreign) {
    screen::MessageBox(rc != 0 ? "Hilfe-Datei nicht geöffnet, Fehler Nr. "_cp + std::to_string(rc)
                               : "Editor-Hilfe-Datei nicht lesbar, Fehler Nr. 100"_cp,
                       "");
    return ShowCursor();
  }
  // The limit leaves two rows for the menu's frame.
  const std::vector<Topic> topics = ParseHelp(content.lines, static_cast<std::size_t>(rows - 2));
  if (topics.empty()) return ShowCursor();
  std::size_t longestTitle = 0, mostLines = 0, longestLine = 0;
  for (const Topic& t : topics) {
    longestTitle = std::max(longestTitle, t.title.size());
    mostLines = std::max(mostLines, t.lines.size());
    for (const std::string& l : t.lines) longestLine = std::max(longestLine, l.size());
  }
  // All topics share one box size, taken from the longest topic and the widest line, plus a row
  // for the key prompt. Width 76 plus frame and blanks fills the 80 columns.
  const int textLines = std::min<int>(static_cast<int>(mostLines) + 1, rows - 2);
  const int textWidth = std::clamp<int>(static_cast<int>(longestLine), 18, 76);
  // Wide enough for the menu's own title too, so that the menu stands centred.
  const std::string menuTitle = "EDITOR HILFE MENÜ"_cp;
  // A longest title of 20 characters gives width 24, and the menu then spans columns 28 to 53 with
  // 27 free on either side.
  const auto width = static_cast<int>(std::min<std::size_t>(std::max(longestTitle + 4, menuTitle.size() + 2), 76));
  const int count = std::min<int>(static_cast<int>(topics.size()), rows - 2);
  const int menuTop = (rows - count - 2) / 2 + 1, menuLeft = (78 - width) / 2 + 1;
  // ShowTopic sets a text window of its own, so the caller's is kept here and set again after the
  // loop.
  const plat::TextWindow window = plat::CurrentWindow();
  const screen::ColorPair menu = ActiveColors[9];
  for (;;) {
    // The pick window settings are shared with other users of the picker, so they are put back
    // after each choice, before the topic is shown.
    const picker::PickWindowSettings kept = picker::PickWindow;
    picker::SetPickWindow(static_cast<uint8_t>(menuLeft), static_cast<uint8_t>(menuTop),
                          static_cast<uint8_t>(menuLeft + width + 1), static_cast<uint8_t>(menuTop + count + 1), 129,
                          menuTitle);
    picker::SetPickColors(menu.Fg, menu.Bg, menu.Bg, menu.Fg);
    // The picker counts entries from 1, the vector from 0. A result below 1 leaves the menu; after
    // a topic the menu comes up again.
    const int32_t choice = picker::PickList(
        [&](int32_t i) { return Centred(topics[static_cast<std::size_t>(i - 1)].title, static_cast<std::size_t>(width)); },
        1, count, 1);
    picker::PickWindow = kept;
    if (choice < 1) break;
    ShowTopic(topics[static_cast<std::size_t>(choice - 1)], textLines, textWidth, rows);
  }
  plat::Window(window.left, window.top, window.right, window.bottom);
  ShowCursor();
}

void PrintText(bool block) {
  for (;;) {
    const char answer = screen::MessageBox("Drucken ?", "JN\x1b");
    if (answer == 'N' || answer == 27) return;
    if (answer == 'J') break;
  }
  const int port = PortNumber();
  plat::FileHandle h = plat::kNoHandle;
  // A port that cannot be opened is a printer that is not ready, not the end of the edit.
  if (plat::Open("LPT" + std::to_string(port), plat::kOpenWrite, h) != 0) return Notify("Drucker nicht bereit ");
  // From here on the port is open, so each way out has to close it.
  if (!textui::PrinterReady(port)) {
    plat::Close(h);
    return Notify("Drucker nicht bereit ");
  }
  Printout::ShowEscapeHint();
  const Block& b = R().block;
  const uint16_t first = block ? b.begin.line : 1;
  // A block prints as whole lines, its columns playing no part; the end is held to the last line
  // of the text.
  const uint16_t last = block ? std::min(b.end.line, memo::LineCount) : memo::LineCount;
  Printout out(h);
  // The result is not needed: finished or given up, the port, the hint and the screen are tidied
  // the same way.
  PrintLines(out, first, last);
  plat::Close(h);
  screen::CloseMessage();
  ShowStatus();
  Redraw();
}

void PrinterSettings() {
  // This box is the form's background and must be up first, because the title and field rows are
  // counted from MsgTopRow.
  screen::MessageBox(std::string(30, ' ') + ";;;", std::string(1, screen::MsgNoWaitHidden));
  // The form edits copies, so leaving it without taking the values changes no setting.
  table::PString<1> port;
  port.assign(PrintPort);
  int16_t top = PrintTopLines, margin = PrintMargin, page = PrintPageLength;
  const auto row = [](int i) { return static_cast<uint8_t>(screen::MsgTopRow + i); };
  const bool taken = RunOwnForm([&] {
    const std::string title = "Druckerparameter";
    textui::SayAt(40 - static_cast<int>(title.size()) / 2, screen::MsgTopRow, title);
    forms::SayGet(27, row(1), "LPT Drucker-Schnittstelle: ", &port, forms::GetType::Text, 1, 0);
    forms::PICTURE("9");
    forms::SayGet(27, row(2), "Oberkante (Linien).......: ", &top, forms::GetType::Integer, 2, 0);
    forms::SayGet(27, row(3), "Linker Rand (Zeichen)....: ", &margin, forms::GetType::Integer, 2, 0);
    forms::SayGet(27, row(4), "Zeilen pro Seite.........: ", &page, forms::GetType::Integer, 2, 0);
  });
  // Only LPT1 to LPT4 exist, and a page holds at least one line; other values keep the old ones.
  if (taken) {
    // Comparing as text works because the field holds at most one character; an empty one sorts
    // before "1" and is refused. Each setting is checked by itself, so one bad value does not hold
    // back the others.
    if (port.str() >= "1" && port.str() <= "4") PrintPort = port.str();
    if (top >= 0) PrintTopLines = top;
    if (margin >= 0) PrintMargin = margin;
    if (page >= 1) PrintPageLength = page;
  }
  screen::CloseMessage();
  ShowCursor();
}

}  // namespace editor::detail
