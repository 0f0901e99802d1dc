// The background tune: 48 notes, each held for 14 retraces, chosen afresh
// from the retrace count in every pass of the game loop.
#include <cstdint>

#include "game/game.hpp"
#include "input/keys.hpp"
#include "irq/irq.hpp"
#include "sound/beep.hpp"

namespace porutanga {

const int16_t tune_notes[48] = {
    14, 15, 14, 15, 16, 18, 19, 20,  //
    14, 15, 14, 15, 16, 18, 19, 20,  //
    12, 16, 19, 19, 12, 16, 19, 19,  //
    13, 17, 20, 20, 13, 17, 20, 20,  //
    21, 21, 21, 21, 19, 17, 16, 15,  //
    14, 13, 12, 11, 10, 11, 12, 27,  //
};

namespace {

constexpr int16_t kRetracesPerNote = 14;
constexpr int16_t kLastNote = 47;

}  // namespace

void tune_step() {
  dos_flush_keys();
  const auto count = static_cast<int16_t>(vsync_count() & 0xFFFF);
  game.tune_position = static_cast<int16_t>(count / kRetracesPerNote);
  // Past the last note the tune starts over. A count beyond the sign bit
  // cannot come up in play, which resets it every 672 retraces; should it
  // ever, it starts the tune over too rather than read before the table.
  if (game.tune_position > kLastNote || game.tune_position < 0) {
    vsync_reset();
    game.tune_position = 0;
  }
  beep_note(static_cast<int16_t>(tune_notes[game.tune_position] * game.sound_enabled));
}

}  // namespace porutanga
