// The progress box: a bar that follows the table engine's record reads
// through its ReadProgress hook.
#include <algorithm>
#include <string>

#include "textui/textui.h"
#include "platform/console.h"
#include "screen/messages.h"
#include "screen/windows.h"
#include "table/table.h"

namespace screen {

namespace {

// As ProgressChar this value turns on half-cell mode; the same code then serves as kLeftHalf for a
// trailing half step.
constexpr uint8_t kHalfCellChar = 0xDD;
constexpr char kFullBlock = static_cast<char>(0xDB);
constexpr char kLeftHalf = static_cast<char>(0xDD);
constexpr char kScaleDot = static_cast<char>(0xF9);

// One progress box at a time, between StartProgress and StopProgress.
struct Progress {
  bool active = false;
  std::string alias;
  WindowEntry saved;
  int left = 0, top = 0, right = 0, bottom = 0;  // the bar area (frame columns)
  bool scale = false;
  bool halfCells = false;
  int first = 0;   // first bar position (a half cell in half-cell mode)
  int length = 0;  // steps of the full bar
  // Equal to first while nothing is drawn. It may pass the last drawn column, because DrawBar
  // clips only what it writes.
  int end = 0;     // current end position
  // Record changes counted so far plus the starting record, so the filled share is (seen - 1) /
  // (count - 1).
  int32_t seen = 0;
  int32_t lastRecNo = 0;
  int32_t count = 0;
};

Progress gProgress;

uint8_t Attribute(ColorPair c) { return plat::ColorAttribute(c.Fg, c.Bg); }

std::string ScaleText(int step, int labels, int dots) {
  std::string s = "0";
  for (int i = 1; i <= labels; ++i) {
    s.append(static_cast<std::size_t>(dots), kScaleDot);
    s += std::to_string(i * step);
  }
  return s + "%";
}

// Rows of the bar: inside the frame, above the scale line when there is one.
int LastBarRow(const Progress& p) { return p.scale ? p.bottom - 2 : p.bottom - 1; }

// Expects newEnd above p.end, as ProgressStepAt checks. Half-cell mode rewrites the bar from its
// left edge, since its last cell can turn from a half into a full block; the other mode writes
// just the added cells.
void DrawBar(Progress& p, int newEnd) {
  const int lastColumn = p.right - 1;  // never into the frame
  if (p.halfCells) {
    // Foreground and top bit come from the bar, the background from the box, so the empty side of
    // a half block blends into the box.
    const uint8_t attr =
        static_cast<uint8_t>((Attribute(BarColor) & 0x8F) | (Attribute(ProgressColor) & 0x70));
    const int steps = newEnd - p.first;
    // 3 steps give two full blocks; 4 steps give two full blocks and a left half.
    std::string bar(static_cast<std::size_t>((steps - 1) / 2 + 1), kFullBlock);
    if (steps % 2 == 0) bar += kLeftHalf;
    const int room = lastColumn - p.left;
    if (static_cast<int>(bar.size()) > room)
      bar.resize(static_cast<std::size_t>(std::max(room, 0)));
    for (int row = p.top + 1; row <= LastBarRow(p); ++row) textui::PutText(bar, row, p.left + 1, attr);
  } else {
    // The first draw includes the first cell itself: with first 11, newEnd 12 fills columns 11 and
    // 12, and newEnd 13 later adds only column 13.
    const int from = p.end == p.first ? p.first : p.end + 1;
    const int to = std::min(newEnd, lastColumn);
    if (to >= from) {
      const std::string bar(static_cast<std::size_t>(to - from + 1),
                            static_cast<char>(ProgressChar));
      for (int row = p.top + 1; row <= LastBarRow(p); ++row)
        textui::PutText(bar, row, from, Attribute(BarColor));
    }
  }
  p.end = newEnd;
}

}  // namespace

// Each range starts at the length of its own text: for 53 that is "0", ten gaps of 3 dots, 21
// label digits and "%". Widths below 11 or above 78 get no scale.
std::string ProgressScaleText(int w) {
  if (w >= 73 && w <= 78) return ScaleText(10, 10, 5);
  if (w >= 63 && w <= 72) return ScaleText(10, 10, 4);
  if (w >= 53 && w <= 62) return ScaleText(10, 10, 3);
  if (w >= 43 && w <= 52) return ScaleText(10, 10, 2);
  if (w >= 33 && w <= 42) return ScaleText(10, 10, 1);
  if (w >= 23 && w <= 32) return ScaleText(20, 5, 2);
  if (w >= 19 && w <= 22) return ScaleText(25, 4, 2);
  if (w >= 15 && w <= 18) return ScaleText(25, 4, 1);
  if (w >= 11 && w <= 14) return ScaleText(50, 2, 2);
  return {};
}

// An open box is closed before the table is checked, so it goes even when no new one can start.
void StartProgress() {
  if (gProgress.active) StopProgress();
  if (table::CurrentWorkArea() == nullptr || table::RecCount() < 2) return;
  StartProgressAt(table::CurrentAlias(), table::RecNo(), table::RecCount());
}

void StartProgressAt(std::string_view alias, int32_t recNo, int32_t count) {
  if (gProgress.active) StopProgress();
  if (count < 2) return;

  Progress p;
  // ProgressStep cuts the current alias to the same 8 characters; both cuts must stay alike, or
  // longer aliases would never match.
  p.alias = std::string(alias.substr(0, 8));
  int left = ProgressBox.Left, top = ProgressBox.Top;
  int right = ProgressBox.Right, bottom = ProgressBox.Bottom;
  if (bottom - top < 2 || right - left < 2) return;

  int w = right - left - 1;
  std::string scale;
  if (ProgressScale) scale = ProgressScaleText(w);
  if (!scale.empty()) {
    // One less than the text, since the bar area below runs from left + 1 to left + w + 1 and so
    // covers the whole scale.
    w = static_cast<int>(scale.size()) - 1;
    if (bottom - top < 3) bottom = top + 3;
  }
  bottom = std::min(bottom, textui::ScreenRows());

  // Saved before anything is drawn, with two more columns and one more row for the shadow.
  SaveRegion(p.saved, static_cast<uint8_t>(left), static_cast<uint8_t>(top),
             static_cast<uint8_t>(std::min(right + 2, 255)), static_cast<uint8_t>(bottom + 1));
  {
    const textui::BoxDrawing drawing(Attribute(ProgressColor));  // the corners are absolute by now
    textui::Box(left, top, right, bottom, ProgressStyle, ProgressTitle);
  }

  p.scale = !scale.empty();
  if (p.scale) {
    // Centres bar and scale in the frame already drawn. The default columns 10 to 70 give w 52, so
    // left becomes 13, right 67, and the text fills columns 14 to 66.
    left += (right - left - w - 2) / 2;
    right = left + w + 2;
    textui::PutText(scale, bottom - 1, left + 1, Attribute(ProgressColor));
  }
  p.left = left;
  p.top = top;
  p.right = right;
  p.bottom = bottom;
  p.halfCells = ProgressChar == kHalfCellChar;
  if (p.halfCells) {
    p.length = 2 * w;
    p.first = 2 * left + 2;
  } else {
    p.length = w;
    p.first = left + 1;
  }
  p.end = p.first;
  p.seen = 1;
  p.lastRecNo = recNo;
  p.count = count;
  p.active = true;
  gProgress = std::move(p);
  table::ReadProgress = ProgressStep;
}

void StopProgress() {
  // Another routine's hook is left alone. After ForgetProgress the hook may still be installed;
  // then it is removed without restoring the screen.
  if (table::ReadProgress != ProgressStep && !gProgress.active) return;
  if (gProgress.active) RestoreRegion(gProgress.saved);
  if (table::ReadProgress == ProgressStep) table::ReadProgress = nullptr;
  gProgress = Progress{};
}

void ProgressStep() {
  if (!gProgress.active || table::CurrentWorkArea() == nullptr) return;
  if (table::CurrentAlias().substr(0, 8) != gProgress.alias) return;
  ProgressStepAt(table::RecNo());
}

void ProgressStepAt(int32_t recNo) {
  Progress& p = gProgress;
  if (!p.active || p.end - p.first >= p.length || recNo == p.lastRecNo) return;
  // Counts changes, not distance, so reads in index order or backwards fill the bar just as well.
  ++p.seen;
  p.lastRecNo = recNo;
  // Rounded to the nearest step, halves up (all values are positive).
  const int64_t num = static_cast<int64_t>(p.seen - 1) * p.length;
  const int64_t den = p.count - 1;
  // With 101 records and length 59, the 11th record gives (2 * 590 + 100) / 200 = 6 steps. The
  // count of at least 2 keeps den above zero.
  int newEnd = static_cast<int>((2 * num + den) / (2 * den)) + p.first;
  newEnd = std::min(newEnd, p.first + p.length);  // more reads than records
  if (newEnd > p.end) DrawBar(p, newEnd);
}

// Leaves the hook installed; ProgressStep does nothing while no box is active.
void ForgetProgress() { gProgress = Progress{}; }

int ProgressFilled() { return gProgress.active ? gProgress.end - gProgress.first : -1; }

}  // namespace screen
