// The whole-second wait and the clock it reads, midnight included.
#include <gtest/gtest.h>

#include <cstdint>

#include "fixtures/machine_fixture.hpp"
#include "game/game.hpp"

namespace porutanga {
namespace {

constexpr uint64_t kSecond = pc98::kNanosPerSecond;

pc98::Settings starting_at(pc98::DateTime start) {
  pc98::Settings settings;
  settings.start = start;
  return settings;
}

class WaitAcrossTest : public ::testing::TestWithParam<pc98::DateTime> {};

// The wait starts somewhere inside a clock second, so five steps of the clock can take as little
// as four seconds of machine time. The tenth of a second on top is slack for the calls themselves.
// The clock, read before and after, must still differ by exactly 5.
TEST_P(WaitAcrossTest, FiveSecondsTakeBetweenFourAndFive) {
  porutanga_test::Rig rig(starting_at(GetParam()));
  const int32_t before = time_seconds();
  const uint64_t start = rig.m().now();
  wait_seconds(5);
  const uint64_t waited = rig.m().now() - start;
  EXPECT_GE(waited, 4 * kSecond);
  EXPECT_LE(waited, 5 * kSecond + kSecond / 10);
  EXPECT_EQ(time_seconds() - before, 5);
}

// All starts but the first cross midnight during the wait: 23:59:58 plus 5 is 00:00:03. The
// February dates differ because 2000 has a 29th and 1995 does not.
INSTANTIATE_TEST_SUITE_P(Dates, WaitAcrossTest,
                         ::testing::Values(pc98::DateTime{1994, 4, 1, 12, 0, 0},
                                           pc98::DateTime{1999, 12, 31, 23, 59, 58},
                                           pc98::DateTime{2000, 2, 28, 23, 59, 57},
                                           pc98::DateTime{2000, 2, 29, 23, 59, 59},
                                           pc98::DateTime{1995, 2, 28, 23, 59, 58},
                                           pc98::DateTime{1995, 4, 30, 23, 59, 56}));

// A plain count of seconds in the day would fall from 86399 to 0 here and give -86399 instead of
// 1.
TEST(TimeSeconds, CountsOnAcrossMidnight) {
  porutanga_test::Rig rig(starting_at({1999, 12, 31, 23, 59, 59}));
  const int32_t before = time_seconds();
  wait_seconds(1);
  const int32_t after = time_seconds();
  EXPECT_EQ(after - before, 1);
}

TEST(WaitSeconds, ZeroReturnsAtOnce) {
  porutanga_test::Rig rig;
  const uint64_t start = rig.m().now();
  wait_seconds(0);
  EXPECT_LT(rig.m().now() - start, kSecond / 2);
  // DOS function 0Ch with AL = 0 empties the keyboard buffer and reads nothing. Even a wait of
  // zero must do this, and just once.
  int flushes = 0;
  for (const auto& call : rig.recorder.ints) {
    if (call.vector == 0x21 && call.regs.ax == 0x0C00) ++flushes;
  }
  EXPECT_EQ(flushes, 1);
}

TEST(WaitSeconds, KeysTypedMeanwhileAreFlushed) {
  porutanga_test::Rig rig;
  for (char c : {'a', 'b', '\r'})
    rig.m().keyboard().type_ahead().push_back(static_cast<uint8_t>(c));
  wait_seconds(1);
  EXPECT_TRUE(rig.m().keyboard().type_ahead().empty());
}

}  // namespace
}  // namespace porutanga
