#include "host/run/wake_plan.hpp"

#include <algorithm>

namespace host {

void WakePlan::frame(uint64_t time, uint64_t count, bool changed, uint64_t next_flip) {
  const bool programs = changed && count < next_flip_;
  unseen_frame(time, count);
  if (programs) learn(time);
  next_flip_ = next_flip;
}

void WakePlan::learn(uint64_t time) {
  last_change_ = time;
  std::copy(changes_.begin() + 1, changes_.end(), changes_.begin());
  changes_.back() = time;
  known_ = std::min(known_ + 1, kHistory);
  next_change_ = 0;
  if (frame_before_ == 0 || frame_before_ >= last_frame_) return;
  const uint64_t frame = last_frame_ - frame_before_;
  // `burst` changes to a period (the step's text and its scroll are two):
  // each change a steady period after the one `burst` before it.
  for (size_t burst = 1; burst <= kMaxBurst && kSteadyPeriods + burst <= known_; ++burst) {
    uint64_t shortest = pc98::kNever, longest = 0;
    for (size_t j = 0; j < kSteadyPeriods; ++j) {
      const uint64_t period = changes_[kHistory - 1 - j] - changes_[kHistory - 1 - j - burst];
      shortest = std::min(shortest, period);
      longest = std::max(longest, period);
    }
    // Retrace times are rounded down to the ns: a frame's worth of slack
    // and a little.
    if (longest > kQuietAfter || longest - shortest > frame + kRoundingSlack) continue;
    // The fewest changes to a period that fit.
    next_change_ = changes_[kHistory - burst] + shortest - frame / 2;
    return;
  }
}

void WakePlan::unseen_frame(uint64_t time, uint64_t count) {
  frame_before_ = last_frame_;
  last_frame_ = time;
  last_count_ = count;
}

bool WakePlan::superseded(uint64_t time, uint64_t clock) const {
  if (frame_before_ == 0 || frame_before_ >= last_frame_ || time < last_frame_) return false;
  return clock >= time + (last_frame_ - frame_before_) + 1;
}

void WakePlan::input(uint64_t time) { last_input_ = std::max(last_input_, time); }

uint64_t WakePlan::until(uint64_t now, uint64_t clock, uint64_t target, uint64_t sound_by,
                         uint64_t next_command, uint64_t end) const {
  // Before two retraces their period is not known: every event is waited for.
  if (frame_before_ == 0 || frame_before_ >= last_frame_) return target;
  const uint64_t period = last_frame_ - frame_before_;
  // A script's command acts at its own machine time however late the host
  // wakes for it, and what it does can be seen at the retrace after it at
  // the earliest: the host wakes at that retrace and runs the command on
  // the way there. The run's end is kept on time.
  uint64_t command = next_command;
  if (next_command != pc98::kNever && next_command > last_frame_) {
    command = last_frame_ + (next_command - last_frame_ + period - 1) / period * (period + 1);
  }
  command = std::max(target, std::min(command, end));
  // The retrace after `target`, one frame period after the last one.
  uint64_t until = std::max(target, last_frame_ + period);
  // Retrace times are rounded down to the ns, so a period measured from two
  // of them may be a ns short for each frame counted.
  const bool turns = next_flip_ != pc98::kNever && next_flip_ > last_count_;
  // After a key, every retrace until the next change: what the key did is
  // shown at once, and a change of its own off the cadence breaks it.
  if (next_change_ > last_frame_ + period && last_change_ > last_input_) {
    // Past the retraces the cadence foretells to change nothing, to the
    // first at which the next change may come, or the blink's turn.
    uint64_t frames = (next_change_ - last_frame_ + period - 1) / period;
    if (turns) frames = std::min(frames, next_flip_ - last_count_);
    until = std::max(until, last_frame_ + frames * (period + 1));
  }
  if (sound_by != pc98::kNever) return std::min({until, std::max(target, sound_by), command});
  const uint64_t at = std::max(now, clock);
  const uint64_t calm = std::max(last_change_, last_input_);
  if (at >= calm + kQuietAfter) {
    uint64_t wake = at + (at >= calm + kStillAfter ? kStillSleep : kQuietSleep);
    if (turns) wake = std::min(wake, last_frame_ + (next_flip_ - last_count_) * (period + 1));
    until = std::max(until, wake);
  }
  return std::min(until, command);
}

}  // namespace host
