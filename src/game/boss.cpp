// The boss screen: ESC hides the game behind what looks like an idle DOS
// prompt. The cave stays in graphics memory, only its palette turns black.
#include <cstdint>

#include "game/game.hpp"
#include "graphics/lio.hpp"
#include "input/keys.hpp"
#include "irq/irq.hpp"
#include "sound/beep.hpp"
#include "text/stdout.hpp"
#include "text/text.hpp"

namespace porutanga {

namespace {

constexpr int16_t kColours = 8;

constexpr int16_t kWaiting = 0;
constexpr int16_t kResume = 1;
constexpr int16_t kQuit = 2;

}  // namespace

void boss_screen() {
  con_clear_screen();
  int16_t choice = kWaiting;
  for (int16_t p = 0; p < kColours; ++p) lio_palette(p, 0);
  beep_note(0);
  con_color(0, kWhite);
  stdout_printf("A:\\>");
  con_function_keys(1);
  con_cursor(1);

  do {
    dos_flush_keys();
    if (key_group(kGroupReturn) == kReturnAlone) choice = kResume;
    // XFER is asked last, so it wins when both are held.
    if (key_group(kGroupSpace) == kXferAlone) choice = kQuit;
  } while (choice == kWaiting);

  if (choice == kQuit) farewell();

  for (int16_t p = 0; p < kColours; ++p) lio_palette(p, p);
  con_clear_screen();
  con_function_keys(0);
  con_cursor(0);
  game.tune_position = 0;
  timer_reset();
  vsync_reset();
  show_credit_line();
  beep_note(0);
  show_title();
  show_status_line();
  tvram_put(static_cast<int16_t>(2 * game.ship_x), game.ship_y, 0, kWhite, kShip);
  tvram_put(static_cast<int16_t>(2 * game.enemy_x), game.enemy_y, 0, kGreen, kEnemy);
}

}  // namespace porutanga
