// Machine-time durations as scripts and options write them: "0", "1500ms",
// "2.5s", "1m", "1h" (also "us" for microseconds).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// Nanoseconds, or nothing for a malformed text (no unit on a number other
// than 0, an unknown unit, a negative value, more precision than a
// nanosecond, or a value past about 584 years).
std::optional<uint64_t> parse_duration(std::string_view text);

// A short readable form for messages: "1.5s", "80ms", "12us", "0".
std::string format_duration(uint64_t ns);

}  // namespace host
