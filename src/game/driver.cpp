// The game driver: command line, start-up, the cycle of title screen, game
// and game over, and the farewell that undoes the start-up.
#include <cstdint>
#include <cstring>

#include "game/game.hpp"
#include "game/texts.hpp"
#include "graphics/lio.hpp"
#include "input/keys.hpp"
#include "irq/irq.hpp"
#include "runtime/dos.hpp"
#include "sound/beep.hpp"
#include "text/stdout.hpp"
#include "text/text.hpp"

namespace porutanga {

// Runs start-up once, then repeats title screen, set-up, loop passes until one returns nonzero,
// and the game over screen. The steps share the `game` record, which the play step, tune and boss
// screen also change. farewell ends the process from the title or boss screen, so main needs no
// return.
GameState game;

namespace {

constexpr int16_t kModeNormal = 0;
constexpr int16_t kModeBlink = 2;

constexpr int16_t kStartHiscore = 1000;
constexpr int16_t kShipColumn = 7;
constexpr int16_t kShipStartRow = 12;
constexpr uint16_t kGameOverSeconds = 5;
constexpr int kGameOverBells = 5;
constexpr int16_t kPacing = 8;  // ticks of 10 ms per play step

}  // namespace

void show_credit_line() {
  con_locate(10, 0);
  con_color(kModeNormal, kWhite);
  stdout_printf("%s", kCreditLine);
}

void show_title() {
  con_locate(28, 2);
  con_color(kModeNormal, kRed);
  stdout_printf("%s", kTitle);
}

void show_status_line() {
  con_locate(10, 4);
  con_color(kModeNormal, kWhite);
  // The score is kept in tens and the last 0 is fixed text: 1000 prints as 010000.
  stdout_printf("SCORE:%05d0    HISCORE:%05d0", game.score, game.hiscore);
}

int main(int argc, char* argv[]) {
  game.sound_enabled = 1;
  if (argc > 1) {
    // Upper-cased in place, so -s works like -S; later arguments are ignored.
    for (char* c = argv[1]; *c != '\0'; ++c) {
      if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    }
    if (std::strcmp(argv[1], "-S") == 0) game.sound_enabled = 0;
  }

  game_startup();
  for (;;) {
    if (title_screen() == -1) farewell();
    game_setup();
    while (game_loop_pass() == 0) {
    }
    game_over();
  }
}

void game_startup() {
  // Refuses before any vector is saved or hooked, so farewell has nothing to undo here.
  if (lio_init() == -1) {
    stdout_printf("%s", kRefusal);
    dos_exit(1);
  }
  lio_screen(3, 0, 0, 1);
  con_function_keys(0);
  con_cursor(0);
  vec23_save();
  vec23_set(0);
  vec05_save();
  vec05_set(0);
  timer_save();
  timer_hook(1);
  vsync_save();
  vsync_hook(1);
  // Set here and not in game_setup, so the high score lasts from game to game within a run.
  game.hiscore = kStartHiscore;
}

int16_t title_screen() {
  con_clear_screen();
  lio_cls();
  beep_note(0);
  show_credit_line();
  show_title();
  con_locate(20, 23);
  con_color(kModeBlink, kWhite);
  stdout_printf("%s", kPrompt);

  int16_t result;
  do {
    dos_flush_keys();
    result = 1;
    if (key_group(kGroupReturn) == kReturnAlone) result = 0;
    // Asked last, so ESC wins when RETURN is held too.
    if (key_group(kGroupEsc) == kEscAlone) result = -1;
  } while (result == 1);

  // Only the prompt goes; credit line and title stay for the game.
  con_locate(0, 10);
  con_clear_below();
  return result;
}

void game_setup() {
  game.ship_x = kShipColumn;
  game.score = 0;
  game.shot_timer = 0;
  game.ship_y = kShipStartRow;
  // ship_x counts double-width cells, the text VRAM single columns: 7 becomes 14.
  tvram_put(static_cast<int16_t>(2 * game.ship_x), game.ship_y, 0, kWhite, kShip);
  game.enemy_x = kEnemyEntryColumn;
  // random_below(10) gives 0 to 9, so the enemy enters in rows 7 to 16.
  game.enemy_y = static_cast<int16_t>(kEnemyFirstRow + random_below(kEnemyRows));
  tvram_put(static_cast<int16_t>(2 * game.enemy_x), game.enemy_y, 0, kGreen, kEnemy);
  show_status_line();
  game.tune_position = 0;
  // Roof and floor of the cave; every step extends them at the right edge.
  lio_boxfill(0, 96, 639, 111, kWhite);
  lio_boxfill(0, 288, 639, 303, kWhite);
  timer_reset();
  vsync_reset();
}

int16_t game_loop_pass() {
  dos_flush_keys();
  if (key_group(kGroupEsc) == kEscAlone) boss_screen();
  tune_step();
  // No record of the last step: every pass that finds the count at a
  // multiple of 8 runs one.
  const auto ticks = static_cast<int16_t>(timer_ticks() & 0xFFFF);
  if (ticks % kPacing == 0) play_step();
  // Both collision tests run in every pass, whether or not a play step ran.
  if (wall_at(static_cast<int16_t>(2 * game.ship_x), game.ship_y) != 0) return -1;
  // The enemy moves two columns a step from 39, so it stays odd and lands exactly on column 7
  // after 16 steps.
  if (game.ship_x == game.enemy_x && game.ship_y == game.enemy_y) return -1;
  return 0;
}

void game_over() {
  beep_note(0);
  tvram_put(static_cast<int16_t>(2 * game.ship_x), game.ship_y, 0, kRed, kDeath);
  for (int i = 0; i < kGameOverBells; ++i) beep_mode(game.sound_enabled);
  con_locate(50, 4);
  con_color(kModeBlink, kRed);
  stdout_printf("%s", kGameOver);
  // Holds the screen before main returns to the title, which clears it.
  wait_seconds(kGameOverSeconds);
}

void farewell() {
  beep_note(0);
  con_clear_screen();
  lio_cls();
  // The hooks and vectors set at start-up must be undone before dos_exit, or interrupts would
  // still enter a program that has ended.
  vsync_hook(0);
  timer_hook(0);
  vec23_set(1);
  vec05_set(1);
  lio_iret_restore();
  con_color(kModeNormal, kWhite);
  stdout_printf("%s", kFarewellBye);
  stdout_printf("%s", kFarewellPresented);
  con_color(kModeBlink, kCyan);
  stdout_printf("%s", kFarewellTeam);
  con_color(kModeNormal, kWhite);
  con_function_keys(1);
  con_cursor(1);
  dos_exit(0);
}

}  // namespace porutanga
