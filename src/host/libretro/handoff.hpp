// Two threads that take turns: the frontend's, which calls the core, and
// the machine's, on which the program runs (it is native code that calls
// the machine, which calls the host back whenever time reaches an event;
// so it cannot return to the frontend at the end of a frame, it can only
// stop and wait there). Exactly one of the two runs at any time, and each
// turn ends only where the other side's code says so, so a run is as
// deterministic as on one thread.
#pragma once

#include <condition_variable>
#include <mutex>

namespace host::libretro {

class Handoff {
 public:
  // The frontend's side: lets the machine run and waits until it hands back
  // (at the end of a frame, or for good when its run is over).
  void run_machine();
  // The machine's side: waits for its first turn.
  void wait_for_turn();
  // The machine's side: hands back and waits until its next turn.
  void yield();
  // The machine's side, last: hands back for good.
  void finish();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool machine_turn_ = false;
  bool finished_ = false;
};

}  // namespace host::libretro
