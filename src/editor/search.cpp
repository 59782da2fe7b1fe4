// Find and replace with the option letters B C G N U W and a count.
#include <algorithm>
#include <string>

#include "core/errors.h"
#include "editor/internal.h"
#include "memo/lines.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "textui/textui.h"

namespace editor::detail {

namespace {

// Searches the shared line list line by line, from the cursor or over the whole text, and shows or
// replaces what it finds. FindReplace drives it: the questions fill FindText, ReplaceText and
// FindOptions, which a repeat uses again unasked. A hit is put on screen before its replacement is
// asked for, because the question places its cursor by the screen position just set.
constexpr int kMostPlaces = 32767;

struct SearchOptions {
  bool backwards = false, count = false, global = false, noQuestions = false, ignoreCase = false,
       wholeWords = false;
  int limit = 1;
};

// A count beats G whichever comes first: "G5" gives a limit of 5, "G" alone 32767, neither leaves
// 1.
SearchOptions ReadOptions(const std::string& letters) {
  SearchOptions o;
  const std::string up = textui::Upper(letters);
  std::string digits;
  for (char c : up) {
    switch (c) {
      case 'B': o.backwards = true; break;
      case 'C': o.count = true; break;
      case 'G': o.global = true; break;
      case 'N': o.noQuestions = true; break;
      case 'U': o.ignoreCase = true; break;
      case 'W': o.wholeWords = true; break;
      default:
        // At most five digits are kept, so std::stoi gets no more than 99999, which fits an int,
        // before the cut to 32767.
        if (c >= '0' && c <= '9' && digits.size() < 5) digits += c;
        break;
    }
  }
  if (o.global) o.limit = kMostPlaces;
  if (!digits.empty()) o.limit = std::min(std::stoi(digits), kMostPlaces);
  return o;
}

bool IsSeparator(char ch) {
  // Where char is signed, a byte above 127 would be negative and pass the test for control codes.
  const auto c = static_cast<uint8_t>(ch);
  if (c <= 32 || c == 127) return true;
  if (c >= 128) return false;
  return std::string_view("!\"#$%&'()*+,-./:;<=>?@[\\]^`{|}~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Either end of the line is a border too. The underscore is no separator: "foo" is a whole word in
// "foo-bar" but not in "foo_bar".
bool WholeWord(std::string_view line, std::size_t at, std::size_t length) {
  return (at == 0 || IsSeparator(line[at - 1])) && (at + length >= line.size() || IsSeparator(line[at + length]));
}

void ShowPlace(uint16_t line, std::size_t at) {
  Run& r = R();
  r.curLine = line;
  r.screenRow = line <= r.winHeight ? line : static_cast<uint16_t>(std::max(r.winHeight - 2, 1));
  SetColumn(static_cast<uint16_t>(std::min<std::size_t>(at + 1, kMaxColumn)));
  Redraw();
}

int QuestionRow() { return StatusRow() >= 1 ? StatusRow() : ActiveWindow.InnerTop; }

void PutCursor(int col, int row) {
  plat::Window(1, 1, plat::kScreenCols, textui::ScreenRows());
  plat::GotoXY(col, row);
}

// Waits for the answer to the replace question while the cursor blinks
// between the place and the question: J, N, or 27 for Esc and Q.
char AskReplace(uint16_t line) {
  const Run& r = R();
  std::string text = "\"" + FindText + "\" gefunden auf Zeile " + std::to_string(line);
  text.resize(std::min<std::size_t>(text.size(), std::max(r.winWidth - 13, 0)));
  text += " Ersetzen [J/N/V] ? ";
  const int row = QuestionRow();
  textui::PutText(std::string(r.winWidth, ' '), row, ActiveWindow.InnerLeft, Attr(2));
  textui::PutText(text.substr(0, r.winWidth), row, ActiveWindow.InnerLeft, Attr(2));
  const int placeCol = ActiveWindow.InnerLeft + r.screenCol - 1, placeRow = ActiveWindow.InnerTop + r.screenRow - 1;
  const int askCol = std::min<int>(ActiveWindow.InnerLeft + static_cast<int>(text.size()), ActiveWindow.InnerRight);
  ShowCursor();
  for (bool atPlace = true;; atPlace = !atPlace) {
    PutCursor(atPlace ? placeCol : askCol, atPlace ? placeRow : row);
    // The wait is cut into ten short delays, so that a key is noticed before the cursor's next
    // jump.
    for (int i = 0; i < 10 && !core::KeyReady(); ++i) plat::Delay(27);
    if (!core::KeyReady()) continue;
    uint8_t key = core::WaitKey();
    if (key == 0) key = core::WaitKey();
    const char c = textui::UpChar(static_cast<char>(key));
    if (c == 'J' || c == 'N') return c;
    if (c == 27 || c == 'Q') return 27;
  }
}

// The three questions; false when one was cancelled or nothing is sought.
bool AskSearch(int kind) {
  // Each answer is kept once its own question is passed: cancelling at the replacement leaves the
  // new FindText beside the old ReplaceText. An empty replacement is allowed and deletes the hit.
  std::string find = FindText, replace = ReplaceText, options = FindOptions;
  if (!AskLine("Suche:", find, 79) || find.empty()) return false;
  FindText = find;
  if (kind == 2) {
    if (!AskLine("Ersetzen:", replace, 79)) return false;
    ReplaceText = replace;
  }
  if (!AskLine("Wahl (BCGNUW):", options, 79)) return false;
  FindOptions = options;
  return true;
}

std::string Times(int n) { return std::to_string(n) + (n == 1 ? " time." : " times."); }

}  // namespace

void FindReplace(int kind, bool repeat) {
  Run& r = R();
  if (!repeat && !AskSearch(kind)) return ShowStatus();
  // An empty text would match everywhere and never move the search on.
  if (FindText.empty()) return;
  const SearchOptions o = ReadOptions(FindOptions);
  const std::string sought = o.ignoreCase ? textui::Upper(FindText) : FindText;
  const int step = o.backwards ? -1 : 1;
  int line = r.curLine;
  if (o.global && !repeat) line = o.backwards ? memo::LineCount : 1;
  // From the cursor on: behind it on its own line; a global search takes the whole text.
  std::size_t from = o.global && !repeat ? 0 : r.curCol;
  int places = 0;
  bool asked = false, ended = false;
  // curCol counts from 1 and from counts from 0, so the search starts one character past the
  // cursor: a hit at index 4 sets column 5, and a repeat starts at index 5. Later lines start at
  // 0.
  for (; line >= 1 && line <= memo::LineCount && places < o.limit && !ended; line += step, from = 0) {
    for (;;) {
      const std::string text = o.ignoreCase ? textui::Upper(memo::Line(static_cast<uint16_t>(line)))
                                            : std::string(memo::Line(static_cast<uint16_t>(line)));
      const std::size_t at = from <= text.size() ? text.find(sought, from) : std::string::npos;
      if (at == std::string::npos) break;
      if (o.wholeWords && !WholeWord(text, at, sought.size())) {
        from = at + sought.size();
        continue;
      }
      ShowPlace(static_cast<uint16_t>(line), at);
      if (kind == 1) {
        ++places;
        ended = true;
        break;
      }
      const char answer = o.noQuestions ? 'J' : (asked = true, AskReplace(static_cast<uint16_t>(line)));
      if (answer == 27) {
        ended = true;
        break;
      }
      if (answer == 'J') {
        // The change goes into the stored line, not the upper-cased copy, so the rest keeps its
        // case; this needs Upper to keep the length.
        std::string changed(memo::Line(static_cast<uint16_t>(line)));
        changed.replace(at, sought.size(), ReplaceText);
        SetLine(static_cast<uint16_t>(line), changed);
        MarkChanged();
        Redraw();
        ++places;
        // Going on behind the inserted text keeps "a" replaced by "aa" from finding itself again.
        from = at + ReplaceText.size();
      } else {
        // A refused place does not count towards the limit.
        from = at + sought.size();
      }
      if (places >= o.limit) break;
    }
  }
  if (asked) {
    RepairFrame();
    Redraw();
  }
  if (places == 0) {
    Notify("\"" + FindText + "\" nicht gefunden.");
  } else if (o.count) {
    Notify(kind == 1 ? "Suche beendet.;\"" + FindText + "\" gefunden " + Times(places) + ";"
                     : "Replacing completed.;\"" + FindText + "\" ersetzt mit \"" + ReplaceText + "\" " + Times(places) + ";");
  }
  ShowCursor();
  ShowStatus();
}

}  // namespace editor::detail
