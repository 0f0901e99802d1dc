// The game's pseudo-random sequence and the sign helper.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/game.hpp"

namespace porutanga {
namespace {

// Each test starts from state 1, so its draws begin 41, 18467, 6334 whatever an earlier test left
// in the shared state.
class RandomTest : public ::testing::Test {
 protected:
  void SetUp() override { random_state = 1; }
};

TEST_F(RandomTest, FirstValuesFromTheStartState) {
  // First value by hand: 1 * 214013 + 2531011 = 2745024, and 2745024 >> 16 = 41.
  const uint16_t expected[] = {41, 18467, 6334, 26500, 19169};
  for (uint16_t value : expected) EXPECT_EQ(random_next(), value);
}

TEST_F(RandomTest, StateAdvancesModulo2To32AndResultKeepsBits16To30) {
  random_state = 0xFFFFFFFF;
  // Unsigned arithmetic wraps, so the full state acts as -1: next = 2531011 - 214013 = 2316998,
  // which gives a draw of 35.
  const uint32_t next = 0xFFFFFFFFu * 214013u + 2531011u;
  EXPECT_EQ(random_next(), (next >> 16) & 0x7FFF);
  EXPECT_EQ(random_state, next);
}

TEST_F(RandomTest, BelowTakesTheRemainderOfOneDraw) {
  EXPECT_EQ(random_below(10), 1);  // 41 % 10
  EXPECT_EQ(random_below(6), 5);   // 18467 % 6
  EXPECT_EQ(random_below(32767), 6334);
}

TEST_F(RandomTest, BelowOneStillSteps) {
  EXPECT_EQ(random_below(1), 0);
  // 18467 is the second draw, so the call above used up 41 although its result could only be 0.
  EXPECT_EQ(random_next(), 18467);
}

TEST_F(RandomTest, BelowNothingRefusesWithoutStepping) {
  for (int16_t n : {int16_t{0}, int16_t{-5}, int16_t{-32768}}) {
    EXPECT_EQ(random_below(n), -1) << n;
    EXPECT_EQ(random_state, 1u) << n;
  }
  EXPECT_EQ(random_next(), 41);
}

TEST_F(RandomTest, SeedClearsTheUpperHalf) {
  // Seeding only the low half would leave 0xDEAD0001 here.
  random_state = 0xDEAD0000;
  random_seed(1);
  EXPECT_EQ(random_state, 1u);
  EXPECT_EQ(random_next(), 41);
}

TEST(SignOf, NegativeZeroPositive) {
  struct Case {
    int16_t v, sign;
  } cases[] = {{-32768, -1}, {-1, -1}, {0, 0}, {1, 1}, {7, 1}, {32767, 1}};
  for (const Case& c : cases) EXPECT_EQ(sign_of(c.v), c.sign) << c.v;
}

}  // namespace
}  // namespace porutanga
