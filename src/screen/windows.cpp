/*
 * Copies rectangles of screen cells into entries and writes them back, so that a dialog can cover
 * the screen and leave it as it was. PushWindow fills an entry through SaveRegion and stacks it,
 * and PopWindow hands the top one to RestoreRegion; callers with their own WindowEntry can use the
 * two region functions directly. Cell access goes through ScreenCell, which uses WinScreen once
 * StartWindows has set it. RestoreAt redirects a single restore, and the cursor functions share
 * one remembered shape.
 */
#include "screen/windows.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"
#include "textui/textui.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/system.h"
#include "screen/library.h"
#include "screen/menus.h"

namespace screen {

uint8_t* WinScreen = nullptr;
bool WinSnowWait = false;
bool WinShadow = false;
uint16_t StartCursorShape = 0x0607;
bool EnhancedKeyboard = true;
RestorePosition RestoreAt;

namespace {

// Contains bit 0x2000, which HideCursor tests to recognise a cursor that is already hidden.
constexpr uint16_t kHiddenShape = 0x2020;
// The bytes a stack entry needs besides its copy; the memory test asks for them.
constexpr uint32_t kEntrySize = 15;

// Top of the stack is the back.
std::vector<WindowEntry> gStack;
uint16_t gRememberedShape = 0x0607;

// Both coordinates must be set; a single 255 leaves the entry at its own position.
bool RestoreAtInUse() { return RestoreAt.Col != 255 && RestoreAt.Row != 255; }

// Clearing alone would keep the vector's memory, so shrink_to_fit asks for it to be given back.
void Release(WindowEntry& entry) {
  entry.Copy.clear();
  entry.Copy.shrink_to_fit();
  entry.CopySize = 0;
}

}  // namespace

void SaveRegion(WindowEntry& entry, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  Release(entry);
  if (left == 255 || top == 255 || right == 255 || bottom == 255) {
    const plat::TextWindow w = plat::CurrentWindow();
    left = w.left;
    top = w.top;
    right = w.right;
    bottom = w.bottom;
  }
  // Boxes near the edge ask for their shadow column or row beyond the screen;
  // only what lies on the screen can be saved.
  const int rows = std::min(textui::ScreenRows(), plat::kScreenRows);
  const int l = std::max<int>(left, 1);
  const int t = std::max<int>(top, 1);
  const int r = std::min<int>(right, plat::kScreenCols);
  const int b = std::min<int>(bottom, rows);
  // The entry keeps the clipped rectangle, so a restore starts at the first cell really saved. It
  // is stored even when no copy follows.
  entry.Left = static_cast<uint8_t>(l);
  entry.Top = static_cast<uint8_t>(t);
  entry.Right = static_cast<uint8_t>(std::max(r, 0));
  entry.Bottom = static_cast<uint8_t>(std::max(b, 0));
  if (l > r || t > b) return;

  // Two bytes per cell: columns 5 to 14 over three rows make 20 bytes a row and 60 in all.
  const std::size_t rowBytes = static_cast<std::size_t>(r - l + 1) * 2;
  const uint16_t size = static_cast<uint16_t>(rowBytes * static_cast<std::size_t>(b - t + 1));
  if (plat::MaxAvail() <= size) return;

  entry.Copy.resize(size);
  entry.CopySize = size;
  for (int row = t; row <= b; ++row)
    CopyCells(ScreenCell(l, row),
              entry.Copy.data() + static_cast<std::size_t>(row - t) * rowBytes,
              static_cast<std::size_t>(r - l + 1));
}

void RestoreRegion(WindowEntry& entry) {
  if (RestoreAtInUse()) {
    // Differences, not cell counts: an entry from column 10 to 13 moved to column 20 ends at 23
    // and stays four cells wide.
    const int width = entry.Right - entry.Left;
    const int height = entry.Bottom - entry.Top;
    entry.Left = RestoreAt.Col;
    entry.Top = RestoreAt.Row;
    entry.Right = static_cast<uint8_t>(std::min(entry.Left + width, 255));
    entry.Bottom = static_cast<uint8_t>(std::min(entry.Top + height, 255));
  }
  // A one-shot position: it must not move a later, unrelated restore even
  // when this entry had nothing to write back.
  RestoreAt = RestorePosition{};
  if (entry.Copy.empty() || entry.CopySize == 0) return;

  const int width = entry.Right - entry.Left + 1;
  if (width <= 0) {
    Release(entry);
    return;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 2;
  // The row count comes from the bytes held, not from Top and Bottom, so the loop cannot read past
  // the copy.
  const int rows =
      static_cast<int>(std::min<std::size_t>(entry.CopySize, entry.Copy.size()) / rowBytes);
  // A rectangle moved by RestoreAt may reach past the screen: write the part
  // that is on it.
  const int visibleCols = std::min(width, plat::kScreenCols - entry.Left + 1);
  for (int i = 0; i < rows; ++i) {
    const int row = entry.Top + i;
    // A skipped row still uses up its part of the copy, so the rows on the screen keep their own
    // contents.
    if (row < 1 || row > plat::kScreenRows || visibleCols <= 0 || entry.Left < 1) continue;
    CopyCells(entry.Copy.data() + static_cast<std::size_t>(i) * rowBytes,
              ScreenCell(entry.Left, row), static_cast<std::size_t>(visibleCols));
  }
  // A second restore of the same entry finds no copy and writes nothing.
  Release(entry);
}

void PushWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  if (plat::MaxAvail() <= kEntrySize) {
    core::ErrorBox(217, "Arbeitsspeicher ungenügend [PushWindow]"_cp);
    return;
  }
  WindowEntry entry;
  SaveRegion(entry, left, top, right, bottom);
  // WindowDepth stays unchanged in this case, which is how a caller can tell that nothing was
  // pushed.
  if (entry.CopySize == 0) return;
  gStack.push_back(std::move(entry));
}

void PopWindow() {
  if (gStack.empty()) {
    core::ErrorBox(218, "Empty Window Stack [PopWindow]");
    return;
  }
  if (gStack.back().CopySize != 0) RestoreRegion(gStack.back());
  gStack.pop_back();
}

void DiscardWindows() {
  gStack.clear();
  gStack.shrink_to_fit();
}

std::size_t WindowDepth() { return gStack.size(); }

void HideCursor() {
  const uint16_t shape = plat::CursorShape();
  // Hiding twice must not store the hidden shape, or RestoreCursor would leave the cursor
  // invisible.
  if ((shape & 0x2000) == 0) gRememberedShape = shape;
  plat::SetCursorShape(kHiddenShape);
}

void RestoreCursor() {
  uint16_t shape = gRememberedShape;
  if (plat::VideoMode() == 7 && shape == 0x0607) shape = 0x0C0D;
  plat::SetCursorShape(shape);
}

int CursorColumn() { return plat::CursorCol(); }
int CursorRow() { return plat::CursorRow(); }

uint8_t VideoMode() { return plat::VideoMode(); }

uint16_t AdapterClass() { return plat::VideoMode() == 7 ? 0x0501 : 0x0500; }

bool IsColorDisplay() {
  if (plat::VideoMode() == 7) return false;
  const uint16_t c = AdapterClass();
  return c == 0x0300 || c == 0x0400 || c == 0x0500 || c == 0x0600;
}

uint8_t* ScreenCell(int column, int row) {
  uint8_t* screen = WinScreen != nullptr ? WinScreen : plat::VideoMemory();
  // The cell index is doubled to reach the character byte; the attribute byte follows it.
  return screen + static_cast<std::ptrdiff_t>(plat::CellIndex(column, row) * 2);
}

void CopyCells(const uint8_t* source, uint8_t* destination, std::size_t count) {
  if (count == 0 || source == nullptr || destination == nullptr) return;
  std::memmove(destination, source, count * 2);
}

void FillAttr(int count, int row, int column, uint8_t attribute) {
  if (count <= 0 || row < 1 || column < 1 || column > plat::kScreenCols) return;
  const int first = plat::CellIndex(column, row);
  // Long runs continue into the following rows but end with the last screen cell; a start beyond
  // it leaves nothing to write.
  const int cells = std::min(count, plat::kScreenCols * plat::kScreenRows - first);
  if (cells <= 0) return;
  uint8_t* cell = ScreenCell(column, row);
  for (int i = 0; i < cells; ++i) cell[i * 2 + 1] = attribute;
}

void StartWindows() {
  ClearLibrarySlots();
  ResetMenus();
  WinScreen = plat::VideoMemory();
  // The high byte is 5 for both answers of AdapterClass, so this comes out false.
  WinSnowWait = (AdapterClass() >> 8) == 3;
  WinShadow = false;
  StartCursorShape = plat::CursorShape();
  // Lets RestoreCursor work before the first HideCursor by giving it the start shape.
  gRememberedShape = StartCursorShape;
  EnhancedKeyboard = plat::EnhancedKeyboard();
  RestoreAt = RestorePosition{};
  DiscardWindows();
}

}  // namespace screen
