// Rounding to whole numbers without the C maths library: with nothing else
// of it used, the executable does not load libm at every start.
#pragma once

#include <cstdint>

namespace host {

// The whole number nearest `x`, halves away from zero: what std::llround
// answers. |x| must be below 2^63.
constexpr int64_t round_half_away(double x) {
  const auto whole = static_cast<int64_t>(x);          // towards zero
  const double rest = x - static_cast<double>(whole);  // exact
  if (rest >= 0.5) return whole + 1;
  if (rest <= -0.5) return whole - 1;
  return whole;
}

}  // namespace host
