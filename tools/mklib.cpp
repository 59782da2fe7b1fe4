// mklib: compiles readable screen sources into a screen library file
// (COLOR.LIB or MONO.LIB, format in src/screen/library.h).
//
//   mklib PALETTE COLUMN OUTPUT SCREEN...
//
// PALETTE names the colour roles; COLUMN picks its attribute column ("color"
// or "mono"). Each SCREEN file holds one or more screens:
//
//   screen NAME            up to 8 characters, stored in upper case
//   at COLUMN ROW          screen position of the art's top-left corner
//   fill ROLE              role of every cell the colour layer leaves blank
//   menu L T R B           optional menu rectangle (screen positions)
//   highlight ROLE         attribute of the menu highlight [role H]
//   border N               border colour of a full screen [0]
//   [art]                  the cells as UTF-8 text art, one line per row
//   [colors]               one role letter per cell ("." or blank: fill)
//   [end]
//
// Positions are where the program shows them: it draws library rows one row
// higher than stored (ShiftLibraryRows), so rows are stored plus kRowShift.
// An art of 80 x 25 or 80 x 24 cells is a full screen.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "platform/cp437.h"
#include "screen/library.h"
#include "sourcefile.h"

namespace {

// Turns palette and screen text into one library image held in memory. ReadPalette fixes the
// attribute column first, ReadScreens then appends the screens of the source files to one shared
// list, and BuildLibrary sorts that list and calls BuildScreen for the bytes of each screen.
// BuildScreen joins art and role letters into character and attribute cells, which EncodeCells
// packs. Problems are thrown as Error with the file and line where known, and main writes the
// output after the whole image exists, so a source error leaves an earlier output file as it was.
constexpr int kRowShift = 1;
constexpr uint8_t kBlinkOn = 0x29;  // CGA mode control: 80 columns, video on, blink

using tools::Error;
using tools::Number;
using tools::ReadLines;

// Holds the attributes of the one column that was chosen, so the code after ReadPalette doesn't
// know whether it builds for color or mono.
struct Palette {
  std::map<char, uint8_t> roles;
  uint8_t blink = kBlinkOn;
  // Throws for a letter the palette lacks instead of falling back to a default, so a typing slip
  // in a colour layer stops the build at its row.
  uint8_t Attr(char role, const std::string& where) const {
    auto it = roles.find(role);
    if (it == roles.end()) throw Error(where + ": unknown colour role '" + std::string(1, role) + "'");
    return it->second;
  }
};

// One screen as written, not yet checked as a whole: positions count from 1, and a fill of 0 means
// that no fill line was seen, which BuildScreen rejects.
struct ScreenSource {
  std::string name;
  std::string where;  // file:line of "screen"
  int col = 1, row = 1;
  char fill = 0;
  bool hasMenu = false;
  int menu[4] = {0, 0, 0, 0};  // left top right bottom
  char highlight = 'H';
  int border = 0;
  // Rows may differ in length. BuildScreen takes the longest as the width and fills the shorter
  // ones with blanks, so trailing blanks in the source can be left out unless they set the width.
  std::vector<std::vector<uint8_t>> art;  // CP437 per row
  std::vector<std::string> colors;
};

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

Palette ReadPalette(const std::string& path, const std::string& column) {
  // The result is also the word index in a palette line: word 0 is the role, 1 the color value, 2
  // the mono value. 0 can therefore stand for a bad column name.
  const int index = column == "color" ? 1 : column == "mono" ? 2 : 0;
  if (index == 0) throw Error("column must be color or mono: " + column);
  Palette p;
  const auto lines = ReadLines(path);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string where = path + ":" + std::to_string(i + 1);
    const auto w = Words(lines[i]);
    // A line whose first word starts with "#" is skipped, so "#" can't serve as a role letter.
    if (w.empty() || w[0][0] == '#') continue;
    // Both columns must be present even though one is used, so a palette that builds for color
    // doesn't fail later for mono. Words after the third are ignored.
    if (w.size() < 3) throw Error(where + ": expected ROLE COLOR MONO");
    const int value = Number(w[static_cast<std::size_t>(index)], where);
    if (value < 0 || value > 255) throw Error(where + ": attribute out of range");
    // Has to come before the test for one-character roles, which would reject the word "blink".
    if (w[0] == "blink") {
      p.blink = static_cast<uint8_t>(value);
      continue;
    }
    if (w[0].size() != 1) throw Error(where + ": a role is one character");
    // A role given twice keeps its last value.
    p.roles[w[0][0]] = static_cast<uint8_t>(value);
  }
  return p;
}

