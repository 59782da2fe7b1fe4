/*
 * Keeps screen libraries in numbered slots and draws single screens from them by name. OpenLibrary
 * reads a library's header and directory into its slot; PopLib then finds the screen there,
 * fetches its bytes and hands them to DrawLibraryScreen, which unpacks the cells, puts them on the
 * screen and runs the menu stored behind them, if there is one. A slot must therefore be open
 * before PopLib can use it. The drawing settings are shared by all slots, and a screen that cannot
 * be shown leaves the menu results cleared, so that a caller does not act on an earlier choice.
 */
#include "screen/library.h"

#include <algorithm>
#include <memory>

#include "core/bytes.h"

#include "core/errors.h"
#include "textui/textui.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/system.h"
#include "screen/menus.h"
#include "screen/windows.h"

namespace screen {

namespace {

// The drawing settings; a fresh object holds their initial values.
struct Settings {
  // False moves partial and 1920-cell screens up one row; 2000-cell screens ignore it.
  bool rowsAsStored = true;
  bool monoDisplay = false;
  uint8_t borderColor = 0;
  bool blinkEnabled = true;
};
Settings gSettings;

}  // namespace

// These references are bound to the members of gSettings, so assigning a fresh Settings object
// resets them without rebinding.
bool& LibRowsAsStored = gSettings.rowsAsStored;
bool& MonoDisplay = gSettings.monoDisplay;
uint8_t& LibBorderColor = gSettings.borderColor;
bool& LibBlinkEnabled = gSettings.blinkEnabled;

namespace {

// Open mode 0x40: read-only, deny none (DOS 3 and later).
constexpr uint8_t kSharedRead = 0x40;
constexpr std::size_t kMaxNameLength = 64;

// A slot's object is created by its first OpenLibrary and survives CloseLibrary; IsOpen, not the
// pointer, tells whether a library is loaded.
std::array<std::unique_ptr<LibrarySlot>, kLibSlots> gSlots;

// Slot numbers count from 1. Null means either a number out of range or a slot that has not been
// allocated, so callers test for null before IsOpen.
LibrarySlot* SlotAt(int slot) {
  if (slot < 1 || slot > kLibSlots) return nullptr;
  return gSlots[static_cast<std::size_t>(slot - 1)].get();
}

std::string NoMemoryText(std::string_view name) {
  return "Arbeitsspeicher ungenügend zum Öffnen der Masken-Bibliothek: "_cp + std::string(name) +
         " [OpenLibrary]";
}

std::string ReadErrorText(std::string_view name) {
  return "FEHLER beim Lesen der Bildschirmbibliothek: "_cp + std::string(name) + " [OpenLibrary]";
}

void CloseQuietly(plat::FileHandle& handle) {
  if (handle != plat::kNoHandle) plat::Close(handle);
  handle = plat::kNoHandle;
}

// A library that failed to load keeps nothing: no directory, no open file.
void Abandon(LibrarySlot& s) {
  s.Directory.clear();
  s.Directory.shrink_to_fit();
  s.LibHeader.fill(0);
  CloseQuietly(s.LibFile);
  s.IsOpen = false;
}

void ClearMenuResults() {
  MenuChoice = 0;
  MenuKey = ' ';
  MenuText.clear();
}

// Reduces a colour attribute to three looks and keeps the blink bit: a background other than black
// becomes reverse, a bright foreground bright white, the rest normal. So 0x1F gives 0x70, 0x8E
// gives 0x8F and 0x03 gives 0x07.
uint8_t MonoAttr(uint8_t attr) {
  const uint8_t blink = attr & 0x80;
  if (attr & 0x70) return blink | 0x70;
  if (attr & 0x08) return blink | 0x0F;
  return blink | 0x07;
}

// Decodes at most `wanted` cells (2 bytes each) from the cell code. Returns
// the number of code bytes consumed by complete instructions; a run or block
// that goes past `wanted` is consumed whole but only `wanted` cells are kept.
std::size_t DecodeCells(const uint8_t* code, std::size_t length, std::size_t wanted,
                        std::vector<uint8_t>& cells) {
  cells.clear();
  std::size_t pos = 0;
  // Cells still wanted; `cells` holds two bytes for each.
  auto room = [&] { return wanted - cells.size() / 2; };
  while (room() > 0 && pos + 2 <= length) {
    const uint8_t b0 = code[pos];
    const uint8_t b1 = code[pos + 1];
    if (b1 != kCodeBlock && b1 != kCodeRun) {
      cells.push_back(b0);
      cells.push_back(b1);
      pos += 2;
    } else if (b1 == kCodeRun) {
      if (pos + 4 > length) break;
      // With 30 cells of room, a run of 80 yields 30 cells, yet the position still moves past its
      // four bytes.
      const std::size_t n = std::min<std::size_t>(b0, room());
      for (std::size_t i = 0; i < n; ++i) {
        cells.push_back(code[pos + 2]);
        cells.push_back(code[pos + 3]);
      }
      pos += 4;
    } else {
      // Whole cells left behind the two-byte head. The loop condition guarantees that the head is
      // there, so the subtraction cannot wrap.
      const std::size_t available = (length - pos - 2) / 2;
      const std::size_t n = std::min<std::size_t>(b0, available);
      const std::size_t keep = std::min(n, room());
      cells.insert(cells.end(), code + pos + 2, code + pos + 2 + keep * 2);
      pos += 2 + n * 2;
      if (n < b0) break;  // the block runs past the data
    }
  }
  return pos;
}

// Writes `count` cells at the absolute position, cut at the screen's edges.
void PutCells(const uint8_t* cells, int count, int column, int row) {
  if (row < 1 || row > plat::kScreenRows || count <= 0) return;
  // Cells left of the screen are skipped, not moved: column -1 drops the first two and starts with
  // the third at column 1.
  if (column < 1) {
    cells += static_cast<std::size_t>(1 - column) * 2;
    count -= 1 - column;
    column = 1;
  }
  // Also keeps the count within the one-row buffer below.
  count = std::min(count, plat::kScreenCols - column + 1);
  if (count <= 0) return;
  uint8_t buffer[plat::kScreenCols * 2];
  for (int i = 0; i < count * 2; i += 2) {
    buffer[i] = cells[i];
    buffer[i + 1] = MonoDisplay ? MonoAttr(cells[i + 1]) : cells[i + 1];
  }
  CopyCells(buffer, ScreenCell(column, row), static_cast<std::size_t>(count));
}

int AdapterKind() { return AdapterClass() >> 8; }

// Full screens also set the border; the free line of a 1920-cell screen is
// blanked in the border's colour where the adapter has one.
void SetBorder(uint8_t border, bool fillFreeLine, int freeRow) {
  const int kind = AdapterKind();
  uint8_t blankAttr = 0x07;
  if (kind == 3 || kind == 5 || kind == 6) {
    LibBorderColor = border;
    // The border colour goes into the background half of the attribute: border 1 gives 0x10.
    blankAttr = static_cast<uint8_t>(border * 16);
  }
  if (!fillFreeLine) return;
  uint8_t blanks[plat::kScreenCols * 2];
  for (int i = 0; i < plat::kScreenCols; ++i) {
    blanks[i * 2] = ' ';
    blanks[i * 2 + 1] = blankAttr;
  }
  PutCells(blanks, plat::kScreenCols, 1, freeRow);
}

// CGA reads bit 5 of the mode control value; EGA, MCGA and (here) VGA have
// the BIOS toggle, which the value 9 switches to bright backgrounds.
void SetBlink(uint8_t control) {
  // On kind 3, 0x29 leaves blinking on and 0x09 turns it off. Kinds not listed here keep the
  // current setting.
  const int kind = AdapterKind();
  if (kind == 3)
    LibBlinkEnabled = (control & 0x20) != 0;
  else if (kind == 4 || kind == 5 || kind == 6)
    LibBlinkEnabled = control != 9;
}

// The key must be normalized like the stored names, because the whole name field is compared,
// padding included. The search leaves `lo` as the number of names not greater than the key, so the
// only candidate is the entry before it; -1 means not found.
int FindEntry(const LibrarySlot& s, const std::string& key) {
  // Bisection over the sorted directory; among equal names the last one.
  std::size_t lo = 0, hi = s.Directory.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const std::string_view name(reinterpret_cast<const char*>(s.Directory[mid].data()), kEntryNameSize);
    if (name <= std::string_view(key))
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == 0) return -1;
  const std::string_view name(reinterpret_cast<const char*>(s.Directory[lo - 1].data()), kEntryNameSize);
  return name == key ? static_cast<int>(lo - 1) : -1;
}

}  // namespace

