// The play step: ship, shot, enemy, cave and score.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fixtures/game_fixture.hpp"
#include "game/game.hpp"
#include "machine/machine.hpp"
#include "sound/beep.hpp"

namespace porutanga {
namespace {

using porutanga_test::left_cell;

class PlayStepTest : public porutanga_test::GameTest {};

TEST_F(PlayStepTest, SetUpPlacesShipEnemyAndBands) {
  EXPECT_EQ(game.ship_x, 7);
  EXPECT_EQ(game.ship_y, 12);
  EXPECT_EQ(game.enemy_x, 39);
  EXPECT_EQ(game.enemy_y, 8);  // 7 + 41 % 10
  EXPECT_EQ(cell(14, 12), left_cell(kShip));
  EXPECT_EQ(attr(14, 12), 0xE1);
  EXPECT_EQ(cell(78, 8), left_cell(kEnemy));
  EXPECT_EQ(attr(78, 8), 0x81);
  EXPECT_EQ(text(10, 4, 30), "SCORE:000000    HISCORE:010000");
  for (int c : {0, 20, 39}) {
    EXPECT_EQ(roof_of(c), 0) << c;
    EXPECT_TRUE(wall_line(c, 288)) << c;
    EXPECT_FALSE(wall_line(c, 287)) << c;
  }
}

TEST_F(PlayStepTest, FirstGameOfARunFollowsTheFixedSequence) {
  const int roofs[] = {5, 4, 4, 0, 0, 4, 2, 5};
  const int floors[] = {0, 1, 2, 3, 4, 3, 2, 1};
  for (int step = 1; step <= 19; ++step) {
    play_step();
    if (step < 19) {
      EXPECT_EQ(game.enemy_x, 39 - 2 * step) << step;
      // Rows change at columns 11 (up to 7) and 1 (up to 6, off the rows).
      EXPECT_EQ(game.enemy_y, step < 14 ? 8 : 7) << step;
    }
    if (step == 8) {
      // The column of step k now stands at game column 31 + k.
      for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(roof_of(32 + k), roofs[k]) << "column of step " << k + 1;
        EXPECT_EQ(floor_of(32 + k), floors[k]) << "column of step " << k + 1;
      }
    }
  }
  EXPECT_EQ(game.enemy_x, 39);  // respawned in the 19th step
  EXPECT_EQ(game.enemy_y, 13);
  EXPECT_EQ(cell(78, 13), left_cell(kEnemy));
  EXPECT_EQ(cell(6, 7), left_cell(kBlank));  // its last cell, column 3 of row 7
  EXPECT_EQ(game.score, 19);
  EXPECT_EQ(text(10, 4, 30), "SCORE:000190    HISCORE:010000");
}

// A generator state whose next draw below `n` is `value`.
uint32_t state_drawing(int16_t n, int16_t value) {
  for (uint32_t state = 1;; ++state) {
    random_state = state;
    if (random_below(n) == value) return state;
  }
}

TEST_F(PlayStepTest, EnemyTurnsTowardTheShipOnOneDrawInFive) {
  // The course changes where the enemy's column ends in 1; a first draw of
  // 1 turns it one row toward the ship, using no second draw.
  struct Case {
    int16_t enemy_row, turn;
  };
  for (const Case& c : {Case{9, +1}, Case{12, 0}, Case{15, -1}}) {
    SCOPED_TRACE(c.enemy_row);
    const uint32_t start = state_drawing(5, 1);
    random_below(5);
    const uint32_t after_one_draw = random_state;
    random_state = start;
    game.ship_y = 13;   // rises to row 12 before the enemy moves
    game.enemy_x = 13;  // moves to 11
    game.enemy_y = c.enemy_row;
    play_step();
    EXPECT_EQ(game.enemy_x, 11);
    EXPECT_EQ(game.enemy_y, c.enemy_row + c.turn);
    EXPECT_EQ(random_state, after_one_draw);
    EXPECT_EQ(cell(22, c.enemy_row + c.turn), left_cell(kEnemy));
  }
}

TEST_F(PlayStepTest, EnemyOtherwiseDriftsByASecondDraw) {
  // Any other first draw: a second one below 3, less 1, moves it.
  struct Case {
    int16_t second_draw, turn;
  };
  for (const Case& c : {Case{0, -1}, Case{1, 0}, Case{2, +1}}) {
    SCOPED_TRACE(c.second_draw);
    // A state whose first draw below 5 is not 1 and whose second draw
    // below 3 is the one wanted.
    uint32_t start = 1;
    for (;; ++start) {
      random_state = start;
      if (random_below(5) != 1 && random_below(3) == c.second_draw) break;
    }
    random_state = start;
    game.ship_y = 13;
    game.enemy_x = 13;
    game.enemy_y = 9;  // above the ship: homing would have gone down
    play_step();
    EXPECT_EQ(game.enemy_y, 9 + c.turn);
  }
}

TEST_F(PlayStepTest, ShipFollowsSpaceAloneInItsGroup) {
  struct Case {
    std::vector<uint8_t> keys;
    int16_t from, to;
  } cases[] = {
      {{}, 12, 11},
      {{porutanga_test::kKeySpace}, 12, 13},
      {{porutanga_test::kKeySpace, porutanga_test::kKeyXfer}, 12, 11},
      {{porutanga_test::kKeySpace, porutanga_test::kKeyComma}, 12, 11},
      {{porutanga_test::kKeyXfer}, 12, 11},
      {{}, 6, 6},
      {{porutanga_test::kKeySpace}, 18, 18},
      {{porutanga_test::kKeySpace, porutanga_test::kKeyReturn},
       17,
       18},  // other groups do not matter
  };
  for (const Case& c : cases) {
    for (uint8_t key : c.keys) m().set_key(key, true);
    game.ship_y = c.from;
    play_step();
    EXPECT_EQ(game.ship_y, c.to) << "from " << c.from << " with " << c.keys.size() << " keys";
    EXPECT_EQ(cell(14, c.to), left_cell(kShip));
    if (c.from != c.to) {
      EXPECT_EQ(cell(14, c.from), left_cell(kBlank));
    }
    m().release_all_keys();
  }
}

// Changes SPACE as the step's second read of its key group begins, as a
// player pressing or letting go between the two reads would.
class SpaceBetweenTheReads : public pc98::TraceSink {
 public:
  SpaceBetweenTheReads(pc98::Machine& machine, pc98::TraceSink* next)
      : machine_(machine), next_(next) {}
  void trace(const pc98::TraceEvent& event) override {
    if (next_ != nullptr) next_->trace(event);
    constexpr uint16_t kSenseGroup6 = 0x0406;
    if (event.kind == pc98::TraceEvent::Kind::Int && event.a == pc98::kIntKeyboardBios &&
        event.regs.ax == kSenseGroup6 && ++reads_ == 2) {
      machine_.set_key(porutanga_test::kKeySpace, !machine_.key_held(porutanga_test::kKeySpace));
    }
  }

