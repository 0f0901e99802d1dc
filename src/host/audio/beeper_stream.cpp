#include "host/audio/beeper_stream.hpp"

#include <algorithm>

namespace host {

BeeperStream::BeeperStream(int rate) : synth_(rate) {}

void BeeperStream::change(uint64_t time, bool on, uint16_t count, double clock_hz) {
  const std::lock_guard<std::mutex> lock(mutex_);
  synth_.change(time, on, count, clock_hz);
}

void BeeperStream::reach(uint64_t horizon, uint64_t machine, uint64_t wall) {
  // Only the host's thread writes these.
  if (horizon > horizon_.load(std::memory_order_relaxed)) horizon_.store(horizon);
  machine_less_wall_.store(static_cast<int64_t>(machine - wall));
  reached_.store(true);
}

namespace {

// The first ns at or after sample `sample`, as the synthesizer counts.
uint64_t time_of(uint64_t sample, uint64_t rate) {
  const unsigned __int128 t = static_cast<unsigned __int128>(sample) * pc98::kNanosPerSecond;
  return static_cast<uint64_t>((t + rate - 1) / rate);
}

}  // namespace

void BeeperStream::render(int16_t* out, size_t count, uint64_t wall) {
  std::fill(out, out + count, int16_t{0});
  if (!reached_.load()) return;
  const uint64_t horizon = horizon_.load();
  const int64_t machine_less_wall = machine_less_wall_.load();
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto rate = static_cast<uint64_t>(synth_.rate());
  // The machine time kDelay behind the clock, where this buffer should end
  // (none before the machine's start).
  const uint64_t late = wall >= kDelay ? wall - kDelay : 0;
  const uint64_t end =
      machine_less_wall >= 0
          ? late + static_cast<uint64_t>(machine_less_wall)
          : late - std::min(late, static_cast<uint64_t>(-(machine_less_wall + 1)) + 1);
  const auto due =
      static_cast<uint64_t>(static_cast<unsigned __int128>(end) * rate / pc98::kNanosPerSecond);
  uint64_t next = synth_.samples_rendered();
  // Ahead of the clock by a whole buffer (it was set back: the host held
  // the machine still): silence until the clock comes up.
  if (next > due) return;
  scratch_.clear();
  if (next + count + count / 4 < due) {
    // Behind (the host ran late, or the device just opened): what was due
    // before this buffer is left out, its phase kept.
    synth_.render_until(std::min(horizon, time_of(due - count, rate)), scratch_);
    scratch_.clear();
    next = synth_.samples_rendered();
  }
  // The samples go on one for one from the last buffer, as far as the host
  // has got; short of that, silence after them.
  synth_.render_until(std::min(horizon, time_of(next + count, rate)), scratch_);
  rendered_until_.store(synth_.rendered_until());
  const size_t n = std::min(scratch_.size(), count);
  const int volume = volume_.load();
  const int32_t gain = volume * volume;  // of kMaxVolume squared
  for (size_t i = 0; i < n; ++i) {
    out[i] = static_cast<int16_t>(int32_t{scratch_[i]} * gain / (kMaxVolume * kMaxVolume));
  }
}

}  // namespace host
