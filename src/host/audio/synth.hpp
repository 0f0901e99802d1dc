// The beeper as a host hears it: a square wave at the timer clock divided by
// PIT counter 1's count, sounding while the buzzer is on.
//
// The synthesizer is fed the machine's time-stamped beeper changes and
// renders mono 16-bit samples up to a machine time. The counter never stops
// on the real machine (the buzzer bit only gates the speaker), so the wave's
// phase runs on through count changes and silences: rewriting the same
// count, or switching on again, never restarts it, and so never clicks.
// The edges are band-limited (polyBLEP), so high notes do not alias into
// the audible band, and switching on or off fades over a millisecond
// instead of stepping, which a square-wave edge would turn into a pop.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace host {

constexpr int kAudioRate = 48000;  // samples a second, mono

class BeeperSynth {
 public:
  // Samples at `rate` a second of machine time; the first sample is at
  // machine time 0.
  explicit BeeperSynth(int rate = kAudioRate);

  // The beeper at machine time `time_ns`: on or off, counter 1 counting
  // `count` (0 means 65536, as on the 8253) at `clock_hz`; the tone is
  // clock_hz / count. Changes must come in time order; one earlier than a
  // previous change, or than what was already rendered, takes effect at
  // once.
  void change(uint64_t time_ns, bool on, uint16_t count, double clock_hz);

  // Appends every sample before machine time `time_ns` not rendered yet.
  void render_until(uint64_t time_ns, std::vector<int16_t>& out);

  // Goes on to machine time `time_ns` as render_until does, without the
  // samples: what is rendered next is what would have come next. Cheap
  // but for the fades (a host running the machine again to a point it
  // has been, a save state's load, hears nothing on the way).
  void skip_until(uint64_t time_ns);

  // The machine time of the next sample to be rendered.
  uint64_t rendered_until() const;
  uint64_t samples_rendered() const { return next_sample_; }
  int rate() const { return rate_; }

  // The tone's frequency for a count, as the 8253 divides.
  static double frequency(uint16_t count, double clock_hz);

 private:
  struct Change {
    uint64_t time;
    bool on;
    uint16_t count;
    double clock_hz;
  };

  uint64_t sample_time(uint64_t sample) const;
  // The first sample at or after machine time `time`.
  uint64_t sample_at(uint64_t time) const;
  void apply(const Change& change);
  // The changes due by the next sample take effect; the sample before
  // which the next change comes (or `end`).
  uint64_t apply_due(uint64_t end);
  int16_t next_value();
  // Silent samples up to (not including) sample `end`, quickly.
  void skip_silence(uint64_t end, std::vector<int16_t>& out);
  // Up to `most` samples from here on that are all one value, the wave at
  // full level between its edges (or too high to be heard), appended at
  // once; how many (0: the next one needs next_value).
  uint64_t constant_run(uint64_t most, std::vector<int16_t>& out);

  int rate_;
  uint64_t next_sample_ = 0;
  std::deque<Change> pending_;
  uint64_t last_change_ = 0;

  // The wave's phase in whole numbers, so that it runs on exactly however
  // the samples are rendered: a cycle is count x rate units and every
  // sample advances it by the clock in Hz.
  bool on_ = false;
  uint64_t period_ = 1;
  uint64_t increment_ = 0;
  uint64_t position_ = 0;  // 0..period_ - 1, high for the first half
  double step_ = 0.0;      // increment_ / period_: cycles a sample
  double gain_ = 0.0;      // fades between 0 and 1
};

}  // namespace host
