/*
 * One flag under the mutex says whose turn it is and a second ends the exchange; both sides wait
 * on the same condition variable, so each change wakes whichever is waiting.
 */
#include "host/libretro/handoff.hpp"

namespace host::libretro {

void Handoff::run_machine() {
  std::unique_lock lock(mutex_);
  if (finished_) return;
  machine_turn_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return !machine_turn_; });
}

void Handoff::wait_for_turn() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return machine_turn_; });
}

void Handoff::yield() {
  std::unique_lock lock(mutex_);
  machine_turn_ = false;
  changed_.notify_all();
  changed_.wait(lock, [this] { return machine_turn_; });
}

void Handoff::finish() {
  std::unique_lock lock(mutex_);
  finished_ = true;
  machine_turn_ = false;
  changed_.notify_all();
}

}  // namespace host::libretro
