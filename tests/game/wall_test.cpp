// The cave's wall rules, and the probe of the blue plane under the ship.
#include <gtest/gtest.h>

#include <cstdint>

#include "fixtures/machine_fixture.hpp"
#include "game/game.hpp"

namespace porutanga {
namespace {

// From the start state the draws are 41, 18467, 6334, ...: random_below(6)
// gives 5 first, and a second draw random_below(3) gives 18467 % 3 = 2.
struct WallCase {
  int16_t score;
  int16_t roof, floor;
};

class WallHeightsTest : public ::testing::TestWithParam<WallCase> {};

TEST_P(WallHeightsTest, FromTheFirstDraws) {
  const WallCase& c = GetParam();
  random_state = 1;
  int16_t roof = -99, floor = -99;
  wall_heights(c.score, roof, floor);
  EXPECT_EQ(roof, c.roof);
  EXPECT_EQ(floor, c.floor);
}

INSTANTIATE_TEST_SUITE_P(
    Scores, WallHeightsTest,
    ::testing::Values(WallCase{0, 5, 0},   // no stage bonus, flat floor
                      WallCase{5, 5, 3},   // R + F = 8 is still allowed
                      WallCase{4, 2, 4},   // 5 + 4 > 8: the roof is drawn again
                      WallCase{12, 2, 4},  // bonus 1 makes 6, 6 + 4 > 8
                      WallCase{34, 6, 2},  // bonus 2 makes 7, cut to 6; 6 + 2 = 8
                      WallCase{48, 5, 0},  // the stages repeat every 48
                      WallCase{323, 2, 6}, WallCase{647, 2, 6},
                      WallCase{971, 2, 6},  // the high floor, with a low roof
                      WallCase{324, 2, 4},  // 324 % 324 = 0: an ordinary floor again
                      // After the wrap, signed division and remainder:
                      WallCase{-1, 5, -1},        // -1/12 = 0, -1 % 8 = -1
                      WallCase{-13, 4, -5},       // -13/12 = -1 -> -1 % 4 = -1
                      WallCase{-32768, 3, 0},     // -2730 % 4 = -2, -32768 % 8 = 0
                      WallCase{-32767, 3, -7}));  // -32767 % 8 = -7

TEST(WallHeights, FloorRunsUpAndDownOverEightScores) {
  const int16_t expected[] = {0, 1, 2, 3, 4, 3, 2, 1, 0, 1};
  for (int16_t score = 0; score < 10; ++score) {
    random_state = 1;
    int16_t roof, floor;
    wall_heights(score, roof, floor);
    EXPECT_EQ(floor, expected[score]) << score;
  }
}

TEST(WallHeights, DrawsOnceUnlessTheCaveWouldClose) {
  int16_t roof, floor;
  random_state = 1;
  wall_heights(0, roof, floor);
  EXPECT_EQ(random_next(), 18467);  // one draw used
  random_state = 1;
  wall_heights(4, roof, floor);
  EXPECT_EQ(random_next(), 6334);  // two draws used
}

TEST(WallHeights, EveryColumnLeavesThreeRowsFree) {
  random_state = 1;
  for (int score = -32768; score <= 32767; score += 7) {
    int16_t roof, floor;
    wall_heights(static_cast<int16_t>(score), roof, floor);
    ASSERT_LE(roof, 6) << score;
    // Below zero the stage bonus can turn negative and lift the roof.
    if (score >= 0) {
      ASSERT_GE(roof, 0) << score;
    }
    // Free rows 7 + R .. 17 - F.
    ASSERT_GE((17 - floor) - (7 + roof) + 1, 3) << score;
  }
}

TEST(WallAt, ReadsTheTopLineOfTheDoubleCell) {
  porutanga_test::Rig rig;
  // Column 14 of row 12: byte 14 of dot line 192 of the blue plane.
  const uint16_t cell = 1280 * 12 + 14;
  struct Case {
    uint16_t segment, offset;
    uint8_t value;
    int16_t hit;
  } cases[] = {
      {0xA800, cell, 0x80, 1},       // leftmost dot of the cell
      {0xA800, cell + 1, 0x01, 1},   // rightmost dot
      {0xA800, cell - 1, 0xFF, 0},   // the cell to the left
      {0xA800, cell + 2, 0xFF, 0},   // the cell to the right
      {0xA800, cell + 80, 0xFF, 0},  // second line of the cell
      {0xA800, cell - 80, 0xFF, 0},  // last line of the row above
      {0xB000, cell, 0xFF, 0},       // red plane
      {0xB800, cell, 0xFF, 0},       // green plane
  };
  for (const Case& c : cases) {
    rig.mem().write8(c.segment, c.offset, c.value);
    EXPECT_EQ(wall_at(14, 12), c.hit) << std::hex << c.segment << ":" << c.offset;
    rig.mem().write8(c.segment, c.offset, 0);
  }
  EXPECT_EQ(wall_at(14, 12), 0);
}

TEST(WallAt, RowAndColumnAddressTheirOwnByte) {
  porutanga_test::Rig rig;
  rig.mem().write8(0xA800, 1280 * 6 + 0, 0x01);
  rig.mem().write8(0xA800, 1280 * 18 + 78 + 1, 0x80);
  EXPECT_EQ(wall_at(0, 6), 1);
  EXPECT_EQ(wall_at(78, 18), 1);
  EXPECT_EQ(wall_at(2, 6), 0);
  EXPECT_EQ(wall_at(0, 7), 0);
}

}  // namespace
}  // namespace porutanga