// ---- Pieces -----------------------------------------------------------------

std::string NormalizeScreenName(std::string_view name) {
  std::string key;
  for (std::size_t i = 0; i < name.size() && i < 8; ++i) {
    if (name[i] == ' ') break;
    key += textui::UpChar(name[i]);
  }
  key.resize(8, ' ');
  return key;
}

// Each byte holds two decimal digits, the highest pair first: 0x01, 0x23, 0x45 gives 12345.
uint32_t BcdOffset(const uint8_t bcd[3]) {
  auto two = [](uint8_t b) { return static_cast<uint32_t>((b >> 4) * 10 + (b & 0x0F)); };
  return (two(bcd[0]) * 100 + two(bcd[1])) * 100 + two(bcd[2]);
}

// Files are closed before their slots go, since the handles would be lost with them. The settings
// return to their initial values too.
void ClearLibrarySlots() {
  for (auto& slot : gSlots) {
    if (slot) CloseQuietly(slot->LibFile);
    slot.reset();
  }
  gSettings = Settings{};
}

const LibrarySlot* GetLibrarySlot(int slot) { return SlotAt(slot); }

void ShiftLibraryRows() { LibRowsAsStored = false; }
void SetMonoDisplay() { MonoDisplay = true; }

// ---- Open and close ---------------------------------------------------------

