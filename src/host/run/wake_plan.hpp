// When a real-time host has to be awake: for what the player can see or
// hear, not for every event of the machine.
//
// Every interrupt still comes at its own machine time; only the waits on
// the real clock are merged. A timer tick is not waited for: it runs, on
// time in machine time, in one go with the retrace after it, the earliest
// that anything it did can be seen. While the beeper sounds the host
// hands the beeper's changes over to the sound device at such wakes, and
// wakes for them alone only where the device would otherwise ask for
// samples the machine has not made yet (host/audio/beeper_stream.hpp).
//
// Once nothing on the screen has changed and no key has come for
// kQuietAfter, the host sleeps until the next retrace at which blinking
// text or the cursor turn, but for at most kQuietSleep; after kStillAfter
// of that, for at most kStillSleep. What the program changes meanwhile by
// itself (it reacts only to keys and to time) is shown that much late at
// most; a key wakes the host at once, and it then runs what fell due
// before it takes the key, so that the key acts at its own time.
//
// A program that draws at a steady pace has its cadence learnt. In play the
// step runs every 80 ms of machine time (every 4th or 5th retrace) and the
// picture changes twice in it, with its text and, a little later, with the
// cave's scroll. Once each of the last kSteadyPeriods changes came a steady
// period (the same within a frame, at most kQuietAfter) after the change
// one, two or up to kMaxBurst changes before it, the host sleeps past the
// retraces between and wakes at the first at which the next change may
// come: the shortest period less half a frame after the change it follows.
// A change off that cadence is shown at that wake: at most one period late;
// the host then wakes at every retrace until it has learnt the cadence
// afresh. After a key the host wakes at every retrace until the next
// change, so that what the key did is shown at once; the play step after
// the key keeps the cadence, a change of the key's own off it breaks it.
// While the beeper sounds the host still hands its changes over by the time
// the sound device needs them: when the device's own asks tell (the next
// ask that would render past what the machine has made), or else at most
// kSoundingLate after the next event.
//
// A script's command (a replay's key) acts at its own machine time however
// late the host wakes for it, and what it does can be seen at the retrace
// after it at the earliest: the host is awake at that retrace at the
// latest, and runs the command on the way there, rather than waking for
// the command itself. A beeper the command starts is so handed over at
// most a frame and the wake's lateness late, within the sound's delay
// (host/audio/beeper_stream.hpp). The run's end is kept on time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/common/sound_lateness.hpp"
#include "host/run/pacer.hpp"
#include "machine/host.hpp"

namespace host {

class WakePlan {
 public:
  static constexpr uint64_t kQuietAfter = 150 * pc98::kNanosPerMilli;
  static constexpr uint64_t kQuietSleep = 60 * pc98::kNanosPerMilli;
  static constexpr uint64_t kStillAfter = 1000 * pc98::kNanosPerMilli;
  static constexpr uint64_t kStillSleep = 250 * pc98::kNanosPerMilli;
  // The longest the host lets the machine's events wait while the beeper
  // sounds and the sound device does not say when it next needs them.
  static constexpr uint64_t kSoundingLate = host::kSoundingLate;
  static_assert(kSoundingLate < kQuietSleep && kQuietSleep < kStillSleep);
  // How many periods steady before the host sleeps through the retraces
  // between, and up to how many changes to a period.
  static constexpr size_t kSteadyPeriods = 3;
  static constexpr size_t kMaxBurst = 3;
  static constexpr size_t kHistory = kSteadyPeriods + kMaxBurst;
  static constexpr uint64_t kRoundingSlack = pc98::kNanosPerMicro;

  // A retrace at machine time `time`, retrace count `count`; `changed`: the
  // picture changed; `next_flip`: the count after it at which blinking
  // text or the cursor turn on the screen as it is (pc98::kNever: none).
  // A change at or after a turn that was foretold, at the first retrace
  // drawn since, is not a change of the program's.
  void frame(uint64_t time, uint64_t count, bool changed, uint64_t next_flip);
  // Whether the retrace at machine time `time` is followed by the next one
  // before it can be seen: the wall clock, at machine time `clock`, is
  // already past that one too, and the host runs both in one go.
  bool superseded(uint64_t time, uint64_t clock) const;
  // A retrace the host did not draw (superseded): counted in the period,
  // its turn still foretold.
  void unseen_frame(uint64_t time, uint64_t count);
  // A key (or any input the machine sees) at machine time `time`.
  void input(uint64_t time);

  // The machine time until whose wall-clock time the host may sleep before
  // it lets the machine go on to `target`, its next event, from `now`;
  // `clock`: the machine time the wall clock stands for. `sound_by`: while
  // the beeper is to be heard, the machine time by which its changes after
  // `target` have to reach the sound (pc98::kNever: nothing to hear);
  // `next_command`: the script's next command (pc98::kNever: none), woken
  // for at the retrace after it; `end`: where the run ends (the script's
  // end, or its limit), kept on time.
  uint64_t until(uint64_t now, uint64_t clock, uint64_t target, uint64_t sound_by,
                 uint64_t next_command, uint64_t end = pc98::kNever) const;

 private:
  uint64_t last_frame_ = 0, frame_before_ = 0;
  uint64_t last_count_ = 0, next_flip_ = pc98::kNever;
  uint64_t last_change_ = 0, last_input_ = 0;
  // The last changes, oldest first (known_ of them), and the earliest the
  // next may come by their cadence (0: none learnt).
  std::array<uint64_t, kHistory> changes_{};
  size_t known_ = 0;
  uint64_t next_change_ = 0;

  void learn(uint64_t time);
};

}  // namespace host
