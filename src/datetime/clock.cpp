// The on-screen clock: slot settings, the clock text and the tick hook that
// writes it.
//
// The clock shares the screen with everything else and must never hide what
// a box, a window or a notice shows in its place. It therefore writes only
// when every cell of its place still holds either a clock character in the
// clock's colour (its own text, or an old one that a closed window gave back)
// or a blank in the colour it found under the clock before (the screen that
// leaves the place free for it). Anything else there belongs to something
// drawn over the clock, and the clock waits until the place is free again.
#include "datetime/clock.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "textui/textui.h"

namespace datetime {

constexpr char kDefaultSeparator = '.';

std::array<ClockSlot, kClockSlots> Clocks;
uint8_t CurrentClock = 1;
char ClockSeparator = kDefaultSeparator;
bool ClockRunning = false;

namespace {

constexpr std::size_t kMaxText = 13;  // blank, HH.MM.SS, " pm", blank
constexpr uint32_t kSecondsPerDay = 86400;

// What a slot knows of its place on the screen.
struct Place {
  uint16_t row = 0, column = 0;  // where the cells below belong
  std::string shown;             // the text last written there
  uint8_t shownAttr = 0;
  // The attribute of the blank found under each cell, -1 while unknown.
  std::array<int16_t, kMaxText> ground{};
  Place() { ground.fill(-1); }
};

std::array<Place, kClockSlots> gPlaces;
plat::TickHook gChainedHook = nullptr;  // the tick hook StartClock found

ClockSlot& Current() { return Clocks[std::clamp<int>(CurrentClock, 1, kClockSlots) - 1]; }

std::string TwoDigits(unsigned value) {
  return std::string{static_cast<char>(value >= 10 ? '0' + value / 10 % 10 : ' '),
                     static_cast<char>('0' + value % 10)};
}

// Removes the first occurrence of `word` (with its trailing blank) from `text`.
bool TakeWord(std::string& text, std::string_view word) {
  const std::size_t at = text.find(word);
  if (at == std::string::npos) return false;
  text.erase(at, word.size());
  return true;
}

// The tick count cut back to the start of its second.
uint32_t WholeSecondTicks(uint32_t ticks) {
  const double seconds = std::trunc(ticks / plat::kTicksPerSecond);
  return static_cast<uint32_t>(std::trunc(seconds * plat::kTicksPerSecond));
}

bool IsClockChar(uint8_t c) {
  return (c >= '0' && c <= '9') || c == ' ' || c == static_cast<uint8_t>(ClockSeparator) ||
         c == 'a' || c == 'p' || c == 'm';
}

bool CellIsFree(const Place& place, std::size_t i, uint8_t ch, uint8_t attr, uint8_t clockAttr) {
  const bool clockColour = attr == clockAttr || (!place.shown.empty() && attr == place.shownAttr);
  if (IsClockChar(ch) && clockColour) return true;
  return ch == ' ' && (place.ground[i] < 0 || place.ground[i] == attr);
}

void DrawSlot(std::size_t index, uint32_t ticks) {
  const ClockSlot& slot = Clocks[index];
  Place& place = gPlaces[index];
  if (place.row != slot.Row || place.column != slot.Column) {
    place = Place{};
    place.row = slot.Row;
    place.column = slot.Column;
  }
  if (slot.Row < 1 || slot.Row > textui::ScreenRows() || slot.Column < 1 ||
      slot.Column > plat::kScreenCols)
    return;
  std::string text = ClockText(slot, ticks);
  text.resize(std::min<std::size_t>(text.size(), plat::kScreenCols - slot.Column + 1));
  const auto attr = static_cast<uint8_t>(slot.Attribute & 0xFF);

  std::array<uint8_t, kMaxText * 2> cells{};
  const int offset = plat::CellIndex(slot.Column, slot.Row) * 2;
  textui::ScreenToMemory(offset, cells.data(), static_cast<int>(text.size()));
  bool same = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const uint8_t ch = cells[2 * i], a = cells[2 * i + 1];
    if (!CellIsFree(place, i, ch, a, attr)) return;
    same = same && ch == static_cast<uint8_t>(text[i]) && a == attr;
  }
  if (same) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const uint8_t ch = cells[2 * i], a = cells[2 * i + 1];
    if (ch == ' ' && (a != attr || place.ground[i] < 0)) place.ground[i] = a;
  }
  textui::PutText(text, slot.Row, slot.Column, attr);
  place.shown = text;
  place.shownAttr = attr;
}

