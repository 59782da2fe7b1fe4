/*
 * Supplies the date and time, the BIOS tick count and a millisecond clock, from the system's local
 * time or from a fixed moment. A fixed moment is kept as seconds plus the monotonic reading taken
 * when it was set, and Now() adds the time elapsed since. Now() and MillisecondsToNextSecond()
 * first check the environment, and BiosTicks() is derived from Now(), so they follow the same
 * choice.
 */
#include "platform/clock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/backend_impl.h"

namespace plat {
namespace {

struct FixedClock {
  bool fixed = false;
  int64_t baseSeconds = 0;  // seconds since 1970-01-01 of the fixed moment (local, no zone)
  uint64_t baseMs = 0;      // MonotonicMs() when it was fixed
  bool envChecked = false;
};

FixedClock& C() {
  static FixedClock clock;
  return clock;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int y, int m, int d) {
  // Years are counted from March, so that the leap day comes last. 1970-01-01 gives y = 1969, era
  // 4, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

DateTime FromSeconds(int64_t seconds, int hundredths) {
  DateTime t;
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division rounds toward zero, so a moment before 1970 leaves a negative rest: -1 becomes day
  // -1, 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  CivilFromDays(days, t.year, t.month, t.day);
  // Adding 11 keeps the sum positive before 1970: day 0 gives 4, day -1 gives 3.
  t.dayOfWeek = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  t.hundredths = hundredths;
  return t;
}

void CheckEnvironment() {
  FixedClock& c = C();
  if (c.envChecked) return;
  c.envChecked = true;
  // A moment set by the program wins over the variable.
  if (c.fixed) return;
  const char* v = std::getenv("QXMODELL_NOW");
  if (v == nullptr) return;
  DateTime t;
  // A date alone is enough; the time then stays 00:00:00.
  if (std::sscanf(v, "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                  &t.second) >= 3)
    SetFixedNow(t);
}

// Milliseconds since the fixed moment.
uint64_t FixedElapsedMs() {
  const uint64_t mono = MonotonicMs();
  // A reading below baseMs counts as 0, since the unsigned difference would wrap.
  return mono >= C().baseMs ? mono - C().baseMs : 0;
}

}  // namespace

void SetFixedNow(const DateTime& moment) {
  FixedClock& c = C();
  c.fixed = true;
  c.envChecked = true;
  // The hundredths and the weekday of the moment are not used: FromSeconds works out the weekday
  // again.
  c.baseSeconds = DaysFromCivil(moment.year, moment.month, moment.day) * 86400 +
                  moment.hour * 3600 + moment.minute * 60 + moment.second;
  c.baseMs = MonotonicMs();
}

DateTime Now() {
  CheckEnvironment();
  const FixedClock& c = C();
  if (c.fixed) {
    const uint64_t ms = FixedElapsedMs();
    return FromSeconds(c.baseSeconds + static_cast<int64_t>(ms / 1000),
                       static_cast<int>(ms % 1000 / 10));
  }
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  localtime_r(&ts.tv_sec, &local);
  DateTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.dayOfWeek = local.tm_wday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return t;
}

// 23:59:59.99 would give 1573041 ticks and is held at 1573039.
uint32_t BiosTicks() {
  const DateTime t = Now();
  const double seconds = t.hour * 3600.0 + t.minute * 60.0 + t.second + t.hundredths / 100.0;
  // The last hundredths of the day would count past the BIOS's midnight value.
  return std::min(static_cast<uint32_t>(seconds * kTicksPerSecond), kTicksPerDay - 1);
}

unsigned MillisecondsToNextSecond() {
  CheckEnvironment();
  uint64_t intoSecond = 0;
  if (C().fixed) {
    // The fixed clock's seconds begin at baseMs, not with the system's: 250 ms into one leaves
    // 750.
    intoSecond = FixedElapsedMs() % 1000;
  } else {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    intoSecond = static_cast<uint64_t>(ts.tv_nsec / 1000000);
  }
  return static_cast<unsigned>(1000 - intoSecond);
}

uint64_t MonotonicMs() { return detail::CurrentBackend()->NowMs(); }

}  // namespace plat
