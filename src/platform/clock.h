// Date and time of the DOS clock and the BIOS tick counter. Tests fix the
// date and time (SetFixedNow, or the variable QXMODELL_NOW="2026-12-22 10:00:00");
// the headless back end then lets time pass only virtually.
#pragma once

#include <cstdint>

namespace plat {

struct DateTime {
  int year = 0, month = 0, day = 0;
  int dayOfWeek = 0;  // 0 = Sunday
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

DateTime Now();

// From now on the clock starts at the given moment and runs on from there
// (in the headless back end: only by Delay and script waits).
void SetFixedNow(const DateTime& moment);

// Ticks since midnight, 18.2065 a second, as the BIOS keeps them at 0040:006C.
uint32_t BiosTicks();
inline constexpr double kTicksPerSecond = 18.2065;
// The count the BIOS reaches at midnight, when it starts again from 0.
inline constexpr uint32_t kTicksPerDay = 0x1800B0;

// Milliseconds until the next whole second of Now() begins (1 to 1000).
unsigned MillisecondsToNextSecond();

// Milliseconds of a monotonic clock (virtual in the headless back end).
uint64_t MonotonicMs();

}  // namespace plat
