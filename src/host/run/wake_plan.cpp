#include "host/run/wake_plan.hpp"

#include <algorithm>

namespace host {

void WakePlan::frame(uint64_t time, uint64_t count, bool changed, uint64_t next_flip) {
  if (changed && count < next_flip_) last_change_ = time;
  unseen_frame(time, count);
  next_flip_ = next_flip;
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

uint64_t WakePlan::until(uint64_t now, uint64_t clock, uint64_t target, bool sounding,
                         uint64_t next_command) const {
  if (next_command <= target) return target;
  // Before two retraces their period is not known: every event is waited for.
  if (frame_before_ == 0 || frame_before_ >= last_frame_) return target;
  const uint64_t period = last_frame_ - frame_before_;
  // The retrace after `target`, one frame period after the last one.
  uint64_t until = std::max(target, last_frame_ + period);
  if (sounding) return std::min({until, target + kSoundingLate, next_command});
  const uint64_t at = std::max(now, clock);
  const uint64_t calm = std::max(last_change_, last_input_);
  if (at >= calm + kQuietAfter) {
    uint64_t wake = at + (at >= calm + kStillAfter ? kStillSleep : kQuietSleep);
    if (next_flip_ != pc98::kNever && next_flip_ > last_count_) {
      // Retrace times are rounded down to the ns, so a period measured
      // from two of them may be a ns short for each frame counted.
      const uint64_t frames = next_flip_ - last_count_;
      wake = std::min(wake, last_frame_ + frames * (period + 1));
    }
    until = std::max(until, wake);
  }
  return std::min(until, next_command);
}

}  // namespace host