 private:
  pc98::Machine& machine_;
  pc98::TraceSink* next_;
  int reads_ = 0;
};

TEST_F(PlayStepTest, SpaceChangingBetweenTheTwoReadsLeavesTheShip) {
  // Pressed between them: up for the first read, down for the second.
  // Let go between them: neither. Either way the ship stays in its row.
  for (bool held_before : {false, true}) {
    SCOPED_TRACE(held_before);
    m().set_key(porutanga_test::kKeySpace, held_before);
    game.ship_y = 12;
    SpaceBetweenTheReads flip(m(), rig.host.next);
    rig.host.next = &flip;
    play_step();
    rig.host.next = &rig.recorder;
    EXPECT_EQ(game.ship_y, 12);
    EXPECT_EQ(cell(14, 12), left_cell(kShip));
    EXPECT_NE(m().key_held(porutanga_test::kKeySpace), held_before);  // it did change
    m().release_all_keys();
  }
}

TEST_F(PlayStepTest, ShotHitsTheEnemyInFrontOfTheShip) {
  game.enemy_x = 11;  // moves to 9, two columns in front of the ship
  game.enemy_y = 12;
  m().set_key(porutanga_test::kKeyRight, true);
  play_step();  // the ship rises to row 11
  EXPECT_EQ(game.shot_timer, 5);
  EXPECT_EQ(game.enemy_x, 0);
  EXPECT_EQ(game.score, 6);  // 5 for the enemy, 1 for the step
  EXPECT_TRUE(m().beeper_on());
  EXPECT_EQ(m().beeper_count(), beep_count_for(30, beep_clock_class()));
  // The six shot cells are blank again at the end of the step.
  for (int column : {18, 22}) {
    for (int row : {10, 11, 12}) EXPECT_EQ(cell(column, row), left_cell(kBlank)) << column << row;
  }

  play_step();  // still held: the timer stays, the enemy comes back at 39
  EXPECT_EQ(game.shot_timer, 5);
  EXPECT_EQ(cell(0, 12), left_cell(kBlank));
  EXPECT_EQ(game.enemy_x, 39);
}

TEST_F(PlayStepTest, HitZoneIsTwoColumnsAndThreeRows) {
  struct Case {
    int16_t enemy_x, enemy_y;  // before the step's move of two columns
    bool hit;
  } cases[] = {
      {11, 11, true}, {13, 11, true},  {11, 10, true},  {11, 12, true},
      {11, 9, false}, {11, 13, false}, {15, 11, false}, {9, 11, false},
  };
  for (const Case& c : cases) {
    random_state = 1;
    game.ship_y = 12;  // rises to 11 in the step
    game.shot_timer = 0;
    game.score = 0;
    game.enemy_x = c.enemy_x;
    game.enemy_y = c.enemy_y;
    m().set_key(porutanga_test::kKeyRight, true);
    play_step();
    EXPECT_EQ(game.score, c.hit ? 6 : 1) << c.enemy_x << "," << c.enemy_y;
    m().release_all_keys();
  }
}

TEST_F(PlayStepTest, ShotTimerCoolsDownOnlyWhileGroup7IsUp) {
  using porutanga_test::kKeyRight;
  using porutanga_test::kKeyUp;
  struct Step {
    std::vector<uint8_t> keys;
    int16_t timer;
  } steps[] = {
      {{kKeyRight, kKeyUp}, 0},  // not alone in its group: no shot
      {{kKeyRight}, 5},
      {{kKeyRight}, 5},
      {{}, 4},
      {{kKeyUp}, 4},
      {{}, 3},
      {{kKeyRight}, 3},  // cooling down: no new shot, and held keys pause it
      {{}, 2},
      {{}, 1},
      {{}, 0},
      {{kKeyRight}, 5},
  };
  for (const Step& s : steps) {
    for (uint8_t key : s.keys) m().set_key(key, true);
    game.ship_y = 12;
    play_step();
    EXPECT_EQ(game.shot_timer, s.timer);
    m().release_all_keys();
  }
}

TEST_F(PlayStepTest, ScoreWrapsAt16Bits) {
  struct Case {
    int16_t score, hiscore, score_after, hiscore_after;
    const char* line;
  } cases[] = {
      {999, 1000, 1000, 1000, "SCORE:010000    HISCORE:010000"},
      {1000, 1000, 1001, 1001, "SCORE:010010    HISCORE:010010"},
      {32766, 1000, 32767, 32767, "SCORE:327670    HISCORE:327670"},
      {32767, 32767, -32768, 32767, "SCORE:-327680    HISCORE:327670"},
      {-32768, 32767, -32767, 32767, "SCORE:-327670    HISCORE:327670"},
  };
  for (const Case& c : cases) {
    game.score = c.score;
    game.hiscore = c.hiscore;
    game.ship_y = 12;
    play_step();
    EXPECT_EQ(game.score, c.score_after);
    EXPECT_EQ(game.hiscore, c.hiscore_after);
    const std::string line = c.line;
    EXPECT_EQ(text(10, 4, static_cast<int>(line.size())), line);
  }
}

TEST_F(PlayStepTest, HighFloorAtScore323) {
  game.score = 323;
  play_step();
  EXPECT_EQ(floor_of(39), 6);
  const int roof = roof_of(39);
  EXPECT_GE(roof, 0);
  EXPECT_LE(roof, 2);
}

TEST_F(PlayStepTest, WallReachesTheShipColumn32StepsLater) {
  game.score = 323;  // a floor of six rows: the ship's row 12 is row 18 - 6
  play_step();
  for (int i = 0; i < 31; ++i) {
    game.ship_y = 9;  // out of the way of everything
    play_step();
    ASSERT_EQ(wall_at(14, 12), 0) << "after " << i + 2 << " steps";
  }
  game.ship_y = 9;
  play_step();
  EXPECT_EQ(wall_at(14, 12), 1);
}

}  // namespace
}  // namespace porutanga
