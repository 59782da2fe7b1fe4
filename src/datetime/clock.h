// The on-screen clock: up to eight short time texts kept up to date at fixed
// places of the text screen, whatever the program is doing. The console's
// tick hook drives it at every render point (key waits, delays, the pumps of
// long work); it writes screen cells directly and never moves the cursor.
// Owns the clock slots and the clock's running state.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace datetime {

// What the low 7 bits of ClockSlot::Format select.
enum class ClockFormat : uint8_t { HhMmSs = 0, HhMm = 1, MmSs = 2 };
// Bit 7 of ClockSlot::Format: toggled by the option word BLINK, read by nothing.
inline constexpr uint8_t kClockBlinkBit = 0x80;

struct ClockSlot {
  uint16_t Row = 1;           // screen row of the text's first character, from 1
  uint16_t Column = 70;       // screen column of it, from 1
  uint16_t Attribute = 0x70;  // the low 8 bits are written (black on light grey)
  bool Active = false;        // drawn
  bool Military = true;       // 24-hour form; off: 12-hour form with " am" / " pm"
  uint32_t Start = 0;         // ticks subtracted from the BIOS count: 0 time of day, else elapsed
  uint8_t Format = 0;         // ClockFormat in the low 7 bits, kClockBlinkBit
};

inline constexpr int kClockSlots = 8;
// Slot n (1..8) is Clocks[n - 1]. Slot 1 is active after InitClock.
extern std::array<ClockSlot, kClockSlots> Clocks;
// [1] The slot that SetClockFormat, SetClockPosition and SetClockColor change.
extern uint8_t CurrentClock;
// ['.'] Between hours, minutes and seconds.
extern char ClockSeparator;
// The clock is hooked into the console's ticks (StartClock to StopClock).
extern bool ClockRunning;

// Start-up of the clock: stopped, every slot at its defaults, slot 1 active,
// CurrentClock 1.
void InitClock();

// Configures the current slot from option words (any case): "HH:MM:SS",
// "HH:MM" (the separator blinks once a second), "MM:SS", "ELAPSED TIME"
// (counts from now, whole seconds), "TOD" (the time of day), "MILITARY"
// (24 hours), "AMPM" (12 hours with " am" / " pm"), "BLINK". Each call starts
// from the time of day; format and hour form keep their earlier values unless
// a word sets them; other words are ignored. An empty text switches the slot
// off (it keeps its last text on the screen).
void SetClockFormat(std::string_view options);
// Column a and row b, both from 1; with textui::RowColMode on row a and
// column b, both from 0.
void SetClockPosition(uint8_t a, uint8_t b);
// Attribute := background * 16 + foreground.
void SetClockColor(uint8_t foreground, uint8_t background);

// Hooks the clock into the console's ticks (the hook found there is called
// after it) and registers its shutdown step; the first render point after it
// draws. Does nothing while the clock runs.
void StartClock();
// Gives the tick hook back and takes the shutdown step out. Does nothing
// while the clock is stopped.
void StopClock();

// The text a slot shows at the BIOS tick count `ticks`: a blank, the time
// ("HH.MM.SS", "HH.MM" or "MM.SS" with ClockSeparator; hours below 10 with a
// leading blank), the suffix of the 12-hour form, a blank. An elapsed clock
// counts on across midnight and starts again from 0 after 24 hours.
std::string ClockText(const ClockSlot& slot, uint32_t ticks);

}  // namespace datetime