// Gives one byte per cell however many UTF-8 bytes a character takes, so the row's size is its
// width on the screen. DecodeUtf8 moves i past the character it read. Code points below 32 are
// refused before the code page lookup.
std::vector<uint8_t> ArtRow(const std::string& utf8, const std::string& where) {
  std::vector<uint8_t> row;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t u = plat::DecodeUtf8(utf8, i);
    const int c = u < 32 ? -1 : plat::UnicodeToCp437(u);
    if (c < 0) throw Error(where + ": character outside code page 437 (or a control)");
    row.push_back(static_cast<uint8_t>(c));
  }
  return row;
}

void ReadScreens(const std::string& path, std::vector<ScreenSource>& out) {
  const auto lines = ReadLines(path);
  enum { Keys, Art, Colors } mode = Keys;
  // Points to the screen being filled, and starts as null for each file, so a file can't continue
  // a screen of the file before it.
  ScreenSource* s = nullptr;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string where = path + ":" + std::to_string(i + 1);
    const std::string& line = lines[i];
    // Markers are tested before the mode, since inside art any other line is data, blank lines and
    // lines starting with "#" included. The match is on the whole line: an indented "[end]" would
    // be taken as a row of art.
    if (line == "[art]" || line == "[colors]" || line == "[end]") {
      if (s == nullptr) throw Error(where + ": section outside a screen");
      // "[end]" returns to keywords but keeps s, so keys written after the art still belong to the
      // same screen.
      mode = line == "[art]" ? Art : line == "[colors]" ? Colors : Keys;
      continue;
    }
    if (mode == Art) {
      s->art.push_back(ArtRow(line, where));
      continue;
    }
    if (mode == Colors) {
      s->colors.push_back(line);
      continue;
    }
    const auto w = Words(line);
    if (w.empty() || w[0][0] == '#') continue;
    const std::string& key = w[0];
    // Demands the exact count, so surplus words are an error, and the w[1] to w[4] used below
    // exist once it has returned.
    auto need = [&](std::size_t n) {
      if (w.size() != n + 1) throw Error(where + ": " + key + " takes " + std::to_string(n) + " values");
    };
    if (key == "screen") {
      need(1);
      out.emplace_back();
      // Taken again after each emplace_back, because growing the vector can move the screens and
      // leave the old pointer dangling.
      s = &out.back();
      s->where = where;
      // The cast to unsigned char matters: toupper is undefined for the negative values a plain
      // char can have.
      for (char c : w[1]) s->name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (s->name.size() > 8) throw Error(where + ": a screen name has at most 8 characters");
      continue;
    }
    if (s == nullptr) throw Error(where + ": " + key + " before screen");
    if (key == "at") {
      need(2);
      s->col = Number(w[1], where);
      s->row = Number(w[2], where);
    } else if (key == "fill") {
      need(1);
      s->fill = w[1][0];
    } else if (key == "menu") {
      need(4);
      s->hasMenu = true;
      for (int k = 0; k < 4; ++k) s->menu[k] = Number(w[static_cast<std::size_t>(k + 1)], where);
    } else if (key == "highlight") {
      need(1);
      s->highlight = w[1][0];
    } else if (key == "border") {
      need(1);
      s->border = Number(w[1], where);
    } else {
      throw Error(where + ": unknown keyword " + key);
    }
  }
}

// ---- Cell code ----------------------------------------------------------------

using Cell = std::pair<uint8_t, uint8_t>;  // character, attribute

// Runs of three or more equal cells become run pairs; cells whose attribute
// cannot stand alone (0 or 255) go into literal blocks.
void EncodeCells(const std::vector<Cell>& cells, std::vector<uint8_t>& out) {
  std::size_t i = 0;
  while (i < cells.size()) {
    // Counts the equal cells from i on, stopping at 255 because the count is stored in one byte. A
    // full screen of 2000 equal cells becomes seven runs of 255 and one of 215, 32 bytes in place
    // of 4000.
    std::size_t run = 1;
    while (i + run < cells.size() && cells[i + run] == cells[i] && run < 255) ++run;
    // The attribute byte is where a code would stand, so a cell whose attribute equals one of the
    // codes can't be written as a plain pair without being read as that code.
    const bool lonely = cells[i].second == screen::kCodeBlock || cells[i].second == screen::kCodeRun;
    // A run takes four bytes, the same as two plain pairs, so an ordinary cell gains from three
    // on. A lonely cell costs four bytes by itself, so two already pay.
    if (run >= 3 || (lonely && run >= 2)) {
      out.insert(out.end(), {static_cast<uint8_t>(run), screen::kCodeRun, cells[i].first, cells[i].second});
      i += run;
    } else if (!lonely) {
      out.insert(out.end(), {cells[i].first, cells[i].second});
      ++i;
    } else {
      // A literal block of one cell: count, code, then the cell itself, whose attribute now stands
      // behind the code.
      out.insert(out.end(), {1, screen::kCodeBlock, cells[i].first, cells[i].second});
      ++i;
    }
  }
}

