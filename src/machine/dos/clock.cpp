/*
 * Dates machine time by adding its whole seconds to a start held as seconds since 1970, then
 * splitting the sum into days and time of day. The last second's result is kept, weekday included.
 */
#include "machine/dos/clock.hpp"

namespace pc98 {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // January and February count as months 10 and 11 of the previous year, so a leap day falls at
  // the year's end.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int& y, int& m, int& d) {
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

}  // namespace

DosClock::DosClock(const DateTime& start)
    : start_(start),
      start_seconds_(days_from_civil(start.year, start.month, start.day) * kSecondsPerDay +
                     start.hour * 3600 + start.minute * 60 + start.second) {}

DateTime DosClock::at(uint64_t now) const {
  const uint64_t second = now / kNanosPerSecond;
  if (second == kept_second_) return kept_;
  const int64_t t = start_seconds_ + static_cast<int64_t>(second);
  // Rounds down before 1970: t = -1 gives day -1 and 86399 seconds, 23:59:59, where plain division
  // would give day 0.
  const int64_t days = t >= 0 ? t / kSecondsPerDay : (t - (kSecondsPerDay - 1)) / kSecondsPerDay;
  const int64_t secs = t - days * kSecondsPerDay;
  DateTime out;
  civil_from_days(days, out.year, out.month, out.day);
  out.hour = static_cast<int>(secs / 3600);
  out.minute = static_cast<int>(secs / 60 % 60);
  out.second = static_cast<int>(secs % 60);
  kept_second_ = second;
  kept_ = out;
  // Adding 11 keeps the sum positive for negative days; day 0 gives 11 % 7 = 4.
  kept_weekday_ = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  return out;
}

int DosClock::hundredths(uint64_t now) {
  return static_cast<int>(now % kNanosPerSecond / (kNanosPerSecond / 100));
}

int DosClock::weekday(uint64_t now) const {
  // Called only to bring kept_weekday_ to this second.
  at(now);
  return kept_weekday_;
}

}  // namespace pc98
