#include "host/run/wake_plan.hpp"

#include <algorithm>

namespace host {

void WakePlan::frame(uint64_t time, bool changed) {
  frame_before_ = last_frame_;
  last_frame_ = time;
  if (changed) last_change_ = time;
}

void WakePlan::input(uint64_t time) { last_input_ = std::max(last_input_, time); }

uint64_t WakePlan::until(uint64_t now, uint64_t target, bool sounding,
                         uint64_t next_command) const {
  if (next_command <= target) return target;
  uint64_t until = target;
  // The retrace after `target`, one frame period after the last one.
  if (frame_before_ < last_frame_ && frame_before_ > 0) {
    until = std::max(until, last_frame_ + (last_frame_ - frame_before_));
  }
  if (sounding) return std::min({until, target + kSoundingLate, next_command});
  const uint64_t calm = std::max(last_change_, last_input_);
  if (now >= calm + kQuietAfter) until = std::max(until, target + kQuietSleep);
  return std::min(until, next_command);
}

}  // namespace host