// Checks the layout, builds the cells, then appends to a fixed header first the packed cells and
// then the optional menu rectangle. The order counts, because EncodeCells and the menu both write
// at the end of data.
std::vector<uint8_t> BuildScreen(const ScreenSource& s, const Palette& p) {
  if (s.fill == 0) throw Error(s.where + ": fill role missing");
  const int height = static_cast<int>(s.art.size());
  int width = 0;
  for (const auto& row : s.art) width = std::max(width, static_cast<int>(row.size()));
  if (height == 0 || width == 0) throw Error(s.where + ": empty art");
  if (s.colors.size() > s.art.size()) throw Error(s.where + ": more colour rows than art rows");
  const bool full = width == 80 && (height == 25 || height == 24);
  if (s.col < 1 || s.col + width - 1 > 80 || s.row < 1 || s.row + height - 1 > 25)
    throw Error(s.where + ": the art does not fit on the screen at its position");
  if (full && (s.col != 1 || s.row != 1)) throw Error(s.where + ": a full screen starts at 1 1");

  std::vector<std::vector<Cell>> rows;
  for (int r = 0; r < height; ++r) {
    std::vector<Cell> row;
    // Missing colour rows, like short ones, read as blanks and so take the fill role.
    const std::string colors = r < static_cast<int>(s.colors.size()) ? s.colors[static_cast<std::size_t>(r)] : "";
    for (int c = 0; c < width; ++c) {
      const auto& art = s.art[static_cast<std::size_t>(r)];
      const uint8_t ch = c < static_cast<int>(art.size()) ? art[static_cast<std::size_t>(c)] : ' ';
      char role = c < static_cast<int>(colors.size()) ? colors[static_cast<std::size_t>(c)] : ' ';
      // Replaced before the palette lookup, so a palette entry for "." would have no effect here.
      if (role == ' ' || role == '.') role = s.fill;
      row.emplace_back(ch, p.Attr(role, s.where + " row " + std::to_string(r + 1)));
    }
    rows.push_back(row);
  }

  // Full screens are drawn from row 1 whatever is stored; store them as shown.
  const int shift = full ? 0 : kRowShift;
  // For art of 20 by 3 cells at column 5, row 10, the stored top is 11, bottom 13, left 5 and
  // right 24.
  const int top = s.row + shift, bottom = s.row + height - 1 + shift;
  std::vector<uint8_t> data(screen::kScreenCellsAt, 0);
  data[screen::kScreenSignatureAt] = screen::kScreenSignature;
  data[screen::kScreenVersionAt] = screen::kScreenVersion;
  data[screen::kScreenTopAt] = static_cast<uint8_t>(top);
  data[screen::kScreenLeftAt] = static_cast<uint8_t>(s.col);
  data[screen::kScreenBottomAt] = static_cast<uint8_t>(bottom);
  data[screen::kScreenRightAt] = static_cast<uint8_t>(s.col + width - 1);
  data[screen::kScreenBorderAt] = static_cast<uint8_t>(s.border);
  // The highlight role is looked up just for screens with a menu, so a palette without "H" still
  // serves screens that have none.
  data[screen::kScreenHighlightAt] = s.hasMenu ? p.Attr(s.highlight, s.where) : uint8_t{0x70};
  data[screen::kScreenModeAt] = p.blink;
  data[screen::kScreenMenuFlagAt] = s.hasMenu ? 1 : 0;
  // On a full screen a run may go on from the end of one row into the next; on a smaller one it
  // ends with its row, as each row is encoded by itself.
  if (full) {
    std::vector<Cell> all;
    for (const auto& row : rows) all.insert(all.end(), row.begin(), row.end());
    EncodeCells(all, data);
  } else {
    for (const auto& row : rows) EncodeCells(row, data);
  }
  if (s.hasMenu) {
    const int l = s.menu[0], t = s.menu[1], r = s.menu[2], b = s.menu[3];
    if (l < 1 || r > 80 || l > r || t < 1 || b > 25 || t > b)
      throw Error(s.where + ": menu rectangle outside the screen");
    if (l < s.col || r > s.col + width - 1 || t < s.row || b > s.row + height - 1)
      throw Error(s.where + ": menu rectangle outside the screen's art");
    // Menus read their rows the way the screen was drawn.
    const int mshift = full ? 1 : kRowShift;
    // Stored as top, left, bottom, right, while the source gives left, top, right, bottom: "menu
    // 10 5 30 8" becomes 6, 10, 9, 30.
    data.insert(data.end(), {static_cast<uint8_t>(t + mshift), static_cast<uint8_t>(l),
                             static_cast<uint8_t>(b + mshift), static_cast<uint8_t>(r)});
  }
  if (data.size() > screen::kLibMaxScreenSize)
    throw Error(s.where + ": screen data of " + std::to_string(data.size()) + " bytes (at most 4000)");
  return data;
}

