// The game's own pseudo-random numbers, and the whole-second wait of the
// game over screen.
//
// The generator is never seeded, so every run meets the same enemy moves and
// the same cave; it must stay exactly this linear congruential sequence.
#include <cstdint>

#include "game/game.hpp"
#include "input/keys.hpp"
#include "runtime/dos.hpp"

namespace porutanga {

uint32_t random_state = 1;

namespace {

constexpr uint32_t kRandomMultiplier = 214013;
constexpr uint32_t kRandomIncrement = 2531011;

constexpr uint32_t kSecondsPerDay = 86400;

// Days from 1 March of year 0 of the proleptic Gregorian calendar; starting
// the year in March puts the leap day at its end.
constexpr int32_t civil_days(int year, int month, int day) {
  const int y = month <= 2 ? year - 1 : year;
  const int m = month <= 2 ? month + 9 : month - 3;
  const int day_of_year = (153 * m + 2) / 5 + day - 1;
  return 365 * y + y / 4 - y / 100 + y / 400 + day_of_year;
}

// DOS dates begin in 1980.
constexpr int32_t kEpochDays = civil_days(1980, 1, 1);

uint32_t days_since_epoch(const DosDate& date) {
  return static_cast<uint32_t>(civil_days(date.year, date.month, date.day) - kEpochDays);
}

}  // namespace

uint16_t random_next() {
  random_state = random_state * kRandomMultiplier + kRandomIncrement;
  return static_cast<uint16_t>((random_state >> 16) & 0x7FFF);
}

void random_seed(uint16_t seed) { random_state = seed; }

int16_t random_below(int16_t n) {
  if (n < 1) return -1;
  return static_cast<int16_t>(random_next() % n);
}

int16_t sign_of(int16_t v) {
  if (v < 0) return -1;
  if (v > 0) return 1;
  return 0;
}

int32_t time_seconds() {
  // The date is read on both sides of the time so that a reading taken just
  // as midnight passes cannot pair the old day with the new time.
  const DosDate before = dos_get_date();
  DosTime time = dos_get_time();
  const DosDate date = dos_get_date();
  if (!(date == before)) time = dos_get_time();
  const uint32_t seconds =
      days_since_epoch(date) * kSecondsPerDay + time.hour * 3600u + time.minute * 60u + time.second;
  // Only differences of two readings matter, so the count may wrap.
  return static_cast<int32_t>(seconds);
}

void wait_seconds(uint16_t n) {
  const int32_t start = time_seconds();
  for (;;) {
    dos_flush_keys();
    const int32_t elapsed =
        static_cast<int32_t>(static_cast<uint32_t>(time_seconds()) - static_cast<uint32_t>(start));
    // A clock set back keeps the wait going until it reads start + n again.
    if (elapsed < 0) continue;
    if (elapsed >= static_cast<int32_t>(n)) return;
  }
}

}  // namespace porutanga
