#include "host/audio/beeper_stream.hpp"

#include <algorithm>

namespace host {

BeeperStream::BeeperStream(int rate) : rate_(rate), synth_(rate) {}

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

// Whole samples in `ns`.
uint64_t time_samples(uint64_t ns, uint64_t rate) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(ns) * rate / pc98::kNanosPerSecond);
}

}  // namespace

void BeeperStream::render(int16_t* out, size_t count, uint64_t wall) {
  render_samples(out, count, wall);
  note_ask(wall, count);
}

void BeeperStream::render_samples(int16_t* out, size_t count, uint64_t wall) {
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
  const uint64_t due = time_samples(end, rate);
  uint64_t next = synth_.samples_rendered();
  // Ahead of the clock (the device asks faster than it plays, or the host
  // held the machine still and set it back): the samples wait behind as
  // much silence, up to a whole buffer, so that the sound stays kDelay
  // behind and the host need not run the machine further ahead for it.
  const uint64_t ahead_by = next + count > due ? next + count - due : 0;
  const uint64_t lead = ahead_by > time_samples(kAheadSlack, rate) ? ahead_by : 0;
  if (lead >= count) return;
  out += lead;
  count -= static_cast<size_t>(lead);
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

void BeeperStream::forget_asks() {
  last_ask_ = 0;
  gaps_known_ = 0;
  publish({});
}

void BeeperStream::note_ask(uint64_t wall, size_t count) {
  if (last_ask_ != 0) {
    const uint64_t gap = wall > last_ask_ ? wall - last_ask_ : 0;
    if (gap > kLongestGap) {
      gaps_known_ = 0;
    } else {
      std::copy(gaps_.begin() + 1, gaps_.end(), gaps_.begin());
      gaps_.back() = gap;
      gaps_known_ = std::min(gaps_known_ + 1, kAsksKept);
    }
  }
  last_ask_ = wall;
  const auto rate = static_cast<uint64_t>(rate_);
  uint64_t shortest = 0;
  if (gaps_known_ == kAsksKept) {
    shortest = *std::min_element(gaps_.begin(), gaps_.end());
    if (shortest < time_of(count, rate) / 2) shortest = 0;
  }
  uint64_t sample = 0;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    sample = synth_.samples_rendered();
  }
  publish({wall, sample, shortest, count});
}

void BeeperStream::publish(const Asked& a) {
  // One thread at a time writes: odd while the four are being written.
  const uint32_t sequence = asked_sequence_.load(std::memory_order_relaxed);
  asked_sequence_.store(sequence + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  asked_wall_.store(a.wall, std::memory_order_relaxed);
  asked_sample_.store(a.sample, std::memory_order_relaxed);
  asked_gap_.store(a.gap, std::memory_order_relaxed);
  asked_count_.store(a.count, std::memory_order_relaxed);
  asked_sequence_.store(sequence + 2, std::memory_order_release);
}

BeeperStream::Asked BeeperStream::asked() const {
  for (;;) {
    const uint32_t before = asked_sequence_.load(std::memory_order_acquire);
    Asked a;
    a.wall = asked_wall_.load(std::memory_order_relaxed);
    a.sample = asked_sample_.load(std::memory_order_relaxed);
    a.gap = asked_gap_.load(std::memory_order_relaxed);
    a.count = asked_count_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (before % 2 == 0 && asked_sequence_.load(std::memory_order_relaxed) == before) return a;
  }
}

uint64_t BeeperStream::needed_by(uint64_t horizon) const {
  const Asked a = asked();
  if (a.gap == 0 || a.count == 0) return pc98::kNever;
  const auto rate = static_cast<uint64_t>(rate_);
  // The n-th ask from the last one renders up to sample a.sample + n x
  // a.count: beyond what the machine has made once that passes the last
  // sample at or before `horizon`.
  const uint64_t made = time_samples(horizon, rate);
  const uint64_t by_samples = made >= a.sample ? (made - a.sample) / a.count + 1 : 1;
  // An ask that finds the stream behind renders up to kDelay behind the
  // clock instead: past `horizon` once the clock is kDelay past it.
  const int64_t late = static_cast<int64_t>(horizon) - machine_less_wall_.load() +
                       static_cast<int64_t>(kDelay) - static_cast<int64_t>(a.wall);
  const uint64_t by_clock = late < 0 ? 1 : static_cast<uint64_t>(late) / a.gap + 1;
  const uint64_t ask = a.wall + std::min(by_samples, by_clock) * a.gap;
  return ask > kWakeMargin ? ask - kWakeMargin : 0;
}

}  // namespace host
