// The values the program's image holds for every static object that the
// game's code changes, put back before each run.
#include "game/game.hpp"
#include "graphics/lio.hpp"
#include "irq/irq.hpp"
#include "machine/services.hpp"
#include "runtime/crt0.hpp"

namespace porutanga {

void load_static_data() {
  random_state = 1;
  game = GameState{};
  lio_work_segment = 0;
  lio_data_segment = 0;
  lio_iret_old_vector = pc98::FarPtr{};
  lio_iret_saved = 0;
  timer_reload = 0;
  timer_installed = 0;
  vsync_installed = 0;
  vec05_old_vector = vec23_old_vector = timer_old_vector = vsync_old_vector = pc98::FarPtr{};
  vec05_saved = vec23_saved = 0;
  timer_counter_low = timer_counter_high = 0;
  vsync_counter_low = vsync_counter_high = 0;
}

}  // namespace porutanga
