// When a real-time host has to be awake: for what the player can see or
// hear, not for every event of the machine.
//
// Every interrupt still comes at its own machine time; only the waits on
// the real clock are merged. In silence a timer tick is not waited for: it
// runs, on time in machine time, in one go with the retrace after it, the
// earliest that anything it did can be seen. Once nothing on the screen has
// changed and no key has come for kQuietAfter, the host sleeps kQuietSleep
// past the event before running the machine on to the real clock: what
// then changes is shown at most that late, and a key still wakes it at
// once. While the beeper sounds the host runs no event more than
// kSoundingLate late and never sleeps long, because the sound device
// renders its samples only that far behind (host/audio/beeper_stream.hpp).
#pragma once

#include <cstdint>

#include "host/run/pacer.hpp"
#include "machine/host.hpp"

namespace host {

class WakePlan {
 public:
  static constexpr uint64_t kQuietAfter = 150 * pc98::kNanosPerMilli;
  static constexpr uint64_t kQuietSleep = 60 * pc98::kNanosPerMilli;
  static constexpr uint64_t kSoundingLate = 12 * pc98::kNanosPerMilli;
  // Asleep past an event by at most a frame and a quiet sleep: not a stall
  // that the pacer would make up for by slowing the machine down.
  static_assert(kQuietSleep + 20 * pc98::kNanosPerMilli < Pacer::kMaxLag);
  static_assert(kSoundingLate < kQuietSleep);

  // A retrace at machine time `time`; `changed`: the picture changed.
  void frame(uint64_t time, bool changed);
  // A key (or any input the machine sees) at machine time `time`.
  void input(uint64_t time);

  // The machine time until whose wall-clock time the host may sleep before
  // it lets the machine go on to `target`, its next event, from `now`.
  // `sounding`: the beeper is to be heard; `next_command`:
  // the script's next command (pc98::kNever: none), which is kept on time.
  uint64_t until(uint64_t now, uint64_t target, bool sounding, uint64_t next_command) const;

 private:
  uint64_t last_frame_ = 0, frame_before_ = 0;
  uint64_t last_change_ = 0, last_input_ = 0;
};

}  // namespace host
