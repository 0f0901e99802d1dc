#include "host/audio/synth.hpp"

#include <algorithm>

#include "host/common/rounding.hpp"
#include "machine/host.hpp"

namespace host {

namespace {

// Loud enough to hear, with headroom for the band-limiting's overshoot.
constexpr double kAmplitude = 8000.0;
// Switching on or off fades over this long.
constexpr double kFadeSeconds = 0.001;
// The 8253 reads a count of 0 as 65536.
constexpr uint64_t kCountOfZero = 65536;
// A wave whose edges come closer than two a sample cannot be carried.
constexpr double kHighestStep = 0.5;
// Fewer samples than this are not worth finding the run for.
constexpr uint64_t kShortestRun = 8;
// Phase units kept clear of the edges' band-limited samples in a constant
// run: far more than the double arithmetic's rounding in next_value, which
// is below a millionth of a unit.
constexpr uint64_t kEdgeClearance = 2;

// The polyBLEP residual: what takes the corner off an ideal step at phase
// 0 when the phase advances `step` a sample.
double blep(double phase, double step) {
  if (phase < step) {
    const double t = phase / step;
    return t + t - t * t - 1.0;
  }
  if (phase > 1.0 - step) {
    const double t = (phase - 1.0) / step;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

}  // namespace

BeeperSynth::BeeperSynth(int rate) : rate_(rate > 0 ? rate : kAudioRate) {}

double BeeperSynth::frequency(uint16_t count, double clock_hz) {
  return clock_hz / static_cast<double>(count == 0 ? kCountOfZero : count);
}

uint64_t BeeperSynth::sample_time(uint64_t sample) const {
  const unsigned __int128 t = static_cast<unsigned __int128>(sample) * pc98::kNanosPerSecond;
  const unsigned __int128 r = static_cast<unsigned __int128>(rate_);
  return static_cast<uint64_t>((t + r - 1) / r);  // the first ns at or after the sample
}

uint64_t BeeperSynth::sample_at(uint64_t time) const {
  // The smallest n with sample_time(n) >= time, so that both agree on which
  // samples come before a change.
  if (time == 0) return 0;
  const unsigned __int128 t =
      static_cast<unsigned __int128>(time - 1) * static_cast<unsigned>(rate_);
  return static_cast<uint64_t>(t / pc98::kNanosPerSecond) + 1;
}

uint64_t BeeperSynth::rendered_until() const { return sample_time(next_sample_); }

void BeeperSynth::change(uint64_t time_ns, bool on, uint16_t count, double clock_hz) {
  time_ns = std::max(time_ns, last_change_);
  last_change_ = time_ns;
  pending_.push_back(Change{time_ns, on, count, clock_hz});
}

void BeeperSynth::apply(const Change& change) {
  on_ = change.on;
  const uint64_t count = change.count == 0 ? kCountOfZero : change.count;
  const uint64_t period = count * static_cast<uint64_t>(rate_);
  const auto increment = static_cast<uint64_t>(round_half_away(std::max(0.0, change.clock_hz)));
  if (period != period_) {
    // A new count goes on from the same point of the cycle.
    position_ = static_cast<uint64_t>(static_cast<unsigned __int128>(position_) * period / period_);
    period_ = period;
  }
  increment_ = increment;
  step_ = static_cast<double>(increment_) / static_cast<double>(period_);
}

int16_t BeeperSynth::next_value() {
  const double target = on_ ? 1.0 : 0.0;
  const double fade = 1.0 / (kFadeSeconds * static_cast<double>(rate_));
  if (gain_ < target) {
    gain_ = std::min(target, gain_ + fade);
  } else if (gain_ > target) {
    gain_ = std::max(target, gain_ - fade);
  }

  double value = 0.0;
  if (gain_ > 0.0 && step_ > 0.0 && step_ < kHighestStep) {
    const double phase = static_cast<double>(position_) / static_cast<double>(period_);
    value = phase < 0.5 ? 1.0 : -1.0;
    value += blep(phase, step_);
    double falling = phase + 0.5;
    if (falling >= 1.0) falling -= 1.0;
    value -= blep(falling, step_);
  }
  position_ = (position_ + increment_ % period_) % period_;
  return static_cast<int16_t>(round_half_away(value * gain_ * kAmplitude));
}

void BeeperSynth::skip_silence(uint64_t end, std::vector<int16_t>& out) {
  const uint64_t n = end - next_sample_;
  out.insert(out.end(), n, 0);
  const unsigned __int128 advance = static_cast<unsigned __int128>(n) * (increment_ % period_);
  position_ = static_cast<uint64_t>((position_ + advance) % period_);
  next_sample_ = end;
}

uint64_t BeeperSynth::constant_run(uint64_t most, std::vector<int16_t>& out) {
  if (most < kShortestRun || !on_ || gain_ != 1.0) return 0;
  const uint64_t step = increment_ % period_;
  int16_t value = 0;
  uint64_t run = most;
  if (step_ > 0.0 && step_ < kHighestStep) {
    // Where next_value adds no edge: phase at least `step` past each edge
    // and more than `step` before the next; there the wave is exactly 1 or
    // -1 at full gain. In whole phase units, with a clearance.
    const uint64_t margin = step + kEdgeClearance;
    const uint64_t p = position_;
    uint64_t last = 0;  // the last position of the run
    if (2 * p < period_) {
      if (p < margin || 2 * (p + margin) > period_) return 0;
      last = (period_ - 2 * margin) / 2;
      value = static_cast<int16_t>(round_half_away(kAmplitude));
    } else {
      if (2 * p < period_ + 2 * margin || p + margin > period_) return 0;
      last = period_ - margin;
      value = static_cast<int16_t>(round_half_away(-kAmplitude));
    }
    run = std::min(most, (last - p) / step + 1);
    if (run < kShortestRun) return 0;
    // The run ends before the wave's end: the phase does not wrap.
    position_ += run * step;
  } else {
    // Silent at any phase: the tone is out of reach.
    const unsigned __int128 advance = static_cast<unsigned __int128>(run) * step;
    position_ = static_cast<uint64_t>((position_ + advance) % period_);
  }
  out.insert(out.end(), run, value);
  next_sample_ += run;
  return run;
}

uint64_t BeeperSynth::apply_due(uint64_t end) {
  // A change takes effect at the first sample at or after its time.
  while (!pending_.empty() && sample_at(pending_.front().time) <= next_sample_) {
    apply(pending_.front());
    pending_.pop_front();
  }
  return pending_.empty() ? end : std::min(end, sample_at(pending_.front().time));
}

void BeeperSynth::skip_until(uint64_t time_ns) {
  const uint64_t end = sample_at(time_ns);
  for (;;) {
    const uint64_t stop = apply_due(end);
    if (next_sample_ >= end) break;
    // While fading, each sample's gain comes from the one before: worked
    // out as rendering does. At its target the gain stays, and the phase
    // alone moves, as skip_silence moves it.
    const double target = on_ ? 1.0 : 0.0;
    while (next_sample_ < stop && gain_ != target) {
      next_value();
      ++next_sample_;
    }
    if (next_sample_ >= stop) continue;
    const uint64_t n = stop - next_sample_;
    const unsigned __int128 advance = static_cast<unsigned __int128>(n) * (increment_ % period_);
    position_ = static_cast<uint64_t>((position_ + advance) % period_);
    next_sample_ = stop;
  }
}

void BeeperSynth::render_until(uint64_t time_ns, std::vector<int16_t>& out) {
  const uint64_t end = sample_at(time_ns);
  for (;;) {
    // A change takes effect at the first sample at or after its time.
    while (!pending_.empty() && sample_at(pending_.front().time) <= next_sample_) {
      apply(pending_.front());
      pending_.pop_front();
    }
    if (next_sample_ >= end) break;
    const uint64_t stop = pending_.empty() ? end : std::min(end, sample_at(pending_.front().time));
    if (!on_ && gain_ == 0.0) {
      // Off and faded out: nothing to compute until the next change.
      skip_silence(stop, out);
      continue;
    }
    // Faded out on the way: the rest is skipped as above.
    while (next_sample_ < stop && (on_ || gain_ != 0.0)) {
      if (constant_run(stop - next_sample_, out) != 0) continue;
      out.push_back(next_value());
      ++next_sample_;
    }
  }
}

}  // namespace host
