// Machine time: how it passes event by event, how the host is asked, and
// how a waiting program lets it skip ahead.
#include <algorithm>

#include "machine/internal.hpp"

namespace pc98 {

void Machine::run_due_events() {
  for (;;) {
    const uint64_t tick = pit_.next_tick();
    const uint64_t retrace = crt_.next_retrace();
    if (std::min(tick, retrace) > now_) return;
    if (tick <= retrace) {
      pit_.tick();
      raise_irq(kIrqTimer);
    } else {
      crt_.begin_retrace();
      if (host_ != nullptr) host_->frame(*this);
      frame_scrolls_ = {};
      memory_.forget_screen_writes();
      if (crt_.take_armed()) raise_irq(kIrqRetrace);
    }
  }
}

void Machine::check_power() {
  if (power_off_requested_) {
    power_off_requested_ = false;
    throw PowerOff{};
  }
}

void Machine::ask_host(uint64_t due) {
  if (host_ == nullptr) {
    now_ = std::max(now_, due);
    return;
  }
  uint64_t reached = host_->advance(*this, due);
  if (reached > due) reached = due;
  now_ = std::max(now_, reached);
  host_horizon_ = host_->next_event();
  // The host has done what was due by now; it must not hold time still.
  if (host_horizon_ <= now_) host_horizon_ = now_ + 1;
  check_power();
}

// Lets machine time pass event by event, delivering the interrupts that
// come due on the way, so that a long service sees every tick.
void Machine::spend_until(uint64_t target) {
  for (;;) {
    const uint64_t due = std::min(next_device_event(), host_horizon_);
    if (due > target) {
      now_ = std::max(now_, target);
      deliver();
      return;
    }
    ask_host(std::max(due, now_));
    run_due_events();
    deliver();
  }
}

// One wait for the next thing to happen: a due event, or whatever the host
// brings earlier. It ends as soon as the host acts, so that a replay that
// applies the same key at the same time resumes the program at the same
// point as the live run did.
void Machine::idle() {
  uint64_t due = std::min(next_device_event(), host_horizon_);
  if (due <= now_) due = now_ + 1;
  ask_host(due);
  run_due_events();
  deliver();
}

void Machine::poll(uint32_t signature) {
  if (!idle_detector_.waiting(signature, change_count_)) return;
  idle();
  idle_detector_.forget();
}

}  // namespace pc98
