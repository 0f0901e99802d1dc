// The game loop pass, the tune step, the title screen, game over and the
// boss screen, each run on its own in a machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/game_fixture.hpp"
#include "game/game.hpp"
#include "game/texts.hpp"
#include "irq/irq.hpp"
#include "sound/beep.hpp"

namespace porutanga {
namespace {

using porutanga_test::left_cell;

class DriverTest : public porutanga_test::GameTest {
 protected:
  void set_ticks(uint16_t high, uint16_t low) {
    timer_counter_high = high;
    timer_counter_low = low;
  }
  int count_ints(uint8_t vector, uint8_t function, int dl = -1) {
    int n = 0;
    for (const auto& call : rig.recorder.ints) {
      if (call.vector == vector && pc98::hi(call.regs.ax) == function &&
          (dl < 0 || pc98::lo(call.regs.dx) == dl)) {
        ++n;
      }
    }
    return n;
  }
};

TEST_F(DriverTest, PassStepsWhenTheLow16BitsAreAMultipleOf8) {
  struct Case {
    uint16_t high, low;
    bool step;
  } cases[] =
      {
          {0, 0, true},      {0, 8, true},       {0, 16, true},
          {0, 1, false},     {0, 7, false},      {0, 12, false},
          {1, 8, true},      {0xFFFF, 3, false}, {0, 0xFFF8, true},  // -8 as a signed count
          {0, 0x8000, true}, {0, 0x8004, false}, {0, 0xFFFF, false},
      };
  for (const Case& c : cases) {
    game.score = 0;
    game.ship_y = 12;
    game.enemy_x = 39;
    set_ticks(c.high, c.low);
    EXPECT_EQ(game_loop_pass(), 0);
    EXPECT_EQ(game.score, c.step ? 1 : 0) << std::hex << c.high << ":" << c.low;
  }
}

TEST_F(DriverTest, PassFindsBandsWallsAndTheEnemy) {
  struct Case {
    int16_t ship_y, enemy_x, enemy_y;
    int16_t result;
  } cases[] = {
      {12, 39, 8, 0}, {6, 39, 8, -1},  {18, 39, 8, -1}, {7, 39, 8, 0},
      {17, 39, 8, 0}, {12, 7, 12, -1}, {12, 7, 11, 0},  {12, 9, 12, 0},
  };
  for (const Case& c : cases) {
    set_ticks(0, 1);  // no step: positions stay as set
    game.ship_y = c.ship_y;
    game.enemy_x = c.enemy_x;
    game.enemy_y = c.enemy_y;
    EXPECT_EQ(game_loop_pass(), c.result) << c.ship_y << " " << c.enemy_x << "," << c.enemy_y;
  }
}

TEST_F(DriverTest, TuneNoteFollowsTheRetraceCount) {
  struct Case {
    uint16_t count;
    int16_t position;
    bool reset;
  } cases[] = {
      {0, 0, false},    {13, 0, false}, {14, 1, false},
      {671, 47, false}, {672, 0, true}, {700, 0, true},
  };
  for (const Case& c : cases) {
    vsync_counter_high = 0;
    vsync_counter_low = c.count;
    tune_step();
    EXPECT_EQ(game.tune_position, c.position) << c.count;
    EXPECT_EQ(vsync_count(), c.reset ? 0u : c.count) << c.count;
    EXPECT_TRUE(m().beeper_on());
    EXPECT_EQ(m().beeper_count(), beep_count_for(tune_notes[c.position], beep_clock_class()));
  }
  EXPECT_EQ(tune_notes[0], 14);
  EXPECT_EQ(tune_notes[47], 27);
}

TEST_F(DriverTest, SetUpStartsAFreshGameOnTheRunningSequence) {
  // A later game of the same run: everything of the game before is set
  // afresh but the high score, and the enemy's row is the generator's
  // next draw, not the first game's again.
  for (int16_t hiscore : {int16_t{1000}, int16_t{1234}, int16_t{32767}}) {
    game.hiscore = hiscore;
    game.score = 33;
    game.ship_y = 7;
    game.shot_timer = 3;
    game.tune_position = 17;
    set_ticks(0, 0x1235);
    vsync_counter_low = 300;
    random_below(10);
    random_below(10);  // draws of the game before
    const uint32_t state = random_state;
    const int16_t draw = random_below(10);
    random_state = state;

    game_setup();
    EXPECT_EQ(game.score, 0);
    EXPECT_EQ(game.ship_y, 12);
    EXPECT_EQ(game.shot_timer, 0);
    EXPECT_EQ(game.tune_position, 0);
    EXPECT_EQ(timer_ticks(), 0u);
    EXPECT_EQ(vsync_count(), 0u);
    EXPECT_EQ(game.hiscore, hiscore);
    EXPECT_EQ(game.enemy_x, 39);
    EXPECT_EQ(game.enemy_y, 7 + draw);
    EXPECT_NE(random_state, state);
    char status[40];
    std::snprintf(status, sizeof status, "SCORE:000000    HISCORE:%05d0", hiscore);
    EXPECT_EQ(text(10, 4, 30), status);
  }
}

TEST_F(DriverTest, TheTunePlaysItsFortyEightNotesInOrder) {
  // The melody as written down for the game, fourteen retraces a note.
  const int16_t melody[48] = {14, 15, 14, 15, 16, 18, 19, 20, 14, 15, 14, 15, 16, 18, 19, 20,
                              12, 16, 19, 19, 12, 16, 19, 19, 13, 17, 20, 20, 13, 17, 20, 20,
                              21, 21, 21, 21, 19, 17, 16, 15, 14, 13, 12, 11, 10, 11, 12, 27};
  for (int k = 0; k < 48; ++k) {
    for (int into : {0, 13}) {  // the first and the last retrace of the note
      vsync_counter_high = 0;
      vsync_counter_low = static_cast<uint16_t>(14 * k + into);
      tune_step();
      ASSERT_TRUE(m().beeper_on());
      EXPECT_EQ(m().beeper_count(), beep_count_for(melody[k], beep_clock_class()))
          << "note " << k << ", retrace " << 14 * k + into;
    }
  }
}

TEST_F(DriverTest, TuneIsSilentWithSoundOff) {
  game.sound_enabled = 0;
  for (uint16_t count : {uint16_t{0}, uint16_t{14}, uint16_t{300}}) {
    vsync_counter_low = count;
    tune_step();
    EXPECT_FALSE(m().beeper_on()) << count;
  }
}

TEST_F(DriverTest, TitleScreenAnswersReturnAndEsc) {
  struct Case {
    std::vector<uint8_t> keys;
    int16_t result;
  } cases[] = {
      {{porutanga_test::kKeyReturn}, 0},
      {{porutanga_test::kKeyEsc}, -1},
      {{porutanga_test::kKeyEsc, porutanga_test::kKeyReturn}, -1},
      {{porutanga_test::kKeyEsc, porutanga_test::kKeyReturn, porutanga_test::kKeyO}, -1},
  };
  for (const Case& c : cases) {
    for (uint8_t key : c.keys) m().set_key(key, true);
    EXPECT_EQ(title_screen(), c.result);
    m().release_all_keys();
    EXPECT_EQ(cell(28, 2), 0x055D);   // ポ of the title stays
    EXPECT_NE(cell(20, 23), 0x056A);  // リ of the prompt is gone
    EXPECT_FALSE(wall_line(0, 96));   // the graphics were cleared
  }
  const std::string console = rig.recorder.console();
  EXPECT_NE(console.find(kCreditLine), std::string::npos);
  EXPECT_NE(console.find(kPrompt), std::string::npos);
}

TEST_F(DriverTest, GameOverRingsFiveTimesAndWaits) {
  for (int16_t sound : {int16_t{1}, int16_t{0}}) {
    rig.recorder.clear();
    game.sound_enabled = sound;
    game.ship_y = 9;
    const uint64_t start = m().now();
    game_over();
    const uint64_t waited = m().now() - start;
    EXPECT_EQ(cell(14, 9), left_cell(kDeath));
    EXPECT_EQ(attr(14, 9), 0x41);  // red, shown
    EXPECT_EQ(count_ints(0x21, 0x02, 0x07), sound == 1 ? 5 : 0);
    EXPECT_EQ(count_ints(0x18, 0x18), sound == 1 ? 1 : 6);  // note 0 first
    EXPECT_FALSE(m().beeper_on());
    EXPECT_NE(rig.recorder.console().find(kGameOver), std::string::npos);
    EXPECT_GE(waited, 4 * pc98::kNanosPerSecond);
    EXPECT_LE(waited, 6 * pc98::kNanosPerSecond);
  }
}

TEST_F(DriverTest, BossScreenResumesOnReturnWithTheScreenRebuilt) {
  game.score = 42;
  game.enemy_x = 0;  // shot down just before: drawn at column 0 on resume
  game.enemy_y = 10;
  game.tune_position = 17;
  set_ticks(0, 5);
  vsync_counter_low = 300;
  m().set_key(porutanga_test::kKeyReturn, true);
  boss_screen();
  EXPECT_NE(rig.recorder.console().find("A:\\>"), std::string::npos);
  for (int p = 0; p < 8; ++p) EXPECT_EQ(m().palette(p), p);
  EXPECT_TRUE(wall_line(20, 96));  // the cave was never touched
  EXPECT_FALSE(m().cursor().shown);
  EXPECT_FALSE(m().console().function_keys_shown());
  EXPECT_EQ(game.tune_position, 0);
  EXPECT_EQ(timer_ticks(), 0u);
  EXPECT_EQ(vsync_count(), 0u);  // so the tune starts again from its first note
  EXPECT_EQ(cell(28, 2), 0x055D);
  EXPECT_EQ(text(10, 4, 30), "SCORE:000420    HISCORE:010000");
  EXPECT_EQ(cell(14, 12), left_cell(kShip));
  EXPECT_EQ(cell(0, 10), left_cell(kEnemy));
  EXPECT_FALSE(m().beeper_on());
}

TEST_F(DriverTest, BossScreenIgnoresXferWithAnotherKeyOfItsGroup) {
  m().set_key(porutanga_test::kKeyXfer, true);
  m().set_key(porutanga_test::kKeySpace, true);
  m().set_key(porutanga_test::kKeyReturn, true);
  boss_screen();  // returns: XFER is not alone
  EXPECT_EQ(m().palette(7), 7);
}

TEST_F(DriverTest, BossScreenEndsTheProgramOnXfer) {
  m().set_key(porutanga_test::kKeyXfer, true);
  m().set_key(porutanga_test::kKeyReturn, true);  // XFER is asked last and wins
  try {
    boss_screen();
    FAIL() << "boss_screen returned";
  } catch (const pc98::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 0);
  }
  for (int p = 0; p < 8; ++p) EXPECT_EQ(m().palette(p), 0);
  EXPECT_NE(rig.recorder.console().find(kFarewellTeam), std::string::npos);
}

TEST_F(DriverTest, EscCountsOnlyAloneInItsGroup) {
  // With "1" held too, ESC's group reads 03h: no boss screen in play, and
  // the title screen goes on waiting (RETURN, asked first, then answers).
  m().set_key(porutanga_test::kKeyEsc, true);
  m().set_key(porutanga_test::kKey1, true);
  set_ticks(0, 3);
  EXPECT_EQ(game_loop_pass(), 0);
  EXPECT_EQ(rig.recorder.console().find("A:\\>"), std::string::npos);
  m().set_key(porutanga_test::kKeyReturn, true);
  EXPECT_EQ(title_screen(), 0);
}

TEST_F(DriverTest, EscDuringPlayHidesTheGameAndTheSamePassSteps) {
  set_ticks(0, 3);
  m().set_key(porutanga_test::kKeyEsc, true);
  m().set_key(porutanga_test::kKeyReturn, true);
  EXPECT_EQ(game_loop_pass(), 0);
  EXPECT_NE(rig.recorder.console().find("A:\\>"), std::string::npos);
  EXPECT_EQ(game.score, 1);  // the tick count was reset to 0
}

}  // namespace
}  // namespace porutanga