void OpenLibrary(int slot, std::string_view name, bool keepOpen) {
  if (slot < 1 || slot > kLibSlots) return;
  auto& owner = gSlots[static_cast<std::size_t>(slot - 1)];
  if (!owner) {
    if (plat::MaxAvail() < 600) {
      core::ErrorBox(217, NoMemoryText(name));
      return;
    }
    owner = std::make_unique<LibrarySlot>();
  }
  LibrarySlot& s = *owner;
  // The directory is filled by appending, so the old library's entries and file have to go first.
  if (s.IsOpen) CloseLibrary(slot);

  s.LibName = std::string(name.substr(0, kMaxNameLength));
  s.KeepOpen = keepOpen;

  uint16_t err = plat::Open(plat::FindDataFile(s.LibName), kSharedRead, s.LibFile);
  if (err != 0) {
    s.LibFile = plat::kNoHandle;
    core::ErrorBox(err, "Library: " + std::string(name) + " nicht gefunden." + " [OpenLibrary]");
    return;
  }
  if (plat::MaxAvail() <= 60) {
    Abandon(s);
    core::ErrorBox(217, NoMemoryText(name));
    return;
  }
  err = plat::ReadExact(s.LibFile, s.LibHeader.data(), kLibHeaderSize);
  if (err != 0) {
    Abandon(s);
    core::ErrorBox(err, ReadErrorText(name));
    return;
  }
  const int count = core::GetU16(s.LibHeader.data() + kLibCountAt);
  // Checked before the count is used to size the directory.
  if (count > kLibMaxScreens) {
    Abandon(s);
    core::ErrorBox(0, ReadErrorText(name));
    return;
  }
  for (int k = 0; k < count; ++k) {
    if (plat::MaxAvail() < 16) {
      Abandon(s);
      core::ErrorBox(217, NoMemoryText(name));
      return;
    }
    s.Directory.emplace_back();
  }
  for (auto& entry : s.Directory) {
    // A short read can come back without an error number, so the byte count is checked as well.
    uint32_t got = 0;
    err = plat::Read(s.LibFile, entry.data(), kLibEntrySize, got);
    if (err != 0 || got != kLibEntrySize) {
      Abandon(s);
      core::ErrorBox(err, ReadErrorText(name));
      return;
    }
  }
  // Set only after the whole directory is read, so a failed load leaves the slot closed.
  s.IsOpen = true;
  // Without KeepOpen only the directory stays in memory; PopLib opens the file again by LibName
  // for each screen.
  if (!s.KeepOpen) CloseQuietly(s.LibFile);
}

void CloseLibrary(int slot) {
  LibrarySlot* s = SlotAt(slot);
  if (s == nullptr || !s->IsOpen) return;
  s->Directory.clear();
  s->Directory.shrink_to_fit();
  s->LibHeader.fill(0);
  if (s->KeepOpen && s->LibFile != plat::kNoHandle) {
    const uint16_t err = plat::Close(s->LibFile);
    // Forgotten even when closing failed, so that the handle is not closed a second time.
    s->LibFile = plat::kNoHandle;
    if (err != 0)
      core::ErrorBox(err, "FEHLER: Bildschirmbibliothek kann nicht geschlossen werden: " + s->LibName +
                        " [CloseLibrary]");
  }
  s->IsOpen = false;
}

// ---- Drawing ----------------------------------------------------------------

