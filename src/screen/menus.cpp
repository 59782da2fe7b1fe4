/*
 * Finds menu items in the character cells already on the screen, lets the user move a highlight
 * over them and leaves the outcome in the shared results. RunMenuShifted collects the items once,
 * then loops: ReadMenuKey turns a key into an action, the action moves the highlight or ends the
 * menu, and Describe and CallHook publish the highlighted item. A menu run overwrites the results,
 * so a caller that opens a second menu from a first one brackets it with PushMenu and PopMenu.
 */
#include "screen/menus.h"

#include <algorithm>
#include <vector>

#include "core/errors.h"
#include "core/restore.h"
#include "textui/textui.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/system.h"
#include "screen/library.h"
#include "screen/windows.h"

namespace screen {

namespace {

// The menu results and settings; a fresh object holds their initial values.
struct Settings {
  uint16_t choice = 0;
  char key = ' ';
  std::string text;
  uint8_t lastKey = 0;
  uint16_t preselect = 1;
  bool escape = true;
  MenuHookProc hook = nullptr;
  uint8_t color = 0x70;
};
Settings gSettings;

}  // namespace

// These names are bound once to the members of gSettings. The object may be assigned to but must
// stay the same object.
uint16_t& MenuChoice = gSettings.choice;
char& MenuKey = gSettings.key;
std::string& MenuText = gSettings.text;
uint8_t& MenuLastKey = gSettings.lastKey;
uint16_t& MenuPreselect = gSettings.preselect;
bool& MenuEscape = gSettings.escape;
MenuHookProc& MenuHook = gSettings.hook;
uint8_t& MenuColor = gSettings.color;

namespace {

constexpr int kMaxBarItems = 24;
constexpr uint8_t kNumLock = 0x20;
// Includes the NumLock bit, so putting these bits back also undoes what ReadMenuKey cleared.
constexpr uint8_t kLockBits = 0xF0;
constexpr uint8_t kRightTriangle = 16;

struct MenuState {
  uint8_t choice;  // kept in 8 bits, as the stack always did
  char key;
  std::string text;  // at most 80 characters
  bool escape;
  MenuHookProc hook;
  uint8_t color;
  uint16_t preselect;  // saved, never read back
};
std::vector<MenuState> gStack;

struct Item {
  int row = 0;
  int hlLeft = 0, hlRight = 0;  // highlighted cells, on the screen
  char hot = ' ';
  std::string text;
};

enum class Action { Next, Prev, Choose, End, Escape, Letter };
struct MenuInput {
  Action action;
  uint8_t code;
};

// A cell is a character byte followed by its attribute byte. Callers bring column and row into the
// 1-based screen range first.
uint8_t CharAt(int column, int row) { return ScreenCell(column, row)[0]; }
uint8_t AttrAt(int column, int row) { return ScreenCell(column, row)[1]; }

// Leaves out blanks and codes 169 to 223, which hold the box-drawing characters of code page 437,
// so frames and separator lines yield no items.
bool IsItemChar(uint8_t c) { return (c >= 33 && c <= 168) || (c >= 224 && c <= 240); }

// Menu texts are raised letter by letter: a ß stays one character here.
std::string RaiseLetters(std::string s) {
  for (char& c : s) c = textui::UpChar(c);
  return s;
}

// Each row with an item character or a right triangle becomes one item. With shift 1, a stored top
// of 5 is read from screen row 4.
std::vector<Item> FindVerticalItems(int left, int top, int right, int bottom, int shift) {
  std::vector<Item> items;
  const int l = std::max(left, 1), r = std::min(right, plat::kScreenCols);
  for (int row = top - shift; row <= bottom - shift; ++row) {
    if (row < 1 || row > plat::kScreenRows) continue;
    int first = 0;
    for (int c = l; c <= r && first == 0; ++c) {
      const uint8_t ch = CharAt(c, row);
      if (IsItemChar(ch) || ch == kRightTriangle) first = c;
    }
    // Blank and frame rows get no entry, so they do not count in MenuChoice.
    if (first == 0) continue;
    Item item;
    item.row = row;
    item.hlLeft = l;
    item.hlRight = r;
    // The first character sets the normal colour. Exactly one item character in another colour
    // becomes the hot key; with none, or with two or more, the first character is used.
    const uint8_t reference = AttrAt(first, row);
    int candidates = 0, candidate = 0;
    for (int c = first + 1; c <= r; ++c)
      if (AttrAt(c, row) != reference && IsItemChar(CharAt(c, row))) {
        ++candidates;
        candidate = c;
      }
    item.hot = textui::UpChar(static_cast<char>(CharAt(candidates == 1 ? candidate : first, row)));
    // Searches again from the left edge because a leading triangle is not part of the word. The
    // word ends at the first blank.
    int c = l;
    while (c <= plat::kScreenCols && !IsItemChar(CharAt(c, row))) ++c;
    while (c <= plat::kScreenCols && CharAt(c, row) != ' ')
      item.text += static_cast<char>(CharAt(c++, row));
    item.text = RaiseLetters(item.text);
    items.push_back(item);
  }
  return items;
}

// Each unbroken run of item characters is one item, so a blank inside a caption would split it in
// two.
std::vector<Item> FindBarItems(int left, int top, int right, int shift) {
  std::vector<Item> items;
  const int row = top - shift;
  if (row < 1 || row > plat::kScreenRows) return items;
  const int l = std::max(left, 1), r = std::min(right, plat::kScreenCols);
  for (int c = l; c <= r && static_cast<int>(items.size()) < kMaxBarItems;) {
    if (!IsItemChar(CharAt(c, row))) {
      ++c;
      continue;
    }
    const int start = c;
    while (c <= r && IsItemChar(CharAt(c, row))) ++c;
    const int end = c - 1;
    Item item;
    item.row = row;
    for (int k = start; k <= end; ++k) item.text += static_cast<char>(CharAt(k, row));
    item.text = RaiseLetters(item.text);
    int hot = start;
    // The cell left of the word gives the normal colour. If the whole word differs from it there
    // are several candidates, and the first letter stays the hot key.
    if (end < right) {
      // No cell left of a run at the screen's edge: its last letter stands
      // for the colour of the words.
      const uint8_t reference = start > 1 ? AttrAt(start - 1, row) : AttrAt(end, row);
      int candidates = 0, candidate = 0;
      for (int k = start; k < end; ++k)
        if (AttrAt(k, row) != reference) {
          ++candidates;
          candidate = k;
        }
      if (candidates == 1) hot = candidate;
    }
    item.hot = textui::UpChar(static_cast<char>(CharAt(hot, row)));
    // The highlight takes in one cell on either side of the word: columns 5 to 9 give 4 to 10. A
    // word starting at the rectangle's left edge gets no extra cell there.
    item.hlLeft = std::max(start == left ? start : start - 1, 1);
    item.hlRight = std::min(end + 1, plat::kScreenCols);
    items.push_back(item);
  }
  return items;
}

// The highlight is drawn over a copy of the item's cells and removed by
// writing the copy back.
class Highlight {
 public:
  void Show(const Item& item) {
    // The old highlight must go before the new cells are copied. Neighbouring bar items can share
    // a padding cell, and the copy would otherwise keep the highlight colour.
    Hide();
    // Only a pointer is kept, so the item list must outlive the highlight and not be changed
    // meanwhile.
    item_ = &item;
    const int count = item.hlRight - item.hlLeft + 1;
    if (count <= 0) return;
    saved_.resize(static_cast<std::size_t>(count) * 2);
    CopyCells(ScreenCell(item.hlLeft, item.row), saved_.data(), static_cast<std::size_t>(count));
    const bool invert = MenuColor == 0 || MonoDisplay;
    // The first cell's attribute decides for the whole item: 0x07 becomes 0x70.
    const uint8_t attr = invert ? static_cast<uint8_t>(saved_[1] ^ 0x77) : MenuColor;
    FillAttr(count, item.row, item.hlLeft, attr);
  }
  void Hide() {
    if (item_ == nullptr) return;
    if (!saved_.empty())
      CopyCells(saved_.data(), ScreenCell(item_->hlLeft, item_->row), saved_.size() / 2);
    saved_.clear();
    item_ = nullptr;
  }

