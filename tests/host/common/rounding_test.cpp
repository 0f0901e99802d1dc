/*
 * Holds round_half_away to the result of std::llround, which rounds a half away from zero, first
 * on a table of edge values and then on random ones. The library supplies the expected results, so
 * a new case needs only its input.
 */
#include "host/common/rounding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace host {
namespace {

TEST(Rounding, HalvesGoAwayFromZeroAsTheMathsLibrarysDo) {
  const double cases[] = {0.0,
                          -0.0,
                          0.5,
                          -0.5,
                          1.5,
                          -1.5,
                          2.5,
                          -2.5,
                          0.49999999999999994,  // the largest double below 0.5
                          -0.49999999999999994,
                          0.5000000000000001,
                          1.4999999999999998,
                          4503599627370495.5,  // 2^52 - 0.5
                          4503599627370497.0,  // 2^52 + 1
                          9007199254740993.0,  // beyond 2^53: whole numbers only
                          1e18,
                          -1e18,
                          32767.5,
                          -32768.49,
                          std::numeric_limits<double>::denorm_min(),
                          -std::numeric_limits<double>::min()};
  for (double x : cases) {
    SCOPED_TRACE(x);
    EXPECT_EQ(round_half_away(x), std::llround(x));
  }
}

TEST(Rounding, AgreesWithTheMathsLibraryOnRandomValues) {
  std::mt19937_64 rng(20261220);
  std::uniform_real_distribution<double> small(-70000.0, 70000.0);
  // Whole numbers up to 2^40 in size leave enough of a double's 53 significant bits for the half
  // added below to be exact.
  std::uniform_int_distribution<int64_t> whole(-(int64_t{1} << 40), int64_t{1} << 40);
  for (int i = 0; i < 100000; ++i) {
    const double near_half = static_cast<double>(whole(rng)) + (i % 2 == 0 ? 0.5 : -0.5);
    // Where near_half is positive, say 7.5, the last two values are the doubles just below and
    // just above it, which must go to 7 and 8.
    for (double x : {small(rng), near_half, std::nextafter(near_half, 0.0),
                     std::nextafter(near_half, 1e300)}) {
      ASSERT_EQ(round_half_away(x), std::llround(x)) << x;
    }
  }
}

}  // namespace
}  // namespace host