void DrawLibraryScreen(const uint8_t* data, int size) {
  size = std::min(size, kLibMaxScreenSize);
  // The size is tested first, so that data too short for a header is rejected before its fields
  // are read.
  if (size < kScreenCellsAt || data[kScreenSignatureAt] != kScreenSignature ||
      data[kScreenVersionAt] != kScreenVersion) {
    ClearMenuResults();
    return;
  }
  int shift = LibRowsAsStored ? 0 : 1;
  MenuColor = data[kScreenHighlightAt];
  const int top = data[kScreenTopAt], left = data[kScreenLeftAt];
  const int bottom = data[kScreenBottomAt], right = data[kScreenRightAt];
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  // A rectangle with its edges reversed counts as empty, and no cells are decoded for it.
  const int total = (width > 0 && height > 0) ? width * height : 0;

  std::vector<uint8_t> cells;
  const std::size_t codeLength = static_cast<std::size_t>(size - kScreenCellsAt);
  const std::size_t used =
      DecodeCells(data + kScreenCellsAt, codeLength, static_cast<std::size_t>(total), cells);
  const int decoded = static_cast<int>(cells.size() / 2);

  // Full screens are recognised by cell count alone (80 by 24 or 80 by 25) and drawn from column
  // 1, whatever position the header gives.
  if (total == 1920 || total == 2000) {
    // 25 rows fit only from row 1. A 1920-cell screen starts at row 2 and leaves row 1 free, or
    // with the shift starts at row 1 and leaves the last row free.
    if (total == 2000) shift = 1;
    const int startRow = 2 - shift;
    for (int i = 0; i < decoded; i += plat::kScreenCols)
      PutCells(cells.data() + static_cast<std::size_t>(i) * 2,
               std::min(plat::kScreenCols, decoded - i), 1, startRow + i / plat::kScreenCols);
    SetBorder(data[kScreenBorderAt], total == 1920, shift == 0 ? 1 : plat::kScreenRows);
  } else {
    // Stops when the decoded cells run out, so damaged code draws only the part it yielded. With a
    // shift of 1, top row 5 lands on row 4.
    for (int r = 0; r < height && r * width < decoded; ++r)
      PutCells(cells.data() + static_cast<std::size_t>(r * width) * 2,
               std::min(width, decoded - r * width), left, top + r - shift);
  }
  SetBlink(data[kScreenModeAt]);
  // No multitasker shadow buffer exists here (WinShadow stays off), so there
  // is nothing to ask for a refresh.
  if (data[kScreenMenuFlagAt] == 0) return;
  // The menu rectangle is the four bytes right behind the cell code, so its place is known only if
  // all cells were decoded.
  if (decoded < total || used + 4 > codeLength) {
    ClearMenuResults();  // the menu rectangle is missing: the menu cannot run
    return;
  }
  const uint8_t* menu = data + kScreenCellsAt + used;
  // Each stored pair is passed in swapped order, and the shift goes along so that the menu meets
  // the cells where they were drawn.
  RunMenuShifted(menu[1], menu[0], menu[3], menu[2], shift);
}

void PopLib(int slot, std::string_view name) {
  const std::string key = NormalizeScreenName(name);
  LibrarySlot* s = SlotAt(slot);
  if (s == nullptr || !s->IsOpen) {
    ClearMenuResults();
    return;
  }
  const int index = FindEntry(*s, key);
  if (index < 0) {
    ClearMenuResults();
    core::ErrorBox(2, "FEHLER: Bildschirm " + key + " nicht in der Bibliothek " + s->LibName +
                    " [PopLib]");
    return;
  }
  if (!s->KeepOpen) {
    const uint16_t err = plat::Open(plat::FindDataFile(s->LibName), kSharedRead, s->LibFile);
    if (err != 0) {
      s->LibFile = plat::kNoHandle;
      // The directory is dropped as well; the slot then counts as closed until OpenLibrary loads
      // it again.
      Abandon(*s);
      ClearMenuResults();
      core::ErrorBox(err, "FEHLER: Bildschirmbibliothek kann nicht wieder geöffnet werden ("_cp +
                        s->LibName + ") [PopLib]");
      return;
    }
  }
  const auto& entry = s->Directory[static_cast<std::size_t>(index)];
  const uint32_t offset = BcdOffset(entry.data() + kEntryOffsetAt);
  const uint32_t size = core::GetU16(entry.data() + kEntrySizeAt);

  // Own buffer per call: a menu hook may draw another library screen.
  std::vector<uint8_t> buffer(kLibMaxScreenSize);
  uint16_t err = 0;
  // The buffer has a fixed size, so an entry claiming more is refused before anything is read.
  bool damaged = size > kLibMaxScreenSize;
  if (!damaged) {
    err = plat::Seek(s->LibFile, offset);
    uint32_t got = 0;
    if (err == 0) err = plat::Read(s->LibFile, buffer.data(), size, got);
    damaged = err != 0 || got != size;
  }
  if (damaged) {
    // Only this screen is given up: the slot stays open and its other screens can still be drawn.
    if (!s->KeepOpen) CloseQuietly(s->LibFile);
    ClearMenuResults();
    core::ErrorBox(err, "FEHLER: beschädigte Bildschirmbibliothek: ("_cp + s->LibName + ") [PopLib]");
    return;
  }
  // The file is not needed while the menu runs.
  if (!s->KeepOpen) CloseQuietly(s->LibFile);
  DrawLibraryScreen(buffer.data(), static_cast<int>(size));
}

}  // namespace screen