 private:
  const Item* item_ = nullptr;
  std::vector<uint8_t> saved_;
};

void ClearResults() {
  MenuChoice = 0;
  MenuKey = ' ';
  MenuText.clear();
}

// The index counts from 0 and MenuChoice from 1, which leaves 0 free for no choice.
void Describe(const std::vector<Item>& items, std::size_t index) {
  MenuChoice = static_cast<uint16_t>(index + 1);
  MenuKey = items[index].hot;
  MenuText = items[index].text.substr(0, 255);
}

void CallHook() {
  if (MenuHook == nullptr) return;
  {
    const core::Restore<uint8_t> color(MenuColor);  // a hook that draws a screen sets its own
    MenuHook();
  }
  HideCursor();
}

// Keys without a meaning here are swallowed in the loop, so they neither change MenuLastKey nor
// call the hook.
MenuInput ReadMenuKey(bool bar) {
  for (;;) {
    // Done before every wait, because the user may have switched NumLock on again since the last
    // key.
    if (!EnhancedKeyboard)
      plat::SetKeyboardFlags(static_cast<uint8_t>(plat::KeyboardFlags() & ~kNumLock));
    const uint8_t key = core::WaitKey();
    // A zero announces an extended key; the next read delivers its scan code.
    if (key == 0) {
      switch (core::WaitKey()) {
        // Keys across the menu's direction end it. The caller can tell from MenuLastKey which way
        // the user left, for example to open a neighbouring pull-down menu.
        case plat::scan::Up: return bar ? MenuInput{Action::End, 5} : MenuInput{Action::Prev, 5};
        case plat::scan::Down:
          return bar ? MenuInput{Action::End, 24} : MenuInput{Action::Next, 24};
        case plat::scan::ShiftTab: return {Action::Prev, static_cast<uint8_t>(bar ? 19 : 5)};
        case plat::scan::Left:
          return bar ? MenuInput{Action::Prev, 19} : MenuInput{Action::End, 19};
        case plat::scan::Right:
          return bar ? MenuInput{Action::Next, 4} : MenuInput{Action::End, 4};
        case plat::scan::PgUp: if (bar) return {Action::End, 18}; break;
        case plat::scan::PgDn: if (bar) return {Action::End, 3}; break;
        case plat::scan::Home: if (bar) return {Action::End, 1}; break;
        case plat::scan::End: if (bar) return {Action::End, 26}; break;
        default: break;
      }
      continue;
    }
    if (key == ' ' || key == 9) return {Action::Next, static_cast<uint8_t>(bar ? 4 : 24)};
    if (key == 13) return {Action::Choose, 13};
    if (key == 27) {
      if (MenuEscape) return {Action::Escape, 27};
      continue;
    }
    return {Action::Letter, static_cast<uint8_t>(textui::UpChar(static_cast<char>(key)))};
  }
}

}  // namespace

void RunMenuShifted(int left, int top, int right, int bottom, int rowShift) {
  ClearResults();
  const bool bar = top == bottom;
  const std::vector<Item> items = bar ? FindBarItems(left, top, right, rowShift)
                                      : FindVerticalItems(left, top, right, bottom, rowShift);
  if (items.empty()) {
    core::ErrorBox(254, "FEHLER: Keine Menüwahl gefunden."_cp);
    return;
  }
  // Without the enhanced layout the keypad must act as cursor keys.
  const bool plainKeyboard = !EnhancedKeyboard;
  // Must be read before the first ReadMenuKey, which clears NumLock.
  const uint8_t savedLocks = plat::KeyboardFlags() & kLockBits;

  const std::size_t n = items.size();
  std::size_t current = 0;
  // Too large a preselection lands on the last item: 9 with 4 items gives index 3. Zero gives the
  // first item.
  if (MenuPreselect > 0) current = std::min<std::size_t>(MenuPreselect, n) - 1;
  Highlight highlight;
  highlight.Show(items[current]);
  HideCursor();
  Describe(items, current);
  CallHook();

  bool chosen = false, escaped = false, barEnded = false;
  for (;;) {
    const MenuInput in = ReadMenuKey(bar);
    MenuLastKey = in.code;
    switch (in.action) {
      case Action::Next:
        current = (current + 1) % n;
        highlight.Show(items[current]);
        break;
      case Action::Prev:
        // Adding n first keeps the unsigned index from wrapping below zero: with 4 items, 0 goes
        // to 3.
        current = (current + n - 1) % n;
        highlight.Show(items[current]);
        break;
      case Action::Choose: chosen = true; break;
      // Leaving a vertical menu sideways counts as choosing the item; a bar left this way skips
      // the final hook call and keeps MenuPreselect.
      case Action::End: (bar ? barEnded : chosen) = true; break;
      case Action::Escape: escaped = true; break;
      case Action::Letter:
        // With equal hot keys the first item wins. A letter that matches nothing leaves the item
        // as it is, and the menu goes on.
        for (std::size_t i = 0; i < n; ++i)
          if (items[i].hot == static_cast<char>(in.code)) {
            current = i;
            highlight.Show(items[current]);
            chosen = true;
            break;
          }
        break;
    }
    Describe(items, current);
    if (chosen || escaped || barEnded) break;
    CallHook();
  }
  highlight.Hide();
  if (escaped) {
    ClearResults();
  } else if (barEnded) {
    highlight.Show(items[current]);
  } else {
    // Nothing removes this highlight on return, so the chosen item stays marked on the screen.
    highlight.Show(items[current]);
    Describe(items, current);
    MenuPreselect = MenuChoice;
    CallHook();
  }
  // Only the lock bits come from the saved value; the lower four keep their present state.
  if (plainKeyboard)
    plat::SetKeyboardFlags(static_cast<uint8_t>((plat::KeyboardFlags() & ~kLockBits) | savedLocks));
  RestoreCursor();
}

void RunMenu(int left, int top, int right, int bottom) {
  RunMenuShifted(left, top, right, bottom, LibRowsAsStored ? 0 : 1);
}

void MenuAt(int left, int top, int right, int bottom, int foreground, int background) {
  // Foreground 0 on background 7 gives 0x70. The colour stays set after the menu ends.
  MenuColor = static_cast<uint8_t>(foreground + 16 * background);
  RunMenuShifted(left, top, right, bottom, 0);
}

void SetMenuHook(MenuHookProc hook) { MenuHook = hook; }

void PushMenu() {
  if (plat::MaxAvail() < 140) {
    core::ErrorBox(217, "Arbeitsspeicher ungenügend [PushMenu]"_cp);
    return;
  }
  gStack.push_back(MenuState{static_cast<uint8_t>(MenuChoice), MenuKey, MenuText.substr(0, 80),
                             MenuEscape, MenuHook, MenuColor, MenuPreselect});
  // The nested menu starts on its first item without the outer hook, but inherits MenuEscape and
  // MenuColor.
  MenuPreselect = 1;
  MenuHook = nullptr;
}

void PopMenu() {
  if (gStack.empty()) {
    core::ErrorBox(218, "Leeres Menü Stack [PopMenu]"_cp);
    return;
  }
  // A reference into the stack, so the entry may be removed only after the last field is copied.
  // MenuLastKey is not restored and still tells how the nested menu ended.
  const MenuState& s = gStack.back();
  MenuChoice = s.choice;
  MenuPreselect = s.choice;
  MenuKey = s.key;
  MenuText = s.text;
  MenuEscape = s.escape;
  MenuHook = s.hook;
  MenuColor = s.color;
  gStack.pop_back();
}

int MenuDepth() { return static_cast<int>(gStack.size()); }

void ResetMenus() {
  gSettings = Settings{};
  gStack.clear();
}

}  // namespace screen
