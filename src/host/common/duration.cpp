/*
 * Turns texts such as "1.5s" into whole nanoseconds and back. Both directions work in unsigned
 * integers, so no rounding enters: parsing refuses what does not come out as a whole number of
 * nanoseconds or does not fit in 64 bits, and formatting writes out every digit that counts. What
 * format_duration() writes, parse_duration() reads back to the same number.
 */
#include "host/common/duration.hpp"

#include <cstdio>
#include <limits>
#include <string>

#include "machine/host.hpp"

namespace host {

namespace {

struct Unit {
  const char* suffix;
  uint64_t ns;
};

// Longest suffixes first, so that "ms" is not taken for "m".
constexpr Unit kUnits[] = {
    {"ms", pc98::kNanosPerMilli},
    {"us", pc98::kNanosPerMicro},
    {"ns", 1},
    {"s", pc98::kNanosPerSecond},
    {"m", 60 * pc98::kNanosPerSecond},
    {"h", 3600 * pc98::kNanosPerSecond},
};

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

}  // namespace

std::optional<uint64_t> parse_duration(std::string_view text) {
  if (text == "0") return 0;
  const Unit* unit = nullptr;
  for (const Unit& u : kUnits) {
    std::string_view suffix = u.suffix;
    // A suffix needs at least one character before it, so "s" alone finds no unit; "ms" alone is
    // taken as "m" seconds and fails at the digits.
    if (text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix) {
      unit = &u;
      break;
    }
  }
  if (unit == nullptr) return std::nullopt;
  std::string_view number = text.substr(0, text.size() - std::string_view(unit->suffix).size());
  size_t point = number.find('.');
  std::string_view whole = number.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : number.substr(point + 1);
  if (whole.empty() || (point != std::string_view::npos && fraction.empty())) return std::nullopt;

  uint64_t ns = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, as unsigned arithmetic would wrap silently: ns * 10 + digit fits
    // just when ns is at most (kMax - digit) / 10.
    if (ns > (kMax - digit) / 10) return std::nullopt;
    ns = ns * 10 + digit;
  }
  if (ns > kMax / unit->ns) return std::nullopt;
  ns *= unit->ns;

  // The fraction in whole nanoseconds; anything finer is a typing error.
  uint64_t scale = unit->ns;
  uint64_t part = 0;
  for (char c : fraction) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Each digit is worth a tenth of the one before: "1.5m" takes the scale from 60,000,000,000 to
    // 6,000,000,000 and adds 30 seconds. Once the scale no longer divides by ten only zeros may
    // follow, so "1.0ns" passes and "1.5ns" does not.
    if (scale % 10 != 0) {
      if (digit != 0) return std::nullopt;
      continue;
    }
    scale /= 10;
    part += digit * scale;
  }
  if (ns > kMax - part) return std::nullopt;
  return ns + part;
}

std::string format_duration(uint64_t ns) {
  char buffer[48];
  if (ns == 0) return "0";
  if (ns % pc98::kNanosPerSecond == 0) {
    std::snprintf(buffer, sizeof buffer, "%llus",
                  static_cast<unsigned long long>(ns / pc98::kNanosPerSecond));
  } else if (ns >= pc98::kNanosPerSecond) {
    // Past a second, seconds read best ("5.80185875s", not "5801858750ns"),
    // and the recordings write their times so too.
    std::snprintf(buffer, sizeof buffer, "%llu.%09llu",
                  static_cast<unsigned long long>(ns / pc98::kNanosPerSecond),
                  static_cast<unsigned long long>(ns % pc98::kNanosPerSecond));
    std::string text = buffer;
    // Whole seconds were handled above, so a non-zero digit follows the point and the trimming
    // stops there: "1.500000000" becomes "1.5".
    text.erase(text.find_last_not_of('0') + 1);
    return text + "s";
  } else if (ns % pc98::kNanosPerMilli == 0) {
    std::snprintf(buffer, sizeof buffer, "%llums",
                  static_cast<unsigned long long>(ns / pc98::kNanosPerMilli));
  } else if (ns % pc98::kNanosPerMicro == 0) {
    std::snprintf(buffer, sizeof buffer, "%lluus",
                  static_cast<unsigned long long>(ns / pc98::kNanosPerMicro));
  } else {
    std::snprintf(buffer, sizeof buffer, "%lluns", static_cast<unsigned long long>(ns));
  }
  return buffer;
}

}  // namespace host
