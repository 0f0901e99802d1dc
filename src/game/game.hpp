// The game: driver, play step, boss screen, tune, random numbers and waiting.
#pragma once

#include <cstdint>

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

// The DOS program: its C runtime start (reads the command tail from the PSP)
// and its main.
void program_entry();
int main(int argc, char* argv[]);

void game_startup();
int16_t title_screen();
int16_t game_loop_pass();
void game_over();
[[noreturn]] void farewell();

void play_step();
int16_t wall_at(int16_t column, int16_t row);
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
