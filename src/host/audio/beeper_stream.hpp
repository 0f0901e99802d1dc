// The beeper rendered where the sound device asks for it: on the device's
// own thread, a buffer at a time, from the beeper's changes as the machine
// makes them.
//
// The host hands over each change (stamped with machine time) and, as the
// machine goes on, how far it has got: no change will come before that
// machine time any more, and which wall time stands for which machine time.
// The device's thread renders the samples kDelay of wall time behind the
// machine's clock, so that the host may run the machine's events up to that
// late in one go and sleep in between; the samples are the synthesizer's
// own, one for one. Where the host falls further behind than that, the
// samples that were due are left out (their phase still runs on), so that
// the sound stays as late as kDelay and no later; where the device asks
// before its time (faster than it plays), its samples wait behind as much
// silence, so that it stays that late and the host need not run the
// machine ahead of the clock for it.
//
// The device's thread also says when it asked and where its samples stand,
// so that the host may learn when the device will next need the machine
// further on than it has got (needed_by) and sleep until then, rather than
// waking for the earliest a device could ask.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "host/audio/synth.hpp"
#include "host/common/player_settings.hpp"
#include "host/common/sound_lateness.hpp"
#include "machine/host.hpp"

namespace host {

class BeeperStream {
 public:
  // What a wake on the real clock may come late by, and the machine's run
  // until it hands the changes over.
  static constexpr uint64_t kWakeMargin = 4 * pc98::kNanosPerMilli;
  // Behind the machine's clock by this much wall time: the longest a host
  // may run late while the beeper sounds (a frame: host/run/wake_plan.hpp)
  // and the margin for the wake.
  static constexpr uint64_t kDelay = 22 * pc98::kNanosPerMilli;
  static_assert(kDelay >= kSoundingLate + kWakeMargin);
  // A device's asks may come this much early (they jitter) before its
  // samples wait behind silence to stay kDelay behind the clock.
  static constexpr uint64_t kAheadSlack = 2 * pc98::kNanosPerMilli;

  explicit BeeperStream(int rate = kAudioRate);

  // From the host's thread: a beeper change at machine time `time`.
  void change(uint64_t time, bool on, uint16_t count, double clock_hz);
  // From the host's thread: no change will come before machine time
  // `horizon`; machine time `machine` stands for wall time `wall` (ns).
  void reach(uint64_t horizon, uint64_t machine, uint64_t wall);
  // From the host's thread while the device is closed (its thread gone):
  // its asks so far tell nothing about those of its next opening.
  void forget_asks();
  // 0 (silent) to kMaxVolume; the amplitude goes with its square.
  void set_volume(int volume) { volume_.store(volume); }

  // From the device's thread at wall time `wall`: fills `out` with the
  // samples due to be heard next.
  void render(int16_t* out, size_t count, uint64_t wall);

  // The machine time up to which samples have been handed to the device.
  uint64_t rendered_until() const { return rendered_until_.load(); }

  // From the host's thread: the wall time by which the device needs the
  // machine's changes up to later than machine time `horizon`: kWakeMargin
  // before its first ask that would render past it, its asks foretold from
  // the last at the shortest of the last kAsksKept gaps between them.
  // pc98::kNever while it cannot tell: the device has not asked at a
  // steady pace kAsksKept times over since it opened.
  uint64_t needed_by(uint64_t horizon) const;
  // How many asks the pace is taken from; a gap longer than kLongestGap
  // (the device was closed, or stalled) starts the count afresh, and one
  // shorter than half a buffer (a device filling its own queue) gives no
  // pace to go by.
  static constexpr size_t kAsksKept = 4;
  static constexpr uint64_t kLongestGap = 100 * pc98::kNanosPerMilli;

 private:
  // Where the device stood at its last ask, for needed_by: written on the
  // device's thread only, read on the host's (a sequence count around it:
  // odd while it is being written).
  struct Asked {
    uint64_t wall = 0;    // the ask's wall time
    uint64_t sample = 0;  // the next sample to render
    uint64_t gap = 0;     // the shortest gap between asks kept, ns; 0: none
    uint64_t count = 0;   // samples an ask
  };
  void render_samples(int16_t* out, size_t count, uint64_t wall);
  void note_ask(uint64_t wall, size_t count);
  void publish(const Asked& a);
  Asked asked() const;

  const int rate_;
  std::mutex mutex_;  // over the synthesizer and the scratch
  BeeperSynth synth_;
  std::vector<int16_t> scratch_;
  // reach() comes at every event the host runs, without the lock: the
  // horizon, and the clock as machine time less wall time (the sound plays
  // only at the real pace, so that is all of the pacer's anchor). Read
  // apart, an older one of either only renders a buffer as a moment
  // earlier would have.
  std::atomic<bool> reached_{false};
  std::atomic<uint64_t> horizon_{0};
  std::atomic<int64_t> machine_less_wall_{0};
  std::atomic<int> volume_{kMaxVolume};
  std::atomic<uint64_t> rendered_until_{0};
  // The device's thread's own: its last asks' gaps.
  std::array<uint64_t, kAsksKept> gaps_{};
  size_t gaps_known_ = 0;
  uint64_t last_ask_ = 0;
  std::atomic<uint32_t> asked_sequence_{0};
  std::atomic<uint64_t> asked_wall_{0}, asked_sample_{0}, asked_gap_{0}, asked_count_{0};
};

}  // namespace host