void OnTick(uint32_t ticks) {
  const uint32_t now = plat::BiosTicks();
  for (std::size_t i = 0; i < Clocks.size(); ++i)
    if (Clocks[i].Active) DrawSlot(i, now);
  if (gChainedHook != nullptr) gChainedHook(ticks);
}

void ClockShutdownStep() {
  plat::SetTickHook(gChainedHook);
  gChainedHook = nullptr;
  ClockRunning = false;
}

}  // namespace

void InitClock() {
  StopClock();
  Clocks = {};
  Clocks[0].Active = true;
  CurrentClock = 1;
  ClockSeparator = kDefaultSeparator;
  gPlaces = {};
}

void SetClockFormat(std::string_view options) {
  ClockSlot& slot = Current();
  slot.Start = 0;
  slot.Active = !options.empty();
  std::string text;
  for (char c : options) text += textui::UpChar(c);
  text += ' ';
  for (bool found = true; found;) {
    found = false;
    const auto word = [&](std::string_view w) { return TakeWord(text, w) && (found = true); };
    if (word("HH:MM ")) slot.Format = static_cast<uint8_t>(ClockFormat::HhMm);
    // "MM:SS " is also part of "HH:MM:SS ".
    if (text.find("HH:MM:SS ") == std::string::npos && word("MM:SS "))
      slot.Format = static_cast<uint8_t>(ClockFormat::MmSs);
    if (word("HH:MM:SS ")) slot.Format = static_cast<uint8_t>(ClockFormat::HhMmSs);
    if (word("ELAPSED TIME ")) slot.Start = WholeSecondTicks(plat::BiosTicks());
    word("TOD ");  // the time of day: Start is 0 from above
    if (word("MILITARY ")) slot.Military = true;
    if (word("AMPM ")) slot.Military = false;
    if (word("BLINK ")) slot.Format ^= kClockBlinkBit;
  }
}

void SetClockPosition(uint8_t a, uint8_t b) {
  ClockSlot& slot = Current();
  if (textui::RowColMode) {
    slot.Row = static_cast<uint16_t>(a + 1);
    slot.Column = static_cast<uint16_t>(b + 1);
  } else {
    slot.Column = a;
    slot.Row = b;
  }
}

void SetClockColor(uint8_t foreground, uint8_t background) {
  Current().Attribute = static_cast<uint16_t>(background * 16 + foreground);
}

void StartClock() {
  if (ClockRunning) return;
  gChainedHook = plat::CurrentTickHook();
  core::RegisterShutdown(ClockShutdownStep);
  plat::SetTickHook(OnTick);
  ClockRunning = true;
}

void StopClock() {
  if (!ClockRunning) return;
  core::UnregisterShutdown(ClockShutdownStep);
  ClockShutdownStep();
}

std::string ClockText(const ClockSlot& slot, uint32_t ticks) {
  // Past midnight the counter starts again from 0: an elapsed clock adds the day.
  const uint32_t span =
      ticks >= slot.Start ? ticks - slot.Start : ticks + plat::kTicksPerDay - slot.Start;
  // The count of the last half second rounds up to 24 hours: that is midnight.
  auto s = static_cast<unsigned>(std::lround(span / plat::kTicksPerSecond) % kSecondsPerDay);
  unsigned h = s / 3600;
  s -= h * 3600;
  const unsigned m = s / 60;
  s -= m * 60;
  std::string suffix;
  if (!slot.Military) {
    suffix = h <= 11 ? " am" : " pm";
    if (h > 12) h -= 12;
  }
  std::string time = TwoDigits(h) + ClockSeparator + TwoDigits(m) + ClockSeparator + TwoDigits(s);
  std::replace(time.begin() + 1, time.end(), ' ', '0');
  switch (static_cast<ClockFormat>(slot.Format & 0x7F)) {
    case ClockFormat::HhMm:
      time.resize(5);
      if (s % 2 == 0) time[2] = ' ';  // the separator blinks once a second
      break;
    case ClockFormat::MmSs: time = time.substr(3); break;
    default: break;
  }
  return " " + time + suffix + " ";
}

}  // namespace datetime
