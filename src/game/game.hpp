// The game: driver, play step, boss screen, tune, random numbers and waiting.
#pragma once

#include <cstdint>

#include "runtime/crt0.hpp"

namespace porutanga {

struct GameState {
  int16_t sound_enabled;
  int16_t hiscore;
  int16_t score;
  int16_t ship_x;
  int16_t ship_y;
  int16_t enemy_x;
  int16_t enemy_y;
  int16_t shot_timer;
  int16_t tune_position;
};
extern GameState game;

// The figures of the game, as JIS X 0208 codes for the text VRAM.
constexpr uint16_t kShip = 0x2228;   // ※
constexpr uint16_t kEnemy = 0x217C;  // ●
constexpr uint16_t kShot = 0x2155;   // 》
constexpr uint16_t kDeath = 0x3B60;  // 死
constexpr uint16_t kBlank = 0x2121;  // full-width space

// Colour numbers (bit 0 blue, bit 1 red, bit 2 green).
constexpr int16_t kRed = 2;
constexpr int16_t kGreen = 4;
constexpr int16_t kCyan = 5;
constexpr int16_t kWhite = 7;

// The key groups the game senses, and the state byte of each that means
// "this key, and no other key of its group, is held".
constexpr uint16_t kGroupEsc = 0;
constexpr uint16_t kEscAlone = 0x01;
constexpr uint16_t kGroupReturn = 3;
constexpr uint16_t kReturnAlone = 0x10;
constexpr uint16_t kGroupSpace = 6;  // also XFER's
constexpr uint16_t kSpaceAlone = 0x10;
constexpr uint16_t kXferAlone = 0x20;
constexpr uint16_t kGroupFire = 7;
constexpr uint16_t kFireAlone = 0x10;  // cursor right

// The enemy enters at the right edge in one of ten rows.
constexpr int16_t kEnemyEntryColumn = 39;
constexpr int16_t kEnemyFirstRow = 7;
constexpr int16_t kEnemyRows = 10;

void game_startup();
int16_t title_screen();
// The set-up of each new game, between the title screen and the first pass.
void game_setup();
int16_t game_loop_pass();
void game_over();
[[noreturn]] void farewell();

void play_step();
int16_t wall_at(int16_t column, int16_t row);
// Roof and floor height of the next cave column at `score`; draws one or two
// random numbers.
void wall_heights(int16_t score, int16_t& roof, int16_t& floor);
// Place and print the fixed lines of the play screen.
void show_credit_line();
void show_title();
void show_status_line();
void boss_screen();

extern const int16_t tune_notes[48];
void tune_step();

extern uint32_t random_state;
uint16_t random_next();
void random_seed(uint16_t seed);
int16_t random_below(int16_t n);
int16_t sign_of(int16_t v);
void wait_seconds(uint16_t n);
int32_t time_seconds();

}  // namespace porutanga