// Packs a number from 0 to 99 into two decimal digits, one per half byte: 34 gives 0x34.
uint8_t Bcd(int twoDigits) { return static_cast<uint8_t>((twoDigits / 10) << 4 | twoDigits % 10); }

// Takes the list by value because it pads the names and sorts. Header and entries get their full
// size before the first screen is added, so the offsets noted along the way stay right.
std::vector<uint8_t> BuildLibrary(std::vector<ScreenSource> screens, const Palette& p) {
  if (screens.size() > screen::kLibMaxScreens) throw Error("more than 100 screens");
  for (auto& s : screens) s.name.resize(screen::kEntryNameSize, ' ');
  // Sorting brings equal names side by side, so comparing neighbours finds duplicates. Being
  // stable, it keeps source order among them, and the error names the later definition.
  std::stable_sort(screens.begin(), screens.end(),
                   [](const ScreenSource& a, const ScreenSource& b) { return a.name < b.name; });
  for (std::size_t i = 1; i < screens.size(); ++i)
    if (screens[i].name == screens[i - 1].name)
      throw Error(screens[i].where + ": screen " + screens[i].name + " defined twice");

  std::vector<uint8_t> lib(screen::kLibHeaderSize, 0);
  const std::string title = "VELOX SCREEN LIBRARY";
  std::copy(title.begin(), title.end(), lib.begin());
  core::PutU16(lib.data() + screen::kLibCountAt, static_cast<uint16_t>(screens.size()));
  lib.resize(screen::kLibHeaderSize + screen::kLibEntrySize * screens.size(), 0);

  for (std::size_t k = 0; k < screens.size(); ++k) {
    const std::vector<uint8_t> data = BuildScreen(screens[k], p);
    const std::size_t offset = lib.size();
    // Three bytes of two digits each hold at most 999999.
    if (offset > 999999) throw Error("library too large for its offsets");
    // Computed anew for each screen and used before the insert below, which may move the library's
    // memory.
    uint8_t* e = lib.data() + screen::kLibHeaderSize + screen::kLibEntrySize * k;
    std::copy(screens[k].name.begin(), screens[k].name.end(), e + screen::kEntryNameAt);
    uint8_t* bcd = e + screen::kEntryOffsetAt;
    // An offset of 123456 is split into 12, 34 and 56 and stored as 0x12 0x34 0x56.
    bcd[0] = Bcd(static_cast<int>(offset / 10000));
    bcd[1] = Bcd(static_cast<int>(offset / 100 % 100));
    bcd[2] = Bcd(static_cast<int>(offset % 100));
    core::PutU16(e + screen::kEntrySizeAt, static_cast<uint16_t>(data.size()));
    lib.insert(lib.end(), data.begin(), data.end());
  }
  return lib;
}

}  // namespace

int main(int argc, char** argv) {
  // Four arguments are the least: palette, column, output and one screen file. Wrong usage returns
  // 2, a failed build 1.
  if (argc < 5) {
    std::fprintf(stderr, "usage: mklib PALETTE color|mono OUTPUT SCREEN...\n");
    return 2;
  }
  try {
    const Palette palette = ReadPalette(argv[1], argv[2]);
    std::vector<ScreenSource> screens;
    for (int i = 4; i < argc; ++i) ReadScreens(argv[i], screens);
    const std::vector<uint8_t> lib = BuildLibrary(std::move(screens), palette);
    tools::WriteFileAtomically(argv[3], std::string(lib.begin(), lib.end()));
  } catch (const Error& e) {
    std::fprintf(stderr, "mklib: %s\n", e.what());
    return 1;
  }
  return 0;
}
