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
  const uint64_t period = time - last_change_;
  const bool measured = frame_before_ != 0 && frame_before_ < last_frame_;
  if (steady_ == 0 || !measured || period > kQuietAfter) {
    steady_ = 1;  // this change starts a run
  } else if (steady_ == 1) {
    shortest_ = longest_ = period;
    steady_ = 2;
  } else {
    const uint64_t shortest = std::min(shortest_, period);
    const uint64_t longest = std::max(longest_, period);
    // Retrace times are rounded down to the ns: a frame's worth of slack
    // and a little.
    if (longest - shortest > last_frame_ - frame_before_ + kRoundingSlack) {
      steady_ = 1;  // off the cadence: a new run starts here
    } else {
      shortest_ = shortest;
      longest_ = longest;
      steady_ = std::min(steady_ + 1, kSteadyChanges);
    }
  }
  last_change_ = time;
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

void WakePlan::input(uint64_t time) {
  last_input_ = std::max(last_input_, time);
  steady_ = 0;
}

uint64_t WakePlan::until(uint64_t now, uint64_t clock, uint64_t target, bool sounding,
                         uint64_t next_command) const {
  if (next_command <= target) return target;
  // Before two retraces their period is not known: every event is waited for.
  if (frame_before_ == 0 || frame_before_ >= last_frame_) return target;
  const uint64_t period = last_frame_ - frame_before_;
  // The retrace after `target`, one frame period after the last one.
  uint64_t until = std::max(target, last_frame_ + period);
  // Retrace times are rounded down to the ns, so a period measured from two
  // of them may be a ns short for each frame counted.
  const bool turns = next_flip_ != pc98::kNever && next_flip_ > last_count_;
  if (cadence()) {
    // Past the retraces the cadence foretells to change nothing, to the
    // first at which the next change may come, or the blink's turn.
    const uint64_t earliest = last_change_ + shortest_ - period / 2;
    if (earliest > last_frame_ + period) {
      uint64_t frames = (earliest - last_frame_ + period - 1) / period;
      if (turns) frames = std::min(frames, next_flip_ - last_count_);
      until = std::max(until, last_frame_ + frames * (period + 1));
    }
  }
  if (sounding) return std::min({until, target + kSoundingLate, next_command});
  const uint64_t at = std::max(now, clock);
  const uint64_t calm = std::max(last_change_, last_input_);
  if (at >= calm + kQuietAfter) {
    uint64_t wake = at + (at >= calm + kStillAfter ? kStillSleep : kQuietSleep);
    if (turns) wake = std::min(wake, last_frame_ + (next_flip_ - last_count_) * (period + 1));
    until = std::max(until, wake);
  }
  return std::min(until, next_command);
}

}  // namespace host
